#pragma once

#include "HxParameterSelection.h"

#include "LandweaveMFCUISDK/HxWxHostWindow.h"

#include <wx/panel.h>

class HxUIManager;
class wxChoice;
class wxStaticText;

namespace Parcelia
{

class HxBCGPGridCtrl;

/// The page "Parameter selection": the land use to model, the sampled layers to fit it on with the
/// constant, coefficients and significances of the last fit and its AUC, and the button that writes
/// the coefficients into the model's suitability regression parameters.
///
/// Made by the content view with the other pages; the fit runs under the working box. Window thread
/// only.
class HxParameterSelectionDialog : public wxPanel, public LandweaveMFCUISDK::HxWxHostWindow
{
public:
    static constexpr int DialogId = 123;
    static constexpr int IDC_LAND_USE_LABEL = 1027;
    static constexpr int IDC_LAND_USE = 1025;
    static constexpr int IDC_CALCULATE_STATISTICS = 1045;
    static constexpr int IDC_AUC = 1047;
    static constexpr int IDC_USE_PARAMETERS = 1046;
    static constexpr int IDC_CALCULATE_COEFFICIENTS = 1048;

    HxParameterSelectionDialog(wxWindow* parent, HxUIManager* manager,
                               const wxString& name = "ParameterSelectionDialog");
    ~HxParameterSelectionDialog() override;

    HxParameterSelection& GetSelection() { return m_Selection; }
    HxBCGPGridCtrl& GetGrid() { return *m_Grid; }
    void RebuildGrid();

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override;

private:
    HxParameterSelection m_Selection;
    HxBCGPGridCtrl* m_Grid = nullptr;
    wxChoice* m_LandUse = nullptr;
    wxStaticText* m_Auc = nullptr;
};

} // namespace Parcelia
