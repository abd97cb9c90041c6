#pragma once

#include "HxGridsift.h"
#include "HxGridsiftInputs.h"

#include "LandweaveMFCUISDK/HxWxHostWindow.h"

#include <wx/dialog.h>
#include <wx/timer.h>

class wxButton;
class wxCheckBox;
class wxGauge;
class wxListBox;
class wxTextCtrl;

namespace LandweaveMFCUISDK::Controls
{
class HxFileBrowseCtrl;
}

namespace Gridsift
{

/// The sampling program's dialog: a land-use map and a list of maps to sample, the sampling
/// settings, and the commands that draw the sample and save one CSV file per land-use class.
///
/// A run goes on the sampler's own thread while the dialog stays responsive: "Calculate" is
/// disabled and reads "Calculating...", a bar shows that the run is going on, "Save..." is disabled,
/// and "Close" (also Escape and the close box) reads "Cancel" and asks the run to stop. The sampler's
/// completion message ends the run. The inputs are copied at the start of a run, so editing them
/// meanwhile is safe. Window thread only.
class HxGridsiftDlg : public wxDialog, public LandweaveMFCUISDK::HxWxHostWindow
{
public:
    static constexpr int IDD = 102;
    static constexpr int IDI_MAINFRAME = 128;
    static constexpr int IDC_LAND_USE_MAP = 1000;
    static constexpr int IDC_BALANCED_SAMPLE = 1001;
    static constexpr int IDC_PCT_OBSERVATIONS = 1002;
    static constexpr int IDC_LAND_USE_TO_BALANCE = 1003;
    static constexpr int IDC_EXCLUDE_NODATA = 1005;
    static constexpr int IDC_LAND_USE_LABEL = 1006;
    static constexpr int IDC_MAPS_LABEL = 1007;
    static constexpr int IDC_PCT_LABEL = 1008;
    static constexpr int IDC_BALANCE_LABEL = 1009;
    static constexpr int IDC_SAVE = 1011;
    static constexpr int IDC_DISTANCE_LABEL = 1012;
    static constexpr int IDC_MINIMUM_DISTANCE = 1013;
    static constexpr int IDC_MAP_LIST = 1014;
    static constexpr int IDC_ADD = 1015;
    static constexpr int IDC_REMOVE = 1016;
    /// The bar that shows a run going on.
    static constexpr int IDC_PROGRESS = 1017;

    explicit HxGridsiftDlg(wxWindow* parent = nullptr);
    ~HxGridsiftDlg() override;

    /// Asks for a map and appends it to the list.
    void OnAdd();
    /// Removes the selected map of the list; nothing without a selection.
    void OnRemove();
    /// Checks the fields and the maps and starts a run; a message and no run when a check fails.
    /// Nothing while a run is going on.
    void OnCalculate();
    /// Asks for a file name and writes the sample files of the last run.
    bool OnSave();
    /// During a run: asks it to stop. Otherwise closes the dialog.
    void OnClose();

    /// Whether a run is going on.
    bool IsRunning() const { return m_Running; }
    /// How many runs have ended since the dialog was made, counted when the dialog is back in its
    /// ready state; a run that starts and ends between two looks at the dialog still counts.
    unsigned RunsFinished() const { return m_RunsFinished; }
    /// The fields as the controls hold them.
    HxGridsiftFields GetFields() const;

    LandweaveMFCUISDK::Controls::HxFileBrowseCtrl* m_LandUseMap = nullptr;
    wxListBox* m_MapList = nullptr;
    int m_PctObservations = 20;
    int m_LandUseToBalance = 0;
    int m_MinimumDistance = 1;
    int m_BalancedSample = 1;
    int m_ExcludeNoData = 1;
    wxButton* m_CalculateButton = nullptr;
    wxButton* m_SaveButton = nullptr;
    Parcelia::HxGridsift m_Sampler;

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override;

private:
    void CreateControls();
    void Layout9Rows();
    /// Puts the dialog back into its ready state after a run.
    void OnDone();

    wxTextCtrl* m_PctEdit = nullptr;
    wxTextCtrl* m_BalanceEdit = nullptr;
    wxTextCtrl* m_DistanceEdit = nullptr;
    wxCheckBox* m_BalancedBox = nullptr;
    wxCheckBox* m_ExcludeBox = nullptr;
    wxButton* m_CloseButton = nullptr;
    wxGauge* m_Progress = nullptr;
    wxTimer m_PulseTimer;
    bool m_Running = false;
    unsigned m_RunsFinished = 0;
};

} // namespace Gridsift
