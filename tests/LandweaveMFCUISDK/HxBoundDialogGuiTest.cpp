/*
 * Runs a real modal dialog that holds the bound controls over views of in-memory ports, and checks
 * both directions: port to control and control to port. BoundDialog owns the ports, the dialog and
 * the counters that the views report to. A test queues its checks with CallAfter and then enters
 * ShowModal, so the checks run inside the modal loop and end by queueing the OK button. After
 * that, Destroy takes the dialog down, and only then are the ports, the number of deleted views
 * and the message boxes read.
 */
#include "LandweaveMFCUISDK/HxBoundControls.h"
#include "LandweaveMFCUISDK/HxMatrixGridCtrl.h"
#include "LandweaveMFCUISDK/HxTimeLineGridCtrl.h"

#include "HxDialogGuiSupport.h"
#include "HxTestViews.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

#include <thread>

namespace HxBoundDialogGuiTests
{
using namespace ViewTest;
using LandweaveDialogTest::PumpUntil;
using LandweaveDialogTest::Settle;
namespace Controls = LandweaveMFCUISDK::Controls;

namespace
{
// Smallest grid over a matrix parameter: its one override writes each element through a number
// cell kind, and the rest comes from the base class.
class NumberGrid : public HxMatrixGridCtrlBase
{
public:
    explicit NumberGrid(HxMatrixParameterInterface* parameter) : HxMatrixGridCtrlBase(parameter) {}

protected:
    void FillCells(int rows, int cols) override
    {
        // Elements count from 0 and grid cells from 1, because row 0 and column 0 are left to the
        // headings. Element (1, 0) of {{1, 2}, {3, 4}} therefore lands in cell (2, 1), where the
        // first test reads "3.0".
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
            {
                SetAttr(r + 1, c + 1, m_Kind.CreateCell());
                m_Kind.Fill(*this, r + 1, c + 1, ElementText(r, c));
            }
    }

private:
    HxNumberCell m_Kind;
};

/// A model block's ports and a dialog with every bound control over views of them.
struct BoundDialog
{
    // Window ids that Get looks the controls up by. They run from 100 to 107 and must stay
    // distinct from each other and from wxID_OK, which the button uses.
    enum Control
    {
        Number = 100,
        Output,
        Flag,
        AddTime,
        Matrix_,
        Lines,
        Maps,
        Raster
    };

    // Builds the controls from top to bottom. Each of the eight gets a view of its own, and each
    // view gets the address of the shared deletion counter.
    BoundDialog()
    {
        // There is no parent window that would take the dialog down, so this struct has to destroy
        // it, in Destroy or in the destructor.
        dialog = new wxDialog(nullptr, wxID_ANY, "Block parameters", wxPoint(30, 30));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto add = [&](wxWindow* window)
        {
            sizer->Add(window, 0, wxEXPAND | wxALL, 4);
        };

        auto* number = new HxSingleValueCtrl(new NumberView(numberPort, &deletions));
        number->Create(dialog, Number);
        add(number);
        auto* output = new HxSingleValueCtrl(new NumberOutput(outputValue, controller, &deletions));
        output->Create(dialog, Output);
        add(output);
        auto* flag = new Controls::HxCheckBox(new TextView(flagPort, &deletions));
        flag->Create(dialog, Flag, "Irrigated");
        add(flag);
        // The button and the time line grid below share linePort, but each has its own view, so
        // the port counts two views in ViewCount.
        auto* addTime = new Controls::HxAddTimeButton(new TimeLineView(linePort, &deletions));
        addTime->Create(dialog, AddTime, "Add time...");
        add(addTime);
        auto* matrix = new NumberGrid(new MatrixView(matrixPort, &deletions));
        matrix->SetRowHeadings({"north", "south"});
        matrix->SetColumnHeadings({"min", "max"});
        matrix->Create(dialog, Matrix_, wxDefaultPosition, wxSize(300, 80));
        add(matrix);
        auto* lines = new HxTimeLineGridCtrl;
        lines->Create(dialog, Lines, wxDefaultPosition, wxSize(300, 70));
        lines->AddTimeLine("rain", new TimeLineView(linePort, &deletions), true);
        // With the line added, its moments become the columns: 2000 is column 1 and 2010 column 2,
        // so cell (1, 2) shows the value of 2010.
        lines->ResetMoments();
        add(lines);
        auto* maps =
            new Controls::HxTimeLineMapGridCtrl("Land use", 2, new FileTimeLineView(mapsPort, &deletions));
        maps->Create(dialog, Maps, wxDefaultPosition, wxSize(300, 70));
        add(maps);
        auto* raster = new Controls::HxFileBrowseRasterMapCtrl("Soil", new TextView(rasterPort, &deletions));
        raster->Create(dialog, Raster);
        add(raster);
        auto* ok = new wxButton(dialog, wxID_OK, "OK");
        ok->SetDefault();
        sizer->Add(ok, 0, wxALIGN_RIGHT | wxALL, 4);
        // Done last, so that the dialog is fitted to the controls already in the sizer.
        dialog->SetSizerAndFit(sizer);
    }
    ~BoundDialog()
    {
        // Null after Destroy, which keeps the dialog from being destroyed twice. This branch still
        // serves a test that leaves early.
        if (dialog != nullptr)
            dialog->Destroy();
        // wxWidgets defers the deletion of a top-level window, so events are worked off here,
        // while the ports and counters that the views refer to still exist. Members are destroyed
        // only after this body.
        Settle();
    }
    // The id must belong to a control of type T and the dialog must still exist, because the
    // result of the cast is dereferenced without a check. It must not be called after Destroy.
    template <class T> T& Get(int id) { return *dynamic_cast<T*>(dialog->FindWindow(id)); }
    /// Closes the dialog and lets the toolkit destroy it.
    void Destroy()
    {
        dialog->Destroy();
        dialog = nullptr;
        Settle();
    }

