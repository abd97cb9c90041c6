// The map log's settings dialog under a display: the model's maps as a tree of check boxes, the
// settings it shows, its moment buttons, its checks and what it stores; and the frame's command that
// opens it and logs at once.

#include "DesktopGuiFixture.h"
#include "HostGuiTestSupport.h"
#include "HostTestSupport.h"

#include "HxAnimationSettingsPresenter.h"
#include "HxHostDialogs.h"
#include "HxLandweaveHost.h"
#include "HxLogSettingsDlg.h"
#include "HxMainFrame.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxTimeUtil.h"
#include "LandweaveMFCUISDK/HxCheckTreeCtrl.h"
#include "LandweaveMFCUISDK/HxFileBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxTimeDialogs.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveSDK/HxSimulationRunState.h"
#include "LandweaveTestSupport.h"

#include "../LandweaveMFCUISDK/HxDialogGuiSupport.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/operations.hpp>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace HxLogSettingsGuiTests
{

using namespace HostTest;
using LandweaveDialogTest::PumpUntil;
using LandweaveDialogTest::Settle;
using LogDlg = HxLogSettingsDlg;

namespace
{
boost::posix_time::ptime LogGuiYear(int year)
{
    return boost::posix_time::ptime(boost::gregorian::date(static_cast<unsigned short>(year), 1, 1));
}

// The same conversion gives the expected lines of the moment list and the text typed into the time
// dialog. It takes the default format, whatever time format the settings under test hold.
std::string MomentText(int year)
{
    return LandweaveLib::TimeUtil::ConvertTimeToString(LogGuiYear(year),
                                                       LandweaveLib::TimeUtil::TimeFormatDefault);
}

/// The tree's items in tree order, the root first.
std::vector<wxTreeItemId> LogTreeItems(const wxTreeCtrl& tree)
{
    std::vector<wxTreeItemId> items;
    // A std::function, captured by reference, lets the lambda call itself. Each call has its own
    // cookie, so walking the children of one item does not disturb the walk over its parent's.
    std::function<void(const wxTreeItemId&)> visit = [&](const wxTreeItemId& item)
    {
        items.push_back(item);
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
             child = tree.GetNextChild(item, cookie))
            visit(child);
    };
    // A tree without a root gives an empty list.
    if (tree.GetRootItem().IsOk())
        visit(tree.GetRootItem());
    return items;
}

std::vector<std::string> ListLines(const wxListBox& list)
{
    std::vector<std::string> lines;
    for (unsigned i = 0; i < list.GetCount(); ++i)
        lines.push_back(list.GetString(i).utf8_string());
    return lines;
}

// Fixture for the tests below: Start writes a project made for the test and opens it, and the
// accessors then reach into the running desktop. A test must call Start before using any of them.
class LogSettingsGuiTest : public DesktopGuiTest
{
protected:
    LogSettingsGuiTest()
    {
        // The libraries are registered under their .so names, while the project text names them
        // with .dll.
        folders.AddLibrary("HostTestUiWindows.so", "HostTestUiWindows.so");
        folders.AddLibrary("Region.so", "Region.so");
    }

    // The hooks capture local variables of the tests by reference. Clearing the hook here covers a
    // test that a fatal check ends before it clears the hook itself.
    ~LogSettingsGuiTest() override { HxHostDialogs::SetShownHook({}); }

    /// Starts the desktop on the host's template project whose model holds the land-system map in
    /// block "Land_systems" and, in composite "Physical_geography", the elevation in block
    /// "Elevation" and, one level deeper in composite "Access", the road distances in block
    /// "Road_distance"; the end time is 2020. With `changing`, a last block "Land_use" publishes a map
    /// "LandUse" that each pass computes, with the legend "LandUse.txt".
    void Start(bool changing = false)
    {
        // The project is built by editing the template's text. A replacement whose search text is
        // not found changes nothing and reports nothing, so the searched strings must stay in step
        // with the template.
        std::string text = LandweaveTest::ReadTextFile(std::string(LANDWEAVE_TEST_DATA_DIR) +
                                                       "/projects/host-template/host-template.weaveproj");
        boost::algorithm::replace_first(text, "HostTestUi.dll", "HostTestUiWindows.dll");
        const std::filesystem::path sampleMaps =
            std::filesystem::path(LANDWEAVE_SAMPLES_DIR) / "land-systems" / "maps";
        // Gives the XML of one raster block: for "Elevation" the name becomes MB_Elevation, the
        // raster is the full path of the sample file, and the legend is given by name.
        const auto raster =
            [&sampleMaps](const std::string& name, const std::string& file, const std::string& legend)
        {
            return "<modelBlock name=\"MB_" + name +
                   "\" library=\"Region.dll\"><FloatRasterMapBlock><RasterMap>" +
                   (sampleMaps / file).string() + "</RasterMap><Legend>" + legend +
                   "</Legend></FloatRasterMapBlock></modelBlock>";
        };
        // The nesting and the order matter: the first test compares the whole tree with them and
        // picks maps by index.
        boost::algorithm::replace_first(
            text, "<modelBlocks/>",
            "<modelBlocks>" + raster("Land_systems", "landsystems.asc", "LandSystems") +
                "<modelBlock name=\"MB_Physical_geography\"><CompositeModelBlock><modelBlocks>" +
                raster("Elevation", "elevation.asc", "Elevation") +
                "<modelBlock name=\"MB_Access\"><CompositeModelBlock><modelBlocks>" +
                raster("Road_distance", "road_distance.asc", "RoadDistance") +
                "</modelBlocks><modelConnections/></CompositeModelBlock></modelBlock>"
                "</modelBlocks><modelConnections/></CompositeModelBlock></modelBlock></modelBlocks>");
        if (changing)
        {
            folders.AddLibrary("HostAnimationBlocks.so", "HostAnimationBlocks.so");
            // Must follow the replacement above, which brings in the searched pair of tags. Their
            // first meeting there is the end of the list in "Access", the innermost composite, so
            // the new block lands after "Road_distance".
            boost::algorithm::replace_first(
                text, "</modelBlocks><modelConnections/>",
                "<modelBlock name=\"MB_Land_use\" library=\"HostAnimationBlocks.dll\">"
                "<ChangingMap/></modelBlock></modelBlocks><modelConnections/>");
        }
        boost::filesystem::create_directories(folders.Scratch() + "/Legends");
        const std::string file = folders.Scratch() + "/log.weaveproj";
        LandweaveTest::WriteTextFile(file, text);
        // A fatal failure inside StartReady only returns from StartReady. The macro ends this
        // method as well, before the next line uses a project that may not be open.
        ASSERT_NO_FATAL_FAILURE(StartReady(file));
        Engine().SetSimulationEndTime(LogGuiYear(2020));
    }

    // Dereferences the host's project unchecked, so it may be used only while a project is open:
    // after Start and before CloseProject.
    HxLandweaveProject& Project() { return *host->GetProject(); }
    HxSimulationEngine& Engine() { return Project().GetSimulationEngine(); }

    /// The frame's command update for `id`: whether it is enabled and checked.
    std::pair<bool, bool> CommandState(int id)
    {
        wxUpdateUIEvent event(id);
        event.SetEventObject(&Frame());
        Frame().ProcessWindowEvent(event);
        // An update handler that never calls Enable leaves the command enabled, and one that never
        // calls Check leaves it unmarked. An event nobody touches therefore gives {true, false}.
        return {!event.GetSetEnabled() || event.GetEnabled(), event.GetSetChecked() && event.GetChecked()};
    }
};
} // namespace

