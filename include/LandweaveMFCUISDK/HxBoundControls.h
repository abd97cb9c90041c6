#pragma once

#include "LandweaveMFCUISDK/HxFileBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxRelay.h"
#include "LandweaveMFCUISDK/HxUIBridgeControl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

/// An edit box bound to one value: a parameter view, shown editable, or an output view, shown
/// read-only (with both, the output's text is what stays shown). While the box has the focus it
/// shows the parameter's editing text; when the focus leaves, the text is written back and a refused
/// text is reported with the view's message before the display text shows again. A box destroyed
/// while it has the focus writes back first. Values are right-aligned. Without a view the box is
/// empty and disabled. Window thread only; a view's change may be announced on any thread and
/// refreshes the box on the window thread.
class HxSingleValueCtrl
    : public wxTextCtrl,
      public HxUIBridgeControl<HxSingleValueParameterInterface, HxSingleValueOutputInterface>
{
public:
    HxSingleValueCtrl() = default;
    explicit HxSingleValueCtrl(HxSingleValueParameterInterface* parameter);
    explicit HxSingleValueCtrl(HxSingleValueOutputInterface* output);
    ~HxSingleValueCtrl() override;

    /// Creates the window, right-aligned, and shows the views set before.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    void UpdateWindowState() override;
    void UpdateFromInterface() override;

    /// True from the moment the box got the focus until it lost it.
    bool IsEditing() const { return m_Editing; }

protected:
    boost::function<void()> ChangedCallback() override;

private:
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void WriteBack();
    void ShowText(const std::string& text);

    bool m_Editing = false;
    LandweaveMFCUISDK::HxRelay m_Relay;
};

namespace LandweaveMFCUISDK::Controls
{

/// A check box bound to a parameter view: checked exactly when the view's editing text is "1"; a
/// click writes "1" or "0" and the parent still sees the click. A refused write is reported with the
/// view's message and the box shows the view's value again. Owns its view; without one it is
/// disabled. Window thread only; the view's change may be announced on any thread.
class HxCheckBox : public wxCheckBox
{
public:
    explicit HxCheckBox(HxSingleValueParameterInterface* parameter = nullptr);
    ~HxCheckBox() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& label,
                const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = 0);

    /// Binds `parameter` (null: none), deleting the view held before.
    void SetParameterInterface(HxSingleValueParameterInterface* parameter);
    HxSingleValueParameterInterface* GetParameterInterface() const { return m_Parameter; }
    /// Shows the view's value, when the window exists.
    void UpdateFromInterface();

private:
    void OnClicked(wxCommandEvent& event);

    HxSingleValueParameterInterface* m_Parameter = nullptr;
    LandweaveMFCUISDK::HxRelay m_Relay;
};

/// A button that adds a moment to a time line: it asks for a date and time, starting at the host's
/// simulation time, and refuses a moment the line has with "A value is already specified for that
/// time.". The click does not reach the parent. Owns its view; without one it is disabled. Window
/// thread only.
class HxAddTimeButton : public wxButton
{
public:
    explicit HxAddTimeButton(HxTimeLineInterface* parameter = nullptr);
    ~HxAddTimeButton() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& label,
                const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = 0);

    /// Binds `parameter` (null: none), deleting the view held before.
    void SetParameter(HxTimeLineInterface* parameter);
    HxTimeLineInterface* GetParameter() const { return m_Parameter; }

private:
    void OnClicked(wxCommandEvent& event);

    HxTimeLineInterface* m_Parameter = nullptr;
};

/// A browse control for a raster map bound to a parameter view: it shows the view's text and gives
/// the edit text to the view after a browse and when the edit box loses the focus (not while its
/// browse dialog shows), and when it is destroyed with the focus in the box. A refused text is
/// reported with the view's message; the text stays and the box gets the focus back. Owns its view;
/// without one it is empty and disabled. Window thread only; the view's change may be announced on
/// any thread.
class HxFileBrowseRasterMapCtrl : public HxFileBrowseCtrl
{
public:
    HxFileBrowseRasterMapCtrl(const std::string& title, HxSingleValueParameterInterface* parameter);
    ~HxFileBrowseRasterMapCtrl() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    /// Binds `parameter` (null: none), deleting the view held before.
    void SetParameter(HxSingleValueParameterInterface* parameter);
    HxSingleValueParameterInterface* GetParameter() const { return m_Parameter; }
    /// Shows the view's text, when the window exists. (Not `Update`, the toolkit's repaint.)
    void UpdateFromParameter();
    /// Gives the edit text to the view; answers false when the view refused it.
    bool SetValue();

protected:
    void OnEditFocusLost(wxFocusEvent& event) override;

private:
    void ShowParameter();

    HxSingleValueParameterInterface* m_Parameter = nullptr;
    LandweaveMFCUISDK::HxRelay m_Relay;
};

} // namespace LandweaveMFCUISDK::Controls
