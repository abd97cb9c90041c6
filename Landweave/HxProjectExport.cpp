#include "HxProjectExport.h"

#include "HxProjectLifeCycle.h"

#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxUIManager.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxScenarioManager.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

using LandweaveLib::File::HxFileName;
namespace fs = boost::filesystem;
namespace UI = LandweaveLib::UI;

namespace
{
/// Whether two names reach one file: the same path once made absolute and normal, or (for files
/// that exist) the same file through a link.
bool SameFile(const HxFileName& a, const HxFileName& b)
{
    if (a.IsNoFile() || b.IsNoFile())
        return false;
    const fs::path pathA(a.GetNative());
    const fs::path pathB(b.GetNative());
    if (fs::absolute(pathA).lexically_normal() == fs::absolute(pathB).lexically_normal())
        return true;
    boost::system::error_code error;
    return fs::equivalent(pathA, pathB, error) && !error;
}

using Files = HxExternalFileNamesPresenter::Files;

/// `files` with every collection marked as in place.
Files InPlace(Files files)
{
    for (auto& entry : files)
        entry.second.SetInPlace(true);
    return files;
}

/// `path` made absolute and brought to its normal form, without a trailing ".".
fs::path Normal(const fs::path& path)
{
    fs::path normal = fs::absolute(path).lexically_normal();
    if (normal.filename() == ".")
        normal.remove_filename();
    return normal;
}

/// Where `path` lies in `folder`: its path relative to the folder ("." for the folder itself), or
/// the empty path when it lies outside.
fs::path PlaceIn(const fs::path& path, const fs::path& folder)
{
    const fs::path relative = Normal(path).lexically_relative(Normal(folder));
    if (relative.empty() || *relative.begin() == "..")
        return fs::path();
    return relative;
}

/// Whether `file` is a legend file of `legendsFolder`: one that the copy of the folder takes along.
bool IsLegendOf(const HxFileName& file, const fs::path& legendsFolder)
{
    if (file.IsNoFile() || legendsFolder.empty() || file.GetPath().extension().string() != ".txt")
        return false;
    const fs::path place = PlaceIn(file.GetPath(), legendsFolder);
    return !place.empty() && place != "." && place == place.filename();
}

/// "<what> '<folder>': <the system's reason>."
[[noreturn]] void ThrowFolderError(const std::string& what, const fs::path& folder,
                                   const boost::system::error_code& error)
{
    throw std::runtime_error(what + " '" + LandweaveLib::EscapeControlCharacters(folder.string()) +
                             "': " + error.message() + ".");
}
} // namespace

