/*
 * Drives matrix grids in a real window, from the view that supplies the texts to the cells and
 * back through the in-place editor. A fixture holds the ports, the scripted message boxes and the
 * frame; each test creates a grid on its panel and hands it a view, which the grid then owns. Port
 * changes and step signals may show up in the cells only after events are pumped, so the tests
 * wait for them. Data cell (r, c) sits at grid cell (r + 1, c + 1), because row 0 and column 0
 * hold the headings.
 */
#include "LandweaveMFCUISDK/HxMatrixGridCtrl.h"

#include "HxDialogGuiSupport.h"
#include "HxTestViews.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

namespace HxMatrixGridGuiTests
{
using namespace ViewTest;
using LandweaveDialogTest::PumpUntil;
using LandweaveDialogTest::Settle;

namespace
{
/// A grid that fills its data cells with one cell kind, as a model user interface derives it.
template <class Kind> class TestGrid : public HxMatrixGridCtrlBase
{
public:
    TestGrid() = default;
    explicit TestGrid(HxMatrixParameterInterface* parameter) : HxMatrixGridCtrlBase(parameter) {}
    explicit TestGrid(HxMatrixOutputInterface* output) : HxMatrixGridCtrlBase(output) {}
    using HxMatrixGridCtrlBase::ValidateEdit;

    // Public so that a test can configure the cell kind, such as its options, before the first
    // fill.
    Kind kind;
    // Counts the fills; compare it with an earlier reading, since creating the grid may already
    // have filled it.
    int fills = 0;

protected:
    // Covers the data cells only and leaves row 0 and column 0 alone. The cell kind supplies the
    // attribute first and then writes the text, so one grid class serves for numbers, check boxes
    // and choices.
    void FillCells(int rows, int cols) override
    {
        ++fills;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
            {
                SetAttr(r + 1, c + 1, kind.CreateCell());
                kind.Fill(*this, r + 1, c + 1, ElementText(r, c));
            }
    }
};

using NumberGrid = TestGrid<HxNumberCell>;

struct GridFixture
{
    GridFixture() : frame(new wxFrame(nullptr, wxID_ANY, "Matrix", wxPoint(40, 40), wxSize(520, 300)))
    {
        panel = new wxPanel(frame);
        frame->Show();
    }
    // The frame goes first, in the body, and pending events are settled before the members are
    // destroyed. The grids and their views thus end while the ports and the deletion counter they
    // refer to still exist. A test that destroys the frame itself must set the pointer to null.
    ~GridFixture()
    {
        if (frame != nullptr)
            frame->Destroy();
        Settle();
    }
    // Texts of the message boxes recorded so far, in order.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes.boxes)
            texts.push_back(box.text);
        return texts;
    }
    // Includes the heading row, so the first entry is the column heading or the corner cell.
    static std::vector<std::string> Column(const wxGrid& grid, int col)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < grid.GetNumberRows(); ++row)
            texts.push_back(grid.GetCellValue(row, col).utf8_string());
        return texts;
    }
    /// Opens the in-place editor on (`row`, `col`) and answers the text it starts from.
    static std::string OpenEditor(wxGrid& grid, int row, int col)
    {
        grid.SetGridCursor(row, col);
        if (!grid.CanEnableCellControl())
            return "(no editor)";
        grid.EnableCellEditControl();
        if (!grid.IsCellEditControlShown())
            return "(no editor)";
        // GetCellEditor hands out a counted reference, which must be given back with DecRef; the
        // same holds for GetCellRenderer.
        wxGridCellEditor* editor = grid.GetCellEditor(row, col);
        auto* text = wxDynamicCast(editor->GetControl(), wxTextCtrl);
        editor->DecRef();
        return text != nullptr ? text->GetValue().utf8_string() : "(no text)";
    }
    // Needs the editor opened by OpenEditor before, as its text control does not exist until then.
    // It replaces the whole text but commits nothing; that happens when the test calls
    // DisableCellEditControl.
    static void Type(wxGrid& grid, int row, int col, const std::string& text)
    {
        wxGridCellEditor* editor = grid.GetCellEditor(row, col);
        wxDynamicCast(editor->GetControl(), wxTextCtrl)->SetValue(wxString::FromUTF8(text));
        editor->DecRef();
    }

    LandweaveTest::ScriptedMessageBoxes boxes;
    SdkTest::Block block{"Block"};
    ValuePort<Matrix> matrix{block, "Matrix", Matrix{{1.25, 2.5}, {3.125, 4.0}}};
    // One row of four texts that are easily confused: "1 " has a trailing blank, and "true" is not
    // "1".
    ValuePort<TextMatrix> texts{block, "Texts", TextMatrix{{"1", "1 ", "true", "0"}}};
    std::atomic<int> deletions{0};
    wxFrame* frame;
    wxPanel* panel;
};
} // namespace

