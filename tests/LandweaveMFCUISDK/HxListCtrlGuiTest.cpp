/*
 * Drives a real list control with synthetic pointer events and reads back its tip text, so that
 * the rules for when a tip appears, stays and goes are checked through the control itself. The
 * fixture builds the list, sizes a column relative to its text and feeds the events to the item
 * area. A tip is worked out when the pointer enters a cell, so after a change of text or width a
 * test has to leave the cell and come back. Two further tests cover a grid: which flag value lets
 * columns be dragged, and the pixels its graph icon paints.
 */
#include "LandweaveMFCUISDK/HxListCtrl.h"

#include "HxDialogGuiSupport.h"
#include "LandweaveMFCUISDK/MFCUtils.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

namespace HxListCtrlGuiTests
{
using LandweaveDialogTest::ScreenshotSettled;
using LandweaveDialogTest::Settle;
using LandweaveMFCUISDK::Controls::HxListCtrl;
using LandweaveMFCUISDK::Controls::HxListCtrlGrid;

namespace
{
/// A list of two columns and two rows in a frame.
struct ListFixture
{
    ListFixture()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "List", wxPoint(40, 40), wxSize(420, 200));
        list = new HxListCtrl(frame, wxID_ANY);
        list->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, 120);
        list->InsertColumn(1, "Description", wxLIST_FORMAT_LEFT, 200);
        for (long row = 0; row < 2; ++row)
        {
            list->InsertItem(row, row == 0 ? "Sub-scenario A" : "B");
            list->SetItem(row, 1, "Short");
        }
        frame->Show();
        Settle();
    }
    // A top-level window is deleted later, from the event loop, and takes its child list along;
    // hence the `Settle` after `Destroy`.
    ~ListFixture()
    {
        frame->Destroy();
        Settle();
    }

    /// The label of (`item`, `column`) in the item area's coordinates.
    wxRect Label(long item, long column)
    {
        wxRect rect;
        EXPECT_TRUE(list->GetSubItemRect(item, column, rect, wxLIST_RECT_LABEL));
        // The toolkit gives the rectangle in the list's coordinates, below the header.
        rect.Offset(-list->GetItemArea()->GetPosition());
        return rect;
    }
    /// A pointer move to the middle of the label of (`item`, `column`), or to `point`.
    void MoveTo(long item, long column)
    {
        const wxRect label = Label(item, column);
        MoveTo(wxPoint(label.x + label.width / 2, label.y + label.height / 2));
    }
    // The event goes straight to the item area's handlers, with `point` in that window's
    // coordinates; the real pointer does not move.
    void MoveTo(const wxPoint& point)
    {
        wxMouseEvent event(wxEVT_MOTION);
        event.SetPosition(point);
        event.SetEventObject(list->GetItemArea());
        list->GetItemArea()->ProcessWindowEvent(event);
    }
    void Leave()
    {
        wxMouseEvent event(wxEVT_LEAVE_WINDOW);
        event.SetEventObject(list->GetItemArea());
        list->GetItemArea()->ProcessWindowEvent(event);
    }
    /// Makes column `column` so wide that the text of (0, column) leaves `spare` pixels beyond the
    /// label's margin.
    void FitColumn(int column, int spare)
    {
        // `frameOfLabel` is the part of the column that its label rectangle leaves out, measured
        // at the current width and taken to be the same at the new one. With a text 80 wide in
        // column 1 and a `spare` of -1, the label becomes 80 + 12 - 1 = 91 wide, one pixel too
        // narrow.
        const int text = list->GetTextExtent(list->GetItemText(0, column)).x;
        const int frameOfLabel = list->GetColumnWidth(column) - Label(0, column).width;
        // These are the margins that `HxListTipRule::Fits` works with, 4 in column 0 and 12 in the
        // others; if they change there, they must change here.
        const int margin = column == 0 ? 4 : 12;
        list->SetColumnWidth(column, text + margin + spare + frameOfLabel);
    }

    wxFrame* frame;
    HxListCtrl* list;
};

// Makes the flag of the base class accessible, so that a test can set it directly.
class Grid : public HxListCtrlGrid
{
public:
    explicit Grid(wxWindow* parent) : HxListCtrlGrid(parent, wxID_ANY) {}
    using HxListCtrlGrid::m_ColumnsResizable;
};
} // namespace

