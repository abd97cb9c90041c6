#include "LandweaveMFCUISDK/HxFileBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxDirectoryBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxPathText.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <string>

namespace LandweaveMFCUISDK::Controls
{
namespace
{
/// Makes `panel` an edit box with a browse button beside it, answering both through the pointers.
/// The button runs `browse`; a focus the edit box loses to anything but the browse dialog (while
/// `browsing` answers true) goes to `focusLost`.
bool CreateBrowsePanel(wxPanel& panel, wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                       wxTextCtrl*& edit, wxButton*& button, std::function<void()> browse,
                       std::function<bool()> browsing, std::function<void(wxFocusEvent&)> focusLost)
{
    if (!panel.Create(parent, id, position, size, wxTAB_TRAVERSAL | wxNO_BORDER))
        return false;
    edit = new wxTextCtrl(&panel, wxID_ANY);
    button = new wxButton(&panel, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    // A square button as high as the edit box, never narrower than its dots.
    const int side = edit->GetBestSize().y;
    button->SetMinSize(wxSize(std::max(side, button->GetBestSize().x), side));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(edit, 1, wxALIGN_CENTER_VERTICAL);
    row->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    panel.SetSizer(row);

    button->Bind(wxEVT_BUTTON, [browse = std::move(browse)](wxCommandEvent&) { browse(); });
    edit->Bind(wxEVT_KILL_FOCUS,
               [browsing = std::move(browsing), focusLost = std::move(focusLost)](wxFocusEvent& event)
               {
                   // While the dialog is up, the focus it takes is no loss to report.
                   if (!browsing())
                       focusLost(event);
               });
    if (size == wxDefaultSize)
        panel.SetInitialSize(panel.GetBestSize());
    else
        panel.Layout();
    return true;
}

/// Browses from the edit box's text with `browse`; a choice replaces the text and emits `changed`.
template <class Browse>
void BrowseIntoEdit(wxTextCtrl* edit, Browse browse, sigc::signal<void()>& changed)
{
    if (edit == nullptr)
        return;
    std::string text = PathFromWx(edit->GetValue());
    if (!browse(text))
        return;
    edit->ChangeValue(PathToWx(text));
    changed.emit();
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
    return CreateBrowsePanel(
        *this, parent, id, position, size, m_Edit, m_Button, [this] { OnBrowse(); }, [this] { return IsBrowsing(); },
        [this](wxFocusEvent& event) { OnEditFocusLost(event); });
}

void HxFileBrowseCtrl::SetFileName(const LandweaveLib::File::HxFileName& name)
{
    if (m_Edit != nullptr)
        m_Edit->ChangeValue(PathToWx(name.GetDisplayName()));
}

LandweaveLib::File::HxFileName HxFileBrowseCtrl::GetFileName() const
{
    return ReadFileName(m_Edit != nullptr ? PathFromWx(m_Edit->GetValue()) : std::string());
}

void HxFileBrowseCtrl::OnBrowse()
{
    BrowseIntoEdit(m_Edit, [this](std::string& text) { return BrowseFromText(text); }, m_SignalChanged);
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
    return CreateBrowsePanel(
        *this, parent, id, position, size, m_Edit, m_Button, [this] { OnBrowse(); }, [this] { return IsBrowsing(); },
        [](wxFocusEvent& event) { event.Skip(); });
}

void HxDirectoryBrowseCtrl::SetDirectory(const boost::filesystem::path& directory)
{
    if (m_Edit != nullptr)
        m_Edit->ChangeValue(PathToWx(directory.string()));
}

boost::filesystem::path HxDirectoryBrowseCtrl::GetDirectory() const
{
    return boost::filesystem::path(m_Edit != nullptr ? PathFromWx(m_Edit->GetValue()) : std::string());
}

void HxDirectoryBrowseCtrl::OnBrowse()
{
    BrowseIntoEdit(m_Edit, [this](std::string& text) { return BrowseFromText(text); }, m_SignalChanged);
}

} // namespace LandweaveMFCUISDK::Controls
