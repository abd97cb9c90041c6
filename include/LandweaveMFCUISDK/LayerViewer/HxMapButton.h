#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxDisplayMapVisitor.h"

#include <wx/button.h>

/// The map button's picture in this library's resources.
constexpr unsigned HxMapButtonBitmap = 8015;

namespace LandweaveMFCUISDK::Controls
{

/// A push button that shows its map when clicked. A click the displayer does not take (no UI
/// manager, an element that cannot be shown) goes on to the parent; a map file that cannot be read
/// is told to the user and goes no further. Window thread only.
class HxMapButton : public wxButton, public HxMapDisplayer
{
public:
    HxMapButton(HxUIManager* manager = nullptr, const std::string& windowId = std::string());
    HxMapButton(HxUIManager& manager, const std::string& blockId, const HxMapElement::MapID& mapId);

    /// Creates the button with the library's map picture (`HxMapButtonBitmap`) beside the label.
    bool Create(wxWindow* parent, wxWindowID id, const wxString& label = wxString(),
                const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = 0);

    /// Shows the map; answers whether the click was taken.
    bool OnClicked();

private:
    void OnButton(wxCommandEvent& event);
};

} // namespace LandweaveMFCUISDK::Controls
