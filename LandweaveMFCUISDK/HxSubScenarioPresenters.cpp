/*
 * Lets the sub-scenario dialogs check and stage edits without touching the scenario manager until
 * the end. The managing presenter copies the manager's groups, sub-scenarios and integrated
 * scenarios on construction and then works on that snapshot: a group is selected, then a row, and
 * renaming, deleting and description edits act on that selection. Apply writes the staged state
 * back, pairing snapshot entries with the manager's sub-scenarios by the position recorded at the
 * start. Two smaller presenters vet an entered name and keep it if it is accepted.
 */
#include "LandweaveMFCUISDK/HxSubScenarioPresenters.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveSDK/HxScenarioManager.h"

#include <algorithm>
#include <cctype>

namespace LandweaveMFCUISDK
{

namespace
{
void ShowSubScenarioWarning(const std::string& text)
{
    LandweaveLib::UI::ShowMessageBox(text, std::string(),
                                     LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
}
} // namespace

// Compares byte by byte after lowering case, and puts the shorter string first when it is a prefix
// of the other. For "Wind" and "wind 2" the first four bytes match, so the sizes 4 and 6 decide
// and the result is -1. Rely on the sign or on zero alone, since differing letters return the
// difference of their codes.
int CompareNoCase(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
    {
        // tolower is undefined for negative values other than EOF, so a byte above 127 has to pass
        // through unsigned char first.
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// m_NewName changes on success alone, so a refused name leaves the former value in place. Whether
// the name is already taken is tested in HxSubScenariosManagePresenter::Rename, not here.
bool HxSubScenarioRenamePresenter::Accept(const std::string& newName)
{
    if (newName.empty())
    {
        ShowSubScenarioWarning("Please enter a name");
        return false;
    }
    if (!HxScenarioManager::IsValidScenarioName(newName))
    {
        ShowSubScenarioWarning("'" + newName + "' is not a valid name.\nPlease enter a different name.");
        return false;
    }
    m_NewName = newName;
    return true;
}

bool HxSubScenarioDetailsPresenter::Accept(const std::string& enteredName,
                                           const std::string& enteredDescription)
{
    if (enteredName.empty())
    {
        ShowSubScenarioWarning("Please enter a name.");
        return false;
    }
    name = enteredName;
    description = enteredDescription;
    return true;
}

// The sub-scenarios are read before the integrated scenarios because the second pass marks entries
// made by the first as used.
HxSubScenariosManagePresenter::HxSubScenariosManagePresenter(const HxScenarioManager& manager)
{
    const int groups = manager.GetParameterGroupCount();
    m_SubScenarioInfos.resize(static_cast<std::size_t>(groups));
    for (int g = 0; g < groups; ++g)
    {
        m_GroupNames.push_back(manager.GetParameterGroupName(g));
        // The active entry is recognised by object address rather than by name.
        const HxScenarioManager::SubScenario* active = &manager.GetActiveSubScenario(g);
        const std::vector<const HxScenarioManager::SubScenario*> list = manager.GetSubScenarios(g);
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            SubScenarioInfo info;
            // This position stays as read even after other entries are deleted, which lets Apply
            // and GetUsedBy find the right sub-scenario later.
            info.position = static_cast<int>(i);
            info.name = list[i]->GetName();
            info.description = list[i]->GetDescription();
            info.active = list[i] == active;
            info.readOnly = list[i]->IsReadOnly();
            m_SubScenarioInfos[static_cast<std::size_t>(g)].push_back(info);
        }
    }
    for (int m = 0; m < manager.GetMasterScenarioCount(); ++m)
    {
        const HxScenarioManager::MasterScenario& master = manager.GetMasterScenario(m);
        // Integrated scenarios with the same name share one map entry. Clearing both lists first
        // keeps exactly one element per group, so they can be indexed by group number.
        ScenarioInfo& info = m_ScenarioInfos[master.GetName()];
        info.description = master.GetDescription();
        info.subScenarioNames.clear();
        info.subScenarioPositions.clear();
        for (int g = 0; g < groups; ++g)
        {
            const HxScenarioManager::SubScenario* chosen = &master.GetSubScenario(static_cast<unsigned>(g));
            const std::vector<const HxScenarioManager::SubScenario*> list = manager.GetSubScenarios(g);
            const auto found = std::find(list.begin(), list.end(), chosen);
            // -1 records a choice that is not in the group's list. It equals no entry's position,
            // so it marks nothing as used and does not show up in GetUsedBy.
            const int position = found == list.end() ? -1 : static_cast<int>(found - list.begin());
            info.subScenarioNames.push_back(chosen->GetName());
            info.subScenarioPositions.push_back(position);
            // Vector index and position are still equal at this point because nothing has been
            // deleted yet.
            if (position >= 0)
                m_SubScenarioInfos[static_cast<std::size_t>(g)][static_cast<std::size_t>(position)].used =
                    true;
        }
    }
}

// Gives, for each displayed row, the index of its entry in the group's unsorted vector. Entries
// "wind", "Base", "active" yield {2, 1, 0}. The stable sort keeps names that differ only in case
// in their stored order. Without a selected group the result is empty.
std::vector<int> HxSubScenariosManagePresenter::ListedOrder() const
{
    std::vector<int> order;
    if (m_Group < 0)
        return order;
    const std::vector<SubScenarioInfo>& infos = m_SubScenarioInfos[static_cast<std::size_t>(m_Group)];
    for (std::size_t i = 0; i < infos.size(); ++i)
        order.push_back(static_cast<int>(i));
    std::stable_sort(order.begin(), order.end(),
                     [&infos](int a, int b)
                     {
                         return CompareNoCase(infos[static_cast<std::size_t>(a)].name,
                                              infos[static_cast<std::size_t>(b)].name) < 0;
                     });
    return order;
}

// An index out of range deselects the group; ListedOrder is then empty and SelectSubScenario(0)
// leaves nothing selected. Otherwise the active sub-scenario's row is chosen, or the first row if
// none is active.
void HxSubScenariosManagePresenter::SelectGroup(int group)
{
    m_Group = group >= 0 && group < static_cast<int>(m_GroupNames.size()) ? group : -1;
    m_Entry = -1;
    m_Row = -1;
    const std::vector<int> order = ListedOrder();
    for (std::size_t row = 0; row < order.size(); ++row)
    {
        if (m_SubScenarioInfos[static_cast<std::size_t>(m_Group)][static_cast<std::size_t>(order[row])]
                .active)
        {
            SelectSubScenario(static_cast<int>(row));
            return;
        }
    }
    SelectSubScenario(0);
}

std::vector<std::string> HxSubScenariosManagePresenter::GetSubScenarioItems() const
{
    std::vector<std::string> items;
    for (int index : ListedOrder())
    {
        const SubScenarioInfo& info =
            m_SubScenarioInfos[static_cast<std::size_t>(m_Group)][static_cast<std::size_t>(index)];
        std::string item = info.name;
        if (info.active && info.readOnly)
            item += " (active, read-only)";
        else if (info.active)
            item += " (active)";
        else if (info.readOnly)
            item += " (read-only)";
        items.push_back(item);
    }
    return items;
}

// m_Row is the place in the sorted list and m_Entry the index in the unsorted vector, so the two
// must be set together. With "wind", "Base", "active", row 0 selects entry 2.
void HxSubScenariosManagePresenter::SelectSubScenario(int row)
{
    const std::vector<int> order = ListedOrder();
    if (row < 0 || row >= static_cast<int>(order.size()))
    {
        m_Entry = -1;
        m_Row = -1;
        return;
    }
    m_Row = row;
    m_Entry = order[static_cast<std::size_t>(row)];
}

// The pointer leads into the group's vector, so it must not be used after an entry has been
// erased.
const HxSubScenariosManagePresenter::SubScenarioInfo* HxSubScenariosManagePresenter::Selected() const
{
    if (m_Group < 0 || m_Entry < 0)
        return nullptr;
    return &m_SubScenarioInfos[static_cast<std::size_t>(m_Group)][static_cast<std::size_t>(m_Entry)];
}

HxSubScenariosManagePresenter::SubScenarioInfo* HxSubScenariosManagePresenter::Selected()
{
    return const_cast<SubScenarioInfo*>(static_cast<const HxSubScenariosManagePresenter&>(*this).Selected());
}

// Returns the place in the manager's order, which is neither the row nor, after a deletion, the
// vector index. With entry 1 of four deleted, entries 0, 1, 2 hold positions 0, 2, 3.
int HxSubScenariosManagePresenter::GetSelectedPosition() const
{
    const SubScenarioInfo* info = Selected();
    return info != nullptr ? info->position : -1;
}

bool HxSubScenariosManagePresenter::CanRename() const
{
    const SubScenarioInfo* info = Selected();
    return info != nullptr && !info->readOnly;
}

// Use by an integrated scenario is not considered here; Delete tests that itself so that it can
// tell the user the reason.
bool HxSubScenariosManagePresenter::CanDelete() const
{
    const SubScenarioInfo* info = Selected();
    return info != nullptr && !info->readOnly && !info->active;
}

bool HxSubScenariosManagePresenter::CanEditDescription() const
{
    return CanRename();
}

std::string HxSubScenariosManagePresenter::GetName() const
{
    const SubScenarioInfo* info = Selected();
    return info != nullptr ? info->name : std::string();
}

std::string HxSubScenariosManagePresenter::GetDescription() const
{
    const SubScenarioInfo* info = Selected();
    return info != nullptr ? info->description : std::string();
}

std::vector<std::pair<std::string, std::string>> HxSubScenariosManagePresenter::GetUsedBy() const
{
    std::vector<std::pair<std::string, std::string>> usedBy;
    const SubScenarioInfo* info = Selected();
    if (info == nullptr)
        return usedBy;
    // The map keeps the integrated scenarios in ascending name order.
    for (const auto& [name, scenario] : m_ScenarioInfos)
    {
        if (scenario.subScenarioPositions[static_cast<std::size_t>(m_Group)] == info->position)
            usedBy.emplace_back(name, scenario.description);
    }
    return usedBy;
}

bool HxSubScenariosManagePresenter::Rename(const std::string& newName)
{
    SubScenarioInfo* info = Selected();
    if (info == nullptr || info->readOnly)
        return false;
    for (const SubScenarioInfo& other : m_SubScenarioInfos[static_cast<std::size_t>(m_Group)])
    {
        if (CompareNoCase(other.name, newName) == 0)
        {
            ShowSubScenarioWarning("Name is already used for another scenario.");
            return false;
        }
    }
    info->name = newName;
    // Integrated scenarios refer to the entry by position, so their stored copies of the name are
    // updated to match the new one.
    for (auto& entry : m_ScenarioInfos)
    {
        ScenarioInfo& scenario = entry.second;
        if (scenario.subScenarioPositions[static_cast<std::size_t>(m_Group)] == info->position)
            scenario.subScenarioNames[static_cast<std::size_t>(m_Group)] = newName;
    }
    // Renaming leaves the entry's vector index alone but can move its row in the sorted list, so
    // the row is looked up again and the same entry stays selected.
    const int entry = m_Entry;
    const std::vector<int> order = ListedOrder();
    const auto row = std::find(order.begin(), order.end(), entry);
    SelectSubScenario(static_cast<int>(row - order.begin()));
    return true;
}

bool HxSubScenariosManagePresenter::Delete()
{
    const SubScenarioInfo* info = Selected();
    if (info == nullptr || !CanDelete())
        return false;
    if (info->used)
    {
        ShowSubScenarioWarning(
            "Cannot delete sub-scenario, because it is used in one or more integrated scenarios.");
        return false;
    }
    std::vector<SubScenarioInfo>& infos = m_SubScenarioInfos[static_cast<std::size_t>(m_Group)];
    infos.erase(infos.begin() + m_Entry);
    // The erase shifts later entries down and leaves m_Entry stale, so the selection is rebuilt
    // from the group. The remaining positions are deliberately left with gaps for Apply to read as
    // deletions.
    SelectGroup(m_Group);
    return true;
}

void HxSubScenariosManagePresenter::SetDescription(const std::string& description)
{
    SubScenarioInfo* info = Selected();
    if (info != nullptr && !info->readOnly)
        info->description = description;
}

// Expects the manager's lists to be in the same order as when the snapshot was taken, because
// positions are the link between the two. Each group gets one slot per current sub-scenario, and a
// slot that no snapshot entry fills stands for a deletion.
void HxSubScenariosManagePresenter::Apply(HxScenarioManager& manager) const
{
    for (std::size_t g = 0; g < m_SubScenarioInfos.size(); ++g)
    {
        const int group = static_cast<int>(g);
        const std::size_t count = manager.GetSubScenarios(group).size();
        std::vector<const SubScenarioInfo*> slots(count, nullptr);
        for (const SubScenarioInfo& info : m_SubScenarioInfos[g])
        {
            if (info.position >= 0 && static_cast<std::size_t>(info.position) < count)
                slots[static_cast<std::size_t>(info.position)] = &info;
        }
        int index = 0;
        for (const SubScenarioInfo* slot : slots)
        {
            // The index stays put after a deletion because the next sub-scenario moves into its
            // place. With position 1 of four deleted, index 1 is removed, then the former
            // positions 2 and 3 are updated at indices 1 and 2.
            if (slot == nullptr)
            {
                manager.DeleteSubScenario(group, index);
                continue;
            }
            HxScenarioManager::SubScenario& subScenario = manager.GetSubScenario(group, index);
            subScenario.SetName(slot->name);
            subScenario.SetDescription(slot->description);
            ++index;
        }
        // Sent after the group's loop, so listeners that read the manager see the finished names
        // and descriptions.
        manager.m_SignalSubScenarioChanged(group);
    }
}

} // namespace LandweaveMFCUISDK
