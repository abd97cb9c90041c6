#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace LandweaveLib::IO
{

/// The file that a write through a temporary file and a rename replaces when it is asked to write
/// `path`; every such write of the system asks here, so that all of them replace a file alike:
/// - a symbolic link, also one whose file does not exist yet, is followed to the file it names: the
///   temporary file goes beside that file and is renamed over it, and the link stays a link, so that
///   a file the user keeps as a link (a project file) stays one; under `HxReplaceLinksScope` the
///   link itself is replaced instead;
/// - a folder is never replaced, nor is an existing file that may not be written: one that
///   `access` denies writing, or one without any write permission bit, so that a file made
///   read-only on purpose stays protected from root as well.
/// Nothing when `path` may not be replaced (also for an empty name or a loop of links), with errno
/// saying why (EISDIR for a folder, EACCES or EROFS for a file that may not be written, ELOOP,
/// ENOENT for an empty name, or the system's own answer); otherwise the name to write beside and
/// rename over, which need not exist yet.
[[nodiscard]] std::optional<std::string> ReplacementTarget(const std::string& path);

/// While an object of this class lives, the writes of this thread through this file's functions
/// take a symbolic link at the name they write as a file in the way: it is replaced by the new file,
/// never followed, and never taken as a file that holds the contents already. For the files the
/// system writes into a folder of its own (the input files and map copies in a model's work folder),
/// where a link was planted rather than made by the user. Objects nest; the temporary files of every
/// write are new files under names drawn at random, which never follow a link in any case.
class HxReplaceLinksScope
{
public:
    HxReplaceLinksScope();
    ~HxReplaceLinksScope();
    HxReplaceLinksScope(const HxReplaceLinksScope&) = delete;
    HxReplaceLinksScope& operator=(const HxReplaceLinksScope&) = delete;
};

/// Gives the new file `temporary` the permission bits of `target` when `target` exists; a new
/// target, and a link that `HxReplaceLinksScope` replaces, keep those that `temporary` was created
/// with. Answers false when they cannot be set.
[[nodiscard]] bool KeepPermissions(const std::string& temporary, const std::string& target);

/// Why a write through a temporary file failed: what could not be done ("create file", "read file"),
/// the file it was done to (the temporary file, the target or a source) and the system's reason.
struct HxFileFailure
{
    std::string action;
    std::string file;
    /// An errno value.
    int error = 0;

    /// The system's text for the reason, "No space left on device".
    std::string Reason() const;
    /// "cannot create file '/data/.a.txt.k3f8a0b1.tmp': No space left on device", the file's control
    /// characters escaped (`LandweaveLib::EscapeControlCharacters`).
    std::string Describe() const;
};

/// What a replacement through a temporary file promises beyond "no reader ever sees half a file".
enum class Durability
{
    /// The new contents are on the disk before they take the file's name, so that after a crash of
    /// the machine the file holds either its old or its new contents.
    Synced,
    /// The contents are left to the system's write-back: after a crash of the machine the file may
    /// be short or empty. For scratch files that are written anew before every use, where waiting
    /// for the disk buys nothing.
    Scratch
};

/// Replaces the contents of the file `path` by `size` bytes at `data`, so that a failure loses
/// nothing: the bytes go to a new file beside the file that `ReplacementTarget` names, which is
/// renamed over it only when everything was written. An existing file keeps its permissions; a new
/// one gets the usual ones. Answers false, with `path` untouched, when anything fails or `path` may
/// not be replaced, and then, when `failure` is given, says why there. Missing folders are not
/// created.
[[nodiscard]] bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                                       HxFileFailure* failure = nullptr,
                                       Durability durability = Durability::Synced);
[[nodiscard]] inline bool WriteFileAtomically(const std::string& path, const std::string& contents,
                                              HxFileFailure* failure = nullptr,
                                              Durability durability = Durability::Synced)
{
    return WriteFileAtomically(path, contents.data(), contents.size(), failure, durability);
}

