#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxCommand.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCommandFactory.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

class HxLayer;

namespace LandweaveMFCUISDK::LayerViewer
{

/// The edit history of one layer window: the executed commands with the position for undo and redo,
/// the stored command groups that the Commands panel lists, the group into which new commands are
/// being recorded, and the observers told before and after a command runs. The window's layer
/// collection owns it. Window thread only.
class HxCommandHistory
{
public:
    /// Told around every command that `AddCommand` runs.
    class HxCommandHistoryObserver
    {
    public:
        virtual ~HxCommandHistoryObserver();
        virtual void OnBeforeCommand() = 0;
        virtual void OnAfterCommand() = 0;
    };

    /// Stored groups keep their place in memory while others are added or removed, so a recording
    /// group pointer into the list stays valid until its own group is erased.
    using GroupList = std::list<HxCommandGroup>;

    HxCommandHistory();
    HxCommandHistory(const HxCommandHistory&) = delete;
    HxCommandHistory& operator=(const HxCommandHistory&) = delete;
    /// Lets go of the commands from last to first; a command that no group shares dies with it.
    ~HxCommandHistory();

    /// Takes a constructed, not yet executed command and runs it. While a group records, the command
    /// goes into that group (whose observers are told) and the undo list stays as it is; otherwise
    /// the undone commands after the current position are dropped and the command becomes the
    /// last, current one. Then every observer's `OnBeforeCommand`, the command's `Do` and every
    /// observer's `OnAfterCommand` run. When `Do` throws, the exception reaches the caller with the
    /// command already stored and `OnAfterCommand` not called. A null command is refused with
    /// std::invalid_argument before anything changes.
    void AddCommand(std::shared_ptr<HxCommand> command);

    /// Undoes the command at the current position and moves the position back; nothing without one.
    void Undo();
    /// Moves the position forward and does the command there; nothing when none was undone.
    void Redo();

    /// Forgets every command for which `drop` answers true: a change made outside the history left
    /// them pointing at data that is gone. They leave the undo list, the groups in it and the stored
    /// groups; a group that held only such commands goes with them, except the recording group,
    /// which stays to record on. The current position stays on the same remaining command (on the
    /// remaining one before it when the current command goes). Commands are not undone.
    void RemoveCommands(const std::function<bool(const HxCommand&)>& drop);

    /// Reads the command file `fileName` (UTF-8 path) into a new stored group named from the group
    /// counter, every element named "command" at any depth, in document order, being one command
    /// made by the history's factory over `layer` (the window's active layer) and read from its
    /// element. The commands are not executed. The file loads whole or not at all: a file that does
    /// not parse or declares external entities, an element that no factory makes a command of,
    /// or one whose values do not read or do not fit the layer throws `HxTextException` naming the
    /// file and the reason, and no group is stored. Answers true.
    [[nodiscard]] bool LoadCommandGroup(HxLayer* layer, const std::string& fileName);

    /// Appends an observer (not owned).
    void AddObserver(HxCommandHistoryObserver* observer);

    /// Index of the last executed command, -1 when none.
    std::int32_t GetCurrentPosition() const { return m_CurrentPosition; }
    /// The executed and the undone commands, in the order in which they were added.
    const std::vector<std::shared_ptr<HxCommand>>& GetCommands() const { return m_Commands; }

    GroupList& GetCommandGroups() { return m_CommandGroups; }
    const GroupList& GetCommandGroups() const { return m_CommandGroups; }

    /// The Commands panel's button state (0 idle, 1 recording, 2 paused); the history never reads it.
    std::int32_t GetRecordingState() const { return m_RecordingState; }
    void SetRecordingState(std::int32_t state) { m_RecordingState = state; }

    /// The group that receives new commands instead of the undo list; null when none records.
    HxCommandGroup* GetRecordingGroup() const { return m_RecordingGroup; }
    void SetRecordingGroup(HxCommandGroup* group) { m_RecordingGroup = group; }

private:
    std::vector<std::shared_ptr<HxCommand>> m_Commands;
    GroupList m_CommandGroups;
    std::vector<HxCommandHistoryObserver*> m_Observers;
    std::int32_t m_CurrentPosition = -1;
    HxCommandFactory m_CommandFactory;
    std::int32_t m_RecordingState = 0;
    HxCommandGroup* m_RecordingGroup = nullptr;
};

} // namespace LandweaveMFCUISDK::LayerViewer
