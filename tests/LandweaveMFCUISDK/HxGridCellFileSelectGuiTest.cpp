/*
 * Drives file-select cells in a real grid and checks when a click opens the file prompt, what the
 * prompt is given and what ends up in the cell. GridFixture builds and shows the grid;
 * ScriptedMessageBoxes supplies the answer that a user would give and records each prompt in
 * filePrompts. An answer is therefore scripted before the click that uses it, and the recorded
 * prompt is read afterwards. Most checks call the cell's OnClick directly, while the last test
 * goes through the grid's own click event.
 */
#include "LandweaveMFCUISDK/HxGridCellFileSelect.h"

#include "HxDialogGuiSupport.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

namespace HxGridCellFileSelectGuiTests
{
using LandweaveDialogTest::Screenshot;
using LandweaveDialogTest::Settle;
using LandweaveTest::ScriptedMessageBoxes;
namespace UI = LandweaveLib::UI;

namespace
{
/// A grid of file cells: column 0 wide, column 1 narrower than a row is high.
struct GridFixture
{
    GridFixture() : frame(new wxFrame(nullptr, wxID_ANY, "Files", wxPoint(60, 60), wxSize(460, 200)))
    {
        grid = new wxGrid(frame, wxID_ANY);
        grid->CreateGrid(3, 2);
        // The second argument also resizes rows that already exist. Without it the three rows made
        // by CreateGrid would keep their former height, and column 1 might no longer be narrower
        // than a row is high.
        grid->SetDefaultRowSize(22, true);
        grid->SetColSize(0, 300);
        grid->SetColSize(1, 18);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 2; ++col)
                cells[row][col] = CGridCellFileSelect::Attach(*grid, row, col);
        frame->Show();
        Settle();
    }
    // Destroying a top-level window is deferred in wxWidgets, so events are pumped afterwards to
    // let the frame and its child grid really go before the next test starts.
    ~GridFixture()
    {
        frame->Destroy();
        Settle();
    }
    /// A click on the middle of the button place of cell (`row`, `col`), as the grid reports it.
    bool ClickButton(int row, int col)
    {
        // OnClick takes coordinates relative to the cell, so only the width and height of the
        // stored rectangle matter. The button is a square at the right end: a 100 x 20 cell would
        // be clicked at (90, 10). In the narrow column the same formula still gives a point, which
        // lets a test click where no button is shown.
        const HxPixelRect& rect = cells[row][col]->GetCellRect();
        const int height = rect.bottom - rect.top;
        const int width = rect.right - rect.left;
        return cells[row][col]->OnClick(*grid, row, col, width - height / 2, height / 2);
    }
    std::string Text(int row, int col) const { return grid->GetCellValue(row, col).utf8_string(); }

    wxFrame* frame;
    wxGrid* grid;
    // The pointers returned by Attach, indexed by row and column. The fixture does not delete
    // them, and they are used only while the grid exists.
    CGridCellFileSelect* cells[3][2];
};
} // namespace

TEST(CGridCellFileSelect, AnEmptyCellShowsADashAndPromptsWithAnEmptyName)
{
    GridFixture fixture;
    CGridCellFileSelect::SetText(*fixture.grid, 0, 0, "");
    CGridCellFileSelect::SetText(*fixture.grid, 1, 0, "/data/maps/land use.asc");
    fixture.grid->ForceRefresh();
    Settle();
    Screenshot(*fixture.frame, "file-select-cells");
    EXPECT_EQ("-", fixture.Text(0, 0));
    // The lookup returns the very object that Attach gave, so changes made through the fixture's
    // pointers reach the cell in the grid.
    EXPECT_EQ(CGridCellFileSelect::Get(*fixture.grid, 0, 0), fixture.cells[0][0]);

    ScriptedMessageBoxes boxes;
    boxes.ChooseFile("/data/maps/new.asc");
    ASSERT_TRUE(fixture.ClickButton(0, 0));
    ASSERT_EQ(1u, boxes.filePrompts.size());
    const UI::HxFilePrompt& prompt = boxes.filePrompts[0];
    // The dash is only for display: the prompt must get an empty name and not "-".
    EXPECT_EQ("", prompt.initialName);
    EXPECT_TRUE(prompt.open);
    EXPECT_EQ(CGridCellFileSelect::DefaultFlags, prompt.flags);
    // The line above ties the prompt to the constant; this one pins the constant's value, so a
    // changed default is noticed.
    EXPECT_EQ(UI::OFN_ENABLESIZING | UI::OFN_FILEMUSTEXIST, prompt.flags);
    EXPECT_EQ("/data/maps/new.asc", fixture.Text(0, 0)) << "OK stores the full path";
    EXPECT_FALSE(fixture.cells[0][0]->IsButtonPressed());

    // Cancel changes nothing; the cell's own name is where the prompt starts.
    boxes.CancelFile();
    // A cancelled prompt still returns true, because the result tells that the click was on the
    // button and not that a file was chosen.
    ASSERT_TRUE(fixture.ClickButton(1, 0));
    EXPECT_EQ("/data/maps/land use.asc", boxes.filePrompts[1].initialName);
    EXPECT_EQ("/data/maps/land use.asc", fixture.Text(1, 0));
}

