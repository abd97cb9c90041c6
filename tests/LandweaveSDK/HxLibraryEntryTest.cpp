/*
 * Starts the test program again as a child process with LANDWEAVE_DEBUG=1 and checks that the line
 * with the compiled flags appears exactly once on its stderr.
 */
#include "LandweaveLib/HxBuildFlags.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace HxLibraryEntryTests
{

TEST(LandweaveSDKLoad, WritesItsOwnFileNameAndFlagsOnce)
{
    // Start this very program again with the debugger output on and look for the line on stderr.
    LandweaveTest::TempDir dir;
    const std::string out = dir.File("stderr.txt");
    char self[4096] = {};
    // readlink adds no terminating zero, so one byte of the zero-filled buffer is held back.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    // With --gtest_list_tests the child only lists its tests; running them would start this one
    // again without end.
    const std::string command =
        "LANDWEAVE_DEBUG=1 '" + std::string(self) + "' --gtest_list_tests > /dev/null 2> '" + out + "'";
    ASSERT_EQ(0, std::system(command.c_str()));
    const std::string printed = LandweaveTest::ReadTextFile(out);
    const std::string expected =
        "libLandweaveSDK.so was compiled with the preprocessor definitions (flags): " +
        LandweaveLib::CompiledPreprocessorFlags() + "\n";
    const auto first = printed.find(expected);
    ASSERT_NE(std::string::npos, first) << printed;
    EXPECT_EQ(std::string::npos, printed.find("libLandweaveSDK.so was compiled", first + 1))
        << "written once";
#ifdef NDEBUG
    EXPECT_NE(std::string::npos, printed.find(" (flags): NDEBUG "));
#endif
}

} // namespace HxLibraryEntryTests
