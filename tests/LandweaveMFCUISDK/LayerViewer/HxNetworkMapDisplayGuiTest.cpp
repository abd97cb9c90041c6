// Network maps with real windows: a block's network output and its shape-file parameter through the
// map display, an edited network saved back into its port when its window closes, and the map
// button's picture.

#include "HxLegendsHost.h"

#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxTimelineGraph.h"
#include "LandweaveMFCUISDK/HxUIManager.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateNetworkLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDisplayMapVisitor.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingBuffer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerView.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerViewPresenter.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxMapButton.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxNetworkIO.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveSDK/HxCompositeModelBlock.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxNetworkMapElement.h"
#include "LandweaveSDK/HxParam.h"
#include "LandweaveSDK/HxParamInterfacePort.h"

#include "../HxDialogGuiSupport.h"
#include "../HxRasterTestMaps.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <wx/app.h>
#include <wx/mdi.h>

#include <memory>
#include <string>

namespace HxNetworkMapDisplayGuiTests
{
using LandweaveLib::File::HxFileName;
using LandweaveTest::ScriptedMessageBoxes;
using namespace LandweaveDialogTest;

namespace
{

// Colours hold red in the lowest byte and blue in the third, the reverse of the usual RRGGBB
// notation.
constexpr uint32_t Red = 0x000000FFu;
constexpr uint32_t Blue = 0x00FF0000u;

// Runs pending events and idle work. wxWidgets deletes destroyed top-level windows in idle time,
// so a Destroy takes effect only here; several passes are made because handling one event can
// queue another.
void Flush()
{
    for (int i = 0; i < 5; ++i)
    {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
    }
}

/// Two roads across a 100 × 100 world: "AccType" 1 along y = 30, 2 along y = 70.
void FillRoads(HxNetwork2& network)
{
    // The property is declared before the links, as each link brings its value for it in its
    // constructor.
    network.AddLinkProperty("AccType", true, HxPropertyInfo::ENumeric, 8, 0);
    // Nodes and links join the network handed to their constructors, so no pointer to them is kept
    // beyond this function.
    auto* a = new HxNetwork2::HxNetworkNode(0.0, 30.0, network);
    auto* b = new HxNetwork2::HxNetworkNode(100.0, 30.0, network);
    auto* c = new HxNetwork2::HxNetworkNode(0.0, 70.0, network);
    auto* d = new HxNetwork2::HxNetworkNode(100.0, 70.0, network);
    new HxNetwork2::HxNetworkLink(a, b, network, {HxProperty(1.0)});
    new HxNetwork2::HxNetworkLink(c, d, network, {HxProperty(2.0)});
}

/// Writes a legend of two classes (1 and 2) with the given colour values.
void WriteLegend(const std::string& file, uint32_t first, uint32_t second)
{
    // The values are plain numbers whose meaning depends on the use of the legend: colours for one
    // file, widths for another.
    HxMapLegend legend;
    legend.CreateLegend({"one", "two"}, {first, second});
    // The intervals lie around the whole numbers, so an "AccType" of 1.0 falls in the first class
    // and 2.0 in the second.
    legend.SetInterval(0, 0.5, 1.5);
    legend.SetInterval(1, 1.5, 2.5);
    // A failed ASSERT leaves only this helper; the failure is recorded, but the caller goes on.
    ASSERT_TRUE(legend.Write(file.c_str()));
}

/// A map element's map: the block's network, held elsewhere.
class NetworkMap : public HxMap
{
public:
    // The map reports itself as loaded and read-only and does no file work, so the network shown
    // has to come from the port.
    bool Load(bool) override { return true; }
    bool Store() const override { return false; }
    bool IsLoaded() const override { return true; }
    bool IsReadOnly() const override { return true; }
    void Unload() override {}
};

/// Publishes a network on "Roads" (an output port of its own type) and names a shape file in the
/// parameter "RoadFile".
class RoadsBlock : public HxElementaryModelBlock
{
public:
    RoadsBlock() : HxElementaryModelBlock("roads", Yearly) {}
    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "NetworkDisplayTestBlock"; }
    const char* GetLibraryName() const override { return "NetworkDisplayTest.so"; }
    // Makes SetMaps callable from outside the block, because the elements can be built only once
    // the legend files exist.
    void Publish(const std::vector<HxMapElement*>& maps) { SetMaps(maps); }

