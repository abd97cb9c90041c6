// Simulation control without windows: progress lines and their batching, the pause watcher, the
// end-time and pause rules, and the frame's commands over a started host with a recording view.

#include "AnimationTestSupport.h"
#include "HostTestSupport.h"
#include "ProgressLinesTestSupport.h"
#include "SimulationTestSupport.h"

#include "HxExcelSettingsPresenter.h"
#include "HxLandweaveHost.h"
#include "HxLinkToExcel.h"
#include "HxPauseWatcher.h"
#include "HxProgressLines.h"
#include "HxProjectExport.h"
#include "HxProjectLifeCycle.h"
#include "HxSimulationControl.h"
#include "HxSimulationTimeRules.h"

#include "Anim/GifCodec.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveMFCUISDK/HxSimulationThread.h"
#include "LandweaveSDK/HxCallback.h"
#include "LandweaveSDK/HxCommandLineModelWrapperBlock.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveTestSupport.h"
#include "region/HxRegion.h"

#include <boost/filesystem/operations.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <sys/stat.h>

namespace HxSimulationControlTests
{

using namespace HostTest;
using namespace SimulationTest;
using boost::posix_time::hours;
using boost::posix_time::ptime;
using boost::posix_time::seconds;
using boost::posix_time::time_duration;
using ::testing::ElementsAre;

namespace
{
// Progress lines.

TEST(ProgressLines, FormatTheReportsKinds)
{
    struct Case
    {
        std::int32_t step;
        std::int32_t count;
        const char* message;
        const char* line;
    };
    const Case cases[] = {
        {3, 10, "x", "12:00:01\tReading (3 / 10): x\r\n"},
        {3, 10, "", "12:00:01\tReading (3 / 10)\r\n"},
        {0, 0, "x", "12:00:01\tReading completed.\r\n"},
        {4, -1, "", "12:00:01\tReading completed.\r\n"},
        {0, 10, "", "12:00:01\tReading\r\n"},
        {0, 10, "x", "12:00:01\tReading x\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatProgressLine("12:00:01", "Reading", c.step, c.count, c.message), c.line)
            << c.step << " " << c.count << " " << c.message;

    const std::string longLine = FormatProgressLine("12:00:01", std::string(600, 'a'), 1, 2, "x");
    EXPECT_EQ(longLine.size(), 511u);
    EXPECT_EQ(longLine.substr(0, 9), "12:00:01\t");
}

TEST(ProgressLines, TheStampIsMadeAgainWheneverTheSecondChangesAlsoAcrossMidnight)
{
    HxProgressStamp stamp;
    EXPECT_EQ(stamp.Get(hours(23) + boost::posix_time::minutes(59) + seconds(58)), "23:59:58");
    EXPECT_EQ(stamp.Get(hours(23) + boost::posix_time::minutes(59) + seconds(58) +
                        boost::posix_time::milliseconds(700)),
              "23:59:58");
    EXPECT_EQ(stamp.GetBuildCount(), 1);
    EXPECT_EQ(stamp.Get(hours(23) + boost::posix_time::minutes(59) + seconds(59)), "23:59:59");
    // After midnight the time of day is smaller than the cached one; the stamp follows it.
    EXPECT_EQ(stamp.Get(seconds(0)), "00:00:00");
    EXPECT_EQ(stamp.Get(seconds(1)), "00:00:01");
    EXPECT_EQ(stamp.Get(hours(7) + seconds(5)), "07:00:05");
    EXPECT_EQ(stamp.GetBuildCount(), 5);
}

TEST(ProgressLines, OneMessageIsPendingPerKindAndItCarriesTheLatestValues)
{
    int linePosts = 0;
    int valuePosts = 0;
    HxProgressChannel channel([&] { ++linePosts; }, [&] { ++valuePosts; });
    channel.Report("Reading", 1, 3, "a");
    channel.Report("Reading", 2, 3, "b");
    EXPECT_EQ(linePosts, 1);
    EXPECT_EQ(valuePosts, 1);
    EXPECT_EQ(channel.Value().Take(), std::make_pair(2, 3));
    const std::string lines = channel.Lines().Take().head;
    EXPECT_NE(lines.find("\tReading (1 / 3): a\r\n"), std::string::npos);
    EXPECT_LT(lines.find("(1 / 3)"), lines.find("(2 / 3)"));
    EXPECT_TRUE(channel.Lines().IsEmpty());

    // Once taken, the next report posts again.
    channel.Report("Reading", 0, 0, "");
    EXPECT_EQ(linePosts, 2);
    EXPECT_EQ(valuePosts, 2);
    EXPECT_EQ(channel.Value().Take(), std::make_pair(0, 0));

    // A box or frame that does not exist gets nothing queued.
    HxProgressChannel noBox({}, [&] { ++valuePosts; });
    noBox.Report("Reading", 1, 2, "");
    EXPECT_TRUE(noBox.Lines().IsEmpty());
    EXPECT_TRUE(noBox.Value().IsPending());
}

TEST(ProgressLines, AProgramsLineHasTheHeadlessRunnersShapeAndKeepsItsPlaceAmongTheProgressLines)
{
    const std::string year = "Year 2013 (3 of 20): warning: demand not met after 155 iterations";
    EXPECT_EQ("12:00:01\tParcelia: " + year + "\r\n", FormatMessageLine("12:00:01", "Parcelia", year));
    EXPECT_EQ("12:00:01\tParcelia (last run): x\r\n",
              FormatMessageLine("12:00:01", "Parcelia (last run)", "x"));
    // A program's line is not cut as a progress line is.
    EXPECT_EQ(9u + 10u + 600u + 2u, FormatMessageLine("12:00:01", "Parcelia", std::string(600, 'a')).size());

    int linePosts = 0;
    int programPosts = 0;
    HxProgressChannel channel([&] { ++linePosts; }, [] {}, [&] { ++programPosts; });
    channel.Report("Computing variables", 3, 3, "Parcelia (transitory)");
    channel.ReportMessage("Parcelia", "Year 2011 (1 of 2): demand met after 3 iterations");
    channel.ReportMessage("Parcelia", "Year 2012 (2 of 2): warning: demand not met after 155 iterations");
    channel.Report("Computing variables", 0, 0, "");
    EXPECT_EQ(1, linePosts);
    std::vector<std::string> lines;
    std::istringstream text(channel.Lines().Take().head);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line.substr(line.find('\t') + 1));
    EXPECT_THAT(lines,
                ElementsAre("Computing variables (3 / 3): Parcelia (transitory)\r",
                            "Parcelia: Year 2011 (1 of 2): demand met after 3 iterations\r",
                            "Parcelia: Year 2012 (2 of 2): warning: demand not met after 155 iterations\r",
                            "Computing variables completed.\r"));
    // The status bar gets the latest line, with what it says of the program's progress, through one
    // message.
    EXPECT_EQ(1, programPosts);
    std::optional<HxProgramLine> shown = channel.ProgramLines().Take();
    ASSERT_TRUE(shown);
    EXPECT_EQ("Parcelia: Year 2012 (2 of 2): warning: demand not met after 155 iterations", shown->text);
    EXPECT_EQ(std::make_pair(2, 2), shown->progress);
    EXPECT_FALSE(channel.ProgramLines().Take());
    EXPECT_EQ(1, channel.Warnings().Get());
    channel.ReportMessage("Parcelia", "the inputs are those of the last run: its maps are kept");
    EXPECT_EQ(2, programPosts);
    shown = channel.ProgramLines().Take();
    ASSERT_TRUE(shown);
    EXPECT_EQ(std::nullopt, shown->progress);

    // Without a box or a status bar the lines are counted all the same.
    HxProgressChannel none({}, {});
    none.ReportMessage("Parcelia", "warning: x");
    EXPECT_TRUE(none.Lines().IsEmpty());
    EXPECT_EQ(1, none.Warnings().Get());
}

TEST(ProgressLines, AProgramsLineSaysHowFarTheProgramGotWithItsFirstKOfN)
{
    using Progress = std::optional<std::pair<std::int32_t, std::int32_t>>;
    const std::pair<const char*, Progress> cases[] = {
        {"Year 2013 (3 of 20): demand met after 12 iterations", std::make_pair(3, 20)},
        {"Year 2030 (20 of 20): warning: demand not met", std::make_pair(20, 20)},
        {"(1 of 1)", std::make_pair(1, 1)},
        {"note (a of 2) then (2 of 3)", std::make_pair(2, 3)},
        {"Year 2010 (0 of 20)", std::nullopt},
        {"Year 2031 (21 of 20)", std::nullopt},
        {"(3 of 20", std::nullopt},
        {"(3 of )", std::nullopt},
        {"(3  of 20)", std::nullopt},
        {"(-3 of 20)", std::nullopt},
        {"(3 of 99999999999)", std::nullopt},
        {"the inputs are those of the last run: its maps are kept", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [line, progress] : cases)
        EXPECT_EQ(progress, ParseProgramProgress(line)) << line;
}

TEST(ProgramWarnings, EachWarningOfAnActionCountsOnceAlsoWhenTheRunWhoseMapsAreKeptTellsItAgain)
{
    HxProgramWarnings warnings;
    const std::string kept = LandweaveSDK::HxCallback::KeptRunSource("Parcelia");
    const std::string unmet = "Year 2011 (1 of 2): warning: demand not met after 155 iterations";
    EXPECT_TRUE(warnings.Count("Parcelia", unmet));
    EXPECT_FALSE(warnings.Count("Parcelia", "Year 2012 (2 of 2): demand met after 3 iterations"));
    EXPECT_FALSE(warnings.Count("Parcelia", "the inputs are those of the last run: its maps are kept"));
    EXPECT_TRUE(
        warnings.Count("Parcelia", "Year 2012 (2 of 2): WARNING: demand not met after 155 iterations"));
    EXPECT_EQ(2, warnings.Get());
    // The later passes of a run keep the maps of its first and tell its lines again.
    EXPECT_FALSE(warnings.Count(kept, unmet));
    EXPECT_FALSE(warnings.Count("Parcelia", unmet));
    EXPECT_EQ(2, warnings.Get());
    // Another program's warning of the same words is its own.
    EXPECT_TRUE(warnings.Count("Other", unmet));
    EXPECT_EQ(3, warnings.Get());

    // A new action counts afresh: a step that only keeps the maps tells the kept run's warnings.
    warnings.Restart();
    EXPECT_EQ(0, warnings.Get());
    EXPECT_TRUE(warnings.Count(kept, unmet));
    EXPECT_EQ(1, warnings.Get());
}

TEST(ProgramWarnings, PastTheBoundOfDistinctWarningsEveryNewWarningCountsWithoutBeingKept)
{
    HxProgramWarnings warnings(2);
    EXPECT_TRUE(warnings.Count("Parcelia", "warning: a"));
    EXPECT_TRUE(warnings.Count("Parcelia", "warning: b"));
    // The two kept are still told apart from the rest, told again by the program or a kept run.
    EXPECT_FALSE(warnings.Count("Parcelia", "warning: a"));
    EXPECT_FALSE(warnings.Count(LandweaveSDK::HxCallback::KeptRunSource("Parcelia"), "warning: b"));
    // Past the bound a warning counts each time it is told: nothing of it is kept.
    EXPECT_TRUE(warnings.Count("Parcelia", "warning: c"));
    EXPECT_TRUE(warnings.Count("Parcelia", "warning: c"));
    EXPECT_FALSE(warnings.Count("Parcelia", "Year 2012 (2 of 2): demand met after 3 iterations"));
    EXPECT_EQ(4, warnings.Get());
    warnings.Restart();
    EXPECT_EQ(0, warnings.Get());
    EXPECT_TRUE(warnings.Count("Parcelia", "warning: c"));
    EXPECT_FALSE(warnings.Count("Parcelia", "warning: c"));
    EXPECT_EQ(1, warnings.Get());
}

namespace
{
std::string Numbered(int from, int to)
{
    std::string text;
    for (int i = from; i <= to; ++i)
        text += std::to_string(i) + "\r\n";
    return text;
}
} // namespace

TEST(ProgressLines, TheDetailsKeepTheFirstAndTheLastLinesOfASetAndSayHowManyWereLeftOutWhenEverTheyAreTaken)
{
    // The window thread takes after every line, every few lines, or once at the end: the details
    // come out the same.
    for (const int every : {1, 2, 3, 7, 1000})
    {
        SCOPED_TRACE("taken every " + std::to_string(every) + " lines");
        HxProgressLineQueue queue(3, 2);
        std::string shown;
        std::size_t headEnd = 0;
        int posts = 0;
        for (int i = 1; i <= 10; ++i)
        {
            posts += queue.Append(std::to_string(i) + "\r\n") ? 1 : 0;
            if (i % every != 0)
                continue;
            ProgressLinesTest::Apply(queue.Take(), shown, headEnd);
            if (i <= 5)
            {
                EXPECT_EQ(Numbered(1, i), shown) << "nothing left out yet";
            }
        }
        ProgressLinesTest::Apply(queue.Take(), shown, headEnd);
        EXPECT_EQ(Numbered(1, 3) + "[5 lines left out]\r\n" + Numbered(9, 10), shown);
        EXPECT_EQ((10 + every - 1) / every, posts) << "one message pending at a time";
        EXPECT_TRUE(queue.IsEmpty());
        EXPECT_TRUE(queue.Take().IsEmpty());

        // A new set counts from none.
        queue.Restart();
        shown.clear();
        headEnd = 0;
        for (int i = 1; i <= 4; ++i)
            queue.Append(std::to_string(i) + "\r\n");
        ProgressLinesTest::Apply(queue.Take(), shown, headEnd);
        EXPECT_EQ(Numbered(1, 4), shown);
        queue.Append("5\r\n");
        queue.Append("6\r\n");
        ProgressLinesTest::Apply(queue.Take(), shown, headEnd);
        EXPECT_EQ(Numbered(1, 3) + "[1 line left out]\r\n" + Numbered(5, 6), shown);
    }

    // Without room for last lines every line after the first ones is left out.
    HxProgressLineQueue headOnly(2, 0);
    for (int i = 1; i <= 5; ++i)
        headOnly.Append(std::to_string(i) + "\r\n");
    std::string shown;
    std::size_t headEnd = 0;
    ProgressLinesTest::Apply(headOnly.Take(), shown, headEnd);
    EXPECT_EQ(Numbered(1, 2) + "[3 lines left out]\r\n", shown);
}

TEST(ProgressLines, TheStatusBarGetsTheLatestProgramLineAndEachLineToldBeforeAMessageOfTheHost)
{
    HxPendingProgramLines lines;
    const auto line = [](const std::string& text) { return HxProgramLine{text, std::nullopt}; };
    const auto taken = [&] { return lines.Take().value_or(line("none")).text; };
    EXPECT_TRUE(lines.Store(line("a")));
    EXPECT_FALSE(lines.Store(line("b")));
    EXPECT_FALSE(lines.Store(line("c")));
    EXPECT_EQ(1u, lines.GetPendingCount());
    // The host posts the end of a pass: the line told before it waits for its own message.
    lines.Seal();
    EXPECT_TRUE(lines.Store(line("d")));
    EXPECT_FALSE(lines.Store(line("e")));
    lines.Seal();
    lines.Seal();
    EXPECT_EQ(2u, lines.GetPendingCount());
    EXPECT_EQ("c", taken());
    EXPECT_EQ("e", taken());
    EXPECT_EQ("none", taken());
    // Once taken, the next line needs a message again.
    EXPECT_TRUE(lines.Store(line("f")));
    EXPECT_EQ("f", taken());
    EXPECT_TRUE(lines.Store(line("g")));
    EXPECT_FALSE(lines.Store(line("h")));
    EXPECT_EQ("h", taken());

    // The line that waits tells the latest progress of the lines it stands for: a later line that
    // tells none (a kept run's) does not take it away.
    EXPECT_TRUE(lines.Store({"Year 2011 (1 of 4): demand met", std::make_pair(1, 4)}));
    EXPECT_FALSE(lines.Store({"Year 2012 (2 of 4): demand met", std::make_pair(2, 4)}));
    EXPECT_FALSE(lines.Store(line("kept: Year 2014 (4 of 4): demand met")));
    const std::optional<HxProgramLine> shown = lines.Take();
    ASSERT_TRUE(shown);
    EXPECT_EQ("kept: Year 2014 (4 of 4): demand met", shown->text);
    EXPECT_EQ(std::make_pair(2, 4), shown->progress);
}

// End time and pauses.

TEST(SimulationTimeRules, ANewEndTimeReplacesTheFirstPauseNotBeforeItAndDropsTheRest)
{
    const std::vector<ptime> pauses = {Year(2010), Year(2005), Year(2020)};
    struct Case
    {
        int end;
        std::vector<ptime> result;
    };
    const Case cases[] = {
        {2008, {Year(2005), Year(2008)}},
        {2030, {Year(2005), Year(2010), Year(2030)}},
        {2010, {Year(2005), Year(2010)}},
        {2003, {Year(2003)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HxSimulationTimeRules::ApplyEndTime(pauses, Year(c.end)), c.result) << c.end;
    EXPECT_EQ(HxSimulationTimeRules::ApplyEndTime({}, Year(2030)), std::vector<ptime>{Year(2030)});

    EXPECT_EQ(HxSimulationTimeRules::CheckEndTime(Year(2000), Year(2004), Year(2000)),
              "Simulation end time must be later than simulation start time.");
    EXPECT_EQ(HxSimulationTimeRules::CheckEndTime(Year(2000), Year(2004), Year(2003)),
              "Simulation end time cannot be set before the current simulation time.");
    EXPECT_EQ(HxSimulationTimeRules::CheckEndTime(Year(2000), Year(2004), Year(2004)), "");
    EXPECT_EQ(HxSimulationTimeRules::PausesWithoutEnd({Year(2010), Year(2005), Year(2020)}),
              (std::set<ptime>{Year(2005), Year(2010)}));
}

TEST(SimulationTimeRules, TheEndTimeTextMustReadAsATime)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxSimulationEndTimePresenter presenter(Year(2020));
    EXPECT_FALSE(presenter.GetText().empty());
    EXPECT_FALSE(presenter.Accept("soon"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Time is not of the form \"year-month-day time\".");
    EXPECT_EQ(boxes.boxes[0].style & LandweaveLib::UI::MB_ICONINFORMATION,
              LandweaveLib::UI::MB_ICONINFORMATION);
    EXPECT_EQ(presenter.GetTime(), Year(2020));
    EXPECT_TRUE(presenter.Accept(presenter.GetText()));
    EXPECT_EQ(presenter.GetTime(), Year(2020));

    EXPECT_TRUE(HxSimulationEndTimePresenter(ptime()).GetText().empty());
    EXPECT_TRUE(HxSimulationEndTimePresenter(ptime(boost::posix_time::pos_infin)).GetText().empty());
}

TEST(SimulationTimeRules, PausesLieStrictlyBetweenStartAndEnd)
{
    HxPausesPresenter pauses(Year(2000), Year(2003), Year(2020), {Year(2010)});
    EXPECT_FALSE(pauses.Add(Year(2000)));
    EXPECT_FALSE(pauses.Add(Year(2020)));
    EXPECT_FALSE(pauses.Add(Year(2010)));
    EXPECT_FALSE(pauses.Add(ptime()));
    EXPECT_TRUE(pauses.Add(Year(2005)));
    pauses.Add(std::vector<ptime>{Year(1999), Year(2000), Year(2015), Year(2020), Year(2021)});
    EXPECT_EQ(pauses.GetPauses(), (std::set<ptime>{Year(2005), Year(2010), Year(2015)}));
    pauses.Remove({0, 2, 7});
    EXPECT_EQ(pauses.GetPauses(), (std::set<ptime>{Year(2010)}));
    EXPECT_EQ(pauses.GetProjectPauses(), (std::vector<ptime>{Year(2010), Year(2020)}));

    const auto before = LandweaveLib::TimeUtil::GetTimeFormat();
    HxPausesPresenter::SetFormatPosition(0);
    EXPECT_THAT(pauses.GetLines(), ElementsAre("2010"));
    EXPECT_EQ(HxPausesPresenter::GetFormatPosition(), 0);
    LandweaveLib::TimeUtil::SetTimeFormat(before);
}

// The pause watcher over a model of one yearly block, run on the test's thread as the worker would.

class PauseWatcherTest : public ::testing::Test
{
protected:
    PauseWatcherTest()
    {
        controller.m_ModelConnected.connect(sigc::mem_fun(engine, &HxSimulationEngine::OnModelConnected));
        block = new YearlyBlock("B");
        controller.AddModelBlock(*block);
        controller.ConnectModel();
        engine.SetSimulationStartTime(Year(2000));
        engine.SetSimulationEndTime(Year(2020));
        watcher.SetPauseTimes({Year(2005), Year(2010)});
    }

    /// A run to the end time, claimed and given back as the simulation worker does.
    void RunToEnd()
    {
        ASSERT_TRUE(
            engine.m_RunState.SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::ERunning, true));
        engine.Run(controller, engine.GetSimulationEndTime());
        engine.m_RunState.SetFromTo({HxSimulationRunState::EBusy, HxSimulationRunState::ERunning},
                                    HxSimulationRunState::EIdle, true);
    }

    HxModelController controller;
    HxSimulationEngine engine;
    YearlyBlock* block = nullptr;
    HxPauseWatcher watcher;
};

TEST_F(PauseWatcherTest, RunsStopAfterEachPausesPassAndGoToTheEndAfterTheLast)
{
    watcher.Arm(controller, engine);
    RunToEnd();
    EXPECT_EQ(engine.GetSimulationTime(), Year(2005));
    EXPECT_FALSE(watcher.IsArmed());

    watcher.Arm(controller, engine);
    RunToEnd();
    EXPECT_EQ(engine.GetSimulationTime(), Year(2010));

    // Started after every pause: to the end.
    watcher.Arm(controller, engine);
    RunToEnd();
    EXPECT_EQ(engine.GetSimulationTime(), Year(2020));
    EXPECT_TRUE(engine.m_RunState.Equals(HxSimulationRunState::EIdle));
}

TEST_F(PauseWatcherTest, AnUnarmedWatcherLeavesRunsAloneAndAStopAfterTheEndChangesNothing)
{
    watcher.Arm(controller, engine);
    RunToEnd();
    ASSERT_EQ(engine.GetSimulationTime(), Year(2005));
    // Not armed again: the run is not the watcher's.
    RunToEnd();
    EXPECT_EQ(engine.GetSimulationTime(), Year(2020));
    EXPECT_TRUE(watcher.IsConnected());
    watcher.Disconnect();
    EXPECT_FALSE(watcher.IsConnected());

    // The run has ended: the compare-and-set of a stop fails and the state stays idle.
    EXPECT_FALSE(
        engine.m_RunState.SetFromTo(HxSimulationRunState::ERunning, HxSimulationRunState::EBusy, true));
    EXPECT_TRUE(engine.m_RunState.Equals(HxSimulationRunState::EIdle));
}

// The frame's commands over a started host, with a view that records and runs the actions at once.

/// The life cycle's frame and the simulation control's view in one recorder. Actions run at once
/// on the test's thread, claimed and given back as the simulation worker does.
class RecordingView : public HxLifeCycleFrame, public HxSimulationView
{
public:
    // The life cycle's frame.
    void SetStatusText(const std::string& text, int) override
    {
        if (statusHook)
            statusHook(text);
    }
    void SetWindowTitle(const std::string&) override {}
    void RedrawFrame() override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void InitialiseModel(HxLandweaveProject& project) override { project.Initialise(); }
    void QueueUpdate(HxLandweaveProject&) override {}
    bool CreateUserInterface(HxLandweaveProject&, HxSettings*) override { return true; }
    void FinishWindowDeletions() override {}
    bool AskMasterScenario(HxScenarioManager&, const std::string&, std::string&, std::string&,
                           std::vector<std::pair<std::string, std::string>>&) override
    {
        return false;
    }
    void ShowError(const HxException& exception) override { errors.push_back(exception.what()); }
    void DebugOutput(const std::string&) override {}
    wxMDIParentFrame* GetWxParent() override { return nullptr; }
    void OnModelInitialised(HxLandweaveProject& project) override { control->OnModelReady(project); }
    void OnProjectClosed() override { control->OnProjectClosed(); }

    // The simulation control's view.
    void BounceFocus() override { log.push_back("focus"); }
    void ClearProgressDetails() override { log.push_back("clear"); }
    void Simulate(HxLandweaveProject& project, int action) override
    {
        log.push_back("simulate " + std::to_string(action));
        if (!execute)
            return;
        HxSimulationEngine& engine = project.GetSimulationEngine();
        HxModelController& controller = project.GetModelController();
        if (action == HxSimulationThread::RunToEnd)
        {
            RunTo(project, engine.GetSimulationEndTime());
            return;
        }
        HxSimulationRunState& state = engine.m_RunState;
        if (!state.SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::EBusy, true))
            return;
        stateDuringAction = 1;
        try
        {
            if (action == HxSimulationThread::Update)
                engine.Update(controller);
            else if (action == HxSimulationThread::Step)
                engine.Step(controller);
            else
                engine.Reset(controller);
        }
        catch (const HxException& e)
        {
            errors.push_back(e.what());
        }
        state.SetFromTo(HxSimulationRunState::EBusy, HxSimulationRunState::EIdle, true);
    }
    void RunTo(HxLandweaveProject& project, const ptime& time) override
    {
        log.push_back("run to " + boost::posix_time::to_simple_string(time));
        if (!execute)
            return;
        HxSimulationEngine& engine = project.GetSimulationEngine();
        if (!engine.m_RunState.SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::ERunning, true))
            return;
        engine.Run(project.GetModelController(), time);
        engine.m_RunState.SetFromTo({HxSimulationRunState::EBusy, HxSimulationRunState::ERunning},
                                    HxSimulationRunState::EIdle, true);
    }
    void RunFromStart(HxLandweaveProject& project, const ptime& time) override
    {
        log.push_back("run from start " + boost::posix_time::to_simple_string(time));
        if (!execute)
            return;
        HxSimulationEngine& engine = project.GetSimulationEngine();
        if (!engine.m_RunState.SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::ERunning, true))
            return;
        engine.Reset(project.GetModelController());
        engine.Run(project.GetModelController(), time);
        engine.m_RunState.SetFromTo({HxSimulationRunState::EBusy, HxSimulationRunState::ERunning},
                                    HxSimulationRunState::EIdle, true);
    }
    bool IsProgressBoxShown() const override { return shown; }
    int GetProgressBoxMode() const override { return mode; }
    void SetProgressBoxMode(int m) override { mode = m; }
    void HideProgressBox() override
    {
        log.push_back("hide");
        shown = false;
    }
    void ShowProgressBoxCentred() override
    {
        log.push_back("show centred " + std::to_string(mode));
        shown = true;
    }
    void ShowProgressBoxAtStatusBar() override
    {
        log.push_back("show at status bar " + std::to_string(mode));
        shown = true;
    }
    void ShowClockTime(const ptime& time) override { clock.push_back(time); }
    bool AskEndTime(ptime& time) override
    {
        shownEndTimes.push_back(time);
        if (endTimes.empty())
            return false;
        time = endTimes.front();
        endTimes.pop_front();
        return true;
    }
    bool AskAnimationSettings(HxAnimateMapVisitor::Settings& settings, const HxModelController&) override
    {
        log.push_back("animation settings in " + settings.folder);
        return animationEdit && animationEdit(settings);
    }
    bool AskExcelSettings(HxExcelSettingsPresenter& presenter, const ptime&, const ptime&,
                          const ptime&) override
    {
        excelMoments.push_back(presenter.GetMomentLines());
        return excelEdit && excelEdit(presenter);
    }
    bool AskLogSettings(HxXvcLogMapVisitor::Settings& settings, bool logging, HxLandweaveProject&,
                        int& action) override
    {
        std::string moments;
        for (const ptime& moment : settings.moments)
            moments += " " + std::to_string(moment.date().year());
        log.push_back("log settings " + settings.logFile + " format " + std::to_string(settings.timeFormat) +
                      " at" + moments + (logging ? " on" : " off"));
        return logEdit && logEdit(settings, action);
    }
    void RunInWaitBox(const std::string& title, const std::string& text,
                      const std::function<void()>& work) override
    {
        log.push_back("wait " + title + ": " + text);
        if (waitStarted)
            waitStarted();
        work();
    }
    bool AskPauses(HxPausesPresenter& pauses) override
    {
        pausesShown = pauses.GetPauses();
        if (!pauseEdit)
            return false;
        pauseEdit(pauses);
        return true;
    }

    HxSimulationControl* control = nullptr;
    bool execute = false;
    int stateDuringAction = -1;
    std::vector<std::string> log;
    std::vector<std::string> errors;
    bool shown = false;
    int mode = 1;
    std::vector<ptime> clock;
    std::vector<ptime> shownEndTimes;
    std::deque<ptime> endTimes;
    std::set<ptime> pausesShown;
    std::function<void(HxPausesPresenter&)> pauseEdit;
    std::function<bool(HxAnimateMapVisitor::Settings&)> animationEdit;
    std::function<bool(HxExcelSettingsPresenter&)> excelEdit;
    std::vector<std::vector<std::string>> excelMoments;
    std::function<bool(HxXvcLogMapVisitor::Settings&, int&)> logEdit;
    std::function<void()> waitStarted;
    /// Runs with every status text the life cycle sets; may throw.
    std::function<void(const std::string&)> statusHook;
};

class SimulationControlTest : public ::testing::Test
{
protected:
    SimulationControlTest() : parts(folders)
    {
        LandweaveTest::EnsureXmlPlatform();
        folders.AddLibrary("ProjectInfo.so", "ProjectInfo.so");
        folders.AddLibrary("HostTestUi.so", "HostTestUi.so");
        WriteProfile(folders, "Landweave",
                     "CheckWeaveprojAssociation=0\nAboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\n");
        host = std::make_unique<HxLandweaveHost>(parts.Parts());
        started = host->InitInstance();
        lifeCycle = std::make_unique<HxProjectLifeCycle>(*host, view);
        control = std::make_unique<HxSimulationControl>(*host, *lifeCycle, view);
        view.control = control.get();
        boost::filesystem::create_directories(folders.Scratch() + "/Legends");
    }

