// The frame's tool bar, status bar and map menu under a display: without a project, with a model
// that runs in time (mode 0) and with the land-system sample, a static model (mode 1).

#include "DesktopGuiFixture.h"
#include "HostGuiTestSupport.h"
#include "HostTestSupport.h"

#include "HxAncillaryMapsDlg.h"
#include "HxAnimationSettingsDlg.h"
#include "HxDesktopParts.h"
#include "HxHostDialogs.h"
#include "HxLandweaveHost.h"
#include "HxLinkToExcelSettingsDlg.h"
#include "HxMainFrame.h"
#include "HxMainStatusBar.h"
#include "HxMainToolbar.h"
#include "HxProjectExportDlg.h"

#include "Anim/GifCodec.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRedirect.h"
#include "LandweaveLib/HxTimeUtil.h"
#include "LandweaveMFCUISDK/HxCheckTreeCtrl.h"
#include "LandweaveMFCUISDK/HxDirectoryBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxErrorMessageDlg.h"
#include "LandweaveMFCUISDK/HxFileBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxGridCellFileSelect.h"
#include "LandweaveMFCUISDK/HxImportMapDlg.h"
#include "LandweaveMFCUISDK/HxSimulationClock.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxParamInterfacePort.h"
#include "LandweaveSDK/HxScenarioManager.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveSDK/HxSimulationRunState.h"
#include "LandweaveTestSupport.h"

#include "../LandweaveMFCUISDK/HxDialogGuiSupport.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <functional>
#include <iterator>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/mdi.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/treelist.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

namespace HxMainChromeGuiTests
{

using namespace HostTest;
using LandweaveDialogTest::PumpUntil;
using LandweaveDialogTest::Screenshot;
using LandweaveDialogTest::Settle;

namespace
{
using Bar = HxMainToolbarLayout;

// Builds project files in the scratch folder and reads the frame back as plain lists, so that a
// test can compare a whole tool bar or menu at once. The usual path is: write a project, Start it,
// send the frame the event that a user's action would send, then read the state. Message boxes are
// collected in `boxes`, so an empty list shows that nothing was asked or reported. The dialog hook
// of HxHostDialogs is shared by all dialogs: whoever sets it must clear it again before the locals
// it captures go out of scope.
class ChromeTest : public DesktopGuiTest
{
protected:
    /// The host's template project with the test plug-in that has a window (whose manager is of
    /// a model that runs in time). With `maps`, its model holds the sample's land-system map in block
    /// "Land_systems" and, in composite "Physical_geography", its elevation in block "Elevation" and,
    /// one level deeper in composite "Access", its road distances in block "Road_distance".
    std::string TemplateProject(bool maps)
    {
        // The project text names its libraries with the ending ".dll" while the files added here
        // end in ".so"; the base names have to agree, here as in the "Region.dll" of the map
        // blocks below.
        folders.AddLibrary("HostTestUiWindows.so", "HostTestUiWindows.so");
        folders.AddLibrary("Region.so", "Region.so");
        std::string text = LandweaveTest::ReadTextFile(std::string(LANDWEAVE_TEST_DATA_DIR) +
                                                       "/projects/host-template/host-template.weaveproj");
        boost::algorithm::replace_first(text, "HostTestUi.dll", "HostTestUiWindows.dll");
        const std::filesystem::path sampleMaps =
            std::filesystem::path(LANDWEAVE_SAMPLES_DIR) / "land-systems" / "maps";
        // Gives the XML of one map block. The map is named by its full path in the samples folder
        // and is read from there, not from a copy, so a test that writes must not write to the
        // names it finds in this project. The legend is given as a bare name, without folder or
        // ending.
        const auto raster =
            [&sampleMaps](const std::string& name, const std::string& file, const std::string& legend)
        {
            return "<modelBlock name=\"MB_" + name +
                   "\" library=\"Region.dll\"><FloatRasterMapBlock><RasterMap>" +
                   (sampleMaps / file).string() + "</RasterMap><Legend>" + legend +
                   "</Legend></FloatRasterMapBlock></modelBlock>";
        };
        // Works on the first empty <modelBlocks/> tag. Without `maps` the tag stays, which lets a
        // test put a block of its own there. The order of the blocks fixes the commands of the map
        // menu: Land_systems gets 6000, Elevation 6001 and Road_distance 6002.
        if (maps)
            boost::algorithm::replace_first(
                text, "<modelBlocks/>",
                "<modelBlocks>" + raster("Land_systems", "landsystems.asc", "LandSystems") +
                    "<modelBlock name=\"MB_Physical_geography\"><CompositeModelBlock><modelBlocks>" +
                    raster("Elevation", "elevation.asc", "Elevation") +
                    "<modelBlock name=\"MB_Access\"><CompositeModelBlock><modelBlocks>" +
                    raster("Road_distance", "road_distance.asc", "RoadDistance") +
                    "</modelBlocks><modelConnections/></CompositeModelBlock></modelBlock>"
                    "</modelBlocks><modelConnections/></CompositeModelBlock></modelBlock></modelBlocks>");
        // Made even though no legend is written here: tests write legend files straight into this
        // folder and do not create it themselves.
        boost::filesystem::create_directories(folders.Scratch() + "/Legends");
        const std::string file = folders.Scratch() + "/chrome.weaveproj";
        LandweaveTest::WriteTextFile(file, text);
        return file;
    }

    /// A copy of the land-system sample with its model and user-interface libraries, saved as a
    /// static model (model type 1), as its user interface saves it.
    std::string SampleCopy()
    {
        // Works on a copy because a run writes into the project's work folder and the tests
        // compare the project's files byte for byte before and after. The answered path is that of
        // the copy.
        folders.AddLibrary("ParceliaModel.so", "ParceliaModel.so");
        folders.AddLibrary("ParceliaUI.so", "ParceliaUI.so");
        const std::filesystem::path sample = std::filesystem::path(LANDWEAVE_SAMPLES_DIR) / "land-systems";
        const std::filesystem::path copy = std::filesystem::path(folders.Scratch()) / "land-systems";
        std::filesystem::create_directories(copy);
        std::filesystem::copy_file(sample / "land-systems.weaveproj", copy / "land-systems.weaveproj");
        // The recursive option takes subfolders along; without it a folder's copy would stop at
        // the files directly inside it.
        for (const char* folder : {"Legends", "maps"})
            std::filesystem::copy(sample / folder, copy / folder, std::filesystem::copy_options::recursive);
        const std::string file = (copy / "land-systems.weaveproj").string();
        std::string text = LandweaveTest::ReadTextFile(file);
        // The model type makes the tool bar choose mode 1. Should the sample no longer hold an
        // empty <GuiSettings/> tag, nothing is replaced and the mode check of the static model's
        // test fails.
        boost::algorithm::replace_first(text, "<GuiSettings/>",
                                        "<GuiSettings><ModelType>1</ModelType></GuiSettings>");
        LandweaveTest::WriteTextFile(file, text);
        return file;
    }

    HxMainToolbar& Toolbar() { return Frame().GetToolbar(); }

    /// Exports the open project through File > Export project as a user would: every file row to
    /// its file's name in "<target>/maps", the project to "<target>/<projectName>" and the legends to
    /// "<target>/Legends", then Save; any other dialog is cancelled. Answers the grid's rows as the
    /// dialog opened: "[section]", or "block | description | file name without folder". The filled
    /// dialog is grabbed as `screenshot` when asked for.
    std::vector<std::string> ExportThroughTheDialog(const std::string& target, const std::string& projectName,
                                                    const std::string& screenshot)
    {
        std::vector<std::string> rows;
        // The hook is called with each dialog once it is shown, and must end it: the modal loop
        // would otherwise wait for a user. It captures locals by reference, so it may not stay set
        // after this method returns.
        HxHostDialogs::SetShownHook(
            [&](wxDialog& dialog)
            {
                auto* names = dynamic_cast<HxExternalFileNamesDlg*>(&dialog);
                if (names == nullptr)
                {
                    // An unexpected dialog, such as a question before the export, is cancelled, so
                    // the test goes on and fails on its expectations instead of hanging. The rows
                    // stay empty if the export dialog never came.
                    dialog.EndModal(wxID_CANCEL);
                    return;
                }
                rows = FillExportDialog(*names, target, projectName);
                Screenshot(dialog, screenshot);
                // The data is transferred first, because the dialog may refuse its own contents; a
                // refused dialog is cancelled, and the export then leaves no project at the target
                // for the caller to find.
                dialog.EndModal(dialog.TransferDataFromWindow() ? wxID_OK : wxID_CANCEL);
            });
        // The event is processed within this call, modal dialogs included. That is why `rows` is
        // filled and the export has ended, well or not, by the time the hook is cleared below.
        wxCommandEvent exportProject(wxEVT_MENU, HxMainFrame::MenuId(HxMainFrame::IdExportProject));
        Frame().ProcessWindowEvent(exportProject);
        HxHostDialogs::SetShownHook({});
        return rows;
    }

    /// Fills the export dialog as `ExportThroughTheDialog` does and answers its rows as they were.
    static std::vector<std::string> FillExportDialog(HxExternalFileNamesDlg& dialog,
                                                     const std::string& target,
                                                     const std::string& projectName)
    {
        // Rows are recorded before their cell is changed, so the answer holds the names that the
        // dialog proposed. The new names keep the old leaf: "/a/maps/region.asc" with target "/t"
        // becomes "/t/maps/region.asc". Two rows with the same leaf would get one and the same new
        // name, so projects exported this way need distinct file names.
        std::vector<std::string> rows;
        wxGrid* grid = dialog.GetGrid();
        for (int r = 0; r < grid->GetNumberRows(); ++r)
        {
            // A section heading is known by its grey background alone, as its text could also be a
            // block's name. It has no file to rename, hence the jump to the next row.
            if (grid->GetCellBackgroundColour(r, 0) == wxColour(224, 224, 224))
            {
                rows.push_back("[" + grid->GetCellValue(r, 0).utf8_string() + "]");
                continue;
            }
            const std::string leaf =
                std::filesystem::path(grid->GetCellValue(r, 2).utf8_string()).filename().string();
            rows.push_back(grid->GetCellValue(r, 0).utf8_string() + " | " +
                           grid->GetCellValue(r, 1).utf8_string() + " | " + leaf);
            // A row without a file has a read-only cell and keeps its text; it is still listed in
            // the answer.
            if (!grid->IsReadOnly(r, 2))
                grid->SetCellValue(r, 2, wxString::FromUTF8(target + "/maps/" + leaf));
        }
        FindBelow<LandweaveMFCUISDK::Controls::HxFileBrowseCtrl>(dialog)->SetFileName(
            LandweaveLib::File::HxFileName(target + "/" + projectName));
        FindBelow<LandweaveMFCUISDK::Controls::HxDirectoryBrowseCtrl>(dialog)->SetDirectory(target +
                                                                                            "/Legends");
        Settle();
        return rows;
    }

    // Counts under both possible parents; a window has one parent, so none counts twice. Tests
    // compare the number before and after a command, which leaves the windows that a project opens
    // by itself out of the result.
    std::size_t ChildFrames()
    {
        // The toolkit may parent the child frames to the frame or to its client window.
        std::size_t count = 0;
        for (wxWindow* parent :
             {static_cast<wxWindow*>(&Frame()), static_cast<wxWindow*>(Frame().GetClientWindow())})
            for (wxWindow* child : parent->GetChildren())
                count += dynamic_cast<wxMDIChildFrame*>(child) != nullptr ? 1 : 0;
        return count;
    }

