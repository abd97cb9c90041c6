/*
 * Drives the neighborhood settings of a land use through a page bound to a controller, and reads
 * the results back from the controller's ports by name. Edits pass from the page to a port, and
 * change counters on the ports show whether a write took place. The setters that take text return
 * a message when they refuse it and an empty string otherwise. An empty string means only that the
 * text is valid: with no entry for the land use, nothing is written.
 */
#include "HxNeighborhoods.h"
#include "ParceliaUITestBlock.h"

#include <gtest/gtest.h>

namespace HxNeighborhoodsTests
{

using Parcelia::HxGridValue;
using Parcelia::HxNeighborhoods;
using Rows = std::vector<std::vector<double>>;
using IntRows = std::vector<std::vector<int>>;

namespace
{

// The controller belongs to the base, which is built before the page and destroyed after it, so
// the page is never bound to a dead controller.
struct Page : ParceliaUITest::PagesProject
{
    Page() { page.Bind(&controller); }
    HxNeighborhoods page;
};

// Takes the text in column 0 of each row. A row must have at least one cell, and std::get throws
// if that cell holds something other than a string.
std::vector<std::string> RowTexts(const Parcelia::HxPageTable& table)
{
    std::vector<std::string> texts;
    for (const auto& row : table.rows)
        texts.push_back(std::get<std::string>(row[0].value));
    return texts;
}

} // namespace

TEST(HxNeighborhoods, TheChosenLandUseShowsItsRadiusWeightAndWeightsAtOnce)
{
    Page page;
    ASSERT_EQ(page.page.GetLandUse(), 0);
    EXPECT_EQ(page.page.GetRadius(), 3);
    EXPECT_EQ(page.page.GetWeight(), 10.0);
    auto table = page.page.MakeWeightsTable();
    EXPECT_FALSE(table.columnHeader);
    EXPECT_EQ(RowTexts(table), (std::vector<std::string>{"Weight at distance 1", "Weight at distance 2",
                                                         "Weight at distance 3"}));
    // Column 0 holds the label and column 1 the weight, so row 1 is the weight at distance 2.
    EXPECT_EQ(table.rows[1][1].value, HxGridValue(0.5));
    EXPECT_FALSE(table.rows[1][1].readOnly);

    page.page.SetLandUse(1);
    EXPECT_EQ(page.page.GetRadius(), 1);
    EXPECT_EQ(page.page.GetWeight(), 20.0);
    EXPECT_EQ(page.page.MakeWeightsTable().rows.size(), 1u);
    page.page.SetLandUse(7); // no such land use: the choice stays
    EXPECT_EQ(page.page.GetLandUse(), 1);
}

TEST(HxNeighborhoods, TheRadiusResizesTheWeightsAndOutOfRangeTextsAreRefused)
{
    Page page;
    // Must stay a reference: a copied int would remain at its starting value while the port's
    // changes are counted elsewhere.
    int& changes = page.CountChanges("Neighborhoods");
    EXPECT_EQ(page.page.SetRadiusText("5"), "");
    // Growing from 3 to 5 keeps the weights already there and fills the new distances with 0;
    // shrinking to 2 then cuts off the tail.
    EXPECT_EQ(page.Cached<Rows>("Neighborhoods")[0], (std::vector<double>{1, 0.5, 0.25, 0, 0}));
    EXPECT_EQ(page.page.MakeWeightsTable().rows.size(), 5u);
    EXPECT_EQ(page.page.SetRadiusText("2"), "");
    EXPECT_EQ(page.Cached<Rows>("Neighborhoods")[0], (std::vector<double>{1, 0.5}));
    EXPECT_EQ(changes, 2);

    struct Refused
    {
        const char* text;
        const char* message;
    };
    // "11" and "-1" are integers just outside the range and get the range message, while "two" and
    // the empty text fail as numbers and get the other one.
    for (const Refused& r :
         {Refused{"11", "Please enter an integer between 0 and 10."},
          Refused{"-1", "Please enter an integer between 0 and 10."},
          Refused{"two", "Please enter an integer."}, Refused{"", "Please enter an integer."}})
        EXPECT_EQ(page.page.SetRadiusText(r.text), r.message) << r.text;
    // Still the two changes of the accepted texts, so a refused text neither notifies nor resizes
    // the row.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(page.Cached<Rows>("Neighborhoods")[0].size(), 2u);

    // A weight at a distance, then the land-use weight within 0 to 100 only.
    EXPECT_TRUE(page.page.EditWeight(1, 0.75));
    EXPECT_EQ(page.Cached<Rows>("Neighborhoods")[0], (std::vector<double>{1, 0.75}));
    // Rows count from 0, so with radius 2 the last editable row is 1 and row 2 is refused.
    EXPECT_FALSE(page.page.EditWeight(2, 0.75));
    int& weightChanges = page.CountChanges("NeighborhoodWeights");
    EXPECT_EQ(page.page.SetWeightText("150"), "Please enter a number between 0 and 100.");
    EXPECT_EQ(page.page.SetWeightText("heavy"), "Please enter a number.");
    EXPECT_EQ(weightChanges, 0);
    EXPECT_EQ(page.page.SetWeightText("42.5"), "");
    // Only the entry of the chosen land use 0 changes; 20 and 30 are kept.
    EXPECT_EQ(page.Cached<std::vector<double>>("NeighborhoodWeights"), (std::vector<double>{42.5, 20, 30}));
    EXPECT_EQ(weightChanges, 1);
}

TEST(HxNeighborhoods, ContributingLandUsesAreWrittenAscendingAndShownByALaterPage)
{
    Page page;
    auto table = page.page.MakeContributingTable();
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rowHeaderTexts, (std::vector<std::string>{"Forest", "Cropland", "Urban"}));
    EXPECT_EQ(table.rows[1][1].value, HxGridValue(true));
    EXPECT_EQ(table.rows[1][2].value, HxGridValue(false));
    EXPECT_EQ(table.rows[0][0].kind, Parcelia::HxPageCellKind::Check);

