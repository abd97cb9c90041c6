// The raster cell output dialog in a model-UI window while a worker thread steps a model: one row
// per recorded year, maps removed from the table, and a dialog destroyed during the run.

#include "../HxDialogGuiSupport.h"
#include "HxMapTestModel.h"

#include "LandweaveMFCUISDK/HxUIWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapCellOutputDlg.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveTestSupport.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/mdi.h>
#include <wx/textctrl.h>

#include <atomic>
#include <thread>

namespace HxRasterMapCellOutputDlgGuiTests
{
using boost::posix_time::ptime;
using boost::posix_time::time_from_string;
using namespace LandweaveDialogTest;
using CellOutputWindow = HxUIWindowWithSingleControl<HxRasterMapCellOutputDlg>;

namespace
{
// Ties the parent window to the scope of a test. It is declared first in each test and so goes
// last, after the model and the message boxes.
struct Frame
{
    Frame() : frame(new wxMDIParentFrame(nullptr, wxID_ANY, "Cell output", wxPoint(20, 20), wxSize(640, 420)))
    {
        frame->Show();
        Settle();
    }
    ~Frame()
    {
        // wxWidgets delays deleting a top-level window, so it is destroyed through Destroy and not
        // delete, and Settle follows before the next test begins.
        frame->Destroy();
        Settle();
    }
    wxMDIParentFrame* frame;
};

/// Steps the model monthly from 2000 on, as the simulation worker does: the land-use map's first
/// cell holds the year, then the step signal fires.
void StepMonthly(MapTest::Model& model, int months, std::atomic<bool>* stop = nullptr)
{
    // The flag is looked at before every month, so a stop takes effect within one step and not
    // after the whole year.
    for (int month = 0; month < months && (stop == nullptr || !*stop); ++month)
    {
        // Month 0 to 11 fall in 2000 and month 12 starts 2001; month 13 gives 1 February 2001. The
        // year goes into the cell before the signal is sent, so a listener reading the cell finds
        // the value that belongs to the step.
        const int year = 2000 + month / 12;
        *model.landUseMap->beginRow(0) = static_cast<float>(year);
        const ptime time(boost::gregorian::date(year, month % 12 + 1, 1));
        model.controller.m_StepDone.emit(time, HxModelController::EStep);
    }
}
} // namespace

// Follows one dialog through a whole run: recording on a worker thread, removing a column, a
// reset, and a change of the published maps. Later parts build on the table left by the earlier
// ones.
TEST(HxRasterMapCellOutputDlg, AYearlyRunGivesOneRowPerYear)
{
    Frame frame;
    MapTest::Model model;
    LandweaveTest::ScriptedMessageBoxes boxes;
    auto* window = new CellOutputWindow();
    ASSERT_TRUE(window->Create(frame.frame, wxID_ANY, "Cell output"));
    HxRasterMapCellOutputDlg& dialog = window->GetControl();
    dialog.SetModelController(&model.controller);
    dialog.AddMap("land_use", HxMapElement::MapID("LandUse"));
    dialog.AddMap("region", HxMapElement::MapID("Regions"));
    dialog.AddMap("nowhere", HxMapElement::MapID("Unknown"));
    wxChoice* frequency = wxDynamicCast(dialog.FindWindow(HxRasterMapCellOutputDlg::IDC_FREQUENCY), wxChoice);
    ASSERT_NE(frequency, nullptr);
    EXPECT_EQ(frequency->GetStringSelection(), "Unlimited");
    // The enumerator serves as the list index, so the entries must stand in the order of the enum.
    // Setting the selection from code sends no event, so the handler is called by hand.
    frequency->SetSelection(HxRasterMapCellOutputModel::EYearly);
    dialog.OnFrequencyChanged();

    // 36 months cover 2000 to 2002, and yearly recording keeps one row for each.
    std::thread worker([&model] { StepMonthly(model, 36); });
    wxGrid& grid = *dialog.GetGrid();
    // The window thread has to keep handling events while the worker runs. The row count is
    // checked again after the join, because steps handled late could still add rows.
    EXPECT_TRUE(PumpUntil([&] { return grid.GetNumberRows() == 3; }));
    worker.join();
    Settle();
    ASSERT_EQ(grid.GetNumberRows(), 3);
    // The time column plus three maps. The unknown map keeps its place as a column with an empty
    // label and empty cells.
    ASSERT_EQ(grid.GetNumberCols(), 4);
    EXPECT_EQ(grid.GetColLabelValue(0), "Time");
    EXPECT_EQ(grid.GetColLabelValue(1), "Land use");
    EXPECT_EQ(grid.GetColLabelValue(2), "Regions");
    EXPECT_EQ(grid.GetColLabelValue(3), "");
    for (int row = 0; row < 3; ++row)
    {
        EXPECT_EQ(grid.GetCellValue(row, 0), wxString::Format("%d-Jan-01 00:00:00", 2000 + row));
        EXPECT_EQ(grid.GetCellValue(row, 1), wxString::Format("%d", 2000 + row));
        EXPECT_EQ(grid.GetCellValue(row, 2), "-1");
        EXPECT_EQ(grid.GetCellValue(row, 3), "");
    }
    ScreenshotSettled(*frame.frame, "cell-output");

    // Removing: nothing selected, then the region column through its label.
    dialog.OnRemoveMap();
    // With nothing selected the dialog only tells the user so, and no column goes.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Please select the maps to remove from the table.");
    grid.SelectCol(2);
    // The answer is set before the call, since the question is asked and answered inside
    // OnRemoveMap.
    boxes.Answer(LandweaveLib::UI::IDNO);
    dialog.OnRemoveMap();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text,
              "Would you like to remove the following maps from the table?\n- Regions\n");
    EXPECT_EQ(grid.GetNumberCols(), 4);
    boxes.Answer(LandweaveLib::UI::IDYES);
    dialog.OnRemoveMap();
    EXPECT_EQ(grid.GetNumberCols(), 3);
    // Regions stood at column 2, so the unknown map moves up into its place, while the recorded
    // land-use values stay.
    EXPECT_EQ(grid.GetColLabelValue(2), "");
    EXPECT_EQ(grid.GetCellValue(0, 1), "2000");

