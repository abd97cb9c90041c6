/*
 * Checks how HxMapLegend reads legend text files of version 1 and 2, writes version 2, and behaves
 * when a file is missing, damaged or in another encoding. A test writes its text through the
 * fixture's Legend, calls Read, compares the getters, and often calls Write and reads the copy
 * into a second legend. Message boxes are recorded instead of shown, so an empty recorder is
 * itself an expectation. The legends and palettes folders are set by static calls and so outlast a
 * test. The fixture therefore sets them before a test and points them elsewhere after it.
 */
#include "LandweaveLib/HxColour.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace HxMapLegendFileTests
{

namespace fs = boost::filesystem;
using LandweaveTest::ReadTextFile;
using LandweaveTest::ScriptedMessageBoxes;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;

namespace
{
// Packs a colour as the legend stores it, with red in the lowest byte: Rgb(1, 2, 3) is 0x030201.
// Nothing is masked, so an argument above 255 would spill into the next colour. Callers that test
// larger numbers mask them first, as in `70000 & 255`.
uint32_t Rgb(unsigned r, unsigned g, unsigned b)
{
    return r | (g << 8) | (b << 16);
}

// Gives the colours a categoric legend is expected to fall back on: the first `count` entries of
// the generated palette. Comparing them with a legend's colours works only while
// CreateRandomPalette256 gives the same sequence on each call. A count above the generated size
// would be filled up with zeros by `resize`.
std::vector<uint32_t> RandomPalette(std::size_t count)
{
    std::vector<uint32_t> palette;
    CreateRandomPalette256(palette);
    palette.resize(count);
    return palette;
}

// Joins the recorded box texts, one bracketed text per line, for failure messages. A test that
// expected no box then shows what was reported and not just that something was.
std::string Texts(const std::vector<ScriptedMessageBoxes::Box>& boxes)
{
    std::string all;
    for (const auto& box : boxes)
        all += "[" + box.text + "]\n";
    return all;
}

/// Each test with its own legends and palettes folders in a temporary folder, no help file, and the
/// boxes recorded.
class LegendFile : public ::testing::Test
{
protected:
    // Keeps the current folder first, because some tests move into the temporary one. Both
    // subfolders exist before their paths are handed to HxMapLegend, so the setters receive real
    // folders.
    void SetUp() override
    {
        m_Previous = fs::current_path();
        fs::create_directories(dir.Path() / "Legends");
        fs::create_directories(dir.Path() / "Palettes");
        SetAppHelpFilePath("");
        HxMapLegend::SetLegendsDir(Legends());
        HxMapLegend::SetPalettesDir(dir.File("Palettes"));
    }
    // Undoes what outlives the fixture object. The current folder is restored first, so the
    // process no longer stands inside the temporary folder when `dir` is destroyed after this
    // method. The recorder declared here holds two folder answers, one for each setter that
    // follows, as both are given a path meant not to exist. Without the two setters the static
    // folders would still name this test's folder in the next test.
    void TearDown() override
    {
        fs::current_path(m_Previous);
        ScriptedMessageBoxes reset;
        reset.ChooseFolder("");
        reset.ChooseFolder("");
        HxMapLegend::SetLegendsDir("/no/such/folder/for/legends");
        HxMapLegend::SetPalettesDir("/no/such/folder/for/palettes");
    }

    // The legends folder of this test, as SetLegendsDir receives it. A bare file name given to
    // Read or Write is resolved against it.
    std::string Legends() const { return dir.File("Legends"); }
    /// Writes `content` as the legend `name` in the legends folder; answers its full path.
    std::string Legend(const std::string& name, const std::string& content)
    {
        const std::string path = dir.File("Legends/" + name);
        WriteTextFile(path, content);
        return path;
    }

    // Declared before `boxes`, so it is destroyed after it: members go in reverse order.
    TempDir dir;
    // Records the boxes of the whole test. Where a test counts boxes per case it declares another
    // recorder inside its loop, and the boxes raised from then on are expected in that inner one.
    ScriptedMessageBoxes boxes;
    // The current folder before the test, put back by TearDown.
    fs::path m_Previous;
};

/// The first lines of a categoric version-2 legend of `n` classes, up to the names.
std::string CategoricHead(int n)
{
    // The palette lines differ only in their last digit, which keeps the classes apart by colour
    // for up to ten classes. With n = 3 they are 010 020 030, 010 020 031 and 010 020 032. `i %
    // 10` holds the number at three digits, the padded form that Write produces too, so the text
    // can also serve as expected output. LegendType 0 makes the legend categoric, and the caller
    // appends one name line per class.
    std::string text = "Version 2\nNClasses " + std::to_string(n) + "\nPalette\n";
    for (int i = 0; i < n; ++i)
        text += "010\t020\t03" + std::to_string(i % 10) + "\n";
    return text + "StateOrderColor 0\nLegendType 0\n";
}
} // namespace

// --- Version 1 -----------------------------------------------------------------------------------

TEST_F(LegendFile, Version1TabLinesNumberedFromZeroAreCategoricWhateverTheLineEnds)
{
    // A version-1 tab line holds a value, three colour parts and a name. The name may contain
    // spaces, and it ends at a backslash: the third class is just "Water".
    const std::string lines[] = {"\t0 255 0 0 Forest", "\t1 0 255 0 Grass land",
                                 "\t2 0 0 255 Water\\ignored"};
    // Runs the same three lines with the line ends LF, CR LF and a lone CR. The failure text
    // prints the code of the last character, so 13 means the lone CR and 10 either of the other
    // two.
    for (const std::string end : {"\n", "\r\n", "\r"})
    {
        const std::string path = Legend("v1.txt", lines[0] + end + lines[1] + end + lines[2] + end);
        HxMapLegend legend;
        ASSERT_TRUE(legend.Read(path.c_str())) << "line end " << int(end.back());
        EXPECT_EQ(HxMapLegend::ECategoric, legend.GetLegendType());
        EXPECT_EQ((std::vector<std::string>{"Forest", "Grass land", "Water"}), legend.GetNameItems());
        EXPECT_EQ((std::vector<uint32_t>{Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255)}),
                  legend.GetColorItems());
        // For a categoric legend the display range is the range of class indices: three classes
        // give 0 to 2, without decimals.
        EXPECT_EQ(0.0, legend.GetDisplayMin());
        EXPECT_EQ(2.0, legend.GetDisplayMax());
        EXPECT_EQ(0, legend.GetDecimals());
        EXPECT_EQ(HxMapLegend::ELabelCustom, legend.GetStateLabel());
        EXPECT_EQ(path, legend.GetFileName());
        EXPECT_EQ("", legend.GetPaletteFile());
        EXPECT_TRUE(boxes.boxes.empty()) << Texts(boxes.boxes);
    }
}

// The values 10, 20, 30 are not the indices 0, 1, 2, so the same tab form now makes a numeric
// legend. The value of a line becomes the upper bound of its class, while the lower bound is -1e37
// for all three.
TEST_F(LegendFile, Version1TabLinesWithOtherValuesAreIntervalsOpenBelow)
{
    const std::string path = Legend("v1.txt", "\t10 1 2 3 low\n\t20 4 5 6 middle\n\t30 7 8 9 high\n");
    HxMapLegend legend;
    ASSERT_TRUE(legend.Read(path.c_str()));
    EXPECT_EQ(HxMapLegend::ENumeric, legend.GetLegendType());
    EXPECT_FALSE(legend.GetStateLinearScale());
    ASSERT_EQ(3, legend.GetNClasses());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(-1e37, legend.GetLo(i));
        EXPECT_EQ(10.0 * (i + 1), legend.GetHi(i));
    }
    EXPECT_EQ((std::vector<std::string>{"low", "middle", "high"}), legend.GetNameItems());
    EXPECT_EQ(Rgb(4, 5, 6), legend.GetColorItems()[1]);
    EXPECT_EQ(HxMapLegend::ELabelCustom, legend.GetStateLabel());
    // No class is finite: the display range stays 0 to 1.
    EXPECT_EQ(0.0, legend.GetDisplayMin());
    EXPECT_EQ(1.0, legend.GetDisplayMax());
    EXPECT_EQ(2, legend.GetDecimals());
    EXPECT_TRUE(legend.GetStateMinValueUp());
    EXPECT_TRUE(boxes.boxes.empty()) << Texts(boxes.boxes);
}

// A line that starts with a number instead of a tab gives both bounds of a class. The midpoints
// here are 5, 15 and 25. The display range reaches beyond the outer two by a sixth of their
// distance, half of one class's share: 5 - 20/6 = 1.6667 and 25 + 20/6 = 28.3333. The third line
// has a tab between its bounds, so tabs and spaces separate alike.
TEST_F(LegendFile, Version1IntervalLinesTakeTheDisplayRangeFromTheMidpoints)
{
    const std::string path = Legend("v1.txt", "0 10 1 2 3 a\n10 20 4 5 6 b\n20\t30 7 8 9 c\n");
    HxMapLegend legend;
    ASSERT_TRUE(legend.Read(path.c_str()));
    EXPECT_EQ(HxMapLegend::ENumeric, legend.GetLegendType());
    EXPECT_FALSE(legend.GetStateLinearScale());
    EXPECT_NEAR(1.6667, legend.GetDisplayMin(), 1e-4);
    EXPECT_NEAR(28.3333, legend.GetDisplayMax(), 1e-4);
    EXPECT_TRUE(legend.GetStateMinValueUp());
    EXPECT_EQ(20.0, legend.GetLo(2));
    EXPECT_EQ(30.0, legend.GetHi(2));
    // 15 lies within 10 to 20, the second interval, so lookup goes by the bounds read from the
    // file and not by an even division of the display range.
    EXPECT_EQ(1, legend.GetLegendIndex(15.0));
    EXPECT_TRUE(boxes.boxes.empty()) << Texts(boxes.boxes);
}

