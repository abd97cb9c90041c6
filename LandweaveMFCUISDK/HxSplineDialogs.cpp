/*
 * Builds the wx windows for editing a spline: a point dialog, a margins dialog, the full spline
 * dialog and an embeddable control. The dialog and the control each own an HxSplineEditModel,
 * which holds the spline copy, the graph rectangle, the selection and the history state. Mouse
 * handlers pass pixel positions to the model, then refill the point list or repaint when it
 * reports a change. Painting goes through one shared routine that draws into an off-screen
 * surface. The caller's spline is written only after the dialog closes with OK.
 */
#include "LandweaveMFCUISDK/HxSplineDialogs.h"

#include "HxDialogViewSupport.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxDialogLayout.h"
#include "LandweaveMFCUISDK/HxDialogParent.h"
#include "LandweaveMFCUISDK/HxNumberValidator.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvasPolylineTarget.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxSurfaceImage.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cmath>
#include <cstdio>

using namespace LandweaveMFCUISDK;
using namespace LandweaveMFCUISDK::DialogViews;

namespace
{
// Colours are packed with red in the low byte, then green, then blue: 0x00D3A5AA is red 0xAA =
// 170, green 0xA5 = 165, blue 0xD3 = 211. The control's paint handler packs its background colour
// the same way.
constexpr uint32_t SplineBlack = 0x00000000u;
constexpr uint32_t SplineWhite = 0x00FFFFFFu;
constexpr uint32_t HistoryGrey = 0x00D3D3D3u; // RGB(211, 211, 211)
constexpr uint32_t TickGrey = 0x00A5A5A5u;    // RGB(165, 165, 165)
constexpr uint32_t SplineRed = 0x000000FFu;         // RGB(255, 0, 0)
constexpr uint32_t SplineBlue = 0x00FF0000u;        // RGB(0, 0, 255)
constexpr uint32_t FixedPoint = 0x00D3A5AAu;  // RGB(170, 165, 211)

// %g keeps six significant digits and drops trailing zeros, so 2.50 shows as 2.5 and 1234567 as
// 1.23457e+06.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The validator is given the address of the value, so the value must live as long as the edit
// field. The callers pass members of the dialog that owns the field.
wxTextCtrl* NumberEdit(wxWindow* parent, int id, double* value)
{
    return new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(90, -1), wxTE_RIGHT,
                          HxNumberValidator(value));
}

/// The core library's module, current while its dialogs exist.
const void* CoreModule()
{
    // The address of a function in the core library is enough to identify the module that contains
    // it.
    return HxModuleOf(reinterpret_cast<const void*>(&LandweaveLib::SplineUtil::DrawSpline));
}

// Both ends are excluded. With g.left = 0 and g.right = 100 the callers pass 0 and 99, so columns
// 1 to 98 pass and no line is drawn over the frame.
bool Strictly(int value, int low, int high)
{
    return value > low && value < high;
}

