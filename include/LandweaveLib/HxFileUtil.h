#pragma once

#include "LandweaveLib/HxAtomicFile.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

// Functions around files: reading text files line by line, small path manipulations, creating
// folders, copying files, the program's own folders, the folder prompt, and opening files with a few
// quick retries. Paths are UTF-8 texts; the functions that open, create or copy files pass them to
// the system unchanged. The path functions work on the text alone: names stored by Windows
// installations may use '\', so there '/' and '\' both separate elements, and the paths they build
// use '/'.

// Reading text files. A line ends at a line feed, a carriage return (one line feed right after it
// belongs to the same line end) or the end of the file, so files with CR, LF and CR LF line ends
// read alike. The line end is never part of the line. Read errors look like the end of the file:
// no exception leaves these functions, and a stream whose read failed is left at its end and bad.

/// Reads one line of at most `size` - 1 characters into `buffer` (always terminated when `size` > 0).
/// A longer line leaves the rest unread and the stream in its failed state, as the stream's own line
/// reading does. False only when nothing was read and the stream is at its end.
bool GetLine(char* buffer, int size, std::ifstream& stream);

/// Reads one line into `buffer`; characters beyond `size` - 1 are read and dropped; the buffer is
/// always terminated when `size` > 0. False only when nothing was stored and the line ended at the
/// end of the file (after a carriage return: when the character after it is the end of the file).
bool GetLine(char* buffer, int size, FILE* file);

/// The same without a length limit.
bool GetLine(std::string& line, FILE* file);

/// As `GetLine`, but leading white space (as `isspace` classifies it) before the first stored
/// character is skipped; a line of only white space gives the empty text and true.
bool GetLTrimmedLine(std::string& line, FILE* file);

/// Skips up to 32767 characters, up to and including the next line end.
void SkipRestOfLine(std::ifstream& stream);

/// Skips to the start of the next line.
void SkipRestOfLine(FILE* file);

/// Reads the next "key=value" line, skipping lines that begin with "//" (only the first 511
/// characters of a line count). True, with the text after the first '=' copied into `value` (at most
/// `size` - 1 characters, always terminated), when the text before it equals `key` regardless of
/// case. False for an empty line, the end of the file, a line without '=' or another key; the line
/// is consumed all the same, so a caller reads a sequence of key-value lines in a fixed order.
bool GetKeyValueLine(const char* key, char* value, int size, FILE* file);

// Paths.

/// `target` relative to the folder of the file `base`: "." followed by the rest of `target` when it
/// lies in or below that folder ("./maps/a.asc", or "." for the folder itself), otherwise one ".."
/// per folder of `base` after the common leading elements, then the rest of `target`
/// ("../data/a.asc"). An empty argument, a `base` without folder or a different first element (root,
/// drive) answers `target` unchanged. Elements compare case-sensitively, drives ignoring case.
/// `separator` has no effect; the result uses '/'.
std::string GetRelativePath(const std::string& base, const std::string& target, char separator = '/');

/// `path` shortened for display to about `maximum` characters: its root, "..." and its file name,
/// with whole folder names moved back from the end (`fromBack`) and from the start (`fromFront`) as
/// long as the result fits. A path that fits, or a file directly below the root, is returned as it
/// is; the result can be longer than `maximum` when even root, dots and file name are.
std::string GetShorterPath(const std::string& path, int maximum, bool fromFront, bool fromBack);

/// `path` made absolute against the current folder and lexically normal, split into drive (empty on
/// this system unless the name has one), folder (with its trailing '/'), file name without extension
/// and extension (from the last dot of the file name, the dot included). Null pointers are skipped.
void SplitPath(const std::string& path, std::string* drive, std::string* folder, std::string* fileName,
               std::string* extension);
/// The four parts drive, folder, file name and extension, as above.
std::vector<std::string> SplitPath(const std::string& path);

/// The folder of the file `path` (made absolute against the current folder) with a trailing '/'.
std::string AbsPathOfFile(const char* path);

/// 0 when `name` contains any of < > * ? " |, else 1; separators and colons are allowed.
int IsValidFileName(const std::string& name);

/// True when `path` contains '/', '\' or ':'.
bool HasPath(const char* path);

/// `a` and `b` joined by one '/': separators at the end of `a` and at the start of `b` are dropped.
/// An empty `a` answers `b` unchanged; an `a` that is only the root keeps it ("/" and "x" give "/x").
/// Throws `std::length_error` when the result is longer than the system allows for a path.
std::string PathAppendEx(const std::string& a, const std::string& b);

/// `path` without the extension of its file name: the part from the last dot of the name is removed
/// (a name whose only dot is its first character loses the whole name; "." and ".." stay).
std::string PathRemoveExtensionEx(const std::string& path);

/// True when the name ends in ".xml" regardless of case, or else when the file's first word begins
/// with "<?xml" regardless of case (a UTF-8 byte-order mark before it is skipped). False when the file
/// cannot be opened (after the quiet retries of `FileOpenWithRetry`).
bool IsXMLFile(const std::string& fileName);

// Files and folders.

/// The size of the file in bytes; 0 when it does not exist or is not a regular file.
std::uint64_t GetFileSize(const std::string& fileName);

/// Creates `folder` with every missing parent folder; nothing when it is a folder already. A folder
/// that cannot be made raises a `boost::filesystem::filesystem_error` whose text, for the user, names
/// the folder and the system's reason: "Cannot create directory '/data/out': Permission denied.".
/// The folder's control characters show escaped (`LandweaveLib::EscapeControlCharacters`), as in the
/// other texts of these functions that name a file or folder.
void CreateFolders(const boost::filesystem::path& folder);