namespace HxProjectExport
{
std::string FileExistsText(const HxFileName& target)
{
    return "The file '" + LandweaveLib::EscapeControlCharacters(target.GetDisplayName()) +
           "' already exists.\nWhat would you like to do?";
}

LegendCopies::~LegendCopies()
{
    // Also while an exception passes: nothing may leave here.
    try
    {
        Undo();
    }
    catch (...)
    {
    }
}

void LegendCopies::Undo()
{
    boost::system::error_code error;
    for (const fs::path& file : m_MadeFiles)
        fs::remove(file, error);
    m_MadeFiles.clear();
    // Written back as the copy wrote: through a link to the file it names, with the times the
    // hidden file kept of it. Contents that cannot be written back stay in their hidden file.
    for (const auto& [file, kept] : m_Overwritten)
        if (LandweaveLib::IO::CopyFileAtomically(kept.string(), file.string(), nullptr,
                                                 LandweaveLib::IO::Durability::Synced,
                                                 LandweaveLib::IO::CopyTimes::OfSource))
            fs::remove(kept, error);
    m_Overwritten.clear();
    // A folder that holds anything else now stays.
    for (auto folder = m_MadeFolders.rbegin(); folder != m_MadeFolders.rend(); ++folder)
        if (fs::is_empty(*folder, error) && !error)
            fs::remove(*folder, error);
    m_MadeFolders.clear();
}

void LegendCopies::Keep()
{
    boost::system::error_code error;
    for (const auto& overwritten : m_Overwritten)
        fs::remove(overwritten.second, error);
    m_Overwritten.clear();
    m_MadeFiles.clear();
    m_MadeFolders.clear();
}

bool CopyLegendFiles(const fs::path& oldFolder, const fs::path& newFolder, const AskFileExists& ask,
                     LegendCopies& copies)
{
    try
    {
        boost::system::error_code error;
        // The folders that are not there yet, which the copy makes: the outermost first.
        for (fs::path folder = fs::absolute(newFolder); folder.has_relative_path();
             folder = folder.parent_path())
        {
            if (fs::status(folder, error).type() != fs::file_not_found)
                break;
            copies.m_MadeFolders.insert(copies.m_MadeFolders.begin(), folder);
        }
        fs::create_directories(newFolder, error);
        if (error)
            ThrowFolderError("Cannot create the legends folder", newFolder, error);
        bool haveAnswer = false;
        FileExistsAnswer answer;
        // In name order, so that the questions come in an order the user can follow.
        std::vector<fs::path> legends;
        for (fs::directory_iterator it(oldFolder, error), end; !error && it != end; it.increment(error))
            if (it->path().extension().string() == ".txt")
                legends.push_back(it->path());
        if (error)
            ThrowFolderError("Cannot read the legends folder", oldFolder, error);
        std::sort(legends.begin(), legends.end());
        for (const fs::path& legend : legends)
        {
            const fs::path target = newFolder / legend.filename();
            // A target that cannot be looked at is copied over, and the copy says why it fails.
            if (fs::exists(target, error))
            {
                if (!haveAnswer || !answer.sameForAll)
                {
                    answer = ask(HxFileName(target.string()));
                    haveAnswer = true;
                }
                if (answer.answer == 1)
                    continue;
                if (answer.answer != 0)
                {
                    copies.Undo();
                    return false;
                }
                // The contents of a file that the copy replaces wait beside it until the export has
                // ended; the legend itself, reached through a link, is not copied and keeps them.
                if (fs::is_regular_file(target, error) && !(fs::equivalent(legend, target, error) && !error))
                {
                    const fs::path kept = LandweaveLib::IO::TemporarySiblingName(target.string());
                    LandweaveLib::IO::HxCopyFile(target, kept, LandweaveLib::IO::Durability::Synced,
                                                 LandweaveLib::IO::CopyTimes::OfSource);
                    copies.m_Overwritten.emplace_back(target, kept);
                }
            }
            // Only a name at which nothing stood, not even a link, is the copy's own.
            boost::system::error_code nameError;
            const bool made = fs::symlink_status(target, nameError).type() == fs::file_not_found;
            LandweaveLib::IO::HxCopyFile(legend, target);
            if (made)
                copies.m_MadeFiles.push_back(target);
        }
        return true;
    }
    catch (const std::exception& error)
    {
        copies.Undo();
        UI::ShowMessageBox(std::string("Error: ") + error.what(), std::string(),
                           UI::MB_OK | UI::MB_ICONEXCLAMATION);
        return false;
    }
}

bool CopyLegendFiles(const fs::path& oldFolder, const fs::path& newFolder, const AskFileExists& ask)
{
    LegendCopies copies;
    if (!CopyLegendFiles(oldFolder, newFolder, ask, copies))
        return false;
    copies.Keep();
    return true;
}

bool IsCarried(const LandweaveLib::File::HxFileNameCollection& files, int index,
               const fs::path& legendsFolder)
{
    return files.IsFolder(index) || IsLegendOf(files.GetFileName(index), legendsFolder);
}

Files WithoutCarried(const Files& files, const fs::path& legendsFolder)
{
    Files shown;
    for (const auto& [entry, collection] : files)
    {
        LandweaveLib::File::HxFileNameCollection rows;
        rows.SetInPlace(collection.IsInPlace());
        for (int i = 0; i < collection.GetCount(); ++i)
            if (!IsCarried(collection, i, legendsFolder))
                rows.AddItem(collection.GetDescription(i), collection.GetFileName(i));
        if (rows.GetCount() > 0)
            shown.emplace(entry, rows);
    }
    return shown;
}

fs::path BesideProject(const fs::path& path, const ProjectPlace& from, const ProjectPlace& to)
{
    if (path.empty() || from.projectFile.IsNoFile() || to.projectFile.IsNoFile())
        return fs::path();
    const fs::path fromFolder = Normal(from.projectFile.GetPath().parent_path());
    const fs::path toFolder = Normal(to.projectFile.GetPath().parent_path());
    const fs::path place = PlaceIn(path, fromFolder);
    if (fromFolder == toFolder || place.empty())
        return fs::path();
    return place == "." ? toFolder : Normal(toFolder / place);
}

Files Carry(const Files& files, const ProjectPlace& from, const ProjectPlace& to)
{
    const bool legendsMove = !from.legendsFolder.empty() && !to.legendsFolder.empty() &&
                             Normal(from.legendsFolder) != Normal(to.legendsFolder);
    Files carried;
    for (const auto& [entry, collection] : files)
    {
        LandweaveLib::File::HxFileNameCollection moved;
        for (int i = 0; i < collection.GetCount(); ++i)
        {
            const HxFileName& file = collection.GetFileName(i);
            if (file.IsNoFile())
                continue;
            if (collection.IsFolder(i))
            {
                const fs::path beside = BesideProject(file.GetPath(), from, to);
                if (!beside.empty())
                    moved.AddFolder(collection.GetDescription(i), HxFileName(beside));
            }
            else if (legendsMove && IsLegendOf(file, from.legendsFolder))
                moved.AddItem(collection.GetDescription(i),
                              HxFileName(Normal(to.legendsFolder) / file.GetPath().filename()));
        }
        if (moved.GetCount() > 0)
        {
            moved.SetInPlace(true);
            carried.emplace(entry, moved);
        }
    }
    return carried;
}

bool ExportProject(HxProjectLifeCycle& lifeCycle, HxLandweaveProject& project, HxProjectExportView& view)
{
    if (project.IsModified() && !lifeCycle.SaveScenariosForSave())
        return false;
    HxModelController& controller = project.GetModelController();
    HxScenarioManager& scenarios = controller.GetScenarioManager();
    HxUIManager* ui = project.GetUIManager();
    const Files model = controller.GetExternalFileNames();
    const Files scenarioFiles = scenarios.GetExternalFileNames();
    const Files uiFiles = ui != nullptr ? ui->GetExternalFileNames() : Files();
    const fs::path oldFolder = project.GetLegendsDirectory();
    const ProjectPlace from{project.GetFileName(), oldFolder};
    // The project's own outputs, which stay beside the project file as the blocks' working folders do.
    const fs::path oldAnimation = project.GetAnimationDirectory();
    const HxFileName oldLog = project.GetLogFile();
    HxExternalFileNamesPresenter::Describe describe;
    if (ui != nullptr)
        describe = [ui](const std::string& entry, const std::string& description)
        {
            return ui->DescribeModelFile(entry, description);
        };
    HxExternalFileNamesPresenter presenter(
        project.GetFileName(), oldFolder.string(), WithoutCarried(model, oldFolder),
        WithoutCarried(scenarioFiles, oldFolder), WithoutCarried(uiFiles, oldFolder), describe);
    // An export that fails leaves the open project with its own files, which no copy has touched:
    // they are given back in place, so that nothing is copied back over them.
    const auto giveBack = [&]
    {
        try
        {
            controller.SetExternalFileNames(InPlace(model));
            scenarios.SetExternalFileNames(InPlace(scenarioFiles));
            if (ui != nullptr)
                ui->SetExternalFileNames(InPlace(uiFiles));
        }
        catch (const std::exception& error)
        {
            UI::ShowMessageBox(std::string("Cannot change file names.\n") + error.what(), std::string(),
                               UI::MB_OK | UI::MB_ICONEXCLAMATION);
        }
        if (project.GetLegendsDirectory() != oldFolder)
            project.SetLegendsDirectory(oldFolder);
        project.SetAnimationDirectory(oldAnimation);
        project.SetLogFile(oldLog);
    };
    while (view.AskExternalFileNames(presenter))
    {
        const fs::path folder(presenter.GetLegendsFolder());
        // What this attempt copies into the new legends folder: taken back when the attempt fails,
        // so that the folder holds what it held before.
        LegendCopies copies;
        if (Normal(folder) != Normal(project.GetLegendsDirectory()))
        {
            if (!CopyLegendFiles(
                    project.GetLegendsDirectory(), folder,
                    [&view](const HxFileName& target) { return view.AskFileExists(target); }, copies))
                continue;
            project.SetLegendsDirectory(folder);
        }
        try
        {
            // First what goes along by itself, in place: the project's log file and animation
            // folder, the legends' copies and the working folders; then the files of the rows,
            // copied to their new names.
            const ProjectPlace to{presenter.GetProjectFile(), folder};
            const fs::path animation = BesideProject(oldAnimation, from, to);
            if (!animation.empty())
                project.SetAnimationDirectory(animation);
            const fs::path log = oldLog.IsNoFile() ? fs::path() : BesideProject(oldLog.GetPath(), from, to);
            if (!log.empty())
                project.SetLogFile(HxFileName(log));
            controller.SetExternalFileNames(Carry(model, from, to));
            scenarios.SetExternalFileNames(Carry(scenarioFiles, from, to));
            if (ui != nullptr)
                ui->SetExternalFileNames(Carry(uiFiles, from, to));
            controller.SetExternalFileNames(presenter.GetModel());
            scenarios.SetExternalFileNames(presenter.GetScenarios());
            if (ui != nullptr)
                ui->SetExternalFileNames(presenter.GetUserInterface());
        }
        catch (const HxException& error)
        {
            giveBack();
            copies.Undo();
            view.ShowExportError(error);
            continue;
        }
        catch (const std::exception& error)
        {
            giveBack();
            copies.Undo();
            UI::ShowMessageBox(std::string("Cannot change file names.\n") + error.what(), std::string(),
                               UI::MB_OK | UI::MB_ICONEXCLAMATION);
            continue;
        }
        catch (...)
        {
            giveBack();
            copies.Undo();
            UI::ShowMessageBox("Error while changing file names.", std::string(),
                               UI::MB_OK | UI::MB_ICONEXCLAMATION);
            continue;
        }
        bool saved = false;
        try
        {
            saved = lifeCycle.SaveProjectToFile(presenter.GetProjectFile());
        }
        catch (...)
        {
            // The open project must not name the legends that `copies` takes back as it goes.
            giveBack();
            throw;
        }
        if (saved)
        {
            copies.Keep();
            return true;
        }
        giveBack();
        copies.Undo();
    }
    return false;
}
} // namespace HxProjectExport

