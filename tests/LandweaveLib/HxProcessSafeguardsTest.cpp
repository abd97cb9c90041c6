/*
 * Checks the floating point error reporter, the new-handler installer, the XML parse error text
 * and the build flags line written when the library loads. The floating point cases raise real
 * processor flags, pass them to HandleFpFlags_NonInlined, then read the outcome from recorded
 * message boxes and an error counter. Flags, counter, box switch and new handler are process-wide,
 * so the fixture resets the first three around its cases and installer scopes put back the last.
 * Two cases start a second process: one because the tested handler ends it, the other to watch the
 * library load from the beginning.
 */
#include "LandweaveLib/HxBuildFlags.h"
#include "LandweaveLib/HxLandweaveDOMErrorHandler.h"
#include "LandweaveLib/HxProcessSafeguards.h"
#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

#include <unistd.h>

namespace HxProcessSafeguardsTests
{

namespace
{
// Volatile operands keep the compiler from folding the arithmetic at compile time, which would
// leave the run-time flags unset.
volatile double g_Big = 1e308;
volatile double g_Zero = 0.0;

void RaiseOverflow()
{
    // The product would be 1e309, beyond the largest double of about 1.8e308, so it becomes
    // infinity and raises overflow along with inexact.
    volatile double r = g_Big * 10.0;
    (void)r;
}

void RaiseZeroDivideAndInvalid()
{
    // A nonzero number over zero raises divide-by-zero, while zero over zero has no defined result
    // and raises invalid.
    volatile double r = 1.0 / g_Zero;
    volatile double s = g_Zero / g_Zero;
    (void)r;
    (void)s;
}

void RaiseInexactOnly()
{
    // One third has no finite binary form, so the quotient is rounded and just the inexact flag
    // goes up.
    volatile double one = 1.0, three = 3.0;
    volatile double r = one / three;
    (void)r;
}

struct FpTest : ::testing::Test
{
    void SetUp() override
    {
        // A flag left over from earlier arithmetic would otherwise appear in this case's report.
        std::feclearexcept(FE_ALL_EXCEPT);
        ClearFpErrorCount();
        SetFpErrorMsgBox(true);
    }
    void TearDown() override
    {
        // One case switches the box off, and without this reset the setting would outlast the
        // fixture.
        SetFpErrorMsgBox(true);
        ClearFpErrorCount();
    }
};
} // namespace

TEST_F(FpTest, HarmlessFlagsAreClearedWithoutReport)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    RaiseInexactOnly();
    // Proves that the flag was really up, so the zero below means it was cleared and not that it
    // was never raised.
    EXPECT_EQ(HX_FP_INEXACT, ReadFpStatus() & HX_FP_INEXACT);
    HandleFpFlags_NonInlined("f", "g");
    EXPECT_EQ(0u, ReadFpStatus());
    EXPECT_EQ(0u, GetFpErrorCount());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(FpTest, ReportsNameTheFlagsInOrder)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    RaiseZeroDivideAndInvalid();
    RaiseOverflow();
    // The flags went up as zero divide, invalid, overflow, yet the text lists overflow first: its
    // order is fixed and does not follow the order of raising. Inexact, which overflow brings
    // along, is not named.
    HandleFpFlags_NonInlined("ComputeDemand", "Region", "Demand.cpp", 42);
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Floating point errors detected within 'ComputeDemand' in 'Region',\n\tfile 'Demand.cpp', line 42\n"
              "\n\tOVERFLOW\n\tZERODIVIDE\n\tINVALID\n\nError flags cleared",
              boxes.boxes[0].text);
    EXPECT_EQ(0u, boxes.boxes[0].style);
    // The counter counts reports, not flags: three flags in one call add one.
    EXPECT_EQ(1u, GetFpErrorCount());

    // No new overflow is raised here, so OVERFLOW in this second text would mean that the first
    // report had failed to clear its flags.
    RaiseZeroDivideAndInvalid();
    HandleFpFlags_NonInlined("a", "b");
    EXPECT_EQ("Floating point errors detected within 'a' in 'b'\n\n\tZERODIVIDE\n\tINVALID\n\nError flags cleared",
              boxes.boxes.at(1).text);
    RaiseOverflow();
    // This overload takes a file and a line number, and puts each on its own line of the text.
    HandleFpFlags_NonInlined("X.cpp", 7);
    EXPECT_EQ("Floating point errors detected\nFile: X.cpp\nLine: 7\n\n\tOVERFLOW\n\nError flags cleared",
              boxes.boxes.at(2).text);
    EXPECT_EQ(3u, GetFpErrorCount());
}

TEST_F(FpTest, SwitchedOffCountsWithoutBox)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    // The switch silences the box alone; the error is still counted.
    SetFpErrorMsgBox(false);
    RaiseOverflow();
    HandleFpFlags_NonInlined("f", "g");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(1u, GetFpErrorCount());
    ClearFpErrorCount();
    EXPECT_EQ(0u, GetFpErrorCount());
}