    ~SimulationControlTest() override
    {
        control.reset();
        lifeCycle.reset();
        if (started)
            host->ExitInstance();
    }

    void SetUp() override { ASSERT_TRUE(started); }

    /// Opens the template project (start 2010, pauses 2012 and the end), makes it ready and gives it
    /// one yearly block and the end time 2020.
    void OpenProject()
    {
        std::string text = LandweaveTest::ReadTextFile(std::string(LANDWEAVE_TEST_DATA_DIR) +
                                                       "/projects/host-template/host-template.weaveproj");
        const std::string file = folders.Scratch() + "/run.weaveproj";
        LandweaveTest::WriteTextFile(file, text);
        lifeCycle->OpenProject(LandweaveLib::File::HxFileName(file));
        LandweaveLib::HxWindowMessage initialised;
        initialised.m_Id = LandweaveLib::WM_USER + 1;
        initialised.m_WParam = 1;
        lifeCycle->HandleMessage(initialised);
        ASSERT_TRUE(lifeCycle->IsReady());
        block = new YearlyBlock("B");
        Controller().AddModelBlock(*block);
        Controller().ConnectModel();
        Engine().SetSimulationEndTime(Year(2020));
        Project().SetPauses({Year(2012), Year(2020)});
        control->GetPauseWatcher().SetPauseTimes({Year(2012)});
    }

