// The zoom, grid-layer and network-layer tool panels of a layer window on the display.

#include "../HxDialogGuiSupport.h"
#include "../HxRasterTestMaps.h"
#include "../HxTestLayer.h"
#include "HxNetworkLayerTestSupport.h"
#include "HxTestGrid.h"

#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDataReader.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonData.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonShapeFile.h"
#include "LandweaveTestSupport.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxNetwork2.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerView.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendBar.h"
#include "LandweaveMFCUISDK/LayerViewer/HxMapListBar.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRollupCtrl.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolBar.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolPanels.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/mdi.h>
#include <wx/radiobut.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace HxToolPanelsGuiTests
{
using namespace LandweaveDialogTest;

namespace
{
// Puts a layer window inside a parent frame on the display for one test. Tests add layers to
// `window` and reach the tool panels through Tools(). Both pointers are plain ones: wx windows are
// deleted through Destroy(), so the destructor has to end them by hand.
struct PanelsWindow
{
    PanelsWindow()
    {
        // Loaded before the windows are created, so that texts looked up during their construction
        // are there.
        RasterTest::LoadLanguageResources();
        parent = new wxMDIParentFrame(nullptr, wxID_ANY, "Landweave", wxPoint(0, 0), wxSize(900, 700));
        parent->Show();
        window = new HxLayerWindow(parent);
        window->Show();
        window->Activate();
        Settle();
    }
    ~PanelsWindow()
    {
        // The layer window goes while its parent still exists.
        window->Destroy();
        parent->Hide();
        parent->Destroy();
        // Destroy() on a frame only queues it; wx deletes it during idle processing. The main loop
        // is not running here, so the rounds are driven by hand, several of them because one round
        // can queue work for the next. Without them the frames would live on into the next test.
        for (int i = 0; i < 5; ++i)
        {
            wxTheApp->Yield(true);
            wxTheApp->ProcessIdle();
        }
    }
    HxToolBar& Tools() { return *window->GetLayerToolBar(); }
    /// Clicks `id` of `panel` and lets the click run.
    void Click(wxWindow& panel, int id)
    {
        // ASSERT_TRUE leaves this method alone, not the calling test: after a failed click the
        // test goes on and its later checks fail as well.
        ASSERT_TRUE(QueueButton(panel, id)) << id;
        // The click was queued, so the panel's handler first runs here. The second call takes
        // events that the handler itself queued, so that callers can check the result straight
        // away.
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
    }
    wxMDIParentFrame* parent;
    HxLayerWindow* window;
};

// Reads the check state of a control that may be a toggle button or a check box, since the panels
// use both. An unknown id gives a null `control`, which falls through all three casts to the
// failure at the end.
bool Checked(wxWindow& panel, int id)
{
    wxWindow* control = panel.FindWindow(id);
    if (auto* toggle = dynamic_cast<wxToggleButton*>(control))
        return toggle->GetValue();
    if (auto* bitmapToggle = dynamic_cast<wxBitmapToggleButton*>(control))
        return bitmapToggle->GetValue();
    if (auto* box = dynamic_cast<wxCheckBox*>(control))
        return box->GetValue();
    // Not fatal: the test goes on with false, but is marked as failed even where the caller
    // expected an unchecked button.
    ADD_FAILURE() << "no check state: " << id;
    return false;
}

// Sets the tick of a check box without telling the panel: SetValue() sends no event. A Click() on
// the same id has to follow for the panel to act on it. For an id that is no check box nothing
// happens.
void Check(wxWindow& panel, int id, bool check)
{
    if (auto* box = dynamic_cast<wxCheckBox*>(panel.FindWindow(id)))
        box->SetValue(check);
}

// IsEnabled() takes the parents into account, so a control in a disabled panel counts as disabled
// too. An id the panel does not have gives false as well.
bool Enabled(wxWindow& panel, int id)
{
    wxWindow* control = panel.FindWindow(id);
    return control != nullptr && control->IsEnabled();
}

// Returns the entries in list order, so that the positions match the indices given to Choose(). An
// empty result means a list without entries or an id that is no choice control.
std::vector<std::string> Entries(wxWindow& panel, int id)
{
    std::vector<std::string> entries;
    auto* choice = dynamic_cast<wxChoice*>(panel.FindWindow(id));
    if (choice == nullptr)
        return entries;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        entries.push_back(choice->GetString(i).ToStdString());
    return entries;
}

// Plays a user's choice of the entry at the zero-based `index`. SetSelection() alone sends no
// event, so the wxEVT_CHOICE that a real choice brings is built by hand, with the control and the
// index a handler may ask for.
void Choose(wxWindow& panel, int id, int index)
{
    auto* choice = dynamic_cast<wxChoice*>(panel.FindWindow(id));
    ASSERT_NE(nullptr, choice);
    choice->SetSelection(index);
    auto* event = new wxCommandEvent(wxEVT_CHOICE, id);
    event->SetEventObject(choice);
    event->SetInt(index);
    // wxQueueEvent takes ownership of the event, so it is not deleted here.
    wxQueueEvent(choice->GetEventHandler(), event);
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
}

// Makes a visible raster layer on `map`, with `editable` passed as the setting's text, "true" or
// "false". The caller holds the first reference and gives it up with Release() once the window has
// taken the layer; the tests go on using the pointer after that because the window keeps the layer
// alive.
template <typename Map> HxRasterMapLayer* RasterLayer(const Map& map, const std::string& editable)
{
    auto* layer = new HxRasterMapLayer(static_cast<HxMap*>(map.get()));
    layer->SetSetting("mapname", "landuse");
    layer->SetSetting("visible", "true");
    layer->SetSetting("editable", editable);
    return layer;
}
} // namespace

// Mouse tools 1 to 4 belong to the four zoom buttons, 5 to the active layer. The buttons act as
// one group: choosing one releases the others, and choosing the checked one again goes back to 5.
TEST(HxToolPanelsGui, ZoomButtonsToggleTheirToolAndCheckExactlyTheirButton)
{
    PanelsWindow screen;
    auto map = RasterTest::MakeMap<int>(RasterTest::EInMemory, 10, 10, std::vector<double>(100, 1));
    HxRasterMapLayer* layer = RasterLayer(map, "true");
    screen.window->AddLayer(layer, true);
    layer->Release();
    HxToolsDlgBase* zoom = screen.Tools().GetZoomTools();
    ASSERT_NE(nullptr, dynamic_cast<HxToolsZoomDlg*>(zoom));
    ASSERT_NE(nullptr, dynamic_cast<HxToolsNetworkLayerDlg*>(screen.Tools().GetNetworkTools()));
    const std::map<int, int> tools{{HxToolsZoomDlg::IDC_ZOOM_IN, 1},
                                   {HxToolsZoomDlg::IDC_ZOOM_OUT, 2},
                                   {HxToolsZoomDlg::IDC_PAN, 3},
                                   {HxToolsZoomDlg::IDC_ZOOM_RECT, 4}};
    for (const auto& [id, tool] : tools)
    {
        // Names the button in the failures of this round, as the same checks run for all four.
        SCOPED_TRACE(id);
        screen.Click(*zoom, id);
        EXPECT_EQ(tool, screen.window->GetMouseTool());
        for (const auto& [other, otherTool] : tools)
            EXPECT_EQ(other == id, Checked(*zoom, other)) << other;
    }
    // "Zoom in" twice gives the mouse back to the layer.
    screen.Click(*zoom, HxToolsZoomDlg::IDC_ZOOM_IN);
    // The loop above ended on another button, so the first click chooses tool 1 and this second
    // one drops it. A single click would leave the mouse with the zoom tool.
    screen.Click(*zoom, HxToolsZoomDlg::IDC_ZOOM_IN);
    EXPECT_EQ(5, screen.window->GetMouseTool());
    for (const auto& [id, tool] : tools)
        EXPECT_FALSE(Checked(*zoom, id)) << id;
    ScreenshotSettled(*screen.parent, "zoom-panel");

    // Fit: after zooming in, the whole map again; redraw: one full drawing.
    HxLayerViewPresenter& view = screen.window->GetView()->GetPresenter();
    // A copy, so the zooming below does not change the value compared with later.
    const HxWorldRect fitted = view.GetConversion().GetWorldRect();
    view.Zoom(0, -1, -1);
    // Makes sure the view really became narrower; otherwise the fit button would have nothing to
    // undo and the check after it would pass without proof.
    ASSERT_LT(view.GetConversion().GetWorldRect().right - view.GetConversion().GetWorldRect().left,
              fitted.right - fitted.left);
    screen.Click(*zoom, HxToolsZoomDlg::IDC_FIT);
    EXPECT_DOUBLE_EQ(fitted.right - fitted.left,
                     view.GetConversion().GetWorldRect().right - view.GetConversion().GetWorldRect().left);
    int redraws = 0;
    // Set after the zooming and fitting, so that the count starts at zero for the redraw button
    // alone.
    view.SetOverviewRedraw([&redraws] { ++redraws; });
    screen.Click(*zoom, HxToolsZoomDlg::IDC_REDRAW);
    EXPECT_EQ(1, redraws);
}

// The list of named extents starts empty and disabled and is filled by the window itself: between
// AddNamedExtents() and the checks there is no call of UpdateState().
TEST(HxToolPanelsGui, NamedExtentsAreListedAndZoomedTo)
{
    PanelsWindow screen;
    auto map = RasterTest::MakeMap<int>(RasterTest::EInMemory, 10, 10, std::vector<double>(100, 1));
    HxRasterMapLayer* layer = RasterLayer(map, "true");
    screen.window->AddLayer(layer, true);
    layer->Release();
    HxToolsDlgBase* zoom = screen.Tools().GetZoomTools();
    zoom->UpdateState();
    EXPECT_FALSE(Enabled(*zoom, HxToolsZoomDlg::IDC_NAMED_EXTENTS));
    EXPECT_TRUE(Entries(*zoom, HxToolsZoomDlg::IDC_NAMED_EXTENTS).empty());

    screen.window->AddNamedExtents({{"North", 0, 10, 10, 5}, {"South west", 0, 5, 4, 0}});
    EXPECT_TRUE(Enabled(*zoom, HxToolsZoomDlg::IDC_NAMED_EXTENTS));
    EXPECT_EQ((std::vector<std::string>{"North", "South west"}),
              Entries(*zoom, HxToolsZoomDlg::IDC_NAMED_EXTENTS));
    // Index 1 is "South west", which reaches from 0 to 4 across and from 0 to 5 upwards.
    Choose(*zoom, HxToolsZoomDlg::IDC_NAMED_EXTENTS, 1);
    // The view keeps the window's proportions and may show more than the extent, so the checks ask
    // for cover, not equality: 0 to 4 must be inside, with 1e-9 for rounding. A width below 9
    // rules out that the view still shows the full 10.
    const HxWorldRect shown = screen.window->GetView()->GetClientWorldRect();
    EXPECT_LE(shown.left, 0.0 + 1e-9);
    EXPECT_GE(shown.right, 4.0 - 1e-9);
    EXPECT_LT(shown.right - shown.left, 9.0);
}

// For a raster layer, edit mode 0 is none, 1 the pen and 2 the fill. Mouse tool 5 lets the layer
// take the mouse, 0 is the information tool. The steps build on each other, so their order cannot
// be changed without changing the expected numbers.
TEST(HxToolPanelsGui, GridPanelChoosesTheRasterLayersEditModes)
{
    PanelsWindow screen;
    auto map = RasterTest::MakeMap<int>(RasterTest::EInMemory, 10, 10, std::vector<double>(100, 1));
    HxRasterMapLayer* layer = RasterLayer(map, "true");
    screen.window->AddLayer(layer, true);
    layer->Release();
    HxToolsDlgBase* grid = screen.Tools().GetSectionPanel(1);
    HxToolsDlgBase* zoom = screen.Tools().GetZoomTools();
    ASSERT_NE(nullptr, dynamic_cast<HxToolsGridLayerDlg*>(grid));
    // The two tools of a grid layer's own commands are named after their cursors.
    ASSERT_NE(nullptr, grid->FindWindow(HxToolsGridLayerDlg::IDC_TOOL3));
    EXPECT_EQ(wxString("Pick"), grid->FindWindow(HxToolsGridLayerDlg::IDC_TOOL3)->GetLabel());
    EXPECT_EQ(wxString("Pick area"), grid->FindWindow(HxToolsGridLayerDlg::IDC_TOOL4)->GetLabel());

    // The pen while panning: tool 5, pen checked, pan unchecked.
    screen.Click(*zoom, HxToolsZoomDlg::IDC_PAN);
    // The pan tool has to be active first, or the unchecked pan button after the pen click would
    // prove nothing.
    ASSERT_TRUE(Checked(*zoom, HxToolsZoomDlg::IDC_PAN));
    screen.Click(*grid, HxToolsGridLayerDlg::IDC_PEN);
    EXPECT_EQ(1, layer->GetEditMode());
    EXPECT_EQ(5, screen.window->GetMouseTool());
    EXPECT_TRUE(Checked(*grid, HxToolsGridLayerDlg::IDC_PEN));
    EXPECT_FALSE(Checked(*zoom, HxToolsZoomDlg::IDC_PAN));
    // The calls in this block prepare the picture and run only when it is asked for; the checks
    // after it hold either way.
    if (WantsScreenshot("grid-panel"))
    {
        screen.window->CallStateFunction(0, 1);
        screen.window->CallStateFunction(1, 1);
        ScreenshotSettled(*screen.parent, "grid-panel");
    }

    // One click and the state expected after it. The check marks are derived from the two numbers,
    // so each step also tests that the other buttons are released.
    struct Step
    {
        int id;
        int editMode;
        int mouseTool;
    };
    // The pen is on from above, so the trace is: pen again switches it off (1 to 0), fill gives 2,
    // pen replaces fill (1), IDC_TOOL3 changes nothing, information clears the edit mode and takes
    // mouse tool 0, and information again gives the mouse back (5) without restoring the pen.
    for (const Step& step :
         {Step{HxToolsGridLayerDlg::IDC_PEN, 0, 5}, Step{HxToolsGridLayerDlg::IDC_FILL, 2, 5},
          Step{HxToolsGridLayerDlg::IDC_PEN, 1, 5}, Step{HxToolsGridLayerDlg::IDC_TOOL3, 1, 5},
          Step{HxToolsGridLayerDlg::IDC_INFO, 0, 0}, Step{HxToolsGridLayerDlg::IDC_INFO, 0, 5}})
    {
        SCOPED_TRACE(step.id);
        screen.Click(*grid, step.id);
        EXPECT_EQ(step.editMode, layer->GetEditMode());
        EXPECT_EQ(step.mouseTool, screen.window->GetMouseTool());
        EXPECT_EQ(step.editMode == 1, Checked(*grid, HxToolsGridLayerDlg::IDC_PEN));
        EXPECT_EQ(step.editMode == 2, Checked(*grid, HxToolsGridLayerDlg::IDC_FILL));
        EXPECT_EQ(step.mouseTool == 0, Checked(*grid, HxToolsGridLayerDlg::IDC_INFO));
    }
    // Explains the IDC_TOOL3 step: for this raster layer the button is disabled, and so the click
    // left the pen on.
    EXPECT_FALSE(Enabled(*grid, HxToolsGridLayerDlg::IDC_TOOL3));
    EXPECT_FALSE(Enabled(*grid, HxToolsGridLayerDlg::IDC_TOOL4));
    EXPECT_TRUE(Enabled(*grid, HxToolsGridLayerDlg::IDC_PEN));

    // Read-only: no pen, no fill; the information tool stays.
    layer->SetSetting("editable", "false");
    // The setting was changed directly on the layer, so the panel is told to read it again before
    // its buttons are checked.
    grid->UpdateState();
    EXPECT_FALSE(Enabled(*grid, HxToolsGridLayerDlg::IDC_PEN));
    EXPECT_FALSE(Enabled(*grid, HxToolsGridLayerDlg::IDC_FILL));
    EXPECT_TRUE(Enabled(*grid, HxToolsGridLayerDlg::IDC_INFO));

    // With a layer of another kind active, a click changes nothing.
    auto* other = new HxTestLayer();
    screen.window->AddLayer(other, false);
    other->Release();
    // Mode 0 at this point, with mouse tool 5. Had the information click worked, the mouse tool
    // would now be 0, as in the steps above.
    const int modeBefore = layer->GetEditMode();
    screen.Click(*grid, HxToolsGridLayerDlg::IDC_INFO);
    screen.Click(*grid, HxToolsGridLayerDlg::IDC_PEN);
    EXPECT_EQ(5, screen.window->GetMouseTool());
    EXPECT_EQ(modeBefore, layer->GetEditMode());
}

// Covers the panel in both directions: settings of the layer show up in the controls, and clicks
// and choices are written back as settings. Edit mode 0 is selecting, 1 adding nodes and 2 adding
// links.
TEST(HxToolPanelsGui, NetworkPanelSwitchesNodesAndLinksAndChoosesModesAndMasterFields)
{
    PanelsWindow screen;
    HxNetwork2 network;
    // The order of these three calls is the order of the entries in the field lists, which the
    // indices below depend on.
    network.AddLinkProperty("ROAD", true, HxPropertyInfo::ENumeric, 8, 0);
    network.AddLinkProperty("Lanes", true, HxPropertyInfo::ENumeric, 8, 0);
    network.AddLinkProperty("speed", true, HxPropertyInfo::ENumeric, 8, 0);
    // The fixture keeps hold of the layer, so there is no Release() after AddLayer() as with the
    // raster layers.
    NetworkTest::LayerFixture fixture(network);
    HxNetworkLayer& layer = *fixture.layer;
    layer.SetSetting("shownodes", "true");
    layer.SetSetting("showlinks", "false");
    // An abbreviation in lower case that still has to find "Lanes", at index 1 of the colour list.
    layer.SetSetting("colormasterfield", "la");
    // Matches no property, so the width list falls back to its first entry.
    layer.SetSetting("widthmasterfield", "unknown");
    // Set 1 belongs to the width list: a field in it is left out there, while the colour list
    // still offers it.
    layer.GetLegendFields(1).insert("ROAD");
    screen.window->AddLayer(&layer, true);
    HxToolsDlgBase* net = screen.Tools().GetNetworkTools();
    ASSERT_NE(nullptr, net);
    net->UpdateState();
    if (WantsScreenshot("network-panel"))
    {
        screen.window->CallStateFunction(0, 2);
        screen.window->CallStateFunction(2, 1);
        ScreenshotSettled(*screen.parent, "network-panel");
    }

    EXPECT_TRUE(Checked(*net, HxToolsNetworkLayerDlg::IDC_SHOW_NODES));
    EXPECT_FALSE(Checked(*net, HxToolsNetworkLayerDlg::IDC_SHOW_LINKS));
    EXPECT_EQ((std::vector<std::string>{"ROAD", "Lanes", "speed"}),
              Entries(*net, HxToolsNetworkLayerDlg::IDC_COLOUR_FIELD));
    // "ROAD" is gone, so every index is one lower than in the colour list: "Lanes" is 0 here and 1
    // there.
    EXPECT_EQ((std::vector<std::string>{"Lanes", "speed"}),
              Entries(*net, HxToolsNetworkLayerDlg::IDC_WIDTH_FIELD));
    EXPECT_EQ(
        1,
        dynamic_cast<wxChoice*>(net->FindWindow(HxToolsNetworkLayerDlg::IDC_COLOUR_FIELD))->GetSelection());
    EXPECT_EQ(
        0, dynamic_cast<wxChoice*>(net->FindWindow(HxToolsNetworkLayerDlg::IDC_WIDTH_FIELD))->GetSelection());

    int redraws = 0;
    // Counts from here, so drawing caused by adding the layer is left out. The two switches below
    // must give at least two redraws; more are allowed.
    screen.window->GetView()->GetPresenter().SetOverviewRedraw([&redraws] { ++redraws; });
    screen.Click(*net, HxToolsNetworkLayerDlg::IDC_SHOW_NODES);
    EXPECT_EQ("false", layer.GetSetting("shownodes"));
    EXPECT_FALSE(Checked(*net, HxToolsNetworkLayerDlg::IDC_SHOW_NODES));
    screen.Click(*net, HxToolsNetworkLayerDlg::IDC_SHOW_LINKS);
    EXPECT_EQ("true", layer.GetSetting("showlinks"));
    EXPECT_TRUE(Checked(*net, HxToolsNetworkLayerDlg::IDC_SHOW_LINKS));
    EXPECT_GE(redraws, 2);

    struct Step
    {
        int id;
        int mode;
    };
    // Starts from the pan tool, so that the first step has to bring the mouse back to the layer.
    // With tool 5 already set, that check would pass by itself.
    screen.window->SetMouseTool(3);
    // Adding nodes twice goes 0, 1, 0: the second click falls back to selecting. Adding links
    // gives 2, and the select button ends it. Select is checked whenever the mode is 0, so one of
    // the three is checked after each step.
    for (const Step& step :
         {Step{HxToolsNetworkLayerDlg::IDC_ADD_NODE, 1}, Step{HxToolsNetworkLayerDlg::IDC_ADD_NODE, 0},
          Step{HxToolsNetworkLayerDlg::IDC_ADD_LINK, 2}, Step{HxToolsNetworkLayerDlg::IDC_SELECT, 0}})
    {
        SCOPED_TRACE(step.id);
        screen.Click(*net, step.id);
        EXPECT_EQ(step.mode, layer.GetEditMode());
        EXPECT_EQ(5, screen.window->GetMouseTool());
        EXPECT_EQ(step.mode == 0, Checked(*net, HxToolsNetworkLayerDlg::IDC_SELECT));
        EXPECT_EQ(step.mode == 1, Checked(*net, HxToolsNetworkLayerDlg::IDC_ADD_NODE));
        EXPECT_EQ(step.mode == 2, Checked(*net, HxToolsNetworkLayerDlg::IDC_ADD_LINK));
    }

    // Index 2 of the colour list is "speed". The setting receives the full field name, replacing
    // the abbreviation "la".
    Choose(*net, HxToolsNetworkLayerDlg::IDC_COLOUR_FIELD, 2);
    EXPECT_EQ("speed", layer.GetSetting("colormasterfield"));
    // Index 0 was already selected as the fallback, but the setting still said "unknown"; the
    // choice event is what writes "Lanes".
    Choose(*net, HxToolsNetworkLayerDlg::IDC_WIDTH_FIELD, 0);
    EXPECT_EQ("Lanes", layer.GetSetting("widthmasterfield"));

    // Blocks links alone: the button for adding nodes has to stay enabled.
    layer.SetSetting("addlinksallowed", "false");
    net->UpdateState();
    EXPECT_FALSE(Enabled(*net, HxToolsNetworkLayerDlg::IDC_ADD_LINK));
    EXPECT_TRUE(Enabled(*net, HxToolsNetworkLayerDlg::IDC_ADD_NODE));

    // The layer's own change reaches the checks through the window.
    layer.SetSetting("shownodes", "true");
    layer.NotifyLayerChanged();
    // No UpdateState() before this check: NotifyLayerChanged() must have refreshed the panel by
    // itself.
    EXPECT_TRUE(Checked(*net, HxToolsNetworkLayerDlg::IDC_SHOW_NODES));
}

// A network with no link properties has nothing to choose from, and both lists have to be disabled
// as well as empty.
TEST(HxToolPanelsGui, NetworkWithoutLinkPropertiesGivesEmptyDisabledLists)
{
    PanelsWindow screen;
    HxNetwork2 network;
    NetworkTest::LayerFixture fixture(network);
    screen.window->AddLayer(fixture.layer.get(), true);
    HxToolsDlgBase* net = screen.Tools().GetNetworkTools();
    net->UpdateState();
    for (int id : {HxToolsNetworkLayerDlg::IDC_COLOUR_FIELD, HxToolsNetworkLayerDlg::IDC_WIDTH_FIELD})
    {
        EXPECT_TRUE(Entries(*net, id).empty()) << id;
        EXPECT_FALSE(Enabled(*net, id)) << id;
    }
}

// A grid layer counts its tool modes differently from a raster layer's edit modes: 0 is the pen, 1
// the fill, 2 no tool, and 3 and 4 the two further tools. Numbers must not be carried over from
// the raster test.
TEST(HxToolPanelsGui, GridPanelChoosesTheGridLayersToolModesAndFactories)
{
    PanelsWindow screen;
    // Four rows of five columns, all cells 1.0.
    GridTest::TestGrid cells(4, 5, 1.0);
    auto* layer = new HxGridLayer;
    layer->SetGridDataSource(std::make_unique<GridTest::TestGridSource>(&cells));
    layer->SetSetting("mapname", "Cells");
    layer->SetSetting("editable", "true");
    layer->ApplySettings();
    // The 3 is the tool mode that IDC_TOOL3 chooses below. The factory gives back an empty
    // pointer, since this test looks at the choice of the mode and not at a command.
    layer->SetCommandFactory(3, [](unsigned, int, int, HxGridLayer*)
                             { return std::shared_ptr<LandweaveMFCUISDK::LayerViewer::HxCommand>(); });
    screen.window->AddLayer(layer, true);
    layer->Release();
    HxToolsDlgBase* grid = screen.Tools().GetSectionPanel(1);
    struct Step
    {
        int id;
        int toolMode;
        int mouseTool;
        int checked; // -1: none of the four
    };
    // Each step starts from the state of the one before: pen 0, fill 1, fill again 2 with nothing
    // checked, then 3 and 4 for the further tools. Information drops mode 4 to 2 and takes mouse
    // tool 0; the second click returns the mouse (5) and leaves the mode at 2.
    for (const Step& step :
         {Step{HxToolsGridLayerDlg::IDC_PEN, 0, 5, HxToolsGridLayerDlg::IDC_PEN},
          Step{HxToolsGridLayerDlg::IDC_FILL, 1, 5, HxToolsGridLayerDlg::IDC_FILL},
          Step{HxToolsGridLayerDlg::IDC_FILL, 2, 5, -1},
          Step{HxToolsGridLayerDlg::IDC_TOOL3, 3, 5, HxToolsGridLayerDlg::IDC_TOOL3},
          Step{HxToolsGridLayerDlg::IDC_TOOL4, 4, 5, HxToolsGridLayerDlg::IDC_TOOL4},
          Step{HxToolsGridLayerDlg::IDC_INFO, 2, 0, -1}, Step{HxToolsGridLayerDlg::IDC_INFO, 2, 5, -1}})
    {
        SCOPED_TRACE(step.id);
        screen.Click(*grid, step.id);
        EXPECT_EQ(step.toolMode, layer->GetToolMode());
        EXPECT_EQ(step.mouseTool, screen.window->GetMouseTool());
        for (int id : {HxToolsGridLayerDlg::IDC_PEN, HxToolsGridLayerDlg::IDC_FILL,
                       HxToolsGridLayerDlg::IDC_TOOL3, HxToolsGridLayerDlg::IDC_TOOL4})
            EXPECT_EQ(id == step.checked, Checked(*grid, id)) << id;
        EXPECT_EQ(step.mouseTool == 0, Checked(*grid, HxToolsGridLayerDlg::IDC_INFO));
    }
    EXPECT_TRUE(Enabled(*grid, HxToolsGridLayerDlg::IDC_TOOL3));
    // A read-only grid layer loses all four tools, including IDC_TOOL3, which was enabled just
    // before.
    layer->SetSetting("editable", "false");
    grid->UpdateState();
    for (int id : {HxToolsGridLayerDlg::IDC_PEN, HxToolsGridLayerDlg::IDC_FILL,
                   HxToolsGridLayerDlg::IDC_TOOL3, HxToolsGridLayerDlg::IDC_TOOL4})
        EXPECT_FALSE(Enabled(*grid, id)) << id;
}

// Runs SaveAs() with scripted answers in place of the file dialog and message boxes, then loads
// the written files again to compare cells.
TEST(HxToolPanelsGui, SaveAsWritesTheChosenFileWithTheFormatsExtension)
{
    // Comes first because both the file filter and the writing of maps depend on the registered
    // drivers.
    LandweaveLib::MapData::HxSupportedDrivers::Init();
    LandweaveTest::TempDir dir;
    PanelsWindow screen;
    std::vector<double> values;
    // Fills 3 rows of 4 columns with 0, 1, 2 in turn. Cell (r, c) holds (4r + c) % 3, so the rows
    // differ and a mix-up of rows and columns shows.
    for (int i = 0; i < 12; ++i)
        values.push_back(i % 3);
    auto map = RasterTest::MakeMap<int>(RasterTest::EInMemory, 3, 4, values);
    HxRasterMapLayer* layer = RasterLayer(map, "true");
    screen.window->AddLayer(layer, true);
    layer->Release();
    auto* grid = dynamic_cast<HxToolsGridLayerDlg*>(screen.Tools().GetSectionPanel(1));
    ASSERT_NE(nullptr, grid);

    // The entry of the filter whose patterns are "*.asc".
    const std::string filter = LandweaveLib::MapData::HxSupportedDrivers::Instance().GetFileFilter(true);
    // Finds the bar in front of the pattern, so the count below does not include it.
    const std::size_t asc = filter.find("|*.asc");
    ASSERT_NE(std::string::npos, asc);
    // The filter is a row of "text|pattern" pairs, and the dialog counts its entries from 1. Each
    // earlier pair adds two bars: with none before it the index is 1, with four bars it is 4 / 2 +
    // 1 = 3.
    const int ascIndex =
        1 + static_cast<int>(std::count(filter.begin(), filter.begin() + static_cast<long>(asc), '|') / 2);

    LandweaveTest::ScriptedMessageBoxes boxes;
    // The name has no extension; the chosen filter entry has to supply ".asc", which the load
    // below relies on.
    boxes.ChooseFile(dir.File("landuse"), ascIndex);
    grid->SaveAs();
    ASSERT_EQ(1u, boxes.filePrompts.size());
    EXPECT_FALSE(boxes.filePrompts[0].open);
    EXPECT_EQ(filter, boxes.filePrompts[0].filter);
    EXPECT_NE(0u, boxes.filePrompts[0].flags & LandweaveLib::UI::OFN_OVERWRITEPROMPT);
    EXPECT_NE(0u, boxes.filePrompts[0].flags & LandweaveLib::UI::OFN_PATHMUSTEXIST);
    EXPECT_TRUE(boxes.boxes.empty());
    LandweaveLib::MapData::HxRasterMap<int> written;
    written.SetFileName(LandweaveLib::File::HxFileName(dir.File("landuse.asc")));
    ASSERT_TRUE(written.Load(true));
    // (4 x 1 + 1) % 3 = 2, and for the next check (4 x 2 + 2) % 3 = 1.
    EXPECT_EQ(2, written(1, 1));
    EXPECT_EQ(1, written(2, 2));

    // A name with an extension is kept.
    boxes.ChooseFile(dir.File("copy.asc"), 1);
    // Filter index 1 is the first entry, whatever its format; the extension already in the name
    // wins over it.
    grid->SaveAs();
    EXPECT_TRUE(std::ifstream(dir.File("copy.asc")).good());

    // Below a file, no map can be written: the write fails and says so.
    boxes.ChooseFile(dir.File("copy.asc/landuse.asc"), ascIndex);
    // Needs the step before: "copy.asc" is now an ordinary file, so no path can lead through it.
    grid->SaveAs();
    // The boxes add up over the whole test, so one box also shows that the earlier saves reported
    // nothing.
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Cannot store map.", boxes.boxes[0].text);

    // A grid layer is written as a float map of its values.
    GridTest::TestGrid cells(2, 3, 0.5);
    // Replaces the second row; the first keeps the fill value 0.5, so one cell of each row is
    // checked after loading.
    cells.SetRow(1, {1.25, 2.5, 3.75});
    auto* gridLayer = new HxGridLayer;
    gridLayer->SetGridDataSource(std::make_unique<GridTest::TestGridSource>(&cells));
    gridLayer->SetSetting("mapname", "Cells");
    gridLayer->ApplySettings();
    // Makes the grid layer the active one. The same panel object then saves this layer instead of
    // the raster map.
    screen.window->AddLayer(gridLayer, true);
    gridLayer->Release();
    boxes.ChooseFile(dir.File("cells"), ascIndex);
    grid->SaveAs();
    LandweaveLib::MapData::HxRasterMap<float> cellsWritten;
    cellsWritten.SetFileName(LandweaveLib::File::HxFileName(dir.File("cells.asc")));
    ASSERT_TRUE(cellsWritten.Load(true));
    EXPECT_FLOAT_EQ(0.5f, cellsWritten(0, 0));
    EXPECT_FLOAT_EQ(3.75f, cellsWritten(1, 2));
}

namespace
{
/// Hands out copies of a polygon table with the fields CLASS, NAME and AREA and one square.
class PanelPolygonReader : public HxDataReaderPolygon
{
public:
    // The square runs from 0 to 10 both ways and names each corner once, without repeating the
    // first. The bounds are updated last, so that they take in the polygon.
    PanelPolygonReader()
    {
        m_Source.AddFields({HxPropertyInfo("CLASS", HxPropertyInfo::ENumeric, true, 4, 0),
                            HxPropertyInfo("NAME", HxPropertyInfo::EString, true, 8, 0),
                            HxPropertyInfo("AREA", HxPropertyInfo::ENumeric, true, 8, 2)});
        m_Source.AddPolygon(
            {{HxWorldPoint(0, 0), HxWorldPoint(10, 0), HxWorldPoint(10, 10), HxWorldPoint(0, 10)}});
        m_Source.UpdateBounds();
    }
    void ReleaseData() override {}
    // Each call makes a new copy, so changes made to the handed-out table do not reach m_Source
    // and a later read starts from the same data.
    bool Read(std::shared_ptr<HxPolygonData>& data, int /*flag*/) override
    {
        data = std::make_shared<HxPolygonData>(m_Source);
        return true;
    }
    // Overwrites the caller's own table instead of replacing the pointer.
    bool ReadInto(HxPolygonData& data, int /*flag*/) override
    {
        data = m_Source;
        return true;
    }

private:
    HxPolygonData m_Source;
};
} // namespace

// Field set 0 belongs to the line list and set 1 to the fill list. As long as both are empty the
// lists stay empty, even though both master fields are already set on the layer.
TEST(HxToolPanelsGui, PolygonPanelListsTheMasterFieldsOnlyWithFieldSets)
{
    PanelsWindow screen;
    auto* layer = new HxPolygonLayer;
    layer->SetDataReader(std::make_unique<PanelPolygonReader>());
    layer->SetSetting("mapname", "Parcels");
    layer->SetSetting("editable", "true");
    layer->SetSetting("linemasterfield", "NAME");
    layer->SetSetting("fillmasterfield", "AREA");
    ASSERT_TRUE(layer->ApplySettings());
    screen.window->AddLayer(layer, true);
    layer->Release();
    auto* polygons = dynamic_cast<HxToolsPolygonLayerDlg*>(screen.Tools().GetSectionPanel(4));
    ASSERT_NE(nullptr, polygons);

    // Without field sets (every polygon layer of the system): both lists empty and disabled.
    polygons->UpdateState();
    for (int id : {HxToolsPolygonLayerDlg::IDC_LINE_FIELD, HxToolsPolygonLayerDlg::IDC_FILL_FIELD})
    {
        EXPECT_TRUE(Entries(*polygons, id).empty()) << id;
        EXPECT_FALSE(Enabled(*polygons, id)) << id;
    }
    EXPECT_TRUE(Enabled(*polygons, HxToolsPolygonLayerDlg::IDC_EDIT));
    layer->SetSetting("editable", "false");
    polygons->UpdateState();
    EXPECT_FALSE(Enabled(*polygons, HxToolsPolygonLayerDlg::IDC_EDIT));
    // Another value leaves the button as it is.
    layer->SetSetting("editable", "maybe");
    polygons->UpdateState();
    // The order matters: "false" had disabled the button just before, so a value that is neither
    // "true" nor "false" must leave it disabled.
    EXPECT_FALSE(Enabled(*polygons, HxToolsPolygonLayerDlg::IDC_EDIT));

    // With field sets, the other fields are listed and the master fields selected.
    layer->GetLegendFields(0).insert("CLASS");
    // Each set removes its own fields from its own list: CLASS is missing from the lines, NAME
    // from the fills.
    layer->GetLegendFields(1).insert("NAME");
    polygons->UpdateState();
    EXPECT_EQ((std::vector<std::string>{"NAME", "AREA"}),
              Entries(*polygons, HxToolsPolygonLayerDlg::IDC_LINE_FIELD));
    EXPECT_EQ((std::vector<std::string>{"CLASS", "AREA"}),
              Entries(*polygons, HxToolsPolygonLayerDlg::IDC_FILL_FIELD));
    // NAME is the first of NAME and AREA, hence 0; AREA is the second of CLASS and AREA, hence 1
    // in the next check.
    EXPECT_EQ(0, dynamic_cast<wxChoice*>(polygons->FindWindow(HxToolsPolygonLayerDlg::IDC_LINE_FIELD))
                     ->GetSelection());
    EXPECT_EQ(1, dynamic_cast<wxChoice*>(polygons->FindWindow(HxToolsPolygonLayerDlg::IDC_FILL_FIELD))
                     ->GetSelection());

    std::vector<std::string> chosen;
    layer->SignalLineMasterFieldChosen().connect([&chosen](HxPolygonLayer*, std::string field)
                                                 { chosen.push_back("line " + field); });
    layer->SignalFillMasterFieldChosen().connect([&chosen](HxPolygonLayer*, std::string field)
                                                 { chosen.push_back("fill " + field); });
    // Index 1 of the line list is AREA, and index 0 of the fill list is CLASS. The joint list of
    // signals shows that each choice raises its own signal once and not the other one.
    Choose(*polygons, HxToolsPolygonLayerDlg::IDC_LINE_FIELD, 1);
    Choose(*polygons, HxToolsPolygonLayerDlg::IDC_FILL_FIELD, 0);
    EXPECT_EQ("AREA", layer->GetSetting("linemasterfield"));
    EXPECT_EQ("CLASS", layer->GetSetting("fillmasterfield"));
    EXPECT_EQ((std::vector<std::string>{"line AREA", "fill CLASS"}), chosen);

    // The lists end at ceil(0.95 x the panel's width).
    EXPECT_EQ(95, HxPolygonListRight(100));
    // 0.95 x 201 = 190.95 is rounded up to 191, while 100 gives 95 without rounding.
    EXPECT_EQ(191, HxPolygonListRight(201));
    // A change of width makes the panel lay out its lists again; Settle() lets that happen before
    // the measuring.
    polygons->SetSize(polygons->GetSize().x + 20, polygons->GetSize().y);
    Settle();
    wxWindow* lines = polygons->FindWindow(HxToolsPolygonLayerDlg::IDC_LINE_FIELD);
    // wxRect::GetRight() is the last pixel inside the control, so 1 is added to get the position
    // where it ends.
    EXPECT_EQ(HxPolygonListRight(polygons->GetClientSize().x), lines->GetRect().GetRight() + 1);
}

namespace
{
/// A triangulated layer with three fields and two named choices.
class TestTINLayer : public HxTINLayer
{
public:
    // Supplies fixed fields and choices. The panel reads and writes `current` through the two
    // choice methods, and the test looks at it directly.
    class Data : public Triangulation
    {
    public:
        std::vector<std::string> GetFieldNames() const override { return {"height", "slope", "aspect"}; }
        std::vector<std::string> GetChoices() const override { return {"2020", "2050"}; }
        std::string GetCurrentChoice() const override { return current; }
        void SetCurrentChoice(const std::string& choice) override { current = choice; }
        // The second choice, so the panel has to select index 1 and not just the first entry.
        std::string current = "2050";
    };

    Triangulation& GetTriangulation() override { return data; }
    // The test works the panel and not the map, so drawing and mouse and key input do nothing from
    // here on.
    void Draw(HxDrawingSurface&, const HxPixel2WorldCoorConv&) override {}
    void DrawRect(HxDrawingSurface&, const HxWorldRect&, const HxPixel2WorldCoorConv&) override {}
    bool ApplySettings() override { return true; }
    HxWorldRect GetExtent() const override { return HxWorldRect(0, 10, 10, 0); }
    void OnLButtonDown(unsigned, const HxPixelPoint&) override {}
    void OnLButtonUp(unsigned, const HxPixelPoint&) override {}
    void OnLButtonDblClk(unsigned, const HxPixelPoint&) override {}
    void OnRButtonDown(unsigned, const HxPixelPoint&) override {}
    void OnContextMenu(const HxPixelPoint&, std::vector<HxContextMenuItem>&) override {}
    void OnMouseMove(unsigned, const HxPixelPoint&) override {}
    void OnKeyDown(unsigned, unsigned, unsigned) override {}
    void OnContextMenuCommand(unsigned) override {}
    HxLayerCursor GetCursor() const override { return HxLayerCursor::Arrow(); }
    std::string GetToolTipText(double, double) override { return std::string(); }
    const HxLayerInfo& GetInfo() const override { return m_Info; }

    Data data;

private:
    HxTestLayer::Info m_Info;
};

// A missing list gives -2, because -1 is what wx returns for a list with nothing selected, and one
// check below expects exactly that.
int Selection(wxWindow& panel, int id)
{
    auto* choice = dynamic_cast<wxChoice*>(panel.FindWindow(id));
    return choice != nullptr ? choice->GetSelection() : -2;
}
} // namespace

// Checks first that the panel shows the layer's settings, then that each control writes its own
// setting back, and last that a choice changes the triangulation's data.
TEST(HxToolPanelsGui, TINPanelWritesTheDisplaySettingsAndTheChoice)
{
    PanelsWindow screen;
    auto* layer = new TestTINLayer;
    layer->SetSetting("showastriangle", "false");
    layer->SetSetting("drawtriangleborders", "true");
    layer->SetSetting("trianglemasterfield", "slope");
    // Differs from the field "slope" in its capital letter alone, so nothing may be selected. The
    // network panel is more lenient with its abbreviation.
    layer->SetSetting("vectorlengthfield", "Slope");
    screen.window->AddLayer(layer, true);
    layer->Release();
    auto* tin = dynamic_cast<HxToolsTINLayerDlg*>(screen.Tools().GetSectionPanel(3));
    ASSERT_NE(nullptr, tin);
    tin->UpdateState();
    EXPECT_TRUE(
        dynamic_cast<wxRadioButton*>(tin->FindWindow(HxToolsTINLayerDlg::IDC_NOT_AS_TRIANGLES))->GetValue());
    EXPECT_TRUE(Checked(*tin, HxToolsTINLayerDlg::IDC_BORDERS));
    EXPECT_EQ((std::vector<std::string>{"2020", "2050"}), Entries(*tin, HxToolsTINLayerDlg::IDC_CHOICE));
    EXPECT_EQ(1, Selection(*tin, HxToolsTINLayerDlg::IDC_CHOICE));
    EXPECT_EQ((std::vector<std::string>{"height", "slope", "aspect"}),
              Entries(*tin, HxToolsTINLayerDlg::IDC_VECTOR_ANGLE));
    EXPECT_EQ(1, Selection(*tin, HxToolsTINLayerDlg::IDC_TRIANGLE_FIELD));
    EXPECT_EQ(-1, Selection(*tin, HxToolsTINLayerDlg::IDC_VECTOR_LENGTH)) << "exact match only";

    screen.Click(*tin, HxToolsTINLayerDlg::IDC_AS_TRIANGLES);
    EXPECT_EQ("true", layer->GetSetting("showastriangle"));
    // The click sent next does not flip the box, so its new state is set beforehand; the panel
    // then writes the state it finds.
    Check(*tin, HxToolsTINLayerDlg::IDC_BORDERS, false);
    screen.Click(*tin, HxToolsTINLayerDlg::IDC_BORDERS);
    EXPECT_EQ("false", layer->GetSetting("drawtriangleborders"));

    std::vector<std::string> signals;
    layer->SignalTriangleMasterFieldChosen().connect([&signals](HxTINLayer*, std::string f)
                                                     { signals.push_back("t " + f); });
    layer->SignalVectorColorFieldChosen().connect([&signals](HxTINLayer*, std::string f)
                                                  { signals.push_back("c " + f); });
    // Pairs each list with the setting it must write, so one loop covers the four.
    const struct
    {
        int id;
        const char* key;
    } fields[] = {{HxToolsTINLayerDlg::IDC_TRIANGLE_FIELD, "trianglemasterfield"},
                  {HxToolsTINLayerDlg::IDC_VECTOR_COLOUR, "vectorcolorfield"},
                  {HxToolsTINLayerDlg::IDC_VECTOR_ANGLE, "vectoranglefield"},
                  {HxToolsTINLayerDlg::IDC_VECTOR_LENGTH, "vectorlengthfield"}};
    for (const auto& field : fields)
    {
        // Index 2 is "aspect", which differs from all values set before, so the check cannot pass
        // on an old value.
        Choose(*tin, field.id, 2);
        EXPECT_EQ("aspect", layer->GetSetting(field.key)) << field.key;
    }
    // The order follows the table. The angle and length lists add nothing here, as the test
    // listens to the triangle and colour signals.
    EXPECT_EQ((std::vector<std::string>{"t aspect", "c aspect"}), signals);

    int changes = 0;
    // Connected after the field choices, so the count covers the change of choice alone.
    layer->SignalLayerChanged().connect([&changes](HxLayer*) { ++changes; });
    // Index 0 is "2020". This goes to the triangulation rather than to a setting, and the layer
    // must announce it once.
    Choose(*tin, HxToolsTINLayerDlg::IDC_CHOICE, 0);
    EXPECT_EQ("2020", layer->data.current);
    EXPECT_EQ(1, changes);

    // The display switches reach a layer of another kind too.
    auto* other = new HxTestLayer();
    screen.window->AddLayer(other, false);
    other->Release();
    screen.Click(*tin, HxToolsTINLayerDlg::IDC_NOT_AS_TRIANGLES);
    // Unlike the grid panel, which ignores a foreign layer, this switch writes its setting to
    // whichever layer is active.
    EXPECT_EQ("false", other->GetSetting("showastriangle"));
}

// Follows a press in the map list through to the active layer and the enabled pages of the tool
// bar, then drags the same row to change the layer order.
TEST(HxToolPanelsGui, AClickInTheMapListActivatesTheNetworkAndOffersItsTools)
{
    PanelsWindow screen;
    std::vector<double> values(100, 0);
    auto map = RasterTest::MakeMap<int>(RasterTest::EInMemory, 10, 10, values);
    HxRasterMapLayer* raster = RasterLayer(map, "true");
    // One legend entry is enough for the legend bar to have something to show for the raster
    // layer.
    raster->GetLegend().CreateLegend({"only"}, {0x000000FFu});
    raster->GetLegend().HasChanged();
    raster->SetMapListItemDrawer(new HxMapListItemDrawerNameOnly(raster));
    HxNetwork2 network;
    NetworkTest::LayerFixture fixture(network);
    fixture.layer->SetSetting("mapname", "roads");
    fixture.layer->SetMapListItemDrawer(new HxMapListItemDrawerNameOnly(fixture.layer.get()));
    // Added first, so the network is in the first row of the map list and the raster map in the
    // second.
    screen.window->AddLayer(fixture.layer.get(), false);
    screen.window->AddLayer(raster, true);
    raster->Release();
    Settle();
    // The raster layer has to be active before the click, or the change to the network would not
    // be visible.
    ASSERT_EQ(raster, screen.window->GetActiveLayer());
    HxLegendBar& legend = *screen.window->GetLegendBar();
    ASSERT_EQ(1u, legend.GetShownLegends().size());
    EXPECT_EQ(&raster->GetLegend(), legend.GetShownLegends()[0].legend);

    HxMapListBox& list = *screen.window->GetMapListBar()->GetListBox();
    const int h = list.GetItemHeight();
    // Half a row height is the middle of the first row. Press and release at the same point make a
    // click and not a drag.
    list.OnPress(HxMouseLeftButton, 40, h / 2);
    list.OnRelease(0, 40, h / 2);
    EXPECT_EQ(fixture.layer.get(), screen.window->GetActiveLayer());
    const auto& model = screen.Tools().GetRollupCtrl().GetModel();
    // The page is looked up through its section, so the test does not depend on the order of the
    // pages in the roll-up control.
    const int networkPage = screen.Tools().GetSections().GetSection(2).pageIndex;
    const int gridPage = screen.Tools().GetSections().GetSection(1).pageIndex;
    ASSERT_NE(nullptr, model.GetPage(networkPage));
    EXPECT_TRUE(model.GetPage(networkPage)->enabled);
    EXPECT_FALSE(model.GetPage(gridPage)->enabled);

    // Dragging the network below the raster map reorders and redraws the view.
    int redraws = 0;
    // Set after the click, so that a redraw caused by the change of active layer is not counted
    // with the drag.
    screen.window->GetView()->GetPresenter().SetOverviewRedraw([&redraws] { ++redraws; });
    list.OnPress(HxMouseLeftButton, 40, h / 2);
    // The lower part of the second row: with a row height of 20 this is 20 + 15 = 35, past that
    // row's middle at 30, so the drop lands below the raster map.
    list.OnMove(40, h + h * 3 / 4);
    list.OnRelease(0, 40, h + h * 3 / 4);
    // Layer 0 is the first row; the raster map has moved up into the network's place.
    EXPECT_EQ(raster, screen.window->GetLayerCollection().GetLayer(0));
    EXPECT_EQ(1, redraws);
}

} // namespace HxToolPanelsGuiTests
