/*
 * Drives a simulation engine over small trees of recording blocks and compares what happened, in
 * order, with an expected list. The fixture joins controller and engine by signals: coupling the
 * controller hands the model to the engine, and writing an interface port marks a block as
 * changed. A test adds blocks, connects them, couples, and then calls the engine's pass methods.
 * Blocks, step signal and completion callback all write to one shared journal, while progress
 * reports go to a global list. Coupling has to come after the blocks and connections are in place
 * and before the pass being tested.
 */
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveSDK/HxCompositeModelBlock.h"
#include "LandweaveSDK/HxLandweaveSDKException.h"
#include "LandweaveSDK/HxModelConnection.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxPatchOutputPort.h"
#include "LandweaveSDK/HxSimulationProgress.h"
#include "LandweaveTestSupport.h"
#include "SdkTestTypes.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>
#include <sigc++/connection.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace HxSimulationEngineTests
{

using boost::posix_time::ptime;
using boost::posix_time::time_from_string;
using LandweaveTest::XmlDocument;

namespace
{

// Takes date and time of day in ISO order, as in "2010-01-01 00:00:00"; the XML texts further down
// use the month name form instead.
ptime T(const char* text)
{
    return time_from_string(text);
}

// Drops the time of day, so 2010-02-01 00:00:00 becomes "2010-02-01". An unset time becomes the
// short "nadt", which keeps a wrong time visible in a journal comparison.
std::string Day(ptime time)
{
    return time.is_not_a_date_time() ? "nadt" : boost::gregorian::to_iso_extended_string(time.date());
}

/// Everything that happened, in order: phases, step signals, callbacks, resizing.
using Journal = std::vector<std::string>;

/// The progress reports of the current test, as "title|step|count|detail".
std::vector<std::string> g_Progress;

// An empty detail leaves a trailing bar: the report that closes a pass, with step 0 and count 0,
// is stored as "Computing variables|0|0|".
void RecordProgress(const std::string& title, std::int32_t step, std::int32_t count,
                    const std::string& detail)
{
    g_Progress.push_back(title + "|" + std::to_string(step) + "|" + std::to_string(count) + "|" + detail);
}

/// How a block fails on purpose.
enum class Failure
{
    None,
    Framework, // an HxException of the core library, code 7
    Standard,  // a std::runtime_error
    Other      // an int
};

/// A block with a parameter "p" (with interface port), an accumulating counter "acc" and a
/// transitory "t" = p + the upstream block's t, read through the optional input "in".
class EngineBlock : public SdkTest::Block
{
public:
    // p starts at 1, so a block without a producer computes t = 1, and a chain of untouched blocks
    // counts 1, 2, 3. With withInput the block must be connected before coupling, because an open
    // input is a coupling error. lagged matters only together with withInput.
    EngineBlock(const std::string& id, ECalculationInterval interval, Journal& journal,
                bool withInput = false, bool lagged = false)
        : Block(id, interval), p("p", Parameter, 1), acc("acc", Accumulating), t("t", Transitory),
          in(*this, "in"), m_Journal(journal)
    {
        // The names given to the variables are also the names of their output ports, which the
        // tests look up as "p", "acc" and "t".
        Declare(p, true, true, true);
        Declare(acc, false, true);
        Declare(t, false, true);
        if (withInput)
        {
            RegisterInputPort(in);
            // This dependency is what makes coupling put the producer's transitory phase before
            // this block's. With lagged the order is not demanded, and the block may read the
            // value of the previous pass.
            AddTransitoryDependency(in, lagged);
        }
    }

    void UpdateTimeLines(ptime time) override { Phase("time lines", Parameter, time); }
    void ComputeAccumulatingVariables(ptime time) override
    {
        // Recorded first, so a phase that fails on purpose throws before the counter moves. Since
        // each call adds one, acc equals the number of accumulating phases since the last reset.
        Phase("accumulating", Accumulating, time);
        ++acc.value;
    }
    void DoReset(ptime time) override
    {
        // Shares the type Accumulating with the method above, as it takes that phase's place in a
        // reset pass. A failAt of Accumulating therefore applies to both.
        Phase("reset", Accumulating, time);
        acc.value = 0;
    }
    void ComputeTransitoryVariables(ptime time) override
    {
        Phase("transitory", Transitory, time);
        // Reads the neighbour's current t, so the result shows in which order the blocks ran: a
        // consumer computed too early would add the old value.
        t.value = p.value + Upstream();
    }
    // The numbers 0, 1 and 2 passed by these three methods are the resize steps that failAt is
    // compared with when failInResize is set.
    void CheckDimensionsForTransitory() const override { Check("check transitory", 0); }
    void ResizeTransitoryVariables() override { Check("resize transitory", 1); }
    void CheckDimensionsForAccumulating() const override { Check("check accumulating", 2); }

    // Follows the connection through the patch ports of composites to the port of the elementary
    // block, which the cast relies on: a producer has to be an EngineBlock. It reads that block's
    // t whichever of its ports is connected, and returns 0 when there is no producer.
    int Upstream() const
    {
        const HxOutputPortBase* output = GetInnermostOutputPort(in.OutputPort());
        return output != nullptr ? static_cast<const EngineBlock&>(output->GetModelBlock()).t.value : 0;
    }

    // Public so that tests can read results and set p directly. A direct write bypasses the
    // interface port and so leaves no update mark on the block.
    SdkTest::IntVar p, acc, t;
    SdkTest::InputPort in;
    /// The phase (an `HxVarType`) or resize step (0, 1, 2) that fails, and how.
    int failAt = -1;
    // With None a matching failAt has no effect, so a test can cure a block by resetting this
    // field alone.
    Failure failure = Failure::None;
    // Selects the numbering that failAt belongs to, so a value meant for a resize step cannot fire
    // in a computation phase, or the reverse.
    bool failInResize = false;

private:
    // Writes the entry before it fails, so the last journal line names the block and phase that
    // threw.
    void Phase(const char* name, int type, ptime time)
    {
        m_Journal.push_back(GetXmlID() + " " + name + " " + Day(time));
        if (!failInResize && type == failAt)
            Fail();
    }
    // Can be called from the const checks because the journal is held by reference, and constness
    // of the block does not extend to it.
    void Check(const char* name, int step) const
    {
        m_Journal.push_back(GetXmlID() + " " + name);
        if (failInResize && step == failAt)
            Fail();
    }
    // The three kinds let the tests tell what the engine keeps of an error: the first carries its
    // own code and source file, the second only a text, and the third not even that.
    void Fail() const
    {
        switch (failure)
        {
        case Failure::Framework:
            throw HxLandweaveLibException("Grid.cpp", 12, 7, "Map is missing.");
        case Failure::Standard:
            throw std::runtime_error("bad value");
        case Failure::Other:
            throw 42;
        case Failure::None:
            break;
        }
    }

    // Not owned. The journal has to exist for as long as phases of the block may run.
    Journal& m_Journal;
};

// Holds one controller and one engine whose simulation runs from 2010 to 2020. Tests that need a
// fresh engine for each case build their own pair and repeat the necessary part of this wiring.
class HxSimulationEngineTest : public testing::Test
{
protected:
    HxSimulationEngineTest()
    {
        // The list is global and outlives a fixture, so reports of the previous test would
        // otherwise show up in this one.
        g_Progress.clear();
        controller.m_Progress.SetCallback(&RecordProgress);
        // Coupling reaches the engine through this signal. Without it ConnectModel would leave the
        // engine with no blocks to compute.
        controller.m_ModelConnected.connect(sigc::mem_fun(engine, &HxSimulationEngine::OnModelConnected));
        // Carries the mark that an interface port was written, which is what a later Update acts
        // on.
        controller.m_ModelBlockNeedsUpdate.connect(
            sigc::mem_fun(engine, &HxSimulationEngine::OnModelBlockNeedsUpdate));
        // The number in the entry is the kind of pass: the expected journals show 0 for an update,
        // 1 for a step and 2 for a reset.
        controller.m_StepDone.connect(
            [this](ptime time, HxModelController::ComputationPhase phase)
            { journal.push_back("step done " + std::to_string(phase) + " " + Day(time)); });
        // Written in the same form as the signal's entry but with another prefix, so the journals
        // also fix the order of the two: signal first, callback second.
        engine.m_ComputationDone = [this](HxModelController::ComputationPhase phase, ptime time)
        {
            journal.push_back("computation done " + std::to_string(phase) + " " + Day(time));
        };
        // Also moves the current time to 2010-01-01, which is why the first update passes below
        // carry that date.
        engine.SetSimulationStartTime(T("2010-01-01 00:00:00"));
        engine.SetSimulationEndTime(T("2020-01-01 00:00:00"));
    }

    // Creates the block on the heap and hands it to the parent, or to the controller when none is
    // given; the fixture does not delete it. The order of the calls is the model order, which
    // shows in phases without dependencies between blocks.
    EngineBlock& Add(const std::string& id, ECalculationInterval interval = Yearly, bool withInput = false,
                     bool lagged = false, HxCompositeModelBlock* parent = nullptr)
    {
        EngineBlock* block = new EngineBlock(id, interval, journal, withInput, lagged);
        (parent != nullptr ? *parent : static_cast<HxCompositeModelBlock&>(controller)).AddModelBlock(*block);
        return *block;
    }

    /// consumer.in <-- producer.t, held by the controller.
    void Feed(EngineBlock& consumer, EngineBlock& producer)
    {
        // The consumer must have been created with withInput, since only then is the port "in"
        // registered.
        controller.AddModelConnection(
            HxModelConnection(consumer.GetInputPort("in"), producer.GetOutputPort("t")));
    }

    /// Couples the model and forgets what it recorded so far.
    void Couple()
    {
        // Call it once the blocks and connections are complete. Clearing afterwards lets a test
        // state its expected lists from the first pass on.
        controller.ConnectModel();
        journal.clear();
        g_Progress.clear();
    }

    /// The journal since the last call.
    Journal Take()
    {
        // The swap leaves the member empty for the next pass. Progress reports are not touched, so
        // g_Progress goes on growing across calls.
        Journal taken;
        taken.swap(journal);
        return taken;
    }

    // Declared before the controller and therefore destroyed after it, because the blocks and the
    // recording lambdas refer to it.
    Journal journal;
    HxModelController controller;
    HxSimulationEngine engine;
};

} // namespace

// B reads A and C stands alone, so a change of A must reach B and leave C out. An update pass has
// no accumulating phase and does not move the time.
TEST_F(HxSimulationEngineTest, UpdateRecomputesTheChangedBlocksAndWhatDependsOnThem)
{
    EngineBlock& a = Add("A");
    EngineBlock& b = Add("B", Yearly, true);
    Add("C");
    Feed(b, a);
    Couple();

    // Nothing changed: nothing is computed or reported.
    engine.Update(controller);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(g_Progress.empty());

    // Writes the port's side only. The model's own p receives the 5 during the following Update,
    // which is checked below.
    a.Interface("p")->SetValue(5);
    engine.Update(controller);
    EXPECT_EQ((Journal{"A time lines 2010-01-01", "A transitory 2010-01-01", "B transitory 2010-01-01",
                       "step done 0 2010-01-01", "computation done 0 2010-01-01"}),
              Take());
    EXPECT_EQ(5, a.p.value);
    // B adds its own p of 1 to A's new t of 5.
    EXPECT_EQ(5 + 1, b.t.value);
    // The count of 3 covers just the phases that run: time lines of A, then the transitory phases
    // of A and B. B's own p is unchanged, so its time lines are not updated. The first report
    // carries the time, and the last one, with 0 of 0, closes the display.
    EXPECT_EQ((std::vector<std::string>{
                  "Computing variables|0|3|for 2010-Jan-01 00:00:00",
                  "Computing variables|1|3|A (update time lines)", "Computing variables|2|3|A (transitory)",
                  "Computing variables|3|3|B (transitory)", "Computing variables|0|0|"}),
              g_Progress);

    // The change was taken over once.
    engine.Update(controller);
    EXPECT_TRUE(Take().empty());
}

// A step goes to the earliest time at which some block is due, and only the blocks due then take
// part.
TEST_F(HxSimulationEngineTest, StepRunsTheDueBlocksOfMixedIntervals)
{
    EngineBlock& yearly = Add("Y");
    EngineBlock& monthly = Add("M", Monthly, true);
    Feed(monthly, yearly);
    Couple();

    // From 2010-01-01 the monthly block is next due on 2010-02-01 and the yearly one on
    // 2011-01-01, so the step ends in February without Y.
    engine.Step(controller);
    EXPECT_EQ(T("2010-02-01 00:00:00"), engine.GetSimulationTime());
    EXPECT_EQ((Journal{"M time lines 2010-02-01", "M accumulating 2010-02-01", "M transitory 2010-02-01",
                       "step done 1 2010-02-01", "computation done 1 2010-02-01"}),
              Take());

    engine.Run(controller, T("2011-01-01 00:00:00"));
    EXPECT_EQ(T("2011-01-01 00:00:00"), engine.GetSimulationTime());
    Journal steps;
    for (const std::string& entry : journal)
    {
        // In "step done 1 2010-03-01" the prefix fills positions 0 to 8, the phase digit stands at
        // 10 and the date starts at 12.
        if (entry.compare(0, 9, "step done") == 0)
            steps.push_back(entry.substr(12));
    }
    EXPECT_EQ((Journal{"2010-03-01", "2010-04-01", "2010-05-01", "2010-06-01", "2010-07-01", "2010-08-01",
                       "2010-09-01", "2010-10-01", "2010-11-01", "2010-12-01", "2011-01-01"}),
              steps);
    // At the turn of the year both are due, the yearly block's transitory phase first.
    const Journal last(journal.end() - 8, journal.end());
    // Eight entries: three phases for each of two blocks, then the signal and the callback. A
    // phase is finished for both blocks before the next one begins.
    EXPECT_EQ((Journal{"Y time lines 2011-01-01", "M time lines 2011-01-01", "Y accumulating 2011-01-01",
                       "M accumulating 2011-01-01", "Y transitory 2011-01-01", "M transitory 2011-01-01",
                       "step done 1 2011-01-01", "computation done 1 2011-01-01"}),
              last);
    // One year end for Y against one step in February and eleven more in the run for M. M's last t
    // is its own 1 plus Y's t of 1, which Y computed just before in the same pass.
    EXPECT_EQ(1, yearly.acc.value);
    EXPECT_EQ(12, monthly.acc.value);
    EXPECT_EQ(2, monthly.t.value);
}

// Taking over a new parameter and recomputing are separate: an update copies the value into the
// model but runs no phase of a block that is not due at the current time.
TEST_F(HxSimulationEngineTest, ChangeOfABlockThatIsNotDueWaitsForItsNextStep)
{
    EngineBlock& yearly = Add("Y");
    EngineBlock& monthly = Add("M", Monthly, true);
    Feed(monthly, yearly);
    Couple();

    engine.Step(controller); // only M was due
    Take();
    yearly.Interface("p")->SetValue(5);
    engine.Update(controller);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(5, yearly.p.value);
    // Still the initial value, as Y has not run a transitory phase since the model was built.
    EXPECT_EQ(0, yearly.t.value);

    engine.Run(controller, T("2011-01-01 00:00:00"));
    // At the year end Y computes with the waiting 5, and M adds its own 1 to that in the same
    // pass.
    EXPECT_EQ(5, yearly.t.value);
    EXPECT_EQ(6, monthly.t.value);
}

// The run state is the way to stop a run from outside. Run looks at it between passes, so a pass
// that has begun is completed.
TEST_F(HxSimulationEngineTest, RunStopsAtTheTimeOrWhenAskedBetweenPasses)
{
    Add("A");
    Couple();

    // Not after the current time: no pass at all.
    engine.Run(controller, T("2010-01-01 00:00:00"));
    engine.Run(controller, T("2009-01-01 00:00:00"));
    EXPECT_TRUE(Take().empty());

    // Passes go on while the current time is before the given one, so yearly steps to 2011, 2012
    // and 2013 are made and the run ends past the requested June 2012.
    engine.Run(controller, T("2012-06-01 00:00:00"));
    EXPECT_EQ(T("2013-01-01 00:00:00"), engine.GetSimulationTime());
    Take();

    // The host asks to stop during the second pass: that pass finishes, no further one starts.
    ASSERT_TRUE(
        engine.m_RunState.SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::ERunning, true));
    // Counts from 2013-01-01: the first pass ends in 2014 and the second in 2015, where the change
    // to EBusy ends the run long before 2020.
    int passes = 0;
    sigc::connection stop = controller.m_StepDone.connect(
        [&](ptime, HxModelController::ComputationPhase)
        {
            if (++passes == 2)
            {
                EXPECT_TRUE(engine.m_RunState.SetFromTo(HxSimulationRunState::ERunning,
                                                        HxSimulationRunState::EBusy, true));
            }
        });
    engine.Run(controller, T("2020-01-01 00:00:00"));
    EXPECT_EQ(T("2015-01-01 00:00:00"), engine.GetSimulationTime());
    EXPECT_EQ("computation done 1 2015-01-01", journal.back());
    // The slot refers to the local counter, which ends with the test body while the controller
    // lives on in the fixture.
    stop.disconnect();

    // Stopped before it starts: nothing at all, not even an update.
    Take();
    // Leaves a mark that Run would normally act on, so the empty journal below proves that the
    // state is tested before anything is computed.
    static_cast<SdkTest::IntInterfacePort*>(controller.FindInterfacePort("p", "A"))->SetValue(3);
    engine.Run(controller, T("2020-01-01 00:00:00"));
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(engine.m_RunState.Equals(HxSimulationRunState::EBusy));
}

