// The main frame's chrome without a display: which tool-bar controls show and where they go, the
// status bar's panes and gauge, and the map menu built from a model's nested blocks.

#include "HxHostBitmaps.h"
#include "HxMainStatusBarPanes.h"
#include "HxMainToolbarLayout.h"
#include "HxMapMenu.h"

#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveSDK/HxCompositeModelBlock.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxNetworkMapElement.h"
#include "LandweaveSDK/HxRasterMapElement.h"
#include "SdkTestTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HxMainChromeTests
{

namespace
{
using Layout = HxMainToolbarLayout;
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxRasterMap;

// Keeps the layout's own control order, so comparing the result with a list checks the order as
// well as the set of visible controls.
std::vector<int> VisibleIds(const Layout& layout)
{
    std::vector<int> ids;
    for (const Layout::Control& control : layout.GetControls())
        if (control.visible)
            ids.push_back(control.id);
    return ids;
}
} // namespace

TEST(HxMainToolbarLayout, ShowsTheControlsOfTheProjectAndTheModeAfterSaveWithEqualGaps)
{
    struct Case
    {
        // The name only labels failures through SCOPED_TRACE; projectOpen and mode are the two
        // inputs given to UpdateButtons.
        const char* name;
        bool projectOpen;
        int mode;
        std::vector<int> visible; // in template order
        std::vector<int> packed;  // the controls after save, in order
    };
    // Without a project the mode makes no difference: both such rows show just Open and Save, and
    // their packed list is empty. With a project, the two modes differ in a single control, Run
    // for mode 0 and RunStatic for mode 1, which takes the same place in the row.
    const Case cases[] = {
        {"no project", false, 0, {Layout::Open, Layout::Save}, {}},
        {"no project, mode 1", false, 1, {Layout::Open, Layout::Save}, {}},
        {"mode 0",
         true,
         0,
         {Layout::Open, Layout::Save, Layout::Step, Layout::Run, Layout::Stop, Layout::Reset, Layout::Clock},
         {Layout::Step, Layout::Run, Layout::Stop, Layout::Reset, Layout::Clock}},
        {"mode 1",
         true,
         1,
         {Layout::Open, Layout::Save, Layout::Step, Layout::RunStatic, Layout::Stop, Layout::Reset,
          Layout::Clock},
         {Layout::Step, Layout::RunStatic, Layout::Stop, Layout::Reset, Layout::Clock}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Layout layout;
        // Pixels at twice the dialog units, as a converted bar would have them.
        layout.Convert(
            [](const HxPixelRect& rect) {
                return HxPixelRect{rect.left * 2, rect.top * 2, rect.right * 2, rect.bottom * 2};
            });
        // Copied after Convert but before the buttons are updated, so the later comparisons of
        // position and size are pixel against pixel.
        const Layout before = layout;
        layout.UpdateButtons(c.projectOpen, c.mode);
        layout.LayoutButtons();
        EXPECT_EQ(VisibleIds(layout), c.visible);

        // The left margin of Open serves as the expected gap between neighbours. It must be above
        // zero, or controls that touch would pass as evenly spaced.
        const int gap = layout.Find(Layout::Open)->rect.left;
        ASSERT_GT(gap, 0);
        // x holds the right edge of the last control placed. With a gap of 10 and Save ending at
        // 60, the first packed control must start at 70; if it is 20 wide it ends at 90 and the
        // next must start at 100. Hidden controls are not in the packed list, so they may not
        // leave a hole.
        int x = layout.Find(Layout::Save)->rect.right;
        for (int id : c.packed)
        {
            const Layout::Control& control = *layout.Find(id);
            const Layout::Control& original = *before.Find(id);
            EXPECT_EQ(control.rect.left, x + gap) << id;
            // Packing may change only the horizontal position; width, top and height must match
            // the copy taken before.
            EXPECT_EQ(control.rect.Width(), original.rect.Width()) << id;
            EXPECT_EQ(control.rect.top, original.rect.top) << id;
            EXPECT_EQ(control.rect.Height(), original.rect.Height()) << id;
            x = control.rect.right;
        }
        // Open and save never move.
        for (int id : {Layout::Open, Layout::Save})
            EXPECT_EQ(layout.Find(id)->rect, before.Find(id)->rect);
    }
}

TEST(HxMainToolbarLayout, ClosingAfterAnOpenProjectHidesTheSimulationControlsAgain)
{
    Layout layout;
    // The controls have to be shown first, so that the second update proves they are hidden again
    // and not just hidden from the start. The mode stays 1 to leave the closed project as the sole
    // change.
    layout.UpdateButtons(true, 1);
    layout.LayoutButtons();
    layout.UpdateButtons(false, 1);
    layout.LayoutButtons();
    // The parentheses around the vector keep the preprocessor from splitting the macro argument at
    // the comma inside the braces.
    EXPECT_EQ(VisibleIds(layout), (std::vector<int>{Layout::Open, Layout::Save}));
    // The bar keeps its size in dialog units and every control stays inside it.
    const Layout fresh;
    for (const Layout::Control& control : fresh.GetControls())
    {
        EXPECT_LE(control.rect.right, Layout::WidthDialogUnits) << control.id;
        if (control.id != Layout::ScenarioList) // a drop-down list's height includes its list
        {
            EXPECT_LE(control.rect.bottom, Layout::HeightDialogUnits) << control.id;
        }
    }
}

TEST(HxHostBitmaps, TheToolBarsSixImagesAreSixteenPixelsWithAlpha)
{
    for (unsigned id = 213; id <= 218; ++id)
    {
        const HxImageResource* image = HxHostBitmap(id);
        // A fatal check, because the lines below dereference the pointer.
        ASSERT_NE(image, nullptr) << id;
        EXPECT_EQ(image->width, 16u);
        EXPECT_EQ(image->height, 16u);
        int opaque = 0;
        // 256 is 16 by 16 pixels. The top byte of a pixel is its alpha, so the loop counts the
        // fully opaque ones; the bounds below then demand both a visible picture and some
        // background that is not fully opaque.
        for (unsigned i = 0; i < 256; ++i)
            opaque += (image->pixels[i] >> 24) == 255 ? 1 : 0;
        EXPECT_GT(opaque, 20) << id;
        EXPECT_LT(opaque, 256) << id << " has a transparent background";
    }
    // The ids directly below and above the range 213 to 218 must give null, not a neighbouring
    // image.
    EXPECT_EQ(HxHostBitmap(212), nullptr);
    EXPECT_EQ(HxHostBitmap(219), nullptr);
}

TEST(HxMainStatusBarPanes, SixPanesWithTheProgressPaneAnsweringADoubleClick)
{
    const std::vector<HxMainStatusBarPanes::Pane>& panes = HxMainStatusBarPanes::Panes();
    // Fatal on a mismatch, since the loop and the checks below index both the panes and the six
    // expected indicators.
    ASSERT_EQ(panes.size(), 6u);
    const unsigned indicators[] = {0, 101, 102, 59137, 59138, 59139};
    for (std::size_t i = 0; i < panes.size(); ++i)
        EXPECT_EQ(panes[i].indicator, indicators[i]);
    EXPECT_EQ(panes[0].width, -1);
    EXPECT_EQ(panes[1].width, 300);
    EXPECT_EQ(panes[2].width, 100);
    EXPECT_STREQ(HxMainStatusBarPanes::ProgressPaneTip, "Double click for more information");

    // Starts at -1 to cover an index that belongs to no pane, which must give 0. Pane 2 alone
    // answers, with 102, the same number as its indicator.
    for (int pane = -1; pane < 6; ++pane)
        EXPECT_EQ(HxMainStatusBarPanes::DoubleClickCommand(pane), pane == 2 ? 102 : 0) << pane;

    EXPECT_EQ(HxMainStatusBarPanes::IndicatorText(panes[3], true), "CAP");
    EXPECT_EQ(HxMainStatusBarPanes::IndicatorText(panes[4], true), "NUM");
    EXPECT_EQ(HxMainStatusBarPanes::IndicatorText(panes[5], true), "SCRL");
    EXPECT_EQ(HxMainStatusBarPanes::IndicatorText(panes[3], false), "");
    // Pane 0 gives an empty text even when the state is on, unlike the three key panes above.
    EXPECT_EQ(HxMainStatusBarPanes::IndicatorText(panes[0], true), "");
}

TEST(HxMainStatusBarPanes, TheGaugeStaysInsideItsRange)
{
    struct Case
    {
        // step and count go into GaugeFor; range, value and text are what must come out.
        int step;
        int count;
        int range;
        int value;
        const char* text;
    };
    // The value is held between 0 and the range: 12 of 10 gives 10, and -1 gives 0. A count of
    // zero or less gives range 1 and value 0, so the percentage never divides by zero. Percentages
    // are cut, not rounded: 4 of 9 is 44.4 and shows 44%, and 999999 of 1000000 shows 99%, so 100%
    // appears only when the value reaches the range.
    const Case cases[] = {{3, 10, 10, 3, "30%"}, {10, 10, 10, 10, "100%"},
                          {0, 10, 10, 0, "0%"},  {12, 10, 10, 10, "100%"},
                          {-1, 10, 10, 0, "0%"}, {0, 0, 1, 0, "0%"},
                          {5, 0, 1, 0, "0%"},    {2, -3, 1, 0, "0%"},
                          {4, 9, 9, 4, "44%"},   {999999, 1000000, 1000000, 999999, "99%"}};
    for (const Case& c : cases)
    {
        const HxMainStatusBarPanes::Gauge gauge = HxMainStatusBarPanes::GaugeFor(c.step, c.count);
        EXPECT_EQ(gauge.range, c.range) << c.step << " of " << c.count;
        EXPECT_EQ(gauge.value, c.value) << c.step << " of " << c.count;
        // The text is made from the gauge alone, so it shows the limited value and not the raw
        // step.
        EXPECT_EQ(HxMainStatusBarPanes::GaugeText(gauge), c.text) << c.step << " of " << c.count;
    }
}

namespace
{
/// A model: the root holds block "land_use" with two maps, and composite "region_model" with
/// composite "sub_region" (block "soil" with one map) and two composites both named "twin", each
/// with a block of one map; then a block "network_block" with a network.
class MapMenuTest : public ::testing::Test
{
protected:
    MapMenuTest()
    {
        // The three maps cover the states that decide whether a menu item is enabled: loaded has
        // cells, named has only a file name, and empty has neither.
        loaded = std::make_unique<HxRasterMap<short>>(2, 2, HxExtentInfo(), short(1), EInMemory);
        named.SetFileName(LandweaveLib::File::HxFileName("soil.asc"));

        auto* landUse = new SdkTest::Block("land_use");
        // The order in which blocks and maps are added here fixes the command ids the tests
        // expect, from 6000 for "Land use" to 6005 for "Roads". Inserting a map in the middle
        // shifts the ids after it.
        controller.AddModelBlock(*landUse);
        Maps(*landUse, {{&*loaded, "Land use"}, {&empty, "Suitability"}});

        auto* region = new HxCompositeModelBlock("region_model");
        controller.AddModelBlock(*region);
        auto* subRegion = new HxCompositeModelBlock("sub_region");
        region->AddModelBlock(*subRegion);
        auto* soil = new SdkTest::Block("soil");
        subRegion->AddModelBlock(*soil);
        Maps(*soil, {{&named, "Soil"}});
        // Both composites get the same name but hold different blocks, so a menu that merges them
        // must still show "first" and "second".
        for (const char* name : {"first", "second"})
        {
            auto* twin = new HxCompositeModelBlock("twin");
            region->AddModelBlock(*twin);
            auto* block = new SdkTest::Block(name);
            twin->AddModelBlock(*block);
            Maps(*block, {{&empty, std::string("Map of ") + name}});
        }

        auto* network = new SdkTest::Block("network_block");
        controller.AddModelBlock(*network);
        network->SetMaps({new HxNetworkMapElement(*loaded, HxMapElement::MapID("roads"), "Roads", {}, {},
                                                  false, false, true, true, "")});

        // The fixed items are in the popup before a test creates its HxMapMenu, so the tests can
        // see that rebuilding leaves them alone.
        popup.Append(1, "&Tool bar");
        popup.Append(2, "&Status bar");
    }

    // Wraps the maps in new elements and hands them to the block in one SetMaps call. The name
    // serves as both the map id and the displayed name.
    void Maps(SdkTest::Block& block, const std::vector<std::pair<const HxMap*, std::string>>& maps)
    {
        std::vector<HxMapElement*> elements;
        for (const auto& [map, name] : maps)
            elements.push_back(
                new HxRasterMapElement(*map, HxMapElement::MapID(name), name, "", false, false, ""));
        block.SetMaps(elements);
    }

    /// The popup as lines: "text=id" for items ("!" when disabled), "text>" and indented items for
    /// submenus.
    static void Describe(const HxMenuModel& menu, const std::string& indent, std::vector<std::string>& lines)
    {
        for (std::size_t i = 0; i < menu.GetItemCount(); ++i)
        {
            const HxMenuModel::Item& item = menu.GetItem(i);
            if (item.submenu)
            {
                // The heading goes in before the recursion, so a submenu's line stands above its
                // items, which are indented two spaces further.
                lines.push_back(indent + item.text + ">");
                Describe(*item.submenu, indent + "  ", lines);
            }
            else
                lines.push_back(indent + item.text + "=" + std::to_string(item.id) +
                                (item.enabled ? "" : "!"));
        }
    }

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        Describe(popup, "", lines);
        return lines;
    }

    HxModelController controller;
    std::unique_ptr<HxRasterMap<short>> loaded;
    // Used for "Suitability" and for the maps of both twins, so those items share one state.
    HxRasterMap<short> empty{EInMemory};
    HxRasterMap<short> named{EInMemory};
    HxMenuModel popup;
};
} // namespace

TEST_F(MapMenuTest, NestedBlocksGiveNestedSubmenusAndEqualNamesShareOne)
{
    HxMapMenu menu(popup);
    menu.Rebuild(&controller);
    // Ids run on across the blocks in the order they are visited, and submenus take none.
    // Underscores in block names become spaces, and both "twin" composites end up under a single
    // submenu.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "&Tool bar=1", "&Status bar=2", "land use>", "  Land use=6000",
                           "  Suitability=6001", "region model>", "  sub region>", "    soil>",
                           "      Soil=6002", "  twin>", "    first>", "      Map of first=6003",
                           "    second>", "      Map of second=6004", "network block>", "  Roads=6005"}));

    // Building again replaces the maps and keeps the fixed items.
    menu.Rebuild(&controller);
    // The 16 lines are 2 fixed items, 8 submenu headings and 6 maps. Had the first build's maps
    // stayed, there would be more.
    EXPECT_EQ(Lines().size(), 16u);
}

