/*
 * Checks window, combo box and bitmap helpers against real wxWidgets objects, so the tests need a
 * running GUI. The window tests build a frame, call a helper and compare what it returns or what
 * the control then reports. Expected text widths are measured on the control at run time and so
 * hold for whatever font is in use. The bitmap tests start from tiny images of known colours,
 * convert them to the depth a helper needs and read single pixels back.
 */
#include "LandweaveMFCUISDK/MFCUtils.h"

#include "HxDialogGuiSupport.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/rawbmp.h>
#include <wx/stattext.h>

#include <memory>

namespace MFCUtilsGuiTests
{
namespace MFCUtils = LandweaveMFCUISDK::MFCUtils;

namespace
{
/// A frame whose window and client sizes are what the test says.
class SizedFrame : public wxFrame
{
public:
    SizedFrame(wxSize window, wxSize client)
        : wxFrame(nullptr, wxID_ANY, "Sized"), m_Window(window), m_Client(client)
    {
    }

protected:
    // GetSize and GetClientSize forward to these virtuals, so a helper that asks the frame sees
    // the stored sizes, whatever the window manager gives the real window.
    void DoGetSize(int* width, int* height) const override
    {
        *width = m_Window.x;
        *height = m_Window.y;
    }
    void DoGetClientSize(int* width, int* height) const override
    {
        *width = m_Client.x;
        *height = m_Client.y;
    }

private:
    wxSize m_Window;
    wxSize m_Client;
};

/// Destroys a top-level window at the end of a test.
struct DestroyLater
{
    // Top-level windows are closed with Destroy, which may put off the real deletion until pending
    // events are handled. Child windows go with their parent, so the tests own just the frame.
    void operator()(wxWindow* window) const { window->Destroy(); }
};
template <class W> using Owned = std::unique_ptr<W, DestroyLater>;

wxBitmap AlphaBitmap(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha)
{
    wxImage image(2, 2);
    image.SetRGB(wxRect(0, 0, 2, 2), red, green, blue);
    // SetAlpha needs an alpha channel to exist already, so this must come before the loop.
    image.InitAlpha();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            image.SetAlpha(x, y, alpha);
    return wxBitmap(image, 32);
}

struct Rgba
{
    int red, green, blue, alpha;
};

Rgba FirstPixel(wxBitmap& bitmap)
{
    // Looks at the stored channels directly, so premultiplied colours come out as they lie in
    // memory. The bitmap must have an alpha channel for this pixel layout. The iterator starts at
    // the top-left pixel.
    wxAlphaPixelData data(bitmap);
    wxAlphaPixelData::Iterator pixel(data);
    return {pixel.Red(), pixel.Green(), pixel.Blue(), pixel.Alpha()};
}
} // namespace

TEST(MFCUtils, WindowSizeFromClientSizeAddsTheBorderAndCaption)
{
    // A 4-pixel border on each side and a 20-pixel caption.
    Owned<SizedFrame> frame(new SizedFrame(wxSize(308, 228), wxSize(300, 200)));
    // The frame differs by 308 - 300 = 8 in width and 228 - 200 = 28 in height, so a client area
    // of 100 x 100 needs 108 x 128.
    EXPECT_EQ(wxSize(108, 128), MFCUtils::WindowSizeFromClientSize(frame.get(), wxSize(100, 100)));
    EXPECT_EQ(wxSize(8, 32), MFCUtils::WindowSizeFromClientSize(frame.get(), wxSize(0, 4)));
    EXPECT_EQ(wxSize(100, 100), MFCUtils::WindowSizeFromClientSize(nullptr, wxSize(100, 100)));
}

TEST(MFCUtils, SizeWindowToContentMeasuresTheLabelAndResizesUnlessOnlyMeasuring)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, "Content", wxPoint(30, 30), wxSize(400, 200)));
    auto* panel = new wxPanel(frame.get());
    auto* label = new wxStaticText(panel, wxID_ANY, "A label of some length", wxPoint(7, 9), wxSize(20, 10));
    const wxSize extent = label->GetTextExtent("A label of some length");

    EXPECT_EQ(extent, MFCUtils::SizeWindowToContent(*label, true));
    EXPECT_EQ(wxSize(20, 10), label->GetSize());

    EXPECT_EQ(extent, MFCUtils::SizeWindowToContent(*label));
    EXPECT_EQ(extent, label->GetSize());
    EXPECT_EQ(wxPoint(7, 9), label->GetPosition()) << "resizing does not move";
}

