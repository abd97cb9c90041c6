/*
 * Drives the time line grids in a real wxWidgets frame and checks both the cells shown and the
 * values that reach the ports. An edit goes from the cell editor through the grid to a view's
 * SetText and on into a ValuePort. The port's change then refills the cells, which the tests wait
 * for with PumpUntil. Message boxes and file prompts are scripted, so an answer has to be queued
 * before the call that asks for it. A shared deletion counter shows when the grids delete the
 * views handed to them.
 */
#include "LandweaveMFCUISDK/HxTimeLineGridCtrl.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxBrowsePresenter.h"
#include "LandweaveMFCUISDK/HxTimeDialogs.h"

#include "HxDialogGuiSupport.h"
#include "HxTestViews.h"
#include "HxTimesHost.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

namespace HxTimeLineGridGuiTests
{
using namespace ViewTest;
using LandweaveDialogTest::PumpUntil;
using LandweaveDialogTest::Settle;
using LandweaveMFCUISDK::Controls::HxFileBrowsePresenter;
using LandweaveMFCUISDK::Controls::HxTimeLineMapGridCtrl;
namespace UI = LandweaveLib::UI;

namespace
{
// Frame, panel, ports and scripted answers shared by the grid tests. The views keep references to
// the ports and a pointer to the counter, so the windows that hold the views have to go before
// these members do.
struct LinesFixture
{
    LinesFixture() : frame(new wxFrame(nullptr, wxID_ANY, "Time lines", wxPoint(40, 40), wxSize(560, 260)))
    {
        panel = new wxPanel(frame);
        frame->Show();
    }
    ~LinesFixture()
    {
        // A derived fixture may have destroyed the frame already and set the pointer to null.
        if (frame != nullptr)
            frame->Destroy();
        // wxWidgets puts off deleting a destroyed frame until the event loop is idle. Settling
        // here lets that happen while the ports and the counter still exist, because members are
        // destroyed only after this body.
        Settle();
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes.boxes)
            texts.push_back(box.text);
        return texts;
    }
    // The displayed texts of one row, from the name column on. Row 0 is the header with the
    // moments.
    static std::vector<std::string> Row(const wxGrid& grid, int row)
    {
        std::vector<std::string> texts;
        for (int col = 0; col < grid.GetNumberCols(); ++col)
            texts.push_back(grid.GetCellValue(row, col).utf8_string());
        return texts;
    }
    static std::vector<std::string> Column(const wxGrid& grid, int col)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < grid.GetNumberRows(); ++row)
            texts.push_back(grid.GetCellValue(row, col).utf8_string());
        return texts;
    }
    /// A grid over the lines alpha {2000: 1, 2010: 2} and beta {2000: 10, 2005: 20}.
    HxTimeLineGridCtrl* MakeGrid()
    {
        // The panel owns the grid as its child window, so no test deletes it. The lines are added
        // as beta, then alpha, to show that the rows come out in name order. ResetMoments then
        // takes the columns from the entries of the lines, here 2000, 2005 and 2010.
        auto* grid = new HxTimeLineGridCtrl;
        EXPECT_TRUE(grid->Create(panel, wxID_ANY, wxPoint(5, 5), wxSize(540, 200)));
        grid->AddTimeLine("beta", new TimeLineView(beta, &deletions), true);
        grid->AddTimeLine("alpha", new TimeLineView(alpha, &deletions), true);
        grid->ResetMoments();
        return grid;
    }
    // Hands a click event straight to the grid's handlers, so its effect is there on return and
    // the real mouse position plays no part.
    static void Click(wxGrid& grid, int row, int col)
    {
        wxGridEvent event(grid.GetId(), wxEVT_GRID_CELL_LEFT_CLICK, &grid, row, col);
        grid.ProcessWindowEvent(event);
    }
    // Moves the cursor to the cell, starts editing and returns the text the editor offers, or a
    // text in brackets if the cell can't be edited or its editor is not a text control. The editor
    // stays open for Type.
    static std::string OpenEditor(wxGrid& grid, int row, int col)
    {
        grid.SetGridCursor(row, col);
        if (!grid.CanEnableCellControl())
            return "(no editor)";
        grid.EnableCellEditControl();
        wxGridCellEditor* editor = grid.GetCellEditor(row, col);
        auto* text = wxDynamicCast(editor->GetControl(), wxTextCtrl);
        // GetCellEditor hands out a counted reference, which has to be given back.
        editor->DecRef();
        return text != nullptr ? text->GetValue().utf8_string() : "(no text)";
    }
    // Replaces the text in an editor that OpenEditor has opened before; without that there is no
    // control to write to. The new text reaches the line only when the test calls
    // DisableCellEditControl.
    static void Type(wxGrid& grid, int row, int col, const std::string& text)
    {
        wxGridCellEditor* editor = grid.GetCellEditor(row, col);
        wxDynamicCast(editor->GetControl(), wxTextCtrl)->SetValue(wxString::FromUTF8(text));
        editor->DecRef();
    }

    LandweaveTest::ScriptedMessageBoxes boxes;
    // Declared before the ports because their initialisers use it.
    SdkTest::Block block{"Block"};
    ValuePort<Line> alpha{block, "Alpha", Line{{Year(2000), 1.0}, {Year(2010), 2.0}}};
    ValuePort<Line> beta{block, "Beta", Line{{Year(2000), 10.0}, {Year(2005), 20.0}}};
    std::atomic<int> deletions{0};
    wxFrame* frame;
    wxPanel* panel;
};

