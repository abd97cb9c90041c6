#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxDisplayMapVisitor.h"

#include <wx/button.h>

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

    /// Shows the map; answers whether the click was taken.
    bool OnClicked();

private:
    void OnButton(wxCommandEvent& event);
};

} // namespace LandweaveMFCUISDK::Controls
