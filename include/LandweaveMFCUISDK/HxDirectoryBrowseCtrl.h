#pragma once

#include "LandweaveMFCUISDK/HxBrowsePresenter.h"

#include <sigc++/signal.h>
#include <sigc++/trackable.h>
#include <wx/panel.h>

class wxButton;
class wxTextCtrl;

namespace LandweaveMFCUISDK::Controls
{

/// An edit box holding a folder with a browse button ("...") that opens the folder dialog; a choice
/// replaces the text and emits `m_SignalChanged`. Create the window with `Create`. Window thread
/// only.
class HxDirectoryBrowseCtrl : public wxPanel, public HxDirectoryBrowsePresenter, public sigc::trackable
{
public:
    explicit HxDirectoryBrowseCtrl(const std::string& title = std::string());
    ~HxDirectoryBrowseCtrl() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    void SetDirectory(const boost::filesystem::path& directory);
    boost::filesystem::path GetDirectory() const;

    wxTextCtrl* GetEdit() const { return m_Edit; }
    wxButton* GetBrowseButton() const { return m_Button; }

    /// The browse button.
    virtual void OnBrowse();

    /// Emitted after the user picked a folder.
    sigc::signal<void()> m_SignalChanged;

private:
    wxTextCtrl* m_Edit = nullptr;
    wxButton* m_Button = nullptr;
};

} // namespace LandweaveMFCUISDK::Controls
