#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxSelectMapModel.h"

#include <wx/dialog.h>
#include <wx/treebase.h>

#include <map>
#include <string>

class wxTreeCtrl;

/// Lets the user pick one map of the running model from a tree of its blocks and their maps that
/// pass a filter (bits of `HxSelectMapModel`). After OK the caller reads the block's XML id and the
/// map id. The controller is not owned. Window thread only.
class HxSelectMapDlg : public wxDialog
{
public:
    static constexpr int IDD = 8028;
    static constexpr int IDC_TREE = 8251;

    HxSelectMapDlg(const HxModelController& controller, unsigned filter, wxWindow* parent);
    ~HxSelectMapDlg() override;

    /// The tree's items, filled again; called when the dialog opens.
    void FillTree();
    wxTreeCtrl* GetTree() const { return m_Tree; }
    /// OK: refuses a missing or block selection with "Please select a map.".
    void OnOK();
    int ShowModal() override;

    /// The chosen block's XML id; empty until OK.
    std::string m_BlockXmlId;
    /// The chosen map id; empty until OK, and when the map was not found.
    HxMapElement::MapID m_MapId;

private:
    HxSelectMapModel m_Model;
    wxTreeCtrl* m_Tree;
    std::map<int, wxTreeItemId> m_Items;
};
