/*
 * Tests the legend editor's model without opening a dialog. Each legend is built in memory or read
 * from a copy in a temporary folder, edited through HxLegendEditorModel, and checked in the legend
 * that BuildLegend returns, in model.legend after Accept, or in the text of the file written from
 * it. Edits stay in the model's own rows until Accept succeeds, so the order edit, Accept, look at
 * model.legend runs through the tests. Scripted message boxes record what would have been shown
 * and answer file prompts. The last tests call the free functions for colour cells, line widths
 * and writing an edited legend directly.
 */
#include "HxLegendTestProvider.h"
#include "LandweaveTestSupport.h"

#include "LandweaveMFCUISDK/LayerViewer/HxGenerateLabelsModel.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGradient.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataAnalyser.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendEditing.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendEditorModel.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>

namespace HxLegendEditorModelTests
{
using LegendTest::ListProvider;

namespace
{
// Gives class i the grey 0x010101 * (i + 1), so that a test can tell the rows apart by colour:
// class 3 has 0x040404. The file name serves only to check that it is carried through an edit or
// an import; nothing is read from that path.
HxMapLegend Categoric(int classes)
{
    std::vector<std::string> names;
    std::vector<uint32_t> colours;
    for (int i = 0; i < classes; ++i)
    {
        names.push_back("class " + std::to_string(i));
        colours.push_back(0x010101u * static_cast<uint32_t>(i + 1));
    }
    HxMapLegend legend;
    legend.CreateLegend(names, colours);
    legend.SetFileName("/legends/land use.txt");
    return legend;
}

HxMapLegend Intervals(std::initializer_list<std::pair<double, double>> bounds)
{
    HxMapLegend legend;
    // The count comes first, because the calls below address the classes by index.
    legend.SetNClasses(static_cast<int>(bounds.size()));
    int i = 0;
    for (const auto& [lo, hi] : bounds)
    {
        legend.SetItemName(i, "i" + std::to_string(i));
        // The index moves on in the last call that uses it, so that the name and the interval of a
        // pair go to the same class.
        legend.SetInterval(i++, lo, hi);
    }
    return legend;
}

/// A provider that counts its deletion.
class CountedProvider : public ListProvider
{
public:
    CountedProvider(std::vector<double> values, int& deleted)
        : ListProvider(std::move(values)), m_Deleted(deleted)
    {
    }
    ~CountedProvider() override { ++m_Deleted; }

private:
    // Refers to a counter in the test, which must outlive the model, since the model may delete
    // its provider as late as in its own destructor.
    int& m_Deleted;
};

class LegendEditor : public ::testing::Test
{
protected:
    // Lives for a whole test, so its record grows with every box shown. A test that needs an empty
    // record for each case creates a local one, which then receives the boxes while it exists.
    LandweaveTest::ScriptedMessageBoxes boxes;
};
} // namespace

TEST_F(LegendEditor, LoadsTheClassesAndSwitchesCategoricClassesToIntervals)
{
    HxLegendEditorModel model(Categoric(5));
    EXPECT_EQ(5, model.classes);
    EXPECT_EQ(0, model.kind);
    EXPECT_EQ("class 3", model.labels[3]);
    EXPECT_EQ(0x040404u, model.values[3]);
    // Categoric classes have no intervals of their own, so the switch gives class i the interval
    // from i to i. Equal bounds count as valid, as the check of boundsValid shows; only a lower
    // bound above its upper one makes a row invalid.
    model.SetKind(1);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(i, model.lowerBounds[i]);
        EXPECT_EQ(i, model.upperBounds[i]);
    }
    EXPECT_TRUE(model.boundsValid);
    const HxMapLegend built = model.BuildLegend();
    EXPECT_TRUE(built.IsNumeric());
    EXPECT_EQ(4, built.GetLo(4));
    EXPECT_EQ("/legends/land use.txt", built.GetFileName());
}