// The header row of the grid from MakeGrid: an empty corner above the names, then the moments of
// both lines merged and sorted, with the shared year 2000 listed once.
const std::vector<std::string> Moments{"", "2000-Jan-01", "2005-Jan-01", "2010-Jan-01"};
} // namespace

TEST(HxTimeLineGridCtrl, ShowsOwnAndInterpolatedValuesAndLocksEarlyMoments)
{
    LinesFixture fixture;
    auto* grid = fixture.MakeGrid();
    EXPECT_EQ(Moments, fixture.Row(*grid, 0));
    // Alpha has no entry for 2005 and beta none for 2010, so these cells stay blank until
    // interpolated values are switched on.
    EXPECT_EQ((std::vector<std::string>{"alpha", "1.00", "", "2.00"}), fixture.Row(*grid, 1));
    EXPECT_EQ((std::vector<std::string>{"beta", "10.00", "20.00", ""}), fixture.Row(*grid, 2));
    EXPECT_TRUE(grid->IsEnabled());

    grid->SetShowInterpolated(true);
    // From 2000 to 2005 are 1827 of the 3653 days up to 2010, so alpha is 1 + 1827 / 3653, about
    // 1.5001, and shows as 1.50. Beta ends in 2005 and holds its last value, 20.
    EXPECT_EQ((std::vector<std::string>{"alpha", "1.00", "1.50", "2.00"}), fixture.Row(*grid, 1));
    EXPECT_EQ((std::vector<std::string>{"beta", "10.00", "20.00", "20.00"}), fixture.Row(*grid, 2));
    const wxColour yellow(255, 255, 64);
    // The yellow background marks only the cells whose value is not an entry of the line itself.
    EXPECT_EQ(yellow, grid->GetCellBackgroundColour(1, 2));
    EXPECT_EQ(yellow, grid->GetCellBackgroundColour(2, 3));
    EXPECT_NE(yellow, grid->GetCellBackgroundColour(1, 1));
    EXPECT_NE(yellow, grid->GetCellBackgroundColour(2, 2));

    // The given moment is locked together with the earlier ones: the columns of 2000 and 2005
    // become read-only, and 2010 stays open.
    grid->SetReadOnlyTime(true, Year(2005));
    const wxColour grey(192, 192, 192);
    for (int row : {1, 2})
    {
        EXPECT_TRUE(grid->IsReadOnly(row, 1));
        EXPECT_TRUE(grid->IsReadOnly(row, 2));
        EXPECT_FALSE(grid->IsReadOnly(row, 3));
        EXPECT_EQ(grey, grid->GetCellTextColour(row, 2));
        EXPECT_NE(grey, grid->GetCellTextColour(row, 3));
    }
    LandweaveDialogTest::ScreenshotSettled(*fixture.frame, "time-line-grid");
    grid->SetReadOnlyTime(false, Year(2005));
    EXPECT_FALSE(grid->IsReadOnly(1, 1));

    // Taking the lines out disables it; the lines come back to the caller once.
    HxSingleValueTimeLineInterface* alpha = grid->RemoveTimeLine("alpha");
    // Removing a line hands its ownership back, so the test deletes it. A second removal under the
    // same name finds nothing and returns null.
    ASSERT_NE(nullptr, alpha);
    EXPECT_TRUE(alpha->m_ChangedCallback.empty()) << "the line no longer refreshes the grid";
    EXPECT_EQ(nullptr, grid->RemoveTimeLine("alpha"));
    // The header and beta are left.
    EXPECT_EQ(2, grid->GetNumberRows());
    delete alpha;
    delete grid->RemoveTimeLine("beta");
    EXPECT_FALSE(grid->IsEnabled());
    EXPECT_EQ(2, fixture.deletions.load());
}

