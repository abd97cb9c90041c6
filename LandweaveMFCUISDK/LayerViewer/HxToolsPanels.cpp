#include "LandweaveMFCUISDK/LayerViewer/HxToolsPanels.h"

#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/LayerViewer/CFolderDialog.h"
#include "LandweaveMFCUISDK/LayerViewer/HxBarBase.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerCollection.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNewExtensionDlg.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolBarSections.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxMessageBox.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

using LandweaveMFCUISDK::LayerViewer::HxCommandGroup;
using LandweaveMFCUISDK::LayerViewer::HxToolsCommandsModel;

namespace
{
namespace UI = LandweaveLib::UI;

enum : int
{
    IdGroups = 1055,
    IdRecord = 1056,
    IdPause = 1057,
    IdStop = 1058,
    IdCommandsOther = 1059,
    IdDeleteGroup = 1060,
    IdNewGroup = 1061,
    IdLoadGroup = 1062,
    IdNotImplemented = 1063,
    IdApply = 1064,
    IdList = 1065,
    IdAddFolder = 1066,
    IdExtensions = 1068,
    IdUnrecognized = 1069,
    IdExplorerOther = 1070,
    IdRemoveFolder = 1071,
    IdAddExtension = 1072,
    IdRemoveExtension = 1073,
    IdPrint1 = 1080,
    IdPrint2 = 1082,
    IdAnimationLabel = 1108,
    IdAnimationOther = 1109,
    IdAnimationFile = 1110,
    IdChooseAnimation = 1111,
};

wxButton* AddButton(wxWindow* parent, int id, const char* label, wxSizer* row)
{
    auto* button = new wxButton(parent, id, label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    row->Add(button, 0, wxRIGHT, 2);
    return button;
}

void EnableControl(wxWindow* parent, int id, bool enable)
{
    if (wxWindow* window = parent->FindWindow(id))
        window->Enable(enable);
}

// The open-file prompt of the panels: no default extension, no initial name, no filter, the
// read-only box hidden. Empty when cancelled.
std::string AskForFile()
{
    UI::HxFilePrompt prompt;
    prompt.open = true;
    prompt.flags = UI::OFN_HIDEREADONLY;
    std::string fileName;
    int filter = 1;
    if (!UI::GetMessageBoxHandler().PromptForFile(prompt, fileName, filter))
        return std::string();
    return fileName;
}

void Message(const std::string& text)
{
    UI::ShowMessageBox(text, std::string(), UI::MB_OK);
}
} // namespace

// ---------------------------------------------------------------------------------------------------

HxToolsCommandsDlg::HxToolsCommandsDlg(wxWindow* parent) : HxToolsDlgBase(parent)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_Groups = new wxChoice(this, IdGroups);
    column->Add(m_Groups, 0, wxEXPAND | wxALL, 2);
    auto* groupRow = new wxBoxSizer(wxHORIZONTAL);
    AddButton(this, IdNewGroup, "New", groupRow);
    AddButton(this, IdDeleteGroup, "Delete", groupRow);
    AddButton(this, IdLoadGroup, "Load", groupRow);
    AddButton(this, IdNotImplemented, "Save", groupRow);
    column->Add(groupRow, 0, wxALL, 2);
    m_Commands = new wxListBox(this, IdList, wxDefaultPosition, wxSize(-1, 90), 0, nullptr, wxLB_EXTENDED);
    column->Add(m_Commands, 1, wxEXPAND | wxALL, 2);
    auto* recordRow = new wxBoxSizer(wxHORIZONTAL);
    AddButton(this, IdRecord, "Record", recordRow);
    AddButton(this, IdPause, "Pause", recordRow);
    AddButton(this, IdStop, "Stop", recordRow);
    AddButton(this, IdApply, "Apply", recordRow);
    AddButton(this, IdCommandsOther, "Remove", recordRow);
    column->Add(recordRow, 0, wxALL, 2);
    SetSizerAndFit(column);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { OnCommand(event.GetId()); });
    m_Groups->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnGroupSelected(); });
    RefreshButtons();
}

HxToolsCommandsDlg::~HxToolsCommandsDlg()
{
    DetachFromShownGroup();
}

std::unique_ptr<HxToolsCommandsModel> HxToolsCommandsDlg::Model() const
{
    HxBarBase* bar = GetBar();
    HxLayerWindow* window = bar != nullptr ? bar->GetLayerWindow() : nullptr;
    if (window == nullptr)
        return nullptr;
    return std::make_unique<HxToolsCommandsModel>(window->GetLayerCollection().GetCommandHistory(),
                                                  m_Selection);
}

