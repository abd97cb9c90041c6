/*
 * Checks the contingency table from the choice of two maps to the finished grid of texts. A pair
 * of axis choices is tested for the message it gives, and is resolved against a model into block
 * names and map ids. Separately, a count matrix, class labels and a unit go into Grid::Table,
 * which yields header, count and total cells, or one error cell when the matrix is empty.
 */
#include "LandweaveMFCUISDK/HxContingencyTableModel.h"

#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxRasterMapElement.h"
#include "SdkTestTypes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>

namespace HxContingencyTableModelTests
{
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::HxRasterMap;
using Grid = HxContingencyGridContent;

namespace
{
// The separator goes before every column but the first, so empty cells stay visible: "||_b" is two
// empty cells followed by "_b".
std::string RowTexts(const Grid& grid, int row)
{
    std::string text;
    for (int column = 0; column < grid.GetColumns(); ++column)
        text += (column ? "|" : "") + grid.At(row, column).text;
    return text;
}
} // namespace

TEST(HxContingencyGridContent, TwoByThreeClassesGiveLabelsCountsAndTotals)
{
    const HxContingencyCountMatrix matrix = {{1, 2, 3}, {4, 5, 6}};
    // A label loses its underscores only when it has them at both ends: "_a_" becomes "a", "a_"
    // and "_b" stay as they are, and "_" alone becomes empty. Header and total add two to each
    // axis, so 2 by 3 classes give 4 rows and 5 columns.
    const Grid grid = Grid::Table(matrix, 3, {"_a_", "a_"}, {"_", "_b", "c"}, HxContingencyUnit(), "");
    ASSERT_EQ(4, grid.GetRows());
    ASSERT_EQ(5, grid.GetColumns());
    EXPECT_FALSE(grid.IsFailure());
    EXPECT_EQ("||_b|c|Total", RowTexts(grid, 0));
    EXPECT_EQ("a|1|2|3|6", RowTexts(grid, 1));
    EXPECT_EQ("a_|4|5|6|15", RowTexts(grid, 2));
    EXPECT_EQ("Total|5|7|9|21", RowTexts(grid, 3));

    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 5; ++column)
        {
            const Grid::Cell& cell = grid.At(row, column);
            const bool header = row == 0 || column == 0;
            // The header test comes first, so the "Total" labels at (3,0) and (0,4) are headers
            // and only the sums themselves get the total background.
            const bool total = !header && (row == 3 || column == 4);
            EXPECT_EQ(!header, cell.rightAligned) << row << "," << column;
            EXPECT_EQ(header  ? Grid::EHeader
                      : total ? Grid::ETotal
                              : Grid::EDefault,
                      cell.background)
                << row << "," << column;
        }
    }
}

TEST(HxContingencyGridContent, ALegendWithoutClassesOnTheHorizontalAxisGivesOnlyTotalsOfZero)
{
    // Two empty rows still make a non-empty matrix, so a table comes out instead of the error
    // cell, and each sum over no classes is 0.
    const Grid grid = Grid::Table({{}, {}}, 0, {"x", "y"}, {}, HxContingencyUnit(), "");
    ASSERT_EQ(4, grid.GetRows());
    ASSERT_EQ(2, grid.GetColumns());
    EXPECT_EQ("|Total", RowTexts(grid, 0));
    EXPECT_EQ("x|0", RowTexts(grid, 1));
    EXPECT_EQ("y|0", RowTexts(grid, 2));
    EXPECT_EQ("Total|0", RowTexts(grid, 3));
}