TEST_F(LegendEditor, FewerClassesKeepTheOthersForLater)
{
    HxLegendEditorModel model(Intervals({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}}));
    // Marks a row that is about to be hidden. With 3 classes BuildLegend leaves row 6 out, but the
    // model must keep its colour, label and bounds so that going back to 8 classes restores them.
    model.values[6] = 0xABCDEF;
    model.SetNumberOfClasses(3);
    EXPECT_EQ(3, model.BuildLegend().GetNClasses());
    model.SetNumberOfClasses(8);
    const HxMapLegend built = model.BuildLegend();
    ASSERT_EQ(8, built.GetNClasses());
    EXPECT_EQ(6, built.GetLo(6));
    EXPECT_EQ(8, built.GetHi(7));
    EXPECT_EQ(0xABCDEFu, built.GetColorItems()[6]);
    EXPECT_EQ("i6", built.GetNameItems()[6]);

    // Rows 8 and 9 never existed before, so there is nothing to restore and they start empty.
    model.SetNumberOfClasses(10);
    EXPECT_EQ(0, model.lowerBounds[9]) << "new classes start at 0";
    EXPECT_EQ("", model.labels[9]);
    model.Spin(-1);
    EXPECT_EQ(9, model.classes);
    // One class is the minimum: a further step down is ignored, while a step up still works.
    model.SetNumberOfClasses(1);
    model.Spin(-1);
    EXPECT_EQ(1, model.classes);
    model.Spin(1);
    EXPECT_EQ(2, model.classes);
}

TEST_F(LegendEditor, ClassesFromDataCompareTheLargestValueBeforeConverting)
{
    // Every comparison with NaN is false, so data made only of NaN yields no largest value and
    // must end as too few classes.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::vector<double> values;
        int classes;
        const char* message;
    };
    // The class count is the largest value truncated, plus one, because classes count from 0: 7.9
    // gives 7 and thus 8 classes, and 999999.5 gives exactly 1000000, which is still accepted. A
    // double such as 1e300 does not fit an int, and converting it would be undefined behaviour,
    // hence the comparison before the conversion. A refused case keeps the 5 classes it started
    // with.
    const Case cases[] = {
        {{1, 7.9}, 8, nullptr},
        {{-3}, 5, HxLegendEditorModel::TooFewClasses},
        {{2000000}, 5, HxLegendEditorModel::TooManyClasses},
        {{1e300}, 5, HxLegendEditorModel::TooManyClasses},
        {{nan, nan}, 5, HxLegendEditorModel::TooFewClasses},
        {{999999.5}, 1000000, nullptr},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.classes);
        // A fresh recorder for each case, so that the count of boxes below is not raised by the
        // cases before.
        LandweaveTest::ScriptedMessageBoxes local;
        HxLegendEditorModel model(Categoric(5));
        // The model takes ownership of the provider, so the test does not delete it.
        model.SetDataProvider(new ListProvider(test.values));
        ASSERT_NE(nullptr, model.GetAnalyser());
        EXPECT_EQ(test.message == nullptr, model.ClassesFromData());
        EXPECT_EQ(test.classes, model.classes);
        if (test.message != nullptr)
        {
            ASSERT_EQ(1u, local.boxes.size());
            EXPECT_EQ(test.message, local.boxes[0].text);
        }
        else
            EXPECT_TRUE(local.boxes.empty());
    }
}

TEST_F(LegendEditor, AProviderWithoutValuesIsDeletedUnused)
{
    // Declared outside the block so that it can still be read after the model is gone. The count
    // goes to 1 for the provider without values, to 2 when the third provider replaces the second,
    // and to 3 when the model is destroyed.
    int deleted = 0;
    {
        HxLegendEditorModel model(Categoric(2));
        // A null provider is accepted and changes nothing.
        model.SetDataProvider(nullptr);
        model.SetDataProvider(new CountedProvider({}, deleted));
        EXPECT_EQ(1, deleted);
        EXPECT_EQ(nullptr, model.GetAnalyser());
        model.SetDataProvider(new CountedProvider({1, 2}, deleted));
        // This pointer is only compared with null, and the analyser is asked for anew after the
        // next call, because replacing the provider deletes the one before.
        HxLegendDataAnalyser* first = model.GetAnalyser();
        ASSERT_NE(nullptr, first);
        model.SetDataProvider(new CountedProvider({3}, deleted));
        EXPECT_EQ(2, deleted) << "a new provider replaces the previous one";
        EXPECT_EQ(3, model.GetAnalyser()->GetValues().back());
    }
    EXPECT_EQ(3, deleted);
}

