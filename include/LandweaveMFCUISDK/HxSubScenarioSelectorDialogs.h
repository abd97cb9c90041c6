#pragma once

#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxSubScenarioSelector.h"

#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include <wx/dialog.h>
#include <wx/panel.h>

#include <string>

class HxScenarioManager;

/// The dialog that chooses a sub-scenario of one group to load (8005). After OK, `GetChosenRow`
/// names the chosen row of the presenter's list, -1 when the list was empty.
class HxSubScenarioLoadDlg : public LandweaveMFCUISDK::MFCUtils::HxResourceHandle, public wxDialog
{
public:
    static constexpr int IDD = 8005;
    static constexpr int IDC_NAME_LABEL = 8189;
    static constexpr int IDC_SUB_SCENARIO = 8100;
    static constexpr int IDC_DESCRIPTION_LABEL = 8102;
    static constexpr int IDC_DESCRIPTION = 8101;

    HxSubScenarioLoadDlg(const HxScenarioManager& manager, int group, wxWindow* parent);
    HxSubScenarioLoadDlg(const LandweaveMFCUISDK::HxSubScenarioLoadPresenter& presenter, wxWindow* parent);

    LandweaveMFCUISDK::HxSubScenarioLoadPresenter& Presenter() { return m_Presenter; }
    int GetChosenRow() const { return m_Row; }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    void Build();
    void ShowDescription();

    LandweaveMFCUISDK::HxSubScenarioLoadPresenter m_Presenter;
    int m_Row = -1;
};

/// The dialog that saves a group's values in its active sub-scenario or a new one (8033). The caller
/// fills the presenter before `ShowModal` and reads its result name and description after OK.
class HxSubScenarioSaveDlg : public LandweaveMFCUISDK::MFCUtils::HxResourceHandle, public wxDialog
{
public:
    static constexpr int IDD = 8033;
    static constexpr int IDC_SAVE_ACTIVE = 8258;
    static constexpr int IDC_SAVE_NEW = 8259;
    static constexpr int IDC_ACTIVE_NAME = 8261;
    static constexpr int IDC_NEW_NAME = 8191;
    static constexpr int IDC_DESCRIPTION = 8101;

    explicit HxSubScenarioSaveDlg(wxWindow* parent);

    LandweaveMFCUISDK::HxSubScenarioSavePresenter& Presenter() { return m_Presenter; }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    void Choose(int choice);

    LandweaveMFCUISDK::HxSubScenarioSavePresenter m_Presenter;
};

/// A strip for a parameter page (8031): the name of one group's active sub-scenario, or
/// "(modified)", with buttons that load and save the group's sub-scenarios. Without a manager, or
/// bound to a group name that no group has, the name box is empty and the buttons are disabled.
class HxSubScenarioDlg : public wxPanel, public sigc::trackable
{
public:
    static constexpr int IDD = 8031;
    static constexpr int IDC_LABEL = 8260;
    static constexpr int IDC_NAME = 8262;
    static constexpr int IDC_LOAD = 8256;
    static constexpr int IDC_SAVE = 8257;

    explicit HxSubScenarioDlg(wxWindow* parent, wxWindowID id = IDD);
    ~HxSubScenarioDlg() override;

    /// Follows `manager` (not owned) from now on and binds the strip again to its group name.
    void SetScenarioManager(HxScenarioManager& manager);
    /// Binds the strip to the group of exactly this name and shows its state.
    void SetParameterGroup(const std::string& name);
    int GetGroupIndex() const { return m_Group; }

    void ResizeControls(int cx, int cy);

protected:
    void OnActiveSubScenarioChanged(int group);

private:
    void OnBnClickedLoad();
    void OnBnClickedSave();

    HxScenarioManager* m_Manager = nullptr;
    std::string m_GroupName;
    int m_Group = -1;
    sigc::connection m_Connection;
};

/// Lets the user choose and load a sub-scenario of `group`, offering first to save unsaved changes;
/// runs with this library's resources current.
void LoadSubScenarioWithDialog(HxScenarioManager& manager, int group, wxWindow* parent);
/// Lets the user save the group's values as a sub-scenario, which the host then writes to the
/// project file; true when the last showing of the save dialog ended with OK.
bool SaveSubScenarioWithDialog(HxScenarioManager& manager, int group, wxWindow* parent);
