#pragma once

#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxSubScenarioPresenters.h"

#include <wx/dialog.h>

#include <string>

class HxScenarioManager;
class wxCommandEvent;
class wxFocusEvent;

/// The dialog that asks for a sub-scenario's new name (8006). The caller sets the old name, shows it
/// modally and reads the new name after OK. OK refuses an empty name and the reserved name.
class HxSubScenarioRenameDlg : public LandweaveMFCUISDK::MFCUtils::HxResourceHandle, public wxDialog
{
public:
    static constexpr int IDD = 8006;
    static constexpr int IDC_OLD_NAME = 8190;
    static constexpr int IDC_NEW_NAME = 8191;

    explicit HxSubScenarioRenameDlg(wxWindow* parent);

    void SetOldName(const std::string& name) { m_Presenter.SetOldName(name); }
    const std::string& GetNewName() const { return m_Presenter.GetNewName(); }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    LandweaveMFCUISDK::HxSubScenarioRenamePresenter m_Presenter;
};

/// The dialog that asks for a sub-scenario's name and description (8004). The caller may set the
/// caption, the name, the description and whether the name may be edited, and reads name and
/// description after OK. OK refuses an empty name.
class HxSubScenarioDetailsDlg : public LandweaveMFCUISDK::MFCUtils::HxResourceHandle, public wxDialog
{
public:
    static constexpr int IDD = 8004;
    static constexpr int IDC_NAME = 8188;
    static constexpr int IDC_DESCRIPTION = 8101;

    explicit HxSubScenarioDetailsDlg(wxWindow* parent);

    /// Caption, editable flag, name and description ("\n" line breaks); read after OK.
    LandweaveMFCUISDK::HxSubScenarioDetailsPresenter& Details() { return m_Presenter; }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    LandweaveMFCUISDK::HxSubScenarioDetailsPresenter m_Presenter;
};

/// The dialog that manages the sub-scenarios of every parameter group (8034): rename, describe and
/// delete them and see which integrated scenarios use each. It works on a copy; after OK the caller
/// applies `GetPresenter()`'s result to the manager (`Apply`). Cancel discards everything.
class HxSubScenariosManageDlg : public LandweaveMFCUISDK::MFCUtils::HxResourceHandle, public wxDialog
{
public:
    static constexpr int IDD = 8034;
    static constexpr int IDC_DRIVER = 8266;
    static constexpr int IDC_SUB_SCENARIO = 8100;
    static constexpr int IDC_RENAME = 8106;
    static constexpr int IDC_DELETE = 8105;
    static constexpr int IDC_DESCRIPTION = 8101;
    static constexpr int IDC_USED_BY = 8270;

    HxSubScenariosManageDlg(const HxScenarioManager& manager, wxWindow* parent);

    const LandweaveMFCUISDK::HxSubScenariosManagePresenter& GetPresenter() const { return m_Presenter; }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    void OnDriverChosen(wxCommandEvent& event);
    void OnSubScenarioChosen(wxCommandEvent& event);
    void OnRename(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnDescriptionLeft(wxFocusEvent& event);
    /// Takes the description box's text into the selected entry.
    void StoreDescription();
    /// Shows the selected group's entries and the selection's details.
    void ShowSubScenarios();
    void ShowDetails();

    LandweaveMFCUISDK::HxSubScenariosManagePresenter m_Presenter;
    /// The entry whose description the box shows (group, position), so that a late focus change
    /// never gives its text to another entry.
    int m_DescriptionGroup = -1;
    int m_DescriptionPosition = -1;
};
