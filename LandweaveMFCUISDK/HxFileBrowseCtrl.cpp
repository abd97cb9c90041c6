#include "LandweaveMFCUISDK/HxFileBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxDirectoryBrowseCtrl.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace LandweaveMFCUISDK::Controls
{
namespace
{
/// Lays out the edit box and the browse button in `panel`; answers both through the pointers.
void CreateEditAndButton(wxPanel& panel, wxTextCtrl*& edit, wxButton*& button)
{
    edit = new wxTextCtrl(&panel, wxID_ANY);
    button = new wxButton(&panel, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    // A square button as high as the edit box, never narrower than its dots.
    const int side = edit->GetBestSize().y;
    button->SetMinSize(wxSize(std::max(side, button->GetBestSize().x), side));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(edit, 1, wxALIGN_CENTER_VERTICAL);
    row->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    panel.SetSizer(row);
}
} // namespace

HxFileBrowseCtrl::HxFileBrowseCtrl() : HxFileBrowsePresenter(std::string(), OpenFile, AllFiles) {}

HxFileBrowseCtrl::HxFileBrowseCtrl(const std::string& title, OpenOrSaveFile mode, int fileType)
    : HxFileBrowsePresenter(title, mode, fileType)
{
}

HxFileBrowseCtrl::HxFileBrowseCtrl(const std::string& title, OpenOrSaveFile mode,
                                   const std::string& customFilter)
    : HxFileBrowsePresenter(title, mode, customFilter)
{
}

HxFileBrowseCtrl::~HxFileBrowseCtrl() = default;

bool HxFileBrowseCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
{
    if (!wxPanel::Create(parent, id, position, size, wxTAB_TRAVERSAL | wxNO_BORDER))
        return false;
    CreateEditAndButton(*this, m_Edit, m_Button);
    m_Button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    m_Edit->Bind(wxEVT_KILL_FOCUS,
                 [this](wxFocusEvent& event)
                 {
                     // While the dialog is up, the focus it takes is no loss to report.
                     if (IsBrowsing())
                         return;
                     OnEditFocusLost(event);
                 });
    if (size == wxDefaultSize)
        SetInitialSize(GetBestSize());
    else
        Layout();
    return true;
}

void HxFileBrowseCtrl::SetFileName(const LandweaveLib::File::HxFileName& name)
{
    if (m_Edit != nullptr)
        m_Edit->ChangeValue(wxString::FromUTF8(name.GetDisplayName()));
}

LandweaveLib::File::HxFileName HxFileBrowseCtrl::GetFileName() const
{
    return ReadFileName(m_Edit != nullptr ? m_Edit->GetValue().utf8_string() : std::string());
}

void HxFileBrowseCtrl::OnBrowse()
{
    if (m_Edit == nullptr)
        return;
    std::string text = m_Edit->GetValue().utf8_string();
    if (!BrowseFromText(text))
        return;
    m_Edit->ChangeValue(wxString::FromUTF8(text));
    m_SignalChanged.emit();
}

void HxFileBrowseCtrl::OnEditFocusLost(wxFocusEvent& event)
{
    event.Skip();
}

HxDirectoryBrowseCtrl::HxDirectoryBrowseCtrl(const std::string& title) : HxDirectoryBrowsePresenter(title) {}

HxDirectoryBrowseCtrl::~HxDirectoryBrowseCtrl() = default;

bool HxDirectoryBrowseCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                   const wxSize& size)
{
    if (!wxPanel::Create(parent, id, position, size, wxTAB_TRAVERSAL | wxNO_BORDER))
        return false;
    CreateEditAndButton(*this, m_Edit, m_Button);
    m_Button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    m_Edit->Bind(wxEVT_KILL_FOCUS,
                 [this](wxFocusEvent& event)
                 {
                     if (!IsBrowsing())
                         event.Skip();
                 });
    if (size == wxDefaultSize)
        SetInitialSize(GetBestSize());
    else
        Layout();
    return true;
}

void HxDirectoryBrowseCtrl::SetDirectory(const boost::filesystem::path& directory)
{
    if (m_Edit != nullptr)
        m_Edit->ChangeValue(wxString::FromUTF8(directory.string()));
}

boost::filesystem::path HxDirectoryBrowseCtrl::GetDirectory() const
{
    return boost::filesystem::path(m_Edit != nullptr ? m_Edit->GetValue().utf8_string() : std::string());
}

void HxDirectoryBrowseCtrl::OnBrowse()
{
    if (m_Edit == nullptr)
        return;
    std::string text = m_Edit->GetValue().utf8_string();
    if (!BrowseFromText(text))
        return;
    m_Edit->ChangeValue(wxString::FromUTF8(text));
    m_SignalChanged.emit();
}

} // namespace LandweaveMFCUISDK::Controls
