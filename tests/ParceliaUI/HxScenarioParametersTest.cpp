/*
 * Checks the page that sets a scenario's duration and shows its demand as a table with a row per
 * year. Each test binds the page to a project whose years and demand rows are chosen separately,
 * then compares the table with the values cached in the project's ports. Edits change those cached
 * values first and reach the model's block when the controller processes them.
 */
#include "HxScenarioParameters.h"
#include "ParceliaUITestBlock.h"

#include <gtest/gtest.h>

namespace HxScenarioParametersTests
{

using Parcelia::HxGridValue;
using Parcelia::HxScenarioParameters;
using Rows = std::vector<std::vector<double>>;

namespace
{

/// The pages' block with the years `start` to `end` and `rows` rows of demand (row y: y, 10 + y).
struct Scenario : ParceliaUITest::PagesProject
{
    // The row count is independent of the years, so the demand can be shorter or longer than the
    // table. Both ports are set before Bind, so the page meets a finished scenario.
    Scenario(int start, int end, int rows)
    {
        auto settings = ParceliaUITest::PagesBlock::Settings();
        settings.StartYear = start;
        settings.EndYear = end;
        Interface<Parcelia::HxMainParceliaSettings>("MainSettings").SetValue(settings);
        Rows demand;
        for (int y = 0; y < rows; ++y)
            demand.push_back({double(y), 10.0 + y});
        Interface<Rows>("Demand").SetValue(demand);
        page.Bind(&controller);
    }
    HxScenarioParameters page;
};

} // namespace

TEST(HxScenarioParameters, TheDurationSelectsItsEntryAndShowsOneRowPerYear)
{
    EXPECT_EQ(HxScenarioParameters::GetDurationChoices().size(), 30u);
    EXPECT_EQ(HxScenarioParameters::GetDurationChoices().front(), "1");
    EXPECT_EQ(HxScenarioParameters::GetDurationChoices().back(), "30");
    struct Case
    {
        int end;
        int entry;
        std::size_t rows;
    };
    // The entry is the duration less 1, and the rows count both end years: 2010 to 2020 lasts 10,
    // so entry 9 and 11 rows. Durations 0 and 31 are not among the choices and give -1, yet the
    // table still shows 1 and 32 rows.
    for (const Case& c : {Case{2020, 9, 11}, Case{2010, -1, 1}, Case{2041, -1, 32}, Case{2040, 29, 31}})
    {
        Scenario scenario(2010, c.end, 11);
        EXPECT_EQ(scenario.page.GetDurationEntry(), c.entry) << c.end;
        const auto table = scenario.page.MakeTable();
        ASSERT_EQ(table.rows.size(), c.rows) << c.end;
        EXPECT_EQ(table.rowHeaderTexts.front(), "2010");
        EXPECT_EQ(table.rowHeaderTexts.back(), std::to_string(c.end));
        EXPECT_EQ(table.columns.size(), 2u);
        EXPECT_EQ(table.columns[1].header, "Wood");
        // Years the demand has no row for show blank read-only cells.
        EXPECT_EQ(table.rows.back()[0].readOnly, c.rows > 11);
    }
    // A negative duration shows no rows.
    Scenario backwards(2010, 2008, 3);
    EXPECT_TRUE(backwards.page.MakeTable().rows.empty());
}

TEST(HxScenarioParameters, ALongerDurationAppendsDemandRowsAndAShorterOneKeepsThem)
{
    Scenario scenario(2010, 2020, 11);
    int& settingsChanges = scenario.CountChanges("MainSettings");
    // The end year becomes 2010 + 12 = 2022, which needs 13 rows. The demand has 11, so two are
    // added, with 1.0 for each service.
    scenario.page.SetDuration(12);
    EXPECT_EQ(scenario.Cached<Parcelia::HxMainParceliaSettings>("MainSettings").EndYear, 2022);
    EXPECT_EQ(settingsChanges, 1);
    Rows demand = scenario.Cached<Rows>("Demand");
    ASSERT_EQ(demand.size(), 13u);
    EXPECT_EQ(demand[10], (std::vector<double>{10, 20}));
    EXPECT_EQ(demand[11], (std::vector<double>{1.0, 1.0}));
    EXPECT_EQ(demand[12], (std::vector<double>{1.0, 1.0}));
    EXPECT_EQ(scenario.page.MakeTable().rows.size(), 13u);

    // Counting starts after the rows were added, so 0 below means that the shorter duration wrote
    // nothing to the demand.
    int& demandChanges = scenario.CountChanges("Demand");
    scenario.page.SetDuration(10);
    EXPECT_EQ(demandChanges, 0);
    EXPECT_EQ(scenario.Cached<Rows>("Demand").size(), 13u);
    EXPECT_EQ(scenario.Cached<Parcelia::HxMainParceliaSettings>("MainSettings").EndYear, 2020);
    EXPECT_EQ(scenario.page.MakeTable().rows.size(), 11u);

    // A cell edit writes its one entry; the rows past the shown years keep theirs.
    ASSERT_TRUE(scenario.page.EditCell(3, 1, 7.5));
    EXPECT_EQ(demandChanges, 1);
    demand = scenario.Cached<Rows>("Demand");
    EXPECT_EQ(demand[3], (std::vector<double>{3, 7.5}));
    EXPECT_EQ(demand[12], (std::vector<double>{1.0, 1.0}));
    // Row 12 is still in the stored demand, but the table now ends at row 10.
    EXPECT_FALSE(scenario.page.EditCell(12, 0, 2.0)); // not shown
    EXPECT_FALSE(scenario.page.EditCell(3, 2, 2.0));  // no such service
    EXPECT_FALSE(scenario.page.EditCell(3, 0, std::string("many")));
    EXPECT_FALSE(scenario.page.EditCell(3, 0, -500.0)); // a demand is 0 or more
    EXPECT_EQ(demandChanges, 1);

    // The edits stay through a refresh from the parameters and reach the model at its next pass.
    scenario.controller.FindInterfacePort("Demand", "Parcelia")->RefreshCachedValue();
    EXPECT_EQ(scenario.Cached<Rows>("Demand")[3][1], 7.5);
    scenario.controller.ProcessUIChanges();
    // Reads the block itself, not the cached value that the edit changed.
    EXPECT_EQ(scenario.block->demand.GetValue()[3][1], 7.5);
    EXPECT_EQ(scenario.block->mainSettings.GetValue().EndYear, 2020);
}

TEST(HxScenarioParameters, WithoutAControllerNothingShowsOrChanges)
{
    HxScenarioParameters page;
    page.Bind(nullptr);
    EXPECT_FALSE(page.IsBound());
    EXPECT_TRUE(page.MakeTable().rows.empty());
    // There is no place to store the 5, so the duration reads back as 0.
    page.SetDuration(5);
    EXPECT_EQ(page.GetDuration(), 0);
    EXPECT_FALSE(page.EditCell(0, 0, 1.0));
}

} // namespace HxScenarioParametersTests