TEST_F(MapMenuTest, WithoutAProjectOnlyTheFixedItemsAndADisabledNoMapsItemShow)
{
    HxMapMenu menu(popup);
    // Fills the menu first, so the rebuild with a null controller has maps to remove.
    menu.Rebuild(&controller);
    menu.Rebuild(nullptr);
    // The placeholder uses the first map id, 6000, which is why IsEnabled must refuse that id when
    // there is no map behind it.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"&Tool bar=1", "&Status bar=2", "No maps available=6000!"}));
    EXPECT_FALSE(menu.IsEnabled(6000, nullptr));

    // A model without maps says the same.
    HxModelController bare;
    menu.Rebuild(&bare);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"&Tool bar=1", "&Status bar=2", "No maps available=6000!"}));
    EXPECT_FALSE(menu.IsEnabled(6000, &bare));
}

TEST_F(MapMenuTest, AMapIsEnabledWhenItHoldsDataOrNamesAFile)
{
    HxMapMenu menu(popup);
    menu.Rebuild(&controller);
    // 6001, 6003 and 6004 stand for the empty map, 6002 for the one with just a file name, and
    // 6005 for the network built over the loaded map. 6006 and 5999 lie just outside the ids in
    // use and must be disabled.
    const std::pair<int, bool> cases[] = {{6000, true},  {6001, false}, {6002, true},  {6003, false},
                                          {6004, false}, {6005, true},  {6006, false}, {5999, false}};
    for (const auto& [id, enabled] : cases)
        EXPECT_EQ(menu.IsEnabled(id, &controller), enabled) << id;
}

