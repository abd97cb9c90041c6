#pragma once

#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateLabelsModel.h"

#include <wx/dialog.h>

/// The label dialog (104): class labels from the bounds of a copy of a legend. The caller assigns
/// `Legend()` before the modal run and reads its labels back after OK. Window thread.
class HxGenerateLabelsDlg : public LandweaveMFCUISDK::MFCUtils::HxResourceHandle, public wxDialog
{
public:
    static constexpr int IDD = 104;
    static constexpr int IDC_PATTERN = 1130;
    static constexpr int IDC_DECIMALS = 1131;
    static constexpr int IDC_SHOW_UNIT = 1145;
    static constexpr int IDC_UNIT = 1125;

    explicit HxGenerateLabelsDlg(wxWindow* parent);

    HxMapLegend& Legend() { return m_Model.legend; }
    HxGenerateLabelsModel& GetModel() { return m_Model; }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    HxGenerateLabelsModel m_Model;
};
