/*
 * Tests temporary files that are mapped into memory in page-sized steps, and the process-wide list
 * of memory users that can be asked to give views back. The file tests create files in a folder of
 * their own and check sizes, names and bytes through views, since the files themselves vanish from
 * the folder while still open. The user tests register recording objects and read from a shared
 * log who was asked and in what order. File counter, user list, page size and cache folder are
 * shared by the whole process, so tests compare relative numbers and undo their changes.
 */
#include "HxTiledStorageSupport.h"
#include "LandweaveLib/HxMemoryMappedTemporaryFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace HxTiledTemporaryFileTests
{

using LandweaveLib::IO::HxMemoryMappedFileUser;
using LandweaveLib::IO::HxMemoryMappedTemporaryFile;
using LandweaveTest::TiledStorageTest;

namespace
{
// Only runtime errors become text; an exception of another type passes through and fails the test.
// The fallback text matches no expected message, so a missing exception shows up as a failed
// comparison.
std::string Message(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "nothing thrown";
}

// Reads at most four hex digits and ignores what follows them, so "Hx00a3.tmp (deleted)" gives
// 163.
unsigned NameNumber(const std::string& name)
{
    unsigned number = 0;
    EXPECT_EQ(1, std::sscanf(name.c_str(), "Hx%4x.tmp", &number)) << name;
    return number;
}

std::string Name(unsigned number)
{
    char name[16];
    // The mask keeps the number at four digits: 0xFFFF + 1 becomes "Hx0000.tmp".
    std::snprintf(name, sizeof name, "Hx%04x.tmp", number & 0xFFFFu);
    return name;
}

// The first byte of the file, read through a view.
unsigned char ByteAt(HxMemoryMappedTemporaryFile& file, int64_t offset)
{
    void* base = nullptr;
    auto* byte = static_cast<unsigned char*>(file.GetView(offset, 1, base));
    EXPECT_NE(nullptr, byte);
    const unsigned char value = *byte;
    // The view is released through its base, not through the byte's address, and the value is
    // copied first because the address is invalid afterwards.
    file.ReleaseView(base);
    return value;
}
} // namespace

TEST_F(TiledStorageTest, SizesAreWholePagesAndAnEmptyFileCannotBeMapped)
{
    const struct
    {
        int64_t requested;
        int64_t size;
    } cases[] = {{1, kPage}, {kPage, kPage}, {kPage + 1, 2 * kPage}, {3 * kPage, 3 * kPage}};
    for (const auto& c : cases)
        EXPECT_EQ(c.size, HxMemoryMappedTemporaryFile(c.requested).GetSize()) << c.requested;
    // Zero bytes are not rounded up to a page, and the failed construction must leave no file
    // behind either.
    EXPECT_EQ("Cannot create memory mapped file mapping.",
              Message([] { HxMemoryMappedTemporaryFile file(0); }));
    EXPECT_TRUE(FolderIsEmpty());
}

TEST_F(TiledStorageTest, NamesFollowTheCounterAndNoFileStaysInTheFolder)
{
    HxMemoryMappedTemporaryFile first(1);
    std::vector<std::string> open = OpenFilesInFolder();
    ASSERT_EQ(1u, open.size());
    EXPECT_NE(std::string::npos, open[0].find(" (deleted)")) << open[0];
    // The counter's position depends on the files created earlier in the process, so all further
    // names are counted from this one.
    const unsigned n = NameNumber(open[0]);
    EXPECT_TRUE(FolderIsEmpty());

    // A name that exists is skipped; the next file continues the counter.
    LandweaveTest::WriteTextFile(dir.File(Name(n + 1)), "taken");
    {
        HxMemoryMappedTemporaryFile second(1);
        HxMemoryMappedTemporaryFile third(1);
        std::vector<std::string> names;
        for (const std::string& name : OpenFilesInFolder())
            names.push_back(name.substr(0, name.find(' ')));
        std::sort(names.begin(), names.end());
        // The first file is still open as n; n + 1 is taken, so the other two get n + 2 and n + 3.
        EXPECT_EQ((std::vector<std::string>{Name(n), Name(n + 2), Name(n + 3)}), names);
    }
    boost::filesystem::remove(dir.File(Name(n + 1)));

    // A missing folder uses up 1000 names.
    LandweaveLib::MapData::g_RasterMapCacheDirectory = dir.Path() / "missing";
    EXPECT_EQ("Cannot create temporary file.", Message([] { HxMemoryMappedTemporaryFile file(1); }));
    LandweaveLib::MapData::g_RasterMapCacheDirectory = dir.Path();
    HxMemoryMappedTemporaryFile after(1);
    bool found = false;
    for (const std::string& name : OpenFilesInFolder())
        found = found || name.substr(0, name.find(' ')) == Name(n + 4 + 1000);
    // The counter stood at n + 4 before the failure, whose 1000 attempts used n + 4 to n + 1003.
    EXPECT_TRUE(found);
    EXPECT_TRUE(FolderIsEmpty());
}

TEST_F(TiledStorageTest, ViewsAtUnalignedOffsetsAndCopiesSeeTheBytesWritten)
{
    HxMemoryMappedTemporaryFile file(3 * kPage);
    void* base = nullptr;
    const int64_t offset = kPage + 100;
    auto* bytes = static_cast<unsigned char*>(file.GetView(offset, 10, base));
    ASSERT_NE(nullptr, bytes);
    // The mapping starts at the page boundary below the offset, so the base lies 100 bytes before
    // the requested byte.
    EXPECT_EQ(static_cast<unsigned char*>(base) + 100, bytes);
    EXPECT_EQ(0, bytes[0]);
    bytes[0] = 0xAB;
    bytes[9] = 0xCD;

    // A second view of the same bytes, and a copy made while the view is still mapped.
    EXPECT_EQ(0xAB, ByteAt(file, offset));
    HxMemoryMappedTemporaryFile copy(file);
    EXPECT_EQ(file.GetSize(), copy.GetSize());
    EXPECT_EQ(0xAB, ByteAt(copy, offset));
    EXPECT_EQ(0xCD, ByteAt(copy, offset + 9));
    bytes[0] = 0x11;
    // The copy has bytes of its own: a later write to the source does not reach it.
    EXPECT_EQ(0xAB, ByteAt(copy, offset));
    file.ReleaseView(base);

    // Assignment copies too; views outside the file are refused.
    HxMemoryMappedTemporaryFile assigned(1);
    assigned = file;
    // This offset lies in the second page, so the one-page target must have taken over the
    // source's size as well.
    EXPECT_EQ(0x11, ByteAt(assigned, offset));
    // The range ends 4 bytes past the file; the refusal also resets the base, which still held the
    // released view.
    EXPECT_EQ(nullptr, file.GetView(3 * kPage - 4, 8, base));
    EXPECT_EQ(nullptr, base);
}

TEST_F(TiledStorageTest, FillRestartsAThreeBytePatternAtEveryPage)
{
    HxMemoryMappedTemporaryFile file(2 * kPage);
    const unsigned char pattern[] = {1, 2, 3};
    file.Fill(pattern, 3);
    void* base = nullptr;
    const auto* bytes = static_cast<const unsigned char*>(file.GetView(0, 2 * kPage, base));
    ASSERT_NE(nullptr, bytes);
    // The offsets lie around the page boundary. With pages of 4096 bytes, byte 4095 is 1 and byte
    // 4096 is 1 again; a pattern running on would give 2 there.
    for (int64_t k : {int64_t(0), int64_t(1), int64_t(2), int64_t(3), int64_t(kPage - 1), int64_t(kPage),
                      int64_t(kPage + 1), int64_t(2 * kPage - 1)})
        EXPECT_EQ(pattern[(k % kPage) % 3], bytes[k]) << k;
    file.ReleaseView(base);
}

TEST_F(TiledStorageTest, WritesOutsideTheFileAreReported)
{
    HxMemoryMappedTemporaryFile file(1);
    const char data[4] = {1, 2, 3, 4};
    EXPECT_EQ("Cannot write to temporary file.",
              Message([&] { file.Write(file.GetSize() - 2, data, sizeof data); }));
    // The last position where four bytes fit, so the file's final byte becomes 4.
    file.Write(file.GetSize() - 4, data, sizeof data);
    EXPECT_EQ(4, ByteAt(file, file.GetSize() - 1));
}

namespace
{
// A memory user that records every call in a shared log and answers from a script.
struct RecordingUser : HxMemoryMappedFileUser
{
    RecordingUser(char name, std::string& log, bool releases) : m_Name(name), m_Log(log), m_Releases(releases)
    {
        // Registered once the members are set, and deregistered before they go, so a call never
        // meets a half-built user. The log must outlive the user.
        HxMemoryMappedTemporaryFile::Register(*this);
    }
    ~RecordingUser() override { HxMemoryMappedTemporaryFile::Deregister(*this); }
    bool ReleaseUnusedData() const override
    {
        m_Log += m_Name;
        return m_Releases;
    }
    char m_Name;
    std::string& m_Log;
    bool m_Releases;
};
} // namespace

TEST(HxMemoryMappedTemporaryFile, FreeMemoryAsksUsersInTurn)
{
    EXPECT_FALSE(HxMemoryMappedTemporaryFile::FreeMemory());

    std::string log;
    {
        RecordingUser a('A', log, false);
        RecordingUser b('B', log, false);
        EXPECT_FALSE(HxMemoryMappedTemporaryFile::FreeMemory());
        // When nobody releases anything, each user is asked twice before the call gives up.
        EXPECT_EQ("ABAB", log);
        log.clear();
        EXPECT_FALSE(HxMemoryMappedTemporaryFile::FreeMemory());
        EXPECT_EQ("ABAB", log); // the order stays A, B
    }
    log.clear();
    {
        RecordingUser a('A', log, true);
        RecordingUser b('B', log, false);
        EXPECT_TRUE(HxMemoryMappedTemporaryFile::FreeMemory());
        // The first release ends the call, so B is not asked.
        EXPECT_EQ("A", log);
        // The next call starts with B, then A releases again.
        EXPECT_TRUE(HxMemoryMappedTemporaryFile::FreeMemory());
        EXPECT_EQ("ABA", log);
    }
    log.clear();
    EXPECT_FALSE(HxMemoryMappedTemporaryFile::FreeMemory());
    EXPECT_EQ("", log);
}

TEST(HxMemoryMappedTemporaryFile, PageSizeChangesOnlyWithoutFilesAndToMultiples)
{
    const uint32_t system = HxMemoryMappedTemporaryFile::GetPageSize();
    EXPECT_THROW(HxMemoryMappedTemporaryFile::SetPageSizeForTesting(system + 1), std::logic_error);
    LandweaveTest::TempDir dir;
    LandweaveLib::MapData::g_RasterMapCacheDirectory = dir.Path();
    {
        HxMemoryMappedTemporaryFile file(1);
        EXPECT_EQ(system, file.GetSize());
        // Twice the system's page is a valid multiple, so the open file alone causes this refusal.
        EXPECT_THROW(HxMemoryMappedTemporaryFile::SetPageSizeForTesting(2 * system), std::logic_error);
    }
    LandweaveLib::MapData::g_RasterMapCacheDirectory.clear();
    EXPECT_EQ(system, HxMemoryMappedTemporaryFile::GetPageSize());
}

} // namespace HxTiledTemporaryFileTests
