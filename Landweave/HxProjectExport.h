#pragma once

#include "LandweaveLib/HxFileIdentity.h"
#include "LandweaveLib/HxFileNameCollection.h"

#include <boost/filesystem/path.hpp>

#include <functional>
#include <map>
#include <optional>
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

/// What an export wrote into other places than the open project's own files, for an export that
/// fails to leave every place as it found it. Each file is noted (`Guard`) before the export writes
/// it: a file there is copied, contents and times, into a hidden file beside it that waits until
/// `Undo` or `Keep` (named so that no clean-up of a writer's temporary files takes it), a name at
/// which nothing stands is the export's own, and so are the folders missing above it. An object
/// that goes without either takes back what was written (`Undo`, quietly), so that only an export
/// that finished keeps it, whatever ended the others.
class TakeBack
{
public:
    /// Whether a file is noted with the files beside it that share its name up to its extension
    /// ("lu.asc" with "lu.prj" and "lu.asc.aux.xml"), which a raster format writes and removes
    /// with it.
    enum Companions
    {
        Alone,
        WithCompanions
    };
    /// A file that `Undo` could not give back its contents, and the hidden file that keeps them.
    struct Kept
    {
        boost::filesystem::path file;
        boost::filesystem::path contents;
    };

    TakeBack() = default;
    ~TakeBack();
    TakeBack(const TakeBack&) = delete;
    TakeBack& operator=(const TakeBack&) = delete;

    /// Notes `file` (and its companions) before the export writes it; a name noted before stays as
    /// noted then. Throws when the contents of a file there cannot be kept: the export must not
    /// write what it could not take back.
    void Guard(const boost::filesystem::path& file, Companions companions = Alone);
    /// Notes the folders missing at `folder` and above it, which the export is about to make.
    void GuardFolder(const boost::filesystem::path& folder);
    /// Removes the files and companions that are new since they were noted, gives each noted file
    /// whose size or modification time changed, or that is gone, its contents and modification
    /// time back (through a link to the file it names, as the export wrote) and removes the folders
    /// made once they are empty. As far as it goes: a file whose contents cannot be written back
    /// keeps them in its hidden file, and is answered.
    std::vector<Kept> Undo();
    /// What was written stays, and the hidden files go.
    void Keep();

private:
    struct Noted
    {
        boost::filesystem::path name;
        /// Whether anything stood at the name, a link included.
        bool existed = false;
        /// The regular file that stood there (through a link), as it was noted; none for another.
        std::optional<LandweaveLib::IO::HxFileIdentity> file;
        /// The hidden file with the contents of `file`; empty when there was none.
        boost::filesystem::path kept;
    };
    /// A folder and a name's beginning ("lu."): the companions noted of a file in that folder.
    using Family = std::pair<boost::filesystem::path, std::string>;

    void Note(const boost::filesystem::path& name);

    std::vector<Noted> m_Noted;
    std::vector<Family> m_Families;
    /// The folders made, in the order they were noted (each outer one before its inner ones).
    std::vector<boost::filesystem::path> m_MadeFolders;
};

/// Copies every file of `oldFolder` whose extension is exactly ".txt" into `newFolder` (made with
/// missing parents). An existing target is asked about (unless an earlier answer was for all):
/// skip, overwrite or abort. False on abort and, after "Error: " + text was shown, on a failed
/// copy; then what the copy did is taken back (`TakeBack::Undo`), and a target that was skipped or
/// asked about stays as it was. On success `written` has noted what the copy wrote, for the caller
/// to undo or keep.
[[nodiscard]] bool CopyLegendFiles(const boost::filesystem::path& oldFolder,
                                   const boost::filesystem::path& newFolder, const AskFileExists& ask,
                                   TakeBack& written);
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
/// files (named in place: nothing is copied back), and every file the export wrote is taken back
/// (`TakeBack::Undo`): the legends copied into the new legends folder, the data files copied to
/// their new names with their companions and the project file, a file it replaced given its
/// contents and times back and a new one removed. A file that could not be given back is named
/// with the hidden file that keeps its contents; then the dialog comes again. False when the user
/// gave up. Anything unexpected that escapes the save goes on to the caller after the same: the
/// open project has its own files again and every place the export wrote is as it was.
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
    /// The files that the names taken over write: the new name of each file row that reaches
    /// another file than the one the row opened with, once each.
    std::vector<LandweaveLib::File::HxFileName> GetWrittenFiles() const;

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