TEST(HxTimeLineGridCtrl, KeepsAUsersSortingUntilANewLayout)
{
    LinesFixture fixture;
    auto* grid = fixture.MakeGrid();
    // Column 1 holds 1.00 for alpha and 10.00 for beta. Ascending order is therefore the same as
    // name order, and only the second click visibly moves the rows.
    fixture.Click(*grid, 0, 1);
    EXPECT_EQ((std::vector<std::string>{"", "alpha", "beta"}), fixture.Column(*grid, 0)) << "ascending first";
    fixture.Click(*grid, 0, 1);
    EXPECT_EQ((std::vector<std::string>{"", "beta", "alpha"}), fixture.Column(*grid, 0)) << "then descending";

    // A change of a line refills the rows in the sorted order.
    {
        // The model value is changed under the mutex, and the scope ends before the refresh, in
        // the same order as in ValuePort::Refresh. A std::mutex must not be locked again by the
        // thread that holds it.
        std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
        fixture.alpha.model[Year(2005)] = 4.0;
    }
    fixture.alpha.RefreshCachedValue();
    // Alpha is in row 2 because of the descending order, and column 2 is 2005.
    EXPECT_TRUE(PumpUntil([&] { return grid->GetCellValue(2, 2) == "4.00"; }));
    grid->OnUpdate();
    EXPECT_EQ((std::vector<std::string>{"", "beta", "alpha"}), fixture.Column(*grid, 0));
    // Gamma is a second view of alpha's port. Added with false, it goes below the existing rows
    // and leaves the sorting alone, whereas true for delta below lays out everything anew.
    grid->AddTimeLine("gamma", new TimeLineView(fixture.alpha, &fixture.deletions), false);
    EXPECT_EQ((std::vector<std::string>{"", "beta", "alpha", "gamma"}), fixture.Column(*grid, 0));

    grid->AddTimeLine("delta", new TimeLineView(fixture.beta, &fixture.deletions), true);
    EXPECT_EQ((std::vector<std::string>{"", "alpha", "beta", "delta", "gamma"}), fixture.Column(*grid, 0))
        << "a new layout is in name order";
}

