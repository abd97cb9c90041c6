/*
 * Tests the workers that read, edit and draw a raster map's cells, without a layer around them.
 * The factory takes the map to read and the map to edit; null as the second makes a worker that
 * refuses edits. Editing tests write through the worker and read the map itself afterwards, while
 * drawing tests render into a surface and compare its pixels with the legend's colours. Draw gets
 * the pixel rectangle the surface stands for, the legend, the target rectangle in the same pixel
 * coordinates, and the part of the map in cells, rows before columns.
 */
#include "HxRasterTestMaps.h"

#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayerImpl.h"

#include "LandweaveLib/HxCellConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace HxRasterMapLayerImplTests
{
using namespace RasterTest;

namespace
{
// Painted before a drawing, so that a pixel the drawing skips can be told from one it turned
// white.
constexpr uint32_t Marker = 0x00123456;

// Sets one cell of a map of cell type T holding `initial` to `value` through the editable worker;
// answers whether it changed and the cell afterwards as a double.
template <class T> std::pair<bool, double> SetOne(double initial, double value)
{
    // The initial value is written directly into the cell and so does not pass through the
    // conversion under test.
    auto map = MakeMap<T>(EInMemory, 1, 1, {});
    *map->begin() = static_cast<T>(initial);
    auto impl = HxCreateRasterMapLayerImpl(map.get(), map.get());
    const bool changed = impl->SetValue(0, 0, value);
    return {changed, static_cast<double>((*map)(0, 0))};
}

// One row of the conversion table. The cell type is hidden behind functions on doubles, so that a
// single array can mix cell types.
struct ConversionCase
{
    const char* type;
    std::function<std::pair<bool, double>(double, double)> set;
    // The library's conversion for the same cell type, used to cross-check the cell that the
    // worker wrote.
    std::function<double(double)> convert;
    double initial;
    double value;
    // What SetValue has to return, and below it what the cell has to hold afterwards.
    bool changed;
    double cell;
};

// Binds SetOne and the library conversion to T; from there on the case carries the type only as
// text for messages.
template <class T>
ConversionCase Case(const char* type, double initial, double value, bool changed, double cell)
{
    return ConversionCase{type,
                          &SetOne<T>,
                          [](double v)
                          { return static_cast<double>(LandweaveLib::MapData::ConvertCellValue<T>(v)); },
                          initial,
                          value,
                          changed,
                          cell};
}

// Equality that also accepts NaN for NaN, which == would reject.
bool SameDouble(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Copies the cells into plain vectors, one per row, so that maps of different storage kinds
// compare with a single EXPECT_EQ.
std::vector<std::vector<double>> Cells(const HxRasterMap<unsigned char>& map)
{
    std::vector<std::vector<double>> cells(map.NRows());
    for (uint32_t r = 0; r < map.NRows(); ++r)
        for (uint32_t c = 0; c < map.NCols(); ++c)
            cells[r].push_back(map(r, c));
    return cells;
}
} // namespace

TEST(HxRasterMapLayerImpl, SetValueConvertsAsFilesDoAndWritesOnlyChanges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Fractions are cut off and whole numbers wrap to the width of the cell: 300 becomes 300 - 256
    // = 44, 40000 becomes 40000 - 65536 = -25536, and 1e10 becomes 1e10 - 2 × 4294967296 =
    // 1410065408. A value that converts to what the cell already holds is no change, as with 7.9
    // over 7 or 0.1 over the float nearest to it.
    const ConversionCase cases[] = {
        Case<unsigned char>("unsigned char", 0, 300, true, 44),
        Case<int>("int", 0, -1.7, true, -1),
        Case<unsigned char>("unsigned char", 0, -1.7, true, 255),
        Case<float>("float", static_cast<double>(0.1f), 0.1, false, static_cast<double>(0.1f)),
        Case<double>("double", 0.1, 0.1, false, 0.1),
        Case<short>("short", 0, 40000, true, -25536),
        Case<unsigned short>("unsigned short", 0, -1, true, 65535),
        Case<unsigned int>("unsigned int", 0, -1, true, 4294967295.0),
        Case<unsigned char>("unsigned char", 7, 7.9, false, 7),
        // Beyond the 32-bit range: the fixed results of the one conversion, never undefined.
        Case<int>("int", 0, 1e20, true, -2147483648.0),
        Case<int>("int", 0, -1e20, true, -2147483648.0),
        Case<short>("short", 5, 1e20, true, 0),
        Case<unsigned char>("unsigned char", 5, -3e9, true, 0),
        Case<unsigned int>("unsigned int", 0, 1e10, true, 1410065408.0),
        Case<unsigned int>("unsigned int", 0, -1e10, true, 2884901888.0),
        Case<unsigned int>("unsigned int", 5, 1e19, true, 0),
        Case<unsigned int>("unsigned int", 5, inf, true, 0),
        // NaN makes no integer cell.
        Case<int>("int", 3, nan, false, 3),
        Case<unsigned char>("unsigned char", 3, nan, false, 3),
        Case<unsigned int>("unsigned int", 3, nan, false, 3),
        Case<float>("float", 3, nan, true, nan),
        Case<float>("float", 0, 1e40, true, inf),
        Case<double>("double", 0, -inf, true, -inf),
    };
    for (const ConversionCase& test : cases)
    {
        SCOPED_TRACE(std::string(test.type) + " " + std::to_string(test.value));
        const auto [changed, cell] = test.set(test.initial, test.value);
        EXPECT_EQ(test.changed, changed);
        EXPECT_TRUE(SameDouble(test.cell, cell)) << cell;
        // NaN is left out because an integer cell then keeps its old value, so there is no
        // converted value to compare with.
        if (!std::isnan(test.value))
        {
            EXPECT_TRUE(SameDouble(test.convert(test.value), cell)) << "the conversion that files use";
        }
    }
}

TEST(HxRasterMapLayerImpl, GetValueReportsNoDataAndNaNCellsAsData)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto map = MakeMap<float>(EInMemory, 1, 3, {1.5, nan, -9});
    auto impl = HxCreateRasterMapLayerImpl(map.get(), nullptr);
    double value = 0;
    EXPECT_TRUE(impl->GetValue(value, 0, 1));
    EXPECT_TRUE(std::isnan(value));
    // The same cell is read before and after NaN becomes the no-data value, and counts as data
    // both times.
    map->SetNoDataValue(true, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(impl->GetValue(value, 0, 1)) << "NaN never equals the no-data value";
    map->SetNoDataValue(true, -9.0f);
    EXPECT_FALSE(impl->GetValue(value, 0, 2));
    // The result is false for a no-data cell, yet the cell's value is still handed out.
    EXPECT_EQ(-9.0, value);
    EXPECT_TRUE(impl->GetValue(value, 0, 0));
    EXPECT_EQ(1.5, value);
}

TEST(HxRasterMapLayerImpl, FloodFillFillsTheFourConnectedRegionOnly)
{
    // A start cell, a fill value and the whole map expected afterwards, so that a cell filled by
    // mistake shows as well as one missed.
    struct FillCase
    {
        const char* name;
        std::vector<double> cells; // 5 × 5
        // Declares 0 the no-data value before the fill.
        bool noData;
        uint32_t row;
        uint32_t col;
        double value;
        // The expected return value: false when the start cell already holds the fill value.
        bool filled;
        std::vector<double> expected;
    };
    const std::vector<double> checkerboard = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1,
                                              2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1};
    std::vector<double> checkerFilled = checkerboard;
    // Index 12 is row 2, column 2. Its four neighbours hold 2, so the fill cannot leave the start
    // cell.
    checkerFilled[12] = 9;
    // In the diagonal case the fill goes from the centre down to row 3 and along its columns 1 to
    // 3; the other fives touch that region only at corners. In the no-data case the start cell
    // holds no data and is filled like any other value, up to the wall of threes that closes off
    // the top-left quarter.
    const std::vector<FillCase> cases = {
        {"same value", std::vector<double>(25, 3), false, 2, 2, 3, false, std::vector<double>(25, 3)},
        {"isolated cell",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         false,
         2,
         2,
         7,
         true,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"checkerboard", checkerboard, false, 2, 2, 9, true, checkerFilled},
        {"diagonals do not connect",
         {5, 0, 0, 0, 5, 0, 5, 0, 5, 0, 0, 0, 5, 0, 0, 0, 5, 5, 5, 0, 5, 0, 0, 0, 5},
         false,
         2,
         2,
         1,
         true,
         {5, 0, 0, 0, 5, 0, 5, 0, 5, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 5, 0, 0, 0, 5}},
        {"whole map from a corner", std::vector<double>(25, 0), false, 4, 4, 2, true,
         std::vector<double>(25, 2)},
        {"no-data area",
         {0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 3, 3, 3, 3, 3, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0},
         true,
         0,
         1,
         8,
         true,
         {8, 8, 3, 0, 0, 8, 8, 3, 0, 0, 3, 3, 3, 3, 3, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0}},
    };
    for (const FillCase& test : cases)
        for (HxRasterMapType kind : Kinds)
        {
            SCOPED_TRACE(std::string(test.name) + ", " + KindName(kind));
            auto map = MakeMap<unsigned char>(kind, 5, 5, test.cells);
            if (test.noData)
                map->SetNoDataValue(true, 0);
            // The read-only worker runs first on the same map, which must come through unchanged
            // for the editable worker to start from the given cells.
            auto readOnly = HxCreateRasterMapLayerImpl(static_cast<const HxMap*>(map.get()), nullptr);
            EXPECT_FALSE(readOnly->FloodFill(test.row, test.col, test.value));
            EXPECT_FALSE(readOnly->SetValue(test.row, test.col, test.value));
            EXPECT_EQ(Cells(*MakeMap<unsigned char>(EInMemory, 5, 5, test.cells)), Cells(*map));

            auto impl = HxCreateRasterMapLayerImpl(map.get(), map.get());
            EXPECT_EQ(test.filled, impl->FloodFill(test.row, test.col, test.value));
            EXPECT_EQ(Cells(*MakeMap<unsigned char>(EInMemory, 5, 5, test.expected)), Cells(*map));
        }
}

TEST(HxRasterMapLayerImpl, FloodFillWithNaNLeavesIntegerCellsAlone)
{
    auto map = MakeMap<int>(EInMemory, 2, 2, {1, 1, 1, 1});
    auto impl = HxCreateRasterMapLayerImpl(map.get(), map.get());
    // NaN has no integer counterpart, so the fill has to report no change instead of writing some
    // substitute.
    EXPECT_FALSE(impl->FloodFill(0, 0, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(1, (*map)(1, 1));
}

// Supplies a legend of 20 classes in which a cell value selects the class of the same number, so
// the expected pixel of a cell holding 3 is ClassColour(3).
class HxRasterDrawTest : public ::testing::Test
{
protected:
    HxRasterDrawTest() { MakeCategoricLegend(m_Legend, 20); }

    HxMapLegend m_Legend;
};

TEST_F(HxRasterDrawTest, OneCellColoursEveryPixelOfItsTarget)
{
    for (HxRasterMapType kind : Kinds)
    {
        SCOPED_TRACE(KindName(kind));
        auto map = MakeMap<short>(kind, 1, 1, {3});
        auto impl = HxCreateRasterMapLayerImpl(map.get(), nullptr);
        HxDrawingSurface surface(100, 100);
        // The whole map is a single cell, so it has to be stretched over the full surface.
        impl->Draw(surface, HxPixelRect{0, 0, 100, 100}, m_Legend, HxPixelRect{0, 0, 100, 100}, 0, 0, 1, 1);
        int coloured = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                coloured += surface.GetColour(x, y) == ClassColour(3);
        EXPECT_EQ(10000, coloured);
    }
}

TEST_F(HxRasterDrawTest, WritesEveryTargetPixelAndNoneOutside)
{
    auto map = MakeMap<unsigned char>(EInMemory, 2, 3, {1, 2, 3, 4, 5, 6});
    auto impl = HxCreateRasterMapLayerImpl(map.get(), nullptr);
    struct Target
    {
        // The position of the surface in the coordinates that the target uses, too.
        HxPixelRect bitmap;
        HxPixelRect target;
        // The target moved by the bitmap's top-left and cut to the surface: with a bitmap at (100,
        // 50), a target from (110, 70) starts at pixel (10, 20). All zeros means that nothing may
        // be drawn.
        HxPixelRect drawn; // in surface pixels
    };
    // The last two targets draw nothing: one has no width, and the other begins at x = 60, right
    // of the 50-pixel surface.
    const Target targets[] = {
        {{0, 0, 50, 40}, {10, 20, 40, 30}, {10, 20, 40, 30}},
        {{0, 0, 50, 40}, {0, 0, 50, 40}, {0, 0, 50, 40}},
        // The bitmap's top-left is the surface's pixel 0, 0.
        {{100, 50, 150, 90}, {110, 70, 140, 80}, {10, 20, 40, 30}},
        // A target beyond the surface is cut to it.
        {{0, 0, 50, 40}, {-30, -20, 80, 70}, {0, 0, 50, 40}},
        {{0, 0, 50, 40}, {40, 35, 90, 95}, {40, 35, 50, 40}},
        // A bitmap larger than the surface.
        {{0, 0, 500, 400}, {20, 10, 500, 400}, {20, 10, 50, 40}},
        {{0, 0, 50, 40}, {20, 20, 20, 30}, {0, 0, 0, 0}},
        {{0, 0, 50, 40}, {60, 0, 90, 40}, {0, 0, 0, 0}},
    };
    for (const Target& t : targets)
    {
        SCOPED_TRACE(std::to_string(t.target.left) + "," + std::to_string(t.target.top) + "," +
                     std::to_string(t.target.right) + "," + std::to_string(t.target.bottom));
        HxDrawingSurface surface(50, 40);
        impl->Draw(surface, t.bitmap, m_Legend, t.target, 0, 0, 2, 3);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x)
            {
                const bool inside =
                    x >= t.drawn.left && x < t.drawn.right && y >= t.drawn.top && y < t.drawn.bottom;
                // A new surface is white and none of the classes 1 to 6 is, so a pixel that is not
                // white has been written.
                if (inside != (surface.GetColour(x, y) != 0x00FFFFFF))
                {
                    ADD_FAILURE() << "pixel " << x << ", " << y << (inside ? " not written" : " written");
                    // Stops at the first wrong pixel; a misplaced rectangle would otherwise report
                    // hundreds.
                    return;
                }
            }
    }
}

TEST_F(HxRasterDrawTest, ACutTargetKeepsItsCellsInPlace)
{
    auto map = MakeMap<unsigned char>(EInMemory, 2, 2, {1, 2, 3, 4});
    auto impl = HxCreateRasterMapLayerImpl(map.get(), nullptr);
    HxDrawingSurface surface(100, 100);
    // 200 pixels for two cells, starting 50 pixels before the surface.
    impl->Draw(surface, HxPixelRect{0, 0, 100, 100}, m_Legend, HxPixelRect{-50, -50, 150, 150}, 0, 0, 2, 2);
    // A cell is 200 / 2 = 100 pixels wide and high, so the first row and column cover pixels -50
    // to 49 and the second ones start at pixel 50.
    EXPECT_EQ(ClassColour(1), surface.GetColour(0, 0));
    EXPECT_EQ(ClassColour(1), surface.GetColour(49, 49));
    EXPECT_EQ(ClassColour(2), surface.GetColour(50, 10));
    EXPECT_EQ(ClassColour(3), surface.GetColour(10, 50));
    EXPECT_EQ(ClassColour(4), surface.GetColour(99, 99));
}

TEST_F(HxRasterDrawTest, IndicesThatTheBiasCarriesToTheCountStayOnTheLastCell)
{
    for (HxRasterMapType kind : Kinds)
    {
        SCOPED_TRACE(KindName(kind));
        auto map = MakeMap<double>(kind, 2, 2, {1, 2, 3, 4});
        auto impl = HxCreateRasterMapLayerImpl(map.get(), nullptr);
        HxDrawingSurface surface(4, 4);
        // The last row and column start within a millionth of the map's end.
        impl->Draw(surface, HxPixelRect{0, 0, 4, 4}, m_Legend, HxPixelRect{0, 0, 4, 4}, 1.9999995, 1.9999995,
                   2.0, 2.0);
        // A bias of more than 0.0000005 lifts 1.9999995 to 2, which equals the number of rows and
        // columns. The index has to be held at 1, or the read would go past the last cell.
        EXPECT_EQ(ClassColour(4), surface.GetColour(0, 0));
        EXPECT_EQ(ClassColour(4), surface.GetColour(3, 3));
        // Coordinates outside the map never read outside it.
        impl->Draw(surface, HxPixelRect{0, 0, 4, 4}, m_Legend, HxPixelRect{0, 0, 4, 4}, -5, -5, 10, 10);
        // Positions before the map take its first row and column, positions behind it the last.
        EXPECT_EQ(ClassColour(1), surface.GetColour(0, 0));
        EXPECT_EQ(ClassColour(4), surface.GetColour(3, 3));
    }
}

TEST_F(HxRasterDrawTest, NoDataPixelsKeepWhatLiesBeneath)
{
    for (HxRasterMapType kind : Kinds)
    {
        SCOPED_TRACE(KindName(kind));
        auto map = MakeMap<int>(kind, 2, 2, {1, 7, 7, 2});
        // The two sevens lie off the diagonal. At ten pixels a cell, pixels (15, 5) and (5, 15)
        // fall on them, and the other two probes fall on data.
        map->SetNoDataValue(true, 7);
        auto impl = HxCreateRasterMapLayerImpl(map.get(), nullptr);
        HxDrawingSurface surface(20, 20);
        surface.Fill(Marker);
        impl->Draw(surface, HxPixelRect{0, 0, 20, 20}, m_Legend, HxPixelRect{0, 0, 20, 20}, 0, 0, 2, 2);
        EXPECT_EQ(ClassColour(1), surface.GetColour(5, 5));
        EXPECT_EQ(Marker, surface.GetColour(15, 5));
        EXPECT_EQ(Marker, surface.GetColour(5, 15));
        EXPECT_EQ(ClassColour(2), surface.GetColour(15, 15));
    }
}

TEST_F(HxRasterDrawTest, NaNCellsOfANaNNoDataMapAreDrawnThroughTheLegend)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A legend of intervals instead of classes, since NaN can select no class number; 2.5 lies in
    // the third interval.
    HxMapLegend numeric;
    numeric.CreateLegend({"a", "b", "c"}, {0x0000AA, 0x00BB00, 0xCC0000});
    numeric.SetInterval(0, 0, 1);
    numeric.SetInterval(1, 1, 2);
    numeric.SetInterval(2, 2, 3);
    ASSERT_TRUE(numeric.IsNumeric());
    for (HxRasterMapType kind : Kinds)
    {
        SCOPED_TRACE(KindName(kind));
        auto map = MakeMap<float>(kind, 1, 2, {nan, 2.5});
        map->SetNoDataValue(true, std::numeric_limits<float>::quiet_NaN());
        auto impl = HxCreateRasterMapLayerImpl(map.get(), nullptr);
        HxDrawingSurface surface(2, 1);
        surface.Fill(Marker);
        impl->Draw(surface, HxPixelRect{0, 0, 2, 1}, numeric, HxPixelRect{0, 0, 2, 1}, 0, 0, 1, 2);
        // The expected colour is whatever the legend itself gives for NaN, so the test does not
        // fix that choice. What matters is that the cell is not skipped as no data.
        EXPECT_EQ(numeric.GetColor(nan), surface.GetColour(0, 0));
        EXPECT_EQ(0xCC0000u, surface.GetColour(1, 0));
    }
}

} // namespace HxRasterMapLayerImplTests
