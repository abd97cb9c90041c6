// The plug-in's grid control on the display: row headers, column headers, five decimals, the
// clipboard keys and the radio cells.

#include "GridHeaderChecks.h"
#include "HxBCGPGridCtrl.h"
#include "HxBCGPGridItems.h"

#include "../LandweaveMFCUISDK/HxDialogGuiSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace HxBCGPGridGuiTests
{

using Parcelia::HxBCGPGridCtrl;
using Parcelia::HxGridValue;

using LandweaveDialogTest::Settle;

namespace
{

/// A frame with a page holding a grid of three real columns, as the pages fill theirs; the page
/// counts the grid's change notices and the commands it receives.
struct GridPage
{
    GridPage()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Grid", wxPoint(0, 0), wxSize(520, 260));
        page = new wxPanel(frame);
        grid = new HxBCGPGridCtrl(page);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 1, wxEXPAND);
        page->SetSizer(sizer);
        grid->AppendCols(3);
        grid->AppendRows(4);
        const char* headers[] = {"Forest", "Grassland mosaic", "", "A land system with a very long name"};
        for (int row = 0; row < 4; ++row)
        {
            if (headers[row][0] != '\0')
                grid->SetRowHeaderText(row, headers[row]);
            for (int col = 0; col < 3; ++col)
                grid->SetItemValue(row, col, 0.1 * (row * 3 + col + 1));
        }
        grid->SetColLabelValue(0, "Crops");
        grid->SetColLabelValue(1, "Livestock");
        grid->SetColLabelValue(2, "Timber");
        grid->SetRowLabelSize(120);
        grid->Bind(wxEVT_GRID_CELL_CHANGED,
                   [this](wxGridEvent& event) { changed.emplace_back(event.GetRow(), event.GetCol()); });
        page->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { commands.push_back(event.GetId()); });
        frame->Show();
        frame->Layout();
        Settle();
    }
    ~GridPage()
    {
        frame->Destroy();
        Settle();
    }

    void Key(int code)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_controlDown = true;
        event.SetEventObject(grid);
        grid->GetEventHandler()->ProcessEvent(event);
    }

    void Click(int row, int col)
    {
        wxGridEvent event(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, row, col);
        grid->GetEventHandler()->ProcessEvent(event);
    }

    double Real(int row, int col) const { return std::get<double>(grid->GetItemValue(row, col)); }

    wxFrame* frame;
    wxPanel* page;
    HxBCGPGridCtrl* grid;
    std::vector<std::pair<int, int>> changed;
    std::vector<int> commands;
};

void SetClipboardText(const std::string& text)
{
    wxClipboardLocker locker;
    ASSERT_FALSE(!locker);
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
}

std::string GetClipboardText()
{
    wxClipboardLocker locker;
    wxTextDataObject data;
    if (!locker || !wxTheClipboard->GetData(data))
        return "<none>";
    return data.GetText().utf8_string();
}

} // namespace

TEST(HxBCGPGridGui, RowsShowTheirHeaderTextsAndRealsWithFiveDecimals)
{
    GridPage page;
    EXPECT_EQ("0.10000", page.grid->GetCellValue(0, 0));
    EXPECT_EQ("1.20000", page.grid->GetCellValue(3, 2));
    wxGridCellRenderer* renderer = page.grid->GetCellRenderer(0, 0);
    EXPECT_NE(nullptr, dynamic_cast<Parcelia::HxGridDoubleRenderer*>(renderer));
    renderer->DecRef();

    EXPECT_EQ("Forest", page.grid->GetRowLabelValue(0));
    EXPECT_EQ("", page.grid->GetRowLabelValue(2)); // no header text: empty, not "3"
    EXPECT_EQ("", page.grid->GetTable()->GetRowLabelValue(7));
    // Header texts move with their rows.
    page.grid->InsertRows(0, 1);
    EXPECT_EQ("", page.grid->GetRowLabelValue(0));
    EXPECT_EQ("Forest", page.grid->GetRowLabelValue(1));
    page.grid->DeleteRows(0, 1);
    EXPECT_EQ("Forest", page.grid->GetRowLabelValue(0));

    const int height = page.grid->GetCharHeight() + 4;
    EXPECT_EQ(height, page.grid->GetTextRowHeight(2));
    EXPECT_EQ(height, page.grid->GetDefaultRowHeight());
    EXPECT_EQ(height, page.grid->GetRowSize(0));
    EXPECT_EQ(height, page.grid->GetColLabelSize());
    // The columns share the width beside the row headers.
    int columns = 0;
    for (int col = 0; col < 3; ++col)
        columns += page.grid->GetColSize(col);
    EXPECT_EQ(page.grid->GetClientSize().x - page.grid->GetRowLabelSize(), columns);
    LandweaveDialogTest::ScreenshotSettled(*page.frame, "parcelia-grid");
}