TEST(HxTimeLineGridCtrl, DroppingMomentsAsksOnceAndNoKeepsEverything)
{
    LinesFixture fixture;
    auto* grid = fixture.MakeGrid();
    fixture.boxes.Answer(UI::IDNO);
    // Keeping only 2000 would drop beta's entry for 2005 and alpha's for 2010. Both moments appear
    // in a single question, and the answer No leaves grid and lines as they were.
    grid->SetMoments({Year(2000)});
    ASSERT_EQ(1u, fixture.boxes.boxes.size());
    EXPECT_EQ("Are you sure you want to remove all values for the following times?\n"
              "2005-Jan-01 00:00:00\n2010-Jan-01 00:00:00\n",
              fixture.boxes.boxes[0].text);
    // The low four bits of the style select the buttons; the remaining bits are masked out.
    EXPECT_EQ(UI::MB_YESNO, fixture.boxes.boxes[0].style & 0xF);
    EXPECT_EQ(3u, grid->GetMoments().size());
    EXPECT_EQ(2u, fixture.alpha.Copy().size());
    EXPECT_EQ(2u, fixture.beta.Copy().size());

    fixture.boxes.Answer(UI::IDYES);
    // This drops 2005 and 2010 again and adds 2020 in the same call, so it asks once more, and Yes
    // lets it through.
    grid->SetMoments({Year(2000), Year(2020)});
    EXPECT_EQ(2u, fixture.boxes.boxes.size());
    EXPECT_EQ(2u, grid->GetMoments().size());
    // The new moment 2020 is a column of the grid only. The lines get no entry for it until a
    // value is typed there.
    EXPECT_EQ((Line{{Year(2000), 1.0}}), fixture.alpha.Copy());
    EXPECT_EQ((Line{{Year(2000), 10.0}}), fixture.beta.Copy());
    // Adding moments only asks nothing.
    grid->SetMoments({Year(2000), Year(2020), Year(2030)});
    EXPECT_EQ(2u, fixture.boxes.boxes.size());
}

TEST(HxTimeLineGridCtrl, EditsGoToTheLineAndCopiesCarryFullPrecision)
{
    LinesFixture fixture;
    auto* grid = fixture.MakeGrid();
    // The number of coming edits that the panel refuses. The changed event travels up from the
    // grid to its parent, where the handler can veto it.
    int vetoes = 0;
    fixture.panel->Bind(wxEVT_GRID_CELL_CHANGED,
                        [&vetoes](wxGridEvent& event)
                        {
                            if (vetoes > 0)
                            {
                                --vetoes;
                                event.Veto();
                            }
                        });

    // The editor offers the view's text for editing, "1" from "%.10g", and not the displayed
    // "1.00".
    EXPECT_EQ("1", fixture.OpenEditor(*grid, 1, 1));
    // ParseNumber throws for this text. The grid shows the exception's message and puts the old
    // value back into the cell.
    fixture.Type(*grid, 1, 1, "abc");
    grid->DisableCellEditControl();
    EXPECT_EQ((std::vector<std::string>{"Please enter a number."}), fixture.Texts());
    EXPECT_TRUE(PumpUntil([&] { return grid->GetCellValue(1, 1) == "1.00"; }));

    fixture.OpenEditor(*grid, 1, 1);
    fixture.Type(*grid, 1, 1, "1.23456789");
    grid->DisableCellEditControl();
    // The port receives all the digits typed, although the cell shows just two decimals.
    EXPECT_EQ(1.23456789, fixture.alpha.Copy().at(Year(2000)));
    EXPECT_TRUE(PumpUntil([&] { return grid->GetCellValue(1, 1) == "1.23"; }));

    // The block covers the header and alpha in the first two columns. Copying takes the editing
    // text of the values, with tabs between cells and a newline after each row, and leaves the
    // displayed text as it is.
    grid->SelectBlock(0, 0, 1, 1);
    EXPECT_EQ("\t2000-Jan-01\nalpha\t1.23456789\n", grid->CopyTextFromGrid());
    EXPECT_EQ("1.23", grid->GetCellValue(1, 1).utf8_string());

    // The parent may take an edit back: the line gets the previous text again.
    vetoes = 1;
    EXPECT_EQ("1.23456789", fixture.OpenEditor(*grid, 1, 1));
    fixture.Type(*grid, 1, 1, "5");
    grid->DisableCellEditControl();
    // The previous text has nine significant digits, which "%.10g" keeps in full, so writing it
    // back restores the exact number.
    EXPECT_EQ(1.23456789, fixture.alpha.Copy().at(Year(2000)));
    EXPECT_TRUE(PumpUntil([&] { return grid->GetCellValue(1, 1) == "1.23"; }));

    // An empty moment of a line takes a value, which becomes its own entry.
    fixture.OpenEditor(*grid, 1, 2);
    fixture.Type(*grid, 1, 2, "7");
    grid->DisableCellEditControl();
    EXPECT_EQ(7.0, fixture.alpha.Copy().at(Year(2005)));
    EXPECT_TRUE(PumpUntil([&] { return grid->GetCellValue(1, 2) == "7.00"; }));
    // Only the refused "abc" has shown a message; the vetoed edit went back silently.
    EXPECT_EQ(1u, fixture.boxes.boxes.size());
}

