// The plug-in grids' cell values, clipboard text and radio groups without windows.

#include "HxGridCells.h"

#include "LandweaveLocaleGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace HxGridCellsTests
{

using Parcelia::HxGridCells;
using Parcelia::HxGridValue;

namespace
{

/// A grid of its own: cells, hidden columns, read-only cells and a record of what was set.
class TestCells : public HxGridCells
{
public:
    // Fills the grid with one value, which also fixes the kind that pasted text is converted to in
    // each cell.
    TestCells(int rows, int columns, const HxGridValue& value)
        : m_Cells(static_cast<std::size_t>(rows),
                  std::vector<HxGridValue>(static_cast<std::size_t>(columns), value))
    {
    }

    int GetRowCount() const override { return static_cast<int>(m_Cells.size()); }
    // Takes the width from the first row; a grid without rows has no columns.
    int GetColumnCount() const override { return m_Cells.empty() ? 0 : static_cast<int>(m_Cells[0].size()); }
    bool IsColumnHidden(int column) const override { return hidden.count(column) != 0; }
    bool IsCellReadOnly(int row, int column) const override { return readOnly.count({row, column}) != 0; }
    // at() throws outside the grid, so code under test that reads past an edge fails the test
    // instead of reading stray memory.
    HxGridValue GetCell(int row, int column) const override { return m_Cells.at(row).at(column); }
    // Stores without looking at hidden, readOnly or ranges: the functions under test must do those
    // checks themselves, and a missed one shows up as a changed cell. Notified cells are kept in
    // order, repeats included.
    void SetCell(int row, int column, const HxGridValue& value, bool notify) override
    {
        m_Cells.at(row).at(column) = value;
        if (notify)
            notified.emplace_back(row, column);
    }

    // Ranges go by column alone; a column without an entry gets the default range, which sets no
    // bounds.
    Parcelia::HxGridRange GetCellRange(int, int column) const override
    {
        const auto found = ranges.find(column);
        return found != ranges.end() ? found->second : Parcelia::HxGridRange();
    }

    // std::get throws when the cell holds another kind, so reading a number this way also checks
    // that the cell is still a real.
    double Real(int row, int column) const { return std::get<double>(m_Cells.at(row).at(column)); }

    std::map<int, Parcelia::HxGridRange> ranges;
    std::set<int> hidden;
    std::set<std::pair<int, int>> readOnly;
    std::vector<std::pair<int, int>> notified;

private:
    std::vector<std::vector<HxGridValue>> m_Cells;
};

} // namespace

TEST(HxGridCells, PasteFillsCellsFromTheTopLeftCellAcrossTabsCommasAndLines)
{
    struct Case
    {
        const char* name;
        std::string text;
        int row, column;
        // A hidden column uses up no field: with column 1 hidden, "1,2" puts 1 in column 0 and 2
        // in column 2.
        std::set<int> hidden;
        // A read-only cell does use up its field: with (0, 1) read-only, "7,8,9" loses the 8 and
        // still puts 9 in column 2.
        std::set<std::pair<int, int>> readOnly;
        // -1 marks a cell the paste left alone. Pasting "1,2,3\n4\n5\n6" at (1, 1) puts 1 and 2 in
        // row 1 and 4 below the 1; the 3 falls past the last column, 5 and 6 past the last row.
        std::vector<std::vector<double>> expected; // the 3 x 3 grid after the paste, from all -1
        // Counts the cells that took a value, not the fields in the text: "1,x,3\n2.5e1,,-0.25"
        // has six fields but sets 4, as "x" and the empty field convert to nothing.
        int set;
    };
    // clang-format off
    const Case cases[] = {
        {"two lines of comma and tab", "1,2\n3\t4", 0, 0, {}, {}, {{1, 2, -1}, {3, 4, -1}, {-1, -1, -1}}, 4},
        {"windows line ends and blanks", "  1 ,2\r\n 3\t 4 \r\n", 0, 0, {}, {}, {{1, 2, -1}, {3, 4, -1}, {-1, -1, -1}}, 4},
        {"a zero-width column is stepped over", "1,2", 0, 0, {1}, {}, {{1, -1, 2}, {-1, -1, -1}, {-1, -1, -1}}, 2},
        {"hidden columns before the first cell", "5", 1, 0, {0, 1}, {}, {{-1, -1, -1}, {-1, -1, 5}, {-1, -1, -1}}, 1},
        {"a read-only cell is skipped, the next field goes on", "7,8,9", 0, 0, {}, {{0, 1}},
         {{7, -1, 9}, {-1, -1, -1}, {-1, -1, -1}}, 2},
        {"text that does not convert is skipped", "1,x,3\n2.5e1,,-0.25", 0, 0, {}, {},
         {{1, -1, 3}, {25, -1, -0.25}, {-1, -1, -1}}, 4},
        {"cells beyond the last row and column are dropped", "1,2,3\n4\n5\n6", 1, 1, {}, {},
         {{-1, -1, -1}, {-1, 1, 2}, {-1, 4, -1}}, 3},
        {"only blanks", " \n\t ", 0, 0, {}, {}, {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}, 0},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestCells cells(3, 3, -1.0);
        cells.hidden = c.hidden;
        cells.readOnly = c.readOnly;
        EXPECT_EQ(c.set, Parcelia::PasteGridText(cells, c.row, c.column, c.text));
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_EQ(c.expected[row][column], cells.Real(row, column)) << row << "," << column;
        // Every cell set is reported to the page, as an edit is.
        EXPECT_EQ(static_cast<std::size_t>(c.set), cells.notified.size());
    }
}

TEST(HxGridCells, PastedTextTakesTheKindOfTheTargetCell)
{
    struct Case
    {
        // Only the kind of this value matters, so the literals 0.0, 0L and false in the cases
        // choose between real, integer and yes-or-no.
        HxGridValue like;
        const char* text;
        std::optional<HxGridValue> expected;
    };
    // The whole text must convert, so "12abc" and "1,5" give nothing, and neither do values that
    // are not finite or overflow, such as "1e400". An integer cell takes "2.00000", the form in
    // which a real is shown, but not "2.5". A cell without a value has no kind to convert to and
    // takes nothing.
    const Case cases[] = {
        {0.0, "0.1", HxGridValue(0.1)},
        {0.0, "+3", HxGridValue(3.0)},
        {0.0, "1,5", std::nullopt},
        {0.0, "", std::nullopt},
        {0.0, "12abc", std::nullopt},
        {0.0, "inf", std::nullopt},
        {0.0, "nan", std::nullopt},
        {0.0, "1e400", std::nullopt},
        {0L, "42", HxGridValue(42L)},
        {0L, "-7", HxGridValue(-7L)},
        {0L, "2.00000", HxGridValue(2L)},
        {0L, "2.5", std::nullopt},
        {0L, "1e30", std::nullopt},
        {false, "1", HxGridValue(true)},
        {true, "FALSE", HxGridValue(false)},
        {false, "yes", std::nullopt},
        {std::string("a"), "any text", HxGridValue(std::string("any text"))},
        {HxGridValue(), "1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Parcelia::ConvertGridText(c.text, c.like))
            << c.text << " into kind " << c.like.index();
}

// What a cell takes of typed text and why it refuses the rest, in the texts of the pages' number
// fields.
TEST(HxGridCells, TypedTextIsTakenWithinTheCellsRangeOrRefusedWithItsReason)
{
    using Parcelia::HxGridRange;
    // The ranges cover each shape a message can describe: no bounds, both, a lower one only, and
    // an upper one only, where -HUGE_VAL leaves the lower side open.
    const HxGridRange any;
    const HxGridRange unit(0, 1);
    const HxGridRange nonNegative(0);
    const HxGridRange atMost(-HUGE_VAL, 10);
    struct Case
    {
        // Bounds belong to the range, so "1" is taken between 0 and 1. For integers an open side
        // is filled with the 32-bit limit: "-1" against a lower bound of 0 is told "between 0 and
        // 2147483647", and "2147483648" is one too many even without a range. Text that is no
        // number gets the short message without bounds.
        HxGridValue like;
        HxGridRange range;
        const char* text;
        std::optional<HxGridValue> taken;
        // Empty exactly where the text is taken.
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {0.5, unit, " 0.25 ", HxGridValue(0.25), ""},
        {0.5, unit, "1", HxGridValue(1.0), ""},
        {0.5, unit, "7", std::nullopt, "Please enter a number between 0 and 1."},
        {0.5, unit, "-0", HxGridValue(-0.0), ""},
        {0.5, nonNegative, "-500", std::nullopt, "Please enter a number of 0 or more."},
        {0.5, nonNegative, "1e300", HxGridValue(1e300), ""},
        {0.5, atMost, "11", std::nullopt, "Please enter a number of 10 or less."},
        {0.5, any, "-1e-300", HxGridValue(-1e-300), ""},
        {0.5, any, "1,5", std::nullopt, "Please enter a number."},
        {0.5, any, "", std::nullopt, "Please enter a number."},
        {0.5, any, "abc", std::nullopt, "Please enter a number."},
        {0.5, any, "1e400", std::nullopt, "Please enter a number."},
        {0.5, any, "inf", std::nullopt, "Please enter a number."},
        {0L, nonNegative, "2", HxGridValue(2L), ""},
        {0L, nonNegative, "2.0", HxGridValue(2L), ""},
        {0L, nonNegative, "1.5", std::nullopt, "Please enter an integer."},
        {0L, nonNegative, "-1", std::nullopt, "Please enter an integer between 0 and 2147483647."},
        {0L, any, "2147483648", std::nullopt, "Please enter an integer between -2147483648 and 2147483647."},
        {0L, any, "-2147483648", HxGridValue(-2147483648L), ""},
        {0L, any, "", std::nullopt, "Please enter an integer."},
        {0L, unit, "1", HxGridValue(1L), ""},
        {true, any, "0", HxGridValue(false), ""},
        {false, any, "yes", std::nullopt, "Please enter 1 or 0."},
        {std::string("a"), any, " name ", HxGridValue(std::string("name")), ""},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        // Value and message are both compared, so a refusal with the wrong reason fails as well.
        // -0.0 and 0.0 compare equal, so the sign of the zero taken from "-0" is not checked.
        const Parcelia::HxGridEntry entry = Parcelia::CheckGridText(c.text, c.like, c.range);
        EXPECT_EQ(c.taken, entry.value) << "'" << c.text << "' into kind " << c.like.index();
        EXPECT_EQ(c.message, entry.message) << "'" << c.text << "' into kind " << c.like.index();
    }

    // A paste takes the same, and steps over what a cell refuses.
    TestCells cells(1, 3, 0.5);
    cells.ranges = {{0, unit}, {1, nonNegative}};
    // Three refusals for three reasons: 7 is above 1, -3 is below 0, and "inf" is not taken even
    // in the column without bounds.
    EXPECT_EQ(0, Parcelia::PasteGridText(cells, 0, 0, "7,-3,inf"));
    EXPECT_EQ(0.5, cells.Real(0, 0));
    EXPECT_EQ(0.5, cells.Real(0, 1));
    EXPECT_EQ(0.5, cells.Real(0, 2));
    // The same cells take 1 and 0, each lying right on a bound, and the unbounded column takes the
    // -3 that column 1 refused.
    EXPECT_EQ(3, Parcelia::PasteGridText(cells, 0, 0, "1\t0\t-3"));
    EXPECT_EQ(-3.0, cells.Real(0, 2));
}

// A paste goes on past the cells that refuse their text and tells, in one message, which cells
// refused what and why, in the texts that typing gives.
TEST(HxGridCells, APasteListsTheCellsThatRefusedTheirTextWithTheirReasons)
{
    using Parcelia::HxGridRange;
    using Parcelia::HxGridRefusal;
    TestCells cells(2, 3, 0.5);
    cells.ranges = {{0, HxGridRange(0)}, {1, HxGridRange(0, 1)}};
    // Makes one cell yes-or-no within a grid of reals, so the reasons in one paste differ by the
    // kind of the cell as well as by range.
    cells.SetCell(1, 2, true, false);
    cells.readOnly = {{1, 0}};
    std::vector<HxGridRefusal> refused;
    // The three cells set are 3, 0.25 and 0.5. "-500" and "yes" are refused. "-1" meets the
    // read-only cell and "9" has no column left; neither of them is listed.
    EXPECT_EQ(3, Parcelia::PasteGridText(cells, 0, 0, "3, -500 ,0.25\n-1\t0.5\tyes\t9", &refused));
    EXPECT_EQ(3.0, cells.Real(0, 0));
    EXPECT_EQ(0.5, cells.Real(0, 1));
    EXPECT_EQ(0.25, cells.Real(0, 2));
    EXPECT_EQ(0.5, cells.Real(1, 0)); // read-only: left alone, and no refusal of its own
    EXPECT_EQ(HxGridValue(true), cells.GetCell(1, 2));
    // Stops the test here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(2u, refused.size());
    EXPECT_EQ(0, refused[0].row);
    EXPECT_EQ(1, refused[0].column);
    EXPECT_EQ("-500", refused[0].text);
    EXPECT_EQ("Please enter a number between 0 and 1.", refused[0].message);
    EXPECT_EQ(1, refused[1].row);
    EXPECT_EQ(2, refused[1].column);
    EXPECT_EQ("Please enter 1 or 0.", refused[1].message);
    // Refusals hold positions counted from 0, while the message counts from 1 as a reader does:
    // the refusal at (0, 1) reads "row 1, column 2".
    EXPECT_EQ("Some cells did not take the pasted text and keep their values:\n"
              "row 1, column 2 (\"-500\"): Please enter a number between 0 and 1.\n"
              "row 2, column 3 (\"yes\"): Please enter 1 or 0.",
              Parcelia::PasteRefusalMessage(cells, refused));
    EXPECT_EQ("One cell did not take the pasted text and keeps its value:\n"
              "row 1, column 2 (\"-500\"): Please enter a number between 0 and 1.",
              Parcelia::PasteRefusalMessage(cells, {refused[0]}));
    EXPECT_EQ("", Parcelia::PasteRefusalMessage(cells, {}));

    // A long paste: the message lists the first cells and counts the rest; a long text is cut, not
    // inside a character.
    std::string column;
    // Two lines more than the message lists, and the grid below has a row for each, so every "x"
    // meets a cell that refuses it.
    for (std::size_t i = 0; i < Parcelia::MaxListedPasteRefusals + 2; ++i)
        column += "x\n";
    TestCells tall(static_cast<int>(Parcelia::MaxListedPasteRefusals) + 2, 1, 0.5);
    refused.clear();
    EXPECT_EQ(0, Parcelia::PasteGridText(tall, 0, 0, column, &refused));
    ASSERT_EQ(Parcelia::MaxListedPasteRefusals + 2, refused.size());
    const std::string message = Parcelia::PasteRefusalMessage(tall, refused);
    // The expected text has row 10 as the last one listed, so it fixes MaxListedPasteRefusals at
    // 10; whoever changes that constant must change the row numbers here too.
    EXPECT_NE(std::string::npos, message.find("row 10, column 1 (\"x\"): Please enter a number.\n... and 2 more cells."))
        << message;
    EXPECT_EQ(std::string::npos, message.find("row 11")) << message;
    // The two-byte UTF-8 character starts on the last byte that may be shown and would be split by
    // a plain cut at the limit. The shown text therefore ends before it, one byte short of
    // MaxShownPasteText, followed by the dots.
    const std::string longText = std::string(Parcelia::MaxShownPasteText - 1, 'a') + "\xc3\xa9" + "tail";
    EXPECT_EQ("One cell did not take the pasted text and keeps its value:\nrow 1, column 1 (\"" +
                  std::string(Parcelia::MaxShownPasteText - 1, 'a') + "...\"): Please enter a number.",
              Parcelia::PasteRefusalMessage(tall, {{0, 0, longText, "Please enter a number."}}));
}

TEST(HxGridCells, ValuesShowWithFiveDecimalsWhateverTheLocale)
{
    // Held to the end of the test, so the formatting and the conversion back both run under the
    // guard's locale and must still use a decimal point.
    LandweaveTest::LocaleGuard comma;
    EXPECT_EQ("0.10000", Parcelia::FormatGridValue(0.1));
    EXPECT_EQ("-1234.56789", Parcelia::FormatGridValue(-1234.567891));
    // Rounded, not cut off: 0.999999 shows as 1.00000, so the shown text can differ from the
    // stored value.
    EXPECT_EQ("1.00000", Parcelia::FormatGridValue(0.999999));
    EXPECT_EQ("12", Parcelia::FormatGridValue(12L));
    EXPECT_EQ("1", Parcelia::FormatGridValue(true));
    EXPECT_EQ("", Parcelia::FormatGridValue(HxGridValue()));
    EXPECT_EQ(HxGridValue(0.5), Parcelia::ConvertGridText("0.5", 0.0));
}

TEST(HxGridCells, CopiedTextPastesBackAndCutEmptiesOnlyEditableCells)
{
    TestCells source(2, 3, 0.0);
    source.SetCell(0, 0, 0.1, false);
    source.SetCell(0, 1, 2.0, false);
    source.SetCell(0, 2, 3.25, false);
    source.SetCell(1, 0, 4.0, false);
    source.SetCell(1, 1, 5.0, false);
    source.SetCell(1, 2, 6.0, false);
    // Tabs part the columns and line feeds the rows, with none after the last row.
    EXPECT_EQ("0.10000\t2.00000\t3.25000\n4.00000\t5.00000\t6.00000",
              Parcelia::CopyGridText(source, 0, 0, 1, 2));
    // A block reaching outside the grid is cut to it; hidden columns are left out.
    source.hidden = {1};
    // Rows -1 to 5 and columns 0 to 9 shrink to the grid's 2 by 3 cells, and with column 1 hidden
    // each line holds two fields.
    const std::string text = Parcelia::CopyGridText(source, -1, 0, 5, 9);
    EXPECT_EQ("0.10000\t3.25000\n4.00000\t6.00000", text);

    TestCells target(2, 3, -1.0);
    // Hiding the same column as in the source makes the two fields of each line land in columns 0
    // and 2 again; column 1 keeps its -1.
    target.hidden = {1};
    EXPECT_EQ(4, Parcelia::PasteGridText(target, 0, 0, text));
    EXPECT_EQ(0.1, target.Real(0, 0));
    EXPECT_EQ(-1.0, target.Real(0, 1));
    EXPECT_EQ(6.0, target.Real(1, 2));

    source.hidden.clear();
    source.readOnly = {{0, 0}};
    source.notified.clear();
    // Of the three cells in row 0 the read-only one keeps its 0.1, so two are emptied, and both
    // are reported as edits are.
    EXPECT_EQ(2, Parcelia::ClearGridCells(source, 0, 0, 0, 2));
    EXPECT_EQ(0.1, source.Real(0, 0));
    EXPECT_EQ(0.0, source.Real(0, 1));
    EXPECT_EQ(0.0, source.Real(0, 2));
    EXPECT_EQ(2u, source.notified.size());

    // Emptying gives the empty value of the cell's own kind: no text, 0 or false. The kind has to
    // survive, because it decides what a later paste into the cell may be.
    TestCells mixed(1, 3, std::string("name"));
    mixed.SetCell(0, 1, 3L, false);
    mixed.SetCell(0, 2, true, false);
    EXPECT_EQ(3, Parcelia::ClearGridCells(mixed, 0, 0, 0, 2));
    EXPECT_EQ(HxGridValue(std::string()), mixed.GetCell(0, 0));
    EXPECT_EQ(HxGridValue(0L), mixed.GetCell(0, 1));
    EXPECT_EQ(HxGridValue(false), mixed.GetCell(0, 2));
}

TEST(HxGridCells, ChoosingARadioCellClearsTheOtherMembersOfItsGroup)
{
    TestCells cells(3, 2, false);
    Parcelia::HxGridRadioGroup group;
    // Only column 1 joins the group; column 0 holds cells of the same kind that must stay out of
    // it.
    for (int row = 0; row < 3; ++row)
        group.Add(row, 1);
    // With no member set, the answer is row -1 and column -1, which is no cell of a grid.
    EXPECT_EQ(std::make_pair(-1, -1), group.GetChosen(cells));
    // This cell is true as well, so a search or a clearing that went beyond the group would show
    // up in the checks below.
    cells.SetCell(0, 0, true, false); // not a member
    group.Choose(cells, 2, 1);
    EXPECT_EQ(std::make_pair(2, 1), group.GetChosen(cells));
    // Moves the choice from row 2 to row 1: the old member turns false, and the cell outside the
    // group stays true.
    group.Choose(cells, 1, 1);
    EXPECT_EQ(HxGridValue(false), cells.GetCell(2, 1));
    EXPECT_EQ(HxGridValue(true), cells.GetCell(1, 1));
    EXPECT_EQ(HxGridValue(true), cells.GetCell(0, 0));
    // Choosing sets values as the page's own doing: no cell is reported as edited.
    EXPECT_TRUE(cells.notified.empty());
}

} // namespace HxGridCellsTests
