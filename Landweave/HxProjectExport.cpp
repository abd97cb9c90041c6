#include "HxProjectExport.h"

#include "HxProjectLifeCycle.h"

#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFileIdentity.h"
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

/// Whether anything stands at `path`, a link (also a broken one) included.
bool Stands(const fs::path& path)
{
    boost::system::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_not_found;
}

using LandweaveLib::IO::HxFileIdentity;

/// The identity of the regular file that `path` names (through links); none when it names none.
std::optional<HxFileIdentity> RegularFileAt(const fs::path& path)
{
    std::optional<HxFileIdentity> identity = HxFileIdentity::Of(path.string(), true);
    if (identity && identity->kind != HxFileIdentity::Regular)
        identity.reset();
    return identity;
}

/// Whether the file that `now` shows has the size and modification time it had as `before`.
bool SameSizeAndTime(const HxFileIdentity& before, const HxFileIdentity& now)
{
    return now.size == before.size && now.modifiedSeconds == before.modifiedSeconds &&
           now.modifiedNanoseconds == before.modifiedNanoseconds;
}

/// A hidden name beside `path` for the contents kept of it. Not the name of a writer's temporary
/// file: the next write of `path` removes such files as leftovers of a write that was ended, and
/// the project file's save does so before it writes.
fs::path KeptName(const fs::path& path)
{
    for (;;)
    {
        std::string name = LandweaveLib::IO::TemporarySiblingName(path.string());
        const std::string temporary = ".tmp";
        if (name.size() > temporary.size() &&
            name.compare(name.size() - temporary.size(), temporary.size(), temporary) == 0)
            name.resize(name.size() - temporary.size());
        name += ".kept";
        if (!Stands(name))
            return name;
    }
}

/// A file name up to its extension: "lu" of "lu.asc", ".hidden" of ".hidden".
std::string Stem(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

/// Whether `path` lies in the folder of `family` with a name that begins as the family's do.
bool IsOfFamily(const fs::path& path, const std::pair<fs::path, std::string>& family)
{
    return path.parent_path() == family.first && path.filename().string().rfind(family.second, 0) == 0;
}

/// Removes what the export made at `name`: a file or a link, or a folder once empty.
void RemoveMade(const fs::path& name)
{
    boost::system::error_code error;
    fs::remove(name, error);
}

/// Takes back what the export wrote, and names the files that could not be given their contents
/// back with the hidden files that keep them.
void UndoAndTell(HxProjectExport::TakeBack& written)
{
    const std::vector<HxProjectExport::TakeBack::Kept> left = written.Undo();
    if (left.empty())
        return;
    std::string text;
    for (const HxProjectExport::TakeBack::Kept& kept : left)
        text += (text.empty() ? "" : "\n") + std::string("Cannot give back the former contents of '") +
                LandweaveLib::EscapeControlCharacters(kept.file.string()) + "'. They are kept in '" +
                LandweaveLib::EscapeControlCharacters(kept.contents.string()) + "'.";
    UI::ShowMessageBox(text, std::string(), UI::MB_OK | UI::MB_ICONEXCLAMATION);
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

TakeBack::~TakeBack()
{
    // Also while an exception passes: nothing may leave here. Contents that cannot be written back
    // stay in their hidden files.
    try
    {
        static_cast<void>(Undo());
    }
    catch (...)
    {
    }
}

void TakeBack::GuardFolder(const fs::path& folder)
{
    std::vector<fs::path> missing;
    for (fs::path above = Normal(folder); above.has_relative_path(); above = above.parent_path())
    {
        if (Stands(above))
            break;
        missing.insert(missing.begin(), above);
    }
    for (const fs::path& made : missing)
        if (std::find(m_MadeFolders.begin(), m_MadeFolders.end(), made) == m_MadeFolders.end())
            m_MadeFolders.push_back(made);
}

void TakeBack::Guard(const fs::path& file, Companions companions)
{
    const fs::path name = Normal(file);
    GuardFolder(name.parent_path());
    Note(name);
    if (companions == Alone)
        return;
    const Family family{name.parent_path(), Stem(name.filename().string()) + "."};
    if (std::find(m_Families.begin(), m_Families.end(), family) == m_Families.end())
        m_Families.push_back(family);
    boost::system::error_code error;
    for (fs::directory_iterator it(family.first, error), end; !error && it != end; it.increment(error))
        if (IsOfFamily(it->path(), family))
            Note(it->path());
}

void TakeBack::Note(const fs::path& name)
{
    if (std::any_of(m_Noted.begin(), m_Noted.end(), [&name](const Noted& noted) { return noted.name == name; }))
        return;
    Noted noted;
    noted.name = name;
    noted.existed = Stands(name);
    if (noted.existed)
        noted.file = RegularFileAt(name);
    if (noted.file)
    {
        noted.kept = KeptName(name);
        LandweaveLib::IO::HxCopyFile(name, noted.kept, LandweaveLib::IO::Durability::Synced,
                                     LandweaveLib::IO::CopyTimes::OfSource);
    }
    m_Noted.push_back(noted);
}

std::vector<TakeBack::Kept> TakeBack::Undo()
{
    const auto isNew = [this](const fs::path& name)
    {
        return std::none_of(m_Noted.begin(), m_Noted.end(),
                            [&name](const Noted& noted) { return noted.existed && noted.name == name; });
    };
    for (const Family& family : m_Families)
    {
        std::vector<fs::path> made;
        boost::system::error_code error;
        for (fs::directory_iterator it(family.first, error), end; !error && it != end; it.increment(error))
            if (IsOfFamily(it->path(), family) && isNew(it->path()))
                made.push_back(it->path());
        for (const fs::path& name : made)
            RemoveMade(name);
    }
    for (const Noted& noted : m_Noted)
        if (!noted.existed)
            RemoveMade(noted.name);
    // Written back as the export wrote: through a link to the file it names, with the times the
    // hidden file kept of it. A file as it was noted is left alone.
    std::vector<Kept> left;
    for (const Noted& noted : m_Noted)
    {
        if (noted.kept.empty())
            continue;
        const std::optional<HxFileIdentity> now = RegularFileAt(noted.name);
        const bool unchanged = now && SameSizeAndTime(*noted.file, *now);
        boost::system::error_code error;
        if (unchanged || LandweaveLib::IO::CopyFileAtomically(noted.kept.string(), noted.name.string(), nullptr,
                                                              LandweaveLib::IO::Durability::Synced,
                                                              LandweaveLib::IO::CopyTimes::OfSource))
            fs::remove(noted.kept, error);
        else
            left.push_back({noted.name, noted.kept});
    }
    // A folder that holds anything else now stays.
    for (auto folder = m_MadeFolders.rbegin(); folder != m_MadeFolders.rend(); ++folder)
    {
        boost::system::error_code error;
        if (fs::is_empty(*folder, error) && !error)
            fs::remove(*folder, error);
    }
    m_Noted.clear();
    m_Families.clear();
    m_MadeFolders.clear();
    return left;
}

void TakeBack::Keep()
{
    boost::system::error_code error;
    for (const Noted& noted : m_Noted)
        if (!noted.kept.empty())
            fs::remove(noted.kept, error);
    m_Noted.clear();
    m_Families.clear();
    m_MadeFolders.clear();
}

bool CopyLegendFiles(const fs::path& oldFolder, const fs::path& newFolder, const AskFileExists& ask,
                     TakeBack& written)
{
    try
    {
        boost::system::error_code error;
        written.GuardFolder(newFolder);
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
                    UndoAndTell(written);
                    return false;
                }
            }
            written.Guard(target);
            LandweaveLib::IO::HxCopyFile(legend, target);
        }
        return true;
    }
    catch (const std::exception& error)
    {
        UndoAndTell(written);
        UI::ShowMessageBox(std::string("Error: ") + error.what(), std::string(),
                           UI::MB_OK | UI::MB_ICONEXCLAMATION);
        return false;
    }
}

