/*
 * Exercises the grid layer, its pen and flood fill commands and the data provider for its legend,
 * using a small test grid in place of a raster file. In the editing tests, pixel events enter the
 * layer, which turns them into commands, runs them against the grid and records them in the
 * collection's history; drawing tests send the same grid through a drawer onto a surface. The
 * fixture joins grid, layer, view and collection, and counts the layer's change signals. Many
 * tests judge by side effects: the grid's log of calls, the runs a recording drawer collected, or
 * the signals received. Where such a log or counter is compared, the test first clears it, takes
 * its value beforehand or silences the grid's own cell signals, so that just the step under test
 * shows up.
 */
#include "../HxRasterTestMaps.h"
#include "HxTestGrid.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayerCommands.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerCollection.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendItemPainter.h"

#include "LandweaveLib/HxCoordConv.h"
#include "LandweaveLib/HxResourceManager.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace HxGridLayerTests
{
using GridTest::TestGrid;
using GridTest::TestGridSource;
using LandweaveMFCUISDK::LayerViewer::HxCommandGroup;
using LandweaveMFCUISDK::LayerViewer::HxGridLayerFloodFillCommand;
using LandweaveMFCUISDK::LayerViewer::HxGridLayerPenToolCommand;

namespace
{
// Red is the lowest byte and blue the third, so 0x000000FF is red and 0x00FF0000 is blue; reading
// these as RGB would swap the two.
constexpr uint32_t White = 0x00FFFFFFu;
constexpr uint32_t Red = 0x000000FFu;
constexpr uint32_t Green = 0x0000FF00u;
constexpr uint32_t Blue = 0x00FF0000u;
constexpr uint32_t Cyan = 0x00FFFF00u;

// Loads the language resources before the lookup, so a test can ask for a text without depending
// on which tests ran earlier.
std::string Text(unsigned id)
{
    RasterTest::LoadLanguageResources();
    return HxResourceManagerSingleton::Instance().GetString(id);
}

// A grid layer over a test grid, in a view of `pixelsPerCell` pixels a cell showing the whole grid,
// with the categoric legend zero … three (values 0 to 3) in red, green, blue and cyan.
struct Fixture
{
    // The data source, the legend and "editable" are in place before ApplySettings, which selects
    // the first class when "editable" is exactly "true". The grid is borrowed, not copied, so it
    // has to be declared before the fixture and outlive it.
    explicit Fixture(TestGrid& grid, int pixelsPerCell = 10, const char* editable = "true")
        : layer(new HxGridLayer, false), grid(grid)
    {
        layer->SetGridDataSource(std::make_unique<TestGridSource>(&grid));
        layer->GetLegend().CreateLegend({"zero", "one", "two", "three"}, {Red, Green, Blue, Cyan});
        // A null pointer leaves the setting absent, which differs from passing "" to store an
        // empty text.
        if (editable != nullptr)
            layer->SetSetting("editable", editable);
        EXPECT_TRUE(layer->ApplySettings());
        // World rectangles are given as left, top, right, bottom with y growing upwards, so row 0
        // lies at the top. A grid of 2 rows and 3 columns at 10 pixels a cell maps pixels 0 to 30
        // and 0 to 20 onto x 0 to 3 and y 2 to 0.
        view.SetPixel2WorldConv(HxPixelRect{0, 0, grid.NCols() * pixelsPerCell, grid.NRows() * pixelsPerCell},
                                HxWorldRect(0, grid.NRows(), grid.NCols(), 0));
        layer->SetPixel2WorldCoorConv(&view);
        layer->SetLayerCollection(&collection);
        // Connected last, so that signals raised while setting up are not counted and the tests
        // start from zero.
        layer->SignalLayerChanged().connect([this](HxLayer*) { ++changes; });
    }
    // Members are destroyed in reverse order, so the collection goes before the layer. Detaching
    // here keeps the layer from holding a pointer to a collection that no longer exists.
    ~Fixture() { layer->SetLayerCollection(nullptr); }

    // The pixel at the centre of the cell, in a view of 10 pixels a cell.
    static HxPixelPoint Centre(int row, int col) { return HxPixelPoint{col * 10 + 5, row * 10 + 5}; }
    LandweaveMFCUISDK::LayerViewer::HxCommandHistory& History() { return collection.GetCommandHistory(); }

    // Built with false as second argument: the pointer takes over the reference the new layer
    // already has. Adding another would keep the layer alive for good.
    boost::intrusive_ptr<HxGridLayer> layer;
    TestGrid& grid;
    HxPixel2WorldCoorConv view;
    HxLayerCollection collection;
    // Number of change signals since the constructor ended; tests compare it directly or against a
    // value taken just before a step.
    int changes = 0;
};

// Records the runs that the drawer fills.
class RecordingDrawer : public HxGridLayerDrawerSolidRect
{
public:
    struct Run
    {
        HxPixelRect rect;
        uint32_t colour;
    };
    // Borrowed from the test and required before the first Draw, because FillRun uses it without a
    // check. The test reads its own vector afterwards, since the drawer itself has been moved into
    // the layer.
    std::vector<Run>* runs = nullptr;

protected:
    // Records first and then lets the base class paint, so one Draw gives both the list of runs
    // and real pixels to compare.
    void FillRun(HxDrawingSurface& surface, const HxPixelRect& rect, uint32_t colour) override
    {
        runs->push_back({rect, colour});
        HxGridLayerDrawerSolidRect::FillRun(surface, rect, colour);
    }
};
} // namespace

// The three settings count as a group: one value that cannot be read discards the other two as
// well, and the grid's own georeference is written back into the settings.
TEST(HxGridLayer, GeoreferenceComesFromTheSettingsOrElseFromTheGrid)
{
    TestGrid grid(4, 3);
    grid.converter.SetXllYllCellSizeNRows(100.5, 200, 0.25, 4);
    boost::intrusive_ptr<HxGridLayer> layer(new HxGridLayer, false);
    layer->SetGridDataSource(std::make_unique<TestGridSource>(&grid));
    // Only this value is unreadable. The valid "7" and "2" below must still give way to the grid's
    // 200 and 0.25.
    layer->SetSetting("xll", "abc");
    layer->SetSetting("yll", "7");
    layer->SetSetting("cellsize", "2");
    ASSERT_TRUE(layer->ApplySettings());
    EXPECT_EQ(layer->GetSetting("xll"), "100.5");
    EXPECT_EQ(layer->GetSetting("yll"), "200");
    EXPECT_EQ(layer->GetSetting("cellsize"), "0.25");
    // 4 rows and 3 columns of 0.25 from the corner (100.5, 200): top 200 + 4 × 0.25 = 201, right
    // 100.5 + 3 × 0.25 = 101.25.
    EXPECT_EQ(layer->GetExtent(), HxWorldRect(100.5, 201, 101.25, 200));

    layer->SetSetting("xll", "10");
    layer->SetSetting("yll", "20");
    layer->SetSetting("cellsize", "2");
    ASSERT_TRUE(layer->ApplySettings());
    // With all three readable the settings win over the grid: right 10 + 3 × 2 = 16, top 20 + 4 ×
    // 2 = 28.
    EXPECT_EQ(layer->GetExtent(), HxWorldRect(10, 28, 16, 20));

    // Without a data source, applying fails, the extent stays a default rectangle and there is no
    // legend data provider, reported as a null pointer.
    boost::intrusive_ptr<HxGridLayer> empty(new HxGridLayer, false);
    EXPECT_FALSE(empty->ApplySettings());
    EXPECT_EQ(empty->GetExtent(), HxWorldRect());
    EXPECT_EQ(empty->GetLegendDataProvider(0), nullptr);
}

TEST(HxGridLayer, OnlyEditableTrueSelectsTheFirstClass)
{
    // The comparison is exact and case-sensitive; with any of the other texts here no class is
    // selected, shown as -1.
    const std::pair<const char*, int> cases[] = {{"true", 0}, {"TRUE", -1}, {"false", -1}, {"", -1}};
    for (const auto& c : cases)
    {
        TestGrid grid(2, 2);
        Fixture f(grid, 10, c.first);
        EXPECT_EQ(f.layer->GetLegend().GetSelectedIndex(), c.second) << c.first;
    }
}

TEST(HxGridLayer, TheLegendListBlendsOnlyTheSwatchesOfTheTransparentDrawer)
{
    // Another test of the legend list may have been installed before this layer existed.
    HxLegendItemPainter::SetTransparentDrawerTest(nullptr);
    boost::intrusive_ptr<HxGridLayer> layer(new HxGridLayer, false);
    // The setting is stored without ApplySettings and still takes effect below, as soon as the
    // drawer is of the transparent kind. 0.25 has an exact binary form, so comparing floats for
    // equality is sound here.
    layer->SetSetting("transparancy", "0.25");
    EXPECT_EQ(HxLegendItemPainter::SwatchTransparency(layer.get()), 0.0f) << "the solid drawer";
    layer->SetDrawer(std::make_unique<HxGridLayerDrawerTransparancy24Bit>());
    EXPECT_EQ(HxLegendItemPainter::SwatchTransparency(layer.get()), 0.25f);
    // Switching back has to give 0 again although the setting still says 0.25: the answer follows
    // the current drawer, not the setting alone.
    layer->SetDrawer(std::make_unique<HxGridLayerDrawerSolidRect>());
    EXPECT_EQ(HxLegendItemPainter::SwatchTransparency(layer.get()), 0.0f);
}

TEST(HxGridLayer, RunsOfEqualColourBecomeOneRectangleEach)
{
    // One row whose values 1, 1 and 2, 2, 2 form two runs; at 10 pixels a cell they are 20 and 30
    // pixels wide.
    TestGrid grid(1, 5);
    grid.SetRow(0, {1, 1, 2, 2, 2});
    Fixture f(grid);
    auto drawer = std::make_unique<RecordingDrawer>();
    std::vector<RecordingDrawer::Run> runs;
    drawer->runs = &runs;
    f.layer->SetDrawer(std::move(drawer));
    HxDrawingSurface surface(50, 10);
    f.layer->Draw(surface, f.view);
    ASSERT_EQ(runs.size(), 2u);
    // Right and bottom edges are exclusive: the first run ends at 20 and the second starts there,
    // so pixel 19 is green and pixel 20 blue.
    EXPECT_EQ(runs[0].rect, (HxPixelRect{0, 0, 20, 10}));
    EXPECT_EQ(runs[0].colour, Green);
    EXPECT_EQ(runs[1].rect, (HxPixelRect{20, 0, 50, 10}));
    EXPECT_EQ(runs[1].colour, Blue);
    EXPECT_EQ(surface.GetColour(19, 5), Green);
    EXPECT_EQ(surface.GetColour(20, 5), Blue);
}

// The plain drawer may fill its runs by its own route, while the recording subclass goes through
// FillRun. Both draw the same view of the same grid, and the two surfaces must match pixel for
// pixel.
TEST(HxGridLayer, TheDrawersOwnRunsGiveThePixelsOfFillRunAtEveryScale)
{
    // Classes in runs of several lengths, no-data cells, not-a-number, -0 beside 0, a value outside
    // the legend and more distinct values than the colour table has places.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TestGrid grid(23, 31, 0.0, -9.0);
    for (int r = 0; r < grid.NRows(); ++r)
    {
        std::vector<double> row;
        for (int c = 0; c < grid.NCols(); ++c)
        {
            // Dividing the column by 1 + r % 4 makes k stay equal over one to four columns,
            // depending on the row. In row 3, columns 8 to 11 give (21 + 2) % 11 = 1, so four
            // cells in a row hold class 1.
            const int k = (r * 7 + c / (1 + r % 4)) % 11;
            // The values 4 to 8 of k select the special cases; the rest fall to k % 4, so 9 and 10
            // become classes 1 and 2. The case for 8 gives a different number in every cell it
            // covers, from 1000 up, which is what brings in many distinct values.
            row.push_back(k == 4   ? -9.0
                          : k == 5 ? nan
                          : k == 6 ? -0.0
                          : k == 7 ? 12.5
                          : k == 8 ? 1000.0 + r * 31 + c
                                   : k % 4);
        }
        grid.SetRow(r, row);
    }
    Fixture f(grid);
    // Whole cells of one and more pixels, fractions of pixels, views that show part of the grid
    // and reach past it, a view shifted inside the surface.
    const struct
    {
        // The target rectangle may be smaller than the surface, as in the view at (3, 2) to (53,
        // 42) on 60 by 45 pixels; the strip around it is compared too. The third view has 40 / 31,
        // about 1.29 pixels a cell, so cell edges fall inside pixels.
        HxPixelRect pixels;
        HxWorldRect world;
        int width;
        int height;
    } views[] = {
        {{0, 0, 31, 23}, HxWorldRect(0, 23, 31, 0), 31, 23},
        {{0, 0, 62, 46}, HxWorldRect(0, 23, 31, 0), 62, 46},
        {{0, 0, 40, 30}, HxWorldRect(0, 23, 31, 0), 40, 30},
        {{0, 0, 97, 71}, HxWorldRect(-0.3, 23.4, 31.2, -0.2), 97, 71},
        {{3, 2, 53, 42}, HxWorldRect(5.5, 20.25, 17.75, 8.5), 60, 45},
        {{0, 0, 80, 60}, HxWorldRect(-10, 30, 20, 5), 80, 60},
    };
    for (const auto& v : views)
    {
        HxPixel2WorldCoorConv view;
        view.SetPixel2WorldConv(v.pixels, v.world);
        HxDrawingSurface own(v.width, v.height);
        HxDrawingSurface perRun(v.width, v.height);
        f.layer->SetDrawer(std::make_unique<HxGridLayerDrawerSolidRect>());
        f.layer->Draw(own, view);
        auto drawer = std::make_unique<RecordingDrawer>();
        std::vector<RecordingDrawer::Run> runs;
        drawer->runs = &runs;
        f.layer->SetDrawer(std::move(drawer));
        f.layer->Draw(perRun, view);
        // Guards against an empty comparison: if FillRun were never reached, the two surfaces
        // could agree without the recording route having been tested.
        EXPECT_FALSE(runs.empty());
        // Differences are counted and checked once a view, so a failure gives one message with the
        // view's size instead of one for each pixel.
        int differing = 0;
        for (int y = 0; y < v.height; ++y)
            for (int x = 0; x < v.width; ++x)
                differing += own.GetPixel(x, y) != perRun.GetPixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << v.width << " x " << v.height;
    }
}

TEST(HxGridLayer, DrawsThroughTheViewAndVisitsOnlyTheCellsItShows)
{
    TestGrid grid(4, 4, 0.0, -9.0);
    grid.SetRow(0, {0, 1, 2, 3});
    grid.SetRow(1, {-9, 3, 3, 3});
    Fixture f(grid);
    // The view shows the world from x 1 to 3 and y 2 to 4 (rows 0 and 1, columns 1 and 2) at
    // 10 pixels a cell, shifted by one pixel to the right.
    HxPixel2WorldCoorConv view;
    // Pixel x is 1 + (world x - 1) × 10, so column 1 covers pixels 1 to 11 and column 2 covers 11
    // to 21. Pixel column 0 lies outside the mapped rectangle and stays white.
    view.SetPixel2WorldConv(HxPixelRect{1, 0, 21, 20}, HxWorldRect(1, 4, 3, 2));
    auto drawer = std::make_unique<RecordingDrawer>();
    std::vector<RecordingDrawer::Run> runs;
    drawer->runs = &runs;
    f.layer->SetDrawer(std::move(drawer));
    HxDrawingSurface surface(22, 20);
    f.layer->Draw(surface, view);
    // Row 0 gives two runs, for values 1 and 2; row 1 gives one, as both visible cells hold 3.
    // More runs would mean that cells outside the view were visited.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].rect, (HxPixelRect{1, 0, 11, 10}));
    EXPECT_EQ(surface.GetColour(5, 5), Green);
    EXPECT_EQ(surface.GetColour(15, 5), Blue);
    EXPECT_EQ(surface.GetColour(15, 15), Cyan);
    EXPECT_EQ(surface.GetColour(0, 5), White);

    // Cells smaller than pixels: each pixel shows the cell under its centre; no-data is white.
    HxPixel2WorldCoorConv small;
    // Two pixels cover four cells each way. The centre of pixel 0 is at x = 1 and y = 3, exactly
    // on cell borders, and the tie goes to the cell right of and below the border: column 1, row
    // 1.
    small.SetPixel2WorldConv(HxPixelRect{0, 0, 2, 2}, HxWorldRect(0, 4, 4, 0));
    HxDrawingSurface tiny(2, 2);
    f.layer->SetDrawer(std::make_unique<HxGridLayerDrawerSolidRect>());
    f.layer->Draw(tiny, small);
    EXPECT_EQ(tiny.GetColour(0, 0), Cyan); // cell (1, 1)
    EXPECT_EQ(tiny.GetColour(1, 0), Cyan); // cell (1, 3)
    // Now cell (1, 1) is no-data. The surface still holds cyan from the draw before, so white
    // shows that the new draw replaces the old pixel and reads the grid afresh.
    grid.SetRow(1, {3, -9, 3, 3});
    f.layer->Draw(tiny, small);
    EXPECT_EQ(tiny.GetColour(0, 0), White);
}

TEST(HxGridLayer, CellRecordsAndToolTips)
{
    TestGrid grid(2, 2, 1.0, -9.0);
    // Row 0 holds 1/3 and a no-data cell; row 1 keeps the fill value 1, the class "one".
    grid.SetRow(0, {1.0 / 3.0, -9});
    Fixture f(grid);
    std::vector<HxGridLayer::HxCellInfo> ups;
    f.layer->SignalLeftButtonUp().connect([&](HxGridLayer::HxCellInfo info) { ups.push_back(info); });

    HxGridLayer::HxCellInfo info = f.layer->GetCellInfo(HxRowCol(1, 0));
    EXPECT_EQ(info.row, 1);
    EXPECT_EQ(info.col, 0);
    EXPECT_DOUBLE_EQ(info.value, 1.0);
    EXPECT_EQ(info.className, "one");
    EXPECT_EQ(info.valueText, "one");
    EXPECT_EQ(info.layer, f.layer.get());
    // A cell holding no-data and one outside the grid give the same record here, unlike a mouse
    // release off the grid, which reports "?" further down.
    for (const HxRowCol& cell : {HxRowCol(0, 1), HxRowCol(5, 5)})
    {
        info = f.layer->GetCellInfo(cell);
        EXPECT_DOUBLE_EQ(info.value, -9.0);
        EXPECT_EQ(info.className, "NODATA");
        EXPECT_EQ(info.valueText, "NODATA");
    }

    // A release off the grid reports (-1, -1) with the no-data value and "?".
    f.layer->OnLButtonUp(0, HxPixelPoint{30, 5});
    f.layer->OnLButtonUp(0, Fixture::Centre(1, 1));
    ASSERT_EQ(ups.size(), 2u);
    EXPECT_EQ(ups[0].row, -1);
    EXPECT_EQ(ups[0].col, -1);
    EXPECT_DOUBLE_EQ(ups[0].value, -9.0);
    EXPECT_EQ(ups[0].className, "?");
    EXPECT_EQ(ups[0].valueText, "?");
    EXPECT_EQ(ups[1].className, "one");

    // Tool tips: the class name, 529 on no data and outside; a point just left of the grid or above
    // it lies outside.
    EXPECT_EQ(f.layer->GetToolTipText(0.5, 0.5), "one");
    // World (1.5, 1.5) is row 0, column 1, because y grows upwards; that cell holds no-data.
    EXPECT_EQ(f.layer->GetToolTipText(1.5, 1.5), Text(529));
    // The left, upper and right sides. Cutting -0.5 off towards zero would wrongly give column 0,
    // and y = 2.5 would give row 0 the same way. The right edge x = 2.0 itself no longer belongs
    // to the grid.
    for (const auto& [x, y] : {std::pair<double, double>{-0.5, 1.5}, {0.5, 2.5}, {2.0, 0.5}})
        EXPECT_EQ(f.layer->GetToolTipText(x, y), Text(529)) << x << "," << y;
    HxRowCol cell;
    EXPECT_FALSE(f.layer->GetCell(-0.5, 1.5, cell));
    EXPECT_FALSE(f.layer->GetCell(0.5, 2.5, cell));

    // A class named in Latin-1 (a legend file another program wrote) shows as the legend list shows it.
    f.layer->GetLegend().SetItemName(1, "For\xeat");
    // The single Latin-1 byte EA becomes the two UTF-8 bytes C3 AA, both in tool tips and in cell
    // records.
    EXPECT_EQ(f.layer->GetToolTipText(0.5, 0.5), "For\xc3\xaat");
    info = f.layer->GetCellInfo(HxRowCol(1, 0));
    EXPECT_EQ(info.className, "For\xc3\xaat");
    EXPECT_EQ(info.valueText, "For\xc3\xaat");

    // A numeric legend: 15 significant digits.
    f.layer->GetLegend().SetLegendType(HxMapLegend::ENumeric);
    // World (0.5, 1.5) is the cell holding 1/3. The type change alone switches the text from class
    // name to number; the classes are still there.
    EXPECT_EQ(f.layer->GetToolTipText(0.5, 1.5), "0.333333333333333");
    // No classes: NOLEGEND.
    f.layer->GetLegend().ClearLegend();
    EXPECT_EQ(f.layer->GetCellInfo(HxRowCol(1, 0)).className, "NOLEGEND");
    EXPECT_EQ(f.layer->GetToolTipText(0.5, 0.5), "NOLEGEND");
}

TEST(HxGridLayer, CursorsFollowTheToolMode)
{
    TestGrid grid(1, 1);
    Fixture f(grid);
    // A new layer starts in mode 2, the one with the plain arrow.
    EXPECT_EQ(f.layer->GetToolMode(), 2);
    const std::pair<int, HxLayerCursor> cases[] = {
        {0, HxLayerCursor::Resource(210)}, {1, HxLayerCursor::Resource(211)}, {2, HxLayerCursor::Arrow()},
        {3, HxLayerCursor::Resource(303)}, {4, HxLayerCursor::Resource(305)}, {5, HxLayerCursor::None()}};
    for (const auto& c : cases)
    {
        f.layer->SetToolMode(c.first);
        EXPECT_EQ(f.layer->GetCursor(), c.second) << c.first;
    }
}

TEST(HxGridLayer, AChangedCellJoinsThePendingAreasAndChangesTheLayer)
{
    TestGrid grid(3, 3);
    Fixture f(grid);
    std::vector<HxWorldRect> pending;
    // The handler hands out a pointer to the test's vector and the layer appends to it, so the
    // vector has to outlive the connection's use.
    f.layer->SignalGetPendingAreas().connect([&]() { return &pending; });
    grid.SetValue(HxRowCol(0, 2), 1.0);
    ASSERT_EQ(pending.size(), 1u);
    // Row 0, column 2 of a 3 by 3 grid covers x 2 to 3 and y 3 to 2: the area is in world units,
    // for just the one cell.
    EXPECT_EQ(pending[0], HxWorldRect(2, 3, 3, 2));
    EXPECT_EQ(f.changes, 1);
    int redraws = 0;
    f.layer->SignalRedraw().connect([&]() { ++redraws; });
    // A change of the whole data asks for a redraw, with no single cell to add to the pending
    // areas.
    grid.dataChanged.emit();
    EXPECT_EQ(redraws, 1);
}

TEST(HxGridLayer, MovesReportEachNewCellOnceUntilTheHoverIsForgotten)
{
    TestGrid grid(2, 2);
    Fixture f(grid);
    std::vector<HxGridLayer::HxCellInfo> moves;
    f.layer->SignalCellInfo().connect([&](HxGridLayer::HxCellInfo info) { moves.push_back(info); });
    f.layer->OnMouseMove(0, Fixture::Centre(0, 1));
    // Still inside cell (0, 1), which covers pixels 10 to 20 across and 0 to 10 down, so no second
    // report follows.
    f.layer->OnMouseMove(0, HxPixelPoint{16, 6});
    // Beyond the 20 by 20 pixels of the grid: leaving it is not reported either.
    f.layer->OnMouseMove(0, HxPixelPoint{40, 40});
    EXPECT_EQ(moves.size(), 1u);
    // Without this call the next move would meet the cell remembered from before and stay silent.
    f.layer->ResetHoverCell();
    f.layer->OnMouseMove(0, Fixture::Centre(0, 1));
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[1].row, 0);
    EXPECT_EQ(moves[1].col, 1);
}