TEST(MFCUtils, MoveOrSizeChildShiftsAndGrowsOnlyAnExistingDirectChild)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, "Children", wxPoint(30, 30), wxSize(400, 300)));
    auto* panel = new wxPanel(frame.get(), wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
    auto* child = new wxPanel(panel, 1001, wxPoint(10, 20), wxSize(50, 40));
    auto* grandChild = new wxPanel(child, 1002, wxPoint(1, 2), wxSize(5, 6));

    // The four numbers are offsets, not a new rectangle: 10 + 5, 20 + 6, 50 + 7 and 40 - 8 give
    // 15, 26, 57 and 32.
    MFCUtils::MoveOrSizeChild(panel, 1001, 5, 6, 7, -8);
    EXPECT_EQ(wxRect(15, 26, 57, 32), child->GetRect());

    // Unknown ids, a grandchild and no parent change nothing.
    MFCUtils::MoveOrSizeChild(panel, 4711, 5, 5, 5, 5);
    MFCUtils::MoveOrSizeChild(panel, 1002, 5, 5, 5, 5);
    MFCUtils::MoveOrSizeChild(nullptr, 1001, 5, 5, 5, 5);
    EXPECT_EQ(wxRect(15, 26, 57, 32), child->GetRect());
    EXPECT_EQ(wxRect(1, 2, 5, 6), grandChild->GetRect());
}

TEST(MFCUtils, ComboBoxesFillSelectAndSizeTheirDropDown)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, "Combos", wxPoint(30, 30), wxSize(400, 300)));
    auto* panel = new wxPanel(frame.get());
    auto* choice = new wxChoice(panel, wxID_ANY);
    auto* combo =
        new wxComboBox(panel, wxID_ANY, "", wxPoint(0, 40), wxDefaultSize, 0, nullptr, wxCB_READONLY);

    for (wxControlWithItems* box :
         {static_cast<wxControlWithItems*>(choice), static_cast<wxControlWithItems*>(combo)})
    {
        SCOPED_TRACE(box == choice ? "choice" : "combo box");
        const std::string wide = "A rather wide entry of the old items";
        MFCUtils::FillComboBoxWithStrings(*box, {wide, "b"}, true);
        ASSERT_EQ(2u, box->GetCount());
        EXPECT_EQ(
            MFCUtils::DroppedWidthForTextWidths({box->GetTextExtent(wide).x, box->GetTextExtent("b").x}),
            MFCUtils::GetDroppedWidth(*box));

        EXPECT_EQ("", MFCUtils::GetComboBoxString(*box)) << "nothing selected";

        // Without clearing, the old items stay and the width comes from the new strings alone.
        const int width = MFCUtils::FillComboBoxWithStrings(*box, {"c", "\xC3\xA9t\xC3\xA9"}, false);
        // Two old items plus two new ones. The new ones are appended, so the last string sits at
        // index 3. Its bytes are UTF-8 and must be decoded as such, or the comparison with
        // FromUTF8 fails.
        ASSERT_EQ(4u, box->GetCount());
        EXPECT_EQ(wxString::FromUTF8(wide), box->GetString(0));
        EXPECT_EQ(wxString::FromUTF8("\xC3\xA9t\xC3\xA9"), box->GetString(3));
        const int newWidth = MFCUtils::DroppedWidthForTextWidths(
            {box->GetTextExtent("c").x, box->GetTextExtent(wxString::FromUTF8("\xC3\xA9t\xC3\xA9")).x});
        EXPECT_EQ(newWidth, width);
        EXPECT_EQ(newWidth, MFCUtils::GetDroppedWidth(*box));

        // Sizing to the content takes all items again.
        const int allWidth = MFCUtils::SizeDroppedWidthToContent(*box);
        // Passing the widest text alone is enough, since the other three items are narrower and
        // only the maximum counts.
        EXPECT_EQ(MFCUtils::DroppedWidthForTextWidths({box->GetTextExtent(wide).x}), allWidth);
        EXPECT_GT(allWidth, newWidth);

        box->SetSelection(3);
        EXPECT_EQ(wxString::FromUTF8("\xC3\xA9t\xC3\xA9"), MFCUtils::GetComboBoxString(*box));

        MFCUtils::FillComboBoxWithStrings(*box, {}, true);
        EXPECT_EQ(0u, box->GetCount());
        EXPECT_EQ("", MFCUtils::GetComboBoxString(*box));
    }
    // The room beside the text: two edges and a scroll bar, never less than the text.
    EXPECT_GE(MFCUtils::DroppedWidthForTextWidths({100, 40}), 100);
    // With no texts the widest counts as 0, so the result is just the fixed room. Taking the text
    // width of 100 off the first result must leave the same amount.
    EXPECT_EQ(MFCUtils::DroppedWidthForTextWidths({100, 40}) - 100, MFCUtils::DroppedWidthForTextWidths({}));
}