    // The port's own value is a plain int. The network itself is supplied by the function that
    // Project registers for custom network types.
    HxParam<int> roads{"Roads", *this, OutputPort, NoInterfacePort, 0};
    HxParam<HxFileName> roadFile{"RoadFile", *this, NoOutputPort, InterfacePort, HxFileName()};
};

/// A main frame, a controller with the roads block, a UI manager, legends and the road files.
struct Project
{
    // The order matters: the network is filled before it is written to the shape file, the block
    // joins the controller before its ports are looked up, and the UI starts last, when ports,
    // maps and frame are all in place.
    Project()
    {
        RasterTest::LoadLanguageResources();
        FillRoads(network);
        roadsFile = folder.File("roads.shp");
        // Both maps show the same roads, one from memory and one from this file, so the tests can
        // expect the same colours in both.
        EXPECT_TRUE(WriteLinksShapeFile(network, roadsFile.c_str()));
        WriteLegend(folder.File("colour.txt"), Red, Blue);
        // Both classes get the same width, so the roads differ in colour only.
        WriteLegend(folder.File("width.txt"), 5, 5);
        WriteLegend(folder.File("nodes.txt"), 0, 0);
        WriteLegend(folder.File("radius.txt"), 1, 1);

        frame = new wxMDIParentFrame(nullptr, wxID_ANY, "Landweave", wxPoint(0, 0), wxSize(900, 640));
        frame->Show();
        wxTheApp->SetTopWindow(frame);
        block = new RoadsBlock();
        controller.AddModelBlock(*block);
        controller.SetShowAllMaps(true);
        HxOutputPortBase* output = controller.FindOutputPort("Roads", "roads");
        // The function answers for this one output port and gives null for any other. It captures
        // this, so the registration must not outlive the project; the destructor removes it.
        HxCreateNetworkLayerFromOutputPort::AddCustomNetworkType(
            "TestNetwork",
            [this, output](HxOutputPortBase* port, int) -> const HxNetwork2*
            { return port == output ? &network : nullptr; });
        filePort = dynamic_cast<HxParamInterfacePort<HxFileName>*>(
            controller.FindInterfacePort("RoadFile", "roads"));
        filePort->SetValue(HxFileName(roadsFile));
        // One field name for each of the four legends of the first element.
        const std::vector<std::string> fields(4, "AccType");
        // The legends go in the order link colour, link width, node colour, node width. The second
        // element gives just the first two.
        block->Publish({new HxNetworkMapElement(map, HxMapElement::MapID("Roads"), "Roads",
                                                {Legend("colour.txt"), Legend("width.txt"),
                                                 Legend("nodes.txt"), Legend("radius.txt")},
                                                fields, true, false, false, true, ""),
                        new HxNetworkMapElement(map, HxMapElement::MapID("RoadFile"), "Road file",
                                                {Legend("colour.txt"), Legend("width.txt")},
                                                {"AccType", "AccType"}, false, true, false, true, "")});
        manager.SetMDIFrameWnd(frame);
        manager.SetModelController(&controller);
        manager.InitUI();
    }
    ~Project()
    {
        // The manager lets go of its windows while the frame that holds them still exists. The
        // flush that follows finishes their deletion before the frame itself is destroyed.
        manager.Cleanup();
        Flush();
        frame->Hide();
        frame->Destroy();
        Flush();
        wxTheApp->SetTopWindow(nullptr);
        HxCreateNetworkLayerFromOutputPort::RemoveCustomNetworkType("TestNetwork");
    }
    std::string Legend(const std::string& name) const { return folder.File(name); }