    // Declared first, so the scripted boxes are in place before the constructor body opens any
    // window and are the last member to go.
    LandweaveTest::ScriptedMessageBoxes boxes;
    // Must stay above the ports, which take the block in their initialisers; members are
    // initialised in the order of declaration.
    SdkTest::Block block{"Block"};
    ValuePort<double> numberPort{block, "Rate", 2.5};
    ValuePort<std::string> flagPort{block, "Irrigated", "1"};
    ValuePort<Line> linePort{block, "Rain", Line{{Year(2000), 1.0}, {Year(2010), 2.0}}};
    ValuePort<ViewTest::Matrix> matrixPort{block, "Bounds", ViewTest::Matrix{{1, 2}, {3, 4}}};
    ValuePort<FileLine> mapsPort{block, "Maps", FileLine{{Year(2000), "land.asc"}}};
    ValuePort<std::string> rasterPort{block, "Soil", "soil.asc"};
    HxModelController controller;
    std::atomic<double> outputValue{0.5};
    // Atomic, like outputValue, so that it can be touched from more than one thread. It outlives
    // the dialog, which lets the views count themselves while the windows are torn down.
    std::atomic<int> deletions{0};
    // Has no initialiser: the first statement of the constructor sets it, and Destroy sets it back
    // to null.
    wxDialog* dialog;
};

// One view for each of the eight controls in BoundDialog. A control added there has to raise this
// number, or the deletion checks fail.
constexpr int ViewCount = 8;
} // namespace

TEST(HxBoundControlsDialog, OpensWithThePortsAndFollowsWorkerRefreshesAndSteps)
{
    BoundDialog bound;
    // Queued before ShowModal, because that call returns only when the dialog closes. Capturing by
    // reference works since the dialog data outlives the modal loop.
    bound.dialog->CallAfter(
        [&]
        {
            EXPECT_EQ("2.50", bound.Get<HxSingleValueCtrl>(BoundDialog::Number).GetValue().utf8_string());
            EXPECT_EQ("0.500", bound.Get<HxSingleValueCtrl>(BoundDialog::Output).GetValue().utf8_string());
            EXPECT_TRUE(bound.Get<Controls::HxCheckBox>(BoundDialog::Flag).GetValue());
            EXPECT_TRUE(bound.Get<Controls::HxAddTimeButton>(BoundDialog::AddTime).IsEnabled());
            EXPECT_EQ("3.0", bound.Get<wxGrid>(BoundDialog::Matrix_).GetCellValue(2, 1).utf8_string());
            EXPECT_EQ("2.00", bound.Get<wxGrid>(BoundDialog::Lines).GetCellValue(1, 2).utf8_string());
            EXPECT_EQ("land.asc", bound.Get<wxGrid>(BoundDialog::Maps).GetCellValue(1, 1).utf8_string());
            EXPECT_EQ("soil.asc", bound.Get<Controls::HxFileBrowseRasterMapCtrl>(BoundDialog::Raster)
                                      .GetEdit()
                                      ->GetValue()
                                      .utf8_string());

            // The model initialises on the simulation thread: its port refreshes reach the controls
            // on the window thread.
            std::thread worker(
                [&]
                {
                    bound.numberPort.Refresh(7.25);
                    bound.flagPort.Refresh("0");
                    bound.matrixPort.Refresh(ViewTest::Matrix{{1, 2}, {3, 4}, {5, 6}});
                    bound.linePort.Refresh(Line{{Year(2000), 1.0}, {Year(2010), 9.0}});
                    bound.mapsPort.Refresh(FileLine{{Year(2000), "land.asc"}, {Year(2005), "roads.asc"}});
                    bound.rasterPort.Refresh("rock.asc");
                });
            // Joining blocks the window thread, so a refresh that waited for that thread would
            // hang here. Once joined, all six refreshes have been issued, but the controls may
            // still lag behind; PumpUntil gives them the events they need.
            worker.join();
            EXPECT_TRUE(PumpUntil(
                [&]
                {
                    // The grid row counts include the heading row: three matrix rows make 4, and
                    // two map entries make 3.
                    return bound.Get<HxSingleValueCtrl>(BoundDialog::Number).GetValue() == "7.25" &&
                           !bound.Get<Controls::HxCheckBox>(BoundDialog::Flag).GetValue() &&
                           bound.Get<wxGrid>(BoundDialog::Matrix_).GetNumberRows() == 4 &&
                           bound.Get<wxGrid>(BoundDialog::Lines).GetCellValue(1, 2) == "9.00" &&
                           bound.Get<wxGrid>(BoundDialog::Maps).GetNumberRows() == 3 &&
                           bound.Get<Controls::HxFileBrowseRasterMapCtrl>(BoundDialog::Raster)
                                   .GetEdit()
                                   ->GetValue() == "rock.asc";
                }));

            // A step of the model refreshes the output.
            bound.outputValue = 1.75;
            // The value is set first, so that whatever reads it in answer to the step finds 1.75
            // and not 0.5.
            bound.controller.m_UIStepDone.emit(Year(2001), HxModelController::EStep);
            EXPECT_TRUE(PumpUntil(
                [&] { return bound.Get<HxSingleValueCtrl>(BoundDialog::Output).GetValue() == "1.750"; }));
            LandweaveDialogTest::ScreenshotThen(
                *bound.dialog, "bound-controls-dialog",
                [&] { LandweaveDialogTest::QueueButton(*bound.dialog, wxID_OK); });
        });
    EXPECT_EQ(wxID_OK, bound.dialog->ShowModal());
    // Has to come before the count, since the views go when their controls are destroyed.
    bound.Destroy();
    EXPECT_EQ(ViewCount, bound.deletions.load()) << "every view deleted once";
    EXPECT_TRUE(bound.boxes.boxes.empty());
}

TEST(HxBoundControlsDialog, ATypedValueReachesItsViewWhenTheDialogClosesWithTheFocusStillThere)
{
    // Each pass builds a new dialog, so the edit of one pass cannot show up in the ports of the
    // other.
    for (const bool inGrid : {false, true})
    {
        SCOPED_TRACE(inGrid ? "grid editor" : "edit box");
        BoundDialog bound;
        bound.dialog->CallAfter(
            [&]
            {
                if (inGrid)
                {
                    auto& grid = bound.Get<wxGrid>(BoundDialog::Matrix_);
                    grid.SetFocus();
                    grid.SetGridCursor(1, 2);
                    // Opens the editor on the cursor's cell (1, 2), which is element [0][1] and
                    // holds 2. The editor is left open on purpose: closing the dialog has to
                    // commit the text.
                    grid.EnableCellEditControl();
                    wxGridCellEditor* editor = grid.GetCellEditor(1, 2);
                    wxDynamicCast(editor->GetControl(), wxTextCtrl)->SetValue("8.5");
                    // GetCellEditor hands out a counted reference, which the caller has to give
                    // back.
                    editor->DecRef();
                }
                else
                {
                    auto& number = bound.Get<HxSingleValueCtrl>(BoundDialog::Number);
                    number.SetFocus();
                    // Focus may arrive as a later event, so the text is changed only once the
                    // control reports that it is being edited.
                    EXPECT_TRUE(PumpUntil([&] { return number.IsEditing(); }));
                    number.ChangeValue("4.5");
                }
                LandweaveDialogTest::QueueButton(*bound.dialog, wxID_OK);
            });
        EXPECT_EQ(wxID_OK, bound.dialog->ShowModal());
        bound.Destroy();
        // Read from the port after the dialog is gone, so the value must have travelled through
        // the view and cannot come from the control's text.
        if (inGrid)
            EXPECT_EQ(8.5, bound.matrixPort.Copy()[0][1]);
        else
            EXPECT_EQ(4.5, bound.numberPort.Copy());
        EXPECT_EQ(ViewCount, bound.deletions.load());
        EXPECT_TRUE(bound.boxes.boxes.empty());
    }
}

} // namespace HxBoundDialogGuiTests
