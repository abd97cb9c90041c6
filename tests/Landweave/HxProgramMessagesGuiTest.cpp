// The desktop on generated land-system projects shows the lines of the allocation program in the
// progress details among the progress lines, as the headless runner prints them, each once in an
// action; the status bar follows the program's lines while an action runs, its gauge across the whole
// run; and the run-complete message tells how often the program warned in making the maps the run
// ends with, also when an earlier action made them.

#include "GeneratedProjectTestSupport.h"

#include "HxSimulationControl.h"
#include "HxSimulationProgressDlg.h"

#include "LandweaveLib/HxRedirect.h"
#include "LandweaveSDK/HxCallback.h"
#include "LandweaveSDK/HxModelController.h"

#include <wx/statusbr.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace HxProgramMessagesGuiTests
{

namespace fs = std::filesystem;
using namespace HostTest;

namespace
{
const char* const Complete =
    "Model run complete; model results are stored in the project's working directory.";

std::string WarnedSentence(const std::string& often)
{
    return " The allocation program warned " + often +
           " (demand not met); see Simulation > Progress details.";
}

/// The lines of `text` that start with a stamp "hh:mm:ss" and a tab, without the stamp and tab and
/// without a CR at their end.
std::vector<std::string> StampedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() < 9 || line[2] != ':' || line[5] != ':' || line[8] != '\t')
            continue;
        bool digits = true;
        for (std::size_t i : {0, 1, 3, 4, 6, 7})
            digits = digits && std::isdigit(static_cast<unsigned char>(line[i])) != 0;
        if (digits)
            lines.push_back(line.substr(9));
    }
    return lines;
}

/// `lines` from the first that is `first` on; none when there is no such line.
std::vector<std::string> From(const std::vector<std::string>& lines, const std::string& first)
{
    const auto at = std::find(lines.begin(), lines.end(), first);
    return std::vector<std::string>(at, lines.end());
}

class ProgramMessagesTest : public DesktopGeneratedProjectTest
{
protected:
    ~ProgramMessagesTest() override
    {
        for (sigc::connection& hook : hooks)
            hook.disconnect();
        if (host && host->GetFrame() != nullptr)
            CloseWithoutSaving();
    }

    std::string StatusText() { return Frame().GetStatusBar()->GetStatusText(0).ToStdString(wxConvUTF8); }

    HxModelController& Controller() { return host->GetProject()->GetModelController(); }

    /// At the end of the step pass of `year`, on the simulation worker, tells `lines` through the
    /// message function as the land-system block tells its program's, for every action from now on.
    void TellAtPass(int year, std::vector<std::pair<std::string, std::string>> lines)
    {
        hooks.push_back(Controller().m_StepDone.connect(
            [year, lines](boost::posix_time::ptime time, HxModelController::ComputationPhase phase)
            {
                if (phase != HxModelController::EStep || time != Year(year))
                    return;
                for (const auto& [source, line] : lines)
                    LandweaveSDK::HxCallback::ReportMessage(source, line);
            }));
    }

    /// The lines of the progress details that begin with `start`.
    int DetailLines(const std::string& start)
    {
        const std::vector<std::string> lines = StampedLines(Frame().GetProgressBox().GetDetailsText());
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& line) { return line.rfind(start, 0) == 0; }));
    }

    void ForgetTelling()
    {
        for (sigc::connection& hook : hooks)
            hook.disconnect();
        hooks.clear();
    }

    std::vector<sigc::connection> hooks;
};

/// Runs landweave-run on `project` to its end; answers its error output.
std::string RunHeadless(const std::string& project)
{
    LandweaveLib::HxRedirect child(true);
    if (child.StartChildProcess(BuiltFile("landweave-run"), {project},
                                fs::path(project).parent_path().string()) == 0)
        return "landweave-run did not start";
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (child.IsChildRunning() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(0u, child.GetExitCode()) << child.GetStdErrOutput();
    return child.GetStdErrOutput();
}
} // namespace

