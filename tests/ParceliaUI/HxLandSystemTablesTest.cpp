/*
 * Checks the land-use system pages and the regression page as data, with no grid drawn. A test
 * builds a project, binds page objects to its controller, then reads the table a page makes or
 * edits cells by row and column. Edits land in the cached value of a named interface parameter,
 * which the tests read back, and reach the model block when the controller processes UI changes.
 * Binding comes before any table or edit, since an unbound page yields an empty table and refuses
 * edits.
 */
#include "HxLandSystemTables.h"
#include "ParceliaUITestBlock.h"

#include <gtest/gtest.h>

namespace HxLandSystemTablesTests
{

using Parcelia::HxGridValue;
using Parcelia::HxLandSystemTableKind;
using Parcelia::HxLandSystemTables;
using Parcelia::HxPageTable;
using Rows = std::vector<std::vector<double>>;
using IntRows = std::vector<std::vector<int>>;

namespace
{

// Column headings in column order. Row headings are kept apart in rowHeaderTexts, so a page with
// row headers has no name column here.
std::vector<std::string> Headers(const HxPageTable& table)
{
    std::vector<std::string> headers;
    for (const auto& column : table.columns)
        headers.push_back(column.header);
    return headers;
}

/// The cells of a table that are highlighted, as "row,col".
std::vector<std::string> Highlighted(const HxPageTable& table)
{
    // Cells are collected row by row with zero-based indices. Where a page has a name column it
    // counts as column 0, so "1,2" on the services page is Cropland's Wood amount.
    std::vector<std::string> cells;
    for (std::size_t r = 0; r < table.rows.size(); ++r)
        for (std::size_t c = 0; c < table.rows[r].size(); ++c)
            if (table.rows[r][c].highlighted)
                cells.push_back(std::to_string(r) + "," + std::to_string(c));
    return cells;
}

/// Records what the regression page's host window is asked to do.
class Window : public LandweaveLib::HxHostWindow
{
public:
    std::intptr_t Send(LandweaveLib::HxWindowMessage&) override { return 0; }
    // Keeps just the message id, in posting order. Nothing is delivered, so a test has to hand the
    // message to the page itself.
    void Post(LandweaveLib::HxWindowMessage message) override { posted.push_back(message.m_Id); }
    std::vector<unsigned> posted;
};

} // namespace

TEST(HxLandSystemTables, EachPageShowsItsColumnsRowsAndCellKinds)
{
    ParceliaUITest::PagesProject project;
    struct Case
    {
        HxLandSystemTableKind kind;
        const char* label;
        std::vector<std::string> headers;
        bool rowHeaders;
        bool autoSize;
        // The expected value at row 1, column 1. With a name column in front that is Cropland's
        // first value; on the matrix page, which has row headers instead, it is Cropland to
        // Cropland. Amounts and resistances are doubles, orders and matrix entries longs.
        HxGridValue cell11;
        std::vector<std::string> highlighted;
    };
    const Case cases[] = {
        {HxLandSystemTableKind::Services,
         "",
         {"Land use", "Food", "Wood"},
         false,
         false,
         HxGridValue(0.0),
         {"0,1", "1,2"}},
        {HxLandSystemTableKind::Order,
         "Land uses order:",
         {"Land use", "Food", "Wood"},
         false,
         false,
         HxGridValue(3L),
         {}},
        {HxLandSystemTableKind::Resistance,
         "Conversion resistance:",
         {"Land use", "Resistance"},
         false,
         true,
         HxGridValue(0.25),
         {}},
        {HxLandSystemTableKind::Matrix,
         "Conversion matrix:",
         {"Forest", "Cropland", "Urban"},
         true,
         true,
         HxGridValue(1L),
         {"0,0", "1,1", "2,2"}},
    };
    for (const Case& c : cases)
    {
        HxLandSystemTables tables(c.kind);
        SCOPED_TRACE(tables.GetInfo().name);
        EXPECT_STREQ(tables.GetInfo().label, c.label);
        tables.Bind(&project.controller);
        ASSERT_TRUE(tables.IsBound());
        const HxPageTable table = tables.MakeTable();
        EXPECT_EQ(Headers(table), c.headers);
        EXPECT_EQ(table.rowHeaders, c.rowHeaders);
        EXPECT_EQ(table.autoSizeColumns, c.autoSize);
        // Stops the test here on a wrong row count, because the checks below index rows 1 and 2
        // directly.
        ASSERT_EQ(table.rows.size(), 3u);
        EXPECT_EQ(table.rows[1][1].value, c.cell11);
        EXPECT_FALSE(table.rows[1][1].readOnly);
        EXPECT_EQ(Highlighted(table), c.highlighted);
        if (c.rowHeaders)
        {
            EXPECT_EQ(table.rowHeaderTexts, (std::vector<std::string>{"Forest", "Cropland", "Urban"}));
            EXPECT_EQ(table.rowHeaderWidth, 150);
        }
        else
        {
            EXPECT_EQ(table.rows[2][0].value, HxGridValue(std::string("Urban")));
            EXPECT_TRUE(table.rows[2][0].readOnly);
        }
    }
}

TEST(HxLandSystemTables, WithoutServicesOnlyTheNamesShow)
{
    // The service columns come from the project's services, so an empty list leaves the name
    // column alone while the three land uses still give three rows.
    ParceliaUITest::PagesProject project(std::vector<Parcelia::HxLandSystemService>{});
    for (HxLandSystemTableKind kind : {HxLandSystemTableKind::Services, HxLandSystemTableKind::Order})
    {
        HxLandSystemTables tables(kind);
        tables.Bind(&project.controller);
        const HxPageTable table = tables.MakeTable();
        EXPECT_EQ(Headers(table), (std::vector<std::string>{"Land use"}));
        ASSERT_EQ(table.rows.size(), 3u);
        EXPECT_EQ(table.rows[0].size(), 1u);
    }
}

TEST(HxLandSystemTables, ACellEditWritesItsOneEntryAndTellsTheHighlight)
{
    ParceliaUITest::PagesProject project;
    HxLandSystemTables matrix(HxLandSystemTableKind::Matrix), services(HxLandSystemTableKind::Services),
        order(HxLandSystemTableKind::Order), resistance(HxLandSystemTableKind::Resistance);
    // The four pages share one controller, yet each edit below must change just the parameter
    // behind its own page.
    for (HxLandSystemTables* tables : {&matrix, &services, &order, &resistance})
        tables->Bind(&project.controller);

    // A reference to a running counter, taken before the first edit so that later changes show in
    // it.
    int& matrixChanges = project.CountChanges("ConversionMatrix");
    auto edit = matrix.EditCell(0, 0, 0L);
    EXPECT_TRUE(edit.written);
    // The highlight is optional: this needs a value that is present and false. An edit on a page
    // without highlighting leaves it empty, as the order page shows below.
    EXPECT_EQ(edit.highlighted, false);
    EXPECT_EQ(matrixChanges, 1);
    edit = matrix.EditCell(0, 2, 2L);
    EXPECT_EQ(edit.highlighted, true);
    EXPECT_EQ(project.Cached<IntRows>("ConversionMatrix"), (IntRows{{0, 0, 2}, {0, 1, 0}, {0, 0, 1}}));

    edit = services.EditCell(0, 1, 0.0);
    EXPECT_EQ(edit.highlighted, false);
    edit = services.EditCell(2, 2, 4.5);
    EXPECT_EQ(edit.highlighted, true);
    // The services page writes LUSOrder and the order page LUSConversion. The name column shifts
    // the index by one: page cell (2,2) is entry [2][1], which becomes 4.5.
    EXPECT_EQ(project.Cached<Rows>("LUSOrder"), (Rows{{0, 0}, {0, 2.5}, {0, 4.5}}));

    edit = order.EditCell(1, 2, 7L);
    EXPECT_TRUE(edit.written);
    EXPECT_FALSE(edit.highlighted.has_value());
    EXPECT_EQ(project.Cached<IntRows>("LUSConversion"), (IntRows{{1, 2}, {3, 7}, {5, 6}}));

    int& resistanceChanges = project.CountChanges("ElasticityParameters");
    // Text that reads as a number is accepted and stored as a double.
    edit = resistance.EditCell(1, 1, std::string("0.9"));
    EXPECT_TRUE(edit.written);
    EXPECT_EQ(resistanceChanges, 1);
    EXPECT_EQ(project.Cached<std::vector<double>>("ElasticityParameters"),
              (std::vector<double>{0.5, 0.9, 0.75}));

    // What lies outside a page's range is not written: a resistance above 1, a negative amount or
    // matrix entry, a matrix entry with a fraction.
    EXPECT_FALSE(resistance.EditCell(1, 1, 7.0).written);
    EXPECT_FALSE(resistance.EditCell(1, 1, -0.1).written);
    EXPECT_FALSE(services.EditCell(2, 2, -500.0).written);
    EXPECT_FALSE(matrix.EditCell(0, 2, -1L).written);
    EXPECT_FALSE(matrix.EditCell(0, 2, 1.5).written);
    // Orders have no lower bound at zero, unlike the amounts, resistances and matrix entries
    // refused above.
    EXPECT_TRUE(order.EditCell(1, 2, -7L).written);
    // The refused edits raised no change, so the count still stands at the one accepted edit.
    EXPECT_EQ(resistanceChanges, 1);
    EXPECT_EQ(project.Cached<Rows>("LUSOrder")[2][1], 4.5);
    EXPECT_EQ(project.Cached<IntRows>("ConversionMatrix")[0][2], 2);
    order.EditCell(1, 2, 7L);

    // A refresh from the parameters while the edits are pending keeps them; the model takes them at
    // its next pass.
    project.controller.FindInterfacePort("ConversionMatrix", "Parcelia")->RefreshCachedValue();
    EXPECT_EQ(project.Cached<IntRows>("ConversionMatrix")[0][2], 2);
    project.controller.ProcessUIChanges();
    EXPECT_EQ(project.block->conversionMatrix.GetValue()[0][2], 2);
    EXPECT_EQ(project.block->elasticity.GetValue()[1], 0.9);
}

TEST(HxLandSystemTables, ShortParametersShowBlankReadOnlyCellsAndAreNeverWrittenOutside)
{
    ParceliaUITest::PagesProject project;
    // Row 0 lacks its third entry, row 1 is empty and row 2 is absent, while the project still has
    // three land uses. The table keeps its full 3 by 3 shape.
    project.Interface<IntRows>("ConversionMatrix").SetValue({{1, 0}, {}});
    project.Interface<Rows>("LUSOrder").SetValue({{1}});
    project.Interface<std::vector<double>>("ElasticityParameters").SetValue({0.5});
    HxLandSystemTables matrix(HxLandSystemTableKind::Matrix), services(HxLandSystemTableKind::Services),
        resistance(HxLandSystemTableKind::Resistance);
    for (HxLandSystemTables* tables : {&matrix, &services, &resistance})
        tables->Bind(&project.controller);

    const HxPageTable table = matrix.MakeTable();
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0][2].value, HxGridValue());
    EXPECT_TRUE(table.rows[0][2].readOnly);
    EXPECT_TRUE(table.rows[2][0].readOnly);
    EXPECT_TRUE(services.MakeTable().rows[1][1].readOnly);
    EXPECT_TRUE(resistance.MakeTable().rows[2][1].readOnly);

    int& changes = project.CountChanges("ConversionMatrix");
    // In turn: past the end of row 0, into the empty row 1, below the last land use, and a
    // negative row. The parameter must not grow to fit any of them.
    for (auto cell : {std::pair<int, int>{0, 2}, {1, 0}, {3, 0}, {-1, 0}})
        EXPECT_FALSE(matrix.EditCell(cell.first, cell.second, 5L).written);
    // Page column 2 is entry [0][1], but LUSOrder's first row holds a single value.
    EXPECT_FALSE(services.EditCell(0, 2, 1.0).written);
    EXPECT_FALSE(resistance.EditCell(2, 1, 1.0).written);
    // This cell exists, so the refusal comes from the text not being a number.
    EXPECT_FALSE(matrix.EditCell(0, 0, std::string("x")).written);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(project.Cached<IntRows>("ConversionMatrix"), (IntRows{{1, 0}, {}}));
}