TEST(HxMatrixGridCtrlBase, WithoutAViewItIsOneDisabledCornerCell)
{
    GridFixture fixture;
    auto* grid = new NumberGrid;
    grid->SetRowColHeading("Zone");
    ASSERT_TRUE(grid->Create(fixture.panel, wxID_ANY, wxPoint(5, 5), wxSize(400, 200)));
    EXPECT_EQ(1, grid->GetNumberRows());
    EXPECT_EQ(1, grid->GetNumberCols());
    EXPECT_FALSE(grid->IsEnabled());
    EXPECT_EQ("Zone", grid->GetCellValue(0, 0).utf8_string());
    EXPECT_TRUE(grid->IsReadOnly(0, 0));
    EXPECT_EQ(0, grid->GetRowLabelSize()) << "the toolkit's labels are hidden";
    EXPECT_TRUE(grid->HasFlag(wxWANTS_CHARS));

    // A view fills and enables it; taking it away cuts it down again.
    grid->SetParameterInterface(new MatrixView(fixture.matrix, &fixture.deletions));
    // Two matrix rows and the heading row.
    EXPECT_EQ(3, grid->GetNumberRows());
    EXPECT_TRUE(grid->IsEnabled());
    grid->SetParameterInterface(nullptr);
    EXPECT_EQ(1, grid->GetNumberRows());
    EXPECT_EQ(1, grid->GetNumberCols());
    EXPECT_FALSE(grid->IsEnabled());
    // Taking the view away deleted it, once.
    EXPECT_EQ(1, fixture.deletions.load());
}

TEST(HxMatrixGridCtrlBase, RowHeadingsFollowAGrowingMatrixOnly)
{
    GridFixture fixture;
    auto* grid = new NumberGrid(new MatrixView(fixture.matrix, &fixture.deletions));
    // Headings may be set before the window exists and may outnumber the rows: "south" stays out
    // of sight until a third data row appears.
    grid->SetRowHeadings({"north", "middle", "south"});
    grid->SetColumnHeadings({"min", "max"});
    ASSERT_TRUE(grid->Create(fixture.panel, wxID_ANY, wxPoint(5, 5), wxSize(400, 200)));
    EXPECT_EQ((std::vector<std::string>{"", "north", "middle"}), fixture.Column(*grid, 0));
    // Data cells show one decimal, so 3.125 reads "3.1".
    EXPECT_EQ((std::vector<std::string>{"min", "1.2", "3.1"}), fixture.Column(*grid, 1));

    // Five data rows make six grid rows. The three headings fill rows 1 to 3, and rows 4 and 5 get
    // blank heading cells that are read-only as well.
    fixture.matrix.Refresh(Matrix(5, std::vector<double>{0.0, 1.0}));
    EXPECT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 6; }));
    EXPECT_EQ((std::vector<std::string>{"", "north", "middle", "south", "", ""}), fixture.Column(*grid, 0));
    for (int row = 1; row < 6; ++row)
        EXPECT_TRUE(grid->IsReadOnly(row, 0)) << row;
    EXPECT_FALSE(grid->IsReadOnly(4, 1));

    // Keeping or cutting the size leaves the heading cells as they are; so does the same list again.
    grid->SetCellValue(1, 0, "kept");
    grid->SetRowHeadings({"north", "middle", "south"});
    fixture.matrix.Refresh(Matrix(5, std::vector<double>{2.0, 1.0}));
    Settle();
    EXPECT_EQ("2.0", grid->GetCellValue(1, 1).utf8_string());
    // The text "kept" is in no heading list, so finding it after the cut proves that the heading
    // cells were not written again.
    fixture.matrix.Refresh(Matrix(2, std::vector<double>{2.0, 1.0}));
    EXPECT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 3; }));
    EXPECT_EQ((std::vector<std::string>{"", "kept", "middle"}), fixture.Column(*grid, 0));
    // Another list rewrites them.
    grid->SetRowHeadings({"a"});
    // The list has one entry for two rows, so the second heading becomes blank.
    EXPECT_EQ((std::vector<std::string>{"", "a", ""}), fixture.Column(*grid, 0));
    LandweaveDialogTest::ScreenshotSettled(*fixture.frame, "matrix-grid");
}