// A header too long for its column's share is given its line where the others can spare it, and is
// broken onto more lines, in a taller header row, where they cannot; widened again, the grid shows the
// columns as before, its header row one line high.
TEST(HxBCGPGridGui, ColumnHeadersBreakOntoLinesWhereTheGridIsNarrowAndTheColumnsKeepTheirShares)
{
    GridPage page;
    page.grid->SetColLabelValue(1, "Livestock units per hectare");
    page.grid->SetColSize(0, 100);
    page.grid->SetColSize(1, 100);
    page.grid->SetColSize(2, 200);
    page.grid->FitColumnsToWidth();
    const auto sizes = [&page]
    {
        std::vector<int> widths;
        for (int col = 0; col < page.grid->GetNumberCols(); ++col)
            widths.push_back(page.grid->GetColSize(col));
        return widths;
    };
    const std::vector<int> wide = sizes();
    EXPECT_EQ(ParceliaUITest::ExpectWholeColumnHeaders(*page.grid, "wide"), 1u);
    EXPECT_EQ(page.grid->GetColLabelSize(), page.grid->GetDefaultRowHeight());
    EXPECT_GT(wide[1], wide[0]);
    EXPECT_NEAR(wide[2], 2 * wide[0], 1) << "the others share the rest 1 : 2";

    for (const int width : {300, 200})
    {
        page.frame->SetSize(width, 260);
        Settle();
        const std::string where = std::to_string(width) + " wide";
        EXPECT_GE(ParceliaUITest::ExpectWholeColumnHeaders(*page.grid, where), 2u) << where;
        EXPECT_GT(page.grid->GetColLabelSize(), page.grid->GetDefaultRowHeight()) << where;
    }
    page.frame->SetSize(520, 260);
    Settle();
    EXPECT_EQ(sizes(), wide);
    EXPECT_EQ(page.grid->GetColLabelSize(), page.grid->GetDefaultRowHeight());
}

// The user drags a column's right border far to the left: the column stops at its header's widest
// word, and the header shows its text whole, broken onto lines in a taller header row.
TEST(HxBCGPGridGui, AColumnDraggedNarrowStopsAtItsHeadersWidestWord)
{
    GridPage page;
    page.grid->SetColLabelValue(1, "Livestock units per hectare");
    page.grid->FitColumnsToWidth();
    Settle();
    const wxFont font = page.grid->GetLabelFont();
    int word = 0;
    for (const char* text : {"Livestock", "units", "per", "hectare"})
    {
        int width = 0;
        int height = 0;
        page.grid->GetTextExtent(text, &width, &height, nullptr, nullptr, &font);
        word = std::max(word, width);
    }

    wxWindow* header = page.grid->GetGridColLabelWindow();
    const wxRect column = page.grid->CellToRect(0, 1);
    const int left = page.grid->CalcScrolledPosition(column.GetTopLeft()).x;
    const int border = left + page.grid->GetColSize(1) - 1;
    const int middle = page.grid->GetColLabelSize() / 2;
    const auto send = [header](wxEventType type, int x, int y, bool down)
    {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.SetLeftDown(down);
        event.SetEventObject(header);
        header->GetEventHandler()->ProcessEvent(event);
        Settle();
    };
    send(wxEVT_MOTION, border, middle, false);
    send(wxEVT_LEFT_DOWN, border, middle, true);
    for (int x = border - 10; x >= left + 5; x -= 10)
        send(wxEVT_MOTION, x, middle, true);
    send(wxEVT_LEFT_UP, left + 5, middle, false);

    EXPECT_LT(page.grid->GetColSize(1), page.grid->GetColSize(2)) << "the drag took";
    EXPECT_GE(page.grid->GetColSize(1), word + 4);
    EXPECT_GE(ParceliaUITest::ExpectWholeColumnHeaders(*page.grid, "dragged"), 2u);
}