TEST(HxGridLayer, NoCommandWithoutEditingOrWithAClassOutsideTheLegend)
{
    struct Case
    {
        const char* name;
        const char* editable;
        // Set explicitly after the fixture is built, so the first two cases fail on "editable"
        // alone and not for lack of a class. The legend has indices 0 to 3, which makes 4 the
        // first one past its end.
        int selected;
    } const cases[] = {{"editable absent", nullptr, 0},
                       {"editable TRUE", "TRUE", 0},
                       {"no class", "true", -1},
                       {"class past the legend", "true", 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestGrid grid(2, 2);
        Fixture f(grid, 10, c.editable);
        f.layer->GetLegend().SetSelectedIndex(c.selected);
        // Plays a whole press, drag and release in both modes. Neither the history nor the grid's
        // log of calls may show a trace of it.
        for (const int mode : {0, 1})
        {
            f.layer->SetToolMode(mode);
            f.layer->OnLButtonDown(1, Fixture::Centre(0, 0));
            f.layer->OnMouseMove(1, Fixture::Centre(0, 1));
            f.layer->OnLButtonUp(0, Fixture::Centre(0, 1));
        }
        EXPECT_TRUE(f.History().GetCommands().empty());
        EXPECT_TRUE(grid.calls.empty());
    }
}

TEST(HxGridLayer, CustomToolModesTakeTheirFactorysCommand)
{
    TestGrid grid(2, 2);
    Fixture f(grid);
    std::vector<std::pair<int, int>> asked;
    // The factory receives the pixel position of the click and returns a command of its choice;
    // this one ignores the position and aims at cell (1, 1), away from the clicked cell.
    f.layer->SetCommandFactory(3,
                               [&](unsigned, int x, int y, HxGridLayer* layer)
                               {
                                   asked.push_back({x, y});
                                   return std::make_shared<HxGridLayerPenToolCommand>(layer, HxRowCol(1, 1));
                               });
    // Mode 4 has no factory, so the click must not fall back on the one registered for mode 3.
    f.layer->SetToolMode(4);
    f.layer->OnLButtonDown(1, Fixture::Centre(0, 0));
    EXPECT_TRUE(asked.empty());
    f.layer->SetToolMode(3);
    f.layer->OnLButtonDown(1, Fixture::Centre(0, 0));
    // The click at the centre of cell (0, 0) arrives as pixel (5, 5), not as a row and column. The
    // history then holds one entry, so the layer records the factory's command like its own.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{5, 5}}));
    EXPECT_DOUBLE_EQ(grid.GetValue(1, 1), 0.0);
    EXPECT_EQ(f.History().GetCommands().size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Edit commands

TEST(HxGridLayerCommands, AStrokeIsOneGroupThatUndoesToTheValuesBeforeIt)
{
    TestGrid grid(1, 3);
    grid.SetRow(0, {3, 3, 3});
    Fixture f(grid);
    f.layer->GetLegend().SetSelectedIndex(1);
    f.layer->SetToolMode(0);
    // A, A, B, A with the button down.
    f.layer->OnLButtonDown(1, Fixture::Centre(0, 0));
    // Pixel (7, 3) is still cell (0, 0), so this move adds no command; that is why the group below
    // has three and not four.
    f.layer->OnMouseMove(1, HxPixelPoint{7, 3});
    f.layer->OnMouseMove(1, Fixture::Centre(0, 1));
    f.layer->OnMouseMove(1, Fixture::Centre(0, 0));
    f.layer->OnLButtonUp(0, Fixture::Centre(0, 0));
    // Moving on after the release paints nothing.
    f.layer->OnMouseMove(1, Fixture::Centre(0, 2));

    ASSERT_EQ(f.History().GetCommands().size(), 1u);
    const auto* group = dynamic_cast<const HxCommandGroup*>(f.History().GetCommands()[0].get());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetCommands().size(), 3u);
    const auto* third = dynamic_cast<const HxGridLayerPenToolCommand*>(group->GetCommands()[2].get());
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetCell().col, 0);
    // When the stroke comes back to the first cell, that cell already holds 1 from the first
    // command. The third command therefore remembers 1, not the original 3.
    EXPECT_DOUBLE_EQ(third->GetOldValue(), 1.0);
    EXPECT_EQ(std::vector<double>({grid.GetValue(0, 0), grid.GetValue(0, 1), grid.GetValue(0, 2)}),
              std::vector<double>({1, 1, 3}));

    // The group has to undo last to first: the third command puts back 1, the second 3, and the
    // first puts 3 over that 1. In forward order cell (0, 0) would end at 1.
    f.History().Undo();
    EXPECT_EQ(std::vector<double>({grid.GetValue(0, 0), grid.GetValue(0, 1), grid.GetValue(0, 2)}),
              std::vector<double>({3, 3, 3}));
    f.History().Redo();
    EXPECT_DOUBLE_EQ(grid.GetValue(0, 1), 1.0);
}

TEST(HxGridLayerCommands, PenSetsEvenAnEqualValueThenLetsTheDataUpdate)
{
    TestGrid grid(2, 2, 2.0);
    Fixture f(grid);
    f.layer->GetLegend().SetSelectedIndex(2);
    f.layer->SignalLayerChanged().connect([&](HxLayer*) { grid.calls.push_back("layer changed"); });
    // Silences the grid's own signal for a changed cell, so "layer changed" in the log can come
    // only from the command.
    grid.emitCellChanges = false;
    HxGridLayerPenToolCommand pen(f.layer.get(), HxRowCol(1, 0));
    EXPECT_EQ(pen.GetNewCategory(), 2);
    // Another class chosen since: the command's class is selected again.
    f.layer->GetLegend().SetSelectedIndex(0);
    pen.Do();
    // The cell already holds 2 and is written all the same. The order matters: listeners hear of
    // the change before updates are switched on and the data is told to update.
    EXPECT_EQ(grid.calls,
              (std::vector<std::string>{"SetValue", "layer changed", "SetUpdateFlag(true)", "Update"}));
    EXPECT_EQ(f.layer->GetLegend().GetSelectedIndex(), 2);
    EXPECT_DOUBLE_EQ(grid.GetValue(1, 0), 2.0);

    grid.calls.clear();
    // A different value shows that Undo writes back the remembered 2 instead of leaving the cell
    // as it finds it. The log is cleared again afterwards so that this write does not count.
    grid.SetValue(HxRowCol(1, 0), 0.5);
    grid.calls.clear();
    pen.Undo();
    // Undo writes the value and nothing more: no change signal and no Update call, unlike Do.
    EXPECT_EQ(grid.calls, std::vector<std::string>{"SetValue"});
    EXPECT_DOUBLE_EQ(grid.GetValue(1, 0), 2.0);
    RasterTest::LoadLanguageResources();
    EXPECT_EQ(pen.GetDescription(), "Set cell (1,0) to ");
}

TEST(HxGridLayerCommands, FloodFillFillsTheAreaAndUndoKeepsTheSeedForTheNextDo)
{
    TestGrid grid(3, 3, 0.0);
    Fixture f(grid);
    f.layer->GetLegend().SetSelectedIndex(1);
    // Otherwise the nine cells written could each raise a change of the layer and the count of one
    // below would not hold.
    grid.emitCellChanges = false;
    HxGridLayerFloodFillCommand fill(f.layer.get(), HxRowCol(1, 1));
    // Before Do the list holds just the seed, which is what the fill starts from.
    ASSERT_EQ(fill.GetFilledCells().size(), 1u);
    const auto values = [&grid]()
    {
        std::vector<double> all;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                all.push_back(grid.GetValue(r, c));
        return all;
    };
    // Taken after construction and the choice of class, so the comparison covers Do and Undo
    // alone. Do raises one change for the whole fill, not one a cell, and Undo raises none.
    const int before = f.changes;
    fill.Do();
    EXPECT_EQ(values(), std::vector<double>(9, 1.0));
    EXPECT_EQ(f.changes, before + 1);
    // Updates are held back before the first cell is written and released after the last, so the
    // data updates once for the whole area.
    EXPECT_EQ(grid.calls.front(), "SetUpdateFlag(false)");
    EXPECT_EQ(std::vector<std::string>(grid.calls.end() - 2, grid.calls.end()),
              (std::vector<std::string>{"SetUpdateFlag(true)", "Update"}));
    // The seed first, then every filled cell (the seed again among them).
    EXPECT_EQ(fill.GetFilledCells().size(), 10u);

    fill.Undo();
    EXPECT_EQ(values(), std::vector<double>(9, 0.0));
    // Undo shortens the list from ten entries to the seed. Losing the seed would leave the second
    // Do nothing to start from.
    ASSERT_EQ(fill.GetFilledCells().size(), 1u);
    EXPECT_EQ(fill.GetFilledCells()[0].row, 1);
    EXPECT_EQ(fill.GetFilledCells()[0].col, 1);
    EXPECT_EQ(f.changes, before + 1);

    fill.Do();
    EXPECT_EQ(values(), std::vector<double>(9, 1.0));
    RasterTest::LoadLanguageResources();
    EXPECT_EQ(fill.GetDescription(), "Flood fill ");
}

TEST(HxGridLayerCommands, FloodFillFollowsOnlyTheFourNeighbours)
{
    // A cross of 2 around the centre: from the centre only the centre fills; from a corner every 0
    // but the centre, diagonal neighbours of the centre included.
    TestGrid grid(3, 3, 0.0);
    grid.SetRow(0, {0, 2, 0});
    grid.SetRow(1, {2, 0, 2});
    grid.SetRow(2, {0, 2, 0});
    Fixture f(grid);
    f.layer->GetLegend().SetSelectedIndex(3);
    // The corners also hold 0 and touch the centre diagonally, so a fill over eight neighbours
    // would leak into (0, 0).
    HxGridLayerFloodFillCommand centre(f.layer.get(), HxRowCol(1, 1));
    centre.Do();
    EXPECT_DOUBLE_EQ(grid.GetValue(1, 1), 3.0);
    EXPECT_DOUBLE_EQ(grid.GetValue(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(grid.GetValue(0, 1), 2.0);
    centre.Undo();

    // A closed ring of 2 around a single 0. The fill from the corner goes all the way round to (4,
    // 4) but reaches neither the ring nor the cell inside it.
    TestGrid ring(5, 5, 0.0);
    for (int i = 1; i < 4; ++i)
    {
        ring.SetRow(i, {0, 2, i == 2 ? 0.0 : 2.0, 2, 0});
    }
    ring.SetRow(1, {0, 2, 2, 2, 0});
    ring.SetRow(3, {0, 2, 2, 2, 0});
    Fixture g(ring);
    g.layer->GetLegend().SetSelectedIndex(1);
    HxGridLayerFloodFillCommand outside(g.layer.get(), HxRowCol(0, 0));
    outside.Do();
    EXPECT_DOUBLE_EQ(ring.GetValue(4, 4), 1.0);
    EXPECT_DOUBLE_EQ(ring.GetValue(2, 2), 0.0);
    EXPECT_DOUBLE_EQ(ring.GetValue(1, 1), 2.0);
}

TEST(HxGridLayerCommands, FloodFillEdgeCases)
{
    // A 1 × 1 grid: the seed alone changes and is recorded once after itself.
    TestGrid one(1, 1, 0.0);
    Fixture f(one);
    f.layer->GetLegend().SetSelectedIndex(2);
    HxGridLayerFloodFillCommand fill(f.layer.get(), HxRowCol(0, 0));
    fill.Do();
    EXPECT_DOUBLE_EQ(one.GetValue(0, 0), 2.0);
    EXPECT_EQ(fill.GetFilledCells().size(), 2u);
    EXPECT_EQ(fill.GetFilledRunCount(), 1u);

    // The seed already holds the value: nothing listed, nothing done or undone.
    HxGridLayerFloodFillCommand same(f.layer.get(), HxRowCol(0, 0));
    EXPECT_TRUE(same.GetFilledCells().empty());
    // The cell holds 2 since the fill above, the same value the second command would write. The
    // log is cleared so that it shows just this command's calls, of which there must be none.
    one.calls.clear();
    same.Do();
    same.Undo();
    EXPECT_TRUE(one.calls.empty());

    // A layer without data: both do nothing.
    boost::intrusive_ptr<HxGridLayer> bare(new HxGridLayer, false);
    bare->GetLegend().CreateLegend({"a", "b"}, {Red, Green});
    bare->GetLegend().SetSelectedIndex(1);
    HxGridLayerFloodFillCommand none(bare.get(), HxRowCol(0, 0));
    EXPECT_NO_THROW(none.Do());
    EXPECT_NO_THROW(none.Undo());
    HxGridLayerPenToolCommand pen(bare.get(), HxRowCol(0, 0));
    EXPECT_NO_THROW(pen.Do());
    EXPECT_THROW(none.OnRead(nullptr), std::exception);
}

TEST(HxGridLayerCommands, UndoOfALargeFillRestoresEveryCellAndKeepsRunsOfRows)
{
    // 150 × 130 cells, so that rows cross the record's 64-cell words: walls of 2 with gaps, a
    // wall down column 64, and cells already holding the new value 1 inside the area, which the
    // fill passes around and the undo must leave at 1. A plain grid filled whole, and a strip of
    // two columns right of a wall.
    const auto walled = [](int r, int c)
    {
        // A wall in rows 3, 10, 17 and so on, with gaps at columns 5, 18, 31 and onwards in steps
        // of 13.
        if (r % 7 == 3 && c % 13 != 5)
            return 2.0;
        if (c == 64 && r < 100)
            return 2.0;
        // 17 is prime, so the product is divisible by it exactly where the row or the column is:
        // apart from the walls, those lines hold 1. Both seeds hold 0, for instance 75 × 70 = 5250
        // and 5250 % 17 = 14.
        return (r * c) % 17 == 0 ? 1.0 : 0.0;
    };
    const auto plain = [](int, int)
    {
        return 0.0;
    };
    const auto strip = [](int, int c)
    {
        // The wall stands in column 127, the last of the second 64-cell word. Columns 128 and 129
        // are all that the third word holds.
        return c == 127 ? 2.0 : 0.0;
    };
    // The value functions capture nothing, so the plus sign can turn them into plain function
    // pointers that fit one table.
    const struct
    {
        const char* name;
        double (*value)(int, int);
        HxRowCol seed;
    } cases[] = {{"walled from the middle", +walled, HxRowCol(75, 70)},
                 {"walled from a corner", +walled, HxRowCol(149, 129)},
                 {"plain", +plain, HxRowCol(10, 100)},
                 {"strip in the last word of a row", +strip, HxRowCol(5, 128)}};
    constexpr int rows = 150;
    constexpr int cols = 130;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestGrid grid(rows, cols, 0.0);
        std::vector<double> before;
        for (int r = 0; r < rows; ++r)
            for (int col = 0; col < cols; ++col)
            {
                grid.SetValue(HxRowCol(r, col), c.value(r, col));
                before.push_back(c.value(r, col));
            }
        // The area the fill must reach: 4-connected cells of the seed's value.
        std::vector<char> reached(before.size(), 0);
        std::vector<HxRowCol> open{c.seed};
        // Marked when put on the stack, not when taken off, so no cell is stacked twice.
        reached[static_cast<std::size_t>(c.seed.row * cols + c.seed.col)] = 1;
        const double old = before[static_cast<std::size_t>(c.seed.row * cols + c.seed.col)];
        while (!open.empty())
        {
            const HxRowCol cell = open.back();
            open.pop_back();
            for (const auto& [dr, dc] : {std::pair{0, -1}, {0, 1}, {-1, 0}, {1, 0}})
            {
                const int r = cell.row + dr;
                const int col = cell.col + dc;
                // For a row of -1 this index is meaningless, and for column -1 it may name a cell
                // of the row above. It is used only after the four range tests to its left in the
                // condition have passed.
                const std::size_t i = static_cast<std::size_t>(r * cols + col);
                if (r >= 0 && r < rows && col >= 0 && col < cols && !reached[i] && before[i] == old)
                {
                    reached[i] = 1;
                    open.emplace_back(r, col);
                }
            }
        }
        std::vector<double> expected = before;
        std::size_t runs = 0;
        for (std::size_t i = 0; i < reached.size(); ++i)
            if (reached[i])
            {
                expected[i] = 1.0;
                // A run starts at the first column of a row or after a cell that was not reached;
                // runs do not continue into the next row. The test for the first column comes
                // first, so index -1 is never read. The plain grid gives 150 runs, one a row.
                runs += i % cols == 0 || !reached[i - 1] ? 1 : 0;
            }
        const auto values = [&grid]()
        {
            std::vector<double> all;
            for (int r = 0; r < rows; ++r)
                for (int col = 0; col < cols; ++col)
                    all.push_back(grid.GetValue(r, col));
            return all;
        };

        Fixture f(grid);
        f.layer->GetLegend().SetSelectedIndex(1);
        // The grid was filled through SetValue before the fixture existed; from here on the
        // single-cell signals are turned off for the large fill.
        grid.emitCellChanges = false;
        HxGridLayerFloodFillCommand fill(f.layer.get(), c.seed);
        fill.Do();
        ASSERT_EQ(values(), expected);
        // Ties the command's run count to the independent count above: storing single cells, or
        // splitting a run where it crosses column 64 or 128, would give a larger number.
        EXPECT_EQ(fill.GetFilledRunCount(), runs);
        // The seed, then each reached cell once, in row order.
        std::vector<HxRowCol> listed = fill.GetFilledCells();
        // Stops the case here when the list is empty, because front() and begin() + 1 need at
        // least one entry.
        ASSERT_FALSE(listed.empty());
        EXPECT_EQ(listed.front().row, c.seed.row);
        EXPECT_EQ(listed.front().col, c.seed.col);
        std::vector<std::size_t> indices;
        for (auto it = listed.begin() + 1; it != listed.end(); ++it)
            indices.push_back(static_cast<std::size_t>(it->row * cols + it->col));
        std::vector<std::size_t> wanted;
        for (std::size_t i = 0; i < reached.size(); ++i)
            if (reached[i])
                wanted.push_back(i);
        EXPECT_EQ(indices, wanted);

        fill.Undo();
        EXPECT_EQ(values(), before);
        EXPECT_EQ(fill.GetFilledCells().size(), 1u);
        // After Undo only the seed is left, so the second Do has to find the area again, and the
        // second Undo needs a complete new record.
        fill.Do();
        EXPECT_EQ(values(), expected);
        fill.Undo();
        EXPECT_EQ(values(), before);
    }
}

// ---------------------------------------------------------------------------------------------
// Legend data provider

TEST(HxGridDataProvider, CountsAndValuesLeaveOutTheNoDataValue)
{
    TestGrid plain(2, 3, 5.0);
    plain.SetRow(0, {1, 2, 3});
    HxGridDataProvider provider(&plain);
    // This grid has no no-data value, so all 2 × 3 cells count, and the values come out row by
    // row.
    EXPECT_EQ(provider.GetNumberOfValues(), 6u);
    std::vector<double> values;
    ASSERT_TRUE(provider.GetValues(values));
    EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 5, 5, 5}));

    TestGrid holes(2, 3, 5.0, -1.0);
    holes.SetRow(0, {-1, 2, -1});
    HxGridDataProvider withNoData(&holes);
    // Two of the six cells hold the no-data value -1, which leaves 2, 5, 5 and 5.
    EXPECT_EQ(withNoData.GetNumberOfValues(), 4u);
    values.clear();
    withNoData.GetValues(values);
    EXPECT_EQ(values, (std::vector<double>{2, 5, 5, 5}));

    // All negative: the largest is the largest negative value, not a positive start value.
    TestGrid negative(2, 2, -5.0);
    negative.SetRow(1, {-3, -7});
    values.clear();
    // The vector receives minimum and maximum, and the returned pair holds their cells in the same
    // order: -7 at (1, 1) and -3 at (1, 0).
    const auto cells = HxGridDataProvider(&negative).GetMinMax(values);
    EXPECT_EQ(values, (std::vector<double>{-7, -3}));
    EXPECT_EQ(cells.first.row, 1);
    EXPECT_EQ(cells.first.col, 1);
    EXPECT_EQ(cells.second.col, 0);
}

