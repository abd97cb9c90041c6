#pragma once

#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxScenarioPresenters.h"

#include <wx/dialog.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class HxScenarioManager;
class wxChoice;
class wxCommandEvent;
class wxFocusEvent;
class wxStaticText;
class wxTextCtrl;
class wxButton;

/// The dialog that asks for a new integrated scenario (8002): a name, a description and one existing
/// sub-scenario per parameter group. After OK the caller reads the input; when the creation fails it
/// may show the same object again, which then shows the same input. The manager is only read.
class HxScenarioNewDlg : public LandweaveMFCUISDK::MFCUtils::HxResourceHandle, public wxDialog
{
public:
    static constexpr int IDD = 8002;
    static constexpr int IDC_NAME = 8188;
    static constexpr int IDC_DESCRIPTION = 8101;

    HxScenarioNewDlg(const HxScenarioManager& manager, wxWindow* parent);

    const std::string& GetScenarioName() const { return m_Presenter.GetName(); }
    const std::string& GetScenarioDescription() const { return m_Presenter.GetDescription(); }
    const std::vector<std::string>& GetSubScenarioNames() const { return m_Presenter.GetSubScenarioNames(); }
    /// The list of a group; for tests.
    wxChoice* GetGroupList(int group) const;

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    void OnListChanged(wxCommandEvent& event);

    LandweaveMFCUISDK::HxScenarioNewPresenter m_Presenter;
    std::vector<wxChoice*> m_Lists;
    /// The group of every list, by its window id; rows take free ids, so any number of groups fits.
    std::map<int, int> m_GroupOfId;
};

/// The dialog that saves the project's scenarios (8003): per parameter group what happens to its
/// unsaved changes, and under which integrated scenario the result is recorded. The caller may set
/// `Title`, shows it modally (again after a failed save, with the same object) and on OK passes
/// `ScenarioName`, `ScenarioDescription` and `SubScenarios` to `HxScenarioManager::SaveMasterScenario`.
/// The manager is only read.
class HxScenarioSaveAsDlg : public LandweaveMFCUISDK::MFCUtils::HxResourceHandle, public wxDialog
{
public:
    using Choice = LandweaveMFCUISDK::HxScenarioSaveAsPresenter::Choice;

    static constexpr int IDD = 8003;
    static constexpr int IDC_SAVE_ACTIVE = 8258;
    static constexpr int IDC_SAVE_NEW = 8259;
    static constexpr int IDC_ACTIVE_NAME = 8261;
    static constexpr int IDC_NEW_NAME = 8191;
    static constexpr int IDC_DESCRIPTION = 8101;
    static constexpr int IDC_RESET = 8264;

    HxScenarioSaveAsDlg(const HxScenarioManager& manager, wxWindow* parent);

    /// The caption; "Save scenario" until the caller sets another.
    std::string Title = "Save scenario";
    // The results, valid after OK.
    std::string ScenarioName;
    std::string ScenarioDescription;
    /// One (name, description) pair per group; an empty name means that the group is not saved.
    std::vector<std::pair<std::string, std::string>> SubScenarios;

    const LandweaveMFCUISDK::HxScenarioSaveAsPresenter& GetPresenter() const { return m_Presenter; }
    /// The controls of a group's row; for tests.
    wxChoice* GetChoiceList(int group) const { return m_Rows.at(static_cast<std::size_t>(group)).choice; }
    wxButton* GetMoreButton(int group) const { return m_Rows.at(static_cast<std::size_t>(group)).more; }
    wxTextCtrl* GetNameBox(int group) const { return m_Rows.at(static_cast<std::size_t>(group)).name; }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    struct Row
    {
        wxStaticText* label = nullptr;
        wxChoice* choice = nullptr;
        wxTextCtrl* name = nullptr;
        wxButton* more = nullptr;
    };

    void OnChoice(wxCommandEvent& event);
    void OnMore(wxCommandEvent& event);
    void OnReset(wxCommandEvent& event);
    void OnRadio(wxCommandEvent& event);
    void OnNewNameFocus(wxFocusEvent& event);
    /// Hands the typed texts to the presenter before it acts.
    void TakeTexts();
    /// Shows the presenter's state in every control.
    void ShowState();
    void Focus(int target);
    LandweaveMFCUISDK::HxScenarioSaveAsPresenter::DetailsAsker DetailsDialog();

    LandweaveMFCUISDK::HxScenarioSaveAsPresenter m_Presenter;
    std::vector<Row> m_Rows;
    /// The group of every choice list and "More..." button, by window id.
    std::map<int, int> m_GroupOfId;
};
