#pragma once

#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateClassBoundsModel.h"

#include <wx/dialog.h>

/// The class-bound dialog (105): order, interval, method and its fit over a copy of a legend. The
/// caller sets the legend and, optionally, the analyser, runs the dialog modally and reads the
/// intervals back from `GetLegend` after OK. Window thread.
class HxGenerateClassBoundsDlg : public LandweaveMFCUISDK::MFCUtils::HxResourceHandle, public wxDialog
{
public:
    static constexpr int IDD = 105;
    static constexpr int IDC_ORDER = 1132;
    static constexpr int IDC_USE_DATA_RANGE = 1133;
    static constexpr int IDC_LOWER = 1135;
    static constexpr int IDC_UPPER = 1136;
    static constexpr int IDC_METHOD = 1138;
    static constexpr int IDC_BEST = 1139;
    static constexpr int IDC_FIT = 1140;

    explicit HxGenerateClassBoundsDlg(wxWindow* parent);

    void SetLegend(const HxMapLegend& legend) { m_Model.SetLegend(legend); }
    const HxMapLegend& GetLegend() const { return m_Model.GetLegend(); }
    /// The analyser the dialog works with (not owned; null for none).
    void SetAnalyser(HxLegendDataAnalyser* analyser) { m_Model.analyser = analyser; }
    HxGenerateClassBoundsModel& GetModel() { return m_Model; }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    void OnInit(wxInitDialogEvent& event);
    /// Reads the fields (refusing those that do not read) and applies the method read, falling
    /// back on the one before.
    void ReadAndApply();
    void ShowFit();
    void EnableInterval();

    HxGenerateClassBoundsModel m_Model;
};
