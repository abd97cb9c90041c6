/*
 * Drives the tool panels through real wx windows: commands are sent by control id, and the results
 * are read back from the controls, the grid and the message boxes. One fixture puts a grid layer
 * into a layer window and binds a tool bar in a second frame to that window, so a panel in one
 * frame acts on the history and core of the other. Prompts for files and folders get their answers
 * from a script, which must be filled before the command that opens the prompt. The fixture's
 * destructor takes the windows down in a fixed order and lets wx finish deleting them.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxToolsPanels.h"

#include "../HxRasterTestMaps.h"
#include "HxTestGrid.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayerCommands.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolBar.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolPanels.h"

#include "../HxDialogGuiSupport.h"
#include "LandweaveTestSupport.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/aui/framemanager.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/mdi.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>
#include <vector>

namespace HxToolsPanelsGuiTests
{
using namespace LandweaveMFCUISDK::LayerViewer;
using Sections = HxToolBar::Sections;

namespace
{

// wx deletes a destroyed top-level window later, during idle processing, so events and idle work
// are pumped here. Several rounds are run because handling one event can queue another.
void FlushPanels()
{
    for (int i = 0; i < 5; ++i)
    {
        // With true, the call returns quietly if a yield is already in progress instead of
        // reporting an error.
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
    }
}

// A layer window over a grid layer of one row of four cells holding 9 (legend zero … three), and
// beside it a frame whose tool bar, working for that window, holds the panels of sections 5 to 8.
struct PanelsOnScreen
{
    PanelsOnScreen() : grid(1, 4, 9.0), layer(new HxGridLayer, false)
    {
        RasterTest::LoadLanguageResources();
        LandweaveTest::EnsureXmlPlatform();
        layer->SetGridDataSource(std::make_unique<GridTest::TestGridSource>(&grid));
        layer->GetLegend().CreateLegend({"zero", "one", "two", "three"},
                                        {0x0000FFu, 0x00FF00u, 0xFF0000u, 0xFFFF00u});
        layer->SetSetting("editable", "true");
        EXPECT_TRUE(layer->ApplySettings());
        // The windows are plain pointers because wx manages their lifetime; the fixture ends them
        // with Destroy, not delete.
        parent = new wxMDIParentFrame(nullptr, wxID_ANY, "Landweave", wxPoint(0, 0), wxSize(700, 500));
        parent->Show();
        window = new HxLayerWindow(parent);
        window->Show();
        EXPECT_TRUE(window->AddLayer(layer.get(), true));

        frame = new wxFrame(nullptr, wxID_ANY, "Tools", wxPoint(720, 0), wxSize(300, 900));
        manager.SetManagedWindow(frame);
        // The layer window's own panel factory, in a frame of its own so that the panels show whole.
        toolBar = new HxToolBar(frame, &HxMakeLayerToolPanel);
        // Bound before the sections are expanded, so that the panels have a layer window to work
        // for when they are shown.
        toolBar->SetLayerWindow(window);
        manager.AddPane(toolBar, wxAuiPaneInfo().CenterPane());
        // The manager lays out an added pane only when Update is called.
        manager.Update();
        for (int section : {Sections::CommandsSection, Sections::FileExplorerSection, Sections::PrintSection,
                            Sections::AnimationSection})
            toolBar->SetSectionState(section, Sections::ShownExpanded);
        frame->Show();
        LandweaveDialogTest::Settle();
        // The casts give null if a section holds another kind of panel, so a test must check the
        // pointer before using it.
        commands = dynamic_cast<HxToolsCommandsDlg*>(toolBar->GetSectionPanel(Sections::CommandsSection));
        explorer =
            dynamic_cast<HxToolsFileExplorerDlg*>(toolBar->GetSectionPanel(Sections::FileExplorerSection));
        animation = dynamic_cast<HxToolsAnimationDlg*>(toolBar->GetSectionPanel(Sections::AnimationSection));
    }
    // The manager must detach from its frame while the frame still exists, and the child window
    // goes before its parent. Flushing in the body lets the windows disappear while the layer and
    // grid members are still alive.
    ~PanelsOnScreen()
    {
        manager.UnInit();
        frame->Destroy();
        window->Destroy();
        parent->Destroy();
        FlushPanels();
    }

    // The history belongs to the collection of the window on screen, the one the panels work for,
    // so strokes painted here reach them without a call to the panel.
    HxCommandHistory& History() { return window->GetLayerCollection().GetCommandHistory(); }
    void Paint(int col, int category)
    {
        layer->GetLegend().SetSelectedIndex(category);
        History().AddCommand(std::make_shared<HxGridLayerPenToolCommand>(layer.get(), HxRowCol(0, col)));
    }
    std::vector<double> Cells() const
    {
        return {grid.GetValue(0, 0), grid.GetValue(0, 1), grid.GetValue(0, 2), grid.GetValue(0, 3)};
    }
    // Gives null both for an id that the panel does not have and for a control of another type.
    template <class T> T* Control(wxWindow* panel, int id) { return dynamic_cast<T*>(panel->FindWindow(id)); }
    // An id may belong to a list box or a choice, so both are tried and at most one matches; with
    // neither, the result is empty.
    std::vector<std::string> Items(wxWindow* panel, int id)
    {
        std::vector<std::string> items;
        if (auto* list = Control<wxListBox>(panel, id))
            for (unsigned i = 0; i < list->GetCount(); ++i)
                items.push_back(list->GetString(i).utf8_string());
        if (auto* choice = Control<wxChoice>(panel, id))
            for (unsigned i = 0; i < choice->GetCount(); ++i)
                items.push_back(choice->GetString(i).utf8_string());
        return items;
    }
    // The id must exist in the panel, since the window found is used without a check.
    bool Enabled(wxWindow* panel, int id) { return panel->FindWindow(id)->IsEnabled(); }

    GridTest::TestGrid grid;
    boost::intrusive_ptr<HxGridLayer> layer;
    wxMDIParentFrame* parent;
    HxLayerWindow* window;
    wxFrame* frame;
    wxAuiManager manager;
    HxToolBar* toolBar;
    // Stay null until the sections have been expanded and settled at the end of the constructor.
    HxToolsCommandsDlg* commands = nullptr;
    HxToolsFileExplorerDlg* explorer = nullptr;
    HxToolsAnimationDlg* animation = nullptr;
};

} // namespace

// The layer window's own tool bar holds the four common panels in their sections.
TEST(HxToolsPanelsGui, TheLayerWindowsToolBarShowsTheCommonPanels)
{
    PanelsOnScreen screen;
    // This is the tool bar inside the layer window, not the fixture's separate one, so its
    // sections have to be expanded here as well.
    HxToolBar& own = *screen.window->GetLayerToolBar();
    for (int section : {Sections::CommandsSection, Sections::FileExplorerSection, Sections::PrintSection,
                        Sections::AnimationSection})
        own.SetSectionState(section, Sections::ShownExpanded);
    LandweaveDialogTest::Settle();
    LandweaveDialogTest::ScreenshotSettled(*screen.parent, "layer-window-common-panels");
    EXPECT_NE(nullptr, dynamic_cast<HxToolsCommandsDlg*>(own.GetSectionPanel(Sections::CommandsSection)));
    EXPECT_NE(nullptr,
              dynamic_cast<HxToolsFileExplorerDlg*>(own.GetSectionPanel(Sections::FileExplorerSection)));
    EXPECT_NE(nullptr, dynamic_cast<HxToolsPrintDlg*>(own.GetSectionPanel(Sections::PrintSection)));
    EXPECT_NE(nullptr, dynamic_cast<HxToolsAnimationDlg*>(own.GetSectionPanel(Sections::AnimationSection)));
}

TEST(HxToolsPanelsGui, TheCommandsPanelRecordsStopsAppliesAndLoadsGroups)
{
    PanelsOnScreen screen;
    ASSERT_NE(nullptr, screen.commands);
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxToolsCommandsDlg& panel = *screen.commands;

    // In this panel 1061 adds a group to the choice 1055 and 1060 deletes the selected one; 1056
    // records, 1058 stops, 1064 applies and 1062 loads a file.
    panel.OnCommand(1061);
    panel.OnCommand(1061);
    EXPECT_EQ(2u, screen.Items(&panel, 1055).size());
    panel.OnCommand(1060);
    EXPECT_EQ(1u, screen.Items(&panel, 1055).size());
    EXPECT_EQ(0, screen.Control<wxChoice>(&panel, 1055)->GetSelection());

    // While a group records, everything that would change or replace it is disabled, and so is the
    // record command itself.
    panel.OnCommand(1056);
    for (int id : {1055, 1060, 1061, 1062, 1056})
        EXPECT_FALSE(screen.Enabled(&panel, id)) << id;
    for (int id : {1057, 1058, 1064})
        EXPECT_TRUE(screen.Enabled(&panel, id)) << id;
    screen.Paint(0, 1);
    screen.Paint(1, 2);
    // The panel watches the group that records: each edit shows at once.
    EXPECT_EQ(2u, screen.Items(&panel, 1065).size());
    LandweaveDialogTest::ScreenshotSettled(*screen.frame, "tools-commands-recording");
    // Stopping undoes both strokes, leaving the cells at 9, and applying the group then brings
    // back 1 and 2.
    panel.OnCommand(1058);
    EXPECT_EQ(std::vector<double>({9, 9, 9, 9}), screen.Cells());
    panel.OnCommand(1064);
    EXPECT_EQ(std::vector<double>({1, 2, 9, 9}), screen.Cells());

    // A command file chosen in the prompt becomes the selected group.
    LandweaveTest::TempDir folder;
    const std::string file = folder.File("strokes.xml");
    LandweaveTest::WriteTextFile(file, "<commands><command class=\"gridcommand\" type=\"pentool\">"
                                       "<rowCol row=\"0\" col=\"3\"/><oldValue value=\"9\"/>"
                                       "<newCategory value=\"3\"/></command></commands>");
    // The answer has to be queued first, because the command opens the prompt and uses the answer
    // within the same call.
    boxes.ChooseFile(file);
    panel.OnCommand(1062);
    EXPECT_EQ(2u, screen.Items(&panel, 1055).size());
    // The loaded group is appended after the one that was left, so it has index 1.
    EXPECT_EQ(1, screen.Control<wxChoice>(&panel, 1055)->GetSelection());
    panel.OnCommand(1064);
    EXPECT_EQ(3.0, screen.grid.GetValue(0, 3));

    // A file that does not load shows why and adds no group.
    LandweaveTest::WriteTextFile(file,
                                 "<commands><command class=\"gridcommand\" type=\"floodfill\"/></commands>");
    boxes.ChooseFile(file);
    panel.OnCommand(1062);
    // An assertion, because the next line reads the first box. The count of one also shows that
    // the two file prompts are not counted as boxes and that no earlier command reported anything.
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_NE(std::string::npos, boxes.boxes[0].text.find("Implement me")) << boxes.boxes[0].text;
    EXPECT_EQ(2u, screen.Items(&panel, 1055).size());
    panel.OnCommand(1063);
    EXPECT_EQ("Not implemented.", boxes.boxes.back().text);
    LandweaveDialogTest::ScreenshotSettled(*screen.frame, "tools-panels");
}

TEST(HxToolsPanelsGui, TheExplorerListsByExtensionAndTheAnimationPanelStoresItsFile)
{
    PanelsOnScreen screen;
    ASSERT_NE(nullptr, screen.explorer);
    ASSERT_NE(nullptr, screen.animation);
    LandweaveTest::ScriptedMessageBoxes boxes;
    LandweaveTest::TempDir folder;
    for (const char* file : {"maps/b.rst", "maps/a.asc", "maps/sub/B.ASC"})
        LandweaveTest::WriteTextFile(folder.File(file), "");
    // Answers the folder prompt that command 1066 opens.
    boxes.ChooseFolder(folder.File("maps"));
    HxToolsFileExplorerDlg& explorer = *screen.explorer;
    explorer.OnCommand(1066);
    EXPECT_EQ(std::vector<std::string>{folder.File("maps")}, screen.Items(&explorer, 1055));
    // Setting the selection from code sends no event in wx, so the handler is called by hand on
    // the next line.
    screen.Control<wxChoice>(&explorer, 1055)->SetSelection(0);
    explorer.OnFolderSelected();
    EXPECT_TRUE(screen.Enabled(&explorer, 1071));
    EXPECT_FALSE(screen.Enabled(&explorer, 1073));

    // The file is never written: the panel only has to pass the path to the window's core and show
    // it in its text field.
    boxes.ChooseFile(folder.File("anim.gif"));
    screen.animation->OnCommand(1111);
    EXPECT_EQ(folder.File("anim.gif"), screen.window->GetCore().GetAnimationFileName());
    EXPECT_EQ(folder.File("anim.gif"),
              screen.Control<wxTextCtrl>(screen.animation, 1110)->GetValue().utf8_string());
    // No file has been picked in the explorer at this point, and the command answers with a
    // message.
    explorer.OnCommand(1069);
    EXPECT_EQ("Unrecognized file type", boxes.boxes.back().text);
}

} // namespace HxToolsPanelsGuiTests
