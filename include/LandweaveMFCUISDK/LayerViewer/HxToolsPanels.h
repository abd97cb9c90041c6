#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxCommand.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolsDlgBase.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolsPanelModels.h"

#include <cstdint>
#include <memory>

class wxButton;
class wxChoice;
class wxListBox;
class wxStaticText;
class wxTextCtrl;

/// The Commands panel (section 5): the window's stored command groups in 1055, the selected
/// group's commands in 1065, and the buttons new (1061), delete (1060), load (1062), 1063
/// ("Not implemented."), apply (1064), record (1056), pause (1057), stop (1058) and 1059. It is
/// the only observer of the group it shows. It finds its window through `GetBar` in every handler.
class HxToolsCommandsDlg : public HxToolsDlgBase,
                           public LandweaveMFCUISDK::LayerViewer::HxCommandGroup::HxCommandGroupObserver
{
public:
    explicit HxToolsCommandsDlg(wxWindow* parent);
    ~HxToolsCommandsDlg() override;

    /// Lists the groups again, keeping the selection, then the commands and the buttons.
    void UpdateState() override;
    void OnCommandAdded() override;

    /// Handlers of the buttons and of the group list, as their events call them.
    void OnCommand(int id);
    void OnGroupSelected();

private:
    /// The panel's view of its window's history; null without a window.
    std::unique_ptr<LandweaveMFCUISDK::LayerViewer::HxToolsCommandsModel> Model() const;
    void RefreshCommands();
    void RefreshButtons();
    void DetachFromShownGroup();

    wxChoice* m_Groups;
    wxListBox* m_Commands;
    int m_Selection = -1;
    LandweaveMFCUISDK::LayerViewer::HxCommandGroup* m_Observed = nullptr;
};

/// The file-explorer panel (section 6): folders in 1055, extensions in 1068 and the matching files
/// of the selected folder's tree in 1065; add (1066) and remove (1071) a folder, add (1072) and
/// remove (1073) an extension, 1069 ("Unrecognized file type") and 1070.
class HxToolsFileExplorerDlg : public HxToolsDlgBase
{
public:
    explicit HxToolsFileExplorerDlg(wxWindow* parent);

    void UpdateState() override {}
    void OnCommand(int id);
    void OnFolderSelected();
    void OnExtensionSelected();

    const LandweaveMFCUISDK::LayerViewer::HxToolsFileExplorerModel& GetModel() const { return m_Model; }

private:
    void ShowLists();
    void RefreshButtons();

    LandweaveMFCUISDK::LayerViewer::HxToolsFileExplorerModel m_Model;
    wxChoice* m_Folders;
    wxListBox* m_Extensions;
    wxListBox* m_Files;
};

/// The print panel (section 7): empty; commands 1080 and 1082 do nothing.
class HxToolsPrintDlg : public HxToolsDlgBase
{
public:
    explicit HxToolsPrintDlg(wxWindow* parent);
    void UpdateState() override {}
};

/// The animation panel (section 8): 1111 chooses a file, shown in 1110 and stored as the window's
/// animation file name; 1109 does nothing.
class HxToolsAnimationDlg : public HxToolsDlgBase
{
public:
    explicit HxToolsAnimationDlg(wxWindow* parent);
    void UpdateState() override {}
    void OnCommand(int id);

private:
    wxStaticText* m_Label;
    wxTextCtrl* m_FileName;
};

/// The panel of section 5, 6, 7 or 8 as a child of `parent`; null for another section.
HxToolsDlgBase* CreateCommonToolsPanel(int section, wxWindow* parent);
