#include "LandweaveMFCUISDK/HxGraphCtrlBase.h"

#include "HxLibraryResources.h"
#include "LandweaveMFCUISDK/HxDialogLayout.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxSurfaceImage.h"

#include <cairo.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <cmath>

namespace
{
/// How long the pointer rests before the derived control is asked for a tool tip.
constexpr int ToolTipRestMs = 400;

uint32_t SystemColour(const wxColour& colour)
{
    return static_cast<uint32_t>(colour.Red()) | (static_cast<uint32_t>(colour.Green()) << 8) |
           (static_cast<uint32_t>(colour.Blue()) << 16);
}

/// The button and key state of a mouse event as the flags the handlers take.
unsigned ButtonAndKeyFlags(const wxMouseEvent& event)
{
    return (event.LeftIsDown() ? 0x1u : 0u) | (event.RightIsDown() ? 0x2u : 0u) |
           (event.ShiftDown() ? 0x4u : 0u) | (event.ControlDown() ? 0x8u : 0u) |
           (event.MiddleIsDown() ? 0x10u : 0u);
}

std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}
} // namespace

HxGraphCtrlBase::HxGraphCtrlBase() = default;

HxGraphCtrlBase::~HxGraphCtrlBase()
{
    delete m_RestTimer;
}

bool HxGraphCtrlBase::Create(wxWindow* parent, long style, const wxRect& rect, wxWindowID id)
{
    if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(), style | wxFULL_REPAINT_ON_RESIZE))
        return false;
    // The whole client area is painted from an off-screen image; erasing first would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &HxGraphCtrlBase::OnPaint, this);
    Bind(wxEVT_SIZE, &HxGraphCtrlBase::OnSize, this);
    BindInput();
    if (m_XAxis.label.empty() && m_YAxis.label.empty() && m_ShowAxisLabels)
        m_ShowAxisLabels = false;
    CalculateRects();
    return true;
}

void HxGraphCtrlBase::BindInput()
{
    Bind(wxEVT_LEFT_DOWN,
         [this](wxMouseEvent& event) { OnLButtonDown(ButtonAndKeyFlags(event), event.GetPosition()); });
    Bind(wxEVT_LEFT_UP,
         [this](wxMouseEvent& event) { OnLButtonUp(ButtonAndKeyFlags(event), event.GetPosition()); });
    Bind(wxEVT_LEFT_DCLICK,
         [this](wxMouseEvent& event) { OnLButtonDblClk(ButtonAndKeyFlags(event), event.GetPosition()); });
    Bind(wxEVT_RIGHT_DOWN,
         [this](wxMouseEvent& event) { OnRButtonDown(ButtonAndKeyFlags(event), event.GetPosition()); });
    Bind(wxEVT_MOTION,
         [this](wxMouseEvent& event)
         {
             m_RestPoint = event.GetPosition();
             m_RestTimer->StartOnce(ToolTipRestMs);
             OnMouseMove(ButtonAndKeyFlags(event), event.GetPosition());
         });
    Bind(wxEVT_KEY_DOWN,
         [this](wxKeyEvent& event) { OnKeyDown(static_cast<unsigned>(event.GetKeyCode()), 1, 0); });
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& event) { OnContextMenuCommand(static_cast<unsigned>(event.GetId())); },
        HxGraphCtrlResourceIds::IDR_GRAPHCTRL_RCLICK_MENU_OPTIONS_,
        HxGraphCtrlResourceIds::IDR_GRAPHCTRL_RCLICK_MENU_ADD_DATA_POINT_);
    // The toolkit has no request for a tool tip's text: the control is asked when the pointer rests.
    m_RestTimer = new wxTimer();
    m_RestTimer->Bind(wxEVT_TIMER,
                      [this](wxTimerEvent&)
                      {
                          wxString text;
                          if (OnToolTipNeedText(m_RestPoint, text) && !text.empty())
                              SetToolTip(text);
                          else
                              UnsetToolTip();
                      });
}