// One good class line is still too little; the test after this one shows that two are enough. With
// fewer, the reader falls back to 11 classes, and Read still answers true because the file itself
// could be read. A bad line ends the reading with one plain OK box that quotes it whole.
TEST_F(LegendFile, Version1FilesWithTooLittleEndAsElevenClasses)
{
    // One file text with the legend type it must end as and the report it must cause.
    struct Case
    {
        std::string content;
        HxMapLegend::HxLegendType type;
        std::string message; // the bad-line text after the path, empty for none
    };
    // An upper-case L line with all its numbers makes the legend numeric and ends the reading, so
    // the tab line below it is not used. With a lower-case l, or with a colour number too large
    // for its field, the line is rejected instead. A tab line followed by an interval line is
    // rejected at the second form: the two cannot be mixed in one file.
    const Case cases[] = {
        {"Version 1\n", HxMapLegend::ECategoric, " contains bad char at column 1:\n'Version 1'"},
        {"\t0 10 20 30 only\n", HxMapLegend::ECategoric, ""},
        {"L 0 100 5 255 255 255\n\t0 1 2 3 never read\n", HxMapLegend::ENumeric, ""},
        // A rejected line changes nothing: these stay categoric.
        {"l 0 100 5\n", HxMapLegend::ECategoric, " contains bad char at column 4:\n'l 0 100 5'"},
        {"\t0 10 20 30 one\n0 10 255 0 0\n", HxMapLegend::ECategoric,
         " contains bad char at column 6:\n'0 10 255 0 0'"},
        {"0 10 255 0 0\\name after a backslash\n", HxMapLegend::ECategoric,
         " contains bad char at column 6:\n'0 10 255 0 0\\name after a backslash'"},
        {"\t0 99999999999 0 0 big\n", HxMapLegend::ECategoric,
         " contains bad char at column 2:\n'\t0 99999999999 0 0 big'"},
        {"", HxMapLegend::ECategoric, ""},
        {"\n\n", HxMapLegend::ECategoric, ""},
        // File text is shown as it is, never taken as a format.
        {"%s %n %d\n", HxMapLegend::ECategoric, " contains bad char at column 1:\n'%s %n %d'"},
    };
    for (const Case& c : cases)
    {
        // A recorder per case, so that a box from one case cannot be counted in the next.
        ScriptedMessageBoxes local;
        const std::string path = Legend("v1.txt", c.content);
        HxMapLegend legend;
        ASSERT_TRUE(legend.Read(path.c_str())) << c.content;
        EXPECT_EQ(11, legend.GetNClasses()) << c.content;
        EXPECT_EQ(11u, legend.GetNameItems().size()) << c.content;
        EXPECT_EQ(c.type, legend.GetLegendType()) << c.content;
        if (c.message.empty())
            EXPECT_TRUE(local.boxes.empty()) << c.content << Texts(local.boxes);
        else
        {
            ASSERT_EQ(1u, local.boxes.size()) << c.content << Texts(local.boxes);
            EXPECT_EQ("legend " + path + c.message, local.boxes[0].text);
            EXPECT_EQ(LandweaveLib::UI::MB_OK, local.boxes[0].style);
        }
        // Eleven classes over -0.05 to 1.05 are each 0.1 wide and centred on 0, 0.1 and so on up
        // to 1. The top one therefore runs from 0.95 to 1.05.
        if (c.type == HxMapLegend::ENumeric)
        {
            // Whatever an L line said: a linear scale from -0.05 to 1.05.
            EXPECT_TRUE(legend.GetStateLinearScale()) << c.content;
            EXPECT_EQ(-0.05, legend.GetDisplayMin()) << c.content;
            EXPECT_EQ(1.05, legend.GetDisplayMax()) << c.content;
            EXPECT_EQ(2, legend.GetDecimals()) << c.content;
            // The highest class comes first.
            EXPECT_EQ("0.95 ... 1.05", legend.GetNameItems()[0]) << c.content;
        }
    }

    // The empty legend of a rejected first line: the first 11 random colours, names empty.
    const std::string path = Legend("v1.txt", "Version 1\n\t0 1 2 3 not read\n");
    // The second line would be a valid class. That the names stay empty shows that nothing after
    // the rejected line was taken over.
    HxMapLegend legend;
    ASSERT_TRUE(legend.Read(path.c_str()));
    EXPECT_EQ(RandomPalette(11), legend.GetColorItems());
    EXPECT_EQ(std::vector<std::string>(11), legend.GetNameItems());
    // The linear-scale flag is on even though this legend is categoric, so the flag alone does not
    // tell the legend type.
    EXPECT_TRUE(legend.GetStateLinearScale());
}

// The two unknown version lines cause no box and do not count as bad lines, and the class lines
// after them are read in the version-1 form. "Version 1", by contrast, is itself reported as a bad
// line in the test above.
TEST_F(LegendFile, VersionLinesOtherThanOneAndTwoAreSkipped)
{
    const std::string path = Legend("v.txt", "Version 7\nVersion 3\n\t0 1 2 3 a\n\t1 4 5 6 b\n");
    HxMapLegend legend;
    ASSERT_TRUE(legend.Read(path.c_str()));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), legend.GetNameItems());
    EXPECT_TRUE(boxes.boxes.empty()) << Texts(boxes.boxes);
}

// --- Version 2 -----------------------------------------------------------------------------------

TEST_F(LegendFile, Version2NumericWithNamesAndIntervalsWhateverTheLineEnds)
{
    // Covers the parts of the numeric form that depend on a switch. StateLabel 3 means one name
    // line per class follows, and StateScale 1 means one interval line per class. The palette
    // lines mix tabs, single and double spaces and a leading space. The empty line between "low"
    // and "high" is the name of the second class; skipping it would shift "high" up and break the
    // lines after it.
    const std::string lf = "Version 2\nNClasses 3\nPalette\n001\t002\t003\n4 5 6\n 7  8  9\n"
                           "StateOrderColor 0\nLegendType 1\nDecimals 1\nDisplayMin -5\n"
                           "DisplayMax 2.5e1\nStateLabel 3\nlow\n\nhigh\nStateOrder 1\n"
                           "StateScale 1\n-5 5\n5\t15\n15 25\nUnit=ha\nShowUnit=0\n";
    for (const std::string end : {"\n", "\r\n", "\r"})
    {
        std::string content;
        // Replaces each LF of the text by the line end under test, so that the three files differ
        // in nothing else.
        for (const char c : lf)
            content += c == '\n' ? end : std::string(1, c);
        const std::string path = Legend("v2.txt", content);
        HxMapLegend legend;
        ASSERT_TRUE(legend.Read(path.c_str()));
        EXPECT_EQ(HxMapLegend::ENumeric, legend.GetLegendType());
        EXPECT_FALSE(legend.GetStateLinearScale());
        EXPECT_EQ(1, legend.GetDecimals());
        EXPECT_EQ(-5.0, legend.GetDisplayMin());
        // Written as 2.5e1 in the file: numbers may use an exponent.
        EXPECT_EQ(25.0, legend.GetDisplayMax());
        EXPECT_EQ(HxMapLegend::ELabelCustom, legend.GetStateLabel());
        EXPECT_EQ((std::vector<std::string>{"low", "", "high"}), legend.GetNameItems());
        EXPECT_TRUE(legend.GetStateMinValueUp());
        EXPECT_EQ(5.0, legend.GetLo(1));
        EXPECT_EQ(15.0, legend.GetHi(1));
        EXPECT_EQ((std::vector<uint32_t>{Rgb(1, 2, 3), Rgb(4, 5, 6), Rgb(7, 8, 9)}), legend.GetColorItems());
        EXPECT_EQ("ha", legend.GetUnits());
        EXPECT_FALSE(legend.GetShowUnits());
    }
    EXPECT_TRUE(boxes.boxes.empty()) << Texts(boxes.boxes);
}

// The count is accepted without a report, but a legend must have a class to show, so one is made
// up: "item 0" in grey 192. The file may end after the Palette line, since no palette entry is
// expected for a count below one.
TEST_F(LegendFile, Version2ClassCountBelowOneGivesOneGreyClass)
{
    for (const char* count : {"0", "-5"})
    {
        const std::string path =
            Legend("zero.txt", std::string("Version 2\nNClasses ") + count + "\nPalette\n");
        HxMapLegend legend;
        ASSERT_TRUE(legend.Read(path.c_str()));
        EXPECT_EQ(HxMapLegend::ECategoric, legend.GetLegendType());
        EXPECT_EQ(std::vector<std::string>{"item 0"}, legend.GetNameItems());
        EXPECT_EQ(std::vector<uint32_t>{Rgb(192, 192, 192)}, legend.GetColorItems());
        EXPECT_TRUE(legend.GetStateMinValueUp());
        EXPECT_EQ(HxMapLegend::ELabelCustom, legend.GetStateLabel());
    }
    EXPECT_TRUE(boxes.boxes.empty()) << Texts(boxes.boxes);
}

