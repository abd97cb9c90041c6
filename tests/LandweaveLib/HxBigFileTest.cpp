/*
 * Exercises HxBigFile against real files in a temporary directory and checks the bytes it returns,
 * the sizes it reports and the transfers it makes underneath. The fixture writes a four-sector
 * file, and OpenFile attaches an observer that appends transfers to m_Transfers. Tests compare
 * that list with an expected sequence, so the order and the rounding to sectors matter as well as
 * the data. Contents on disk are compared after the object has been closed or destroyed.
 */
#include "LandweaveLib/HxBigFile.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <cstdint>
#include <string>
#include <vector>

// Found by argument-dependent lookup from the assertions.
namespace LandweaveLib::IO
{
// Lets EXPECT_EQ compare whole vectors of transfers, so a missing, extra or reordered transfer
// fails a test just as a wrong length does.
bool operator==(const HxBigFile::HxTransfer& a, const HxBigFile::HxTransfer& b)
{
    return a.m_Write == b.m_Write && a.m_Position == b.m_Position && a.m_Length == b.m_Length;
}

// Makes a failed comparison readable: Read(2 * S, S) prints as "read 4096 @8192".
std::ostream& operator<<(std::ostream& out, const HxBigFile::HxTransfer& t)
{
    return out << (t.m_Write ? "write " : "read ") << t.m_Length << " @" << t.m_Position;
}
} // namespace LandweaveLib::IO

namespace HxBigFileTests
{

using LandweaveLib::IO::HxBigFile;

namespace
{

constexpr std::int64_t S = HxBigFile::kSectorSize;

using Transfers = std::vector<HxBigFile::HxTransfer>;

// The step of 7 has no common factor with 26, so the letters repeat after 26 bytes: A, H, O, V, C
// and so on. A sector of 4096 bytes is 14 more than a multiple of 26, so the four sectors of the
// test file differ at equal offsets, and data taken from the wrong sector shows up.
std::string Pattern(std::size_t size)
{
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        content[i] = static_cast<char>('A' + (i * 7) % 26);
    return content;
}

HxBigFile::HxTransfer Read(std::int64_t position, std::int64_t length)
{
    return {false, position, length};
}

HxBigFile::HxTransfer Write(std::int64_t position, std::int64_t length)
{
    return {true, position, length};
}

// Runs every case twice: unbuffered where the file system takes it, and buffered as where it
// refuses unbuffered transfers.
class HxBigFileTest : public ::testing::TestWithParam<bool>
{
protected:
    // The file is exactly four sectors long, so its size needs no rounding when a test first opens
    // it.
    void SetUp() override
    {
        m_Name = m_Dir.File("big.dat");
        LandweaveTest::WriteTextFile(m_Name, Pattern(4 * S));
    }

    bool OpenFile(HxBigFile& file, bool read = true, bool write = true)
    {
        // The choice has to be made before Open, since the mode is settled by the time
        // IsUnbuffered is asked below.
        file.SetUnbufferedAllowed(GetParam());
        if (!file.Open(m_Name, read, write))
            return false;
        // Just the buffered case is asserted. With unbuffered transfers allowed, the file system
        // may still refuse them, and the tests must pass either way.
        if (!GetParam())
        {
            EXPECT_FALSE(file.IsUnbuffered());
        }
        // Set after Open, so the list holds just what the test itself causes. The lambda captures
        // the fixture, which outlives the HxBigFile objects local to the test bodies.
        file.SetTransferObserver([this](const HxBigFile::HxTransfer& t) { m_Transfers.push_back(t); });
        return true;
    }

