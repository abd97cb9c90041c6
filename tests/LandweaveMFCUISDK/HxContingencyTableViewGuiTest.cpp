// The contingency-table view in a model-UI window: units, the modelling area, a mask that does not
// fit, and counts that follow steps emitted on a worker thread.

#include "HxDialogGuiSupport.h"
#include "HxRasterTestMaps.h"

#include "LandweaveMFCUISDK/HxContingencyTableManagerDlg.h"
#include "LandweaveMFCUISDK/HxContingencyTableViewDlg.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/HxTimelineGraph.h"
#include "LandweaveMFCUISDK/HxUIManager.h"
#include "LandweaveMFCUISDK/HxUIWindow.h"

#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxParamInterfacePort.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include "LandweaveTestSupport.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/mdi.h>
#include <wx/treectrl.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace HxContingencyTableViewGuiTests
{
using namespace LandweaveDialogTest;
using LandweaveLib::MapData::HxRasterMap;
using TableWindow = HxUIWindow<HxContingencyTableViewDlg, HxContingencyTableViewDlg::IDD>;

namespace
{
// Each use here adds the block to a controller first and calls Publish afterwards, which passes
// the new map elements to SetMaps.
class TableBlock : public HxElementaryModelBlock
{
public:
    explicit TableBlock(const std::string& xmlId) : HxElementaryModelBlock(xmlId, Yearly) {}
    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "TableTestBlock"; }
    const char* GetLibraryName() const override { return "TableTest.so"; }
    void Publish(const std::vector<HxMapElement*>& maps) { SetMaps(maps); }
};

/// Block "land_use" publishes the calculated "Land use" (2 × 3 cells of classes 0..2) and
/// "Soil" (classes 0..3) with legends of 3 and 4 classes. A pass writes "Land use" while it
/// marks itself busy, so that a read during a pass shows.
struct TableModel
{
    // The order matters: the folder and the legend files come first, then the rasters, then the
    // block, because the map elements refer to the rasters and to the legend paths. The first map
    // gives the table's rows and the second its columns. m_RegionMap is not set here; a test that
    // needs a modelling area sets it before it opens a view.
    TableModel()
    {
        folder = wxFileName::CreateTempFileName("contingency");
        // CreateTempFileName leaves an empty file behind to reserve the name, so the file has to
        // go before a folder can take that name.
        wxRemoveFile(folder);
        wxMkdir(folder);
        // The underscores test how names are shown: "_Forest_" appears as "Forest" and "_" as an
        // empty name, so the third class's row text begins with "|".
        WriteLegend("land.txt", {"_Forest_", "Grass", "_"});
        WriteLegend("soil.txt", {"Sand", "Clay", "Loam", "Peat"});
        // Paired cell by cell with the soil map, this gives (0,0) (1,1) (2,2) (0,3) (1,0) (1,0).
        // Class 1 therefore counts 2 on Sand and 1 on Clay, and the whole table adds up to 6. The
        // expected rows in the tests below rest on these pairs.
        landUse = RasterTest::MakeMap<int>(RasterTest::EInMemory, 2, 3, {0, 1, 2, 0, 1, 1}, 100.0);
        soil = RasterTest::MakeMap<short>(RasterTest::EInMemory, 2, 3, {0, 1, 2, 3, 0, 0}, 100.0);
        // Only the first four cells are inside, which pair with soil classes 0, 1, 2 and 3. A
        // count limited to the area thus gives one cell per soil class and 4 in total.
        region = RasterTest::MakeMap<short>(RasterTest::EInMemory, 2, 3, {1, 1, 1, 1, 0, 0}, 100.0);
        // Three rows against the maps' two, so this area cannot be laid over them.
        wrongRegion =
            RasterTest::MakeMap<short>(RasterTest::EInMemory, 3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 100.0);
        fineWrongRegion =
            RasterTest::MakeMap<short>(RasterTest::EInMemory, 3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 10.0);
        block = new TableBlock("land_use");
        controller.AddModelBlock(*block);
        block->Publish({new HxRasterMapElement(*landUse, HxMapElement::MapID("LandUse"), "Land use",
                                               Path("land.txt"), true, false, ""),
                        new HxRasterMapElement(*soil, HxMapElement::MapID("Soil"), "Soil", Path("soil.txt"),
                                               true, false, "")});
        data.m_ModelController = &controller;
        data.m_ModelBlock1 = "land_use";
        data.m_MapID1 = HxMapElement::MapID("LandUse");
        data.m_DisplayName1 = "Land use";
        data.m_ModelBlock2 = "land_use";
        data.m_MapID2 = HxMapElement::MapID("Soil");
        data.m_DisplayName2 = "Soil";
    }
    // This body runs before the members are destroyed, so the legend files disappear while the
    // rasters and the controller still exist.
    ~TableModel() { wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE); }

    std::string Path(const std::string& name) const { return (folder + "/" + name).utf8_string(); }
    // Writes one line per class, with the class value equal to its position in the list. The order
    // of the names must therefore match the values stored in the raster.
    void WriteLegend(const std::string& name, const std::vector<std::string>& classes)
    {
        std::ofstream file(Path(name));
        for (size_t i = 0; i < classes.size(); ++i)
            file << "\t" << i << " 10 20 30 " << classes[i] << "\n";
    }
    /// A pass: writes every cell of "Land use", then the step signal, as the worker does.
    void Step(int pass)
    {
        inPass = true;
        // The loop writes the three cells of row 0 as (pass + column + 1) % 3, so pass 99 leaves
        // 1, 2, 0. Row 1 keeps 0, 1, 1 from the constructor, and expected counts must include it.
        auto cell = landUse->beginRow(0);
        for (int column = 0; column < 3; ++column, ++cell)
            *cell = (pass + column + 1) % 3;
        inPass = false;
        // Emitted after the last cell is written, so that a listener counting inside the signal
        // reads a finished pass.
        controller.m_StepDone.emit(boost::posix_time::ptime(), HxModelController::EStep);
    }

    wxString folder;
    std::unique_ptr<HxRasterMap<int>> landUse;
    std::unique_ptr<HxRasterMap<short>> soil;
    std::unique_ptr<HxRasterMap<short>> region;
    std::unique_ptr<HxRasterMap<short>> wrongRegion;
    std::unique_ptr<HxRasterMap<short>> fineWrongRegion;
    // Declared after the rasters and so destroyed before them: the map elements published to its
    // block hold references to those rasters.
    HxModelController controller;
    TableBlock* block;
    HxContingencyTableData data;
    std::atomic<bool> inPass{false};
};

