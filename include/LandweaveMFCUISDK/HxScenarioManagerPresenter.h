#pragma once

#include "LandweaveMFCUISDK/HxRelay.h"
#include "LandweaveMFCUISDK/HxSubScenarioPresenters.h"

#include <sigc++/connection.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class HxScenarioManager;

namespace LandweaveMFCUISDK
{

/// The state and rules of the integrated-scenario page: which integrated scenario is active, the
/// "(modified)" entry, the description, one row per parameter group, and the new, delete, load and
/// manage flows. Changes go to the scenario manager; everything that concerns the project and its
/// files goes to the host window (`HxSendLandweaveMessage`, `HxPostLandweaveMessage`).
///
/// Without a manager the page shows no scenario and every command is disabled. The manager's signals
/// refresh the state and then call the view's listeners; a signal emitted on another thread than the
/// one that built the presenter (the window thread) is carried to the window thread through a relay,
/// so nothing reaches a presenter that is gone. Everything else runs on the window thread.
class HxScenarioManagerPresenter
{
public:
    /// The entry that stands for the active integrated scenario's unsaved state.
    static const std::string ModifiedEntry;

    /// The input of the new-scenario dialog, kept between its showings.
    struct NewScenario
    {
        std::string name;
        std::string description;
        std::vector<std::string> subScenarioNames;
    };
    /// Shows the new-scenario dialog (again with the input it had); true, with the input, on OK.
    using NewAsker = std::function<bool(NewScenario&)>;
    /// Runs the manage dialog over the manager; its result on OK, nothing on Cancel.
    using ManageAsker = std::function<std::optional<HxSubScenariosManagePresenter>(const HxScenarioManager&)>;
    /// Runs the load flow of one group's sub-scenarios.
    using SubScenarioLoader = std::function<void(int group)>;

    HxScenarioManagerPresenter();
    ~HxScenarioManagerPresenter();
    HxScenarioManagerPresenter(const HxScenarioManagerPresenter&) = delete;
    HxScenarioManagerPresenter& operator=(const HxScenarioManagerPresenter&) = delete;

    /// Listens to `manager` (null: to none) and refreshes the state. The manager outlives the
    /// presenter or is replaced before it goes.
    void SetManager(HxScenarioManager* manager);
    HxScenarioManager* GetManager() const { return m_Manager; }

    /// Called after the state changed through a signal of the manager: all of it, or one group's row.
    void SetListeners(std::function<void()> onChanged, std::function<void(int)> onGroupChanged);
    void SetSubScenarioLoader(SubScenarioLoader loader) { m_Loader = std::move(loader); }

    /// Reads everything from the manager again.
    void Update();
    /// Reads one group's row again.
    void UpdateSubScenarioDetails(int group);

    // The state the view shows.

    const std::vector<std::string>& GetItems() const { return m_Items; }
    /// -1 for none.
    int GetSelection() const { return m_Selection; }
    bool IsModified() const { return m_Modified; }
    bool IsDeleteEnabled() const { return m_DeleteEnabled; }
    bool IsNewEnabled() const { return m_Manager != nullptr; }
    bool IsManageEnabled() const { return m_Manager != nullptr && GetGroupCount() > 0; }
    /// The active integrated scenario's description, "\n" line breaks; empty when modified.
    const std::string& GetDescription() const { return m_Description; }
    bool IsDescriptionReadOnly() const { return m_DescriptionReadOnly; }

    int GetGroupCount() const { return static_cast<int>(m_Rows.size()); }
    /// The group name followed by " sub-scenario:".
    std::string GetGroupLabel(int group) const;
    /// "(modified)" when the group has unsaved changes, else its active sub-scenario's name.
    const std::string& GetRowName(int group) const { return m_Rows.at(static_cast<std::size_t>(group)).name; }
    /// The active sub-scenario's name, ":\n" and its description.
    const std::string& GetRowTip(int group) const { return m_Rows.at(static_cast<std::size_t>(group)).tip; }

    /// The text of the description label for the widest label width `width`, given the widths of
    /// "Integrated scenario description:" and "Integrated scenario" in the same font; `lines` is set
    /// to its number of lines.
    static std::string ChooseDescriptionLabel(int width, int oneLineWidth, int twoLineWidth, int& lines);

    // The user's acts.

    /// The list drops down: "(modified)" leaves it. True when the items changed.
    bool OnDropDown();
    /// The list closes; `selection` is -1 when nothing is chosen, which puts "(modified)" back,
    /// selected. True when the items changed.
    bool OnCloseUp(int selection);
    /// The user chose the integrated scenario at `index`: the host loads it. When it refuses the state
    /// is read again; the manager's signals refresh it otherwise.
    void Select(int index);
    /// The description box lost the focus with `text` ("\r\n" or "\n" line breaks).
    void DescriptionLeft(const std::string& text);
    /// Creates an integrated scenario from the input of `ask`, shown again with its input after a
    /// refusal, and has the host write it.
    void New(const NewAsker& ask);
    /// Deletes the selected integrated scenario.
    void Delete();
    void LoadSubScenario(int group);
    /// Runs the manage dialog and applies its result.
    void Manage(const ManageAsker& ask);

private:
    struct Row
    {
        std::string name;
        std::string tip;
    };

    void Connect();
    void Disconnect();

    HxScenarioManager* m_Manager = nullptr;
    std::thread::id m_WindowThread;
    HxRelay m_Relay;
    sigc::connection m_ActiveConnection;
    sigc::connection m_SubConnection;
    std::function<void()> m_OnChanged;
    std::function<void(int)> m_OnGroupChanged;
    SubScenarioLoader m_Loader;

    std::vector<std::string> m_Items;
    int m_Selection = -1;
    bool m_Modified = false;
    bool m_DeleteEnabled = false;
    std::string m_Description;
    bool m_DescriptionReadOnly = true;
    std::vector<Row> m_Rows;
};

} // namespace LandweaveMFCUISDK
