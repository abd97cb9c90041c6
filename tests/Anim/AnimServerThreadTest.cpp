// The animated-GIF server with other threads and processes: objects on two threads at once, and a
// write that the system cuts short.

#include "Anim/AnimGifServer.h"
#include "AnimServerClient.h"
#include "BitmapFixtures.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace AnimServerThreadTests
{

using namespace AnimGif::Com;
using namespace AnimTest;

namespace
{
/// Frames different for every seed: noise over a part of the palette.
std::vector<std::string> WriteFrames(const LandweaveTest::TempDir& folder, unsigned seed, int count)
{
    std::mt19937 random(seed);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
    {
        BitmapLayout layout;
        // The width varies from 120 to 159, so frames of one set usually differ in size.
        layout.width = 120 + static_cast<int>(random() % 40);
        layout.height = 90;
        // The top value depends on the seed: seed 1 draws indices 0 to 16, seed 2 draws 0 to 17.
        for (int p = 0; p < layout.width * layout.height; ++p)
            layout.rows.push_back(static_cast<uint8_t>(random() % (16 + seed)));
        const std::vector<uint8_t> bytes = MakeBitmap(layout);
        names.push_back(folder.File("s" + std::to_string(seed) + "_" + std::to_string(i) + ".bmp"));
        // The iterator pair keeps zero bytes, where a string built from a plain char pointer would
        // end at the first one.
        LandweaveTest::WriteTextFile(names.back(), std::string(bytes.begin(), bytes.end()));
    }
    return names;
}

// The server object is local, so each call works on one of its own and callers share only the
// module. The first refused step ends the call with false.
bool MakeAnimation(const AnimServerModule& module, const std::vector<std::string>& frames, int16_t delay,
                   const std::string& output)
{
    ServerObject gif(module);
    if (!gif.get() || gif->put_DelayTime(delay) != S_OK)
        return false;
    for (const std::string& frame : frames)
        if (gif->AddBitmap(frame.c_str()) != S_OK)
            return false;
    return gif->WriteFile(output.c_str()) == S_OK;
}
} // namespace

TEST(AnimServerThreads, TwoObjectsOnTwoThreadsWriteWhatEachWritesAlone)
{
    AnimServerModule module;
    ASSERT_TRUE(module.Loaded()) << module.error;
    LandweaveTest::TempDir folder;
    const std::vector<std::string> frames[2] = {WriteFrames(folder, 1, 12), WriteFrames(folder, 2, 12)};
    // The reference files are made one after the other, with delays 100 and 200, so state leaking
    // between the objects would show in the bytes.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(MakeAnimation(module, frames[i], static_cast<int16_t>(100 * (i + 1)),
                                  folder.File("alone" + std::to_string(i) + ".gif")));
    for (int round = 0; round < 3; ++round)
    {
        // Each thread writes just its own element, and the elements are read after the joins, so
        // no lock is needed.
        bool made[2] = {false, false};
        std::thread threads[2];
        // The index is captured by value because the loop changes it while the threads run; what
        // is captured by reference outlives the joins.
        for (int i = 0; i < 2; ++i)
            threads[i] = std::thread(
                [&, i]
                {
                    made[i] = MakeAnimation(module, frames[i], static_cast<int16_t>(100 * (i + 1)),
                                            folder.File("together" + std::to_string(i) + ".gif"));
                });
        // Both joins come before the first ASSERT: a failed ASSERT returns from the test, and
        // destroying a joinable std::thread terminates the process.
        for (std::thread& thread : threads)
            thread.join();
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_TRUE(made[i]);
            EXPECT_EQ(LandweaveTest::ReadTextFile(folder.File("together" + std::to_string(i) + ".gif")),
                      LandweaveTest::ReadTextFile(folder.File("alone" + std::to_string(i) + ".gif")))
                << "object " << i << ", round " << round;
        }
    }
    // S_OK here means that no object is still counted as alive after the eight animations.
    EXPECT_EQ(module.canUnloadNow(), S_OK);
}

TEST(AnimServerThreads, AWriteCutShortByAFileSizeLimitLeavesTheOldFile)
{
    AnimServerModule module;
    ASSERT_TRUE(module.Loaded()) << module.error;
    LandweaveTest::TempDir folder;
    const std::vector<std::string> frames = WriteFrames(folder, 3, 6);
    const std::string target = folder.File("animation.gif");
    LandweaveTest::WriteTextFile(target, "the old animation");

    // The limit holds for a whole process, so a child takes it and the parent can still write
    // files.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Writing past the limit fails with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        ServerObject gif(module);
        for (const std::string& frame : frames)
            if (gif->AddBitmap(frame.c_str()) != S_OK)
                _exit(2);
        // _exit skips destructors, so the child's copy of the folder object cannot clean up files
        // that the parent checks below.
        _exit(gif->WriteFile(target.c_str()) == E_FAIL ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status has a meaning only after a normal exit; a child killed by a signal stops the
    // test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write was not reported as failed; 2: a frame was refused";
    EXPECT_EQ(LandweaveTest::ReadTextFile(target), "the old animation");
    for (const auto& entry : boost::filesystem::directory_iterator(folder.Path()))
        EXPECT_NE(entry.path().extension().string(), ".tmp") << entry.path();
}

TEST(AnimServerThreads, TheModuleExportsItsEntryPointsAlone)
{
    const std::string module = std::string(LANDWEAVE_BIN_DIR) + "/Anim.so";
    // Imported symbols are left out, and error text is merged into the output so that a failure
    // message shows it.
    FILE* pipe = popen(("nm -D --defined-only '" + module + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    const int status = pclose(pipe);
    // The shell returns 127 when it cannot find a command.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        GTEST_SKIP() << "nm is not installed: " << output;
    ASSERT_EQ(status, 0) << output;
    // Each line: address, kind, name.
    std::vector<std::string> names;
    std::istringstream lines(output);
    // The name follows the last blank: "0000000000001139 T name" gives "name". Lines without a
    // blank are dropped.
    for (std::string line; std::getline(lines, line);)
        if (const std::size_t blank = line.rfind(' '); blank != std::string::npos)
            names.push_back(line.substr(blank + 1));
    std::sort(names.begin(), names.end());
    // This list has to be in ascending order itself, since it is compared with sorted names; one
    // extra or missing export fails the test.
    const std::vector<std::string> entryPoints{kGetClassObjectByProgId, kDllCanUnloadNow, kDllGetClassObject};
    EXPECT_EQ(names, entryPoints) << output;
}

} // namespace AnimServerThreadTests