TEST(HxMatrixGridCtrlBase, EditsGoThroughTheViewAndCopiesCarryEditingTexts)
{
    GridFixture fixture;
    auto* grid = new NumberGrid(new MatrixView(fixture.matrix, &fixture.deletions));
    grid->SetRowColHeading("Zone");
    grid->SetRowHeadings({"north", "south"});
    grid->SetColumnHeadings({"min", "max"});
    ASSERT_TRUE(grid->Create(fixture.panel, wxID_ANY, wxPoint(5, 5), wxSize(400, 200)));

    EXPECT_EQ("3.125", fixture.OpenEditor(*grid, 2, 1)) << "the editor starts from the editing text";
    fixture.Type(*grid, 2, 1, "abc");
    // Closing the editor commits its text. "abc" is refused with one message box, the port gets no
    // pending value, and the cell returns to its display text.
    grid->DisableCellEditControl();
    EXPECT_EQ((std::vector<std::string>{"Please enter a number."}), fixture.Texts());
    EXPECT_TRUE(PumpUntil([&] { return grid->GetCellValue(2, 1) == "3.1"; })) << "the display text again";
    EXPECT_FALSE(fixture.matrix.pending);

    fixture.OpenEditor(*grid, 2, 1);
    fixture.Type(*grid, 2, 1, "6.75");
    grid->DisableCellEditControl();
    // Grid cell (2, 1) is matrix element [1][0]. The port holds the exact 6.75 while the cell
    // shows it rounded to "6.8".
    EXPECT_EQ(6.75, fixture.matrix.Copy()[1][0]);
    EXPECT_TRUE(PumpUntil([&] { return grid->GetCellValue(2, 1) == "6.8"; }));

    // Heading cells never reach the view.
    EXPECT_EQ("(no editor)", fixture.OpenEditor(*grid, 0, 1));
    EXPECT_EQ("(no editor)", fixture.OpenEditor(*grid, 1, 0));
    // Called directly, because the editor cannot be opened on a heading cell; the check has to
    // refuse by itself.
    EXPECT_FALSE(grid->ValidateEdit(0, 1, "9"));
    EXPECT_FALSE(grid->ValidateEdit(2, 0, "9"));
    EXPECT_EQ((Matrix{{1.25, 2.5}, {6.75, 4.0}}), fixture.matrix.Copy());

    // A copy of a selection with headings: headings as they are, data with the editing texts.
    grid->SelectBlock(0, 0, 2, 1);
    EXPECT_EQ("Zone\tmin\nnorth\t1.25\nsouth\t6.75\n", grid->CopyTextFromGrid());
    EXPECT_EQ("1.2", grid->GetCellValue(1, 1).utf8_string()) << "the grid looks unchanged";
    EXPECT_EQ("6.8", grid->GetCellValue(2, 1).utf8_string());
    grid->ClearSelection();
    grid->SelectBlock(1, 1, 1, 1);
    // The last argument adds to the selection instead of replacing it. The two single cells span
    // the range (1, 1) to (2, 2), so the other two cells of that range are copied as empty fields
    // and the columns stay aligned.
    grid->SelectBlock(2, 2, 2, 2, true);
    EXPECT_EQ("1.25\t\n\t4\n", grid->CopyTextFromGrid())
        << "cells of the range that are not selected are empty";
    // Only the "abc" edit raised a box; the refused heading edits were silent.
    EXPECT_EQ(1u, fixture.boxes.boxes.size());
}