    // A reset shows only what follows it.
    model.controller.m_StepDone.emit(time_from_string("2000-01-01 00:00:00"), HxModelController::EReset);
    // The three yearly rows give way to a single one for the reset itself.
    EXPECT_TRUE(PumpUntil([&] { return grid.GetNumberRows() == 1; }));

    // The maps change: the table is resolved again.
    model.region->Publish({});
    model.landUse->Publish(
        {model.landUse->Element(*model.landUseMap, "LandUse", -1, "Land use again", true, false)});
    // The column was added by map ID, so it finds the newly published element and takes over its
    // name.
    EXPECT_TRUE(PumpUntil([&] { return grid.GetColLabelValue(1) == "Land use again"; }));
    window->Close();
    Settle();
}

// Closes the dialog while another thread keeps sending signals; a connection left open would call
// into a destroyed window.
TEST(HxRasterMapCellOutputDlg, ADialogDestroyedDuringARunHearsNothingMore)
{
    Frame frame;
    MapTest::Model model;
    std::atomic<bool> stop{false};
    std::atomic<int> steps{0};
    // The test's own listener shows that signals go on after the dialog is gone, without which the
    // test would prove nothing.
    model.controller.m_StepDone.connect([&steps](ptime, HxModelController::ComputationPhase) { ++steps; });
    auto* window = new CellOutputWindow();
    ASSERT_TRUE(window->Create(frame.frame, wxID_ANY, "Cell output"));
    window->GetControl().SetModelController(&model.controller);
    window->GetControl().AddMap("land_use", HxMapElement::MapID("LandUse"));
    std::thread worker(
        [&]
        {
            // Each round starts again at 2000 and ends with a maps-updated signal, so both kinds
            // of signal are under way when the window closes.
            while (!stop)
            {
                StepMonthly(model, 12, &stop);
                model.controller.m_MapsUpdated.emit();
            }
        });
    EXPECT_TRUE(PumpUntil([&] { return steps > 100; }));
    window->Close();
    Settle();
    // Counted only after the close has settled, so the next hundred steps all happen without the
    // dialog.
    const int before = steps;
    EXPECT_TRUE(PumpUntil([&] { return steps > before + 100; })) << "the run goes on";
    stop = true;
    // The worker uses locals by reference, so it must end before they do; destroying a thread that
    // was not joined would also end the program.
    worker.join();
    Settle();
}

TEST(HxRasterMapCellOutputDlg, TheCellFieldsTakeOnlyWholeNumbersOfTheMapRange)
{
    Frame frame;
    LandweaveTest::ScriptedMessageBoxes boxes;
    auto* window = new CellOutputWindow();
    ASSERT_TRUE(window->Create(frame.frame, wxID_ANY, "Cell output"));
    HxRasterMapCellOutputDlg& dialog = window->GetControl();
    auto* row = wxDynamicCast(dialog.FindWindow(HxRasterMapCellOutputDlg::IDC_ROW), wxTextCtrl);
    auto* column = wxDynamicCast(dialog.FindWindow(HxRasterMapCellOutputDlg::IDC_COLUMN), wxTextCtrl);
    ASSERT_TRUE(row != nullptr && column != nullptr);
    const std::string range = "Please enter an integer between 0 and 1000000.";
    // The cases run in order on one dialog, so a refused entry is expected to leave the last
    // accepted pair, 1000000 and 0. Both limits are themselves allowed. Row and column are taken
    // together: in "4" with "1000001" the valid row is not kept either.
    const struct
    {
        const char* row;
        const char* column;
        std::string message; // empty: taken
        int expectedRow;
        int expectedColumn;
    } cases[] = {
        {"12", " 7 ", "", 12, 7},
        {"1000000", "0", "", 1000000, 0},
        {"-1", "3", range, 1000000, 0},
        {"4", "1000001", range, 1000000, 0},
        {"abc", "3", "Please enter an integer.", 1000000, 0},
        {"5", "2.5", "Please enter an integer.", 1000000, 0},
        {"5", "", "Please enter an integer.", 1000000, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.row) + " / " + c.column);
        boxes.boxes.clear();
        // ChangeValue sends no text event, unlike SetValue, so the one explicit call below is what
        // triggers the check.
        row->ChangeValue(c.row);
        column->ChangeValue(c.column);
        dialog.OnCellChanged();
        if (c.message.empty())
            EXPECT_TRUE(boxes.boxes.empty());
        else
        {
            ASSERT_EQ(boxes.boxes.size(), 1u) << "one refusal, for the first field that fails";
            EXPECT_EQ(boxes.boxes[0].text, c.message);
        }
        EXPECT_EQ(dialog.GetModel().GetRow(), c.expectedRow);
        EXPECT_EQ(dialog.GetModel().GetColumn(), c.expectedColumn);
    }
    window->Close();
    Settle();
}

} // namespace HxRasterMapCellOutputDlgGuiTests