    /// The shown controls of the tool bar, left to right.
    std::vector<int> ShownControls()
    {
        // The children come in the order in which they were made, which need not be the order on
        // screen. Hidden controls are dropped first and the rest is sorted by x, so a comparison
        // checks both which controls show and where they stand.
        std::vector<wxWindow*> shown;
        for (wxWindow* child : Toolbar().GetChildren())
            if (child->IsShown())
                shown.push_back(child);
        std::sort(shown.begin(), shown.end(),
                  [](wxWindow* a, wxWindow* b) { return a->GetPosition().x < b->GetPosition().x; });
        std::vector<int> ids;
        for (wxWindow* window : shown)
            ids.push_back(window->GetId());
        return ids;
    }

    /// Checks that the shown controls after save follow each other with the gap left of open.
    void ExpectEqualGaps()
    {
        // The left margin of the open button is the measure for the gaps. GetRight gives the last
        // pixel inside a rectangle, so one is added to get the first pixel after it: with a margin
        // of 4, a control at x 100 that is 50 wide has its right at 149, the next free pixel is
        // 150 and the next control must start at 154.
        const int gap = Toolbar().FindWindow(Bar::Open)->GetPosition().x;
        int right = -1;
        for (int id : ShownControls())
        {
            const wxRect rect = Toolbar().FindWindow(id)->GetRect();
            // The first control has nothing to its left, marked by -1, and save is left out
            // because the gap between open and save is not held to this measure.
            if (right >= 0 && id != Bar::Save)
            {
                EXPECT_EQ(rect.x, right + gap) << id;
            }
            right = rect.GetRight() + 1;
        }
    }

    /// The items of the view popup as texts, "!" marking the disabled ones; submenus as "text>".
    std::vector<std::string> MapPopupItems()
    {
        // The menu has to be brought up to date before it is read, and callers rely on this side
        // effect when they look items up in the popup afterwards. A disabled entry gets its "!"
        // here: the "No maps available!" in the expectations is the label "No maps available" and
        // the mark. A submenu gets ">" and is not asked for its state.
        Frame().UpdateMapMenu();
        std::vector<std::string> items;
        for (wxMenuItem* item : Frame().GetMapPopup().GetMenuItems())
        {
            std::string text = item->GetItemLabel().ToStdString(wxConvUTF8);
            if (item->IsSubMenu())
                text += ">";
            else if (!item->IsSeparator() && !IsEnabled(item->GetId()))
                text += "!";
            items.push_back(text);
        }
        return items;
    }

    /// Whether the frame's command update enables `id`.
    bool IsEnabled(int id)
    {
        // Sends the update event that the toolkit itself sends to learn a command's state. If no
        // handler sets a state, the answer is true, as the toolkit leaves such an item enabled; a
        // false answer therefore means that a handler disabled the command.
        wxUpdateUIEvent event(id);
        event.SetEventObject(&Frame());
        Frame().ProcessWindowEvent(event);
        return !event.GetSetEnabled() || event.GetEnabled();
    }
};
} // namespace

TEST_F(ChromeTest, WithoutAProjectTheBarShowsOpenSaveAndTheMenuNoMaps)
{
    Start("");
    EXPECT_EQ(Toolbar().GetId(), 200);
    EXPECT_EQ(ShownControls(), (std::vector<int>{Bar::Open, Bar::Save}));
    EXPECT_TRUE(Toolbar().GetPosition().y <= 0 + 1) << "docked at the top";
    EXPECT_EQ(Toolbar().GetSize().x, Frame().GetClientSize().x);
    for (int id : {Bar::Open, Bar::Save})
    {
        auto* button = dynamic_cast<wxButton*>(Toolbar().FindWindow(id));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->GetBitmap().IsOk()) << id;
    }
    EXPECT_EQ(dynamic_cast<wxButton*>(Toolbar().FindWindow(Bar::Open))->GetLabel(), "Open");
    // No project is open: Save is disabled, Open is not.
    EXPECT_TRUE(IsEnabled(Bar::Open));
    EXPECT_FALSE(IsEnabled(Bar::Save));

    // The clock, hidden, shows the local time.
    const auto now = LandweaveLib::TimeUtil::GetCurrentDateTime();
    // The time now is read after the clock took its own, so the difference is how far the clock
    // lags behind; five seconds leave room for a slow start.
    EXPECT_LE((now - Toolbar().GetClock().GetTime()).total_seconds(), 5);

    // Status bar: six panes, the gauge in pane 2 with its tip, a double click there asks for the
    // progress details.
    HxMainStatusBar& bar = Frame().GetMainStatusBar();
    EXPECT_EQ(Frame().GetStatusBar(), &bar);
    EXPECT_EQ(bar.GetFieldsCount(), 6);
    wxRect pane;
    ASSERT_TRUE(bar.GetFieldRect(2, pane));
    EXPECT_TRUE(pane.Contains(bar.GetGauge().GetRect().GetPosition()));
    ASSERT_NE(bar.GetGauge().GetToolTip(), nullptr);
    EXPECT_EQ(bar.GetGauge().GetToolTip()->GetTip(), "Double click for more information");
    // The gauge appears with the first progress: after 3 of 10 it is visible with range 10 and
    // value 3.
    EXPECT_FALSE(bar.GetGauge().IsShown()); // no progress yet
    bar.SetProgress(3, 10);
    EXPECT_EQ(bar.GetGauge().GetRange(), 10);
    EXPECT_EQ(bar.GetGauge().GetValue(), 3);
    EXPECT_TRUE(bar.GetGauge().IsShown());
    // The handler notes the command and skips the event, so that the frame's own handling still
    // takes place after it. It is bound to command 102 alone; the list holds one entry for each
    // time the status bar asks for the details.
    std::vector<int> commands;
    Frame().Bind(
        wxEVT_MENU,
        [&commands](wxCommandEvent& event)
        {
            commands.push_back(event.GetId());
            event.Skip();
        },
        102);
    // The first double click goes through PaneAt with a point two pixels inside pane 2, which also
    // checks the way from a position to a pane. The second names pane 1 directly and must send
    // nothing, so exactly one command is expected after both.
    bar.DoubleClick(bar.PaneAt(pane.GetPosition() + wxPoint(2, 2)));
    bar.DoubleClick(1);
    EXPECT_EQ(commands, std::vector<int>{102});

    // The map menu: its two items and the disabled "No maps available", which prompts as a map.
    EXPECT_EQ(MapPopupItems(), (std::vector<std::string>{"&Tool bar", "&Status bar", "No maps available!"}));
    // The placeholder takes the command of the first map, 6000, which is why it has a map's help
    // text. It must be disabled, or choosing it would ask for a map that does not exist.
    wxMenuItem* noMaps = Frame().GetMapPopup().FindChildItem(6000);
    ASSERT_NE(noMaps, nullptr);
    EXPECT_EQ(noMaps->GetHelp(), "Show this map");
    EXPECT_FALSE(noMaps->IsEnabled());

    Settle();
    Screenshot(Frame(), "chrome-no-project");
}

