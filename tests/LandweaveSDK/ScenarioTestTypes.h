/*
 * Gives the scenario tests a small working model for HxScenarioManager to act on, and ways to read
 * the result as text. A ValuePort edits a cached copy of its block's Value and marks it pending
 * until ApplyCachedValue writes it to the model; its mediator turns that copy into a ValueMemento
 * and feeds a memento back through the same Set. ScenarioFixture adds two blocks at construction;
 * Build then creates the groups, the master scenario over them and last the connections of the
 * blocks. Describe and Snapshot turn the manager's state into strings to compare.
 */
#pragma once

// A value type for the scenario tests: an integer with an optional file, kept by interface ports of a
// test block, stored by mementos that read and write "<number>" or "<number>:<file>" and report their
// file under the description "map".

#include "LandweaveLib/HxFileNameCollection.h"
#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveSDK/HxInterfacePortBase.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxScenarioManager.h"
#include "LandweaveSDK/HxVarMemento.h"
#include "LandweaveTestSupport.h"
#include "SdkTestTypes.h"
#include "SdkTestXml.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMText.hpp>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace ScenarioTest
{

struct Value
{
    int number = 0;
    std::string file;

    bool operator==(const Value& other) const { return number == other.number && file == other.file; }
};

class ValueMemento : public HxVarMemento
{
public:
    explicit ValueMemento(const Value& value) : value(value) {}

    // Splits at the first colon, so a file name may hold colons itself: "7:C:/a.map" gives number
    // 7 and file "C:/a.map". Text without a colon is all number and clears the file.
    bool OnRead(const xercesc::DOMElement* element) override
    {
        const std::string text = HxLocalString(element->getTextContent()).GetLocalFormAsStlString();
        const auto colon = text.find(':');
        try
        {
            std::size_t used = 0;
            value.number = std::stoi(text.substr(0, colon), &used);
            // std::stoi stops at the first character it can't use, so "12x" would pass as 12; the
            // used length 2 against the text length 3 rejects it.
            if (used != text.substr(0, colon).size())
                return false;
        }
        catch (const std::exception&)
        {
            // Reached for an empty number, as in ":a.map", and for one beyond the range of int.
            return false;
        }
        value.file = colon == std::string::npos ? std::string() : text.substr(colon + 1);
        return true;
    }
    bool OnWrite(xercesc::DOMElement* element) const override
    {
        const std::string text = std::to_string(value.number) + (value.file.empty() ? "" : ":" + value.file);
        element->appendChild(element->getOwnerDocument()->createTextNode(
            LandweaveLib::XML::HxXMLString(text).GetUnicodeForm()));
        return true;
    }
    LandweaveLib::File::HxFileNameCollection GetExternalFileNames() const override
    {
        LandweaveLib::File::HxFileNameCollection files;
        if (!value.file.empty())
            files.AddItem("map", LandweaveLib::File::HxFileName(value.file));
        return files;
    }
    bool SetExternalFileNames(const LandweaveLib::File::HxFileNameCollection& files) override
    {
        const LandweaveLib::File::HxFileName& given = files.GetFileName("map");
        if (given.IsNoFile())
            return false;
        // A file that was given is taken and reported as true even if it equals the present one.
        value.file = given.GetString();
        return true;
    }

    Value value;
};

/// A port over one `Value` of its block: a cached copy with a pending mark, as typed ports keep it.
class ValuePort : public HxInterfacePortBase
{
public:
    class Mediator : public HxMementoMediator
    {
    public:
        HxVarMemento* CreateMemento(const HxInterfacePortBase& port) override
        {
            // Takes the cached copy, not the model's value, so a change still waiting to be
            // applied is part of the memento.
            return new ValueMemento(static_cast<const ValuePort&>(port).cached);
        }
        void SetMemento(HxInterfacePortBase& port, HxVarMemento& memento) override
        {
            // Going through Set marks the restored value pending; it reaches the model only with
            // the next ApplyCachedValue.
            static_cast<ValuePort&>(port).Set(static_cast<ValueMemento&>(memento).value);
        }
    };

    // The cached copy starts equal to the model value. Only the address of `model` is kept, so
    // that Value must stay in place while the port is used.
    ValuePort(const HxModelBlock& block, const std::string& name, Value& model)
        : HxInterfacePortBase(block, name, new Mediator()), cached(model), m_Model(&model)
    {
    }

    /// A change of the user interface (or of the manager through a memento).
    void Set(const Value& value)
    {
        // Value and mark change together under the mutex: a refresh between the two would find no
        // mark and overwrite the new value.
        ChangeUnderMutex(
            [&]
            {
                cached = value;
                pending = true;
            });
    }
    // Replaces the whole Value, so a file set before is dropped.
    void Set(int number) { Set(Value{number, ""}); }

    void RefreshCachedValue() override
    {
        RefreshUnderMutex(
            [this]
            {
                // A pending change wins over the model; copying here would lose it before it is
                // applied.
                if (pending)
                    return false;
                cached = *m_Model;
                return true;
            });
    }
    // Hands a pending change over once: with 10 in the model and Set(15), the first call stores 15
    // and returns true, a second finds no mark and returns false. Unlike Set and
    // RefreshCachedValue, it does no locking of its own.
    bool ApplyCachedValue() override
    {
        if (!pending)
            return false;
        *m_Model = cached;
        pending = false;
        return true;
    }
    std::vector<HxMapElement*> CreateMapElements() override { return {}; }

    Value cached;
    bool pending = false;

private:
    Value* m_Model;
};

/// A block with value ports added by the test.
class ValueBlock : public SdkTest::Block
{
public:
    explicit ValueBlock(const std::string& id) : Block(id) {}

    ValuePort& Add(const std::string& name, int number, const std::string& file = "")
    {
        m_Values.push_back(Value{number, file});
        auto* port = new ValuePort(*this, name, m_Values.back());
        RegisterInterfacePort(port);
        return *port;
    }
    ValuePort& Port(const std::string& name) const
    {
        // The name must be that of a port made by Add, as the result is cast and dereferenced
        // without a check.
        return *static_cast<ValuePort*>(GetInterfacePort(name.c_str()));
    }

private:
    // A deque keeps references to its elements valid on push_back; a vector could reallocate and
    // leave the ports of earlier Add calls with dangling pointers.
    std::deque<Value> m_Values;
};

/// The manager's stored values as "block.port=number", or "block.port~number" for a detached one.
inline std::vector<std::string> Describe(const std::vector<HxScenarioManager::Delta>& deltas)
{
    std::vector<std::string> described;
    for (const HxScenarioManager::Delta& delta : deltas)
    {
        // The cast needs mementos made by ValuePort's mediator. The file stays out of the text, so
        // values that differ only in their file look alike.
        const int number = static_cast<const ValueMemento&>(*delta.memento).value.number;
        // A detached delta has no port to ask, so its names come from the stored key: 10 for A's
        // rain reads "A.rain=10" when attached and "A.rain~10" when detached.
        if (delta.port != nullptr)
            described.push_back(delta.port->GetModelBlockName() + "." + delta.port->GetName() + "=" +
                                std::to_string(number));
        else
            described.push_back(delta.portKey.first + "." + delta.portKey.second + "~" +
                                std::to_string(number));
    }
    return described;
}

using Strings = std::vector<std::string>;

/// Two blocks in a controller: A with "rain", "rainfall" and "temp", B with "demand". The groups are
/// "Climate" (A's rain*) and "Demand" (B's demand), each with the sub-scenario "Base", and the master
/// scenario "Base" chooses both. "temp" belongs to no group.
class ScenarioFixture : public ::testing::Test
{
protected:
    ScenarioFixture()
    {
        LandweaveTest::EnsureXmlPlatform();
        a = AddBlock("A", {{"rain", 10}, {"rainfall", 20}, {"temp", 30}});
        b = AddBlock("B", {{"demand", 40}});
    }

    ValueBlock* AddBlock(const std::string& id, const std::vector<std::pair<std::string, int>>& ports)
    {
        auto* block = new ValueBlock(id);
        for (const auto& [name, number] : ports)
            block->Add(name, number);
        controller.AddModelBlock(*block);
        return block;
    }

    void DestroyBlock(ValueBlock*& block)
    {
        // The block leaves the controller before it is deleted, while the controller can still
        // work with a live object. The caller's pointer is cleared, so after destroying `a` the
        // accessors Rain and Rainfall can't be used.
        controller.RemoveModelBlock(*block);
        delete block;
        block = nullptr;
    }

    void Build(bool readOnlyBase = false)
    {
        // A failed ASSERT_TRUE leaves only Build, not the test that called it.
        ASSERT_TRUE(
            manager.AddParameterGroup("Climate", {{"A", "rain*"}}, "Base", "as read", readOnlyBase, true));
        ASSERT_TRUE(manager.AddParameterGroup("Demand", {{"B", "demand"}}, "Base", "", false, true));
        // Names one sub-scenario for each of the two groups, so both groups have to exist by now.
        manager.CreateMasterScenario("Base", "both as read", {"Base", "Base"});
        Initialise();
    }

    void Initialise()
    {
        // Reaches the blocks that are in the controller at this moment; one added later needs
        // another call.
        for (HxElementaryModelBlock* block : controller.GetElementaryModelBlocks())
            block->InitialiseUIConnection(manager);
    }

    void Record()
    {
        // Logs what is signalled from here on, in order of arrival; a change in group 1 adds "sub
        // 1".
        manager.m_SignalActiveScenarioChanged.connect([this] { events.push_back("active"); });
        manager.m_SignalSubScenarioChanged.connect([this](int group)
                                                   { events.push_back("sub " + std::to_string(group)); });
    }

    /// Reads a "scenarios" element given as text.
    void Read(const std::string& text)
    {
        const SdkTest::ParsedXml xml(text);
        manager.OnRead(xml.Root(), controller);
    }

    /// Everything the public queries show, as text, to see that a refused call changed nothing.
    std::string Snapshot() const
    {
        // The index of the active scenario is the distance between two addresses, which relies on
        // both references lying in one contiguous array. Without master scenarios there is no
        // element 0 to measure from, hence -1.
        std::string out = "active " + std::to_string(manager.GetMasterScenarioCount() > 0
                                                         ? static_cast<int>(&manager.GetActiveScenario() -
                                                                            &manager.GetMasterScenario(0))
                                                         : -1);
        for (int m = 0; m < manager.GetMasterScenarioCount(); ++m)
        {
            const auto& master = manager.GetMasterScenario(m);
            out += "; master " + master.GetName() + " " + master.GetDescription();
            for (int g = 0; g < manager.GetParameterGroupCount(); ++g)
                out += " " + master.GetSubScenario(static_cast<unsigned>(g)).GetName();
        }
        for (int g = 0; g < manager.GetParameterGroupCount(); ++g)
        {
            out += "; group " + manager.GetParameterGroupName(g) + " active " +
                   manager.GetActiveSubScenario(g).GetName() + ":";
            for (const auto* sub : manager.GetSubScenarios(g))
            {
                out += " " + sub->GetName() + "(" + sub->GetDescription() + ")";
                for (const std::string& d : Describe(sub->GetDeltas()))
                    out += " " + d;
            }
            out += " unsaved";
            for (const std::string& d : Describe(manager.GetUnsavedChanges(g)))
                out += " " + d;
        }
        out += "; base";
        for (const std::string& d : Describe(manager.GetBaseDeltas()))
            out += " " + d;
        return out;
    }

    int IndexOf(int group, const std::string& name) const
    {
        const auto subs = manager.GetSubScenarios(group);
        for (std::size_t i = 0; i < subs.size(); ++i)
        {
            if (subs[i]->GetName() == name)
                return static_cast<int>(i);
        }
        return -1;
    }

    ValuePort& Rain() const { return a->Port("rain"); }
    ValuePort& Rainfall() const { return a->Port("rainfall"); }
    ValuePort& Demand() const { return b->Port("demand"); }

    HxModelController controller;
    ValueBlock* a = nullptr;
    ValueBlock* b = nullptr;
    HxScenarioManager manager;
    Strings events;
};

/// Expects `action` to raise `Exception` with the code and message, from the scenario manager.
template <class Exception>
void ExpectError(const std::function<void()>& action, int code, const std::string& message)
{
    try
    {
        action();
        ADD_FAILURE() << "no error; expected " << message;
    }
    catch (const Exception& e)
    {
        EXPECT_EQ(code, e.m_Code);
        EXPECT_EQ(message, e.what());
        EXPECT_EQ("ScenarioManager", e.m_SourceFile);
    }
    catch (const std::exception& e)
    {
        // This handler has to come second: placed first, it would also catch an expected Exception
        // that derives from std::exception.
        ADD_FAILURE() << "another error: " << e.what();
    }
}

} // namespace ScenarioTest