// Only the low eight bits of a colour number are kept: -1 becomes 255, 256 becomes 0 and 70000
// becomes 112. StateOrderColor 1 turns the palette round in storage and reads it from its end, so
// the two reversals cancel and the class colours come out in the order of the file.
TEST_F(LegendFile, Version2PaletteOrderAndColoursKeepTheirLowBits)
{
    const std::string path =
        Legend("order.txt", "Version 2\nNClasses 3\nPalette\n1 2 3\n-1 256 70000\n7 8 9\n"
                            "StateOrderColor 1\nLegendType 0\na\nb\nc\n");
    HxMapLegend legend;
    ASSERT_TRUE(legend.Read(path.c_str()));
    EXPECT_FALSE(legend.GetStatePaletteColor1Up());
    // Stored reversed, then shown in class order from the end of the palette.
    const std::vector<uint32_t> reversed{Rgb(7, 8, 9), Rgb(255, 0, 70000 & 255), Rgb(1, 2, 3)};
    EXPECT_EQ(reversed, legend.GetPalette());
    EXPECT_EQ((std::vector<uint32_t>{Rgb(1, 2, 3), Rgb(255, 0, 70000 & 255), Rgb(7, 8, 9)}),
              legend.GetColorItems());
    EXPECT_TRUE(boxes.boxes.empty()) << Texts(boxes.boxes);
}

// A name after the Palette keyword replaces the inline colour lines, so StateOrderColor follows it
// directly.
TEST_F(LegendFile, NamedPaletteFileIsReadFromThePalettesFolder)
{
    std::vector<uint32_t> colours{Rgb(10, 20, 30), Rgb(40, 50, 60), Rgb(70, 80, 90)};
    ASSERT_TRUE(WriteIdrisiPalette(dir.File("Palettes/earth.smp").c_str(), colours));
    const std::string content =
        "Version 2\nNClasses 3\nPalette earth.smp\nStateOrderColor 0\nLegendType 0\na\nb\nc\n";
    const std::string path = Legend("named.txt", content);
    HxMapLegend legend;
    ASSERT_TRUE(legend.Read(path.c_str()));
    EXPECT_EQ("earth.smp", legend.GetPaletteFile());
    EXPECT_EQ(colours, legend.GetColorItems());
    EXPECT_TRUE(boxes.boxes.empty()) << Texts(boxes.boxes);

    // Written back by name, not inline.
    ASSERT_TRUE(legend.Write(dir.File("copy.txt").c_str()));
    // The copy equals the source apart from the ShowUnit line at the end. The source had none, so
    // showing units was on.
    EXPECT_EQ(content + "ShowUnit=1\n", ReadTextFile(dir.File("copy.txt")));

    // Without the file, the default palette of the type.
    fs::remove(dir.Path() / "Palettes" / "earth.smp");
    // A missing palette file does not make Read fail, and its name is kept, so that a later save
    // still refers to it. `boxes` is not checked after this point, because a palette file that
    // cannot be opened may be reported.
    HxMapLegend missing;
    ASSERT_TRUE(missing.Read(path.c_str()));
    EXPECT_EQ("earth.smp", missing.GetPaletteFile());
    EXPECT_EQ(RandomPalette(3), missing.GetColorItems());
}

// Saves the same legend three times to one path and reads it each time into a fresh object, so
// that no setting can survive in memory instead of in the file.
TEST_F(LegendFile, UnitsAndShowUnitsRoundTrip)
{
    HxMapLegend written;
    written.SetNClasses(3);
    written.SetUnits("m");
    written.SetShowUnits(false);
    const std::string path = dir.File("units.txt");
    ASSERT_TRUE(written.Write(path.c_str()));
    HxMapLegend read;
    ASSERT_TRUE(read.Read(path.c_str()));
    EXPECT_EQ("m", read.GetUnits());
    EXPECT_FALSE(read.GetShowUnits());

    // Without units no unit line is written; the show-units line in its place is still read, so the
    // setting survives the save.
    written.SetUnits("");
    ASSERT_TRUE(written.Write(path.c_str()));
    EXPECT_EQ(std::string::npos, ReadTextFile(path).find("Unit=\n"));
    EXPECT_NE(std::string::npos, ReadTextFile(path).find("ShowUnit=0\n"));
    HxMapLegend fresh;
    ASSERT_TRUE(fresh.Read(path.c_str()));
    EXPECT_FALSE(fresh.GetShowUnits());
    EXPECT_EQ("", fresh.GetUnits());
    written.SetShowUnits(true);
    ASSERT_TRUE(written.Write(path.c_str()));
    HxMapLegend shown;
    // Switched off before reading, so that the expected true can come only from the file.
    shown.SetShowUnits(false);
    ASSERT_TRUE(shown.Read(path.c_str()));
    EXPECT_TRUE(shown.GetShowUnits());
    EXPECT_TRUE(boxes.boxes.empty()) << Texts(boxes.boxes);
}

// A legend has a mapping from names to raster values and one from raster values to class indices.
// When the second can be derived from the first by matching class names regardless of case, one
// MAPPING section is written and the reader derives it again. Otherwise both are written, as
// RasterizeMapping and NumericMapping.
TEST_F(LegendFile, MappingFormDependsOnWhetherTheNumericMappingFollowsFromTheNames)
{
    HxMapLegend legend;
    legend.CreateLegend({"water", "grass", "forest", "town"},
                        {Rgb(0, 0, 255), Rgb(0, 255, 0), Rgb(0, 128, 0), Rgb(128, 128, 128)});
    // "Forest" matches the class "forest" at index 2, so its value 5 leads to class 2. "Bare" and
    // "Village" match no class and contribute nothing. The numeric mapping {5, 2} set next is thus
    // exactly what follows from the names.
    legend.SetRasterizeMapping({{"Forest", 5}, {"Village", 1234567}, {"Bare", 5}});
    legend.SetNumericMapping({{5, 2}});
    const std::string path = dir.File("mapping.txt");
    ASSERT_TRUE(legend.Write(path.c_str()));
    const std::string plain = ReadTextFile(path);
    // Entries by value, equal values by name.
    EXPECT_NE(std::string::npos,
              plain.find("town\nMAPPING\n3\nBare\n5\nForest\n5\nVillage\n1234567\nShowUnit=1\n"))
        << plain;
    EXPECT_EQ(std::string::npos, plain.find("NumericMapping"));
    HxMapLegend read;
    ASSERT_TRUE(read.Read(path.c_str()));
    EXPECT_EQ((std::map<std::string, double>{{"Bare", 5}, {"Forest", 5}, {"Village", 1234567}}),
              read.GetRasterizeMapping());
    EXPECT_EQ((std::map<double, int>{{5, 2}}), read.GetNumericMapping());

    // Now 5 leads to class 1 while the name still says 2. The single section would lose this, so
    // two sections are expected, with index and value on one tab-separated line in the second.
    legend.SetNumericMapping({{5, 1}});
    ASSERT_TRUE(legend.Write(path.c_str()));
    const std::string separate = ReadTextFile(path);
    EXPECT_NE(std::string::npos, separate.find("town\nRasterizeMapping\n3\n")) << separate;
    EXPECT_NE(std::string::npos, separate.find("\nNumericMapping\n1\n5\t1\nShowUnit=1\n")) << separate;
    HxMapLegend again;
    ASSERT_TRUE(again.Read(path.c_str()));
    EXPECT_EQ(3u, again.GetRasterizeMapping().size());
    EXPECT_EQ((std::map<double, int>{{5, 1}}), again.GetNumericMapping());

    // A numeric mapping alone, and the "MAPPING" keyword in any case.
    const std::string onlyNumeric =
        Legend("numeric.txt", CategoricHead(3) + "a\nb\nc\nnumericmapping\n2\n7 2\n-1.5\t0\n");
    // `again` still holds the mappings of the previous file. That its rasterize mapping is empty
    // afterwards shows that Read replaces the old contents instead of adding to them.
    ASSERT_TRUE(again.Read(onlyNumeric.c_str()));
    EXPECT_EQ((std::map<double, int>{{-1.5, 0}, {7, 2}}), again.GetNumericMapping());
    EXPECT_TRUE(again.GetRasterizeMapping().empty());
    // Names match in either direction of case: "c" finds the class "C" at index 2 and gives 5 to
    // 2.
    const std::string lower = Legend("lower.txt", CategoricHead(3) + "a\nb\nC\nmapping\n2\nc\n5\nA\n0\n");
    ASSERT_TRUE(again.Read(lower.c_str()));
    // "A" maps to the class of its own index and adds nothing.
    EXPECT_EQ((std::map<double, int>{{5, 2}}), again.GetNumericMapping());
    EXPECT_TRUE(boxes.boxes.empty()) << Texts(boxes.boxes);
}

// Both sections hold several invalid entries, but a kind of fault is reported once per file, with
// the number of its first entry. Rasterize entries 0 and 2 have no usable value, so 0 is named. In
// the numeric section, entries 0 and 2 have an index outside 0 to 3, and 1 and 4 cannot be parsed,
// so 0 and 1 are named. The entry "nan 2" is dropped as well, without a fourth box.
TEST_F(LegendFile, MappingReportsComeOncePerFileForEachKind)
{
    const std::string path =
        Legend("bad.txt", CategoricHead(4) + "a\nb\nc\nd\nRasterizeMapping\n3\nx\nfive\ny\n6\nz\n\n"
                                             "NumericMapping\n6\n7 12\nnonsense\n8 -1\n9 1\n\nnan 2\n");
    HxMapLegend legend;
    ASSERT_TRUE(legend.Read(path.c_str()));
    // Valid entries between invalid ones are kept, which also shows that a bad entry uses up just
    // its own lines.
    EXPECT_EQ((std::map<std::string, double>{{"y", 6}}), legend.GetRasterizeMapping());
    EXPECT_EQ((std::map<double, int>{{9, 1}}), legend.GetNumericMapping());
    ASSERT_EQ(3u, boxes.boxes.size()) << Texts(boxes.boxes);
    EXPECT_EQ("Legend file '" + path +
                  "': missing or incorrect value for rasterize mapping entry 0 ('x').\n"
                  "All invalid entries will be ignored.",
              boxes.boxes[0].text);
    EXPECT_EQ("Legend file '" + path +
                  "': legend index for numeric mapping entry 0 is out of range [0, 3].\n"
                  "All invalid entries will be ignored.",
              boxes.boxes[1].text);
    EXPECT_EQ("Legend file '" + path +
                  "': missing or incorrect numeric mapping entry 1.\n"
                  "All invalid entries will be ignored.",
              boxes.boxes[2].text);
    for (const auto& box : boxes.boxes)
        EXPECT_EQ(LandweaveLib::UI::MB_OK, box.style);

    // A second file reports again.
    ScriptedMessageBoxes second;
    HxMapLegend other;
    ASSERT_TRUE(other.Read(path.c_str()));
    EXPECT_EQ(3u, second.boxes.size());
}