TEST(HxMapMenuCommands, EveryMapCommandPromptsShowThisMap)
{
    // The prompt depends on the id range alone: no menu or model exists here, yet any id tried
    // from 6000 to 6999 gives the text, while 5999 and 7000 do not.
    for (int id : {6000, 6001, 6500, 6999})
        EXPECT_EQ(HxMapMenuCommands::GetMessageString(id), "Show this map") << id;
    for (int id : {5999, 7000, 130})
        EXPECT_EQ(HxMapMenuCommands::GetMessageString(id), "") << id;
}

TEST(HxCreateMapMenuVisitor, StopsAtTheLastMapCommand)
{
    HxRasterMap<short> map(EInMemory);
    SdkTest::Block block("many");
    HxModelController root;
    block.SetParent(&root);
    std::vector<HxMapElement*> elements;
    // 1002 maps are two more than the 1000 ids from 6000 to 6999, so the last two must be left
    // out.
    for (int i = 0; i < 1002; ++i)
        elements.push_back(new HxRasterMapElement(map, HxMapElement::MapID("m" + std::to_string(i)),
                                                  "m" + std::to_string(i), "", false, false, ""));
    block.SetMaps(elements);
    HxMenuModel popup;
    HxCreateMapMenuVisitor create(popup);
    block.TraverseMaps(create);
    EXPECT_EQ(create.GetAdded(), 1000);
    // Fatal, because the next lines read item 0 and its submenu.
    ASSERT_EQ(popup.GetItemCount(), 1u);
    EXPECT_EQ(popup.GetItem(0).submenu->GetItemCount(), 1000u);
    // Index 999 is the thousandth item, and 6000 + 999 gives the last id, 6999.
    EXPECT_EQ(popup.GetItem(0).submenu->GetItem(999).id, 6999);
    // root is declared after block and so is destroyed first; clearing the parent keeps block from
    // pointing at a controller that is gone.
    block.SetParent(nullptr);
}

} // namespace HxMainChromeTests