    HxLandweaveProject& Project() { return *host->GetProject(); }
    HxSimulationEngine& Engine() { return Project().GetSimulationEngine(); }
    HxModelController& Controller() { return Project().GetModelController(); }
    HxSimulationRunState& State() { return Engine().m_RunState; }

    HostFolders folders;
    RecordingParts parts;
    LandweaveTest::ScriptedMessageBoxes boxes;
    std::unique_ptr<HxLandweaveHost> host;
    bool started = false;
    RecordingView view;
    std::unique_ptr<HxProjectLifeCycle> lifeCycle;
    std::unique_ptr<HxSimulationControl> control;
    YearlyBlock* block = nullptr;
};

using C = HxSimulationControl;

TEST_F(SimulationControlTest, CommandsAreEnabledByTheRunState)
{
    const std::vector<int> commands = {
        C::Update,          C::Step,         C::ToolStep, C::Run,        C::ToolRun, C::ToolRunOfMode1,
        C::Reset,           C::ToolReset,    C::Stop,     C::ToolStop,   C::Pauses,  C::EndTime,
        C::ProgressDetails, C::WriteToExcel, C::LogMaps,  C::AnimateMaps};
    auto enabled = [&]
    {
        std::string marks;
        for (int command : commands)
            marks += control->IsEnabled(command) ? '1' : '0';
        return marks;
    };
    // Without a project only the progress details.
    EXPECT_EQ(enabled(), "0000000000001000");
    EXPECT_FALSE(control->IsEnabled(57601));

    OpenProject();
    //                        U S S R R 1 R R S S P E D X L A
    EXPECT_EQ(enabled(), "1111111100111111");
    ASSERT_TRUE(State().SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::EBusy, true));
    EXPECT_EQ(enabled(), "0000000000111111");
    ASSERT_TRUE(State().SetFromTo(HxSimulationRunState::EBusy, HxSimulationRunState::ERunning, true));
    EXPECT_EQ(enabled(), "0000000011111111");
    ASSERT_TRUE(State().SetFromTo(HxSimulationRunState::ERunning, HxSimulationRunState::EClosing, true));
    EXPECT_EQ(enabled(), "0000000000111111");
    ASSERT_TRUE(State().SetFromTo(HxSimulationRunState::EClosing, HxSimulationRunState::EIdle, true));

