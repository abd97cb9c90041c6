// The simulation clock's face: its text follows the process-wide time format, the image and the
// text sit where the control's height puts them, and the library carries the clock's image.

#include "LandweaveMFCUISDK/HxSimulationClock.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"

#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveLib/HxTimeUtil.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace HxSimulationClockTests
{
namespace
{
using namespace LandweaveLib::TimeUtil;
using boost::posix_time::ptime;
using boost::posix_time::time_from_string;

// Both colours have equal red, green and blue bytes, so the pixel comparisons hold whichever
// channel order the surface reports.
constexpr uint32_t Background = 0x00C0C0C0;
constexpr uint32_t TextColour = 0x00000000;

/// Puts the process-wide time format back when the test ends.
class TimeFormatGuard
{
public:
    // The format is read at construction, so a test has to declare the guard before its first
    // SetTimeFormat.
    TimeFormatGuard() : m_Saved(GetTimeFormat()) {}
    // Being a destructor, this also runs when an ASSERT leaves the test early, so a failure does
    // not carry its format into the next test.
    ~TimeFormatGuard() { SetTimeFormat(m_Saved); }

private:
    ETimeFormat m_Saved;
};

const HxImageResource* LibraryClockImage()
{
    return static_cast<const HxImageResource*>(HxFindResourceIn(
        LandweaveMFCUISDK::MFCUtils::GetLibraryModule(), HxResourceBitmap, HxSimulationClockBitmap));
}
} // namespace

TEST(HxSimulationClockFace, ShowsTheTimeInTheProcessWideFormat)
{
    TimeFormatGuard guard;
    HxSimulationClockFace face;
    EXPECT_TRUE(face.GetTime().is_not_a_date_time());
    EXPECT_EQ(face.GetText(), "not-a-date-time");

    const ptime time = time_from_string("2010-01-01 12:30:00");
    const std::pair<ETimeFormat, const char*> cases[] = {
        {TimeFormatYear, "2010"},
        {TimeFormatDate, "2010-Jan-01"},
        {TimeFormatDateTime, "2010-Jan-01 12:30:00"},
    };
    // The format is set before the time, so every round formats the same time afresh. Whether a
    // format change alone alters the text is not tested.
    for (const auto& [format, text] : cases)
    {
        SetTimeFormat(format);
        face.SetTime(time);
        EXPECT_EQ(face.GetTime(), time);
        EXPECT_EQ(face.GetText(), text) << format;
    }
    // A default-constructed ptime is not-a-date-time, so setting it brings back the text the face
    // started with, whatever format the loop left behind.
    face.SetTime(ptime());
    EXPECT_EQ(face.GetText(), "not-a-date-time");
}

TEST(HxSimulationClockFace, PlacesTheImageAndTheTextByTheHeight)
{
    // The offset is half of what the height leaves beside a 16 pixel image, and the text starts
    // after the image with that offset on both sides. Height 24 gives (24 - 16) / 2 = 4 and 4 + 16
    // + 4 = 24; height 23 gives 3 with the half dropped, hence 22.
    struct Case
    {
        int height;
        int imageOffset;
        int textLeft;
    };
    // Below 16 pixels the offset turns negative and the text moves left with it.
    const Case cases[] = {{23, 3, 22}, {24, 4, 24}, {16, 0, 16}, {10, -3, 10}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(HxSimulationClockFace::ImageOrigin(c.height).x, c.imageOffset) << c.height;
        EXPECT_EQ(HxSimulationClockFace::ImageOrigin(c.height).y, c.imageOffset) << c.height;
        const HxPixelRect text = HxSimulationClockFace::TextRect(120, c.height);
        EXPECT_EQ(text.left, c.textLeft) << c.height;
        EXPECT_EQ(text.top, 0);
        EXPECT_EQ(text.right, 120);
        EXPECT_EQ(text.bottom, c.height);
    }
}

TEST(HxSimulationClockFace, TheLibraryCarriesASixteenPixelImageWithAlpha)
{
    const HxImageResource* image = LibraryClockImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 16u);
    EXPECT_EQ(image->height, 16u);
    EXPECT_EQ(image->pixels[0] >> 24, 0u) << "corners are transparent";
    // Pixels lie row after row, 16 to a row, with alpha in the top byte, so this index is column 3
    // of row 8.
    EXPECT_EQ(image->pixels[8 * 16 + 3] >> 24, 255u) << "the dial is opaque";
}

TEST(HxSimulationClockFace, PaintsTheImageAndTheCentredText)
{
    TimeFormatGuard guard;
    SetTimeFormat(TimeFormatDateTime);
    constexpr int Width = 160;
    constexpr int Height = 24;
    HxSimulationClockFace face;
    face.SetImage(LibraryClockImage());
    face.SetTime(time_from_string("2005-06-01 00:00:00"));

    HxDrawingSurface surface(Width, Height);
    {
        // The inner scope ends the canvas before the surface's pixels are read below.
        HxCanvas canvas(surface);
        face.Paint(canvas, Width, Height, Background, TextColour);
    }
    surface.BeginPixelAccess();

    // The image at (4, 4): transparent corners show the background, the dial's rim does not.
    EXPECT_EQ(surface.GetColour(4, 4), Background);
    // Column 1, row 8 of the image, shifted by its origin at (4, 4).
    EXPECT_NE(surface.GetColour(4 + 1, 4 + 8), Background);
    EXPECT_EQ(surface.GetColour(0, 0), Background);
    EXPECT_EQ(surface.GetColour(Width - 1, Height - 1), Background);

    // The text is drawn only right of the image's place, centred there.
    const int textLeft = HxSimulationClockFace::TextRect(Width, Height).left;
    // The bounds start crossed, so if no pixel differs from the background, first stays 160 and
    // last -1, and the ASSERT_LE below reports it.
    int first = Width;
    int last = -1;
    int top = Height;
    int bottom = -1;
    for (int y = 0; y < Height; ++y)
        for (int x = textLeft; x < Width; ++x)
            if (surface.GetColour(x, y) != Background)
            {
                first = std::min(first, x);
                last = std::max(last, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_LE(first, last) << "no text was drawn";
    EXPECT_GT(last - first, 60) << "the whole date and time is on one line";
    // Compares the gap left of the text with the gap right of it. Glyphs do not fill their cells
    // evenly, hence the tolerance of 6 pixels here and 4 vertically.
    EXPECT_NEAR(first - textLeft, Width - 1 - last, 6);
    EXPECT_NEAR(top, Height - 1 - bottom, 4);
}

} // namespace HxSimulationClockTests