    // Members are built in this order and destroyed in reverse. The folder comes first because the
    // host's initialiser reads its path, and the network comes before controller and manager so
    // that it outlives both.
    LandweaveTest::TempDir folder;
    FactoryTest::LegendsHost host{folder.Path().string()};
    HxNetwork2 network;
    NetworkMap map;
    std::string roadsFile;
    wxMDIParentFrame* frame;
    HxModelController controller;
    RoadsBlock* block;
    HxParamInterfacePort<HxFileName>* filePort;
    HxUIManager manager;
};

/// The drawn image of the window once its drawing is done.
std::shared_ptr<HxDrawingSurface> Drawn(HxLayerWindow& window)
{
    HxDrawingBuffer& buffer = *window.GetCore().GetView()->GetBuffer();
    // Both conditions are needed: an image may already be there while a newer drawing is still
    // running. If the wait fails the result may be null, which is why callers check it.
    EXPECT_TRUE(PumpUntil([&] { return buffer.GetImage() != nullptr && !buffer.IsBusy(); }));
    // Brings the finished image onto the window, so that a screenshot taken afterwards shows it.
    window.GetView()->Refresh();
    Settle();
    return buffer.GetImage();
}

uint32_t ColourAtWorld(HxLayerWindow& window, const HxDrawingSurface& image, double x, double y)
{
    // The view's own conversion finds the pixel, so the checks don't depend on the size the window
    // happens to get.
    const HxPixelPoint p = window.GetView()->GetPresenter().GetConversion().World2Pixel(HxWorldPoint(x, y));
    return image.GetColour(p.x, p.y);
}

/// The bare legend names the factory keeps as defaults are looked for in the legends folder, which
/// is process-wide: this program's lives as long as the program.
void UseProgramLegendsFolder()
{
    static LandweaveTest::TempDir legends;
    HxMapLegend::SetLegendsDir(legends.Path().string());
}

} // namespace