// Shows a real parent window for the MDI children of one test. Tests declare it before the model,
// so it is destroyed after the model.
struct Frame
{
    Frame() : frame(new wxMDIParentFrame(nullptr, wxID_ANY, "Tables", wxPoint(20, 20), wxSize(640, 420)))
    {
        frame->Show();
        Settle();
    }
    // wxWidgets puts off deleting a top-level window until pending events are handled. Without
    // Settle the frame and its children would live on into the next test.
    ~Frame()
    {
        frame->Destroy();
        Settle();
    }
    wxMDIParentFrame* frame;
};

// Gives the dialog its data before Create, so that the data is there when the controls are built
// and first filled. Returns null when the window cannot be created, which callers must check
// before using it.
TableWindow* OpenTable(wxMDIParentFrame& frame, const HxContingencyTableData& data)
{
    auto* window = new TableWindow(nullptr);
    window->GetDialog().SetData(&data);
    if (!window->Create(&frame, wxID_ANY,
                        "Contingency table " + data.m_DisplayName1 + " and " + data.m_DisplayName2))
        return nullptr;
    Settle();
    return window;
}

// Joins the cells of one row with "|" so that a whole row can be compared at once. An empty cell
// still keeps its separator: the header row, whose corner cell is empty, reads
// "|Sand|Clay|Loam|Peat|Total".
std::string Row(wxGrid& grid, int row)
{
    std::string text;
    for (int column = 0; column < grid.GetNumberCols(); ++column)
        text += (column ? "|" : "") + grid.GetCellValue(row, column).utf8_string();
    return text;
}
} // namespace

// With no region map there is no area to leave out and, as the tests with a region show, no
// hectares or km² on offer. Cells are the single unit, and the box for outside cells is ticked and
// locked.
TEST(HxContingencyTableViewDlg, WithoutAModellingAreaEveryCellIsCountedInCells)
{
    Frame frame;
    TableModel model;
    TableWindow* window = OpenTable(*frame.frame, model.data);
    ASSERT_NE(window, nullptr);
    HxContingencyTableViewDlg& view = window->GetDialog();
    EXPECT_EQ(view.GetUnits()->GetCount(), 1u);
    EXPECT_EQ(view.GetUnits()->GetString(0), "cells");
    EXPECT_TRUE(view.GetIncludeOutside()->GetValue());
    EXPECT_FALSE(view.GetIncludeOutside()->IsEnabled());
    wxGrid& grid = *view.GetGrid();
    // One header row, three land-use classes and a total row make 5; one name column, four soil
    // classes and a total column make 6. The headers are ordinary grid cells, so class 0 sits in
    // row 1 and column 1.
    ASSERT_EQ(grid.GetNumberRows(), 5);
    ASSERT_EQ(grid.GetNumberCols(), 6);
    EXPECT_EQ(Row(grid, 0), "|Sand|Clay|Loam|Peat|Total");
    EXPECT_EQ(Row(grid, 1), "Forest|1|0|0|1|2");
    EXPECT_EQ(Row(grid, 2), "Grass|2|1|0|0|3");
    EXPECT_EQ(Row(grid, 3), "|0|0|1|0|1");
    EXPECT_EQ(Row(grid, 4), "Total|3|1|1|1|6");
    // (1,5) is a row total and (4,1) a column total, and both are grey. The word "Total" at (4,0)
    // has the colour of the labels instead.
    EXPECT_EQ(grid.GetCellBackgroundColour(1, 5), wxColour(224, 224, 224));
    EXPECT_EQ(grid.GetCellBackgroundColour(4, 1), wxColour(224, 224, 224));
    EXPECT_EQ(grid.GetCellBackgroundColour(4, 0), grid.GetLabelBackgroundColour());
    int horizontal = 0;
    int vertical = 0;
    grid.GetCellAlignment(1, 1, &horizontal, &vertical);
    EXPECT_EQ(horizontal, wxALIGN_RIGHT);
    ScreenshotSettled(*frame.frame, "contingency-table");
}

