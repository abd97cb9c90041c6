/*
 * Checks the editing rules behind the spline dialog and the spline control without opening a
 * window. Function builds a function and Editor puts it into a model with a fixed graph rectangle,
 * so on the usual 0 to 10 ranges a value (x, y) lies at column 8 + 10x and row 8 + 10(10 - y). The
 * tests pass pixel positions to the model as mouse handlers would, a drag being ButtonDown, MoveTo
 * and ButtonUp, and read the result back from its spline. Where a message box could appear, a
 * scripted one records its text.
 */
#include "LandweaveMFCUISDK/HxSplineEditModel.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace HxSplineEditModelTests
{
using namespace LandweaveMFCUISDK;
using Model = HxSplineEditModel;

namespace
{
/// x from 0 to 10 and y from 0 to 10 over G = (0, 0, 116, 116): a plot of 100 × 100 pixels from
/// (8, 8), 10 pixels a unit.
HxSpline Function(const std::vector<std::pair<double, double>>& points, double maxX = 10)
{
    // Only the x range can be changed. With a maxX of 8 the same 100 pixels cover 8 units, 12.5
    // pixels each.
    HxSpline spline;
    spline.SetMinX(0);
    spline.SetMaxX(maxX);
    spline.SetMinY(0);
    spline.SetMaxY(10);
    for (const auto& [x, y] : points)
        spline.Add(x, y);
    return spline;
}

Model Editor(const HxSpline& spline, Model::Kind kind = Model::Kind::Dialog)
{
    Model model(kind);
    model.SetGraphRect(HxPixelRect{0, 0, 116, 116});
    model.SetSpline(spline, false, 0);
    return model;
}

std::vector<std::pair<double, double>> Points(const HxSpline& spline)
{
    // Copies the points into pairs so that a whole function can be compared at once. The
    // comparison is exact, so the tests choose numbers whose interpolated values have no rounding
    // error.
    std::vector<std::pair<double, double>> points;
    for (unsigned i = 0; i < spline.GetSize(); ++i)
        points.emplace_back(spline.GetXAt(i), spline.GetYAt(i));
    return points;
}
} // namespace

TEST(HxSplineEditModel, ComputeLinesPicksARoundStep)
{
    struct Case
    {
        double lo, hi;
        double start, step;
        int count;
    };
    // For 0 to 8 the step is 1 and the lines at 0, 1 and so on up to 8 make nine. A range that is
    // empty or reversed, such as 3 to 3 or 5 to 2, gives a single line at its lower value with a
    // step of 0.1.
    const Case cases[] = {{0, 8, 0, 1, 9},    {0, 1, 0, 0.1, 11}, {-1, 1, -1, 0.5, 5}, {0, 20, 0, 5, 5},
                          {0, 150, 0, 50, 5}, {3, 3, 3, 0.1, 1},  {5, 2, 5, 0.1, 1}};
    for (const Case& c : cases)
    {
        const HxGridLines lines = ComputeLines(c.lo, c.hi);
        EXPECT_NEAR(lines.start, c.start, 1e-12) << c.lo << " " << c.hi;
        EXPECT_NEAR(lines.step, c.step, 1e-12) << c.lo << " " << c.hi;
        EXPECT_EQ(lines.count, c.count) << c.lo << " " << c.hi;
    }
    // Comparisons with NaN are false, so this guards the count against a range that is neither
    // valid nor reversed.
    EXPECT_EQ(ComputeLines(std::nan(""), 1).count, 1);
}

TEST(HxSplineEditModel, MapsValuesToPixelsRoundedInsideAnEightPixelInset)
{
    Model model = Editor(Function({{0, 10}, {2.04, 5.05}, {10, 0}}));
    EXPECT_EQ(model.Column(0), 8);
    EXPECT_EQ(model.Column(10), 108);
    EXPECT_EQ(model.Column(2.04), 28); // 20.4 rounds down
    EXPECT_EQ(model.Column(2.05), 29); // 20.5 rounds up
    EXPECT_EQ(model.Row(10), 8);
    // Rows run downwards: 8 + 10 × (10 - 5.05) = 57.5, which becomes 58.
    EXPECT_EQ(model.Row(5.05), 58); // 49.5 rounds up
    // The rectangle reaches 7 pixels to each side of the centre at (28, 58).
    EXPECT_EQ(model.GetPointRects().at(1), (HxPixelRect{21, 51, 35, 65}));
    EXPECT_EQ(model.HitTestPoint(28, 58), 1);
    EXPECT_EQ(model.HitTestPoint(50, 50), -1);
}

TEST(HxSplineEditModel, ListsDistancesForTheZeroToEightRangeAndPointsOtherwise)
{
    Model distances = Editor(Function({{0, 1}, {8, 0}}, 8));
    ASSERT_TRUE(distances.IsDistanceRange());
    const std::vector<std::string> rows = distances.PointListRows();
    // Thirty is also the number of different values of the square root of a² + b² up to 8 for
    // whole a and b. Row 2 is the root of 2, and 1 - 1.41 / 8 gives its 0.82.
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows.front(), "0.00   1.00");
    EXPECT_EQ(rows[2], "1.41   0.82");
    EXPECT_EQ(rows.back(), "8.00   0.00");

    Model points = Editor(Function({{0, 1}, {2.5, 1.0 / 3}, {10, 0}}));
    EXPECT_FALSE(points.IsDistanceRange());
    EXPECT_EQ(points.PointListRows(), (std::vector<std::string>{"0   1", "2.5   0.333333", "10   0"}));
    // The separator follows the last point whose x is not beyond the fixed one. There is a point
    // at 2.5 already, so the list grows by the separator alone.
    points.SetHistory(2.5);
    EXPECT_EQ(points.PointListRows(),
              (std::vector<std::string>{"0   1", "2.5   0.333333", "--------", "10   0"}));
    // The fixed x lies beyond all the points, so nothing can follow the separator.
    points.SetHistory(12);
    EXPECT_EQ(points.PointListRows().back(), "--------");
}

