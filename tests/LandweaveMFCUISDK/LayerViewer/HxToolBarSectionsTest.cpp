/*
 * Checks the section logic of the tool bar without any window, using a roll-up model and fake
 * panels. The first tests cover the model alone: page indices, enabling, expanding and the
 * disposal of panels. The others use a fixture in which the sections ask a factory for a panel and
 * put it into the model as a page. The panels write their updates and their destruction to a
 * shared log, so tests can check order and lifetime. A section keeps its number, but its page
 * index changes whenever an earlier page is removed.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxToolBarSections.h"

#include "LandweaveLib/HxResourceManager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace HxToolBarSectionsTests
{
using namespace LandweaveMFCUISDK::LayerViewer;
using Sections = HxToolBarSections;

namespace
{

// Does nothing once a module is loaded, so each test may call it whatever the order in which the
// tests run.
void LoadLanguageResources()
{
    HxResourceManager& resources = HxResourceManagerSingleton::Instance();
    if (resources.GetModule() != nullptr)
        return;
    resources.SetBaseName("veviv");
    ASSERT_TRUE(resources.SetLanguage("EN"));
}

// Section numbers in the order of the events. Panels keep a reference to it, so it must outlive
// them.
struct PanelLog
{
    std::vector<int> updated;
    std::vector<int> destroyed;
};

class FakePanel : public HxToolPanel
{
public:
    FakePanel(int section, PanelLog& log) : m_Section(section), m_Log(log) {}
    // Logging in the destructor makes visible which panels were deleted, and when.
    ~FakePanel() override { m_Log.destroyed.push_back(m_Section); }
    void UpdateState() override { m_Log.updated.push_back(m_Section); }

private:
    int m_Section;
    PanelLog& m_Log;
};

/// A tool bar's sections over a headless roll-up model, with panels that can be made to fail.
struct ToolBarFixture : ::testing::Test
{
    // The factory notes the requested template before it decides on failure, so refused attempts
    // are recorded too. It reads the other members through this, and they are all constructed
    // before sections.
    ToolBarFixture()
        : sections(rollup,
                   [this](int section, std::uint32_t dialogTemplate) -> HxToolPanel*
                   {
                       templates.push_back(dialogTemplate);
                       if (failing.count(section) != 0)
                           return nullptr;
                       // The panel is handed over as a plain pointer; the roll-up model deletes it
                       // when its page goes.
                       return new FakePanel(section, log);
                   })
    {
    }

    void SetUp() override
    {
        LoadLanguageResources();
        // Creation waits until the resources are loaded, because the sections take their captions
        // from them.
        sections.Create();
    }

    /// The page index of every section, in section order.
    std::vector<int> PageIndices() const
    {
        // A section without a page gives -1.
        std::vector<int> indices;
        for (int s = 0; s < Sections::SectionCount; ++s)
            indices.push_back(sections.GetSection(s).pageIndex);
        return indices;
    }
    // For a section without a page this records a failure and returns an empty page, so that the
    // test can go on without following a null pointer.
    const HxRollupModel::Page& PageOf(int section) const
    {
        const HxRollupModel::Page* page = rollup.GetPage(sections.GetSection(section).pageIndex);
        EXPECT_NE(nullptr, page) << "section " << section;
        static const HxRollupModel::Page none;
        return page != nullptr ? *page : none;
    }
    /// What the layer window does right after creating its bars.
    void HideSectionsOfANewWindow()
    {
        // The order print, files, animation shows up in the destruction log as 7, 6, 8.
        sections.Hide(Sections::PrintSection);
        sections.Hide(Sections::FileExplorerSection);
        sections.Hide(Sections::AnimationSection);
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // log is still there when the model deletes its panels.
    PanelLog log;
    std::set<int> failing;
    std::vector<std::uint32_t> templates;
    HxRollupModel rollup;
    HxToolBarSections sections;
};

using Indices = std::vector<int>;

} // namespace

TEST(HxRollupModel, PagesAreAppendedEnabledAndCollapsedAndOnlyEnabledPagesExpand)
{
    PanelLog log;
    HxRollupModel rollup;
    // InsertPage returns the index of the new page and takes over the panel.
    EXPECT_EQ(0, rollup.InsertPage("A", new FakePanel(0, log)));
    EXPECT_EQ(1, rollup.InsertPage("B", new FakePanel(1, log)));
    ASSERT_NE(nullptr, rollup.GetPage(1));
    EXPECT_EQ("B", rollup.GetPage(1)->caption);
    EXPECT_TRUE(rollup.GetPage(1)->enabled);
    EXPECT_FALSE(rollup.GetPage(1)->expanded);

    rollup.ExpandPage(0, true);
    EXPECT_TRUE(rollup.GetPage(0)->expanded);
    // Disabling an open page closes it for good: enabling it again does not restore the expanded
    // state.
    rollup.EnablePage(0, false);
    EXPECT_FALSE(rollup.GetPage(0)->expanded) << "disabling collapses";
    rollup.ExpandPage(0, true);
    EXPECT_FALSE(rollup.GetPage(0)->expanded) << "a disabled page does not expand";
    rollup.EnablePage(0, true);
    EXPECT_FALSE(rollup.GetPage(0)->expanded) << "enabling brings it back collapsed";

    rollup.ExpandPage(1, true);
    rollup.EnablePage(1, true);
    EXPECT_TRUE(rollup.GetPage(1)->expanded) << "no change of the enabled state, no collapse";

    // Indices outside the pages change nothing.
    for (int outside : {-1, 2, 100})
    {
        // With two pages the valid indices are 0 and 1, so 2 is the first one past the end.
        rollup.ExpandPage(outside, true);
        rollup.EnablePage(outside, false);
        rollup.RemovePage(outside);
        EXPECT_EQ(nullptr, rollup.GetPage(outside));
    }
    EXPECT_EQ(2, rollup.GetPageCount());

    // Page B moves from index 1 to 0, so an index kept from before a removal may name another page
    // or none.
    rollup.RemovePage(0);
    EXPECT_EQ((Indices{0}), log.destroyed) << "the removed page's panel goes with it";
    EXPECT_EQ("B", rollup.GetPage(0)->caption);
}

TEST(HxRollupModel, TheModelDisposesOfItsRemainingPanelsThroughItsDisposer)
{
    PanelLog log;
    std::vector<int> disposed;
    {
        // The disposer takes the place of the model's own deletion, so it has to delete the panel
        // itself. The inner scope ends the model while both logs are still alive.
        HxRollupModel rollup(
            [&disposed](HxToolPanel* panel)
            {
                disposed.push_back(static_cast<int>(disposed.size()));
                delete panel;
            });
        rollup.InsertPage("A", new FakePanel(0, log));
        rollup.InsertPage("B", new FakePanel(1, log));
    }
    // Exactly two entries also show that no panel is deleted twice.
    EXPECT_EQ((Indices{1, 0}), log.destroyed) << "last first";
    EXPECT_EQ(2u, disposed.size());
}

TEST_F(ToolBarFixture, AfterCreationNinePagesExistCollapsedAndEnabledWithTheirCaptions)
{
    // An ASSERT, because the loop below takes a page for each of the nine sections.
    ASSERT_EQ(9, rollup.GetPageCount());
    const char* captions[] = {"Zoom",     "Grid",  "Network", "Triangles", "Polygons",
                              "Commands", "Files", "Print",   "Animation"};
    for (int s = 0; s < Sections::SectionCount; ++s)
    {
        SCOPED_TRACE(s);
        EXPECT_EQ(s, sections.GetSection(s).pageIndex);
        EXPECT_EQ(captions[s], sections.GetSection(s).caption);
        EXPECT_EQ(captions[s], PageOf(s).caption);
        EXPECT_TRUE(PageOf(s).enabled);
        EXPECT_FALSE(PageOf(s).expanded);
    }
    // One request for each section, in section order; section 5, the commands, asks for 221.
    EXPECT_EQ((std::vector<std::uint32_t>{214, 215, 217, 246, 247, 221, 232, 244, 103}), templates);
}

TEST_F(ToolBarFixture, ANewWindowHidesPrintFilesAndAnimationAndTheRestNumberFromZero)
{
    HideSectionsOfANewWindow();
    EXPECT_EQ((Indices{0, 1, 2, 3, 4, 5, -1, -1, -1}), PageIndices());
    EXPECT_EQ(6, rollup.GetPageCount());
    EXPECT_EQ((Indices{7, 6, 8}), log.destroyed);
    // Only the last three sections went, so sections 0 to 5 still sit at the pages of their own
    // number.
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(sections.GetSection(s).panel, rollup.GetPage(s)->panel) << s;
}

TEST_F(ToolBarFixture, HidingASectionMovesTheLaterPagesUpAndShowingItAgainAppendsItsPage)
{
    // Removing page 2 moves sections 3 to 8 from pages 3 to 8 to pages 2 to 7. The next call meets
    // a section that is already shown and adds no page.
    sections.Hide(Sections::NetworkLayerSection);
    sections.ShowCollapsed(Sections::CommandsSection);
    EXPECT_EQ((Indices{0, 1, -1, 2, 3, 4, 5, 6, 7}), PageIndices());
    EXPECT_EQ(8, rollup.GetPageCount());

    sections.ShowCollapsed(Sections::NetworkLayerSection);
    // Eight pages were left, so the network section returns at index 8 and no other index changes.
    // From here page order and section order differ.
    EXPECT_EQ((Indices{0, 1, 8, 2, 3, 4, 5, 6, 7}), PageIndices());
    EXPECT_EQ("Network", PageOf(Sections::NetworkLayerSection).caption);
    EXPECT_FALSE(PageOf(Sections::NetworkLayerSection).expanded);
    // Each section must still point at the panel on its own page after the shifts.
    for (int s = 0; s < Sections::SectionCount; ++s)
        EXPECT_EQ(sections.GetSection(s).panel, PageOf(s).panel) << s;
}

TEST_F(ToolBarFixture, TheStateFunctionsShowExpandedCollapsedOrDisabled)
{
    sections.ShowExpanded(Sections::ZoomSection);
    EXPECT_TRUE(PageOf(Sections::ZoomSection).expanded);
    sections.ShowCollapsed(Sections::ZoomSection);
    EXPECT_FALSE(PageOf(Sections::ZoomSection).expanded);

    sections.ShowCollapsedDisabled(Sections::CommandsSection);
    EXPECT_FALSE(PageOf(Sections::CommandsSection).enabled);
    // Asking for the expanded state does not enable a disabled page.
    sections.ShowExpanded(Sections::CommandsSection);
    EXPECT_FALSE(PageOf(Sections::CommandsSection).expanded) << "a disabled page stays collapsed";

    sections.Hide(Sections::PrintSection);
    // Hiding removed the page together with its state, so this show makes a new one. Animation
    // moved from 8 to 7 meanwhile, which leaves index 8 for it.
    sections.ShowExpanded(Sections::PrintSection);
    EXPECT_EQ(8, sections.GetSection(Sections::PrintSection).pageIndex);
    EXPECT_TRUE(PageOf(Sections::PrintSection).expanded) << "a recreated page is enabled";
    EXPECT_EQ(9, rollup.GetPageCount()) << "showing a shown section adds no page";

    // Sections run from 0 to 8 and states from 0 to 3, so 9, 4 and -1 each lie just outside.
    EXPECT_THROW(sections.SetSectionState(9, 0), std::out_of_range);
    EXPECT_THROW(sections.SetSectionState(0, 4), std::out_of_range);
    EXPECT_THROW(sections.SetSectionState(-1, 1), std::out_of_range);
}

TEST_F(ToolBarFixture, ExpandToolsForLayerTypeEnablesTheMatchingLayerSectionOnly)
{
    struct Case
    {
        const char* typeName;
        int enabledSection; // -1: none of the four
    };
    // Raster map and grid layers share one section. The name must match exactly, including case,
    // so hxgridlayer selects none.
    const Case cases[] = {
        {"HxRasterMapLayer", Sections::GridLayerSection},
        {"HxGridLayer", Sections::GridLayerSection},
        {"HxNetworkLayer", Sections::NetworkLayerSection},
        {"HxTINLayer", Sections::TINLayerSection},
        {"HxPolygonLayer", Sections::PolygonLayerSection},
        {"hxgridlayer", -1},
        {"HxLayer", -1},
        {"", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typeName);
        // The cases run on the same sections one after another, so each also checks that the
        // target of the case before is disabled again and that a disabled target is enabled.
        sections.ExpandToolsForLayerType(c.typeName);
        // Relies on the four layer sections having consecutive numbers, 1 to 4.
        for (int s = Sections::GridLayerSection; s <= Sections::PolygonLayerSection; ++s)
            EXPECT_EQ(s == c.enabledSection, PageOf(s).enabled) << "section " << s;
        EXPECT_TRUE(PageOf(Sections::ZoomSection).enabled) << "only the layer sections change";
        EXPECT_TRUE(PageOf(Sections::CommandsSection).enabled);
    }
}

TEST_F(ToolBarFixture, APolygonLayerCollapsesTheExpandedGridPanelAndEnablesItsOwnWithoutExpanding)
{
    sections.ShowExpanded(Sections::GridLayerSection);
    sections.ShowExpanded(Sections::ZoomSection);
    // The grid section is open and not the target, so it is both closed and disabled.
    sections.ExpandToolsForLayerType("HxPolygonLayer");
    EXPECT_FALSE(PageOf(Sections::GridLayerSection).enabled);
    EXPECT_FALSE(PageOf(Sections::GridLayerSection).expanded);
    EXPECT_TRUE(PageOf(Sections::PolygonLayerSection).enabled);
    EXPECT_FALSE(PageOf(Sections::PolygonLayerSection).expanded);
    EXPECT_TRUE(PageOf(Sections::ZoomSection).expanded) << "the zoom panel is no layer panel";

    // An enabled target keeps its state: expanded stays expanded.
    sections.ShowExpanded(Sections::PolygonLayerSection);
    sections.ExpandToolsForLayerType("HxPolygonLayer");
    EXPECT_TRUE(PageOf(Sections::PolygonLayerSection).expanded);
    // A hidden target counts as no target: all four layer sections that exist are disabled.
    sections.Hide(Sections::GridLayerSection);
    // The raster layer's target, the grid section, has no page now. The polygon section, enabled
    // and open until here, is disabled with the others.
    sections.ExpandToolsForLayerType("HxRasterMapLayer");
    for (int s : {Sections::NetworkLayerSection, Sections::TINLayerSection, Sections::PolygonLayerSection})
        EXPECT_FALSE(PageOf(s).enabled) << s;
}

TEST_F(ToolBarFixture, APanelThatCannotBeMadeLeavesItsSectionWithoutPageUntilTheNextShow)
{
    // The fixture has already made this panel, so it must be hidden before a failing factory can
    // matter.
    sections.Hide(Sections::CommandsSection);
    failing.insert(Sections::CommandsSection);
    for (int state : {Sections::ShownExpanded, Sections::ShownCollapsed, Sections::ShownCollapsedDisabled})
    {
        // Each of the three shown states finds no page and asks the factory again, and each time
        // the section stays without one.
        sections.SetSectionState(Sections::CommandsSection, state);
        EXPECT_EQ(-1, sections.GetSection(Sections::CommandsSection).pageIndex) << state;
        EXPECT_EQ(nullptr, sections.GetSection(Sections::CommandsSection).panel);
        EXPECT_EQ(8, rollup.GetPageCount()) << "no page, and no other page changed";
    }
    // Operations on a section without a page leave the other pages alone.
    sections.Hide(Sections::CommandsSection);
    sections.ExpandToolsForLayerType("HxGridLayer");
    EXPECT_TRUE(PageOf(Sections::ZoomSection).enabled);

    log.updated.clear();
    sections.UpdatePanels();
    EXPECT_EQ((Indices{0, 1, 2, 3, 4, 6, 7, 8}), log.updated) << "the section without a panel is skipped";

    failing.clear();
    // Clears the nine requests of the creation and the three refused ones, so that only the retry
    // is left to compare.
    templates.clear();
    sections.ShowCollapsed(Sections::CommandsSection);
    // The other eight sections hold pages 0 to 7, so the retried page comes last.
    EXPECT_EQ(8, sections.GetSection(Sections::CommandsSection).pageIndex);
    EXPECT_EQ((std::vector<std::uint32_t>{221}), templates) << "the next show tries again";
}

TEST_F(ToolBarFixture, UpdateRefreshesTheShownPanelsInSectionOrderAndSkipsHiddenOnes)
{
    HideSectionsOfANewWindow();
    sections.Hide(Sections::GridLayerSection);
    sections.UpdatePanels();
    // Sections 6 to 8 and section 1 are hidden, which leaves 0, 2, 3, 4 and 5.
    EXPECT_EQ((Indices{0, 2, 3, 4, 5}), log.updated);
}

} // namespace HxToolBarSectionsTests
