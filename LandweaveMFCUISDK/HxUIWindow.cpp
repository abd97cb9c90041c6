#include "LandweaveMFCUISDK/HxUIWindow.h"

#include "LandweaveMFCUISDK/CDlgTempl.h"
#include "LandweaveMFCUISDK/HxDialogTemplateBuilder.h"
#include "LandweaveMFCUISDK/MFCUtils.h"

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
    // Child windows open visible, on their own page.
    Show();
    Activate();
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