/// The graph area of the spline editors: frame, history band, ticks, grid, axes, curve and points.
void DrawSplineGraph(HxCanvas& canvas, const HxSplineEditModel& model, bool ticks, bool grid, bool control)
{
    // Later steps paint over earlier ones, so the order here decides what stays visible: band,
    // ticks, grid, axes, curve, and the point markers on top.
    const HxPixelRect g = model.GetGraphRect();
    const HxSpline& spline = model.GetSpline();
    canvas.SetPen(0, 1, SplineBlack);
    canvas.SetBrush(SplineWhite);
    // The dialog's graph is white inside a black frame; the control keeps its background and
    // frames the graph last.
    if (!control)
        canvas.Rectangle(g);
    // The band starts at the graph's own left and top edges and so covers part of the frame, which
    // is why the frame is drawn again after it.
    if (model.UsesHistory())
    {
        canvas.FillRect(model.GetHistoryBand(), HistoryGrey);
        canvas.FrameRect(g, SplineBlack);
    }
    if (ticks)
    {
        // Ticks stand at the fixed root positions of HxSpline, not at the points of this spline.
        // Roots outside the visible X range map to columns that the test below drops.
        canvas.SetPen(0, 1, TickGrey);
        for (int i = 0; i < HxSpline::NRoots(); ++i)
        {
            const int column = model.Column(HxSpline::Root(i));
            if (Strictly(column, g.left, g.right - 1))
            {
                canvas.MoveTo(column, g.top + 1);
                canvas.LineTo(column, g.bottom - 1);
            }
        }
    }
    if (grid)
    {
        canvas.SetPen(0, 1, SplineBlack);
        HxGridLines vertical;
        // A range that starts at 0 and ends at 30 or less gets a line at every whole number: a
        // maximum of 10 gives 10 + 1 = 11 lines, at 0 to 10. Other ranges let ComputeLines choose
        // a round step.
        if (spline.GetMinX() == 0 && spline.GetMaxX() <= 30)
            vertical = HxGridLines{0, 1, static_cast<int>(spline.GetMaxX() + 1)};
        else
            vertical = ComputeLines(spline.GetMinX(), spline.GetMaxX());
        for (int i = 0; i < vertical.count; ++i)
        {
            // Each position is computed from the start rather than by adding the step repeatedly,
            // so rounding errors do not build up along the grid. ComputeLines may start below the
            // range; such lines are dropped when they fall on or outside the frame.
            const int column = model.Column(vertical.start + i * vertical.step);
            if (Strictly(column, g.left, g.right - 1))
            {
                canvas.MoveTo(column, g.top + 1);
                canvas.LineTo(column, g.bottom - 1);
            }
        }
        const HxGridLines horizontal = ComputeLines(spline.GetMinY(), spline.GetMaxY());
        for (int i = 0; i < horizontal.count; ++i)
        {
            const int row = model.Row(horizontal.start + i * horizontal.step);
            if (Strictly(row, g.top, g.bottom - 1))
            {
                canvas.MoveTo(g.left + 1, row);
                canvas.LineTo(g.right - 1, row);
            }
        }
    }
    // The axes come after the grid so that red replaces the black grid line at 0. When 0 lies far
    // enough outside the range, its column or row misses the graph and no axis is drawn.
    canvas.SetPen(0, 1, SplineRed);
    const int zeroColumn = model.Column(0);
    if (Strictly(zeroColumn, g.left, g.right - 1))
    {
        canvas.MoveTo(zeroColumn, g.top + 1);
        canvas.LineTo(zeroColumn, g.bottom - 1);
    }
    const int zeroRow = model.Row(0);
    if (Strictly(zeroRow, g.top, g.bottom - 1))
    {
        canvas.MoveTo(g.left + 1, zeroRow);
        canvas.LineTo(g.right - 1, zeroRow);
    }
    canvas.SetPen(0, 2, SplineBlue);
    HxCanvasPolylineTarget curve(canvas);
    // The curve is inset by the same 8 pixels that Column and Row add, which keeps it aligned with
    // the markers. Markers reach 7 pixels from their centre, so they fit in that border.
    LandweaveLib::SplineUtil::DrawSpline(curve, HxPixelRect{g.left + 8, g.top + 8, g.right - 7, g.bottom - 7},
                                         spline);
    canvas.SetPen(0, 1, SplineBlack);
    // The marker rectangles, the selection flags and the spline's points share one index, which
    // the loop relies on.
    const auto& rects = model.GetPointRects();
    for (std::size_t i = 0; i < rects.size(); ++i)
    {
        const int cx = (rects[i].left + rects[i].right) / 2;
        const int cy = (rects[i].top + rects[i].bottom) / 2;
        // Only the centre decides whether a marker is drawn. Points outside the current margins
        // are skipped, while one near the edge is drawn whole.
        if (cx < g.left + 8 || cx >= g.right - 8 || cy < g.top + 8 || cy >= g.bottom - 8)
            continue;
        // Selection wins over the history colour. A point exactly at the last fixed X counts as
        // fixed, matching the test in HitTestPoint.
        if (model.GetSelection()[i])
            canvas.SetBrush(SplineRed);
        else if (model.UsesHistory() && !(spline.GetXAt(i) > model.GetHistoryLastFixedX()))
            canvas.SetBrush(FixedPoint);
        else
            canvas.SetBrush(SplineWhite);
        canvas.Ellipse(rects[i]);
    }
    if (control)
        canvas.FrameRect(g, SplineBlack);
}

} // namespace

