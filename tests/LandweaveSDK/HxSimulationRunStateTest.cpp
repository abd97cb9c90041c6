/*
 * Checks a run state that threads change by compare-and-set, and a scoped hold built on top of it.
 * SetFromTo moves the state if it matches an expected one and then fires m_StateChanged, so a
 * caller claims the engine by moving it from idle to busy and must move it back afterwards.
 * HxRunStateHold makes the same claim for the length of a scope, but without firing the signal.
 * The tests cover single and listed states, copies, slots that read the state, competing threads,
 * and holds that are refused or left by an exception.
 */
#include "LandweaveSDK/HxSimulationRunState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace HxSimulationRunStateTests
{

using State = HxSimulationRunState::State;

namespace
{
// One row of the truth table for SetFromTo: the starting state, the three arguments, then the
// expected return value, final state and whether the signal fired. The third row, for example,
// starts busy and asks for idle to busy without strict: the answer is true, the state stays busy
// and nothing is signalled.
struct SetCase
{
    State state;
    State from;
    State to;
    bool strict;
    bool answer;
    State after;
    // Kept apart from answer because the two can differ: a call that is not strict succeeds
    // silently when the state is already the target.
    bool signalled;
};
} // namespace

TEST(HxSimulationRunState, CompareAndSetSignalsOnlyAChange)
{
    const SetCase cases[] = {
        {HxSimulationRunState::EIdle, HxSimulationRunState::EIdle, HxSimulationRunState::EBusy, true, true,
         HxSimulationRunState::EBusy, true},
        {HxSimulationRunState::EBusy, HxSimulationRunState::EIdle, HxSimulationRunState::EBusy, true, false,
         HxSimulationRunState::EBusy, false},
        // Not strict: already there is a success without a signal.
        {HxSimulationRunState::EBusy, HxSimulationRunState::EIdle, HxSimulationRunState::EBusy, false, true,
         HxSimulationRunState::EBusy, false},
        {HxSimulationRunState::ERunning, HxSimulationRunState::EIdle, HxSimulationRunState::EBusy, false,
         false, HxSimulationRunState::ERunning, false},
        // The stop request of a run.
        {HxSimulationRunState::ERunning, HxSimulationRunState::ERunning, HxSimulationRunState::EBusy, true,
         true, HxSimulationRunState::EBusy, true},
        {HxSimulationRunState::EIdle, HxSimulationRunState::EIdle, HxSimulationRunState::EClosing, true, true,
         HxSimulationRunState::EClosing, true},
        // From a state to itself, strictly: a change in name only, still signalled.
        {HxSimulationRunState::EIdle, HxSimulationRunState::EIdle, HxSimulationRunState::EIdle, true, true,
         HxSimulationRunState::EIdle, true},
    };
    for (const SetCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.state << ": " << c.from << " -> " << c.to << (c.strict ? " strict" : ""));
        // A fresh object for each row, so neither the state nor the signal count carries over from
        // the row before.
        HxSimulationRunState runState(c.state);
        int signals = 0;
        runState.m_StateChanged.connect([&] { ++signals; });
        EXPECT_EQ(c.answer, runState.SetFromTo(c.from, c.to, c.strict));
        EXPECT_TRUE(runState.Equals(c.after));
        EXPECT_EQ(c.signalled ? 1 : 0, signals);

        // The list form agrees with the single form.
        HxSimulationRunState listed(c.state);
        // EClosing is put in front of the real candidate to show that a match need not be the
        // first entry. No row starts in EClosing, so the extra entry cannot change the expected
        // answer.
        EXPECT_EQ(c.answer, listed.SetFromTo(std::vector<State>{HxSimulationRunState::EClosing, c.from}, c.to,
                                             c.strict));
        EXPECT_TRUE(listed.Equals(c.after));
    }
}

TEST(HxSimulationRunState, ListsOfStates)
{
    HxSimulationRunState runState(HxSimulationRunState::ERunning);
    EXPECT_FALSE(runState.Equals(HxSimulationRunState::EIdle));
    EXPECT_TRUE(runState.EqualsOneOf({HxSimulationRunState::EBusy, HxSimulationRunState::ERunning}));
    EXPECT_FALSE(runState.EqualsOneOf({HxSimulationRunState::EIdle, HxSimulationRunState::EClosing}));
    // With no candidates there is nothing to equal, so the answer is false whatever the state.
    EXPECT_FALSE(runState.EqualsOneOf({}));

    // An empty list never matches, strict or not.
    EXPECT_FALSE(runState.SetFromTo(std::vector<State>(), HxSimulationRunState::EIdle, true));
    EXPECT_FALSE(runState.SetFromTo(std::vector<State>(), HxSimulationRunState::EIdle, false));
    // True although the list is empty: the state is already ERunning, the target, and without
    // strict that counts as success. The state stays ERunning, which is what the next call starts
    // from.
    EXPECT_TRUE(runState.SetFromTo(std::vector<State>(), HxSimulationRunState::ERunning, false));
    // The worker's way back after a run that may have been asked to stop.
    EXPECT_TRUE(runState.SetFromTo({HxSimulationRunState::EBusy, HxSimulationRunState::ERunning},
                                   HxSimulationRunState::EIdle, true));
    EXPECT_TRUE(runState.Equals(HxSimulationRunState::EIdle));
    // A default-constructed state is idle, which the tests below rely on when they claim it
    // straight away.
    EXPECT_TRUE(HxSimulationRunState().Equals(HxSimulationRunState::EIdle));
}

