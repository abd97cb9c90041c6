/*
 * Checks reading and writing of ASCII grids on texts built in place and on files in a temporary
 * folder. ParseGrid turns a text into a header and row-by-row values, ReadGrid does so from a
 * file, and WriteCodeGrid and WriteGrid write values under a parsed header, to be compared or read
 * back. Refusals go through CatchFailure, which hands back an error code and a message. The last
 * two tests reuse one reader and one grid for several files, and compare reading by several
 * threads with reading in one pass.
 */
#include "ParceliaError.h"
#include "ParceliaGrid.h"
#include "ParceliaText.h"
#include "ParceliaWorkers.h"
#include "ParceliaTestSupport.h"

#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>

using namespace ParceliaProgram;
using ParceliaTest::CatchFailure;

namespace
{

// Values run row by row from the first line: index 3 is the 4 that starts row 2, and index 4 is
// the NODATA cell. Writing under this header takes six codes.
const char* const SmallGrid =
    "ncols 3\nnrows 2\nxllcorner 10.5\nyllcorner -20\ncellsize 2.5\nNODATA_value -9999\n"
    "1 2 3\n4 -9999 6.5\n";

// Replaces each \n by end, which may be longer than one character, and copies the rest.
std::string WithLineEnds(std::string text, const std::string& end)
{
    std::string result;
    for (char c : text)
        result += c == '\n' ? end : std::string(1, c);
    return result;
}

} // namespace

TEST(ParceliaGrid, ReadsHeaderAndValuesWithAnyLineEnd)
{
    for (const char* end : {"\n", "\r\n", "\r"})
    {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        const Grid grid = ParseGrid(WithLineEnds(SmallGrid, end), "small.asc");
        EXPECT_EQ(grid.header.cols, 3);
        EXPECT_EQ(grid.header.rows, 2);
        EXPECT_DOUBLE_EQ(grid.header.XMin(), 10.5);
        EXPECT_DOUBLE_EQ(grid.header.YMin(), -20);
        EXPECT_DOUBLE_EQ(grid.header.cellsize, 2.5);
        ASSERT_EQ(grid.values.size(), 6u);
        EXPECT_EQ(grid.values[0], 1);
        EXPECT_EQ(grid.values[3], 4);
        // IsNoData receives the value without the header, so an empty cell has to be recognisable
        // whatever marker its file declared.
        EXPECT_TRUE(Grid::IsNoData(grid.values[4]));
        EXPECT_EQ(grid.values[5], 6.5);
    }
}

TEST(ParceliaGrid, AcceptsKeysInAnyCaseAndOrderAndCellCentres)
{
    // A centre key names the middle of the lower left cell, so the corner lies half a cell lower:
    // 15 - 10 / 2 = 10 for x and 5 - 10 / 2 = 0 for y.
    const Grid grid =
        ParseGrid("NROWS 1\nNCOLS 2\nCellSize 10\nYLLCENTER 5\nXLLCENTER 15\n7 8\n", "centre.asc");
    EXPECT_EQ(grid.header.cols, 2);
    EXPECT_EQ(grid.header.rows, 1);
    EXPECT_DOUBLE_EQ(grid.header.XMin(), 10);
    EXPECT_DOUBLE_EQ(grid.header.YMin(), 0);
    EXPECT_FALSE(grid.header.hasNoData);
    EXPECT_EQ(grid.values[1], 8);
}