TEST(HxNetworkMapDisplayGui, NetworkMapsOpenThroughTheirPortsWithTheElementsLegends)
{
    UseProgramLegendsFolder();
    Project project;
    HxDisplayMapVisitor visitor(project.manager);

    // A calculated network: the output-port factory, over the block's own network.
    const HxMapElement::MapID output("Roads");
    HxLayerWindow* window = visitor.DisplayMap("roads", output);
    ASSERT_NE(nullptr, window);
    // The key is made of "LayerWindow", the block name "roads", an underscore, the port name
    // "Roads", the index -1 and the text Boost gives for an unset time, "not-a-date-time".
    EXPECT_EQ(window, project.manager.GetWindow("LayerWindowroads_Roads-1not-a-date-time"));
    auto* layer = dynamic_cast<HxNetworkLayer*>(window->GetActiveLayer());
    ASSERT_NE(nullptr, layer);
    // Equal addresses show that the layer works on the block's network and not on a copy.
    EXPECT_EQ(&project.network, layer->GetNetwork());
    EXPECT_EQ(project.Legend("colour.txt"), layer->GetSetting("linkcolorlegendfilename"));
    EXPECT_EQ(project.Legend("radius.txt"), layer->GetSetting("nodeswidthlegendfilename"));
    EXPECT_EQ("AccType", layer->GetSetting("colormasterfield"));
    EXPECT_EQ("false", layer->GetSetting("shownodes"));
    EXPECT_EQ("true", layer->GetSetting("showlinks"));
    EXPECT_EQ("false", layer->GetSetting("editable"));
    {
        const std::shared_ptr<HxDrawingSurface> image = Drawn(*window);
        ASSERT_NE(nullptr, image);
        // The point lies on the road along y = 30 with "AccType" 1, which falls in the class from
        // 0.5 to 1.5 and so is red. The point on y = 70 has 2 and is blue.
        EXPECT_EQ(Red, ColourAtWorld(*window, *image, 50.0, 30.0));
        EXPECT_EQ(Blue, ColourAtWorld(*window, *image, 25.0, 70.0));
    }
    ScreenshotSettled(*project.frame, "network-map-output");

    // Shown again while open: the same window, no second layer.
    EXPECT_EQ(window, visitor.DisplayMap("roads", output));
    // The factory is registered under the window's key without the "LayerWindow" prefix.
    HxCreateLayerWindow* factory = project.manager.GetLayerWindow("roads_Roads-1not-a-date-time");
    ASSERT_NE(nullptr, factory);
    // Counted in the factory and in the open window, since a repeated display could add a layer to
    // either.
    EXPECT_EQ(1, factory->GetLayerCount());
    EXPECT_EQ(1u, window->GetLayerCollection().GetLayerCount());

    // An input: the interface-port factory reads the parameter's shape file; its element names two
    // legend files, so the node legends stay the factory's defaults.
    const HxMapElement::MapID input("RoadFile");
    HxLayerWindow* fileWindow = visitor.DisplayMap("roads", input);
    ASSERT_NE(nullptr, fileWindow);
    EXPECT_NE(window, fileWindow);
    auto* fileLayer = dynamic_cast<HxNetworkLayer*>(fileWindow->GetActiveLayer());
    ASSERT_NE(nullptr, fileLayer);
    ASSERT_NE(nullptr, fileLayer->GetNetwork());
    // This network was read from the file, so it is a separate object from the block's, with the
    // same two links.
    EXPECT_NE(&project.network, fileLayer->GetNetwork());
    EXPECT_EQ(2u, fileLayer->GetNetwork()->GetLinkCount());
    EXPECT_EQ(project.Legend("width.txt"), fileLayer->GetSetting("linkwidthlegendfilename"));
    // The names carry no folder, unlike the full paths that came from the element.
    EXPECT_EQ("NodeColour.txt", fileLayer->GetSetting("nodeslegendfilename"));
    EXPECT_EQ("NodeWidth.txt", fileLayer->GetSetting("nodeswidthlegendfilename"));
    EXPECT_EQ("false", fileLayer->GetSetting("editable")) << "the map display gives no editability";
    EXPECT_EQ(fileWindow, project.manager.GetWindow("LayerWindowroads_RoadFile-1not-a-date-time"));
    {
        const std::shared_ptr<HxDrawingSurface> image = Drawn(*fileWindow);
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(Red, ColourAtWorld(*fileWindow, *image, 50.0, 30.0));
        EXPECT_EQ(Blue, ColourAtWorld(*fileWindow, *image, 75.0, 70.0));
    }
}

