/*
 * Supplies simple framework objects that tests steer through public flags and read back through
 * public counters and logs. Block::Declare ties them together: it registers an IntVar and, on
 * request, creates an output port and an interface port that both take the variable's XML id as
 * their name. An edit goes from IntInterfacePort::SetValue into the cached copy, waits there under
 * the pending mark and reaches the IntVar in ApplyCachedValue; RefreshCachedValue brings values
 * the other way. Root counts map updates, and RecordingMediator logs port names before passing
 * calls on.
 */
#pragma once

// Small concrete variables, ports, mementos and blocks over the framework's bases, as a plug-in
// would write them.

#include "LandweaveLib/HxFileNameCollection.h"
#include "LandweaveSDK/HxConnectionException.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxInputPortBase.h"
#include "LandweaveSDK/HxInterfacePortBase.h"
#include "LandweaveSDK/HxInterfacePortMediator.h"
#include "LandweaveSDK/HxMapElement.h"
#include "LandweaveSDK/HxOutputPortBase.h"
#include "LandweaveSDK/HxVarBase.h"
#include "LandweaveSDK/HxVarMemento.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace SdkTest
{

/// Makes the map elements a port publishes; empty means none.
using MapFactory = std::function<std::vector<HxMapElement*>()>;

/// An integer variable stored as the text of its element.
class IntVar : public HxVarBase
{
public:
    IntVar(const char* id, HxVarType type, int value = 0) : HxVarBase(id), value(value), m_Type(type) {}

    HxVarType GetVarType() const override { return m_Type; }
    // Only logs the time; the value stays as it is, so a test can check when and how often updates
    // came.
    void UpdateValue(boost::posix_time::ptime time) override { updates.push_back(time); }
    bool OnRead(const xercesc::DOMElement* element) override;
    bool OnWrite(xercesc::DOMElement* element) const override;
    LandweaveLib::File::HxFileNameCollection GetExternalFileNames() const override { return files; }
    bool SetExternalFileNames(const LandweaveLib::File::HxFileNameCollection& given) override
    {
        // Logged before the flag is looked at, so a refused offer shows up in the log too.
        offeredFiles.push_back(given);
        if (!takesFiles)
            return false;
        files = given;
        return true;
    }
    // Compares the number alone, not the files or the variable type. The cast to a reference
    // throws std::bad_cast when `other` is no IntVar.
    bool IsEqual(const HxVarBase& other) const override
    {
        return value == dynamic_cast<const IntVar&>(other).value;
    }
    bool CopyValue(const HxVarBase& source) override
    {
        // Thrown before the assignment, so a failed copy leaves the old value in place.
        if (throwOnCopy)
            throw std::logic_error("Transitory variable is not a parameter.");
        value = dynamic_cast<const IntVar&>(source).value;
        return false;
    }

    int value;
    // The two flags below make OnRead and OnWrite return false before they touch the value or the
    // element.
    bool failRead = false;
    bool failWrite = false;
    bool throwOnCopy = false;
    bool takesFiles = false;
    LandweaveLib::File::HxFileNameCollection files;
    std::vector<LandweaveLib::File::HxFileNameCollection> offeredFiles;
    std::vector<boost::posix_time::ptime> updates;

private:
    HxVarType m_Type;
};

/// An input that takes any output, unless told to refuse it.
class InputPort : public HxInputPortBase
{
public:
    // HxPort is a virtual base, so this most derived class has to construct it itself; the HxPort
    // initialiser inside HxInputPortBase is not used for an InputPort.
    InputPort(const HxModelBlock& block, const std::string& name) : HxPort(block, name), HxInputPortBase(block, name) {}

    void Connect(const HxOutputPortBase& outputPort) override
    {
        // A refusal throws before m_Output changes, so an earlier connection survives it. An
        // accepted output replaces the earlier one.
        if (refuse)
            throw HxConnectionException(*this, outputPort, refuseReason);
        m_Output = &outputPort;
    }
    void Disconnect() override { m_Output = nullptr; }
    const HxOutputPortBase* OutputPort() const override { return m_Output; }

    bool refuse = false;
    std::string refuseReason;

private:
    const HxOutputPortBase* m_Output = nullptr;
};

// An output whose map elements come from a function given by the test.
class OutputPort : public HxOutputPortBase
{
public:
    OutputPort(const HxModelBlock& block, const std::string& name, HxVarType type, MapFactory maps = MapFactory())
        : HxPort(block, name), HxOutputPortBase(block, name, type), m_Maps(std::move(maps))
    {
    }

    std::vector<HxMapElement*> CreateMapElements() const override
    {
        // Calling an empty std::function throws std::bad_function_call, hence the test first. The
        // factory runs anew on each call; nothing is cached here.
        return m_Maps ? m_Maps() : std::vector<HxMapElement*>();
    }

private:
    MapFactory m_Maps;
};

/// A stored integer value.
class IntMemento : public HxVarMemento
{
public:
    explicit IntMemento(int value) : value(value) {}
    // Reading and writing succeed without touching the element, so the number lives only in
    // memory.
    bool OnRead(const xercesc::DOMElement*) override { return true; }
    bool OnWrite(xercesc::DOMElement*) const override { return true; }

    int value;
};

/// An interface port over an `IntVar`: a cached copy with a pending mark, exchanged under the one
/// interface-port mutex.
class IntInterfacePort : public HxInterfacePortBase
{
public:
    class Mediator : public HxMementoMediator
    {
    public:
        // `deletions` may be null for no counting; otherwise the int must outlive the mediator,
        // whose destructor increments it.
        explicit Mediator(int* deletions) : m_Deletions(deletions) {}
        ~Mediator() override
        {
            if (m_Deletions != nullptr)
                ++*m_Deletions;
        }
        HxVarMemento* CreateMemento(const HxInterfacePortBase& port) override
        {
            // Captures the cached number, including an edit not yet applied to the variable.
            return new IntMemento(static_cast<const IntInterfacePort&>(port).cached);
        }
        void SetMemento(HxInterfacePortBase& port, HxVarMemento& memento) override
        {
            // Restoring takes the path of a user's edit and so leaves the port pending.
            static_cast<IntInterfacePort&>(port).SetValue(static_cast<IntMemento&>(memento).value);
        }

    private:
        int* m_Deletions;
    };

    // The cached copy starts with the variable's value. The port keeps a pointer to the variable,
    // which must therefore outlive its use by the port.
    IntInterfacePort(const HxModelBlock& block, IntVar& variable, MapFactory maps = MapFactory(),
                     int* mediatorDeletions = nullptr)
        : HxInterfacePortBase(block, variable.GetXmlID(), new Mediator(mediatorDeletions)),
          cached(variable.value),
          m_Variable(&variable),
          m_Maps(std::move(maps))
    {
    }

    /// A change of the user interface.
    void SetValue(int value)
    {
        // Both fields change in one locked step, so a refresh can't slip in between and replace
        // the new number with the variable's.
        ChangeUnderMutex([&] {
            cached = value;
            pending = true;
        });
    }

    void RefreshCachedValue() override
    {
        // Counted before the pending check, so calls that copy nothing count as well.
        ++refreshes;
        RefreshUnderMutex([this] {
            // Keeps an edit that has not been applied: with 5 in the variable and SetValue(8), a
            // refresh leaves 8 cached.
            if (pending)
                return false;
            cached = m_Variable->value;
            return true;
        });
    }

    // Writes the edit to the variable and clears the mark, which lets later refreshes copy again.
    // Without a pending edit it returns false and the variable is untouched.
    bool ApplyCachedValue() override
    {
        if (!pending)
            return false;
        m_Variable->value = cached;
        pending = false;
        return true;
    }

    std::vector<HxMapElement*> CreateMapElements() override
    {
        return m_Maps ? m_Maps() : std::vector<HxMapElement*>();
    }

    int cached;
    bool pending = false;
    int refreshes = 0;

private:
    IntVar* m_Variable;
    MapFactory m_Maps;
};

/// An elementary block that plug-in code would derive, with hooks for the tests.
class Block : public HxElementaryModelBlock
{
public:
    explicit Block(const std::string& id, ECalculationInterval interval = Yearly) : HxElementaryModelBlock(id, interval)
    {
    }

    int GetVersion() const override { return 3; }
    const char* GetTypeName() const override { return "TestBlock"; }
    const char* GetLibraryName() const override { return "TestModel.dll"; }

    using HxElementaryModelBlock::SetMaps;

    /// Registers `variable` with an output port (and, for a parameter, optionally an interface
    /// port) as the typed parameter templates do.
    void Declare(IntVar& variable, bool stored, bool outputPort, bool interfacePort = false,
                 MapFactory outputMaps = MapFactory(), MapFactory interfaceMaps = MapFactory())
    {
        // The variable itself is registered whatever the flags say; each port is added only on
        // request. An interface port holds on to `variable`, so a short-lived local won't do.
        RegisterVariable(variable, stored, false);
        if (outputPort)
            RegisterOutputPort(new OutputPort(*this, variable.GetXmlID(), variable.GetVarType(), outputMaps));
        if (interfacePort)
            RegisterInterfacePort(new IntInterfacePort(*this, variable, interfaceMaps));
    }

    IntInterfacePort* Interface(const char* name) const
    {
        // The cast fits only ports created by Declare, which are IntInterfacePort objects. A null
        // result of the lookup would pass through as null.
        return static_cast<IntInterfacePort*>(GetInterfacePort(name));
    }
};

/// The root of a test tree: answers whether all maps are shown and counts the maps-changed notices.
class Root : public HxModelBlock
{
public:
    Root() : HxModelBlock("ModelController") {}

    int GetVersion() const override { return 0; }
    void OnRead(const xercesc::DOMElement*) override {}
    void OnWrite(xercesc::DOMElement*) const override {}
    // The three port lists are never filled in this class, so the root shows no ports of its own.
    const std::vector<HxInputPortBase*>& GetInputPorts() const override { return m_Inputs; }
    const std::vector<HxOutputPortBase*>& GetOutputPorts() const override { return m_Outputs; }
    const std::vector<HxInterfacePortBase*>& GetInterfacePorts() const override { return m_Interfaces; }
    void TraverseMaps(HxMapVisitor&) const override {}
    void DisconnectInputPorts() override {}
    void AppendInternalDependenciesAndContainedVariableRelations(std::vector<HxInternalDependency>&,
                                                                 std::vector<HxVariableRelation>&) const override
    {
    }
    void AppendContainedModelConnections(std::vector<HxModelConnection>&) const override {}
    void AppendContainedModelBlocks(std::vector<HxElementaryModelBlock*>&) override {}
    const char* GetTypeName() const override { return "Root"; }
    const char* GetLibraryName() const override { return ""; }

    // Set by a test to choose the answer of ShowAllMaps; `mapUpdates` grows by one with each
    // UpdateMaps call.
    bool showAllMaps = true;
    int mapUpdates = 0;

protected:
    bool ShowAllMaps() const override { return showAllMaps; }
    void UpdateMaps() override { ++mapUpdates; }

private:
    std::vector<HxInputPortBase*> m_Inputs;
    std::vector<HxOutputPortBase*> m_Outputs;
    std::vector<HxInterfacePortBase*> m_Interfaces;
};

/// A mediator that records the ports it is handed before it calls the operation.
class RecordingMediator : public HxInterfacePortMediator
{
public:
    bool Update(HxInterfacePortBase* port, const boost::function<bool(HxInterfacePortBase*)>& apply) override
    {
        // Noted before the base class runs, so the port is in the log even if `apply` returns
        // false or throws.
        updated.push_back(port->GetName());
        return HxInterfacePortMediator::Update(port, apply);
    }
    void Initialise(HxInterfacePortBase* port, const boost::function<void(HxInterfacePortBase*)>& refresh) override
    {
        initialised.push_back(port->GetName());
        HxInterfacePortMediator::Initialise(port, refresh);
    }

    // Names stand in call order, and a port handed over twice appears twice.
    std::vector<std::string> updated;
    std::vector<std::string> initialised;
};

} // namespace SdkTest