// All blocks take part whatever their interval, with DoReset in place of the accumulating phase.
TEST_F(HxSimulationEngineTest, ResetRunsEveryNodeAtTheStartTime)
{
    EngineBlock& a = Add("A");
    EngineBlock& b = Add("B", Monthly, true);
    Feed(b, a);
    Couple();
    engine.Run(controller, T("2011-01-01 00:00:00"));
    // Written without an update, so the reset itself has to fetch the value: B's t becomes 1 + 4 =
    // 5.
    a.Interface("p")->SetValue(4);
    Take();

    engine.Reset(controller);
    EXPECT_EQ(T("2010-01-01 00:00:00"), engine.GetSimulationTime());
    EXPECT_EQ((Journal{"A time lines 2010-01-01", "B time lines 2010-01-01", "A reset 2010-01-01",
                       "B reset 2010-01-01", "A transitory 2010-01-01", "B transitory 2010-01-01",
                       "step done 2 2010-01-01", "computation done 2 2010-01-01"}),
              Take());
    // The year run before had brought the counter to 12.
    EXPECT_EQ(0, b.acc.value);
    EXPECT_EQ(5, b.t.value);
    // The change was taken over by the reset; no update is pending.
    engine.Update(controller);
    EXPECT_TRUE(Take().empty());

    // The next step starts from the start time again, with every block.
    engine.Step(controller);
    // B is monthly and sets the pace again, one month after the start.
    EXPECT_EQ(T("2010-02-01 00:00:00"), engine.GetSimulationTime());
}

