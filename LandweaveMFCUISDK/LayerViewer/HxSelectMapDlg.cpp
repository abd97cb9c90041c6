/*
 * Lets the user pick a map from a tree and hands back the ids of its block and map. ShowModal
 * refills the tree from the model each time, and NodeData ties a tree item to its node index. OnOK
 * passes that index to the model, which accepts it or supplies a message to show.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxSelectMapDlg.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

namespace
{
/// The node a tree item stands for.
class NodeData : public wxTreeItemData
{
public:
    explicit NodeData(int node) : m_Node(node) {}
    int GetNode() const { return m_Node; }

private:
    int m_Node;
};
} // namespace

HxSelectMapDlg::HxSelectMapDlg(const HxModelController& controller, unsigned filter, wxWindow* parent)
    : wxDialog(parent, IDD, "Select map", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_Model(controller, filter), m_Tree(new wxTreeCtrl(this, IDC_TREE, wxDefaultPosition, wxSize(300, 320),
                                                         wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_SINGLE))
{
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(m_Tree, 1, wxEXPAND | wxALL, 10);
    all->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(all);
    // The handler doesn't skip the event, so the dialog's own closing on OK stays out and OnOK
    // decides.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

HxSelectMapDlg::~HxSelectMapDlg() = default;

int HxSelectMapDlg::ShowModal()
{
    FillTree();
    return wxDialog::ShowModal();
}

void HxSelectMapDlg::FillTree()
{
    m_Tree->DeleteAllItems();
    m_Items.clear();
    const wxTreeItemId root = m_Tree->AddRoot(wxEmptyString);
    m_Model.Fill();
    const std::vector<HxSelectMapModel::Node>& nodes = m_Model.GetNodes();
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        // Relies on a parent standing before its children in the list, so that its item is already
        // in m_Items. A node with parent 1 hangs below m_Items[1], one with -1 below the hidden
        // root.
        const wxTreeItemId parent = nodes[i].parent < 0 ? root : m_Items[nodes[i].parent];
        // The tree owns the NodeData and deletes it with the item.
        m_Items[static_cast<int>(i)] = m_Tree->AppendItem(parent, LandweaveMFCUISDK::ShownText(nodes[i].text),
                                                          -1, -1, new NodeData(static_cast<int>(i)));
    }
    // Block items show their maps from the start.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].isBlock && m_Tree->ItemHasChildren(m_Items[static_cast<int>(i)]))
            m_Tree->Expand(m_Items[static_cast<int>(i)]);
}

void HxSelectMapDlg::OnOK()
{
    // Stays -1 without a selection, and Choose is asked all the same.
    int node = -1;
    const wxTreeItemId selected = m_Tree->GetSelection();
    if (selected.IsOk())
        if (const auto* data = dynamic_cast<NodeData*>(m_Tree->GetItemData(selected)))
            node = data->GetNode();
    std::string message;
    if (!m_Model.Choose(node, message))
    {
        LandweaveLib::UI::ShowMessageBox(message, wxTheApp->GetAppDisplayName().utf8_string(),
                                         LandweaveLib::UI::MB_OK);
        // The dialog stays open for another choice, and the ids keep their earlier values.
        return;
    }
    m_BlockXmlId = m_Model.GetBlockXmlId();
    m_MapId = m_Model.GetMapId();
    EndModal(wxID_OK);
}