TEST_F(LegendEditor, ColoursAlongAGradient)
{
    // Colours hold red in the lowest byte, so 0x0000FF is red and 0x00FF00 is green.
    HxGradient gradient;
    gradient.startColour = 0x0000FF;
    gradient.endColour = 0x00FF00;
    // A single class has no distance to spread the colours over and takes the start colour. Two
    // classes take the two ends exactly.
    HxLegendEditorModel one(Categoric(1));
    one.ApplyGradient(gradient);
    EXPECT_EQ(0x0000FFu, one.values[0]);
    HxLegendEditorModel two(Categoric(2));
    two.ApplyGradient(gradient);
    EXPECT_EQ(0x0000FFu, two.values[0]);
    EXPECT_EQ(0x00FF00u, two.values[1]);
    HxLegendEditorModel three(Categoric(3));
    // The middle of three classes lies halfway along the gradient. The expected grey depends on
    // which gradient stands second in the predefined list, so reordering that list breaks this
    // check.
    three.ApplyGradient(PredefinedGradients()[1].gradient);
    EXPECT_EQ(0x808080u, three.values[1]);
}

TEST_F(LegendEditor, BoundsReadLikeAStreamAndInvalidRowsBlockOk)
{
    // The second argument of EditBound is true for the upper bound. The rows go from 0..1 and 1..2
    // to 0..12 and 12..2 after "12abc", then to 12..13 in row 1. Typing 20 as its lower bound
    // makes them 0..20 and 20..13, so row 1 is invalid again until 25 is typed as its upper bound.
    HxLegendEditorModel model(Intervals({{0, 1}, {1, 2}}));
    EXPECT_TRUE(model.EditBound(0, true, "12abc"));
    EXPECT_EQ(12, model.upperBounds[0]);
    EXPECT_EQ(12, model.lowerBounds[1]) << "the next class follows";
    EXPECT_TRUE(model.IsRowInvalid(1)) << "and is shown upside down";
    EXPECT_TRUE(model.EditBound(1, true, "13"));
    // Text that does not begin with a number is refused with a message and the old bound stays.
    // Trailing characters and leading blanks are accepted, as the edits around this one show.
    EXPECT_FALSE(model.EditBound(0, false, "abc"));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Please enter a number.", boxes.boxes[0].text);
    EXPECT_EQ(0, model.lowerBounds[0]);
    EXPECT_TRUE(model.EditBound(1, false, "  20"));
    EXPECT_EQ(20, model.upperBounds[0]) << "the class before follows";
    EXPECT_TRUE(model.IsRowInvalid(1));
    EXPECT_FALSE(model.IsRowInvalid(0));
    EXPECT_FALSE(model.boundsValid);

    // A copy to compare with after the refused Accept. A failed Accept must leave model.legend
    // alone, because the table's invalid rows would otherwise reach the legend.
    const HxMapLegend before = model.legend;
    EXPECT_FALSE(model.Accept());
    EXPECT_EQ(HxLegendEditorModel::InvalidBounds, boxes.boxes.back().text);
    EXPECT_EQ(before.GetHi(0), model.legend.GetHi(0)) << "the dialog's legend is untouched";
    EXPECT_TRUE(model.EditBound(1, true, "25"));
    EXPECT_TRUE(model.Accept());
    EXPECT_EQ(20, model.legend.GetHi(0));
    EXPECT_EQ(20, model.legend.GetLo(1));
}

TEST_F(LegendEditor, BoundsShowSixDigitsAndKeepTheirPrecision)
{
    // One third has no short decimal form, so it shows whether the bound was rebuilt from its
    // text: 0.333333 read back would differ from the double that BuildLegend must return.
    const double third = 1.0 / 3;
    HxLegendEditorModel model(Intervals({{third, 2.0 / 3}}));
    EXPECT_EQ("0.333333", HxLegendEditorModel::FormatBound(model.lowerBounds[0]));
    EXPECT_EQ("1e+06", HxLegendEditorModel::FormatBound(1e6));
    EXPECT_EQ(third, model.BuildLegend().GetLo(0));
}