    // At the end time no step or run; update and reset stay.
    Engine().SetSimulationEndTime(Engine().GetSimulationTime());
    EXPECT_EQ(enabled(), "1000011100111111");
}

TEST_F(SimulationControlTest, ActionsAreHandedOverInTheirOrderAndTheBoxFollowsTheRunState)
{
    OpenProject();
    EXPECT_FALSE(Project().IsModified());
    control->OnCommand(C::Update);
    EXPECT_FALSE(Project().IsModified());
    EXPECT_THAT(view.log, ElementsAre("focus", "clear", "simulate 0"));

    struct Case
    {
        int command;
        std::string handed;
        bool arms;
    };
    const Case cases[] = {
        {C::Step, "simulate 1", false},
        {C::ToolStep, "simulate 1", false},
        {C::Run, "simulate 2", true},
        {C::ToolRun, "run to 2020-Jan-01 00:00:00", true},
        {C::Reset, "simulate 3", false},
        {C::ToolReset, "simulate 3", false},
        // Before the end time the tool bar's run of models of type 1 is Simulation > Run.
        {C::ToolRunOfMode1, "simulate 2", true},
    };
    for (const Case& c : cases)
    {
        view.log.clear();
        control->GetPauseWatcher().Disconnect();
        control->OnCommand(c.command);
        EXPECT_THAT(view.log, ElementsAre("focus", "clear", c.handed)) << c.command;
        EXPECT_EQ(control->GetPauseWatcher().IsArmed(), c.arms) << c.command;
        // Handed over and not carried out: the model's time stayed, and so did the project.
        EXPECT_FALSE(Project().IsModified()) << c.command;
    }

    // The worker took the action: the busy box comes up centred, once.
    view.log.clear();
    ASSERT_TRUE(State().SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::ERunning, true));
    control->UpdateProgressBox();
    control->UpdateProgressBox();
    EXPECT_THAT(view.log, ElementsAre("show centred 1"));
    // A refused action changes nothing but the box.
    control->OnCommand(C::Step);
    EXPECT_THAT(view.log, ElementsAre("show centred 1"));

    // Stop: running to busy, the box stays while the worker finishes the pass.
    control->OnCommand(C::ToolStop);
    EXPECT_TRUE(State().Equals(HxSimulationRunState::EBusy));
    EXPECT_TRUE(view.shown);
    // Stopping again after the run ended changes nothing.
    ASSERT_TRUE(State().SetFromTo(HxSimulationRunState::EBusy, HxSimulationRunState::EIdle, true));
    control->OnCommand(C::Stop);
    EXPECT_TRUE(State().Equals(HxSimulationRunState::EIdle));
    EXPECT_FALSE(view.shown);
    EXPECT_THAT(view.log, ElementsAre("show centred 1", "hide"));
}

// An action marks the project modified by what it changes: the model's time, which the project file
// keeps, and the edits of the user interface that it takes into the model. Having run is no change: a
// run stopped where it started, and a reset or an update at the start time, leave the project as it
// was.
TEST_F(SimulationControlTest, AnActionMarksTheProjectModifiedOnlyWhenItChangesIt)
{
    OpenProject();
    view.execute = true;
    const LandweaveLib::File::HxFileName file = Project().GetFileName();
    // A run that the user stops before its first pass: the stop comes as the run is taken.
    bool stopAtOnce = false;
    State().m_StateChanged.connect(
        [&]
        {
            if (stopAtOnce && State().Equals(HxSimulationRunState::ERunning))
                State().SetFromTo(HxSimulationRunState::ERunning, HxSimulationRunState::EBusy, true);
        });
    const struct
    {
        const char* what;
        int command;
        bool stoppedAtOnce;
        bool edited;
        int year;
        bool modified;
    } cases[] = {
        {"update at the start", C::Update, false, false, 2010, false},
        {"reset at the start", C::Reset, false, false, 2010, false},
        {"run stopped at the start", C::Run, true, false, 2010, false},
        {"tool-bar run stopped at the start", C::ToolRun, true, false, 2010, false},
        {"update of an edit", C::Update, false, true, 2010, true},
        {"run stopped at the start, with an edit", C::Run, true, true, 2010, true},
        {"step", C::Step, false, false, 2011, true},
        {"run to the pause", C::Run, false, false, 2012, true},
        {"update after the run", C::Update, false, false, 2012, false},
        {"reset", C::ToolReset, false, false, 2010, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Saved as File > Save saves: an edit that no action took into the model is taken now.
        ASSERT_TRUE(lifeCycle->SaveScenariosForSave());
        ASSERT_TRUE(lifeCycle->SaveProjectToFile(file));
        ASSERT_FALSE(Project().IsModified());
        if (c.edited)
            Controller().OnInterfacePortValueSet();
        stopAtOnce = c.stoppedAtOnce;
        control->OnCommand(c.command);
        stopAtOnce = false;
        ASSERT_TRUE(State().Equals(HxSimulationRunState::EIdle));
        EXPECT_EQ(Engine().GetSimulationTime(), Year(c.year));
        EXPECT_EQ(Project().IsModified(), c.modified);
    }
    EXPECT_TRUE(view.errors.empty()) << view.errors[0];
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
}

TEST_F(SimulationControlTest, AHoldOfTheIdleEngineShowsNoBoxAndRefusesActions)
{
    OpenProject();
    // As the main frame does: every change of the run state updates the box.
    State().m_StateChanged.connect([this] { control->UpdateProgressBox(); });
    view.log.clear();
    {
        HxRunStateHold hold(State());
        ASSERT_TRUE(hold.IsHeld());
        EXPECT_FALSE(view.shown);
        EXPECT_FALSE(control->IsEnabled(C::Step));
        control->OnCommand(C::Step);
        EXPECT_TRUE(State().Equals(HxSimulationRunState::EBusy));
    }
    EXPECT_TRUE(State().Equals(HxSimulationRunState::EIdle));
    EXPECT_FALSE(view.shown);
    for (const std::string& line : view.log)
        EXPECT_EQ(line.find("show"), std::string::npos) << line;
    EXPECT_TRUE(std::none_of(view.log.begin(), view.log.end(),
                             [](const std::string& line) { return line.rfind("simulate", 0) == 0; }));
}

TEST_F(SimulationControlTest, TheDetailsWindowGivesWayToTheBusyBox)
{
    OpenProject();
    control->OnCommand(C::ProgressDetails);
    EXPECT_THAT(view.log, ElementsAre("show at status bar 0"));
    control->OnShowProgressDetails();
    EXPECT_EQ(view.log.size(), 1u);

    // The next update hides the details and puts the default mode back; idle shows nothing.
    control->UpdateProgressBox();
    EXPECT_THAT(view.log, ElementsAre("show at status bar 0", "hide"));
    EXPECT_EQ(view.mode, C::BusyBox);
    EXPECT_EQ(control->GetDefaultBoxMode(), C::BusyBox);
}

TEST_F(SimulationControlTest, ARunStopsAtThePauseAndTheClockFollowsThePasses)
{
    OpenProject();
    view.execute = true;
    // The engine's window-thread signal, emitted as each pass's message arrives.
    std::vector<std::string> uiSteps;
    Controller().m_UIStepDone.connect(
        [&](ptime time, HxModelController::ComputationPhase phase)
        { uiSteps.push_back(std::to_string(phase) + " " + to_simple_string(time)); });
    Engine().m_ComputationDone = [&](HxModelController::ComputationPhase phase, ptime time)
    {
        control->OnComputationPhase(phase, time);
    };

    view.clock.clear();
    control->OnCommand(C::Run);
    EXPECT_EQ(Engine().GetSimulationTime(), Year(2012));
    EXPECT_THAT(view.clock, ElementsAre(Year(2011), Year(2012)));
    EXPECT_THAT(uiSteps, ElementsAre("1 2011-Jan-01 00:00:00", "1 2012-Jan-01 00:00:00"));
    EXPECT_FALSE(control->GetPauseWatcher().IsArmed());
    // Each pass's message updated the box while the run went on; at idle it is gone.
    control->UpdateProgressBox();
    EXPECT_FALSE(view.shown);

    // After the last pause the run goes to the end.
    control->OnCommand(C::ToolRun);
    EXPECT_EQ(Engine().GetSimulationTime(), Year(2020));
    control->OnCommand(C::Reset);
    EXPECT_EQ(Engine().GetSimulationTime(), Year(2010));
    EXPECT_EQ(uiSteps.back(), "2 2010-Jan-01 00:00:00");
    Engine().m_ComputationDone = nullptr;

    // Closing the project puts the local time on the clock and empties the details.
    view.log.clear();
    const ptime before = LandweaveLib::TimeUtil::GetCurrentDateTime();
    boxes.Answer(LandweaveLib::UI::IDNO);
    ASSERT_TRUE(lifeCycle->CloseProject());
    EXPECT_THAT(view.log, ElementsAre("clear"));
    EXPECT_GE(view.clock.back(), before);
}

// The tool bar's run of models of type 1 reads as Simulation > Run: on from the clock to the next
// pause or the end time. Only at the end time, with nothing left to run, it runs again from the start.
TEST_F(SimulationControlTest, TheToolBarsRunOfType1GoesOnFromTheClockAndStartsOverOnlyAtTheEnd)
{
    OpenProject();
    Project().SetPauses({Year(2015), Year(2020)});
    control->GetPauseWatcher().SetPauseTimes({Year(2015)});
    view.execute = true;
    Engine().m_ComputationDone = [&](HxModelController::ComputationPhase phase, ptime time)
    {
        control->OnComputationPhase(phase, time);
    };
    const auto run = [&]
    {
        view.log.clear();
        view.clock.clear();
        control->OnCommand(C::ToolRunOfMode1);
    };
    const auto yearsShown = [&]
    {
        std::vector<int> years;
        for (const ptime& time : view.clock)
            years.push_back(time.date().year());
        return years;
    };

    // Run stops at the pause; Run again goes on to the end time.
    run();
    EXPECT_EQ(Engine().GetSimulationTime(), Year(2015));
    EXPECT_THAT(yearsShown(), ElementsAre(2011, 2012, 2013, 2014, 2015));
    EXPECT_THAT(view.log, ::testing::Contains("simulate 2"));
    EXPECT_THAT(view.log, ::testing::Not(::testing::Contains(::testing::HasSubstr("run from start"))));
    run();
    EXPECT_EQ(Engine().GetSimulationTime(), Year(2020));
    EXPECT_THAT(yearsShown(), ElementsAre(2016, 2017, 2018, 2019, 2020));

    // After a reset and a step, and after a step from the pause, the clock only goes on.
    control->OnCommand(C::Reset);
    control->OnCommand(C::Step);
    ASSERT_EQ(Engine().GetSimulationTime(), Year(2011));
    run();
    EXPECT_EQ(Engine().GetSimulationTime(), Year(2015));
    EXPECT_THAT(yearsShown(), ElementsAre(2012, 2013, 2014, 2015));
    control->OnCommand(C::Step);
    ASSERT_EQ(Engine().GetSimulationTime(), Year(2016));
    run();
    EXPECT_EQ(Engine().GetSimulationTime(), Year(2020));
    EXPECT_THAT(yearsShown(), ElementsAre(2017, 2018, 2019, 2020));

    // At the end time the button stays usable and runs the model again from its start, to the pause.
    EXPECT_FALSE(control->IsEnabled(C::Run));
    EXPECT_TRUE(control->IsEnabled(C::ToolRunOfMode1));
    run();
    EXPECT_THAT(view.log, ::testing::Contains("run from start 2020-Jan-01 00:00:00"));
    EXPECT_EQ(Engine().GetSimulationTime(), Year(2015));
    EXPECT_THAT(yearsShown(), ElementsAre(2010, 2011, 2012, 2013, 2014, 2015));
    Engine().m_ComputationDone = nullptr;
}

TEST_F(SimulationControlTest, ErrorsAreShownAndTheBoxComesDownAtIdle)
{
    OpenProject();
    ASSERT_TRUE(State().SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::EBusy, true));
    control->UpdateProgressBox();
    ASSERT_TRUE(view.shown);

    LandweaveLib::HxWindowMessage error;
    error.m_Id = WM_SIMULATION_ERROR;
    error.m_Payload = HxException(HxLandweaveLibException("Yearly.cpp", 3, 7, "The yearly block failed."));
    control->OnSimulationError(error);
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_THAT(view.errors[0], ::testing::HasSubstr("The yearly block failed."));
    // The worker has not given the state back yet: the box stays until the state's change arrives.
    EXPECT_TRUE(view.shown);
    ASSERT_TRUE(State().SetFromTo(HxSimulationRunState::EBusy, HxSimulationRunState::EIdle, true));
    control->UpdateProgressBox();
    EXPECT_FALSE(view.shown);

    LandweaveLib::HxWindowMessage text;
    text.m_Id = WM_SIMULATION_ERROR;
    text.m_WParam = 1;
    text.m_Payload = std::string("Unknown failure.");
    control->OnSimulationError(text);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Unknown failure.");
    EXPECT_EQ(view.errors.size(), 1u);
}

