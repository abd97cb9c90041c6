// The progress of an action as the frame follows it: the passes a run takes to its end or pause,
// how the run-state changes and passes that reach the window thread frame each action, and where the
// gauge stands when a model's program says how far it got.

#include "SimulationTestSupport.h"

#include "HxRunProgress.h"

#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxSimulationEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace HxRunProgressTests
{

using boost::posix_time::ptime;
using SimulationTest::Year;

namespace
{

/// A block due at every `interval` that computes nothing.
class IntervalBlock : public HxElementaryModelBlock
{
public:
    IntervalBlock(const std::string& id, ECalculationInterval interval) : HxElementaryModelBlock(id, interval)
    {
    }
    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "IntervalBlock"; }
    const char* GetLibraryName() const override { return "HostTestModel.dll"; }
    void ComputeTransitoryVariables(ptime) override {}
};

ptime At(const char* text)
{
    return boost::posix_time::time_from_string(text);
}

/// A model of one yearly block whose engine stands at 2010.
struct Model
{
    Model()
    {
        controller.AddModelBlock(*new IntervalBlock("B", Yearly));
        engine.SetSimulationStartTime(Year(2010));
        engine.SetSimulationEndTime(Year(2020));
    }

    HxModelController controller;
    HxSimulationEngine engine;
};

} // namespace

TEST(HxRunProgress, CountsThePassesOfARunAsTheEngineTakesThem)
{
    IntervalBlock yearly("Y", Yearly);
    IntervalBlock monthly("M", Monthly);
    IntervalBlock hourly("H", Hourly);
    struct Case
    {
        std::vector<HxElementaryModelBlock*> blocks;
        ptime from;
        ptime until;
        int limit;
        int passes;
    } const cases[] = {
        {{&yearly}, Year(2010), Year(2019), HxRunProgress::PassLimit, 9},
        // The passes of the block due first: a yearly and a monthly block pass twelve times a year.
        {{&yearly, &monthly}, Year(2010), Year(2011), HxRunProgress::PassLimit, 12},
        // From within a year the first pass is the next 1 January; a pass beyond `until` is the last.
        {{&yearly}, At("2010-06-15 12:00:00"), At("2012-03-01 00:00:00"), HxRunProgress::PassLimit, 3},
        {{&yearly}, Year(2019), Year(2019), HxRunProgress::PassLimit, 0},
        {{&yearly}, Year(2020), Year(2019), HxRunProgress::PassLimit, 0},
        {{}, Year(2010), Year(2019), HxRunProgress::PassLimit, 0},
        {{&yearly}, ptime(), Year(2019), HxRunProgress::PassLimit, 0},
        {{&yearly}, Year(2010), ptime(boost::posix_time::pos_infin), HxRunProgress::PassLimit, 0},
        {{&hourly}, Year(2010), Year(2011), 100, 100},
        // Past the calendar's end the engine fails, and the counting stops.
        {{&yearly}, Year(9997), Year(9999) + boost::gregorian::days(200), HxRunProgress::PassLimit, 2},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        EXPECT_EQ(c.passes, HxRunProgress::CountPasses(c.blocks, c.from, c.until, c.limit)) << "case " << i;
    }
}

