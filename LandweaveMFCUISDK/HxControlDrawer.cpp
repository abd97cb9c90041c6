/*
 * Draws push buttons, radio buttons and the drop button of a combo box through wxWidgets
 * renderers. Each drawing method first settles on a window with WindowFor and draws nothing if
 * there is none, then lets Renderer pick the native or the generic renderer. The methods differ in
 * the shape they ask for and the state flags they pass.
 */
#include "LandweaveMFCUISDK/HxControlDrawer.h"

#include <wx/app.h>
#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/window.h>

namespace LandweaveMFCUISDK::MFCUtils
{

HxControlDrawer::HxControlDrawer(EDrawMode mode)
    : HxControlDrawer(mode, wxRendererNative::Get(), wxRendererNative::GetGeneric())
{
}

// Only the addresses are kept, so both renderers must outlive the drawer.
HxControlDrawer::HxControlDrawer(EDrawMode mode, wxRendererNative& native, wxRendererNative& generic)
    : m_Mode(mode), m_Native(&native), m_Generic(&generic)
{
}

wxRendererNative& HxControlDrawer::Renderer() const
{
    return DrawsThemed() ? *m_Native : *m_Generic;
}

// Falls back to the application's top window when the caller has none; the result is still null
// without an application or a top window.
wxWindow* HxControlDrawer::WindowFor(wxWindow* window)
{
    if (window == nullptr && wxTheApp != nullptr)
        window = wxTheApp->GetTopWindow();
    return window;
}

void HxControlDrawer::DrawButtonDefault(wxWindow* window, wxDC& dc, const wxRect& rect) const
{
    if (wxWindow* owner = WindowFor(window))
        Renderer().DrawPushButton(owner, dc, rect, 0);
}

void HxControlDrawer::DrawButtonPushed(wxWindow* window, wxDC& dc, const wxRect& rect) const
{
    if (wxWindow* owner = WindowFor(window))
        Renderer().DrawPushButton(owner, dc, rect, wxCONTROL_PRESSED);
}

void HxControlDrawer::DrawButtonDisabled(wxWindow* window, wxDC& dc, const wxRect& rect) const
{
    if (wxWindow* owner = WindowFor(window))
        Renderer().DrawPushButton(owner, dc, rect, wxCONTROL_DISABLED);
}

void HxControlDrawer::DrawRadioButtonDefault(wxWindow* window, wxDC& dc, const wxRect& rect) const
{
    if (wxWindow* owner = WindowFor(window))
        Renderer().DrawRadioBitmap(owner, dc, rect, 0);
}

void HxControlDrawer::DrawRadioButtonSelected(wxWindow* window, wxDC& dc, const wxRect& rect) const
{
    // The two renderers get different flags for the selected state: checked for the native one,
    // pressed for the generic one.
    if (wxWindow* owner = WindowFor(window))
        Renderer().DrawRadioBitmap(owner, dc, rect, DrawsThemed() ? wxCONTROL_CHECKED : wxCONTROL_PRESSED);
}

void HxControlDrawer::DrawRadioButtonDisabled(wxWindow* window, wxDC& dc, const wxRect& rect) const
{
    if (wxWindow* owner = WindowFor(window))
        Renderer().DrawRadioBitmap(
            owner, dc, rect, DrawsThemed() ? wxCONTROL_CHECKED | wxCONTROL_DISABLED : wxCONTROL_DISABLED);
}

void HxControlDrawer::DrawScrollComboboxDefault(wxWindow* window, wxDC& dc, const wxRect& rect) const
{
    if (wxWindow* owner = WindowFor(window))
        Renderer().DrawComboBoxDropButton(owner, dc, rect, 0);
}

} // namespace LandweaveMFCUISDK::MFCUtils
