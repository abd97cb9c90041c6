/*
 * Runs one layer-list page as a thin window over m_Layers, which holds the ports and the rules for
 * editing them. A button or radio event reaches a handler, the handler edits through m_Layers, and
 * after an add or a removal FillGrid rebuilds the whole grid from a fresh table. Changes made
 * elsewhere come in by another way: a port signal posts LayersChangedMessage, and HandleMessage
 * refills the grid. The constructor binds the ports before it subscribes to them or enables the
 * buttons, since both depend on what is bound.
 */
#include "HxLayerListDialog.h"

#include "HxBCGPGridCtrl.h"
#include "HxBCGPGridItems.h"
#include "HxPageGrid.h"
#include "HxPageHelp.h"

#include "LandweaveMFCUISDK/HxImportMapDlg.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxUIManager.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace Parcelia
{

HxLayerListDialog::HxLayerListDialog(wxWindow* parent, HxUIManager* manager, HxLayerListKind kind,
                                     const wxString& name)
    : wxPanel(parent, GetLayerListInfo(kind).dialogId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
              name),
      LandweaveMFCUISDK::HxWxHostWindow(this), m_Manager(manager), m_Layers(kind)
{
    const HxLayerListInfo& info = m_Layers.GetInfo();
    m_Layers.Bind(manager != nullptr ? manager->GetModelController() : nullptr);
    for (HxInterfacePortBase* port : m_Layers.GetShownPorts())
        m_Signals.PostOnChange(port, LayersChangedMessage);
    m_ImportLayer = [this]
    {
        return RunImportDialog();
    };

    auto* label = new wxStaticText(this, LabelId, info.label);
    m_Grid = new HxBCGPGridCtrl(this);
    m_Grid->SetRowLabelSize(0);
    auto* add = new wxButton(this, info.addId, info.addText);
    auto* remove = new wxButton(this, info.removeId, "Remove selected");
    add->Enable(m_Layers.IsBound());
    remove->Enable(m_Layers.IsBound());

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(add, 0, wxRIGHT, 8);
    buttons->Add(remove, 0);
    buttons->AddStretchSpacer();
    auto* root = new wxBoxSizer(wxVERTICAL);
    root->Add(MakeLabelRow(label, MakePageHelpButton(this, info.name, 0)), 0, wxEXPAND | wxALL, 8);
    root->Add(m_Grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    root->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizer(root);
    FillGrid();

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddLayer(); }, info.addId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemoveSelected(); }, info.removeId);
    // Only the exclusion page has radio items in its first column. The other pages hold check
    // boxes there, which are read when layers are removed.
    if (kind == HxLayerListKind::Exclusion)
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { OnRadioChosen(); },
            HxBCGPGridRadioItem::DefaultCommandId);
}

HxLayerListDialog::~HxLayerListDialog()
{
    // Ends the subscriptions while the page is still whole; its members and its host window base
    // are destroyed only after this body.
    m_Signals.Cut();
}

std::intptr_t HxLayerListDialog::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    if (message.m_Id == LayersChangedMessage)
        FillGrid();
    return 0;
}

void HxLayerListDialog::FillGrid()
{
    FillPageGrid(*m_Grid, m_Layers.MakeTable(), m_Manager, &m_RadioGroup);
}

std::optional<HxLayerRecord> HxLayerListDialog::RunImportDialog()
{
    // The dialog's resources are looked up in the plug-in first, until it has closed.
    LandweaveMFCUISDK::MFCUtils::HxResourceHandle resources(m_Manager != nullptr ? m_Manager->GetDllInstance()
                                                                                 : nullptr);
    LandweaveMFCUISDK::Dialogs::HxImportMapDlg dialog(wxGetTopLevelParent(this));
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return HxLayerRecord{dialog.GetMapName(), dialog.GetMapFile(), dialog.GetLegendFile()};
}

void HxLayerListDialog::OnAddLayer()
{
    // m_ImportLayer is public and can be emptied, and calling an empty std::function throws.
    if (!m_Layers.IsBound() || !m_ImportLayer)
        return;
    const std::optional<HxLayerRecord> layer = m_ImportLayer();
    if (!layer)
        return;
    m_Layers.AddLayer(*layer);
    FillGrid();
}

void HxLayerListDialog::OnRemoveSelected()
{
    if (!m_Layers.IsBound())
        return;
    if (m_Layers.GetInfo().kind == HxLayerListKind::Exclusion)
    {
        // The row comes from the grid's selection, and of several selected rows only the top one
        // goes: with rows 2 to 4 selected, row 2 is removed, which is the layer with index 1.
        int top = 0, left = 0, bottom = 0, right = 0;
        if (!m_Grid->GetSelectionBounds(top, left, bottom, right))
            return;
        if (m_Layers.RemoveRow(top))
            FillGrid();
        return;
    }
    // The ticks are read before FillGrid, because the new table starts with every box cleared.
    m_Layers.RemoveChecked(CheckedRows(*m_Grid, 0));
    FillGrid();
}

void HxLayerListDialog::OnRadioChosen()
{
    const int row = m_RadioGroup.GetChosen(*m_Grid).first;
    if (row >= 0)
        m_Layers.ChooseRow(row);
}

} // namespace Parcelia