TEST(HxListCtrl, ATipShowsTheWholeTextOfACellTooNarrowForIt)
{
    ListFixture fixture;
    HxListCtrl& list = *fixture.list;
    const std::string description = "A description much longer than its column is wide";
    list.SetItem(0, 1, description);
    for (int column : {0, 1})
    {
        SCOPED_TRACE(column);
        const std::string text = list.GetItemText(0, column).utf8_string();
        fixture.FitColumn(column, 0);
        // A new column width does not renew the tip of the cell the pointer is already in; leaving
        // first makes the next move work it out again.
        fixture.Leave();
        fixture.MoveTo(0, column);
        EXPECT_EQ("", list.GetTipText()) << "exactly as wide as the room";
        fixture.FitColumn(column, -1);
        fixture.Leave();
        fixture.MoveTo(0, column);
        EXPECT_EQ(text, list.GetTipText()) << "one pixel wider";
    }
    ScreenshotSettled(*fixture.frame, "list-with-tips");

    // Within the cell the tip stays, even when the text changes behind it; another cell updates it.
    list.SetItem(0, 1, "changed");
    const wxRect label = fixture.Label(0, 1);
    fixture.MoveTo(wxPoint(label.x + 2, label.y + 2));
    EXPECT_EQ(description, list.GetTipText());
    fixture.MoveTo(1, 1);
    EXPECT_EQ("", list.GetTipText()) << "\"Short\" fits";
    list.SetItem(0, 1, description);
    fixture.MoveTo(0, 1);
    EXPECT_EQ(description, list.GetTipText());
    // Three pixels above the bottom of the item area is well below the two rows, so this move hits
    // no item.
    fixture.MoveTo(wxPoint(5, list.GetItemArea()->GetClientSize().y - 3));
    EXPECT_EQ("", list.GetTipText()) << "off the items";
    fixture.MoveTo(0, 1);
    fixture.Leave();
    EXPECT_EQ("", list.GetTipText()) << "the pointer left";

    list.EnableToolTips(false);
    fixture.MoveTo(0, 1);
    EXPECT_EQ("", list.GetTipText());
    list.EnableToolTips(true);
    fixture.Leave();
    fixture.MoveTo(0, 1);
    EXPECT_EQ(description, list.GetTipText());

    // Of the 2000 characters 1020 are kept and three dots follow. The pointer was last in row 0,
    // so moving to row 1 works out a new tip without a `Leave`.
    list.SetItem(1, 1, std::string(2000, 'w'));
    fixture.MoveTo(1, 1);
    EXPECT_EQ(std::string(1020, 'w') + "...", list.GetTipText());

    // The setter returns the previous width: -1 while none has been set, then the 500 from the
    // line before.
    EXPECT_EQ(-1, list.SetMaxTipWidth(500));
    EXPECT_EQ(500, list.SetMaxTipWidth(300));
}

TEST(HxListCtrlGrid, ColumnsResizeOnlyWhileAllowed)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Grid", wxPoint(40, 40), wxSize(300, 160));
    auto* grid = new Grid(frame);
    grid->InsertColumn(0, "Map", wxLIST_FORMAT_LEFT, 100);
    frame->Show();
    Settle();
    // 1 is the value that allows a drag; 2 shows that merely being non-zero is not enough.
    for (int flag : {1, 0, 2})
    {
        grid->m_ColumnsResizable = flag;
        // A list event starts out allowed, so a refusal seen below was made by the grid while it
        // handled the event.
        wxListEvent drag(wxEVT_LIST_COL_BEGIN_DRAG, grid->GetId());
        drag.SetEventObject(grid);
        grid->ProcessWindowEvent(drag);
        EXPECT_EQ(flag == 1, drag.IsAllowed()) << flag;
    }
    frame->Destroy();
    Settle();
}

TEST(HxListCtrlGrid, TheGraphIconIsBlendedOverWhiteOrShownGrey)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Grid", wxPoint(40, 40), wxSize(300, 160));
    auto* grid = new Grid(frame);
    const wxRect cell(10, 4, 20, 17);
    // The square is 16 x 16 and starts at (12, 4): (20 - 16) / 2 = 2 to the right of the cell's
    // edge and (17 - 16) / 2 = 0 below its top. The icon's pixels are addressed from this corner.
    const wxRect square = HxListCtrlGrid::GetIconRect(cell);
    for (bool enabled : {true, false})
    {
        SCOPED_TRACE(enabled);
        wxBitmap target(40, 26, 24);
        {
            // The block ends the DC before the bitmap is converted, as a bitmap should not be read
            // while it is selected into a DC.
            wxMemoryDC dc(target);
            // Red is neither white nor grey, so it shows wherever the icon's drawing left the
            // target untouched.
            dc.SetBackground(*wxRED_BRUSH);
            dc.Clear();
            grid->DrawGraphIcon(dc, cell, enabled);
        }
        const wxImage image = target.ConvertToImage();
        auto rgb = [&image](int x, int y)
        { return (image.GetRed(x, y) << 16) | (image.GetGreen(x, y) << 8) | image.GetBlue(x, y); };
        // The cell covers x = 10 to 29. White is expected one pixel further on either side, at 9
        // and 30, while 8 must still be red.
        EXPECT_EQ(0xFFFFFF, rgb(cell.x - 1, cell.y)) << "the widening on the left";
        EXPECT_EQ(0xFFFFFF, rgb(cell.GetRight() + 1, cell.GetBottom())) << "and on the right";
        EXPECT_EQ(0xFF0000, rgb(cell.x - 2, cell.y)) << "nothing beyond";
        // The expected greys come from the library's own conversion, so this test checks that it
        // is applied to each pixel, not its formula.
        const unsigned char white = LandweaveMFCUISDK::MFCUtils::GreyValue(0xFF, 0xFF, 0xFF);
        EXPECT_EQ(enabled ? 0xFFFFFF : (white << 16 | white << 8 | white), rgb(square.x + 14, square.y + 1))
            << "a clear pixel of the icon: blended over white, or copied grey";
        const int axis = rgb(square.x + 1, square.y + 5);
        const unsigned char grey = LandweaveMFCUISDK::MFCUtils::GreyValue(0x40, 0x40, 0x40);
        EXPECT_EQ(enabled ? 0x404040 : (grey << 16 | grey << 8 | grey), axis);
        const int line = rgb(square.x + 13, square.y + 3);
        const unsigned char lineGrey = LandweaveMFCUISDK::MFCUtils::GreyValue(0x1F, 0x5F, 0xBF);
        EXPECT_EQ(enabled ? 0x1F5FBF : (lineGrey << 16 | lineGrey << 8 | lineGrey), line);
    }
    frame->Destroy();
    Settle();
}

} // namespace HxListCtrlGuiTests