TEST(HxSplineEditModel, SetHistoryAddsThePointAtTheFixedXAndDropsWhatItMakesRedundant)
{
    // A point at h already: nothing added.
    Model at = Editor(Function({{1, 2}, {5, 6}, {9, 2}}));
    at.SetHistory(5);
    EXPECT_EQ(Points(at.GetSpline()), (std::vector<std::pair<double, double>>{{1, 2}, {5, 6}, {9, 2}}));
    // Inside: the function's value there.
    Model inside = Editor(Function({{1, 2}, {5, 6}, {9, 2}}));
    // Halfway between (1, 2) and (5, 6) the function is 4.
    inside.SetHistory(3);
    EXPECT_EQ(Points(inside.GetSpline()),
              (std::vector<std::pair<double, double>>{{1, 2}, {3, 4}, {5, 6}, {9, 2}}));
    // Before all points: the first y; the old first point goes when the first two were level.
    Model before = Editor(Function({{1, 2}, {5, 2}, {9, 6}}));
    // The function keeps its first value to the left, so the new point gets y = 2. The old point
    // at 1 then lies on a level line from 0.5 to 5 and can go without changing the function.
    before.SetHistory(0.5);
    EXPECT_EQ(Points(before.GetSpline()), (std::vector<std::pair<double, double>>{{0.5, 2}, {5, 2}, {9, 6}}));
    Model beforeSloped = Editor(Function({{1, 2}, {5, 3}, {9, 6}}));
    // Here the function rises from 1 on, so dropping that point would change it and all four stay.
    beforeSloped.SetHistory(0.5);
    EXPECT_EQ(beforeSloped.GetSpline().GetSize(), 4u);
    // Beyond all points: the value there; the old last point goes when it and its neighbours are level.
    Model beyond = Editor(Function({{1, 6}, {5, 2}, {9, 2}}));
    // The points at 5 and 9 are level with the new one at 9.5, so the one at 9 adds nothing.
    beyond.SetHistory(9.5);
    EXPECT_EQ(Points(beyond.GetSpline()), (std::vector<std::pair<double, double>>{{1, 6}, {5, 2}, {9.5, 2}}));
    Model beyondOne = Editor(Function({{4, 3}}));
    // A single point has no neighbour to be level with, so it stays and the new one joins it.
    beyondOne.SetHistory(9.5);
    EXPECT_EQ(Points(beyondOne.GetSpline()), (std::vector<std::pair<double, double>>{{4, 3}, {9.5, 3}}));
}