// The unit is remembered in a global that a new view reads when it opens, while views that are
// already open keep their own choice. The test changes the unit in one view, opens a second,
// changes that one and looks at the first again.
TEST(HxContingencyTableViewDlg, AreasFollowTheUnitAndTheNextViewStartsWithTheLastChoice)
{
    Frame frame;
    TableModel model;
    model.data.m_RegionMap = model.region.get();
    // The global outlives a single test, so it is set before the view opens and reads its starting
    // unit from it.
    g_ContingencyTableUnitIndex = 0;
    TableWindow* first = OpenTable(*frame.frame, model.data);
    ASSERT_NE(first, nullptr);
    HxContingencyTableViewDlg& view = first->GetDialog();
    ASSERT_EQ(view.GetUnits()->GetCount(), 3u);
    EXPECT_EQ(view.GetUnits()->GetString(2), wxString::FromUTF8("km\xC2\xB2"));
    EXPECT_TRUE(view.GetIncludeOutside()->IsEnabled());
    EXPECT_FALSE(view.GetIncludeOutside()->GetValue());
    // Inside the area: the first four cells.
    EXPECT_EQ(Row(*view.GetGrid(), 4), "Total|1|1|1|1|4");
    // Setting the selection from code raises no wxWidgets event, so the handler has to be called
    // by hand. The same holds for SetValue on the check box below.
    view.GetUnits()->SetSelection(1);
    view.OnCbnSelchangeUnits();
    // A cell of 100 m by 100 m is 10,000 m², or 1 ha, so the figures equal the cell counts but
    // carry two decimals.
    EXPECT_EQ(Row(*view.GetGrid(), 4), "Total|1.00|1.00|1.00|1.00|4.00");
    view.GetIncludeOutside()->SetValue(true);
    view.OnBnClickedIncludeOutside();
    EXPECT_EQ(Row(*view.GetGrid(), 4), "Total|3.00|1.00|1.00|1.00|6.00");

    TableWindow* second = OpenTable(*frame.frame, model.data);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetDialog().GetUnits()->GetSelection(), 1);
    second->GetDialog().GetUnits()->SetSelection(2);
    second->GetDialog().OnCbnSelchangeUnits();
    // One cell is 0.01 km², so the four inside give 0.04. The total also shows that the second
    // view left out the outside cells although the first includes them: the unit carries over, the
    // tick does not.
    EXPECT_EQ(Row(*second->GetDialog().GetGrid(), 4), "Total|0.01|0.01|0.01|0.01|0.04");
    EXPECT_EQ(view.GetUnits()->GetSelection(), 1);
    EXPECT_EQ(Row(*view.GetGrid(), 4), "Total|3.00|1.00|1.00|1.00|6.00");
    // Later tests in the same process, such as the next one, expect whole cell counts without
    // setting the index themselves.
    g_ContingencyTableUnitIndex = 0;
}

// The area has 3 × 3 cells and the maps 2 × 3. The view then counts all six cells and locks the
// box as if there were no area.
TEST(HxContingencyTableViewDlg, AMaskThatDoesNotFitCountsTheWholeGridForGood)
{
    Frame frame;
    TableModel model;
    model.data.m_RegionMap = model.wrongRegion.get();
    TableWindow* window = OpenTable(*frame.frame, model.data);
    ASSERT_NE(window, nullptr);
    HxContingencyTableViewDlg& view = window->GetDialog();
    EXPECT_EQ(Row(*view.GetGrid(), 4), "Total|3|1|1|1|6");
    EXPECT_TRUE(view.GetIncludeOutside()->GetValue());
    EXPECT_FALSE(view.GetIncludeOutside()->IsEnabled());
    // A second count must not try the area again or unlock its effect: the result stays that of
    // the whole grid.
    view.Recalculate();
    EXPECT_EQ(Row(*view.GetGrid(), 4), "Total|3|1|1|1|6");
}

