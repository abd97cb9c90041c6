// The map log from end to end in the desktop: a copy of a project with a region block, a block
// whose map each pass computes and an input raster-map block is opened, logging is turned on from the
// simulation menu with all three maps ticked, and a run of five yearly steps leaves the folder tree,
// the log file and the mask collection file that the map-comparison program reads.

#include "HostGuiTestSupport.h"
#include "HostTestSupport.h"

#include "HxHostDialogs.h"
#include "HxLandweaveHost.h"
#include "HxLogSettingsDlg.h"
#include "HxMainFrame.h"

#include "LandweaveMFCUISDK/HxCheckTreeCtrl.h"
#include "LandweaveMFCUISDK/HxFileBrowseCtrl.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveSDK/HxSimulationRunState.h"
#include "LandweaveTestSupport.h"

#include "../LandweaveMFCUISDK/HxDialogGuiSupport.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace HostTest;

namespace
{
boost::posix_time::ptime MapLogYear(int year)
{
    return boost::posix_time::ptime(boost::gregorian::date(static_cast<unsigned short>(year), 1, 1));
}

class MapLogEndToEndTest : public ::testing::Test
{
protected:
    MapLogEndToEndTest()
    {
        for (const char* library : {"ProjectInfo.so", "XmlValidation.so", "HostTestUiWindows.so", "Region.so",
                                    "HostAnimationBlocks.so"})
            folders.AddLibrary(library, library);
        folders.AddSchema();
        WriteProfile(folders, "Landweave",
                     "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n");
    }

    ~MapLogEndToEndTest() override
    {
        HxHostDialogs::SetShownHook({});
        if (host)
        {
            if (host->GetFrame() != nullptr)
                host->GetFrame()->GetWxFrame()->Close(true);
            LandweaveDialogTest::Settle();
            host->ExitInstance();
            LandweaveDialogTest::Settle();
        }
    }

    HxMainFrame& Frame() { return *dynamic_cast<HxMainFrame*>(host->GetFrame()); }
    HxSimulationEngine& Engine() { return host->GetProject()->GetSimulationEngine(); }
    bool IsIdle() { return Engine().m_RunState.Equals(HxSimulationRunState::EIdle); }

    HostFolders folders;
    LandweaveTest::ScriptedMessageBoxes boxes;
    std::unique_ptr<HxLandweaveHost> host;
};
} // namespace

TEST_F(MapLogEndToEndTest, AYearlyRunLogsEveryTickedMapWithTheirLegendsAndTheRegionMask)
{
    namespace fs = std::filesystem;
    const fs::path fixture = fs::path(LANDWEAVE_TEST_DATA_DIR) / "projects" / "map-log";
    const fs::path copy = fs::path(folders.Scratch()) / "map-log";
    fs::copy(fixture, copy, fs::copy_options::recursive);
    const std::string project = (copy / "map-log.weaveproj").string();

    HxHostParts parts = DesktopTestParts(folders);
    parts.commandLine = [project]
    {
        return project;
    };
    host = std::make_unique<HxLandweaveHost>(parts);
    ASSERT_TRUE(host->InitInstance());
    ASSERT_TRUE(LandweaveDialogTest::PumpUntil([this] { return !Frame().GetLifeCycle().IsOpening(); }));
    ASSERT_TRUE(Frame().GetLifeCycle().IsReady()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    ASSERT_TRUE(LandweaveDialogTest::PumpUntil([this] { return IsIdle(); }));
    ASSERT_EQ(Engine().GetSimulationTime(), MapLogYear(2010));
    ASSERT_EQ(Engine().GetSimulationEndTime(), MapLogYear(2015));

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
    EXPECT_EQ(ticked, (std::vector<std::string>{"Regions/Regions map", "Land use/LandUse", "Soil/Soil map"}));
    const fs::path log = copy / "xvc";
    EXPECT_EQ(shownLogFile, (log / "maps.log").string()) << "the project's log file";
    ASSERT_TRUE(Frame().GetSimulationControl().IsChecked(HxSimulationControl::LogMaps));

    wxCommandEvent run(wxEVT_MENU, HxSimulationControl::Run);
    Frame().ProcessWindowEvent(run);
    ASSERT_TRUE(LandweaveDialogTest::PumpUntil(
        [this] { return Engine().GetSimulationTime() == MapLogYear(2015) && IsIdle(); }));
    LandweaveDialogTest::Settle();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    // The last moment turned logging off.
    EXPECT_FALSE(Frame().GetSimulationControl().IsChecked(HxSimulationControl::LogMaps));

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
    EXPECT_EQ(top, (std::set<std::string>{"Land_use", "Legends", "Regions", "Soil", "maps.log", "regions.asc",
                                          "regions.msk"}));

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
