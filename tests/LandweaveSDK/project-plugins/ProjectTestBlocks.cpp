// Model blocks for the tests of the project document and of the headless runner: one block writes a
// file per step and publishes its name, another copies the file it is fed, a third runs a program.
//
// The blocks report the framework's calls into them on the debugger output as
// "ProjectTestBlocks: <call> <block id>", so that tests can follow the order of initialisation.
// Some values of the parameter "Prefix" make the writer fail on purpose: "fail-on-read" in
// `PostOnRead`, "fail-on-write" in `PreOnWrite`, "fail-on-step" when it computes.

#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveSDK/HxCommandLineModelWrapperBlock.h"
#include "LandweaveSDK/HxConnectionException.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxInputPortBase.h"
#include "LandweaveSDK/HxModelBlockFactory.h"
#include "LandweaveSDK/HxOutputPort.h"
#include "LandweaveSDK/HxParam.h"
#include "LandweaveSDK/HxTransitoryVar.h"

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

using boost::posix_time::ptime;
using LandweaveLib::File::HxFileName;

namespace
{
const char* const LibraryName = "ProjectTestBlocks.dll";

HxModelBlockFactory& Factory()
{
    static HxModelBlockFactory factory;
    return factory;
}

void Trace(const std::string& call, const HxModelBlock& block)
{
    LandweaveLib::OutputDebugText("ProjectTestBlocks: " + call + " " + block.GetXmlID() + "\n");
}

/// An input fed by an output port that publishes a file name.
class FileNameInput : public HxInputPortBase
{
public:
    FileNameInput(const HxModelBlock& block, const std::string& name)
        : HxPort(block, name), HxInputPortBase(block, name)
    {
    }

    void Connect(const HxOutputPortBase& outputPort) override
    {
        m_Source = dynamic_cast<const HxOutputPort<HxFileName>*>(&outputPort);
        if (m_Source == nullptr)
            throw HxConnectionException(*this, outputPort, "The output does not publish a file name.");
    }
    void Disconnect() override { m_Source = nullptr; }
    const HxOutputPortBase* OutputPort() const override { return m_Source; }

    HxFileName GetValue() const { return m_Source != nullptr ? m_Source->GetValue() : HxFileName(); }

private:
    const HxOutputPort<HxFileName>* m_Source = nullptr;
};

/// Writes "<OutputFolder>/<Prefix><year>.txt", holding the year, at every yearly step and publishes
/// its name on "ResultFile". "DelayMs" makes each step take that long.
class Writer : public HxElementaryModelBlock
{
public:
    explicit Writer(const std::string& id)
        : HxElementaryModelBlock(id, ECalculationInterval(0)),
          m_Prefix("Prefix", *this, OutputPort, InterfacePort, std::string("out_")),
          m_OutputFolder("OutputFolder", *this, NoOutputPort, NoInterfacePort, HxFileName()),
          m_DelayMs("DelayMs", *this, NoOutputPort, NoInterfacePort, 0),
          m_ResultFile("ResultFile", *this, HxFileName())
    {
    }

    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "Writer"; }
    const char* GetLibraryName() const override { return LibraryName; }

    void PostOnRead(ptime time) override
    {
        Trace("PostOnRead", *this);
        if (m_Prefix.GetValue() == "fail-on-read")
            throw std::runtime_error("Cannot read the writer's data.");
        HxElementaryModelBlock::PostOnRead(time);
    }
    void PreOnWrite() const override
    {
        Trace("PreOnWrite", *this);
        if (m_Prefix.GetValue() == "fail-on-write")
            throw std::runtime_error("Cannot prepare the writer for saving.");
    }
    void ResizeTransitoryVariables() override
    {
        Trace("ResizeTransitoryVariables", *this);
        HxElementaryModelBlock::ResizeTransitoryVariables();
    }
    void RegisterMaps() override
    {
        Trace("RegisterMaps", *this);
        HxElementaryModelBlock::RegisterMaps();
    }

    void ComputeTransitoryVariables(ptime time) override
    {
        if (m_DelayMs.GetValue() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_DelayMs.GetValue()));
        if (m_Prefix.GetValue() == "fail-on-step")
            throw std::runtime_error("The writer fails on purpose.");
        if (m_OutputFolder.GetValue().IsNoFile())
            return;
        const boost::filesystem::path folder = m_OutputFolder.GetValue().GetPath();
        boost::filesystem::create_directories(folder);
        const std::string year = std::to_string(static_cast<int>(time.date().year()));
        const boost::filesystem::path file = folder / (m_Prefix.GetValue() + year + ".txt");
        std::ofstream(file.string()) << year << "\n";
        m_ResultFile.GetValue() = HxFileName::FromLocalName(file.string());
    }

private:
    HxParam<std::string> m_Prefix;
    HxParam<HxFileName> m_OutputFolder;
    HxParam<int> m_DelayMs;
    HxTransitoryVar<HxFileName> m_ResultFile;
};

/// Copies the file fed to "Source" to the same name followed by ".copy" and publishes that name on
/// "Copy".
class Copier : public HxElementaryModelBlock
{
public:
    explicit Copier(const std::string& id)
        : HxElementaryModelBlock(id, ECalculationInterval(0)), m_Source(*this, "Source"),
          m_Copy("Copy", *this, HxFileName())
    {
        RegisterInputPort(m_Source);
        AddTransitoryDependency(m_Source, false);
    }

    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "Copier"; }
    const char* GetLibraryName() const override { return LibraryName; }

    void ComputeTransitoryVariables(ptime) override
    {
        const HxFileName source = m_Source.GetValue();
        if (source.IsNoFile())
            return;
        const std::string copy = source.GetNative() + ".copy";
        boost::filesystem::copy_file(source.GetPath(), copy,
                                     boost::filesystem::copy_options::overwrite_existing);
        m_Copy.GetValue() = HxFileName::FromLocalName(copy);
    }

private:
    FileNameInput m_Source;
    HxTransitoryVar<HxFileName> m_Copy;
};

/// Runs the program that ModelExecutablePath names, without arguments, in its working folder at every
/// step, as a model block runs its external program.
class Launcher : public HxCommandLineModelWrapperBlock<HxElementaryModelBlock>
{
public:
    explicit Launcher(const std::string& id) : HxCommandLineModelWrapperBlock<HxElementaryModelBlock>(id) {}

    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "Launcher"; }
    const char* GetLibraryName() const override { return LibraryName; }

    boost::filesystem::path GetExecutablePath() const override
    {
        return m_ModelExecutablePath.GetValue().GetPath();
    }
};

template <class Type> void Register(const char* typeName)
{
    Factory().RegisterBlock(typeName, [](const char* xmlId) -> HxModelBlock* { return new Type(xmlId); });
}

[[maybe_unused]] const bool Registered = []
{
    Register<Writer>("Writer");
    Register<Copier>("Copier");
    Register<Launcher>("Launcher");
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