TEST_F(LegendEditor, ALinearScaleStaysOneUntilABoundIsEdited)
{
    // The classes of a linear scale have computed bounds: 0 to 100 over 4 classes gives steps of
    // 25, and with the smallest value first class 0 is 0..25.
    HxMapLegend linear;
    linear.SetLegendType(HxMapLegend::ENumeric);
    linear.SetStateLinearScale(true);
    linear.SetStateMinValueUp(true);
    linear.SetNClasses(4);
    linear.SetDisplayMin(0);
    linear.SetDisplayMax(100);
    HxLegendEditorModel model(linear);
    EXPECT_EQ(1, model.kind);
    const double expected[4][2] = {{0, 25}, {25, 50}, {50, 75}, {75, 100}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i][0], model.lowerBounds[i]);
        EXPECT_EQ(expected[i][1], model.upperBounds[i]);
    }
    // Colours do not depend on the bounds, so this edit gives no reason to turn the scale into
    // fixed intervals.
    model.values[1] = 0x123456;
    ASSERT_TRUE(model.Accept());
    EXPECT_TRUE(model.legend.GetStateLinearScale()) << "a colour edit leaves the scale";
    EXPECT_EQ(100, model.legend.GetDisplayMax());
    EXPECT_EQ(0x123456u, model.legend.GetColorItems()[1]);

    // A bound edited: the classes become the intervals of the table.
    ASSERT_TRUE(model.EditBound(3, true, "120"));
    ASSERT_TRUE(model.Accept());
    EXPECT_FALSE(model.legend.GetStateLinearScale());
    // The rows that were not edited keep the bounds the scale had computed, here 50 for the lower
    // bound of class 2, while class 3 now ends at 120.
    EXPECT_EQ(50, model.legend.GetLo(2));
    EXPECT_EQ(120, model.legend.GetHi(3));
}

TEST_F(LegendEditor, AWidthLegendKeepsItsValueKind)
{
    HxMapLegend widths = Categoric(3);
    // Value type 1 is what makes IsWidthLegend true. It has no row in the table, so BuildLegend
    // must carry it over from the legend the model was opened with.
    widths.SetLegendValueType(1);
    HxLegendEditorModel model(widths);
    EXPECT_TRUE(model.IsWidthLegend());
    EXPECT_EQ(1, model.BuildLegend().GetLegendValueType());
}

TEST_F(LegendEditor, ImportsTheClassesOfALegendFile)
{
    LandweaveTest::TempDir dir;
    HxMapLegend numeric = Intervals({{0, 10}, {10, 20}, {20, 30}});
    const std::string file = dir.File("height.txt");
    ASSERT_TRUE(numeric.Write(file.c_str()));

    // Differs from the file in kind, class count and value type. This separates what an import
    // takes from the file, the kind, classes and bounds, from what stays with the edited legend,
    // its file name and value type.
    HxMapLegend widths = Categoric(5);
    widths.SetLegendValueType(1);
    HxLegendEditorModel model(widths);
    // The answer must be set before Import, which asks for it at once. One answer serves one
    // prompt.
    boxes.ChooseFile(file);
    ASSERT_TRUE(model.Import());
    ASSERT_EQ(1u, boxes.filePrompts.size());
    EXPECT_EQ("Import legend file", boxes.filePrompts[0].title);
    EXPECT_EQ("Landweave legend files (*.txt)|*.txt||", boxes.filePrompts[0].filter);
    EXPECT_EQ("/legends/land use.txt", boxes.filePrompts[0].initialName);
    EXPECT_EQ(1, model.kind);
    EXPECT_EQ(3, model.classes);
    EXPECT_EQ(20, model.lowerBounds[2]);
    const HxMapLegend built = model.BuildLegend();
    EXPECT_EQ("/legends/land use.txt", built.GetFileName());
    EXPECT_EQ(1, built.GetLegendValueType());

    // An unreadable file and a cancelled prompt change nothing.
    boxes.ChooseFile(dir.File("missing.txt"));
    // This call uses up the answer with the missing file. The next one finds no answer left, which
    // counts as a cancelled prompt.
    EXPECT_FALSE(model.Import());
    EXPECT_FALSE(model.Import());
    EXPECT_EQ(3, model.classes);

    HxMapLegend unnamed;
    HxLegendEditorModel withoutName(unnamed);
    EXPECT_EQ("", withoutName.ImportStart()) << "no legends folder without a host";
}