TEST_F(ProgramMessagesTest, AWarningRunShowsTheProgramsLinesAsTheHeadlessRunnerDoesAndSaysHowOftenItWarned)
{
    const std::string project = Generate("unmet", 3);
    const std::string headless = Generate("unmet-headless", 3);
    ASSERT_NO_FATAL_FAILURE(Open(project));
    const std::string before = StatusText();

    Act(HxSimulationControl::Run);
    ASSERT_EQ(Year(2014), Engine().GetSimulationTime());

    // The details hold the run's progress and program lines in the order the headless runner prints
    // them for the same run, each line stamped and shaped as there.
    const std::string first = "Computing variables for 2011-Jan-01 00:00:00";
    const std::vector<std::string> shown = StampedLines(Frame().GetProgressBox().GetDetailsText());
    const std::vector<std::string> printed = From(StampedLines(RunHeadless(headless)), first);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed, From(shown, first));
    int warnings = 0;
    for (int year = 1; year <= 4; ++year)
    {
        const std::string line = "Parcelia: Year " + std::to_string(2010 + year) + " (" +
                                 std::to_string(year) + " of 4): warning: demand not met after ";
        const bool there = std::any_of(shown.begin(), shown.end(),
                                       [&](const std::string& each) { return each.rfind(line, 0) == 0; });
        EXPECT_TRUE(there) << line;
        warnings += there ? 1 : 0;
    }
    ASSERT_EQ(4, warnings);

    // Four years whose demand was not met: the run-complete message says so, once.
    EXPECT_EQ(std::vector<std::string>{Complete + WarnedSentence("4 times")}, Texts());
    // The status bar shows what it showed before the run, and no gauge.
    EXPECT_EQ(before, StatusText());
    EXPECT_EQ(std::make_pair(0, 0), Frame().GetShownProgress());

    // The same project run again from its start: its passes keep the maps of the first run. However
    // often they tell that run's lines again, the message names each of its four warnings once when
    // the details hold them, and none when they do not.
    boxes.boxes.clear();
    Act(HxSimulationControl::Reset);
    Act(HxSimulationControl::Run);
    const std::vector<std::string> again = StampedLines(Frame().GetProgressBox().GetDetailsText());
    EXPECT_NE(std::find(again.begin(), again.end(),
                        "Parcelia: the inputs are those of the last run: its maps are kept"),
              again.end());
    int toldAgain = 0;
    for (const std::string& line : again)
        toldAgain += LandweaveSDK::HxCallback::IsWarning(line) ? 1 : 0;
    const std::vector<std::string> expected = {toldAgain == 0 ? std::string(Complete)
                                                              : Complete + WarnedSentence("4 times")};
    EXPECT_EQ(expected, Texts());
}

