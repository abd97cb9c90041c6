#pragma once

// The logic of the sub-scenario strip and of its load and save flows, without windows: what the
// dialogs list and accept, where the strip's controls go, and the two flows over seams for the
// dialogs and the host.

#include "LandweaveLib/HxGeometry.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class HxScenarioManager;

namespace LandweaveMFCUISDK
{

/// Orders names without regard to the case of ASCII letters.
struct HxLessNoCase
{
    bool operator()(const std::string& a, const std::string& b) const;
};

/// What the load dialog lists: one entry per sub-scenario name of the group, names that differ only
/// in case sharing one entry, which the later sub-scenario of the group's list gives its position
/// and description. Entries are listed in case-insensitive order.
class HxSubScenarioLoadPresenter
{
public:
    struct Entry
    {
        int position = -1;
        /// With "\n" line breaks.
        std::string description;
    };

    HxSubScenarioLoadPresenter(const HxScenarioManager& manager, int group);

    std::string caption = "Load sub-scenario";

    /// The names as listed; the one equal to the active name (exactly) has " (active)" appended.
    std::vector<std::string> GetItems() const;
    /// The row selected when the dialog opens: the active entry's, else the first; -1 without rows.
    int GetInitialRow() const;
    std::string GetDescription(int row) const;
    /// The position in the group's list that row `row` loads; -1 for no row.
    int GetPosition(int row) const;

private:
    const Entry* At(int row) const;

    std::string m_ActiveName;
    std::map<std::string, Entry, HxLessNoCase> m_Entries;
};

/// What the save dialog edits: save in the active sub-scenario (choice 0) or in a new one (choice 1)
/// with a description. A read-only active sub-scenario allows only a new one.
class HxSubScenarioSavePresenter
{
public:
    std::string caption = "Save sub-scenario";
    std::string activeName;
    bool activeReadOnly = false;
    /// Given in: the active sub-scenario's; taken out: the entered one, trimmed ("\n" line breaks).
    std::string description;
    /// The name to save under, after `Accept`.
    std::string resultName;

    /// The choice the dialog starts with: 1 when the active sub-scenario is read-only, else 0.
    int GetInitialChoice() const { return activeReadOnly ? 1 : 0; }
    /// What the box of the active sub-scenario shows.
    std::string GetActiveNameShown() const
    {
        return activeReadOnly ? activeName + "  (read-only)" : activeName;
    }
    /// Takes the dialog's entries; false, after a message box, for an empty new name, one that is
    /// not valid and one equal to the active name. Name and description are trimmed.
    bool Accept(int choice, const std::string& newName, const std::string& enteredDescription);
};

/// The strip's controls in a strip of `cx` × `cy` pixels: the label at the left, vertically centred,
/// "Save sub-scenario..." at the right edge, "Load sub-scenario..." 5 pixels left of it and the
/// name box between, 5 pixels from each. Sizes of the label and the buttons, and the name box's
/// height, are kept.
struct HxSubScenarioStripLayout
{
    HxPixelRect label;
    HxPixelRect name;
    HxPixelRect load;
    HxPixelRect save;

    static HxSubScenarioStripLayout Calculate(int cx, int cy, HxPixelPoint labelSize, int nameHeight,
                                              HxPixelPoint loadSize, HxPixelPoint saveSize);
};

/// What the strip's name box shows for `group` of `manager` (either may be missing, -1 or null):
/// empty without a group, "(modified)" without a tip while the group has unsaved changes, else the
/// active name with the tip name + ":\n" + description.
struct HxSubScenarioStripText
{
    std::string text;
    std::string tip;

    static HxSubScenarioStripText Of(const HxScenarioManager* manager, int group);
};

/// The label of a strip bound to the group `name`.
std::string SubScenarioStripLabel(const std::string& name);
/// `name` with its first character in lower case, as the flows' captions and questions use it.
std::string LowerFirst(const std::string& name);

/// The dialogs and the host as the flows use them. `showLoad` shows the load dialog and answers the
/// chosen row, or -1 for cancel; `showSave` shows the save dialog, whose OK has run the presenter's
/// `Accept`, and answers whether it ended with OK; `writeToHost` asks the host to write the group's
/// active sub-scenario to the project file; `busy` runs its work with the wait cursor shown.
struct HxSubScenarioFlowSeams
{
    std::function<int(HxSubScenarioLoadPresenter&)> showLoad;
    std::function<bool(HxSubScenarioSavePresenter&)> showSave;
    std::function<bool(int group)> writeToHost;
    std::function<void(const std::function<void()>&)> busy = [](const std::function<void()>& work)
    {
        work();
    };
};

/// Chooses and loads a sub-scenario of `group`, offering first to save unsaved changes.
void RunLoadSubScenarioFlow(HxScenarioManager& manager, int group, const HxSubScenarioFlowSeams& seams);
/// Saves the group's values as a sub-scenario and asks the host to write it; true when the last
/// showing of the save dialog ended with OK.
bool RunSaveSubScenarioFlow(HxScenarioManager& manager, int group, const HxSubScenarioFlowSeams& seams);

} // namespace LandweaveMFCUISDK