TEST(HxGridDataProvider, RandomSamplesTakeExactlyNValuesFromTheirOwnGenerator)
{
    TestGrid grid(50, 40, 0.0, -1.0);
    for (int r = 0; r < 50; ++r)
    {
        std::vector<double> row;
        for (int c = 0; c < 40; ++c)
            row.push_back(r * 40 + c);
        grid.SetRow(r, row);
    }
    // Turns just cell (0, 0) into no-data, as a shorter row leaves the other cells alone. That
    // leaves 1999 values, the whole numbers 1 to 1999.
    grid.SetRow(0, {-1});
    HxGridDataProvider provider(&grid);
    const unsigned total = static_cast<unsigned>(provider.GetNumberOfValues());
    ASSERT_EQ(total, 1999u);
    // Records the first number after seeding with 1 and then seeds again. If sampling drew from
    // the same process-wide generator, the comparison at the end would meet a later number.
    std::srand(1);
    const int before = std::rand();
    std::srand(1);
    for (const unsigned n : {2u, 3u, 100u, 1999u})
    {
        provider.SetSeed(7);
        // The 42 must be gone afterwards: the sample replaces what the vector held instead of
        // adding to it.
        std::vector<double> values{42.0};
        ASSERT_TRUE(provider.GetRandomSample(values, n, total));
        ASSERT_EQ(values.size(), n) << n;
        // The first two places hold the smallest and the largest value, so a sample of 2 is just
        // these and a sample of 1999 takes every value.
        EXPECT_DOUBLE_EQ(values[0], 1.0);
        EXPECT_DOUBLE_EQ(values[1], 1999.0);
        // Drawn values are spread over the grid, not bunched at its end.
        if (n == 100u)
        {
            EXPECT_LT(values[2], 200.0);
            std::vector<double> again;
            // No new seed is set in between, so equal results show that each call starts again
            // from the seed last given. The vector is used again for seed 8, which must give
            // another sample.
            provider.GetRandomSample(again, n, total);
            EXPECT_EQ(again, values);
            provider.SetSeed(8);
            provider.GetRandomSample(again, n, total);
            EXPECT_NE(again, values);
        }
    }
    // The process's generator is left alone.
    EXPECT_EQ(std::rand(), before);
    // A total smaller than the cells: the tail rule takes what it needs, no division by zero.
    std::vector<double> values;
    provider.SetSeed(1);
    ASSERT_TRUE(provider.GetRandomSample(values, 10, 5));
    EXPECT_EQ(values.size(), 10u);
    // A size of 2 to the 29th power has to be refused with a length error before anything is
    // sampled.
    EXPECT_THROW(provider.GetRandomSample(values, 536870912u, total), std::length_error);
}

