/*
 * Offers two trees of the model's raster maps, one for each axis, and opens a contingency table
 * window for the chosen pair. Create finds the controls by their ids, fills the trees and then
 * listens for map changes. A change only raises m_Stale and posts a message, whose handler lowers
 * the flag and rebuilds both trees, so changes that arrive before it runs share one rebuild. The
 * button turns the two selections into choices, checks them and hands the resulting table data to
 * the UI manager.
 */
#include "LandweaveMFCUISDK/HxContingencyTableManagerDlg.h"

#include "HxLibraryResources.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxContingencyTableModel.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxTreeCtrlMapVisitor.h"
#include "LandweaveMFCUISDK/HxUIManager.h"
#include "LandweaveSDK/HxModelController.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

namespace
{
constexpr unsigned UpdateTreeMessage = LandweaveLib::WM_USER + 1;
/// Raster maps of every role; network maps are not offered.
constexpr unsigned MapFilter = 29;

// An item without children is taken for a map, and the key of its parent becomes the block label.
// With nothing selected the default choice goes back, which ContingencyChoiceMessage answers with
// a prompt.
HxContingencyAxisChoice ChoiceOf(const wxTreeCtrl& tree)
{
    HxContingencyAxisChoice choice;
    const wxTreeItemId item = tree.GetSelection();
    if (!item.IsOk())
        return choice;
    choice.selected = true;
    choice.isMap = !tree.ItemHasChildren(item);
    choice.mapName = HxWxMapTreeControl::GetKey(tree, item.GetID());
    const wxTreeItemId parent = tree.GetItemParent(item);
    if (parent.IsOk())
        choice.blockLabel = HxWxMapTreeControl::GetKey(tree, parent.GetID());
    return choice;
}
} // namespace

HxContingencyTableManagerDlg::~HxContingencyTableManagerDlg()
{
    // The callback connected in Create captures this, so its relay is cut before the members it
    // uses are destroyed.
    m_Relay.Cut();
}

void LandweaveMFCUISDK::Resources::BuildContingencyTableManagerDialog(void* window)
{
    using Dlg = HxContingencyTableManagerDlg;
    // The cast from void* adjusts nothing, so the caller must have converted its pointer to
    // wxWindow* before passing it. The controls are made as children of this window, which deletes
    // them.
    auto* dialog = static_cast<wxWindow*>(window);
    // Buttons and lines down to the top-level items; the selection shows without the focus too.
    const long style = wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN;
    auto* vertical =
        new wxTreeCtrl(dialog, Dlg::IDC_VERTICAL_TREE, wxDefaultPosition, wxSize(150, 120), style);
    auto* horizontal =
        new wxTreeCtrl(dialog, Dlg::IDC_HORIZONTAL_TREE, wxDefaultPosition, wxSize(150, 120), style);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(dialog, Dlg::IDC_VERTICAL_LABEL, "Select map on vertical axis:"), 0, wxBOTTOM,
              5);
    left->Add(vertical, 1, wxEXPAND);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(dialog, Dlg::IDC_HORIZONTAL_LABEL, "Select map on horizontal axis:"), 0,
               wxBOTTOM, 5);
    right->Add(horizontal, 1, wxEXPAND);
    auto* trees = new wxBoxSizer(wxHORIZONTAL);
    trees->Add(left, 1, wxEXPAND | wxRIGHT, 5);
    trees->Add(right, 1, wxEXPAND | wxLEFT, 5);
    auto* button = new wxBoxSizer(wxHORIZONTAL);
    // The stretch spacers on both sides share the spare width and keep the button in the middle.
    button->AddStretchSpacer();
    button->Add(new wxButton(dialog, Dlg::IDC_SHOW_TABLE, "Show contingency table"), 0);
    button->AddStretchSpacer();
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(trees, 1, wxEXPAND | wxALL, 10);
    all->AddSpacer(5);
    all->Add(button, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    dialog->SetSizer(all);
}