// Each kind of error is placed in a different phase of B, the second of two blocks, so something
// has already run when the pass breaks off.
TEST_F(HxSimulationEngineTest, FailingBlockStopsThePassAndNamesTheBlock)
{
    struct Case
    {
        Failure failure;
        int failAt;
        std::string message;
        int code;
        bool keepsType;
    };
    // An error of the core library keeps its type, code and source file, and only gains a first
    // line naming the block. Other errors arrive as an HxException with code 1000. The thrown int
    // has no text, so its message ends after that first line.
    const Case cases[] = {
        {Failure::Framework, Accumulating,
         "Error while computing model block 'B (accumulating)'.\nMap is missing.", 7, true},
        {Failure::Standard, Transitory, "Error while computing model block 'B (transitory)'.\nbad value",
         1000, false},
        {Failure::Other, Parameter, "Error while computing model block 'B (update time lines)'.", 1000,
         false},
    };
    // The block is named also when nobody receives the progress texts.
    for (const bool reported : {true, false})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.message);
            SCOPED_TRACE(reported);
            // A fresh tree and engine for each case keep counters, time and the failed state of
            // one case out of the next.
            HxModelController tree;
            tree.m_Progress.SetCallback(reported ? &RecordProgress : nullptr);
            HxSimulationEngine failing;
            tree.m_ModelConnected.connect(sigc::mem_fun(failing, &HxSimulationEngine::OnModelConnected));
            int steps = 0;
            // Counts passes that were reported as complete; a failed step must leave it at 0, and
            // the reset at the end raises it to 1.
            tree.m_StepDone.connect([&](ptime, HxModelController::ComputationPhase) { ++steps; });
            int callbacks = 0;
            failing.m_ComputationDone = [&](HxModelController::ComputationPhase, ptime)
            {
                ++callbacks;
            };
            Journal log;
            EngineBlock* a = new EngineBlock("A", Yearly, log);
            EngineBlock* b = new EngineBlock("B", Yearly, log);
            tree.AddModelBlock(*a);
            tree.AddModelBlock(*b);
            tree.ConnectModel();
            failing.SetSimulationStartTime(T("2010-01-01 00:00:00"));
            failing.SetSimulationEndTime(T("2020-01-01 00:00:00"));
            // The failure is set up after coupling, so it strikes in the step and nowhere earlier.
            b->failure = c.failure;
            b->failAt = c.failAt;
            g_Progress.clear();

            try
            {
                failing.Step(tree);
                ADD_FAILURE() << "no error";
            }
            catch (const HxException& error)
            {
                EXPECT_EQ(c.message, error.what());
                EXPECT_EQ(c.code, error.m_Code);
                EXPECT_EQ(c.keepsType, dynamic_cast<const HxLandweaveLibException*>(&error) != nullptr);
                EXPECT_EQ(c.keepsType, error.m_SourceFile == "Grid.cpp");
            }
            // Nodes before the failing one ran; the pass went no further.
            EXPECT_EQ("B " +
                          std::string(c.failAt == Parameter      ? "time lines"
                                      : c.failAt == Accumulating ? "accumulating"
                                                                 : "transitory") +
                          " 2011-01-01",
                      log.back());
            // The closing report has to come even when a pass fails, or a progress display would
            // stay open.
            if (reported)
                EXPECT_EQ("Computing variables|0|0|", g_Progress.back());
            else
                EXPECT_TRUE(g_Progress.empty());
            EXPECT_EQ(0, steps);
            EXPECT_EQ(0, callbacks);
            // The time stays at the start although the blocks were already called with 2011-01-01:
            // it moves only with a pass that succeeds.
            EXPECT_EQ(T("2010-01-01 00:00:00"), failing.GetSimulationTime());
            // The blocks now hold a mixture of old and new values, so the engine refuses further
            // updates and steps until a reset has recomputed the whole model.
            EXPECT_FALSE(failing.CanUpdate());
            EXPECT_FALSE(failing.CanStep());
            EXPECT_TRUE(failing.CanReset());

            // A reset recovers.
            b->failure = Failure::None;
            failing.Reset(tree);
            EXPECT_TRUE(failing.CanUpdate());
            EXPECT_TRUE(failing.CanStep());
            EXPECT_EQ(T("2010-01-01 00:00:00"), failing.GetSimulationTime());
            EXPECT_EQ(1, steps);
        }
}

