// A model-block plug-in for the tests of plug-in loading, composite blocks and the model controller.

#include "LandweaveSDK/HxModelBlockFactory.h"
#include "SdkTestTypes.h"

namespace
{
const char* const LibraryName = "SdkTestBlocks.dll";

HxModelBlockFactory& Factory()
{
    static HxModelBlockFactory factory;
    return factory;
}

/// A producer: the transitory output "y" and the stored parameter "p" with an output port and an
/// interface port.
class Source : public SdkTest::Block
{
public:
    explicit Source(const std::string& id) : Block(id), m_P("p", Parameter, 1), m_Y("y", Transitory)
    {
        Declare(m_P, true, true, true);
        Declare(m_Y, false, true);
    }
    const char* GetTypeName() const override { return "Source"; }
    const char* GetLibraryName() const override { return LibraryName; }

private:
    SdkTest::IntVar m_P;
    SdkTest::IntVar m_Y;
};

/// A consumer: the input "x", read by the transitory output "v", and the stored parameter "gain".
class Sink : public SdkTest::Block
{
public:
    explicit Sink(const std::string& id)
        : Block(id), m_X(*this, "x"), m_Gain("gain", Parameter, 2), m_V("v", Transitory)
    {
        RegisterInputPort(m_X);
        Declare(m_Gain, true, false);
        Declare(m_V, false, true);
        AddTransitoryDependency(m_X, false);
    }
    const char* GetTypeName() const override { return "Sink"; }
    const char* GetLibraryName() const override { return LibraryName; }

private:
    SdkTest::InputPort m_X;
    SdkTest::IntVar m_Gain;
    SdkTest::IntVar m_V;
};

/// A block whose input "x" refuses every output.
class Picky : public SdkTest::Block
{
public:
    explicit Picky(const std::string& id) : Block(id), m_X(*this, "x")
    {
        m_X.refuse = true;
        m_X.refuseReason = "Value types do not match.";
        RegisterInputPort(m_X);
    }
    const char* GetTypeName() const override { return "Picky"; }
    const char* GetLibraryName() const override { return LibraryName; }

private:
    SdkTest::InputPort m_X;
};

template <class Type> void Register(const char* typeName)
{
    Factory().RegisterBlock(typeName, [](const char* xmlId) -> HxModelBlock* { return new Type(xmlId); });
}

// The block types register while the library is loaded.
[[maybe_unused]] const bool Registered = []
{
    Register<Source>("Source");
    Register<Sink>("Sink");
    Register<Picky>("Picky");
    return true;
}();
} // namespace

LANDWEAVE_MODEL_BLOCK_EXPORT HxModelBlock* CreateMbb(const char* typeName, const char* xmlId)
{
    return Factory().Create(typeName, xmlId);
}

LANDWEAVE_MODEL_BLOCK_EXPORT void GetMbbTypeNames(std::vector<std::string>* typeNames)
{
    Factory().GetTypeNames(*typeNames);
}