HxProjectExportView::~HxProjectExportView() = default;

HxExternalFileNamesPresenter::HxExternalFileNamesPresenter(const HxFileName& projectFile,
                                                           const std::string& legendsFolder,
                                                           const Files& model, const Files& scenarios,
                                                           const Files& userInterface, Describe describe)
    : m_InitialProjectFile(projectFile),
      m_InitialLegendsFolder(legendsFolder), m_Initial{model, scenarios, userInterface},
      m_Describe(std::move(describe))
{
    Reset();
}

void HxExternalFileNamesPresenter::Reset()
{
    m_ProjectFile = m_InitialProjectFile;
    m_LegendsFolder = m_InitialLegendsFolder;
    for (int i = 0; i < 3; ++i)
        m_Files[i] = m_Initial[i];
    BuildRows();
}

void HxExternalFileNamesPresenter::BuildRows()
{
    static const char* const sections[3] = {"Model", "Scenarios", "User interface"};
    m_Rows.clear();
    for (int map = 0; map < 3; ++map)
    {
        Row section;
        section.section = true;
        section.name = sections[map];
        section.readOnly = true;
        m_Rows.push_back(section);
        for (const auto& [entry, files] : m_Files[map])
            for (int i = 0; i < files.GetCount(); ++i)
            {
                Row row;
                row.name = i == 0 ? entry : std::string();
                row.description = map == 0 && m_Describe ? m_Describe(entry, files.GetDescription(i))
                                                         : files.GetDescription(i);
                row.file = files.GetFileName(i).GetDisplayName();
                row.readOnly = m_Initial[map].at(entry).GetFileName(i).IsNoFile();
                row.map = map;
                row.entry = entry;
                row.index = i;
                m_Rows.push_back(row);
            }
    }
}