TEST(HxSplineEditModel, DisableHistoryRemovesTheAddedPointOnlyWhenItChangesNothing)
{
    Model straight = Editor(Function({{1, 2}, {5, 6}, {9, 2}}));
    straight.SetHistory(3);
    ASSERT_EQ(straight.GetSpline().GetSize(), 4u);
    // The added point (3, 4) lies on the straight line from (1, 2) to (5, 6), so the function is
    // the same without it.
    straight.DisableHistory();
    EXPECT_EQ(Points(straight.GetSpline()), (std::vector<std::pair<double, double>>{{1, 2}, {5, 6}, {9, 2}}));
    EXPECT_FALSE(straight.UsesHistory());

    Model bent = Editor(Function({{1, 2}, {5, 6}, {9, 2}}));
    bent.SetHistory(3);
    // Index 1 is the added point at x = 3. At 8 instead of 4 it is off the line between its
    // neighbours, so removing it would lose the user's edit.
    bent.GetSpline().SetYAt(1, 8); // the history point now makes a bend
    bent.DisableHistory();
    EXPECT_EQ(bent.GetSpline().GetSize(), 4u);
}

TEST(HxSplineEditModel, DraggingKeepsTheEndsInTheirColumnsAndPointsApart)
{
    Model model = Editor(Function({{0, 5}, {5, 5}, {6, 5}, {10, 5}}));
    // The first point sideways and up: only up.
    model.ButtonDown(8, 58);
    ASSERT_EQ(model.GetSelection().at(0), true);
    EXPECT_TRUE(model.MoveTo(30, 48));
    model.ButtonUp();
    EXPECT_DOUBLE_EQ(model.GetSpline().GetXAt(0), 0);
    // Row 48 is 40 pixels below the top of the plot, so y = 10 - 40 / 10 = 6, while the sideways
    // part of the move is ignored.
    EXPECT_DOUBLE_EQ(model.GetSpline().GetYAt(0), 6);

    // The point at 5 (column 58) dragged onto its neighbour at 6 (column 68) stops one pixel short.
    model.ButtonDown(58, 58);
    ASSERT_EQ(model.GetSelection().at(1), true);
    EXPECT_TRUE(model.MoveTo(75, 58));
    model.ButtonUp();
    // The neighbour is at column 68, so the move to 75 is cut to column 67, which is x = (67 - 8)
    // / 10 = 5.9. Keeping a pixel apart preserves the order of the points.
    EXPECT_DOUBLE_EQ(model.GetSpline().GetXAt(1), 5.9);
    EXPECT_EQ(model.GetPointRects().at(1), (HxPixelRect{60, 51, 74, 65}));
    EXPECT_EQ(model.GetSpline().GetSize(), 4u);

    // A drag that leaves G moves nothing; read-only starts no drag.
    model.ButtonDown(108, 58);
    // Column 200 is outside the graph rectangle, which ends at 116, and MoveTo reports with false
    // that nothing changed.
    EXPECT_FALSE(model.MoveTo(200, 58));
    model.ButtonUp();
    model.SetReadOnly(true);
    model.ButtonDown(58, 58);
    EXPECT_FALSE(model.IsDragging());
    EXPECT_FALSE(model.MoveTo(58, 20));
}

