#pragma once

#include <map>
#include <string>
#include <vector>

class HxScenarioManager;

namespace LandweaveMFCUISDK
{

/// What the rename dialog of a sub-scenario edits: the old name, shown read-only, and the new name,
/// which starts as the old one. `Accept` refuses an empty name and the reserved name, each with a
/// message box.
class HxSubScenarioRenamePresenter
{
public:
    explicit HxSubScenarioRenamePresenter(const std::string& oldName = std::string())
        : m_OldName(oldName), m_NewName(oldName)
    {
    }

    const std::string& GetOldName() const { return m_OldName; }
    void SetOldName(const std::string& name) { m_OldName = m_NewName = name; }
    const std::string& GetNewName() const { return m_NewName; }

    /// Takes `newName` (as typed, not trimmed); false, after a message box, when it is empty or
    /// a form of the reserved name.
    bool Accept(const std::string& newName);

private:
    std::string m_OldName;
    std::string m_NewName;
};

/// What the details dialog of a sub-scenario edits: a caption, a name that may be read-only, and a
/// description with "\n" line breaks. `Accept` refuses an empty name with a message box.
class HxSubScenarioDetailsPresenter
{
public:
    std::string caption = "Scenario details";
    bool nameEditable = true;
    std::string name;
    std::string description;

    /// Takes the entered name and description; false, after a message box, for an empty name.
    bool Accept(const std::string& enteredName, const std::string& enteredDescription);
};

/// The state and rules of the dialog that manages the sub-scenarios of every parameter group: rename,
/// describe, delete, and see which integrated scenarios use each one. It works on a copy of the names
/// and descriptions; `Apply` hands the result to a scenario manager after OK.
///
/// Every sub-scenario keeps its own entry, identified by its position in the group's list when the
/// presenter was built, so two sub-scenarios whose names differ only in case stay two entries and
/// applying the result never deletes one of them for the other. Names are compared without regard to
/// case only where a rename could make two names collide. Entries are listed in case-insensitive
/// order of their names, equal names in list order.
class HxSubScenariosManagePresenter
{
public:
    struct SubScenarioInfo
    {
        /// Position in the group's list when the presenter was built.
        int position = -1;
        std::string name;
        /// With "\n" line breaks.
        std::string description;
        bool active = false;
        bool readOnly = false;
        /// Some integrated scenario chooses it.
        bool used = false;
    };

    struct ScenarioInfo
    {
        std::string description;
        /// The chosen sub-scenario of every group: its name, and its position in the group's list.
        std::vector<std::string> subScenarioNames;
        std::vector<int> subScenarioPositions;
    };

    explicit HxSubScenariosManagePresenter(const HxScenarioManager& manager);

    const std::vector<std::string>& GetGroupNames() const { return m_GroupNames; }
    /// The entries of every group, in list order of the group (deleted ones left out).
    const std::vector<std::vector<SubScenarioInfo>>& GetSubScenarioInfos() const
    {
        return m_SubScenarioInfos;
    }
    /// The integrated scenarios by name.
    const std::map<std::string, ScenarioInfo>& GetScenarioInfos() const { return m_ScenarioInfos; }

    /// Shows the group's entries; selects the active one, or the first when there is none.
    void SelectGroup(int group);
    int GetSelectedGroup() const { return m_Group; }
    /// The group's entries as listed: name and " (active, read-only)", " (active)" or " (read-only)".
    std::vector<std::string> GetSubScenarioItems() const;
    void SelectSubScenario(int row);
    /// The selected row, -1 when the group has no entries.
    int GetSelectedRow() const { return m_Row; }
    /// The selected entry's position in its group's list; -1 for none.
    int GetSelectedPosition() const;

    bool CanRename() const;
    bool CanDelete() const;
    bool CanEditDescription() const;
    /// The selected entry's name and description ("\n" line breaks); empty without a selection.
    std::string GetName() const;
    std::string GetDescription() const;
    /// The integrated scenarios that choose the selected entry, as (name, description), by name.
    std::vector<std::pair<std::string, std::string>> GetUsedBy() const;

    /// Gives the selected entry `newName` and keeps it selected; false, after a message box, when an
    /// entry of the group has that name in any letter case (the entry itself included).
    bool Rename(const std::string& newName);
    /// Removes the selected entry; false, after a message box, when an integrated scenario uses it.
    /// The active and read-only entries cannot be deleted (`CanDelete`): false without a message.
    bool Delete();
    /// The selected entry's new description, with "\n" line breaks; ignored for a read-only entry.
    void SetDescription(const std::string& description);

    /// Applies the result to `manager`, which must be the one the presenter was built from and
    /// unchanged since: every sub-scenario whose entry was deleted is deleted, every other one takes
    /// its entry's name and description; then the group's sub-scenario-changed signal is emitted.
    void Apply(HxScenarioManager& manager) const;

private:
    /// Indices into the group's entries in the order they are listed.
    std::vector<int> ListedOrder() const;
    const SubScenarioInfo* Selected() const;
    SubScenarioInfo* Selected();

    std::vector<std::string> m_GroupNames;
    std::vector<std::vector<SubScenarioInfo>> m_SubScenarioInfos;
    std::map<std::string, ScenarioInfo> m_ScenarioInfos;
    int m_Group = -1;
    /// Index into the group's entries of the selected one; -1 for none.
    int m_Entry = -1;
    int m_Row = -1;
};

/// Compares without regard to the case of ASCII letters; negative, zero or positive.
int CompareNoCase(const std::string& a, const std::string& b);

} // namespace LandweaveMFCUISDK
