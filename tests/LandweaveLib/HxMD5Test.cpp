/*
 * MD5 digests of strings, memory chunks and files are compared with fixed upper-case hexadecimal
 * texts. Objects are reused from one calculation to the next, so state left over from an earlier
 * digest would spoil a later one. The files are long enough to be read in several pieces, and
 * failed reads, buffer release and copying are placed between calculations to show that none of
 * them disturbs the next result.
 */
#include "LandweaveLib/HxMD5.h"

#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HxMD5Tests
{

namespace
{
// A content in which every byte position differs from its neighbours, so that a piece read twice,
// skipped or out of order changes the digest.
std::vector<unsigned char> Pattern(std::size_t size)
{
    std::vector<unsigned char> data(size);
    // Neighbours differ by 31 or 32 modulo 256. The i / 7 term stops the bytes from repeating
    // every 256 positions: index 0 gives 0, index 256 gives 36.
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<unsigned char>((i * 31 + i / 7) & 0xFF);
    return data;
}

void WriteBinary(const std::string& path, const std::vector<unsigned char>& data)
{
    // The range constructor keeps zero bytes, which a C string would end at; the very first
    // pattern byte is 0.
    LandweaveTest::WriteTextFile(path, std::string(data.begin(), data.end()));
}
} // namespace

TEST(HxMD5, Rfc1321SuiteInUpperCase)
{
    const struct
    {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    HxMD5 md5;
    for (const auto& c : cases)
    {
        EXPECT_STREQ(c.digest, md5.CalcMD5FromString(c.text)) << '"' << c.text << '"';
        // The chunk call gets an explicit length, while the string call above has only the
        // terminating zero to go by.
        const std::string text = c.text;
        EXPECT_STREQ(c.digest, md5.CalcMD5FromChunk(reinterpret_cast<const unsigned char*>(text.data()),
                                                    static_cast<unsigned int>(text.size())));
    }
}

TEST(HxMD5, FileOfSeveralPiecesGivesTheDigestOfItsWholeContent)
{
    LandweaveTest::TempDir dir;
    const struct
    {
        std::size_t size;
        const char* digest;
    } cases[] = {
        {2500000, "E6C4E9D24054D8A6A9D962F13E10C890"}, // three pieces
        {1000001, "63B5005F44CD51449D6259CE015CEA43"}, // one byte into the second piece
    };
    HxMD5 md5;
    for (const auto& c : cases)
    {
        const std::vector<unsigned char> data = Pattern(c.size);
        // Both passes use the same path, so the shorter second content has to replace the first
        // completely.
        const std::string path = dir.File("data.bin");
        WriteBinary(path, data);
        EXPECT_STREQ(c.digest, md5.CalcMD5FromFile(path.c_str())) << c.size;
        EXPECT_STREQ(c.digest, md5.CalcMD5FromChunk(data.data(), static_cast<unsigned int>(data.size())));
    }

    // An empty file has a real digest, the one of the empty string, unlike a file that cannot be
    // read.
    const std::string empty = dir.File("empty.bin");
    WriteBinary(empty, {});
    EXPECT_STREQ("D41D8CD98F00B204E9800998ECF8427E", md5.CalcMD5FromFile(empty.c_str()));
}

TEST(HxMD5, UnreadableFileGivesAnEmptyTextAndTheObjectStaysUsable)
{
    LandweaveTest::TempDir dir;
    const std::string path = dir.File("data.bin");
    WriteBinary(path, Pattern(2500000));

    HxMD5 md5;
    // A successful read comes first, so that the failures below cannot pass by returning this
    // earlier digest.
    EXPECT_STREQ("E6C4E9D24054D8A6A9D962F13E10C890", md5.CalcMD5FromFile(path.c_str()));
    EXPECT_STREQ("", md5.CalcMD5FromFile(dir.File("missing.bin").c_str()));
    // A folder opens but cannot be read: no partial digest either.
    EXPECT_STREQ("", md5.CalcMD5FromFile(dir.Path().string().c_str()));
    EXPECT_STREQ("900150983CD24FB0D6963F7D28E17F72", md5.CalcMD5FromString("abc"));

    // Freeing the buffer must not end the object's use: the next file read has to work without
    // further setup.
    md5.FreeBuffer();
    EXPECT_STREQ("E6C4E9D24054D8A6A9D962F13E10C890", md5.CalcMD5FromFile(path.c_str()));
}

TEST(HxMD5, CopiesKeepTheDigestAndReadWithABufferOfTheirOwn)
{
    LandweaveTest::TempDir dir;
    const std::string path = dir.File("data.bin");
    WriteBinary(path, Pattern(1000001));

    HxMD5 original;
    original.CalcMD5FromFile(path.c_str());
    HxMD5 copy(original);
    HxMD5 assigned;
    assigned = original;
    // Freed before either copy reads, so a buffer shared with the original would fail the checks
    // below.
    original.FreeBuffer();
    EXPECT_STREQ("63B5005F44CD51449D6259CE015CEA43", copy.CalcMD5FromFile(path.c_str()));
    EXPECT_STREQ("63B5005F44CD51449D6259CE015CEA43", assigned.CalcMD5FromFile(path.c_str()));

    const char* digest = original.CalcMD5FromString("a");
    // The pointer returned above is read after this copy is made, so copying must leave the
    // original's digest text in place.
    HxMD5 second(original);
    EXPECT_STREQ("0CC175B9C0F1B6A831C399E269772661", digest);
    EXPECT_STREQ("0CC175B9C0F1B6A831C399E269772661", original.CalcMD5FromString("a"));
}

} // namespace HxMD5Tests
