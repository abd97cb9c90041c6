// The desktop under a program that writes a million lines in a run of a generated land-system project,
// beside the allocation program: the progress details hold the first and the last lines of the run
// with one line that says how many were left out, the status bar shows the program's latest line,
// the run-complete message still counts the allocation program's warnings, the process's memory
// stays within tens of MB of a run without the lines, and the run ends in seconds, not in the
// minutes that a message for every line took.

#include "GeneratedProjectTestSupport.h"
#include "ProgressLinesTestSupport.h"

#include "HxProgressLines.h"
#include "HxSimulationControl.h"
#include "HxSimulationProgressDlg.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveSDK/HxCommandLineModelWrapperBlock.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"

#include <wx/statusbr.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace HxProgramFloodGuiTests
{

namespace fs = std::filesystem;
using namespace HostTest;

namespace
{
constexpr long FloodLines = 1000000;

/// A block whose first computation runs the stand-in program, which writes the lines "Year line 1"
/// to "Year line <lines>" to its standard output; later computations run nothing.
class FloodingProgramBlock : public HxCommandLineModelWrapperBlock<HxElementaryModelBlock>
{
public:
    FloodingProgramBlock(const std::string& id, const std::string& folder, long lines)
        : HxCommandLineModelWrapperBlock<HxElementaryModelBlock>(id), m_Lines(lines)
    {
        m_WorkingDirectory.GetValue() = LandweaveLib::File::HxFileName(folder);
    }

    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "FloodingProgramBlock"; }
    const char* GetLibraryName() const override { return "HostTestModel.dll"; }
    boost::filesystem::path GetExecutablePath() const override { return LANDWEAVE_FAKE_ALLOCATION_PROGRAM; }
    std::vector<std::string> GetArguments() const override
    {
        return {"--stdout-lines=" + std::to_string(m_Lines) + ",Year line"};
    }
    void RunModel() override
    {
        if (computations++ == 0)
            HxCommandLineModelWrapperBlock<HxElementaryModelBlock>::RunModel();
    }

    std::atomic<int> computations{0};

private:
    const long m_Lines;
};

/// The process's peak resident memory so far, in MB; -1 when the system does not say.
long PeakMegabytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    return -1;
}

/// The k of a line "FakeAllocationProgram: Year line k"; 0 for any other line.
long FloodNumber(const std::string& line)
{
    static const std::string start = "FakeAllocationProgram: Year line ";
    return line.rfind(start, 0) == 0 ? std::stol(line.substr(start.size())) : 0;
}

class ProgramFloodTest : public DesktopGeneratedProjectTest
{
protected:
    ~ProgramFloodTest() override
    {
        if (host && host->GetFrame() != nullptr)
            CloseWithoutSaving();
    }

    /// Runs the project to its end; answers the seconds it took.
    double TimedRun()
    {
        const auto start = std::chrono::steady_clock::now();
        Act(HxSimulationControl::Run);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};
} // namespace

