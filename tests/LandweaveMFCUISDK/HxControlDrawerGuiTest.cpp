/*
 * Checks how HxControlDrawer turns a drawing operation into a renderer call, and that its output
 * reaches a bitmap. The first test hands the drawer two recording renderers, runs a table of
 * operations in several modes and compares the logs. The second uses the toolkit's own renderers
 * and looks for changed pixels. Both need a running wxApp, and the second must start with no top
 * window, so the tests give up the frames they create.
 */
#include "LandweaveMFCUISDK/HxControlDrawer.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/renderer.h>

#include <string>
#include <vector>

namespace HxControlDrawerGuiTests
{
using LandweaveMFCUISDK::MFCUtils::HxControlDrawer;

namespace
{

/// A renderer that records what it is asked to draw, by name and flags, and draws nothing.
class RecordingRenderer : public wxDelegateRendererNative
{
public:
    // Calls that are not overridden below are passed on to the generic renderer, so the recorder
    // is a complete renderer.
    RecordingRenderer() : wxDelegateRendererNative(wxRendererNative::GetGeneric()) {}

    void DrawPushButton(wxWindow*, wxDC&, const wxRect&, int flags) override { Record("button", flags); }
    void DrawRadioBitmap(wxWindow*, wxDC&, const wxRect&, int flags) override { Record("radio", flags); }
    void DrawComboBoxDropButton(wxWindow*, wxDC&, const wxRect&, int flags) override
    {
        Record("combo", flags);
    }

    // One entry per call, in call order: a push button drawn with no flags is logged as "button
    // 0".
    std::vector<std::string> calls;

private:
    void Record(const char* what, int flags)
    {
        calls.push_back(std::string(what) + " " + std::to_string(flags));
    }
};

using Operation = void (HxControlDrawer::*)(wxWindow*, wxDC&, const wxRect&) const;

} // namespace

TEST(HxControlDrawer, ThemedModeDrawsNativeLooksAndAnyOtherModeTheGenericOnes)
{
    struct Case
    {
        // Each operation is expected to log exactly one entry: `themed` in the native renderer,
        // `classic` in the generic one.
        Operation operation;
        std::string themed;
        std::string classic;
    };
    const Case cases[] = {
        {&HxControlDrawer::DrawButtonDefault, "button 0", "button 0"},
        {&HxControlDrawer::DrawButtonPushed, "button " + std::to_string(wxCONTROL_PRESSED),
         "button " + std::to_string(wxCONTROL_PRESSED)},
        {&HxControlDrawer::DrawButtonDisabled, "button " + std::to_string(wxCONTROL_DISABLED),
         "button " + std::to_string(wxCONTROL_DISABLED)},
        {&HxControlDrawer::DrawRadioButtonDefault, "radio 0", "radio 0"},
        // The classic selected radio button looks pressed, the classic disabled one disabled only.
        {&HxControlDrawer::DrawRadioButtonSelected, "radio " + std::to_string(wxCONTROL_CHECKED),
         "radio " + std::to_string(wxCONTROL_PRESSED)},
        {&HxControlDrawer::DrawRadioButtonDisabled,
         "radio " + std::to_string(wxCONTROL_CHECKED | wxCONTROL_DISABLED),
         "radio " + std::to_string(wxCONTROL_DISABLED)},
        {&HxControlDrawer::DrawScrollComboboxDefault, "combo 0", "combo 0"},
    };

    // The recorders ignore the window, but the drawer draws nothing without one, so a real frame
    // is passed.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Drawer");
    wxBitmap bitmap(40, 40);
    wxMemoryDC dc(bitmap);
    const wxRect rect(0, 0, 20, 20);
    // Mode 1 selects the themed looks. Both 0 and 7 must give the classic ones, so a number
    // without a meaning of its own is treated as not themed.
    for (int mode : {1, 0, 7})
    {
        // New recorders for each mode keep earlier calls out of the comparison. They are declared
        // before the drawer and so outlive it.
        RecordingRenderer native;
        RecordingRenderer generic;
        const HxControlDrawer drawer(static_cast<HxControlDrawer::EDrawMode>(mode), native, generic);
        std::vector<std::string> expected;
        for (const Case& c : cases)
        {
            (drawer.*c.operation)(frame, dc, rect);
            expected.push_back(mode == 1 ? c.themed : c.classic);
        }
        EXPECT_EQ(expected, mode == 1 ? native.calls : generic.calls) << "mode " << mode;
        // The renderer that was not chosen must stay untouched, which the comparison above would
        // not notice.
        EXPECT_TRUE((mode == 1 ? generic.calls : native.calls).empty()) << "mode " << mode;
    }
    frame->Destroy();
}

TEST(HxControlDrawer, DrawsIntoAMemoryContextWithTheToolkitsRenderers)
{
    // Without any window at hand nothing is drawn, and nothing fails.
    ASSERT_EQ(nullptr, wxTheApp->GetTopWindow());
    {
        wxBitmap bitmap(40, 30, 24);
        wxMemoryDC dc(bitmap);
        HxControlDrawer().DrawButtonPushed(nullptr, dc, wxRect(0, 0, 40, 30));
        HxControlDrawer(HxControlDrawer::Classic).DrawRadioButtonSelected(nullptr, dc, wxRect(0, 0, 20, 20));
    }

    // With a window, given or the top window, a pressed button changes the bitmap in both modes.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Drawer");
    // The casts give both list elements one type; a wxFrame* beside a bare nullptr would not
    // compile here.
    for (wxWindow* window : {static_cast<wxWindow*>(frame), static_cast<wxWindow*>(nullptr)})
    {
        // With a null window, this frame is what the drawer has to fall back on.
        wxTheApp->SetTopWindow(frame);
        for (auto mode : {HxControlDrawer::Themed, HxControlDrawer::Classic})
        {
            wxBitmap bitmap(40, 30, 24);
            {
                // The inner scope ends the memory context, which releases the bitmap before it is
                // converted to an image.
                wxMemoryDC dc(bitmap);
                dc.SetBackground(*wxRED_BRUSH);
                dc.Clear();
                HxControlDrawer(mode).DrawButtonPushed(window, dc, wxRect(0, 0, 40, 30));
            }
            const wxImage image = bitmap.ConvertToImage();
            bool changed = false;
            // The background is pure red (255, 0, 0), so a grey pixel such as (200, 200, 200)
            // counts as drawn. The search stops at the first one.
            for (int y = 0; y < 30 && !changed; ++y)
                for (int x = 0; x < 40 && !changed; ++x)
                    changed = image.GetRed(x, y) != 255 || image.GetGreen(x, y) != 0;
            EXPECT_TRUE(changed) << "mode " << mode << (window ? " with window" : " with top window");
        }
    }
    // The application must not keep a pointer to a frame that is about to be deleted.
    wxTheApp->SetTopWindow(nullptr);
    frame->Destroy();
}

} // namespace HxControlDrawerGuiTests