TEST(HxNetworkMapDisplayGui, AnEditedNetworkIsSavedIntoItsPortWhenItsWindowCloses)
{
    UseProgramLegendsFolder();
    Project project;
    // The factories are put together by hand because the map display opens its layers without
    // editing.
    auto* windowFactory = new HxCreateLayerWindow("Road file");
    // The index -1 and the unset time are the same values that appear in the window keys of the
    // map display.
    auto* networkFactory = new HxCreateNetworkLayerFromInterfacePort("Road file", project.filePort, -1,
                                                                     boost::posix_time::ptime());
    networkFactory->SetEditable(true);
    networkFactory->SetLegends(project.Legend("colour.txt"), project.Legend("width.txt"),
                               project.Legend("nodes.txt"), project.Legend("radius.txt"));
    // Single nodes can be added while links are hidden.
    networkFactory->SetShowLinks(false);
    windowFactory->AddLayer(networkFactory);
    ASSERT_TRUE(project.manager.AddLayerWindow("EditRoads", windowFactory));
    auto* window = dynamic_cast<HxLayerWindow*>(project.manager.ShowLayerWindow("EditRoads"));
    ASSERT_NE(nullptr, window);
    auto* layer = dynamic_cast<HxNetworkLayer*>(window->GetActiveLayer());
    ASSERT_NE(nullptr, layer);
    // Waits for the first finished drawing before a world point is converted to the pixel to
    // click.
    ASSERT_NE(nullptr, Drawn(*window));

    layer->SetEditMode(1);
    HxLayerViewPresenter& presenter = window->GetView()->GetPresenter();
    // The point lies midway between the roads, 20 units from each, so the click meets no existing
    // node or link.
    const HxPixelPoint at = presenter.GetConversion().World2Pixel(HxWorldPoint(50.0, 50.0));
    // Press and release at the same pixel make a single node, not a drag. With the four road ends
    // the network then has five.
    presenter.OnLButtonDown(HxMouseLeftButton, at.x, at.y);
    presenter.OnLButtonUp(0, at.x, at.y);
    ASSERT_EQ(5u, layer->GetNetwork()->GetNodeCount());
    EXPECT_TRUE(networkFactory->IsModified(layer));
    ScreenshotSettled(*project.frame, "network-map-edited");

    ScriptedMessageBoxes boxes;
    // The answers must be set before the window closes, because the questions come up during the
    // closing: first yes to saving, then the file to save to.
    boxes.Answer(LandweaveLib::UI::IDYES);
    const std::string edited = project.folder.File("edited.shp");
    boxes.ChooseFile(edited);
    windowFactory->CloseWindow();
    // Lets the closed window really be deleted before the factory is asked whether it still has
    // one.
    Flush();
    EXPECT_FALSE(windowFactory->IsWindowCreated());
    ASSERT_EQ(1u, boxes.filePrompts.size());
    EXPECT_EQ("Save map 'Road file'", boxes.filePrompts[0].title);
    // The port now names the chosen file instead of the original roads.shp.
    EXPECT_EQ(HxFileName(edited), project.filePort->GetValue());
    HxNetwork2 saved;
    ASSERT_TRUE(ReadShapeFile(saved, edited.c_str(), project.folder.File("edited.dbf").c_str(), false));
    // The added node belongs to no link, so the count of links is still two.
    EXPECT_EQ(2u, saved.GetLinkCount());
    // Other messages may appear during the closing; only one that reports a failed save breaks the
    // test.
    for (const auto& box : boxes.boxes)
        EXPECT_EQ(std::string::npos, box.text.find("could not be saved")) << box.text;
}

TEST(HxNetworkMapDisplayGui, TheMapButtonShowsTheLibrarysMapPicture)
{
    RasterTest::LoadLanguageResources();
    // The lookup returns an untyped pointer; the cast is right because a bitmap resource was asked
    // for.
    const auto* image = static_cast<const HxImageResource*>(HxFindResourceIn(
        LandweaveMFCUISDK::MFCUtils::GetLibraryModule(), HxResourceBitmap, HxMapButtonBitmap));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(16u, image->width);
    EXPECT_EQ(16u, image->height);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "Map button", wxPoint(0, 0), wxSize(240, 120));
    // The button is made in two steps, constructor and then Create with its parent. From then on
    // the frame owns it and deletes it with itself.
    auto* button = new LandweaveMFCUISDK::Controls::HxMapButton();
    ASSERT_TRUE(button->Create(frame, wxID_ANY, "Land use"));
    frame->Show();
    Settle();
    // Stops the test here if there is no picture, as an invalid bitmap has no width to ask for.
    ASSERT_TRUE(button->GetBitmap().IsOk());
    EXPECT_EQ(16, button->GetBitmap().GetWidth());
    ScreenshotSettled(*frame, "map-button");
    // Destroy only schedules the deletion; the flush carries it out before the test ends.
    frame->Destroy();
    Flush();
}

} // namespace HxNetworkMapDisplayGuiTests
