/*
 * Tests the two models behind the tool panels without opening a window: one creates, selects,
 * records, applies and loads command groups, the other lists files by folder and extension. The
 * command tests share a fixture whose panel model works on the command history of a layer
 * collection, so a stroke painted through that history shows up in the group and in the raw grid
 * cells. Cells start at 9 and a stroke writes its class index, so four numbers tell which strokes
 * are in force. The explorer test builds a real directory tree in a temporary folder.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxToolsPanelModels.h"

#include "../HxRasterTestMaps.h"
#include "HxTestGrid.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayerCommands.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerCollection.h"

#include "LandweaveTestSupport.h"

#include "LandweaveLib/HxException.h"

#include <boost/filesystem/operations.hpp>
#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace HxToolsPanelModelsTests
{
using namespace LandweaveMFCUISDK::LayerViewer;

namespace
{

// A grid layer of one row of four cells holding 9, with the legend zero … three.
struct PanelGridFixture
{
    // The false makes the pointer take over the new layer's reference instead of adding one.
    PanelGridFixture() : grid(1, 4, 9.0), layer(new HxGridLayer, false), panel(collection.GetCommandHistory())
    {
        RasterTest::LoadLanguageResources();
        LandweaveTest::EnsureXmlPlatform();
        // The source works on the fixture's own grid, so strokes made through the layer can be
        // read back from it directly.
        layer->SetGridDataSource(std::make_unique<GridTest::TestGridSource>(&grid));
        layer->GetLegend().CreateLegend({"zero", "one", "two", "three"},
                                        {0x0000FFu, 0x00FF00u, 0xFF0000u, 0xFFFF00u});
        layer->SetSetting("editable", "true");
        EXPECT_TRUE(layer->ApplySettings());
        layer->SetLayerCollection(&collection);
    }
    // The collection is declared after the layer and so is destroyed before it; the layer has to
    // let go of it first.
    ~PanelGridFixture() { layer->SetLayerCollection(nullptr); }

    HxCommandHistory& History() { return collection.GetCommandHistory(); }
    // Paints one cell with class `category` as the pen does.
    void Paint(int col, int category)
    {
        // The command is given only the layer and the cell, so the class must be selected in the
        // legend before it is built.
        layer->GetLegend().SetSelectedIndex(category);
        History().AddCommand(std::make_shared<HxGridLayerPenToolCommand>(layer.get(), HxRowCol(0, col)));
    }
    std::vector<double> Cells() const
    {
        return {grid.GetValue(0, 0), grid.GetValue(0, 1), grid.GetValue(0, 2), grid.GetValue(0, 3)};
    }

    // Order matters: the grid must outlive the layer that reads it, and the panel is built from
    // the collection's history.
    GridTest::TestGrid grid;
    boost::intrusive_ptr<HxGridLayer> layer;
    HxLayerCollection collection;
    HxToolsCommandsModel panel;
};

// Puts the seven flags in one fixed order so that a single comparison covers them all; expected
// lists must use the same order.
std::vector<bool> Flags(const HxToolsCommandsModel::Buttons& b)
{
    return {b.groups, b.newGroup, b.deleteGroup, b.load, b.record, b.pause, b.stop};
}

} // namespace

// A new group becomes the selected one, so the selection runs 1, then 0 after one deletion, then
// -1 when none is left.
TEST(HxToolsCommandsModel, DeletingAGroupSelectsTheOneBeforeIt)
{
    PanelGridFixture f;
    f.panel.NewGroup();
    f.panel.NewGroup();
    EXPECT_EQ(1, f.panel.GetSelection());
    EXPECT_EQ(2u, f.panel.GetGroupNames().size());
    const std::string first = f.panel.GetGroupNames()[0];
    f.panel.DeleteSelectedGroup();
    EXPECT_EQ(0, f.panel.GetSelection());
    EXPECT_EQ(std::vector<std::string>{first}, f.panel.GetGroupNames());
    f.panel.DeleteSelectedGroup();
    EXPECT_EQ(-1, f.panel.GetSelection());
    EXPECT_TRUE(f.panel.GetGroupNames().empty());
    f.panel.DeleteSelectedGroup(); // nothing selected: nothing happens
    f.panel.ApplySelectedGroup();
    f.panel.Record();
    EXPECT_EQ(0, f.History().GetRecordingState());
}

TEST(HxToolsCommandsModel, RecordingFillsOneGroupThatStopUndoesAndApplyDoesAgain)
{
    PanelGridFixture f;
    f.panel.NewGroup();
    f.panel.NewGroup();
    f.panel.Select(0);
    // Kept to check identity: an index alone would not show that recording stays in the same
    // group.
    HxCommandGroup* recorded = f.panel.GetSelectedGroup();
    EXPECT_EQ(Flags({true, true, true, true, true, false, false}), Flags(f.panel.GetButtons()));

    f.panel.Record();
    EXPECT_EQ(Flags({false, false, false, false, false, true, true}), Flags(f.panel.GetButtons()));
    f.Paint(0, 1);
    f.Paint(0, 2); // the same cell twice: stopping must give back the value before both
    // While recording the group cannot change or go.
    f.panel.Select(1);
    f.panel.NewGroup();
    f.panel.DeleteSelectedGroup();
    // Two groups could also mean one added and one removed; the unchanged selection and recording
    // group rule that out.
    EXPECT_EQ(0, f.panel.GetSelection());
    EXPECT_EQ(2u, f.History().GetCommandGroups().size());
    EXPECT_EQ(recorded, f.History().GetRecordingGroup());

    f.panel.Pause();
    // Differs from the idle state in one flag: the choice of group stays locked, because Record is
    // to resume in the same group.
    EXPECT_EQ(Flags({false, true, true, true, true, false, false}), Flags(f.panel.GetButtons()));
    f.Paint(3, 3); // goes to the undo history
    f.panel.Record();
    f.Paint(1, 1);
    EXPECT_EQ(recorded, f.History().GetRecordingGroup());
    // Two strokes before the pause and one after it; the stroke made while paused is the single
    // command in the undo history.
    EXPECT_EQ(3u, recorded->GetCommands().size());
    EXPECT_EQ(1u, f.History().GetCommands().size());
    EXPECT_EQ(3u, f.panel.GetCommandDescriptions().size());
    // Cell 0 took 1 and then 2, cell 1 took 1, cell 2 was never painted and cell 3 got its 3
    // during the pause.
    EXPECT_EQ(std::vector<double>({2, 1, 9, 3}), f.Cells());

    f.panel.Stop();
    EXPECT_EQ(0, f.History().GetRecordingState());
    EXPECT_EQ(nullptr, f.History().GetRecordingGroup());
    // Stopping takes back the three recorded strokes, cell 0 going through 1 to 9, but keeps the 3
    // painted while paused.
    EXPECT_EQ(std::vector<double>({9, 9, 9, 3}), f.Cells());
    // The undone commands stay in the group, which is what lets it be applied afterwards.
    EXPECT_EQ(3u, recorded->GetCommands().size());
    f.panel.ApplySelectedGroup();
    EXPECT_EQ(std::vector<double>({2, 1, 9, 3}), f.Cells());
}

TEST(HxToolsCommandsModel, DeletingThePausedGroupEndsTheRecording)
{
    PanelGridFixture f;
    f.panel.NewGroup();
    f.panel.NewGroup();
    f.panel.Record();
    f.panel.Pause();
    f.panel.DeleteSelectedGroup();
    EXPECT_EQ(0, f.History().GetRecordingState());
    EXPECT_EQ(nullptr, f.History().GetRecordingGroup());
    EXPECT_EQ(0, f.panel.GetSelection());
    // New edits go to the undo history, not into a group that is gone.
    f.Paint(0, 1);
    EXPECT_EQ(1u, f.History().GetCommands().size());
    // The front group is the one that survived; the stroke must not have slipped into it either.
    EXPECT_TRUE(f.History().GetCommandGroups().front().GetCommands().empty());
}

TEST(HxToolsCommandsModel, ALoadedGroupIsSelectedAndAFailedLoadAddsNone)
{
    PanelGridFixture f;
    LandweaveTest::TempDir folder;
    const std::string good = folder.File("good.xml");
    LandweaveTest::WriteTextFile(good, "<commands><command class=\"gridcommand\" type=\"pentool\">"
                                       "<rowCol row=\"0\" col=\"2\"/><oldValue value=\"9\"/>"
                                       "<newCategory value=\"3\"/></command></commands>");
    const std::string bad = folder.File("bad.xml");
    LandweaveTest::WriteTextFile(bad,
                                 "<commands><command class=\"gridcommand\" type=\"floodfill\"/></commands>");
    f.panel.NewGroup();
    f.panel.NewGroup();
    // With the first of two groups selected, ending at 2 shows that the loaded group itself is
    // selected, not merely the next one.
    f.panel.Select(0);
    f.panel.LoadGroup(f.layer.get(), good);
    EXPECT_EQ(2, f.panel.GetSelection());
    EXPECT_EQ(1u, f.panel.GetCommandDescriptions().size());
    f.panel.ApplySelectedGroup();
    EXPECT_EQ(3.0, f.grid.GetValue(0, 2));

    // Moves off the loaded group so that a failed load that touched the selection would show.
    f.panel.Select(1);
    EXPECT_THROW(f.panel.LoadGroup(f.layer.get(), bad), HxTextException);
    EXPECT_EQ(3u, f.History().GetCommandGroups().size());
    EXPECT_EQ(1, f.panel.GetSelection());
}

TEST(HxToolsFileExplorerModel, ListsEachExtensionsFilesInPathOrderWithoutFollowingLinks)
{
    LandweaveTest::TempDir root;
    const std::string tree = root.File("tree");
    // B.ASC must match in spite of its case, x.asc.bak must not match, and far.asc can be reached
    // from the tree only through the link.
    for (const char* file : {"tree/b.asc", "tree/sub/B.ASC", "tree/sub/deep/a.asc", "tree/c.rst",
                             "tree/d.txt", "tree/x.asc.bak", "outside/far.asc"})
        LandweaveTest::WriteTextFile(root.File(file), "");
    boost::filesystem::create_directory_symlink(root.Path() / "outside", root.Path() / "tree" / "link");
    // A directory whose name ends in a listed extension must not appear as a file.
    boost::filesystem::create_directory(root.Path() / "tree" / "folder.asc");

    HxToolsFileExplorerModel explorer;
    EXPECT_FALSE(explorer.GetButtons().others);
    explorer.AddFolder(tree);
    explorer.AddFolder(root.File("outside"));
    explorer.AddExtension("asc");
    explorer.AddExtension("rst");
    EXPECT_TRUE(explorer.GetFiles().empty()); // no folder selected
    explorer.SelectFolder(0);
    // Extensions come in the order they were added, and paths are sorted within each: a.asc
    // follows B.ASC because sub/deep sorts after sub/B.ASC.
    const std::vector<std::string> listed = {"b.asc", "B.ASC", "a.asc", "c.rst"};
    EXPECT_EQ(listed, explorer.GetFiles());
    const HxToolsFileExplorerModel::Buttons buttons = explorer.GetButtons();
    EXPECT_TRUE(buttons.removeFolder);
    EXPECT_FALSE(buttons.removeExtension);
    EXPECT_TRUE(buttons.others);

    // Removing the selected folder leaves the list as it was and selects the first folder left.
    explorer.RemoveSelectedFolder();
    EXPECT_EQ(listed, explorer.GetFiles());
    EXPECT_EQ(0, explorer.GetFolderSelection());
    EXPECT_EQ(std::vector<std::string>{root.File("outside")}, explorer.GetFolders());

    // Removing an extension lists again.
    explorer.AddFolder(tree);
    // The tree was added again behind the remaining folder, so it now has index 1.
    explorer.SelectFolder(1);
    explorer.SelectExtension(0);
    explorer.RemoveSelectedExtension();
    EXPECT_EQ(std::vector<std::string>{"c.rst"}, explorer.GetFiles());

    // A folder that is gone lists nothing.
    boost::filesystem::remove_all(tree);
    explorer.RefreshFiles();
    EXPECT_TRUE(explorer.GetFiles().empty());
    EXPECT_TRUE(HxToolsFileExplorerModel::ListFiles(root.File("never"), {"asc"}).empty());
}

} // namespace HxToolsPanelModelsTests
