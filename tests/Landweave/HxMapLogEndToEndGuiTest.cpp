// The map log from end to end in the desktop: a copy of a project with a region block, a block
// whose map each pass computes and an input raster-map block is opened, logging is turned on from the
// simulation menu with all three maps ticked, and a run of five yearly steps leaves the folder tree,
// the log file and the mask collection file that the map-comparison program reads; with writing to Excel on
// as well, the workbook saved at the end holds a column per write moment.

#include "DesktopGuiFixture.h"

#include "HxHostDialogs.h"
#include "HxLandweaveHost.h"
#include "HxLinkToExcel.h"
#include "HxLinkToExcelSettingsDlg.h"
#include "HxLogSettingsDlg.h"
#include "HxMainFrame.h"

#include "LandweaveMFCUISDK/HxCheckTreeCtrl.h"
#include "LandweaveMFCUISDK/HxFileBrowseCtrl.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveSDK/HxSimulationRunState.h"
#include "LandweaveTestSupport.h"
#include "XlsxReadBack.h"

#include "../LandweaveMFCUISDK/HxDialogGuiSupport.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace HxMapLogEndToEndGuiTests
{

using namespace HostTest;

namespace
{
boost::posix_time::ptime MapLogYear(int year)
{
    return boost::posix_time::ptime(boost::gregorian::date(static_cast<unsigned short>(year), 1, 1));
}

class MapLogEndToEndTest : public DesktopGuiTest
{
protected:
    MapLogEndToEndTest()
    {
        for (const char* library : {"HostTestUiWindows.so", "Region.so", "HostAnimationBlocks.so"})
            folders.AddLibrary(library, library);
    }

    ~MapLogEndToEndTest() override { HxHostDialogs::SetShownHook({}); }

    HxSimulationEngine& Engine() { return host->GetProject()->GetSimulationEngine(); }
    bool IsIdle() { return Engine().m_RunState.Equals(HxSimulationRunState::EIdle); }

    /// Opens a copy of the fixture project in the desktop and waits until its model is ready.
    void OpenCopy()
    {
        std::filesystem::copy(fixture, copy, std::filesystem::copy_options::recursive);
        const std::string project = (copy / "map-log.weaveproj").string();
        ASSERT_NO_FATAL_FAILURE(StartReady(project));
        ASSERT_TRUE(LandweaveDialogTest::PumpUntil([this] { return IsIdle(); }));
        ASSERT_EQ(Engine().GetSimulationTime(), MapLogYear(2010));
        ASSERT_EQ(Engine().GetSimulationEndTime(), MapLogYear(2015));
    }

    /// Turns the map log on from the simulation menu with every year from 2010 to 2015 as a moment,
    /// the year in file names, every map ticked and the simulation "run1".
    void TurnMapLogOn()
    {
        // The moments of every year, as the generate button makes them, with the year in file names.
        HxXvcLogMapVisitor::Settings earlier;
        for (int year = 2010; year <= 2015; ++year)
            earlier.moments.push_back(MapLogYear(year));
        earlier.timeFormat = 0;
        Frame().GetSimulationControl().GetMapLog().SetSettings(earlier);

        std::vector<std::string> ticked;
        std::string shownLogFile;
        HxHostDialogs::SetShownHook(
            [&](wxDialog& dialog)
            {
                auto* settings = dynamic_cast<HxLogSettingsDlg*>(&dialog);
                if (settings == nullptr)
                {
                    dialog.EndModal(wxID_CANCEL);
                    return;
                }
                for (const auto& leaf : settings->GetMapItems())
                {
                    settings->GetTree()->Toggle(leaf.first);
                    ticked.push_back(leaf.second.blockText + "/" + leaf.second.displayName);
                }
                shownLogFile = dynamic_cast<LandweaveMFCUISDK::Controls::HxFileBrowseCtrl*>(
                                   dialog.FindWindow(HxLogSettingsDlg::IDC_LOG_FILE))
                                   ->GetEdit()
                                   ->GetValue()
                                   .utf8_string();
                dynamic_cast<wxTextCtrl*>(dialog.FindWindow(HxLogSettingsDlg::IDC_SIMULATION_NAME))
                    ->ChangeValue("run1");
                LandweaveDialogTest::QueueButton(dialog, HxLogSettingsDlg::IDC_TURN_ON);
            });
        wxCommandEvent logMaps(wxEVT_MENU, HxSimulationControl::LogMaps);
        Frame().ProcessWindowEvent(logMaps);
        HxHostDialogs::SetShownHook({});
        EXPECT_EQ(ticked,
                  (std::vector<std::string>{"Regions/Regions map", "Land use/LandUse", "Soil/Soil map"}));
        EXPECT_EQ(shownLogFile, (log / "maps.log").string()) << "the project's log file";
        ASSERT_TRUE(Frame().GetSimulationControl().IsChecked(HxSimulationControl::LogMaps));
    }

    /// Runs from the menu to the end time, 2015, and waits until the engine is idle again.
    void RunToTheEnd()
    {
        wxCommandEvent run(wxEVT_MENU, HxSimulationControl::Run);
        Frame().ProcessWindowEvent(run);
        ASSERT_TRUE(LandweaveDialogTest::PumpUntil(
            [this] { return Engine().GetSimulationTime() == MapLogYear(2015) && IsIdle(); }));
        LandweaveDialogTest::Settle();
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    }

    /// The folder tree, the log file, the legends and regions.msk that a run logging every map
    /// in every year from 2010 to 2015 leaves.
    void ExpectMapLog()
    {
        namespace fs = std::filesystem;
        // One file per map and year below the block and simulation folders, the legends beside them.
        std::string expected = "MaskCollectionFile=regions.msk\nLegendsDir=Legends\n";
        for (int year = 2010; year <= 2015; ++year)
        {
            const std::string name = "LandUse_" + std::to_string(year) + ".rst";
            EXPECT_TRUE(fs::is_regular_file(log / "Land_use" / "run1" / name)) << name;
            expected += "LandUse=Land_use\\run1\\" + name + "\n";
        }
        for (int year = 2010; year <= 2015; ++year)
        {
            const std::string name = "Regions map_" + std::to_string(year) + ".rst";
            EXPECT_TRUE(fs::is_regular_file(log / "Regions" / "run1" / name)) << name;
            expected += "Regions=Regions\\run1\\" + name + "\n";
        }
        // The input map, which nothing has read into memory, is read from its file for the log.
        for (int year = 2010; year <= 2015; ++year)
        {
            const std::string name = "Soil map_" + std::to_string(year) + ".rst";
            EXPECT_TRUE(fs::is_regular_file(log / "Soil" / "run1" / name)) << name;
            expected += "Soil=Soil\\run1\\" + name + "\n";
        }
        EXPECT_EQ(LandweaveTest::ReadTextFile((log / "maps.log").string()), expected);
        for (const char* legend : {"LandUse.txt", "Regions.txt", "Soil.txt"})
            EXPECT_EQ(LandweaveTest::ReadTextFile((log / "Legends" / legend).string()),
                      LandweaveTest::ReadTextFile((fixture / "Legends" / legend).string()))
                << legend;
        std::set<std::string> top;
        for (const auto& entry : fs::directory_iterator(log))
            top.insert(entry.path().filename().string());
        EXPECT_EQ(top, (std::set<std::string>{"Land_use", "Legends", "Regions", "Soil", "maps.log",
                                              "regions.asc", "regions.msk"}));

        // The region map beside the mask collection file, with its regions 0 to 3.
        EXPECT_TRUE(fs::is_regular_file(log / "regions.asc"));
        EXPECT_EQ(LandweaveTest::ReadTextFile((log / "regions.msk").string()),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
                  "<maskcollection version=\"0\">\n"
                  "  <mask basemappath=\"regions.asc\" displayname=\"Regions\" mergeregions=\"0\">\n"
                  "    <selectedregions>\n"
                  "      <value value=\"0\"/>\n"
                  "      <value value=\"1\"/>\n"
                  "      <value value=\"2\"/>\n"
                  "      <value value=\"3\"/>\n"
                  "    </selectedregions>\n"
                  "  </mask>\n"
                  "</maskcollection>\n");
    }

    const std::filesystem::path fixture =
        std::filesystem::path(LANDWEAVE_TEST_DATA_DIR) / "projects" / "map-log";
    const std::filesystem::path copy = std::filesystem::path(folders.Scratch()) / "map-log";
    const std::filesystem::path log = copy / "xvc";
};
} // namespace

TEST_F(MapLogEndToEndTest, AYearlyRunLogsEveryTickedMapWithTheirLegendsAndTheRegionMask)
{
    ASSERT_NO_FATAL_FAILURE(OpenCopy());
    ASSERT_NO_FATAL_FAILURE(TurnMapLogOn());
    ASSERT_NO_FATAL_FAILURE(RunToTheEnd());
    // The last moment turned logging off.
    EXPECT_FALSE(Frame().GetSimulationControl().IsChecked(HxSimulationControl::LogMaps));
    ExpectMapLog();
}

TEST_F(MapLogEndToEndTest, AYearlyRunWithExcelWritingOnBesideTheMapLogFillsOneColumnPerStep)
{
    ASSERT_NO_FATAL_FAILURE(OpenCopy());
    ASSERT_NO_FATAL_FAILURE(TurnMapLogOn());

    // The writer is made by its command; a first dialog is cancelled. Then the moments of the five
    // steps, as the generate button makes them, and the block's sheet named in the grid.
    HxSimulationControl& control = Frame().GetSimulationControl();
    std::vector<std::string> shownBlocks;
    std::vector<std::string> shownMoments;
    bool start = false;
    HxHostDialogs::SetShownHook(
        [&](wxDialog& dialog)
        {
            auto* settings = dynamic_cast<HxLinkToExcelSettingsDlg*>(&dialog);
            if (settings == nullptr || !start)
            {
                dialog.EndModal(wxID_CANCEL);
                return;
            }
            wxGrid& grid = *settings->GetGrid();
            for (int row = 0; row < grid.GetNumberRows(); ++row)
                shownBlocks.push_back(grid.GetCellValue(row, 0).utf8_string());
            const auto* list =
                dynamic_cast<wxListBox*>(dialog.FindWindow(HxLinkToExcelSettingsDlg::IDC_MOMENTS));
            for (unsigned line = 0; list != nullptr && line < list->GetCount(); ++line)
                shownMoments.push_back(list->GetString(line).utf8_string());
            grid.SetCellValue(0, 1, "Land use");
            LandweaveDialogTest::QueueButton(dialog, wxID_OK);
        });
    wxCommandEvent writeToExcel(wxEVT_MENU, HxSimulationControl::WriteToExcel);
    Frame().ProcessWindowEvent(writeToExcel);
    ASSERT_NE(control.GetExcelOutput(), nullptr);
    EXPECT_FALSE(control.IsChecked(HxSimulationControl::WriteToExcel));
    HxLogTextOutputBase::HxSettings excel;
    for (int year = 2011; year <= 2015; ++year)
        excel.m_LogMoments.push_back(MapLogYear(year));
    control.GetExcelOutput()->SetSettings(excel);
    start = true;
    Frame().ProcessWindowEvent(writeToExcel);
    HxHostDialogs::SetShownHook({});
    EXPECT_EQ(shownBlocks, (std::vector<std::string>{"Land use"}));
    EXPECT_EQ(shownMoments.size(), 5u);
    ASSERT_TRUE(control.IsChecked(HxSimulationControl::WriteToExcel));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;

    ASSERT_NO_FATAL_FAILURE(RunToTheEnd());
    EXPECT_FALSE(control.IsChecked(HxSimulationControl::LogMaps));
    // Writing goes on after its last moment, until it is stopped.
    EXPECT_TRUE(control.IsChecked(HxSimulationControl::WriteToExcel));
    ExpectMapLog();

    const std::string saved = (std::filesystem::path(folders.Scratch()) / "run.xlsx").string();
    boxes.ChooseFile(saved);
    control.GetExcelOutput()->StopWriting(true);
    EXPECT_FALSE(control.IsChecked(HxSimulationControl::WriteToExcel));
    ASSERT_EQ(boxes.filePrompts.size(), 1u);
    const LandweaveTest::SavedWorkbook book(saved);
    EXPECT_EQ(book.names, (std::vector<std::string>{"Land use", "Information"}));
    // The header table, then one column per step: the class of column groups 0 to 6, 7 to 13 and
    // 14 to 19 moves on by one each year, so the class of the narrow group holds 60 cells.
    std::map<std::string, std::string> expected{
        {"A1", "Class"}, {"A2", "class 0"}, {"A3", "class 1"}, {"A4", "class 2"}};
    const std::string columns = "BCDEF";
    for (int year = 2011; year <= 2015; ++year)
    {
        const std::string column(1, columns[static_cast<std::size_t>(year - 2011)]);
        expected[column + "1"] = std::to_string(year) + "-Jan-01 00:00:00";
        for (int k = 0; k < 3; ++k)
            expected[column + std::to_string(k + 2)] = k == (year + 2) % 3 ? "#60" : "#70";
    }
    ASSERT_EQ(book.cells.count("Land use"), 1u);
    EXPECT_EQ(book.cells.at("Land use"), expected);
}

} // namespace HxMapLogEndToEndGuiTests