TEST(HxTimeLineGridCtrl, VectorModeNamesRowsByTheGivenNames)
{
    LinesFixture fixture;
    // This port is a local of the test and goes before the fixture takes down the grid. The view
    // that refers to it is gone by then, since adding alpha further down deletes it.
    ValuePort<VectorLine> port{fixture.block, "Vector",
                               VectorLine{{Year(2000), {1, 2, 3}}, {Year(2010), {4, 5, 6}}}};
    auto* grid = new HxTimeLineGridCtrl;
    ASSERT_TRUE(grid->Create(fixture.panel, wxID_ANY, wxPoint(5, 5), wxSize(540, 200)));
    EXPECT_FALSE(grid->IsEnabled());
    auto* view = new VectorTimeLineView(port, 3, &fixture.deletions);
    grid->SetTimeLines({"north", "south"}, view);
    grid->ResetMoments();
    EXPECT_TRUE(grid->IsEnabled());
    // The view has three values per moment but only two names are given, so the third row exists
    // with an empty name.
    EXPECT_EQ((std::vector<std::string>{"", "north", "south", ""}), fixture.Column(*grid, 0));
    EXPECT_EQ((std::vector<std::string>{"2000-Jan-01", "1.00", "2.00", "3.00"}), fixture.Column(*grid, 1));
    EXPECT_EQ((std::vector<std::string>{"2010-Jan-01", "4.00", "5.00", "6.00"}), fixture.Column(*grid, 2));

    // Below the header, row 3 stands for value index 2, and column 2 is the moment 2010.
    fixture.OpenEditor(*grid, 3, 2);
    fixture.Type(*grid, 3, 2, "6.5");
    grid->DisableCellEditControl();
    EXPECT_EQ(6.5, port.Copy().at(Year(2010)).at(2));

    fixture.boxes.Answer(UI::IDYES);
    // An empty list drops every moment. The view records each RemoveTime call, which makes the
    // order of removal visible.
    grid->SetMoments({});
    EXPECT_EQ((std::vector<boost::posix_time::ptime>{Year(2010), Year(2000)}), view->removed)
        << "from the last to the first";

    // Single-value lines replace the vector line.
    grid->AddTimeLine("alpha", new TimeLineView(fixture.alpha, &fixture.deletions), true);
    // The one deletion is the vector view, which the grid owned.
    EXPECT_EQ(1, fixture.deletions.load());
    grid->Clear(true);
    EXPECT_FALSE(grid->IsEnabled());
    // Clear(true) deletes alpha's view as well, the second deletion, and leaves only the header
    // row.
    EXPECT_EQ(1, grid->GetNumberRows());
    EXPECT_EQ(2, fixture.deletions.load());
}