TEST(HxBCGPGridGui, ClipboardKeysCopyCutPasteAndSelectAll)
{
    GridPage page;
    page.grid->SetReadOnly(1, 1);
    page.grid->SetColSize(2, 0);
    page.grid->SetGridCursor(0, 0);

    SetClipboardText("1,2,9\n3\t4");
    page.Key('V');
    EXPECT_EQ(1.0, page.Real(0, 0));
    EXPECT_EQ(2.0, page.Real(0, 1));
    EXPECT_EQ("0.30000", page.grid->GetCellValue(0, 2)); // hidden: the third field has no column left
    EXPECT_EQ(3.0, page.Real(1, 0));
    EXPECT_NEAR(0.5, page.Real(1, 1), 1e-12); // read-only
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}}), page.changed);

    // A block selection: its top-left cell is where a paste starts and what a copy takes.
    page.grid->SetColSize(2, 80);
    page.grid->SelectBlock(2, 1, 3, 2);
    page.Key(WXK_INSERT);
    EXPECT_EQ("0.80000\t0.90000\n1.10000\t1.20000", GetClipboardText());
    page.grid->SelectBlock(0, 1, 0, 2);
    page.Key('C');
    EXPECT_EQ("2.00000\t0.30000", GetClipboardText());
    page.grid->SelectBlock(2, 0, 2, 0);
    page.Key('V');
    EXPECT_EQ(2.0, page.Real(2, 0));
    EXPECT_EQ("0.30000", page.grid->GetCellValue(2, 1));

    // Cut: copied, then emptied where the cells may be edited.
    page.changed.clear();
    page.grid->SelectBlock(1, 0, 1, 1);
    page.Key('X');
    EXPECT_EQ("3.00000\t0.50000", GetClipboardText());
    EXPECT_EQ(0.0, page.Real(1, 0));
    EXPECT_NEAR(0.5, page.Real(1, 1), 1e-12);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 0}}), page.changed);

    page.grid->ClearSelection();
    page.Key('A');
    EXPECT_TRUE(page.grid->IsInSelection(0, 0));
    EXPECT_TRUE(page.grid->IsInSelection(3, 2));

    // A grid that cannot be edited takes no paste.
    page.grid->EnableEditing(false);
    SetClipboardText("7");
    page.grid->SelectBlock(3, 0, 3, 0);
    page.Key('V');
    EXPECT_NEAR(1.0, page.Real(3, 0), 1e-12);
    // Keys without Ctrl go to the grid.
    page.changed.clear();
    wxKeyEvent plain(wxEVT_KEY_DOWN);
    plain.m_keyCode = 'V';
    page.grid->GetEventHandler()->ProcessEvent(plain);
    EXPECT_TRUE(page.changed.empty());
}

TEST(HxBCGPGridGui, ARadioCellChoosesItselfInItsGroupAndSendsItsCommandToThePage)
{
    GridPage page;
    page.grid->InsertCols(0, 1);
    Parcelia::HxGridRadioGroup group;
    for (int row = 0; row < 4; ++row)
    {
        group.Add(row, 0);
        auto* item = Parcelia::HxBCGPGridRadioItem::Attach(*page.grid, row, 0, row == 1, &group);
        EXPECT_EQ(1234, item->m_CommandId);
    }
    EXPECT_EQ(std::make_pair(1, 0), group.GetChosen(*page.grid));
    LandweaveDialogTest::ScreenshotSettled(*page.frame, "parcelia-grid-radio");

    page.Click(3, 0);
    EXPECT_EQ(std::make_pair(3, 0), group.GetChosen(*page.grid));
    EXPECT_EQ(HxGridValue(false), page.grid->GetItemValue(1, 0));
    EXPECT_EQ(std::vector<int>{1234}, page.commands);
    EXPECT_TRUE(page.changed.empty());
    // Space on the current cell chooses it as a click does.
    page.grid->SetGridCursor(0, 0);
    wxKeyEvent space(wxEVT_KEY_DOWN);
    space.m_keyCode = WXK_SPACE;
    space.SetEventObject(page.grid);
    page.grid->GetEventHandler()->ProcessEvent(space);
    EXPECT_EQ(std::make_pair(0, 0), group.GetChosen(*page.grid));
    EXPECT_EQ((std::vector<int>{1234, 1234}), page.commands);

    // A click on an ordinary cell is no command; a paste or a cut leaves the radio cells alone.
    page.Click(0, 1);
    EXPECT_EQ(2u, page.commands.size());
    SetClipboardText("0,5");
    page.grid->SelectBlock(0, 0, 0, 0);
    page.Key('V');
    EXPECT_EQ(HxGridValue(true), page.grid->GetItemValue(0, 0));
    EXPECT_EQ(5.0, page.Real(0, 1));
    page.grid->SelectBlock(0, 0, 3, 0);
    page.Key('X');
    EXPECT_EQ(std::make_pair(0, 0), group.GetChosen(*page.grid));
    LandweaveDialogTest::ScreenshotSettled(*page.frame, "parcelia-grid-radio-chosen");
}

} // namespace HxBCGPGridGuiTests