TEST(HxMatrixGridCtrlBase, AnOutputGridRefusesEveryEdit)
{
    GridFixture fixture;
    HxModelController controller;
    auto* grid = new NumberGrid(new NamedMatrixOutput("o", 2, 2, &controller, &fixture.deletions));
    ASSERT_TRUE(grid->Create(fixture.panel, wxID_ANY, wxPoint(5, 5), wxSize(400, 200)));
    // The output names its cells by data indices, so grid cell (2, 1) shows row 1, column 0.
    EXPECT_EQ("o:1,0", grid->GetCellValue(2, 1).utf8_string());
    // Row 0 is a heading, rows 1 and 2 are data; an output refuses them all alike.
    for (int row : {0, 1, 2})
        EXPECT_FALSE(grid->ValidateEdit(row, 1, "1")) << row;
    const int fills = grid->fills;
    controller.m_UIStepDone.emit(Year(2000), HxModelController::EStep);
    EXPECT_TRUE(PumpUntil([&] { return grid->fills == fills + 1; })) << "a step refills the grid";
    // The controller is declared after the fixture and is therefore destroyed before it.
    // Destroying the frame here ends the grid and its view while the controller still exists, and
    // the null pointer keeps the fixture from destroying the frame a second time.
    fixture.frame->Destroy();
    fixture.frame = nullptr;
    Settle();
    // Read after settling, since the queued deletion of the frame is what takes the grid and its
    // view along.
    EXPECT_EQ(1, fixture.deletions.load());
}

TEST(HxMatrixGridCellKinds, EachKindShowsAndEditsItsCells)
{
    GridFixture fixture;
    auto* numbers = new TestGrid<HxNumberCell>(new TextMatrixView(fixture.texts));
    ASSERT_TRUE(numbers->Create(fixture.panel, wxID_ANY, wxPoint(5, 5), wxSize(500, 80)));
    auto* checks = new TestGrid<HxCheckBoxCell>(new TextMatrixView(fixture.texts));
    ASSERT_TRUE(checks->Create(fixture.panel, wxID_ANY, wxPoint(5, 90), wxSize(500, 80)));
    auto* choices = new TestGrid<HxComboBoxCell>;
    // The options are set before the view arrives, so they are in place for the first fill.
    choices->kind.SetOptions({"1", "0", "true"});
    choices->SetParameterInterface(new TextMatrixView(fixture.texts));
    ASSERT_TRUE(choices->Create(fixture.panel, wxID_ANY, wxPoint(5, 180), wxSize(500, 80)));

    int horizontal = 0, vertical = 0;
    numbers->GetCellAlignment(1, 2, &horizontal, &vertical);
    EXPECT_EQ(wxALIGN_RIGHT, horizontal);
    // The number cell keeps the trailing blank, showing the text as the view gave it.
    EXPECT_EQ("1 ", numbers->GetCellValue(1, 2).utf8_string());

    // Only the exact text "1" counts as checked; "1 ", "true" and "0" do not.
    const struct
    {
        int col;
        bool checked;
    } cases[] = {{1, true}, {2, false}, {3, false}, {4, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.checked, checks->GetCellValue(1, c.col) == "1") << c.col;
    wxGridCellRenderer* renderer = checks->GetCellRenderer(1, 1);
    EXPECT_NE(nullptr, dynamic_cast<wxGridCellBoolRenderer*>(renderer));
    renderer->DecRef();

    // A click anywhere in a check-box cell toggles it through the view.
    wxGridEvent click(checks->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, checks, 1, 4);
    checks->ProcessWindowEvent(click);
    EXPECT_TRUE(PumpUntil([&] { return fixture.texts.Copy()[0][3] == "1"; }));
    EXPECT_TRUE(PumpUntil([&] { return checks->GetCellValue(1, 4) == "1"; }));

    wxGridCellEditor* editor = choices->GetCellEditor(1, 1);
    // The editor type shows that the cell kind offers a choice list here and not a plain text
    // field.
    EXPECT_NE(nullptr, dynamic_cast<wxGridCellChoiceEditor*>(editor));
    editor->DecRef();
    EXPECT_EQ("true", choices->GetCellValue(1, 3).utf8_string());
    LandweaveDialogTest::ScreenshotSettled(*fixture.frame, "matrix-cell-kinds");
}

} // namespace HxMatrixGridGuiTests