TEST(ParceliaGrid, RefusesMalformedGridsWithTheReason)
{
    // A complete, valid header for a 2 x 2 grid; cases that append to it are at fault in what
    // follows it.
    const std::string header = "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    // Some cases lie close together. 'information' starts with inf but is refused as a header key,
    // while 'Inf' in the same place starts the values and is reported as row 1, column 1. Too few
    // values fail in two ways, by the length of the text or by the count reached. 100000 x 100000
    // cells would take 80 GB as doubles, so the length has to be judged before making room for
    // them.
    struct Case
    {
        std::string text;
        std::string reason;
    } cases[] = {
        {"nrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n3 4\n", "has no ncols line"},
        {"ncols 0\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n",
         "'ncols 0' needs a whole number above 0"},
        {"ncols 2\nnrows 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n3 4\n", "gives nrows twice"},
        {header + "dx 1\n1 2\n3 4\n", "'dx' is not a header line"},
        {"ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize -1\n1 2\n3 4\n",
         "cell size -1 is not above 0"},
        {"ncols 2\nnrows 2\nxllcorner west\nyllcorner 0\ncellsize 1\n1 2\n3 4\n", "needs a finite number"},
        {header + "1 2\n3\n", "ends after 3 of the 4 values"},
        {header + "1 2\n3 4\n5 6\n", "more than the 2 rows of 2 values"},
        {header + "1 2\n3 x\n", "row 2, column 2 holds 'x', which is not a number"},
        {header + "1 2\nnan 4\n", "row 2, column 1 holds 'nan', which is not a finite number"},
        {header + "Inf 2\n3 4\n", "row 1, column 1 holds 'Inf', which is not a finite number"},
        {header + "information 1\n1 2\n3 4\n", "'information' is not a header line"},
        {"ncols 100000\nnrows 100000\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n",
         "too short for 100000 rows"},
        {header + "1 2\n", "too short for 2 rows of 2 values"},
        {"GDAL\x89PNG binary", "is not a header line"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto failure = CatchFailure([&] { ParseGrid(c.text, "map.asc"); });
        EXPECT_EQ(failure.code, BadInput);
        // rfind with start 0 can match at position 0 alone, so this checks that the message opens
        // with the name given to ParseGrid.
        EXPECT_EQ(failure.message.rfind("map.asc: ", 0), 0u) << failure.message;
        EXPECT_NE(failure.message.find(c.reason), std::string::npos) << failure.message;
    }
}

TEST(ParceliaGrid, QuotesWhatItCannotReadWholeWithItsControlCharactersEscaped)
{
    // A file that is no text, a GeoTIFF given as a grid, holds NUL bytes: the message once ended at the
    // first of them, and an escape sequence in a header reached the terminal as it was.
    using namespace std::string_literals;
    const std::string header = "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    // The expected texts are raw strings: \x1b is four printable characters there but one byte in
    // the input. The bytes c2 9b are U+009B in UTF-8; that literal is split because a c directly
    // after \x9b would be read as another hex digit.
    const struct
    {
        // Inputs with NUL bytes carry the s suffix, which keeps their full length; a plain literal
        // would be converted only up to the first NUL.
        std::string text;
        std::string message;
    } cases[] = {
        {"ncols 1\x1b[2J\0x\nnrows 1\n"s,
         R"(map.asc: the header line 'ncols 1\x1b[2J\x00x' needs a whole number above 0.)"},
        {"II*\0\x08\0\0\0\x0e\0\0\x01\x03\0\x01\0\0\0d\0\0\0\n"s,
         R"(map.asc: 'II*\x00\x08\x00\x00\x00\x0e\x00\x00\x01\x03\x00\x01\x00\x00\x00d\x00\x00\x00' is not )"
         "a header line of an Arc/Info ASCII grid."},
        {"ncols 2\nnrows 1\nxllcorner 0\x7f\nyllcorner 0\ncellsize 1\n1 2\n",
         R"(map.asc: the header line 'xllcorner 0\x7f' needs a finite number.)"},
        {"ncols 2\nnrows 1\t2\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n",
         R"(map.asc: the header line 'nrows 1\t2' needs a whole number above 0.)"},
        {"\xc2\x9b"
         "cols 2\n1 2\n",
         R"(map.asc: '\u009bcols' is not a header line of an Arc/Info ASCII grid.)"},
        {header + "1 2\x1b]0;pwned\x07\n",
         R"(map.asc: row 1, column 2 holds '2\x1b]0;pwned\x07', which is not a number.)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        const auto failure = CatchFailure([&] { ParseGrid(c.text, "map.asc"); });
        EXPECT_EQ(failure.code, BadInput);
        EXPECT_EQ(failure.message, c.message);
    }
}

TEST(ParceliaGrid, NoDataValueNanMarksNanCells)
{
    // Without this NODATA line a nan among the values is refused as not finite; as the declared
    // marker it must pass.
    const Grid grid = ParseGrid(
        "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value nan\nnan 3\n", "n.asc");
    EXPECT_TRUE(Grid::IsNoData(grid.values[0]));
    EXPECT_EQ(grid.values[1], 3);
}

TEST(ParceliaText, NumbersAreTheWholeTextAndNonFiniteOnlyAsTheWrittenWords)
{
    // strtod accepts infinity and nan(1), so its verdict alone is not enough here. A good start is
    // not enough either: nancy and 1.5x are refused for what follows it.
    const struct
    {
        const char* text;
        bool reads;
    } cases[] = {{"1.5", true},       {"+2", true},        {"-3e2", true},        {"inf", true},
                 {"-INF", true},      {"+Inf", true},      {"nan", true},         {"-nan", true},
                 {"NaN", true},       {"infinity", false}, {"-Infinity", false},  {"nan(1)", false},
                 {"information", false}, {"nancy", false}, {"1.5x", false},       {"", false},
                 {"+-1", false},      {"in", false}};
    for (const auto& c : cases)
    {
        // No case contains this number, so finding it after a refusal shows that the caller's
        // variable was left untouched.
        double value = 42.0;
        EXPECT_EQ(c.reads, ParseDouble(c.text, value)) << c.text;
        if (!c.reads)
        {
            EXPECT_EQ(42.0, value) << c.text;
        }
    }
}

TEST(ParceliaGrid, MissingFileIsMissingInput)
{
    LandweaveTest::TempDir dir;
    // The second argument is the name to show: the message quotes it, not the path.
    const auto failure = CatchFailure([&] { ReadGrid(dir.File("absent.asc"), "absent.asc"); });
    EXPECT_EQ(failure.code, MissingInput);
    EXPECT_EQ(failure.message, "Input file 'absent.asc' is missing.");
}

TEST(ParceliaGrid, WrittenMapKeepsTheHeaderTextsAndNoData)
{
    LandweaveTest::TempDir dir;
    // Texts such as 0.10, 5.000 and 1e2 would lose their form on the way through a double, and the
    // two axes use different keys. The exact comparison below therefore needs the header's own
    // texts and keys to be written again.
    const Grid source = ParseGrid("ncols 3\nnrows 1\nxllcenter 0.10\nyllcorner 5.000\ncellsize 1e2\n"
                                  "NODATA_value -9999.0\n0 -9999.0 2\n",
                                  "in.asc");
    const std::filesystem::path out = dir.Path().string() + "/out.asc";
    WriteCodeGrid(out, source.header, {0, NoDataCode, 2});
    EXPECT_EQ(ParceliaTest::ReadFile(out), "ncols 3\nnrows 1\nxllcenter 0.10\nyllcorner 5.000\ncellsize 1e2\n"
                                           "NODATA_value -9999.0\n0 -9999.0 2\n");
    // A default-built directory_iterator is the end, so the distance counts the entries of the
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.parent_path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left";

    // Writes over the map from above, so replacing an existing file is covered too.
    WriteGrid(out, source.header, {0.25, std::nan(""), -3});
    const Grid back = ReadGrid(out, "out.asc");
    EXPECT_EQ(back.values[0], 0.25);
    EXPECT_TRUE(Grid::IsNoData(back.values[1]));
    EXPECT_EQ(back.values[2], -3);
}

TEST(ParceliaGrid, UnwritableMapIsOutputErrorAndKeepsTheOldFile)
{
    LandweaveTest::TempDir dir;
    const Grid source = ParseGrid(SmallGrid, "in.asc");
    const auto missingFolder = CatchFailure(
        [&] {
            WriteCodeGrid(dir.Path().string() + "/no/such/folder/out.asc", source.header, {0, 1, 2, 3, 4, 5});
        });
    EXPECT_EQ(missingFolder.code, OutputError);
    EXPECT_EQ(missingFolder.message.rfind("Cannot write 'out.asc': ", 0), 0u) << missingFolder.message;

    // A folder in the way of the result: the rename fails and nothing is left behind.
    const std::filesystem::path blocked = dir.Path().string() + "/blocked.asc";
    // The inner folder gives blocked.asc some content, whose survival is checked after the failed
    // write.
    std::filesystem::create_directories(blocked / "inside");
    const auto failure = CatchFailure([&] { WriteCodeGrid(blocked, source.header, {0, 1, 2, 3, 4, 5}); });
    EXPECT_EQ(failure.code, OutputError);
    EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(blocked.parent_path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left";
}

TEST(ParceliaGrid, MapsReadOneAfterTheOtherIntoOneGridKeepNothingOfTheOneBefore)
{
    // A large map first, then a small one with another header, an empty file, a file larger than
    // any before it, and a map that fails halfway: each read gives exactly its own file.
    LandweaveTest::TempDir dir;
    // Each value equals its own index, row * 300 + col, so a shifted or stale cell shows at once;
    // the marker -1 matches none of them.
    std::string large = "ncols 300\nnrows 200\nxllcenter 1\nyllcenter 2\ncellsize 3\nNODATA_value -1\n";
    for (int row = 0; row < 200; ++row)
        for (int col = 0; col < 300; ++col)
            large += std::to_string(row * 300 + col) + (col == 299 ? "\n" : " ");
    LandweaveTest::WriteTextFile(dir.File("large.asc"), large);
    LandweaveTest::WriteTextFile(dir.File("small.asc"),
                                 "ncols 2\nnrows 1\nxllcorner 5\nyllcorner 6\ncellsize 7\n8 9\n");
    LandweaveTest::WriteTextFile(dir.File("empty.asc"), "");
    LandweaveTest::WriteTextFile(dir.File("short.asc"),
                                 "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2 3\n");
    // Grows by lines of 1003 characters to at least three times the size of large. It is read as
    // plain text and not parsed.
    std::string huge = large;
    while (huge.size() < 3 * large.size())
        huge += "# " + std::string(1000, 'x') + "\n";
    LandweaveTest::WriteTextFile(dir.File("huge.txt"), huge);

    // The reads below share this reader and grid, and their order matters: each differs from the
    // one before in size or header, so leftover text, values or flags would show in the next
    // check.
    InputFileReader reader;
    Grid grid;
    ReadGrid(reader, dir.File("large.asc"), "large.asc", grid);
    ASSERT_EQ(grid.values.size(), 60000u);
    EXPECT_EQ(grid.values[59999], 59999);
    EXPECT_TRUE(grid.header.xCentre);
    EXPECT_TRUE(grid.header.hasNoData);

    ReadGrid(reader, dir.File("small.asc"), "small.asc", grid);
    ASSERT_EQ(grid.values.size(), 2u);
    EXPECT_EQ(grid.values[0], 8);
    EXPECT_EQ(grid.values[1], 9);
    EXPECT_FALSE(grid.header.xCentre);
    EXPECT_FALSE(grid.header.hasNoData);
    EXPECT_EQ(grid.header.cellsizeText, "7");

    EXPECT_EQ(reader.Read(dir.File("empty.asc"), "empty.asc"), "");
    EXPECT_EQ(reader.Read(dir.File("huge.txt"), "huge.txt"), huge);
    EXPECT_EQ(reader.Read(dir.File("small.asc"), "small.asc"),
              "ncols 2\nnrows 1\nxllcorner 5\nyllcorner 6\ncellsize 7\n8 9\n");

    // Three values for four cells. Whatever this leaves in the grid, the next read has to replace
    // it completely.
    const auto failure = CatchFailure([&] { ReadGrid(reader, dir.File("short.asc"), "short.asc", grid); });
    EXPECT_EQ(failure.code, BadInput);
    ReadGrid(reader, dir.File("large.asc"), "large.asc", grid);
    ASSERT_EQ(grid.values.size(), 60000u);
    EXPECT_EQ(grid.values[123], 123);
}

TEST(ParceliaGrid, ValuesReadInPartsAreThoseOfOnePass)
{
    // The program's threads read a map's values in parts cut at blanks; every map must give the
    // values of one pass, bit for bit, and every faulty one the failure of one pass, also when the
    // fault lies deep in a later part.
    std::string large = "ncols 70\r\nnrows 300\r\nxllcorner 0\r\nyllcorner 0\r\ncellsize 1\r\nNODATA_value nan\r\n";
    for (int row = 0; row < 300; ++row)
        for (int col = 0; col < 70; ++col)
        {
            const int value = row * 70 + col;
            // Multiples of 13 become the marker, other multiples of 7 get a sign, a fraction and
            // an exponent, and the rest are negated: 0 gives NaN, 7 gives +7.25e-1 and 8 gives -8.
            large += value % 13 == 0 ? "NaN" : value % 7 == 0 ? "+" + std::to_string(value) + ".25e-1"
                                                               : std::to_string(-value);
            large += col == 69 ? (row % 2 ? "\r\n" : "\n") : value % 5 == 0 ? " \t  " : " ";
        }
    // Numbers and runs of blanks longer than the sixteen characters that the parts compare at once,
    // starting and ending anywhere within them.
    std::string wide = "ncols 50\nnrows 40\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    for (int value = 0; value < 50 * 40; ++value)
    {
        // Up to 22 sevens vary the length. Value 1011 gives -0., 22 sevens, 1011 and e-3, 32
        // characters in all.
        wide += (value % 3 == 0 ? "-0." : "1.") + std::string(static_cast<std::size_t>(value % 23), '7') +
                std::to_string(value) + "e-3";
        wide += value % 50 == 49 ? "\n" : std::string(static_cast<std::size_t>(1 + value % 19), value % 2 ? ' ' : '\t');
    }
    const std::string header = "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    // Swaps one piece of large for another. The value 15051 stands in row 216, column 2, about
    // seven tenths of the way through the 21000 values. If the piece is not found, replace throws
    // on npos, so a changed generator cannot quietly turn these cases into plain copies.
    auto replaced = [&](const std::string& from, const std::string& to)
    {
        std::string text = large;
        text.replace(text.rfind(from), from.size(), to);
        return text;
    };
    // Dropping the last one or two characters removes the final line end, so the last number
    // touches the end of the text. SmallGrid has six values, fewer than the eight workers used
    // below.
    const std::string texts[] = {
        large,
        wide,
        wide.substr(0, wide.size() - 1),
        large.substr(0, large.size() - 2),
        large + "  \n\n",
        replaced(" -15051 ", " x "),
        replaced(" -15051 ", " inf "),
        replaced(" -15051 ", " -2050 1 "),
        replaced(" -15051 ", " "),
        replaced(" -15051 ", " -2050\n"),
        replaced(" -15051 ", "\v-2050\f"),
        replaced(" -15051 ", " \x01 "),
        replaced(" -15051 ", " -2050\x7f "),
        replaced(" -15051 ", " \xc3\xa9 "),
        replaced(" -15051 ", " \x08-2050 "),
        large + "1\n",
        SmallGrid,
        header + "1 2\n3\n",
        header + "1 2\n3 4\n5 6\n",
        header + "1 2\n3 x\n",
        header + "Inf 2\n3 4\n",
        header + "1 2\n",
    };
    // Puts either ending into one string: code and message of a failure, or header texts, cell
    // count and the raw bytes of the values. Bytes are compared because with == a nan differs from
    // itself, while 0 equals -0.
    auto outcome = [](const std::string& text, Workers* workers)
    {
        Grid grid;
        try
        {
            if (workers)
                ParseGrid(text, "map.asc", grid, *workers);
            else
                ParseGrid(text, "map.asc", grid);
        }
        catch (const ParceliaError& error)
        {
            return std::to_string(error.Code()) + " " + error.what();
        }
        std::string result;
        {
            result += grid.header.xllText + " " + grid.header.noDataText + " " + std::to_string(grid.header.Cells());
            std::string bits(grid.values.size() * sizeof(double), '\0');
            std::memcpy(bits.data(), grid.values.data(), bits.size());
            result += bits;
        }
        return result;
    };
    // The same workers go through the whole list, so a faulty map must leave them usable for the
    // next text.
    Workers three(3), eight(8);
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(text.substr(0, 120));
        const std::string onePass = outcome(text, nullptr);
        EXPECT_EQ(outcome(text, &three), onePass);
        EXPECT_EQ(outcome(text, &eight), onePass);
    }
}