void HxToolsCommandsDlg::DetachFromShownGroup()
{
    // The observed group may be gone already: only a group still stored is touched.
    if (m_Observed == nullptr)
        return;
    HxBarBase* bar = GetBar();
    HxLayerWindow* window = bar != nullptr ? bar->GetLayerWindow() : nullptr;
    if (window != nullptr)
        for (HxCommandGroup& group : window->GetLayerCollection().GetCommandHistory().GetCommandGroups())
            if (&group == m_Observed)
            {
                auto& observers = group.GetObservers();
                observers.erase(std::remove(observers.begin(), observers.end(), this), observers.end());
            }
    m_Observed = nullptr;
}

void HxToolsCommandsDlg::UpdateState()
{
    const std::unique_ptr<HxToolsCommandsModel> model = Model();
    m_Groups->Clear();
    if (model != nullptr)
    {
        for (const std::string& name : model->GetGroupNames())
            m_Groups->Append(LandweaveMFCUISDK::ShownText(name));
        m_Selection = model->GetSelection();
    }
    else
        m_Selection = -1;
    m_Groups->SetSelection(m_Selection >= 0 ? m_Selection : wxNOT_FOUND);
    RefreshCommands();
    RefreshButtons();
}

void HxToolsCommandsDlg::RefreshCommands()
{
    m_Commands->Clear();
    DetachFromShownGroup();
    const std::unique_ptr<HxToolsCommandsModel> model = Model();
    HxCommandGroup* group = model != nullptr ? model->GetSelectedGroup() : nullptr;
    if (group == nullptr)
        return;
    group->GetObservers().assign(1, this);
    m_Observed = group;
    for (const std::string& description : model->GetCommandDescriptions())
        m_Commands->Append(LandweaveMFCUISDK::ShownText(description));
}

void HxToolsCommandsDlg::RefreshButtons()
{
    const std::unique_ptr<HxToolsCommandsModel> model = Model();
    const HxToolsCommandsModel::Buttons buttons =
        model != nullptr ? model->GetButtons()
                         : HxToolsCommandsModel::Buttons{true, true, true, true, true, false, false};
    m_Groups->Enable(buttons.groups);
    EnableControl(this, IdNewGroup, buttons.newGroup);
    EnableControl(this, IdDeleteGroup, buttons.deleteGroup);
    EnableControl(this, IdLoadGroup, buttons.load);
    EnableControl(this, IdRecord, buttons.record);
    EnableControl(this, IdPause, buttons.pause);
    EnableControl(this, IdStop, buttons.stop);
}

void HxToolsCommandsDlg::OnCommandAdded()
{
    RefreshCommands();
}

void HxToolsCommandsDlg::OnGroupSelected()
{
    const std::unique_ptr<HxToolsCommandsModel> model = Model();
    if (model == nullptr)
        return;
    model->Select(m_Groups->GetSelection());
    m_Selection = model->GetSelection();
    RefreshCommands();
}

void HxToolsCommandsDlg::OnCommand(int id)
{
    const std::unique_ptr<HxToolsCommandsModel> model = Model();
    if (model == nullptr)
        return;
    switch (id)
    {
    case IdNewGroup:
        model->NewGroup();
        break;
    case IdDeleteGroup:
        DetachFromShownGroup();
        model->DeleteSelectedGroup();
        break;
    case IdLoadGroup:
    {
        if (model->GetButtons().load)
        {
            const std::string file = AskForFile();
            if (file.empty())
                return;
            try
            {
                model->LoadGroup(GetBar()->GetLayerWindow()->GetActiveLayer(), file);
            }
            catch (const std::exception& e)
            {
                Message(e.what());
            }
        }
        break;
    }
    case IdNotImplemented:
        Message("Not implemented.");
        return;
    case IdApply:
        model->ApplySelectedGroup();
        break;
    case IdRecord:
        model->Record();
        break;
    case IdPause:
        model->Pause();
        break;
    case IdStop:
        model->Stop();
        break;
    default:
        return;
    }
    m_Selection = model->GetSelection();
    UpdateState();
}

// ---------------------------------------------------------------------------------------------------

HxToolsFileExplorerDlg::HxToolsFileExplorerDlg(wxWindow* parent) : HxToolsDlgBase(parent)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_Folders = new wxChoice(this, IdGroups);
    column->Add(m_Folders, 0, wxEXPAND | wxALL, 2);
    auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
    AddButton(this, IdAddFolder, "Add folder", folderRow);
    AddButton(this, IdRemoveFolder, "Remove", folderRow);
    column->Add(folderRow, 0, wxALL, 2);
    m_Extensions = new wxListBox(this, IdExtensions, wxDefaultPosition, wxSize(-1, 50));
    column->Add(m_Extensions, 0, wxEXPAND | wxALL, 2);
    auto* extensionRow = new wxBoxSizer(wxHORIZONTAL);
    AddButton(this, IdAddExtension, "Add type", extensionRow);
    AddButton(this, IdRemoveExtension, "Remove", extensionRow);
    column->Add(extensionRow, 0, wxALL, 2);
    m_Files = new wxListBox(this, IdList, wxDefaultPosition, wxSize(-1, 90));
    column->Add(m_Files, 1, wxEXPAND | wxALL, 2);
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    AddButton(this, IdUnrecognized, "Open", fileRow);
    AddButton(this, IdExplorerOther, "Show", fileRow);
    column->Add(fileRow, 0, wxALL, 2);
    SetSizerAndFit(column);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { OnCommand(event.GetId()); });
    m_Folders->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnFolderSelected(); });
    m_Extensions->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnExtensionSelected(); });
    RefreshButtons();
}