// A slot connected to the original also hears changes made through the copy, although the
// original's own state does not move. A listener that reads the original after such a signal
// therefore finds the old value.
TEST(HxSimulationRunState, CopySharesTheSignalAndCopiesTheState)
{
    HxSimulationRunState original(HxSimulationRunState::EBusy);
    int signals = 0;
    original.m_StateChanged.connect([&] { ++signals; });
    HxSimulationRunState copy(original);
    EXPECT_TRUE(copy.Equals(HxSimulationRunState::EBusy));
    EXPECT_TRUE(copy.SetFromTo(HxSimulationRunState::EBusy, HxSimulationRunState::EIdle, true));
    EXPECT_EQ(1, signals);
    // The states are separate.
    EXPECT_TRUE(original.Equals(HxSimulationRunState::EBusy));
}

TEST(HxSimulationRunState, SlotsMayReadTheStateTheyAreToldAbout)
{
    HxSimulationRunState runState;
    std::vector<bool> seenBusy;
    // The signal comes after the lock is released, so a slot can ask without deadlock.
    runState.m_StateChanged.connect([&]
                                    { seenBusy.push_back(runState.Equals(HxSimulationRunState::EBusy)); });
    runState.SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::EBusy, true);
    runState.SetFromTo(HxSimulationRunState::EBusy, HxSimulationRunState::EIdle, true);
    // The first entry is true because the slot ran before the second SetFromTo changed the state
    // back; a signal delivered later could have read idle both times.
    EXPECT_EQ((std::vector<bool>{true, false}), seenBusy);
}

TEST(HxSimulationRunState, OnlyOneThreadAtATimeClaimsIt)
{
    // Serves as a lock here: moving idle to busy acquires it, and moving busy to idle releases it.
    HxSimulationRunState runState;
    std::atomic<int> inside(0);
    std::atomic<int> overlaps(0);
    std::atomic<int> claims(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    // Strict is essential. Without it a thread that finds the state already busy
                    // would be told it succeeded, and two threads would be inside together. A
                    // refused attempt uses up its iteration, so claims may end anywhere up to 4 *
                    // 2000 = 8000.
                    if (!runState.SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::EBusy, true))
                        continue;
                    // fetch_add returns the value before the addition, so anything but 0 means
                    // another thread is between its claim and its release.
                    if (inside.fetch_add(1) != 0)
                        ++overlaps;
                    ++claims;
                    // Has to come before the state goes back to idle; otherwise the next claimant
                    // could still see 1 and count an overlap that never happened.
                    inside.fetch_sub(1);
                    ASSERT_TRUE(
                        runState.SetFromTo(HxSimulationRunState::EBusy, HxSimulationRunState::EIdle, true));
                }
            });
    }
    // The threads use this function's locals by reference, so they must end before the totals are
    // read and the locals destroyed.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, overlaps.load());
    // Guards against an empty pass: zero overlaps would prove nothing if no claim had ever
    // succeeded.
    EXPECT_GT(claims.load(), 0);
    EXPECT_TRUE(runState.Equals(HxSimulationRunState::EIdle));
}

TEST(HxRunStateHold, HoldsAnIdleEngineSilentlyAndGivesItBack)
{
    HxSimulationRunState state;
    int signals = 0;
    state.m_StateChanged.connect([&signals] { ++signals; });
    {
        // The inner braces set the length of the hold, since its destructor is what returns the
        // state to idle.
        HxRunStateHold hold(state);
        EXPECT_TRUE(hold.IsHeld());
        EXPECT_TRUE(state.Equals(HxSimulationRunState::EBusy));
        // An action that wants to start meanwhile is refused.
        EXPECT_FALSE(state.SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::ERunning, true));
    }
    EXPECT_TRUE(state.Equals(HxSimulationRunState::EIdle));
    // Neither taking nor releasing the hold fires the signal, so listeners are not told of this
    // busy period and learn of it only by asking for the state.
    EXPECT_EQ(signals, 0);

    // Also when the held work throws.
    EXPECT_THROW(
        {
            HxRunStateHold hold(state);
            throw std::runtime_error("read failed");
        },
        std::runtime_error);
    // Unwinding destroys the hold before the exception is caught, so the state is idle again by
    // the time it is checked.
    EXPECT_TRUE(state.Equals(HxSimulationRunState::EIdle));
}

TEST(HxRunStateHold, ASecondHoldIsRefusedAndLeavesTheFirstInPlace)
{
    HxSimulationRunState state;
    int signals = 0;
    state.m_StateChanged.connect([&signals] { ++signals; });
    {
        HxRunStateHold first(state);
        ASSERT_TRUE(first.IsHeld());
        {
            // Declared in its own scope so that its destructor runs while the first hold is still
            // active.
            HxRunStateHold second(state);
            EXPECT_FALSE(second.IsHeld());
        }
        // The refused hold gives nothing back: the first one still holds the engine.
        EXPECT_TRUE(state.Equals(HxSimulationRunState::EBusy));
        // Strict matters here as well: the state is already the target, so a call without it would
        // return true and hide the refusal.
        EXPECT_FALSE(state.SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::EBusy, true));
    }
    EXPECT_TRUE(state.Equals(HxSimulationRunState::EIdle));
    EXPECT_EQ(signals, 0);
}

TEST(HxRunStateHold, LeavesAnEngineAtWorkAlone)
{
    // EBusy is the telling case, because it is the same value a hold sets itself. The destructor
    // cannot go by the state alone; it must give back only what its own constructor took.
    for (State busy :
         {HxSimulationRunState::EBusy, HxSimulationRunState::ERunning, HxSimulationRunState::EClosing})
    {
        HxSimulationRunState state(busy);
        {
            HxRunStateHold hold(state);
            EXPECT_FALSE(hold.IsHeld());
        }
        EXPECT_TRUE(state.Equals(busy)) << busy;
    }
}

} // namespace HxSimulationRunStateTests
