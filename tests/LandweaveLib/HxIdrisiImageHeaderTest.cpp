/*
 * Checks how an IDRISI raster header is written as text, read back and edited in memory. The tests
 * write into a temporary folder and compare whole files, single lines by index, or two headers
 * field by field. Two layouts run through them: a full one, chosen by an .rdc extension in upper
 * or lower case, and a short one for other names, which lacks the file format and display range
 * lines. Reading goes by line position, so line order matters as much as content. Damaged inputs
 * are made by replacing single lines of the fresh text.
 */
#include "LandweaveLib/HxIdrisiImageHeader.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLocaleGuard.h"
#include "LandweaveTestSupport.h"

#include <boost/algorithm/string/erase.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace HxIdrisiImageHeaderTests
{

namespace fs = boost::filesystem;
using LandweaveLib::IO::HxIdrisiImageHeader;
using LandweaveTest::ReadTextFile;
using LandweaveTest::ScriptedMessageBoxes;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;

namespace
{
// Splits at line feeds. A final line feed adds no empty element, so the size is the number of
// lines written; empty text gives an empty vector, on which front() and back() must not be called.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Each label is padded to 12 characters and followed by a colon and a blank, so a value starts at
// offset 14. The tests index these 24 lines from 0: "min. X" is 9, "resolution" 14, "display min"
// 17 and "legend cats" 23. Adding or moving a line shifts those indices.
const char* const kFreshFull = "file format : IDRISI Raster A.1\n"
                               "file title  : \n"
                               "data type   : real\n"
                               "file type   : binary\n"
                               "columns     : 1\n"
                               "rows        : 1\n"
                               "ref. system : plane\n"
                               "ref. units  : m\n"
                               "unit dist.  : 1\n"
                               "min. X      : 0\n"
                               "max. X      : 1\n"
                               "min. Y      : 0\n"
                               "max. Y      : 1\n"
                               "pos'n error : unknown\n"
                               "resolution  : unknown\n"
                               "min. value  : 0\n"
                               "max. value  : 1\n"
                               "display min : 0\n"
                               "display max : 1\n"
                               "value units : unspecified\n"
                               "value error : unknown\n"
                               "flag value  : none\n"
                               "flag def'n  : none\n"
                               "legend cats : 0\n";

/// A header with a value of its own in every field that can be set.
HxIdrisiImageHeader Filled()
{
    // The reference system, reference units and unit distance are not set here and keep their
    // defaults "plane", "m" and 1, which the shifted read below relies on.
    HxIdrisiImageHeader h;
    h.FileFormat("IDRISI Raster A.2");
    h.Title("Land use 2030");
    h.DataType("integer");
    h.FileType("ascii");
    h.Columns(640);
    // A negative count shows that the sign survives the file.
    h.Rows(-3);
    h.MinX(-12.25);
    // Ten significant digits, so a writer that kept only six would fail the exact comparison after
    // the round trip.
    h.MaxX(1234567.125);
    h.MinY(0.1);
    h.MaxY(1e-20);
    h.PositionError("1 m");
    h.Resolution(25.5);
    h.MinValue(-7);
    h.MaxValue(0.375);
    h.ValueUnits("classes");
    h.ValueError("none known");
    h.FlagValue("-9999");
    h.FlagDefinition("missing data");
    // The count has to come first, because setting a title at an index outside the list throws.
    h.CategoryCount(3);
    h.CategoryTitle(0, "forest");
    // An empty title gives a line that ends right after the colon and blank, 14 characters long,
    // which must still be read as valid.
    h.CategoryTitle(1, "");
    // The title contains the separator itself, so a reader that split at the last colon would lose
    // "water".
    h.CategoryTitle(2, "water : open");
    return h;
}

// Numbers are compared exactly, without a tolerance. That works only for values that fit the 15
// significant digits of the file. Pass false for full when one header came from a short file,
// since the three fields skipped then are not stored there.
void ExpectSameFields(const HxIdrisiImageHeader& a, const HxIdrisiImageHeader& b, bool full)
{
    if (full)
    {
        EXPECT_EQ(a.FileFormat(), b.FileFormat());
        EXPECT_EQ(a.DisplayMinValue(), b.DisplayMinValue());
        EXPECT_EQ(a.DisplayMaxValue(), b.DisplayMaxValue());
    }
    EXPECT_EQ(a.Title(), b.Title());
    EXPECT_EQ(a.DataType(), b.DataType());
    EXPECT_EQ(a.FileType(), b.FileType());
    EXPECT_EQ(a.Columns(), b.Columns());
    EXPECT_EQ(a.Rows(), b.Rows());
    EXPECT_EQ(a.RefSystem(), b.RefSystem());
    EXPECT_EQ(a.RefUnits(), b.RefUnits());
    EXPECT_EQ(a.UnitDistance(), b.UnitDistance());
    EXPECT_EQ(a.MinX(), b.MinX());
    EXPECT_EQ(a.MaxX(), b.MaxX());
    EXPECT_EQ(a.MinY(), b.MinY());
    EXPECT_EQ(a.MaxY(), b.MaxY());
    EXPECT_EQ(a.PositionError(), b.PositionError());
    EXPECT_EQ(a.Resolution(), b.Resolution());
    EXPECT_EQ(a.MinValue(), b.MinValue());
    EXPECT_EQ(a.MaxValue(), b.MaxValue());
    EXPECT_EQ(a.ValueUnits(), b.ValueUnits());
    EXPECT_EQ(a.ValueError(), b.ValueError());
    EXPECT_EQ(a.FlagValue(), b.FlagValue());
    EXPECT_EQ(a.FlagDefinition(), b.FlagDefinition());
    // A different count ends this helper before the loop, so titles are not compared past the
    // shorter list. It ends only the helper; the calling test goes on.
    ASSERT_EQ(a.CategoryCount(), b.CategoryCount());
    for (int i = 0; i < static_cast<int>(a.CategoryCount()); ++i)
        EXPECT_EQ(a.CategoryTitle(i), b.CategoryTitle(i)) << i;
}
} // namespace

TEST(HxIdrisiImageHeader, FreshHeaderInBothFormats)
{
    TempDir dir;
    HxIdrisiImageHeader header;
    ASSERT_TRUE(header.WriteFile(dir.File("fresh.rdc")));
    EXPECT_EQ(kFreshFull, ReadTextFile(dir.File("fresh.rdc")));

    // The layout follows the last extension, ignoring case. "d.rdc.bak" ends in .bak and "rdc" has
    // no extension at all, so both get the short layout.
    const struct
    {
        const char* name;
        std::size_t lines;
        const char* first;
    } cases[] = {{"a.RDC", 24, "file format : IDRISI Raster A.1"},
                 {"b.Rdc", 24, "file format : IDRISI Raster A.1"},
                 {"c.doc", 21, "file title  : "},
                 {"d.rdc.bak", 21, "file title  : "},
                 {"rdc", 21, "file title  : "}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(header.WriteFile(dir.File(c.name))) << c.name;
        const auto lines = Lines(ReadTextFile(dir.File(c.name)));
        // Stops before front() and back() are called on a list that may be empty.
        ASSERT_EQ(c.lines, lines.size()) << c.name;
        EXPECT_EQ(c.first, lines.front()) << c.name;
        EXPECT_EQ("legend cats : 0", lines.back()) << c.name;
        if (c.lines == 21)
        {
            // The short format lacks exactly the file format and the two display lines.
            std::string expected = kFreshFull;
            // Each string includes its line feed, so the whole line disappears and 24 lines become
            // 21.
            for (const char* line :
                 {"file format : IDRISI Raster A.1\n", "display min : 0\n", "display max : 1\n"})
                boost::algorithm::erase_first(expected, line);
            EXPECT_EQ(expected, ReadTextFile(dir.File(c.name))) << c.name;
        }
    }
}

TEST(HxIdrisiImageHeader, FullFormatTakesTheDisplayRangeFromTheValueRange)
{
    TempDir dir;
    HxIdrisiImageHeader header;
    header.MinValue(2.5);
    header.MaxValue(7);
    // The display range starts out different from the value range 2.5 to 7, so that it shows
    // whether a write has replaced it.
    header.DisplayMinValue(5);
    header.DisplayMaxValue(6);

    // The short write has to come first: the full write below changes the header object itself,
    // and 5 and 6 would be gone.
    ASSERT_TRUE(header.WriteFile(dir.File("short.img")));
    EXPECT_EQ(5, header.DisplayMinValue());
    EXPECT_EQ(6, header.DisplayMaxValue());

    // Writing the full layout copies the value range into the display range, in the object as well
    // as in the file. A caller's own display range is lost by this write.
    ASSERT_TRUE(header.WriteFile(dir.File("full.RDC")));
    EXPECT_EQ(2.5, header.DisplayMinValue());
    EXPECT_EQ(7, header.DisplayMaxValue());
    const auto lines = Lines(ReadTextFile(dir.File("full.RDC")));
    EXPECT_EQ("display min : 2.5", lines[17]);
    EXPECT_EQ("display max : 7", lines[18]);
}

TEST(HxIdrisiImageHeader, CategoryLinesAndRoundTrips)
{
    TempDir dir;
    const HxIdrisiImageHeader original = Filled();
    // Each write gets its own copy, because the full write changes the display range of the header
    // it is called on. The comparison below needs the header as it was after the write.
    HxIdrisiImageHeader written = original;
    ASSERT_TRUE(written.WriteFile(dir.File("full.rdc")));
    HxIdrisiImageHeader shortWritten = original;
    ASSERT_TRUE(shortWritten.WriteFile(dir.File("short.doc")));

    const auto full = Lines(ReadTextFile(dir.File("full.rdc")));
    // 24 fixed lines plus one for each of the 3 categories.
    ASSERT_EQ(27u, full.size());
    EXPECT_EQ("legend cats : 3", full[23]);
    EXPECT_EQ("code      0 : forest", full[24]);
    EXPECT_EQ("code      1 : ", full[25]);
    EXPECT_EQ("code      2 : water : open", full[26]);
    const auto brief = Lines(ReadTextFile(dir.File("short.doc")));
    // 21 fixed lines plus 3 categories, so the first category is at index 21. The label here is
    // "category" instead of "code", padded to the same width.
    ASSERT_EQ(24u, brief.size());
    EXPECT_EQ("category  0 : forest", brief[21]);
    EXPECT_EQ("category  2 : water : open", brief[23]);

    HxIdrisiImageHeader readFull;
    ASSERT_TRUE(readFull.ReadFile(dir.File("full.rdc")));
    ExpectSameFields(written, readFull, true);
    HxIdrisiImageHeader readShort;
    ASSERT_TRUE(readShort.ReadFile(dir.File("short.doc")));
    ExpectSameFields(shortWritten, readShort, false);
    // The short format leaves the fields it lacks as they were.
    EXPECT_EQ("IDRISI Raster A.1", readShort.FileFormat());

    // Category lines give their titles by position, whatever number they show; titles keep
    // everything after the leading blanks of the value.
    std::string text = ReadTextFile(dir.File("short.doc"));
    // The new label is still 12 characters wide, so the value begins at offset 14 as before. The
    // three extra blanks in front are dropped and the two behind are kept.
    boost::algorithm::replace_first(text, "category  0 : forest", "category 99 :    forest  ");
    WriteTextFile(dir.File("renumbered.doc"), text);
    ASSERT_TRUE(readShort.ReadFile(dir.File("renumbered.doc")));
    EXPECT_EQ("forest  ", readShort.CategoryTitle(0));
}

TEST(HxIdrisiImageHeader, FullFileReadAsShortShiftsEveryField)
{
    TempDir dir;
    HxIdrisiImageHeader header = Filled();
    ASSERT_TRUE(header.WriteFile(dir.File("a.rdc")));
    // Only the extension changes, and with it the layout the reader expects.
    LandweaveTest::CopyFile(dir.File("a.rdc"), dir.File("a.doc"));

    HxIdrisiImageHeader shifted;
    // The read succeeds because labels are not checked against the fields. Up to the maximum value
    // each field gets the line one place before its own; from the value units on it is three
    // places, as the two display lines are missing from the short layout too.
    ASSERT_TRUE(shifted.ReadFile(dir.File("a.doc")));
    EXPECT_EQ("IDRISI Raster A.2", shifted.Title());
    EXPECT_EQ("Land use 2030", shifted.DataType());
    EXPECT_EQ("integer", shifted.FileType());
    // Text that does not start with a number gives 0 in a numeric field and does not make the read
    // fail.
    EXPECT_EQ(0, shifted.Columns()); // "ascii"
    EXPECT_EQ(640, shifted.Rows());
    EXPECT_EQ("-3", shifted.RefSystem());
    EXPECT_EQ("plane", shifted.RefUnits());
    EXPECT_EQ(0, shifted.UnitDistance()); // "m"
    EXPECT_EQ(1, shifted.MinX());
    EXPECT_EQ("1e-20", shifted.PositionError());
    // The resolution is held as text, so "1 m" arrives whole instead of being cut down to a
    // number.
    EXPECT_EQ("1 m", shifted.Resolution());
    EXPECT_EQ(25.5, shifted.MinValue());
    EXPECT_EQ(-7, shifted.MaxValue());
    EXPECT_EQ("0.375", shifted.ValueUnits());
    EXPECT_EQ("-7", shifted.ValueError()); // the display minimum line
    EXPECT_EQ("classes", shifted.FlagDefinition());
    // The "legend cats" position holds "value error : none known": no categories.
    EXPECT_EQ(0u, shifted.CategoryCount());
}

TEST(HxIdrisiImageHeader, CategoryListAccess)
{
    HxIdrisiImageHeader header;
    header.CategoryCount(3);
    header.CategoryTitle(0, "crop");
    header.CategoryTitle(1, "grass");
    header.CategoryTitle(2, "crop");
    // "crop" stands at 0 and 2; the search returns the first match. It is case sensitive and
    // answers -1 when nothing matches.
    EXPECT_EQ(0, header.CategoryIndex("crop"));
    EXPECT_EQ(1, header.CategoryIndex("grass"));
    EXPECT_EQ(-1, header.CategoryIndex("Crop"));
    EXPECT_EQ(-1, header.CategoryIndex("forest"));
    // Reading a title outside the list gives an empty string, while setting one there throws and
    // leaves the list at its size.
    EXPECT_EQ("", header.CategoryTitle(3));
    EXPECT_EQ("", header.CategoryTitle(-1));

    EXPECT_THROW(header.CategoryTitle(3, "x"), std::invalid_argument);
    EXPECT_THROW(header.CategoryTitle(-1, "x"), std::invalid_argument);
    EXPECT_EQ(3u, header.CategoryCount());

    // Growing keeps the existing titles and adds empty ones; shrinking to 1 below drops "grass"
    // for good.
    header.CategoryCount(5);
    EXPECT_EQ("crop", header.CategoryTitle(2));
    EXPECT_EQ("", header.CategoryTitle(4));
    header.CategoryCount(1);
    EXPECT_EQ(1u, header.CategoryCount());
    EXPECT_EQ(-1, header.CategoryIndex("grass"));

    header.Resolution(0.5);
    // A numeric resolution is turned into text with six significant digits, so 1234567 becomes
    // 1.23457e+06. The coordinates in the file keep 15 digits.
    EXPECT_EQ("0.5", header.Resolution());
    header.Resolution(1234567.0);
    EXPECT_EQ("1.23457e+06", header.Resolution());
}

TEST(HxIdrisiImageHeader, ShortAndMissingLines)
{
    TempDir dir;
    std::string text = kFreshFull;
    // These replacements leave lines of 10, 12 and 8 characters, all too short to reach a value at
    // offset 14. The last one announces two categories but cuts the second line short.
    boost::algorithm::replace_first(text, "file title  : \n", "file title\n");
    boost::algorithm::replace_first(text, "columns     : 1\n", "columns     \n");
    boost::algorithm::replace_first(text, "min. X      : 0\n", "min. X :\n");
    boost::algorithm::replace_first(text, "legend cats : 0\n", "legend cats : 2\ncode      0 : a\ncode 1\n");
    WriteTextFile(dir.File("short.rdc"), text);

    HxIdrisiImageHeader header;
    // The list starts larger than the file's count and has an old title at index 1, so leftovers
    // from before the read would show.
    header.CategoryCount(4);
    header.CategoryTitle(1, "old");
    // A failed read is not undone: the fields and titles taken before the failure stay in the
    // header. A short field line alone only marks its field, as text "malformed input" or as 0; it
    // is the short category line that gives false.
    EXPECT_FALSE(header.ReadFile(dir.File("short.rdc")));
    EXPECT_EQ("malformed input", header.Title());
    EXPECT_EQ(0, header.Columns());
    EXPECT_EQ(0, header.MinX());
    // The short title line still counts as one line, so the fields after it keep their places.
    EXPECT_EQ("real", header.DataType());
    // The list is resized to the count; the title before the short line stays, the other is empty.
    ASSERT_EQ(2u, header.CategoryCount());
    EXPECT_EQ("a", header.CategoryTitle(0));
    EXPECT_EQ("", header.CategoryTitle(1));

    // A file that ends early: the missing fields read as malformed, the missing legend line fails.
    WriteTextFile(dir.File("cut.doc"), "file title  : cut\ndata type   : byte\n");
    HxIdrisiImageHeader cut;
    EXPECT_FALSE(cut.ReadFile(dir.File("cut.doc")));
    EXPECT_EQ("cut", cut.Title());
    EXPECT_EQ("byte", cut.DataType());
    EXPECT_EQ("malformed input", cut.FlagDefinition());
    EXPECT_EQ(0, cut.Rows());

    // "legend cats : 0" ends the read with true and no categories.
    HxIdrisiImageHeader zero;
    // Two entries beforehand show that a count of 0 empties the list.
    zero.CategoryCount(2);
    WriteTextFile(dir.File("zero.rdc"), kFreshFull);
    EXPECT_TRUE(zero.ReadFile(dir.File("zero.rdc")));
    EXPECT_EQ(0u, zero.CategoryCount());
}

TEST(HxIdrisiImageHeader, LongLinesCountWithTheirFirst511Characters)
{
    TempDir dir;
    const std::string title(700, 't');
    std::string text = kFreshFull;
    boost::algorithm::replace_first(text, "file title  : \n", "file title  : " + title + "\n");
    boost::algorithm::replace_first(text, "legend cats : 0\n",
                                    "legend cats : 2\ncode      0 : " + std::string(2000, 'c') +
                                        "\ncode      1 : b\n");
    WriteTextFile(dir.File("long.rdc"), text);

    HxIdrisiImageHeader header;
    ASSERT_TRUE(header.ReadFile(dir.File("long.rdc")));
    // 14 of the 511 characters are label, which leaves 497 for the value.
    EXPECT_EQ(std::string(511 - 14, 't'), header.Title());
    // The rest of the long line must be skipped up to its end. If it were taken as the next line,
    // every later field would move.
    EXPECT_EQ("real", header.DataType());
    EXPECT_EQ(std::string(511 - 14, 'c'), header.CategoryTitle(0));
    EXPECT_EQ("b", header.CategoryTitle(1));
}

TEST(HxIdrisiImageHeader, CrLfAndCrLineEndsReadTheSame)
{
    TempDir dir;
    HxIdrisiImageHeader original = Filled();
    ASSERT_TRUE(original.WriteFile(dir.File("lf.rdc")));
    const std::string lf = ReadTextFile(dir.File("lf.rdc"));
    // The second form has no line feed at all, so a carriage return alone has to end a line.
    for (const char* end : {"\r\n", "\r"})
    {
        WriteTextFile(dir.File("other.rdc"), boost::algorithm::replace_all_copy(lf, "\n", end));
        HxIdrisiImageHeader read;
        ASSERT_TRUE(read.ReadFile(dir.File("other.rdc")));
        // A carriage return left at the end of a value would make the text fields differ.
        ExpectSameFields(original, read, true);
        EXPECT_EQ("water : open", read.CategoryTitle(2));
    }
}

TEST(HxIdrisiImageHeader, DamagedCategoryCounts)
{
    TempDir dir;
    std::string negative = kFreshFull;
    boost::algorithm::replace_first(negative, "legend cats : 0", "legend cats : -1");
    WriteTextFile(dir.File("negative.rdc"), negative);
    HxIdrisiImageHeader header;
    // A negative count is reported by an exception, unlike the other damaged counts here, which
    // return false.
    EXPECT_THROW(static_cast<void>(header.ReadFile(dir.File("negative.rdc"))), std::invalid_argument);

    // A count that the file cannot hold fails without claiming memory for it.
    std::string huge = kFreshFull;
    boost::algorithm::replace_first(huge, "legend cats : 0", "legend cats : 4000000000000");
    WriteTextFile(dir.File("huge.rdc"), huge);
    // One entry beforehand shows that the list is left alone when the count is refused, whereas a
    // short category line is noticed only after resizing.
    header.CategoryCount(1);
    EXPECT_FALSE(header.ReadFile(dir.File("huge.rdc")));
    EXPECT_EQ(1u, header.CategoryCount());

    std::string tooShort = kFreshFull;
    boost::algorithm::replace_first(tooShort, "legend cats : 0", "legend cats");
    WriteTextFile(dir.File("noCount.rdc"), tooShort);
    // A legend line too short to hold a value is a failure, not a count of 0.
    EXPECT_FALSE(header.ReadFile(dir.File("noCount.rdc")));
}

TEST(HxIdrisiImageHeader, NumbersUseTheCLocale)
{
    TempDir dir;
    // Has to live until the end of the test, so that both the write and the read run under it.
    const LandweaveTest::LocaleGuard comma;
    HxIdrisiImageHeader header;
    // The sum is slightly above 0.3 as a double; at 15 significant digits the difference
    // disappears and "0.3" is written.
    header.MinX(0.1 + 0.2);
    header.MaxX(1234567.891);
    header.MinY(-0.000125);
    header.MaxY(123456789012345678.0);
    header.MinValue(1.0 / 3);
    header.MaxValue(2.5e-300);
    header.Resolution(0.25);
    ASSERT_TRUE(header.WriteFile(dir.File("c.rdc")));
    const auto lines = Lines(ReadTextFile(dir.File("c.rdc")));
    EXPECT_EQ("min. X      : 0.3", lines[9]);
    EXPECT_EQ("max. X      : 1234567.891", lines[10]);
    EXPECT_EQ("min. Y      : -0.000125", lines[11]);
    // 18 digits are rounded to 15, which also brings in the exponent form.
    EXPECT_EQ("max. Y      : 1.23456789012346e+17", lines[12]);
    EXPECT_EQ("resolution  : 0.25", lines[14]);
    EXPECT_EQ("min. value  : 0.333333333333333", lines[15]);
    EXPECT_EQ("max. value  : 2.5e-300", lines[16]);

    HxIdrisiImageHeader read;
    ASSERT_TRUE(read.ReadFile(dir.File("c.rdc")));
    // Only values that fit into 15 digits are compared exactly. The minimum X, for one, comes back
    // as 0.3 and no longer equals 0.1 + 0.2.
    EXPECT_EQ(1234567.891, read.MaxX());
    EXPECT_EQ(-0.000125, read.MinY());
    EXPECT_EQ(2.5e-300, read.MaxValue());
}

TEST(HxIdrisiImageHeader, WriteReplacesTheFileAsAWhole)
{
    TempDir dir;
    const std::string path = dir.File("h.rdc");
    WriteTextFile(path, "old contents\n");
    HxIdrisiImageHeader header = Filled();
    ASSERT_TRUE(header.WriteFile(path));
    EXPECT_EQ(27u, Lines(ReadTextFile(path)).size());
    std::vector<std::string> names;
    // Listing the folder shows that the write leaves no second file beside the target.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"h.rdc"}, names);

    // A file made read-only, or a folder that does not exist, is not written; the old file stays.
    const std::string locked = dir.File("locked.rdc");
    WriteTextFile(locked, "keep\n");
    fs::permissions(locked, fs::owner_read | fs::group_read | fs::others_read);
    EXPECT_FALSE(header.WriteFile(locked));
    EXPECT_EQ("keep\n", ReadTextFile(locked));
    // The missing folder is not created by the write.
    EXPECT_FALSE(header.WriteFile(dir.File("missing/h.rdc")));
}

TEST(HxIdrisiImageHeader, UnopenableFileGoesThroughTheRetryBox)
{
    TempDir dir;
    const std::string missing = dir.File("missing.rdc");
    {
        ScriptedMessageBoxes boxes;
        // Answers are used in the order given. Retry leads to a second attempt, which fails and
        // shows a second box; Cancel ends the read with false.
        boxes.Answer(LandweaveLib::UI::IDRETRY);
        boxes.Answer(LandweaveLib::UI::IDCANCEL);
        HxIdrisiImageHeader header;
        EXPECT_FALSE(header.ReadFile(missing));
        ASSERT_EQ(2u, boxes.boxes.size());
        EXPECT_NE(std::string::npos, boxes.boxes[0].text.find("missing.rdc"));
        // The mask keeps the button set and drops other style bits such as the icon.
        EXPECT_EQ(LandweaveLib::UI::MB_RETRYCANCEL, boxes.boxes[0].style & LandweaveLib::UI::MB_TYPEMASK);
    }
    {
        // Nobody can answer: the box is shown once and its Retry is not followed.
        ScriptedMessageBoxes boxes;
        boxes.SetInteractive(false);
        boxes.Answer(LandweaveLib::UI::IDRETRY);
        HxIdrisiImageHeader header;
        EXPECT_FALSE(header.ReadFile(missing));
        EXPECT_EQ(1u, boxes.boxes.size());
        // A file that cannot be opened leaves the defaults of the header in place.
        EXPECT_EQ("real", header.DataType());
    }
}

} // namespace HxIdrisiImageHeaderTests