TEST_F(ProgramMessagesTest, TheStatusBarFollowsTheProgramsLinesAndEachActionCountsItsOwnWarnings)
{
    ASSERT_NO_FATAL_FAILURE(Open(Generate("met", 1)));
    const std::string before = StatusText();
    const std::string kept = LandweaveSDK::HxCallback::KeptRunSource("Parcelia");
    const std::string unmet = "Year 2013 (3 of 20): warning: demand not met after 155 iterations";

    // A run of four passes whose first runs the program, which computes the run's four years at once:
    // its last line, "(4 of 4)", takes the status bar's gauge to the run's end. The second pass,
    // which keeps the maps, tells a line of the program that lies behind and waits until the window
    // thread shows it and the first pass: the status bar's text is that line, and neither it nor the
    // pass takes the gauge back.
    const auto gauge = [&]
    {
        return StatusText() + " " + std::to_string(Frame().GetShownProgress().first) + "/" +
               std::to_string(Frame().GetShownProgress().second);
    };
    std::atomic<bool> seen{false};
    std::atomic<bool> passShown{false};
    hooks.push_back(Controller().m_StepDone.connect(
        [&](boost::posix_time::ptime time, HxModelController::ComputationPhase phase)
        {
            if (phase != HxModelController::EStep || (time != Year(2011) && time != Year(2012)))
                return;
            if (time == Year(2012))
                LandweaveSDK::HxCallback::ReportMessage("Parcelia", unmet);
            std::atomic<bool>& until = time == Year(2011) ? seen : passShown;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!until && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }));
    Command(HxSimulationControl::Run);
    std::string last;
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            last = gauge();
            seen = StatusText().rfind("Parcelia: Year 2014 (4 of 4): ", 0) == 0 &&
                   Frame().GetShownProgress() == std::make_pair(16, 16);
            return seen || Ended();
        },
        120))
        << last;
    EXPECT_TRUE(seen) << last;
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            last = gauge();
            return (StatusText() == "Parcelia: " + unmet && Frame().GetRunProgress().GetPassesDone() >= 1) ||
                   Ended();
        },
        120))
        << last;
    Settle();
    EXPECT_EQ(std::make_pair(16, 16), Frame().GetShownProgress()) << "after the first pass: " << gauge();
    passShown = true;
    ASSERT_TRUE(PumpUntil([&] { return Ended(); }, 300));
    Settle();
    ForgetTelling();
    EXPECT_EQ(before, StatusText());
    EXPECT_EQ(std::vector<std::string>{Complete + WarnedSentence("once")}, Texts());

    // A step tells its lines in the status bar as well, with the gauge at the program's share of it;
    // the lines of a kept run, told at once, move the gauge no further. Afterwards the status bar
    // shows what it showed before.
    Act(HxSimulationControl::Reset);
    seen = false;
    hooks.push_back(Controller().m_StepDone.connect(
        [&](boost::posix_time::ptime time, HxModelController::ComputationPhase phase)
        {
            if (phase != HxModelController::EStep || time != Year(2011))
                return;
            LandweaveSDK::HxCallback::ReportMessage("Parcelia", "Year 2011 (1 of 4): demand met after 3 iterations");
            LandweaveSDK::HxCallback::ReportMessage(kept, "Year 2014 (4 of 4): demand met after 3 iterations");
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!seen && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }));
    Command(HxSimulationControl::Step);
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            seen = StatusText() == kept + ": Year 2014 (4 of 4): demand met after 3 iterations" &&
                   Frame().GetShownProgress() == std::make_pair(1, 4);
            return seen || Ended();
        },
        120))
        << gauge();
    EXPECT_TRUE(seen) << gauge();
    ASSERT_TRUE(PumpUntil([&] { return Ended(); }, 300));
    Settle();
    ForgetTelling();
    EXPECT_EQ(before, StatusText());
    EXPECT_EQ(std::make_pair(0, 0), Frame().GetShownProgress());

    // Each action counts its own warnings: a run to a pause warns, the run on to the end does not.
    boxes.boxes.clear();
    Act(HxSimulationControl::Reset);
    Frame().GetSimulationControl().GetPauseWatcher().SetPauseTimes({Year(2012)});
    TellAtPass(2011, {{"Parcelia", unmet}});
    Act(HxSimulationControl::Run);
    ForgetTelling();
    ASSERT_EQ(Year(2012), Engine().GetSimulationTime());
    Frame().GetSimulationControl().GetPauseWatcher().SetPauseTimes({});
    Act(HxSimulationControl::Run);
    EXPECT_EQ(std::vector<std::string>{Complete}, Texts()) << "a run after a run that warned";

    // A run whose passes tell the lines of the run whose maps they keep counts each warning once, the
    // kept run's as well.
    boxes.boxes.clear();
    Act(HxSimulationControl::Reset);
    TellAtPass(2011, {{"Parcelia", unmet}, {"Parcelia", "Year 2014 (4 of 20): warning: demand not met"}});
    TellAtPass(2012, {{kept, unmet}, {kept, "Year 2014 (4 of 20): warning: demand not met"}});
    TellAtPass(2013, {{kept, unmet}, {kept, "Year 2015 (5 of 20): warning: demand not met"}});
    Act(HxSimulationControl::Run);
    ForgetTelling();
    EXPECT_EQ(std::vector<std::string>{Complete + WarnedSentence("3 times")}, Texts());

    // A run that the user stops after its first pass shows no message; the run after a reset counts
    // the warnings of its own passes only.
    boxes.boxes.clear();
    Act(HxSimulationControl::Reset);
    TellAtPass(2011, {{"Parcelia", unmet}});
    EXPECT_TRUE(RunStoppedAfterItsFirstPass());
    ForgetTelling();
    EXPECT_LT(Engine().GetSimulationTime(), Year(2014));
    EXPECT_EQ(std::vector<std::string>{}, Texts()) << "a run stopped by the user";
    EXPECT_EQ(before, StatusText());
    Act(HxSimulationControl::Reset);
    TellAtPass(2013, {{"Parcelia", "Year 2013 (3 of 4): warning: demand not met"}});
    Act(HxSimulationControl::Run);
    ForgetTelling();
    EXPECT_EQ(std::vector<std::string>{Complete + WarnedSentence("once")}, Texts());
}