    LandweaveTest::TempDir m_Dir;
    std::string m_Name;
    Transfers m_Transfers;
};

} // namespace

TEST_P(HxBigFileTest, ReadsRoundOutToWholeSectors)
{
    HxBigFile file;
    ASSERT_TRUE(OpenFile(file));
    const std::string expected = Pattern(4 * S);
    std::string out(10, '\0');
    ASSERT_TRUE(file.ReadData(out.data(), 2 * S - 48, 10));
    EXPECT_EQ(expected.substr(2 * S - 48, 10), out);
    // Bytes 8188 to 8197 cross the border between the second and third sectors, so one read of
    // both is expected. The earlier request, 8144 to 8153, stays within the second sector.
    ASSERT_TRUE(file.ReadData(out.data(), 2 * S - 4, 10));
    EXPECT_EQ(expected.substr(2 * S - 4, 10), out);
    EXPECT_EQ((Transfers{Read(S, S), Read(S, 2 * S)}), m_Transfers);
    EXPECT_EQ(4 * S, file.GetFileSize());
}

TEST_P(HxBigFileTest, WriteChangesOnlyItsBytesAndReadsBackPartSectors)
{
    {
        HxBigFile file;
        ASSERT_TRUE(OpenFile(file));
        const std::string ten = "0123456789";
        // Bytes 8190 to 8199 cover two sectors in part. Both must be read first, or the write of
        // whole sectors would destroy the bytes around the ten.
        ASSERT_TRUE(file.WriteData(ten.data(), 2 * S - 2, 10));
        // The last sector first, then the first, then one write of both.
        EXPECT_EQ((Transfers{Read(2 * S, S), Read(S, S), Write(S, 2 * S)}), m_Transfers);

        m_Transfers.clear();
        const std::string sector(S, 'z');
        // A write that covers its sector exactly has nothing to preserve, so no read may come
        // before it.
        ASSERT_TRUE(file.WriteData(sector.data(), S, static_cast<int>(S)));
        EXPECT_EQ((Transfers{Write(S, S)}), m_Transfers);

        m_Transfers.clear();
        ASSERT_TRUE(file.WriteData(ten.data(), 3 * S, 0));
        // An empty write may either skip the transfer or issue one of length zero; both are
        // accepted, but a read is not.
        EXPECT_TRUE(m_Transfers.empty() || m_Transfers == (Transfers{Write(3 * S, 0)}));
    }
    std::string expected = Pattern(4 * S);
    // The replacements follow the order of the writes: the sector of z covers the first two
    // digits, and "23456789" remains at the start of the third sector.
    expected.replace(2 * S - 2, 10, "0123456789");
    expected.replace(S, S, std::string(S, 'z'));
    EXPECT_EQ(expected, LandweaveTest::ReadTextFile(m_Name));
}

TEST_P(HxBigFileTest, ResizeRoundsUpToWholeSectors)
{
    HxBigFile file;
    ASSERT_TRUE(OpenFile(file));
    // The sizes run down to zero and then up again, so the same open file is both shrunk and
    // grown. For example, 8000 becomes two sectors of 4096, or 8192, which itself stays unchanged.
    for (const auto& [asked, size] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {8000, 8192}, {8192, 8192}, {1, 4096}, {0, 0}, {3 * S + 1, 4 * S}})
    {
        ASSERT_TRUE(file.ResizeFile(asked)) << asked;
        EXPECT_EQ(size, file.GetFileSize()) << asked;
    }
    EXPECT_FALSE(file.ResizeFile(-1));
}

TEST_P(HxBigFileTest, ReadsThatReachPastTheEndFail)
{
    HxBigFile file;
    ASSERT_TRUE(OpenFile(file));
    ASSERT_TRUE(file.ResizeFile(2 * S));
    std::string out(10, '#');
    EXPECT_TRUE(file.ReadData(out.data(), 2 * S - 10, 10));
    out.assign(10, '#');
    // Five of the ten bytes exist, yet the read fails as a whole and leaves the buffer as it was,
    // which the '#' check below confirms.
    EXPECT_FALSE(file.ReadData(out.data(), 2 * S - 5, 10));
    EXPECT_FALSE(file.ReadData(out.data(), 5 * S, 10));
    EXPECT_EQ(std::string(10, '#'), out);
    EXPECT_FALSE(file.ReadData(out.data(), 0, -1));
    EXPECT_FALSE(file.ReadData(out.data(), -1, 1));
    EXPECT_FALSE(file.WriteData(out.data(), 0, -1));
    EXPECT_FALSE(file.WriteData(out.data(), -1, 1));
    // The refused writes must not have changed the size either.
    EXPECT_EQ(2 * S, file.GetFileSize());
}