void HxGraphCtrlBase::SetShowAxisLabels(bool show)
{
    if (show == m_ShowAxisLabels)
        return;
    m_ShowAxisLabels = show;
    CalculateRects();
}

void HxGraphCtrlBase::SetShowAxisMarkers(bool show)
{
    if (show == m_ShowAxisMarkers)
        return;
    m_ShowAxisMarkers = show;
    CalculateRects();
}

void HxGraphCtrlBase::SetShowDataPoints(bool show)
{
    if (show == m_ShowDataPoints)
        return;
    m_ShowDataPoints = show;
    Invalidate(true);
}

void HxGraphCtrlBase::SetShowExtrapolation(bool show)
{
    if (show == m_ShowExtrapolation)
        return;
    m_ShowExtrapolation = show;
    Invalidate(true);
}

void HxGraphCtrlBase::Invalidate(bool /*erase*/)
{
    if (GetHandle() != nullptr)
        Refresh(false);
}

int HxGraphCtrlBase::GetTextHeight()
{
    HxDrawingSurface surface(1, 1);
    HxCanvas canvas(surface);
    return canvas.GetTextExtent("Ag").y;
}

HxPixelRect HxGraphCtrlBase::GetDataPointRect(const wxPoint& point) const
{
    const int r = m_DataPointRadius;
    return HxPixelRect{point.x - r, point.y - r, point.x + r, point.y + r};
}

void HxGraphCtrlBase::CalculateRects()
{
    if (GetHandle() == nullptr)
        return;
    const wxSize size = GetClientSize();
    const HxPixelRect client{0, 0, size.x, size.y};
    HxDrawingSurface surface(1, 1);
    HxCanvas canvas(surface);
    const int h = canvas.GetTextExtent("Ag").y;
    const int markerWidth =
        std::max(canvas.GetTextExtent(Utf8(m_MinYMarker)).x, canvas.GetTextExtent(Utf8(m_MaxYMarker)).x);
    m_Layout = HxGraphLayout::Calculate(client, h, m_ShowAxisLabels, m_ShowAxisMarkers, markerWidth,
                                        m_DataPointRadius);
    Invalidate(true);
}

void HxGraphCtrlBase::OnSize(wxSizeEvent& event)
{
    CalculateRects();
    event.Skip();
}

void HxGraphCtrlBase::OnPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    ++m_PaintCount;
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    HxDrawingSurface surface(size.x, size.y);
    {
        HxCanvas canvas(surface);
        canvas.FillRect(surface.GetPixelRect(),
                        SystemColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
        DrawBackLayer(canvas);
        DrawMiddleLayer(canvas);
        DrawFrontLayer(canvas);
        DrawLabelsAndMarkerTexts(canvas);
    }
    surface.BeginPixelAccess();
    dc.DrawBitmap(wxBitmap(HxSurfaceToImage(surface, surface.GetPixelRect())), 0, 0);
}

void HxGraphCtrlBase::DrawLabelsAndMarkerTexts(HxCanvas& canvas)
{
    canvas.SetTextBackground(false);
    canvas.SetTextColour(0);
    const auto centred = [&](const HxPixelRect& rect, const wxString& text)
    {
        const std::string utf8 = Utf8(text);
        const HxPixelPoint extent = canvas.GetTextExtent(utf8);
        canvas.TextOut(rect.left + (rect.Width() - extent.x) / 2, rect.top + (rect.Height() - extent.y) / 2,
                       utf8);
    };
    if (m_Layout.xLabelText.Width() > 0 && m_Layout.xLabelText.Height() > 0)
        centred(m_Layout.xLabelText, m_XAxis.GetFullLabel());
    DrawYLabel(canvas);

    const HxPixelRect& xm = m_Layout.xMarkerText;
    const HxPixelRect& ym = m_Layout.yMarkerText;
    if (m_ShowAxisMarkers)
    {
        canvas.TextOut(xm.left, xm.top, Utf8(m_MinXMarker));
        canvas.TextOut(xm.right - canvas.GetTextExtent(Utf8(m_MaxXMarker)).x, xm.top, Utf8(m_MaxXMarker));
        const HxPixelPoint minY = canvas.GetTextExtent(Utf8(m_MinYMarker));
        canvas.TextOut(ym.right - minY.x, ym.bottom - minY.y, Utf8(m_MinYMarker));
        canvas.TextOut(ym.right - canvas.GetTextExtent(Utf8(m_MaxYMarker)).x, ym.top, Utf8(m_MaxYMarker));
    }
}