// A numeric mapping belongs to categoric legends. Here it is read and kept all the same, with one
// error box to say so. The unit text with percent signs must come back literally and not be taken
// as a format.
TEST_F(LegendFile, NumericMappingInANumericLegendIsAnErrorBoxAndKept)
{
    const std::string path =
        Legend("numeric.txt", "Version 2\nNClasses 2\nPalette\n1 1 1\n2 2 2\nStateOrderColor 0\n"
                              "LegendType 1\nDecimals 0\nDisplayMin 0\nDisplayMax 1\n"
                              "StateLabel 4\nStateOrder 1\nStateScale 0\n"
                              "NumericMapping\n1\n0.5 1\nUnit=%s %d\nShowUnit=1\n");
    HxMapLegend legend;
    ASSERT_TRUE(legend.Read(path.c_str()));
    EXPECT_EQ((std::map<double, int>{{0.5, 1}}), legend.GetNumericMapping());
    EXPECT_EQ("%s %d", legend.GetUnits());
    ASSERT_EQ(1u, boxes.boxes.size()) << Texts(boxes.boxes);
    EXPECT_EQ("File:\t" + path + "\n\nOn-the-fly reclass used for numeric legend", boxes.boxes[0].text);
    // The style also carries the button bits, so the icon is masked out before comparing.
    EXPECT_EQ(LandweaveLib::UI::MB_ICONERROR, boxes.boxes[0].style & LandweaveLib::UI::MB_ICONMASK);
}

// Breaks the version-2 form at one line per case and expects one box that names the form wanted
// and quotes the line found. An empty quotation stands for the end of the file. Read answers true
// throughout, because the legend is completed and usable.
TEST_F(LegendFile, WrongKeywordLinesAreReportedAndTheLegendIsCompleted)
{
    // Valid beginnings, each extending the one before it. A case appends its wrong line to the
    // longest beginning it needs, so the reader gets exactly that far without a fault.
    const std::string palette2 = "Version 2\nNClasses 2\nPalette\n1 2 3\n4 5 6\n";
    const std::string numeric = palette2 + "StateOrderColor 0\nLegendType 1\n";
    const std::string label = numeric + "Decimals 2\nDisplayMin 0\nDisplayMax 1\n";
    const std::string order = label + "StateLabel 4\n";
    struct Case
    {
        std::string content;
        std::string message;
    };
    // Besides wrong keywords, numbers out of range count as a wrong line: a class count or number
    // of decimals of 10^9, a value such as 1e999 that no double can hold, and a StateLabel of 9 or
    // -1. ",5" is refused too, since a decimal comma is not part of the form.
    const Case cases[] = {
        {"Version 2\nNClass 3\n", "version 2 Legend: 'NClasses <num>' expected instead of 'NClass 3'"},
        {"Version 2\nNClasses 1000000000\n",
         "version 2 Legend: 'NClasses <num>' expected instead of 'NClasses 1000000000'"},
        {"Version 2\nNClasses 99999999999999\n",
         "version 2 Legend: 'NClasses <num>' expected instead of 'NClasses 99999999999999'"},
        {"Version 2\n", "version 2 Legend: 'NClasses <num>' expected instead of ''"},
        {"Version 2\nNClasses 2\nPalett\n",
         "version 2 Legend: 'Palette [<filename>]' expected instead of 'Palett'"},
        {"Version 2\nNClasses 2\nPalette\n1 2 3\n4 5\n",
         "version 2 Legend: palette entry 1, '<r> <g> <b>' expected instead of '4 5'"},
        {"Version 2\nNClasses 2\nPalette\n1 2 3",
         "version 2 Legend: palette entry 1, '<r> <g> <b>' expected instead of ''"},
        {palette2 + "StateOrder 0\n",
         "version 2 Legend: 'StateOrderColor <num>' expected instead of 'StateOrder 0'"},
        {palette2 + "StateOrderColor 0\nLegendType x\n",
         "version 2 Legend: 'LegendType <num>' expected instead of 'LegendType x'"},
        {numeric + "Decimals\n", "version 2 Legend: 'Decimals <num>' expected instead of 'Decimals'"},
        {numeric + "Decimals 1000000000\n",
         "version 2 Legend: 'Decimals <num>' expected instead of 'Decimals 1000000000'"},
        {numeric + "Decimals 2\nDisplayMin 1e999\n",
         "version 2 Legend: 'DisplayMin <num>' expected instead of 'DisplayMin 1e999'"},
        {numeric + "Decimals 2\nDisplayMin 0\nDisplayMax ,5\nStateLabel 4\n",
         "version 2 Legend: 'DisplayMax <num>' expected instead of 'DisplayMax ,5'"},
        {label + "StateLabel 9\n", "version 2 Legend: 'StateLabel <num>' expected instead of 'StateLabel 9'"},
        {label + "StateLabel -1\n",
         "version 2 Legend: 'StateLabel <num>' expected instead of 'StateLabel -1'"},
        {order + "StateOrderr 1\n",
         "version 2 Legend: 'StateOrder <num>' expected instead of 'StateOrderr 1'"},
        {order + "StateOrder 1\nStateScale\n",
         "version 2 Legend: 'StateScale <num>' expected instead of 'StateScale'"},
        {order + "StateOrder 1\nStateScale 1\n0 1\n1\n",
         "version 2 Legend: interval 1 '<lo> <hi>' expected instead of '1'"},
    };
    for (const Case& c : cases)
    {
        ScriptedMessageBoxes local;
        const std::string path = Legend("wrong.txt", c.content);
        HxMapLegend legend;
        EXPECT_TRUE(legend.Read(path.c_str())) << c.content;
        ASSERT_EQ(1u, local.boxes.size()) << c.content << Texts(local.boxes);
        EXPECT_EQ(c.message, local.boxes[0].text);
        EXPECT_EQ(LandweaveLib::UI::MB_OK, local.boxes[0].style);
        // Completed as a version-1 legend: a usable legend with a name per class.
        EXPECT_GE(legend.GetNClasses(), 2) << c.content;
        // A legend left half read could have fewer names than classes, and code that indexes the
        // names by class would then run past the end.
        EXPECT_EQ(static_cast<std::size_t>(legend.GetNClasses()), legend.GetNameItems().size()) << c.content;
        EXPECT_EQ("", legend.GetPaletteFile());
    }
}

// --- The sample project --------------------------------------------------------------------------

TEST_F(LegendFile, SampleProjectLegendsReadWithoutAMessage)
{
    // Reads the real files of the sample project, relative to the test data folder. A change to
    // those files has to be repeated in the table below.
    const std::string folder = std::string(LANDWEAVE_TEST_DATA_DIR) + "/../../samples/land-systems/Legends/";
    // What one sample file must give. `min` and `max` are compared for numeric legends only.
    struct Expected
    {
        const char* file;
        HxMapLegend::HxLegendType type;
        std::vector<std::string> names;
        std::vector<uint32_t> colours;
        double min, max;
        const char* units;
    };
    // Names of the numeric samples are not stored texts but made from the range. Elevation divides
    // 0 to 1000 into six classes of 166.67, shown without decimals as 167, 333 and so on.
    // RoadDistance divides 0 to 6 into five of 1.2. The unit is appended in brackets.
    const Expected samples[] = {
        {"LandSystems.txt",
         HxMapLegend::ECategoric,
         {"Forest", "Grassland mosaic", "Extensive cropland", "Intensive cropland"},
         {Rgb(34, 110, 50), Rgb(170, 200, 100), Rgb(240, 210, 120), Rgb(200, 120, 40)},
         0,
         3,
         ""},
        {"Regions.txt", HxMapLegend::ECategoric, {"Valley"}, {Rgb(200, 200, 200)}, 0, 0, ""},
        {"Reserve.txt",
         HxMapLegend::ECategoric,
         {"Open", "Nature reserve"},
         {Rgb(240, 240, 240), Rgb(40, 140, 60)},
         0,
         1,
         ""},
        {"Elevation.txt",
         HxMapLegend::ENumeric,
         {"0 ... 167 [m]", "167 ... 333 [m]", "333 ... 500 [m]", "500 ... 667 [m]", "667 ... 833 [m]",
          "833 ... 1000 [m]"},
         {Rgb(40, 120, 60), Rgb(110, 170, 80), Rgb(200, 200, 110), Rgb(180, 140, 90), Rgb(150, 110, 90),
          Rgb(230, 230, 230)},
         0,
         1000,
         "m"},
        {"RoadDistance.txt",
         HxMapLegend::ENumeric,
         {"0.0 ... 1.2 [km]", "1.2 ... 2.4 [km]", "2.4 ... 3.6 [km]", "3.6 ... 4.8 [km]", "4.8 ... 6.0 [km]"},
         {Rgb(120, 40, 30), Rgb(200, 120, 60), Rgb(240, 200, 120), Rgb(250, 240, 200), Rgb(255, 255, 240)},
         0,
         6,
         "km"},
    };
    for (const Expected& e : samples)
    {
        HxMapLegend legend;
        ASSERT_TRUE(legend.Read((folder + e.file).c_str())) << e.file;
        EXPECT_EQ(e.type, legend.GetLegendType()) << e.file;
        EXPECT_EQ(e.names, legend.GetNameItems()) << e.file;
        EXPECT_EQ(e.colours, legend.GetColorItems()) << e.file;
        // The display range, scale and order settings are stored in the file for numeric legends
        // only, so they are checked just there.
        if (e.type == HxMapLegend::ENumeric)
        {
            EXPECT_TRUE(legend.GetStateLinearScale()) << e.file;
            EXPECT_TRUE(legend.GetStateMinValueUp()) << e.file;
            EXPECT_EQ(e.min, legend.GetDisplayMin()) << e.file;
            EXPECT_EQ(e.max, legend.GetDisplayMax()) << e.file;
            EXPECT_TRUE(legend.GetShowUnits()) << e.file;
        }
        EXPECT_EQ(e.units, legend.GetUnits()) << e.file;
    }
    EXPECT_TRUE(boxes.boxes.empty()) << Texts(boxes.boxes);
}