TEST_F(SimulationControlTest, TheEndTimeIsAskedAgainUntilItFitsThenCutsThePauses)
{
    OpenProject();
    Project().SetPauses({Year(2012), Year(2015), Year(2020)});
    Engine().SetSimulationStartTime(Year(2010));
    view.execute = true;
    for (int i = 0; i < 3; ++i)
        control->OnCommand(C::Step);
    ASSERT_EQ(Engine().GetSimulationTime(), Year(2013));
    // At 2013 the start time and 2012 are refused before 2014 is taken.
    view.endTimes = {Year(2010), Year(2012), Year(2014)};
    control->OnCommand(C::EndTime);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Simulation end time must be later than simulation start time.");
    EXPECT_EQ(boxes.boxes[1].text, "Simulation end time cannot be set before the current simulation time.");
    EXPECT_THAT(view.shownEndTimes, ElementsAre(Year(2020), Year(2010), Year(2012)));
    EXPECT_EQ(Engine().GetSimulationEndTime(), Year(2014));
    EXPECT_EQ(Project().GetPauses(), (std::vector<ptime>{Year(2012), Year(2014)}));
    EXPECT_TRUE(Project().IsModified());

    // Cancelled: nothing changes.
    control->OnCommand(C::EndTime);
    EXPECT_EQ(Engine().GetSimulationEndTime(), Year(2014));
}

TEST_F(SimulationControlTest, ThePausesDialogHandsItsSetToTheProjectAndTheWatcher)
{
    OpenProject();
    view.pauseEdit = [](HxPausesPresenter& pauses)
    {
        EXPECT_FALSE(pauses.Add(Year(2010)));
        EXPECT_FALSE(pauses.Add(Year(2020)));
        EXPECT_TRUE(pauses.Add(Year(2015)));
    };
    view.clock.clear();
    control->OnCommand(C::Pauses);
    EXPECT_EQ(view.pausesShown, std::set<ptime>{Year(2012)});
    EXPECT_EQ(Project().GetPauses(), (std::vector<ptime>{Year(2012), Year(2015), Year(2020)}));
    EXPECT_EQ(control->GetPauseWatcher().GetPauseTimes(), (std::set<ptime>{Year(2012), Year(2015)}));
    EXPECT_TRUE(Project().IsModified());
    EXPECT_THAT(view.clock, ElementsAre(Year(2010)));
}

TEST(SimulationStartUp, TheEnginesPassesReachTheFrameUntilTheFrameIsReleased)
{
    HostFolders folders;
    folders.AddLibrary("ProjectInfo.so", "ProjectInfo.so");
    WriteProfile(folders, "Landweave",
                 "CheckWeaveprojAssociation=0\nAboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\n");
    RecordingParts parts(folders);
    HxLandweaveHost host(parts.Parts());
    ASSERT_TRUE(host.InitInstance());
    const std::vector<std::string> steps = parts.EventsStartingWith("step ");
    const auto title = std::find(steps.begin(), steps.end(), "step title");
    ASSERT_NE(title, steps.end());
    ASSERT_NE(title + 1, steps.end());
    EXPECT_EQ(*(title + 1), "step computation callback");

    HxSimulationEngine& engine = host.GetProject()->GetSimulationEngine();
    ASSERT_TRUE(static_cast<bool>(engine.m_ComputationDone));
    engine.m_ComputationDone(HxModelController::EStep, Year(2011));
    EXPECT_EQ(parts.EventsStartingWith("computation phase"), std::vector<std::string>{"computation phase 1"});

    host.ReleaseFrame();
    EXPECT_FALSE(static_cast<bool>(engine.m_ComputationDone));
    host.ExitInstance();
}
} // namespace

TEST_F(SimulationControlTest, AnimateMapsConnectsAndDrawsOnePassWhileItHoldsTheEngineIdle)
{
    OpenProject();
    HxMapLegend legend;
    legend.CreateLegend({"grass", "forest", "water"}, AnimationTest::kColours);
    EXPECT_TRUE(legend.Write((folders.Scratch() + "/landuse.txt").c_str()));
    Controller().AddModelBlock(*new AnimationTest::MapBlock(folders.Scratch() + "/landuse.txt"));
    const std::string movies = folders.Scratch() + "/movies";
    const std::string file = movies + "/Land_use/Land use.gif";
    Project().SetAnimationDirectory(folders.Scratch() + "/earlier");
    int signals = 0;
    sigc::connection counting = State().m_StateChanged.connect([&] { ++signals; });

    // Cancel changes nothing.
    control->OnCommand(C::AnimateMaps);
    EXPECT_THAT(view.log, ElementsAre("animation settings in " + folders.Scratch() + "/earlier"));
    EXPECT_FALSE(control->IsChecked(C::AnimateMaps));

    view.log.clear();
    view.animationEdit = [&](HxAnimateMapVisitor::Settings& settings)
    {
        settings.maps["Land_use"] = {HxMapElement::MapID("LandUse")};
        settings.folder = movies;
        return true;
    };
    bool startRefused = false;
    bool busy = false;
    view.waitStarted = [&]
    {
        busy = State().Equals(HxSimulationRunState::EBusy);
        startRefused = !State().SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::EBusy, true);
    };
    // The animation's slot on the worker's signal was made with the model: turning the animation on,
    // which may happen during a run, leaves the signal alone.
    const std::size_t slots = Controller().m_StepDone.size();
    control->OnCommand(C::AnimateMaps);
    EXPECT_EQ(Controller().m_StepDone.size(), slots);
    EXPECT_THAT(view.log,
                ElementsAre("animation settings in " + folders.Scratch() + "/earlier",
                            "wait Animating maps: Please wait while the maps are being animated..."));
    EXPECT_TRUE(busy);
    EXPECT_TRUE(startRefused);
    EXPECT_TRUE(State().Equals(HxSimulationRunState::EIdle));
    // Neither the hold nor its release tells the frame, which would show its busy box.
    EXPECT_EQ(signals, 0);
    EXPECT_FALSE(view.shown);
    EXPECT_EQ(Project().GetAnimationDirectory().string(), movies);
    EXPECT_TRUE(control->IsChecked(C::AnimateMaps));
    AnimGif::GifAnimation animation;
    ASSERT_TRUE(AnimGif::ReadGifFile(file, animation));
    EXPECT_EQ(animation.frames.size(), 1u);

    // The worker's passes add frames now.
    view.execute = true;
    control->OnCommand(C::Step);
    view.execute = false;
    ASSERT_TRUE(AnimGif::ReadGifFile(file, animation));
    EXPECT_EQ(animation.frames.size(), 2u);

    // While the engine is busy the dialog connects but draws nothing itself.
    view.log.clear();
    ASSERT_TRUE(State().SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::EBusy, true));
    control->OnCommand(C::AnimateMaps);
    EXPECT_EQ(view.log.size(), 1u);
    ASSERT_TRUE(State().SetFromTo(HxSimulationRunState::EBusy, HxSimulationRunState::EIdle, true));

    // No map chosen: disconnected.
    view.animationEdit = [](HxAnimateMapVisitor::Settings& settings)
    {
        settings.maps.clear();
        return true;
    };
    control->OnCommand(C::AnimateMaps);
    EXPECT_FALSE(control->IsChecked(C::AnimateMaps));

    // Closing the project forgets the maps.
    view.animationEdit = [&](HxAnimateMapVisitor::Settings& settings)
    {
        settings.maps["Land_use"] = {HxMapElement::MapID("LandUse")};
        return true;
    };
    control->OnCommand(C::AnimateMaps);
    EXPECT_TRUE(control->IsChecked(C::AnimateMaps));
    counting.disconnect();
    control->OnProjectClosed();
    EXPECT_FALSE(control->IsChecked(C::AnimateMaps));
    EXPECT_TRUE(control->GetAnimation().GetSettings().maps.empty());
}