TEST(NewHandlers, InstallerRestoresThePreviousHandler)
{
    // The runtime's handler and the library's own record of it are read separately, so both have
    // to be compared at the end.
    const std::new_handler before = std::get_new_handler();
    const HxNewHandler installedBefore = GetInstalledNewHandler();
    {
        CNewHandlerInstaller installer(&VCNewHandler);
        EXPECT_TRUE(CNewHandlerInstaller::IsSomethingInstalled());
        EXPECT_EQ(&VCNewHandler, GetInstalledNewHandler());
        EXPECT_NE(nullptr, std::get_new_handler());
        // This handler returns 0 without throwing, whereas the inner one below throws bad_alloc,
        // which tells the two apart.
        EXPECT_EQ(0, CallInstalledNewHandler(100));
        {
            // Installers nest like a stack: leaving this scope must bring back the outer handler,
            // not the one from before the test.
            CNewHandlerInstaller inner(&AnsiCPPNewHandler);
            EXPECT_THROW(CallInstalledNewHandler(1), std::bad_alloc);
        }
        EXPECT_EQ(&VCNewHandler, GetInstalledNewHandler());
    }
    EXPECT_EQ(before, std::get_new_handler());
    EXPECT_EQ(installedBefore, GetInstalledNewHandler());
}

TEST(NewHandlers, LibraryInstallsTheVerboseHandlerAtLoad)
{
    // Nothing in this test program installed a handler before the library was loaded.
    EXPECT_EQ(&LandweaveVerboseNewHandler, GetInstalledNewHandler());
    LandweaveTest::ScriptedMessageBoxes boxes;
    EXPECT_THROW(LandweaveVerboseNewHandler(10), std::bad_alloc);
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Out of memory.\nPlease close some applications and try again.", boxes.boxes[0].text);
    EXPECT_EQ("Landweave", boxes.boxes[0].caption);
    EXPECT_EQ(0x10u, boxes.boxes[0].style);
}

TEST(NewHandlers, CheckMemoryAvailablePassesForSmallSizes)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    // Compared again at the end, to show that the check leaves no handler of its own behind.
    const HxNewHandler installedBefore = GetInstalledNewHandler();
    CheckMemoryAvailable(1 << 20, "small model");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(installedBefore, GetInstalledNewHandler());
}

TEST(NewHandlers, WithExitEndsTheProcess)
{
    // The statement runs in a child process, so neither the exit nor the headless message box
    // handler reaches the other cases. The last argument is matched against the child's stderr.
    EXPECT_EXIT(
        {
            LandweaveLib::UI::HxHeadlessMessageBoxHandler headless;
            LandweaveLib::UI::SetMessageBoxHandler(&headless);
            LandweaveVerboseNewHandlerWithExit(1);
        },
        ::testing::ExitedWithCode(1), "Please, close some applications, restart and try again.");
}

TEST(DomErrorHandler, CollectsTheReportAndResets)
{
    LandweaveTest::EnsureXmlPlatform();
    LandweaveLib::IO::HxXmlFile file;
    // The attribute value 1 has no quotes, so the text is not well formed. In the third line, "<b
    // x=1/>", that 1 is the sixth character, which is the position expected below.
    const std::string text = "<r>\n<a>\n<b x=1/>\n</a></r>";
    std::string error;
    EXPECT_FALSE(file.OpenFileFromMemory(reinterpret_cast<const unsigned char*>(text.data()),
                                         static_cast<unsigned>(text.size()), &error));
    EXPECT_EQ(0u, error.find("Fatal error in file '")) << error;
    EXPECT_NE(std::string::npos, error.find("'\nat line 3, char 6\nMessage:\n")) << error;

    HxLandweaveDOMErrorHandler handler;
    EXPECT_FALSE(handler.GetSawErrors());
    EXPECT_EQ(0, handler.GetErrorCount());
    EXPECT_EQ("", handler.GetErrorMessage());
}

TEST(LibraryLoad, WritesOneBuildFlagsLine)
{
    const std::string line = LandweaveLib::BuildFlagsLine("libLandweaveLib.so");
    EXPECT_EQ(0u, line.find("libLandweaveLib.so was compiled with the preprocessor definitions (flags): "));
    EXPECT_EQ('\n', line.back());
#ifdef NDEBUG
    // The blanks on both sides make this match a whole flag and not a part of a longer name.
    EXPECT_NE(std::string::npos, line.find(" NDEBUG "));
#endif

    // Start this very program again with the debugger output on and look for the line on stderr.
    LandweaveTest::TempDir dir;
    const std::string out = dir.File("stderr.txt");
    // readlink writes no terminating zero, so the buffer starts zeroed and one byte is held back
    // for it.
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    // Listing the tests makes the child quit without running them; otherwise it would reach this
    // case again and start further children.
    const std::string command =
        "LANDWEAVE_DEBUG=1 '" + std::string(self) + "' --gtest_list_tests > /dev/null 2> '" + out + "'";
    ASSERT_EQ(0, std::system(command.c_str()));
    const std::string printed = LandweaveTest::ReadTextFile(out);
    const std::string expected = "libLandweaveLib.so was compiled with the preprocessor definitions (flags): ";
    // The second search starts one character after the first hit, so it finds only a repeated
    // line.
    const auto first = printed.find(expected);
    ASSERT_NE(std::string::npos, first) << printed;
    EXPECT_EQ(std::string::npos, printed.find(expected, first + 1)) << "written once";
    EXPECT_NE(std::string::npos, printed.find(LandweaveLib::CompiledPreprocessorFlags() + "\n"));
}

} // namespace HxProcessSafeguardsTests