TEST_F(ChromeTest, AModelThatRunsInTimeShowsTheFirstRunButtonAndItsMapsByBlock)
{
    // The frame is expected to be ready as soon as Start returns. The assertions on the next lines
    // print the first message box as the cause; the text after an expectation is evaluated on
    // failure alone, so taking box 0 there is valid exactly when the list turned out not to be
    // empty.
    Start(TemplateProject(true));
    ASSERT_TRUE(Frame().GetLifeCycle().IsReady()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    EXPECT_EQ(Toolbar().GetMode(), 0);
    // Mode 0 shows Run where mode 1 shows RunStatic; the other six controls are the same in both
    // modes.
    EXPECT_EQ(ShownControls(), (std::vector<int>{Bar::Open, Bar::Save, Bar::Step, Bar::Run, Bar::Stop,
                                                 Bar::Reset, Bar::Clock}));
    ExpectEqualGaps();
    EXPECT_EQ(Toolbar().GetClock().GetTime(), host->GetProject()->GetSimulationEngine().GetSimulationTime());
    EXPECT_EQ(Toolbar().GetClock().GetText(),
              LandweaveLib::TimeUtil::ConvertTimeToString(Toolbar().GetClock().GetTime(),
                                                          LandweaveLib::TimeUtil::TimeFormatDefault));

    // The maps under their blocks, nested as the model nests them, underscores shown as blanks.
    EXPECT_EQ(MapPopupItems(),
              (std::vector<std::string>{"&Tool bar", "&Status bar", "Land systems>", "Physical geography>"}));
    // The positions count the two fixed items: 0 is the tool bar, 1 the status bar, and the blocks
    // start at 2. The pointers belong to the menu as it was last brought up to date by
    // MapPopupItems above.
    wxMenu& popup = Frame().GetMapPopup();
    wxMenu* landSystems = popup.FindItemByPosition(2)->GetSubMenu();
    wxMenu* geography = popup.FindItemByPosition(3)->GetSubMenu();
    ASSERT_NE(landSystems, nullptr);
    ASSERT_NE(geography, nullptr);
    ASSERT_EQ(landSystems->GetMenuItemCount(), 1u);
    // Commands are numbered from 6000 through the nested menus, depth first: the map of Land
    // systems is 6000, that of Elevation 6001, and Road distance, one level deeper, 6002.
    EXPECT_EQ(landSystems->FindItemByPosition(0)->GetId(), 6000);
    ASSERT_EQ(geography->GetMenuItemCount(), 2u);
    EXPECT_EQ(geography->FindItemByPosition(0)->GetItemLabel(), "Elevation");
    EXPECT_EQ(geography->FindItemByPosition(1)->GetItemLabel(), "Access");
    wxMenu* access = geography->FindItemByPosition(1)->GetSubMenu();
    ASSERT_NE(access, nullptr);
    ASSERT_EQ(access->GetMenuItemCount(), 1u);
    EXPECT_EQ(access->FindItemByPosition(0)->GetItemLabel(), "Road distance");
    wxMenu* roads = access->FindItemByPosition(0)->GetSubMenu();
    ASSERT_NE(roads, nullptr);
    ASSERT_EQ(roads->GetMenuItemCount(), 1u);
    EXPECT_EQ(roads->FindItemByPosition(0)->GetId(), 6002);
    EXPECT_EQ(popup.FindItem(6001)->GetHelp(), "Show this map");
    for (int id : {6000, 6001, 6002})
        EXPECT_TRUE(IsEnabled(id)) << id;
    // Three maps take 6000 to 6002, so 6003 is the first command without a map and must be
    // disabled by the frame.
    EXPECT_FALSE(IsEnabled(6003));

    // Choosing a map opens it in a layer window, once.
    const std::size_t before = ChildFrames();
    wxCommandEvent show(wxEVT_MENU, 6001);
    Frame().ProcessWindowEvent(show);
    Settle();
    EXPECT_EQ(ChildFrames(), before + 1);
    Frame().ProcessWindowEvent(show);
    Settle();
    EXPECT_EQ(ChildFrames(), before + 1);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;

    // The step button steps the model; the clock then shows the engine's new time and the
    // status bar's gauge its last progress.
    HxSimulationEngine& engine = host->GetProject()->GetSimulationEngine();
    const auto start = engine.GetSimulationTime();
    // Both conditions are needed before the click: the engine has to be idle, and the frame has to
    // offer the step. A click sent earlier would meet a disabled command and the wait below would
    // run out.
    ASSERT_TRUE(PumpUntil(
        [&] { return engine.m_RunState.Equals(HxSimulationRunState::EIdle) && IsEnabled(Bar::Step); }));
    wxCommandEvent step(wxEVT_BUTTON, Bar::Step);
    // The event is given to the button's own handler and names the button as its source. Being a
    // command event it then travels up through the parents, the same way as after a real click.
    step.SetEventObject(Toolbar().FindWindow(Bar::Step));
    Toolbar().FindWindow(Bar::Step)->GetEventHandler()->ProcessEvent(step);
    // The engine's time and the clock on the tool bar change at different moments, so the wait
    // covers both. The exact comparison follows after that.
    ASSERT_TRUE(PumpUntil(
        [&] { return engine.GetSimulationTime() > start && Toolbar().GetClock().GetTime() > start; }));
    Settle();
    EXPECT_EQ(Toolbar().GetClock().GetTime(), engine.GetSimulationTime());
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;

    // The save button saves the project as the menu does.
    host->GetProject()->SetModified();
    EXPECT_TRUE(IsEnabled(Bar::Save));
    wxCommandEvent click(wxEVT_BUTTON, Bar::Save);
    click.SetEventObject(Toolbar().FindWindow(Bar::Save));
    Toolbar().FindWindow(Bar::Save)->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(host->GetProject()->IsModified());
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;

    Settle();
    Screenshot(Frame(), "chrome-mode-0");

    // Closing the project hides the simulation controls, puts the local time back and empties the
    // map menu.
    ASSERT_TRUE(Frame().GetLifeCycle().CloseProject());
    Settle();
    EXPECT_EQ(ShownControls(), (std::vector<int>{Bar::Open, Bar::Save}));
    const auto now = LandweaveLib::TimeUtil::GetCurrentDateTime();
    EXPECT_LE((now - Toolbar().GetClock().GetTime()).total_seconds(), 5);
    EXPECT_EQ(MapPopupItems(), (std::vector<std::string>{"&Tool bar", "&Status bar", "No maps available!"}));
}

TEST_F(ChromeTest, AStaticModelShowsTheSecondRunButtonAndTheClockTheEnginesTime)
{
    Start(SampleCopy());
    ASSERT_TRUE(Frame().GetLifeCycle().IsReady()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    // The mode comes from the model type that SampleCopy wrote into the project file.
    EXPECT_EQ(Toolbar().GetMode(), 1);
    EXPECT_EQ(ShownControls(), (std::vector<int>{Bar::Open, Bar::Save, Bar::Step, Bar::RunStatic, Bar::Stop,
                                                 Bar::Reset, Bar::Clock}));
    // Checked in this mode too, because another run button stands in the row and the controls
    // after it must follow its width.
    ExpectEqualGaps();
    auto& clock = Toolbar().GetClock();
    EXPECT_EQ(clock.GetTime(), host->GetProject()->GetSimulationEngine().GetSimulationTime());
    EXPECT_EQ(clock.GetText(), LandweaveLib::TimeUtil::ConvertTimeToString(
                                   clock.GetTime(), LandweaveLib::TimeUtil::TimeFormatDefault));
    // The sample's block publishes no maps.
    EXPECT_EQ(MapPopupItems(), (std::vector<std::string>{"&Tool bar", "&Status bar", "No maps available!"}));

    Settle();
    Screenshot(Frame(), "chrome-mode-1");
}

// The dialog is used on its own, with no project opened and an empty model controller, since the
// custom size does not depend on any map. It writes into `settings`, which is what the last two
// expectations read.
TEST_F(ChromeTest, TheAnimationDialogRefusesACustomSideThatIsNoInteger)
{
    HxModelController controller;
    HxAnimateMapVisitor::Settings settings;
    settings.width = 640;
    settings.height = 480;
    HxAnimationSettingsDlg dialog(nullptr, settings, controller);
    auto* width = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(HxAnimationSettingsDlg::IDC_WIDTH));
    auto* height = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(HxAnimationSettingsDlg::IDC_HEIGHT));
    ASSERT_NE(width, nullptr);
    ASSERT_NE(height, nullptr);
    std::string shownWidth;
    bool refused = false;
    wxWindow* focused = nullptr;
    bool accepted = false;
    // ShowModal does not return until the dialog ends, so the steps are scheduled beforehand and
    // run inside its loop. The results are kept in locals and checked afterwards.
    LandweaveDialogTest::Later(100,
                               [&]
                               {
                                   shownWidth = width->GetValue().utf8_string();
                                   // The last character is the letter O, not a zero: the text
                                   // looks like 480 but is no integer. The width is left at its
                                   // valid 640, so the refusal can come from the height alone.
                                   height->ChangeValue("48O");
                                   refused = !dialog.Validate();
                                   // Read right after the refusal, before anything else can move
                                   // the focus.
                                   focused = wxWindow::FindFocus();
                                   Settle();
                                   Screenshot(dialog, "animation-settings-custom-size");
                                   width->ChangeValue("1000");
                                   // Blanks around the number are accepted: " 500 " is stored as
                                   // 500.
                                   height->ChangeValue(" 500 ");
                                   // The transfer is tried after a successful check alone, so a
                                   // refused value cannot reach the settings. If this second check
                                   // failed, the dialog would end with Cancel and ShowModal's
                                   // result would show it.
                                   accepted = dialog.Validate() && dialog.TransferDataFromWindow();
                                   dialog.EndModal(accepted ? wxID_OK : wxID_CANCEL);
                               });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(shownWidth, "640");
    EXPECT_TRUE(refused);
    EXPECT_EQ(focused, height) << "the side that does not read takes the focus";
    // One box for two checks: the refused one told the user, the accepted one stayed silent.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Please enter an integer.");
    EXPECT_TRUE(accepted);
    EXPECT_EQ(settings.width, 1000);
    EXPECT_EQ(settings.height, 500);
}

namespace
{
/// The tree's items in tree order, the root first.
std::vector<wxTreeItemId> TreeItems(const wxTreeCtrl& tree)
{
    // Walks depth first, each item before its children. The position in this list is also the
    // number that the dialog's CheckItem takes, with the root as 0, so the tests can use one index
    // for both.
    std::vector<wxTreeItemId> items;
    // A std::function, because a plain lambda cannot call itself by name. Each call has its own
    // cookie, so going down into a child does not disturb the walk over its siblings.
    std::function<void(const wxTreeItemId&)> visit = [&](const wxTreeItemId& item)
    {
        items.push_back(item);
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
             child = tree.GetNextChild(item, cookie))
            visit(child);
    };
    // A tree without a root gives an empty list instead of a visit to an invalid item.
    if (tree.GetRootItem().IsOk())
        visit(tree.GetRootItem());
    return items;
}
} // namespace

TEST_F(ChromeTest, AnimatingAMapRecordsAFrameAtIdleAndOneForEveryStep)
{
    folders.AddLibrary("HostAnimationBlocks.so", "HostAnimationBlocks.so");
    // Without the sample's maps the template keeps its empty <modelBlocks/> tag, which is replaced
    // below by one block with a map that changes in every step. The result goes into a second
    // project file beside chrome.weaveproj.
    std::string text = LandweaveTest::ReadTextFile(TemplateProject(false));
    boost::algorithm::replace_first(text, "<modelBlocks/>",
                                    "<modelBlocks><modelBlock name=\"MB_Land_use\" library=\"HostAnimationBlocks.dll\">"
                                    "<ChangingMap/></modelBlock></modelBlocks>");
    const std::string file = folders.Scratch() + "/animation.weaveproj";
    LandweaveTest::WriteTextFile(file, text);
    // Legend colours (0x00BBGGRR) of classes 0, 1 and 2.
    const std::vector<uint32_t> colours{0x000000C8u, 0x0000A000u, 0x00F00000u};
    HxMapLegend legend;
    legend.CreateLegend({"grass", "forest", "water"}, colours);
    // Written before the project opens, into the legends folder that TemplateProject made.
    ASSERT_TRUE(legend.Write((folders.Scratch() + "/Legends/LandUse.txt").c_str()));
    Start(file);
    ASSERT_TRUE(Frame().GetLifeCycle().IsReady()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    HxSimulationEngine& engine = host->GetProject()->GetSimulationEngine();
    ASSERT_TRUE(PumpUntil([&] { return engine.m_RunState.Equals(HxSimulationRunState::EIdle); }));
    // Frames are expected for 2010 and the five years after it, so an end in 2020 keeps all five
    // steps inside the simulated time.
    engine.SetSimulationEndTime(boost::posix_time::ptime(boost::gregorian::date(2020, 1, 1)));
    EXPECT_TRUE(IsEnabled(HxSimulationControl::AnimateMaps));

    const std::string movies = folders.Scratch() + "/movies";
    std::vector<std::string> tree;
    HxHostDialogs::SetShownHook(
        [&](wxDialog& dialog)
        {
            auto* settings = dynamic_cast<HxAnimationSettingsDlg*>(&dialog);
            // Any other dialog is cancelled, which keeps the test from waiting for input; the
            // expectations on the tree then fail, as its list stays empty.
            if (settings == nullptr)
            {
                dialog.EndModal(wxID_CANCEL);
                return;
            }
            HxTriStateCheckTreeCtrl* maps = settings->GetTree();
            for (const wxTreeItemId& item : TreeItems(*maps))
                tree.push_back(maps->GetItemText(item).utf8_string());
            // Every item has an empty box; ticking the map brings its block's and the root's states along.
            for (const wxTreeItemId& item : TreeItems(*maps))
                EXPECT_EQ(maps->GetItemCheckState(item), HxBaseCheckTreeCtrl::CheckStateUnchecked);
            // Item 2 is the map "LandUse", after the root and its block. It is the single map of
            // the model, so both parents become fully checked and not mixed, which the second loop
            // over the items verifies.
            settings->CheckItem(2, true);
            dynamic_cast<LandweaveMFCUISDK::Controls::HxDirectoryBrowseCtrl*>(dialog.FindWindow(
                                                                                 HxAnimationSettingsDlg::IDC_FOLDER))
                ->SetDirectory(movies);
            Settle();
            Screenshot(dialog, "animation-settings");
            for (const wxTreeItemId& item : TreeItems(*maps))
                EXPECT_EQ(maps->GetItemCheckState(item), HxBaseCheckTreeCtrl::CheckStateChecked);
            dialog.EndModal(dialog.Validate() && dialog.TransferDataFromWindow() ? wxID_OK : wxID_CANCEL);
        });
    wxCommandEvent animate(wxEVT_MENU, HxSimulationControl::AnimateMaps);
    Frame().ProcessWindowEvent(animate);
    HxHostDialogs::SetShownHook({});
    EXPECT_EQ(tree, (std::vector<std::string>{"Entire model", "Land use", "LandUse"}));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    // The movie's place is made of the chosen folder, the block's name with its underscore, and
    // the map's name: "movies/Land_use/LandUse.gif".
    const std::string gif = movies + "/Land_use/LandUse.gif";
    AnimGif::GifAnimation animation;
    ASSERT_TRUE(AnimGif::ReadGifFile(gif, animation));
    // The file can already be read before any step, with one frame: the map as it stood when the
    // dialog was accepted.
    EXPECT_EQ(animation.frames.size(), 1u);

    // Waiting for idle alone would not do after the command, since the engine is also idle before
    // the step begins; the advanced time shows that the step really took place. Waiting at the top
    // makes sure that the command is enabled when it is sent.
    for (int step = 1; step <= 5; ++step)
    {
        const auto before = engine.GetSimulationTime();
        ASSERT_TRUE(PumpUntil([&] {
            return engine.m_RunState.Equals(HxSimulationRunState::EIdle) && IsEnabled(HxSimulationControl::Step);
        }));
        wxCommandEvent command(wxEVT_MENU, HxSimulationControl::Step);
        Frame().ProcessWindowEvent(command);
        ASSERT_TRUE(PumpUntil([&] {
            return engine.GetSimulationTime() > before && engine.m_RunState.Equals(HxSimulationRunState::EIdle);
        }));
    }
    Settle();
    ASSERT_TRUE(AnimGif::ReadGifFile(gif, animation));
    // One frame at idle and one for each of the five steps.
    ASSERT_EQ(animation.frames.size(), 6u);
    // The map has 20 columns and 10 rows drawn at 40 pixels a cell, hence 800 by 400. The cell
    // centres below reach x = 19 * 40 + 20 = 780 and y = 9 * 40 + 20 = 380, still inside the
    // picture.
    EXPECT_EQ(animation.width, 800);
    EXPECT_EQ(animation.height, 400);
    for (size_t frame = 0; frame < 6; ++frame)
    {
        std::vector<uint8_t> indices;
        ASSERT_TRUE(AnimGif::DecodeFrame(animation.frames[frame], indices));
        // A frame's own colour table takes the place of the file's common one; the common table
        // holds when the frame brings none.
        const auto& table = animation.frames[frame].localColours.empty() ? animation.globalColours
                                                                          : animation.frames[frame].localColours;
        // Goes from the pixel to its index, row by row with 800 to a row, and from there to the
        // colour. The channels are packed with red lowest, the same order as in `colours`, so both
        // can be compared directly. The checked access of at() throws on a position or index out
        // of range.
        auto colourAt = [&](int x, int y)
        {
            const AnimGif::GifColour& c = table.at(indices.at(size_t(y) * 800 + x));
            return uint32_t(c.red) | (uint32_t(c.green) << 8) | (uint32_t(c.blue) << 16);
        };
        // The map is three bands of seven columns, the last one six wide, that move on by one
        // class a year. In 2010, which 3 divides, columns 0 to 6 have class 0, 7 to 13 class 1 and
        // 14 to 19 class 2; in 2011 the first band has class 1. The columns tested lie on both
        // sides of each band's edge.
        const int year = 2010 + static_cast<int>(frame);
        // Cells of 40 pixels; interiors below the label.
        for (int r : {2, 6, 9})
            for (int c : {0, 6, 7, 13, 14, 19})
                EXPECT_EQ(colourAt(c * 40 + 20, r * 40 + 20), colours[(c / 7 + year) % 3])
                    << "frame " << frame << ", cell " << r << ", " << c;
        // Looks at the upper left 120 by 12 pixels for the label. No legend colour is black, so
        // black pixels there can only come from its text; more than 20 are taken as proof that
        // something was written.
        int black = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 120; ++x)
                black += colourAt(x, y) == 0;
        EXPECT_GT(black, 20) << "frame " << frame;
        // The last frame stays four times as long as the others. The frame of the fourth step was
        // the last one until the fifth came, so its delay has to end up at 50, not at 200.
        EXPECT_EQ(animation.frames[frame].delay, frame == 5 ? 200 : 50);
        EXPECT_EQ(animation.frames[frame].disposal, 2);
    }
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
}