// --- Writing -------------------------------------------------------------------------------------

TEST_F(LegendFile, WrittenFilesReadBackTheSameLegend)
{
    HxMapLegend legend;
    legend.SetNClasses(3);
    legend.SetStateLinearScale(false);
    legend.SetInterval(0, -1e37, 0.5);
    legend.SetInterval(1, 0.5, 2.25);
    legend.SetInterval(2, 2.25, 1e37);
    legend.SetDisplayMin(-1.5);
    legend.SetDisplayMax(12345678);
    // The form keeps one name per line, so the break must turn into a space. Written as it is, it
    // would split the name in two and push the following names and keywords one line down.
    legend.SetItemName(1, "a name\nwith a line break");
    legend.SetItemColor(2, Rgb(1, 200, 255));
    legend.SetUnits("km\r2");
    const std::string path = dir.File("written.txt");
    ASSERT_TRUE(legend.Write(path.c_str()));
    const std::string text = ReadTextFile(path);
    EXPECT_EQ(std::string::npos, text.find('\r'));
    // Position 0, not merely found: the version line has to open the file for the reader to
    // recognise the form.
    EXPECT_EQ(0u, text.find("Version 2\nNClasses 3\nPalette\n"));
    EXPECT_NE(std::string::npos, text.find("\n001\t200\t255\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\nDisplayMin -1.5\nDisplayMax 12345678\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\nStateScale 1\n-1e+37\t0.5\n0.5\t2.25\n2.25\t1e+37\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\na name with a line break\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\nUnit=km 2\nShowUnit=1\n")) << text;

    HxMapLegend read;
    ASSERT_TRUE(read.Read(path.c_str()));
    EXPECT_EQ(HxMapLegend::ENumeric, read.GetLegendType());
    EXPECT_FALSE(read.GetStateLinearScale());
    EXPECT_EQ(HxMapLegend::ELabelCustom, read.GetStateLabel());
    EXPECT_EQ(legend.GetColorItems(), read.GetColorItems());
    EXPECT_EQ("a name with a line break", read.GetNameItems()[1]);
    // The first class was given no name of its own, so this compares the text made from its range
    // with the one stored in the file.
    EXPECT_EQ(legend.GetNameItems()[0], read.GetNameItems()[0]);
    EXPECT_EQ(2.25, read.GetHi(1));
    EXPECT_EQ(12345678.0, read.GetDisplayMax());
    EXPECT_TRUE(boxes.boxes.empty()) << Texts(boxes.boxes);
}

