/*
 * Links the navigation bar to the content pages through text keys of the form "group,item". The
 * page table gives each page its key and caption, and the captions of a group become the icons of
 * its list in item order, so an icon's index is the item part of the key. HxNavigation turns a
 * selection in the active group into such a key and emits it. HxContentPages takes a key, sets one
 * visible flag per page and signals the change. No windows are touched here.
 */
#include "HxMainWindowPages.h"

#include "ParceliaModel/HxParceliaSettings.h"

#include <algorithm>
#include <cstdio>

namespace Parcelia
{

const std::vector<HxPageInfo>& GetMainWindowPages()
{
    // The items of a group must run from 0 without a gap, because GetGroupCaptions stops at the
    // first missing key and later pages would get no icon.
    static const std::vector<HxPageInfo> pages = {
        {"SuitabilityLayersDialog", 101, "0,0", SuitabilityLayersPage},
        {"LandSystemServicesDialog", 102, "0,1", "Land use services"},
        {"ExclusionLayersDialog", 103, "0,2", ExclusionLayersPage},
        {"AreaRestrictionsLayersDialog", 125, "0,3", AreaRestrictionLayersPage},
        {"SamplingDialog", 122, "1,0", "Sampling"},
        {"ParameterSelectionDialog", 123, "1,1", "Parameter selection"},
        {"RegressionParametersDialog", 105, "2,0", "Regression parameters"},
        {"LandSystemOrderDialog", 106, "2,1", "Conversion order"},
        {"ElasticityParametersDialog", 107, "2,2", "Conversion resistance"},
        {"ConversionMatrixDialog", 108, "2,3", "Conversion matrix"},
        {"NeighborhoodsDialog", 109, "2,4", "Neighborhoods"},
        {"ScenarioParametersDialog", 111, "2,5", "Scenario parameters"},
        {"LandUseMapsDialog", 113, "3,0", LandUseMapsPage},
    };
    return pages;
}

const std::array<const char*, 4>& GetNavigationGroups()
{
    static const std::array<const char*, 4> groups = {"Application characteristics", "Regression analysis",
                                                      "Model parameters", "Results and postprocessing"};
    return groups;
}

std::string MakeNavigationKey(int group, int item)
{
    // Two 32-bit numbers take at most 11 characters each, so with the comma and the terminator 24
    // of the 32 bytes are enough.
    char key[32];
    std::snprintf(key, sizeof key, "%d,%d", group, item);
    return key;
}

// Probes the keys of the group one by one. Group 1 finds "1,0" and "1,1", misses "1,2" and answers
// two captions; a group without pages answers an empty list.
std::vector<std::string> GetGroupCaptions(int group)
{
    std::vector<std::string> captions;
    for (int item = 0;; ++item)
    {
        const std::string key = MakeNavigationKey(group, item);
        const auto& pages = GetMainWindowPages();
        const auto page =
            std::find_if(pages.begin(), pages.end(), [&](const HxPageInfo& p) { return key == p.key; });
        if (page == pages.end())
            return captions;
        captions.push_back(page->caption);
    }
}

void HxContentPages::AddPage(const std::string& name, const std::string& key)
{
    m_Names.push_back(name);
    m_NamesByKey[key] = name;
    m_Shown[name] = false;
}

std::string HxContentPages::ShowKey(const std::string& key)
{
    const auto found = m_NamesByKey.find(key);
    const std::string shown = found == m_NamesByKey.end() ? std::string() : found->second;
    for (auto& [name, visible] : m_Shown)
        visible = name == shown;
    if (!shown.empty())
        m_CurrentPage = shown;
    // Emitted last, so that handlers read the new flags and the new current page. It also fires
    // when the same page is shown again.
    m_VisibilityChanged.emit();
    return shown;
}

bool HxContentPages::IsShown(const std::string& name) const
{
    const auto found = m_Shown.find(name);
    return found != m_Shown.end() && found->second;
}

std::vector<std::string> HxContentPages::GetPageNames() const
{
    return m_Names;
}

HxNavigation::HxNavigation()
{
    for (int group = 0; group < static_cast<int>(GetNavigationGroups().size()); ++group)
    {
        m_Owned.push_back(std::make_unique<LandweaveMFCUISDK::HxIconListModel>());
        for (const std::string& caption : GetGroupCaptions(group))
            m_Owned.back()->AddIcon(caption, true);
        // The list is held by pointer, so this address stays valid while m_Owned grows.
        m_Lists.push_back(m_Owned.back().get());
    }
    Watch();
}

HxNavigation::HxNavigation(const std::vector<LandweaveMFCUISDK::HxIconListModel*>& lists) : m_Lists(lists)
{
    Watch();
}

// Needs m_Lists complete, since the group count is its size. Each handler captures its own group
// number, as the signal does not tell which list changed.
void HxNavigation::Watch()
{
    for (int group = 0; group < GetGroupCount(); ++group)
        m_Connections.push_back(
            m_Lists[group]->m_SignalSelectionChanged.connect([this, group] { OnSelectionChanged(group); }));
}

// The handlers capture this object, and lists passed in by the caller live longer than it does, so
// the connections must be cut here.
HxNavigation::~HxNavigation()
{
    for (sigc::connection& connection : m_Connections)
        connection.disconnect();
}

void HxNavigation::ActivateGroup(int group)
{
    if (group < 0 || group >= GetGroupCount())
        return;
    // Set before an icon is selected, because OnSelectionChanged drops reports from a group that
    // is not active.
    m_ActiveGroup = group;
    auto& list = *m_Lists[group];
    const int selected = list.GetSelectedIconIndex();
    if (selected < 0)
        list.SelectIcon(0); // reports the page through the selection signal
    else
        m_ShowKey.emit(MakeNavigationKey(group, selected));
}

void HxNavigation::OnSelectionChanged(int group)
{
    if (group != m_ActiveGroup)
        return;
    // With icon 3 of group 2 selected this emits "2,3". A negative index would give a key that no
    // page has, which hides every page.
    m_ShowKey.emit(MakeNavigationKey(group, m_Lists[group]->GetSelectedIconIndex()));
}

} // namespace Parcelia
