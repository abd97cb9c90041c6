#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HxLayer;

namespace LandweaveMFCUISDK::LayerViewer
{

class HxCommandGroup;
class HxCommandHistory;

/// What the Commands panel shows and does over a window's command history: the stored groups
/// with one selected, the selected group's commands, and recording into a group. The recording
/// state (0 idle, 1 recording, 2 paused) lives in the history. While recording, the selection is
/// fixed and no group is added, deleted or loaded, so the history's recording group always names
/// a stored group. Window thread only.
class HxToolsCommandsModel
{
public:
    struct Buttons
    {
        bool groups;      // the group list
        bool newGroup;    // 1061
        bool deleteGroup; // 1060
        bool load;        // 1062
        bool record;      // 1056
        bool pause;       // 1057
        bool stop;        // 1058
    };

    /// Over `history`, with group `selection` selected (-1 for none), as a panel that keeps the
    /// selection in its group list makes it for each handler.
    explicit HxToolsCommandsModel(HxCommandHistory& history, int selection = -1)
        : m_History(history), m_Selection(selection)
    {
    }

    /// The stored groups' names, in order.
    std::vector<std::string> GetGroupNames() const;
    /// The selected group's index, -1 for none.
    int GetSelection() const;
    /// Selects group `index`; -1, or an index past the groups, selects none. Ignored while a group
    /// records.
    void Select(int index);
    /// The selected group, or null.
    HxCommandGroup* GetSelectedGroup() const;
    /// The descriptions of the selected group's commands; empty without a selection.
    std::vector<std::string> GetCommandDescriptions() const;
    Buttons GetButtons() const;

    /// Appends a new group and selects it.
    void NewGroup();
    /// Deletes the selected group and selects the one before it (none after the first). Deleting
    /// the paused group ends its recording.
    void DeleteSelectedGroup();
    /// Loads the command file `fileName` into a new group over `activeLayer` and selects it; the
    /// loader's `HxTextException` passes to the caller with nothing changed.
    void LoadGroup(HxLayer* activeLayer, const std::string& fileName);
    /// Does the selected group's commands.
    void ApplySelectedGroup();
    /// Records the window's new edits into the selected group (state 1).
    void Record();
    /// Pauses the recording (state 2): new edits go to the undo history again.
    void Pause();
    /// Ends the recording (state 0) and undoes the recorded edits, last first; they stay in
    /// the group.
    void Stop();

private:
    HxCommandHistory& m_History;
    int m_Selection = -1;
};

/// What the file-explorer panel lists: chosen folders and extensions, and the files of the
/// selected folder's tree whose names end in "." and one of the extensions (without regard to
/// case), grouped by extension in the order the extensions were added and in path order within
/// an extension. Window thread only.
class HxToolsFileExplorerModel
{
public:
    struct Buttons
    {
        bool removeFolder;    // 1071
        bool removeExtension; // 1073
        bool others;          // 1069, 1070
    };

    const std::vector<std::string>& GetFolders() const { return m_Folders; }
    const std::vector<std::string>& GetExtensions() const { return m_Extensions; }
    /// The listed files: name and extension, without the folder.
    const std::vector<std::string>& GetFiles() const { return m_Files; }
    int GetFolderSelection() const { return m_FolderSelection; }
    int GetExtensionSelection() const { return m_ExtensionSelection; }
    Buttons GetButtons() const;

    /// Appends a folder (not selected).
    void AddFolder(const std::string& folder);
    /// Selects a folder and lists its files; -1 selects none and leaves the list.
    void SelectFolder(int index);
    /// Removes the selected folder and selects the first one left; the list stays as it was.
    void RemoveSelectedFolder();
    /// Appends an extension (without the dot) and lists again.
    void AddExtension(const std::string& extension);
    void SelectExtension(int index);
    /// Removes the selected extension, selects the first one left and lists again.
    void RemoveSelectedExtension();
    /// Lists the selected folder's files again; nothing without a selected folder.
    void RefreshFiles();

    /// The files below `folder` (links not followed, unreadable folders skipped) for each of
    /// `extensions` in turn, as name and extension; nothing for a folder that does not exist.
    static std::vector<std::string> ListFiles(const std::string& folder,
                                              const std::vector<std::string>& extensions);

private:
    std::vector<std::string> m_Folders;
    std::vector<std::string> m_Extensions;
    std::vector<std::string> m_Files;
    int m_FolderSelection = -1;
    int m_ExtensionSelection = -1;
};

} // namespace LandweaveMFCUISDK::LayerViewer
