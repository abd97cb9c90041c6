/*
 * Holds the logic for loading and saving a sub-scenario, kept apart from the windows that show it.
 * The load and save flows fill a presenter, hand it to the caller's seams for display, and act on
 * the manager according to the answer. Loading over a modified sub-scenario can run the save flow
 * first, and saving repeats its dialog while an overwrite is refused. The strip's layout and its
 * text are also worked out here as plain values.
 */
#include "LandweaveMFCUISDK/HxSubScenarioSelector.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxSubScenarioPresenters.h"
#include "LandweaveSDK/HxScenarioManager.h"

#include <cctype>

namespace LandweaveMFCUISDK
{
namespace
{
namespace UI = LandweaveLib::UI;

void ShowSubScenarioSaveWarning(const std::string& text)
{
    UI::ShowMessageBox(text, std::string(), UI::MB_OK | UI::MB_ICONEXCLAMATION);
}

// Removes blanks at both ends and keeps those inside. Text made up of blanks alone gives an empty
// string, which the save dialog then treats as a missing name.
std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool HasGroup(const HxScenarioManager& manager, int group)
{
    return group >= 0 && group < manager.GetParameterGroupCount();
}
} // namespace

// Names that differ only in case count as equivalent, so an ordered container using this
// comparison holds "Wind" and "wind" as one key.
bool HxLessNoCase::operator()(const std::string& a, const std::string& b) const
{
    return CompareNoCase(a, b) < 0;
}

// Lowers the first byte alone, so that a group name reads well inside a caption: "Wind Load"
// becomes "wind Load". An empty name comes back unchanged.
std::string LowerFirst(const std::string& name)
{
    std::string lowered = name;
    if (!lowered.empty())
        lowered[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowered[0])));
    return lowered;
}

std::string SubScenarioStripLabel(const std::string& name)
{
    return name + " sub-scenario:";
}

// Load dialog

HxSubScenarioLoadPresenter::HxSubScenarioLoadPresenter(const HxScenarioManager& manager, int group)
{
    // With an invalid group the presenter stays empty: GetItems returns nothing and GetInitialRow
    // returns -1.
    if (!HasGroup(manager, group))
        return;
    m_ActiveName = manager.GetActiveSubScenario(group).GetName();
    int position = 0;
    for (const HxScenarioManager::SubScenario* sub : manager.GetSubScenarios(group))
    {
        // Entries are keyed by name while position keeps the manager's order, so a row has to go
        // through GetPosition before it can be used with the manager.
        Entry& entry = m_Entries[sub->GetName()];
        entry.position = position++;
        entry.description = sub->GetDescription();
    }
}

std::vector<std::string> HxSubScenarioLoadPresenter::GetItems() const
{
    std::vector<std::string> items;
    for (const auto& [name, entry] : m_Entries)
        items.push_back(name == m_ActiveName ? name + " (active)" : name);
    return items;
}

int HxSubScenarioLoadPresenter::GetInitialRow() const
{
    int row = 0;
    for (const auto& entry : m_Entries)
    {
        if (entry.first == m_ActiveName)
            return row;
        ++row;
    }
    // Falls back to the first row if the active name is not found, and to -1, meaning no
    // selection, for an empty list.
    return m_Entries.empty() ? -1 : 0;
}

const HxSubScenarioLoadPresenter::Entry* HxSubScenarioLoadPresenter::At(int row) const
{
    // The bounds must be checked before advancing, since moving an iterator past the end is
    // undefined.
    if (row < 0 || row >= static_cast<int>(m_Entries.size()))
        return nullptr;
    auto it = m_Entries.begin();
    std::advance(it, row);
    return &it->second;
}

std::string HxSubScenarioLoadPresenter::GetDescription(int row) const
{
    const Entry* entry = At(row);
    return entry != nullptr ? entry->description : std::string();
}

int HxSubScenarioLoadPresenter::GetPosition(int row) const
{
    const Entry* entry = At(row);
    return entry != nullptr ? entry->position : -1;
}

// Save dialog

bool HxSubScenarioSavePresenter::Accept(int choice, const std::string& newName,
                                        const std::string& enteredDescription)
{
    // Choice 1 stores under a new name, while other values reuse the active one. The result fields
    // are written after the checks, so a refusal leaves them as they were.
    if (choice == 1)
    {
        const std::string name = Trimmed(newName);
        if (name.empty())
        {
            ShowSubScenarioSaveWarning("Please enter a sub-scenario name.");
            return false;
        }
        if (!HxScenarioManager::IsValidScenarioName(name))
        {
            ShowSubScenarioSaveWarning("'" + name + "' is not a valid name.\nPlease enter a different name.");
            return false;
        }
        if (name == activeName)
        {
            ShowSubScenarioSaveWarning("Please enter a name that differs from the active sub-scenario.");
            return false;
        }
        resultName = name;
    }
    else
        resultName = activeName;
    description = Trimmed(enteredDescription);
    return true;
}

// Strip

HxSubScenarioStripLayout HxSubScenarioStripLayout::Calculate(int cx, int cy, HxPixelPoint labelSize,
                                                             int nameHeight, HxPixelPoint loadSize,
                                                             HxPixelPoint saveSize)
{
    HxSubScenarioStripLayout layout;
    // Label and name box are centred vertically, the buttons sit at the right edge, and the name
    // box takes the width between, with gaps of 5. For a 400 by 24 strip with a 100 by 16 label,
    // name height 21 and 60 by 24 buttons, the label starts at (0, 4), save spans 340 to 400, load
    // 275 to 335, and the name box 105 to 270 from top 2.
    const int labelTop = (cy - labelSize.y) / 2;
    layout.label = HxPixelRect{0, labelTop, labelSize.x, labelTop + labelSize.y};
    layout.save = HxPixelRect{cx - saveSize.x, 0, cx, saveSize.y};
    const int loadLeft = layout.save.left - 5 - loadSize.x;
    layout.load = HxPixelRect{loadLeft, 0, loadLeft + loadSize.x, loadSize.y};
    const int nameTop = (cy - nameHeight + 1) / 2;
    layout.name = HxPixelRect{labelSize.x + 5, nameTop, loadLeft - 5, nameTop + nameHeight};
    return layout;
}

