// The spline dialog on the display: a point dragged through the graph's mouse handlers comes back
// to the caller after OK, and not after cancel.

#include "HxDialogGuiSupport.h"

#include "LandweaveMFCUISDK/HxSplineDialogs.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/toplevel.h>

namespace HxSplineDialogGuiTests
{
using LandweaveDialogTest::Later;
using LandweaveDialogTest::Settle;

namespace
{
HxSpline DistanceFunction()
{
    // The ranges 0 to 8 and 0 to 1 put the second point, (4, 0.5), in the middle of the graph,
    // with room to move it up or down.
    HxSpline spline;
    spline.SetName("Distance decay");
    spline.SetXLabel("distance");
    spline.SetYLabel("weight");
    spline.SetMinX(0);
    spline.SetMaxX(8);
    spline.SetMinY(0);
    spline.SetMaxY(1);
    spline.Add(0, 1);
    spline.Add(4, 0.5);
    spline.Add(8, 0);
    return spline;
}

CSplineDialog* OpenSplineDialog()
{
    // Takes a dialog only once it is modal, so one that is still being built, or was closed and
    // not yet destroyed, is passed over.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<CSplineDialog*>(window); dialog != nullptr && dialog->IsModal())
            return dialog;
    return nullptr;
}

void Mouse(wxWindow& window, wxEventType type, int x, int y)
{
    // The event goes straight to the window's handler, so neither the real pointer nor the
    // window's position on the screen matters.
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    // The button counts as held for presses and moves, which makes a move part of a drag, and as
    // free for the release.
    event.m_leftDown = type != wxEVT_LEFT_UP;
    event.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(event);
}

/// Once the dialog shows, drags its middle point 20 pixels up and presses `button`.
void DragMiddlePointAndPress(int button, bool* checked)
{
    // Has to be called before the dialog is shown, because showing it blocks the test; the
    // function then runs from the dialog's own event loop. If the dialog is not up after 200 ms it
    // schedules itself again. The flag is written later through the pointer, so it has to live
    // until then.
    Later(200,
          [button, checked]
          {
              CSplineDialog* dialog = OpenSplineDialog();
              if (dialog == nullptr)
              {
                  DragMiddlePointAndPress(button, checked);
                  return;
              }
              Settle();
              EXPECT_EQ(dialog->GetTitle(), "Distance decay");
              auto* list = wxDynamicCast(dialog->FindWindow(CSplineDialog::IDC_POINTS), wxListBox);
              EXPECT_EQ(list->GetCount(), 30u);
              EXPECT_TRUE(dialog->FindWindow(CSplineDialog::IDC_TICKS)->IsShown());
              const HxPixelRect point = dialog->GetModel().GetPointRects().at(1);
              const int cx = (point.left + point.right) / 2;
              const int cy = (point.top + point.bottom) / 2;
              wxPanel& graph = *dialog->GetGraph();
              Mouse(graph, wxEVT_LEFT_DOWN, cx, cy);
              // Rows count from the top, so 20 pixels less means a larger function value.
              Mouse(graph, wxEVT_MOTION, cx, cy - 20);
              Mouse(graph, wxEVT_LEFT_UP, cx, cy - 20);
              EXPECT_GT(dialog->Spline().GetYAt(1), 0.5);
              dialog->Refresh();
              Settle();
              LandweaveDialogTest::Screenshot(*dialog, "spline_dialog");
              *checked = true;
              // The press comes after the checks because it ends the modal loop and with it the
              // dialog.
              LandweaveDialogTest::QueueButton(*dialog, button);
          });
}
} // namespace

TEST(HxSplineDialogGui, ADraggedPointComesBackAfterOkOnly)
{
    HxSpline spline = DistanceFunction();
    bool checked = false;
    DragMiddlePointAndPress(wxID_CANCEL, &checked);
    // The return value is 2 for cancel and 1 for OK.
    EXPECT_EQ(ShowModalSplineDialog(spline, false, 0), 2u);
    EXPECT_TRUE(checked);
    // The dialog's own spline did change, as checked during the drag, so this shows that the
    // caller's one is not written on cancel.
    EXPECT_EQ(spline, DistanceFunction());

    // Cleared again, or the second round would pass even if its callback never ran.
    checked = false;
    DragMiddlePointAndPress(wxID_OK, &checked);
    EXPECT_EQ(ShowModalSplineDialog(spline, false, 0), 1u);
    EXPECT_TRUE(checked);
    ASSERT_EQ(spline.GetSize(), 3u);
    EXPECT_DOUBLE_EQ(spline.GetXAt(1), 4);
    EXPECT_GT(spline.GetYAt(1), 0.5);
    // The limit of 0.65 allows for different graph heights: 20 pixels stay below 0.15 of the range
    // when the plot is higher than about 133 pixels.
    EXPECT_LT(spline.GetYAt(1), 0.65);
}

TEST(HxSplineDialogGui, TheControlShowsItsValuesListBesideANarrowerGraphAndKeepsItsEnds)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Spline control", wxPoint(40, 40), wxSize(500, 300));
    // The control is a child of the frame, which deletes it, so the test destroys just the frame.
    auto* control = new HxSplineCtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(480, 260));
    control->SetSpline(DistanceFunction(), false, 0);
    frame->Show();
    Settle();
    const int width = control->GetClientSize().x;
    auto* list = wxDynamicCast(control->FindWindow(HxSplineCtrl::IDC_VALUES), wxListBox);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->IsShown());
    EXPECT_EQ(control->GetModel().GetGraphRect().right, width);
    control->SetShowValuesList(true);
    EXPECT_TRUE(list->IsShown());
    EXPECT_EQ(list->GetCount(), 30u);
    // Showing the list takes 150 pixels from the graph and starts the list 130 from the right
    // edge, leaving a gap of 20. With a width of 480 the graph ends at 330 and the list begins at
    // 350.
    EXPECT_EQ(control->GetModel().GetGraphRect().right, width - 150);
    EXPECT_EQ(list->GetRect().x, width - 130);

    // A double click on an end point changes nothing; on the inner point it removes it.
    const auto centre = [&](int i)
    {
        // Looked up anew at each call, since showing the list and removing a point both change the
        // rectangles.
        const HxPixelRect r = control->GetModel().GetPointRects().at(i);
        return wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    Mouse(*control, wxEVT_LEFT_DCLICK, centre(0).x + 8, centre(0).y + 8);
    EXPECT_EQ(control->GetSpline().GetSize(), 3u);
    Mouse(*control, wxEVT_LEFT_DCLICK, centre(1).x, centre(1).y);
    EXPECT_EQ(control->GetSpline().GetSize(), 2u);
    LandweaveDialogTest::ScreenshotSettled(*frame, "spline_control");
    // Destroy puts off the deletion of a top-level window until the event loop is idle; Settle
    // gives it that chance before the test ends.
    frame->Destroy();
    Settle();
}

} // namespace HxSplineDialogGuiTests
