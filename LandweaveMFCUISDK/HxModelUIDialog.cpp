/*
 * Creates scrollable dialog panels from dialog resources and collects them as pages of a notebook.
 * Creation has two steps: the wx window comes first, then the resource's build function fills it
 * with controls. AddTab runs both steps for a page that has no window yet, making it a child of
 * the notebook, so the notebook itself needs its window before pages are added.
 */
#include "LandweaveMFCUISDK/HxModelUIDialog.h"

#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"

#include <wx/sizer.h>

namespace
{
// Shared by every model-UI dialog of the process and never reset.
int g_TabCounter = 0;
} // namespace

// False means that no resource or no build function was found; the window given stays as it was,
// without controls.
bool HxBuildDialogResource(unsigned dialogId, wxWindow& window)
{
    const auto* resource = static_cast<const HxDialogResource*>(
        LandweaveMFCUISDK::MFCUtils::FindResource(HxResourceDialog, dialogId));
    if (resource == nullptr || resource->build == nullptr)
        return false;
    resource->build(static_cast<wxWindow*>(&window));
    return true;
}

bool HxChildDialog::Create(unsigned dialogId, wxWindow* parent)
{
    if (!wxPanel::Create(parent, static_cast<wxWindowID>(dialogId), wxDefaultPosition, wxDefaultSize,
                         wxTAB_TRAVERSAL))
        return false;
    return HxBuildDialogResource(dialogId, *this);
}

void HxScrollHelper::SetDisplaySize(const wxSize& size)
{
    m_DisplaySize = size;
    m_Dialog.SetVirtualSize(size);
}

HxModelUIDialog::HxModelUIDialog(unsigned dialogId, wxWindow* parent)
    : m_DialogId(dialogId), m_ParentWindow(parent), m_ScrollHelper(*this)
{
}

HxModelUIDialog::~HxModelUIDialog()
{
    // Once created, the notebook belongs to its wx parent, which destroys it. One that never got a
    // window has no parent and must be deleted here.
    if (m_TabControl != nullptr && m_TabControl->GetHandle() == nullptr)
        delete m_TabControl;
}

// The first call makes the notebook object without a window; AddTab refuses pages until the caller
// has called Create on it.
wxNotebook& HxModelUIDialog::GetTabControl()
{
    if (m_TabControl == nullptr)
        m_TabControl = new wxNotebook();
    return *m_TabControl;
}

bool HxModelUIDialog::Create(unsigned dialogId, wxWindow* parent)
{
    m_DialogId = dialogId;
    m_ParentWindow = parent;
    if (!wxScrolled<wxPanel>::Create(parent, static_cast<wxWindowID>(dialogId), wxDefaultPosition,
                                     wxDefaultSize, wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL))
        return false;
    // With a scroll rate of zero the virtual size set through the scroll helper would bring no
    // scrolling.
    SetScrollRate(8, 8);
    return HxBuildDialogResource(dialogId, *this);
}

wxSize HxModelUIDialog::GetLayoutMinSize() const
{
    return GetSizer() != nullptr ? GetSizer()->GetMinSize() : wxSize(0, 0);
}

int HxModelUIDialog::GetTabCounter()
{
    return g_TabCounter;
}

bool HxModelUIDialog::AddTab(wxWindow* page, unsigned pageId, const wxString& label)
{
    if (page == nullptr || m_TabControl == nullptr || m_TabControl->GetHandle() == nullptr)
        return false;
    wxNotebook& tabs = *m_TabControl;
    if (auto* modelPage = dynamic_cast<HxModelUIDialog*>(page))
    {
        // Create can fail after its window was made, when the resource is not found. Such an
        // unfilled page is already a child of the notebook and is hidden so that it does not cover
        // it; the page is not deleted and the counter stays.
        if (modelPage->GetHandle() == nullptr && !modelPage->Create(pageId, &tabs))
        {
            modelPage->Hide();
            return false;
        }
        modelPage->GetScrollHelper().SetDisplaySize(modelPage->GetLayoutMinSize());
    }
    else if (auto* childPage = dynamic_cast<HxChildDialog*>(page))
    {
        if (childPage->GetHandle() == nullptr && !childPage->Create(pageId, &tabs))
        {
            childPage->Hide();
            return false;
        }
    }
    if (page->GetParent() != &tabs)
        page->Reparent(&tabs);
    // The counter counts the tabs of every dialog: past this control's own tabs the page goes last.
    const int position = g_TabCounter;
    // With a counter of 1 and two pages here, the page goes between them; with a counter of 5 it
    // is appended.
    if (position >= 0 && static_cast<size_t>(position) < tabs.GetPageCount())
        tabs.InsertPage(static_cast<size_t>(position), page, label);
    else
        tabs.AddPage(page, label);
    ++g_TabCounter;
    return true;
}