// Every number a legend file stores reads back as the same double; one that six significant digits
// already give keeps the text that files written before hold.
TEST_F(LegendFile, StoredNumbersReadBackAsTheSameDouble)
{
    // A number and the exact text the file must hold for it.
    struct Case
    {
        double value;
        const char* text;
    };
    // 1234567 cut to six digits would be 1.23457e+06, which is 1234570 and another number, so
    // seven digits are needed. 0.1 + 0.2 needs seventeen to differ from 0.3. For 1000000 six
    // digits are exact, and the short form switches to an exponent, giving 1e+06, while 100000
    // stays plain.
    const Case cases[] = {
        {1234567, "1234567"},
        {1.0 / 3, "0.3333333333333333"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-98765.4321, "-98765.4321"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {2.5e-300 / 3, "8.333333333333333e-301"},
        // Six digits give these exactly: the text stays as before.
        {1000000, "1e+06"},
        {100000, "100000"},
        {1e-05, "1e-05"},
        {-1e37, "-1e+37"},
        {2.25, "2.25"},
        {0, "0"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string t = c.text;

        // Puts the value into the four places of a numeric legend that store a double: both ends
        // of the display range and both bounds of an interval. One class is enough for that.
        HxMapLegend numeric;
        numeric.SetNClasses(1);
        numeric.SetStateLinearScale(false);
        numeric.SetInterval(0, c.value, c.value);
        numeric.SetDisplayMin(c.value);
        numeric.SetDisplayMax(c.value);
        const std::string numericPath = dir.File("numeric.txt");
        ASSERT_TRUE(numeric.Write(numericPath.c_str()));
        const std::string numericText = ReadTextFile(numericPath);
        EXPECT_NE(std::string::npos, numericText.find("\nDisplayMin " + t + "\nDisplayMax " + t + "\n"))
            << numericText;
        EXPECT_NE(std::string::npos, numericText.find("\nStateScale 1\n" + t + "\t" + t + "\n"))
            << numericText;
        HxMapLegend numericRead;
        ASSERT_TRUE(numericRead.Read(numericPath.c_str()));
        // Compared with EXPECT_EQ and without a tolerance, because the very same double is
        // demanded, infinity included.
        EXPECT_EQ(c.value, numericRead.GetDisplayMin());
        EXPECT_EQ(c.value, numericRead.GetDisplayMax());
        EXPECT_EQ(c.value, numericRead.GetLo(0));
        EXPECT_EQ(c.value, numericRead.GetHi(0));

        // A mapping that does not follow from the names writes both sections.
        HxMapLegend categoric;
        // Stores the value in the two remaining places, as the number of a rasterize entry and as
        // the key of a numeric entry. No class is called "x", so the numeric entry cannot be
        // derived from the names.
        categoric.CreateLegend({"a", "b"}, {Rgb(1, 2, 3), Rgb(4, 5, 6)});
        categoric.SetRasterizeMapping({{"x", c.value}});
        categoric.SetNumericMapping({{c.value, 1}});
        const std::string categoricPath = dir.File("categoric.txt");
        ASSERT_TRUE(categoric.Write(categoricPath.c_str()));
        const std::string categoricText = ReadTextFile(categoricPath);
        EXPECT_NE(std::string::npos, categoricText.find("\nRasterizeMapping\n1\nx\n" + t + "\n"))
            << categoricText;
        EXPECT_NE(std::string::npos, categoricText.find("\nNumericMapping\n1\n" + t + "\t1\n"))
            << categoricText;
        HxMapLegend categoricRead;
        ASSERT_TRUE(categoricRead.Read(categoricPath.c_str()));
        EXPECT_EQ(categoric.GetRasterizeMapping(), categoricRead.GetRasterizeMapping());
        EXPECT_EQ(categoric.GetNumericMapping(), categoricRead.GetNumericMapping());
    }

    // A value just above a bound stays in its class after a round trip.
    HxMapLegend legend;
    legend.SetNClasses(2);
    legend.SetStateLinearScale(false);
    legend.SetInterval(0, 0, 1234567);
    legend.SetInterval(1, 1234567, 2000000);
    const std::string path = dir.File("bounds.txt");
    ASSERT_TRUE(legend.Write(path.c_str()));
    HxMapLegend read;
    ASSERT_TRUE(read.Read(path.c_str()));
    for (const double value : {1234566.0, 1234567.0, 1234568.0})
        EXPECT_EQ(legend.GetLegendIndex(value), read.GetLegendIndex(value)) << value;
    EXPECT_TRUE(boxes.boxes.empty()) << Texts(boxes.boxes);
}

// The legends that come with the system and its test projects are written back as they are.
TEST_F(LegendFile, ShippedLegendsAreRewrittenByteForByte)
{
    // Searches the test data and the samples with their subfolders for regular files that begin
    // with the version-2 line and an LF. The content decides, not the file name, so a legend added
    // later is covered without a change here.
    const fs::path data(LANDWEAVE_TEST_DATA_DIR);
    std::vector<fs::path> legends;
    for (const fs::path& root : {data, data / ".." / ".." / "samples"})
    {
        for (fs::recursive_directory_iterator it(root), end; it != end; ++it)
        {
            if (fs::is_regular_file(it->path()) &&
                ReadTextFile(it->path().string()).rfind("Version 2\n", 0) == 0)
                legends.push_back(it->path());
        }
    }
    // Guards against passing without work: if the folders moved and the search found too few
    // files, the loop below would have little or nothing to check.
    EXPECT_LE(6u, legends.size());
    const std::string copy = dir.File("copy.txt");
    for (const fs::path& file : legends)
    {
        SCOPED_TRACE(file.string());
        HxMapLegend legend;
        ASSERT_TRUE(legend.Read(file.string().c_str()));
        ASSERT_TRUE(legend.Write(copy.c_str()));
        // The whole text is compared, so padding, separators, number forms and the final line have
        // to survive as well as the meaning.
        EXPECT_EQ(ReadTextFile(file.string()), ReadTextFile(copy));
    }
    EXPECT_TRUE(boxes.boxes.empty()) << Texts(boxes.boxes);
}

// A file holds one encoding. A legend read in Latin-1 (as other programs write legends) keeps its bytes
// while every text it is given fits Latin-1; once a text needs UTF-8, the file is written whole in
// UTF-8, every text as it was shown, and reads back so; a legend in one encoding stays as it is.
TEST_F(LegendFile, ALegendIsWrittenInOneEncodingAndReadsBackAsShown)
{
    // A hex escape takes in as many hex digits as follow it. These texts work because the next
    // character is a letter beyond f or another escape, as the t in "For\xeat". A new text with a
    // digit or a letter from a to f at that place has to be split into two literals.
    const std::string latin1 = CategoricHead(3) + "For\xeat\nPr\xe9\nWater\n";
    const std::string numeric = "Version 2\nNClasses 2\nPalette\n010\t020\t030\n010\t020\t031\nStateOrderColor 0\n"
                                "LegendType 1\nDecimals 0\nDisplayMin 0\nDisplayMax 1\nStateLabel 3\n";
    const std::string numericEnd = "StateOrder 0\nStateScale 0\n";
    // A case starts from the text `file`, applies `change` to the legend read from it, and expects
    // Write to produce exactly `written`.
    const struct
    {
        const char* what;
        std::string file;
        std::function<void(HxMapLegend&)> change;
        std::string written;
    } cases[] = {
        {"Latin-1, unchanged", latin1 + "ShowUnit=1\n", [](HxMapLegend&) {}, latin1 + "ShowUnit=1\n"},
        {"Latin-1, a label in Latin-1", latin1 + "ShowUnit=1\n",
         [](HxMapLegend& l) { l.SetItemName(2, "Rivi\xe8re"); },
         CategoricHead(3) + "For\xeat\nPr\xe9\nRivi\xe8re\nShowUnit=1\n"},
        {"Latin-1, a label beyond Latin-1", latin1 + "ShowUnit=1\n",
         [](HxMapLegend& l) { l.SetItemName(2, "\xc5\x81\xc4\x85ka"); },
         CategoricHead(3) + "For\xc3\xaat\nPr\xc3\xa9\n\xc5\x81\xc4\x85ka\nShowUnit=1\n"},
        {"Latin-1 units, a label in UTF-8", latin1 + "Unit=m\xb2\nShowUnit=1\n",
         [](HxMapLegend& l) { l.SetItemName(2, "\xe2\x82\xac"); },
         CategoricHead(3) + "For\xc3\xaat\nPr\xc3\xa9\n\xe2\x82\xac\nUnit=m\xc2\xb2\nShowUnit=1\n"},
        {"Latin-1 mapping names follow their labels", latin1 + "MAPPING\n1\nfor\xeat\n7\nShowUnit=1\n",
         [](HxMapLegend& l) { l.SetItemName(1, "\xe6\xa3\xae"); },
         CategoricHead(3) + "For\xc3\xaat\n\xe6\xa3\xae\nWater\nMAPPING\n1\nfor\xc3\xaat\n7\nShowUnit=1\n"},
        {"a file already in both", CategoricHead(3) + "For\xeat\nPr\xc3\xa9\nWater\nShowUnit=1\n",
         [](HxMapLegend&) {}, CategoricHead(3) + "For\xc3\xaat\nPr\xc3\xa9\nWater\nShowUnit=1\n"},
        {"custom labels of a numeric legend", numeric + "Bas\xe9\nHaut\n" + numericEnd + "ShowUnit=1\n",
         [](HxMapLegend& l) { l.SetUnits("\xce\xbcg"); },
         numeric + "Bas\xc3\xa9\nHaut\n" + numericEnd + "Unit=\xce\xbcg\nShowUnit=1\n"},
        {"UTF-8, a label in UTF-8", CategoricHead(3) + "For\xc3\xaat\nPr\xc3\xa9\nWater\nShowUnit=1\n",
         [](HxMapLegend& l) { l.SetItemName(2, "\xc5\x81\xc4\x85ka"); },
         CategoricHead(3) + "For\xc3\xaat\nPr\xc3\xa9\n\xc5\x81\xc4\x85ka\nShowUnit=1\n"},
        // Bytes that are UTF-8 of something else stay what they are shown as.
        {"Latin-1 and a label that reads as UTF-8", latin1 + "ShowUnit=1\n",
         [](HxMapLegend& l) { l.SetItemName(2, "\xc3\xa9"); },
         CategoricHead(3) + "For\xc3\xaat\nPr\xc3\xa9\n\xc3\xa9\nShowUnit=1\n"},
    };
    // The order of the steps matters: read, change, note the shown texts, write, and read again.
    // The texts are noted after the change but before Write, because Write may convert the
    // legend's own strings, which line them up with the file.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = Legend("encoding.txt", c.file);
        HxMapLegend legend;
        ASSERT_TRUE(legend.Read(path.c_str()));
        c.change(legend);
        // The names as UTF-8, the form in which they are shown. Raw bytes could not be compared
        // across the save: an ê held as the byte ea becomes c3 aa once the file turns to UTF-8,
        // while the shown text stays the same.
        std::vector<std::string> shown;
        for (const std::string& name : legend.GetNameItems())
            shown.push_back(HxMapLegend::TextAsUtf8(name));
        const std::string units = HxMapLegend::TextAsUtf8(legend.GetUnits());
        ASSERT_TRUE(legend.Write(path.c_str()));
        EXPECT_EQ(ReadTextFile(path), c.written);

        HxMapLegend read;
        ASSERT_TRUE(read.Read(path.c_str()));
        // Here the raw bytes are compared. Write has to leave the legend in memory in the encoding
        // it gave the file, or the next save would start from something else.
        EXPECT_EQ(read.GetNameItems(), legend.GetNameItems()) << "the legend holds what its file holds";
        std::vector<std::string> reread;
        for (const std::string& name : read.GetNameItems())
            reread.push_back(HxMapLegend::TextAsUtf8(name));
        EXPECT_EQ(reread, shown);
        EXPECT_EQ(HxMapLegend::TextAsUtf8(read.GetUnits()), units);
        // The mapping is found by comparing names, so mapping names and class names must change
        // encoding together. In the case with "for\xeat", the value 7 has to lead to class 0
        // before and after.
        EXPECT_EQ(read.GetNumericMapping(), legend.GetNumericMapping());
    }
    EXPECT_TRUE(boxes.boxes.empty()) << Texts(boxes.boxes);
}

TEST_F(LegendFile, NumbersAreWrittenAndReadInTheCFormWhateverTheLocale)
{
    // A null second argument asks for the setting without changing it. The answer is copied into a
    // string, since a later setlocale call may overwrite the buffer it points to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // The same locale goes by either spelling depending on the system. Without a decimal comma the
    // test would prove nothing, so it is skipped if neither exists.
    if (std::setlocale(LC_NUMERIC, "de_DE.utf8") == nullptr &&
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma";
    HxMapLegend legend;
    legend.SetNClasses(2);
    legend.SetDisplayMax(2.5);
    legend.SetRasterizeMapping({{"half", 0.5}});
    const std::string path = dir.File("locale.txt");
    // The results are kept in variables and asserted after the locale is restored. A failing
    // ASSERT leaves the function at once and would otherwise leave the decimal comma switched on
    // for the tests that follow.
    const bool written = legend.Write(path.c_str());
    HxMapLegend read;
    const bool readBack = read.Read(path.c_str());
    std::setlocale(LC_NUMERIC, previous.c_str());
    ASSERT_TRUE(written);
    ASSERT_TRUE(readBack);
    const std::string text = ReadTextFile(path);
    EXPECT_NE(std::string::npos, text.find("DisplayMax 2.5\n")) << text;
    EXPECT_NE(std::string::npos, text.find("half\n0.5\n")) << text;
    EXPECT_EQ(2.5, read.GetDisplayMax());
    EXPECT_EQ(0.5, read.GetRasterizeMapping().at("half"));
}

// Goes through the ways a target can be named and then through the ways writing can fail. A
// failure is answered with false and raises no box, so telling the user is left to the caller.
TEST_F(LegendFile, WriteCreatesFoldersAndAnswersFalseWhenNothingCouldBeWritten)
{
    // Relative names with a folder part are resolved against the current folder, so it is moved
    // into the temporary one to keep the new folders there.
    fs::current_path(dir.Path());
    HxMapLegend legend;
    legend.SetNClasses(2);
    // A bare name goes to the legends folder; a relative name with a folder part below the current
    // folder, whose missing folders are made; '\' separates folders too.
    ASSERT_TRUE(legend.Write("bare.txt"));
    EXPECT_TRUE(fs::is_regular_file(dir.Path() / "Legends" / "bare.txt"));
    ASSERT_TRUE(legend.Write("made/deeper\\rel.txt"));
    EXPECT_TRUE(fs::is_regular_file(dir.Path() / "made" / "deeper" / "rel.txt"));

    // Without an argument, Write uses the legend's own file name.
    legend.SetFileName(dir.File("own.txt"));
    ASSERT_TRUE(legend.Write());
    EXPECT_TRUE(fs::is_regular_file(dir.Path() / "own.txt"));

    EXPECT_FALSE(legend.Write(nullptr));
    EXPECT_FALSE(legend.Write(""));
    // A file where the folder should be.
    WriteTextFile(dir.File("blocked"), "x");
    EXPECT_FALSE(legend.Write(dir.File("blocked/a.txt").c_str()));
    // A folder where the file should be, and a file without write permission: both stay as they are.
    fs::create_directories(dir.Path() / "folder.txt");
    EXPECT_FALSE(legend.Write(dir.File("folder.txt").c_str()));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "folder.txt"));
    // The file has content before its write permission is taken away, so the check below can tell
    // an untouched file from one that was emptied when opening it failed halfway.
    WriteTextFile(dir.File("locked.txt"), "kept");
    fs::permissions(dir.Path() / "locked.txt", fs::owner_read | fs::group_read | fs::others_read);
    EXPECT_FALSE(legend.Write(dir.File("locked.txt").c_str()));
    EXPECT_EQ("kept", ReadTextFile(dir.File("locked.txt")));
    EXPECT_TRUE(boxes.boxes.empty()) << Texts(boxes.boxes);
}

