/*
 * Draws on in-memory surfaces through HxCanvas and then reads single pixels back to check shapes,
 * pens, clipping, text, icons and stretching. Most tests keep the canvas in an inner scope, so it
 * is gone before BeginPixelAccess and the reads that follow. Surfaces start out white, so a pixel
 * that is not white was drawn. Two layouts of a colour meet here: colours with red in the lowest
 * byte, and stored pixels with blue there, converted by HxColourToPixel and HxPixelToColour.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"

#include "LandweaveLib/HxResourceManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace HxCanvasTests
{
namespace
{
// Colours, not pixels: the lowest byte is red, then green, then blue, with the top byte zero.
// GetColour returns this layout, so its results compare directly with these constants.
constexpr uint32_t White = 0x00FFFFFF;
constexpr uint32_t Red = 0x000000FF;
constexpr uint32_t Green = 0x0000FF00;
constexpr uint32_t Blue = 0x00FF0000;
constexpr uint32_t Black = 0x00000000;
// Three different channel values, so that swapping any two of them gives another colour and is
// noticed.
constexpr uint32_t Odd = 0x00405080; // red 0x80, green 0x50, blue 0x40

// One expected colour at one position of the surface, in the layout of the constants above and not
// in that of stored pixels.
struct Probe
{
    int x;
    int y;
    uint32_t colour;
};

// A drawing step and the places to look at afterwards. It runs on a new white surface of 40 by 40,
// so the probes must lie between 0 and 39.
struct PrimitiveCase
{
    const char* name;
    std::function<void(HxCanvas&)> draw;
    std::vector<Probe> probes;
};

// Every colour of the surface that differs from white.
int CountNonWhite(const HxDrawingSurface& surface)
{
    // A comparison adds 0 or 1, so a result of 0 means that nothing was drawn anywhere.
    int count = 0;
    for (int y = 0; y < surface.GetHeight(); ++y)
        for (int x = 0; x < surface.GetWidth(); ++x)
            count += surface.GetColour(x, y) != White;
    return count;
}
} // namespace

TEST(HxDrawingSurface, StartsWhiteAndConvertsColoursBothWays)
{
    HxDrawingSurface surface(7, 5, HxWorldRect(0, 10, 20, 0));
    EXPECT_EQ(7, surface.GetWidth());
    EXPECT_EQ(5, surface.GetHeight());
    EXPECT_EQ(HxWorldRect(0, 10, 20, 0), surface.GetWorldRect());
    EXPECT_EQ(0, CountNonWhite(surface));

    // Red and blue trade places and green stays: 0x000000FF becomes 0x00FF0000.
    EXPECT_EQ(0x00FF0000u, HxColourToPixel(Red));
    EXPECT_EQ(0x000000FFu, HxColourToPixel(Blue));
    EXPECT_EQ(0x00805040u, HxColourToPixel(Odd));
    EXPECT_EQ(0x00805040u, HxColourToPixel(0xAB405080u)) << "the byte above the colour is dropped";
    EXPECT_EQ(Odd, HxPixelToColour(HxColourToPixel(Odd)));

    surface.Fill(Odd);
    EXPECT_EQ(Odd, surface.GetColour(6, 4));
    EXPECT_EQ(0x00805040u, surface.GetPixel(0, 0));
    surface.BeginPixelAccess();
    // Row(y)[x] holds stored pixels, so the colour has to be converted first. The write goes to x
    // 3, y 2, read back just below.
    surface.Row(2)[3] = HxColourToPixel(Green);
    surface.EndPixelAccess();
    EXPECT_EQ(Green, surface.GetColour(3, 2));

    // A negative size is taken as 0 and gives an empty surface.
    HxDrawingSurface empty(-3, 0);
    EXPECT_EQ(0, empty.GetWidth());
    EXPECT_EQ(0, empty.GetHeight());
}

TEST(HxCanvas, DrawsEachPrimitiveInsideItsShapeAndNothingOutside)
{
    // Rectangles leave out their right and bottom edges: {10, 10, 30, 30} covers 10 to 29 both
    // ways, hence coloured probes at 29 and white ones at 30. For each shape some probes lie just
    // outside, to catch drawing that spills by a pixel.
    const std::vector<PrimitiveCase> cases = {
        {"FillRect",
         [](HxCanvas& c) {
             c.FillRect(HxPixelRect{10, 10, 30, 30}, Odd);
         },
         {{10, 10, Odd}, {29, 29, Odd}, {20, 20, Odd}, {30, 30, White}, {9, 20, White}, {20, 30, White}}},
        {"FrameRect",
         [](HxCanvas& c) {
             c.FrameRect(HxPixelRect{10, 10, 30, 30}, Red);
         },
         {{10, 20, Red},
          {29, 20, Red},
          {20, 10, Red},
          {20, 29, Red},
          {20, 20, White},
          {30, 20, White},
          {11, 20, White}}},
        {"Rectangle with pen and brush",
         [](HxCanvas& c)
         {
             c.SetPen(HxPenSolid, 1, Black);
             c.SetBrush(Blue);
             c.Rectangle(HxPixelRect{10, 10, 30, 30});
         },
         {{10, 20, Black},
          {29, 20, Black},
          {20, 29, Black},
          {20, 20, Blue},
          {11, 11, Blue},
          {30, 20, White},
          {9, 9, White}}},
        {"Rectangle without brush",
         [](HxCanvas& c)
         {
             c.SetPen(HxPenSolid, 1, Red);
             c.SetNullBrush();
             c.Rectangle(HxPixelRect{10, 10, 30, 30});
         },
         {{10, 20, Red}, {20, 20, White}}},
        {"Ellipse",
         [](HxCanvas& c)
         {
             // Without a pen only the fill shows. Pixel (11, 11) is inside the rectangle but about
             // 12 from its centre, beyond the radius of 10, and so stays white.
             c.SetPen(HxPenNull, 1, Black);
             c.SetBrush(Green);
             c.Ellipse(HxPixelRect{10, 10, 30, 30});
         },
         {{20, 20, Green},
          {11, 20, Green},
          {20, 28, Green},
          {11, 11, White},
          {28, 28, White},
          {5, 20, White},
          {30, 20, White}}},
        {"Ellipse frame stays inside its rectangle",
         [](HxCanvas& c)
         {
             // An outline centred on the ellipse's edge would spill into columns 9 and 30. The
             // probes require it to lie in columns 10 and 29 instead.
             c.SetPen(HxPenSolid, 1, Red);
             c.SetNullBrush();
             c.Ellipse(HxPixelRect{10, 10, 30, 30});
         },
         {{10, 20, Red}, {20, 10, Red}, {29, 20, Red}, {20, 20, White}, {9, 20, White}, {30, 20, White}}},
        {"Polyline of width 1",
         [](HxCanvas& c)
         {
             c.SetPen(HxPenSolid, 1, Red);
             c.Polyline({{5, 20}, {35, 20}, {35, 5}});
         },
         {{20, 20, Red}, {6, 20, Red}, {35, 10, Red}, {20, 19, White}, {20, 21, White}, {34, 10, White}}},
        {"Pen width 0 draws as 1",
         [](HxCanvas& c)
         {
             c.SetPen(HxPenSolid, 0, Red);
             c.Polyline({{5, 20}, {35, 20}});
         },
         {{20, 20, Red}, {20, 19, White}, {20, 21, White}}},
        {"Polyline of width 3",
         [](HxCanvas& c)
         {
             // The width spreads evenly around the line: rows 19, 20 and 21 are drawn, 18 and 22
             // are not.
             c.SetPen(HxPenSolid, 3, Blue);
             c.Polyline({{5, 20}, {35, 20}});
         },
         {{20, 19, Blue}, {20, 20, Blue}, {20, 21, Blue}, {20, 18, White}, {20, 22, White}}},
        {"MoveTo and LineTo",
         [](HxCanvas& c)
         {
             c.SetPen(HxPenInsideFrame, 1, Green);
             c.MoveTo(20, 2);
             c.LineTo(20, 38);
         },
         {{20, 10, Green}, {20, 30, Green}, {19, 10, White}, {21, 10, White}}},
        {"PolyPolygon fills by the even-odd rule",
         [](HxCanvas& c)
         {
             // Both rings run in the same direction, so a winding rule would fill the inner square
             // too. Under the even-odd rule (20, 20) lies inside two rings and stays white.
             c.SetPen(HxPenNull, 1, Black);
             c.SetBrush(Odd);
             c.PolyPolygon({{{5, 5}, {35, 5}, {35, 35}, {5, 35}}, {{15, 15}, {25, 15}, {25, 25}, {15, 25}}});
         },
         {{10, 10, Odd},
          {30, 30, Odd},
          {20, 10, Odd},
          {20, 20, White},
          {17, 22, White},
          {2, 2, White},
          {37, 37, White}}},
        {"Polygon with pen and brush",
         [](HxCanvas& c)
         {
             // The outline closes itself from the last point to the first. (10, 30) lies on the
             // far side of that diagonal.
             c.SetPen(HxPenSolid, 1, Black);
             c.SetBrush(Red);
             c.Polygon({{5, 5}, {35, 5}, {35, 35}});
         },
         {{30, 10, Red}, {20, 5, Black}, {35, 20, Black}, {10, 30, White}}},
        {"SetPixel", [](HxCanvas& c) { c.SetPixel(3, 4, Odd); }, {{3, 4, Odd}, {4, 4, White}, {3, 3, White}}},
        {"Clip rectangle",
         [](HxCanvas& c)
         {
             // The clip cuts the fill off at x 20, so 19 is red and 20 white. The last pixel lies
             // outside the clip and shows that ResetClip lifted it.
             c.SetClipRect(HxPixelRect{0, 0, 20, 40});
             c.FillRect(HxPixelRect{10, 10, 30, 30}, Red);
             c.ResetClip();
             c.SetPixel(35, 35, Blue);
         },
         {{15, 15, Red}, {19, 29, Red}, {20, 15, White}, {25, 25, White}, {35, 35, Blue}}},
    };
    for (const PrimitiveCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        HxDrawingSurface surface(40, 40);
        {
            // The canvas lives only for the drawing; its scope ends before the pixels are read.
            HxCanvas canvas(surface);
            test.draw(canvas);
        }
        surface.BeginPixelAccess();
        for (const Probe& probe : test.probes)
            EXPECT_EQ(probe.colour, surface.GetColour(probe.x, probe.y))
                << "at " << probe.x << ", " << probe.y;
    }
}

TEST(HxCanvas, NullPenDrawsNothingAndStyledPensLeaveGaps)
{
    // Walks the pen styles as consecutive integers, so a style placed between these two is tested
    // as well, as one that must leave gaps.
    for (int style = HxPenSolid; style <= HxPenInsideFrame; ++style)
    {
        SCOPED_TRACE(style);
        HxDrawingSurface surface(120, 10);
        {
            HxCanvas canvas(surface);
            canvas.SetPen(style, 1, Red);
            canvas.SetNullBrush();
            // Runs to x 120, one past the last column, so that all 120 pixels of the row count for
            // an unbroken pen.
            canvas.Polyline({{0, 5}, {120, 5}});
            // The sides of this rectangle and of the ellipse also cross row 5 and add a few red
            // pixels to the count there. The limits for the styled pens are wide enough for that.
            canvas.Rectangle(HxPixelRect{2, 1, 50, 9});
            canvas.Ellipse(HxPixelRect{60, 1, 100, 9});
        }
        surface.BeginPixelAccess();
        int onLine = 0;
        for (int x = 0; x < 120; ++x)
            onLine += surface.GetColour(x, 5) == Red;
        if (style == HxPenNull)
            EXPECT_EQ(0, CountNonWhite(surface));
        else if (style == HxPenSolid || style == HxPenInsideFrame)
            EXPECT_EQ(120, onLine);
        else
            EXPECT_TRUE(onLine > 20 && onLine < 110) << onLine << " of 120 pixels drawn";
    }
}

TEST(HxCanvas, TextMeasuresTheSameEverywhereAndDrawsInsideItsExtent)
{
    HxDrawingSurface surface(200, 40);
    HxPixelPoint extent;
    {
        HxCanvas canvas(surface);
        // The limits here are loose and only rule out nonsense; exact sizes are pinned in a test
        // of their own.
        extent = canvas.GetTextExtent("Landweave map");
        EXPECT_GT(extent.x, 40);
        EXPECT_GT(extent.y, 6);
        EXPECT_LT(extent.y, 30);
        EXPECT_EQ(extent, canvas.GetTextExtent("Landweave map"));
        EXPECT_LT(canvas.GetTextExtent("Landweave").x, extent.x);
        EXPECT_EQ(0, canvas.GetTextExtent("").x);
        canvas.SetTextColour(Blue);
        canvas.TextOut(10, 5, "Landweave map");
        // Set after the text is drawn, so it affects only the measurement on the next line. The
        // extent kept for the pixel check belongs to the default font.
        canvas.SetFont("Sans 16");
        EXPECT_GT(canvas.GetTextExtent("Landweave map").y, extent.y);
    }
    {
        // Another canvas over another surface measures alike.
        HxDrawingSurface other(10, 10);
        // This canvas sets no font, so it measures with the default one. Its surface is far
        // smaller than the text, which must not change the result.
        HxCanvas canvas(other);
        EXPECT_EQ(extent, canvas.GetTextExtent("Landweave map"));
    }
    surface.BeginPixelAccess();
    int inside = 0;
    for (int y = 0; y < surface.GetHeight(); ++y)
        for (int x = 0; x < surface.GetWidth(); ++x)
        {
            const uint32_t colour = surface.GetColour(x, y);
            if (colour == White)
                continue;
            // Smoothed edges would mix blue with white, so anything but pure blue is an error.
            EXPECT_EQ(Blue, colour) << "no antialiased pixels";
            const bool within = x >= 10 && x < 10 + extent.x && y >= 5 && y < 5 + extent.y;
            EXPECT_TRUE(within) << x << ", " << y;
            inside += within;
        }
    // The loop above would also pass on a blank surface, so a minimum of drawn pixels is required.
    EXPECT_GT(inside, 30);
}

// Bytes of no UTF-8 sequence (a name in Latin-1) are drawn and measured as their values, as the
// windows show them; the text renderer would otherwise draw replacement characters or nothing.
TEST(HxCanvas, TextThatIsNoUtf8IsDrawnAndMeasuredWithItsOtherBytesAsValues)
{
    // Each pair holds raw bytes and the text that must look the same. In the second, 0x9b cannot
    // start a character, and 0xe4 0xb8 begins a sequence of three bytes that breaks off; each such
    // byte becomes four visible characters, while the plain ones stay.
    const std::pair<std::string, std::string> cases[] = {
        {"caf\xe9.asc", "caf\\xe9.asc"},
        {"\x9b[2J cut \xe4\xb8", "\\x9b[2J cut \\xe4\\xb8"},
    };
    for (const auto& [text, shown] : cases)
    {
        // Draws a text on a new surface and returns all its pixels row by row, with the measured
        // size in the second argument. Comparing two results compares whole images.
        const auto draw = [](const std::string& drawn, HxPixelPoint& extent)
        {
            HxDrawingSurface surface(200, 30);
            {
                HxCanvas canvas(surface);
                extent = canvas.GetTextExtent(drawn);
                canvas.TextOut(2, 2, drawn);
            }
            surface.BeginPixelAccess();
            std::vector<uint32_t> pixels;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 200; ++x)
                    pixels.push_back(surface.GetColour(x, y));
            return pixels;
        };
        HxPixelPoint textExtent, shownExtent;
        const std::vector<uint32_t> drawn = draw(text, textExtent);
        EXPECT_EQ(draw(shown, shownExtent), drawn) << shown;
        EXPECT_EQ(shownExtent, textExtent) << shown;
    }
}

TEST(HxCanvas, TextExtentsOfTheDefaultFontArePinned)
{
    // DejaVu Sans at 8 points and 96 dots per inch, the fonts that the test machines install.
    HxDrawingSurface surface(10, 10);
    HxCanvas canvas(surface);
    // The other tests allow a range or compare two measurements, so a shift in font or resolution
    // would slip past them. These exact numbers catch it.
    const HxPixelPoint extent = canvas.GetTextExtent("Landweave map");
    EXPECT_EQ(90, extent.x);
    EXPECT_EQ(13, extent.y);
}

TEST(HxCanvas, OpaqueTextFillsItsExtent)
{
    HxDrawingSurface surface(100, 30);
    HxPixelPoint extent;
    {
        HxCanvas canvas(surface);
        canvas.SetTextBackground(true, Green);
        // The background covers the text's box from (5, 5), including its last pixel at 5 plus the
        // extent minus 1. The column after that must still be white.
        canvas.TextOut(5, 5, "ii");
        extent = canvas.GetTextExtent("ii");
    }
    surface.BeginPixelAccess();
    EXPECT_EQ(Green, surface.GetColour(5, 5));
    EXPECT_EQ(Green, surface.GetColour(5 + extent.x - 1, 5 + extent.y - 1));
    EXPECT_EQ(White, surface.GetColour(5 + extent.x, 5));
}

TEST(HxCanvas, DrawsIconsByTheirAlphaAndStretchesByNearestNeighbour)
{
    // Listed row by row: red and transparent on top, blue and green below. They use the layout of
    // stored pixels, so 0xFFFF0000 reads back as Red, which is 0x000000FF.
    const uint32_t pixels[] = {0xFFFF0000u, 0x00000000u, 0xFF0000FFu, 0xFF00FF00u}; // 0xAARRGGBB
    const HxImageResource icon{2, 2, pixels};
    HxDrawingSurface source(2, 2);
    {
        HxCanvas canvas(source);
        canvas.DrawIcon(0, 0, icon);
    }
    source.BeginPixelAccess();
    EXPECT_EQ(Red, source.GetColour(0, 0));
    EXPECT_EQ(White, source.GetColour(1, 0)) << "a transparent pixel leaves the surface";
    EXPECT_EQ(Blue, source.GetColour(0, 1));
    EXPECT_EQ(Green, source.GetColour(1, 1));

    HxDrawingSurface target(30, 30);
    {
        HxCanvas canvas(target);
        // Two pixels spread over 20 make blocks of 10: source column 0 fills 5 to 14 and column 1
        // fills 15 to 24, and likewise down the rows.
        canvas.StretchBlit(HxPixelRect{5, 5, 25, 25}, source, HxPixelRect{0, 0, 2, 2});
    }
    target.BeginPixelAccess();
    // Placed on both sides of the seam between 14 and 15, where blending would show a mixed
    // colour, and just outside the target at 4 and 25.
    const Probe probes[] = {{5, 5, Red},    {14, 14, Red},   {15, 5, White},  {24, 14, White},
                            {5, 15, Blue},  {14, 24, Blue},  {15, 15, Green}, {24, 24, Green},
                            {4, 10, White}, {25, 10, White}, {10, 25, White}};
    for (const Probe& probe : probes)
        EXPECT_EQ(probe.colour, target.GetColour(probe.x, probe.y)) << probe.x << ", " << probe.y;
}

} // namespace HxCanvasTests