TEST_F(SimulationControlTest, LogMapsTurnsLoggingOnWithOnePassWhileItHoldsTheEngineIdle)
{
    struct Drivers
    {
        Drivers() { LandweaveLib::MapData::HxSupportedDrivers::Init(); }
        ~Drivers() { LandweaveLib::MapData::HxSupportedDrivers::Destroy(); }
    } drivers;
    OpenProject();
    HxMapLegend legend;
    legend.CreateLegend({"grass", "forest", "water"}, AnimationTest::kColours);
    EXPECT_TRUE(legend.Write((folders.Scratch() + "/Legends/landuse.txt").c_str()));
    Controller().AddModelBlock(*new AnimationTest::MapBlock(folders.Scratch() + "/Legends/landuse.txt"));
    const std::string logs = folders.Scratch() + "/logs";
    auto mapFile = [&](int year)
    {
        return logs + "/Land_use/run1/Land use_" + std::to_string(year) + ".rst";
    };
    HxXvcLogMapVisitor::Settings earlier;
    earlier.timeFormat = 7;
    control->GetMapLog().SetSettings(earlier);
    int signals = 0;
    sigc::connection counting = State().m_StateChanged.connect([&] { ++signals; });

    // The dialog opens on the project's log file, a known time format and the current time; Cancel
    // changes nothing.
    control->OnCommand(C::LogMaps);
    EXPECT_THAT(view.log, ElementsAre("log settings " + logs + "/run.log format 1 at 2010 off"));
    EXPECT_FALSE(control->IsChecked(C::LogMaps));
    EXPECT_EQ(control->GetMapLog().GetSettings().timeFormat, 7);

    view.log.clear();
    view.logEdit = [&](HxXvcLogMapVisitor::Settings& settings, int& action)
    {
        settings.maps["Land_use"] = {HxMapElement::MapID("LandUse")};
        settings.simulationName = "run1";
        settings.timeFormat = 0;
        settings.moments = {Year(2010), Year(2012)};
        action = 1;
        return true;
    };
    bool startRefused = false;
    bool busy = false;
    view.waitStarted = [&]
    {
        busy = State().Equals(HxSimulationRunState::EBusy);
        startRefused = !State().SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::EBusy, true);
    };
    // The log's slot on the worker's signal was made with the model: turning logging on, which may
    // happen during a run, leaves the signal alone.
    const std::size_t slots = Controller().m_StepDone.size();
    control->OnCommand(C::LogMaps);
    EXPECT_EQ(Controller().m_StepDone.size(), slots);
    EXPECT_THAT(view.log, ElementsAre("log settings " + logs + "/run.log format 1 at 2010 off",
                                      "wait Logging maps: Please wait while the maps are being logged..."));
    EXPECT_TRUE(busy);
    EXPECT_TRUE(startRefused);
    EXPECT_TRUE(State().Equals(HxSimulationRunState::EIdle));
    EXPECT_EQ(signals, 0);
    EXPECT_FALSE(view.shown);
    EXPECT_TRUE(control->IsChecked(C::LogMaps));
    EXPECT_TRUE(boost::filesystem::is_regular_file(mapFile(2010)));
    EXPECT_EQ(LandweaveTest::ReadTextFile(logs + "/run.log"),
              "LegendsDir=Legends\nlanduse=Land_use\\run1\\Land use_2010.rst\n");
    // The legend comes from the project's legends folder.
    EXPECT_TRUE(boost::filesystem::is_regular_file(logs + "/Legends/landuse.txt"));

    // The worker's passes log at the moments and turn logging off after the last one.
    view.waitStarted = nullptr;
    view.execute = true;
    control->OnCommand(C::Step);
    EXPECT_FALSE(boost::filesystem::exists(mapFile(2011)));
    EXPECT_TRUE(control->IsChecked(C::LogMaps));
    control->OnCommand(C::Step);
    view.execute = false;
    EXPECT_TRUE(boost::filesystem::is_regular_file(mapFile(2012)));
    EXPECT_FALSE(control->IsChecked(C::LogMaps));

    // Turned on at the latest moment, the pass at once would turn it off again: it stays on.
    view.logEdit = [&](HxXvcLogMapVisitor::Settings& settings, int& action)
    {
        settings.moments = {Year(2012)};
        settings.timeFormat = 1;
        action = 1;
        return true;
    };
    control->OnCommand(C::LogMaps);
    EXPECT_TRUE(boost::filesystem::is_regular_file(logs + "/Land_use/run1/Land use_2012-Jan-01.rst"));
    EXPECT_TRUE(control->IsChecked(C::LogMaps));

    // While the engine is busy the dialog connects but logs nothing itself.
    view.log.clear();
    view.logEdit = [&](HxXvcLogMapVisitor::Settings& settings, int& action)
    {
        settings.timeFormat = 2;
        action = 1;
        return true;
    };
    ASSERT_TRUE(State().SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::EBusy, true));
    control->OnCommand(C::LogMaps);
    ASSERT_TRUE(State().SetFromTo(HxSimulationRunState::EBusy, HxSimulationRunState::EIdle, true));
    EXPECT_THAT(view.log, ElementsAre("log settings " + logs + "/run.log format 1 at 2012 on"));
    EXPECT_FALSE(boost::filesystem::exists(logs + "/Land_use/run1/Land use_2012-Jan-01 00_00_00.rst"));
    EXPECT_TRUE(control->IsChecked(C::LogMaps));

    // Action 0 turns logging off; the log file chosen is the project's now.
    const std::string other = folders.Scratch() + "/other/maps.log";
    view.logEdit = [&](HxXvcLogMapVisitor::Settings& settings, int& action)
    {
        settings.logFile = other;
        action = 0;
        return true;
    };
    control->OnCommand(C::LogMaps);
    EXPECT_FALSE(control->IsChecked(C::LogMaps));
    EXPECT_EQ(Project().GetLogFile(), other);
    EXPECT_TRUE(Project().IsModified());
    EXPECT_FALSE(boost::filesystem::exists(other));

    // Closing the project forgets the maps and the moments and turns logging off.
    view.logEdit = [&](HxXvcLogMapVisitor::Settings&, int& action)
    {
        action = 1;
        return true;
    };
    control->OnCommand(C::LogMaps);
    EXPECT_TRUE(control->IsChecked(C::LogMaps));
    counting.disconnect();
    control->OnProjectClosed();
    EXPECT_FALSE(control->IsChecked(C::LogMaps));
    EXPECT_TRUE(control->GetMapLog().GetSettings().maps.empty());
    EXPECT_TRUE(control->GetMapLog().GetSettings().moments.empty());
    EXPECT_EQ(control->GetMapLog().GetSettings().timeFormat, 2);
}

namespace
{
/// A yearly block with one header column and two rows of text output.
class ExcelOutputBlock : public YearlyBlock
{
public:
    using YearlyBlock::YearlyBlock;
    bool HasTextOutput() const override { return true; }
    std::vector<std::string> GetTextOutputHeaderNames() const override { return {"Class"}; }
    std::vector<std::vector<std::string>> GetTextOutputHeaders() const override { return {{"a"}, {"b"}}; }
    std::vector<double> GetTextOutputData() const override { return {1, 2}; }
};
} // namespace

TEST_F(SimulationControlTest, WriteToExcelStartsWritingAtOnceWhileItHoldsTheEngineIdleAndStopsOnRequest)
{
    OpenProject();
    Controller().AddModelBlock(*new ExcelOutputBlock("Land_use"));
    const ptime now = Engine().GetSimulationTime();
    const std::string wait =
        "wait Writing to Excel: \nPlease wait while the model results are written to Excel...";
    int signals = 0;
    sigc::connection counting = State().m_StateChanged.connect([&] { ++signals; });

    // Cancel changes nothing; a dialog opened without moments shows the current time.
    control->OnCommand(C::WriteToExcel);
    EXPECT_EQ((std::vector<std::vector<std::string>>{{boost::posix_time::to_simple_string(now)}}),
              view.excelMoments);
    EXPECT_FALSE(control->IsChecked(C::WriteToExcel));
    EXPECT_TRUE(view.log.empty());

    // Start: the current time is written at once inside the wait box, with the engine held busy.
    view.excelEdit = [&](HxExcelSettingsPresenter& presenter)
    {
        presenter.AddMoments({Year(2011)});
        std::vector<std::string> sheets{"Land use"};
        return presenter.PressOk(sheets);
    };
    bool busy = false;
    view.waitStarted = [&]
    {
        busy = State().Equals(HxSimulationRunState::EBusy);
    };
    control->OnCommand(C::WriteToExcel);
    EXPECT_THAT(view.log, ElementsAre(wait));
    EXPECT_TRUE(busy);
    EXPECT_TRUE(State().Equals(HxSimulationRunState::EIdle));
    EXPECT_EQ(signals, 0);
    EXPECT_TRUE(control->IsChecked(C::WriteToExcel));
    HxLinkToExcel& excel = *control->GetExcelOutput();
    EXPECT_EQ((std::map<std::string, int>{{"Land use", 3}}), excel.GetNextColumns());

    // The worker's passes write at the write moments.
    view.execute = true;
    control->OnCommand(C::Step);
    view.execute = false;
    EXPECT_EQ((std::map<std::string, int>{{"Land use", 4}}), excel.GetNextColumns());

    // Saving settings while writing keeps writing.
    view.log.clear();
    view.excelEdit = [&](HxExcelSettingsPresenter& presenter)
    {
        std::vector<std::string> sheets{"Land use"};
        return presenter.PressOk(sheets);
    };
    control->OnCommand(C::WriteToExcel);
    EXPECT_TRUE(view.log.empty());
    EXPECT_TRUE(control->IsChecked(C::WriteToExcel));

    // No moments, OK: writing ends without asking for a file.
    view.excelEdit = [&](HxExcelSettingsPresenter& presenter)
    {
        presenter.DeleteMoments({0, 1});
        std::vector<std::string> sheets{"Land use"};
        return presenter.PressOk(sheets);
    };
    boxes.Answer(LandweaveLib::UI::IDOK);
    control->OnCommand(C::WriteToExcel);
    EXPECT_FALSE(control->IsChecked(C::WriteToExcel));
    EXPECT_TRUE(boxes.filePrompts.empty());
    EXPECT_FALSE(excel.GetLink().IsWorkbookActive());

    // Start again while the engine is busy: writing starts, but nothing is written at once.
    view.excelEdit = [&](HxExcelSettingsPresenter& presenter)
    {
        std::vector<std::string> sheets{"Out"};
        return presenter.PressOk(sheets);
    };
    ASSERT_TRUE(State().SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::EBusy, true));
    control->OnCommand(C::WriteToExcel);
    ASSERT_TRUE(State().SetFromTo(HxSimulationRunState::EBusy, HxSimulationRunState::EIdle, true));
    EXPECT_TRUE(view.log.empty());
    EXPECT_TRUE(control->IsChecked(C::WriteToExcel));
    EXPECT_EQ((std::map<std::string, int>{{"Out", 2}}), excel.GetNextColumns());

    // "Open Excel workbook" stops inside the wait box and hands the workbook over (no viewer here).
    view.excelEdit = [&](HxExcelSettingsPresenter& presenter)
    {
        return presenter.PressOpenWorkbook();
    };
    boxes.Answer(LandweaveLib::UI::IDOK);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath != nullptr ? oldPath : "";
    setenv("PATH", folders.Scratch().c_str(), 1);
    control->OnCommand(C::WriteToExcel);
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_THAT(view.log, ElementsAre(wait));
    EXPECT_FALSE(control->IsChecked(C::WriteToExcel));
    EXPECT_FALSE(excel.GetLink().IsWorkbookActive());

    // Closing the project while writing stops it and forgets the blocks and moments.
    view.excelEdit = [&](HxExcelSettingsPresenter& presenter)
    {
        std::vector<std::string> sheets{"Out"};
        return presenter.PressOk(sheets);
    };
    control->OnCommand(C::WriteToExcel);
    ASSERT_TRUE(control->IsChecked(C::WriteToExcel));
    counting.disconnect();
    control->OnProjectClosed();
    EXPECT_FALSE(control->IsChecked(C::WriteToExcel));
    EXPECT_TRUE(excel.GetSettings().m_ModelBlocks.empty());
    EXPECT_TRUE(excel.GetSettings().m_LogMoments.empty());
    EXPECT_TRUE(boxes.filePrompts.empty());
}