TEST(HxContingencyGridContent, AreasScaleCountsAndTotalsOnceInTheCLocaleFormat)
{
    // A decimal-comma locale must not change the texts.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because a later setlocale call may overwrite the buffer that the
    // returned pointer refers to.
    const std::string saved = previous ? previous : "C";
    // A null result means the locale is not installed and the current one stays in force, so the
    // checks below still run.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;

    struct Case
    {
        int selection;
        const char* cell;
        const char* total;
    };
    // 250 cells and 1 cell of 100 m: the row total 251 cells is 2.51 ha, not 2.50 + 0.01 rounded.
    const Case cases[] = {{0, "250", "251"}, {1, "250.00", "251.00"}, {2, "2.50", "2.51"}, {7, "250", "251"}};
    for (const Case& c : cases)
    {
        // For 100 m cells, selection 1 turns 250 cells into 250 * 10000 / 10000 = 250.00 and
        // selection 2 into 2500000 / 1000000 = 2.50. Selection 7 matches no area unit and falls
        // back to plain counts.
        const Grid grid =
            Grid::Table({{250, 1}}, 2, {"r"}, {"a", "b"}, ContingencyUnitFor(true, 100.0, c.selection), "");
        EXPECT_EQ(c.cell, grid.At(1, 1).text) << c.selection;
        EXPECT_EQ(c.total, grid.At(1, 3).text) << c.selection;
        EXPECT_EQ(c.total, grid.At(2, 3).text) << c.selection;
    }
    // Without a modelling-area map every selection keeps the counts.
    EXPECT_EQ("250",
              Grid::Table({{250}}, 1, {"r"}, {"a"}, ContingencyUnitFor(false, 100.0, 2), "").At(1, 1).text);
    EXPECT_EQ("0.01", FormatContingencyValue(1.0 * 100 * 100 / 1000000.0, 2));
    // The locale is global to the process, so it must be restored before GTEST_SKIP, which returns
    // from the test.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!comma)
        GTEST_SKIP() << "no decimal-comma locale installed; the texts were checked in the C locale only";
}

TEST(HxContingencyGridContent, TotalsAreSummedBeyondThirtyTwoBits)
{
    // Each count is already above the signed 32-bit maximum of 2147483647, and the sum is above
    // the unsigned one too; wrapped to 32 bits it would read 3705032704.
    const Grid grid = Grid::Table({{4000000000, 4000000000}}, 2, {"r"}, {"a", "b"}, HxContingencyUnit(), "");
    EXPECT_EQ("8000000000", grid.At(1, 3).text);
    EXPECT_EQ("8000000000", grid.At(2, 3).text);
}

TEST(HxContingencyGridContent, AnEmptyMatrixShowsItsErrorTextInOneCell)
{
    const char* texts[] = {"Cannot read legend for map on vertical axis.",
                           "Cannot read legend for map on horizontal axis.",
                           "Map on vertical axis not specified.",
                           "Map on vertical axis has unsupported data type.",
                           "Map on horizontal axis not specified.",
                           "Map on horizontal axis has unsupported data type.",
                           "Cannot read map file '/data/land use.asc'.",
                           "Mismatch in number of rows and columns between maps."};
    for (const char* text : texts)
    {
        // The empty matrix alone decides the failure: the class count of 3 and the labels are
        // ignored, and the text is shown unchanged.
        const Grid grid = Grid::Table({}, 3, {"a"}, {"b"}, HxContingencyUnit(), text);
        ASSERT_EQ(1, grid.GetRows());
        ASSERT_EQ(1, grid.GetColumns());
        EXPECT_TRUE(grid.IsFailure());
        EXPECT_EQ(text, grid.At(0, 0).text);
    }
    EXPECT_EQ("Calculation failed.", Grid::Table({}, 0, {}, {}, HxContingencyUnit(), "").At(0, 0).text);
}