TEST_F(ProgramMessagesTest, ARunThatGoesOnWhereAnEarlierActionRanTheProgramTellsItsWarningsOnce)
{
    ASSERT_NO_FATAL_FAILURE(Open(Generate("goes-on", 3)));
    const std::string keptMaps = "Parcelia: the inputs are those of the last run: its maps are kept";
    const std::string told = "Parcelia: Year ";
    const std::string toldAgain = "Parcelia (last run): Year ";
    const std::vector<std::string> warned4 = {Complete + WarnedSentence("4 times")};

    // Step, then Run: the step runs the program, which warns of its four years; the run keeps its maps
    // and tells its lines once again, as the last run's, and its message names the four warnings.
    Act(HxSimulationControl::Step);
    ASSERT_EQ(Year(2011), Engine().GetSimulationTime());
    EXPECT_EQ(4, DetailLines(told + "20"));
    EXPECT_EQ(0, DetailLines(toldAgain));
    Act(HxSimulationControl::Run);
    ASSERT_EQ(Year(2014), Engine().GetSimulationTime());
    EXPECT_EQ(0, DetailLines(told)) << "step then run";
    EXPECT_EQ(1, DetailLines(keptMaps)) << "step then run";
    EXPECT_EQ(4, DetailLines(toldAgain + "20")) << "step then run";
    EXPECT_EQ(warned4, Texts()) << "step then run";

    // An edit at the start time, then Run: the program runs while the start time is computed again,
    // and its lines are told once, as it writes them; the steps after it keep the maps silently.
    Act(HxSimulationControl::Reset);
    boxes.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(ScaleDemand(1.25));
    Act(HxSimulationControl::Run);
    ASSERT_EQ(Year(2014), Engine().GetSimulationTime());
    EXPECT_EQ(4, DetailLines(told + "20")) << "edit then run";
    EXPECT_EQ(0, DetailLines(keptMaps)) << "edit then run";
    EXPECT_EQ(0, DetailLines(toldAgain)) << "edit then run";
    EXPECT_EQ(warned4, Texts()) << "edit then run";

    // A run to a pause that runs the program (after an edit), then Run on to the end.
    Act(HxSimulationControl::Reset);
    boxes.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(ScaleDemand(1.25));
    Frame().GetSimulationControl().GetPauseWatcher().SetPauseTimes({Year(2012)});
    Act(HxSimulationControl::Run);
    ASSERT_EQ(Year(2012), Engine().GetSimulationTime());
    EXPECT_EQ(4, DetailLines(told + "20")) << "run to a pause";
    Frame().GetSimulationControl().GetPauseWatcher().SetPauseTimes({});
    Act(HxSimulationControl::Run);
    ASSERT_EQ(Year(2014), Engine().GetSimulationTime());
    EXPECT_EQ(1, DetailLines(keptMaps)) << "pause then run";
    EXPECT_EQ(4, DetailLines(toldAgain + "20")) << "pause then run";
    EXPECT_EQ(warned4, Texts()) << "pause then run";

    // An update after an edit at the pause runs the program; the run on to the end names its warnings.
    Act(HxSimulationControl::Reset);
    boxes.boxes.clear();
    Frame().GetSimulationControl().GetPauseWatcher().SetPauseTimes({Year(2012)});
    Act(HxSimulationControl::Run);
    ASSERT_EQ(Year(2012), Engine().GetSimulationTime());
    Frame().GetSimulationControl().GetPauseWatcher().SetPauseTimes({});
    ASSERT_NO_FATAL_FAILURE(ScaleDemand(1.25));
    Act(HxSimulationControl::Update);
    EXPECT_EQ(4, DetailLines(told + "20")) << "update after an edit";
    Act(HxSimulationControl::Run);
    ASSERT_EQ(Year(2014), Engine().GetSimulationTime());
    EXPECT_EQ(1, DetailLines(keptMaps)) << "update then run";
    EXPECT_EQ(4, DetailLines(toldAgain + "20")) << "update then run";
    EXPECT_EQ(warned4, Texts()) << "update then run";
}

} // namespace HxProgramMessagesGuiTests