/// Which times the file a copy makes carries.
enum class CopyTimes
{
    /// Those of a file written now.
    New,
    /// The access and modification times of the source, so that a file put back from a copy of it
    /// reads as unchanged to whoever compares times.
    OfSource
};

/// Copies the regular file `source` over `target` as `WriteFileAtomically` writes: into a new file
/// beside the file that `ReplacementTarget` names, which replaces it once complete. Works between
/// any two file systems. A new target gets the permissions of `source` (less the umask), an
/// existing one keeps its own; `times` says which times it carries. Copying a file onto itself
/// (also through a link) changes nothing and succeeds. Answers false, leaving `target` as it was,
/// when `source` is not a regular file that can be read, `target` may not be replaced or anything
/// else fails; then errno, and `failure` when given, say why. Missing folders are not created.
[[nodiscard]] bool CopyFileAtomically(const std::string& source, const std::string& target,
                                      HxFileFailure* failure = nullptr,
                                      Durability durability = Durability::Synced,
                                      CopyTimes times = CopyTimes::New);

/// A name for a temporary file in the folder of `path` that does not exist yet, for writers that
/// must create the file themselves (raster drivers) before it is renamed over `path`. Its suffix is
/// drawn from the system's source of unpredictable numbers for every name, so that no one can plant
/// anything at it beforehand.
std::string TemporarySiblingName(const std::string& path);

/// Removes what writes of `path` through a temporary file left behind when they were ended before
/// their rename (a process killed there): the regular files in the folder of the file that
/// `ReplacementTarget` names (or of `path` itself when it names none) that are named exactly as
/// `TemporarySiblingName` names them for that file, "." + its name + "." + eight lower-case letters
/// or digits + ".tmp". Never another file, nor a folder or a link of such a name. A write of `path`
/// in progress has such a file as well: call this only while no other write of `path` can be under
/// way, under a lock that every writer of the file takes. Answers how many files were removed.
std::size_t RemoveStaleTemporaries(const std::string& path);

/// The same for each of the files `names` (names without folder) in `folder`, where a writer that
/// replaces links writes them at their own names (`HxReplaceLinksScope`): the folder is listed once,
/// whatever the number of names. Answers how many files were removed.
std::size_t RemoveStaleTemporaries(const std::string& folder, const std::vector<std::string>& names);

/// Removes what writers that gather files in a folder of their own beside `path` before they take
/// them over (raster drivers writing a file with its companions) left behind when they were ended
/// before they were done: the folders in the folder of `path` that are named as
/// `TemporarySiblingName` names them for `path`, with all they hold. Never a file nor a link of such
/// a name; a link inside such a folder is removed, never followed. Call this only while no such
/// writer can be under way. Answers how many folders were removed.
std::size_t RemoveStaleTemporaryFolders(const std::string& path);

/// A set of files that belong together (a shape file with its index, table and character-set file)
/// written under temporary names beside their targets and renamed over them together, so that a
/// failed write leaves the old files as they were. The targets are `target` with its extension
/// replaced by each of `extensions`, resolved through `ReplacementTarget`; the writer hands
/// `TempName` to the library that derives the files from it. The temporary files that are left
/// when the object goes are removed.
class HxFileSetReplacement
{
public:
    HxFileSetReplacement(const std::string& target, std::vector<std::string> extensions);
    ~HxFileSetReplacement();
    HxFileSetReplacement(const HxFileSetReplacement&) = delete;
    HxFileSetReplacement& operator=(const HxFileSetReplacement&) = delete;

    /// Whether every target may be replaced.
    bool Usable() const { return !m_Extensions.empty() && m_Targets.size() == m_Extensions.size(); }
    /// The name to hand to the writing library, with an extension that it replaces.
    std::string TempName() const { return m_TempBase + ".tmp"; }
    /// Renames every temporary file over its target, keeping the targets' permissions; false at the
    /// first that fails.
    [[nodiscard]] bool Commit();

private:
    std::vector<std::string> m_Extensions;
    std::vector<std::string> m_Targets;
    std::string m_TempBase;
};

} // namespace LandweaveLib::IO
