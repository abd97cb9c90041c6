#pragma once

#include "LandweaveMFCUISDK/HxScenarioManagerPresenter.h"

#include <wx/panel.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class HxModelController;
class HxScenarioNewDlg;
class wxButton;
class wxComboBox;
class wxCommandEvent;
class wxSizer;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;
class wxBusyCursor;

/// The integrated-scenario page (8001): the active integrated scenario, switching to another one,
/// creating, describing and deleting integrated scenarios, one row per parameter group with its active
/// sub-scenario and a "Load..." button, and "Manage sub-scenarios...". A child window that the
/// scenario page of a main window embeds; the model user interface calls `SetModelController` before
/// or after the window exists. Enter and Escape do nothing. Window thread only; the scenario
/// manager's signals reach it there (`HxScenarioManagerPresenter`).
class HxScenarioManagerDlg : public wxPanel
{
public:
    static constexpr int IDD = 8001;
    static constexpr int IDC_COMBO_SCENARIO = 8100;
    static constexpr int IDC_EDIT_DESCRIPTION = 8101;
    static constexpr int IDC_STATIC_DESCRIPTION = 8102;
    static constexpr int IDC_STATIC_SCENARIO = 8103;
    static constexpr int IDC_NEW = 8104;
    static constexpr int IDC_DELETE_MASTER = 8105;
    static constexpr int IDC_DETAILS = 8107;
    static constexpr int IDC_MANAGE_SUB_SCENARIOS = 8265;

    /// Runs the load flow of one group's sub-scenarios with the page as parent.
    using SubScenarioLoader = std::function<void(int group, wxWindow* parent)>;

    /// The window is made later with `Create`.
    explicit HxScenarioManagerDlg(wxWindow* parent = nullptr);
    ~HxScenarioManagerDlg() override;

    /// Creates the page as a child of `parent` (null: the constructor's parent); false when the window
    /// cannot be made.
    bool Create(wxWindow* parent = nullptr);

    /// Shows the controller's scenarios from now on; with the window made it builds the rows again.
    void SetModelController(HxModelController& controller);
    /// `SetModelController` for a scenario manager of its own.
    void SetScenarioManager(HxScenarioManager& manager);
    /// The load flow of the "Load..." buttons; `LoadSubScenarioWithDialog` on the page's scenario
    /// manager until replaced.
    void SetSubScenarioLoader(SubScenarioLoader loader) { m_Loader = std::move(loader); }

    const LandweaveMFCUISDK::HxScenarioManagerPresenter& GetPresenter() const { return m_Presenter; }
    // The controls; for tests.
    wxComboBox* GetScenarioList() const { return m_ScenarioList; }
    wxTextCtrl* GetDescriptionBox() const { return m_Description; }
    wxStaticText* GetDescriptionLabel() const { return m_DescriptionLabel; }
    wxButton* GetDeleteButton() const { return m_Delete; }
    wxButton* GetManageButton() const { return m_Manage; }
    int GetRowCount() const { return static_cast<int>(m_Rows.size()); }
    wxTextCtrl* GetRowNameBox(int group) const { return m_Rows.at(static_cast<std::size_t>(group)).name; }
    wxButton* GetRowLoadButton(int group) const { return m_Rows.at(static_cast<std::size_t>(group)).load; }

    /// The user's acts, as the controls' handlers run them; for tests.
    void OnDropDown();
    void OnCloseUp();
    void OnScenarioChosen();
    void OnDescriptionLeft();
    void OnNew();
    void OnDeleteMaster();
    void OnSubScenarioLoad(int group);
    void OnManageSubScenarios();

    /// Shows the new-scenario dialog; replaced by tests. True on OK.
    std::function<bool(HxScenarioNewDlg&)> showNewDialog;

protected:
    virtual bool OnInitDialog();
    void CreateSubScenarioControls();
    void SetupLayout();
    void Update() override;
    void UpdateSubScenarioDetails(int group);

private:
    struct Row
    {
        wxStaticText* label = nullptr;
        wxTextCtrl* name = nullptr;
        wxButton* load = nullptr;
    };

    void ShowList();

    wxWindow* m_Parent;
    LandweaveMFCUISDK::HxScenarioManagerPresenter m_Presenter;
    SubScenarioLoader m_Loader;
    bool m_Built = false;
    wxStaticText* m_ScenarioLabel = nullptr;
    wxComboBox* m_ScenarioList = nullptr;
    wxButton* m_New = nullptr;
    wxButton* m_Delete = nullptr;
    wxStaticBox* m_Details = nullptr;
    wxStaticText* m_DescriptionLabel = nullptr;
    wxTextCtrl* m_Description = nullptr;
    wxButton* m_Manage = nullptr;
    /// The sizer of the group rows, kept so that the rows can be built again.
    wxSizer* m_RowsSizer = nullptr;
    std::vector<Row> m_Rows;
    /// The group of every "Load..." button, by window id; rows take free ids, so any number fits.
    std::map<int, int> m_GroupOfId;
    /// The wait cursor while a new integrated scenario is made.
    std::unique_ptr<wxBusyCursor> m_Busy;
};