void HxToolsFileExplorerDlg::ShowLists()
{
    m_Folders->Clear();
    for (const std::string& folder : m_Model.GetFolders())
        m_Folders->Append(LandweaveMFCUISDK::ShownText(folder));
    m_Folders->SetSelection(m_Model.GetFolderSelection() >= 0 ? m_Model.GetFolderSelection() : wxNOT_FOUND);
    m_Extensions->Clear();
    for (const std::string& extension : m_Model.GetExtensions())
        m_Extensions->Append(LandweaveMFCUISDK::ShownText(extension));
    if (m_Model.GetExtensionSelection() >= 0)
        m_Extensions->SetSelection(m_Model.GetExtensionSelection());
    m_Files->Clear();
    for (const std::string& file : m_Model.GetFiles())
        m_Files->Append(LandweaveMFCUISDK::ShownText(file));
    RefreshButtons();
}

void HxToolsFileExplorerDlg::RefreshButtons()
{
    const auto buttons = m_Model.GetButtons();
    EnableControl(this, IdRemoveFolder, buttons.removeFolder);
    EnableControl(this, IdRemoveExtension, buttons.removeExtension);
    EnableControl(this, IdUnrecognized, buttons.others);
    EnableControl(this, IdExplorerOther, buttons.others);
}

void HxToolsFileExplorerDlg::OnFolderSelected()
{
    m_Model.SelectFolder(m_Folders->GetSelection());
    ShowLists();
}

void HxToolsFileExplorerDlg::OnExtensionSelected()
{
    m_Model.SelectExtension(m_Extensions->GetSelection());
    RefreshButtons();
}

void HxToolsFileExplorerDlg::OnCommand(int id)
{
    switch (id)
    {
    case IdAddFolder:
    {
        CFolderDialog dialog(this);
        if (dialog.DoModal() != UI::IDOK)
            return;
        m_Model.AddFolder(dialog.GetFolderPath());
        break;
    }
    case IdRemoveFolder:
        m_Model.RemoveSelectedFolder();
        break;
    case IdAddExtension:
    {
        HxNewExtensionDlg dialog(this);
        if (dialog.ShowModal() != wxID_OK)
            return;
        m_Model.AddExtension(dialog.m_Extension);
        break;
    }
    case IdRemoveExtension:
        m_Model.RemoveSelectedExtension();
        break;
    case IdUnrecognized:
        Message("Unrecognized file type");
        return;
    default:
        return;
    }
    ShowLists();
}

// ---------------------------------------------------------------------------------------------------

HxToolsPrintDlg::HxToolsPrintDlg(wxWindow* parent) : HxToolsDlgBase(parent)
{
    SetMinSize(wxSize(-1, 30));
}

HxToolsAnimationDlg::HxToolsAnimationDlg(wxWindow* parent) : HxToolsDlgBase(parent)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_Label = new wxStaticText(this, IdAnimationLabel, "Animation file:");
    column->Add(m_Label, 0, wxALL, 2);
    m_FileName =
        new wxTextCtrl(this, IdAnimationFile, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    column->Add(m_FileName, 0, wxEXPAND | wxALL, 2);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    AddButton(this, IdChooseAnimation, "Choose...", row);
    AddButton(this, IdAnimationOther, "Play", row);
    column->Add(row, 0, wxALL, 2);
    SetSizerAndFit(column);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { OnCommand(event.GetId()); });
}

void HxToolsAnimationDlg::OnCommand(int id)
{
    if (id != IdChooseAnimation)
        return;
    const std::string file = AskForFile();
    if (file.empty())
        return;
    m_FileName->ChangeValue(LandweaveMFCUISDK::ShownText(file));
    HxBarBase* bar = GetBar();
    if (HxLayerWindow* window = bar != nullptr ? bar->GetLayerWindow() : nullptr)
        window->GetCore().SetAnimationFileName(file);
}

HxToolsDlgBase* CreateCommonToolsPanel(int section, wxWindow* parent)
{
    using Sections = LandweaveMFCUISDK::LayerViewer::HxToolBarSections;
    switch (section)
    {
    case Sections::CommandsSection:
        return new HxToolsCommandsDlg(parent);
    case Sections::FileExplorerSection:
        return new HxToolsFileExplorerDlg(parent);
    case Sections::PrintSection:
        return new HxToolsPrintDlg(parent);
    case Sections::AnimationSection:
        return new HxToolsAnimationDlg(parent);
    default:
        return nullptr;
    }
}
