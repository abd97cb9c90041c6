/*
 * Holds the rules of two dialogs: one composes a new integrated scenario from one sub-scenario per
 * group, the other decides where modified parameters are saved. Neither changes the scenarios; a
 * successful Accept leaves the result in members for the caller. In the save dialog, Initialise
 * comes first, since it fills the choices that the other methods index. From then on each group's
 * choice drives its texts, and all choices together decide whether the active integrated scenario
 * may be saved into.
 */
#include "LandweaveMFCUISDK/HxScenarioPresenters.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveSDK/HxScenarioManager.h"

#include <algorithm>

namespace LandweaveMFCUISDK
{

namespace
{
void ShowScenarioWarning(const std::string& text)
{
    LandweaveLib::UI::ShowMessageBox(text, std::string(),
                                     LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
}

std::string NotAValidName(const std::string& name)
{
    return "'" + name + "' is not a valid name.\nPlease enter a different name.";
}
} // namespace

// Creating an integrated scenario

HxScenarioNewPresenter::HxScenarioNewPresenter(const HxScenarioManager& manager) : m_Manager(manager) {}

int HxScenarioNewPresenter::GetGroupCount() const
{
    return m_Manager.GetParameterGroupCount();
}

std::string HxScenarioNewPresenter::GetGroupLabel(int group) const
{
    return m_Manager.GetParameterGroupName(group) + " sub-scenario:";
}

// Built anew on each call. The indexes used by GetInitialSelection, GetTip and Accept refer to
// this sorted order, not to the manager's: "b" and "A" come out as "A", "b", so index 0 is "A".
std::vector<HxScenarioNewPresenter::Item> HxScenarioNewPresenter::GetItems(int group) const
{
    std::vector<Item> items;
    for (const HxScenarioManager::SubScenario* subScenario : m_Manager.GetSubScenarios(group))
        items.push_back({subScenario->GetName(), subScenario->GetDescription()});
    // Names that differ only in case compare as equal here, and the stable sort keeps them in the
    // manager's order.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return CompareNoCase(a.name, b.name) < 0; });
    return items;
}

// Finds the sub-scenario accepted earlier by its exact name. It gives -1 while no names are stored
// or when that name is no longer in the list.
int HxScenarioNewPresenter::GetInitialSelection(int group) const
{
    if (group < 0 || static_cast<std::size_t>(group) >= m_SubScenarioNames.size())
        return -1;
    const std::vector<Item> items = GetItems(group);
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        if (items[i].name == m_SubScenarioNames[static_cast<std::size_t>(group)])
            return static_cast<int>(i);
    }
    return -1;
}

std::string HxScenarioNewPresenter::GetTip(int group, int selection) const
{
    const std::vector<Item> items = GetItems(group);
    if (selection < 0 || selection >= static_cast<int>(items.size()))
        return std::string();
    return items[static_cast<std::size_t>(selection)].description;
}

// On refusal, focusGroup tells where to put the focus: -1 for the name field, otherwise the first
// group without a choice. On success it is left untouched.
bool HxScenarioNewPresenter::Accept(const std::string& name, const std::string& description,
                                    const std::vector<int>& selections, int& focusGroup)
{
    if (name.empty())
    {
        ShowScenarioWarning("Please enter a name for the new integrated scenario.");
        focusGroup = -1;
        return false;
    }
    std::vector<std::string> chosen;
    for (int g = 0; g < GetGroupCount(); ++g)
    {
        const std::vector<Item> items = GetItems(g);
        // A selection list shorter than the number of groups counts as "nothing selected" for the
        // rest.
        const int selection =
            static_cast<std::size_t>(g) < selections.size() ? selections[static_cast<std::size_t>(g)] : -1;
        if (selection < 0 || selection >= static_cast<int>(items.size()))
        {
            ShowScenarioWarning("Please select a " + m_Manager.GetParameterGroupName(g) + " sub-scenario.");
            focusGroup = g;
            return false;
        }
        chosen.push_back(items[static_cast<std::size_t>(selection)].name);
    }
    // Stored only after every group has passed, so a refused attempt leaves the earlier result
    // whole.
    m_Name = name;
    m_Description = description;
    m_SubScenarioNames = chosen;
    return true;
}

// Saving the scenarios

HxScenarioSaveAsPresenter::HxScenarioSaveAsPresenter(const HxScenarioManager& manager)
    : m_Manager(manager), m_Groups(static_cast<std::size_t>(manager.GetParameterGroupCount()))
{
}

// The count is fixed when the presenter is constructed; groups added to the manager later are not
// seen.
int HxScenarioSaveAsPresenter::GetGroupCount() const
{
    return static_cast<int>(m_Groups.size());
}

std::string HxScenarioSaveAsPresenter::GetGroupLabel(int group) const
{
    return m_Manager.GetParameterGroupName(group) + ":";
}

bool HxScenarioSaveAsPresenter::IsModified(int group) const
{
    return m_Manager.IsActiveSubScenarioModified(group);
}

bool HxScenarioSaveAsPresenter::IsActiveReadOnly(int group) const
{
    return m_Manager.GetActiveSubScenario(group).IsReadOnly();
}

// Turns a choice into a list position. A modified, writable group has discard at 0, active at 1
// and new at 2; a read-only one has discard at 0 and new at 1, so "new" is found as the last
// entry. Only the selection moves, and callers set g.choice themselves.
void HxScenarioSaveAsPresenter::Select(int group, Choice choice)
{
    Group& g = m_Groups[Index(group)];
    if (choice == DiscardChanges || choice == NoChanges)
        g.selection = 0;
    else if (choice == SaveAsNew)
        g.selection = static_cast<int>(g.items.size()) - 1;
    else
        g.selection = 1;
}

void HxScenarioSaveAsPresenter::FillChoiceCombo(int group)
{
    Group& g = m_Groups[Index(group)];
    // An unmodified group gets a single entry, which leaves nothing to decide.
    if (!IsModified(group))
    {
        g.items = {"(No changes)"};
        g.selection = 0;
        g.choice = NoChanges;
        return;
    }
    const bool readOnly = IsActiveReadOnly(group);
    g.items = {"Discard changes"};
    if (!readOnly)
        g.items.push_back("Save in active sub-scenario");
    g.items.push_back("Save as new sub-scenario");
    // An earlier "discard" or "new" is kept. Any other value is replaced by the default: the
    // active sub-scenario if it can be written, otherwise a new one.
    if (g.choice != DiscardChanges && g.choice != SaveAsNew)
        g.choice = readOnly ? SaveAsNew : SaveInActive;
    Select(group, g.choice);
}

// The reverse of Select. Position 1 is the ambiguous one: it means "new" for a read-only
// sub-scenario and "active" for a writable one.
HxScenarioSaveAsPresenter::Choice HxScenarioSaveAsPresenter::ChoiceOfSelection(int group) const
{
    const Group& g = m_Groups[Index(group)];
    if (!IsModified(group))
        return NoChanges;
    if (g.selection == 0)
        return DiscardChanges;
    if (g.selection == 2 || IsActiveReadOnly(group))
        return SaveAsNew;
    return SaveInActive;
}

// Derives the name box, tip and 'More' button from g.choice, so it must run after each change of
// the choice, the new name or the description.
void HxScenarioSaveAsPresenter::UpdateControls(int group)
{
    Group& g = m_Groups[Index(group)];
    const HxScenarioManager::SubScenario& active = m_Manager.GetActiveSubScenario(group);
    switch (g.choice)
    {
    case SaveAsNew:
        g.nameBox = g.newName;
        // A missing name is asked for before a missing description.
        if (g.newName.empty())
            g.tip = "Click the 'More' button to enter a name.";
        else if (g.description.empty())
            g.tip = "Click the 'More' button to enter a description.";
        else
            g.tip = g.newName + ":\n" + g.description;
        g.moreShown = true;
        break;
    case SaveInActive:
        g.nameBox = active.GetName();
        g.tip = g.description.empty() ? "Click the 'More' button to enter a description."
                                      : active.GetName() + ":\n" + g.description;
        g.moreShown = true;
        break;
    // Discarded or absent changes show the active sub-scenario's own description, not the one
    // edited for saving.
    default:
        g.nameBox = active.GetName();
        g.tip = active.GetName() + ":\n" + active.GetDescription();
        g.moreShown = false;
        break;
    }
}

void HxScenarioSaveAsPresenter::UpdateMasterScenarioControls()
{
    // A read-only integrated scenario is never saved into, whatever the groups choose.
    bool possible = m_Manager.GetMasterScenarioCount() > 0 && !m_Manager.GetActiveScenario().IsReadOnly() &&
                    !m_Manager.IsActiveScenarioModified(true);
    // A single group saved as new is enough to rule out saving into the active integrated
    // scenario.
    for (const Group& g : m_Groups)
        possible = possible && g.choice != SaveAsNew;
    m_ActiveRadioEnabled = possible;
    // The radio choice is only ever forced to "new scenario" here. When saving into the active one
    // becomes possible again, the choice stays at 1 until it is set anew.
    if (!possible)
        m_Radio = 1;
}

// The group choices are filled first because UpdateMasterScenarioControls reads them, and the
// radio value is set before that call because it may be overruled there. Returns where the focus
// belongs: the first group with a real choice, otherwise the save button or the new name.
int HxScenarioSaveAsPresenter::Initialise()
{
    for (int g = 0; g < GetGroupCount(); ++g)
        FillChoiceCombo(g);
    const bool hasActive = m_Manager.GetMasterScenarioCount() > 0;
    const HxScenarioManager::MasterScenario* active = hasActive ? &m_Manager.GetActiveScenario() : nullptr;
    if (active != nullptr && active->IsReadOnly())
    {
        m_ActiveScenarioText = active->GetName() + "  (read-only)";
        m_Radio = 1;
    }
    else
    {
        m_ActiveScenarioText = active != nullptr ? active->GetName() : std::string();
        // Provisional: without any integrated scenario, UpdateMasterScenarioControls turns it to
        // 1.
        m_Radio = 0;
    }
    UpdateMasterScenarioControls();
    m_ScenarioDescriptionText = active != nullptr ? active->GetDescription() : std::string();
    for (int g = 0; g < GetGroupCount(); ++g)
    {
        // The description must be in place before UpdateControls, which builds the tip from it.
        m_Groups[Index(g)].description = m_Manager.GetActiveSubScenario(g).GetDescription();
        UpdateControls(g);
    }
    m_NewScenarioName.clear();

    for (int g = 0; g < GetGroupCount(); ++g)
    {
        if (IsChoiceEnabled(g))
            return g;
    }
    return m_ActiveRadioEnabled ? FocusSave : FocusNewName;
}

void HxScenarioSaveAsPresenter::SetRadioChoice(int choice)
{
    // Option 0 is taken only while it is enabled; any other request becomes 1.
    m_Radio = choice == 0 && m_ActiveRadioEnabled ? 0 : 1;
}

void HxScenarioSaveAsPresenter::SelectChoice(int group, int selection)
{
    Group& g = m_Groups[Index(group)];
    // An index outside the list, such as -1 for no selection, leaves the group as it was.
    if (selection < 0 || selection >= static_cast<int>(g.items.size()))
        return;
    g.selection = selection;
    g.choice = ChoiceOfSelection(group);
    UpdateControls(group);
    UpdateMasterScenarioControls();
}

// Returns to the default choices and drops the entered names. The entries of the lists are not
// rebuilt, so this relies on Initialise having filled them.
void HxScenarioSaveAsPresenter::Reset()
{
    m_NewScenarioName.clear();
    const bool hasActive = m_Manager.GetMasterScenarioCount() > 0;
    // For a read-only scenario the radio is left alone here, and UpdateMasterScenarioControls sets
    // it to 1 at the end.
    if (hasActive && !m_Manager.GetActiveScenario().IsReadOnly())
        m_Radio = m_Manager.IsActiveScenarioModified(true) ? 1 : 0;
    m_ScenarioDescriptionText = hasActive ? m_Manager.GetActiveScenario().GetDescription() : std::string();
    for (int group = 0; group < GetGroupCount(); ++group)
    {
        Group& g = m_Groups[Index(group)];
        g.newName.clear();
        if (IsModified(group))
        {
            g.description = m_Manager.GetActiveSubScenario(group).GetDescription();
            g.choice = IsActiveReadOnly(group) ? SaveAsNew : SaveInActive;
            // Position 1 suits both cases: it is "active" in a writable group's list and "new" in
            // a read-only one.
            g.selection = 1;
        }
        else
        {
            g.description.clear();
            g.selection = 0;
            g.choice = NoChanges;
        }
        UpdateControls(group);
    }
    UpdateMasterScenarioControls();
}

// Repeats the question until the entry is acceptable or the user cancels. The same details object
// is passed each time, so a refused text can be corrected, and a cancel leaves the group
// untouched.
void HxScenarioSaveAsPresenter::Details(int group, const DetailsAsker& ask)
{
    Group& g = m_Groups[Index(group)];
    const HxScenarioManager::SubScenario& active = m_Manager.GetActiveSubScenario(group);
    HxSubScenarioDetailsPresenter details;
    details.caption = m_Manager.GetParameterGroupName(group) + " sub-scenario";
    // Offers the name that would be written now; for a new sub-scenario without a name that is an
    // empty field.
    details.name = g.choice == SaveInActive ? active.GetName() : g.newName;
    details.description = g.description;
    for (;;)
    {
        if (!ask(details))
            return;
        const std::string& entered = details.name;
        // This comparison is exact, while the one below ignores case. With "Base" active, "base"
        // counts as a different name here and is then refused if it matches a listed sub-scenario.
        if (entered != active.GetName())
        {
            bool used = false;
            for (const HxScenarioManager::SubScenario* subScenario : m_Manager.GetSubScenarios(group))
                used = used || CompareNoCase(subScenario->GetName(), entered) == 0;
            if (used)
            {
                ShowScenarioWarning("The name you entered is already used.\nPlease enter a different name.");
                continue;
            }
            if (!HxScenarioManager::IsValidScenarioName(entered))
            {
                ShowScenarioWarning(NotAValidName(entered));
                continue;
            }
            // Typing another name while saving into the active sub-scenario is taken as a wish for
            // a new one, so choice and list position both move.
            if (g.choice == SaveInActive)
            {
                g.choice = SaveAsNew;
                Select(group, SaveAsNew);
            }
            g.newName = entered;
        }
        else if (active.IsReadOnly())
        {
            ShowScenarioWarning("Cannot overwrite read-only sub-scenario '" + entered + "'.");
            continue;
        }
        else
        {
            // Entering the active name is the opposite move: even a group set to "new" now
            // overwrites the active sub-scenario.
            g.choice = SaveInActive;
            Select(group, SaveInActive);
        }
        break;
    }
    // Taken over only once the name has been accepted. The second call is needed because a changed
    // choice can allow or forbid saving into the active integrated scenario.
    g.description = details.description;
    UpdateControls(group);
    UpdateMasterScenarioControls();
}

// Collects one name and description per group, in group order. Groups that discard or have no
// changes add an empty pair, so that positions still match group numbers.
bool HxScenarioSaveAsPresenter::Accept(const DetailsAsker& ask, int& focus)
{
    focus = FocusNone;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int group = 0; group < GetGroupCount(); ++group)
    {
        const Group& g = m_Groups[Index(group)];
        switch (g.choice)
        {
        case SaveInActive:
            pairs.emplace_back(m_Manager.GetActiveSubScenario(group).GetName(), g.description);
            break;
        case SaveAsNew:
            if (g.newName.empty())
            {
                ShowScenarioWarning("Please enter a name for the " + m_Manager.GetParameterGroupName(group) +
                                    " sub-scenario.");
                // The user can enter the name at once, but the save is refused all the same and
                // has to be confirmed again. The focus value stays FocusNone.
                Details(group, ask);
                return false;
            }
            pairs.emplace_back(g.newName, g.description);
            break;
        default:
            pairs.emplace_back(std::string(), std::string());
            break;
        }
    }
    std::string name;
    if (m_Radio == 1)
    {
        name = m_NewScenarioName;
        std::string refusal;
        // Checked in order: present, well formed, then unused. Only the first reason found is
        // shown.
        if (name.empty())
            refusal = "Please enter an integrated scenario name.";
        else if (!HxScenarioManager::IsValidScenarioName(name))
            refusal = NotAValidName(name);
        else
        {
            for (int m = 0; m < m_Manager.GetMasterScenarioCount() && refusal.empty(); ++m)
            {
                // Case is ignored, so "Plan A" is refused when "plan a" exists.
                if (CompareNoCase(m_Manager.GetMasterScenario(m).GetName(), name) == 0)
                    refusal =
                        "The name '" + name +
                        "' is already used by another integrated scenario.\nPlease enter a different name.";
            }
        }
        if (!refusal.empty())
        {
            ShowScenarioWarning(refusal);
            focus = FocusNewName;
            return false;
        }
    }
    else
    {
        // Option 0 stands only while there is an active integrated scenario, since
        // UpdateMasterScenarioControls forces 1 otherwise.
        name = m_Manager.GetActiveScenario().GetName();
    }
    // The results are written only after all checks, so a refused Accept leaves them unchanged.
    ScenarioName = name;
    ScenarioDescription = m_ScenarioDescriptionText;
    SubScenarios = pairs;
    return true;
}

} // namespace LandweaveMFCUISDK
