#include "LandweaveMFCUISDK/LayerViewer/HxToolsPanelModels.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"

#include <boost/algorithm/string/predicate.hpp>

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace LandweaveMFCUISDK::LayerViewer
{

namespace
{
constexpr std::int32_t Idle = 0;
constexpr std::int32_t Recording = 1;
constexpr std::int32_t Paused = 2;

template <class List> auto At(List& list, int index)
{
    auto it = list.begin();
    std::advance(it, index);
    return it;
}
} // namespace

std::vector<std::string> HxToolsCommandsModel::GetGroupNames() const
{
    std::vector<std::string> names;
    for (const HxCommandGroup& group : m_History.GetCommandGroups())
        names.push_back(group.GetName());
    return names;
}

int HxToolsCommandsModel::GetSelection() const
{
    // Groups may have gone through other ways than this panel.
    return m_Selection < static_cast<int>(m_History.GetCommandGroups().size()) ? m_Selection : -1;
}

void HxToolsCommandsModel::Select(int index)
{
    if (m_History.GetRecordingState() == Recording)
        return;
    m_Selection = index >= 0 && index < static_cast<int>(m_History.GetCommandGroups().size()) ? index : -1;
}

HxCommandGroup* HxToolsCommandsModel::GetSelectedGroup() const
{
    const int selection = GetSelection();
    return selection < 0 ? nullptr : &*At(m_History.GetCommandGroups(), selection);
}

std::vector<std::string> HxToolsCommandsModel::GetCommandDescriptions() const
{
    std::vector<std::string> descriptions;
    if (const HxCommandGroup* group = GetSelectedGroup())
        for (const auto& command : group->GetCommands())
            descriptions.push_back(command->GetDescription());
    return descriptions;
}

HxToolsCommandsModel::Buttons HxToolsCommandsModel::GetButtons() const
{
    const std::int32_t state = m_History.GetRecordingState();
    const bool recording = state == Recording;
    // The group list stays fixed while paused too, so that resuming records into the same group.
    return Buttons{state == Idle, !recording, !recording, !recording, !recording, recording, recording};
}

void HxToolsCommandsModel::NewGroup()
{
    if (m_History.GetRecordingState() == Recording)
        return;
    m_History.GetCommandGroups().emplace_back();
    m_Selection = static_cast<int>(m_History.GetCommandGroups().size()) - 1;
}

void HxToolsCommandsModel::DeleteSelectedGroup()
{
    const int selection = GetSelection();
    const std::int32_t state = m_History.GetRecordingState();
    if (selection < 0 || state == Recording)
        return;
    auto group = At(m_History.GetCommandGroups(), selection);
    // The selection cannot change while paused: the paused group is the selected one.
    if (state == Paused || m_History.GetRecordingGroup() == &*group)
    {
        m_History.SetRecordingGroup(nullptr);
        m_History.SetRecordingState(Idle);
    }
    m_History.GetCommandGroups().erase(group);
    m_Selection = selection - 1;
}

void HxToolsCommandsModel::LoadGroup(HxLayer* activeLayer, const std::string& fileName)
{
    if (m_History.GetRecordingState() == Recording)
        return;
    const int before = static_cast<int>(m_History.GetCommandGroups().size());
    if (m_History.LoadCommandGroup(activeLayer, fileName))
        m_Selection = before;
}

void HxToolsCommandsModel::ApplySelectedGroup()
{
    if (HxCommandGroup* group = GetSelectedGroup())
        group->Do();
}

void HxToolsCommandsModel::Record()
{
    HxCommandGroup* group = GetSelectedGroup();
    if (group == nullptr || m_History.GetRecordingState() == Recording)
        return;
    m_History.SetRecordingState(Recording);
    m_History.SetRecordingGroup(group);
}

void HxToolsCommandsModel::Pause()
{
    if (m_History.GetRecordingState() != Recording)
        return;
    m_History.SetRecordingState(Paused);
    m_History.SetRecordingGroup(nullptr);
}

void HxToolsCommandsModel::Stop()
{
    if (m_History.GetRecordingState() != Recording)
        return;
    HxCommandGroup* group = m_History.GetRecordingGroup();
    m_History.SetRecordingState(Idle);
    m_History.SetRecordingGroup(nullptr);
    if (group != nullptr)
        group->Undo();
}

HxToolsFileExplorerModel::Buttons HxToolsFileExplorerModel::GetButtons() const
{
    const bool folder = m_FolderSelection >= 0;
    const bool extension = m_ExtensionSelection >= 0;
    return Buttons{folder, extension, folder || extension};
}

void HxToolsFileExplorerModel::AddFolder(const std::string& folder)
{
    m_Folders.push_back(folder);
}

void HxToolsFileExplorerModel::SelectFolder(int index)
{
    m_FolderSelection = index >= 0 && index < static_cast<int>(m_Folders.size()) ? index : -1;
    RefreshFiles();
}

void HxToolsFileExplorerModel::RemoveSelectedFolder()
{
    if (m_FolderSelection < 0)
        return;
    m_Folders.erase(m_Folders.begin() + m_FolderSelection);
    m_FolderSelection = m_Folders.empty() ? -1 : 0;
}

void HxToolsFileExplorerModel::AddExtension(const std::string& extension)
{
    m_Extensions.push_back(extension);
    RefreshFiles();
}

void HxToolsFileExplorerModel::SelectExtension(int index)
{
    m_ExtensionSelection = index >= 0 && index < static_cast<int>(m_Extensions.size()) ? index : -1;
}

void HxToolsFileExplorerModel::RemoveSelectedExtension()
{
    if (m_ExtensionSelection < 0)
        return;
    m_Extensions.erase(m_Extensions.begin() + m_ExtensionSelection);
    m_ExtensionSelection = m_Extensions.empty() ? -1 : 0;
    RefreshFiles();
}

void HxToolsFileExplorerModel::RefreshFiles()
{
    if (m_FolderSelection < 0)
        return;
    m_Files = ListFiles(m_Folders[static_cast<std::size_t>(m_FolderSelection)], m_Extensions);
}

std::vector<std::string> HxToolsFileExplorerModel::ListFiles(const std::string& folder,
                                                             const std::vector<std::string>& extensions)
{
    namespace fs = std::filesystem;
    struct Match
    {
        std::size_t extension;
        // The path with its separators made the lowest character, so that the text order is the
        // order of paths element by element.
        std::string key;
        std::string name;
    };
    std::vector<std::string> suffixes;
    for (const std::string& extension : extensions)
        suffixes.push_back("." + extension);

    std::vector<Match> matches;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, fs::directory_options::skip_permission_denied, error),
         end;
         !error && entry != end; entry.increment(error))
    {
        std::error_code typeError;
        if (!entry->is_regular_file(typeError))
            continue;
        const std::string& path = entry->path().native();
        const std::size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        for (std::size_t i = 0; i < suffixes.size(); ++i)
        {
            if (name.size() < suffixes[i].size() || !boost::algorithm::iends_with(name, suffixes[i]))
                continue;
            std::string key = path;
            std::replace(key.begin(), key.end(), '/', '\x01');
            matches.push_back(Match{i, std::move(key), name});
        }
    }
    std::sort(matches.begin(), matches.end(),
              [](const Match& a, const Match& b)
              { return a.extension != b.extension ? a.extension < b.extension : a.key < b.key; });

    std::vector<std::string> files;
    files.reserve(matches.size());
    for (Match& match : matches)
        files.push_back(std::move(match.name));
    return files;
}

} // namespace LandweaveMFCUISDK::LayerViewer
