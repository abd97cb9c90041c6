// Every load of an HDF5 array runs the reader program: a reader that crashes, is killed, stays silent,
// fails or answers malformed makes a failed load that names the file and keeps the array, and a file
// that crashes the HDF5 library itself is one such case, no longer the end of the caller.
#include "HxHdfReader.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxHdfFile.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace HxHdfReaderTests
{

namespace fs = boost::filesystem;
namespace HdfReader = LandweaveLib::IO::HdfReader;
using LandweaveLib::File::HxFileName;
using LandweaveLib::IO::HxHdfFile4D;
using LandweaveLib::IO::HxHdfFile5D;
using LandweaveLib::IO::HxHdfFileBase;
using LandweaveTest::DebugOutputCapture;
using LandweaveTest::TempDir;

namespace
{
// Path of the program that the table test puts in place of the usual reader. The files given to it
// hold just a case's name as text, not HDF5 data.
const std::string StandIn = LANDWEAVE_HDF_READER_STAND_IN;

// Puts reader settings in place while it lives.
class ReaderSettings
{
public:
    // Configure puts the new settings in place and returns the ones they replace, so one call both
    // switches and saves. Loads take no settings argument and use whatever is configured at the
    // time. Nested objects must therefore end in reverse order, as scopes do.
    explicit ReaderSettings(const HdfReader::HxSettings& settings) : m_Former(HdfReader::Configure(settings))
    {
    }
    ~ReaderSettings() { HdfReader::Configure(m_Former); }
    // A copy would put the former settings back a second time, perhaps over newer ones.
    ReaderSettings(const ReaderSettings&) = delete;
    ReaderSettings& operator=(const ReaderSettings&) = delete;

private:
    HdfReader::HxSettings m_Former;
};

// The lines that report a failed read of `file`, with `reason` in each.
std::size_t Reports(const std::vector<std::string>& lines, const std::string& file, const std::string& reason)
{
    const std::string start = "Cannot read the HDF5 file " + file + ": ";
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(),
                                                  [&](const std::string& line) {
                                                      // rfind with position 0 matches only at the start of
                                                      // the line, so it is a prefix test. The reason may
                                                      // stand anywhere in the line.
                                                      return line.rfind(start, 0) == 0 &&
                                                             line.find(reason) != std::string::npos;
                                                  }));
}

// Its shape, 1x1x1x3, and its values differ from the 1x1x1x2 arrays {7, 8} in the files that load,
// so a partly replaced array shows up in the comparison.
const HxHdfFile4D::Array Former{{{{1.5, 2.5, 3.5}}}};
} // namespace

TEST(HxHdfReader, AFileThatCrashesTheHdfLibraryFailsTheLoadNamingItAndKeepingTheArray)
{
    TempDir dir;
    const std::string damaged = dir.File("damaged parameters.h5");
    LandweaveTest::CopyFile(fs::path(LANDWEAVE_TEST_DATA_DIR) / "hdf" / "dataset-header-past-end.h5",
                            damaged);
    const std::string good = dir.File("good.h5");
    HxHdfFile4D stored(HxHdfFile4D::Array{{{{7, 8}}}});
    stored.SetFileName(HxFileName(good));
    ASSERT_TRUE(stored.Store());

    // Capture starts after the good file is stored, so the lines counted below come from the reads
    // alone.
    DebugOutputCapture capture;
    HxHdfFile4D four(Former);
    four.SetFileName(HxFileName(damaged));
    EXPECT_FALSE(four.Load("data"));
    EXPECT_EQ(Former, four.Get());
    HxHdfFile5D five(HxHdfFile5D::Array{{{{{1.0}}}}});
    const HxHdfFile5D before5 = five;
    five.SetFileName(HxFileName(damaged));
    EXPECT_FALSE(five.Load("data"));
    EXPECT_EQ(before5.Get(), five.Get());
    EXPECT_EQ(-1, HxHdfFileBase::GetNDimensions(fs::path(damaged)));
    // One report for each failed read: the 4D load, the 5D load and the dimension query. The
    // matched text stops before the kind of ending, so a signal and an exit code both count.
    EXPECT_EQ(3u, Reports(capture.Lines(), damaged, "its reader ended with "));

    // The next file loads as ever.
    four.SetFileName(HxFileName(good));
    ASSERT_TRUE(four.Load("data"));
    EXPECT_EQ(stored.Get(), four.Get());
    EXPECT_EQ(4, HxHdfFileBase::GetNDimensions(fs::path(good)));
}

