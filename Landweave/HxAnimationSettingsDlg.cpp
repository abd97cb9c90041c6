#include "HxAnimationSettingsDlg.h"

#include "LandweaveMFCUISDK/HxDialogLayout.h"
#include "LandweaveMFCUISDK/HxDirectoryBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxNumberValidation.h"
#include "LandweaveMFCUISDK/HxNumberValidator.h"

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treelist.h>

using LandweaveMFCUISDK::Controls::HxDirectoryBrowseCtrl;
using LandweaveMFCUISDK::DialogViews::FinishOkCancel;

namespace
{
/// Item data of a map item: its index in the dialog's list of map items.
class MapIndex : public wxClientData
{
public:
    explicit MapIndex(size_t index) : index(index) {}
    size_t index;
};
} // namespace

HxAnimationSettingsDlg::HxAnimationSettingsDlg(wxWindow* parent, HxAnimateMapVisitor::Settings& settings,
                                               const HxModelController& controller)
    : wxDialog(parent, IDD, "Animation settings"), m_Presenter(settings),
      m_Items(HxAnimationSettingsPresenter::ListMaps(controller))
{
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(new wxStaticText(this, wxID_ANY, "Maps to animate:"), 0, wxBOTTOM, 4);
    // The check tree stands in for a tri-state check tree control; its root can still be collapsed.
    m_Tree = new wxTreeListCtrl(this, IDC_MAPS, wxDefaultPosition, wxSize(360, 240),
                                wxTL_SINGLE | wxTL_CHECKBOX | wxTL_3STATE);
    m_Tree->AppendColumn("Map", 340);
    content->Add(m_Tree, 1, wxEXPAND | wxBOTTOM, 8);

    auto* folderBox = new wxStaticBoxSizer(wxVERTICAL, this, "Animation folder");
    m_Folder = new HxDirectoryBrowseCtrl("Select folder");
    m_Folder->Create(folderBox->GetStaticBox(), IDC_FOLDER);
    folderBox->Add(m_Folder, 0, wxEXPAND | wxALL, 4);
    content->Add(folderBox, 0, wxEXPAND | wxBOTTOM, 8);

    auto* sizeBox = new wxStaticBoxSizer(wxVERTICAL, this, "Animation size");
    wxWindow* box = sizeBox->GetStaticBox();
    m_Choices[0] = new wxRadioButton(box, IDC_SCREEN, "Screen (800 x 600)", wxDefaultPosition, wxDefaultSize,
                                     wxRB_GROUP);
    m_Choices[1] = new wxRadioButton(box, IDC_ACTUAL_SIZE, "Actual size");
    m_Choices[2] = new wxRadioButton(box, IDC_CUSTOM, "Custom:");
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
    m_Tree->Bind(wxEVT_TREELIST_ITEM_CHECKED, &HxAnimationSettingsDlg::OnItemChecked, this);

    // The root "Entire model", a child per block (blanks for '_') and below it the block's maps.
    const wxTreeListItem root = m_Tree->AppendItem(m_Tree->GetRootItem(), "Entire model");
    wxTreeListItem block;
    std::string blockText;
    for (size_t i = 0; i < m_Items.size(); ++i)
    {
        const auto& item = m_Items[i];
        if (!block.IsOk() || item.blockText != blockText)
        {
            blockText = item.blockText;
            block = m_Tree->AppendItem(root, wxString::FromUTF8(blockText));
        }
        const wxTreeListItem map = m_Tree->AppendItem(block, wxString::FromUTF8(item.displayName));
        m_Tree->SetItemData(map, new MapIndex(i));
        if (m_Presenter.IsTicked(item))
        {
            m_Tree->CheckItem(map, wxCHK_CHECKED);
            m_Tree->UpdateItemParentStateRecursively(map);
        }
    }
    m_Tree->Expand(root);
    for (wxTreeListItem child = m_Tree->GetFirstChild(root); child.IsOk();
         child = m_Tree->GetNextSibling(child))
        m_Tree->Expand(child);

    FinishOkCancel(*this, content);
}

bool HxAnimationSettingsDlg::TransferDataToWindow()
{
    const int choice = m_Presenter.GetSizeChoice();
    m_Choices[choice >= 0 && choice < 3 ? choice : 0]->SetValue(true);
    LandweaveMFCUISDK::NumberValidation::ParseInteger(m_Presenter.GetCustomWidthText(), m_CustomWidth);
    LandweaveMFCUISDK::NumberValidation::ParseInteger(m_Presenter.GetCustomHeightText(), m_CustomHeight);
    m_Folder->SetDirectory(m_Presenter.GetFolder());
    EnableCustomEdits();
    return wxDialog::TransferDataToWindow();
}

bool HxAnimationSettingsDlg::TransferDataFromWindow()
{
    // The sides' validators have refused a side that is no integer before this is called; the
    // presenter reads the same texts.
    if (!wxDialog::TransferDataFromWindow())
        return false;
    return m_Presenter.Accept(GetChoice(), m_Width->GetValue().utf8_string(),
                              m_Height->GetValue().utf8_string(), m_Folder->GetDirectory().string(),
                              GetTickedMaps());
}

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

void HxAnimationSettingsDlg::OnItemChecked(wxTreeListEvent& event)
{
    const wxTreeListItem item = event.GetItem();
    m_Tree->CheckItemRecursively(item, m_Tree->GetCheckedState(item));
    m_Tree->UpdateItemParentStateRecursively(item);
}

void HxAnimationSettingsDlg::CheckItem(unsigned index, bool checked)
{
    unsigned seen = 0;
    for (wxTreeListItem item = m_Tree->GetFirstItem(); item.IsOk(); item = m_Tree->GetNextItem(item), ++seen)
        if (seen == index)
        {
            m_Tree->CheckItemRecursively(item, checked ? wxCHK_CHECKED : wxCHK_UNCHECKED);
            m_Tree->UpdateItemParentStateRecursively(item);
            return;
        }
}

std::vector<HxAnimationSettingsPresenter::MapItem> HxAnimationSettingsDlg::GetTickedMaps() const
{
    std::vector<HxAnimationSettingsPresenter::MapItem> ticked;
    for (wxTreeListItem item = m_Tree->GetFirstItem(); item.IsOk(); item = m_Tree->GetNextItem(item))
        if (auto* data = dynamic_cast<MapIndex*>(m_Tree->GetItemData(item)))
            if (m_Tree->GetCheckedState(item) == wxCHK_CHECKED)
                ticked.push_back(m_Items[data->index]);
    return ticked;
}