// The dialog is checked twice: first as built, before it is shown, then by a delayed function that
// works its buttons while ShowModal runs. What that function sees is kept in local variables and
// compared after the dialog has closed.
TEST_F(LogSettingsGuiTest, TheDialogShowsTheSettingsEditsTheMomentsChecksAndStoresTheTickedMaps)
{
    using State = HxBaseCheckTreeCtrl::HxCheckState;
    Start();
    const auto maps = HxAnimationSettingsPresenter::ListMaps(Project().GetModelController());
    // Fatal, since the third map is used by index just below.
    ASSERT_EQ(maps.size(), 3u);
    HxXvcLogMapVisitor::Settings settings;
    // The settings key ticked maps by block id. The third map in model order is the road distance,
    // the most deeply nested one.
    settings.maps["Road_distance"].insert(maps[2].id);
    settings.logFile = folders.Scratch() + "/log/maps.log";
    settings.simulationName = "run1";
    settings.timeFormat = 2;
    // Given out of order on purpose: the list must show 2010 before 2012.
    settings.moments = {LogGuiYear(2012), LogGuiYear(2010)};
    settings.turnOffAfterLastMoment = false;
    // The true says that logging is already on. Saving writes into `settings` itself, so the
    // object must outlive the dialog and holds the result afterwards.
    LogDlg dialog(nullptr, settings, true, Project());
    EXPECT_EQ(dialog.GetTitle(), "Log settings");

    // The maps nested under their blocks as the model nests them; the ticked map brings its blocks
    // and the root along.
    HxTriStateCheckTreeCtrl& tree = *dialog.GetTree();
    EXPECT_EQ(tree.GetId(), LogDlg::IDC_MAPS);
    // Indices into this list are used further on: 0 is the root, 2 the land systems map and 3 the
    // composite "Physical geography".
    const std::vector<wxTreeItemId> all = LogTreeItems(tree);
    std::vector<std::string> texts;
    std::vector<int> states;
    for (const wxTreeItemId& item : all)
    {
        texts.push_back(tree.GetItemText(item).utf8_string());
        states.push_back(tree.GetItemCheckState(item));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Entire model", "Land systems", "Land systems map",
                                               "Physical geography", "Elevation", "Elevation map", "Access",
                                               "Road distance", "Road distance map"}));
    const int U = State::CheckStateUnchecked, C = State::CheckStateChecked, M = State::CheckStateMixed;
    // "Access" is fully checked because its only block is ticked. "Physical geography" holds that
    // and the unticked "Elevation", so it is mixed, and so is the root.
    EXPECT_EQ(states, (std::vector<int>{M, U, U, M, U, U, C, C, C}));
    // Only the three map leaves are listed here, out of the nine tree items, each paired with its
    // map's description.
    ASSERT_EQ(dialog.GetMapItems().size(), 3u);
    EXPECT_EQ(dialog.GetMapItems()[0].second.blockText, "Land systems");
    EXPECT_EQ(dialog.GetMapItems()[2].second.blockText, "Road distance");

    // The root never collapses; a block does.
    for (const wxTreeItemId& item : all)
    {
        if (tree.ItemHasChildren(item))
        {
            EXPECT_TRUE(tree.IsExpanded(item)) << tree.GetItemText(item);
        }
    }
    tree.Collapse(all[0]);
    EXPECT_TRUE(tree.IsExpanded(all[0]));
    tree.Collapse(all[3]);
    EXPECT_FALSE(tree.IsExpanded(all[3]));
    tree.Expand(all[3]);

    // The other controls show the settings; logging is on, so it can be saved or turned off.
    auto* logFile =
        dynamic_cast<LandweaveMFCUISDK::Controls::HxFileBrowseCtrl*>(dialog.FindWindow(LogDlg::IDC_LOG_FILE));
    auto* name = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(LogDlg::IDC_SIMULATION_NAME));
    auto* format = dynamic_cast<wxChoice*>(dialog.FindWindow(LogDlg::IDC_TIME_FORMAT));
    auto* turnOff = dynamic_cast<wxCheckBox*>(dialog.FindWindow(LogDlg::IDC_TURN_OFF_AFTER_LAST));
    auto* moments = dynamic_cast<wxListBox*>(dialog.FindWindow(LogDlg::IDC_MOMENTS));
    // A dynamic_cast gives null for a missing control as well as for one of the wrong type, so
    // this one check covers both before the pointers are used.
    ASSERT_TRUE(logFile && name && format && turnOff && moments);
    EXPECT_EQ(logFile->GetEdit()->GetValue().utf8_string(), settings.logFile);
    const LandweaveMFCUISDK::Controls::HxFileBrowsePresenter& browse = *logFile;
    EXPECT_EQ(browse.GetTitle(), "Select XVC log file");
    EXPECT_EQ(browse.GetFilter(), "XVC log files (*.log)|*.log||");
    EXPECT_FALSE(browse.GetOpenFile());
    EXPECT_EQ(name->GetValue(), "run1");
    // With three formats, the index 2 from the settings selects the last entry.
    EXPECT_EQ(format->GetCount(), 3u);
    EXPECT_EQ(format->GetString(2), "Date and time");
    EXPECT_EQ(format->GetSelection(), 2);
    EXPECT_FALSE(turnOff->GetValue());
    EXPECT_EQ(turnOff->GetLabel(), "Turn logging off after last log moment");
    EXPECT_EQ(ListLines(*moments), (std::vector<std::string>{MomentText(2010), MomentText(2012)}));
    const std::vector<std::pair<int, const char*>> buttons = {{LogDlg::IDC_ADD, "Add..."},
                                                              {LogDlg::IDC_GENERATE, "Generate..."},
                                                              {LogDlg::IDC_DELETE, "Delete"},
                                                              {LogDlg::IDC_RESET, "Reset"},
                                                              {LogDlg::IDC_TURN_ON, "Turn logging on"},
                                                              {LogDlg::IDC_TURN_OFF, "Turn logging off"},
                                                              {LogDlg::IDC_SAVE, "Save settings"},
                                                              {wxID_CANCEL, "Cancel"}};
    for (const auto& button : buttons)
    {
        wxWindow* window = dialog.FindWindow(button.first);
        ASSERT_NE(window, nullptr) << button.second;
        EXPECT_EQ(window->GetLabel(), button.second);
        // Because logging is on, turning it on is the one button that is disabled.
        EXPECT_EQ(window->IsEnabled(), button.first != LogDlg::IDC_TURN_ON) << button.second;
    }

    std::vector<std::string> nested;
    // Answers the dialogs opened from within this one, which would otherwise wait for a user. The
    // time dialog gets 2015 and an OK; any other dialog, such as the one for generating moments,
    // is cancelled.
    HxHostDialogs::SetShownHook(
        [&](wxDialog& shown)
        {
            nested.push_back(shown.GetTitle().utf8_string());
            auto* time = dynamic_cast<wxTextCtrl*>(
                shown.FindWindow(LandweaveMFCUISDK::Dialogs::HxSetTimeDlg::IDC_TIME));
            if (dynamic_cast<LandweaveMFCUISDK::Dialogs::HxSetTimeDlg*>(&shown) != nullptr && time != nullptr)
            {
                time->ChangeValue(wxString::FromUTF8(MomentText(2015)));
                // EndModal alone would not read the edit. Validating and transferring first does
                // what a wxWidgets dialog does for its OK button, and a refused time ends as a
                // cancel.
                shown.EndModal(shown.Validate() && shown.TransferDataFromWindow() ? wxID_OK : wxID_CANCEL);
                return;
            }
            shown.EndModal(wxID_CANCEL);
        });
    std::vector<std::string> afterDelete, afterReset, afterAdd;
    bool openAfterRefusal = false;
    wxWindow* focusAfterRefusal = nullptr;
    // Queued before ShowModal, which blocks until the dialog closes; the function runs from the
    // modal loop.
    LandweaveDialogTest::Later(100,
                               [&]
                               {
                                   Settle();
                                   LandweaveDialogTest::Screenshot(dialog, "log-settings");
                                   // Sends the button's event straight to the dialog. ProcessEvent
                                   // handles it before returning, so the list can be read on the
                                   // next line.
                                   auto press = [&](int id)
                                   {
                                       wxCommandEvent event(wxEVT_BUTTON, id);
                                       event.SetEventObject(dialog.FindWindow(id));
                                       dialog.GetEventHandler()->ProcessEvent(event);
                                   };
                                   // Selects 2010, the first line, so that deleting leaves 2012
                                   // alone.
                                   moments->SetSelection(0);
                                   press(LogDlg::IDC_DELETE);
                                   afterDelete = ListLines(*moments);
                                   // Brings back the moments the dialog was opened with, including
                                   // the deleted 2010.
                                   press(LogDlg::IDC_RESET);
                                   afterReset = ListLines(*moments);
                                   press(LogDlg::IDC_ADD);
                                   // The hook cancels this dialog, so the list read next gains
                                   // only the 2015 from the step before.
                                   press(LogDlg::IDC_GENERATE);
                                   afterAdd = ListLines(*moments);

                                   // Tick the land-system map; an empty name is refused with the focus on its
                                   // edit.
                                   tree.Toggle(all[2]);
                                   name->ChangeValue("");
                                   press(LogDlg::IDC_SAVE);
                                   // Read at once, while the refused save is the latest event: the
                                   // dialog must still be modal, and the focus must have moved to
                                   // the name.
                                   openAfterRefusal = dialog.IsModal();
                                   focusAfterRefusal = wxWindow::FindFocus();
                                   name->ChangeValue("run2");
                                   // With a name filled in, this save is accepted and ends the
                                   // modal loop, letting ShowModal return.
                                   press(LogDlg::IDC_SAVE);
                               });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    HxHostDialogs::SetShownHook({});

    EXPECT_EQ(afterDelete, (std::vector<std::string>{MomentText(2012)}));
    EXPECT_EQ(afterReset, (std::vector<std::string>{MomentText(2010), MomentText(2012)}));
    EXPECT_EQ(afterAdd, (std::vector<std::string>{MomentText(2010), MomentText(2012), MomentText(2015)}));
    EXPECT_EQ(nested, (std::vector<std::string>{"Add log moment", "Generate log moments"}));
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(focusAfterRefusal, name);
    // The refused save is the only step that may raise a message. The check is fatal because the
    // first box is read next.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Please enter a simulation name.");

    // Saving keeps logging on and stores the controls and the ticked maps under their blocks.
    EXPECT_EQ(dialog.GetAction(), HxLogSettingsPresenter::LoggingOn);
    // Each block with a ticked map has an entry under its id; "Elevation" has none, rather than an
    // empty set.
    EXPECT_EQ(settings.maps, (std::map<std::string, std::set<HxMapElement::MapID>>{
                                 {"Land_systems", {dialog.GetMapItems()[0].second.id}},
                                 {"Road_distance", {dialog.GetMapItems()[2].second.id}}}));
    EXPECT_EQ(settings.simulationName, "run2");
    EXPECT_EQ(settings.logFile, folders.Scratch() + "/log/maps.log");
    EXPECT_EQ(settings.timeFormat, 2);
    EXPECT_FALSE(settings.turnOffAfterLastMoment);
    // The added 2015 is stored with the two earlier moments, in rising order although the settings
    // came in unsorted.
    EXPECT_EQ(settings.moments,
              (std::vector<boost::posix_time::ptime>{LogGuiYear(2010), LogGuiYear(2012), LogGuiYear(2015)}));
}

