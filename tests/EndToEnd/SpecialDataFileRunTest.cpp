// The headless runner on a copy of the land-system sample whose land-system map is a FIFO: the run
// fails at once with a message naming the map, instead of waiting in an open for a writer that
// never comes.

#include "LandweaveLib/HxRedirect.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace SpecialDataFileRunTests
{

namespace fs = std::filesystem;

namespace
{

const fs::path Runner = fs::path(LANDWEAVE_BIN_DIR) / "landweave-run";
const fs::path CommittedSample = fs::path(LANDWEAVE_SAMPLES_DIR) / "land-systems";

TEST(SpecialDataFileRunTest, AFifoAsTheLandSystemMapFailsTheRunNamingIt)
{
    LandweaveTest::TempDir folder;
    const fs::path sample = fs::path(folder.Path().string()) / "land-systems";
    fs::copy(CommittedSample, sample, fs::copy_options::recursive);
    fs::remove_all(sample / "work");
    const fs::path map = sample / "maps" / "landsystems.asc";
    fs::remove(map);
    ASSERT_EQ(0, ::mkfifo(map.c_str(), 0600));

    LandweaveLib::HxRedirect child(true);
    ASSERT_NE(0, child.StartChildProcess(Runner.string(), {(sample / "land-systems.weaveproj").string()},
                                         sample.string()));
    // A runner that waits on the FIFO is ended, so that the case fails instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (child.IsChildRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool hung = child.IsChildRunning();
    if (hung)
        child.TerminateChildProcess();
    const std::string err = child.GetStdErrOutput();
    ASSERT_FALSE(hung) << "landweave-run still waits after two minutes:\n" << err;
    EXPECT_EQ(1u, child.GetExitCode()) << err;
    EXPECT_NE(std::string::npos, err.find(map.string())) << err;
}

} // namespace

} // namespace SpecialDataFileRunTests