// Checks what a listener can rely on while the step signal is being sent, not just after the pass
// has returned.
TEST_F(HxSimulationEngineTest, ProgressAndSignalsOfAPass)
{
    Add("A");
    Add("B");
    Couple();
    std::vector<std::string> order;
    int done = 0;
    controller.m_StepDone.connect(
        [&](ptime time, HxModelController::ComputationPhase phase)
        {
            // The time has moved and the progress is completed before the signal.
            EXPECT_EQ(time, engine.GetSimulationTime());
            EXPECT_EQ(HxModelController::EStep, phase);
            EXPECT_EQ("Computing variables|0|0|", g_Progress.back());
            ++done;
        });
    engine.Step(controller);
    EXPECT_EQ(1, done);
    EXPECT_EQ((Journal{"A time lines 2011-01-01", "B time lines 2011-01-01", "A accumulating 2011-01-01",
                       "B accumulating 2011-01-01", "A transitory 2011-01-01", "B transitory 2011-01-01",
                       "step done 1 2011-01-01", "computation done 1 2011-01-01"}),
              Take());
    // Six steps come from two blocks times three phases. The number counts on across the phases,
    // and each report names the block and the phase it belongs to.
    EXPECT_EQ((std::vector<std::string>{
                  "Computing variables|0|6|for 2011-Jan-01 00:00:00",
                  "Computing variables|1|6|A (update time lines)",
                  "Computing variables|2|6|B (update time lines)", "Computing variables|3|6|A (accumulating)",
                  "Computing variables|4|6|B (accumulating)", "Computing variables|5|6|A (transitory)",
                  "Computing variables|6|6|B (transitory)", "Computing variables|0|0|"}),
              g_Progress);
}

