// Map display with real windows: a block's output map through the visitor, and a map file
// through a map button, each in its registered layer window.

#include "../HxDialogGuiSupport.h"
#include "HxLegendsHost.h"

#include "LandweaveMFCUISDK/HxUIManager.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDisplayMapVisitor.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingBuffer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerViewPresenter.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxMapButton.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"

#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveSDK/HxCompositeModelBlock.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxParam.h"

#include "../HxRasterTestMaps.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/mdi.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace HxMapDisplayGuiTests
{
using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::HxRasterMap;
using LandweaveTest::ScriptedMessageBoxes;

using FactoryTest::LegendsHost;

namespace
{

// Lets windows that are waiting for deletion go away. wxWidgets deletes them during idle
// processing, and handling one may queue further events, so events and idle work are run in
// several rounds. Passing true to Yield makes a nested call return quietly.
void FlushDestroyed()
{
    for (int i = 0; i < 5; ++i)
    {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
    }
}

/// Whether the window's view has an image and draws nothing more.
bool Drawn(HxLayerWindow& window)
{
    // Holding the shared pointer keeps the buffer alive for both questions, even if the view were
    // to replace it. An image alone is not enough, as drawing may still be going on.
    const std::shared_ptr<HxDrawingBuffer> buffer = window.GetCore().GetView()->GetBuffer();
    return buffer->GetImage() != nullptr && !buffer->IsBusy();
}

/// Waits for the window's drawing and saves what the frame shows as
/// `<LANDWEAVE_SCREENSHOT_DIR>/<name>.png` when that variable is set, for people to look at.
void Screenshot(wxWindow& frame, HxLayerWindow& window, const std::string& name)
{
    const char* folder = std::getenv("LANDWEAVE_SCREENSHOT_DIR");
    // Without the variable the function returns before it waits for the drawing, so an ordinary
    // run loses no time on pictures.
    if (folder == nullptr)
        return;
    LandweaveDialogTest::PumpUntil([&] { return Drawn(window); });
    window.Refresh();
    FlushDestroyed();
    const wxRect rect = frame.GetScreenRect();
    wxBitmap bitmap(rect.width, rect.height, 24);
    {
        // The inner scope ends the memory DC before the bitmap is converted, because a bitmap must
        // not be used elsewhere while it is selected into a DC. Copying from the screen takes in
        // the frame with the child windows inside it.
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    bitmap.ConvertToImage().SaveFile(wxString::FromUTF8(std::string(folder) + "/" + name + ".png"),
                                     wxBITMAP_TYPE_PNG);
}

// A yearly block with a single output map of 3 by 3 cells, held in memory. The tests open this map
// in a window by block name and element name.
class LandUseBlock : public HxElementaryModelBlock
{
public:
    LandUseBlock() : HxElementaryModelBlock("landuse", Yearly) {}
    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "MapDisplayTestBlock"; }
    const char* GetLibraryName() const override { return "MapDisplayTest.so"; }

    HxParam<HxRasterMap<float>> landUseMap{
        "LandUseMap", *this, OutputPort, NoInterfacePort,
        *RasterTest::MakeMap<float>(RasterTest::EInMemory, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 100.0)};
};

/// A main frame, a controller with the land-use block and a composite block, and a UI manager.
struct Project
{
    Project()
    {
        RasterTest::LoadLanguageResources();
        frame = new wxMDIParentFrame(nullptr, wxID_ANY, "Landweave", wxPoint(0, 0), wxSize(900, 640));
        frame->Show();
        wxTheApp->SetTopWindow(frame);
        block = new LandUseBlock();
        controller.AddModelBlock(*block);
        controller.AddModelBlock(*new HxCompositeModelBlock("group"));
        // Set before the block registers its maps. The first test asserts that a map was
        // registered before it tries to show one.
        controller.SetShowAllMaps(true);
        block->RegisterMaps();
        // The manager is given its frame and its controller before InitUI builds on them.
        manager.SetMDIFrameWnd(frame);
        manager.SetModelController(&controller);
        manager.InitUI();
    }
    ~Project()
    {
        // The manager closes its windows first, while the frame they belong to still exists. Only
        // after the pending deletions have run is the frame itself destroyed, and the application
        // then forgets it as its top window.
        manager.Cleanup();
        FlushDestroyed();
        frame->Hide();
        frame->Destroy();
        FlushDestroyed();
        wxTheApp->SetTopWindow(nullptr);
    }
    // The order of the members matters: the host takes its folder from legends, so legends must be
    // constructed first. Destruction runs the other way, so the manager goes before the
    // controller, and the folder is removed last.
    LandweaveTest::TempDir legends;
    LegendsHost host{legends.Path().string()};
    wxMDIParentFrame* frame;
    HxModelController controller;
    LandUseBlock* block;
    HxUIManager manager;
};

} // namespace

TEST(HxMapDisplayGui, AnOutputMapOpensInItsNamedWindowOnceAndReopensWithOneLayer)
{
    Project project;
    const HxMapElement::MapID id("LandUseMap");
    // The id is made from a name alone. The rest of the window name after "LandUseMap" comes from
    // the values the id has when nothing else is given.
    EXPECT_EQ("landuse_LandUseMap-1not-a-date-time", HxDisplayMapVisitor::GetLayerWindowName("landuse", id));
    ASSERT_FALSE(project.block->GetMaps().empty());

    HxDisplayMapVisitor visitor(project.manager);
    HxLayerWindow* window = visitor.DisplayMap("landuse", id);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(window, project.manager.GetWindow("LayerWindowlanduse_LandUseMap-1not-a-date-time"));
    auto* layer = dynamic_cast<HxRasterMapLayer*>(window->GetActiveLayer());
    ASSERT_NE(nullptr, layer);
    // The addresses are compared, not the contents: the layer shows the block's own map and not a
    // copy of it.
    EXPECT_EQ(&project.block->landUseMap.GetValue(), layer->GetMap());
    EXPECT_EQ("false", layer->GetSetting("editable"));
    Screenshot(*project.frame, *window, "map-display-output");

    // Shown again while open: the same window, no second layer.
    EXPECT_EQ(window, visitor.DisplayMap("landuse", id));
    HxCreateLayerWindow* factory = project.manager.GetLayerWindow("landuse_LandUseMap-1not-a-date-time");
    ASSERT_NE(nullptr, factory);
    // The factory and the window each keep their own count of layers, and a second layer could
    // appear in either, so both are checked.
    EXPECT_EQ(1, factory->GetLayerCount());
    EXPECT_EQ(1u, window->GetLayerCollection().GetLayerCount());

    visitor.CloseMapWindow("landuse", id, true);
    FlushDestroyed();
    EXPECT_FALSE(factory->IsWindowCreated());
    // The old window was deleted by the flush, so the pointer must be replaced before it is used
    // again. The factory stays registered without a window and is the same one as before.
    window = visitor.DisplayMap("landuse", id);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(1, factory->GetLayerCount());
    EXPECT_EQ(1u, window->GetLayerCollection().GetLayerCount());

    // Unknown elements and blocks, and composite blocks, show nothing.
    EXPECT_EQ(nullptr, visitor.DisplayMap("landuse", HxMapElement::MapID("Other")));
    EXPECT_EQ(nullptr, visitor.DisplayMap("nothing", id));
    HxMapDisplayer composite(project.manager, "group", id);
    EXPECT_FALSE(composite.Show());
}

TEST(HxMapDisplayGui, AMapButtonShowsItsFileAndDropsTheMapWithItsWindow)
{
    LandweaveLib::MapData::HxSupportedDrivers::Init();
    LandweaveTest::TempDir dir;
    {
        // The map is stored and released within its own block, so the button further down has to
        // read it from the file.
        auto map = RasterTest::MakeMap<float>(RasterTest::EInMemory, 2, 2, {1, 2, 3, 4}, 100.0);
        map->SetFileName(HxFileName(dir.File("landuse.tif")));
        ASSERT_TRUE(map->Store());
    }
    {
        // The project lives in an inner block, so its windows and maps are gone before the raster
        // drivers are shut down at the end of the test.
        Project project;
        // A window id without a file answers true, even with nothing registered under it.
        HxMapDisplayer nothing(&project.manager, "Nothing");
        EXPECT_TRUE(nothing.Show());
        HxMapDisplayer noManager(nullptr, "Nothing");
        EXPECT_FALSE(noManager.Show());

        // Created with new because it becomes a child window of the frame. It is removed with
        // Destroy further down and must not be used after that.
        auto* button = new LandweaveMFCUISDK::Controls::HxMapButton(&project.manager, "LandUseFile");
        button->Create(project.frame, wxID_ANY, "Map");
        button->SetMapFile(HxFileName(dir.File("landuse.tif")));
        button->SetMapTitle("Land use file");
        button->SetMapLegendFilename(dir.File("landuse.txt"));
        EXPECT_TRUE(button->OnClicked());
        auto* window = dynamic_cast<HxLayerWindow*>(project.manager.GetWindow("LayerWindowLandUseFile"));
        ASSERT_NE(nullptr, window);
        EXPECT_EQ("Land use file", window->GetWindowTitle());
        Screenshot(*project.frame, *window, "map-display-button");
        EXPECT_TRUE(button->OnClicked()); // open: only activated
        HxCreateLayerWindow* factory = project.manager.GetLayerWindow("LandUseFile");
        ASSERT_NE(nullptr, factory);
        EXPECT_EQ(1, factory->GetLayerCount());
        EXPECT_EQ(1u, window->GetLayerCollection().GetLayerCount());

        // Closing the window drops the map and the layer factory made over it.
        factory->CloseWindow();
        FlushDestroyed();
        EXPECT_EQ(0, factory->GetLayerCount());
        EXPECT_TRUE(button->OnClicked());
        EXPECT_EQ(1, factory->GetLayerCount());
        ASSERT_NE(nullptr, project.manager.GetWindow("LayerWindowLandUseFile"));

        // Destroying the displayer closes its window.
        button->Destroy();
        FlushDestroyed();
        EXPECT_EQ(nullptr, project.manager.GetWindow("LayerWindowLandUseFile"));
        EXPECT_FALSE(factory->IsWindowCreated());

        // A displayer given another one's settings while its window is open leaves the map to the
        // window, which goes on reading and drawing it until it closes.
        HxMapDisplayer assigned(&project.manager, "Assigned");
        assigned.SetMapFile(HxFileName(dir.File("landuse.tif")));
        EXPECT_TRUE(assigned.Show());
        HxCreateLayerWindow* assignedFactory = project.manager.GetLayerWindow("Assigned");
        ASSERT_NE(nullptr, assignedFactory);
        HxLayerWindow* open = assignedFactory->GetLayerWindow();
        ASSERT_NE(nullptr, open);
        // Assigning replaces the map file and the window id of the displayer while its window
        // still shows the old map. The window must stay the same one, and the map must not be
        // released under it.
        assigned = HxMapDisplayer(&project.manager, "Other");
        ASSERT_EQ(open, assignedFactory->GetLayerWindow());
        auto* layer = dynamic_cast<HxRasterMapLayer*>(open->GetLayerCollection().GetLayers().at(0));
        ASSERT_NE(nullptr, layer);
        for (uint32_t cell = 0; cell < 4; ++cell)
        {
            // Cells are numbered row by row in a grid of two columns. Cell 2 is row 2 / 2 = 1 and
            // column 2 % 2 = 0, and holds the value 3.
            double value = 0.0;
            EXPECT_TRUE(layer->GetImpl().GetValue(value, cell / 2, cell % 2));
            EXPECT_EQ(cell + 1.0, value) << cell;
        }
        // A full redraw makes the view read the map again after the assignment, so an image left
        // from before is not enough.
        open->GetCore().GetView()->RequestFullRedraw();
        ASSERT_TRUE(LandweaveDialogTest::PumpUntil([&] { return Drawn(*open); }));
        EXPECT_EQ(1, assignedFactory->GetLayerCount());
        assignedFactory->CloseWindow();
        FlushDestroyed();
        EXPECT_EQ(0, assignedFactory->GetLayerCount());

        // A file that cannot be read is told by the click handler and goes no further.
        ScriptedMessageBoxes boxes;
        // This button is never created as a window; only its click handler is called. It is
        // declared after the project and so goes away before the manager it points to.
        LandweaveMFCUISDK::Controls::HxMapButton missing(&project.manager, "Missing");
        missing.SetMapFile(HxFileName(dir.File("missing.tif")));
        // The handler answers true although the file could not be loaded. The failure shows only
        // in the one message box and in the window that was not registered.
        EXPECT_TRUE(missing.OnClicked());
        ASSERT_EQ(1u, boxes.boxes.size());
        EXPECT_NE(std::string::npos, boxes.boxes[0].text.find("Cannot load raster map '")) << boxes.boxes[0].text;
        EXPECT_EQ(nullptr, project.manager.GetWindow("LayerWindowMissing"));
    }
    LandweaveLib::MapData::HxSupportedDrivers::Destroy();
}

} // namespace HxMapDisplayGuiTests
