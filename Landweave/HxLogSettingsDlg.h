#pragma once

#include "HxLogSettingsPresenter.h"

#include <wx/dialog.h>
#include <wx/treebase.h>

#include <utility>
#include <vector>

class HxLandweaveProject;
class HxTriStateCheckTreeCtrl;
class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxListBox;
class wxTextCtrl;

namespace LandweaveMFCUISDK::Controls
{
class HxFileBrowseCtrl;
}

/// The map log's settings (dialog 210 "Log settings"): the model's maps in a tree of check boxes
/// under "Entire model", the log file, the simulation name, the time format of the map files and
/// the log moments. "Turn logging on", "Turn logging off" and "Save settings" end it with wxID_OK and
/// `GetAction` telling what the host does; the checks and storing are the presenter's. Window thread
/// only; the project's model must not change while it is shown.
class HxLogSettingsDlg : public wxDialog
{
public:
    enum ControlId : int
    {
        IDD = 210,
        IDC_MAPS = 1042,
        IDC_LOG_FILE = 1043,
        IDC_SIMULATION_NAME = 1044,
        IDC_MOMENTS = 1045,
        IDC_ADD = 1046,
        IDC_GENERATE = 1047,
        IDC_DELETE = 1048,
        IDC_RESET = 1049,
        IDC_TURN_ON = 1051,
        IDC_TURN_OFF = 1052,
        IDC_SAVE = 1053,
        IDC_TIME_FORMAT = 1089,
        IDC_TURN_OFF_AFTER_LAST = 1099
    };

    /// The tree's only line when the model publishes no maps; "Turn logging on" is then disabled.
    static constexpr const char* NoMapsText = "The model publishes no maps.";

    /// `settings` and `project` outlive the dialog; `logging` tells whether logging is on.
    HxLogSettingsDlg(wxWindow* parent, HxXvcLogMapVisitor::Settings& settings, bool logging,
                     HxLandweaveProject& project);

    /// 0 logging off, 1 logging on; meaningful after wxID_OK.
    int GetAction() const { return m_Presenter.GetAction(); }

    HxTriStateCheckTreeCtrl* GetTree() const { return m_Tree; }
    /// The map leaves of the tree with the element each stands for, in tree order.
    const std::vector<std::pair<wxTreeItemId, HxLogSettingsPresenter::MapItem>>& GetMapItems() const
    {
        return m_Leaves;
    }
    /// The map leaves ticked in the tree.
    std::vector<HxLogSettingsPresenter::MapItem> GetTickedMaps() const;
    /// The moments the list shows, in order.
    const std::set<boost::posix_time::ptime>& GetMoments() const { return m_Presenter.Moments(); }

    /// The action buttons, as a click does.
    void OnAction(wxCommandEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnGenerate(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnReset(wxCommandEvent& event);

private:
    void FillTree(HxLandweaveProject& project);
    void RefillMoments();

    HxLogSettingsPresenter m_Presenter;
    HxLandweaveProject& m_Project;
    std::vector<std::pair<wxTreeItemId, HxLogSettingsPresenter::MapItem>> m_Leaves;
    HxTriStateCheckTreeCtrl* m_Tree = nullptr;
    LandweaveMFCUISDK::Controls::HxFileBrowseCtrl* m_LogFile = nullptr;
    wxTextCtrl* m_SimulationName = nullptr;
    wxChoice* m_TimeFormat = nullptr;
    wxListBox* m_Moments = nullptr;
    wxCheckBox* m_TurnOffAfterLast = nullptr;
};