TEST(HxRunProgress, AnActionIsFramedByItsOwnRunStatesAndEndsOnce)
{
    Model model;
    HxRunProgress progress;
    EXPECT_FALSE(progress.IsShowingRun());
    EXPECT_FALSE(progress.OnRunState(HxSimulationRunState::EIdle));

    // A run to the end time: nine passes to 2019.
    model.engine.SetSimulationEndTime(Year(2019));
    progress.StartRun(model.controller, model.engine, Year(2019), {});
    EXPECT_TRUE(progress.IsShowingRun());
    EXPECT_EQ(9, progress.GetPassCount());
    EXPECT_EQ(0, progress.GetPassesDone());
    // The return to idle of the action before, still on its way, is not this one's.
    EXPECT_FALSE(progress.OnRunState(HxSimulationRunState::EIdle));
    EXPECT_FALSE(progress.OnRunState(HxSimulationRunState::ERunning));
    // The update at the start of the run is shown, but is no step towards the end.
    EXPECT_TRUE(progress.OnPass(Year(2010), HxModelController::EUpdate));
    EXPECT_EQ(0, progress.GetPassesDone());
    for (int year = 2011; year <= 2019; ++year)
    {
        EXPECT_TRUE(progress.OnPass(Year(year), HxModelController::EStep));
        EXPECT_EQ(year - 2010, progress.GetPassesDone());
        EXPECT_EQ(9, progress.GetPassCount());
    }
    auto outcome = progress.OnRunState(HxSimulationRunState::EIdle);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->reached);
    EXPECT_TRUE(outcome->run);
    EXPECT_EQ(10, outcome->passes);
    EXPECT_EQ(Year(2019), outcome->time);
    EXPECT_FALSE(progress.IsShowingRun());
    EXPECT_FALSE(progress.OnRunState(HxSimulationRunState::EIdle));
    EXPECT_FALSE(progress.OnPass(Year(2020), HxModelController::EStep));

    // The same run with a pause at 2014: it ends there, reached; passes beyond the count still count.
    progress.StartRun(model.controller, model.engine, Year(2019), {Year(2005), Year(2014), Year(2016)});
    EXPECT_EQ(Year(2014), progress.GetTarget());
    EXPECT_EQ(4, progress.GetPassCount());
    progress.OnRunState(HxSimulationRunState::ERunning);
    for (int year = 2011; year <= 2014; ++year)
        progress.OnPass(Year(year), HxModelController::EStep);
    EXPECT_FALSE(progress.OnRunState(HxSimulationRunState::EBusy)); // the pause watcher's stop
    outcome = progress.OnRunState(HxSimulationRunState::EIdle);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->reached);

    // Stopped by the user after three passes, or failing in the fourth: not reached.
    for (const bool failing : {false, true})
    {
        progress.StartRun(model.controller, model.engine, Year(2019), {});
        progress.OnRunState(HxSimulationRunState::ERunning);
        for (int year = 2011; year <= 2013; ++year)
            progress.OnPass(Year(year), HxModelController::EStep);
        if (failing)
            progress.OnError();
        else
            progress.OnRunState(HxSimulationRunState::EBusy);
        outcome = progress.OnRunState(HxSimulationRunState::EIdle);
        ASSERT_TRUE(outcome) << failing;
        EXPECT_FALSE(outcome->reached) << failing;
        EXPECT_EQ(3, outcome->passes) << failing;
        EXPECT_EQ(Year(2013), outcome->time) << failing;
    }

    // A step: reached when its pass came and no error; the gauge is not the run's.
    progress.StartAction();
    EXPECT_FALSE(progress.IsShowingRun());
    progress.OnRunState(HxSimulationRunState::EBusy);
    EXPECT_FALSE(progress.OnPass(Year(2011), HxModelController::EStep));
    outcome = progress.OnRunState(HxSimulationRunState::EIdle);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->reached);
    EXPECT_FALSE(outcome->run);
    EXPECT_EQ(1, outcome->passes);
    // An update with nothing to do computes no pass.
    progress.StartAction();
    progress.OnRunState(HxSimulationRunState::EBusy);
    outcome = progress.OnRunState(HxSimulationRunState::EIdle);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(0, outcome->passes);
    EXPECT_FALSE(outcome->reached);

    // A new action before the last one's idle came through ends the last one at once; that idle
    // then finds the new action not yet claimed.
    progress.StartRun(model.controller, model.engine, Year(2019), {});
    progress.OnRunState(HxSimulationRunState::ERunning);
    progress.OnPass(Year(2011), HxModelController::EStep);
    outcome = progress.Close();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(1, outcome->passes);
    progress.StartAction();
    EXPECT_FALSE(progress.OnRunState(HxSimulationRunState::EIdle));
    EXPECT_FALSE(progress.OnRunState(HxSimulationRunState::EBusy));
    EXPECT_TRUE(progress.OnRunState(HxSimulationRunState::EIdle));
}