bool HxContingencyTableManagerDlg::Create(unsigned dialogId, wxWindow* parent)
{
    {
        // A plug-in hosts the dialog: its controls are this library's whatever module is current.
        const LandweaveMFCUISDK::MFCUtils::HxResourceHandle library;
        if (!HxChildDialog::Create(dialogId, parent))
            return false;
    }
    // These lookups depend on the ids that BuildContingencyTableManagerDialog gives its controls;
    // a control of another class fails the cast and ends Create with false.
    m_VerticalTree = wxDynamicCast(FindWindow(IDC_VERTICAL_TREE), wxTreeCtrl);
    m_HorizontalTree = wxDynamicCast(FindWindow(IDC_HORIZONTAL_TREE), wxTreeCtrl);
    if (m_VerticalTree == nullptr || m_HorizontalTree == nullptr)
        return false;
    SetEnabledWindow(this);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedShowTable(); }, IDC_SHOW_TABLE);

    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // A flag left raised would make OnModelBlockHierarchyChanged return before it posts, and
        // the trees would no longer follow the model.
        m_Stale = false;
    }
    FillTrees();
    // m_UIManager has to be set before Create: without it or its controller the trees hold only
    // their hidden root and no updates are connected.
    if (m_UIManager != nullptr && m_UIManager->GetModelController() != nullptr)
        m_UIManager->GetModelController()->m_MapsUpdated.connect(
            m_Relay.Direct([this] { OnModelBlockHierarchyChanged(); }));
    return true;
}

void HxContingencyTableManagerDlg::FillTrees()
{
    ++m_FillCount;
    HxModelController* controller = m_UIManager != nullptr ? m_UIManager->GetModelController() : nullptr;
    for (wxTreeCtrl* tree : {m_VerticalTree, m_HorizontalTree})
    {
        // The trees are rebuilt from nothing, so the user's selection is lost and item ids kept
        // from before are no longer valid.
        tree->DeleteAllItems();
        const wxTreeItemId root = tree->AddRoot("");
        if (controller == nullptr)
            continue;
        HxWxMapTreeControl control(*tree);
        HxTreeItemTemplate blockLook;
        blockLook.expanded = true;
        HxTreeCtrlMapVisitor visitor(control, root.GetID(), blockLook, HxTreeItemTemplate(), MapFilter);
        controller->TraverseMaps(visitor);
    }
}

void HxContingencyTableManagerDlg::OnModelBlockHierarchyChanged()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Stale)
            return; // an update message waits already
        m_Stale = true;
    }
    // Posted after the lock is released, because OnMessageUpdateTree takes the same mutex, which
    // is not recursive.
    Post(LandweaveLib::HxWindowMessage{UpdateTreeMessage, 0, 0, {}});
}

std::intptr_t HxContingencyTableManagerDlg::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    if (message.m_Id == UpdateTreeMessage)
        OnMessageUpdateTree();
    return 0;
}

void HxContingencyTableManagerDlg::OnMessageUpdateTree()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!m_Stale)
            return;
        // Lowered before the fill, not after it: a change reported while the trees are being
        // filled then posts a new message instead of being swallowed.
        m_Stale = false;
    }
    FillTrees();
}

void HxContingencyTableManagerDlg::OnBnClickedShowTable()
{
    const HxContingencyAxisChoice vertical = ChoiceOf(*m_VerticalTree);
    const HxContingencyAxisChoice horizontal = ChoiceOf(*m_HorizontalTree);
    const std::string message = ContingencyChoiceMessage(vertical, horizontal);
    if (!message.empty())
    {
        const std::string caption =
            wxTheApp != nullptr ? wxTheApp->GetAppDisplayName().utf8_string() : std::string();
        LandweaveLib::UI::ShowMessageBox(message, caption, LandweaveLib::UI::MB_OK);
        return;
    }
    if (m_UIManager == nullptr || m_UIManager->GetModelController() == nullptr)
        return;
    HxContingencyTableData data;
    // The model can have changed since the selection was made; when a block or map is no longer
    // found, the click ends without a window.
    if (!MakeContingencyTableData(*m_UIManager->GetModelController(), m_RegionMap, vertical, horizontal,
                                  data))
        return;
    m_UIManager->AddContingencyTableWindow(data);
    m_UIManager->ShowContingencyTableWindow(data);
}