TEST(HxHdfReader, AReaderThatFailsOrAnswersMalformedFailsTheLoadKeepingTheArray)
{
    TempDir dir;
    const std::string malformed = "incomplete or malformed";
    const struct
    {
        const char* answer;
        const char* reason; // null: the load succeeds
        // The load and the dimension query each run the reader, and they can end differently. A
        // reason beside rank 4 means that only the load fails, as with "truncated"; a reason
        // beside -1 means that both fail.
        int rank;           // from GetNDimensions
    } cases[] = {
        {"valid", nullptr, 4},
        {"killed", "its reader ended with signal 9", -1},
        {"exit", "its reader ended with exit code 3", -1},
        {"truncated", malformed.c_str(), 4},
        {"long", malformed.c_str(), -1},
        {"magic", malformed.c_str(), -1},
        {"status", malformed.c_str(), 4},
        {"rank", malformed.c_str(), 4},
        {"huge", malformed.c_str(), 4},
        {"silent", "its reader gave no answer for 300 ms and was stopped", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        // Generous for a stand-in that answers, even when sanitizers make its start slow.
        const bool silent = std::string(c.answer) == "silent";
        // Both durations convert to milliseconds, the common type of the two. The 300 ms of the
        // silent case must agree with the number in its expected reason. The former settings
        // return at the end of each round.
        ReaderSettings settings(
            {StandIn, silent ? std::chrono::milliseconds(300) : std::chrono::seconds(30)});
        const std::string file = dir.File(std::string(c.answer) + ".h5");
        // The case's name is the whole content of the file, and the file is named after it too.
        LandweaveTest::WriteTextFile(file, c.answer);
        DebugOutputCapture capture;
        HxHdfFile4D array(Former);
        array.SetFileName(HxFileName(file));
        EXPECT_EQ(c.reason == nullptr, array.Load("data"));
        const HxHdfFile4D::Array expected = c.reason == nullptr ? HxHdfFile4D::Array{{{{7, 8}}}} : Former;
        EXPECT_EQ(expected, array.Get());
        EXPECT_EQ(c.rank, HxHdfFileBase::GetNDimensions(fs::path(file)));
        // A case with a reason gives one report from the load, and a second one if the dimension
        // query fails as well: "killed" gives 2, "huge" gives 1. The valid case must print nothing
        // at all.
        if (c.reason == nullptr)
            EXPECT_TRUE(capture.Lines().empty());
        else
            EXPECT_EQ(c.rank < 0 ? 2u : 1u, Reports(capture.Lines(), file, c.reason));
    }
}

// A reader that cannot run fails every load alike: the user is told, with the reader's name and
// the system's reason.
TEST(HxHdfReader, AReaderThatCannotBeStartedFailsTheLoadNamingTheFileAndTheReader)
{
    TempDir dir;
    const std::string file = dir.File("a.h5");
    HxHdfFile4D array(Former);
    array.SetFileName(HxFileName(file));
    // Stored before any reader settings are changed, and readable as such, so the failures below
    // can come only from the reader.
    ASSERT_TRUE(array.Store());

    const std::string notExecutable = dir.File("not-executable");
    LandweaveTest::WriteTextFile(notExecutable, "#!/bin/sh\n");
    // Leaves no execute bit for owner, group or others.
    fs::permissions(notExecutable, fs::owner_read | fs::owner_write);
    const struct
    {
        std::string reader;
        std::string reason;
    } cases[] = {
        {dir.File("no-such-reader"), "No such file or directory"},
        // Root may run any file with an execute bit, but not one without.
        {notExecutable, "Permission denied"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reader);
        ReaderSettings settings({c.reader, std::chrono::seconds(10)});
        DebugOutputCapture capture;
        LandweaveTest::ScriptedMessageBoxes boxes;
        // The array holds the same values as the file. Emptied first, it would show a load that
        // filled it in spite of the failure.
        array.Get().clear();
        EXPECT_FALSE(array.Load("data"));
        EXPECT_TRUE(array.Get().empty());
        EXPECT_EQ(-1, HxHdfFileBase::GetNDimensions(fs::path(file)));
        const std::string reason = "its reader " + c.reader + " cannot be started: " + c.reason;
        EXPECT_EQ(2u, Reports(capture.Lines(), file, reason));
        // The load and the dimension query show one box each. The box puts the file name in quotes
        // and ends with a full stop, unlike the debug line, so the two texts are built separately
        // here.
        ASSERT_EQ(2u, boxes.boxes.size());
        for (const auto& box : boxes.boxes)
            EXPECT_EQ("Cannot read the HDF5 file '" + file + "': " + reason + ".", box.text);
    }
}

TEST(HxHdfReader, ThreadsLoadAtTheSameTime)
{
    TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i)
    {
        // Each thread gets a file of its own whose first value is its index, so an answer
        // delivered to the wrong thread is noticed: thread 2 accepts only {2, 0.5}.
        files.push_back(dir.File("t" + std::to_string(i) + ".h5"));
        HxHdfFile4D array(HxHdfFile4D::Array{{{{double(i), 0.5}}}});
        array.SetFileName(HxFileName(files.back()));
        ASSERT_TRUE(array.Store());
    }
    // Threads count their failures here and the test's thread checks the sum once, after the
    // joins.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it. The files and the
    // counter are captured by reference and outlive the threads, which are joined below.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(
            [&, i]
            {
                // Four threads with five rounds of two reads each make 40 reader runs, many of
                // them overlapping.
                for (int round = 0; round < 5; ++round)
                {
                    HxHdfFile4D array{HxFileName(files[i])};
                    const HxHdfFile4D::Array expected{{{{double(i), 0.5}}}};
                    if (!array.Load("data") || array.Get() != expected ||
                        HxHdfFileBase::GetNDimensions(fs::path(files[i])) != 4)
                        ++wrong;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, wrong);
}

} // namespace HxHdfReaderTests