TEST_F(ChromeTest, TheAnimationTreeTicksSubtreesShowsMixedParentsAndHandsOverTheTickedMaps)
{
    using State = HxBaseCheckTreeCtrl::HxCheckState;
    Start(TemplateProject(true));
    ASSERT_TRUE(Frame().GetLifeCycle().IsReady()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    const HxModelController& controller = host->GetProject()->GetModelController();
    // The same list that the dialog builds its tree from, in the same order; item 2 is the road
    // distance map.
    const auto items = HxAnimationSettingsPresenter::ListMaps(controller);
    ASSERT_EQ(items.size(), 3u);
    HxAnimateMapVisitor::Settings settings;
    // The last map ticked before: its block and the root show mixed above it.
    std::string blockId = items[2].blockText;
    std::replace(blockId.begin(), blockId.end(), ' ', '_');
    settings.maps[blockId].insert(items[2].id);
    HxAnimationSettingsDlg dialog(nullptr, settings, controller);
    HxTriStateCheckTreeCtrl& tree = *dialog.GetTree();
    EXPECT_EQ(tree.GetId(), HxAnimationSettingsDlg::IDC_MAPS);
    const std::vector<wxTreeItemId> all = TreeItems(tree);
    std::vector<std::string> texts;
    for (const wxTreeItemId& item : all)
        texts.push_back(tree.GetItemText(item).utf8_string());
    // The tree lists the blocks that hold a map side by side under the root; the composites
    // "Physical geography" and "Access", which the map menu does show, do not appear.
    ASSERT_EQ(texts,
              (std::vector<std::string>{"Entire model", "Land systems", "Land systems map", "Elevation",
                                        "Elevation map", "Road distance", "Road distance map"}));
    auto states = [&]
    {
        std::vector<int> now;
        for (const wxTreeItemId& item : all)
            now.push_back(tree.GetItemCheckState(item));
        return now;
    };
    const int U = State::CheckStateUnchecked, C = State::CheckStateChecked, M = State::CheckStateMixed;
    // Block 5 has one map, item 6, so ticking it makes the block fully checked. The root has two
    // other blocks without a tick and is mixed.
    EXPECT_EQ(states(), (std::vector<int>{M, U, U, U, U, C, C}));
    EXPECT_EQ(tree.GetLParam(all[0]), 0);
    EXPECT_EQ(tree.GetLParam(all[3]), 0);

    // A block ticks its map; a partly ticked subtree shows mixed above it; clearing a mixed item clears
    // its subtree.
    dialog.CheckItem(3, true);
    EXPECT_EQ(states(), (std::vector<int>{M, U, U, C, C, C, C}));
    // The last unticked block: with it everything below the root is ticked and the root turns from
    // mixed to checked. Clearing map 4 then empties its block 3 as well, because it was the
    // block's one map, and the root is mixed again.
    dialog.CheckItem(1, true);
    EXPECT_EQ(states(), (std::vector<int>{C, C, C, C, C, C, C}));
    dialog.CheckItem(4, false);
    EXPECT_EQ(states(), (std::vector<int>{M, C, C, U, U, C, C}));
    dialog.CheckItem(0, false);
    EXPECT_EQ(states(), (std::vector<int>{U, U, U, U, U, U, U}));
    // Starts from an empty tree and ticks two maps by themselves. Each fills its own block, and
    // this is the state that the key test and the stored result below rely on.
    dialog.CheckItem(2, true);
    dialog.CheckItem(4, true);
    EXPECT_EQ(states(), (std::vector<int>{M, C, C, C, C, U, U}));

    // The space key toggles the selected item as a click on its box does.
    tree.SelectItem(all[6]);
    wxKeyEvent space(wxEVT_KEY_DOWN);
    // The event's constructor sets no key, so the code is filled in directly.
    space.m_keyCode = WXK_SPACE;
    space.SetEventObject(&tree);
    tree.GetEventHandler()->ProcessEvent(space);
    EXPECT_EQ(states(), (std::vector<int>{C, C, C, C, C, C, C}));
    tree.GetEventHandler()->ProcessEvent(space);
    EXPECT_EQ(states(), (std::vector<int>{M, C, C, C, C, U, U}));

    // The root never collapses; a block does.
    tree.Collapse(all[0]);
    EXPECT_TRUE(tree.IsExpanded(all[0]));
    tree.Collapse(all[3]);
    EXPECT_FALSE(tree.IsExpanded(all[3]));
    // Opened again so that the screenshot below shows the whole tree.
    tree.Expand(all[3]);

    // OK hands exactly the ticked maps over.
    std::vector<std::string> ticked;
    // Blocks and the root are checked too but are not in this list; it holds maps alone, in the
    // order of the tree.
    for (const auto& item : dialog.GetTickedMaps())
        ticked.push_back(item.displayName);
    EXPECT_EQ(ticked, (std::vector<std::string>{"Land systems map", "Elevation map"}));
    dialog.Show();
    Settle();
    Screenshot(dialog, "animation-settings-tree");
    ASSERT_TRUE(dialog.Validate() && dialog.TransferDataFromWindow());
    // The settings came in with the road distance map ticked. Two stored maps, and not three, show
    // that accepting the dialog replaces the earlier choice and does not add to it.
    size_t stored = 0;
    for (const auto& [block, ids] : settings.maps)
        stored += ids.size();
    EXPECT_EQ(stored, 2u);
    dialog.Hide();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
}

TEST_F(ChromeTest, AnAncillaryMapImportedThroughTheDialogsJoinsTheMapMenuAndOpens)
{
    Start(TemplateProject(false));
    ASSERT_TRUE(Frame().GetLifeCycle().IsReady()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    const int command = HxMainFrame::MenuId(HxMainFrame::IdAncillaryMaps);
    EXPECT_EQ(command, 13);
    EXPECT_TRUE(IsEnabled(command));
    const std::string mapFile =
        (std::filesystem::path(LANDWEAVE_SAMPLES_DIR) / "land-systems" / "maps" / "landsystems.asc").string();

    HxMapLegend legend;
    // Opaque red and green together give yellow for the cropland, a green of 128 the forest. The
    // file has to exist before the import dialog is opened, because its name is chosen from the
    // list of existing legends.
    legend.CreateLegend({"cropland", "forest"}, {0x0000FFFF, 0x00008000});
    ASSERT_TRUE(legend.Write((folders.Scratch() + "/Legends/LandSystems.txt").c_str()));

    int rows = -1;
    std::string title;
    // The hook runs nested: the first call, for the list of ancillary maps, opens the import
    // dialog from inside, and that dialog brings a second call of the same hook. The type of the
    // dialog decides which part runs.
    HxHostDialogs::SetShownHook(
        [&](wxDialog& dialog)
        {
            if (auto* ancillary = dynamic_cast<HxAncillaryMapsDlg*>(&dialog))
            {
                wxCommandEvent import(wxEVT_BUTTON, HxAncillaryMapsDlg::IDC_IMPORT);
                // Returns after the import dialog has closed, so the row counted on the next line
                // is the new map's.
                ancillary->OnImport(import);
                rows = ancillary->GetGrid()->GetNumberRows();
                Settle();
                Screenshot(dialog, "ancillary-maps");
                // The list is left with Cancel and the imported map stays all the same, as the
                // search for its block below shows: the import takes effect when its own dialog is
                // accepted.
                dialog.EndModal(wxID_CANCEL);
                return;
            }
            // The import dialog: a name, the map (loaded as the field is left) and an existing legend.
            auto* import = dynamic_cast<LandweaveMFCUISDK::Dialogs::HxImportMapDlg*>(&dialog);
            // Inside the hook a fatal assertion returns from the hook alone, not from the test,
            // which still goes on to its own checks.
            ASSERT_NE(import, nullptr);
            title = import->GetTitle().utf8_string();
            using ImportDlg = LandweaveMFCUISDK::Dialogs::HxImportMapDlg;
            // The blanks of the entered name become underscores in the block's name: "Land use
            // 2000" is found below as "Land_use_2000".
            dynamic_cast<wxTextCtrl*>(import->FindWindow(ImportDlg::IDC_NAME))->ChangeValue("Land use 2000");
            auto* browse = dynamic_cast<LandweaveMFCUISDK::Controls::HxFileBrowseCtrl*>(
                import->FindWindow(ImportDlg::IDC_MAP));
            // ChangeValue sends no event and the field never really had the focus, so the handler
            // for leaving it is called by hand; it is what loads the map.
            browse->GetEdit()->ChangeValue(wxString::FromUTF8(mapFile));
            import->OnKillFocusEditMap();
            auto* legends = dynamic_cast<wxChoice*>(import->FindWindow(ImportDlg::IDC_EXISTING_LEGEND));
            // An entry that is not in the list would leave the choice as it was; the check of the
            // legend port below would show that.
            legends->SetStringSelection("LandSystems");
            Settle();
            Screenshot(dialog, "ancillary-import-map");
            import->OnOK();
        });
    wxCommandEvent open(wxEVT_MENU, command);
    Frame().ProcessWindowEvent(open);
    HxHostDialogs::SetShownHook({});
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(title, "Import map");
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    HxModelBlock* block = host->GetProject()->GetModelController().FindModelBlock("Land_use_2000");
    ASSERT_NE(block, nullptr);
    auto* legendPort = dynamic_cast<HxParamInterfacePort<std::string>*>(block->GetInterfacePort("Legend"));
    ASSERT_NE(legendPort, nullptr);
    EXPECT_EQ(legendPort->GetValue(), "LandSystems");

    // The map menu lists the new map under its composite; choosing it opens a layer window.
    const std::vector<std::string> items = MapPopupItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2], "Ancillary maps>");
    wxMenu* ancillary = Frame().GetMapPopup().FindItemByPosition(2)->GetSubMenu();
    ASSERT_NE(ancillary, nullptr);
    wxMenuItem* item = ancillary->FindItemByPosition(0);
    // Follows the first entry down until it is no submenu any more, so the test does not depend on
    // how many levels lie between the composite and the map.
    while (item != nullptr && item->IsSubMenu())
        item = item->GetSubMenu()->FindItemByPosition(0);
    ASSERT_NE(item, nullptr);
    const std::size_t before = ChildFrames();
    wxCommandEvent show(wxEVT_MENU, item->GetId());
    Frame().ProcessWindowEvent(show);
    Settle();
    EXPECT_EQ(ChildFrames(), before + 1);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
}