bool CopyLegendFiles(const fs::path& oldFolder, const fs::path& newFolder, const AskFileExists& ask)
{
    TakeBack written;
    if (!CopyLegendFiles(oldFolder, newFolder, ask, written))
        return false;
    written.Keep();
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
        // What this attempt writes: taken back when the attempt fails, so that every place holds
        // what it held before.
        TakeBack written;
        if (Normal(folder) != Normal(project.GetLegendsDirectory()))
        {
            if (!CopyLegendFiles(
                    project.GetLegendsDirectory(), folder,
                    [&view](const HxFileName& target) { return view.AskFileExists(target); }, written))
                continue;
            project.SetLegendsDirectory(folder);
        }
        try
        {
            // Before anything is written over: the data files copied now or saved with the project
            // (with the companions a raster format writes), and the project file.
            for (const HxFileName& file : presenter.GetWrittenFiles())
                written.Guard(fs::path(file.GetNative()), TakeBack::WithCompanions);
            written.Guard(fs::path(presenter.GetProjectFile().GetNative()));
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
            UndoAndTell(written);
            view.ShowExportError(error);
            continue;
        }
        catch (const std::exception& error)
        {
            giveBack();
            UndoAndTell(written);
            UI::ShowMessageBox(std::string("Cannot change file names.\n") + error.what(), std::string(),
                               UI::MB_OK | UI::MB_ICONEXCLAMATION);
            continue;
        }
        catch (...)
        {
            giveBack();
            UndoAndTell(written);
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
            // The open project must not name the files that `written` takes back as it goes.
            giveBack();
            throw;
        }
        if (saved)
        {
            written.Keep();
            return true;
        }
        giveBack();
        UndoAndTell(written);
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

std::vector<HxFileName> HxExternalFileNamesPresenter::GetWrittenFiles() const
{
    std::vector<HxFileName> written;
    for (const Row& row : m_Rows)
    {
        if (row.section || row.readOnly)
            continue;
        const HxFileName& name = m_Files[row.map].at(row.entry).GetFileName(row.index);
        if (name.IsNoFile() || SameFile(name, m_Initial[row.map].at(row.entry).GetFileName(row.index)) ||
            std::any_of(written.begin(), written.end(),
                        [&name](const HxFileName& other) { return SameFile(other, name); }))
            continue;
        written.push_back(name);
    }
    return written;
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
