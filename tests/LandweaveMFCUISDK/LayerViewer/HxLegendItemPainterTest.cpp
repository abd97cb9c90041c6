/*
 * Checks how legend rows look by drawing them into off-screen surfaces and reading the pixels
 * back. The tests build a legend, let the painter draw a row through a canvas or the whole picture
 * onto a surface, then call BeginPixelAccess before comparing colours or counting dark pixels.
 * Expected positions follow one layout: a margin of 4 pixels, an optional button, the swatch, then
 * the label. Label stripping, colour blending and the transparency read from a layer are also
 * checked directly, the last through a drawer test kept in static state.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxLegendItemPainter.h"

#include "../HxTestLayer.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxColorUtilities.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HxLegendItemPainterTests
{
namespace
{
constexpr int TextHeight = 16;
constexpr int ItemHeight = TextHeight + 8;

// A `selected` of -1 leaves the legend without a selection, and so without buttons. The default
// colour has a low byte of 255, which IsDark rejects, so a swatch filled with it is not mistaken
// for outline or text.
HxMapLegend MakeLegend(const std::vector<std::string>& names, int selected, uint32_t colour = 0x000000FFu)
{
    HxMapLegend legend;
    legend.CreateLegend(names, std::vector<uint32_t>(names.size(), colour));
    legend.SetSelectedIndex(selected);
    return legend;
}

bool IsDark(uint32_t colour)
{
    return (colour & 0xFFu) < 128 && ((colour >> 8) & 0xFFu) < 128 && ((colour >> 16) & 0xFFu) < 128;
}

/// A grid layer as the legend list sees it: its type name and its settings.
class GridLikeLayer : public HxTestLayer
{
public:
    // The type name is the one difference from HxTestLayer, and it is enough to make the painter
    // treat the layer as a grid.
    std::string GetTypeName() const override { return "HxGridLayer"; }
};

struct DrawerTestGuard
{
    // The drawer test is static, and the one installed below captures a local by reference, so it
    // has to go when the test ends, also after an early exit.
    ~DrawerTestGuard() { HxLegendItemPainter::SetTransparentDrawerTest(nullptr); }
};
} // namespace

TEST(HxLegendItemPainter, ButtonsOnlyWhenTheLegendHasASelection)
{
    const HxLegendItemPainter painter(TextHeight);
    EXPECT_EQ(painter.GetItemHeight(), ItemHeight);
    for (int selected : {-1, 0, 2})
    {
        const HxMapLegend legend = MakeLegend({"a", "b", "c"}, selected);
        for (int i = 0; i < 3; ++i)
        {
            HxDrawingSurface surface(200, ItemHeight);
            HxCanvas canvas(surface);
            const HxLegendItemPainter::Button button =
                painter.DrawItem(canvas, surface.GetPixelRect(), legend, i, 0.0f);
            if (selected < 0)
            {
                EXPECT_EQ(button.rect.Width(), 0) << i;
            }
            else
            {
                EXPECT_EQ(button.rect, (HxPixelRect{4, 4, 4 + TextHeight, 4 + TextHeight})) << i;
                EXPECT_EQ(button.checked, i == selected) << i;
            }
            surface.BeginPixelAccess();
            // The swatch's class colour sits after the buttons, when there are any.
            const int swatchLeft = selected < 0 ? 4 : 4 + TextHeight + 5;
            // Sampled at y 12 and at x 12 without buttons or x 33 with them: the button's 16
            // pixels and a gap of 5 move the swatch from 4 to 25.
            EXPECT_EQ(surface.GetColour(swatchLeft + TextHeight / 2, 4 + TextHeight / 2), 0x000000FFu);
            EXPECT_EQ(surface.GetColour(swatchLeft, 4 + TextHeight / 2), 0u) << "outline";
        }
    }
    // Nothing for an index outside the legend.
    const HxMapLegend legend = MakeLegend({"a"}, 0);
    HxDrawingSurface surface(200, ItemHeight);
    {
        HxCanvas canvas(surface);
        EXPECT_EQ(painter.DrawItem(canvas, surface.GetPixelRect(), legend, 1, 0.0f).rect.Width(), 0);
        EXPECT_EQ(painter.DrawItem(canvas, surface.GetPixelRect(), legend, -1, 0.0f).rect.Width(), 0);
    }
    surface.BeginPixelAccess();
    for (int x = 0; x < 200; ++x)
        ASSERT_EQ(surface.GetColour(x, ItemHeight / 2), 0x00FFFFFFu) << x;
}

TEST(HxLegendItemPainter, LabelsBetweenUnderscoresAreUnderlinedWithoutThem)
{
    // The outer underscores are removed when something is left between them: "___" gives "_",
    // while "__" has nothing inside and stays as it is.
    const struct
    {
        std::string label;
        std::string shown;
        bool underlined;
    } cases[] = {
        {"_Total_", "Total", true}, {"__", "__", false},       {"___", "_", true},
        {"_a", "_a", false},        {"Total", "Total", false}, {"", "", false},
    };
    for (const auto& c : cases)
    {
        // Starts as the opposite of the expected value, so a call that leaves the flag unset
        // fails.
        bool underlined = !c.underlined;
        EXPECT_EQ(HxLegendItemPainter::ShownLabel(c.label, underlined), c.shown) << c.label;
        EXPECT_EQ(underlined, c.underlined) << c.label;
    }

    // Drawn: "_Total_" looks like "Total" with a line under it.
    const HxLegendItemPainter painter(TextHeight);
    auto draw = [&](const std::string& label, std::vector<int>& darkPerRow)
    {
        HxDrawingSurface surface(200, ItemHeight);
        {
            HxCanvas canvas(surface);
            painter.DrawItem(canvas, surface.GetPixelRect(), MakeLegend({label}, -1), 0, 0.0f);
        }
        surface.BeginPixelAccess();
        darkPerRow.assign(ItemHeight, 0);
        // There is no button at selection -1, so the text area starts at 25, which keeps the
        // swatch and its outline out of the counts.
        const int textLeft = 4 + TextHeight + 5;
        for (int y = 0; y < ItemHeight; ++y)
            for (int x = textLeft; x < 200; ++x)
                darkPerRow[y] += IsDark(surface.GetColour(x, y)) ? 1 : 0;
    };
    std::vector<int> underlined;
    std::vector<int> plain;
    draw("_Total_", underlined);
    draw("Total", plain);
    int extraRows = 0;
    for (int y = 0; y < ItemHeight; ++y)
    {
        EXPECT_GE(underlined[y], plain[y]) << y;
        // An underline adds dark pixels across the whole word, so a row must gain more than 10 to
        // count as one.
        if (underlined[y] > plain[y] + 10)
            ++extraRows;
    }
    EXPECT_GE(extraRows, 1) << "an underline as wide as the word";
}

TEST(HxLegendItemPainter, WidthClassesDrawALineCutToTheSwatch)
{
    const HxLegendItemPainter painter(TextHeight);
    // The swatch has 16 - 2 = 14 rows inside its outline, which caps the width of 40. Of 0x0304
    // just the low byte counts, giving 4, and 0 draws no line.
    const struct
    {
        uint32_t width;
        int expected;
    } cases[] = {{40, TextHeight - 2}, {0x0304, 4}, {1, 1}, {0, 0}};
    for (const auto& c : cases)
    {
        HxMapLegend legend = MakeLegend({"w"}, -1);
        // Value type 1 makes the painter read the item colour as a line width.
        legend.SetLegendValueType(1);
        legend.SetItemColor(0, c.width);
        HxDrawingSurface surface(200, ItemHeight);
        {
            HxCanvas canvas(surface);
            painter.DrawItem(canvas, surface.GetPixelRect(), legend, 0, 0.0f);
        }
        surface.BeginPixelAccess();
        // A column through the swatch's inside: the outline's two rows and the line.
        int dark = 0;
        // Rows 5 to 18 lie between the outline rows at 4 and 19, so a line that fills the swatch
        // counts 14.
        for (int y = 5; y < 4 + TextHeight - 1; ++y)
            dark += IsDark(surface.GetColour(4 + TextHeight / 2, y)) ? 1 : 0;
        EXPECT_EQ(dark, c.expected) << c.width;
    }
}

TEST(HxLegendItemPainter, PictureOfTheWholeLegend)
{
    const HxLegendItemPainter painter(TextHeight);
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i)
        names.push_back(i == 6 ? "the widest label of all" : "class " + std::to_string(i));
    // One pixel is enough, as this surface serves to measure text and is not drawn on.
    HxDrawingSurface measureSurface(1, 1);
    HxCanvas measure(measureSurface);
    measure.SetFont(HxLegendLabelFont);
    const int widest = measure.GetTextExtent("the widest label of all").x;

    const HxMapLegend withButtons = MakeLegend(names, 3);
    const HxPixelPoint size = painter.GetPictureSize(measure, withButtons);
    EXPECT_EQ(size.y, 10 * ItemHeight);
    // Besides the text, the width takes three row heights with buttons, 72 pixels, and two
    // without, 48.
    EXPECT_EQ(size.x, widest + 3 * ItemHeight);
    EXPECT_EQ(painter.GetPictureSize(measure, MakeLegend(names, -1)).x, widest + 2 * ItemHeight);
    EXPECT_EQ(painter.GetPictureSize(measure, HxMapLegend()).y, 0) << "no classes, no picture";

    HxDrawingSurface picture(size.x, size.y);
    const std::vector<HxLegendItemPainter::Button> buttons = painter.DrawPicture(picture, withButtons, 0.0f);
    ASSERT_EQ(buttons.size(), 10u);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(buttons[i].rect.top, i * ItemHeight + 4);
        EXPECT_EQ(buttons[i].checked, i == 3);
    }
}

TEST(HxColorUtilities, ApplyTransparencyBlendsTowardsWhite)
{
    // Channels move towards 255 by the fraction t and are cut, not rounded: 0 at 0.5 is 127.5 and
    // becomes 0x7F, 0 at 0.25 is 63.75 and becomes 0x3F. A t of 2 acts like 1.
    const struct
    {
        uint32_t colour;
        float t;
        uint32_t expected;
    } cases[] = {
        {0x00102030u, 0.0f, 0x00102030u},  {0x00102030u, 1.0f, 0x00FFFFFFu}, {0x000000FFu, 0.5f, 0x007F7FFFu},
        {0x00000000u, 0.25f, 0x003F3F3Fu}, {0x00FFFFFFu, 0.7f, 0x00FFFFFFu}, {0x00123456u, 2.0f, 0x00FFFFFFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HxColorUtilities::ApplyTransparency(c.colour, c.t), c.expected)
            << std::hex << c.colour << " " << c.t;
}

TEST(HxLegendItemPainter, GridLayersWithTheTransparentDrawerBlendTheirSwatches)
{
    DrawerTestGuard guard;
    GridLikeLayer grid;
    HxTestLayer other;
    grid.SetSetting("transparancy", "0.5");
    other.SetSetting("transparancy", "0.5");
    EXPECT_EQ(HxLegendItemPainter::SwatchTransparency(&grid), 0.0f) << "no drawer known yet";

    bool transparentDrawer = true;
    HxLegendItemPainter::SetTransparentDrawerTest([&](const HxLayer&) { return transparentDrawer; });
    EXPECT_EQ(HxLegendItemPainter::SwatchTransparency(&grid), 0.5f);
    EXPECT_EQ(HxLegendItemPainter::SwatchTransparency(&other), 0.0f) << "not a grid layer";
    EXPECT_EQ(HxLegendItemPainter::SwatchTransparency(nullptr), 0.0f);
    // The whole text has to be a number: the trailing letter makes "0.5x" count as 0, not as 0.5.
    for (const char* text : {"x", "", "0.5x"})
    {
        grid.SetSetting("transparancy", text);
        EXPECT_EQ(HxLegendItemPainter::SwatchTransparency(&grid), 0.0f) << text;
    }
    grid.SetSetting("transparancy", "0.5");
    // The installed lambda reads this variable by reference, so changing it is enough. The setting
    // is back at 0.5, which leaves the drawer as the cause of the 0.
    transparentDrawer = false;
    EXPECT_EQ(HxLegendItemPainter::SwatchTransparency(&grid), 0.0f) << "an opaque drawer";

    // The blended colour is what the swatch shows.
    const HxLegendItemPainter painter(TextHeight);
    HxDrawingSurface surface(200, ItemHeight);
    {
        HxCanvas canvas(surface);
        painter.DrawItem(canvas, surface.GetPixelRect(), MakeLegend({"a"}, -1), 0, 0.5f);
    }
    surface.BeginPixelAccess();
    EXPECT_EQ(surface.GetColour(4 + TextHeight / 2, 4 + TextHeight / 2), 0x007F7FFFu);
}

} // namespace HxLegendItemPainterTests