/// Creates the folder of `fileName` (one level). True when the folder exists afterwards, whether made
/// now or before; a name without folder means the current folder (true). False for an empty name. A
/// folder that cannot be created raises `boost::filesystem::filesystem_error` (with the text of
/// `CreateFolders`), whatever `raise` says.
bool CreateDirectoryForFile(const std::string& fileName, bool raise);

/// Creates `path` with every missing parent folder. True when it is a folder afterwards. When it
/// exists but is not a folder, or is none after creating, raises `HxLandweaveLibException` ("… is not
/// a directory." or "Failed to create directory …") when `raise` is set, else answers false. A
/// failure of the file system while creating raises `boost::filesystem::filesystem_error` (with the
/// text of `CreateFolders`).
bool CreateDirectory(const boost::filesystem::path& path, bool raise);

namespace LandweaveLib::IO
{
/// Copies the file `source` to `target`, creating the target's missing folders; the two may lie on
/// any two file systems. The copy goes to a new file beside the target, which then replaces the
/// target, so that a failed copy leaves an existing target as it was. Copying a file onto itself
/// (the same file by any name) does nothing. Any failure raises `HxLandweaveLibException` with code
/// 6 and "Failed copying <source> to <target>: " followed by what could not be done to which file
/// and the system's reason: "Failed copying /maps/a.asc to /work/a.asc: cannot create file
/// '/work/.a.asc.k3f8a0b1.tmp': No space left on device.", the names' control characters escaped.
/// `durability` says whether the copy must be on the disk before it replaces the target and `times`
/// which times the copy carries (see `HxAtomicFile`).
void HxCopyFile(const boost::filesystem::path& source, const boost::filesystem::path& target,
                Durability durability = Durability::Synced, CopyTimes times = CopyTimes::New);

/// The text of `error` for a message that passes it on: the text of a file-system error, Boost's or
/// the standard library's, which quotes the paths it names as they are, with its control characters
/// escaped (`LandweaveLib::EscapeControlCharacters`); the text of any other error as it is, its line
/// breaks kept.
std::string ShownErrorText(const std::exception& error);
} // namespace LandweaveLib::IO

/// The program's help file, set by the host at start-up; empty when it has none. The folder of
/// palettes and similar data is derived from it.
void SetAppHelpFilePath(const std::string& helpFile);
std::string GetAppHelpFilePath();
/// The folder of the help file; empty when no help file is set.
std::string AppHelpFileDir();

/// The folder of the running program's executable, without a trailing '/'.
std::string StdAppExecutableDir();

/// Lets the user pick a folder through the message-box seam (LandweaveLib/HxMessageBox.h), starting
/// at `folder` and titled `title`. True with the choice stored in `folder` when the user confirms;
/// false with `folder` unchanged when the user cancels (always without an interactive host). The
/// seam chooses the parent window and the look of the prompt; `flags` is accepted for callers written
/// for the Windows shell's browse flags and has no effect.
bool BrowseForFolder(std::string& folder, const std::string& title, unsigned flags = 0);

// Opening with retries. Each form tries to open the file three times, pausing 100 ms after the first
// two failures, so that a file that another process is just writing becomes available. When all
// three fail: with `showBox`, the file-error box with Retry and Cancel (`NoSuchFileWithRetry`) is
// shown and Retry starts again (only when a person can answer); otherwise, or on Cancel, with
// `raise` the file-error text is thrown as `HxTextException` (`ThrowNoSuchFileException`); else the
// answer is a failure and a stream is left in its failed state. Other processes may read and write
// the file while it is open.

/// Opens with the C open mode `mode`; answers the file (also stored in `file`), or null.
[[nodiscard]] FILE* FileOpenWithRetry(bool showBox, bool raise, FILE*& file, const std::string& fileName,
                                     const char* mode);
/// Opens for input; `mode` adds flags such as `std::ios::binary`.
[[nodiscard]] bool FileOpenWithRetry(bool showBox, bool raise, std::ifstream& stream, const std::string& fileName,
                       int mode = 0);
/// Opens for output; `mode` adds flags such as `std::ios::app`.
[[nodiscard]] bool FileOpenWithRetry(bool showBox, bool raise, std::ofstream& stream, const std::string& fileName,
                       int mode = 0);
/// Opens with exactly the flags `mode` (input, output or both); it pauses after the third failed
/// attempt too.
[[nodiscard]] bool FileOpenWithRetry(bool showBox, bool raise, std::fstream& stream, const std::string& fileName, int mode);

/// Restores the process's current folder when it goes out of scope.
///
/// Library code never changes the current folder (other threads would see it change); this class is
/// for program-level code on the window thread, around calls that need a particular folder.
class HxPreserveDir
{
public:
    /// Remembers the current folder (nothing when it cannot be read).
    HxPreserveDir();
    /// Remembers the current folder, then changes to `folder`; a failure to change is ignored.
    explicit HxPreserveDir(const boost::filesystem::path& folder);
    /// Changes back to the remembered folder; a failure is ignored.
    ~HxPreserveDir();

    HxPreserveDir(const HxPreserveDir&) = delete;
    HxPreserveDir& operator=(const HxPreserveDir&) = delete;

private:
    boost::filesystem::path m_Saved;
};