// A listener on a port finds the new value at once: p is announced after the time lines, acc after
// accumulating and t after the transitory phase, all before the step signal.
TEST_F(HxSimulationEngineTest, OutputPortsSignalAfterThePhaseThatComputedThem)
{
    EngineBlock& a = Add("A");
    Couple();
    for (const char* port : {"p", "acc", "t"})
    {
        a.GetOutputPort(port)->m_ValueChanged.connect([this](const HxOutputPortBase& output)
                                                      { journal.push_back("signal " + output.GetName()); });
    }
    engine.Step(controller);
    EXPECT_EQ((Journal{"A time lines 2011-01-01", "signal p", "A accumulating 2011-01-01", "signal acc",
                       "A transitory 2011-01-01", "signal t", "step done 1 2011-01-01",
                       "computation done 1 2011-01-01"}),
              Take());
}

// The transitory part follows the dependencies, because a block may size its variables by those of
// its producer; the accumulating check then runs in model order.
TEST_F(HxSimulationEngineTest, ResizeChecksTransitoryThenAccumulating)
{
    EngineBlock& a = Add("A", Yearly, true);
    EngineBlock& b = Add("B");
    Feed(a, b); // A reads B: B's transitory phase first
    Couple();

    // An empty set of blocks stands for the whole model.
    engine.Resize(controller.m_Progress, {});
    EXPECT_EQ((Journal{"B check transitory", "B resize transitory", "A check transitory",
                       "A resize transitory", "A check accumulating", "B check accumulating"}),
              Take());
    // Four steps for seven reports' worth of work would be wrong: checking and resizing one block
    // share a single step, so two blocks give two transitory and two accumulating steps, framed by
    // the opening and closing reports.
    EXPECT_EQ((std::vector<std::string>{
                  "Checking sizes and resizing|0|4|", "Checking sizes and resizing|1|4|B (transitory)",
                  "Checking sizes and resizing|2|4|A (transitory)",
                  "Checking sizes and resizing|3|4|A (accumulating)",
                  "Checking sizes and resizing|4|4|B (accumulating)", "Checking sizes and resizing|0|0|"}),
              g_Progress);
    // Every block is recomputed by the next update pass.
    engine.Update(controller);
    EXPECT_EQ((Journal{"A time lines 2010-01-01", "B time lines 2010-01-01", "B transitory 2010-01-01",
                       "A transitory 2010-01-01", "step done 0 2010-01-01", "computation done 0 2010-01-01"}),
              Take());

    // Only the given blocks.
    engine.Resize(controller.m_Progress, {&a});
    EXPECT_EQ((Journal{"A check transitory", "A resize transitory", "A check accumulating"}), Take());
    engine.Update(controller);
    // Entry 0 is A's time lines. If B had been marked as well, its time lines would stand here
    // instead.
    EXPECT_EQ("A transitory 2010-01-01", Take()[1]);

    struct Case
    {
        int failAt;
        Failure failure;
        std::string message;
        int code;
    };
    // failAt selects the step by its number. Steps 0 and 2 are checks and share one wording, while
    // step 1 has its own; the codes follow the same rule as errors in computation phases.
    const Case cases[] = {
        {0, Failure::Framework,
         "Error while checking dimensions of inputs in model block 'B (transitory)'.\nMap is missing.", 7},
        {1, Failure::Standard, "Error while resizing variables in model block 'B (transitory)'.\nbad value",
         1000},
        {2, Failure::Other, "Error while checking dimensions of inputs in model block 'B (accumulating)'.",
         1000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Tells the block to read failAt as a resize step. A stays intact, so the errors name B in
        // each case.
        b.failInResize = true;
        b.failAt = c.failAt;
        b.failure = c.failure;
        g_Progress.clear();
        try
        {
            engine.Resize(controller.m_Progress, {});
            ADD_FAILURE() << "no error";
        }
        catch (const HxException& error)
        {
            EXPECT_EQ(c.message, error.what());
            EXPECT_EQ(c.code, error.m_Code);
        }
        EXPECT_EQ("Checking sizes and resizing|0|0|", g_Progress.back());
        // Resizing errors leave the engine updatable.
        EXPECT_TRUE(engine.CanUpdate());
    }
}

// Covers the setters, the XML form and the reading of incomplete or unusable settings.
TEST_F(HxSimulationEngineTest, TimesAndTheirXmlForm)
{
    EXPECT_EQ(T("2010-01-01 00:00:00"), engine.GetSimulationTime());
    // Setting the start time pulls the current time along but leaves the end time alone.
    engine.SetSimulationStartTime(T("2005-03-01 00:00:00"));
    EXPECT_EQ(T("2005-03-01 00:00:00"), engine.GetSimulationStartTime());
    EXPECT_EQ(T("2005-03-01 00:00:00"), engine.GetSimulationTime());
    EXPECT_EQ(T("2020-01-01 00:00:00"), engine.GetSimulationEndTime());
    EXPECT_TRUE(engine.CanStep());
    // The end now equals the current time, and a step needs time left before the end.
    engine.SetSimulationEndTime(T("2005-03-01 00:00:00"));
    EXPECT_FALSE(engine.CanStep());

    XmlDocument document("modelSettings");
    // Start and current time are written, the end time is not. The text uses the month's short
    // name, as in 2005-Mar-01.
    EXPECT_TRUE(engine.WriteSimulationTime(document.Root()));
    EXPECT_EQ("<modelSettings><startTime>2005-Mar-01 00:00:00</startTime>"
              "<currentTime>2005-Mar-01 00:00:00</currentTime></modelSettings>",
              document.Serialise());

    XmlDocument stored("modelSettings");
    // Stored in the reverse of the written order, to show that the elements are found by name. The
    // current time must also survive the reading of the start time, although the setter for the
    // start would overwrite it.
    stored.AddChild(stored.Root(), "currentTime", "2011-Jan-01 00:00:00");
    stored.AddChild(stored.Root(), "startTime", "2010-Jan-01 12:00:00");
    HxSimulationEngine reader;
    EXPECT_TRUE(reader.ReadSimulationTime(stored.Root()));
    EXPECT_EQ(T("2010-01-01 12:00:00"), reader.GetSimulationStartTime());
    EXPECT_EQ(T("2011-01-01 00:00:00"), reader.GetSimulationTime());

    // The start time fails: the current time is not read.
    XmlDocument bad("modelSettings");
    bad.AddChild(bad.Root(), "startTime", "first of May");
    bad.AddChild(bad.Root(), "currentTime", "2012-Jan-01 00:00:00");
    EXPECT_FALSE(reader.ReadSimulationTime(bad.Root()));
    EXPECT_EQ(T("2011-01-01 00:00:00"), reader.GetSimulationTime());
    EXPECT_EQ(T("2010-01-01 12:00:00"), reader.GetSimulationStartTime());

    XmlDocument missing("modelSettings");
    missing.AddChild(missing.Root(), "startTime", "2013-Jan-01 00:00:00");
    // Reading is not all or nothing: the start time found is kept even though the missing current
    // time makes the result false. The current time stays at 2011, before the new start.
    EXPECT_FALSE(reader.ReadSimulationTime(missing.Root()));
    EXPECT_EQ(T("2013-01-01 00:00:00"), reader.GetSimulationStartTime());
    EXPECT_EQ(T("2011-01-01 00:00:00"), reader.GetSimulationTime());
    EXPECT_FALSE(reader.ReadSimulationTime(nullptr));

    // The special values of the time text are no times a simulation can start at or be at.
    for (const char* special : {"not-a-date-time", "+infinity", "-infinity"})
    {
        SCOPED_TRACE(special);
        // Puts the special value into one element and a usable time into the other.
        for (const bool asStart : {true, false})
        {
            XmlDocument settings("modelSettings");
            settings.AddChild(settings.Root(), "startTime", asStart ? special : "2014-Jan-01 00:00:00");
            settings.AddChild(settings.Root(), "currentTime", asStart ? "2015-Jan-01 00:00:00" : special);
            HxSimulationEngine fresh;
            // Gives both times a value that occurs in neither element, so an untouched time can be
            // recognised.
            fresh.SetSimulationStartTime(T("2001-01-01 00:00:00"));
            EXPECT_FALSE(fresh.ReadSimulationTime(settings.Root()));
            // A refused start keeps 2001 and also stops the current time of 2015 from being read.
            // A refused current time comes after the start was accepted, so the start is 2014
            // while the current time remains 2001.
            EXPECT_EQ(asStart ? T("2001-01-01 00:00:00") : T("2014-01-01 00:00:00"),
                      fresh.GetSimulationStartTime());
            EXPECT_EQ(T("2001-01-01 00:00:00"), fresh.GetSimulationTime());
        }
    }
}

// None of the three values is a point that passes could arrive at. The refusal comes before any
// computation, so unlike after a failing block, the engine can still be updated.
TEST_F(HxSimulationEngineTest, RunRefusesATimeToRunToThatIsNotFinite)
{
    Add("A");
    Couple();
    for (const ptime until : {ptime(boost::posix_time::not_a_date_time), ptime(boost::posix_time::pos_infin),
                              ptime(boost::posix_time::neg_infin)})
    {
        SCOPED_TRACE(boost::posix_time::to_simple_string(until));
        EXPECT_THROW(engine.Run(controller, until), std::logic_error);
        EXPECT_TRUE(Take().empty());
        EXPECT_EQ(T("2010-01-01 00:00:00"), engine.GetSimulationTime());
        EXPECT_TRUE(engine.CanUpdate());
    }
}

// The next time is worked out before a pass begins. When it does not exist, no phase runs and the
// time stays where it is.
TEST_F(HxSimulationEngineTest, ANextTimePastTheEndOfTheCalendarIsACodedErrorNamingTheTime)
{
    const struct
    {
        ECalculationInterval interval;
        const char* current;
        std::string message;
    } cases[] = {
        // The date library refuses the year itself.
        {Yearly, "9999-01-01 00:00:00",
         "Error while computing the next calculation time of model block 'A' after 9999-Jan-01 00:00:00: "
         "the time lies beyond the end of the calendar (9999-Dec-31).\nYear is out of valid range: "
         "1400..9999"},
        {Monthly, "9999-12-01 00:00:00",
         "Error while computing the next calculation time of model block 'A' after 9999-Dec-01 00:00:00: "
         "the time lies beyond the end of the calendar (9999-Dec-31).\nYear is out of valid range: "
         "1400..9999"},
        // Day and hour arithmetic passes the end silently; the pass would fail on taking the time apart.
        {Daily, "9999-12-31 00:00:00",
         "Error while computing the next calculation time of model block 'A' after 9999-Dec-31 00:00:00: "
         "the time lies beyond the end of the calendar (9999-Dec-31)."},
        {Hourly, "9999-12-31 23:00:00",
         "Error while computing the next calculation time of model block 'A' after 9999-Dec-31 23:00:00: "
         "the time lies beyond the end of the calendar (9999-Dec-31)."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.current);
        HxModelController tree;
        HxSimulationEngine late;
        tree.m_ModelConnected.connect(sigc::mem_fun(late, &HxSimulationEngine::OnModelConnected));
        Journal log;
        tree.AddModelBlock(*new EngineBlock("A", c.interval, log));
        tree.ConnectModel();
        // Coupling comes first here, and moving the start afterwards is enough to have the next
        // times counted from the late date.
        late.SetSimulationStartTime(T(c.current));
        // The second attempt uses the same engine and must give the same error, which shows that
        // the first left nothing changed. max_date_time is finite, so Run does not refuse it and
        // gets as far as computing the next time.
        for (const bool run : {true, false})
        {
            try
            {
                if (run)
                    late.Run(tree, ptime(boost::posix_time::max_date_time));
                else
                    late.Step(tree);
                ADD_FAILURE() << "no error";
            }
            catch (const HxLandweaveSDKException& error)
            {
                EXPECT_EQ(1000, error.m_Code);
                EXPECT_EQ(c.message, error.what());
                EXPECT_EQ("SimulationEngine", error.m_SourceFile);
            }
            // Not even the time lines were updated.
            EXPECT_TRUE(log.empty());
            EXPECT_EQ(T(c.current), late.GetSimulationTime());
        }
    }
}

TEST_F(HxSimulationEngineTest, UnconnectedInputsAreNamed)
{
    EngineBlock& a = Add("A", Yearly, true);
    // A second variable reads the same input: the name is given once.
    SdkTest::IntVar u("u", Transitory);
    a.Declare(u, false, false);
    // This input is open too, yet the expected message stops at A, the first block with open
    // inputs.
    Add("B", Yearly, true);
    try
    {
        controller.ConnectModel();
        ADD_FAILURE() << "no error";
    }
    catch (const HxLandweaveSDKException& error)
    {
        // Both kinds of coupling error, open inputs here and circular relations in the next test,
        // use this code. The exception passes through ConnectModel to its caller.
        EXPECT_EQ(1003, error.m_Code);
        EXPECT_EQ("Error in model block coupling.\nNot all inputs of model block 'A' have been connected.\n"
                  "Input ports not connected to an output port:\nA.in\n",
                  std::string(error.what()));
    }
}

// Each block wants the other's new t, so no order of the two transitory phases can serve both.
TEST_F(HxSimulationEngineTest, IncompatibleRelationsStopTheCoupling)
{
    EngineBlock& a = Add("A", Yearly, true);
    EngineBlock& b = Add("B", Yearly, true);
    Feed(a, b);
    Feed(b, a);
    try
    {
        controller.ConnectModel();
        ADD_FAILURE() << "no error";
    }
    catch (const HxLandweaveSDKException& error)
    {
        EXPECT_EQ(1003, error.m_Code);
        // The arrow points from the producer to the variable that reads it, so the first line says
        // that B's t needs A's.
        EXPECT_EQ("Error in model block coupling.\nSet of variable relations is incompatible:\n\n"
                  "B.t <-- A.t\nA.t <-- B.t\n",
                  std::string(error.what()));
    }
}

// The same circle as before becomes solvable once one relation is lagged: A goes first with B's
// old value, and B follows with A's new one.
TEST_F(HxSimulationEngineTest, LaggedRelationLetsTheConsumerReadTheOldValue)
{
    EngineBlock& a = Add("A", Yearly, true, true);
    EngineBlock& b = Add("B", Yearly, true);
    Feed(a, b); // A reads B's previous value
    Feed(b, a); // B reads A's new value
    Couple();
    engine.Step(controller);
    // Entries 0 to 3 are the time lines and accumulating phases of both blocks, so 4 is the first
    // transitory one.
    EXPECT_EQ("A transitory 2011-01-01", Take()[4]);
    // First step: A takes 1 + 0 = 1 and B takes 1 + 1 = 2. Second step: A takes 1 + 2 = 3 and B
    // takes 1 + 3 = 4.
    EXPECT_EQ(1, a.t.value);
    EXPECT_EQ(2, b.t.value);
    engine.Step(controller);
    EXPECT_EQ(3, a.t.value);
    EXPECT_EQ(4, b.t.value);
}

TEST_F(HxSimulationEngineTest, InputsOfNestedCompositesAreFollowedThroughPatchPorts)
{
    // Controller: X, composite C { Y reads X through C's patch port "Y.in" }, Z reads C's patch
    // output "Y.t".
    HxCompositeModelBlock* composite = new HxCompositeModelBlock("C");
    // The blocks are added in the order Z, Y, X, the reverse of what the connections need, so the
    // expected order cannot come about by chance.
    EngineBlock& z = Add("Z", Yearly, true);
    controller.AddModelBlock(*composite);
    EngineBlock& y = Add("Y", Yearly, true, false, composite);
    EngineBlock& x = Add("X");
    // Has to follow the adding of Y, whose ports give the patch ports "Y.in" and "Y.t" their
    // names, and to precede the connections that look these up.
    composite->InitializeInputOutputPorts();
    controller.AddModelConnection(HxModelConnection(composite->GetInputPort("Y.in"), x.GetOutputPort("t")));
    controller.AddModelConnection(HxModelConnection(z.GetInputPort("in"), composite->GetOutputPort("Y.t")));
    Couple();

    // A direct write is enough, since a step computes every block that is due and needs no mark.
    x.p.value = 10;
    engine.Step(controller);
    const Journal passes = Take();
    // Three blocks give three entries per phase, so 0 to 5 are time lines and accumulating, and 6
    // to 8 are transitory.
    const Journal transitory(passes.begin() + 6, passes.begin() + 9);
    EXPECT_EQ((Journal{"X transitory 2011-01-01", "Y transitory 2011-01-01", "Z transitory 2011-01-01"}),
              transitory);
    EXPECT_EQ(10, x.t.value);
    EXPECT_EQ(11, y.t.value);
    EXPECT_EQ(12, z.t.value);
}

// With no block there is no next time, so Step and Run return with the time unchanged instead of
// searching for one.
TEST_F(HxSimulationEngineTest, ModelWithoutElementaryBlocksComputesNothing)
{
    Couple();
    engine.Step(controller);
    engine.Run(controller, T("2015-01-01 00:00:00"));
    engine.Update(controller);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(T("2010-01-01 00:00:00"), engine.GetSimulationTime());
    // A reset still reports its (empty) pass.
    engine.Reset(controller);
    EXPECT_EQ((Journal{"step done 2 2010-01-01", "computation done 2 2010-01-01"}), Take());
    engine.Resize(controller.m_Progress, {});
    // The first pair belongs to the reset and the second to the resize. Both report a count of 0,
    // and the three calls before them added nothing.
    EXPECT_EQ((std::vector<std::string>{"Computing variables|0|0|for 2010-Jan-01 00:00:00",
                                        "Computing variables|0|0|", "Checking sizes and resizing|0|0|",
                                        "Checking sizes and resizing|0|0|"}),
              g_Progress);
}

TEST_F(HxSimulationEngineTest, NewCouplingKeepsOnlyMarksOfBlocksStillInTheModel)
{
    EngineBlock& a = Add("A");
    EngineBlock& b = Add("B");
    Couple();
    // Both blocks are marked before the model changes, so the new coupling has to sort the marks
    // out.
    engine.OnModelBlockNeedsUpdate(a);
    engine.OnModelBlockNeedsUpdate(b);
    ASSERT_TRUE(controller.RemoveModelBlock(b));
    // A removed block belongs to the caller again. It stays alive until the test ends, so a mark
    // left on it would show up as an entry of B in the journal.
    std::unique_ptr<EngineBlock> removed(&b);
    controller.ConnectModel();
    engine.Update(controller);
    EXPECT_EQ((Journal{"A time lines 2010-01-01", "A transitory 2010-01-01", "step done 0 2010-01-01",
                       "computation done 0 2010-01-01"}),
              Take());
}

// Two threads share the interface ports and the update marks, as a window and a computation would.
// Success means no deadlock, no impossible value and a correct model at the end.
TEST_F(HxSimulationEngineTest, WindowThreadWritesInterfacePortsWhileTheWorkerRuns)
{
    // A chain of blocks, each with an interface port the "window thread" keeps writing.
    std::vector<EngineBlock*> blocks;
    for (int i = 0; i < 8; ++i)
    {
        blocks.push_back(&Add("B" + std::to_string(i), Monthly, i > 0));
        if (i > 0)
            Feed(*blocks[i], *blocks[i - 1]);
    }
    Couple();
    // Each of the 200 runs below covers at most three monthly steps, 50 years in total, so the end
    // time cannot interfere.
    engine.SetSimulationEndTime(T("2200-01-01 00:00:00"));

    std::atomic<bool> running(true);
    std::atomic<int> writes(0);
    auto window = std::async(std::launch::async,
                             [&]
                             {
                                 int value = 0;
                                 while (running)
                                 {
                                     for (EngineBlock* block : blocks)
                                     {
                                         SdkTest::IntInterfacePort* port = block->Interface("p");
                                         // Values stay between 0 and 6, so a negative cached copy
                                         // could not have come from here. The lock below is taken
                                         // after SetValue has returned and is released at the end
                                         // of each turn of the loop.
                                         port->SetValue(++value % 7);
                                         // A read of the cached copy, as windows do, under the same mutex.
                                         std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
                                         if (port->cached < 0)
                                             ADD_FAILURE();
                                     }
                                     ++writes;
                                     // Marks may also arrive from the window thread.
                                     engine.OnModelBlockNeedsUpdate(*blocks[value % blocks.size()]);
                                 }
                             });
    auto worker = std::async(
        std::launch::async,
        [&]
        {
            // Each round goes through the host's sequence of states: idle, running for the run,
            // idle again, busy for the update, and back to idle. A refused change ends the worker
            // early through the assertion.
            for (int i = 0; i < 200; ++i)
            {
                ASSERT_TRUE(engine.m_RunState.SetFromTo(HxSimulationRunState::EIdle,
                                                        HxSimulationRunState::ERunning, true));
                // 62 days after the first of a month lie two or three months ahead, so each run
                // makes several passes while the ports are being written.
                engine.Run(controller, engine.GetSimulationTime() + boost::posix_time::hours(24 * 62));
                // Accepts both states, because a stop request during the run would have changed
                // running to busy.
                ASSERT_TRUE(
                    engine.m_RunState.SetFromTo({HxSimulationRunState::EBusy, HxSimulationRunState::ERunning},
                                                HxSimulationRunState::EIdle, true));
                ASSERT_TRUE(engine.m_RunState.SetFromTo(HxSimulationRunState::EIdle,
                                                        HxSimulationRunState::EBusy, true));
                engine.Update(controller);
                ASSERT_TRUE(engine.m_RunState.SetFromTo(HxSimulationRunState::EBusy,
                                                        HxSimulationRunState::EIdle, true));
            }
        });
    // Leaves the process at once on a hang: the destructors of these futures wait for their
    // threads and would block for ever.
    if (worker.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
    {
        ADD_FAILURE() << "deadlock";
        std::_Exit(1);
    }
    // Cleared only when the worker is done, so the writing accompanies the whole run. The calls to
    // get then join the threads and pass on exceptions.
    running = false;
    window.get();
    worker.get();
    EXPECT_GT(writes.load(), 0);
    EXPECT_TRUE(engine.CanUpdate());

    // The last values written reach the model with the next update.
    for (EngineBlock* block : blocks)
        block->Interface("p")->SetValue(3);
    engine.Update(controller);
    // Every block is monthly and so due at the current time, and the update reaches the whole
    // chain. Each adds 3 to its predecessor: 3 for the first block, 24 for the eighth.
    for (int i = 0; i < static_cast<int>(blocks.size()); ++i)
        EXPECT_EQ(3 * (i + 1), blocks[i]->t.value);
}

TEST(HxSimulationEngineCoupling, CouplingALargeModelAgainTakesNoFreshPages)
{
    // The arrays of a coupling of many blocks are megabytes, which the allocator gives back to the
    // system when they are freed; taking them anew costs a page fault per page, on some machines
    // more than the coupling itself. A second model of the same size coupled on the same thread
    // reuses the storage of the first.
#if defined(LANDWEAVE_SANITIZE) || defined(LANDWEAVE_SANITIZE_THREAD)
    GTEST_SKIP() << "a sanitizer's allocator keeps freed memory apart on purpose";
#endif
    // Reads the process's count of minor page faults, those served without reading from disk. It
    // only grows, so a difference of two readings gives the cost of the code between them.
    const auto faults = []
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    };
    // Overwritten in each round, so after the loop it holds the count of the second coupling, the
    // one that should find storage ready.
    long second = 0;
    for (int round = 0; round < 2; ++round)
    {
        // Model and engine are local to the round, so the first pair is destroyed before the
        // second is built and its storage is free to be used again.
        Journal journal;
        HxSimulationEngine engine;
        HxModelController controller;
        controller.m_ModelConnected.connect(sigc::mem_fun(engine, &HxSimulationEngine::OnModelConnected));
        std::vector<EngineBlock*> blocks;
        const int count = 16000;
        for (int i = 0; i < count; ++i)
        {
            blocks.push_back(new EngineBlock("B" + std::to_string(i), Yearly, journal, i > 0));
            controller.AddModelBlock(*blocks.back());
        }
        for (int i = 1; i < count; ++i)
            controller.AddModelConnection(HxModelConnection(blocks[i]->GetInputPort("in"),
                                                            blocks[i - 1]->GetOutputPort("t")));
        // Read after the blocks and connections exist, so that their memory is not counted and
        // only the coupling is measured.
        const long before = faults();
        controller.ConnectModel();
        second = faults() - before;
    }
    // Some pages for the few arrays that are not kept; a fresh coupling of this size takes over 1000.
    EXPECT_LT(second, 200);
}

} // namespace HxSimulationEngineTests
