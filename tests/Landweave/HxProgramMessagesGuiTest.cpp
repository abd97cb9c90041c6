// The desktop on generated land-system projects shows the lines of the allocation program in the
// progress details among the progress lines, as the headless runner prints them; the status bar
// follows the program's lines while an action runs; and the run-complete message tells how often the
// program warned during the run that ended.

#include "DesktopSampleTestSupport.h"

#include "HxSimulationControl.h"
#include "HxSimulationProgressDlg.h"

#include "LandSystemsSample.h"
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

class ProgramMessagesTest : public DesktopSampleTest
{
protected:
    ProgramMessagesTest()
    {
        WriteProfile(folders, "Landweave",
                     "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n");
    }

    ~ProgramMessagesTest() override
    {
        for (sigc::connection& hook : hooks)
            hook.disconnect();
        if (host && host->GetFrame() != nullptr)
        {
            boxes.Answer(LandweaveLib::UI::IDNO);
            Frame().Close();
            Settle();
        }
    }

    /// A small generated land-system project (2010 to 2014) in the scratch folder under `name`, its
    /// demand multiplied by `demandScale`; answers its project file.
    std::string Generate(const std::string& name, int demandScale)
    {
        LandSystemsSample::Options options;
        options.rows = 36;
        options.cols = 40;
        options.years = 4;
        options.demandScale = demandScale;
        const fs::path folder = fs::path(folders.Scratch()) / name;
        LandSystemsSample::Write(options, folder);
        return (folder / LandSystemsSample::ProjectFileName).string();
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

    // A run of four passes whose second tells a line of its program and waits until the window thread
    // shows it: the status bar's text is the line, the gauge stands at 3/20 of the second pass.
    std::atomic<bool> seen{false};
    hooks.push_back(Controller().m_StepDone.connect(
        [&](boost::posix_time::ptime time, HxModelController::ComputationPhase phase)
        {
            if (phase != HxModelController::EStep || time != Year(2012))
                return;
            LandweaveSDK::HxCallback::ReportMessage("Parcelia", unmet);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!seen && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }));
    Command(HxSimulationControl::Run);
    std::string last;
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            last = StatusText() + " " + std::to_string(Frame().GetShownProgress().first) + "/" +
                   std::to_string(Frame().GetShownProgress().second);
            seen =
                StatusText() == "Parcelia: " + unmet && Frame().GetShownProgress() == std::make_pair(23, 80);
            return seen || Ended();
        },
        120))
        << last;
    EXPECT_TRUE(seen) << last;
    ASSERT_TRUE(PumpUntil([&] { return Ended(); }, 300));
    Settle();
    ForgetTelling();
    EXPECT_EQ(before, StatusText());
    EXPECT_EQ(std::vector<std::string>{Complete + WarnedSentence("once")}, Texts());

    // A step tells its lines in the status bar as well, with the gauge at the program's share of it;
    // afterwards the status bar shows what it showed before.
    Act(HxSimulationControl::Reset);
    seen = false;
    hooks.push_back(Controller().m_StepDone.connect(
        [&](boost::posix_time::ptime time, HxModelController::ComputationPhase phase)
        {
            if (phase != HxModelController::EStep || time != Year(2011))
                return;
            LandweaveSDK::HxCallback::ReportMessage(kept,
                                                    "Year 2011 (1 of 4): demand met after 3 iterations");
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!seen && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }));
    Command(HxSimulationControl::Step);
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            seen = StatusText() == kept + ": Year 2011 (1 of 4): demand met after 3 iterations" &&
                   Frame().GetShownProgress() == std::make_pair(1, 4);
            return seen || Ended();
        },
        120))
        << StatusText();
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

} // namespace HxProgramMessagesGuiTests
