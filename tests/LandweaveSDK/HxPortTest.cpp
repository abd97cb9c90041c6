/*
 * Unit tests for the SDK's ports and their neighbours: the exception type, patch ports, signals,
 * the interface port with its mediator and mementos, and the variable base class. Patch ports are
 * checked by acting on one layer of a chain and reading another. The interface port tests follow a
 * value from the user's side through a cache under one static mutex into the variable, with a
 * signal fired after each change. Blocks delete the interface ports registered with them, so
 * destroying a block is how the destruction signals are provoked. Code that applies cached values
 * holds the mutex itself, while refreshing and setting a value take it internally.
 */
#include "LandweaveSDK/HxCompositeModelBlock.h"
#include "LandweaveSDK/HxLandweaveSDKException.h"
#include "LandweaveSDK/HxPatchInputPort.h"
#include "LandweaveSDK/HxPatchOutputPort.h"
#include "SdkTestTypes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace HxPortTests
{

using SdkTest::Block;
using SdkTest::InputPort;
using SdkTest::IntInterfacePort;
using SdkTest::IntMemento;
using SdkTest::IntVar;
using SdkTest::OutputPort;

TEST(HxLandweaveSDKException, CarriesItsOriginWithoutTheFolderOfTheSourceFile)
{
    const HxLandweaveSDKException e("/src/LandweaveSDK/CompositeModelBlock.cpp", 42, 1002,
                                    "Model block 'x' does not exist.");
    EXPECT_EQ("LandweaveSDK", e.m_SourceLibrary);
    EXPECT_EQ("CompositeModelBlock.cpp", e.m_SourceFile);
    EXPECT_EQ(42, e.m_Line);
    EXPECT_EQ(1002, e.m_Code);
    EXPECT_STREQ("Model block 'x' does not exist.", e.what());

    // Adding context changes the text alone: the prefix goes in front of the old message, its line
    // break included, and the code 1002 survives for handlers that switch on it.
    HxLandweaveSDKException copy(e);
    copy.PrependMessage("Error while computing model block 'b'.\n");
    EXPECT_STREQ("Error while computing model block 'b'.\nModel block 'x' does not exist.", copy.what());
    EXPECT_EQ(1002, copy.m_Code);
    // A name without a folder stays whole, and a backslash counts as a separator just as a slash
    // does.
    EXPECT_EQ("SimulationEngine", HxLandweaveSDKException("SimulationEngine", 1, 1000, "").m_SourceFile);
    EXPECT_EQ("ModelBlock.cpp", HxLandweaveSDKException("C:\\src\\ModelBlock.cpp", 1, 1000, "").m_SourceFile);
}

// Each patch port holds a reference to the next port inward, so cIn leads to bIn and bIn to in.
// The derived name is the inner port's block name, a dot and the inner port's name: "A" and "in"
// give "A.in", then "B" and "A.in" give "B.A.in". The patch port's own block is not part of it.
TEST(HxPatchPorts, ChainsForwardToTheInnermostPortAndCarryThePath)
{
    // A composite C around a composite B around a block A with the input "in" and output "out".
    Block a("A"), producer("P");
    HxCompositeModelBlock b("B"), c("C");
    InputPort in(a, "in");
    OutputPort out(a, "out", Accumulating);
    OutputPort source(producer, "source", Transitory);

    HxPatchInputPort bIn(b, in);
    HxPatchInputPort cIn(c, bIn);
    EXPECT_EQ("A.in", bIn.GetName());
    EXPECT_EQ("B", bIn.GetModelBlockName());
    EXPECT_EQ("B.A.in", cIn.GetName());
    EXPECT_EQ("C", cIn.GetModelBlockName());
    EXPECT_EQ(&bIn, cIn.GetInputPort());

    // The layers share a single connection. Connecting at the outermost port reaches in, and
    // disconnecting at the middle one is seen from the outside too.
    cIn.Connect(source);
    EXPECT_EQ(&source, in.OutputPort());
    EXPECT_EQ(&source, bIn.OutputPort());
    EXPECT_EQ(&source, cIn.OutputPort());
    bIn.Disconnect();
    EXPECT_EQ(nullptr, cIn.OutputPort());

    // The casts choose the pointer type, so that const and non-const arguments are both covered. A
    // port that is no patch port is its own innermost port, and null gives null.
    EXPECT_EQ(&in, GetInnermostInputPort(static_cast<HxInputPortBase*>(&cIn)));
    EXPECT_EQ(&in, GetInnermostInputPort(static_cast<const HxInputPortBase*>(&bIn)));
    EXPECT_EQ(&in, GetInnermostInputPort(static_cast<HxInputPortBase*>(&in)));
    EXPECT_EQ(nullptr, GetInnermostInputPort(static_cast<HxInputPortBase*>(nullptr)));

    HxPatchOutputPort bOut(b, out);
    HxPatchOutputPort cOut(c, bOut);
    // An explicit name replaces the derived path, and a patch port may wrap a port two levels down
    // directly.
    HxPatchOutputPort named(c, out, "renamed");
    EXPECT_EQ("B.A.out", cOut.GetName());
    EXPECT_EQ("C", cOut.GetModelBlockName());
    EXPECT_EQ(Accumulating, cOut.GetVarType());
    EXPECT_EQ("renamed", named.GetName());
    EXPECT_EQ(Accumulating, named.GetVarType());
    EXPECT_EQ(&out, GetInnermostOutputPort(&cOut));
    EXPECT_EQ(&out, GetInnermostOutputPort(&out));
    EXPECT_EQ(nullptr, GetInnermostOutputPort(nullptr));

    // Retargeting replaces the inner port.
    InputPort other(a, "other");
    // cIn still refers to bIn, so its next Connect arrives at other without cIn being told. The
    // old port in stays unconnected because bIn was disconnected earlier.
    bIn.SetInputPort(other);
    cIn.Connect(source);
    EXPECT_EQ(&source, other.OutputPort());
    EXPECT_EQ(nullptr, in.OutputPort());
    OutputPort otherOut(a, "otherOut", Parameter);
    bOut.SetOutputPort(otherOut);
    EXPECT_EQ(&otherOut, GetInnermostOutputPort(&cOut));
}

TEST(HxPatchPorts, ThePatchOutputPortForwardsMapElementsAndFiresNothingOfItsOwn)
{
    Block a("A"), b("B");
    int made = 0;
    // The counter shows that the request made on the patch port ends up in this port's factory,
    // exactly once.
    OutputPort out(a, "out", Transitory, [&made] {
        ++made;
        return std::vector<HxMapElement*>();
    });
    HxPatchOutputPort patch(b, out);
    EXPECT_TRUE(patch.CreateMapElements().empty());
    EXPECT_EQ(1, made);

    int innerFired = 0, patchFired = 0;
    // The two ports have separate signals. Whoever wants to hear of value changes has to connect
    // to the inner port, since a slot on the patch port is not called when the inner one emits.
    out.m_ValueChanged.connect([&innerFired](const HxOutputPortBase&) { ++innerFired; });
    patch.m_ValueChanged.connect([&patchFired](const HxOutputPortBase&) { ++patchFired; });
    a.RegisterOutputPort(new OutputPort(a, "unused", Transitory));
    out.m_ValueChanged.emit(out);
    EXPECT_EQ(1, innerFired);
    EXPECT_EQ(0, patchFired);
}

TEST(HxOutputPortBase, FiresItsDestroyedSignalOnceWhileItsNameCanBeRead)
{
    // Both locals stand outside the inner scope because the slot writes to seen while the port is
    // being destroyed. Comparing the whole vector also proves a single call, as a second one would
    // add an entry. The trailing 0 is the numeric value of Transitory.
    Block block("Owner");
    std::vector<std::string> seen;
    {
        OutputPort port(block, "Landuse", Transitory);
        port.m_Destroyed.connect([&seen](const HxOutputPortBase& destroyed) {
            seen.push_back(destroyed.GetModelBlockName() + "." + destroyed.GetName() + " " +
                           std::to_string(destroyed.GetVarType()));
        });
    }
    EXPECT_EQ(std::vector<std::string>{"Owner.Landuse 0"}, seen);

    // Through the block that owns it, the same.
    seen.clear();
    {
        Block owner("Block");
        IntVar v("v", Parameter);
        owner.Declare(v, true, true);
        owner.GetOutputPorts()[0]->m_Destroyed.connect(
            [&seen](const HxOutputPortBase& destroyed) { seen.push_back(destroyed.GetName()); });
    }
    EXPECT_EQ(std::vector<std::string>{"v"}, seen);
}

// The slot is connected to the original but the copy emits, so a count of 1 means that both use
// the same signal rather than a duplicate of it.
TEST(HxOutputPortBase, ACopySharesTheSignalsOfItsOriginal)
{
    Block block("b");
    OutputPort original(block, "x", Parameter);
    int changed = 0;
    original.m_ValueChanged.connect([&changed](const HxOutputPortBase&) { ++changed; });
    OutputPort copy(original);
    EXPECT_EQ("x", copy.GetName());
    EXPECT_EQ(Parameter, copy.GetVarType());
    copy.m_ValueChanged.emit(copy);
    EXPECT_EQ(1, changed);
}

namespace
{
// Provides a block with one registered interface port on a variable that starts at 5. The block
// deletes the port, so tests must not. mediatorDeletions is declared before block and therefore
// outlives it, which matters because the port updates the counter through a pointer while it is
// destroyed.
class InterfacePortTest : public ::testing::Test
{
protected:
    InterfacePortTest() : block("b"), variable("p", Parameter, 5)
    {
        port = new IntInterfacePort(block, variable, SdkTest::MapFactory(), &mediatorDeletions);
        block.RegisterInterfacePort(port);
    }

    int mediatorDeletions = 0;
    Block block;
    IntVar variable;
    IntInterfacePort* port;
};
} // namespace

TEST_F(InterfacePortTest, FiresTheCachedValueSignalAfterReleasingTheMutex)
{
    std::vector<bool> lockFree;
    port->m_CachedValueChanged.connect([&lockFree] {
        // The slot takes the mutex; try_lock fails (instead of deadlocking) if the firing code still
        // held it.
        const bool taken = HxInterfacePortBase::m_Mutex.try_lock();
        if (taken)
            HxInterfacePortBase::m_Mutex.unlock();
        lockFree.push_back(taken);
    });

    // Two changes, two signals: the refresh copies 6 from the variable into the cache, then
    // SetValue puts 9 there as a pending user change.
    variable.value = 6;
    port->RefreshCachedValue();
    EXPECT_EQ(6, port->cached);
    port->SetValue(9);
    EXPECT_EQ((std::vector<bool>{true, true}), lockFree);

    // A pending user change survives a refresh, and nothing fires.
    variable.value = 7;
    // The cache keeps the user's 9 although the variable now holds 7. Otherwise a simulation step
    // could wipe out input that has not been applied yet.
    port->RefreshCachedValue();
    EXPECT_EQ(9, port->cached);
    EXPECT_EQ(2u, lockFree.size());

    // Applying is done with the mutex held by the caller, so the lock comes after the refresh,
    // which takes the mutex itself. The first call writes 9 over 7 and clears the pending state,
    // which leaves the second with nothing to do.
    std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
    EXPECT_TRUE(port->ApplyCachedValue());
    EXPECT_EQ(9, variable.value);
    EXPECT_FALSE(port->ApplyCachedValue());
}

TEST_F(InterfacePortTest, ReleasesTheMutexWhenTheCopyThrows)
{
    struct ThrowingPort : public IntInterfacePort
    {
        using IntInterfacePort::IntInterfacePort;
        void RefreshCachedValue() override
        {
            // The explicit return type is needed because a lambda that only throws would be
            // deduced as returning void.
            RefreshUnderMutex([]() -> bool { throw std::runtime_error("copy failed"); });
        }
    };
    auto* throwing = new ThrowingPort(block, variable);
    block.RegisterInterfacePort(throwing);
    int fired = 0;
    throwing->m_CachedValueChanged.connect([&fired] { ++fired; });
    EXPECT_THROW(throwing->RefreshCachedValue(), std::runtime_error);
    EXPECT_EQ(0, fired);
    // Success here means the mutex was released during unwinding. It has to be unlocked again
    // because it is static, and later tests would otherwise block on it.
    EXPECT_TRUE(HxInterfacePortBase::m_Mutex.try_lock());
    HxInterfacePortBase::m_Mutex.unlock();
}

TEST_F(InterfacePortTest, MakesDistinctMementosAndRestoresThemAsAUserChange)
{
    // The mementos take the cached 8, although it has not been applied and the variable still
    // holds 5. Each call returns a new object that the caller owns.
    port->SetValue(8);
    std::unique_ptr<HxVarMemento> first(port->CreateMemento());
    std::unique_ptr<HxVarMemento> second(port->CreateMemento());
    ASSERT_NE(nullptr, first);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(8, static_cast<IntMemento&>(*first).value);
    EXPECT_EQ(8, static_cast<IntMemento&>(*second).value);
    EXPECT_TRUE(first->GetExternalFileNames().GetCount() == 0);
    EXPECT_FALSE(first->SetExternalFileNames(LandweaveLib::File::HxFileNameCollection()));

    {
        // Applying clears the pending state, so the check for pending further down can only be met
        // by SetMemento. The scope ends before that call because SetMemento takes the mutex too.
        std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
        port->ApplyCachedValue();
    }
    int fired = 0;
    port->m_CachedValueChanged.connect([&fired] { ++fired; });
    IntMemento restored(3);
    port->SetMemento(restored);
    EXPECT_EQ(3, port->cached);
    EXPECT_TRUE(port->pending);
    EXPECT_EQ(1, fired);
}

TEST(HxInterfacePortBase, DestructionDeletesTheMediatorFirstThenFiresDestroyed)
{
    int mediatorDeletions = 0;
    std::vector<std::string> seen;
    {
        Block block("Owner");
        IntVar variable("Param", Parameter);
        auto* port = new IntInterfacePort(block, variable, SdkTest::MapFactory(), &mediatorDeletions);
        block.RegisterInterfacePort(port);
        // The slot reads the counter at the moment the signal fires, so "deleted 1" in the text
        // proves the order: with the signal first it would say 0.
        port->m_Destroyed.connect([&](const HxInterfacePortBase& destroyed) {
            seen.push_back(destroyed.GetModelBlockName() + "." + destroyed.GetName() + " mediators deleted " +
                           std::to_string(mediatorDeletions));
        });
    }
    EXPECT_EQ(std::vector<std::string>{"Owner.Param mediators deleted 1"}, seen);
}

// One thread writes values while the other applies them, both through the same mutex. A signal
// fired with the mutex held would hang the test, because the slot locks it again and std::mutex is
// not recursive.
TEST(HxInterfacePortBase, WindowThreadChangesAndSimulationPassesShareTheMutexWithoutDeadlock)
{
    Block block("b");
    IntVar variable("p", Parameter, 0);
    block.Declare(variable, true, false, true);
    IntInterfacePort* port = block.Interface("p");
    std::atomic<int> slotCalls{0};
    // The slot takes the mutex, as user-interface code reading the cache does.
    port->m_CachedValueChanged.connect([&slotCalls, port] {
        std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
        (void)port->cached;
        ++slotCalls;
    });

    // The window thread keeps changing the value until the worker has taken 50 changes over.
    std::atomic<bool> stop{false};
    std::atomic<int> lastWritten{0};
    std::thread window([&] {
        // Counting starts at 1, so the last value written equals the number of SetValue calls.
        // After 73 rounds, for example, the variable must hold 73 and the slot must have run 73
        // times.
        for (int i = 1; !stop; ++i)
        {
            port->SetValue(i);
            lastWritten = i;
        }
    });
    HxInterfacePortMediator mediator;
    int applied = 0;
    while (applied < 50)
    {
        // The lock is taken anew in each round so that the window thread can get in between.
        // Several writes may merge into one applied change, and rounds that find nothing pending
        // are not counted.
        std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
        if (block.ProcessUIChanges(mediator))
            ++applied;
    }
    stop = true;
    // Joining comes before the last pass because the window thread may still write after the loop
    // ends. That pass picks up such a value, and its result is ignored since there may be none.
    window.join();
    {
        std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
        block.ProcessUIChanges(mediator);
    }
    EXPECT_EQ(lastWritten.load(), variable.value);
    EXPECT_EQ(lastWritten.load(), slotCalls.load());
}

TEST(HxInterfacePortMediator, TheBaseCallsTheOperationWithThePort)
{
    Block block("b");
    IntVar variable("p", Parameter);
    block.Declare(variable, true, false, true);
    HxInterfacePortBase* port = block.GetInterfacePorts()[0];
    HxInterfacePortMediator mediator;
    HxInterfacePortBase* seen = nullptr;
    // The base mediator runs the operation before it returns and hands its result back, so true
    // and false both reach the caller of Update.
    EXPECT_TRUE(mediator.Update(port, [&seen](HxInterfacePortBase* p) {
        seen = p;
        return true;
    }));
    EXPECT_EQ(port, seen);
    EXPECT_FALSE(mediator.Update(port, [](HxInterfacePortBase*) { return false; }));
    // Cleared so that the next check cannot pass on the pointer left by Update.
    seen = nullptr;
    mediator.Initialise(port, [&seen](HxInterfacePortBase* p) { seen = p; });
    EXPECT_EQ(port, seen);
}

TEST(HxVarBase, DefaultsHaveNoFilesAndTakeNone)
{
    IntVar variable(nullptr, Parameter);
    EXPECT_EQ("", variable.GetXmlID());
    // Overrides just enough to be instantiated, so the file name functions and UpdateValue called
    // below are the base class's own.
    struct Plain : public HxVarBase
    {
        Plain() : HxVarBase("plain") {}
        HxVarType GetVarType() const override { return Accumulating; }
        bool OnRead(const xercesc::DOMElement*) override { return false; }
        bool OnWrite(xercesc::DOMElement*) const override { return false; }
        bool IsEqual(const HxVarBase&) const override { return false; }
        bool CopyValue(const HxVarBase&) override { return false; }
    } plain;
    EXPECT_EQ(0, plain.GetExternalFileNames().GetCount());
    // Even a filled collection is refused, with false as the answer.
    EXPECT_FALSE(plain.SetExternalFileNames(
        LandweaveLib::File::HxFileNameCollection("map", LandweaveLib::File::HxFileName("a.asc"))));
    plain.UpdateValue(boost::posix_time::ptime());
    Plain copy(plain);
    EXPECT_EQ("plain", copy.GetXmlID());
}

} // namespace HxPortTests