void HxGraphCtrlBase::DrawYLabel(HxCanvas& canvas)
{
    const HxPixelRect& rect = m_Layout.yLabelText;
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    const std::string text = Utf8(m_YAxis.GetFullLabel());
    const HxPixelPoint extent = canvas.GetTextExtent(text);
    cairo_t* cairo = canvas.GetContext();
    cairo_save(cairo);
    // Read upwards along the left edge: turned 90 degrees counter-clockwise about the band's centre.
    cairo_translate(cairo, rect.left + rect.Width() / 2.0, rect.top + rect.Height() / 2.0);
    cairo_rotate(cairo, -M_PI / 2);
    canvas.TextOut(-extent.x / 2, -extent.y / 2, text);
    cairo_restore(cairo);
}

// Templates of the dialogs that derived graph controls open.

void LandweaveMFCUISDK::Resources::BuildGraphOptionsDialog(void* window)
{
    using Ids = HxGraphCtrlOptionsDlgResourceIds;
    auto* dialog = static_cast<wxDialog*>(window);
    dialog->SetTitle("Display options");
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    const auto row = [&](int labelId, const char* label, int editId)
    {
        grid->Add(new wxStaticText(dialog, labelId, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* edit = new wxTextCtrl(dialog, editId, wxEmptyString, wxDefaultPosition, wxSize(90, -1));
        edit->Hide();
        grid->Add(edit);
    };
    row(Ids::IDC_MAX_Y_STATIC_, "Max Y:", Ids::IDC_MAX_Y_CONTROL_);
    row(Ids::IDC_MIN_Y_STATIC_, "Min Y:", Ids::IDC_MIN_Y_CONTROL_);
    row(Ids::IDC_MIN_X_STATIC_, "Min X:", Ids::IDC_MIN_X_CONTROL_);
    row(Ids::IDC_MAX_X_STATIC_, "Max X:", Ids::IDC_MAX_X_CONTROL_);
    LandweaveMFCUISDK::DialogViews::FinishOkCancel(*dialog, grid);
}

void LandweaveMFCUISDK::Resources::BuildGraphValueDialog(void* window)
{
    using Ids = HxGraphCtrlValueDlgResourceIds;
    auto* dialog = static_cast<wxDialog*>(window);
    dialog->SetTitle("Data point value");
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->Add(new wxStaticText(dialog, Ids::IDC_X_STATIC_, "X:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxTextCtrl(dialog, Ids::IDC_X_VALUE_EDIT_, wxEmptyString, wxDefaultPosition, wxSize(90, -1),
                             wxTE_RIGHT));
    grid->Add(new wxStaticText(dialog, Ids::IDC_Y_STATIC_, "Y:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(
        new wxTextCtrl(dialog, Ids::IDC_Y_VALUE_EDIT_, wxEmptyString, wxDefaultPosition, wxSize(90, -1)));
    grid->Add(new wxStaticText(dialog, Ids::IDC_SERIES_STATIC_, "Data series:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxChoice(dialog, Ids::IDC_SERIES_COMBO_, wxDefaultPosition, wxSize(140, -1)));
    LandweaveMFCUISDK::DialogViews::FinishOkCancel(*dialog, grid);
}

void LandweaveMFCUISDK::Resources::BuildGraphHostDialog(void* window)
{
    auto* dialog = static_cast<wxDialog*>(window);
    dialog->SetTitle("Dialog");
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(
        new wxButton(dialog, HxHxGraphCtrlDlgResourceIds::IDC_BTN_DISPLAY_OPTIONS_, "Display options"));
    LandweaveMFCUISDK::DialogViews::FinishOkCancel(*dialog, content);
}