namespace
{
/// A sample legend copied into a folder of its own, read, and written back after an edit.
class SampleLegend
{
public:
    // Only reads the sample and passes its text on. Everything is written to the copy, so the
    // samples themselves never change.
    explicit SampleLegend(const std::string& name)
        : SampleLegend(name, LandweaveTest::ReadTextFile(std::string(LANDWEAVE_TEST_DATA_DIR) +
                                                         "/../../samples/land-systems/Legends/" + name))
    {
    }
    /// The legend file `name` holding `original`.
    SampleLegend(const std::string& name, std::string original)
        : m_Path(m_Dir.File(name)), m_Original(std::move(original))
    {
        LandweaveTest::WriteTextFile(m_Path, m_Original);
        // An EXPECT, since the fatal assertions of gtest return from the function and cannot be
        // used in a constructor or in a function that returns a value. The helpers below use
        // EXPECT for the same reason.
        EXPECT_TRUE(legend.Read(m_Path.c_str()));
    }
    /// Writes `edited` over the copy and answers the file's text.
    std::string Written(HxMapLegend edited) const
    {
        // Overwrites the copy on each call, so comparisons go against m_Original and not against
        // the file as it was before.
        EXPECT_TRUE(edited.Write(m_Path.c_str()));
        return LandweaveTest::ReadTextFile(m_Path);
    }
    const std::string& Original() const { return m_Original; }
    HxMapLegend legend;

private:
    // Must stay declared before m_Path: members are initialised in the order of declaration, and
    // the path is asked from this folder.
    LandweaveTest::TempDir m_Dir;
    std::string m_Path;
    std::string m_Original;
};

// getline drops the line ends, and a final newline adds no empty line. Whether a text ends in a
// newline is therefore lost here; the tests compare whole texts where that matters.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

/// The lines of `after` that differ from those of `before` at the same place (both as long).
std::vector<std::string> ChangedLines(const std::string& before, const std::string& after)
{
    const std::vector<std::string> a = Lines(before);
    const std::vector<std::string> b = Lines(after);
    EXPECT_EQ(a.size(), b.size()) << after;
    std::vector<std::string> changed;
    // Stops at the shorter text, so that a different number of lines is reported by the check
    // above and does not lead to reading past the end.
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            changed.push_back(b[i]);
    return changed;
}
} // namespace

TEST_F(LegendEditor, AnEditChangesOnlyWhatWasEditedInTheLegendFile)
{
    struct Case
    {
        const char* file;
        int row;
    };
    // The row is the class whose colour is changed. It must exist in its file, as it is used as an
    // index without a check.
    const Case cases[] = {{"land_use.txt", 1}, {"LandSystems.txt", 3}, {"Elevation.txt", 2}, {"RoadDistance.txt", 0}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.file);
        SampleLegend sample(test.file);
        {
            HxLegendEditorModel untouched(sample.legend);
            ASSERT_TRUE(untouched.Accept());
            EXPECT_EQ(sample.Original(), sample.Written(untouched.legend)) << "OK without an edit";
        }
        // One colour becomes red: its palette line alone changes.
        HxLegendEditorModel model(sample.legend);
        model.values[static_cast<std::size_t>(test.row)] = 0x0000FF;
        ASSERT_TRUE(model.Accept());
        // The value 0x0000FF has red in its low byte and is written as red, green and blue, three
        // digits each with tabs between. Comparing with a list of one line also proves that
        // nothing else in the file moved.
        EXPECT_EQ(std::vector<std::string>{"255\t000\t000"},
                  ChangedLines(sample.Original(), sample.Written(model.legend)));
    }
}

