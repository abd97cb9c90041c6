#pragma once

#include "LandweaveLib/HxFileNameCollection.h"

#include <boost/filesystem/path.hpp>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

/// What a project export needs besides its windows: copying the legend files into a new folder and
/// the choices of the export dialog.
namespace HxProjectExport
{
/// The answer to "The file '…' already exists.": 0 overwrite, 1 skip, 2 abort; `sameForAll` ticks
/// "Use the same answer for all subsequent files".
struct FileExistsAnswer
{
    int answer = 2;
    bool sameForAll = false;
};
using AskFileExists = std::function<FileExistsAnswer(const LandweaveLib::File::HxFileName& target)>;

/// The question's text for `target` (its display form).
std::string FileExistsText(const LandweaveLib::File::HxFileName& target);

/// What a copy of the legend files did to the new folder: the folders it made, the files it made
/// and the contents of the files it overwrote, so that an export that fails later leaves the folder
/// as it found it. Until `Undo` or `Keep` the overwritten contents wait in hidden files beside
/// their files; an object that goes without either takes the copies back (`Undo`), so that only an
/// export that finished keeps them, whatever ended the others.
class LegendCopies
{
public:
    LegendCopies() = default;
    ~LegendCopies();
    LegendCopies(const LegendCopies&) = delete;
    LegendCopies& operator=(const LegendCopies&) = delete;

    /// Removes the files the copy made, gives the files it overwrote their contents and modification
    /// times back and removes the folders it made once they are empty. As far as it goes: what
    /// cannot be undone stays.
    void Undo();
    /// The copies stay and the overwritten contents are dropped.
    void Keep();

private:
    friend bool CopyLegendFiles(const boost::filesystem::path&, const boost::filesystem::path&,
                                const AskFileExists&, LegendCopies&);

    /// The folders made, the outermost first.
    std::vector<boost::filesystem::path> m_MadeFolders;
    std::vector<boost::filesystem::path> m_MadeFiles;
    /// Each overwritten file and the hidden file that holds its contents before the copy.
    std::vector<std::pair<boost::filesystem::path, boost::filesystem::path>> m_Overwritten;
};

/// Copies every file of `oldFolder` whose extension is exactly ".txt" into `newFolder` (made with
/// missing parents). An existing target is asked about (unless an earlier answer was for all):
/// skip, overwrite or abort. False on abort and, after "Error: " + text was shown, on a failed
/// copy; then what the copy did is undone, and a target that was skipped or asked about stays as it
/// was. On success `copies` says what was done, for the caller to undo or keep.
[[nodiscard]] bool CopyLegendFiles(const boost::filesystem::path& oldFolder,
                                   const boost::filesystem::path& newFolder, const AskFileExists& ask,
                                   LegendCopies& copies);
/// `CopyLegendFiles` whose copies are kept when it succeeds.
[[nodiscard]] bool CopyLegendFiles(const boost::filesystem::path& oldFolder,
                                   const boost::filesystem::path& newFolder, const AskFileExists& ask);
} // namespace HxProjectExport

class HxException;
class HxLandweaveProject;
class HxProjectLifeCycle;
class HxExternalFileNamesPresenter;

/// What the export needs of the frame: its two dialogs and the error box. Window thread only.
class HxProjectExportView
{
public:
    virtual ~HxProjectExportView();
    /// The export dialog over `presenter`; false when cancelled.
    virtual bool AskExternalFileNames(HxExternalFileNamesPresenter& presenter) = 0;
    /// "The file '…' already exists." with Overwrite, Skip and Abort.
    virtual HxProjectExport::FileExistsAnswer AskFileExists(const LandweaveLib::File::HxFileName& target) = 0;
    virtual void ShowExportError(const HxException& error) = 0;
};

