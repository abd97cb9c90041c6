#include "LandweaveMFCUISDK/HxUIWindow.h"

#include "LandweaveMFCUISDK/CDlgTempl.h"
#include "LandweaveMFCUISDK/HxDialogTemplateBuilder.h"
#include "LandweaveMFCUISDK/MFCUtils.h"

#include "port/HxToolkitLayout.h"

HxUIWindowBase::HxUIWindowBase() = default;

HxUIWindowBase::~HxUIWindowBase()
{
    m_SignalDestroyed.emit(this);
}

bool HxUIWindowBase::Create(wxMDIParentFrame* parent, wxWindowID id, const wxString& title,
                            const wxPoint& position, const wxSize& size, long style)
{
    if (!wxMDIChildFrame::Create(parent, id, title, position, size, style))
        return false;
    if (!OnCreate())
    {
        Destroy();
        return false;
    }
    // The frame may draw at once (a redraw, a new status text), before the toolkit has given the new
    // page its size: the content takes the size of the frame's client area until its page is laid
    // out, and the page is laid out now, so that neither the frame's tabs nor the content draw into
    // less room than they need.
    if (wxMDIParentFrame* frame = GetMDIParent(); frame != nullptr && frame->GetClientWindow() != nullptr)
    {
        const wxSize page = frame->GetClientWindow()->GetClientSize();
        for (wxWindow* child : GetChildren())
            if (!child->IsTopLevel() && child->GetSize().x < page.x && child->GetSize().y < page.y)
                child->SetSize(page);
    }
    // Child windows open visible, on their own page.
    Show();
    Activate();
    HxLayOutNow(*this);
    return true;
}

bool HxCreateSingleControlHost(wxWindow* parent, wxPanel& panel)
{
    // WS_CHILD | WS_SYSMENU | DS_FIXEDSYS | DS_3DLOOK, no font, at (0, 0), 50 x 50, no controls.
    CDlgTempl templ;
    templ.SetDlgTemplate(0x4008000Cu, 0, 0, 0, 50, 50);
    if (!panel.Create(parent, wxID_ANY, wxPoint(0, 0), wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER))
        return false;
    return LandweaveMFCUISDK::HxBuildWindowFromTemplate(templ, panel);
}

void HxFitFrameToHostedWindow(wxWindow& frame, const wxWindow& hosted)
{
    const wxSize size = LandweaveMFCUISDK::MFCUtils::WindowSizeFromClientSize(&frame, hosted.GetClientSize());
    frame.SetSize(size);
}
