#pragma once

#include "LandweaveLib/HxGeometry.h"
#include "LandweaveLib/HxSpline.h"

#include <string>
#include <vector>

namespace LandweaveMFCUISDK
{

/// Grid lines at start + i * step for i from 0 to count − 1.
struct HxGridLines
{
    double start = 0;
    double step = 1;
    int count = 1;
};

/// Between `minLines` and `maxLines` grid lines over (lo, hi) at a round step. A range without
/// width (lo not below hi, or not a number) gives one line at its start.
HxGridLines ComputeLines(double lo, double hi, int minLines = 5, int maxLines = 15);

/// The state and rules of the editors of a table function: the mapping between values and the
/// pixels of the graph area G, the points' circles and selection, the history (the part of the
/// function up to the last fixed x, which cannot be changed), the list of values, and the drag,
/// add, remove and edit rules. The dialog and the control differ only in what a double click
/// removes and adds. Without windows; the views hand in pixels and repaint what it says.
class HxSplineEditModel
{
public:
    enum class Kind
    {
        Dialog,
        Control
    };
    enum class Outcome
    {
        Nothing,
        Changed,
        /// Refused with the warning beep.
        Refused
    };

    /// The largest difference of y values that counts as level.
    static constexpr double Level = 2.220446049250313e-16;

    explicit HxSplineEditModel(Kind kind = Kind::Dialog) : m_Kind(kind) {}

    /// Copies `spline`; sets the history at `fixedX` when `useHistory` and `fixedX` > 0.
    void SetSpline(const HxSpline& spline, bool useHistory, double fixedX);
    const HxSpline& GetSpline() const { return m_Spline; }
    HxSpline& GetSpline() { return m_Spline; }

    void SetGraphRect(const HxPixelRect& graph);
    const HxPixelRect& GetGraphRect() const { return m_Graph; }
    void SetReadOnly(bool readOnly) { m_ReadOnly = readOnly; }
    bool IsReadOnly() const { return m_ReadOnly; }

    /// The plot's width and height: G less 8 pixels on every side.
    int PlotWidth() const { return m_Graph.Width() - 16; }
    int PlotHeight() const { return m_Graph.Height() - 16; }
    int Column(double x) const;
    int Row(double y) const;

    /// Sizes the rectangles and selection to the points, widens a y range without height and lays
    /// the points' circles out.
    void Reinitialize();
    const std::vector<HxPixelRect>& GetPointRects() const { return m_PointRects; }
    const std::vector<bool>& GetSelection() const { return m_Selection; }
    HxPixelRect GetHistoryBand() const { return m_HistoryBand; }

    void SetHistory(double h);
    void DisableHistory();
    bool UsesHistory() const { return m_UsesHistory; }
    double GetHistoryLastFixedX() const { return m_LastFixedX; }

    /// The point whose circle holds (x, y), only among the points beyond the history; -1 for none.
    int HitTestPoint(int x, int y) const;
    /// Whether the x range is that of the neighbourhood distances, 0 to 8.
    bool IsDistanceRange() const { return m_Spline.GetMinX() == 0 && m_Spline.GetMaxX() == 8; }
    /// The rows of the list of values.
    std::vector<std::string> PointListRows() const;

    /// The left button: down selects the point hit (and starts a drag), moves drag the selection,
    /// up ends it. `MoveTo` answers whether a point moved.
    void ButtonDown(int x, int y);
    bool MoveTo(int x, int y);
    void ButtonUp() { m_Dragging = false; }
    bool IsDragging() const { return m_Dragging; }

    Outcome DoubleClick(int x, int y);

    /// The bounds within which point `index` may be typed in: one pixel's worth of x inside its
    /// neighbours, its own x for the first and the last point.
    void GetEditBounds(int index, double& lower, double& upper) const;
    /// Replaces point `index` by (x, y).
    void ReplacePoint(int index, double x, double y);
    /// The point that list row `row` names for editing; -1, and a beep is due, when the row names
    /// none that may be edited.
    int PointOfRow(int row, const std::string& text) const;

private:
    Kind m_Kind;
    HxSpline m_Spline;
    HxPixelRect m_Graph;
    std::vector<HxPixelRect> m_PointRects;
    std::vector<bool> m_Selection;
    HxPixelRect m_HistoryBand;
    bool m_UsesHistory = false;
    double m_LastFixedX = 0;
    bool m_ReadOnly = false;
    bool m_Dragging = false;
    int m_LastX = 0;
    int m_LastY = 0;
};

/// Whether the edit-point dialog accepts `x` between `lower` and `upper` (single precision, 1e-6
/// of slack); when not, shows `format` (or "The X-value should be between %g and %g" when empty)
/// filled with the bounds.
bool AcceptEditPoint(float x, float lower, float upper, const std::string& format);
/// Whether the margins are usable (minimum below maximum on both axes); when not, shows which.
bool AcceptMargins(double minX, double maxX, double minY, double maxY);

} // namespace LandweaveMFCUISDK
