#pragma once

#include "HxSampling.h"

#include "LandweaveMFCUISDK/HxWxHostWindow.h"

#include <wx/panel.h>

class HxUIManager;
class wxButton;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

namespace Parcelia
{

class HxBCGPGridCtrl;

/// The page "Sampling": the suitability layers to sample with their squared correlations, the
/// sample settings, and the buttons that take and save the map sample. The sample is the UI
/// manager's, so it outlives the page.
///
/// Made by the content view with the other pages; long computations run under the working box.
/// Window thread only.
class HxSamplingDialog : public wxPanel, public LandweaveMFCUISDK::HxWxHostWindow
{
public:
    static constexpr int DialogId = 122;
    static constexpr int IDC_LAYERS_GROUP = 1057;
    static constexpr int IDC_UPDATE_CORRELATION = 1045;
    static constexpr int IDC_SETTINGS_GROUP = 1058;
    static constexpr int IDC_PCT_LABEL = 1040;
    static constexpr int IDC_PCT = 1041;
    static constexpr int IDC_DISTANCE_LABEL = 1042;
    static constexpr int IDC_DISTANCE = 1043;
    static constexpr int IDC_EXCLUDE_NODATA = 1038;
    static constexpr int IDC_BALANCED = 1039;
    static constexpr int IDC_TAKE_SAMPLE = 1046;
    static constexpr int IDC_SAVE_SAMPLE = 1047;
    static constexpr int IDC_STATUS = 1050;

    /// Builds and initialises the page: binds its ports through `manager`'s model controller (none
    /// without one), fills the controls from the sample settings and the grid from the layers.
    HxSamplingDialog(wxWindow* parent, HxUIManager* manager, const wxString& name = "SamplingDialog");
    ~HxSamplingDialog() override;

    HxSampling& GetSampling() { return m_Sampling; }
    HxBCGPGridCtrl& GetGrid() { return *m_Grid; }

    /// What the settings controls hold; a text that is no integer counts as -1.
    HxSampleControls PullControls() const;
    /// The button handlers, also for tests.
    void OnTakeSample();
    void OnSaveSample();
    void OnUpdateCorrelationMatrix();
    /// Shows "Sample OK" in green or "No sample taken yet" in light red, and enables "Save sample"
    /// only with a sample.
    void UpdateSampleStatus();
    void RebuildGrid();

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override;

private:
    void OnNumberEdited(wxTextCtrl* edit, bool percentage);
    void ShowSettings();

    HxSampling m_Sampling;
    HxBCGPGridCtrl* m_Grid = nullptr;
    wxTextCtrl* m_PctObservations = nullptr;
    wxTextCtrl* m_SampleDistance = nullptr;
    wxCheckBox* m_ExcludeNoData = nullptr;
    wxCheckBox* m_BalancedSample = nullptr;
    wxButton* m_SaveSample = nullptr;
    wxStaticText* m_Status = nullptr;
};

} // namespace Parcelia