// The simulation name and the log file show their bytes escaped or as the toolkit carries names;
// saving without touching them keeps their bytes: a Latin-1 byte, a backslash, UTF-8 beyond Latin-1.
TEST_F(LogSettingsGuiTest, SavingLeavesTheBytesOfANameAndALogFileTheUserDidNotTouch)
{
    Start();
    // The byte E9 alone is not valid UTF-8. The last name is two characters in six bytes, and its
    // folder holds a real backslash followed by xe9, which looks like an escape but must not come
    // back as the byte E9.
    const struct
    {
        const char* name;
        const char* folder;
    } cases[] = {
        {"run1", "log"},
        {"caf\xe9", "caf\xe9"},
        {"\xe5\x9c\xb0\xe5\x9b\xb3", "lit\\xe9"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        HxXvcLogMapVisitor::Settings settings;
        const auto maps = HxAnimationSettingsPresenter::ListMaps(Project().GetModelController());
        ASSERT_FALSE(maps.empty());
        // The first map in model order belongs to the first block, "Land_systems", so the id and
        // the key fit together.
        settings.maps["Land_systems"].insert(maps[0].id);
        settings.logFile = folders.Scratch() + "/" + c.folder + "/maps.log";
        settings.simulationName = c.name;
        settings.moments = {LogGuiYear(2012)};
        LogDlg dialog(nullptr, settings, true, Project());
        // Presses Save without touching any control, so whatever the dialog stores has gone
        // through its edits and back.
        LandweaveDialogTest::Later(100,
                                   [&]
                                   {
                                       wxCommandEvent save(wxEVT_BUTTON, LogDlg::IDC_SAVE);
                                       save.SetEventObject(dialog.FindWindow(LogDlg::IDC_SAVE));
                                       dialog.GetEventHandler()->ProcessEvent(save);
                                       // A refused save leaves the dialog open. Cancelling it then
                                       // makes the check on ShowModal fail instead of letting the
                                       // test hang.
                                       if (dialog.IsModal())
                                           dialog.EndModal(wxID_CANCEL);
                                   });
        // A failure need not come with a message box, so the list is checked before its first text
        // is read.
        EXPECT_EQ(dialog.ShowModal(), wxID_OK) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
        EXPECT_EQ(settings.simulationName, c.name);
        EXPECT_EQ(settings.logFile, folders.Scratch() + "/" + c.folder + "/maps.log");
    }
}

// Runs the command from the frame with a hook filling in the dialog, checks the files of the
// immediate pass, then steps the engine once to reach the last moment and finally closes the
// project.
TEST_F(LogSettingsGuiTest, TheCommandLogsAtOnceThenThePassesLogAndItsMarkFollowsTheLog)
{
    Start(true);
    EXPECT_EQ(CommandState(HxSimulationControl::LogMaps), std::make_pair(true, false));
    // The legend the map names must be there before logging starts; the log is later expected to
    // hold a copy of it.
    LandweaveTest::WriteTextFile(folders.Scratch() + "/Legends/LandUse.txt", "legend\n");
    HxXvcLogMapVisitor::Settings earlier;
    // 2010 is the project's current time and 2011 is one step on, so the first pass logs at once
    // and the second is the last.
    earlier.moments = {LogGuiYear(2010), LogGuiYear(2011)};
    // With this format the file names carry the year alone, as in LandUse_2010.rst.
    earlier.timeFormat = 0;
    // Set before the command so that the dialog opens with these moments and this format; the hook
    // adds only the map, the log file and the name.
    Frame().GetSimulationControl().GetMapLog().SetSettings(earlier);
    const std::string folder = folders.Scratch() + "/xvc";
    const std::string log = folder + "/maps.log";
    std::vector<std::string> shown;
    HxHostDialogs::SetShownHook(
        [&](wxDialog& dialog)
        {
            shown.push_back(dialog.GetTitle().utf8_string());
            auto* settings = dynamic_cast<LogDlg*>(&dialog);
            if (settings == nullptr)
            {
                dialog.EndModal(wxID_CANCEL);
                return;
            }
            // No map is ticked in the earlier settings, so toggling this one leaf ticks it and
            // leaves the sample maps out of the log.
            for (const auto& leaf : settings->GetMapItems())
                if (leaf.second.blockText == "Land use")
                    settings->GetTree()->Toggle(leaf.first);
            dynamic_cast<LandweaveMFCUISDK::Controls::HxFileBrowseCtrl*>(
                dialog.FindWindow(LogDlg::IDC_LOG_FILE))
                ->SetFileName(LandweaveLib::File::HxFileName(log));
            dynamic_cast<wxTextCtrl*>(dialog.FindWindow(LogDlg::IDC_SIMULATION_NAME))->ChangeValue("run1");
            // Queued rather than pressed here, so that the dialog handles it after the hook has
            // returned.
            LandweaveDialogTest::QueueButton(dialog, LogDlg::IDC_TURN_ON);
        });
    wxCommandEvent command(wxEVT_MENU, HxSimulationControl::LogMaps);
    Frame().ProcessWindowEvent(command);
    HxHostDialogs::SetShownHook({});
    EXPECT_EQ(shown, std::vector<std::string>{"Log settings"});
    // The text after << is evaluated only when the check fails, and then there is a first box to
    // read.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;

    // The pass at the current time ran before the command returned.
    EXPECT_TRUE(boost::filesystem::is_regular_file(folder + "/Land_use/run1/LandUse_2010.rst"));
    // The log opens with the legend folder, followed by a line for each logged map. Its paths are
    // relative and use backslashes, whereas the files on disk lie under ordinary folders.
    EXPECT_EQ(LandweaveTest::ReadTextFile(log),
              "LegendsDir=Legends\nLandUse=Land_use\\run1\\LandUse_2010.rst\n");
    EXPECT_EQ(LandweaveTest::ReadTextFile(folder + "/Legends/LandUse.txt"), "legend\n");
    // No region block: no mask collection file.
    EXPECT_FALSE(boost::filesystem::exists(folder + "/regions.msk"));
    EXPECT_EQ(CommandState(HxSimulationControl::LogMaps), std::make_pair(true, true));
    EXPECT_EQ(Project().GetLogFile(), log);

    // The worker's pass at the last moment logs and turns logging off.
    ASSERT_TRUE(PumpUntil([&] { return Engine().m_RunState.Equals(HxSimulationRunState::EIdle); }));
    wxCommandEvent step(wxEVT_MENU, HxSimulationControl::Step);
    Frame().ProcessWindowEvent(step);
    // Both conditions are needed: the time may already read 2011 while the pass is still running,
    // and the engine is also idle before the step begins.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            return Engine().GetSimulationTime() == LogGuiYear(2011) &&
                   Engine().m_RunState.Equals(HxSimulationRunState::EIdle);
        }));
    // Lets window events still waiting after the worker's pass be handled before the command's
    // state is read.
    Settle();
    // Nothing here sets the option to turn off after the last moment, so the cleared mark relies
    // on its initial value.
    EXPECT_EQ(CommandState(HxSimulationControl::LogMaps), std::make_pair(true, false));
    // The second pass adds its line to the same file: the 2010 line stays and the legend folder is
    // not repeated.
    EXPECT_EQ(LandweaveTest::ReadTextFile(log), "LegendsDir=Legends\n"
                                                "LandUse=Land_use\\run1\\LandUse_2010.rst\n"
                                                "LandUse=Land_use\\run1\\LandUse_2011.rst\n");
    EXPECT_TRUE(boost::filesystem::is_regular_file(folder + "/Land_use/run1/LandUse_2011.rst"));

    // Closing the project forgets the maps; the command is disabled without a project.
    boxes.Answer(LandweaveLib::UI::IDNO);
    ASSERT_TRUE(Frame().GetLifeCycle().CloseProject());
    Settle();
    // Goes through the frame, since Project() has nothing to refer to once the project is closed.
    EXPECT_TRUE(Frame().GetSimulationControl().GetMapLog().GetSettings().maps.empty());
    EXPECT_EQ(CommandState(HxSimulationControl::LogMaps), std::make_pair(false, false));
}

} // namespace HxLogSettingsGuiTests