TEST_F(SimulationControlTest, AWorkbookThatCannotBeMadeIsReported)
{
    OpenProject();
    Controller().AddModelBlock(*new ExcelOutputBlock("Land_use"));
    // The block leaves the model between the dialog and the start.
    view.excelEdit = [&](HxExcelSettingsPresenter& presenter)
    {
        std::vector<std::string> sheets{"Land use"};
        const bool ok = presenter.PressOk(sheets);
        Controller().Clear();
        return ok;
    };
    control->OnCommand(C::WriteToExcel);
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Cannot initialise Excel workbook.", boxes.boxes[0].text);
    EXPECT_FALSE(control->IsChecked(C::WriteToExcel));
    EXPECT_TRUE(view.log.empty());
}

namespace
{
/// The export's dialogs, scripted.
class ScriptedExportView : public HxProjectExportView
{
public:
    bool AskExternalFileNames(HxExternalFileNamesPresenter& presenter) override
    {
        ++dialogs;
        return names && names(presenter);
    }
    HxProjectExport::FileExistsAnswer AskFileExists(const LandweaveLib::File::HxFileName&) override
    {
        return fileExists;
    }
    void ShowExportError(const HxException& error) override { errors.push_back(error.what()); }

    std::function<bool(HxExternalFileNamesPresenter&)> names;
    HxProjectExport::FileExistsAnswer fileExists{1, true};
    int dialogs = 0;
    std::vector<std::string> errors;
};

/// A block whose outside program works in the folder `folder`.
class WorkingBlock : public HxCommandLineModelWrapperBlock<HxElementaryModelBlock>
{
public:
    WorkingBlock(const std::string& id, const std::string& folder) : HxCommandLineModelWrapperBlock(id)
    {
        m_WorkingDirectory.GetValue() = LandweaveLib::File::HxFileName(folder);
    }
    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "WorkingBlock"; }
    const char* GetLibraryName() const override { return "HostTestModel.dll"; }
    const LandweaveLib::File::HxFileName& Folder() const { return m_WorkingDirectory.GetValue(); }
};
} // namespace

TEST_F(SimulationControlTest, ExportSavesTheProjectWithItsDataFilesElsewhereAndLeavesTheOriginal)
{
    struct Drivers
    {
        Drivers() { LandweaveLib::MapData::HxSupportedDrivers::Init(); }
        ~Drivers() { LandweaveLib::MapData::HxSupportedDrivers::Destroy(); }
    } drivers;
    OpenProject();
    const std::string scratch = folders.Scratch();
    const std::string map = scratch + "/maps/soil.asc";
    const std::string mapText = "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n1 2 3\n4 5 6\n";
    LandweaveTest::WriteTextFile(map, mapText);
    LandweaveTest::WriteTextFile(scratch + "/Legends/Soil.txt", "legend");
    ASSERT_TRUE(Project().SetLegendsDirectory(scratch + "/Legends"));
    // The project's own outputs in its folder, and a block's working folder there.
    auto* working = new WorkingBlock("Runner", scratch + "/work/runner");
    Controller().AddModelBlock(*working);
    Project().SetAnimationDirectory(scratch);
    Project().SetLogFile(LandweaveLib::File::HxFileName(scratch + "/logs/run.log"));
    auto* soil = dynamic_cast<HxElementaryModelBlock*>(
        HxRegion::CreateFloatRasterMapBlock("Soil", LandweaveLib::File::HxFileName(map), "Soil"));
    ASSERT_NE(soil, nullptr);
    soil->PostOnRead(Engine().GetSimulationStartTime());
    Controller().AddModelBlock(*soil);
    ASSERT_TRUE(lifeCycle->SaveProjectToFile(Project().GetFileName()));
    const std::string original = Project().GetFileName().GetNative();
    const std::string originalText = LandweaveTest::ReadTextFile(original);

    // Cancel gives up.
    ScriptedExportView view;
    EXPECT_FALSE(HxProjectExport::ExportProject(*lifeCycle, Project(), view));
    EXPECT_EQ(view.dialogs, 1);

    const std::string target = scratch + "/export";
    view.names = [&](HxExternalFileNamesPresenter& presenter) {
        std::vector<std::string> cells;
        for (const auto& row : presenter.GetRows())
            cells.push_back(row.entry == "Soil" ? target + "/maps/soil.asc" : row.file);
        int bad = 0;
        return presenter.Accept(LandweaveLib::File::HxFileName(target + "/run.weaveproj"), target + "/Legends",
                                cells, bad);
    };
    EXPECT_TRUE(HxProjectExport::ExportProject(*lifeCycle, Project(), view));
    EXPECT_TRUE(view.errors.empty());
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    EXPECT_TRUE(boost::filesystem::exists(target + "/run.weaveproj"));
    EXPECT_TRUE(boost::filesystem::exists(target + "/maps/soil.asc"));
    EXPECT_EQ(LandweaveTest::ReadTextFile(target + "/Legends/Soil.txt"), "legend");
    EXPECT_EQ(Project().GetLegendsDirectory().string(), target + "/Legends");
    // The original project and its files are untouched.
    EXPECT_EQ(LandweaveTest::ReadTextFile(original), originalText);
    EXPECT_EQ(LandweaveTest::ReadTextFile(map), mapText);
    // The exported project names the new map, and its outputs stay beside it.
    const std::string exported = LandweaveTest::ReadTextFile(target + "/run.weaveproj");
    EXPECT_NE(exported.find("maps/soil.asc"), std::string::npos);
    EXPECT_NE(exported.find("<AnimationDirectory>.</AnimationDirectory>"), std::string::npos) << exported;
    EXPECT_NE(exported.find("<LogFile>logs/run.log</LogFile>"), std::string::npos) << exported;
    EXPECT_EQ(Project().GetAnimationDirectory().string(), target);
    EXPECT_EQ(Project().GetLogFile().GetNative(), target + "/logs/run.log");
    EXPECT_EQ(working->Folder().GetNative(), target + "/work/runner");
    EXPECT_NE(exported.find("<WorkingDirectory>work/runner</WorkingDirectory>"), std::string::npos)
        << exported;
    EXPECT_FALSE(boost::filesystem::exists(target + "/work")) << "a working folder is only named";
}

namespace
{
/// A raster map block on a new ASCII grid of 3 × 2 cells holding `first` … `first` + 5.
void AddMapBlock(HxModelController& controller, HxSimulationEngine& engine, const std::string& name,
                 const std::string& file, int first)
{
    std::string text = "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n";
    for (int i = 0; i < 6; ++i)
        text += std::to_string(first + i) + (i % 3 == 2 ? "\n" : " ");
    LandweaveTest::WriteTextFile(file, text);
    auto* created = dynamic_cast<HxElementaryModelBlock*>(
        HxRegion::CreateFloatRasterMapBlock(name, LandweaveLib::File::HxFileName(file), name));
    ASSERT_NE(created, nullptr);
    created->PostOnRead(engine.GetSimulationStartTime());
    controller.AddModelBlock(*created);
}

/// The grid's file texts with the files of blocks named in `names` replaced.
std::vector<std::string> Cells(const HxExternalFileNamesPresenter& presenter,
                               const std::map<std::string, std::string>& names)
{
    std::vector<std::string> cells;
    for (const auto& row : presenter.GetRows())
    {
        const auto named = names.find(row.entry);
        cells.push_back(!row.section && named != names.end() ? named->second : row.file);
    }
    return cells;
}

struct MapDrivers
{
    MapDrivers() { LandweaveLib::MapData::HxSupportedDrivers::Init(); }
    ~MapDrivers() { LandweaveLib::MapData::HxSupportedDrivers::Destroy(); }
};
} // namespace

TEST_F(SimulationControlTest, ExportNeverOverwritesAFileOfTheOpenProject)
{
    MapDrivers drivers;
    OpenProject();
    const std::string maps = folders.Scratch() + "/maps";
    AddMapBlock(Controller(), Engine(), "MapA", maps + "/a.asc", 1);
    AddMapBlock(Controller(), Engine(), "MapB", maps + "/b.asc", 7);
    const std::string a = LandweaveTest::ReadTextFile(maps + "/a.asc");
    const std::string b = LandweaveTest::ReadTextFile(maps + "/b.asc");
    const LandweaveLib::File::HxFileName exported(folders.Scratch() + "/export.weaveproj");

    // A to b.asc and B to c.asc is refused; A to d.asc and B to c.asc is the export.
    ScriptedExportView view;
    std::vector<std::string> refusals;
    view.names = [&](HxExternalFileNamesPresenter& presenter)
    {
        int bad = 0;
        boxes.boxes.clear();
        EXPECT_FALSE(presenter.Accept(exported, folders.Scratch() + "/Legends",
                                      Cells(presenter, {{"MapA", maps + "/b.asc"}, {"MapB", maps + "/c.asc"}}), bad));
        for (const auto& box : boxes.boxes)
            refusals.push_back(box.text);
        return presenter.Accept(exported, folders.Scratch() + "/Legends",
                                Cells(presenter, {{"MapA", maps + "/d.asc"}, {"MapB", maps + "/c.asc"}}), bad);
    };
    ASSERT_TRUE(HxProjectExport::ExportProject(*lifeCycle, Project(), view));
    EXPECT_THAT(refusals, ElementsAre("'" + maps + "/b.asc' is the file of 'RasterMap_map' in model block "
                                                  "'MapB' of the open project.\nPlease choose another file name."));
    EXPECT_EQ(LandweaveTest::ReadTextFile(maps + "/a.asc"), a);
    EXPECT_EQ(LandweaveTest::ReadTextFile(maps + "/b.asc"), b);
    EXPECT_EQ(LandweaveTest::ReadTextFile(maps + "/d.asc"), a);
    EXPECT_EQ(LandweaveTest::ReadTextFile(maps + "/c.asc"), b);
    const std::string project = LandweaveTest::ReadTextFile(exported.GetNative());
    EXPECT_NE(project.find("maps/d.asc"), std::string::npos) << project;
    EXPECT_NE(project.find("maps/c.asc"), std::string::npos) << project;
}

