/*
 * Checks a help button and its tool tip: mouse events show and hide the tip, its text comes from
 * an XML file or straight from the constructor, and both icon and button face are drawn into
 * bitmaps whose pixels are read back. The first test runs the whole path in a real frame; the
 * second needs no window. Both depend on the static cache flag, so the first must leave it as it
 * found it.
 */
#include "LandweaveMFCUISDK/HxHelpButton.h"

#include "HxDialogGuiSupport.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

namespace HxHelpButtonGuiTests
{
using LandweaveDialogTest::ScreenshotSettled;
using LandweaveDialogTest::Settle;
using LandweaveMFCUISDK::Controls::HxHelpButton;
using LandweaveMFCUISDK::Controls::HxToolTipWithIcon;

namespace
{
// Handlers run before this returns, so callers can check the tip straight away. The default point
// is the middle of the 16 x 16 button.
void Send(wxWindow& window, wxEventType type, const wxPoint& point = wxPoint(8, 8))
{
    wxMouseEvent event(type);
    event.SetPosition(point);
    event.SetEventObject(&window);
    window.ProcessWindowEvent(event);
}
} // namespace

TEST(HxHelpButton, TheTipComesOnAMoveWithTheFilesTextAndGoesOnAPressOrLeaving)
{
    LandweaveTest::EnsureXmlPlatform();
    LandweaveTest::TempDir folder;
    const std::string file = folder.File("help.xml");
    // The line break is written as a character reference because an XML parser turns a literal
    // line break in an attribute into a space.
    LandweaveTest::WriteTextFile(file, "<help><string id=\"Area\" text=\"The area of a cell.&#10;In hectares.\"/></help>");
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Help", wxPoint(40, 40), wxSize(260, 120));
    auto* panel = new wxPanel(frame);
    panel->SetBackgroundColour(wxColour(0xE0, 0xD0, 0xB0));
    auto* button = new HxHelpButton(file, "Area");
    ASSERT_TRUE(button->Create(panel, wxID_ANY));
    frame->Show();
    Settle();
    EXPECT_EQ(wxSize(16, 16), button->GetSize());
    EXPECT_EQ(wxPoint(0, 0), button->GetPosition());

    HxToolTipWithIcon& tip = *button->GetToolTip();
    Send(*button, wxEVT_LEFT_DCLICK);
    EXPECT_FALSE(tip.IsShown()) << "a double click shows nothing";
    Send(*button, wxEVT_MOTION);
    EXPECT_TRUE(tip.IsShown());
    EXPECT_EQ("The area of a cell.\nIn hectares.", tip.GetText());
    ScreenshotSettled(tip, "help-button-tip");
    Send(*button, wxEVT_LEFT_DOWN);
    EXPECT_FALSE(tip.IsShown());
    // The file is read again at the next showing.
    LandweaveTest::WriteTextFile(file, "<help><string id=\"Area\" text=\"Changed.\"/></help>");
    // The flag is static and so applies to every button, not just this one.
    HxHelpButton::SetCacheExternalString(false);
    Send(*button, wxEVT_MOTION);
    EXPECT_EQ("Changed.", tip.GetText());
    Send(*button, wxEVT_LEAVE_WINDOW);
    EXPECT_FALSE(tip.IsShown());
    // Put back for the other test, which expects the flag to be true and may run in the same
    // process.
    HxHelpButton::SetCacheExternalString(true);

    // The icon at the top left of the icon area, 32 x 32, drawn over what was there.
    wxBitmap target(40, 40, 24);
    {
        // The inner scope ends the DC, and with it the hold on the bitmap, before the bitmap is
        // converted. Clearing to black first gives untouched pixels a known value.
        wxMemoryDC dc(target);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        // The area covers 4..39 but the icon only 4..35, so column 37 lies inside the area and
        // must stay black.
        tip.OnDrawIcon(dc, wxRect(4, 4, 36, 36));
    }
    const wxImage icon = target.ConvertToImage();
    EXPECT_EQ(0, icon.GetRed(3, 20)) << "left of the area";
    EXPECT_GT(icon.GetBlue(20, 8), 150) << "the disc";
    EXPECT_EQ(0, icon.GetBlue(37, 20)) << "right of 32 pixels";

    // The button paints the parent's colour around its image.
    wxBitmap face(16, 16, 24);
    {
        wxMemoryDC dc(face);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        button->DrawFace(dc);
    }
    const wxImage painted = face.ConvertToImage();
    EXPECT_EQ(wxColour(0xE0, 0xD0, 0xB0), wxColour(painted.GetRed(0, 0), painted.GetGreen(0, 0), painted.GetBlue(0, 0)))
        << "a corner outside the disc";
    EXPECT_GT(painted.GetBlue(3, 8), 150) << "the disc";
    // The parent's blue is 0xB0 = 176 and would pass the check above by itself; its red of 224
    // would fail here, so this proves that the disc was painted.
    EXPECT_LT(painted.GetRed(3, 8), 100);
    ScreenshotSettled(*frame, "help-button");
    frame->Destroy();
    Settle();
}

TEST(HxHelpButton, ADirectTextBreaksItsLinesAndTheCacheFlagStartsTrue)
{
    EXPECT_TRUE(HxHelpButton::GetCacheExternalString());
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "abcdefghi ";
    // 20 times 10 characters make 200, which must be broken into three lines, hence two breaks.
    // The button is never created as a window, as the text alone is needed.
    HxHelpButton button(text);
    const std::string tip = button.GetTipText();
    EXPECT_EQ(2, std::count(tip.begin(), tip.end(), '\n'));
}

} // namespace HxHelpButtonGuiTests
