// The layer window's bars without a display: reordering the map list and its drop line.

#include "../HxTestLayer.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxMapListBar.h"
#include "LandweaveMFCUISDK/LayerViewer/HxOverViewBar.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolPanels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HxLayerBarsTests
{
namespace
{
// Spells a list as letters, where a letter stands for the layer's position in `original`: {&b, &a,
// &c} gives "bac". A layer missing from `original` adds no letter, so a lost entry shows up as a
// shorter string.
std::string Order(const std::vector<HxLayer*>& layers, const std::vector<HxLayer*>& original)
{
    std::string order;
    for (HxLayer* layer : layers)
        for (std::size_t i = 0; i < original.size(); ++i)
            if (original[i] == layer)
                order += static_cast<char>('a' + i);
    return order;
}
} // namespace

TEST(HxMapListReorder, MovesTheSourceBeforeTheTargetAndRefusesIndicesOutsideTheList)
{
    HxTestLayer a, b, c, d;
    const std::vector<HxLayer*> original{&a, &b, &c, &d};
    // `target` is an insertion position counted before the source is taken out, so it runs from 0
    // to the list's size, and the size itself means after the last layer.
    struct Case
    {
        int source;
        int target;
        const char* order;
        int landed; // -1: nothing moved
    };
    // Moving down lands one place before the target, because taking out the source shifts the rest
    // up: 0 to 2 puts a before c, at index 1. Moving up lands on the target itself, as 3 to 0
    // does. Targets 1 and 2 for source 1 both describe the place it already has, so they count as
    // no move.
    for (const Case& test : {Case{0, 2, "bacd", 1}, Case{0, 4, "bcda", 3}, Case{3, 0, "dabc", 0},
                             Case{2, 1, "acbd", 1}, Case{1, 1, "abcd", -1}, Case{1, 2, "abcd", -1},
                             Case{-1, 2, "abcd", -1}, Case{4, 0, "abcd", -1}, Case{0, 5, "abcd", -1}})
    {
        SCOPED_TRACE(std::to_string(test.source) + " -> " + std::to_string(test.target));
        std::vector<HxLayer*> layers = original;
        const auto landed = HxMoveLayer(layers, test.source, test.target);
        EXPECT_EQ(test.order, Order(layers, original));
        // Landing at index 0 is a real move (case 3 to 0), so the result is tested for presence
        // first and -1 stands for no move.
        EXPECT_EQ(test.landed, landed ? static_cast<int>(*landed) : -1);
    }
}

TEST(HxMapListReorder, DragChoosesItsTargetBeyondFivePixelsAndChecksTheLayerAtRelease)
{
    HxTestLayer a, b, c;
    const std::vector<HxLayer*> original{&a, &b, &c};
    const int h = 30;
    // A case is one press on item 0 at (40, 15), one move and one release, in a list of three
    // items of 30 pixels each.
    struct Case
    {
        int moveX;
        int moveY;
        int itemUnder;
        int target; // after the move
        const char* order;
    };
    // At y = 35 the pointer is 5 pixels into the second item, so the target is 1, which is where a
    // already stands. At y = 50 it is 20 pixels in, past the middle at 15, so the target becomes
    // 2. The last item gives 3 even at y = 62, only 2 pixels below its top.
    for (const Case& test : {Case{45, 20, 0, 0, "abc"},        // within 5 pixels
                             Case{10, h + 5, 1, 1, "abc"},     // upper half of the second: no move
                             Case{10, h + 20, 1, 2, "bac"},    // lower half of the second
                             Case{10, 2 * h + 2, 2, 3, "bca"}, // the last: after it
                             Case{10, 200, -1, 3, "bca"}})     // below every line: after the last
    {
        SCOPED_TRACE(test.moveY);
        std::vector<HxLayer*> layers = original;
        HxMapListDrag drag;
        drag.Press(40, 15, 0, &a);
        drag.Move(test.moveX, test.moveY, test.itemUnder, 3, h);
        EXPECT_EQ(test.target, drag.GetDropTarget());
        drag.Release(layers);
        EXPECT_EQ(test.order, Order(layers, original));
        // The drag ends on release whether or not a layer moved; the first two cases leave the
        // order as it was.
        EXPECT_FALSE(drag.IsDragging());
    }

    // The pressed layer is no longer where it was pressed: nothing moves.
    std::vector<HxLayer*> layers{&b, &a, &c};
    HxMapListDrag drag;
    drag.Press(40, 15, 0, &a);
    // The target is 3, a valid move, but index 0 now holds b. Moving by index alone would send b
    // to the end and give "acb", so the release has to compare the layer with the pressed one.
    drag.Move(40, 2 * h + 2, 2, 3, h);
    EXPECT_FALSE(drag.Release(layers));
    EXPECT_EQ("bac", Order(layers, original));
    // A release without a press moves nothing.
    EXPECT_FALSE(drag.Release(layers));
}

TEST(HxMapListReorder, DrawsTheDropLineOnTheTargetsTopOrAfterTheLastItem)
{
    // An argument larger by nine adds only one to the height. The 29 is also the item height used
    // for the rectangle and the surface below.
    EXPECT_EQ(29, HxMapListItemHeight(13));
    EXPECT_EQ(30, HxMapListItemHeight(22));

    HxTestLayer layer;
    layer.SetMapListItemDrawer(new HxMapListItemDrawerNameOnly(&layer));
    struct Case
    {
        int index;
        int dropTarget;
        int lineRow; // -1: no line
    };
    const HxPixelRect rect{0, 0, 60, 29};
    // With three items, a target of 3 has no item of its own to mark, so the last item draws the
    // line at its bottom instead. Item 1 stays plain for target 2, because that line belongs to
    // the top of item 2.
    for (const Case& test : {Case{1, 1, 0}, Case{2, 3, 28}, Case{1, 2, -1}, Case{1, -1, -1}, Case{0, 3, -1}})
    {
        SCOPED_TRACE(std::to_string(test.index) + " target " + std::to_string(test.dropTarget));
        HxDrawingSurface surface(60, 29);
        {
            HxCanvas canvas(surface);
            // The white ground makes a colour of 0 in the middle column a sign of the drop line.
            canvas.FillRect(surface.GetPixelRect(), 0x00FFFFFFu);
            HxPaintMapListItem(canvas, layer, rect, 0, test.index, 3, test.dropTarget);
        }
        for (int row : {0, 1, 27, 28})
        {
            // The line is two pixels thick: rows 0 and 1 at the top, rows 27 and 28 at the bottom.
            // A `lineRow` of -1 makes this false for each row tested.
            const bool onLine = test.lineRow == 0 ? row <= 1 : test.lineRow == 28 && row >= 27;
            if (onLine)
                EXPECT_EQ(0u, surface.GetColour(30, row)) << row;
            else
                EXPECT_NE(0u, surface.GetColour(30, row)) << row;
        }
    }
}

TEST(HxOverViewModelTest, FitsTheFullExtentCentredAndRefusesEmptyAreas)
{
    HxOverViewModel model;
    const HxWorldRect extent(0, 100, 100, 0);
    EXPECT_EQ(HxOverViewModel::FitResult::Refused, model.Fit(HxPixelRect{0, 0, 0, 0}, extent));
    // An extent without width, and below one without height, has no usable scale and is refused
    // like an empty pixel area.
    EXPECT_EQ(HxOverViewModel::FitResult::Refused,
              model.Fit(HxPixelRect{0, 0, 200, 100}, HxWorldRect(5, 100, 5, 0)));
    EXPECT_EQ(HxOverViewModel::FitResult::Refused,
              model.Fit(HxPixelRect{0, 0, 200, 100}, HxWorldRect(0, 7, 100, 7)));
    EXPECT_FALSE(model.HasConversion());
    EXPECT_EQ(HxOverViewModel::FitResult::Changed, model.Fit(HxPixelRect{0, 0, 200, 100}, extent));
    // The height limits the scale to one pixel a unit, so the map is 100 pixels wide and the
    // remaining 100 are split into 50 on either side.
    EXPECT_EQ((HxPixelRect{50, 0, 150, 100}), model.GetBounds());
    EXPECT_EQ(HxOverViewModel::FitResult::Unchanged, model.Fit(HxPixelRect{0, 0, 200, 100}, extent));
    EXPECT_EQ(HxOverViewModel::FitResult::Changed, model.Fit(HxPixelRect{0, 0, 200, 120}, extent));
    // A collapsed pane keeps the conversion it had.
    EXPECT_EQ(HxOverViewModel::FitResult::Refused, model.Fit(HxPixelRect{0, 0, 200, 0}, extent));
    EXPECT_TRUE(model.HasConversion());
}

TEST(HxOverViewModelTest, PressesCentreTheFrameInsideTheBoundsAndDragsStopThere)
{
    // 200 by 100 pixels showing 100 by 100 world units: bounds 50..150 by 0..100, one pixel a unit.
    const HxWorldRect extent(0, 100, 100, 0);
    const HxWorldRect visible(10, 90, 30, 70); // pixels 60, 10, 80, 30
    struct Case
    {
        const char* name;
        int pressX;
        int pressY;
        int moveX; // -1: no move
        int moveY;
        HxPixelRect frame;
    };
    // The frame is 20 by 20 pixels. A press inside it leaves it in place, while a press elsewhere
    // centres it there and then pushes it back into the bounds: at x = 52 it would span 42 to 62
    // and ends at 50 to 70. A drag keeps the grip point, here 5 pixels in from the frame's corner,
    // until a bound stops it.
    for (const Case& test : {Case{"inside", 65, 15, -1, -1, {60, 10, 80, 30}},
                             Case{"centred", 100, 50, -1, -1, {90, 40, 110, 60}},
                             Case{"near the left", 52, 50, -1, -1, {50, 40, 70, 60}},
                             Case{"near the top", 100, 3, -1, -1, {90, 0, 110, 20}},
                             Case{"near the right", 148, 50, -1, -1, {130, 40, 150, 60}},
                             Case{"near the bottom", 100, 98, -1, -1, {90, 80, 110, 100}},
                             Case{"dragged past the right", 65, 15, 199, 15, {130, 10, 150, 30}},
                             Case{"dragged past the top left", 65, 15, 0, 0, {50, 0, 70, 20}}})
    {
        SCOPED_TRACE(test.name);
        HxOverViewModel model;
        ASSERT_EQ(HxOverViewModel::FitResult::Changed, model.Fit(HxPixelRect{0, 0, 200, 100}, extent));
        ASSERT_TRUE(model.Press(test.pressX, test.pressY, &visible));
        if (test.moveX >= 0)
            model.Move(test.moveX, test.moveY);
        EXPECT_EQ(test.frame, model.GetFrame());
        EXPECT_TRUE(model.IsDragging());
    }

    HxOverViewModel model;
    model.Fit(HxPixelRect{0, 0, 200, 100}, extent);
    // Without a visible rectangle there is no frame to grab, so no drag starts and the release
    // that follows yields no world rectangle.
    EXPECT_FALSE(model.Press(100, 50, nullptr));
    EXPECT_FALSE(model.IsDragging());
    EXPECT_FALSE(model.Release(HxWorldRect(0, 40, 40, 0)));

    // A release without a move puts the view's top-left corner at the frame's, keeping its size.
    ASSERT_TRUE(model.Press(100, 50, &visible));
    // The press centred the frame at pixels 90, 40, which is world (40, 60). The size comes from
    // the rectangle passed in, 40 by 30, and not from the 20 by 20 frame, hence right 80 and
    // bottom 30.
    const auto world = model.Release(HxWorldRect(5, 95, 45, 65));
    ASSERT_TRUE(world);
    EXPECT_DOUBLE_EQ(40.0, world->left);
    EXPECT_DOUBLE_EQ(60.0, world->top);
    EXPECT_DOUBLE_EQ(80.0, world->right);
    EXPECT_DOUBLE_EQ(30.0, world->bottom);
    EXPECT_FALSE(model.IsDragging());
}

TEST(HxToolPanelRules, PrefixSearchIgnoresCaseAndSaveAsTakesTheChosenFiltersExtension)
{
    const std::vector<std::string> fields{"ROAD", "Lanes", "lane_width", "speed"};
    struct Find
    {
        const char* prefix;
        int found;
    };
    // The first match wins: "la" fits both "Lanes" and "lane_width" and gives 1. An empty prefix
    // fits the first entry, and a prefix longer than the entry, such as "roads" against "ROAD",
    // does not match.
    for (const Find& test : {Find{"la", 1}, Find{"LANE_", 2}, Find{"", 0}, Find{"x", -1}, Find{"roads", -1}})
        EXPECT_EQ(test.found, HxFindEntryWithPrefix(fields, test.prefix)) << test.prefix;

    // Descriptions and patterns alternate between the bars, and filter indices count such pairs
    // from 1. Where a pattern lists several extensions, the first is used, so index 2 gives .tif.
    const std::string filter =
        "Arc/Info ASCII grid (*.asc)|*.asc|GeoTIFF (*.tif;*.tiff)|*.tif;*.tiff|All files|x*|";
    struct Save
    {
        const char* chosen;
        int filterIndex;
        const char* path;
    };
    // A name that already has an extension keeps it, and a dot in a directory such as /d.x does
    // not count as one. The pattern "x*" offers no extension and index 7 lies past the last pair,
    // so both leave the path alone.
    for (const Save& test :
         {Save{"/d/landuse", 1, "/d/landuse.asc"}, Save{"/d/landuse", 2, "/d/landuse.tif"},
          Save{"/d/landuse.map", 1, "/d/landuse.map"}, Save{"/d.x/landuse", 1, "/d.x/landuse.asc"},
          Save{"/d/landuse", 3, "/d/landuse"}, Save{"/d/landuse", 7, "/d/landuse"}})
        EXPECT_EQ(test.path, HxSavePathWithExtension(test.chosen, filter, test.filterIndex)) << test.chosen;
}

} // namespace HxLayerBarsTests