    // Row 2 gets column 0 beside its column 2.
    page.page.SetContributing({{0}, {1, 0}, {2, 0}});
    // The list {1, 0} is stored as {0, 1}, whatever order the boxes were given in.
    EXPECT_EQ(page.Cached<IntRows>("ContributingLUs"), (IntRows{{0}, {0, 1}, {0, 2}}));
    // A second page on the same controller proves that the choice is kept there and not in the
    // page that made it.
    HxNeighborhoods later;
    later.Bind(&page.controller);
    table = later.MakeContributingTable();
    EXPECT_EQ(table.rows[2][0].value, HxGridValue(true));
    EXPECT_EQ(table.rows[2][1].value, HxGridValue(false));

    // Entries that name no land system check no box.
    page.Interface<IntRows>("ContributingLUs").SetValue({{-1, 3, 1}});
    // Three land systems allow indices 0 to 2, so -1 and 3 are skipped and 1 still checks its box.
    // The port now has a single row, so land use 1 has no list and its row appears unchecked.
    table = later.MakeContributingTable();
    EXPECT_EQ(table.rows[0][1].value, HxGridValue(true));
    EXPECT_EQ(table.rows[0][0].value, HxGridValue(false));
    EXPECT_EQ(table.rows[1][0].value, HxGridValue(false));
}

TEST(HxNeighborhoods, UseNeighborhoodIsReadWithoutAWriteAndWrittenWhenClicked)
{
    Page page;
    // Counting starts before the other page is bound, so a write during Bind or IsUsed would show
    // up.
    int& changes = page.CountChanges("MainSettings");
    HxNeighborhoods other;
    other.Bind(&page.controller);
    EXPECT_TRUE(other.IsUsed());
    EXPECT_EQ(changes, 0);
    other.SetUsed(false);
    EXPECT_EQ(page.Cached<Parcelia::HxMainParceliaSettings>("MainSettings").NeighbourhoodFunctionsEnabled, 0);
    other.SetUsed(true);
    EXPECT_EQ(page.Cached<Parcelia::HxMainParceliaSettings>("MainSettings").NeighbourhoodFunctionsEnabled, 1);
    EXPECT_EQ(changes, 2);
}

TEST(HxNeighborhoods, ShortParametersAndNoLandSystemsWriteNothing)
{
    Page page;
    page.Interface<Rows>("Neighborhoods").SetValue({{1}});
    page.Interface<std::vector<double>>("NeighborhoodWeights").SetValue({});
    // Land use 2 can be chosen although the ports hold one row and no weights; its radius then
    // reads as 0 and its weight as absent.
    page.page.SetLandUse(2);
    EXPECT_EQ(page.page.GetRadius(), 0);
    EXPECT_FALSE(page.page.GetWeight());
    EXPECT_TRUE(page.page.MakeWeightsTable().rows.empty());
    // Attached after the values above were set, so the counters see only what the page writes.
    int& changes = page.CountChanges("Neighborhoods");
    int& weightChanges = page.CountChanges("NeighborhoodWeights");
    EXPECT_EQ(page.page.SetRadiusText("4"), "");
    EXPECT_EQ(page.page.SetWeightText("4"), "");
    EXPECT_FALSE(page.page.EditWeight(0, 1.0));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(weightChanges, 0);

    HxNeighborhoods unbound;
    unbound.Bind(nullptr);
    EXPECT_FALSE(unbound.CanEdit());
    EXPECT_EQ(unbound.GetLandUse(), -1);
    EXPECT_TRUE(unbound.MakeContributingTable().rows.empty());
    // With no controller these two calls have nothing to write to; the test asks only that they
    // return.
    unbound.SetContributing({{0}});
    unbound.SetUsed(true);
}

} // namespace HxNeighborhoodsTests