namespace
{
// Adds a port of file names. As a member of the derived class it is destroyed before the base
// destructor runs, so the base would take down the windows too late for it.
struct MapFixture : LinesFixture
{
    // The grid and its line go before the port they view.
    ~MapFixture()
    {
        if (frame != nullptr)
            frame->Destroy();
        // Keeps the base destructor from destroying the same frame a second time.
        frame = nullptr;
        Settle();
    }
    ValuePort<FileLine> files{block, "Maps", FileLine{{Year(2000), "land2000.asc"}, {Year(2010), ""}}};
};

/// Clicks the "..." button of the file cell of `row`.
void ClickBrowse(wxGrid& grid, int row)
{
    // The point lies 3 pixels inside the right and top edges of the cell, where the button is.
    // CellToRect ignores scrolling, so the point is converted to window coordinates before it goes
    // into the event.
    const wxRect rect = grid.CellToRect(row, 1);
    const wxPoint position = grid.CalcScrolledPosition(wxPoint(rect.GetRight() - 3, rect.y + 3));
    wxGridEvent event(grid.GetId(), wxEVT_GRID_CELL_LEFT_CLICK, &grid, row, 1, position.x, position.y);
    grid.ProcessWindowEvent(event);
}
} // namespace

TEST(HxTimeLineMapGridCtrl, ListsTheMomentsAndWritesChosenFiles)
{
    MapFixture fixture;
    auto* grid =
        new HxTimeLineMapGridCtrl("Land use", 2, new FileTimeLineView(fixture.files, &fixture.deletions));
    ASSERT_TRUE(grid->Create(fixture.panel, wxID_ANY, wxPoint(5, 5), wxSize(400, 150)));
    Settle();
    EXPECT_EQ((std::vector<std::string>{"Time", "Map"}), fixture.Row(*grid, 0));
    EXPECT_EQ((std::vector<std::string>{"2000-Jan-01", "land2000.asc"}), fixture.Row(*grid, 1));
    // A moment whose file name is empty shows as "-", while the port keeps the empty string.
    EXPECT_EQ((std::vector<std::string>{"2010-Jan-01", "-"}), fixture.Row(*grid, 2));
    EXPECT_TRUE(grid->IsReadOnly(1, 0));
    // The map kind's formats and all files, which lists a map whose name is not UTF-8.
    EXPECT_EQ(HxFileBrowsePresenter::GetRasterMapReadFilter() + HxFileBrowsePresenter::AllFilesFilter +
                  HxFileBrowsePresenter::CloseFileFilter,
              grid->GetFilter());
    EXPECT_GE(grid->GetColSize(0) + grid->GetColSize(1), grid->GetClientSize().x - 2)
        << "the map column fills the rest";

    // The click is handled before ClickBrowse returns, so the chosen file has to be waiting
    // already.
    fixture.boxes.ChooseFile("/maps/land2010.asc");
    ClickBrowse(*grid, 2);
    ASSERT_EQ(1u, fixture.boxes.filePrompts.size());
    // The prompt's title joins the name given to the constructor with the moment of the clicked
    // row.
    EXPECT_EQ("Land use 2010-Jan-01", fixture.boxes.filePrompts[0].title);
    EXPECT_EQ(grid->GetFilter(), fixture.boxes.filePrompts[0].filter);
    EXPECT_TRUE(fixture.boxes.filePrompts[0].open);
    EXPECT_EQ("/maps/land2010.asc", fixture.files.Copy().at(Year(2010)));

    // FileTimeLineView refuses names starting with "!", so the chosen file ends in a message and
    // neither cell nor port changes.
    fixture.boxes.ChooseFile("!broken.asc");
    ClickBrowse(*grid, 1);
    EXPECT_EQ((std::vector<std::string>{"Not a raster map."}), fixture.Texts());
    EXPECT_EQ("land2000.asc", grid->GetCellValue(1, 1).utf8_string()) << "the line's text again";
    EXPECT_EQ("land2000.asc", fixture.files.Copy().at(Year(2000)));
    LandweaveDialogTest::ScreenshotSettled(*fixture.frame, "time-line-map-grid");

    // Another file type replaces the first part of the filter; the entry for all files and the
    // closing part stay.
    grid->SetFileType(4);
    EXPECT_EQ(HxFileBrowsePresenter::NetworkMapFilter + HxFileBrowsePresenter::AllFilesFilter +
                  HxFileBrowsePresenter::CloseFileFilter,
              grid->GetFilter());
    // Setting no parameter deletes the view held so far, disables the grid and leaves just the
    // header.
    grid->SetParameter(nullptr);
    EXPECT_FALSE(grid->IsEnabled());
    EXPECT_EQ(1, grid->GetNumberRows());
    EXPECT_EQ(1, fixture.deletions.load());
}