HxSubScenarioStripText HxSubScenarioStripText::Of(const HxScenarioManager* manager, int group)
{
    HxSubScenarioStripText shown;
    if (manager == nullptr || !HasGroup(*manager, group))
        return shown;
    // Unsaved changes hide the name, and the tip stays empty, because the values no longer match
    // the stored sub-scenario.
    if (manager->IsActiveSubScenarioModified(group))
    {
        shown.text = "(modified)";
        return shown;
    }
    const HxScenarioManager::SubScenario& active = manager->GetActiveSubScenario(group);
    shown.text = active.GetName();
    shown.tip = active.GetName() + ":\n" + active.GetDescription();
    return shown;
}

// Flows

void RunLoadSubScenarioFlow(HxScenarioManager& manager, int group, const HxSubScenarioFlowSeams& seams)
{
    if (!HasGroup(manager, group))
        return;
    const std::string groupName = LowerFirst(manager.GetParameterGroupName(group));
    HxSubScenarioLoadPresenter dialog(manager, group);
    dialog.caption = "Load " + groupName + " sub-scenario";
    // The group is tested again after the dialog closes because the manager may have changed while
    // it was open.
    const int row = seams.showLoad(dialog);
    // An empty list has no row to load: OK counts as cancel.
    if (row < 0 || dialog.GetPosition(row) < 0 || !HasGroup(manager, group))
        return;
    int position = dialog.GetPosition(row);
    // Yes saves before loading, No loads without saving, and Cancel leaves everything as it is.
    if (manager.IsActiveSubScenarioModified(group))
    {
        const int answer =
            UI::ShowMessageBox("Would you like to save the changes to the " + groupName + " sub-scenario?",
                               std::string(), UI::MB_YESNOCANCEL | UI::MB_ICONQUESTION);
        if (answer == UI::IDCANCEL)
            return;
        if (answer == UI::IDYES)
        {
            // The name is kept as a separate string because saving can change the list and make
            // the position out of date.
            const std::string chosen = manager.GetSubScenarios(group).at(position)->GetName();
            if (!RunSaveSubScenarioFlow(manager, group, seams) || !HasGroup(manager, group))
                return;
            // The save may have added a sub-scenario: the chosen one is found again by its entry.
            const std::vector<const HxScenarioManager::SubScenario*> subs =
                static_cast<const HxScenarioManager&>(manager).GetSubScenarios(group);
            position = -1;
            for (int i = 0; i < static_cast<int>(subs.size()); ++i)
                if (CompareNoCase(subs[i]->GetName(), chosen) == 0)
                    position = i;
            if (position < 0)
                return;
        }
    }
    seams.busy([&] { manager.LoadSubScenario(group, position); });
}

// Returns false if the group is invalid or the dialog is cancelled, which makes the load flow stop
// before it replaces the user's changes.
bool RunSaveSubScenarioFlow(HxScenarioManager& manager, int group, const HxSubScenarioFlowSeams& seams)
{
    if (!HasGroup(manager, group))
        return false;
    HxSubScenarioSavePresenter dialog;
    dialog.caption = "Save " + LowerFirst(manager.GetParameterGroupName(group)) + " sub-scenario";
    const HxScenarioManager::SubScenario& active = manager.GetActiveSubScenario(group);
    dialog.activeName = active.GetName();
    dialog.description = active.GetDescription();
    dialog.activeReadOnly = active.IsReadOnly();

    // The same presenter is passed to each showing, so values the user has entered can carry over
    // after a refusal.
    bool ok = seams.showSave(dialog);
    while (ok && HasGroup(manager, group))
    {
        const HxScenarioManager::SubScenario* existing = nullptr;
        for (const HxScenarioManager::SubScenario* sub :
             static_cast<const HxScenarioManager&>(manager).GetSubScenarios(group))
            if (sub->GetName() == dialog.resultName)
            {
                existing = sub;
                break;
            }
        if (existing != nullptr && existing->IsReadOnly())
        {
            ShowSubScenarioSaveWarning("Cannot overwrite read-only sub-scenario '" + existing->GetName() +
                                       "'.");
            ok = seams.showSave(dialog);
            continue;
        }
        // Saving into the active sub-scenario also arrives here, since its own name is found in
        // the list, so that overwrite is confirmed as well.
        if (existing != nullptr &&
            UI::ShowMessageBox("Would you like to overwrite the sub-scenario '" + existing->GetName() + "'?",
                               std::string(), UI::MB_YESNO | UI::MB_ICONQUESTION) != UI::IDYES)
        {
            ok = seams.showSave(dialog);
            continue;
        }
        bool saved = false;
        // The lambda writes to a local by reference and the result is read straight afterwards, so
        // busy must run the work before it returns.
        seams.busy([&]
                   { saved = manager.SaveSubScenario(group, dialog.resultName, dialog.description, true); });
        // The host is contacted only after the manager has saved. If that write fails, the user is
        // warned but the flow still returns true.
        if (saved && !seams.writeToHost(group))
            ShowSubScenarioSaveWarning(
                "Cannot write sub-scenario to project file.\nPlease save your project by pressing the "
                "'Save' button in the tool bar.");
        break;
    }
    return ok;
}

} // namespace LandweaveMFCUISDK