TEST_F(SimulationControlTest, AFailedExportGivesTheOpenProjectBackItsOwnFiles)
{
    MapDrivers drivers;
    OpenProject();
    const std::string scratch = folders.Scratch();
    AddMapBlock(Controller(), Engine(), "MapA", scratch + "/maps/a.asc", 1);
    AddMapBlock(Controller(), Engine(), "MapB", scratch + "/maps/b.asc", 7);
    auto* working = new WorkingBlock("Runner", scratch + "/work");
    Controller().AddModelBlock(*working);
    LandweaveTest::WriteTextFile(scratch + "/Legends/A.txt", "legend");
    ASSERT_TRUE(Project().SetLegendsDirectory(scratch + "/Legends"));
    Project().SetAnimationDirectory(scratch + "/gifs");
    Project().SetLogFile(LandweaveLib::File::HxFileName(scratch + "/run.log"));
    ASSERT_TRUE(lifeCycle->SaveProjectToFile(Project().GetFileName()));
    const auto names = Controller().GetExternalFileNames();
    const LandweaveLib::File::HxFileName original = Project().GetFileName();
    struct stat before = {};
    ASSERT_EQ(stat((scratch + "/maps/a.asc").c_str(), &before), 0);

    // The project file cannot be made under a file: the save fails after the copies were made.
    LandweaveTest::WriteTextFile(scratch + "/blocker", "a file");
    const std::string target = scratch + "/export";
    ScriptedExportView view;
    view.names = [&](HxExternalFileNamesPresenter& presenter)
    {
        if (view.dialogs > 1)
            return false;
        int bad = 0;
        return presenter.Accept(LandweaveLib::File::HxFileName(scratch + "/blocker/run.weaveproj"),
                                target + "/Legends",
                                Cells(presenter, {{"MapA", target + "/a.asc"}, {"MapB", target + "/b.tif"}}), bad);
    };
    EXPECT_FALSE(HxProjectExport::ExportProject(*lifeCycle, Project(), view));
    EXPECT_EQ(view.dialogs, 2);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text.rfind("Cannot save project.\n", 0), 0u) << boxes.boxes[0].text;
    EXPECT_FALSE(boost::filesystem::exists(target)) << "the copies are taken back with the folder made";

    // Every name is back, and nothing was copied back over the project's own files.
    EXPECT_EQ(Controller().GetExternalFileNames().at("MapA").GetFileName(0), names.at("MapA").GetFileName(0));
    EXPECT_EQ(Controller().GetExternalFileNames().at("MapB").GetFileName(0), names.at("MapB").GetFileName(0));
    EXPECT_EQ(Project().GetLegendsDirectory().string(), scratch + "/Legends");
    EXPECT_EQ(Project().GetAnimationDirectory().string(), scratch + "/gifs");
    EXPECT_EQ(Project().GetLogFile().GetNative(), scratch + "/run.log");
    EXPECT_EQ(working->Folder().GetNative(), scratch + "/work");
    EXPECT_EQ(Project().GetFileName(), original);
    struct stat after = {};
    ASSERT_EQ(stat((scratch + "/maps/a.asc").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // A later save writes the project's own files.
    ASSERT_TRUE(lifeCycle->SaveProjectToFile(original));
    const std::string saved = LandweaveTest::ReadTextFile(original.GetNative());
    EXPECT_NE(saved.find("maps/a.asc"), std::string::npos) << saved;
    EXPECT_NE(saved.find("maps/b.asc"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("export"), std::string::npos) << saved;
}

// Something unexpected that escapes the save of the project file (here the status text it sets)
// goes on to the caller, but leaves neither the legends it overwrote nor the ones it added: the
// target's legends folder is as it was, times included, and the open project has its own files.
TEST_F(SimulationControlTest, AnExportWhoseSaveThrowsLeavesTheTargetsLegendsAsTheyWere)
{
    OpenProject();
    const std::string scratch = folders.Scratch();
    LandweaveTest::WriteTextFile(scratch + "/Legends/A.txt", "legend A");
    LandweaveTest::WriteTextFile(scratch + "/Legends/B.txt", "legend B");
    ASSERT_TRUE(Project().SetLegendsDirectory(scratch + "/Legends"));
    ASSERT_TRUE(lifeCycle->SaveProjectToFile(Project().GetFileName()));
    const LandweaveLib::File::HxFileName original = Project().GetFileName();
    // The target's legends: one that the export overwrites and one that is none of the project's.
    const std::string target = scratch + "/export";
    for (const char* name : {"A.txt", "notes.txt"})
    {
        LandweaveTest::WriteTextFile(target + "/Legends/" + name, std::string("their ") + name);
        LandweaveTest::AgeFile(target + "/Legends/" + name, std::chrono::hours(1));
    }
    const auto before = LandweaveTest::SnapshotFolder(target + "/Legends");

    ScriptedExportView exportView;
    exportView.fileExists = {0, true};
    exportView.names = [&](HxExternalFileNamesPresenter& presenter)
    {
        int bad = 0;
        return presenter.Accept(LandweaveLib::File::HxFileName(target + "/run.weaveproj"), target + "/Legends",
                                Cells(presenter, {}), bad);
    };
    bool copiedWhenSaving = false;
    view.statusHook = [&](const std::string&)
    {
        copiedWhenSaving = LandweaveTest::ReadTextFile(target + "/Legends/A.txt") == "legend A" &&
                           LandweaveTest::ReadTextFile(target + "/Legends/B.txt") == "legend B";
        throw std::bad_alloc();
    };
    EXPECT_THROW(HxProjectExport::ExportProject(*lifeCycle, Project(), exportView), std::bad_alloc);
    view.statusHook = {};
    EXPECT_TRUE(copiedWhenSaving);
    EXPECT_EQ(exportView.dialogs, 1);

    EXPECT_EQ(LandweaveTest::SnapshotFolder(target + "/Legends"), before);
    EXPECT_FALSE(boost::filesystem::exists(target + "/run.weaveproj"));
    EXPECT_EQ(Project().GetLegendsDirectory().string(), scratch + "/Legends");
    EXPECT_EQ(Project().GetFileName(), original);
    EXPECT_EQ(LandweaveTest::ReadTextFile(scratch + "/Legends/A.txt"), "legend A");
}

namespace
{
/// Every file below `folder` by its path there, hidden ones included, and every folder (without
/// contents or time): what a check that a tree was left as it was compares.
std::map<std::string, LandweaveTest::FileSnapshot> SnapshotTree(const boost::filesystem::path& folder)
{
    std::map<std::string, LandweaveTest::FileSnapshot> tree;
    for (const auto& [name, entry] : LandweaveTest::SnapshotFolder(folder))
    {
        if (boost::filesystem::is_directory(folder / name))
        {
            tree[name + "/"] = {};
            for (const auto& [inner, file] : SnapshotTree(folder / name))
                tree[name + "/" + inner] = file;
        }
        else
            tree[name] = entry;
    }
    return tree;
}
} // namespace

// An export that replaces a map (whose projection file the copy removes) and a legend of the target
// the user said Yes to, copies a map into a new folder and a legend anew, and then fails, gives back
// everything: each replaced file has its contents and times again, the new files and folders are
// gone, and no hidden file is left. Only an export that finishes keeps what it wrote.
TEST_F(SimulationControlTest, AFailedExportLeavesEveryFileOfTheTargetAsItWas)
{
    MapDrivers drivers;
    OpenProject();
    const std::string scratch = folders.Scratch();
    AddMapBlock(Controller(), Engine(), "MapA", scratch + "/maps/a.asc", 1);
    AddMapBlock(Controller(), Engine(), "MapB", scratch + "/maps/b.asc", 7);
    LandweaveTest::WriteTextFile(scratch + "/Legends/A.txt", "legend A");
    LandweaveTest::WriteTextFile(scratch + "/Legends/B.txt", "legend B");
    ASSERT_TRUE(Project().SetLegendsDirectory(scratch + "/Legends"));
    ASSERT_TRUE(lifeCycle->SaveProjectToFile(Project().GetFileName()));
    const LandweaveLib::File::HxFileName original = Project().GetFileName();
    const auto projectBefore = SnapshotTree(scratch + "/maps");
    const std::string target = scratch + "/target";

    enum class End
    {
        Finishes,
        ProjectFileIsAFolder,
        MapCannotBeCopied,
        SaveThrows
    };
    const struct
    {
        const char* what;
        End end;
    } cases[] = {
        {"the project file's name is a folder", End::ProjectFileIsAFolder},
        {"the second map cannot be copied", End::MapCannotBeCopied},
        {"the save throws", End::SaveThrows},
        {"the export finishes", End::Finishes},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        boost::filesystem::remove_all(target);
        // The user's files: a map with its projection file, a legend of the project's name, a file
        // that is neither, and what stands in the export's way.
        const std::string map =
            "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n42\n";
        LandweaveTest::WriteTextFile(target + "/landsystems.asc", map);
        LandweaveTest::WriteTextFile(target + "/landsystems.prj", "LOCAL_CS[\"theirs\"]");
        LandweaveTest::WriteTextFile(target + "/Legends/A.txt", "their legend A");
        LandweaveTest::WriteTextFile(target + "/Legends/notes.txt", "their notes");
        LandweaveTest::WriteTextFile(target + "/blocker", "a file");
        if (c.end == End::ProjectFileIsAFolder)
            LandweaveTest::WriteTextFile(target + "/run.weaveproj/inside.txt", "theirs");
        for (const char* name : {"landsystems.asc", "landsystems.prj", "Legends/A.txt", "Legends/notes.txt", "blocker"})
            LandweaveTest::AgeFile(target + "/" + name, std::chrono::hours(1));
        const auto before = SnapshotTree(target);

        ScriptedExportView exportView;
        exportView.fileExists = {0, true};
        exportView.names = [&](HxExternalFileNamesPresenter& presenter)
        {
            if (exportView.dialogs > 1)
                return false;
            // Yes to "…landsystems.asc already exists. Do you want to replace it?".
            boxes.Answer(LandweaveLib::UI::IDYES);
            const std::string mapB =
                c.end == End::MapCannotBeCopied ? target + "/blocker/b.tif" : target + "/new/b.tif";
            int bad = 0;
            return presenter.Accept(LandweaveLib::File::HxFileName(target + "/run.weaveproj"), target + "/Legends",
                                    Cells(presenter, {{"MapA", target + "/landsystems.asc"}, {"MapB", mapB}}), bad);
        };
        bool copiedWhenSaving = false;
        view.statusHook = [&](const std::string&)
        {
            if (c.end != End::SaveThrows || copiedWhenSaving)
                return;
            copiedWhenSaving = boost::filesystem::exists(target + "/new/b.tif") &&
                               LandweaveTest::ReadTextFile(target + "/Legends/A.txt") == "legend A";
            throw std::bad_alloc();
        };
        boxes.boxes.clear();
        if (c.end == End::SaveThrows)
        {
            EXPECT_THROW(HxProjectExport::ExportProject(*lifeCycle, Project(), exportView), std::bad_alloc);
            EXPECT_TRUE(copiedWhenSaving);
        }
        else
            EXPECT_EQ(HxProjectExport::ExportProject(*lifeCycle, Project(), exportView), c.end == End::Finishes);
        view.statusHook = {};

        if (c.end == End::Finishes)
        {
            const auto after = SnapshotTree(target);
            EXPECT_FALSE(after.at("landsystems.asc") == before.at("landsystems.asc"));
            EXPECT_EQ(after.count("landsystems.prj"), 0u) << "the copy's dataset has no projection file";
            EXPECT_EQ(after.at("Legends/A.txt").contents, "legend A");
            EXPECT_EQ(after.at("Legends/B.txt").contents, "legend B");
            EXPECT_EQ(after.count("new/b.tif"), 1u);
            for (const auto& entry : after)
                EXPECT_TRUE(entry.first.front() != '.' && entry.first.find("/.") == std::string::npos)
                    << entry.first << ": no hidden file is left";
            continue;
        }
        EXPECT_EQ(SnapshotTree(target), before) << "contents and times, and nothing new";
        EXPECT_EQ(Project().GetLegendsDirectory().string(), scratch + "/Legends");
        EXPECT_EQ(Project().GetFileName(), original);
        EXPECT_EQ(Controller().GetExternalFileNames().at("MapA").GetFileName(0).GetNative(), scratch + "/maps/a.asc");
        if (c.end != End::SaveThrows)
        {
            EXPECT_EQ(exportView.dialogs, 2);
            ASSERT_FALSE(boxes.boxes.empty());
            EXPECT_TRUE(exportView.errors.size() + boxes.boxes.size() >= 2) << "the question, then why it failed";
        }
    }
    EXPECT_EQ(SnapshotTree(scratch + "/maps"), projectBefore) << "the open project's maps are untouched";
}

} // namespace HxSimulationControlTests
