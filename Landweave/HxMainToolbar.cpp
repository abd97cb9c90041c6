/*
 * Builds the bar's child windows at the rectangles of m_Layout and keeps them in step with it. The
 * constructor converts the layout from dialog units to pixels before it makes the buttons, the
 * scenario controls and the clock. Later changes run one way: a setter stores the project flag or
 * the mode, UpdateButtons has the layout decide what shows and copies that to the windows, then
 * LayoutButtons has it pack the visible controls and moves their windows. That order matters,
 * because packing skips hidden controls. Clicks leave the bar as menu commands for the top-level
 * window.
 */
#include "HxMainToolbar.h"

#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveLib/HxTimeUtil.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/HxSimulationClock.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/stattext.h>

namespace
{
struct ButtonEntry
{
    int id;
    const char* text;
    unsigned bitmap;
};

// Every id here must be one the layout holds, since the constructor uses Find's answer without a
// null test. The two run buttons can share text and bitmap because they show in different modes.
const ButtonEntry Buttons[] = {
    {HxMainToolbarLayout::Open, "Open", 214},     {HxMainToolbarLayout::Save, "Save", 213},
    {HxMainToolbarLayout::Step, "Step", 217},     {HxMainToolbarLayout::Run, "Run", 216},
    {HxMainToolbarLayout::RunStatic, "Run", 216}, {HxMainToolbarLayout::Stop, "Stop", 218},
    {HxMainToolbarLayout::Reset, "Reset", 215}};

/// The program's bitmap `id` as a toolkit bitmap; an invalid bitmap when the program has none.
wxBitmap ProgramBitmap(unsigned id)
{
    const auto* image = static_cast<const HxImageResource*>(HxFindResourceIn(nullptr, HxResourceBitmap, id));
    if (image == nullptr || image->width == 0 || image->height == 0)
        return wxBitmap();
    wxImage picture(static_cast<int>(image->width), static_cast<int>(image->height));
    // A new wxImage has no alpha channel, and SetAlpha needs one.
    picture.InitAlpha();
    for (uint32_t y = 0; y < image->height; ++y)
        for (uint32_t x = 0; x < image->width; ++x)
        {
            // Rows follow each other without padding. The top byte is alpha, then come red, green
            // and blue: 0x80FF4000 gives alpha 128, red 255, green 64, blue 0.
            const uint32_t pixel = image->pixels[y * image->width + x];
            picture.SetRGB(static_cast<int>(x), static_cast<int>(y), (pixel >> 16) & 0xFF,
                           (pixel >> 8) & 0xFF, pixel & 0xFF);
            picture.SetAlpha(static_cast<int>(x), static_cast<int>(y),
                             static_cast<unsigned char>(pixel >> 24));
        }
    return wxBitmap(picture);
}

wxRect ToWx(const HxPixelRect& rect)
{
    return wxRect(rect.left, rect.top, rect.Width(), rect.Height());
}
} // namespace

HxMainToolbar::HxMainToolbar(wxWindow* parent)
    : wxPanel(parent, WindowId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN)
{
    SetMinSize(ConvertDialogToPixels(
        wxSize(HxMainToolbarLayout::WidthDialogUnits, HxMainToolbarLayout::HeightDialogUnits)));
    SetSize(GetMinSize());
    // Must run once, before any control is made: the rectangles are overwritten, so a second pass
    // would scale pixels as if they were dialog units. Corners are converted rather than sizes, so
    // equal dialog coordinates land on equal pixels.
    m_Layout.Convert(
        [this](const HxPixelRect& rect)
        {
            const wxPoint topLeft = ConvertDialogToPixels(wxPoint(rect.left, rect.top));
            const wxPoint bottomRight = ConvertDialogToPixels(wxPoint(rect.right, rect.bottom));
            return HxPixelRect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
        });

    for (const ButtonEntry& entry : Buttons)
    {
        const wxRect rect = ToWx(m_Layout.Find(entry.id)->rect);
        // The panel owns its child windows and deletes them with itself, so no pointer to the
        // button is kept.
        auto* button = new wxButton(this, entry.id, LandweaveMFCUISDK::ShownText(entry.text),
                                    rect.GetPosition(), rect.GetSize());
        const wxBitmap bitmap = ProgramBitmap(entry.bitmap);
        if (bitmap.IsOk())
            button->SetBitmap(bitmap, wxLEFT);
        button->Bind(wxEVT_BUTTON, &HxMainToolbar::OnButton, this);
    }
    const wxRect label = ToWx(m_Layout.Find(HxMainToolbarLayout::ScenarioLabel)->rect);
    new wxStaticText(this, HxMainToolbarLayout::ScenarioLabel,
                     LandweaveMFCUISDK::ShownText("Integrated scenario:"), label.GetPosition(),
                     label.GetSize());
    // Only the width of this rectangle is used; the choice takes its own default height instead of
    // the layout's 60 dialog units.
    const wxRect list = ToWx(m_Layout.Find(HxMainToolbarLayout::ScenarioList)->rect);
    auto* scenarios = new wxChoice(this, HxMainToolbarLayout::ScenarioList, list.GetPosition(),
                                   wxSize(list.width, wxDefaultCoord));
    // Only a scenario manager fills the list, and none is handed to the bar.
    scenarios->Enable(false);
    const wxRect clock = ToWx(m_Layout.Find(HxMainToolbarLayout::Clock)->rect);
    m_Clock = new HxSimulationClock(this, HxMainToolbarLayout::Clock, clock.GetPosition(), clock.GetSize());

    // ShowLocalTime writes through m_Clock, so it has to follow the clock's creation. With no
    // project open yet, the two calls after it leave just open and save showing.
    ShowLocalTime();
    UpdateButtons();
    LayoutButtons();
}

void HxMainToolbar::SetProjectOpen(bool open)
{
    m_ProjectOpen = open;
    if (!open)
        ShowLocalTime();
    UpdateButtons();
    LayoutButtons();
}

void HxMainToolbar::SetMode(int mode)
{
    m_Mode = mode;
    UpdateButtons();
    LayoutButtons();
}

void HxMainToolbar::SetTime(const boost::posix_time::ptime& time)
{
    m_Clock->SetTime(time);
}

void HxMainToolbar::ShowLocalTime()
{
    m_Clock->SetTime(LandweaveLib::TimeUtil::GetCurrentDateTime());
}

void HxMainToolbar::UpdateButtons()
{
    m_Layout.UpdateButtons(m_ProjectOpen, m_Mode);
    // The layout's ids are also the window ids, so the child is looked up by id and no second
    // table is needed.
    for (const HxMainToolbarLayout::Control& control : m_Layout.GetControls())
        if (wxWindow* window = FindWindow(control.id))
            window->Show(control.visible);
}

void HxMainToolbar::LayoutButtons()
{
    m_Layout.LayoutButtons();
    // Hidden windows keep their old place. They get the right one when they show again, because
    // the setters call LayoutButtons after UpdateButtons.
    for (const HxMainToolbarLayout::Control& control : m_Layout.GetControls())
        if (wxWindow* window = FindWindow(control.id); window != nullptr && control.visible)
            window->SetSize(ToWx(control.rect));
    Refresh();
}

void HxMainToolbar::OnButton(wxCommandEvent& event)
{
    // The frame answers the buttons as it answers its menu commands.
    wxCommandEvent command(wxEVT_MENU, event.GetId());
    command.SetEventObject(this);
    if (wxWindow* frame = wxGetTopLevelParent(this))
        frame->GetEventHandler()->ProcessEvent(command);
}