namespace HxProjectExport
{
/// Saves the open project and all its data files elsewhere: unsaved scenario changes first (a
/// cancel ends it), then the export dialog until the legends are copied, the new names given to
/// the model, the scenarios and the user interface, and the project saved under its new name.
/// When giving the names or saving fails, the open project gets back its own legends folder and
/// files (named in place: nothing is copied back) and the legends copied into the new legends
/// folder are taken back from it (`LegendCopies::Undo`) before the dialog comes again. False when
/// the user gave up. Anything unexpected that escapes the save goes on to the caller after the
/// same: the open project has its own files again and the new legends folder is as it was.
bool ExportProject(HxProjectLifeCycle& lifeCycle, HxLandweaveProject& project, HxProjectExportView& view);

using Files = std::map<std::string, LandweaveLib::File::HxFileNameCollection>;

/// Where a project lies: its file and its legends folder.
struct ProjectPlace
{
    LandweaveLib::File::HxFileName projectFile;
    boost::filesystem::path legendsFolder;
};

/// Whether the export carries the item `index` of `files` itself rather than through a row of its
/// dialog: a folder in which a block works, and a legend file (".txt") right in the project's
/// legends folder `legendsFolder`, which goes with the copy of that folder.
bool IsCarried(const LandweaveLib::File::HxFileNameCollection& files, int index,
               const boost::filesystem::path& legendsFolder);
/// `files` without the items the export carries itself (`IsCarried`), and without the entries
/// left empty: the dialog's rows.
Files WithoutCarried(const Files& files, const boost::filesystem::path& legendsFolder);
/// Where `path` goes when the project moves from `from` to `to`: a file or folder in the project's
/// folder (or that folder itself) to the same place beside the new project file. Empty when it lies
/// elsewhere, the project stays in its folder or either project file is not set.
boost::filesystem::path BesideProject(const boost::filesystem::path& path, const ProjectPlace& from,
                                      const ProjectPlace& to);
/// The new names of the items the export carries itself, for a project that moves from `from` to
/// `to`: a folder in the project's folder goes to the same place beside the new project file
/// (`BesideProject`; one elsewhere stays), and a legend of the legends folder to the file of its
/// name in the new legends folder. Only the items whose name changes, in entries of their own,
/// marked as in place: the legends were copied with their folder, and a working folder holds
/// nothing to carry.
Files Carry(const Files& files, const ProjectPlace& from, const ProjectPlace& to);
} // namespace HxProjectExport

/// The export dialog's choices without the window: the project file, the legends folder and the
/// external files of the model, the scenarios and the user interface as rows of a grid, with OK's
/// checks and Reset. Window thread only.
class HxExternalFileNamesPresenter
{
public:
    using Files = std::map<std::string, LandweaveLib::File::HxFileNameCollection>;

    /// One grid row: a section row ("Model", "Scenarios", "User interface") or one file of an entry.
    struct Row
    {
        bool section = false;
        /// The section's name, or the entry's name in its first row only.
        std::string name;
        /// The file's description in the user's words.
        std::string description;
        /// The display form of the file name.
        std::string file;
        /// Section rows and files that were never set.
        bool readOnly = false;
        /// Which map (0 model, 1 scenarios, 2 user interface), entry and file the row stands for.
        int map = -1;
        std::string entry;
        int index = -1;
    };

    /// What the user reads for a model file: its entry (block) and its description as the block
    /// lists it.
    using Describe = std::function<std::string(const std::string& entry, const std::string& description)>;

    /// `describe` words the model rows' descriptions (as the user interface's pages name the files);
    /// without it they read as the blocks list them.
    HxExternalFileNamesPresenter(const LandweaveLib::File::HxFileName& projectFile,
                                 const std::string& legendsFolder, const Files& model, const Files& scenarios,
                                 const Files& userInterface, Describe describe = {});

    const std::vector<Row>& GetRows() const { return m_Rows; }
    const LandweaveLib::File::HxFileName& GetProjectFile() const { return m_ProjectFile; }
    const std::string& GetLegendsFolder() const { return m_LegendsFolder; }
    const Files& GetModel() const { return m_Files[0]; }
    const Files& GetScenarios() const { return m_Files[1]; }
    const Files& GetUserInterface() const { return m_Files[2]; }

    /// OK's checks in order, showing the first failure's message: a project file, a legends folder,
    /// a valid name in every file row that had a file (`cells` holds the grid's file texts by row),
    /// no two different files given one new name, and no new name that reaches another file of
    /// the open project (by any spelling or link); then the question whether to replace each
    /// existing file that a new name reaches, once per file. False with `badRow` the row to select
    /// (-1 for the two edits) when a check fails or a replacement is declined; true with the
    /// values taken over.
    bool Accept(const LandweaveLib::File::HxFileName& projectFile, const std::string& legendsFolder,
                const std::vector<std::string>& cells, int& badRow);
    /// Everything back to the values the dialog opened with.
    void Reset();

private:
    void BuildRows();

    LandweaveLib::File::HxFileName m_InitialProjectFile;
    std::string m_InitialLegendsFolder;
    Files m_Initial[3];
    LandweaveLib::File::HxFileName m_ProjectFile;
    std::string m_LegendsFolder;
    Files m_Files[3];
    std::vector<Row> m_Rows;
    Describe m_Describe;
};
