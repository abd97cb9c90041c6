#pragma once

#include "LandweaveMFCUISDK/HxBrowsePresenter.h"

#include <sigc++/signal.h>
#include <sigc++/trackable.h>
#include <wx/panel.h>

class wxButton;
class wxTextCtrl;

namespace LandweaveMFCUISDK::Controls
{

/// An edit box holding a file name with a browse button ("...") at its right end. The button opens
/// the open or save dialog with the filter of the control's file kinds (or its custom filter); a
/// choice replaces the text and emits `m_SignalChanged`. Create the window with `Create`. Window
/// thread only.
class HxFileBrowseCtrl : public wxPanel, public HxFileBrowsePresenter, public sigc::trackable
{
public:
    /// No title, for opening, all files.
    HxFileBrowseCtrl();
    HxFileBrowseCtrl(const std::string& title, OpenOrSaveFile mode, int fileType);
    HxFileBrowseCtrl(const std::string& title, OpenOrSaveFile mode, const std::string& customFilter);
    ~HxFileBrowseCtrl() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    /// The edit text becomes the name's display form.
    void SetFileName(const LandweaveLib::File::HxFileName& name);
    /// The name the edit text stands for; no file for an empty text and for "-".
    LandweaveLib::File::HxFileName GetFileName() const;

    wxTextCtrl* GetEdit() const { return m_Edit; }
    wxButton* GetBrowseButton() const { return m_Button; }

    /// The browse button.
    virtual void OnBrowse();

    /// Emitted after the user picked a file.
    sigc::signal<void()> m_SignalChanged;

protected:
    /// The edit box lost the focus while no browse dialog of this control is showing; the event
    /// goes on to the toolkit unless a derived class handles it.
    virtual void OnEditFocusLost(wxFocusEvent& event);

private:
    wxTextCtrl* m_Edit = nullptr;
    wxButton* m_Button = nullptr;
};

} // namespace LandweaveMFCUISDK::Controls
