// The desktop tells the lines of the allocation program escaped in the progress details, as the
// headless runner does on the terminal: the lines of a run record in the work folder that someone
// else wrote, told again by a step that keeps the maps of that run, show their control characters
// and bytes of another encoding as values, and the details keep the lines around them.

#include "GeneratedProjectTestSupport.h"

#include "HxSimulationControl.h"
#include "HxSimulationProgressDlg.h"

#include "LandweaveLib/HxRedirect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace HxProgramLinesEscapedGuiTests
{

namespace fs = std::filesystem;
using namespace HostTest;

namespace
{
class ProgramLinesEscapedTest : public DesktopGeneratedProjectTest
{
protected:
    ProgramLinesEscapedTest()
    {
        WriteProfile(folders, "Landweave",
                     "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n");
    }

    ~ProgramLinesEscapedTest() override
    {
        if (host && host->GetFrame() != nullptr)
        {
            boxes.Answer(LandweaveLib::UI::IDNO);
            Frame().Close();
            Settle();
        }
    }
};
} // namespace

TEST_F(ProgramLinesEscapedTest, TheLinesOfARunRecordAreToldEscapedInTheProgressDetails)
{
    const fs::path project = Generate("forged");
    const fs::path folder = project.parent_path();

    // The maps and the record of a run made by the headless runner, to which lines are added.
    {
        LandweaveLib::HxRedirect child(true);
        ASSERT_NE(0,
                  child.StartChildProcess(BuiltFile("landweave-run"), {project.string()}, folder.string()));
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (child.IsChildRunning() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(0u, child.GetExitCode()) << child.GetStdErrOutput();
    }
    const fs::path record = folder / "work" / ".parcelia-run.txt";
    std::string text = LandweaveTest::ReadTextFile(record.string());
    ASSERT_NE(std::string::npos, text.find("\nmessage Year 2014 (4 of 4): ")) << text;
    text += "message \x1b]0;pwned\x07Year 2014 (4 of 4): warning: demand NOT met\rYear 2014 (4 of 4): demand "
            "met\n"
            "message nul " +
            std::string(1, '\0') + " c1 \xc2\x9b[2J latin-1 caf\xe9\n";
    LandweaveTest::WriteTextFile(record.string(), text);

    ASSERT_NO_FATAL_FAILURE(Open(project.string()));
    Act(HxSimulationControl::Run);
    ASSERT_EQ(Year(2014), Engine().GetSimulationTime());

    const std::string details = Frame().GetProgressBox().GetDetailsText();
    const std::string kept = "\tParcelia (last run): ";
    EXPECT_NE(std::string::npos,
              details.find("\tParcelia: the inputs are those of the last run: its maps are kept\n"))
        << details;
    EXPECT_NE(std::string::npos, details.find(kept + "Year 2011 (1 of 4): ")) << details;
    EXPECT_NE(
        std::string::npos,
        details.find(
            kept +
            R"(\x1b]0;pwned\x07Year 2014 (4 of 4): warning: demand NOT met\rYear 2014 (4 of 4): demand met)" +
            "\n"))
        << details;
    EXPECT_NE(std::string::npos, details.find(kept + R"(nul \x00 c1 \u009b[2J latin-1 caf\xe9)" + "\n"))
        << details;
    // The progress of the run after the lines is there as well: nothing emptied the details.
    EXPECT_NE(std::string::npos, details.find("Computing variables for 2014-Jan-01 00:00:00")) << details;
    for (const std::string raw : {"\x1b", "\x07", "\r", "\xc2\x9b"})
        EXPECT_EQ(std::string::npos, details.find(raw)) << details;
    EXPECT_EQ(std::string::npos, details.find('\0')) << details;
}

} // namespace HxProgramLinesEscapedGuiTests