// Edit point

CEditPointDlg::CEditPointDlg(wxWindow* parent, double x, double y, float lowerX, float upperX)
    : wxDialog(parent, IDD, "Edit point"), m_X(x), m_Y(y), m_Lower(lowerX), m_Upper(upperX)
{
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->Add(new wxStaticText(this, wxID_ANY, "X"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(NumberEdit(this, IDC_X, &m_X));
    grid->Add(new wxStaticText(this, wxID_ANY, "Y"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(NumberEdit(this, IDC_Y, &m_Y));
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(grid);
    auto* bounds = new wxStaticText(this, IDC_BOUNDS, "N.B.: X between %g and %g");
    content->Add(bounds, 0, wxTOP, 8);
    // Equal bounds mean that X may not change, which is what GetEditBounds returns for the first
    // and last point. The field is then made read-only and the note emptied;
    // TransferDataFromWindow later uses the empty note as its sign to pass no format.
    if (m_Lower != m_Upper)
    {
        char text[128];
        std::snprintf(text, sizeof text, "N.B.: X between %g and %g", m_Lower, m_Upper);
        bounds->SetLabel(text);
    }
    else
    {
        static_cast<wxTextCtrl*>(FindWindow(IDC_X))->SetEditable(false);
        bounds->SetLabel(wxEmptyString);
    }
    FinishOkCancel(*this, content);
}

// Runs when OK is pressed. Returning false keeps the dialog open, so a refused X can be corrected
// in place.
bool CEditPointDlg::TransferDataFromWindow()
{
    // The base call copies the fields into m_X and m_Y through their validators, so it has to come
    // before the range check.
    if (!wxDialog::TransferDataFromWindow())
        return false;
    // The template's text is the format of the message; an emptied static gives the plain one.
    const wxWindow* bounds = FindWindow(IDC_BOUNDS);
    // The label already contains the formatted numbers, so it only serves as a flag here. The
    // format itself is spelled out again, because AcceptEditPoint fills in the bounds.
    const std::string format =
        bounds != nullptr && !bounds->GetLabel().empty() ? "N.B.: X between %g and %g" : "";
    if (!AcceptEditPoint(static_cast<float>(m_X), m_Lower, m_Upper, format))
    {
        FocusControl(*this, IDC_X);
        return false;
    }
    return true;
}

// Leaves x and y untouched unless the dialog ends with OK. Passing the same value for both bounds
// lets only Y be edited.
bool EditSplinePoint(float& x, float& y, float lowerX, float upperX)
{
    // Declared before the dialog and therefore destroyed after it, so the module handle covers the
    // dialog's whole life.
    const MFCUtils::HxResourceHandle core(CoreModule());
    CEditPointDlg dialog(DialogParent(), x, y, lowerX, upperX);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    x = static_cast<float>(dialog.GetX());
    y = static_cast<float>(dialog.GetY());
    return true;
}

// Margins

CMarginsDlg::CMarginsDlg(wxWindow* parent, const HxSpline& spline)
    : wxDialog(parent, IDD, "Options"), minX(spline.GetMinX()), maxX(spline.GetMaxX()),
      minY(spline.GetMinY()), maxY(spline.GetMaxY())
{
    // Three columns: caption, number field and axis name. The two rows for the minima pass an
    // empty name so that the grid stays aligned.
    auto* grid = new wxFlexGridSizer(3, wxSize(8, 6));
    const auto row = [&](const char* label, int id, double* value, int labelId, const std::string& axis)
    {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(NumberEdit(this, id, value));
        grid->Add(new wxStaticText(this, labelId, LandweaveMFCUISDK::ShownText(axis)), 0,
                  wxALIGN_CENTER_VERTICAL);
    };
    // The fields are bound to the dialog's own copies of the four limits. The spline passed in is
    // only read; OnOptions applies the values after OK.
    row("max Y", IDC_MAX_Y, &maxY, 5043, spline.YLabel().empty() ? "label Y" : spline.YLabel());
    row("min Y", IDC_MIN_Y, &minY, wxID_ANY, "");
    row("min X", IDC_MIN_X, &minX, wxID_ANY, "");
    row("max X", IDC_MAX_X, &maxX, 5044, spline.XLabel().empty() ? "label X" : spline.XLabel());
    FinishOkCancel(*this, grid);
}

bool CMarginsDlg::TransferDataFromWindow()
{
    // The limits are checked only once the validators have stored all four fields. A false result
    // from either step keeps the dialog open.
    return wxDialog::TransferDataFromWindow() && AcceptMargins(minX, maxX, minY, maxY);
}

// Spline dialog

CSplineDialog::CSplineDialog(wxWindow* parent)
    : wxDialog(parent, IDD, "Spline tool", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    const auto readOnly = [this](int id, long style)
    {
        return new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(60, -1),
                              wxTE_READONLY | style);
    };
    m_Graph = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(360, 260));
    // The background is not erased before a paint event. Paint covers the panel with one finished
    // bitmap, which avoids flicker.
    m_Graph->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_Points = new wxListBox(this, IDC_POINTS, wxDefaultPosition, wxSize(150, 260));

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(readOnly(IDC_MAX_Y, 0));
    left->AddStretchSpacer();
    left->Add(new wxTextCtrl(this, IDC_LABEL_Y, wxEmptyString, wxDefaultPosition, wxSize(60, 60),
                             wxTE_READONLY | wxTE_MULTILINE | wxTE_CENTRE));
    left->AddStretchSpacer();
    left->Add(readOnly(IDC_MIN_Y, 0));
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(readOnly(IDC_MIN_X, 0));
    bottom->Add(new wxTextCtrl(this, IDC_LABEL_X, wxEmptyString, wxDefaultPosition, wxSize(-1, -1),
                               wxTE_READONLY | wxTE_CENTRE),
                1, wxLEFT | wxRIGHT, 6);
    bottom->Add(readOnly(IDC_MAX_X, wxTE_RIGHT));
    auto* middle = new wxBoxSizer(wxVERTICAL);
    middle->Add(m_Graph, 1, wxEXPAND);
    middle->Add(bottom, 0, wxEXPAND | wxTOP, 4);
    auto* plot = new wxBoxSizer(wxHORIZONTAL);
    plot->Add(left, 0, wxEXPAND | wxRIGHT, 4);
    plot->Add(middle, 1, wxEXPAND);
    plot->Add(m_Points, 0, wxEXPAND | wxLEFT, 8);

    auto* options = new wxBoxSizer(wxHORIZONTAL);
    options->Add(new wxButton(this, IDC_OPTIONS, "Options..."));
    options->Add(new wxCheckBox(this, IDC_GRID, "Grid"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
    options->Add(new wxCheckBox(this, IDC_TICKS, "X-value ticks"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
    // The two radio buttons are hidden but still exist, so ShowRanges can find them by id and set
    // their state.
    auto* spline =
        new wxRadioButton(this, IDC_SPLINE, "Spline", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    auto* linear = new wxRadioButton(this, IDC_LINEAR, "Linear");
    spline->Hide();
    linear->Hide();
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(plot, 1, wxEXPAND);
    content->Add(options, 0, wxTOP, 8);
    FinishOkCancel(*this, content);

    m_Graph->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
    // The model works in the panel's client pixels, so the rectangle starts at 0, 0 and follows
    // each resize. Setting it recomputes the marker positions; skipping the event lets the default
    // size handling run too.
    m_Graph->Bind(wxEVT_SIZE,
                  [this](wxSizeEvent& event)
                  {
                      const wxSize size = m_Graph->GetClientSize();
                      m_Model.SetGraphRect(HxPixelRect{0, 0, size.x, size.y});
                      m_Graph->Refresh(false);
                      event.Skip();
                  });
    m_Graph->Bind(wxEVT_LEFT_DOWN,
                  [this](wxMouseEvent& event)
                  {
                      if (m_Model.IsReadOnly())
                          return;
                      m_Model.ButtonDown(event.GetX(), event.GetY());
                      // Capture keeps the motion and release events coming to the panel when the
                      // pointer leaves it, so a drag that ends outside is still finished.
                      if (!m_Graph->HasCapture())
                          m_Graph->CaptureMouse();
                      m_Graph->Refresh(false);
                  });
    m_Graph->Bind(wxEVT_MOTION,
                  [this](wxMouseEvent& event)
                  {
                      // MoveTo returns false when no drag is active or nothing moved, so plain
                      // mouse movement causes no repaint.
                      if (m_Model.MoveTo(event.GetX(), event.GetY()))
                          m_Graph->Refresh(false);
                  });
    // Shared by button release and lost capture. After a lost capture there is nothing to release,
    // hence the HasCapture test, and the IsDragging test makes a second call harmless. The point
    // list is refilled here rather than on every move.
    const auto release = [this]
    {
        if (m_Graph->HasCapture())
            m_Graph->ReleaseMouse();
        if (m_Model.IsDragging())
        {
            m_Model.ButtonUp();
            UpdatePointList();
        }
    };
    m_Graph->Bind(wxEVT_LEFT_UP, [release](wxMouseEvent&) { release(); });
    // wxWidgets requires a window that captures the mouse to handle losing it; without this the
    // model would also stay in its dragging state.
    m_Graph->Bind(wxEVT_MOUSE_CAPTURE_LOST, [release](wxMouseCaptureLostEvent&) { release(); });
    m_Graph->Bind(wxEVT_LEFT_DCLICK,
                  [this](wxMouseEvent& event)
                  {
                      // Refused means a new point was asked for at or before the last fixed X, and
                      // the user hears a bell. Changed means a point was added or removed, so both
                      // views are updated.
                      switch (m_Model.DoubleClick(event.GetX(), event.GetY()))
                      {
                      case HxSplineEditModel::Outcome::Refused:
                          wxBell();
                          break;
                      case HxSplineEditModel::Outcome::Changed:
                          UpdatePointList();
                          m_Graph->Refresh(false);
                          break;
                      case HxSplineEditModel::Outcome::Nothing:
                          break;
                      }
                  });
    m_Graph->Bind(wxEVT_RIGHT_DOWN,
                  [this](wxMouseEvent& event)
                  {
                      if (m_Model.IsReadOnly())
                          return;
                      // HitTestPoint gives -1 for a miss and also for points in the fixed history,
                      // so neither opens the editor.
                      const int hit = m_Model.HitTestPoint(event.GetX(), event.GetY());
                      if (hit >= 0)
                          EditPoint(hit);
                  });
    m_Points->Bind(wxEVT_LISTBOX_DCLICK,
                   [this](wxCommandEvent&)
                   {
                       const int row = m_Points->GetSelection();
                       if (m_Model.IsReadOnly() || row < 0)
                           return;
                       // The row text goes along with the row number because the list can hold a
                       // separator row and fixed points. Those give -1 and a bell.
                       const int point = m_Model.PointOfRow(row, m_Points->GetString(row).utf8_string());
                       if (point < 0)
                       {
                           wxBell();
                           return;
                       }
                       EditPoint(point);
                   });
    // The check boxes are the only record of the grid and tick choice. Paint reads them each time,
    // so a repaint is all a click needs.
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_Graph->Refresh(false); });
    BindButton(*this, IDC_OPTIONS, [this] { OnOptions(); });
}

// Loads the model only. The controls are filled by TransferDataToWindow, which wxWidgets calls
// when the dialog is shown.
void CSplineDialog::Spline(const HxSpline& spline, bool useHistory, double fixedX)
{
    const wxSize size = m_Graph->GetClientSize();
    // The rectangle is set before the spline so that the marker positions computed by SetSpline
    // already use the panel's current size.
    m_Model.SetGraphRect(HxPixelRect{0, 0, size.x, size.y});
    m_Model.SetSpline(spline, useHistory, fixedX);
}

void CSplineDialog::ShowRanges()
{
    const HxSpline& spline = m_Model.GetSpline();
    SetText(*this, IDC_MAX_Y, Number(static_cast<float>(spline.GetMaxY())));
    SetText(*this, IDC_MIN_Y, Number(static_cast<float>(spline.GetMinY())));
    SetText(*this, IDC_MIN_X, Number(static_cast<float>(spline.GetMinX())));
    SetText(*this, IDC_MAX_X, Number(static_cast<float>(spline.GetMaxX())));
    SetText(*this, IDC_LABEL_Y, spline.YLabel());
    SetText(*this, IDC_LABEL_X, spline.XLabel());
    if (auto* linear = wxDynamicCast(FindWindow(IDC_LINEAR), wxRadioButton))
        linear->SetValue(spline.TableLinear());
    if (auto* cubic = wxDynamicCast(FindWindow(IDC_SPLINE), wxRadioButton))
        cubic->SetValue(!spline.TableLinear());
    // The tick box is offered only for a distance range. Paint ignores a hidden box, so a value
    // left checked draws no ticks after the range changes.
    if (wxWindow* ticks = FindWindow(IDC_TICKS))
        ticks->Show(m_Model.IsDistanceRange());
}

// The title and lists can only be filled once Spline has loaded the model. Layout follows because
// ShowRanges may have shown or hidden the tick box.
bool CSplineDialog::TransferDataToWindow()
{
    SetTitle(LandweaveMFCUISDK::ShownText(m_Model.GetSpline().Name()));
    ShowRanges();
    UpdatePointList();
    Layout();
    return wxDialog::TransferDataToWindow();
}

// Ending history mode here lets the model take out the helper point it added at the fixed X,
// before ShowSplineDialog copies the spline back. Cancel does not pass through this method.
bool CSplineDialog::TransferDataFromWindow()
{
    m_Model.DisableHistory();
    return wxDialog::TransferDataFromWindow();
}

void CSplineDialog::UpdatePointList()
{
    // The list is rebuilt from scratch, which also drops its selected row.
    m_Points->Clear();
    for (const std::string& row : m_Model.PointListRows())
        m_Points->Append(LandweaveMFCUISDK::ShownText(row));
}

// The index must be a valid point of the model. GetEditBounds keeps the new X between the
// neighbours, or locks it for an end point.
void CSplineDialog::EditPoint(int index)
{
    double lower = 0;
    double upper = 0;
    m_Model.GetEditBounds(index, lower, upper);
    const HxSpline& spline = m_Model.GetSpline();
    CEditPointDlg dialog(this, spline.GetXAt(index), spline.GetYAt(index), static_cast<float>(lower),
                         static_cast<float>(upper));
    if (dialog.ShowModal() != wxID_OK)
        return;
    // ReplacePoint also recomputes the marker rectangles and clears the selection, so only the
    // list and the picture are left to update.
    m_Model.ReplacePoint(index, dialog.GetX(), dialog.GetY());
    UpdatePointList();
    m_Graph->Refresh(false);
}

void CSplineDialog::OnOptions()
{
    CMarginsDlg margins(this, m_Model.GetSpline());
    if (margins.ShowModal() != wxID_OK)
        return;
    // This is a reference to the model's own spline, so the edits below bypass the model.
    // Reinitialize must follow before anything is drawn, because the marker and selection arrays
    // have to match the new number of points.
    HxSpline& spline = m_Model.GetSpline();
    // The new ends become points, with the function's value there.
    const double atMin = static_cast<float>(spline.Evaluate(margins.minX));
    // Both values are taken before either point is added, since an added point could change what
    // Evaluate returns. Going from 0..10 to 2..8, the values at 2 and at 8 both come from the
    // curve as it was.
    const double atMax = static_cast<float>(spline.Evaluate(margins.maxX));
    spline.Add(margins.minX, atMin);
    spline.Add(margins.maxX, atMax);
    spline.SetMinX(margins.minX);
    spline.SetMaxX(margins.maxX);
    spline.SetMinY(margins.minY);
    spline.SetMaxY(margins.maxY);
    m_Model.Reinitialize();
    ShowRanges();
    UpdatePointList();
    Layout();
    m_Graph->Refresh(false);
}

void CSplineDialog::Paint()
{
    // A paint handler must create its wxPaintDC even when it then draws nothing, so this stands
    // before the size test.
    wxPaintDC dc(m_Graph);
    const HxPixelRect g = m_Model.GetGraphRect();
    // The plot keeps 8 pixels free on each side. At 16 pixels or less no plot area is left to
    // scale the spline into.
    if (g.Width() <= 16 || g.Height() <= 16)
        return;
    const auto checked = [this](int id)
    {
        auto* box = wxDynamicCast(FindWindow(id), wxCheckBox);
        return box != nullptr && box->IsShown() && box->GetValue();
    };
    HxDrawingSurface surface(g.Width(), g.Height());
    {
        // The inner block ends the canvas's life before the surface's pixels are read for the
        // bitmap.
        HxCanvas canvas(surface);
        DrawSplineGraph(canvas, m_Model, checked(IDC_TICKS), checked(IDC_GRID), false);
    }
    surface.BeginPixelAccess();
    dc.DrawBitmap(wxBitmap(HxSurfaceToImage(surface, surface.GetPixelRect())), 0, 0);
}

namespace
{
// Returns 1 for OK and 2 for everything else. The dialog edits a copy, so on 2 the caller's spline
// keeps its old value.
unsigned ShowSplineDialog(HxSpline& spline, bool useHistory, double fixedX, bool readOnly)
{
    try
    {
        const MFCUtils::HxResourceHandle core(CoreModule());
        CSplineDialog dialog(DialogParent());
        // The flag goes to the model, which refuses drags and double clicks; the handlers that
        // open the point editor ask the model for it themselves.
        dialog.SetReadOnly(readOnly);
        dialog.Spline(spline, useHistory, fixedX);
        if (dialog.ShowModal() != wxID_OK)
            return 2;
        spline = dialog.Spline();
        return 1;
    }
    catch (...)
    {
        // The caller compares with 1 for OK: whatever went wrong is a cancel to it.
        return 2;
    }
}
} // namespace

unsigned ShowModalSplineDialog(HxSpline& spline, bool useHistory, double fixedX)
{
    return ShowSplineDialog(spline, useHistory, fixedX, false);
}

unsigned ShowReadOnlySplineDialog(HxSpline& spline, bool useHistory, double fixedX)
{
    return ShowSplineDialog(spline, useHistory, fixedX, true);
}

// Control

HxSplineCtrl::HxSplineCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxFULL_REPAINT_ON_RESIZE), m_Model(HxSplineEditModel::Kind::Control)
{
    // As the background is not erased, the paint handler fills the whole client area itself,
    // including the gap beside the list.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_List = new wxListBox(this, IDC_VALUES, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxBORDER_SIMPLE);
    m_List->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    m_List->Hide();
    Bind(wxEVT_SIZE,
         [this](wxSizeEvent& event)
         {
             LayOut();
             event.Skip();
         });
    Bind(wxEVT_PAINT,
         [this](wxPaintEvent&)
         {
             wxPaintDC dc(this);
             const wxSize client = GetClientSize();
             if (client.x <= 0 || client.y <= 0)
                 return;
             HxDrawingSurface surface(client.x, client.y);
             {
                 HxCanvas canvas(surface);
                 const wxColour face = GetBackgroundColour();
                 canvas.FillRect(surface.GetPixelRect(), static_cast<uint32_t>(face.Red()) |
                                                             (static_cast<uint32_t>(face.Green()) << 8) |
                                                             (static_cast<uint32_t>(face.Blue()) << 16));
                 const HxPixelRect g = m_Model.GetGraphRect();
                 // A graph too small for its 8-pixel borders is left out, which also covers a
                 // control narrower than the room taken by the list. The background is still
                 // painted.
                 if (g.Width() > 16 && g.Height() > 16)
                     DrawSplineGraph(canvas, m_Model, false, false, true);
             }
             surface.BeginPixelAccess();
             dc.DrawBitmap(wxBitmap(HxSurfaceToImage(surface, surface.GetPixelRect())), 0, 0);
         });
    Bind(wxEVT_LEFT_DOWN,
         [this](wxMouseEvent& event)
         {
             if (m_Model.IsReadOnly())
                 return;
             m_Model.ButtonDown(event.GetX(), event.GetY());
             if (!HasCapture())
                 CaptureMouse();
             Refresh(false);
         });
    Bind(wxEVT_MOTION,
         [this](wxMouseEvent& event)
         {
             if (m_Model.MoveTo(event.GetX(), event.GetY()))
                 Refresh(false);
         });
    const auto release = [this]
    {
        if (HasCapture())
            ReleaseMouse();
        if (m_Model.IsDragging())
        {
            m_Model.ButtonUp();
            UpdatePointList();
        }
    };
    Bind(wxEVT_LEFT_UP, [release](wxMouseEvent&) { release(); });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [release](wxMouseCaptureLostEvent&) { release(); });
    Bind(wxEVT_LEFT_DCLICK,
         [this](wxMouseEvent& event)
         {
             // For a control the model returns Changed or Nothing and no Refused, so there is no
             // bell here. Only inner points can be removed and none can be added.
             if (m_Model.DoubleClick(event.GetX(), event.GetY()) == HxSplineEditModel::Outcome::Changed)
             {
                 UpdatePointList();
                 Refresh(false);
             }
         });
    Bind(wxEVT_RIGHT_DOWN,
         [this](wxMouseEvent& event)
         {
             // Read-only is turned into a miss, so one test below covers both cases.
             const int hit = m_Model.IsReadOnly() ? -1 : m_Model.HitTestPoint(event.GetX(), event.GetY());
             if (hit < 0)
                 return;
             // For the first and last point both bounds equal the point's X, so the dialog lets
             // only Y be changed.
             double lower = 0;
             double upper = 0;
             m_Model.GetEditBounds(hit, lower, upper);
             CEditPointDlg dialog(this, m_Model.GetSpline().GetXAt(hit), m_Model.GetSpline().GetYAt(hit),
                                  static_cast<float>(lower), static_cast<float>(upper));
             if (dialog.ShowModal() != wxID_OK)
                 return;
             m_Model.ReplacePoint(hit, dialog.GetX(), dialog.GetY());
             UpdatePointList();
             Refresh(false);
         });
    // Gives the model a graph rectangle at once, without waiting for the first size event.
    LayOut();
}

// No rectangle is needed here, unlike in the dialog, because LayOut keeps the model's rectangle up
// to date.
void HxSplineCtrl::SetSpline(const HxSpline& spline, bool useHistory, double fixedX)
{
    m_Model.SetSpline(spline, useHistory, fixedX);
    UpdatePointList();
    Refresh(false);
}

void HxSplineCtrl::SetShowValuesList(bool show)
{
    m_ShowValuesList = show;
    m_List->Show(show);
    LayOut();
}

// Must run whenever the size or the visibility of the list changes, since it sets the rectangle
// from which all point positions are computed.
void HxSplineCtrl::LayOut()
{
    const wxSize client = GetClientSize();
    HxPixelRect g{0, 0, client.x, client.y};
    if (m_ShowValuesList)
    {
        // The list takes 130 pixels and a gap of 20 separates it from the graph. A client width of
        // 500 gives a graph from 0 to 350 and a list from 370 to 500.
        g.right -= 150;
        m_List->SetSize(client.x - 130, 0, 130, client.y);
    }
    m_Model.SetGraphRect(g);
    Refresh(false);
}

void HxSplineCtrl::UpdatePointList()
{
    m_List->Clear();
    for (const std::string& row : m_Model.PointListRows())
        m_List->Append(LandweaveMFCUISDK::ShownText(row));
}