TEST(HxLandSystemTables, WithoutAControllerThePagesAreEmpty)
{
    for (auto kind : {HxLandSystemTableKind::Services, HxLandSystemTableKind::Order,
                      HxLandSystemTableKind::Resistance, HxLandSystemTableKind::Matrix})
    {
        HxLandSystemTables tables(kind);
        tables.Bind(nullptr);
        EXPECT_FALSE(tables.IsBound());
        EXPECT_TRUE(tables.MakeTable().rows.empty());
        // Without a controller there is no parameter to write to, so the edit reports not written.
        EXPECT_FALSE(tables.EditCell(0, 1, 1.0).written);
    }
}

TEST(HxRegressionParameters, ShowsEveryLandSystemsCoefficientsReadOnlyWithTheNonZeroOnesHighlighted)
{
    ParceliaUITest::PagesProject project;
    std::vector<Parcelia::HxSuitabilityLayer> layers(2);
    layers[0].Name = "Slope";
    layers[1].Name = "Roads";
    project.Interface<std::vector<Parcelia::HxSuitabilityLayer>>("SuitabilityLayers").SetValue(layers);
    // The third row is short on purpose. Highlighting goes by non-zero rather than positive, so -2
    // counts: the expected cells are 1,0 and 1,2 and 2,0.
    project.Interface<Rows>("SuitabilityRegressionParameters").SetValue({{0, 0, 0}, {1.5, 0, -2}, {0.5}});
    // Declared before the page that is given a reference to it, so it is destroyed after the page.
    Window window;
    Parcelia::HxRegressionParameters page(window);
    page.Bind(&project.controller);

    HxPageTable table = page.MakeTable();
    EXPECT_EQ(Headers(table), (std::vector<std::string>{"Constant", "Slope", "Roads"}));
    EXPECT_EQ(table.rowHeaderTexts, (std::vector<std::string>{"Forest", "Cropland", "Urban"}));
    EXPECT_EQ(Highlighted(table), (std::vector<std::string>{"1,0", "1,2", "2,0"}));
    for (const auto& row : table.rows)
        for (const auto& cell : row)
            EXPECT_TRUE(cell.readOnly);
    // The short row shows blanks.
    EXPECT_EQ(table.rows[2][2].value, HxGridValue());

    // A row written as "Use these parameters" does shows at the next fill.
    project.Interface<Rows>("SuitabilityRegressionParameters").SetValue({{0, 0, 0}, {0, 0, 0}, {0, 3, 0}});
    EXPECT_EQ(Highlighted(page.MakeTable()), (std::vector<std::string>{"2,1"}));

    // A change of the layers is posted to the page's window, which has the page fill again.
    int refills = 0;
    page.m_Changed.connect([&refills] { ++refills; });
    layers.push_back(layers[0]);
    project.Interface<std::vector<Parcelia::HxSuitabilityLayer>>("SuitabilityLayers").SetValue(layers);
    // Exactly one message: the layers set before binding and the rewritten coefficients posted
    // none. The assertion also guards the call to front() below.
    ASSERT_EQ(window.posted, (std::vector<unsigned>{Parcelia::HxRegressionParameters::LayersChangedMessage}));
    LandweaveLib::HxWindowMessage message;
    message.m_Id = window.posted.front();
    // Handling the message is what raises m_Changed, which counts one refill.
    EXPECT_TRUE(page.HandleMessage(message));
    EXPECT_EQ(refills, 1);
    // The constant plus three layers, the third being the copy of Slope.
    EXPECT_EQ(page.MakeTable().columns.size(), 4u);
}

} // namespace HxLandSystemTablesTests