TEST(CGridCellFileSelect, NoButtonAndNoPromptWhereTheCellIsProtected)
{
    GridFixture fixture;
    ScriptedMessageBoxes boxes;
    const std::string before = fixture.Text(2, 0);

    // A click in the text area of a cell with a button.
    EXPECT_FALSE(fixture.cells[2][0]->OnClick(*fixture.grid, 2, 0, 20, 5));
    // The narrow cell has no button, though a click lies where it would be.
    EXPECT_FALSE(fixture.ClickButton(2, 1));
    // A read-only cell, then any cell of a grid that is not editable.
    fixture.grid->SetReadOnly(2, 0);
    EXPECT_FALSE(fixture.ClickButton(2, 0));
    // Cell protection is lifted first, so that the next refusal can come only from the grid's own
    // editing switch.
    fixture.grid->SetReadOnly(2, 0, false);
    fixture.grid->EnableEditing(false);
    EXPECT_FALSE(fixture.ClickButton(2, 0));
    EXPECT_TRUE(boxes.filePrompts.empty());
    EXPECT_EQ(before, fixture.Text(2, 0));

    fixture.grid->EnableEditing(true);
    // The same click works once both protections are gone, which shows that the refusals above
    // came from them and not from a misplaced click. No answer is scripted here, so the cell's
    // text is not checked.
    EXPECT_TRUE(fixture.ClickButton(2, 0)) << "editable again";
}

TEST(CGridCellFileSelect, TheSettersReachThePrompt)
{
    GridFixture fixture;
    CGridCellFileSelect& cell = *fixture.cells[1][0];
    cell.SetTitle("Save the table");
    cell.SetOpenDialog(false);
    cell.SetDefaultExtension("csv");
    cell.SetFlags(UI::OFN_OVERWRITEPROMPT);
    cell.SetFilter("Tables (*.csv)|*.csv||");
    cell.SetStartFolder("/data/out");
    // A bare name, so that the start folder has something to be put in front of.
    CGridCellFileSelect::SetText(*fixture.grid, 1, 0, "table.csv");

    ScriptedMessageBoxes boxes;
    boxes.ChooseFile("/data/out/table.csv");
    ASSERT_TRUE(fixture.ClickButton(1, 0));
    ASSERT_EQ(1u, boxes.filePrompts.size());
    const UI::HxFilePrompt& prompt = boxes.filePrompts[0];
    EXPECT_EQ("Save the table", prompt.title);
    EXPECT_FALSE(prompt.open);
    EXPECT_EQ("csv", prompt.defaultExtension);
    EXPECT_EQ(UI::OFN_OVERWRITEPROMPT, prompt.flags);
    EXPECT_EQ("Tables (*.csv)|*.csv||", prompt.filter);
    EXPECT_EQ("/data/out/table.csv", prompt.initialName) << "the start folder holds the name";

    // Reset brings the first values back.
    cell.Reset();
    boxes.CancelFile();
    ASSERT_TRUE(fixture.ClickButton(1, 0));
    EXPECT_TRUE(boxes.filePrompts[1].open);
    EXPECT_EQ("", boxes.filePrompts[1].title);
    EXPECT_EQ(CGridCellFileSelect::DefaultFlags, boxes.filePrompts[1].flags);
}

TEST(CGridCellFileSelect, TheGridPassesAClickOnTheButtonToTheCell)
{
    GridFixture fixture;
    ScriptedMessageBoxes boxes;
    boxes.ChooseFile("/data/picked.asc");
    const wxRect rect = fixture.grid->CellToRect(1, 0);
    // CellToRect gives unscrolled grid coordinates, while a mouse event carries window
    // coordinates, hence the conversion.
    const wxPoint device = fixture.grid->CalcScrolledPosition(
        wxPoint(rect.GetRight() - rect.height / 2, rect.y + rect.height / 2));
    wxGridEvent click(fixture.grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, fixture.grid, 1, 0, device.x,
                      device.y);
    // The handlers run before this call returns, so the prompt and the new text can be checked at
    // once.
    fixture.grid->ProcessWindowEvent(click);
    EXPECT_EQ(1u, boxes.filePrompts.size());
    EXPECT_EQ("/data/picked.asc", fixture.Text(1, 0));
}

} // namespace HxGridCellFileSelectGuiTests