// With the area's 10 m cells, six cells would give 0.0006 km², shown as 0.00, where 0.06 is
// expected. The cell count in the first case does not depend on the cell size and serves as a
// control. Both maps have 100 m cells here, so the cases tell them apart from the area but not
// from each other.
TEST(HxContingencyTableViewDlg, AfterAMaskThatDoesNotFitAreasUseTheCellSizeOfTheVerticalMap)
{
    // The maps' cells are 100 m wide, the unfit area's 10 m: six cells are 6 ha, not 0.06 ha.
    const struct
    {
        int unit;
        const char* totals;
    } cases[] = {
        {0, "Total|3|1|1|1|6"},
        {1, "Total|3.00|1.00|1.00|1.00|6.00"},
        {2, "Total|0.03|0.01|0.01|0.01|0.06"},
    };
    Frame frame;
    TableModel model;
    model.data.m_RegionMap = model.fineWrongRegion.get();
    g_ContingencyTableUnitIndex = 0;
    TableWindow* window = OpenTable(*frame.frame, model.data);
    ASSERT_NE(window, nullptr);
    HxContingencyTableViewDlg& view = window->GetDialog();
    // The area does not fit, yet the area units stay on offer, unlike in a view opened with no
    // area at all.
    ASSERT_EQ(view.GetUnits()->GetCount(), 3u);
    for (const auto& c : cases)
    {
        view.GetUnits()->SetSelection(c.unit);
        view.OnCbnSelchangeUnits();
        EXPECT_EQ(Row(*view.GetGrid(), 4), c.totals) << "unit " << c.unit;
    }
    g_ContingencyTableUnitIndex = 0;
}

// Each case places the cursor, sends one key-down event straight to the grid and compares the
// cursor afterwards. A selected row of -1 means that the selection is not checked. Escape must
// neither move the cursor nor close the window.
TEST(HxContingencyTableViewDlg, KeysStayInTheGridAndReachTheHeaderCells)
{
    const struct
    {
        int row, column;
        int key;
        bool shift;
        int cursorRow, cursorColumn;
        int selectedRow, selectedColumn;
    } cases[] = {
        // Tab at the end of a row goes on to the next row instead of leaving the grid.
        {1, 5, WXK_TAB, false, 2, 0, -1, -1},
        {1, 1, WXK_TAB, false, 1, 2, -1, -1},
        {1, 1, WXK_UP, false, 0, 1, -1, -1},
        {0, 1, WXK_LEFT, false, 0, 0, -1, -1},
        {1, 1, WXK_RETURN, false, 2, 1, -1, -1},
        {1, 1, WXK_ESCAPE, false, 1, 1, -1, -1},
        // A selection may take the header cells.
        {1, 0, WXK_UP, true, 1, 0, 0, 0},
    };
    Frame frame;
    TableModel model;
    TableWindow* window = OpenTable(*frame.frame, model.data);
    ASSERT_NE(window, nullptr);
    wxGrid& grid = *window->GetDialog().GetGrid();
    // The first case takes column 5 as the end of a row, which holds only for a table of six
    // columns.
    ASSERT_EQ(grid.GetNumberCols(), 6);
    grid.SetFocus();
    for (const auto& c : cases)
    {
        // A selection left by one case would otherwise influence the next.
        grid.ClearSelection();
        grid.SetGridCursor(c.row, c.column);
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = c.key;
        key.SetShiftDown(c.shift);
        key.SetEventObject(&grid);
        grid.GetEventHandler()->ProcessEvent(key);
        Settle();
        EXPECT_EQ(grid.GetGridCursorRow(), c.cursorRow)
            << "key " << c.key << " at " << c.row << "," << c.column;
        EXPECT_EQ(grid.GetGridCursorCol(), c.cursorColumn)
            << "key " << c.key << " at " << c.row << "," << c.column;
        if (c.selectedRow >= 0)
        {
            EXPECT_TRUE(grid.IsInSelection(c.selectedRow, c.selectedColumn));
        }
    }
    EXPECT_FALSE(grid.IsEditable());
    EXPECT_TRUE(window->IsShown());
}

// The view reads the legend when it counts, not when the map element is made, so moving the file
// away after the model is built is enough to cause the error. The message replaces the table as a
// grid of a single cell.
TEST(HxContingencyTableViewDlg, AnErrorShowsOneCellAndTheTableComesBack)
{
    Frame frame;
    TableModel model;
    const std::string soilLegend = model.Path("soil.txt");
    wxRenameFile(wxString::FromUTF8(soilLegend), wxString::FromUTF8(soilLegend + ".away"));
    TableWindow* window = OpenTable(*frame.frame, model.data);
    ASSERT_NE(window, nullptr);
    // The reference stays valid across the error and the recovery because the same grid control is
    // resized and refilled.
    wxGrid& grid = *window->GetDialog().GetGrid();
    ASSERT_EQ(grid.GetNumberRows(), 1);
    ASSERT_EQ(grid.GetNumberCols(), 1);
    EXPECT_EQ(grid.GetCellValue(0, 0), "Cannot read legend for map on horizontal axis.");
    wxRenameFile(wxString::FromUTF8(soilLegend + ".away"), wxString::FromUTF8(soilLegend));
    window->GetDialog().Recalculate();
    EXPECT_EQ(grid.GetNumberCols(), 6);
    // The first column is back at its default width, whatever width the message cell was given.
    EXPECT_EQ(grid.GetColSize(0), grid.GetDefaultColSize());
}