TEST(HxRunProgress, AProgramsYearsMoveTheGaugeAcrossTheWholeRunAndNeverBack)
{
    Model model;
    HxRunProgress progress;
    using Shown = std::pair<std::int32_t, std::int32_t>;
    EXPECT_FALSE(progress.IsActive());

    // A step: the program's share of the step itself, whatever the gauge showed.
    progress.StartAction();
    EXPECT_TRUE(progress.IsActive());
    EXPECT_EQ(Shown(3, 20), progress.ProgramProgress(3, 20, Shown(2, 3)));
    EXPECT_EQ(std::nullopt, progress.ProgramProgress(0, 20, Shown(0, 0)));
    EXPECT_EQ(std::nullopt, progress.ProgramProgress(21, 20, Shown(0, 0)));
    progress.Close();
    EXPECT_FALSE(progress.IsActive());

    // The project's ten yearly passes, run from its start, and run from 2013 to a pause in 2017 (the
    // program computes all ten years in the run's first pass, and again after an edit): its year k is
    // the project's k-th pass, shown among the run's passes in tenths of a pass.
    struct Case
    {
        const char* what;
        ptime from;
        std::set<ptime> pauses;
        std::int32_t step;
        std::int32_t count;
        Shown shown;
        std::optional<Shown> gauge;
    } const cases[] = {
        {"year 3 of a whole run", Year(2010), {}, 3, 10, Shown(0, 10), Shown(30, 100)},
        {"its last year", Year(2010), {}, 10, 10, Shown(30, 100), Shown(100, 100)},
        {"a count that is not the passes'", Year(2010), {}, 3, 20, Shown(0, 10), Shown(30, 200)},
        {"a year before the run", Year(2013), {Year(2017)}, 3, 10, Shown(0, 4), std::nullopt},
        {"a year of the run", Year(2013), {Year(2017)}, 5, 10, Shown(0, 4), Shown(20, 40)},
        {"a year after its pause", Year(2013), {Year(2017)}, 9, 10, Shown(20, 40), Shown(40, 40)},
        // What the gauge shows already stands: a year told late takes it no further.
        {"a year behind the gauge", Year(2013), {Year(2017)}, 4, 10, Shown(20, 40), std::nullopt},
        {"a year behind the passes", Year(2010), {}, 1, 10, Shown(2, 10), std::nullopt},
        {"more steps than the gauge takes", Year(2010), {}, 1, 1000000000, Shown(0, 10), std::nullopt},
    };
    for (const Case& c : cases)
    {
        progress.StartRun(model.controller, model.engine, Year(2020), c.pauses, c.from);
        progress.OnRunState(HxSimulationRunState::ERunning);
        EXPECT_EQ(c.gauge, progress.ProgramProgress(c.step, c.count, c.shown)) << c.what;
        progress.Close();
    }

    // The passes of a run after its program got further keep the gauge where it stands until they
    // pass it; passes beyond the count keep it full.
    progress.StartRun(model.controller, model.engine, Year(2020), {});
    progress.OnRunState(HxSimulationRunState::ERunning);
    progress.OnPass(Year(2011), HxModelController::EStep);
    EXPECT_EQ(std::nullopt, progress.PassProgress(Shown(100, 100)));
    EXPECT_EQ(std::nullopt, progress.PassProgress(Shown(30, 100)));
    EXPECT_EQ(Shown(1, 10), progress.PassProgress(Shown(10, 100)));
    EXPECT_EQ(Shown(1, 10), progress.PassProgress(Shown(0, 10)));
    for (int year = 2012; year <= 2022; ++year)
        progress.OnPass(Year(year), HxModelController::EStep);
    EXPECT_EQ(Shown(12, 12), progress.PassProgress(Shown(100, 100)));
}

} // namespace HxRunProgressTests