TEST_F(ChromeTest, AProjectExportedThroughTheDialogsReopensFromItsNewFolder)
{
    Start(TemplateProject(true));
    ASSERT_TRUE(Frame().GetLifeCycle().IsReady()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    HxSimulationEngine& engine = host->GetProject()->GetSimulationEngine();
    ASSERT_TRUE(PumpUntil([&] { return engine.m_RunState.Equals(HxSimulationRunState::EIdle); }));
    const int command = HxMainFrame::MenuId(HxMainFrame::IdExportProject);
    EXPECT_EQ(command, 19);
    EXPECT_TRUE(IsEnabled(command));
    {
        // While the run state is held the engine counts as busy, and the export may not be
        // offered. The braces matter: the hold ends with them, and the export below needs the
        // command enabled again.
        HxRunStateHold hold(engine.m_RunState);
        ASSERT_TRUE(hold.IsHeld());
        EXPECT_FALSE(IsEnabled(command));
    }
    // Name and text are kept from before the export, so that the project file can be compared
    // afterwards with what it was.
    const std::string original = host->GetProject()->GetFileName().GetNative();
    const std::string projectText = LandweaveTest::ReadTextFile(original);
    const std::string target = folders.Scratch() + "/export";

    const std::vector<std::string> rows =
        ExportThroughTheDialog(target, "chrome.weaveproj", "export-project");
    std::vector<std::string> sections;
    // No row is empty, as each holds either brackets or the separators between its columns, so
    // front() is valid. A file row starts with its block's name or, where that is blank, with the
    // separator.
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(sections),
                 [](const std::string& row) { return row.front() == '['; });
    EXPECT_EQ(sections, (std::vector<std::string>{"[Model]", "[Scenarios]", "[User interface]"}));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    ASSERT_TRUE(boost::filesystem::exists(target + "/chrome.weaveproj"));
    EXPECT_TRUE(boost::filesystem::exists(target + "/maps/landsystems.asc"));
    EXPECT_EQ(LandweaveTest::ReadTextFile(original), projectText);

    // The exported project opens with its maps from the new folder.
    ASSERT_TRUE(Frame().GetLifeCycle().CloseProject());
    Settle();
    Frame().GetLifeCycle().OpenProject(LandweaveLib::File::HxFileName(target + "/chrome.weaveproj"));
    ASSERT_TRUE(PumpUntil([this] { return !Frame().GetLifeCycle().IsOpening(); }));
    ASSERT_TRUE(Frame().GetLifeCycle().IsReady()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    EXPECT_NE(LandweaveTest::ReadTextFile(target + "/chrome.weaveproj").find("maps/landsystems.asc"),
              std::string::npos);
    EXPECT_EQ(MapPopupItems(),
              (std::vector<std::string>{"&Tool bar", "&Status bar", "Land systems>", "Physical geography>"}));
}

namespace
{
/// Every file below `folder` with its bytes, by its path relative to the folder.
std::map<std::string, std::string> Contents(const std::filesystem::path& folder)
{
    // The keys are relative and use forward slashes, so the contents of two folders can be
    // compared and a key can be put behind another folder's path. Folders themselves are not
    // entered: an empty one that was added or removed makes no difference.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(folder).generic_string()] =
                LandweaveTest::ReadTextFile(entry.path().string());
    return files;
}

/// Runs the headless runner on `project` to its end; answers its exit code, and its error output
/// in `errors`.
unsigned RunToTheEnd(const std::string& project, std::string& errors)
{
    // A runner that cannot be started gives 255, which the callers see as a failure because they
    // expect 0. It is started in the project's own folder, with the project file as its single
    // argument.
    LandweaveLib::HxRedirect child(true);
    if (child.StartChildProcess(BuiltFile("landweave-run"), {project},
                                std::filesystem::path(project).parent_path().string()) == 0)
        return 255;
    // Five minutes bound the wait, so a runner that hangs cannot hold up the tests forever. The
    // steady clock is used because it does not jump when the system's time is set.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (child.IsChildRunning() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    errors = child.GetStdErrOutput();
    return child.GetExitCode();
}
} // namespace

// The land-system sample exported into a new folder: the land-system block's maps are rows of the
// export dialog and go to their new names, its layers' legends go with the legends folder and its
// working folder stays beside the new project file. The export then runs to its end in its own
// folder: the original's files stay byte for byte as they were, and its final map is the one a run
// of the original gives.
TEST_F(ChromeTest, AnExportedSampleRunsInItsOwnFolderAndLeavesTheOriginalAsItWas)
{
    const std::string file = SampleCopy();
    const std::filesystem::path original = std::filesystem::path(file).parent_path();
    // Taken before the project is opened, so a change made by opening it would show as well as one
    // made by the export.
    const auto before = Contents(original);
    // An assertion that fails inside a helper ends the helper alone; this wrapper ends the test
    // too, which would otherwise go on without an open project.
    ASSERT_NO_FATAL_FAILURE(StartReady(file));

    const std::string target = folders.Scratch() + "/export";
    const std::vector<std::string> rows =
        ExportThroughTheDialog(target, "land-systems.weaveproj", "export-sample");
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    // The block's maps have rows, in the words of the pages that show them; its legends and working
    // folder go along without.
    EXPECT_EQ(rows, (std::vector<std::string>{"[Model]", "Parcelia | Initial land use map | landsystems.asc",
                                              " | Normal region map (no exclusions) | region.asc",
                                              " | Elevation (Suitability layers) | elevation.asc",
                                              " | Distance to road (Suitability layers) | road_distance.asc",
                                              " | Nature reserve (Area restriction layers) | reserve.asc",
                                              "[Scenarios]", "[User interface]"}));
    ASSERT_TRUE(boost::filesystem::exists(target + "/land-systems.weaveproj"));
    // The exported project names its own files only, as the original names its own.
    const std::string exported = LandweaveTest::ReadTextFile(target + "/land-systems.weaveproj");
    // A name leading from the export back to the original's folder by way of a parent folder would
    // contain "..".
    EXPECT_EQ(exported.find(".."), std::string::npos) << exported;
    for (const char* own :
         {"<WorkingDirectory>work</WorkingDirectory>", "<LegendsDirectory>Legends</LegendsDirectory>",
          "<AnimationDirectory>.</AnimationDirectory>", "<Legend>Legends/Elevation.txt</Legend>",
          "<Legend>Legends/Reserve.txt</Legend>",
          "<InitialLandSystemMap>maps/landsystems.asc</InitialLandSystemMap>",
          "<Filename>maps/road_distance.asc</Filename>"})
        EXPECT_NE(exported.find(own), std::string::npos) << own;
    EXPECT_EQ(Contents(original), before);
    for (const auto& [name, bytes] : before)
    {
        // The project file is left out because the export writes it anew. All other files, maps
        // and legends, have the same relative name in both folders, since the dialog was filled
        // with "maps" and "Legends" below the target and the file names were kept.
        if (name != "land-systems.weaveproj")
        {
            EXPECT_EQ(LandweaveTest::ReadTextFile(target + "/" + name), bytes) << name;
        }
    }

    // The layer pages show the maps that the model uses from now on: the export's.
    Settle();
    // Searched by title under both windows that may be the parent of the child frames, as for the
    // count of child frames.
    wxWindow* main = nullptr;
    for (wxWindow* parent :
         {static_cast<wxWindow*>(&Frame()), static_cast<wxWindow*>(Frame().GetClientWindow())})
        for (wxWindow* child : parent->GetChildren())
            if (auto* frame = dynamic_cast<wxMDIChildFrame*>(child);
                frame != nullptr && frame->GetTitle() == "Main window")
                main = frame;
    ASSERT_NE(main, nullptr);
    // Each entry names a page, the grid column that holds the map's file, and the file expected in
    // the grid's first row.
    const struct
    {
        const char* page;
        int column;
        const char* map;
    } pages[] = {{"SuitabilityLayersDialog", 2, "elevation.asc"},
                 {"AreaRestrictionsLayersDialog", 3, "reserve.asc"}};
    for (const auto& page : pages)
    {
        SCOPED_TRACE(page.page);
        wxWindow* window = main->FindWindow(page.page);
        ASSERT_NE(window, nullptr);
        wxGrid* grid = FindBelow<wxGrid>(*window);
        ASSERT_NE(grid, nullptr);
        ASSERT_GT(grid->GetNumberRows(), 0);
        EXPECT_EQ(grid->GetCellValue(0, page.column).utf8_string(), target + "/maps/" + page.map);
    }

    // The export runs to its end in its own work folder; the original is untouched.
    ASSERT_TRUE(Frame().GetLifeCycle().CloseProject());
    Settle();
    std::string errors;
    // The export runs before the original does. A run of the original adds files to its work
    // folder, so the comparison with `before` on the next line would fail if the two runs changed
    // places.
    ASSERT_EQ(RunToTheEnd(target + "/land-systems.weaveproj", errors), 0u) << errors;
    EXPECT_EQ(Contents(original), before);
    ASSERT_TRUE(boost::filesystem::exists(target + "/work/cov_all.10.asc"));

    // The original's own run ends with the same map.
    ASSERT_EQ(RunToTheEnd(file, errors), 0u) << errors;
    EXPECT_EQ(LandweaveTest::ReadTextFile(target + "/work/cov_all.10.asc"),
              LandweaveTest::ReadTextFile((original / "work" / "cov_all.10.asc").string()));
}

// A value stored in a sub-scenario that is not active lives in a file of its own: the export gives
// it a new name like any model file, and the exported project finds it there.
TEST_F(ChromeTest, AnExportedScenarioValueReopensFromItsNewFile)
{
    using FloatMap = LandweaveLib::MapData::HxRasterMap<float>;
    using LandweaveLib::File::HxFileName;
    const std::string file = TemplateProject(true);
    const std::string scratch = folders.Scratch();
    const std::filesystem::path sampleMaps =
        std::filesystem::path(LANDWEAVE_SAMPLES_DIR) / "land-systems" / "maps";
    // The land-system map of another year, in a file of the project's own.
    const std::string other = LandweaveTest::ReadTextFile((sampleMaps / "landsystems.asc").string());
    LandweaveTest::WriteTextFile(scratch + "/maps/landsystems-2030.asc", other);
    // The project's blocks read their maps straight from the samples folder, so its list of files
    // is compared at the end to show that the export put nothing there.
    const std::set<std::string> checkoutBefore = Listing(sampleMaps);

    // The land-system map in a parameter group whose second sub-scenario holds the other map.
    Start(file);
    ASSERT_TRUE(Frame().GetLifeCycle().IsReady()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    // Belongs to the open project. It is fetched anew after each reopening, because closing the
    // project ends the life of the manager and of the ports.
    HxScenarioManager* manager = &host->GetProject()->GetModelController().GetScenarioManager();
    ASSERT_TRUE(
        manager->AddParameterGroup("Land", {{"Land_systems", "RasterMap"}}, "Current", "", false, true));
    // Saved and opened again, so that what follows works with a parameter group read from the
    // project file. The assertion on the group count confirms that it came back.
    ASSERT_TRUE(Frame().GetLifeCycle().SaveProjectToFile(HxFileName(file)));
    ASSERT_TRUE(Frame().GetLifeCycle().CloseProject());
    Settle();
    Frame().GetLifeCycle().OpenProject(HxFileName(file));
    ASSERT_TRUE(PumpUntil([this] { return !Frame().GetLifeCycle().IsOpening(); }));
    ASSERT_TRUE(Frame().GetLifeCycle().IsReady()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    HxSimulationEngine& engine = host->GetProject()->GetSimulationEngine();
    ASSERT_TRUE(PumpUntil([&] { return engine.m_RunState.Equals(HxSimulationRunState::EIdle); }));
    manager = &host->GetProject()->GetModelController().GetScenarioManager();
    ASSERT_EQ(manager->GetParameterGroupCount(), 1);
    auto* port = dynamic_cast<HxParamInterfacePort<FloatMap>*>(
        host->GetProject()->GetModelController().FindInterfacePort("RasterMap", "Land_systems"));
    ASSERT_NE(port, nullptr);
    // Works on a copy of the port's value: the new file name takes effect when the copy is set
    // back. No map data is needed for that.
    FloatMap map = port->GetValue();
    map.SetFileName(HxFileName(scratch + "/maps/landsystems-2030.asc"));
    port->SetValue(map);
    // Saves the port's present value as the second sub-scenario, number 1. Number 0 is loaded
    // again right after it, so "2030" is no longer active and its file belongs to the scenarios,
    // not to the block.
    ASSERT_NE(manager->SaveSubScenario(0, "2030", "", true), nullptr);
    manager->LoadSubScenario(0, 0);
    {
        // The loaded value is applied to the model while the run state is held, so no step can
        // start in between. The hold has to end before the project is saved and exported.
        HxRunStateHold hold(engine.m_RunState);
        ASSERT_TRUE(hold.IsHeld());
        host->GetProject()->GetModelController().ProcessUIChanges();
    }
    ASSERT_TRUE(Frame().GetLifeCycle().SaveProjectToFile(HxFileName(file)));
    // Saved: the export asks nothing before its own dialog.
    ASSERT_FALSE(host->GetProject()->IsModified());
    const auto scenarioFiles = manager->GetExternalFileNames();
    // One file only: the map of the active sub-scenario is already among the model's files and is
    // not listed a second time.
    ASSERT_EQ(scenarioFiles.size(), 1u);
    ASSERT_EQ(scenarioFiles.at("Land_systems").GetCount(), 1);
    EXPECT_EQ(scenarioFiles.at("Land_systems").GetFileName(0),
              HxFileName(scratch + "/maps/landsystems-2030.asc"));
    const std::string projectText = LandweaveTest::ReadTextFile(file);

    // The export through its dialog: every file into the new folder's "maps".
    const std::string target = scratch + "/export";
    const std::vector<std::string> rows =
        ExportThroughTheDialog(target, "chrome.weaveproj", "export-scenario");
    const auto scenarios = std::find(rows.begin(), rows.end(), "[Scenarios]");
    ASSERT_NE(scenarios, rows.end());
    // Takes the rows strictly between the two headings; the start is one past "[Scenarios]". The
    // description in the expected row is made of the port's name, the sub-scenario's name and
    // "map".
    const std::vector<std::string> scenarioRows(scenarios + 1,
                                                std::find(scenarios, rows.end(), "[User interface]"));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    EXPECT_EQ(scenarioRows,
              (std::vector<std::string>{"Land_systems | RasterMap_2030_map | landsystems-2030.asc"}));
    ASSERT_TRUE(boost::filesystem::exists(target + "/chrome.weaveproj"));
    ASSERT_TRUE(boost::filesystem::exists(target + "/maps/landsystems-2030.asc"));
    EXPECT_EQ(LandweaveTest::ReadTextFile(target + "/maps/landsystems-2030.asc"), other);
    // The original project and its files are as they were.
    EXPECT_EQ(LandweaveTest::ReadTextFile(file), projectText);
    EXPECT_EQ(LandweaveTest::ReadTextFile(scratch + "/maps/landsystems-2030.asc"), other);
    EXPECT_EQ(Listing(sampleMaps), checkoutBefore);

    // The exported project, with the original scenario file gone, takes the value from its own file.
    ASSERT_TRUE(Frame().GetLifeCycle().CloseProject());
    Settle();
    // Moved away and not just left unused: a project that still pointed to the old place could not
    // load the map from there any more.
    boost::filesystem::rename(scratch + "/maps/landsystems-2030.asc", scratch + "/maps/moved.asc");
    Frame().GetLifeCycle().OpenProject(HxFileName(target + "/chrome.weaveproj"));
    ASSERT_TRUE(PumpUntil([this] { return !Frame().GetLifeCycle().IsOpening(); }));
    ASSERT_TRUE(Frame().GetLifeCycle().IsReady()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    manager = &host->GetProject()->GetModelController().GetScenarioManager();
    const auto reopened = manager->GetExternalFileNames();
    ASSERT_EQ(reopened.size(), 1u);
    ASSERT_EQ(reopened.at("Land_systems").GetCount(), 1);
    EXPECT_EQ(reopened.at("Land_systems").GetFileName(0), HxFileName(target + "/maps/landsystems-2030.asc"));
    ASSERT_EQ(manager->GetSubScenario(0, 1).GetName(), "2030");
    // The value reaches the port when its sub-scenario is loaded, so this has to come before the
    // port is read. The port is looked up again because the project was reopened.
    manager->LoadSubScenario(0, 1);
    port = dynamic_cast<HxParamInterfacePort<FloatMap>*>(
        host->GetProject()->GetModelController().FindInterfacePort("RasterMap", "Land_systems"));
    ASSERT_NE(port, nullptr);
    FloatMap loaded = port->GetValue();
    EXPECT_EQ(loaded.GetFileName(), HxFileName(target + "/maps/landsystems-2030.asc"));
    // Until here the file name was compared; loading shows that the exported file can also be read
    // as a map.
    ASSERT_TRUE(loaded.Load(true));
    EXPECT_EQ(loaded.NRows(), 100u);
}

// A map that the export cannot copy: the error names both files and the reason, in its message and
// under More >>. A project file that cannot be saved after every map was copied: the box names the
// file and the reason. Either way the copies made are taken back. The dialog comes again; after
// Cancel the project has only its own files, as it was opened, and closing it asks nothing.
TEST_F(ChromeTest, AMapThatCannotBeExportedSaysWhyAndCancelLeavesNothingToSave)
{
    const std::string file = SampleCopy();
    const std::filesystem::path original = std::filesystem::path(file).parent_path();
    const auto before = Contents(original);
    ASSERT_NO_FATAL_FAILURE(StartReady(file));
    ASSERT_FALSE(host->GetProject()->IsModified());
    // The model's file names as they were opened. After each failed export they have to be the
    // same again, entry by entry, even where some layers had already taken new names.
    const auto modelFiles = host->GetProject()->GetModelController().GetExternalFileNames();

    // A file where the folder of a copy would go: the block fails at its first map (its first
    // suitability layer), or takes its layers' new names and fails at the initial map; the legends
    // stay in their folder or are copied to the export's.
    const std::string target = folders.Scratch() + "/export";
    boost::filesystem::create_directories(target);
    // A plain file with a folder's name: a path such as "blocked/elevation.asc" can then neither
    // be created nor written.
    LandweaveTest::WriteTextFile(target + "/blocked", "not a folder");
    // A folder where the exported project file would go.
    boost::filesystem::create_directories(target + "/taken.weaveproj");
    const std::string legends = host->GetProject()->GetLegendsDirectory().string();
    const struct
    {
        const char* name;
        // The row whose copy fails: every row when empty, none when null.
        const char* blockedRow;
        // Null when every copy succeeds.
        const char* failingMap;
        // With true the dialog is pointed back to the project's own legends folder, so that there
        // are no legends to copy or to take back.
        bool keepLegends;
        const char* projectName;
    } cases[] = {
        {"the first map, the legends kept", "", "elevation.asc", true, "land-systems.weaveproj"},
        {"the initial map after the layers, the legends copied", "Initial land use map", "landsystems.asc",
         false, "land-systems.weaveproj"},
        {"every map copied, the project file not saved", nullptr, nullptr, false, "taken.weaveproj"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Counts the export dialogs of one case. The first is filled in and accepted, the second,
        // which comes back after the error, is cancelled, so the expected count is 2.
        int shown = 0;
        std::vector<std::string> messages;
        std::vector<std::string> details;
        HxHostDialogs::SetShownHook(
            [&](wxDialog& dialog)
            {
                // The copy error has a dialog of its own, handled first and ended with OK, after
                // which the export dialog is shown again.
                if (auto* error = dynamic_cast<HxErrorMessageDlg*>(&dialog))
                {
                    messages.push_back(error->GetPresenter().GetMessageText());
                    details.push_back(error->GetPresenter().GetDetailsText());
                    Screenshot(dialog, "export-copy-error");
                    dialog.EndModal(wxID_OK);
                    return;
                }
                auto* names = dynamic_cast<HxExternalFileNamesDlg*>(&dialog);
                // The count goes up for export dialogs alone, since the second condition is not
                // evaluated when the cast gave null.
                if (names == nullptr || ++shown > 1)
                {
                    dialog.EndModal(wxID_CANCEL);
                    return;
                }
                FillExportDialog(*names, target, c.projectName);
                wxGrid* grid = names->GetGrid();
                // Done in two passes after the usual filling: the first shortens the chosen names,
                // so "<target>/maps/elevation.asc" becomes "blocked/elevation.asc", and the second
                // puts the target in front, giving "<target>/blocked/elevation.asc". An empty
                // `blockedRow` matches every row that has a file.
                for (int r = 0; r < grid->GetNumberRows(); ++r)
                    if (c.blockedRow != nullptr && !grid->IsReadOnly(r, 2) &&
                        (*c.blockedRow == '\0' || grid->GetCellValue(r, 1) == c.blockedRow))
                        grid->SetCellValue(r, 2,
                                           "blocked/" +
                                               std::filesystem::path(grid->GetCellValue(r, 2).utf8_string())
                                                   .filename()
                                                   .string());
                for (int r = 0; r < grid->GetNumberRows(); ++r)
                    if (grid->GetCellValue(r, 2).StartsWith("blocked/"))
                        grid->SetCellValue(r, 2, wxString::FromUTF8(target + "/") + grid->GetCellValue(r, 2));
                // Comes after FillExportDialog, which has set the folder to the export's "Legends"
                // and would overwrite this choice.
                if (c.keepLegends)
                    FindBelow<LandweaveMFCUISDK::Controls::HxDirectoryBrowseCtrl>(dialog)->SetDirectory(
                        legends);
                dialog.EndModal(dialog.TransferDataFromWindow() ? wxID_OK : wxID_CANCEL);
            });
        wxCommandEvent exportProject(wxEVT_MENU, HxMainFrame::MenuId(HxMainFrame::IdExportProject));
        Frame().ProcessWindowEvent(exportProject);
        HxHostDialogs::SetShownHook({});
        EXPECT_EQ(shown, 2) << "the export dialog comes again after the error";
        if (c.failingMap != nullptr)
        {
            ASSERT_EQ(messages.size(), 1u);
            // Begins with the quote that closes the copy's name. The first case thus expects a
            // message that ends in "<target>/blocked/elevation.asc': '<target>/blocked' is not a
            // folder."
            const std::string reason = "': '" + target + "/blocked' is not a folder.";
            EXPECT_NE(messages[0].find("Cannot copy raster map from '" +
                                       (original / "maps" / c.failingMap).string() + "' to '" + target +
                                       "/blocked/" + c.failingMap + reason),
                      std::string::npos)
                << messages[0];
            EXPECT_NE(details[0].find(reason), std::string::npos) << details[0];
            EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
        }
        else
        {
            EXPECT_TRUE(messages.empty()) << messages[0];
            ASSERT_EQ(boxes.boxes.size(), 1u);
            // rfind with position 0 answers 0 exactly when the text starts with these words.
            EXPECT_EQ(boxes.boxes[0].text.rfind("Cannot save project.\n", 0), 0u) << boxes.boxes[0].text;
            EXPECT_NE(boxes.boxes[0].text.find("'" + target + "/taken.weaveproj'"), std::string::npos)
                << boxes.boxes[0].text;
            EXPECT_NE(boxes.boxes[0].text.find("Is a directory"), std::string::npos) << boxes.boxes[0].text;
            // Emptied because the check after the last closing expects no box at all, and this one
            // was expected.
            boxes.boxes.clear();
        }

        // The folders that the failed export made and filled, with the maps it copied and the
        // legends, are gone again.
        EXPECT_FALSE(boost::filesystem::exists(target + "/maps"));
        EXPECT_FALSE(boost::filesystem::exists(target + "/Legends"));

        // Cancelled: the project names its own files and has nothing to save.
        Settle();
        const auto now = host->GetProject()->GetModelController().GetExternalFileNames();
        // Asserted before the loop, so that at() finds an entry for every name and the indexed
        // reads stay within both collections.
        ASSERT_EQ(now.size(), modelFiles.size());
        for (const auto& [entry, files] : modelFiles)
        {
            ASSERT_EQ(now.at(entry).GetCount(), files.GetCount()) << entry;
            for (int i = 0; i < files.GetCount(); ++i)
                EXPECT_EQ(now.at(entry).GetFileName(i), files.GetFileName(i))
                    << entry << " " << files.GetDescription(i);
        }
        EXPECT_EQ(host->GetProject()->GetLegendsDirectory().string(), legends);
        EXPECT_FALSE(host->GetProject()->IsModified());
    }
    ASSERT_TRUE(Frame().GetLifeCycle().CloseProject());
    // Closing without a question proves that the failed exports left no change behind in the
    // project.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    EXPECT_EQ(Contents(original), before);
}

TEST_F(ChromeTest, NewFileNamesThatCannotBeGivenBackShowTheErrorAndTheExportDialogAgain)
{
    Start(TemplateProject(false));
    ASSERT_TRUE(Frame().GetLifeCycle().IsReady()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    HxSimulationEngine& engine = host->GetProject()->GetSimulationEngine();
    ASSERT_TRUE(PumpUntil([&] { return engine.m_RunState.Equals(HxSimulationRunState::EIdle); }));
    const std::string target = folders.Scratch() + "/export";
    const boost::filesystem::path legends = host->GetProject()->GetLegendsDirectory();
    // Makes sure that the legends folder checked after each case can tell the project's own folder
    // from the export's.
    ASSERT_NE(legends, boost::filesystem::path(target + "/Legends"));
    const struct
    {
        const char* fail;
        // The error dialog's message for a system exception, else the message box's text.
        const char* errorDialog;
        const char* box;
    } cases[] = {
        {"system", "The test interface refuses its file names.", nullptr},
        {"standard", nullptr, "Cannot change file names.\nnames refused"},
        {"other", nullptr, "Error while changing file names."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fail);
        // The test plug-in reads this variable to choose the kind of exception it throws when it
        // is given file names. The object lives for one round of the loop.
        EnvironmentVariable fail("LANDWEAVE_TEST_FAIL_FILE_NAMES", c.fail);
        // The fixture's list is shared by all cases, and two of them expect exactly one box.
        boxes.boxes.clear();
        int shown = 0;
        std::vector<std::string> errors;
        HxHostDialogs::SetShownHook(
            [&](wxDialog& dialog)
            {
                if (auto* error = dynamic_cast<HxErrorMessageDlg*>(&dialog))
                {
                    errors.push_back(error->GetPresenter().GetMessageText());
                    dialog.EndModal(wxID_OK);
                    return;
                }
                // As in the copy test, the first export dialog is filled and accepted, and the one
                // that returns after the error is cancelled.
                if (dynamic_cast<HxExternalFileNamesDlg*>(&dialog) == nullptr || ++shown > 1)
                {
                    dialog.EndModal(wxID_CANCEL);
                    return;
                }
                FindBelow<LandweaveMFCUISDK::Controls::HxFileBrowseCtrl>(dialog)->SetFileName(
                    LandweaveLib::File::HxFileName(target + "/chrome.weaveproj"));
                FindBelow<LandweaveMFCUISDK::Controls::HxDirectoryBrowseCtrl>(dialog)->SetDirectory(
                    target + "/Legends");
                dialog.EndModal(dialog.TransferDataFromWindow() ? wxID_OK : wxID_CANCEL);
            });
        wxCommandEvent exportProject(wxEVT_MENU, HxMainFrame::MenuId(HxMainFrame::IdExportProject));
        Frame().ProcessWindowEvent(exportProject);
        HxHostDialogs::SetShownHook({});
        EXPECT_EQ(shown, 2) << "the export dialog comes again after the error";
        if (c.errorDialog != nullptr)
        {
            ASSERT_EQ(errors.size(), 1u);
            // The system exception's message may have more text around it in the error dialog, so
            // it is searched for; the boxes of the two other kinds are compared whole.
            EXPECT_NE(errors[0].find(c.errorDialog), std::string::npos) << errors[0];
            EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
        }
        else
        {
            EXPECT_TRUE(errors.empty());
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, c.box);
        }
        EXPECT_FALSE(boost::filesystem::exists(target + "/chrome.weaveproj"));
        // The legends were copied and went with the failure, with the folders the export made for
        // them; the open project keeps its own.
        EXPECT_FALSE(boost::filesystem::exists(target + "/Legends"));
        // Unlike in the copy test the target did not exist before, so the export made it and has
        // to remove it as well.
        EXPECT_FALSE(boost::filesystem::exists(target));
        EXPECT_EQ(host->GetProject()->GetLegendsDirectory(), legends);
    }
}

// Names whose bytes are not UTF-8 (Latin-1 folders from an old archive) chosen through the export
// dialog's "..." buttons come back as those bytes: the project file, the legends folder and a file
// row, never an old value.
TEST(ExportProjectDialog, NamesThatAreNotUtf8ComeBackAsTheirBytes)
{
    using LandweaveLib::File::HxFileName;
    using LandweaveLib::File::HxFileNameCollection;
    LandweaveTest::ScriptedMessageBoxes boxes;
    // The arguments are the project file, the legends folder and the files of the model, the
    // scenarios and the user interface; the first and last of the three file groups are empty
    // here.
    HxExternalFileNamesPresenter presenter(
        HxFileName("/data/run.weaveproj"), "/data/Legends", {},
        {{"Rain", HxFileNameCollection("RainMap_Wet_map", HxFileName("/data/caf\xe9/rain.asc"))}}, {});
    // Made with new because a top-level window is ended with Destroy, which deletes it later; the
    // pumping after Destroy gives it the chance to do so before the test ends.
    auto* dialog = new HxExternalFileNamesDlg(nullptr, presenter);
    dialog->TransferDataToWindow();
    dialog->Show();
    Settle();
    wxGrid& grid = *dialog->GetGrid();
    ASSERT_EQ(grid.GetNumberRows(), 4); // "Model", "Scenarios", the rain map, "User interface"

    // The byte E9 followed by an ASCII character is not valid UTF-8. In the source, a hex escape
    // takes all hex digits that follow, so it works here because the next characters, such as "/",
    // "t" or "g", are none; a letter from a to f would be swallowed. Each answer must be set
    // before the button that asks for it is used.
    boxes.ChooseFile("/export/caf\xe9/run \xe9t\xe9.weaveproj");
    FindBelow<LandweaveMFCUISDK::Controls::HxFileBrowseCtrl>(*dialog)->OnBrowse();
    boxes.ChooseFolder("/export/caf\xe9/L\xe9gendes");
    FindBelow<LandweaveMFCUISDK::Controls::HxDirectoryBrowseCtrl>(*dialog)->OnBrowse();
    boxes.ChooseFile("/export/caf\xe9/maps/rain \xe9t\xe9.asc");
    CGridCellFileSelect* cell = CGridCellFileSelect::Get(grid, 2, 2);
    ASSERT_NE(cell, nullptr);
    // The click below is computed from the cell's rectangle, so the grid is painted first.
    grid.ForceRefresh();
    Settle();
    const HxPixelRect& rect = cell->GetCellRect();
    const int height = rect.bottom - rect.top;
    // The point is relative to the cell and lies in the middle of the square button at its right
    // end: in a cell 200 wide and 20 high that is (190, 10).
    ASSERT_TRUE(cell->OnClick(grid, 2, 2, rect.right - rect.left - height / 2, height / 2));
    // Each prompt started from the name the dialog held.
    ASSERT_EQ(boxes.filePrompts.size(), 2u);
    EXPECT_EQ(boxes.filePrompts[1].initialName, "/data/caf\xe9/rain.asc");

    ASSERT_TRUE(dialog->TransferDataFromWindow());
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    EXPECT_EQ(presenter.GetProjectFile(), HxFileName("/export/caf\xe9/run \xe9t\xe9.weaveproj"));
    EXPECT_EQ(presenter.GetLegendsFolder(), "/export/caf\xe9/L\xe9gendes");
    EXPECT_EQ(presenter.GetScenarios().at("Rain").GetFileName(0),
              HxFileName("/export/caf\xe9/maps/rain \xe9t\xe9.asc"));
    dialog->Destroy();
    Settle();
}

// The export dialog's file cells: each file row's "..." button asks where to save that file's data,
// and the chosen name is what the dialog gives back; a row without a file has no button.
TEST(ExportProjectDialog, FileCellsAskForTheNewNameWithTheSaveDialog)
{
    using LandweaveLib::File::HxFileName;
    using LandweaveLib::File::HxFileNameCollection;
    using LandweaveMFCUISDK::Controls::HxFileBrowsePresenter;
    namespace UI = LandweaveLib::UI;
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxFileNameCollection soil("Soil map", HxFileName("/data/maps/soil.asc"));
    // An item with an empty file name, shown as "-". It has a row and a file cell but nothing to
    // save.
    soil.AddItem("Soil legend", HxFileName());
    HxExternalFileNamesPresenter presenter(
        HxFileName("/data/run.weaveproj"), "/data/Legends", {{"Soil", soil}},
        {{"Rain", HxFileNameCollection("RainMap_Wet_map", HxFileName("/data/maps/rain-wet.asc"))}}, {});
    auto* dialog = new HxExternalFileNamesDlg(nullptr, presenter);
    dialog->SetPosition(wxPoint(40, 40));
    dialog->TransferDataToWindow();
    dialog->Show();
    Settle();
    wxGrid& grid = *dialog->GetGrid();
    // Rows: "Model", soil map, soil legend (no file), "Scenarios", rain map, "User interface".
    ASSERT_EQ(grid.GetNumberRows(), 6);
    EXPECT_EQ(grid.GetCellValue(1, 2), "/data/maps/soil.asc");
    EXPECT_EQ(grid.GetCellValue(2, 2), "-");
    for (int row : {0, 3, 5})
        EXPECT_EQ(CGridCellFileSelect::Get(grid, row, 2), nullptr) << row;
    for (int row : {1, 2, 4})
        ASSERT_NE(CGridCellFileSelect::Get(grid, row, 2), nullptr) << row;
    grid.ForceRefresh();
    Settle();
    // Clicks the middle of the button of one row and answers whether the cell took the click. The
    // cell has to be wider than it is high, as the button is a square of the row's height and
    // would otherwise leave no place for the name.
    const auto clickButton = [&grid](int row)
    {
        CGridCellFileSelect* cell = CGridCellFileSelect::Get(grid, row, 2);
        const HxPixelRect& rect = cell->GetCellRect();
        const int height = rect.bottom - rect.top;
        EXPECT_GT(rect.right - rect.left, height) << "the cell shows its button";
        return cell->OnClick(grid, row, 2, rect.right - rect.left - height / 2, height / 2);
    };

    // The scenario file's button: a save dialog titled as the export's, starting from the file's name.
    boxes.ChooseFile("/export/maps/rain-wet.asc");
    ASSERT_TRUE(clickButton(4));
    ASSERT_EQ(boxes.filePrompts.size(), 1u);
    // A reference into the list of prompts, to be used before the next click adds another prompt
    // to that list.
    const UI::HxFilePrompt& prompt = boxes.filePrompts[0];
    EXPECT_EQ(prompt.title, "Save external data file");
    // False makes it a dialog for saving, in keeping with the question before overwriting on the
    // next line.
    EXPECT_FALSE(prompt.open);
    EXPECT_EQ(prompt.flags, UI::OFN_OVERWRITEPROMPT | UI::OFN_PATHMUSTEXIST | UI::OFN_ENABLESIZING);
    EXPECT_EQ(prompt.initialName, "/data/maps/rain-wet.asc");
    // Raster maps to write, network maps, legends, HDF5, Excel, XML, all files, then the closing '|'.
    const std::string filter = HxFileBrowsePresenter::GetRasterMapWriteFilter() +
                               HxFileBrowsePresenter::NetworkMapFilter + HxFileBrowsePresenter::LegendFileFilter +
                               HxFileBrowsePresenter::Hdf5FileFilter + HxFileBrowsePresenter::ExcelFileFilter +
                               HxFileBrowsePresenter::XmlFileFilter + HxFileBrowsePresenter::AllFilesFilter +
                               HxFileBrowsePresenter::CloseFileFilter;
    EXPECT_EQ(prompt.filter, filter);
    EXPECT_EQ(grid.GetCellValue(4, 2), "/export/maps/rain-wet.asc");
    // The chosen name shows whole beside the button.
    EXPECT_LE(grid.GetTextExtent(grid.GetCellValue(4, 2)).x + grid.GetRowSize(4), grid.GetColSize(2));

    // A cancelled prompt keeps the name; the row without a file asks nothing.
    boxes.CancelFile();
    // The click counts as handled even though the prompt was cancelled; the name is what shows the
    // difference.
    ASSERT_TRUE(clickButton(1));
    EXPECT_EQ(grid.GetCellValue(1, 2), "/data/maps/soil.asc");
    EXPECT_TRUE(grid.IsReadOnly(2, 2));
    const HxPixelRect& noFile = CGridCellFileSelect::Get(grid, 2, 2)->GetCellRect();
    // Clicks where other rows have their button. The cell does not take the click and the number
    // of prompts stays at two, the scenario's and the cancelled one.
    EXPECT_FALSE(CGridCellFileSelect::Get(grid, 2, 2)->OnClick(
        grid, 2, 2, noFile.right - noFile.left - 2, (noFile.bottom - noFile.top) / 2));
    EXPECT_EQ(boxes.filePrompts.size(), 2u);
    grid.ForceRefresh();
    Settle();
    LandweaveDialogTest::ScreenshotSettled(*dialog, "export-project-file-cells");

    // OK gives the chosen name back under the scenario value's description.
    ASSERT_TRUE(dialog->TransferDataFromWindow());
    EXPECT_EQ(presenter.GetScenarios().at("Rain").GetFileName(0), HxFileName("/export/maps/rain-wet.asc"));
    EXPECT_EQ(presenter.GetModel().at("Soil").GetFileName(0), HxFileName("/data/maps/soil.asc"));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;

    // Reset fills the grid anew, with file cells again.
    wxCommandEvent reset(wxEVT_BUTTON, HxExternalFileNamesDlg::IDC_RESET);
    dialog->OnReset(reset);
    EXPECT_EQ(grid.GetCellValue(4, 2), "/data/maps/rain-wet.asc");
    EXPECT_NE(CGridCellFileSelect::Get(grid, 4, 2), nullptr);
    EXPECT_EQ(CGridCellFileSelect::Get(grid, 3, 2), nullptr);
    dialog->Destroy();
    Settle();
}

TEST_F(ChromeTest, TheExcelDialogShowsTheBlocksAndTheirSheetsAndChecksTheNamesOnOk)
{
    using boost::posix_time::ptime;
    const auto year = [](int y)
    {
        return ptime(boost::gregorian::date(static_cast<unsigned short>(y), 1, 1));
    };
    // Filled with one of the two blocks and with the moments out of order, to see the missing
    // sheet name shown empty and the moments sorted. The settings are shared by both halves of the
    // test: the second starts from what the first stored.
    HxLogTextOutputBase::HxSettings settings;
    settings.m_ModelBlocks = {{"Water_balance", "Water"}};
    settings.m_LogMoments = {year(2012), year(2010)};
    const std::vector<std::string> blocks{"Land_use_model", "Water_balance"};
    {
        SCOPED_TRACE("not writing");
        HxExcelSettingsPresenter presenter(settings, false, blocks);
        HxLinkToExcelSettingsDlg dialog(nullptr, presenter, year(2000), year(2030), year(2010));
        EXPECT_EQ(dialog.GetId(), HxLinkToExcelSettingsDlg::IDD);
        EXPECT_EQ(dialog.GetTitle(), "Write to Excel settings");
        wxGrid& grid = *dialog.GetGrid();
        EXPECT_EQ(grid.GetId(), HxLinkToExcelSettingsDlg::IDC_GRID);
        ASSERT_EQ(grid.GetNumberRows(), 2);
        ASSERT_EQ(grid.GetNumberCols(), 2);
        EXPECT_EQ(grid.GetColLabelValue(0), "Model block name");
        EXPECT_EQ(grid.GetColLabelValue(1), "Excel sheet name");
        EXPECT_EQ(grid.GetCellValue(0, 0), "Land use model");
        EXPECT_EQ(grid.GetCellValue(1, 0), "Water balance");
        EXPECT_EQ(grid.GetCellValue(0, 1), "");
        EXPECT_EQ(grid.GetCellValue(1, 1), "Water");
        EXPECT_TRUE(grid.IsReadOnly(0, 0));
        EXPECT_FALSE(grid.IsReadOnly(0, 1));
        auto* ok = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->GetLabel(), "&Start writing");
        // The workbook can be opened only while the application is writing; the second half
        // expects the button enabled.
        EXPECT_FALSE(dialog.FindWindow(HxLinkToExcelSettingsDlg::IDC_OPEN_WORKBOOK)->IsEnabled());
        auto* list = dynamic_cast<wxListBox*>(dialog.FindWindow(HxLinkToExcelSettingsDlg::IDC_MOMENTS));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetCount(), 2u);
        EXPECT_EQ(list->GetString(0), "2010-Jan-01 00:00:00");
        for (int id : {HxLinkToExcelSettingsDlg::IDC_ADD, HxLinkToExcelSettingsDlg::IDC_GENERATE,
                       HxLinkToExcelSettingsDlg::IDC_DELETE, HxLinkToExcelSettingsDlg::IDC_RESET})
            EXPECT_NE(dialog.FindWindow(id), nullptr) << id;

        bool refusedStaysOpen = false;
        // Runs inside the loop that ShowModal starts below, so it is scheduled before that call.
        LandweaveDialogTest::Later(100,
                                   [&]
                                   {
                                       // The brackets make the name invalid, which the first OK
                                       // has to find.
                                       grid.SetCellValue(0, 1, "Land [use]");
                                       Settle();
                                       Screenshot(dialog, "excel-settings");
                                       // Entry 1 is the year 2012, as the list is sorted. It is
                                       // deleted to give Reset something to bring back.
                                       list->SetSelection(1);
                                       wxCommandEvent press(wxEVT_BUTTON);
                                       dialog.OnDelete(press);
                                       dialog.OnOk(press);
                                       // Still modal after OK means that the refusal did not end
                                       // the dialog.
                                       refusedStaysOpen = dialog.IsModal();
                                       // Reset comes before the valid name is entered, because it
                                       // puts the sheet names back as well as the moments. Both
                                       // years in the stored settings show that the deletion was
                                       // undone.
                                       dialog.OnReset(press);
                                       grid.SetCellValue(0, 1, "Land use");
                                       dialog.OnOk(press);
                                   });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_TRUE(refusedStaysOpen);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "Sheet name for model block 'Land use model' is not valid.\nIllegal "
                                       "characters are: : \\ / ? * [ and ]");
        EXPECT_EQ(presenter.GetAction(), HxExcelSettingsPresenter::StartWriting);
        // The block without a sheet name now has one, and the keys keep their underscores although
        // the grid shows blanks.
        EXPECT_EQ(settings.m_ModelBlocks, (std::vector<std::pair<std::string, std::string>>{
                                              {"Land_use_model", "Land use"}, {"Water_balance", "Water"}}));
        EXPECT_EQ(settings.m_LogMoments, (std::vector<ptime>{year(2010), year(2012)}));
    }
    {
        SCOPED_TRACE("writing");
        HxExcelSettingsPresenter presenter(settings, true, blocks);
        HxLinkToExcelSettingsDlg dialog(nullptr, presenter, year(2000), year(2030), year(2010));
        wxGrid& grid = *dialog.GetGrid();
        // While writing is under way the sheet names are fixed: the column that could be edited
        // above is now read-only and grey.
        EXPECT_TRUE(grid.IsReadOnly(0, 1));
        EXPECT_EQ(grid.GetCellBackgroundColour(0, 1), wxColour(192, 192, 192));
        EXPECT_EQ(dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK))->GetLabel(), "&Save settings");
        EXPECT_TRUE(dialog.FindWindow(HxLinkToExcelSettingsDlg::IDC_OPEN_WORKBOOK)->IsEnabled());
        boxes.boxes.clear();
        // The answer has to be waiting before the button is pressed, since opening the workbook
        // asks first. OK lets the dialog end, with an action that stops the writing and shows the
        // result.
        boxes.Answer(LandweaveLib::UI::IDOK);
        LandweaveDialogTest::Later(100,
                                   [&]
                                   {
                                       Settle();
                                       Screenshot(dialog, "excel-settings-writing");
                                       wxCommandEvent press(wxEVT_BUTTON);
                                       dialog.OnOpenWorkbook(press);
                                   });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(presenter.GetAction(), HxExcelSettingsPresenter::StopAndShow);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "This will stop the application from writing to Excel");
    }
}

} // namespace HxMainChromeGuiTests
