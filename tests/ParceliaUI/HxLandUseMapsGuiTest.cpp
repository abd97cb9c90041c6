// The land-use maps page and the grid's map cell with real layer windows.

#include "HxBCGPGridCtrl.h"
#include "HxBCGPGridItems.h"
#include "HxLandUseMapsDialog.h"

#include "LandweaveMFCUISDK/HxUIManager.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerCollection.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"

#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveTestSupport.h"
#include "ParceliaUITestBlock.h"

#include "../LandweaveMFCUISDK/HxDialogGuiSupport.h"
#include "../LandweaveMFCUISDK/LayerViewer/HxLegendsHost.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/mdi.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace HxLandUseMapsGuiTests
{

using LandweaveLib::File::HxFileName;
using LandweaveMFCUISDK::Controls::HxMapButton;
using Parcelia::HxLandUseMapsDialog;

using FactoryTest::LegendsHost;

namespace
{

void Settle()
{
    for (int i = 0; i < 10; ++i)
    {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        wxMilliSleep(5);
    }
}

const char* const Map = "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 100\nNODATA_value -9999\n"
                        "0 1 2\n3 -9999 1\n";
const char* const Legend = "Version 2\nNClasses 4\nPalette\n034\t110\t050\n170\t200\t100\n240\t210\t120\n"
                           "200\t120\t040\nStateOrderColor 0\nLegendType 0\nForest\nGrassland\nCropland\n"
                           "Intensive\nShowUnit=0\n";

/// A main frame, a project with the maps block over an initial map, a UI manager, and the page in a
/// frame of its own.
struct Project
{
    Project()
    {
        HxResourceManager& resources = HxResourceManagerSingleton::Instance();
        if (resources.GetModule() == nullptr)
        {
            resources.SetBaseName("veviv");
            resources.SetLanguage("EN");
        }
        LandweaveLib::MapData::HxSupportedDrivers::Init();
        LandweaveTest::WriteTextFile(folder.File("maps/initial.asc"), Map);
        LandweaveTest::WriteTextFile(folder.File("Legends/land_use.txt"), Legend);
        frame = new wxMDIParentFrame(nullptr, wxID_ANY, "Landweave", wxPoint(0, 0), wxSize(900, 640));
        frame->Show();
        wxTheApp->SetTopWindow(frame);
        block = new ParceliaUITest::MapsBlock(HxFileName(folder.File("maps/initial.asc")));
        controller.AddModelBlock(*block);
        manager.SetMDIFrameWnd(frame);
        manager.SetModelController(&controller);
        manager.InitUI();
        pageFrame = new wxFrame(frame, wxID_ANY, "Land use maps", wxPoint(600, 0), wxSize(360, 140));
        page = new HxLandUseMapsDialog(pageFrame, &manager);
        pageFrame->Show();
        Settle();
    }
    ~Project()
    {
        pageFrame->Destroy();
        Settle();
        manager.Cleanup();
        Settle();
        frame->Hide();
        frame->Destroy();
        Settle();
        wxTheApp->SetTopWindow(nullptr);
        LandweaveLib::MapData::HxSupportedDrivers::Destroy();
    }

    /// A pass of the simulation worker naming `file` as the result map; waits until the window
    /// thread had its turn.
    void RunOnWorker(const std::string& file)
    {
        std::thread worker(
            [this, file]
            {
                block->finalMap.GetValue() = HxFileName(file);
                block->FireFinalMap();
            });
        worker.join();
        Settle();
    }

    /// The host's word that a run ended, on the window thread; waits until the window thread has
    /// done what follows from it.
    void EndRun(bool reached)
    {
        controller.m_UIRunDone.emit(boost::posix_time::ptime(boost::gregorian::date(2020, 1, 1)), reached);
        Settle();
        Settle();
    }

    static void Click(HxMapButton& button)
    {
        wxCommandEvent click(wxEVT_BUTTON, button.GetId());
        click.SetEventObject(&button);
        button.GetEventHandler()->ProcessEvent(click);
        Settle();
    }

    HxLayerWindow* Window(const std::string& id) const
    {
        return dynamic_cast<HxLayerWindow*>(manager.GetWindow("LayerWindow" + id));
    }

    LandweaveTest::TempDir folder;
    LegendsHost host{folder.File("Legends")};
    wxMDIParentFrame* frame;
    HxModelController controller;
    ParceliaUITest::MapsBlock* block;
    HxUIManager manager;
    wxFrame* pageFrame;
    HxLandUseMapsDialog* page;
};

} // namespace

TEST(HxLandUseMapsGui, TheFinalMapButtonWaitsForARunResultThatExists)
{
    Project project;
    HxLandUseMapsDialog& page = *project.page;
    EXPECT_EQ("LandUseMapsDialog", page.GetName());
    EXPECT_EQ(113, page.GetId());
    const std::pair<int, const char*> texts[] = {{1054, "Initial land use map:"},
                                                 {1055, "Show map..."},
                                                 {1053, "Modeled future land use map:"},
                                                 {1056, "Show map..."}};
    for (const auto& [id, text] : texts)
    {
        wxWindow* control = page.FindWindow(id);
        ASSERT_NE(nullptr, control) << id;
        EXPECT_EQ(text, control->GetLabel()) << id;
    }
    EXPECT_EQ(&page.GetInitialMapButton(), page.FindWindow(1055));
    EXPECT_TRUE(page.GetInitialMapButton().IsEnabled());
    EXPECT_FALSE(page.GetFinalMapButton().IsEnabled());
    // The two rows: label and button side by side, the second row below the first.
    EXPECT_LT(page.FindWindow(1054)->GetRect().GetRight(), page.GetInitialMapButton().GetRect().GetLeft());
    EXPECT_LT(page.GetInitialMapButton().GetRect().GetBottom(), page.GetFinalMapButton().GetRect().GetTop());
    LandweaveDialogTest::ScreenshotSettled(*project.pageFrame, "parcelia-land-use-maps-page");

    // The initial map, twice: one window, one layer, the legend from the legends folder.
    Project::Click(page.GetInitialMapButton());
    HxLayerWindow* initial = project.Window("initial_land_use_map");
    ASSERT_NE(nullptr, initial);
    EXPECT_EQ("Initial land use map", initial->GetWindowTitle());
    ASSERT_NE(nullptr, initial->GetActiveLayer());
    EXPECT_EQ(project.folder.File("Legends/land_use.txt"),
              initial->GetActiveLayer()->GetSetting("legendfilename"));
    Project::Click(page.GetInitialMapButton());
    EXPECT_EQ(initial, project.Window("initial_land_use_map"));
    EXPECT_EQ(1u, initial->GetLayerCollection().GetLayerCount());

    // A result map that was not written leaves the button as it is.
    project.RunOnWorker(project.folder.File("work/cov_all.10.asc"));
    EXPECT_FALSE(page.GetFinalMapButton().IsEnabled());

    LandweaveTest::WriteTextFile(project.folder.File("work/cov_all.10.asc"), Map);
    project.RunOnWorker(project.folder.File("work/cov_all.10.asc"));
    EXPECT_TRUE(page.GetFinalMapButton().IsEnabled());
    Project::Click(page.GetFinalMapButton());
    HxLayerWindow* result = project.Window("future_land_use_map");
    ASSERT_NE(nullptr, result);
    EXPECT_EQ("Final land use map", result->GetWindowTitle());
    Project::Click(page.GetFinalMapButton());
    EXPECT_EQ(result, project.Window("future_land_use_map"));
    EXPECT_EQ(1u, result->GetLayerCollection().GetLayerCount());
    EXPECT_NE(initial, result);

    // A later run naming a missing map keeps the button on the last map found.
    project.RunOnWorker(project.folder.File("work/cov_all.3.asc"));
    EXPECT_TRUE(page.GetFinalMapButton().IsEnabled());
    LandweaveDialogTest::ScreenshotSettled(*project.frame, "parcelia-land-use-maps-final");
}

namespace
{
/// The cells of the map that the final map's window shows, row by row; empty without one.
std::vector<double> ShownCells(const Project& project)
{
    std::vector<double> cells;
    HxLayerWindow* window = project.Window("future_land_use_map");
    const auto* layer =
        window != nullptr ? dynamic_cast<HxRasterMapLayer*>(window->GetActiveLayer()) : nullptr;
    if (layer == nullptr)
        return cells;
    for (uint32_t row = 0; row < layer->GetImpl().NRows(); ++row)
        for (uint32_t col = 0; col < layer->GetImpl().NCols(); ++col)
        {
            double value = 0;
            layer->GetImpl().GetValue(value, row, col);
            cells.push_back(value);
        }
    return cells;
}
} // namespace

TEST(HxLandUseMapsGui, AnOpenFinalMapWindowShowsTheResultOfTheLaterRunOnceThatRunEnds)
{
    const char* const secondMap = "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 100\n"
                                  "NODATA_value -9999\n3 2 1\n0 -9999 3\n";
    const char* const thirdMap = "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 100\n"
                                 "NODATA_value -9999\n1 1 1\n2 -9999 2\n";
    Project project;
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxLandUseMapsDialog& page = *project.page;
    const std::string result = project.folder.File("work/cov_all.10.asc");

    // The first run's result, opened after the run.
    LandweaveTest::WriteTextFile(result, Map);
    project.RunOnWorker(result);
    project.EndRun(true);
    Project::Click(page.GetFinalMapButton());
    ASSERT_NE(nullptr, project.Window("future_land_use_map"));
    EXPECT_EQ((std::vector<double>{0, 1, 2, 3, -9999, 1}), ShownCells(project));

    // A second run rewrites the file pass by pass: the window keeps its map while the run goes on,
    // and shows the new one once the run has ended.
    LandweaveTest::WriteTextFile(result, secondMap);
    project.RunOnWorker(result);
    EXPECT_EQ((std::vector<double>{0, 1, 2, 3, -9999, 1}), ShownCells(project));
    project.EndRun(true);
    ASSERT_TRUE(
        LandweaveDialogTest::PumpUntil([&] { return project.Window("future_land_use_map") != nullptr; }));
    HxLayerWindow* renewed = project.Window("future_land_use_map");
    EXPECT_EQ("Final land use map", renewed->GetWindowTitle());
    EXPECT_EQ(1u, renewed->GetLayerCollection().GetLayerCount());
    EXPECT_EQ((std::vector<double>{3, 2, 1, 0, -9999, 3}), ShownCells(project));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    LandweaveDialogTest::ScreenshotSettled(*project.frame, "parcelia-final-map-after-second-run");

    // A run the user stopped leaves the result of its last pass, which the window shows as well; a
    // run without a new result leaves the window alone.
    LandweaveTest::WriteTextFile(result, thirdMap);
    project.RunOnWorker(result);
    project.EndRun(false);
    ASSERT_TRUE(
        LandweaveDialogTest::PumpUntil([&] { return project.Window("future_land_use_map") != nullptr; }));
    EXPECT_EQ((std::vector<double>{1, 1, 1, 2, -9999, 2}), ShownCells(project));
    renewed = project.Window("future_land_use_map");
    LandweaveTest::WriteTextFile(result, Map);
    project.EndRun(true);
    EXPECT_EQ(renewed, project.Window("future_land_use_map"));
    EXPECT_EQ((std::vector<double>{1, 1, 1, 2, -9999, 2}), ShownCells(project));

    // A window whose old map is gone while a new run has started already waits for that run's end.
    const char* const fourthMap = "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 100\n"
                                  "NODATA_value -9999\n0 0 0\n1 -9999 1\n";
    project.RunOnWorker(result);
    project.host.calculating = true;
    project.EndRun(true);
    EXPECT_EQ(nullptr, project.Window("future_land_use_map"));
    LandweaveTest::WriteTextFile(result, fourthMap);
    project.host.calculating = false;
    project.EndRun(true);
    ASSERT_NE(nullptr, project.Window("future_land_use_map"));
    EXPECT_EQ((std::vector<double>{0, 0, 0, 1, -9999, 1}), ShownCells(project));
    renewed = project.Window("future_land_use_map");

    // A closed window stays closed.
    project.RunOnWorker(result);
    renewed->Destroy();
    Settle();
    project.EndRun(true);
    EXPECT_EQ(nullptr, project.Window("future_land_use_map"));
}

TEST(HxLandUseMapsGui, WithoutAModelControllerBothButtonsStayDisabled)
{
    Project project;
    HxUIManager idle;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Land use maps");
    auto* page = new HxLandUseMapsDialog(frame, &idle);
    auto* bare = new HxLandUseMapsDialog(frame, nullptr);
    for (HxLandUseMapsDialog* each : {page, bare})
    {
        EXPECT_FALSE(each->GetMaps().IsBound());
        EXPECT_FALSE(each->GetInitialMapButton().IsEnabled());
        EXPECT_FALSE(each->GetFinalMapButton().IsEnabled());
    }
    // The project's result port is not the idle page's: its run changes nothing there.
    LandweaveTest::WriteTextFile(project.folder.File("work/cov_all.10.asc"), Map);
    project.RunOnWorker(project.folder.File("work/cov_all.10.asc"));
    EXPECT_FALSE(page->GetFinalMapButton().IsEnabled());
    EXPECT_TRUE(project.page->GetFinalMapButton().IsEnabled());
    frame->Destroy();
    Settle();
}

TEST(HxLandUseMapsGui, AMapCellShowsItsMapInItsWindowOnAClick)
{
    Project project;
    auto* grid = new Parcelia::HxBCGPGridCtrl(project.pageFrame);
    grid->AppendCols(2);
    grid->AppendRows(1);
    grid->SetRowHeaderText(0, "Final");
    grid->SetSize(project.pageFrame->GetClientSize());
    grid->Raise();
    grid->SetItemValue(0, 0, std::string("Land use"));
    Parcelia::HxMapGridCell* cell =
        Parcelia::HxMapGridCell::Attach(*grid, 0, 1, "Show", &project.manager, "grid_map");
    cell->SetMapFile(HxFileName(project.folder.File("maps/initial.asc")));
    cell->SetMapTitle("Land use");
    cell->SetMapLegendFilename("land_use.txt");
    EXPECT_EQ("Show", grid->GetCellValue(0, 1));
    // No paste or cut reaches the button's text.
    EXPECT_TRUE(grid->IsCellReadOnly(0, 1));
    EXPECT_FALSE(grid->IsCellReadOnly(0, 0));

    // A click the cell does not take goes on to the grid's parent.
    bool skipped = false;
    project.pageFrame->Bind(wxEVT_GRID_CELL_LEFT_CLICK, [&skipped](wxGridEvent&) { skipped = true; });
    wxGridEvent click(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, 0, 1);
    grid->GetEventHandler()->ProcessEvent(click);
    Settle();
    HxLayerWindow* window = project.Window("grid_map");
    ASSERT_NE(nullptr, window);
    EXPECT_EQ("Land use", window->GetWindowTitle());
    EXPECT_FALSE(skipped); // the cell took the click
    wxGridEvent text(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, 0, 0);
    grid->GetEventHandler()->ProcessEvent(text);
    EXPECT_TRUE(skipped);
    LandweaveDialogTest::ScreenshotSettled(*project.pageFrame, "parcelia-grid-map-cell");
    grid->Destroy();
    Settle();
    // The cell's end closes its window.
    EXPECT_EQ(nullptr, project.Window("grid_map"));
}

} // namespace HxLandUseMapsGuiTests
