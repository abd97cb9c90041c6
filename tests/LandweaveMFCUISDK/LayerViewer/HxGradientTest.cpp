/*
 * Checks colour gradients from the arithmetic up to the dialogs that edit and choose them. A
 * gradient is a start colour, an end colour and stops between; the interpolator gives its colour
 * at a position from 0 to 1, the drawer turns it into one-pixel columns, and the editor model maps
 * mouse positions to stops. The generate-colours model picks between a listed gradient and an
 * edited one and keeps the last accepted choice in shared state, which its test resets. Colours
 * hold red in the lowest byte, so 0x0000FF is red and 0x00FFFF is yellow.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxGradient.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateColorsModel.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGradientDrawer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGradientEditorModel.h"

#include <gtest/gtest.h>

#include <limits>

namespace HxGradientTests
{
namespace
{
// Looks a gradient up by its listed name and throws for an unknown one, so a misspelt name fails
// the test instead of comparing against some other gradient.
const HxGradient& Predefined(const std::string& name)
{
    for (const HxNamedGradient& named : PredefinedGradients())
        if (named.name == name)
            return named.gradient;
    throw std::out_of_range(name);
}

// Adds the stops in the order given, which matters when two share a position. Without explicit
// colours the gradient runs from black to white.
HxGradient WithStops(std::initializer_list<HxGradientStop> stops, uint32_t start = 0x000000,
                     uint32_t end = 0xFFFFFF)
{
    HxGradient gradient;
    gradient.startColour = start;
    gradient.endColour = end;
    for (const HxGradientStop& stop : stops)
        gradient.AddStop(stop);
    return gradient;
}
} // namespace

TEST(HxGradient, ThePredefinedGradientsInListOrder)
{
    const std::vector<HxNamedGradient>& all = PredefinedGradients();
    ASSERT_EQ(8u, all.size());
    // The order is part of the contract, since a choice is stored as an index: the
    // generate-colours test below relies on index 6 being Red-Yellow-Green.
    const char* names[] = {"White-Black", "Black-White", "Green-Black",      "Black-Green",
                           "Red-Cyan",    "Cyan-Red",    "Red-Yellow-Green", "Green-Yellow-Red"};
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(names[i], all[i].name);
    EXPECT_EQ(0x0000C0u, all[6].gradient.startColour);
    ASSERT_EQ(1u, all[6].gradient.stops.size());
    EXPECT_EQ(0x00FFFFu, all[6].gradient.stops[0].colour);
    EXPECT_EQ(0.5, all[6].gradient.stops[0].position);
    EXPECT_TRUE(all[0].gradient.stops.empty());
    EXPECT_EQ(HxGradient(), all[1].gradient) << "the default gradient is black to white";
}

TEST(HxGradient, ColoursAlongTheGradients)
{
    struct Case
    {
        const char* what;
        HxGradient gradient;
        double t;
        uint32_t colour;
    };
    // Expected values follow from the channels: black to white at 0.75 is 191.25, which rounds to
    // 191 or 0xBF, and at 0.5 it is 127.5, which rounds to 128 or 0x80.
    const Case cases[] = {
        {"Black-White at 0.5 rounds 127.5 up", Predefined("Black-White"), 0.5, 0x808080},
        {"Red-Yellow-Green at its stop", Predefined("Red-Yellow-Green"), 0.5, 0x00FFFF},
        {"Green-Black half way to its stop", Predefined("Green-Black"), 0.25, 0x70E070},
        {"White-Black at 0", Predefined("White-Black"), 0.0, 0xFFFFFF},
        {"White-Black at 1", Predefined("White-Black"), 1.0, 0x000000},
        {"the first of two stops at one place", WithStops({{0x0000FF, 0.5}, {0x00FF00, 0.5}}), 0.5, 0x0000FF},
        {"a stop at 0 does not override the start", WithStops({{0x0000FF, 0.0}}), 0.0, 0x000000},
        {"a stop at 1 does not override the end", WithStops({{0x0000FF, 1.0}}), 1.0, 0xFFFFFF},
        {"a stop at 1 does not take part", WithStops({{0x0000FF, 1.0}}), 0.5, 0x808080},
        {"a stop outside is ignored", WithStops({{0x0000FF, 1.5}}), 0.75, 0xBFBFBF},
    };
    for (const Case& test : cases)
    {
        // Starts from a colour that no case expects, so a call that reports success without
        // writing a result is caught.
        uint32_t colour = 0x123456;
        EXPECT_TRUE(HxGradientInterpolator(test.gradient).GetColour(test.t, colour)) << test.what;
        EXPECT_EQ(test.colour, colour) << test.what << ": " << std::hex << colour;
    }
    const HxGradientInterpolator interpolator(HxGradient{});
    // Positions outside 0 to 1 are refused and leave the output as it was. NaN needs its own case
    // because it compares false with everything, so a test such as t < 0 || t > 1 would let it
    // through.
    for (double t : {-0.01, 1.01, std::numeric_limits<double>::quiet_NaN()})
    {
        uint32_t colour = 0x123456;
        EXPECT_FALSE(interpolator.GetColour(t, colour)) << t;
        EXPECT_EQ(0x123456u, colour);
    }
}

TEST(HxGradient, BlendsChannelsRoundingHalvesAwayFromZero)
{
    EXPECT_EQ(0x0000FFu, BlendColours(0x0000FF, 0xFFFFFF, 1e-17)) << "within epsilon of 0";
    // Doubles just below 1 lie about 1.1e-16 apart, so 1 - 1e-17 is already exactly 1 and must
    // give the second colour unchanged.
    EXPECT_EQ(0xFFFFFFu, BlendColours(0x0000FF, 0xFFFFFF, 1 - 1e-17));
    EXPECT_EQ(0x020101u, BlendColours(0x000000, 0x030201, 0.5)) << "0.5 → 1, 1 → 1, 1.5 → 2";
    EXPECT_EQ(0x0A0A0Au, BlendColours(0x141414, 0x000000, 0.5));
}

TEST(HxGradientDrawer, ColumnsFollowTheSegments)
{
    // One segment 12 pixels wide: 10 columns from black to white, d = 9.
    const HxPixelRect rect{10, 0, 22, 8};
    std::vector<HxGradientDrawer::Column> columns = HxGradientDrawer::Columns(rect, HxGradient());
    ASSERT_EQ(10u, columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i)
    {
        // Each end colour's share is cut to a whole number on its own, unlike the rounding in
        // BlendColours: for i = 2 the value 56.67 becomes 56, not 57. The second term is black's
        // share and stays 0.
        const int v = static_cast<int>(255 * (i / 9.0)) + static_cast<int>(0 * (1 - i / 9.0));
        // One pixel is left free on every side, so the 12 × 8 rectangle gives columns from x = 11
        // to 20 and rows 1 to 6.
        EXPECT_EQ((HxPixelRect{11 + int(i), 1, 12 + int(i), 7}), columns[i].rect);
        EXPECT_EQ(static_cast<uint32_t>(v * 0x010101), columns[i].colour) << i;
    }

    // A stop at 0.5 of a 100 pixels wide bar: segments [0, 52) and [48, 100).
    columns = HxGradientDrawer::Columns(HxPixelRect{0, 0, 100, 4}, WithStops({{0x0000FF, 0.5}}));
    // A segment paints two columns fewer than its width, so 52 pixels give 50. The first runs from
    // x = 1 to 50 and the second from 49 to 98, which leaves no gap at the stop.
    ASSERT_EQ(50u + 50u, columns.size());
    EXPECT_EQ(1, columns[0].rect.left);
    EXPECT_EQ(50, columns[49].rect.left);
    EXPECT_EQ(0x0000FFu, columns[49].colour) << "the first segment ends in the stop's colour";
    EXPECT_EQ(49, columns[50].rect.left) << "the second segment overlaps the first";
    EXPECT_EQ(0x0000FFu, columns[50].colour);
    EXPECT_EQ(0xFFFFFFu, columns.back().colour);

    // A stop at 0 is drawn: its first segment is 2 pixels wide and paints nothing, the next runs
    // from 2 pixels left of the bar.
    columns = HxGradientDrawer::Columns(HxPixelRect{0, 0, 20, 4}, WithStops({{0x0000FF, 0.0}}));
    // The segment [-2, 20) is 22 pixels wide and gives 20 columns, the first at x = -1. Columns
    // can therefore start left of the rectangle they were asked for.
    ASSERT_EQ(20u, columns.size());
    EXPECT_EQ(-1, columns[0].rect.left);
    EXPECT_EQ(0x0000FFu, columns[0].colour);

    EXPECT_TRUE(HxGradientDrawer::Columns(HxPixelRect{0, 0, 2, 4}, HxGradient()).empty());
    // With a single column the divisor, columns minus one, is 0, so the ratio used above has no
    // value and the first colour is expected.
    columns = HxGradientDrawer::Columns(HxPixelRect{0, 0, 3, 4}, WithStops({}, 0x112233, 0x445566));
    ASSERT_EQ(1u, columns.size()) << "three pixels: one column in the first colour";
    EXPECT_EQ(0x112233u, columns[0].colour);
}

TEST(HxGradientDrawer, DrawsTheColumnsOnACanvas)
{
    HxDrawingSurface surface(40, 10);
    // Green does not occur between white and black, so a pixel the drawer left alone is recognised
    // at once.
    surface.Fill(0x00FF00);
    {
        // The canvas has its own scope so that it is gone before the pixels are read directly.
        HxCanvas canvas(surface);
        HxGradientDrawer::Draw(canvas, HxPixelRect{0, 0, 40, 10}, Predefined("White-Black"));
    }
    surface.BeginPixelAccess();
    EXPECT_EQ(0x00FF00u, surface.GetColour(0, 5)) << "the rectangle's edge is left";
    EXPECT_EQ(0xFFFFFFu, surface.GetColour(1, 5));
    EXPECT_EQ(0x000000u, surface.GetColour(38, 5));
    EXPECT_EQ(0x00FF00u, surface.GetColour(20, 9));
    surface.EndPixelAccess();
}

namespace
{
/// An editor laid out with a bar from x = 9 to 209 (201 pixels: position = (x - 9) / 200).
HxGradientEditorModel LaidOut(int classes)
{
    // The bar covers the pixels 9 to 226, 218 in all, so a position is (x - 9) / 217. The tests
    // below take their numbers from this.
    HxGradientEditorModel model(classes);
    // Client 300 × 100, text 60 × 12: bar left 4 + 5, right 296 - 64 - 5 = 227.
    model.Layout(300, 100, 60, 12);
    return model;
}
} // namespace

TEST(HxGradientEditorModel, LaysOutTheStripBarAndButton)
{
    HxGradientEditorModel model = LaidOut(2);
    EXPECT_EQ((HxPixelRect{9, 4, 227, 20}), model.GetLabelStrip());
    EXPECT_EQ((HxPixelRect{9, 20, 227, 76}), model.GetBar());
    EXPECT_EQ((HxPixelRect{232, 20, 296, 45}), model.GetButtonPlace());
    EXPECT_EQ(9, model.XOf(0));
    // Position 1 falls on the last pixel inside the bar, as the rectangle's right edge, 227, is
    // exclusive.
    EXPECT_EQ(226, model.XOf(1));
    EXPECT_DOUBLE_EQ(100.0 / 217, model.PositionOf(109));

    // The wide text leaves the bar 296 - 281 - 5 = 10 as its right edge and 9 as its left. Its
    // width minus one is then 0, so positions cannot be found by dividing: any x gives 0 and any
    // position gives the left edge.
    HxGradientEditorModel narrow(3);
    narrow.Layout(300, 100, 277, 12); // a bar one pixel wide
    ASSERT_EQ(1, narrow.GetBar().Width());
    EXPECT_EQ(0.0, narrow.PositionOf(narrow.GetBar().left + 5));
    EXPECT_EQ(narrow.GetBar().left, narrow.XOf(0.7));
}

TEST(HxGradientEditorModel, PressesAddSelectOrDoNothing)
{
    HxGradientEditorModel model = LaidOut(2);
    const int y = 40; // inside the bar
    struct Case
    {
        int x;
        HxGradientEditorModel::Press result;
    };
    // Ends at 9 and 226; a stop added at 117 closes 108..126 as well.
    const Case cases[] = {
        {18, HxGradientEditorModel::Press::Nothing},  {217, HxGradientEditorModel::Press::Nothing},
        {117, HxGradientEditorModel::Press::Added},   {108, HxGradientEditorModel::Press::Nothing},
        {126, HxGradientEditorModel::Press::Nothing}, {127, HxGradientEditorModel::Press::Added},
        {19, HxGradientEditorModel::Press::Added}};
    for (const Case& test : cases)
        EXPECT_EQ(test.result, model.OnPress(test.x, y)) << test.x;
    const std::vector<HxGradientStop>& stops = model.GetGradient().stops;
    ASSERT_EQ(3u, stops.size());
    EXPECT_DOUBLE_EQ(10.0 / 217, stops[0].position);
    EXPECT_EQ(0u, stops[0].colour) << "new stops are black";
    // The press at 19 came last but sorts before the stops at 117 and 127, so the selection must
    // follow the stop to index 0 and not stay at the end of the list.
    EXPECT_EQ(0, model.GetSelected()) << "the new stop is selected by its place after sorting";
    EXPECT_TRUE(stops[0].position < stops[1].position && stops[1].position < stops[2].position);

    const int bottom = model.GetBar().bottom;
    // Markers are hit below the bar. Those of the two ends can be selected but not dragged, so the
    // answer is Selected where a stop's marker gives Dragging.
    EXPECT_EQ(HxGradientEditorModel::Press::Selected, model.OnPress(9, bottom + 10));
    EXPECT_EQ(HxGradientEditorModel::StartMarker, model.GetSelected());
    EXPECT_EQ(0x000000u, *model.GetSelectedColour());
    EXPECT_EQ(HxGradientEditorModel::Press::Selected, model.OnPress(226, bottom + 10));
    EXPECT_EQ(HxGradientEditorModel::EndMarker, model.GetSelected());
    EXPECT_EQ(0xFFFFFFu, *model.GetSelectedColour());
    EXPECT_EQ(HxGradientEditorModel::Press::Nothing, model.OnPress(150, bottom + 30));
}

TEST(HxGradientEditorModel, DragsAreHeldBetweenTheNeighboursAndSnapToClasses)
{
    // Bar positions: x = 9 + 217 p. With 5 classes the snap positions lie at 0.25, 0.5, 0.75.
    HxGradientEditorModel model = LaidOut(5);
    HxGradient gradient;
    gradient.AddStop({0x0000FF, 0.2});
    gradient.AddStop({0x00FF00, 0.6});
    model.SetGradient(gradient);
    const int bottom = model.GetBar().bottom;
    const int x0 = model.XOf(0.2);
    const int x1 = model.XOf(0.6);
    ASSERT_EQ(HxGradientEditorModel::Press::Dragging, model.OnPress(x0, bottom + 15));
    EXPECT_EQ(0, model.GetSelected());
    // During a drag the resize cursor is shown wherever the mouse is, even at (0, 0), which is
    // outside the bar.
    EXPECT_EQ(HxGradientEditorModel::Cursor::SizeWE, model.CursorAt(0, 0));

    // The next stop is at x = 139 and holds the dragged one 9 pixels away, at 130. That is too far
    // from 117.5, the place of position 0.5, to snap there.
    ASSERT_TRUE(model.OnMove(x1 + 50));
    EXPECT_DOUBLE_EQ(model.PositionOf(x1 - 4 - 5), model.GetGradient().stops[0].position)
        << "held by the next stop";
    // Towards an end of the bar the distance kept is 12 pixels, so the stop halts at x = 21.
    model.OnMove(-100);
    EXPECT_DOUBLE_EQ(model.PositionOf(9 + 7 + 5), model.GetGradient().stops[0].position)
        << "held by the bar's end";

    // The exact place is 63.25, so pixels 61 to 66 snap while 60 and 67 do not. Snapping stores
    // 0.25 itself, not the pixel's own 54 / 217, which is why the comparison below can be exact.
    const int quarter = model.XOf(0.25);
    // XOf(0.25) = 63 is a quarter pixel left of the exact place: 3.25 pixels to 60, 2.75 to 66.
    for (int dx : {-2, -1, 0, 2, 3})
    {
        model.OnMove(quarter + dx);
        EXPECT_EQ(0.25, model.GetGradient().stops[0].position) << dx;
    }
    for (int dx : {-3, 4})
    {
        model.OnMove(quarter + dx);
        EXPECT_NE(0.25, model.GetGradient().stops[0].position) << dx;
    }
    model.OnRelease();
    // Once the button is released a move changes nothing and says so by returning false.
    EXPECT_FALSE(model.OnMove(quarter));

    ASSERT_EQ(HxGradientEditorModel::Press::Dragging, model.OnPress(x1, bottom + 15));
    model.OnMove(model.XOf(0.5) + 2);
    EXPECT_EQ(0.5, model.GetGradient().stops[1].position);
    // The exact place of 0.75 is 171.75, which XOf rounds to 172. Three pixels less is 169, or
    // 2.75 away, which still snaps.
    model.OnMove(model.XOf(0.75) - 3);
    EXPECT_EQ(0.75, model.GetGradient().stops[1].position);
    model.OnRelease();
    EXPECT_EQ(HxGradientEditorModel::Cursor::Hand, model.CursorAt(100, 40));
    EXPECT_EQ(HxGradientEditorModel::Cursor::Arrow, model.CursorAt(100, 5));
}

TEST(HxGradientEditorModel, DeletingAStopSelectsNothing)
{
    HxGradientEditorModel model = LaidOut(2);
    model.OnPress(117, 40);
    ASSERT_EQ(0, model.StopAt(model.XOf(model.GetGradient().stops[0].position), model.GetBar().bottom + 12));
    EXPECT_EQ(-1, model.StopAt(9, model.GetBar().bottom + 12)) << "the end markers are no stops";
    EXPECT_TRUE(model.SetSelectedColour(0x00FF00));
    EXPECT_EQ(0x00FF00u, model.GetGradient().stops[0].colour);
    // The deleted stop was the selected one. Keeping its index would point past the end of the now
    // empty list, so the selection is cleared and reading or setting its colour fails.
    model.DeleteStop(0);
    EXPECT_TRUE(model.GetGradient().stops.empty());
    EXPECT_EQ(HxGradientEditorModel::NoMarker, model.GetSelected());
    EXPECT_FALSE(model.GetSelectedColour());
    EXPECT_FALSE(model.SetSelectedColour(0x0000FF));
}

TEST(HxGradientEditorModel, PaintsTheBarTicksAndMarkers)
{
    HxGradientEditorModel model(3);
    HxGradient gradient;
    gradient.AddStop({0x0000FF, 0.5});
    model.SetGradient(gradient);
    // Selecting the stop matters for the last check, which expects the triangle of its marker to
    // be filled.
    model.Select(0);
    HxDrawingSurface surface(300, 100);
    int buttons = 0;
    {
        HxCanvas canvas(surface);
        // Paint lays the model out itself, with no call to Layout before it. The text size is not
        // chosen here, so the places below are read from the model instead of being written as
        // fixed numbers.
        model.Paint(canvas, 300, 100, 0xC0C0C0, [&](const HxPixelRect&) { ++buttons; });
    }
    EXPECT_EQ(3, buttons);
    ASSERT_TRUE(model.IsLaidOut());
    const HxPixelRect bar = model.GetBar();
    const int mid = model.XOf(0.5);
    surface.BeginPixelAccess();
    EXPECT_EQ(0x000000u, surface.GetColour(bar.left, bar.top - 3)) << "a tick at the left end";
    EXPECT_EQ(0x000000u, surface.GetColour(mid, bar.top - 3)) << "a tick in the middle";
    // Three classes put ticks at positions 0, 0.5 and 1, so five pixels beside the middle one only
    // the background shows.
    EXPECT_EQ(0xC0C0C0u, surface.GetColour(mid + 5, bar.top - 3));
    // Sampled just left of the middle because the segment after a stop begins before the stop's
    // place, as the drawer's test shows with columns 49 and 50.
    EXPECT_EQ(0x0000FFu, surface.GetColour(mid - 1, (bar.top + bar.bottom) / 2))
        << "the stop's colour in the bar";
    EXPECT_EQ(0x0000FFu, surface.GetColour(mid, bar.bottom + 15)) << "the stop marker's swatch";
    EXPECT_EQ(0x000000u, surface.GetColour(mid, bar.bottom + 5)) << "the selected stop's triangle is filled";
    surface.EndPixelAccess();
}

TEST(HxGenerateColorsModel, ChoosesTheSourceAndRemembersTheLastOk)
{
    // The remembered settings are shared by all instances, so they are reset here and again at the
    // end to keep this test independent of others in either direction.
    HxGenerateColorsModel::Remembered() = HxGenerateColorsModel::Settings();
    HxGradient edited;
    edited.startColour = 0x0000FF;
    {
        HxGenerateColorsModel model;
        model.Open();
        model.values.listIndex = 6;
        // The later of the two events decides the source: list focus comes after the editor's
        // notice, so the listed gradient is chosen. Accept still remembers the edited gradient,
        // which the next block finds again.
        model.OnEditorNotice();
        model.OnListFocus();
        model.Accept(edited);
        EXPECT_EQ(Predefined("Red-Yellow-Green"), model.GetChosen());
    }
    {
        HxGenerateColorsModel model;
        model.Open();
        EXPECT_EQ(6, model.values.listIndex);
        EXPECT_EQ(edited, model.values.edited);
        model.OnEditorNotice();
        model.Accept(edited);
        EXPECT_EQ(edited, model.GetChosen());
    }
    {
        HxGenerateColorsModel cancelled;
        cancelled.Open();
        // Changed without Accept, as when the dialog is cancelled, so index 2 must not be
        // remembered.
        cancelled.values.listIndex = 2;
    }
    HxGenerateColorsModel reopened;
    reopened.Open();
    // Source 1 stands for the editor, left by the second dialog's Accept. The list index is still
    // 6, because choosing the editor does not clear it.
    EXPECT_EQ(1, reopened.values.source);
    EXPECT_EQ(6, reopened.values.listIndex);
    HxGenerateColorsModel::Remembered() = HxGenerateColorsModel::Settings();
}

} // namespace HxGradientTests
