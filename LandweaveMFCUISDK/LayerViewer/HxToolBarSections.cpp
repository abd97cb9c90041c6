/*
 * Keeps the sections of a tool bar in step with the pages of a rollup model. Create loads the
 * captions and makes a panel and a page for each section; SetSectionState and
 * ExpandToolsForLayerType later add, remove, open or disable pages. A section stores the index of
 * its page, or -1 without one, and RemoveSection has to correct these indices when a page goes.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxToolBarSections.h"

#include "LandweaveMFCUISDK/HxResourceHandle.h"

#include <stdexcept>
#include <utility>

namespace LandweaveMFCUISDK::LayerViewer
{

// Position i in this table and in the next belongs to section i, so both must keep the same order.
const std::array<std::uint32_t, HxToolBarSections::SectionCount> HxToolBarSections::CaptionStrings = {
    501, 502, 503, 504, 505, 506, 507, 508, 519};
const std::array<std::uint32_t, HxToolBarSections::SectionCount> HxToolBarSections::DialogTemplates = {
    214, 215, 217, 246, 247, 221, 232, 244, 103};

HxToolBarSections::HxToolBarSections(HxRollupModel& rollup, PanelFactory factory)
    : m_Rollup(rollup), m_Factory(std::move(factory))
{
}

HxToolBarSections::Section& HxToolBarSections::At(int section)
{
    if (section < 0 || section >= SectionCount)
        throw std::out_of_range("No tool bar section " + std::to_string(section));
    return m_Sections[static_cast<std::size_t>(section)];
}

const HxToolBarSections::Section& HxToolBarSections::GetSection(int section) const
{
    // The cast is harmless because At changes nothing; it lets both share the range check.
    return const_cast<HxToolBarSections*>(this)->At(section);
}

void HxToolBarSections::Create()
{
    for (int index = 0; index < SectionCount; ++index)
    {
        Section& section = At(index);
        section.caption = MFCUtils::LoadResourceString(CaptionStrings[static_cast<std::size_t>(index)]);
        section.dialogTemplate = DialogTemplates[static_cast<std::size_t>(index)];
        CreateSection(index);
        const HxRollupModel::Page* page = m_Rollup.GetPage(section.pageIndex);
        // A page that was inserted open is closed, so the bar starts collapsed.
        if (page != nullptr && page->expanded && page->enabled)
            m_Rollup.ExpandPage(section.pageIndex, false);
    }
}

void HxToolBarSections::CreateSection(int index)
{
    Section& section = At(index);
    // A section that has its panel is left alone, so SetSectionState can call this without a test.
    if (section.panel != nullptr)
        return;
    HxToolPanel* panel = m_Factory ? m_Factory(index, section.dialogTemplate) : nullptr;
    if (panel == nullptr)
    {
        section.pageIndex = -1;
        return;
    }
    section.pageIndex = m_Rollup.InsertPage(section.caption, panel);
    section.panel = panel;
}

void HxToolBarSections::RemoveSection(int index)
{
    Section& section = At(index);
    if (section.panel == nullptr)
        return;
    // Kept in a local because the section's own index is reset before the page is removed.
    const std::int32_t removed = section.pageIndex;
    section.panel = nullptr;
    section.pageIndex = -1;
    m_Rollup.RemovePage(removed);
    // Later pages move up by one: after page 2 has gone, indices 3 and 4 become 2 and 3. Sections
    // at -1 are not touched.
    for (Section& other : m_Sections)
        if (other.pageIndex > removed)
            --other.pageIndex;
}

void HxToolBarSections::SetSectionState(int index, int state)
{
    if (state < Hidden || state > ShownCollapsedDisabled)
        throw std::out_of_range("No tool bar state " + std::to_string(state));
    if (state == Hidden)
    {
        RemoveSection(index);
        return;
    }
    CreateSection(index);
    const std::int32_t page = At(index).pageIndex;
    m_Rollup.ExpandPage(page, state == ShownExpanded);
    if (state == ShownCollapsedDisabled)
        m_Rollup.EnablePage(page, false);
}

void HxToolBarSections::ExpandToolsForLayerType(const std::string& typeName)
{
    int target = -1;
    if (typeName == "HxGridLayer" || typeName == "HxRasterMapLayer")
        target = GridLayerSection;
    else if (typeName == "HxNetworkLayer")
        target = NetworkLayerSection;
    else if (typeName == "HxTINLayer")
        target = TINLayerSection;
    else if (typeName == "HxPolygonLayer")
        target = PolygonLayerSection;
    // Without a matching type the target is -1, and the loop then disables and closes the existing
    // pages of the layer sections.
    const std::int32_t targetPage = target >= 0 ? At(target).pageIndex : -1;

    // The loop relies on the layer sections having consecutive numbers.
    for (int index = GridLayerSection; index <= PolygonLayerSection; ++index)
    {
        const std::int32_t page = At(index).pageIndex;
        if (page == targetPage)
            continue;
        m_Rollup.EnablePage(page, false);
        m_Rollup.ExpandPage(page, false);
    }
    // The matching page is enabled here, with no request to open it.
    if (targetPage >= 0)
        m_Rollup.EnablePage(targetPage, true);
}

void HxToolBarSections::UpdatePanels()
{
    for (const Section& section : m_Sections)
        if (section.panel != nullptr)
            section.panel->UpdateState();
}

} // namespace LandweaveMFCUISDK::LayerViewer
