#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxRollupModel.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace LandweaveMFCUISDK::LayerViewer
{

/// The nine sections of a layer window's tool bar and what decides which of them exist, which are
/// expanded and which are enabled: one section per kind of tool panel, each with its page in the
/// tool bar's roll-up control while its panel exists. Sections 1 to 4 are the layer sections. The
/// wx tool bar holds one and drives its roll-up control through it. Window thread only.
class HxToolBarSections
{
public:
    enum SectionIndex
    {
        ZoomSection = 0,
        GridLayerSection = 1,
        NetworkLayerSection = 2,
        TINLayerSection = 3,
        PolygonLayerSection = 4,
        CommandsSection = 5,
        FileExplorerSection = 6,
        PrintSection = 7,
        AnimationSection = 8,
        SectionCount = 9
    };

    /// The states that the layer window's state functions set, per section.
    enum SectionState
    {
        Hidden = 0,
        ShownExpanded = 1,
        ShownCollapsed = 2,
        ShownCollapsedDisabled = 3
    };

    struct Section
    {
        /// The panel of the section's page; null while the section has no panel.
        HxToolPanel* panel = nullptr;
        /// Position of the page in the roll-up control; -1 while the section has no panel.
        std::int32_t pageIndex = -1;
        std::string caption;
        /// Number of the panel's dialog template in the language resources.
        std::uint32_t dialogTemplate = 0;
    };

    /// Makes the panel of a section with the roll-up control as its parent; null when its window
    /// cannot be made.
    using PanelFactory = std::function<HxToolPanel*(int section, std::uint32_t dialogTemplate)>;

    /// The caption string and dialog template of each section, in section order.
    static const std::array<std::uint32_t, SectionCount> CaptionStrings;
    static const std::array<std::uint32_t, SectionCount> DialogTemplates;

    /// Nine default sections over `rollup`, which must outlive this object; nothing is created yet.
    HxToolBarSections(HxRollupModel& rollup, PanelFactory factory);

    /// The tool bar's creation: gives every section its caption (a language string looked up from
    /// the current resource module) and dialog template and creates its panel; every page starts
    /// collapsed.
    void Create();

    /// Creates the section's panel and page unless it has one. A panel that cannot be made leaves
    /// the section without a page (index -1); the next call tries again.
    void CreateSection(int section);
    /// Removes the section's page and panel; the pages of later sections move up by one.
    void RemoveSection(int section);

    /// The four state functions of a section (`SectionState`). A disabled page stays collapsed
    /// when shown expanded.
    void SetSectionState(int section, int state);
    void Hide(int section) { SetSectionState(section, Hidden); }
    void ShowExpanded(int section) { SetSectionState(section, ShownExpanded); }
    void ShowCollapsed(int section) { SetSectionState(section, ShownCollapsed); }
    void ShowCollapsedDisabled(int section) { SetSectionState(section, ShownCollapsedDisabled); }

    /// Enables the layer section that serves the layer type (grid and raster-map layers share
    /// section 1) without expanding it, and disables and collapses the other layer sections; an
    /// unknown type name disables all four.
    void ExpandToolsForLayerType(const std::string& typeName);

    /// Has every existing panel re-read the window's state, in section order.
    void UpdatePanels();

    /// Section `section`; std::out_of_range outside 0 to 8.
    const Section& GetSection(int section) const;

private:
    Section& At(int section);

    HxRollupModel& m_Rollup;
    PanelFactory m_Factory;
    std::array<Section, SectionCount> m_Sections;
};

} // namespace LandweaveMFCUISDK::LayerViewer