TEST(HxTimeLineMapGridCtrl, AddsAndRemovesMoments)
{
    MapFixture fixture;
    TimesHost host(Year(2000), Year(2010), Year(2020));
    auto* grid = new HxTimeLineMapGridCtrl;
    ASSERT_TRUE(grid->Create(fixture.panel, wxID_ANY, wxPoint(5, 5), wxSize(400, 150)));
    EXPECT_FALSE(grid->IsEnabled());
    EXPECT_EQ(HxFileBrowsePresenter::AllFilesFilter + HxFileBrowsePresenter::CloseFileFilter,
              grid->GetFilter());
    grid->SetParameter(new FileTimeLineView(fixture.files, &fixture.deletions));
    EXPECT_TRUE(grid->IsEnabled());

    // The question starts at the simulation time, which the line has.
    LandweaveDialogTest::Later(50,
                               []
                               {
                                   // AddTime does not return until its dialog is closed, so the
                                   // answer is scheduled beforehand and runs while the dialog is
                                   // open. The assertion leaves only this lambda, not the test.
                                   auto* dialog =
                                       wxDynamicCast(wxWindow::FindWindowById(HxEditTimeDlg::IDD), wxDialog);
                                   ASSERT_NE(nullptr, dialog);
                                   LandweaveDialogTest::QueueButton(*dialog, wxID_OK);
                               });
    grid->AddTime();
    EXPECT_EQ((std::vector<std::string>{"Time already specified."}), fixture.Texts());

    LandweaveDialogTest::Later(50,
                               []
                               {
                                   auto* dialog =
                                       wxDynamicCast(wxWindow::FindWindowById(HxEditTimeDlg::IDD), wxDialog);
                                   ASSERT_NE(nullptr, dialog);
                                   // ChangeValue sets the text without sending a text event,
                                   // unlike SetValue.
                                   wxDynamicCast(dialog->FindWindow(HxEditTimeDlg::IDC_TIME), wxTextCtrl)
                                       ->ChangeValue("2005-Jan-01 00:00:00");
                                   LandweaveDialogTest::QueueButton(*dialog, wxID_OK);
                               });
    grid->AddTime();
    // Four rows are the header and the moments 2000, 2005 and 2010; the new one is sorted in as
    // row 2.
    EXPECT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 4; }))
        << "refilled through the line's change";
    EXPECT_EQ("2005-Jan-01", grid->GetCellValue(2, 0).utf8_string());

    grid->ClearSelection();
    // A selection of nothing but the header counts as no selection: it brings the same request as
    // the cleared selection below, and no moment is removed.
    grid->SelectBlock(0, 0, 0, 1);
    grid->RemoveSelectedTimes();
    EXPECT_EQ("Please select the times to remove.", fixture.Texts().back());
    grid->ClearSelection();
    grid->RemoveSelectedTimes();
    // The three messages are the one about the existing time and two requests to select something.
    EXPECT_EQ(3u, fixture.Texts().size());
    EXPECT_EQ(3u, fixture.files.Copy().size());

    // The block runs from the header to row 2. The header is passed over, and 2000 and 2005 are
    // removed.
    grid->SelectBlock(0, 1, 2, 1);
    grid->RemoveSelectedTimes();
    EXPECT_EQ((FileLine{{Year(2010), ""}}), fixture.files.Copy());
    EXPECT_EQ(2, grid->GetNumberRows());
}

} // namespace HxTimeLineGridGuiTests