TEST(HxGridLayer, InfoOpensGridFilesByTheirExactExtensionAndMakesEmptyLayers)
{
    boost::intrusive_ptr<HxGridLayer> layer(new HxGridLayer, false);
    const HxLayer::HxLayerInfo& info = layer->GetInfo();
    // The extension is compared with its case and needs the dot: "land.ASC" and the bare "asc" are
    // refused, while a folder in front does not matter.
    const std::pair<const char*, bool> cases[] = {{"a/land.asc", true}, {"land.rst", true},
                                                  {"land.img", true},   {"land.ASC", false},
                                                  {"land.tif", false},  {"asc", false}};
    for (const auto& c : cases)
        EXPECT_EQ(info.CanOpenFile(c.first), c.second) << c.first;
    // CreateLayer returns a raw pointer whose reference passes to the caller, so it is taken over
    // without adding another.
    boost::intrusive_ptr<HxLayer> made(info.CreateLayer(), false);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetTypeName(), "HxGridLayer");
    EXPECT_EQ(info.GetClassId(), HxLayerClassIdFromText("{A09372BB-C9B2-447B-A54D-5ED4310F1437}"));
    EXPECT_EQ(info.GetApplyFunction("transparancy"), 2);
    EXPECT_EQ(info.GetApplyFunction("visible"), 1);
    // Read from a layer on which ApplySettings was never called, so "true" is there from
    // construction.
    EXPECT_EQ(layer->GetSetting("visible"), "true");
}

} // namespace HxGridLayerTests