// --- Missing and unreadable files ----------------------------------------------------------------

TEST_F(LegendFile, AMissingBareNameGivesTheDefaultLegendWrittenToTheLegendsFolder)
{
    HxMapLegend legend;
    // Set beforehand to show that the default legend replaces what the object held, units
    // included.
    legend.SetUnits("kept only until read");
    EXPECT_FALSE(legend.Read("new.txt"));
    // The name stays bare as it was given, although the file was written to the legends folder.
    EXPECT_EQ("new.txt", legend.GetFileName());
    EXPECT_EQ(HxMapLegend::ENumeric, legend.GetLegendType());
    EXPECT_TRUE(legend.GetStateLinearScale());
    EXPECT_EQ(11, legend.GetNClasses());
    EXPECT_EQ(0.0, legend.GetDisplayMin());
    EXPECT_EQ(1.0, legend.GetDisplayMax());
    EXPECT_EQ("", legend.GetUnits());
    EXPECT_EQ(HxMapLegend::ELabelRange, legend.GetStateLabel());
    const std::string written = ReadTextFile(dir.File("Legends/new.txt"));
    EXPECT_EQ(0u, written.find("Version 2\nNClasses 11\nPalette\n")) << written;

    HxMapLegend again;
    EXPECT_TRUE(again.Read("new.txt"));
    EXPECT_EQ(legend.GetColorItems(), again.GetColorItems());
    EXPECT_EQ(legend.GetNameItems(), again.GetNameItems());
    EXPECT_TRUE(boxes.boxes.empty()) << Texts(boxes.boxes);

    // A path with missing folders is created as well.
    EXPECT_FALSE(legend.Read(dir.File("made/for/me.txt").c_str()));
    EXPECT_TRUE(fs::is_regular_file(dir.Path() / "made" / "for" / "me.txt"));
}

TEST_F(LegendFile, NoNameGivesTheDefaultLegendAndWritesNothing)
{
    // Unlike a missing file, no name at all counts as success: Read answers true and clears the
    // earlier file name. The cast gives both list elements the type const char*; a plain nullptr
    // beside a string literal would leave the loop's list without a common type.
    for (const char* name : {static_cast<const char*>(nullptr), ""})
    {
        HxMapLegend legend;
        legend.SetFileName("previous.txt");
        EXPECT_TRUE(legend.Read(name));
        EXPECT_EQ("", legend.GetFileName());
        EXPECT_EQ(11, legend.GetNClasses());
        // The default legend divides 0 to 1 into eleven classes of 0.0909, so the top one starts
        // at 0.909, shown as 0.91. An L line of version 1 gives different classes, from -0.05 to
        // 1.05.
        EXPECT_EQ("0.91 ... 1.00", legend.GetNameItems()[0]);
    }
    EXPECT_TRUE(fs::is_empty(dir.Path() / "Legends"));
}

// A missing file is replaced by a default one, so the reader has to tell "missing" from "there,
// but not readable". A folder and a symbolic link without a target are the two hard cases.
TEST_F(LegendFile, AnExistingNameThatCannotBeReadIsNeverOverwritten)
{
    fs::create_directories(dir.Path() / "Legends" / "folder.txt");
    // An existence check that follows the link reports this name as missing. Creating the default
    // file would then write through the link to its target, which is why "nowhere" must still not
    // exist at the end.
    fs::create_symlink(dir.Path() / "nowhere" / "target.txt", dir.Path() / "Legends" / "dangling.txt");
    for (const char* name : {"folder.txt", "dangling.txt"})
    {
        HxMapLegend legend;
        EXPECT_FALSE(legend.Read(name)) << name;
        EXPECT_EQ(11, legend.GetNClasses()) << name;
    }
    EXPECT_TRUE(fs::is_directory(dir.Path() / "Legends" / "folder.txt"));
    EXPECT_FALSE(fs::exists(dir.Path() / "nowhere"));
    EXPECT_TRUE(boxes.boxes.empty()) << Texts(boxes.boxes);
}

// Gives the search order for a bare name: the legends folder first, then the current folder. The
// same name is therefore read twice with different contents, before and after a file of that name
// exists in the legends folder.
TEST_F(LegendFile, ABareNameFoundOnlyInTheCurrentFolderIsReadThere)
{
    fs::create_directories(dir.Path() / "work");
    fs::current_path(dir.Path() / "work");
    WriteTextFile(dir.File("work/here.txt"), CategoricHead(2) + "from\nwork\n");
    HxMapLegend legend;
    ASSERT_TRUE(legend.Read("here.txt"));
    EXPECT_EQ((std::vector<std::string>{"from", "work"}), legend.GetNameItems());
    // The legends folder comes first.
    Legend("here.txt", CategoricHead(2) + "from\nlegends\n");
    ASSERT_TRUE(legend.Read("here.txt"));
    EXPECT_EQ((std::vector<std::string>{"from", "legends"}), legend.GetNameItems());
    // Without an argument, Read takes the legend's own file name again, still by the same search
    // order.
    EXPECT_TRUE(legend.Read());
    EXPECT_EQ("legends", legend.GetNameItems()[1]);
}

// With no legends folder to be found the user is asked for one, and the scripted answer stands for
// cancelling. The cancel leaves Read as an exception instead of a false result, so callers have to
// be ready for it.
TEST_F(LegendFile, ABareNameWithoutALegendsFolderLetsTheCancelThrough)
{
    if (fs::exists("/Legends") || fs::exists("/tmp/Legends"))
        GTEST_SKIP() << "a Legends folder above the temporary folder would be found";
    // The folder goes away first and the answer is queued before the static folder is changed, so
    // that it is ready at whatever point the question is asked.
    fs::remove_all(dir.Path() / "Legends");
    boxes.ChooseFolder("");
    HxMapLegend::SetLegendsDir("/no/such/folder/for/legends");
    fs::create_directories(dir.Path() / "work");
    fs::current_path(dir.Path() / "work");
    HxMapLegend legend;
    // Contents to recognise afterwards. After the exception the names and the empty file name must
    // be as before: a cancelled Read changes nothing in the legend.
    legend.CreateLegend({"kept", "as", "it", "was"});
    // Caught by hand instead of with EXPECT_THROW, because the text of the exception is checked
    // too.
    try
    {
        static_cast<void>(legend.Read("x.txt"));
        FAIL() << "no exception";
    }
    catch (const HxTextException& e)
    {
        EXPECT_STREQ("Action cancelled by the user", e.what());
    }
    // Fatal if empty, since `back()` on an empty vector is undefined.
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(0u, boxes.boxes.back().text.find("No subdirectory 'Legends' in:\n"));
    EXPECT_EQ((std::vector<std::string>{"kept", "as", "it", "was"}), legend.GetNameItems());
    EXPECT_EQ("", legend.GetFileName());
    EXPECT_FALSE(fs::exists(dir.Path() / "work" / "x.txt"));
}

// --- Damaged files -------------------------------------------------------------------------------

