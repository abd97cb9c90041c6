#include "LandweaveSDK/HxKeptLines.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace HxKeptLinesTests
{

using LandweaveSDK::HxKeptLines;

namespace
{
std::vector<std::string> Numbered(int first, int last)
{
    std::vector<std::string> lines;
    for (int k = first; k <= last; ++k)
        lines.push_back("line " + std::to_string(k));
    return lines;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::size_t Bytes(const std::vector<std::string>& lines, std::size_t overhead)
{
    std::size_t bytes = 0;
    for (const std::string& line : lines)
        bytes += overhead + line.size();
    return bytes;
}
} // namespace

// The excerpt keeps the first and the last lines and says how many lay between them, however many
// lines come.
TEST(HxKeptLines, KeepsTheFirstAndTheLastLinesAndSaysHowManyWereLeftOut)
{
    const struct
    {
        std::size_t head, tail;
        int lines;
        std::vector<std::string> kept;
    } cases[] = {
        {3, 2, 0, {}},
        {3, 2, 5, Numbered(1, 5)},
        {3, 2, 6, Join(Join(Numbered(1, 3), {"[1 line left out]"}), Numbered(5, 6))},
        {3, 2, 1000000, Join(Join(Numbered(1, 3), {"[999995 lines left out]"}), Numbered(999999, 1000000))},
        {2, 0, 4, Join(Numbered(1, 2), {"[2 lines left out]"})},
        {0, 2, 4, Join({"[2 lines left out]"}, Numbered(3, 4))},
    };
    for (const auto& c : cases)
    {
        HxKeptLines kept(c.head, c.tail);
        for (int k = 1; k <= c.lines; ++k)
            kept.Add("line " + std::to_string(k));
        EXPECT_EQ(c.kept, kept.Lines()) << c.head << " " << c.tail << " " << c.lines;
    }
}

// Lines fitted to a number of bytes keep as many of the first and the last as fit, the two ends
// alike, and one line for the rest, which takes in the count of a left-out line among them.
TEST(HxKeptLines, WithinBytesKeepsBothEndsAndOneCountOfWhatWasLeftOut)
{
    const std::size_t overhead = 9;
    const std::string leftOutRoom(HxKeptLines::LeftOutLine(UINT64_MAX).size() + overhead, '-');
    const std::vector<std::string> lines = Numbered(1, 100); // "line 1" … "line 100"
    const std::size_t all = Bytes(lines, overhead);
    EXPECT_EQ(lines, HxKeptLines::WithinBytes(lines, overhead, all));

    // One byte less: a line of each end must go for the left-out line.
    const std::vector<std::string> fitted = HxKeptLines::WithinBytes(lines, overhead, all - 1);
    EXPECT_LE(Bytes(fitted, overhead), all - 1);
    ASSERT_GE(fitted.size(), 3u);
    EXPECT_EQ("line 1", fitted.front());
    EXPECT_EQ("line 100", fitted.back());

    // Room for the left-out line and four lines of ten bytes and more: two from each end.
    const std::vector<std::string> four =
        HxKeptLines::WithinBytes(lines, overhead, leftOutRoom.size() + 4 * (overhead + 8) + 3);
    EXPECT_EQ((std::vector<std::string>{"line 1", "line 2", "[96 lines left out]", "line 99", "line 100"}), four);

    // Fitting an excerpt again counts the lines it had left out.
    const std::vector<std::string> again =
        HxKeptLines::WithinBytes(four, overhead, leftOutRoom.size() + 2 * (overhead + 8));
    EXPECT_EQ((std::vector<std::string>{"line 1", "[98 lines left out]", "line 100"}), again);
    const std::vector<std::string> excerpt{"a", "b", "[7 lines left out]", "y", "z"};
    EXPECT_EQ((std::vector<std::string>{"[11 lines left out]"}),
              HxKeptLines::WithinBytes(excerpt, overhead, leftOutRoom.size()));
    // A line of the program that only looks like one is counted as one line.
    EXPECT_EQ((std::vector<std::string>{"[3 lines left out]"}),
              HxKeptLines::WithinBytes({"[07 lines left out]", "[7 lines left out", "x"}, overhead,
                                       leftOutRoom.size()));

    // One long line at an end leaves room for the other end's lines.
    const std::vector<std::string> longFirst{std::string(200, 'x'), "b", "c", "d"};
    EXPECT_EQ((std::vector<std::string>{"[2 lines left out]", "c", "d"}),
              HxKeptLines::WithinBytes(longFirst, overhead, leftOutRoom.size() + 2 * (overhead + 1)));

    // Without room for the left-out line nothing is kept.
    EXPECT_TRUE(HxKeptLines::WithinBytes(lines, overhead, leftOutRoom.size() - 1).empty());
}

} // namespace HxKeptLinesTests