TEST(MFCUtils, PremultiplyingScalesColoursByAlphaAndLeavesBitmapsWithoutAlphaAlone)
{
    wxBitmap alpha = AlphaBitmap(50, 100, 200, 128);
    MFCUtils::PremultiplyBitmapAlpha(alpha);
    const Rgba premultiplied = FirstPixel(alpha);
    // 50 * 128 / 255 is about 25.1, 100 gives 50.2 and 200 gives 100.4. The fractions are lost and
    // alpha itself stays.
    EXPECT_EQ(25, premultiplied.red);
    EXPECT_EQ(50, premultiplied.green);
    EXPECT_EQ(100, premultiplied.blue);
    EXPECT_EQ(128, premultiplied.alpha);

    wxImage plain(2, 2);
    plain.SetRGB(wxRect(0, 0, 2, 2), 50, 100, 200);
    wxBitmap opaque(plain, 24);
    MFCUtils::PremultiplyBitmapAlpha(opaque);
    const wxImage back = opaque.ConvertToImage();
    EXPECT_EQ(50, back.GetRed(1, 1));
    EXPECT_EQ(100, back.GetGreen(1, 1));
    EXPECT_EQ(200, back.GetBlue(1, 1));
}

TEST(MFCUtils, DrawIconBlendsAPremultipliedBitmapOverTheBackground)
{
    wxBitmap target(8, 8, 24);
    wxBitmap icon = AlphaBitmap(255, 0, 0, 128);
    // The icon's colours have to be multiplied by alpha before it is drawn. The fully opaque
    // bitmap can skip this, as a factor of 255 / 255 changes nothing.
    MFCUtils::PremultiplyBitmapAlpha(icon);
    wxBitmap opaque = AlphaBitmap(0, 0, 255, 255);
    {
        // The inner block ends the life of the device context, which lets go of the target bitmap
        // before its pixels are read back.
        wxMemoryDC dc(target);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        MFCUtils::DrawIcon(dc, icon, 1, 1, 2, 2);
        // Only the given size of the bitmap is drawn, from its top-left corner.
        MFCUtils::DrawIcon(dc, opaque, 5, 5, 1, 1);
    }
    const wxImage result = target.ConvertToImage();
    // Half-transparent red over white.
    EXPECT_EQ(255, result.GetRed(2, 2));
    // The white background keeps 255 - 128 = 127 of its green and blue, while red gets 128 + 127 =
    // 255. The tolerance of 2 allows for rounding in the blending.
    EXPECT_NEAR(127, result.GetGreen(2, 2), 2);
    EXPECT_NEAR(127, result.GetBlue(2, 2), 2);
    EXPECT_EQ(255, result.GetGreen(0, 0)) << "outside the icon";
    EXPECT_EQ(0, result.GetRed(5, 5));
    EXPECT_EQ(255, result.GetBlue(5, 5));
    EXPECT_EQ(255, result.GetRed(6, 6)) << "beyond the asked size";
}

TEST(MFCUtils, GreyscaleWeighsTheColoursAndKeepsAlpha)
{
    const struct
    {
        unsigned char red, green, blue, grey;
    } cases[] = {
        {255, 0, 0, 76},      // 76.5 truncated
        {0, 255, 0, 150},     // 150.45
        {0, 0, 255, 28},      // 28.05
        {255, 255, 255, 254}, // each product truncated before adding
        {10, 10, 10, 9},      // 3 + 5 + 1
        {0, 0, 0, 0},
    };
    wxImage image(static_cast<int>(std::size(cases)), 1);
    image.InitAlpha();
    for (int x = 0; x < image.GetWidth(); ++x)
    {
        image.SetRGB(x, 0, cases[x].red, cases[x].green, cases[x].blue);
        // Each pixel gets its own alpha, 0 to 200 for the six cases, so one that is overwritten or
        // shifted shows up. An eighth case would give 7 * 40 = 280, which no longer fits the byte.
        image.SetAlpha(x, 0, static_cast<unsigned char>(x * 40));
    }
    MFCUtils::ConvertToGreyscale(image);
    for (int x = 0; x < image.GetWidth(); ++x)
    {
        SCOPED_TRACE(x);
        EXPECT_EQ(cases[x].grey, MFCUtils::GreyValue(cases[x].red, cases[x].green, cases[x].blue));
        EXPECT_EQ(cases[x].grey, image.GetRed(x, 0));
        EXPECT_EQ(cases[x].grey, image.GetGreen(x, 0));
        EXPECT_EQ(cases[x].grey, image.GetBlue(x, 0));
        EXPECT_EQ(x * 40, image.GetAlpha(x, 0));
    }
}

} // namespace MFCUtilsGuiTests