TEST_F(LegendFile, DamagedFilesNeverBreakTheReader)
{
    // A repeatable run of all byte values. 37 is odd and so shares no factor with 256, which means
    // that 256 steps in a row hit each byte once, among them NUL, LF, CR and bytes that are not
    // valid UTF-8.
    std::string binary;
    for (int i = 0; i < 3000; ++i)
        binary += static_cast<char>((i * 37 + 11) % 256);
    // Three lengths for different limits: 2000 characters for a keyword or version-1 line, 600 for
    // names longer than the 255 that version 1 keeps, and 70000 for a line beyond the 65535 the
    // reader takes.
    const std::string longLine(2000, 'x');
    const std::string name600(600, 'n');
    const std::string veryLong(70000, 'v');
    struct Case
    {
        const char* what;
        std::string content;
    };
    // In the two cases made with `replace`, 12 is the length of "LegendType 0". In the last case
    // the length 34 is given because the text contains a NUL: built from the literal alone, the
    // string would end there. The length must be counted anew if that text changes.
    const Case cases[] = {
        {"binary garbage", binary},
        {"binary after the version", "Version 2\n" + binary},
        {"binary names", CategoricHead(3) + binary},
        {"a long version-1 line", longLine + "\n\t0 1 2 3 after\n"},
        {"a long keyword line",
         "Version 2\nNClasses 2\nPalette " + longLine + "\nStateOrderColor 0\nLegendType 0\n"},
        {"class names of 600 characters", CategoricHead(2) + name600 + "\n" + name600 + "\n"},
        {"a line beyond the line limit", CategoricHead(2) + veryLong + "\nsecond\n"},
        {"class count of 10^9", "Version 2\nNClasses 1000000000\nPalette\n"},
        {"mapping count of 10^9 at the end", CategoricHead(2) + "a\nb\nMAPPING\n1000000000\nb\n1\n"},
        {"mapping count beyond int",
         CategoricHead(2) + "a\nb\nRasterizeMapping\n99999999999999999999\nb\n1\n"},
        {"negative mapping count", CategoricHead(2) + "a\nb\nMAPPING\n-3\nNumericMapping\n-7\nUnit=u\n"},
        {"numeric count of 10^9", CategoricHead(2) + "a\nb\nNumericMapping\n1000000000\n1 1\n"},
        {"mapping name at the end", CategoricHead(2) + "a\nb\nMAPPING\n2\nb\n1\nc"},
        {"StateLabel 9", CategoricHead(2).replace(CategoricHead(2).find("LegendType 0"), 12, "LegendType 1") +
                             "Decimals 0\nDisplayMin 0\nDisplayMax 1\nStateLabel 9\n"},
        {"legend type 7",
         CategoricHead(2).replace(CategoricHead(2).find("LegendType 0"), 12, "LegendType 7") + "a\nb\n"},
        {"undefined numbers",
         "Version 2\nNClasses 2\nPalette\n1 2 3\n4 5 6\nStateOrderColor 0\nLegendType 1\n"
         "Decimals -3\nDisplayMin nan\nDisplayMax inf\nStateLabel 4\nStateOrder 0\n"
         "StateScale 1\nnan inf\n-inf nan\nNumericMapping\n1\ninf 1\n"},
        {"an L line of undefined numbers", "L nan -inf 1 2 3 4\n"},
        {"intervals of undefined numbers", "nan nan 1 2 3 a\ninf -inf 4 5 6 b\n\t-nan 7 8 9 c\n"},
        {"a mapping value of nan", CategoricHead(2) + "a\nb\nMAPPING\n1\nb\nnan\n"},
        {"no last line end", CategoricHead(2) + "a\nb"},
        {"a cut file", "Version 2\nNClasses 3\nPalette\n1 2 3\n4"},
        {"a tab line with a huge value", "\t1e308 1 2 3 a\n\t-1e308 1 2 3 b\n"},
        {"NUL characters", std::string("Version 2\nNClasses 2\0junk\nPalette\n", 34) + "1 2 3\n4 5 6\n"},
    };
    for (const Case& c : cases)
    {
        ScriptedMessageBoxes local;
        const std::string path = Legend("damaged.txt", c.content);
        HxMapLegend legend;
        // Set outside the macro, so that one check covers the exception and the next one the
        // answer.
        bool answer = false;
        ASSERT_NO_THROW(answer = legend.Read(path.c_str())) << c.what;
        EXPECT_TRUE(answer) << c.what;
        const int n = legend.GetNClasses();
        ASSERT_GE(n, 1) << c.what;
        EXPECT_EQ(static_cast<std::size_t>(n), legend.GetNameItems().size()) << c.what;
        // NaN fails every comparison with a bound, so a search that relies on one succeeding would
        // end without a class. The index must be valid for it too.
        for (double value : {0.0, 0.5, -1e300, std::numeric_limits<double>::quiet_NaN()})
        {
            const int index = legend.GetLegendIndex(value);
            EXPECT_TRUE(index >= 0 && index < n) << c.what;
            // The results are not looked at; the calls just have to come back, whatever the bounds
            // and colours of the damaged legend are.
            legend.GetColor(value);
            legend.GetString(value);
        }
        // Whatever was read is written so that it reads again alike and without a message about
        // the file's form (a palette file that does not exist is reported when colours are made).
        const std::string copy = dir.File("copy.txt");
        ASSERT_TRUE(legend.Write(copy.c_str())) << c.what;
        // Separate from `local`, which holds the reports about the damaged original. Those are
        // expected; this recorder takes the boxes of reading the copy.
        ScriptedMessageBoxes reread;
        HxMapLegend again;
        ASSERT_TRUE(again.Read(copy.c_str())) << c.what;
        EXPECT_EQ(legend.GetNClasses(), again.GetNClasses()) << c.what;
        EXPECT_EQ(legend.GetColorItems(), again.GetColorItems()) << c.what;
        // Two boxes may still come up, because they concern what the legend holds and not how the
        // copy is written: a numeric mapping in a numeric legend, and a palette name without a
        // file, as in the case with the long Palette line.
        for (const auto& box : reread.boxes)
            EXPECT_TRUE(box.text.find("On-the-fly reclass") != std::string::npos ||
                        box.caption == "Error: Cannot open file")
                << c.what << ": " << box.text;
    }
}

// The name of 70000 characters is cut to 65535 and the rest of its line is dropped. If the rest
// were handed out as a further line, it would become the third name and "third" would be read as a
// keyword.
TEST_F(LegendFile, LongLinesAreReadWholeUpToTheLimitAndNeverShiftTheLinesAfterThem)
{
    const std::string name600(600, 'n');
    const std::string veryLong(70000, 'v');
    const std::string path = Legend("long.txt", CategoricHead(3) + name600 + "\n" + veryLong + "\nthird\n");
    HxMapLegend legend;
    ASSERT_TRUE(legend.Read(path.c_str()));
    ASSERT_EQ(3, legend.GetNClasses());
    EXPECT_EQ(name600, legend.GetNameItems()[0]);
    EXPECT_EQ(std::string(65535, 'v'), legend.GetNameItems()[1]);
    EXPECT_EQ("third", legend.GetNameItems()[2]);
    EXPECT_TRUE(boxes.boxes.empty());

    // Version-1 names stop at 255 characters; a long bad line is reported whole.
    const std::string v1 = Legend("long1.txt", "\t0 1 2 3 " + name600 + "\n" + std::string(2000, 'x') + "\n");
    ASSERT_TRUE(legend.Read(v1.c_str()));
    EXPECT_EQ(std::string(255, 'n'), legend.GetNameItems()[0]);
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("legend " + v1 + " contains bad char at column 1:\n'" + std::string(2000, 'x') + "'",
              boxes.boxes[0].text);
}

TEST_F(LegendFile, RandomlyDamagedCopiesOfAFullLegendAreAllRead)
{
    // Every section of the form, with an inline palette: damage after the palette line cannot name
    // a palette file, whose lookup would only add waiting.
    const std::string head = "Version 2\nNClasses 4\nPalette\n";
    // The palette ends in colours for four classes, and the last numeric entry already asks for
    // class 9, which does not exist. It has to be dropped even in a round whose damage lies
    // elsewhere.
    const std::string body =
        "1 2 3\n4 5 6\n7 8 9\n10 11 12\nStateOrderColor 1\nLegendType 1\nDecimals 2\n"
        "DisplayMin -1\nDisplayMax 3\nStateLabel 3\na\nb\nc\nd\nStateOrder 1\nStateScale 1\n"
        "-1 0\n0 1\n1 2\n2 3\nMAPPING\n2\nb\n7\nd\n9\nNumericMapping\n2\n0.5 1\n1.5 9\n"
        "Unit=m\nShowUnit=0\n";
    // Characters with a meaning to the reader: line ends, separators, number parts, the backslash,
    // NUL and a byte that does not occur in UTF-8. As a plain list of characters the array has no
    // terminator, so `sizeof` is the number of choices.
    const char pieces[] = {'\n', '\r', '\t', ' ', '0', '9', '-', '.', 'e', 'x', '\0', '\\', '\xff'};
    // A fixed start, so that running the same program again repeats the same 300 texts and the
    // round number in a failure message is enough to find the case.
    std::uint32_t state = 12345;
    // Gives a number from 0 to `bound` - 1, and `bound` must not be 0. The state wraps at 2^32 as
    // unsigned arithmetic does. The low eight bits are shifted away because in such a generator
    // they repeat after short cycles.
    auto next = [&state](std::uint32_t bound)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    for (int round = 0; round < 300; ++round)
    {
        std::string damaged = body;
        const int changes = 1 + static_cast<int>(next(4));
        for (int i = 0; i < changes; ++i)
        {
            // The size cannot reach 0 here: the body has more than 200 characters, and at most
            // four changes remove at most eight each. The position is always below the size, so
            // `erase` and `insert` accept it.
            const std::size_t at = next(static_cast<std::uint32_t>(damaged.size()));
            switch (next(3))
            {
            case 0:
                damaged[at] = pieces[next(sizeof(pieces))];
                break;
            case 1:
                // Near the end fewer characters than asked may be left; `erase` then stops at the
                // end.
                damaged.erase(at, 1 + next(8));
                break;
            default:
                damaged.insert(at, std::string(1 + next(3), pieces[next(sizeof(pieces))]));
            }
        }
        // Takes the reports of this round. They are not checked, since the number of faults
        // depends on the damage.
        ScriptedMessageBoxes local;
        const std::string path = Legend("random.txt", head + damaged);
        HxMapLegend legend;
        ASSERT_NO_THROW(EXPECT_TRUE(legend.Read(path.c_str()))) << "round " << round;
        const int n = legend.GetNClasses();
        ASSERT_GE(n, 1) << "round " << round;
        EXPECT_EQ(static_cast<std::size_t>(n), legend.GetNameItems().size()) << "round " << round;
        // The second part of an entry is used as a class index, so an entry outside 0 to n - 1
        // must not get in, even when the damage changed the class count or the index itself.
        for (const auto& mapping : legend.GetNumericMapping())
            EXPECT_TRUE(mapping.second >= 0 && mapping.second < n) << "round " << round;
        const int index = legend.GetLegendIndex(0.5);
        EXPECT_TRUE(index >= 0 && index < n) << "round " << round;
    }
}

} // namespace HxMapLegendFileTests