// A legend file that another program wrote in Latin-1: the table shows its labels decoded, and a
// label typed anew is stored in Latin-1 where Latin-1 holds it, every label the user left as it was
// keeping its bytes. A label that Latin-1 cannot hold makes the file UTF-8 whole, each label as it
// was shown, so that the file never holds two encodings.
TEST_F(LegendEditor, ALatin1LegendShowsItsLabelsDecodedAndIsSavedInOneEncoding)
{
    const std::string head = "Version 2\nNClasses 4\nPalette\n034\t110\t050\n170\t200\t100\n"
                             "240\t210\t120\n200\t120\t040\nStateOrderColor 0\nLegendType 0\n";
    // The arrays hold the labels to type in UTF-8 and the lines expected to change as bytes of the
    // file. In the first case one line changes, still with the single byte \xe0. In the second all
    // four label lines do: the two that were not edited change only because their accented letters
    // take two bytes in UTF-8.
    const struct
    {
        const char* what;
        std::string second;
        std::string third;
        std::vector<std::string> changed;
    } cases[] = {
        {"labels within Latin-1", "Prairie \xc3\xa0 faucher", "Cultures", {"Prairie \xe0 faucher"}},
        {"a label beyond Latin-1",
         "Prairie \xc3\xa0 faucher",
         "\xe6\xa3\xae\xe6\x9e\x97",
         {"For\xc3\xaat", "Prairie \xc3\xa0 faucher", "\xe6\xa3\xae\xe6\x9e\x97", "Vergers \xc3\xa9lev\xc3\xa9s"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each accented letter is a single byte here. The character after every escape is no
        // hexadecimal digit, which keeps the escape from swallowing it.
        SampleLegend sample("land_use.txt",
                            head + "For\xeat\nPrairie \xe0 foin\nCultures\nVergers \xe9lev\xe9s\nShowUnit=0\n");
        HxLegendEditorModel model(sample.legend);
        EXPECT_EQ("For\xc3\xaat", model.ShownLabel(0));
        EXPECT_EQ("Prairie \xc3\xa0 foin", model.ShownLabel(1));
        EXPECT_EQ("Cultures", model.ShownLabel(2));

        // Typed as shown, a label is no edit.
        model.EditLabel(0, model.ShownLabel(0));
        // The shown text is UTF-8 while the stored label is Latin-1. Storing it as typed would
        // change the bytes of a label that nobody edited.
        model.EditLabel(3, model.ShownLabel(3));
        model.EditLabel(1, c.second);
        model.EditLabel(2, c.third);
        ASSERT_TRUE(model.Accept());
        EXPECT_EQ(c.changed, ChangedLines(sample.Original(), sample.Written(model.legend)));

        // Read again, the table shows what was typed.
        HxMapLegend again;
        // The legend's file name is the path of the copy, which Written has just overwritten, so
        // this read needs the comparison above to have run first.
        ASSERT_TRUE(again.Read(model.legend.GetFileName().c_str()));
        const HxLegendEditorModel reopened(again);
        EXPECT_EQ("For\xc3\xaat", reopened.ShownLabel(0));
        EXPECT_EQ(c.second, reopened.ShownLabel(1));
        EXPECT_EQ(c.third, reopened.ShownLabel(2));
        EXPECT_EQ("Vergers \xc3\xa9lev\xc3\xa9s", reopened.ShownLabel(3));
    }
}

TEST_F(LegendEditor, ABoundTypedIntoAClassMovesTheBoundOfTheClassItMet)
{
    struct Case
    {
        int stateOrder; // the file's StateOrder: 1 lowest class first, 0 highest first
        int row;
        bool upper;
        const char* text;
        int neighbour;
    };
    // The file has six classes from 0 to 1000. With the lowest first, row 0 ends where row 1
    // begins, so 200 as its upper bound also becomes the lower bound of row 1. With the highest
    // first, row 0 begins where row 1 ends, so 900 as its lower bound becomes the upper bound of
    // row 1. A neighbour of -1 stands for an outer end of the scale, where no other class meets
    // the bound.
    const Case cases[] = {
        {1, 0, true, "200", 1},  {1, 3, false, "480", 2}, {0, 0, false, "900", 1},
        {0, 5, true, "150", 4},  {1, 5, true, "1100", -1}, {1, 0, false, "-10", -1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::to_string(test.stateOrder) + " " + std::to_string(test.row) + " " + test.text);
        SampleLegend sample("Elevation.txt");
        // Must come before the model is built, because the bounds are read in the constructor and
        // the order decides which row gets which.
        sample.legend.SetStateMinValueUp(test.stateOrder == 1);
        HxLegendEditorModel model(sample.legend);
        const std::vector<double> lower = model.lowerBounds;
        const std::vector<double> upper = model.upperBounds;
        ASSERT_TRUE(model.EditBound(test.row, test.upper, test.text));
        ASSERT_TRUE(model.Accept());
        HxMapLegend reread;
        const std::string text = sample.Written(model.legend);
        // A separate file that holds nothing but the written text, so the bounds checked below
        // come from what was saved.
        LandweaveTest::TempDir dir;
        LandweaveTest::WriteTextFile(dir.File("reread.txt"), text);
        ASSERT_TRUE(reread.Read(dir.File("reread.txt").c_str()));
        const double value = std::stod(test.text);
        for (int i = 0; i < 6; ++i)
        {
            // The expected bounds are those before the edit, with the typed value put in twice: in
            // the edited bound and in the opposite bound of the neighbour. A neighbour of -1
            // matches no row, so then only the one bound differs.
            double lo = lower[i];
            double hi = upper[i];
            if (i == test.row)
                (test.upper ? hi : lo) = value;
            if (i == test.neighbour)
                (test.upper ? lo : hi) = value;
            EXPECT_DOUBLE_EQ(lo, reread.GetLo(i)) << i;
            EXPECT_DOUBLE_EQ(hi, reread.GetHi(i)) << i;
        }
        // Checks the five pairs of neighbouring rows. With the highest class first, row 1 lies
        // below row 0, so the upper bound of row 1 must equal the lower bound of row 0.
        for (int i = 0; i + 1 < 6; ++i)
        {
            // The classes stay adjacent, in the legend's order.
            const int below = test.stateOrder == 1 ? i : i + 1;
            const int above = test.stateOrder == 1 ? i + 1 : i;
            EXPECT_DOUBLE_EQ(reread.GetHi(below), reread.GetLo(above)) << i;
        }
        // The display range stays at 1000 even in the case where the top class is raised to 1100,
        // and the unit lines survive the edit.
        EXPECT_NE(std::string::npos, text.find("DisplayMax 1000\n"));
        EXPECT_NE(std::string::npos, text.find("Unit=m\nShowUnit=1\n"));
    }
}

TEST_F(LegendEditor, LabelsFromTheLabelDialogKeepTheUnitAndTheRestOfTheLegend)
{
    SampleLegend sample("Elevation.txt");
    // The remembered settings are shared by all label dialogs in the process. They are reset here
    // and again at the end, so that this test neither depends on earlier ones nor influences later
    // ones.
    HxGenerateLabelsModel::Remembered() = HxGenerateLabelsModel::Settings();
    {
        HxLegendEditorModel model(sample.legend);
        HxGenerateLabelsModel labels;
        // The label model works on its own legend, set before Open, which takes the starting
        // values from it. Generate then makes the labels, and ApplyLabels brings them back into
        // the editor, where Accept makes them final.
        labels.legend = model.BuildLegend();
        labels.Open();
        EXPECT_EQ("m", labels.values.unit) << "the dialog starts from the legend's unit";
        EXPECT_EQ(1, labels.values.showUnit);
        EXPECT_EQ(0, labels.values.decimals);
        EXPECT_EQ(0, labels.values.pattern);
        labels.Generate();
        model.ApplyLabels(labels.legend);
        ASSERT_TRUE(model.Accept());
        EXPECT_EQ(sample.Original(), sample.Written(model.legend)) << "labels as the legend makes them";
    }
    {
        HxLegendEditorModel model(sample.legend);
        HxGenerateLabelsModel labels;
        labels.legend = model.BuildLegend();
        labels.Open();
        labels.values.pattern = 2;
        labels.values.decimals = 1;
        labels.Generate();
        model.ApplyLabels(labels.legend);
        ASSERT_TRUE(model.Accept());
        const std::string text = sample.Written(model.legend);
        EXPECT_NE(std::string::npos, text.find("DisplayMax 1000\n"));
        EXPECT_NE(std::string::npos, text.find("Decimals 1\n"));
        EXPECT_NE(std::string::npos, text.find("Unit=m\nShowUnit=1\n"));
        // The first class ends at 1000 / 6, which is 166.7 with one decimal.
        EXPECT_NE(std::string::npos, text.find("166.7 [m] or lower\n")) << text;
    }
    {
        // Labels made by the legend follow a bound edited after them.
        HxLegendEditorModel model(sample.legend);
        HxGenerateLabelsModel labels;
        labels.legend = model.BuildLegend();
        labels.Open();
        labels.values.decimals = 1;
        labels.Generate();
        model.ApplyLabels(labels.legend);
        ASSERT_TRUE(model.EditBound(0, true, "200"));
        ASSERT_TRUE(model.Accept());
        // The labels were generated while class 0 still ended at 166.7. Both classes that share
        // the edited bound must show 200.0, and 333.3 is the untouched end of class 1.
        EXPECT_EQ("0.0 ... 200.0 [m]", model.legend.GetNameItems()[0]);
        EXPECT_EQ("200.0 ... 333.3 [m]", model.legend.GetNameItems()[1]);
    }
    HxGenerateLabelsModel::Remembered() = HxGenerateLabelsModel::Settings();
}

TEST_F(LegendEditor, ABoundIsEditedOnlyInIntervalsWhateverTheNumberOfClasses)
{
    HxLegendEditorModel model(Categoric(4));
    // Raises the count far above the 4 classes given, so that the rows used below exist only
    // through this call.
    model.SetNumberOfClasses(50);
    EXPECT_FALSE(model.EditBound(40, true, "1")) << "categoric classes have no bounds";
    // Row 50 is one past the last row. Both refusals are silent, unlike the one for text that is
    // no number.
    EXPECT_FALSE(model.EditBound(50, true, "1"));
    EXPECT_TRUE(boxes.boxes.empty());
    model.SetKind(1);
    // Fatal, because the lines below index the vector without a check.
    ASSERT_GE(model.upperBounds.size(), 50u);
    EXPECT_EQ(40, model.upperBounds[40]);
    // After the switch class 40 is 40..40 and class 41 is 41..41. Raising this bound to 41 makes
    // the two meet without turning any row upside down, so Accept succeeds.
    EXPECT_TRUE(model.EditBound(40, true, "41"));
    EXPECT_EQ(41, model.upperBounds[40]);
    ASSERT_TRUE(model.Accept());
    EXPECT_EQ(50, model.legend.GetNClasses());
    EXPECT_EQ(41, model.legend.GetHi(40));
}

TEST(HxGridCellColor, TextGivesTheColourOnlyAsThreeFields)
{
    struct Case
    {
        const char* text;
        bool taken;
        uint32_t colour;
    };
    // One blank, tab or newline separates two fields, and an empty field counts: two blanks in a
    // row, a leading blank or a trailing one give a fourth field and the text is refused. Numbers
    // outside 0 to 255 are accepted and keep their low byte, so 256 becomes 0 and -1 becomes 255,
    // which makes "256 -1 0" pure green.
    const Case cases[] = {
        {"255 0 0", true, 0x0000FF}, {"0 128 255", true, 0xFF8000}, {"256 -1 0", true, 0x00FF00},
        {"255 0", false, 0},         {"255  0 0", false, 0},        {" 255 0 0", false, 0},
        {"255 0 0 ", false, 0},      {"255\t0\n0", true, 0x0000FF}, {"a b c", false, 0},
        {"255 0 0 0", false, 0},
    };
    for (const Case& test : cases)
    {
        // A value that no case expects, which shows that a refused text leaves the caller's colour
        // as it was.
        uint32_t colour = 0x123456;
        EXPECT_EQ(test.taken, ParseColourCellText(test.text, colour)) << test.text;
        EXPECT_EQ(test.taken ? test.colour : 0x123456u, colour) << test.text;
    }
    EXPECT_EQ("255 128 0", ColourCellText(0x0080FF));
}

TEST(HxLineWidthChooser, StepsBetweenOneAndTwenty)
{
    // The second argument gives only the direction: 0 and -1 both widen by one, 1 narrows by one,
    // and the result stops at 20 and at 1.
    EXPECT_EQ(4, StepLineWidth(3, 0));
    EXPECT_EQ(4, StepLineWidth(3, -1));
    EXPECT_EQ(20, StepLineWidth(20, -1));
    EXPECT_EQ(2, StepLineWidth(3, 1));
    EXPECT_EQ(1, StepLineWidth(1, 1));
}

TEST(HxLegendEditing, AnEditThatCannotBeWrittenSaysWhichFileAndWhy)
{
    LandweaveTest::TempDir dir;
    HxMapLegend legend = Categoric(3);
    const std::string locked = dir.File("locked.txt");
    LandweaveTest::WriteTextFile(locked, "kept");
    boost::filesystem::permissions(locked, boost::filesystem::owner_read);
    boost::filesystem::create_directory(dir.File("folder.txt"));
    struct Case
    {
        std::string file;
        std::vector<std::string> reasons;
    };
    // The reasons are alternatives of which one must match, since the message for the locked file
    // depends on the user running the test. An empty list means that the write must succeed.
    const Case cases[] = {
        // Root may write the file, but a file without write permission is kept from everyone.
        {locked, {"Permission denied", "the file is read-only"}},
        {dir.File("folder.txt"), {"it is not a regular file"}},
        {dir.File("missing/deeper/a.txt"), {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.file);
        // Starts empty for each case, so that exactly one message can be demanded.
        LandweaveTest::ScriptedMessageBoxes boxes;
        const bool written = HxLegendEditing::WriteEdited(legend, test.file);
        if (test.reasons.empty())
        {
            EXPECT_TRUE(written) << "missing folders are made";
            EXPECT_TRUE(boxes.boxes.empty());
            continue;
        }
        EXPECT_FALSE(written);
        ASSERT_EQ(1u, boxes.boxes.size());
        const std::string start = "Cannot write legend file '" + test.file + "': ";
        EXPECT_EQ(start, boxes.boxes[0].text.substr(0, start.size()));
        const std::string reason = boxes.boxes[0].text.substr(start.size());
        // The last character of the message is the punctuation that closes it, and it is cut off
        // before the comparison.
        EXPECT_NE(test.reasons.end(), std::find(test.reasons.begin(), test.reasons.end(),
                                                reason.substr(0, reason.size() - 1)))
            << reason;
    }
    // A refused write must not have emptied or replaced the file.
    EXPECT_EQ("kept", LandweaveTest::ReadTextFile(locked));
}

} // namespace HxLegendEditorModelTests