// The first run checks the final counts after 100 steps from another thread. The second closes the
// window while steps are still coming and has no assertion: it passes when neither thread hangs or
// crashes.
TEST(HxContingencyTableViewDlg, StepsOnAWorkerRecountAndClosingDuringTheRunIsClean)
{
    Frame frame;
    TableModel model;
    TableWindow* window = OpenTable(*frame.frame, model.data);
    ASSERT_NE(window, nullptr);
    wxGrid& grid = *window->GetDialog().GetGrid();
    std::atomic<int> passes{0};
    std::thread worker(
        [&]
        {
            for (int pass = 0; pass < 100; ++pass)
            {
                model.Step(pass);
                ++passes;
            }
        });
    // The window thread keeps handling events while it waits, so recounts can run between passes.
    // The count rises after Step returns, so 100 means that the last signal has been delivered.
    EXPECT_TRUE(PumpUntil([&] { return passes == 100; }));
    worker.join();
    // Handles what the last steps left queued for the window thread, so that the grid shows pass
    // 99 before it is compared.
    Settle();
    // After pass 99 the first row holds classes 1, 2, 0.
    EXPECT_EQ(Row(grid, 1), "Forest|0|0|1|1|2");
    // Row 0 pairs as (1,0) (2,1) (0,2) and the unchanged row 1 as (0,3) (1,0) (1,0), so class 1
    // has all three of its cells on Sand.
    EXPECT_EQ(Row(grid, 2), "Grass|3|0|0|0|3");

    // Holds the worker after pass 50 until the window is gone. Passes 51 to 99 are thus sure to
    // emit with no view left, while earlier ones may overlap the closing.
    std::atomic<bool> closed{false};
    std::thread second(
        [&]
        {
            for (int pass = 0; pass < 100; ++pass)
            {
                model.Step(pass);
                while (pass == 50 && !closed)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    // The grid reference from above must not be used from here on.
    window->Close(true);
    Settle();
    closed = true;
    second.join();
    Settle();
}

namespace
{
// For ports whose state is neither saved nor restored: it creates no memento and ignores one it is
// given.
class NoTableMementos : public HxInterfacePortBase::HxMementoMediator
{
public:
    HxVarMemento* CreateMemento(const HxInterfacePortBase&) override { return nullptr; }
    void SetMemento(HxInterfacePortBase&, HxVarMemento&) override {}
};
} // namespace

// Both axes show input maps read from files. The steps check that a finished step alone does not
// recount such a table, and that a new value of the map's port does.
TEST(HxContingencyTableViewDlg, InputMapsFollowTheirPortsAndNotTheSteps)
{
    LandweaveLib::MapData::HxSupportedDrivers::Init();
    // Declared outside the inner block so that the rasters outlive the model whose map elements
    // refer to them. The block also ends the windows and the model before the drivers are shut
    // down.
    HxRasterMap<short> soilA(LandweaveLib::MapData::EInMemory);
    HxRasterMap<short> soilB(LandweaveLib::MapData::EInMemory);
    {
        Frame frame;
        TableModel model;
        const char* header = "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 100\nNODATA_value -9999\n";
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before SetFileName is given its path.
        std::ofstream(model.Path("a.asc")) << header << "0 1 2\n3 0 0\n";
        std::ofstream(model.Path("b.asc")) << header << "3 3 3\n3 3 3\n";
        soilA.SetFileName(LandweaveLib::File::HxFileName(model.Path("a.asc")));
        soilB.SetFileName(LandweaveLib::File::HxFileName(model.Path("b.asc")));
        auto* inputs = new TableBlock("inputs");
        model.controller.AddModelBlock(*inputs);
        std::string fileA = model.Path("a.asc");
        std::string fileB = model.Path("b.asc");
        // The port bears the same id as the map it feeds, "SoilA", in the same block.
        auto* portA = new HxParamInterfacePort<std::string>(*inputs, "SoilA", new NoTableMementos(), &fileA);
        inputs->RegisterInterfacePort(portA);
        inputs->RegisterInterfacePort(
            new HxParamInterfacePort<std::string>(*inputs, "SoilB", new NoTableMementos(), &fileB));
        // The two flags are the reverse of those in TableModel, whose maps are calculated ones.
        inputs->Publish({new HxRasterMapElement(soilA, HxMapElement::MapID("SoilA"), "Soil A",
                                                model.Path("soil.txt"), false, true, ""),
                         new HxRasterMapElement(soilB, HxMapElement::MapID("SoilB"), "Soil B",
                                                model.Path("soil.txt"), false, true, "")});
        HxContingencyTableData data = model.data;
        data.m_ModelBlock1 = "inputs";
        data.m_MapID1 = HxMapElement::MapID("SoilA");
        data.m_DisplayName1 = "Soil A";
        data.m_ModelBlock2 = "inputs";
        data.m_MapID2 = HxMapElement::MapID("SoilB");
        data.m_DisplayName2 = "Soil B";
        TableWindow* window = OpenTable(*frame.frame, data);
        ASSERT_NE(window, nullptr);
        wxGrid& grid = *window->GetDialog().GetGrid();
        ASSERT_EQ(grid.GetNumberRows(), 6);
        // The first file has class 0 in three cells and the second has class 3 everywhere, so
        // Sand's three cells all fall under Peat.
        EXPECT_EQ(Row(grid, 1), "Sand|0|0|0|3|3");

        // The file changes behind the view's back: a step does not count again.
        soilA.SetFileName(LandweaveLib::File::HxFileName(model.Path("b.asc")));
        std::thread step(
            [&] { model.controller.m_StepDone.emit(boost::posix_time::ptime(), HxModelController::EStep); });
        // The window thread handles no events while it joins, so the emit must return without
        // waiting for it. Settle then gives a queued recount the chance to show itself.
        step.join();
        Settle();
        EXPECT_EQ(Row(grid, 1), "Sand|0|0|0|3|3");

        // The port's new value, set on a worker, recounts from the new file on the window thread.
        std::thread user([&] { portA->SetValue(model.Path("b.asc")); });
        user.join();
        Settle();
        // The row map now holds class 3 in all six cells: Sand drops to 0 and Peat has 6. Had the
        // step caused a recount, Sand would have been 0 already in the check before.
        EXPECT_EQ(Row(grid, 1), "Sand|0|0|0|0|0");
        EXPECT_EQ(Row(grid, 4), "Peat|0|0|0|6|6");
        // Closes the view before the ports and the controller it follows are destroyed at the end
        // of the block.
        window->Close(true);
        Settle();
    }
    LandweaveLib::MapData::HxSupportedDrivers::Destroy();
}

// The manager keeps one entry per set of data: adding equal data again returns false, and showing
// it again returns the same window.
TEST(HxUIManagerTables, EqualDataGiveOneWindowAndTheKeyDoesNotJoinNamesTogether)
{
    Frame frame;
    TableModel model;
    HxUIManager manager;
    manager.SetMDIFrameWnd(frame.frame);
    manager.SetModelController(&model.controller);
    ASSERT_TRUE(manager.AddContingencyTableWindow(model.data));
    EXPECT_FALSE(manager.AddContingencyTableWindow(model.data));
    wxMDIChildFrame* window = manager.ShowContingencyTableWindow(model.data);
    ASSERT_NE(window, nullptr);
    Settle();
    // The manager names the column map first and the row map second, the reverse of the title that
    // OpenTable builds.
    EXPECT_EQ(window->GetTitle(), "Contingency table Soil and Land use");
    EXPECT_EQ(manager.ShowContingencyTableWindow(model.data), window);

    // Block "a" with port "bc" and block "ab" with port "c" are two tables.
    HxContingencyTableData first = model.data;
    first.m_ModelBlock1 = "a";
    first.m_MapID1 = HxMapElement::MapID("bc");
    HxContingencyTableData second = model.data;
    second.m_ModelBlock1 = "ab";
    second.m_MapID1 = HxMapElement::MapID("c");
    // Joined without a boundary, both pairs would read "abc", and the second table would be
    // refused as a duplicate.
    EXPECT_NE(HxUIManager::GetContingencyTableWindowName(first),
              HxUIManager::GetContingencyTableWindowName(second));
    // Adding does not need the block to exist in the model: the controller has no block "a" or
    // "ab".
    EXPECT_TRUE(manager.AddContingencyTableWindow(first));
    EXPECT_TRUE(manager.AddContingencyTableWindow(second));
    manager.Cleanup();
    Settle();
}

TEST(HxUIManagerTables, TheTableWindowIsBuiltFromTheLibrarysResources)
{
    // The window's icon is the library's picture 8020.
    const wxBitmap icon = HxLoadLibraryBitmap(HxContingencyTableViewDlg::IDI_WINDOW);
    ASSERT_TRUE(icon.IsOk());
    EXPECT_EQ(icon.GetWidth(), 16);
    EXPECT_EQ(icon.GetHeight(), 16);

    Frame frame;
    TableModel model;
    HxUIManager manager;
    manager.SetMDIFrameWnd(frame.frame);
    // The manager was given no controller here; the table reaches the model through the controller
    // pointer in its own data.
    ASSERT_TRUE(manager.AddContingencyTableWindow(model.data));
    auto* window = dynamic_cast<TableWindow*>(manager.ShowContingencyTableWindow(model.data));
    ASSERT_NE(window, nullptr);
    Settle();
    // Built from the library's dialog: the controls carry their numbers.
    EXPECT_NE(window->GetDialog().FindWindow(HxContingencyTableViewDlg::IDC_UNITS_LABEL), nullptr);
    EXPECT_EQ(window->GetDialog().GetId(), HxContingencyTableViewDlg::IDD);
    manager.Cleanup();
    Settle();
}

// Both projects use the same block and map ids, so an entry left over from the first would make
// the second Add return false. The second project has a region map and the first has none, so old
// data would show one unit instead of three.
TEST(HxUIManagerTables, AfterCleanupATableOfTheSameMapsOpensOnTheNextProject)
{
    Frame frame;
    HxUIManager manager;
    manager.SetMDIFrameWnd(frame.frame);
    auto model = std::make_unique<TableModel>();
    ASSERT_TRUE(manager.AddContingencyTableWindow(model->data));
    ASSERT_NE(manager.ShowContingencyTableWindow(model->data), nullptr);
    Settle();
    // Cleanup and Settle come before the model is deleted, so the table window is gone before its
    // controller and maps.
    manager.Cleanup();
    Settle();
    model.reset();

    TableModel next;
    next.data.m_RegionMap = next.region.get();
    ASSERT_TRUE(manager.AddContingencyTableWindow(next.data));
    wxMDIChildFrame* window = manager.ShowContingencyTableWindow(next.data);
    ASSERT_NE(window, nullptr);
    Settle();
    auto* table = dynamic_cast<TableWindow*>(window);
    ASSERT_NE(table, nullptr);
    // The new project's region map: three units.
    EXPECT_EQ(table->GetDialog().GetUnits()->GetCount(), 3u);
    EXPECT_EQ(Row(*table->GetDialog().GetGrid(), 4), "Total|1|1|1|1|4");
    manager.Cleanup();
    Settle();
}

namespace
{
using ManagerWindow = HxUIWindow<HxContingencyTableManagerDlg, HxContingencyTableManagerDlg::IDD>;

/// The manager as a plug-in hosts it: in a model-UI window, over the UI manager of the model.
struct ManagerFixture
{
    // The dialog gets the UI manager before Create, as it needs the manager's model to fill its
    // trees. By then the manager must already know the frame and the controller.
    ManagerFixture()
    {
        manager.SetMDIFrameWnd(frame.frame);
        manager.SetModelController(&model.controller);
        window = new ManagerWindow(nullptr);
        window->GetDialog().SetUIManager(manager);
        window->Create(frame.frame, wxID_ANY, "Contingency tables");
        Settle();
    }
    // Closes the tables that a test opened while the model is still alive, since the members are
    // destroyed only after this body.
    ~ManagerFixture()
    {
        manager.Cleanup();
        Settle();
    }
    // Searches depth first, returns the first item whose shown text matches, and an invalid id
    // when there is none. The comparison is case-sensitive, which the tests need: "land use" is
    // the block and "Land use" a map within it.
    wxTreeItemId Find(wxTreeCtrl& tree, wxTreeItemId parent, const std::string& text)
    {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk();
             item = tree.GetNextChild(parent, cookie))
        {
            if (tree.GetItemText(item).utf8_string() == text)
                return item;
            const wxTreeItemId found = Find(tree, item, text);
            if (found.IsOk())
                return found;
        }
        return wxTreeItemId();
    }
    // A failed ASSERT leaves only this function, so the test goes on with the old selection.
    void Select(wxTreeCtrl& tree, const std::string& text)
    {
        const wxTreeItemId item = Find(tree, tree.GetRootItem(), text);
        ASSERT_TRUE(item.IsOk()) << text;
        tree.SelectItem(item);
    }
    // Goes through all levels because MDI children need not hang directly under the frame. The
    // manager's own window is of another type and is not counted.
    static int CountTables(wxWindow& window)
    {
        int count = dynamic_cast<TableWindow*>(&window) != nullptr ? 1 : 0;
        for (wxWindow* child : window.GetChildren())
            count += CountTables(*child);
        return count;
    }
    int OpenTables() const { return CountTables(*frame.frame); }

    Frame frame;
    TableModel model;
    HxUIManager manager;
    ManagerWindow* window = nullptr;
    // Records the dialog's messages so that tests can read their texts.
    LandweaveTest::ScriptedMessageBoxes boxes;
};
} // namespace

// A block is not a map, so choosing one counts as no choice. On the first press both axes are
// wrong, yet only the vertical one is reported; two boxes after two presses prove that the check
// stops at the first problem.
TEST(HxContingencyTableManagerDlg, ABlockChosenOnAnAxisIsRefusedTheVerticalOneFirst)
{
    ManagerFixture fixture;
    HxContingencyTableManagerDlg& dialog = fixture.window->GetDialog();
    // The block's XML id "land_use" shows a blank.
    fixture.Select(*dialog.GetVerticalTree(), "land use");
    fixture.Select(*dialog.GetHorizontalTree(), "land use");
    ScreenshotSettled(*fixture.frame.frame, "contingency-manager");
    dialog.OnBnClickedShowTable();
    fixture.Select(*dialog.GetVerticalTree(), "Soil");
    dialog.OnBnClickedShowTable();
    ASSERT_EQ(fixture.boxes.boxes.size(), 2u);
    EXPECT_EQ(fixture.boxes.boxes[0].text, "Please select a map on the vertical axis.");
    EXPECT_EQ(fixture.boxes.boxes[1].text, "Please select a map on the horizontal axis.");
    EXPECT_EQ(fixture.OpenTables(), 0);
}

TEST(HxContingencyTableManagerDlg, TreesHaveButtonsAndLinesAndShowTheModelsRasterMaps)
{
    ManagerFixture fixture;
    HxContingencyTableManagerDlg& dialog = fixture.window->GetDialog();
    for (wxTreeCtrl* tree : {dialog.GetVerticalTree(), dialog.GetHorizontalTree()})
    {
        EXPECT_TRUE(tree->HasFlag(wxTR_HAS_BUTTONS));
        EXPECT_TRUE(tree->HasFlag(wxTR_LINES_AT_ROOT));
        EXPECT_FALSE(tree->HasFlag(wxTR_NO_LINES));
        const wxTreeItemId block = fixture.Find(*tree, tree->GetRootItem(), "land use");
        ASSERT_TRUE(block.IsOk());
        EXPECT_TRUE(tree->IsExpanded(block));
        // GetChildrenCount includes deeper levels by default, so 2 means the two maps and nothing
        // beneath them.
        EXPECT_EQ(tree->GetChildrenCount(block), 2u);
    }
    EXPECT_NE(dialog.FindWindow(HxContingencyTableManagerDlg::IDC_SHOW_TABLE), nullptr);
}

// A map may be compared with itself. The second press finds the entry made by the first and brings
// no further window and no message.
TEST(HxContingencyTableManagerDlg, TheSameMapOnBothAxesOpensOneWindowPressedTwice)
{
    ManagerFixture fixture;
    HxContingencyTableManagerDlg& dialog = fixture.window->GetDialog();
    fixture.Select(*dialog.GetVerticalTree(), "Soil");
    fixture.Select(*dialog.GetHorizontalTree(), "Soil");
    dialog.OnBnClickedShowTable();
    Settle();
    dialog.OnBnClickedShowTable();
    Settle();
    EXPECT_TRUE(fixture.boxes.boxes.empty());
    EXPECT_EQ(fixture.OpenTables(), 1);
}

// The trees keep each item's name beside it: a map or a block named in Latin-1, with a backslash or in
// UTF-8 beyond Latin-1 shows escaped where it must, and is found by the name the model holds.
TEST(HxContingencyTableManagerDlg, MapsAndBlocksOfAnyNameAreChosenByTheNamesTheModelHolds)
{
    ManagerFixture fixture;
    HxContingencyTableManagerDlg& dialog = fixture.window->GetDialog();
    // The second name holds a real backslash followed by "xe9". A dialog that turned shown text
    // back into a name could take that for an escaped byte, as in the first name.
    const std::vector<std::string> names = {"Caf\xe9", "lit\\xe9", "\xe5\x9c\xb0\xe5\x9b\xb3"};
    auto* block = new TableBlock("maps_caf\xe9");
    fixture.model.controller.AddModelBlock(*block);
    std::vector<HxMapElement*> elements;
    for (const std::string& name : names)
        elements.push_back(new HxRasterMapElement(*fixture.model.soil, HxMapElement::MapID(name), name,
                                                  fixture.model.Path("soil.txt"), true, false, ""));
    block->Publish(elements);
    // The trees were filled before this block existed; the signal makes them fill again, and
    // Settle lets that happen before the search.
    fixture.model.controller.m_MapsUpdated.emit();
    Settle();
    ASSERT_TRUE(fixture
                    .Find(*dialog.GetVerticalTree(), dialog.GetVerticalTree()->GetRootItem(),
                          LandweaveMFCUISDK::ShownText("maps caf\xe9").utf8_string())
                    .IsOk());
    int tables = fixture.OpenTables();
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        fixture.Select(*dialog.GetVerticalTree(), LandweaveMFCUISDK::ShownText(name).utf8_string());
        fixture.Select(*dialog.GetHorizontalTree(), "Soil");
        dialog.OnBnClickedShowTable();
        Settle();
        // The text after << is evaluated only when the check fails, and then the list has a first
        // box to read.
        EXPECT_TRUE(fixture.boxes.boxes.empty()) << fixture.boxes.boxes[0].text;
        // Each name must open a window of its own, so the expected number rises by one per round.
        EXPECT_EQ(fixture.OpenTables(), ++tables);
    }
}

// The join keeps the window thread from handling events until all three signals are out, so they
// are pending together and must merge into a single refill.
TEST(HxContingencyTableManagerDlg, ThreeMapsUpdatedSignalsFromAWorkerGiveOneRefill)
{
    ManagerFixture fixture;
    HxContingencyTableManagerDlg& dialog = fixture.window->GetDialog();
    // Opening the dialog has already filled the trees, so only the difference counts.
    const int before = dialog.GetFillCount();
    std::thread worker(
        [&]
        {
            for (int i = 0; i < 3; ++i)
                fixture.model.controller.m_MapsUpdated.emit();
        });
    worker.join();
    Settle();
    EXPECT_EQ(dialog.GetFillCount(), before + 1);
}

} // namespace HxContingencyTableViewGuiTests