TEST_F(ProgramFloodTest, AMillionLinesOfAProgramKeepTheDetailsMemoryAndTimeOfTheRunBounded)
{
    ASSERT_NO_FATAL_FAILURE(Open(Generate("flood", 3)));
    const std::string warned = "Model run complete; model results are stored in the project's working "
                               "directory. The allocation program warned 4 times (demand not met); see "
                               "Simulation > Progress details.";

    // A run without the lines: the program warns of its four years.
    const double plainSeconds = TimedRun();
    ASSERT_EQ(Year(2014), Engine().GetSimulationTime());
    EXPECT_EQ(std::vector<std::string>{warned}, Texts());
    const std::string statusBefore = Frame().GetStatusBar()->GetStatusText(0).ToStdString(wxConvUTF8);

    // The same run after an edit, so that the allocation program runs again, with a block whose
    // program writes a million lines.
    Act(HxSimulationControl::Reset);
    boxes.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(ScaleDemand(1.25));
    const std::string work = folders.Scratch() + "/flooding";
    fs::create_directories(work);
    auto* flooding = new FloodingProgramBlock("Flooding", work, FloodLines);
    host->GetProject()->GetModelController().AddModelBlock(*flooding);
    host->GetProject()->GetModelController().ConnectModel();
    const long peakBefore = PeakMegabytes();
    const double floodSeconds = TimedRun();
    const long peakAfter = PeakMegabytes();
    RecordProperty("plain_run_seconds", std::to_string(plainSeconds));
    RecordProperty("flooded_run_seconds", std::to_string(floodSeconds));
    RecordProperty("peak_mb_growth", std::to_string(peakAfter - peakBefore));
    ASSERT_EQ(Year(2014), Engine().GetSimulationTime());
    ASSERT_GE(flooding->computations.load(), 1);

    // The allocation program's warnings are counted as in the run without the lines.
    EXPECT_EQ(std::vector<std::string>{warned}, Texts());
    // The status bar shows what it showed before the run.
    EXPECT_EQ(statusBefore, Frame().GetStatusBar()->GetStatusText(0).ToStdString(wxConvUTF8));

    // The details hold the first and the last lines of the run, the program's first and last lines
    // among them, and between them one line that counts exactly the lines left out: the program's
    // lines after the first ones shown and before the last ones.
    const std::vector<std::string> lines =
        ProgressLinesTest::Unstamped(Frame().GetProgressBox().GetDetailsText());
    const std::size_t bound =
        HxProgressLineQueue::DefaultHeadLines + HxProgressLineQueue::DefaultTailLines + 1;
    EXPECT_EQ(bound, lines.size());
    const auto leftOut = std::find_if(lines.begin(), lines.end(),
                                      [](const std::string& line) { return line.rfind("[", 0) == 0; });
    ASSERT_NE(lines.end(), leftOut);
    ASSERT_NE(lines.begin(), leftOut);
    ASSERT_NE(lines.end(), leftOut + 1);
    const long lastOfHead = FloodNumber(*(leftOut - 1));
    const long firstOfTail = FloodNumber(*(leftOut + 1));
    ASSERT_GT(lastOfHead, 0) << *(leftOut - 1);
    ASSERT_GT(firstOfTail, lastOfHead) << *(leftOut + 1);
    EXPECT_EQ("[" + std::to_string(firstOfTail - lastOfHead - 1) + " lines left out]", *leftOut);
    EXPECT_NE(lines.end(), std::find(lines.begin(), leftOut, "FakeAllocationProgram: Year line 1"));
    EXPECT_NE(lines.end(), std::find(leftOut, lines.end(), "FakeAllocationProgram: Year line 1000000"));
    long shown = 0;
    for (const std::string& line : lines)
        shown += FloodNumber(line) > 0 ? 1 : 0;
    EXPECT_EQ(FloodLines, shown + firstOfTail - lastOfHead - 1);
    // The allocation program's lines of its four years are there, before or after the flood.
    EXPECT_EQ(4, std::count_if(lines.begin(), lines.end(),
                               [](const std::string& line)
                               {
                                   return line.rfind("Parcelia: Year 20", 0) == 0 &&
                                          line.find(" of 4): warning: demand not met") != std::string::npos;
                               }));

#if !defined(__SANITIZE_ADDRESS__) && !defined(LANDWEAVE_SANITIZE) && !defined(LANDWEAVE_SANITIZE_THREAD)
    // The sanitizers keep freed memory aside for a while: the bound holds for the plain build.
    ASSERT_GT(peakBefore, 0);
    EXPECT_LE(peakAfter - peakBefore, 48)
        << "peak before the run " << peakBefore << " MB, after " << peakAfter << " MB";
#endif
    // A message for each line took the window thread about 11 minutes; the lines themselves take
    // seconds.
    EXPECT_LT(floodSeconds, 120.0) << "a run without the lines took " << plainSeconds << " s";
}

} // namespace HxProgramFloodGuiTests
