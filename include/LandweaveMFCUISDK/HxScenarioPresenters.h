#pragma once

#include "LandweaveMFCUISDK/HxSubScenarioPresenters.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class HxScenarioManager;

namespace LandweaveMFCUISDK
{

/// The state and rules of the dialog that creates an integrated scenario: a name, a description and
/// one existing sub-scenario per parameter group. The input survives a second showing of the same
/// dialog, so a caller that shows it again after a refused creation presents the same input. It only
/// collects and checks input; the manager is not changed.
class HxScenarioNewPresenter
{
public:
    /// A sub-scenario offered for a group: its name and description ("\n" line breaks).
    struct Item
    {
        std::string name;
        std::string description;
    };

    explicit HxScenarioNewPresenter(const HxScenarioManager& manager);

    int GetGroupCount() const;
    /// The group name followed by " sub-scenario:".
    std::string GetGroupLabel(int group) const;
    /// The group's sub-scenarios, ascending by name without regard to case (equal names in list order).
    std::vector<Item> GetItems(int group) const;
    /// The item whose name is exactly the one chosen for the group at the last OK; -1 when there is
    /// none (also before the first OK).
    int GetInitialSelection(int group) const;
    /// The tool tip of a group's list: the description of the selected item; empty for none.
    std::string GetTip(int group, int selection) const;

    /// The stored input: name and description ("\n" line breaks).
    const std::string& GetName() const { return m_Name; }
    const std::string& GetDescription() const { return m_Description; }
    /// One name per group; empty before the first OK.
    const std::vector<std::string>& GetSubScenarioNames() const { return m_SubScenarioNames; }

    /// Takes the entered name, description and the selected item of every group (-1 for none).
    /// False, after a message box, for an empty name (`focusGroup` -1: the name box) or a group
    /// without a selection (`focusGroup` that group); nothing is stored then.
    bool Accept(const std::string& name, const std::string& description, const std::vector<int>& selections,
                int& focusGroup);

private:
    const HxScenarioManager& m_Manager;
    std::string m_Name;
    std::string m_Description;
    std::vector<std::string> m_SubScenarioNames;
};

/// The state and rules of the dialog that saves the project's scenarios: per parameter group what
/// happens to unsaved changes, and under which integrated scenario the result is recorded. It only
/// collects and checks input; the caller passes the result to `HxScenarioManager::SaveMasterScenario`.
///
/// The view shows the texts, enabled states and selections the presenter answers, hands the user's
/// acts to it and reads the state again after each act. `Initialise` runs at every showing.
class HxScenarioSaveAsPresenter
{
public:
    enum Choice
    {
        NoChanges = 0,
        DiscardChanges = 1,
        SaveInActive = 2,
        SaveAsNew = 3,
        Undecided = 4
    };

    /// Shows the details dialog over the given state; true when it ended with OK.
    using DetailsAsker = std::function<bool(HxSubScenarioDetailsPresenter&)>;

    /// Where the focus goes.
    enum Focus
    {
        FocusNone = -1,
        FocusSave = -2,
        FocusNewName = -3
        // 0 and above: that group's choice list
    };

    explicit HxScenarioSaveAsPresenter(const HxScenarioManager& manager);

    /// The caption of the dialog.
    std::string title = "Save scenario";

    /// Sets every control's state as a new showing starts: the choice lists (keeping earlier decisions
    /// to discard or to save as new), the radio choice by the read-only rule, the descriptions from the
    /// manager, an empty new integrated-scenario name. Answers where the focus goes.
    int Initialise();

    int GetGroupCount() const;
    /// The group name followed by ":".
    std::string GetGroupLabel(int group) const;
    const std::vector<std::string>& GetChoiceItems(int group) const { return m_Groups[Index(group)].items; }
    int GetChoiceSelection(int group) const { return m_Groups[Index(group)].selection; }
    bool IsChoiceEnabled(int group) const { return m_Groups[Index(group)].items.size() > 1; }
    Choice GetChoice(int group) const { return m_Groups[Index(group)].choice; }
    const std::string& GetNameBoxText(int group) const { return m_Groups[Index(group)].nameBox; }
    const std::string& GetNameBoxTip(int group) const { return m_Groups[Index(group)].tip; }
    bool IsMoreShown(int group) const { return m_Groups[Index(group)].moreShown; }
    const std::string& GetNewName(int group) const { return m_Groups[Index(group)].newName; }
    const std::string& GetGroupDescription(int group) const { return m_Groups[Index(group)].description; }

    /// 0 saves as the active integrated scenario, 1 as a new one.
    int GetRadioChoice() const { return m_Radio; }
    bool IsActiveRadioEnabled() const { return m_ActiveRadioEnabled; }
    /// The active integrated scenario's name, with "  (read-only)" when it is read-only.
    const std::string& GetActiveScenarioText() const { return m_ActiveScenarioText; }
    const std::string& GetNewScenarioName() const { return m_NewScenarioName; }
    const std::string& GetScenarioDescriptionText() const { return m_ScenarioDescriptionText; }

    // The user's acts.

    void SetRadioChoice(int choice);
    void SetNewScenarioName(const std::string& name) { m_NewScenarioName = name; }
    void SetScenarioDescriptionText(const std::string& text) { m_ScenarioDescriptionText = text; }
    /// The new-name box got the focus: the new integrated scenario is chosen.
    void OnNewNameFocus() { m_Radio = 1; }
    void SelectChoice(int group, int selection);
    /// Puts every choice, name and description back as they were at the first showing.
    void Reset();
    /// The "More..." step of a group: asks for the name and description of its sub-scenario until they
    /// are accepted or the user cancels.
    void Details(int group, const DetailsAsker& ask);
    /// Checks everything and stores the results; false, after a message box, when something is
    /// missing or refused (`focus` tells where the focus goes).
    bool Accept(const DetailsAsker& ask, int& focus);

    // The results, valid after `Accept` answered true.

    std::string ScenarioName;
    std::string ScenarioDescription;
    /// One (name, description) pair per group; an empty name means that the group is not saved.
    std::vector<std::pair<std::string, std::string>> SubScenarios;

private:
    struct Group
    {
        Choice choice = Undecided;
        std::string newName;
        std::string description;
        std::vector<std::string> items;
        int selection = 0;
        std::string nameBox;
        std::string tip;
        bool moreShown = false;
    };

    static std::size_t Index(int group) { return static_cast<std::size_t>(group); }
    bool IsModified(int group) const;
    bool IsActiveReadOnly(int group) const;
    void FillChoiceCombo(int group);
    Choice ChoiceOfSelection(int group) const;
    void UpdateControls(int group);
    void UpdateMasterScenarioControls();
    /// The selection that shows `choice` in the group's list.
    void Select(int group, Choice choice);

    const HxScenarioManager& m_Manager;
    std::vector<Group> m_Groups;
    int m_Radio = 0;
    bool m_ActiveRadioEnabled = true;
    std::string m_ActiveScenarioText;
    std::string m_NewScenarioName;
    std::string m_ScenarioDescriptionText;
};

} // namespace LandweaveMFCUISDK
