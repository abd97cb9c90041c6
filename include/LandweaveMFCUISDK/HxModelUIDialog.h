#pragma once

#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>

/// Builds the controls of dialog `dialogId` into `window` with the dialog builder found by the
/// resource lookup (current module, then the language resources, then the program). Builders of
/// dialogs that live in windows receive the window as a `wxWindow*`. False when none has the dialog.
bool HxBuildDialogResource(unsigned dialogId, wxWindow& window);

/// A dialog that lives inside another window (a frame, a tab): a panel whose controls come from the
/// dialog builder of its number. Create it with `Create`. Window thread only.
class HxChildDialog : public wxPanel
{
public:
    HxChildDialog() = default;
    /// Creates the panel as a child of `parent` with the window id `dialogId` and builds the dialog;
    /// false when the dialog cannot be built (the empty window stays with its parent).
    virtual bool Create(unsigned dialogId, wxWindow* parent);
};

class HxModelUIDialog;

/// Scrolls a model-UI dialog's content within its client area for a display size it is given.
class HxScrollHelper
{
public:
    explicit HxScrollHelper(HxModelUIDialog& dialog) : m_Dialog(dialog) {}
    /// The content's size: the dialog scrolls when its client area is smaller.
    void SetDisplaySize(const wxSize& size);
    const wxSize& GetDisplaySize() const { return m_DisplaySize; }

private:
    HxModelUIDialog& m_Dialog;
    wxSize m_DisplaySize;
};

/// A resizable model-UI dialog that scrolls its content when its window is smaller than its layout,
/// and that can hold further dialogs as tabs of its tab control (a notebook). The derived dialog
/// creates the tab control's window (in its builder or after `Create`) before pages are added.
/// Window thread only.
class HxModelUIDialog : public wxScrolled<wxPanel>
{
public:
    /// Keeps the dialog number and parent for `Create()`; the window does not exist yet.
    explicit HxModelUIDialog(unsigned dialogId = 0, wxWindow* parent = nullptr);
    ~HxModelUIDialog() override;

    /// Creates the window as a child of `parent` with the window id `dialogId` and builds the dialog
    /// from its builder; false when it cannot be built (the empty window stays with its parent).
    virtual bool Create(unsigned dialogId, wxWindow* parent);
    bool Create() { return Create(m_DialogId, m_ParentWindow); }

    HxScrollHelper& GetScrollHelper() { return m_ScrollHelper; }
    /// The smallest size of the dialog's layout (its sizer's minimum); zero without a sizer.
    wxSize GetLayoutMinSize() const;

    /// The tab control; its window exists once the derived dialog has created it.
    wxNotebook& GetTabControl();

    /// The tabs added by all model-UI dialogs so far, in this process.
    static int GetTabCounter();

protected:
    /// Creates `page` (an `HxModelUIDialog` or `HxChildDialog` not created yet) from dialog `pageId`
    /// as a page of the tab control, and inserts it with `label` at the position given by the
    /// process-wide tab counter, which then grows by one. A position past the control's own tabs
    /// appends. A page already created is moved into the tab control. False when the page cannot be
    /// created.
    bool AddTab(wxWindow* page, unsigned pageId, const wxString& label);

private:
    unsigned m_DialogId;
    wxWindow* m_ParentWindow;
    HxScrollHelper m_ScrollHelper;
    // Made on first use; once its window exists, the window's parent owns it.
    wxNotebook* m_TabControl = nullptr;
};