bool HxExternalFileNamesPresenter::Accept(const HxFileName& projectFile, const std::string& legendsFolder,
                                          const std::vector<std::string>& cells, int& badRow)
{
    badRow = -1;
    if (projectFile.IsNoFile())
    {
        UI::ShowMessageBox("Please enter a project file name.", std::string(),
                           UI::MB_OK | UI::MB_ICONEXCLAMATION);
        return false;
    }
    if (legendsFolder.empty())
    {
        UI::ShowMessageBox("Please enter a legend files folder.", std::string(),
                           UI::MB_OK | UI::MB_ICONEXCLAMATION);
        return false;
    }
    Files files[3] = {m_Files[0], m_Files[1], m_Files[2]};
    const std::string noFile = HxFileName().GetDisplayName();
    // New name (full path) → the old file and the row that first took it.
    std::map<std::string, std::pair<std::string, int>> targets;
    for (size_t r = 0; r < m_Rows.size() && r < cells.size(); ++r)
    {
        const Row& row = m_Rows[r];
        if (row.section || row.readOnly)
            continue;
        const HxFileName name = cells[r] == noFile || cells[r].empty() ? HxFileName() : HxFileName(cells[r]);
        if (name.IsNoFile())
        {
            UI::ShowMessageBox("Please specify a valid file name for '" + row.description +
                                   "' in model block '" + row.entry + "'.",
                               std::string(), UI::MB_OK | UI::MB_ICONEXCLAMATION);
            badRow = static_cast<int>(r);
            return false;
        }
        // The second copy would overwrite the first in the exported project; rows of one file may
        // keep sharing its new name.
        const std::string old = m_Initial[row.map].at(row.entry).GetFileName(row.index).GetNative();
        const auto [taken, inserted] =
            targets.emplace(name.GetNative(), std::make_pair(old, static_cast<int>(r)));
        if (!inserted && taken->second.first != old)
        {
            UI::ShowMessageBox("Two files would be exported to '" +
                                   LandweaveLib::EscapeControlCharacters(name.GetDisplayName()) + "'.",
                               std::string(), UI::MB_OK | UI::MB_ICONEXCLAMATION);
            badRow = static_cast<int>(r);
            return false;
        }
        // A copy that replaced a file of the open project would leave that project, and any
        // later copy that reads the file, with other data.
        const HxFileName& current = m_Initial[row.map].at(row.entry).GetFileName(row.index);
        for (const Row& other : m_Rows)
        {
            if (other.section || other.readOnly)
                continue;
            const HxFileName& used = m_Initial[other.map].at(other.entry).GetFileName(other.index);
            if (SameFile(name, used) && !SameFile(used, current))
            {
                UI::ShowMessageBox("'" + LandweaveLib::EscapeControlCharacters(name.GetDisplayName()) +
                                       "' is the file of '" + other.description + "' in model block '" +
                                       other.entry +
                                       "' of the open project.\nPlease choose another file name.",
                                   std::string(), UI::MB_OK | UI::MB_ICONEXCLAMATION);
                badRow = static_cast<int>(r);
                return false;
            }
        }
        files[row.map][row.entry].SetFileName(row.index, name);
    }
    // Once for every file that the export would replace.
    std::vector<HxFileName> replaced;
    for (size_t r = 0; r < m_Rows.size() && r < cells.size(); ++r)
    {
        const Row& row = m_Rows[r];
        if (row.section || row.readOnly)
            continue;
        const HxFileName& name = files[row.map].at(row.entry).GetFileName(row.index);
        boost::system::error_code error;
        if (SameFile(name, m_Initial[row.map].at(row.entry).GetFileName(row.index)) ||
            !fs::exists(name.GetPath(), error) ||
            std::any_of(replaced.begin(), replaced.end(),
                        [&name](const HxFileName& asked) { return SameFile(asked, name); }))
            continue;
        if (UI::ShowMessageBox("The file '" + LandweaveLib::EscapeControlCharacters(name.GetDisplayName()) +
                                   "' already exists.\nDo you want to replace it?",
                               std::string(),
                               UI::MB_YESNO | UI::MB_ICONQUESTION | UI::MB_DEFBUTTON2) != UI::IDYES)
        {
            badRow = static_cast<int>(r);
            return false;
        }
        replaced.push_back(name);
    }
    m_ProjectFile = projectFile;
    m_LegendsFolder = legendsFolder;
    for (int i = 0; i < 3; ++i)
        m_Files[i] = files[i];
    BuildRows();
    return true;
}
