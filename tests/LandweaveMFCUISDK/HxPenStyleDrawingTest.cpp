/*
 * Draws single pen-style items into a small surface and checks the result pixel by pixel. The
 * background is first filled with a colour that is neither black nor white, so a pixel the item
 * leaves unpainted is noticed. The canvas lives in an inner block and is gone before pixel access
 * begins.
 */
#include "LandweaveMFCUISDK/HxComboBoxes.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"

#include <gtest/gtest.h>

#include <set>

namespace HxPenStyleDrawingTests
{
TEST(HxPenStyleComboBox, ADashedItemIsATwoPixelBlackLineWithGapsBetweenTheMargins)
{
    const HxPixelRect item{0, 0, 60, 17};
    // The item has rows 0 to 16, so row 8 is its centre.
    const int middle = 8;
    HxDrawingSurface surface(60, 17);
    {
        HxCanvas canvas(surface);
        canvas.FillRect(item, 0x00FF0000u);
        DrawPenStyleItem(canvas, item, HxPenDash);
    }
    surface.BeginPixelAccess();
    std::set<int> rows;
    int black = 0, white = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 60; ++x)
        {
            const uint32_t colour = surface.GetColour(x, y);
            ASSERT_TRUE(colour == 0 || colour == 0x00FFFFFFu) << x << ", " << y << ": " << std::hex << colour;
            if (colour != 0)
                continue;
            rows.insert(y);
            EXPECT_GE(x, 4) << "left margin";
            EXPECT_LE(x, 56) << "right margin";
            if (y == middle)
                ++black;
        }
    // One of the two rows must be row 8; the other may lie on either side.
    EXPECT_EQ(2u, rows.size()) << "two pixels wide";
    EXPECT_TRUE(rows.count(middle) == 1);
    // Counts only between the margins, whose white would otherwise pass for gaps.
    for (int x = 4; x < 56; ++x)
        if (surface.GetColour(x, middle) != 0)
            ++white;
    EXPECT_GT(black, 10);
    EXPECT_GT(white, 4) << "a dashed line has gaps";
}

TEST(HxPenStyleComboBox, AnItemWithoutStyleIsWhiteOnly)
{
    // Negative styles stand for no style; both have to cover the red background completely with
    // white.
    for (long style : {-1L, -5L})
    {
        HxDrawingSurface surface(30, 12);
        {
            HxCanvas canvas(surface);
            canvas.FillRect(surface.GetPixelRect(), 0x000000FFu);
            DrawPenStyleItem(canvas, surface.GetPixelRect(), style);
        }
        surface.BeginPixelAccess();
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ(0x00FFFFFFu, surface.GetColour(x, y)) << x << ", " << y;
    }
}

} // namespace HxPenStyleDrawingTests
