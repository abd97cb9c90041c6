#pragma once

#include "LandweaveLib/HxSpline.h"
#include "LandweaveMFCUISDK/HxSplineEditModel.h"

#include <wx/dialog.h>

class wxListBox;
class wxPanel;

/// The dialog that types in one point of a table function (5002). With equal bounds the x is fixed.
class CEditPointDlg : public wxDialog
{
public:
    static constexpr int IDD = 5002;
    static constexpr int IDC_X = 5016;
    static constexpr int IDC_Y = 5017;
    static constexpr int IDC_BOUNDS = 5018;

    CEditPointDlg(wxWindow* parent, double x, double y, float lowerX, float upperX);
    double GetX() const { return m_X; }
    double GetY() const { return m_Y; }
    bool TransferDataFromWindow() override;

private:
    double m_X;
    double m_Y;
    float m_Lower;
    float m_Upper;
};

/// The dialog that sets a table function's axis ranges (5001).
class CMarginsDlg : public wxDialog
{
public:
    static constexpr int IDD = 5001;
    static constexpr int IDC_MIN_X = 5005;
    static constexpr int IDC_MAX_X = 5006;
    static constexpr int IDC_MAX_Y = 5007;
    static constexpr int IDC_MIN_Y = 5008;

    CMarginsDlg(wxWindow* parent, const HxSpline& spline);
    bool TransferDataFromWindow() override;

    double minX;
    double maxX;
    double minY;
    double maxY;
};

/// The modal editor of a table function, "Spline tool" (102): the curve over a framed graph area,
/// its points as circles that can be dragged, added, removed and typed in, a list of the values, and
/// options for the ranges, a grid and the distance ticks. The caller reads `Spline()` after OK.
class CSplineDialog : public wxDialog
{
public:
    static constexpr int IDD = 102;
    static constexpr int IDC_MAX_Y = 1005;
    static constexpr int IDC_MIN_Y = 1006;
    static constexpr int IDC_MIN_X = 1007;
    static constexpr int IDC_MAX_X = 1008;
    static constexpr int IDC_LABEL_Y = 1009;
    static constexpr int IDC_LABEL_X = 1010;
    static constexpr int IDC_POINTS = 1011;
    static constexpr int IDC_OPTIONS = 5004;
    static constexpr int IDC_GRID = 5010;
    static constexpr int IDC_TICKS = 5000;
    static constexpr int IDC_SPLINE = 5014;
    static constexpr int IDC_LINEAR = 5015;

    explicit CSplineDialog(wxWindow* parent);

    void SetReadOnly(bool readOnly) { m_Model.SetReadOnly(readOnly); }
    void Spline(const HxSpline& spline, bool useHistory, double fixedX);
    const HxSpline& Spline() const { return m_Model.GetSpline(); }
    bool UsesHistory() const { return m_Model.UsesHistory(); }
    double GetHistoryLastFixedX() const { return m_Model.GetHistoryLastFixedX(); }
    const LandweaveMFCUISDK::HxSplineEditModel& GetModel() const { return m_Model; }
    /// The graph area's window, whose mouse events edit the points.
    wxPanel* GetGraph() const { return m_Graph; }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    void ShowRanges();
    void UpdatePointList();
    void Paint();
    void EditPoint(int index);
    void OnOptions();

    LandweaveMFCUISDK::HxSplineEditModel m_Model;
    wxPanel* m_Graph = nullptr;
    wxListBox* m_Points = nullptr;
};

/// A child-window editor of a table function: the graph of the spline dialog over the whole client
/// area, with an optional list of values (1234) at the right. A double click removes an inner point
/// and adds none; the first and last point stay.
class HxSplineCtrl : public wxWindow
{
public:
    static constexpr int IDC_VALUES = 1234;

    HxSplineCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);

    void SetSpline(const HxSpline& spline, bool useHistory, double fixedX);
    /// The function as edited, to read and to change.
    HxSpline& GetSpline() { return m_Model.GetSpline(); }
    void SetShowValuesList(bool show);
    bool GetShowValuesList() const { return m_ShowValuesList; }
    const LandweaveMFCUISDK::HxSplineEditModel& GetModel() const { return m_Model; }

private:
    void LayOut();
    void UpdatePointList();

    LandweaveMFCUISDK::HxSplineEditModel m_Model;
    wxListBox* m_List = nullptr;
    bool m_ShowValuesList = false;
};

/// Shows the spline dialog over a copy of `spline`, with the history at `fixedX` when `useHistory`
/// and `fixedX` > 0; on OK the edited function is copied back. Answers 1 for OK and 2 for cancel,
/// also when anything fails.
unsigned ShowModalSplineDialog(HxSpline& spline, bool useHistory, double fixedX);
/// The same with the points not editable.
unsigned ShowReadOnlySplineDialog(HxSpline& spline, bool useHistory, double fixedX);
/// Types in a point between `lowerX` and `upperX`; true, with x and y written back, after OK.
bool EditSplinePoint(float& x, float& y, float lowerX, float upperX);
