#pragma once

#include "LandweaveMFCUISDK/HxModelUIDialog.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"

#include <sigc++/signal.h>
#include <sigc++/trackable.h>
#include <wx/mdi.h>

/// The MDI child window that a model's user interface opens: it tells its observers, from its
/// destructor, that it is gone. The toolkit deletes the window after it is closed; creators never
/// delete it. Child frames are pages of the parent's notebook here, so moving or sizing one does
/// nothing: it always fills its page. Window thread only.
class HxUIWindowBase : public wxMDIChildFrame, public virtual sigc::trackable
{
public:
    HxUIWindowBase();
    /// Emits `m_SignalDestroyed`.
    ~HxUIWindowBase() override;

    /// Creates the child frame in `parent`, then its content (`OnCreate`), and shows it as the active
    /// child. When the content cannot
    /// be made, the window destroys itself, object included (it must have been made with `new`), and
    /// the answer is false: the caller must forget the pointer then.
    bool Create(wxMDIParentFrame* parent, wxWindowID id, const wxString& title,
                const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_FRAME_STYLE);

    /// Emitted once, from the destructor, with the window's own pointer (for use as a key only).
    sigc::signal<void(wxMDIChildFrame*)> m_SignalDestroyed;

protected:
    /// Makes the window's content once the frame exists; false fails the creation.
    virtual bool OnCreate() { return true; }
};

/// A window that hosts one dialog, `Dlg`, built from dialog number `IDD` of a given resource module
/// and kept as large as the window's client area. `Dlg` is constructed with that module current and
/// needs `bool Create(unsigned dialogId, wxWindow* parent)` (as `HxChildDialog` and `HxModelUIDialog`
/// have).
template <class Dlg, unsigned IDD> class HxUIWindow : public HxUIWindowBase
{
public:
    /// `resourceModule` holds the dialog's builder (null: the program).
    explicit HxUIWindow(const void* resourceModule) : m_ResourceModule(resourceModule)
    {
        LandweaveMFCUISDK::MFCUtils::HxResourceHandle current(m_ResourceModule);
        m_Dialog = new Dlg();
        Bind(wxEVT_SIZE, &HxUIWindow::OnSize, this);
    }
    HxUIWindow(const HxUIWindow&) = delete;
    HxUIWindow& operator=(const HxUIWindow&) = delete;
    ~HxUIWindow() override
    {
        // The dialog's window goes with the object; the base then emits the destroyed signal.
        delete m_Dialog;
    }

    /// The hosted dialog; it has a window once the frame is created.
    Dlg& GetDialog() { return *m_Dialog; }

protected:
    bool OnCreate() override
    {
        LandweaveMFCUISDK::MFCUtils::HxResourceHandle current(m_ResourceModule);
        if (!m_Dialog->Create(IDD, this))
            return false;
        if (auto* modelDialog = dynamic_cast<HxModelUIDialog*>(m_Dialog))
            modelDialog->GetScrollHelper().SetDisplaySize(modelDialog->GetLayoutMinSize());
        m_Dialog->SetId(static_cast<wxWindowID>(IDD));
        m_Dialog->Show();
        FitToHostedWindow(*m_Dialog);
        return true;
    }

private:
    void OnSize(wxSizeEvent& event)
    {
        if (m_Dialog->GetHandle() != nullptr)
            m_Dialog->SetSize(0, 0, GetClientSize().x, GetClientSize().y);
        event.Skip();
    }

    /// Sizes the frame so that its client area is the hosted window's size; a no-op for child frames
    /// that fill notebook pages.
    void FitToHostedWindow(wxWindow& hosted);

    const void* m_ResourceModule;
    Dlg* m_Dialog;
};

/// How `HxUIWindowWithSingleControl` makes its control: a default-constructed `Ctrl` created with
/// `Create(parent, id, position, size)`.
template <class Ctrl> struct HxDefaultCreationPolicy
{
    static Ctrl* Make() { return new Ctrl(); }
    static bool Create(Ctrl& control, wxWindow* parent, wxWindowID id, const wxPoint& position,
                       const wxSize& size)
    {
        return control.Create(parent, id, position, size);
    }
};

/// Builds `panel` from the empty child-dialog template of single-control windows (50 x 50 dialog
/// units, no controls); false when it cannot be created.
bool HxCreateSingleControlHost(wxWindow* parent, wxPanel& panel);
/// Sizes `frame` so that its client area is `hosted`'s size (a no-op for notebook-page frames).
void HxFitFrameToHostedWindow(wxWindow& frame, const wxWindow& hosted);

/// A window that hosts one control, id 1234, on an empty child dialog, both kept as large as the
/// window's client area. Window thread only.
template <class Ctrl, class CreationPolicy = HxDefaultCreationPolicy<Ctrl>>
class HxUIWindowWithSingleControl : public HxUIWindowBase
{
public:
    static constexpr int ControlId = 1234;

    HxUIWindowWithSingleControl() : m_HostDialog(new wxPanel()), m_Control(CreationPolicy::Make())
    {
        Bind(wxEVT_SIZE, &HxUIWindowWithSingleControl::OnSize, this);
    }
    ~HxUIWindowWithSingleControl() override
    {
        delete m_Control;
        delete m_HostDialog;
    }

    Ctrl& GetControl() { return *m_Control; }
    wxPanel& GetHostDialog() { return *m_HostDialog; }

protected:
    bool OnCreate() override
    {
        if (!HxCreateSingleControlHost(this, *m_HostDialog))
            return false;
        m_HostDialog->Show();
        if (!CreationPolicy::Create(*m_Control, m_HostDialog, ControlId, wxPoint(0, 0), wxSize(50, 50)))
            return false;
        m_Control->Show();
        HxFitFrameToHostedWindow(*this, *m_HostDialog);
        return true;
    }

private:
    void OnSize(wxSizeEvent& event)
    {
        const wxSize client = GetClientSize();
        if (m_HostDialog->GetHandle() != nullptr)
            m_HostDialog->SetSize(0, 0, client.x, client.y);
        if (m_Control->GetHandle() != nullptr)
            m_Control->SetSize(0, 0, client.x, client.y);
        event.Skip();
    }

    wxPanel* m_HostDialog;
    Ctrl* m_Control;
};

template <class Dlg, unsigned IDD> void HxUIWindow<Dlg, IDD>::FitToHostedWindow(wxWindow& hosted)
{
    HxFitFrameToHostedWindow(*this, hosted);
}
