/*
 * Provides a button with a small map picture that shows a map display when pressed. Both
 * constructors bind the click handler, and Create makes the actual window and sets the picture. A
 * click runs from OnButton through OnClicked to HxMapDisplayer::Show, and exceptions on the way
 * end as messages. The map image itself is computed in code and handed out by MapButtonImage.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxMapButton.h"

#include "../HxLibraryResources.h"
#include "LandweaveMFCUISDK/HxErrorMessageDlg.h"
#include "LandweaveMFCUISDK/HxTimelineGraph.h"

#include "LandweaveLib/HxResourceManager.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxMessageBox.h"

namespace
{
/// A folded map sheet 16 pixels across: a dark frame around green land, a blue river across it
/// and a red marker, on a transparent ground.
struct MapImage
{
    uint32_t pixels[16 * 16];
    // Points into the pixels of the same object, so a copy would still refer to the original's
    // pixels.
    HxImageResource image;

    MapImage() : pixels{}, image{16, 16, pixels}
    {
        constexpr uint32_t Opaque = 0xFF000000u;
        constexpr uint32_t Frame = 0x3A3A3Au;
        constexpr uint32_t Land = 0x7CC26Au;
        constexpr uint32_t River = 0x2F6FD0u;
        constexpr uint32_t Marker = 0xD02020u;
        // Running from 1 to 14 leaves a border of one pixel at zero, which is transparent. The
        // frame is tested first and so cuts off the river, which falls one row every two columns:
        // at x 6 it covers rows 7 and 8.
        for (int y = 1; y < 15; ++y)
            for (int x = 1; x < 15; ++x)
            {
                uint32_t colour = Land;
                if (x == 1 || x == 14 || y == 1 || y == 14)
                    colour = Frame;
                else if (y == 4 + x / 2 || y == 5 + x / 2)
                    colour = River;
                else if (x >= 9 && x <= 11 && y >= 3 && y <= 5)
                    colour = Marker;
                pixels[y * 16 + x] = Opaque | colour;
            }
    }
};
} // namespace

const HxImageResource* LandweaveMFCUISDK::Resources::MapButtonImage()
{
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // valid.
    static const MapImage map;
    return &map.image;
}

namespace LandweaveMFCUISDK::Controls
{

HxMapButton::HxMapButton(HxUIManager* manager, const std::string& windowId)
    : HxMapDisplayer(manager, windowId)
{
    Bind(wxEVT_BUTTON, &HxMapButton::OnButton, this);
}

HxMapButton::HxMapButton(HxUIManager& manager, const std::string& blockId, const HxMapElement::MapID& mapId)
    : HxMapDisplayer(manager, blockId, mapId)
{
    Bind(wxEVT_BUTTON, &HxMapButton::OnButton, this);
}

// A picture that cannot be loaded is no failure: the button then has its label alone.
bool HxMapButton::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& position,
                         const wxSize& size, long style)
{
    if (!wxButton::Create(parent, id, label, position, size, style))
        return false;
    const wxBitmap picture = HxLoadLibraryBitmap(HxMapButtonBitmap);
    if (picture.IsOk())
        SetBitmap(picture);
    return true;
}

// A reported error counts as handled and returns true, so OnButton does not pass the click on.
bool HxMapButton::OnClicked()
{
    // No exception leaves an event handler: the user is told here.
    try
    {
        return HxMapDisplayer::Show();
    }
    catch (const HxException& exception)
    {
        DisplayErrorMessageDlg(exception, GetParent());
    }
    catch (const std::exception& exception)
    {
        LandweaveLib::UI::ShowMessageBox(exception.what(), "",
                                         LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONERROR);
    }
    return true;
}

void HxMapButton::OnButton(wxCommandEvent& event)
{
    // A skipped command event goes on to other handlers, such as those of the parent window.
    if (!OnClicked())
        event.Skip();
}

} // namespace LandweaveMFCUISDK::Controls
