/*
 * Lets the user choose which of a model's maps to animate, the folder for the files and the frame
 * size. The constructor lists the maps once and builds the tree from that list, each map item
 * keeping its place in the list. When the dialog opens, the presenter's values are moved into the
 * controls. On OK the controls' contents and the ticked maps go to the presenter, whose refusal
 * makes the transfer fail. Tree positions used from outside are resolved by walking the tree from
 * the root at each call.
 */
#include "HxAnimationSettingsDlg.h"

#include "LandweaveMFCUISDK/HxCheckTreeCtrl.h"
#include "LandweaveMFCUISDK/HxDialogLayout.h"
#include "LandweaveMFCUISDK/HxDirectoryBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxNumberValidation.h"
#include "LandweaveMFCUISDK/HxNumberValidator.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using LandweaveMFCUISDK::Controls::HxDirectoryBrowseCtrl;
using LandweaveMFCUISDK::DialogViews::FinishOkCancel;

namespace
{
/// The items below `item` and `item` itself, in tree order.
void CollectItems(const wxTreeCtrl& tree, const wxTreeItemId& item, std::vector<wxTreeItemId>& items)
{
    // The item goes in before its children, so the root is at 0 and each block stands directly
    // before its own maps. `CheckItem` relies on this order for its index.
    items.push_back(item);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
         child = tree.GetNextChild(item, cookie))
        CollectItems(tree, child, items);
}

// A tree without a root gives an empty list. The list is built anew at each call, so a caller
// should keep it rather than ask again inside a loop.
std::vector<wxTreeItemId> AllItems(const wxTreeCtrl& tree)
{
    std::vector<wxTreeItemId> items;
    if (tree.GetRootItem().IsOk())
        CollectItems(tree, tree.GetRootItem(), items);
    return items;
}
} // namespace