TEST(HxSplineEditModel, DoubleClicksAddAndRemoveByTheEditorsRules)
{
    using O = Model::Outcome;
    LandweaveTest::ScriptedMessageBoxes boxes;
    // Dialog: adds where no point is, removes a hit point, never its only one.
    Model dialog = Editor(Function({{0, 0}, {10, 10}}));
    // Pixel (58, 58) maps back to the value (5, 5), so the new point appears exactly there.
    EXPECT_EQ(dialog.DoubleClick(58, 58), O::Changed);
    EXPECT_EQ(Points(dialog.GetSpline()), (std::vector<std::pair<double, double>>{{0, 0}, {5, 5}, {10, 10}}));
    // This hits the first point at (0, 0): the dialog kind lets an end point go as long as others
    // remain.
    EXPECT_EQ(dialog.DoubleClick(8, 108), O::Changed);
    EXPECT_EQ(dialog.GetSpline().GetSize(), 2u);
    Model only = Editor(Function({{5, 5}}));
    // Removing the only point would leave a function without a value, so the click does nothing.
    EXPECT_EQ(only.DoubleClick(58, 58), O::Nothing);
    EXPECT_EQ(only.GetSpline().GetSize(), 1u);
    // Left of the last fixed x: refused with a beep.
    Model history = Editor(Function({{0, 0}, {10, 10}}));
    history.SetHistory(5);
    // Read after SetHistory, which has itself added a point at 5.
    const unsigned n = history.GetSpline().GetSize();
    // Column 30 is x = 2.2, left of the fixed 5. The later click at column 90 is x = 8.2 and is
    // accepted.
    EXPECT_EQ(history.DoubleClick(30, 30), O::Refused);
    EXPECT_EQ(history.GetSpline().GetSize(), n);
    EXPECT_EQ(history.DoubleClick(90, 30), O::Changed);

    // Control: removes only inner points and adds nothing.
    Model control = Editor(Function({{0, 0}, {5, 5}, {10, 10}}), Model::Kind::Control);
    EXPECT_EQ(control.DoubleClick(8, 108), O::Nothing);
    EXPECT_EQ(control.DoubleClick(108, 8), O::Nothing);
    EXPECT_EQ(control.DoubleClick(30, 30), O::Nothing);
    EXPECT_EQ(control.DoubleClick(58, 58), O::Changed);
    EXPECT_EQ(control.GetSpline().GetSize(), 2u);

    // A point lies under this click, so without read-only it would be removed.
    dialog.SetReadOnly(true);
    EXPECT_EQ(dialog.DoubleClick(58, 58), O::Nothing);
    // Refused clicks are reported through the outcome and open no message box.
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(HxSplineEditModel, EditBoundsFixTheEndsAndKeepAPixelFromTheNeighbours)
{
    Model model = Editor(Function({{0, 0}, {5, 5}, {10, 10}}));
    double lower = 0;
    double upper = 0;
    model.GetEditBounds(1, lower, upper);
    // The neighbours stand at 0 and 10 and a pixel is 0.1 units wide, so x may go from 0.1 to 9.9.
    EXPECT_DOUBLE_EQ(lower, 0.1);
    EXPECT_DOUBLE_EQ(upper, 9.9);
    // Equal bounds mark an end point, whose x cannot be edited. AcceptEditPoint treats equal
    // bounds accordingly and leaves x unchecked.
    model.GetEditBounds(0, lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 0);
    model.ReplacePoint(1, 4, 7);
    EXPECT_EQ(Points(model.GetSpline()), (std::vector<std::pair<double, double>>{{0, 0}, {4, 7}, {10, 10}}));
    EXPECT_EQ(model.PointOfRow(1, "4   7"), 1);
    // A row whose text holds no numbers belongs to no point, whatever its index.
    EXPECT_EQ(model.PointOfRow(1, "no numbers"), -1);
    model.SetHistory(2);
    // Rows: "0 0", "2 2.8", "--------", "4 7", "10 10".
    EXPECT_EQ(model.PointOfRow(1, "2   2.8"), -1);
    // The separator takes up a row but is no point, so row 3 stands for point 2.
    EXPECT_EQ(model.PointOfRow(3, "4   7"), 2);
}

TEST(HxSplineEditModel, EditPointAndMarginsRefuseWithTheirMessages)
{
    namespace UI = LandweaveLib::UI;
    LandweaveTest::ScriptedMessageBoxes boxes;
    // Slightly above the upper bound and still accepted: a small tolerance lets a bound through
    // that lost precision as a float.
    EXPECT_TRUE(AcceptEditPoint(2.0000005f, 1, 2, "N.B.: X between %g and %g"));
    // The value 7 passes although both bounds are 3, because equal bounds mean that x is not being
    // edited.
    EXPECT_TRUE(AcceptEditPoint(7, 3, 3, ""));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(AcceptEditPoint(2.5f, 1, 2, "N.B.: X between %g and %g"));
    EXPECT_FALSE(AcceptEditPoint(0.5f, 1, 2, ""));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    // The bounds are put into the caller's format in the order lower, upper.
    EXPECT_EQ(boxes.boxes[0].text, "N.B.: X between 1 and 2");
    EXPECT_EQ(boxes.boxes[1].text, "The X-value should be between 1 and 2");

    boxes.boxes.clear();
    const std::string start =
        "For the margins it should hold that the maximum value must be greater than the minimum "
        "value.\n\nThis doesn't hold for the margins of ";
    EXPECT_TRUE(AcceptMargins(0, 1, 0, 1));
    // Equal limits are refused like reversed ones, since the maximum has to be strictly greater.
    EXPECT_FALSE(AcceptMargins(0, 1, 2, 2));
    EXPECT_FALSE(AcceptMargins(3, 1, 0, 1));
    // Both axes fail here, and one box names them together instead of two boxes in a row.
    EXPECT_FALSE(AcceptMargins(1, 1, 5, 0));
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[0].text, start + "Y.");
    EXPECT_EQ(boxes.boxes[1].text, start + "X.");
    EXPECT_EQ(boxes.boxes[2].text, start + "X and Y.");
}

} // namespace HxSplineEditModelTests