TEST_P(HxBigFileTest, PartialSectorBeyondTheEndIsWrittenAsZeros)
{
    HxBigFile file;
    file.SetUnbufferedAllowed(GetParam());
    const std::string name = m_Dir.File("new.dat");
    ASSERT_TRUE(file.Create(name, true, true, false));
    EXPECT_EQ(0u, file.GetLastError());
    const std::string text = "abc";
    // The new file is empty, so there is no old sector to read for the bytes around the text. They
    // become zeros, as does the skipped first sector, and the file ends at 2 * S.
    ASSERT_TRUE(file.WriteData(text.data(), S + 5, 3));
    file.Close();

    std::string expected(2 * S, '\0');
    expected.replace(S + 5, 3, text);
    EXPECT_EQ(expected, LandweaveTest::ReadTextFile(name));
}

TEST_P(HxBigFileTest, CreateFailsForAnExistingFileAndTemporaryFilesGoAway)
{
    HxBigFile file;
    file.SetUnbufferedAllowed(GetParam());
    // A failed Create must set an error, leave the object closed and keep the existing contents.
    // The same object is then used for a successful Create.
    EXPECT_FALSE(file.Create(m_Name, true, true, false));
    EXPECT_NE(0u, file.GetLastError());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(std::string(Pattern(4 * S)), LandweaveTest::ReadTextFile(m_Name));

    const std::string temp = m_Dir.File("temp.dat");
    ASSERT_TRUE(file.Create(temp, true, true, true));
    const std::string data(S, 'q');
    ASSERT_TRUE(file.WriteData(data.data(), 0, static_cast<int>(S)));
    std::string back(S, '\0');
    ASSERT_TRUE(file.ReadData(back.data(), 0, static_cast<int>(S)));
    EXPECT_EQ(data, back);
    file.Close();
    EXPECT_FALSE(boost::filesystem::exists(temp));
    // The same name can be created again.
    EXPECT_TRUE(file.Create(temp, true, true, true));
}

TEST_P(HxBigFileTest, OpenFailsForAMissingFileOrOneAlreadyOpen)
{
    HxBigFile file;
    file.SetUnbufferedAllowed(GetParam());
    EXPECT_FALSE(file.Open(m_Dir.File("missing.dat"), true, false));
    EXPECT_NE(0u, file.GetLastError());

    HxBigFile first;
    ASSERT_TRUE(OpenFile(first));
    // Asking for read access alone does not help while another object has the file open. Once that
    // one is closed, the same call succeeds and clears the error left by the earlier failures.
    EXPECT_FALSE(file.Open(m_Name, true, false));
    first.Close();
    EXPECT_TRUE(file.Open(m_Name, true, false));
    EXPECT_EQ(0u, file.GetLastError());
}

TEST_P(HxBigFileTest, AClosedObjectAnswersFalse)
{
    HxBigFile file;
    char byte = 0;
    EXPECT_FALSE(file.ReadData(&byte, 0, 1));
    EXPECT_FALSE(file.WriteData(&byte, 0, 1));
    EXPECT_FALSE(file.ResizeFile(10));
    EXPECT_EQ(0, file.GetFileSize());
    // Calls on a closed object return false without recording an error, unlike a failed Open.
    EXPECT_EQ(0u, file.GetLastError());
    ASSERT_TRUE(OpenFile(file));
    file.Close();
    EXPECT_FALSE(file.ReadData(&byte, 0, 1));
    EXPECT_FALSE(file.IsOpen());
}

TEST_P(HxBigFileTest, LargePositionsWork)
{
    HxBigFile file;
    ASSERT_TRUE(OpenFile(file));
    const std::int64_t far = (std::int64_t{5} << 30) + 123; // beyond 32 bits, sparse
    const std::string text = "far away";
    if (!file.WriteData(text.data(), far, static_cast<int>(text.size())))
        GTEST_SKIP() << "the file system takes no file of 5 GiB";
    std::string back(text.size(), '\0');
    ASSERT_TRUE(file.ReadData(back.data(), far, static_cast<int>(back.size())));
    EXPECT_EQ(text, back);
    // 5 GiB is a multiple of the sector size, so far % S is 123 and the eight bytes fit in one
    // sector. The file ends one sector past 5 GiB, at 5368713216.
    EXPECT_EQ(far - far % S + S, file.GetFileSize());
}

// The names end up in the test names, as in Transfers/HxBigFileTest.LargePositionsWork/Buffered,
// so one mode can be run by filter.
INSTANTIATE_TEST_SUITE_P(Transfers, HxBigFileTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "Unbuffered" : "Buffered"; });

} // namespace HxBigFileTests