// `m_Items` is filled before the body runs and must keep its order and size afterwards, since the
// tree items refer to it by position.
HxAnimationSettingsDlg::HxAnimationSettingsDlg(wxWindow* parent, HxAnimateMapVisitor::Settings& settings,
                                               const HxModelController& controller)
    : wxDialog(parent, IDD, "Animation settings"), m_Presenter(settings),
      m_Items(HxAnimationSettingsPresenter::ListMaps(controller))
{
    // Controls made with a bare `new` belong to their wx parent window, which deletes them, so the
    // member pointers are never deleted here.
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(new wxStaticText(this, wxID_ANY, "Maps to animate:"), 0, wxBOTTOM, 4);
    m_Tree = new HxTriStateCheckTreeCtrl(this, IDC_MAPS, wxDefaultPosition, wxSize(360, 240),
                                         wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE);
    content->Add(m_Tree, 1, wxEXPAND | wxBOTTOM, 8);

    auto* folderBox = new wxStaticBoxSizer(wxVERTICAL, this, "Animation folder");
    m_Folder = new HxDirectoryBrowseCtrl("Select folder");
    m_Folder->Create(folderBox->GetStaticBox(), IDC_FOLDER);
    folderBox->Add(m_Folder, 0, wxEXPAND | wxALL, 4);
    content->Add(folderBox, 0, wxEXPAND | wxBOTTOM, 8);

    auto* sizeBox = new wxStaticBoxSizer(wxVERTICAL, this, "Animation size");
    wxWindow* box = sizeBox->GetStaticBox();
    // `wxRB_GROUP` opens the group that the next two buttons join, so turning one on turns the
    // others off. The order in `m_Choices` matters: the index is the size choice that `GetChoice`
    // returns and the presenter supplies.
    m_Choices[0] = new wxRadioButton(box, IDC_SCREEN, "Screen (800 x 600)", wxDefaultPosition, wxDefaultSize,
                                     wxRB_GROUP);
    m_Choices[1] = new wxRadioButton(box, IDC_ACTUAL_SIZE, "Actual size");
    m_Choices[2] = new wxRadioButton(box, IDC_CUSTOM, "Custom:");
    // The validator is given the address of the member, which therefore has to hold the value
    // before the base class's `TransferDataToWindow` runs.
    m_Width = new wxTextCtrl(box, IDC_WIDTH, wxEmptyString, wxDefaultPosition, wxSize(70, -1), 0,
                             LandweaveMFCUISDK::HxIntegerValidator(&m_CustomWidth));
    m_Height = new wxTextCtrl(box, IDC_HEIGHT, wxEmptyString, wxDefaultPosition, wxSize(70, -1), 0,
                              LandweaveMFCUISDK::HxIntegerValidator(&m_CustomHeight));
    sizeBox->Add(m_Choices[0], 0, wxALL, 2);
    sizeBox->Add(m_Choices[1], 0, wxALL, 2);
    auto* custom = new wxBoxSizer(wxHORIZONTAL);
    custom->Add(m_Choices[2], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    custom->Add(m_Width, 0, wxALIGN_CENTER_VERTICAL);
    custom->Add(new wxStaticText(box, wxID_ANY, "x"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
    custom->Add(m_Height, 0, wxALIGN_CENTER_VERTICAL);
    sizeBox->Add(custom, 0, wxALL, 2);
    content->Add(sizeBox, 0, wxEXPAND);
    for (wxRadioButton* choice : m_Choices)
        choice->Bind(wxEVT_RADIOBUTTON, &HxAnimationSettingsDlg::OnSizeChoice, this);

    // The root "Entire model", a child per block (blanks for '_') and below it the block's maps; a
    // map item's value is its index in the map items + 1, so 0 marks the root and the blocks. A
    // model without maps gets a root that says so, without a box: there is nothing to tick.
    const wxTreeItemId root = m_Tree->AddRoot(m_Items.empty() ? NoMapsText : "Entire model");
    if (!m_Items.empty())
        m_Tree->SetItemCheckState(root, HxBaseCheckTreeCtrl::CheckStateUnchecked);
    // A block item is opened whenever the block text differs from that of the map before. Texts A,
    // A, B give two blocks, but A, B, A would give three, so the maps of one block must be
    // adjacent in `m_Items`.
    wxTreeItemId block;
    std::string blockText;
    std::vector<wxTreeItemId> ticked;
    for (size_t i = 0; i < m_Items.size(); ++i)
    {
        const auto& item = m_Items[i];
        if (!block.IsOk() || item.blockText != blockText)
        {
            blockText = item.blockText;
            block = m_Tree->AppendItem(root, LandweaveMFCUISDK::ShownText(blockText));
            m_Tree->SetItemCheckState(block, HxBaseCheckTreeCtrl::CheckStateUnchecked);
        }
        const wxTreeItemId map = m_Tree->AppendItem(block, LandweaveMFCUISDK::ShownText(item.displayName));
        m_Tree->SetItemCheckState(map, HxBaseCheckTreeCtrl::CheckStateUnchecked);
        m_Tree->SetLParam(map, static_cast<std::intptr_t>(i) + 1);
        // Ticked maps are only gathered here and toggled after the loop, once every block has all
        // its maps, so that a parent's state is worked out from the full set of children.
        if (m_Presenter.IsTicked(item))
            ticked.push_back(map);
    }
    // Ticking a map brings its block's and the root's states along.
    for (const wxTreeItemId& map : ticked)
        m_Tree->Toggle(map);
    m_Tree->Expand(root);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_Tree->GetFirstChild(root, cookie); child.IsOk();
         child = m_Tree->GetNextChild(root, cookie))
        m_Tree->Expand(child);
    // The root stays open: it is the tree's only way to its blocks.
    m_Tree->Bind(wxEVT_TREE_ITEM_COLLAPSING,
                 [this](wxTreeEvent& event)
                 {
                     if (event.GetItem() == m_Tree->GetRootItem())
                         event.Veto();
                 });

    FinishOkCancel(*this, content);
}

// The custom sides are parsed into their members first, because the base call at the end has the
// validators write them into the edits. Setting a radio button from code sends no event, so the
// edits are enabled or disabled explicitly.
bool HxAnimationSettingsDlg::TransferDataToWindow()
{
    const int choice = m_Presenter.GetSizeChoice();
    // A choice outside 0 to 2, such as -1 or 3, selects the first button instead of indexing past
    // the array.
    m_Choices[choice >= 0 && choice < 3 ? choice : 0]->SetValue(true);
    LandweaveMFCUISDK::NumberValidation::ParseInteger(m_Presenter.GetCustomWidthText(), m_CustomWidth);
    LandweaveMFCUISDK::NumberValidation::ParseInteger(m_Presenter.GetCustomHeightText(), m_CustomHeight);
    m_Folder->SetDirectory(m_Presenter.GetFolder());
    EnableCustomEdits();
    return wxDialog::TransferDataToWindow();
}

// Returning false keeps the dialog open on OK.
bool HxAnimationSettingsDlg::TransferDataFromWindow()
{
    // The sides' validators have refused a side that is no integer before this is called; the
    // presenter reads the same texts.
    if (!wxDialog::TransferDataFromWindow())
        return false;
    // The tree is read at this moment, so the presenter gets the ticks as they now stand. When it
    // refuses without naming a side, the focus stays where it is.
    if (m_Presenter.Accept(GetChoice(), m_Width->GetValue().utf8_string(), m_Height->GetValue().utf8_string(),
                           m_Folder->GetDirectory().string(), GetTickedMaps()))
        return true;
    // The side the presenter refused takes the focus, as a refused field does.
    if (m_Presenter.GetRefusedSide() == HxAnimationSettingsPresenter::WidthSide)
        m_Width->SetFocus();
    else if (m_Presenter.GetRefusedSide() == HxAnimationSettingsPresenter::HeightSide)
        m_Height->SetFocus();
    return false;
}

// With no button on, the answer is the screen size.
int HxAnimationSettingsDlg::GetChoice() const
{
    for (int i = 0; i < 3; ++i)
        if (m_Choices[i]->GetValue())
            return i;
    return HxAnimationSettingsPresenter::Screen;
}

void HxAnimationSettingsDlg::EnableCustomEdits()
{
    const bool enabled = HxAnimationSettingsPresenter::AreCustomEditsEnabled(GetChoice());
    m_Width->Enable(enabled);
    m_Height->Enable(enabled);
}

void HxAnimationSettingsDlg::OnSizeChoice(wxCommandEvent&)
{
    EnableCustomEdits();
}

// An index past the last item does nothing. Clearing a mixed item goes mixed, ticked, clear; an
// item already in the wanted state is not toggled at all, so calling this twice with the same
// arguments changes nothing more.
void HxAnimationSettingsDlg::CheckItem(unsigned index, bool checked)
{
    const std::vector<wxTreeItemId> items = AllItems(*m_Tree);
    // Items without a box (none, a cross) are left alone; a mixed one has a box.
    if (index >= items.size() ||
        m_Tree->GetItemCheckState(items[index]) < HxBaseCheckTreeCtrl::CheckStateUnchecked)
        return;
    // A toggle ticks a mixed item, so clearing one takes two.
    for (int toggles = 0; toggles < 2; ++toggles)
        if (m_Tree->GetItemCheckState(items[index]) !=
            (checked ? HxBaseCheckTreeCtrl::CheckStateChecked : HxBaseCheckTreeCtrl::CheckStateUnchecked))
            m_Tree->Toggle(items[index]);
}

std::vector<HxAnimationSettingsPresenter::MapItem> HxAnimationSettingsDlg::GetTickedMaps() const
{
    std::vector<HxAnimationSettingsPresenter::MapItem> ticked;
    for (const wxTreeItemId& item : AllItems(*m_Tree))
    {
        // The root and the blocks carry 0 and are skipped even when ticked; their maps are
        // collected one by one. With two map items, value 1 gives `m_Items[0]`, value 2 gives
        // `m_Items[1]`, and 3 would be passed over.
        const std::intptr_t value = m_Tree->GetLParam(item);
        if (value > 0 && static_cast<size_t>(value) <= m_Items.size() && m_Tree->IsChecked(item))
            ticked.push_back(m_Items[static_cast<size_t>(value) - 1]);
    }
    return ticked;
}