namespace
{
/// A model with block "land_use" that holds two maps of one display name and a third map.
struct ChoiceModel
{
    // The members are initialised before this body runs, so root and block both exist when the
    // block is added. Two elements share the name "Land use" but have different ids, which lets a
    // test tell which one was picked.
    ChoiceModel()
    {
        root.AddModelBlock(*block);
        block->SetMaps({Raster("first", "Land use"), Raster("second", "Land use"), Raster("soil", "Soil")});
    }
    HxRasterMapElement* Raster(const std::string& id, const std::string& name)
    {
        return new HxRasterMapElement(map, HxMapElement::MapID(id), name, "", false, false, "");
    }
    // Declared before root so that it is destroyed after it, and so outlives the block that root
    // owns.
    HxRasterMap<short> map{EInMemory};
    HxModelController root;
    /// Owned by the root.
    SdkTest::Block* block = new SdkTest::Block("land_use");
};

// A selected block is expressed as selected without isMap, with its own name in the map argument;
// no selection has both flags false.
HxContingencyAxisChoice Choice(bool selected, bool isMap, const std::string& block, const std::string& map)
{
    HxContingencyAxisChoice choice;
    choice.selected = selected;
    choice.isMap = isMap;
    choice.blockLabel = block;
    choice.mapName = map;
    return choice;
}
} // namespace

TEST(HxContingencyManagerChoice, TheVerticalAxisIsReportedFirst)
{
    const auto map = Choice(true, true, "b", "m");
    const auto block = Choice(true, false, "", "b");
    const auto none = Choice(false, false, "", "");
    EXPECT_EQ("", ContingencyChoiceMessage(map, map));
    EXPECT_EQ("Please select a map on the vertical axis.", ContingencyChoiceMessage(block, map));
    // Both axes are wrong here, and only the vertical one is reported. A selected block and no
    // selection give the same message, so the user is asked for a map either way.
    EXPECT_EQ("Please select a map on the vertical axis.", ContingencyChoiceMessage(none, block));
    EXPECT_EQ("Please select a map on the horizontal axis.", ContingencyChoiceMessage(map, block));
    EXPECT_EQ("Please select a map on the horizontal axis.", ContingencyChoiceMessage(map, none));
}

TEST(HxContingencyManagerChoice, BlockLabelsGetTheirUnderscoresBackAndTheFirstMapOfANameIsTaken)
{
    ChoiceModel model;
    HxContingencyTableData data;
    // The choices carry the label "land use", while the model knows the block as "land_use"; the
    // lookup has to bridge the two. The display name fits two maps, and the one added first wins.
    ASSERT_TRUE(MakeContingencyTableData(model.root, nullptr, Choice(true, true, "land use", "Land use"),
                                         Choice(true, true, "land use", "Soil"), data));
    EXPECT_EQ(&model.root, data.m_ModelController);
    EXPECT_EQ("land_use", data.m_ModelBlock1);
    EXPECT_EQ("first", data.m_MapID1.name);
    EXPECT_EQ("Land use", data.m_DisplayName1);
    EXPECT_EQ("land_use", data.m_ModelBlock2);
    EXPECT_EQ("soil", data.m_MapID2.name);

    // A stale choice (a block or a name the model no longer has) opens nothing.
    EXPECT_FALSE(MakeContingencyTableData(model.root, nullptr, Choice(true, true, "land use", "Gone"),
                                          Choice(true, true, "land use", "Soil"), data));
    // The first axis is valid this time and the second names an unknown block, so a bad choice on
    // either axis is enough to fail.
    EXPECT_FALSE(MakeContingencyTableData(model.root, nullptr, Choice(true, true, "land use", "Soil"),
                                          Choice(true, true, "other", "Soil"), data));
}

TEST(HxContingencyTableData, ANewDataHasNoModelNoMapsAndEmptyIds)
{
    const HxContingencyTableData data;
    EXPECT_EQ(nullptr, data.m_ModelController);
    EXPECT_EQ(nullptr, data.m_RegionMap);
    EXPECT_TRUE(data.m_ModelBlock1.empty() && data.m_DisplayName2.empty());
    // An unset id has index -1 rather than 0, and its time is the special not-a-date-time value,
    // so neither can be left to zero initialisation.
    EXPECT_EQ(-1, data.m_MapID1.index);
    EXPECT_TRUE(data.m_MapID2.time.is_not_a_date_time());
}

} // namespace HxContingencyTableModelTests
