/*
 * Checks the cached copy through which a user interface reads and changes a parameter while the
 * model runs. SetValue and SetMemento write the cache, mark a pending change and signal;
 * ApplyToModel, called directly or through the block's ProcessUIChanges, moves a pending value
 * into the parameter. UpdateFromModel goes the other way and gives way to a pending change. The
 * ports share one static mutex, which must be free whenever a changed signal fires, and
 * SignalProbe watches for that.
 */
#include "LandweaveSDK/HxParam.h"

#include "LandweaveTestSupport.h"
#include "ParamTestTypes.h"
#include "SdkTestTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace HxParamInterfacePortTests
{

using LandweaveTest::XmlDocument;
using ParamTest::Fragile;
using ParamTest::TestBlock;

namespace
{

using DoubleTable = std::vector<std::vector<double>>;

// The declaration order Count, Table, Fragile is the order in which the tests expect the block to
// visit and destroy the ports.
class PortBlock : public TestBlock
{
public:
    PortBlock() : TestBlock("Ports") {}

    HxParam<int> count{"Count", *this, OutputPort, InterfacePort, 3};
    HxParam<DoubleTable> table{"Table", *this, NoOutputPort, InterfacePort, {{0.5}, {1, 2}}};
    // Its assignment throws while the static flag Fragile::throwOnAssign is set, which lets a test
    // make a copy into or out of the cache fail.
    HxParam<Fragile> fragile{"Fragile", *this, OutputPort, InterfacePort, Fragile(1)};
};

template <class T> HxParamInterfacePort<T>& Port(HxElementaryModelBlock& block, const char* name)
{
    // T must be the parameter's exact value type: with another one the cast gives null, and the
    // throw below names the port instead of letting the test run on with a null pointer.
    auto* port = dynamic_cast<HxParamInterfacePort<T>*>(block.GetInterfacePort(name));
    if (port == nullptr)
        throw std::logic_error(std::string("no interface port ") + name);
    return *port;
}

/// Whether the interface-port mutex is free, asked from another thread: a thread may not try a mutex
/// it might hold itself.
bool MutexIsFree()
{
    // Written by the helper thread and read only after join(), so the access is ordered and the
    // captured reference stays valid.
    bool free = false;
    std::thread(
        [&free]
        {
            free = HxInterfacePortBase::m_Mutex.try_lock();
            if (free)
                HxInterfacePortBase::m_Mutex.unlock();
        })
        .join();
    return free;
}

/// Counts the changed signals of a port and checks in each that the interface-port mutex is free.
struct SignalProbe
{
    // The slot captures this and is not disconnected here, so a probe must stay where it was built
    // and outlive the last changed signal of its port.
    explicit SignalProbe(HxInterfacePortBase& port)
    {
        port.m_CachedValueChanged.connect(
            [this]
            {
                ++count;
                if (!MutexIsFree())
                    ++firedUnderMutex;
            });
    }

    int count = 0;
    int firedUnderMutex = 0;
};

/// What the model controller does between passes: all pending changes taken over under the mutex.
bool ProcessUIChanges(HxElementaryModelBlock& block)
{
    // The lock lasts until the block has visited its ports. The result tells whether at least one
    // of them had a pending change.
    HxInterfacePortMediator mediator;
    std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
    return block.ProcessUIChanges(mediator);
}

class HxParamInterfacePortOfFragileValue : public ::testing::Test
{
protected:
    // The flag is static and would leak into later tests, so it is reset here even if the test
    // body ends early.
    ~HxParamInterfacePortOfFragileValue() override { Fragile::throwOnAssign = false; }
};

} // namespace

TEST(HxParamInterfacePort, StartsAsACopyOfTheParameterWithoutPendingChange)
{
    PortBlock block;
    HxParamInterfacePort<int>& port = Port<int>(block, "Count");
    EXPECT_EQ(3, port.GetValue());
    // Different addresses: editing the cache cannot touch the parameter until the change is
    // applied.
    EXPECT_NE(&block.count.GetValue(), &port.GetValue());
    EXPECT_EQ("Count", port.GetName());
    EXPECT_EQ("Ports", port.GetModelBlockName());
    EXPECT_FALSE(port.ApplyToModel());
}

TEST(HxParamInterfacePort, PendingUserValueSurvivesARefreshFromTheModel)
{
    PortBlock block;
    HxParamInterfacePort<int>& port = Port<int>(block, "Count");
    SignalProbe probe(port);

    // The cache now holds 7 with a change pending, and the parameter keeps 3.
    port.SetValue(7);
    EXPECT_EQ(1, probe.count);
    EXPECT_EQ(3, block.count.GetValue());

    block.count.GetValue() = 9; // the model computes meanwhile
    port.UpdateFromModel();
    // Both ways of refreshing must skip the port while 7 is pending. A skipped refresh does not
    // signal either, so the count stays at 1.
    port.RefreshCachedValue();
    EXPECT_EQ(7, port.GetValue());
    EXPECT_EQ(1, probe.count);

    // The user's value wins: 7 replaces the 9 that the model computed in between.
    EXPECT_TRUE(ProcessUIChanges(block));
    EXPECT_EQ(7, block.count.GetValue());
    EXPECT_EQ(0, probe.firedUnderMutex);
}

TEST(HxParamInterfacePort, RefreshWithoutPendingChangeCopiesTheParameterAndSignals)
{
    PortBlock block;
    HxParamInterfacePort<DoubleTable>& port = Port<DoubleTable>(block, "Table");
    SignalProbe probe(port);

    block.table.GetValue() = {{4, 5, 6}};
    port.UpdateFromModel();
    EXPECT_EQ((DoubleTable{{4, 5, 6}}), port.GetValue());
    EXPECT_EQ(1, probe.count);

    // The block refreshes every port through the mediator.
    block.count.GetValue() = 11;
    SdkTest::RecordingMediator mediator;
    // The table has not changed since its last update, yet its port signals again and the count
    // reaches 2: a refresh does not compare old and new values.
    block.InitialiseUIConnection(mediator);
    EXPECT_EQ((std::vector<std::string>{"Count", "Table", "Fragile"}), mediator.initialised);
    EXPECT_EQ(11, Port<int>(block, "Count").GetValue());
    EXPECT_EQ(2, probe.count);
    EXPECT_EQ(0, probe.firedUnderMutex);
}

TEST(HxParamInterfacePort, TwoSetsApplyOnceWithTheLastValue)
{
    PortBlock block;
    HxParamInterfacePort<DoubleTable>& port = Port<DoubleTable>(block, "Table");
    SignalProbe probe(port);

    port.SetValue({{1}});
    // Replaces the pending {{1}} rather than queueing behind it, though each set signals on its
    // own.
    port.SetValue({{2}, {3}});
    EXPECT_EQ(2, probe.count);
    EXPECT_TRUE(port.ApplyToModel());
    EXPECT_EQ((DoubleTable{{2}, {3}}), block.table.GetValue());
    // The first call cleared the pending mark, so there is nothing left to apply.
    EXPECT_FALSE(port.ApplyToModel());
    // Applying fires nothing: the caller holds the mutex.
    EXPECT_EQ(2, probe.count);

    // Through the block: only ports with a pending change count.
    Port<int>(block, "Count").SetValue(8);
    SdkTest::RecordingMediator mediator;
    {
        // One lock covers both passes. The first takes over the 8 and returns true, the second
        // finds nothing pending.
        std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
        EXPECT_TRUE(block.ProcessUIChanges(mediator));
        EXPECT_FALSE(block.ProcessUIChanges(mediator));
    }
    EXPECT_EQ(8, block.count.GetValue());
    // The mediator is called for all three ports in both passes, with or without a pending change;
    // only the return value tells them apart.
    EXPECT_EQ((std::vector<std::string>{"Count", "Table", "Fragile", "Count", "Table", "Fragile"}),
              mediator.updated);
}

TEST(HxParamInterfacePort, ApplyingWithNothingPendingLeavesTheParameterAlone)
{
    PortBlock block;
    HxParamInterfacePort<int>& port = Port<int>(block, "Count");
    // Cache 3 and parameter 5 now differ. Applying without looking at the pending mark would set
    // the parameter back to 3.
    block.count.GetValue() = 5;
    EXPECT_FALSE(port.ApplyToModel());
    EXPECT_EQ(5, block.count.GetValue());
    EXPECT_EQ(3, port.GetValue());
    EXPECT_FALSE(ProcessUIChanges(block));
    EXPECT_EQ(5, block.count.GetValue());
}

TEST(HxParamInterfacePort, MementosHoldTheCachedValueAndRestoreAsAUserChange)
{
    PortBlock block;
    HxParamInterfacePort<int>& port = Port<int>(block, "Count");
    SignalProbe probe(port);

    port.SetValue(12);
    block.count.GetValue() = 13;
    // Taken while the cache holds 12 and the parameter 13, so the value found in it shows which of
    // the two was saved. Each call creates a new object that the caller owns.
    std::unique_ptr<HxVarMemento> memento(port.CreateMemento());
    std::unique_ptr<HxVarMemento> second(port.CreateMemento());
    ASSERT_NE(memento.get(), second.get());
    auto* typed = dynamic_cast<HxParamMemento<int>*>(memento.get());
    ASSERT_NE(nullptr, typed);
    EXPECT_EQ(12, typed->GetValue());
    EXPECT_EQ(12, dynamic_cast<HxParamMemento<int>&>(*second).GetValue());
    EXPECT_TRUE(port.ApplyToModel());
    EXPECT_EQ(12, block.count.GetValue());

    // Restoring the value the cache already holds still marks a change and signals.
    const int before = probe.count;
    port.SetMemento(*memento);
    EXPECT_EQ(before + 1, probe.count);
    EXPECT_TRUE(port.ApplyToModel());

    // Changing the memento alone affects nothing. SetMemento brings 20 into the cache, and the
    // parameter stays at 12 until the change is processed.
    typed->GetValue() = 20;
    port.SetMemento(*memento);
    EXPECT_EQ(20, port.GetValue());
    EXPECT_EQ(12, block.count.GetValue());
    EXPECT_TRUE(ProcessUIChanges(block));
    EXPECT_EQ(20, block.count.GetValue());
    EXPECT_EQ(0, probe.firedUnderMutex);
}

TEST(HxParamInterfacePort, AMementoOfAnotherTypeIsRefused)
{
    PortBlock block;
    std::unique_ptr<HxVarMemento> tableMemento(block.GetInterfacePort("Table")->CreateMemento());
    // The refusal must come before the port marks a change, otherwise the next pass would apply a
    // value nobody set.
    EXPECT_THROW(block.GetInterfacePort("Count")->SetMemento(*tableMemento), std::bad_cast);
    EXPECT_FALSE(Port<int>(block, "Count").ApplyToModel());
}

TEST(HxParamInterfacePort, MementosWriteTheXmlOfTheirParameter)
{
    // Xerces has to be initialised before the first DOM document is created.
    LandweaveTest::EnsureXmlPlatform();
    PortBlock block;
    block.count.GetValue() = -1;
    // An empty row must survive as a row, and 1.0 / 3 has no finite decimal form, so both writers
    // must format it alike.
    block.table.GetValue() = {{}, {0.1, 1.0 / 3}};
    SdkTest::RecordingMediator mediator;
    // The parameters were changed directly; this brings the caches level with them, as the
    // mementos are made from the caches.
    block.InitialiseUIConnection(mediator);

    for (const char* id : {"Count", "Table", "Fragile"})
    {
        SCOPED_TRACE(id);
        XmlDocument parameterXml;
        // Writes all parameters of the block, whereas a memento writes just one, so the others are
        // removed before the two documents are compared.
        block.OnWrite(parameterXml.Root());
        xercesc::DOMElement* parameterElement =
            LandweaveSDK::XMLValueIO::FindChildElement(parameterXml.Root(), id);
        ASSERT_NE(nullptr, parameterElement);
        // Only this parameter's element stays in the document.
        for (xercesc::DOMElement* other = parameterXml.Root()->getFirstElementChild(); other != nullptr;)
        {
            // Fetched before the release, because a released node can no longer be asked for its
            // sibling.
            xercesc::DOMElement* next = other->getNextElementSibling();
            if (other != parameterElement)
                parameterXml.Root()->removeChild(other)->release();
            other = next;
        }

        std::unique_ptr<HxVarMemento> memento(block.GetInterfacePort(id)->CreateMemento());
        XmlDocument mementoXml;
        ASSERT_TRUE(memento->OnWrite(mementoXml.AddChild(mementoXml.Root(), id)));
        EXPECT_EQ(parameterXml.Serialise(), mementoXml.Serialise());

        // And reads it back.
        std::unique_ptr<HxVarMemento> read(block.GetInterfacePort(id)->CreateMemento());
        EXPECT_TRUE(read->OnRead(LandweaveSDK::XMLValueIO::FindChildElement(mementoXml.Root(), id)));
    }
    XmlDocument doc;
    // Plain text where the table's rows belong: OnRead must report this by returning false, not by
    // throwing.
    doc.AddChild(doc.Root(), "Table", std::string("x"));
    std::unique_ptr<HxVarMemento> memento(block.GetInterfacePort("Table")->CreateMemento());
    EXPECT_FALSE(memento->OnRead(doc.Root()->getFirstElementChild()));
}

TEST(HxParamInterfacePort, SlotsOfTheChangedSignalMayTakeTheMutex)
{
    PortBlock block;
    HxParamInterfacePort<int>& port = Port<int>(block, "Count");
    int locked = 0;
    port.m_CachedValueChanged.connect(
        [&locked]
        {
            // std::mutex is not recursive, so a port that signalled while holding it would hang
            // here or worse.
            std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
            ++locked;
        });
    port.SetValue(4);
    std::unique_ptr<HxVarMemento> memento(port.CreateMemento());
    port.SetMemento(*memento);
    // Fires no signal, as the mutex is held during the pass. It also clears the pending change;
    // without that the update below would be skipped and the count would end at 2 instead of 3.
    EXPECT_TRUE(ProcessUIChanges(block));
    port.UpdateFromModel();
    EXPECT_EQ(3, locked);
}

TEST_F(HxParamInterfacePortOfFragileValue, AnAssignmentThatThrowsLeavesTheMutexFree)
{
    PortBlock block;
    HxParamInterfacePort<Fragile>& port = Port<Fragile>(block, "Fragile");
    SignalProbe probe(port);

    Fragile::throwOnAssign = true;
    // The assignment into the cache fails, so the port must neither signal nor leave a change
    // pending.
    EXPECT_THROW(port.SetValue(Fragile(5)), std::runtime_error);
    EXPECT_TRUE(MutexIsFree());
    EXPECT_EQ(0, probe.count);
    EXPECT_FALSE(port.ApplyToModel());

    // Sets the member directly, since assigning a whole Fragile would throw here. The update then
    // fails while copying the parameter into the cache.
    block.fragile.GetValue().number = 6;
    EXPECT_THROW(port.UpdateFromModel(), std::runtime_error);
    EXPECT_TRUE(MutexIsFree());
    EXPECT_EQ(0, probe.count);

    Fragile::throwOnAssign = false;
    // The same update now succeeds, which shows that the earlier failures left the port usable.
    // Its signal is the first one counted.
    port.UpdateFromModel();
    EXPECT_EQ(6, port.GetValue().number);
    EXPECT_EQ(1, probe.count);
}

TEST(HxParamInterfacePort, DestroyingTheBlockSignalsEveryPortOnce)
{
    // Declared before the inner scope so that it outlives the block, whose destruction runs the
    // slots that fill it.
    std::vector<std::string> destroyed;
    {
        PortBlock block;
        for (HxInterfacePortBase* port : block.GetInterfacePorts())
            port->m_Destroyed.connect([&destroyed](const HxInterfacePortBase& gone)
                                      { destroyed.push_back(gone.GetName()); });
    }
    EXPECT_EQ((std::vector<std::string>{"Count", "Table", "Fragile"}), destroyed);
}

} // namespace HxParamInterfacePortTests
