#pragma once

#include "HxLandUseMaps.h"

#include "LandweaveMFCUISDK/HxWxHostWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxMapButton.h"

#include <wx/panel.h>

class HxUIManager;
class wxStaticText;

namespace Parcelia
{

/// The page "Land use maps": one button that opens the model's initial land-use map and one that
/// opens the result map of the last run, each in its own layer window with the legend
/// "land_use.txt". The second button stays disabled until a run's result file exists; without a
/// model controller both stay disabled, since there is no map to show. A result window that is open
/// when a later run ends is opened again over the new result, unless its map was edited there.
///
/// Made by the content view with the other pages; receives the result maps that the simulation
/// worker finds as messages of its host window. Window thread only.
class HxLandUseMapsDialog : public wxPanel, public LandweaveMFCUISDK::HxWxHostWindow
{
public:
    static constexpr int DialogId = 113;
    static constexpr int InitialMapLabelId = 1054;
    static constexpr int InitialMapButtonId = 1055;
    static constexpr int FinalMapLabelId = 1053;
    static constexpr int FinalMapButtonId = 1056;

    /// Builds and initialises the page: binds its ports through `manager`'s model controller (none
    /// without one) and lays its controls out.
    HxLandUseMapsDialog(wxWindow* parent, HxUIManager* manager, const wxString& name = "LandUseMapsDialog");
    ~HxLandUseMapsDialog() override;

    LandweaveMFCUISDK::Controls::HxMapButton& GetInitialMapButton() { return *m_InitialMapButton; }
    LandweaveMFCUISDK::Controls::HxMapButton& GetFinalMapButton() { return *m_FinalMapButton; }
    HxLandUseMaps& GetMaps() { return m_Maps; }

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override;

private:
    void OnFinalMapReady();
    void OnFinalMapRenewed();
    bool ReopenFinalMap();

    HxUIManager* m_Manager;
    HxLandUseMaps m_Maps{*this};
    LandweaveMFCUISDK::Controls::HxMapButton* m_InitialMapButton = nullptr;
    LandweaveMFCUISDK::Controls::HxMapButton* m_FinalMapButton = nullptr;
};

} // namespace Parcelia
