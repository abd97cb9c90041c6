/*
 * Provides file and path helpers: reading text lines, splitting, joining and shortening paths,
 * making folders, copying files and opening them with retries. The line readers for C files share
 * ReadLine and so agree on line ends, while the stream versions work on the stream buffer and
 * report through the stream state. The open functions run through OpenWithRetry, which hands the
 * reason for a failure on in errno. SplitPath and AbsPathOfFile first make their path absolute
 * with FullPath. The help file path is shared by the whole process behind a mutex, and
 * HxPreserveDir changes the current folder of the whole process.
 */
#include "LandweaveLib/HxFileUtil.h"

#include "HxPathGrammar.h"
#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxErrorMessages.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxStringUtil.h"
#include "port/HxFileAccess.h"
#include "port/HxProcessPaths.h"

#include <boost/filesystem/operations.hpp>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace fs = boost::filesystem;
namespace FilePathGrammar = LandweaveLib::File::PathGrammar;
using LandweaveLib::EscapeControlCharacters;

namespace
{
const char* const SourceFile = "FileUtil";
const int FileUtilErrorCode = 6;
const char* const Separators = "/\\";

bool IsPathSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool EndsWithSeparator(const std::string& path)
{
    return !path.empty() && IsPathSeparator(path.back());
}

enum class LineEnd
{
    Terminator,
    EndOfFile
};

/// Reads one line of `file`, handing every character before the line end to `store`. A line feed
/// after a carriage return belongs to its line end; any other character after it is put back. Says
/// whether the line ended at the end of the file (after a carriage return: whether the character
/// after it is the end of the file).
template <class Store> LineEnd ReadLine(FILE* file, Store store)
{
    // Characters are held as int so that EOF stays distinct from the byte 0xFF. Looking one
    // character past a carriage return makes three line ends equal: "a\r\nb", "a\nb" and "a\rb"
    // each give "a" and then "b".
    for (;;)
    {
        const int c = std::getc(file);
        if (c == EOF)
            return LineEnd::EndOfFile;
        if (c == '\n')
            return LineEnd::Terminator;
        if (c == '\r')
        {
            const int next = std::getc(file);
            if (next == EOF)
                return LineEnd::EndOfFile;
            // Without this the first character of the next line would be lost. The C library
            // guarantees room for one character put back.
            if (next != '\n')
                std::ungetc(next, file);
            return LineEnd::Terminator;
        }
        store(static_cast<char>(c));
    }
}

/// The elements before the first name: the root name and the root directory.
std::size_t RootLength(const std::vector<std::string>& elements)
{
    // The name is tested before the directory because that is their order in a path. Either may be
    // missing, so the result is 0, 1 or 2.
    std::size_t i = 0;
    if (i < elements.size() && FilePathGrammar::IsRootName(elements[i]))
        ++i;
    if (i < elements.size() && FilePathGrammar::IsRootDirectory(elements[i]))
        ++i;
    return i;
}

/// `path` made absolute against the current folder and lexically normal; a trailing separator,
/// which says that the path names a folder, is kept.
std::string FullPath(const std::string& path)
{
    std::string full = FilePathGrammar::LexicallyNormal(
        FilePathGrammar::Absolute(path, FilePathGrammar::CurrentDirectory()));
    // If normalising dropped the trailing separator, SplitPath and AbsPathOfFile would take the
    // last folder for a file name.
    if (EndsWithSeparator(path) && !EndsWithSeparator(full))
        full += '/';
    return full;
}

/// The length of the root part that `GetShorterPath` keeps: a "//server/" root, or everything up to
/// and including the first separator ("/", "C:\", or a relative path's first folder); 0 without one.
std::size_t HeadLength(const std::string& path)
{
    // For "//server/share/x" the search starts at 2, finds the separator at 8 and gives 9;
    // "C:\data" gives 3. A "//server" with no further separator gives 0, which makes
    // GetShorterPath return the path unchanged.
    if (path.size() > 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]))
    {
        const std::size_t end = path.find_first_of(Separators, 2);
        return end == std::string::npos ? 0 : end + 1;
    }
    const std::size_t first = path.find_first_of(Separators);
    return first == std::string::npos ? 0 : first + 1;
}

/// The longest path the system accepts, without its terminating zero.
const std::size_t MaximumPathLength = PATH_MAX - 1;

// Guards g_HelpFilePath. The setter and the getter hold it while they copy the string, so that no
// reader meets a half-written one.
std::mutex g_HelpFileMutex;
std::string g_HelpFilePath;

// Whether `fileName` is a FIFO, a socket or a device, which are no data files: opening one for reading
// may wait for ever. Sets errno for the error text when it is.
bool RefuseSpecialFile(const std::string& fileName)
{
    if (!LandweaveLib::port::IsSpecialFile(fileName))
        return false;
    // OpenWithRetry reads errno after a failed attempt, so a refusal has to leave a reason there
    // just as a failed open does.
    errno = EINVAL;
    return true;
}

/// Tries `attempt` three times (pausing 100 ms after a failure, and after the last one too when
/// `pauseAfterLast`), then shows the retry box, raises or answers false as `FileOpenWithRetry` says.
template <class Attempt>
bool OpenWithRetry(bool showBox, bool raise, const std::string& fileName, bool pauseAfterLast,
                   Attempt attempt)
{
    using namespace std::chrono_literals;
    for (;;)
    {
        int error = 0;
        for (int i = 0; i < 3; ++i)
        {
            if (attempt())
                return true;
            // Saved at once, because the pause and the message box may change errno. It is put
            // back before the box, the exception and the false return, so that the reason reported
            // is that of the last attempt.
            error = errno;
            // Three failed attempts take 200 ms of waiting in all, or 300 ms with
            // `pauseAfterLast`.
            if (i < 2 || pauseAfterLast)
                std::this_thread::sleep_for(100ms);
        }
        if (showBox)
        {
            errno = error;
            // Only a person retries: an answer without one would loop for ever.
            if (NoSuchFileWithRetry(fileName) && LandweaveLib::UI::GetMessageBoxHandler().IsInteractive())
                continue;
        }
        // A declined retry box ends up here, so with both flags set the user is asked first and
        // the exception follows.
        if (raise)
        {
            errno = error;
            ThrowNoSuchFileException(fileName);
        }
        errno = error;
        return false;
    }
}

/// A folder that could not be made: still the file-system library's error for those who catch that,
/// with a text for the user instead of the library's function name.
class HxFolderError : public fs::filesystem_error
{
public:
    // The base class receives the path and the code, so handlers of the library's error can still
    // read both. The text is built here so that `what` can return it without allocating.
    HxFolderError(const fs::path& folder, const boost::system::error_code& error)
        : fs::filesystem_error("Cannot create directory", folder, error),
          m_Text("Cannot create directory '" + EscapeControlCharacters(folder.string()) +
                 "': " + error.message() + ".")
    {
    }

    const char* what() const noexcept override { return m_Text.c_str(); }

private:
    std::string m_Text;
};
} // namespace

// Works on the stream buffer, since the stream's own line reading knows a single delimiter. With
// size 4 and the text "abcdef" the buffer gets "abc", the result is true and failbit is set;
// further calls return false until the caller clears the state. A blank line gives true and an
// empty buffer.
bool GetLine(char* buffer, int size, std::ifstream& stream)
{
    if (buffer == nullptr || size <= 0)
        return false;
    buffer[0] = '\0';
    // The second argument keeps the sentry from skipping leading white space, which would swallow
    // indentation and blank lines.
    const std::istream::sentry sentry(stream, true);
    if (!sentry)
        return false;

    using Traits = std::ifstream::traits_type;
    std::streambuf* input = stream.rdbuf();
    std::ios_base::iostate state = std::ios_base::goodbit;
    std::size_t extracted = 0;
    int stored = 0;
    try
    {
        for (;;)
        {
            // This looks at the character without taking it, so one that does not fit is still
            // there for the next read.
            const Traits::int_type c = input->sgetc();
            if (Traits::eq_int_type(c, Traits::eof()))
            {
                state |= std::ios_base::eofbit;
                break;
            }
            if (c == '\n' || c == '\r')
            {
                input->sbumpc();
                // Counted before the look for a line feed, so a blank line counts as read even if
                // that look fails.
                ++extracted;
                if (c == '\r' && input->sgetc() == '\n')
                    input->sbumpc();
                break;
            }
            if (stored == size - 1)
            {
                // As the stream's own line reading: the line does not fit, the rest stays unread.
                state |= std::ios_base::failbit;
                break;
            }
            buffer[stored++] = Traits::to_char_type(c);
            input->sbumpc();
            ++extracted;
        }
    }
    catch (const std::exception&)
    {
        // The file buffer reports a failed read by an exception: it is the end of the data, and the
        // stream goes bad so that no further read is tried.
        state |= std::ios_base::eofbit | std::ios_base::badbit;
    }
    // Done outside the try block, so the characters stored before a failed read still form a
    // terminated string.
    buffer[stored] = '\0';
    // The count includes the line end and so tells a blank line (1) from the end of the data (0),
    // which `stored` cannot do.
    if (extracted == 0)
        state |= std::ios_base::failbit;
    stream.setstate(state);
    return extracted > 0 || (state & std::ios_base::eofbit) == 0;
}

// Unlike the stream version, this cuts a line that is too long and drops its rest: size 4 and
// "abcdef" give "abc", and the next call starts on the next line. A last line without a line end
// still returns true.
bool GetLine(char* buffer, int size, FILE* file)
{
    if (buffer == nullptr || size <= 0)
        return false;
    buffer[0] = '\0';
    if (file == nullptr)
        return false;
    int stored = 0;
    const LineEnd end = ReadLine(file, [&](char c) {
        if (stored < size - 1)
            buffer[stored++] = c;
    });
    buffer[stored] = '\0';
    return stored > 0 || end == LineEnd::Terminator;
}

// The line may have any length. A blank line leaves `line` empty too, so only the result tells it
// from the end of the file.
bool GetLine(std::string& line, FILE* file)
{
    line.clear();
    if (file == nullptr)
        return false;
    const LineEnd end = ReadLine(file, [&](char c) { line += c; });
    return !line.empty() || end == LineEnd::Terminator;
}

bool GetLTrimmedLine(std::string& line, FILE* file)
{
    line.clear();
    if (file == nullptr)
        return false;
    const LineEnd end = ReadLine(file, [&](char c) {
        // The line stays empty until the first character that is not white space, so only leading
        // ones are dropped. The cast is needed because isspace is undefined for negative char
        // values.
        if (line.empty() && std::isspace(static_cast<unsigned char>(c)))
            return;
        line += c;
    });
    return !line.empty() || end == LineEnd::Terminator;
}

// Needs a stream in a good state. After GetLine has set failbit for a line that did not fit, the
// caller must clear the state first, or nothing is skipped.
void SkipRestOfLine(std::ifstream& stream)
{
    const std::istream::sentry sentry(stream, true);
    if (!sentry)
        return;
    using Traits = std::ifstream::traits_type;
    std::streambuf* input = stream.rdbuf();
    try
    {
        // One call drops at most 32767 characters; what is left of a longer line stays unread.
        for (int i = 0; i < 32767; ++i)
        {
            const Traits::int_type c = input->sbumpc();
            if (Traits::eq_int_type(c, Traits::eof()))
            {
                stream.setstate(std::ios_base::eofbit);
                return;
            }
            if (c == '\n')
                return;
            if (c == '\r')
            {
                if (input->sgetc() == '\n')
                    input->sbumpc();
                return;
            }
        }
    }
    catch (const std::exception&)
    {
        // A failed read is the end of the data, as in `GetLine`.
        stream.setstate(std::ios_base::eofbit | std::ios_base::badbit);
    }
}

void SkipRestOfLine(FILE* file)
{
    if (file != nullptr)
        ReadLine(file, [](char) {});
}

// Takes the next line that does not start with "//" and splits it at the first equals sign:
// "Scale=10=5" has the key "Scale" and the value "10=5". The key must match whole, blanks
// included, apart from ASCII case. The line is used up even when the key differs, so keys have to
// be asked for in file order.
bool GetKeyValueLine(const char* key, char* value, int size, FILE* file)
{
    if (value != nullptr && size > 0)
        value[0] = '\0';
    // GetLine cuts a longer line to 511 characters and drops the rest, so the next call does not
    // start in the middle of it.
    char line[512];
    do
    {
        if (!GetLine(line, static_cast<int>(sizeof line), file))
            return false;
    } while (std::strncmp(line, "//", 2) == 0);

    // A blank line is not skipped like a comment line; it makes the call fail.
    if (line[0] == '\0')
        return false;
    char* equals = std::strchr(line, '=');
    if (equals == nullptr)
        return false;
    *equals = '\0';
    if (key == nullptr || !EqualIgnoringAsciiCase(line, key))
        return false;
    if (value != nullptr && size > 0)
        strNcpy(value, equals + 1, static_cast<unsigned>(size));
    return true;
}

// The last element of `base` is taken for a file name and removed. From "/a/b/x.txt" to
// "/a/c/y.tif" the shared part is "/" and "a"; the folder left over, "b", becomes "..", which
// gives "../c/y.tif". A target below the folder starts with "." instead. Paths that cannot be
// related give the target unchanged.
std::string GetRelativePath(const std::string& base, const std::string& target, char /*separator*/)
{
    if (base.empty() || target.empty())
        return target;
    std::vector<std::string> folder = FilePathGrammar::Split(base);
    if (!folder.empty())
        folder.pop_back();
    const std::vector<std::string> to = FilePathGrammar::Split(target);
    if (folder.empty() || to.empty() || !FilePathGrammar::ElementsEqual(folder.front(), to.front()))
        return target;

    std::size_t common = 0;
    while (common < folder.size() && common < to.size() &&
           FilePathGrammar::ElementsEqual(folder[common], to[common]))
        ++common;
    // One absolute and one relative path, or two different roots, have nothing to relate.
    if (common < std::max(RootLength(folder), RootLength(to)))
        return target;

    std::vector<std::string> relative;
    if (common == folder.size())
        relative.push_back(".");
    else
        relative.insert(relative.end(), folder.size() - common, "..");
    relative.insert(relative.end(), to.begin() + static_cast<std::ptrdiff_t>(common), to.end());
    return FilePathGrammar::Join(relative);
}

// Keeps the root part and the last name and puts dots for what is cut between them. With a maximum
// of 16 and `fromBack`, "/aa/bb/cc/file.txt" starts as "/", "..." and "/file.txt", 13 characters;
// "/cc" still fits, so the result is "/.../cc/file.txt". A path that fits, or has nothing between
// root and name, comes back unchanged.
std::string GetShorterPath(const std::string& path, int maximum, bool fromFront, bool fromBack)
{
    const std::size_t limit = maximum < 0 ? 0 : static_cast<std::size_t>(maximum);
    if (path.size() <= limit)
        return path;
    const std::size_t last = path.find_last_of(Separators);
    const std::size_t headLength = HeadLength(path);
    if (last == std::string::npos || headLength == 0 || last < headLength)
        return path;

    static const std::string dots = "...";
    std::string head = path.substr(0, headLength);
    std::string middle = path.substr(headLength, last - headLength);
    std::string tail = path.substr(last);
    // Computed afresh at each use, because `head` and `tail` grow in the loop below.
    const auto length = [&] { return head.size() + dots.size() + tail.size(); };

    // The root part and the last name are never cut, so when they and the dots already exceed the
    // limit, the result is longer than `maximum`.
    if (length() < limit)
    {
        bool moved = true;
        // A round that moves nothing ends the loop: the next folder on each permitted side is too
        // long or the middle is used up.
        while (moved && length() < limit)
        {
            moved = false;
            if (fromBack && !middle.empty())
            {
                const std::size_t cut = middle.find_last_of(Separators);
                const std::size_t start = cut == std::string::npos ? 0 : cut;
                // From the back, a folder moves with the separator before it; from the front, with
                // the one after it. So the dots always stand between separators when folders
                // remain on both sides.
                if (length() + middle.size() - start <= limit)
                {
                    tail.insert(0, middle, start, std::string::npos);
                    middle.erase(start);
                    moved = true;
                }
            }
            if (fromFront && !middle.empty())
            {
                const std::size_t cut = middle.find_first_of(Separators);
                const std::size_t count = cut == std::string::npos ? middle.size() : cut + 1;
                if (length() + count <= limit)
                {
                    head.append(middle, 0, count);
                    middle.erase(0, count);
                    moved = true;
                }
            }
        }
    }
    return head + dots + tail;
}

// Works on the full path, so a bare name gets the current folder. "/data/map.v2.tif" gives an
// empty drive, "/data/", "map.v2" and ".tif". The folder keeps its last separator and the
// extension its dot, so the four parts joined give the full path again. Outputs passed as null are
// skipped.
void SplitPath(const std::string& path, std::string* drive, std::string* folder, std::string* fileName,
               std::string* extension)
{
    std::string rest = FullPath(path);
    std::string driveName;
    if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':')
    {
        driveName = rest.substr(0, 2);
        rest.erase(0, 2);
    }
    const std::size_t slash = rest.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string name = rest.substr(nameStart);
    const std::size_t dot = name.find_last_of('.');
    if (drive != nullptr)
        *drive = driveName;
    if (folder != nullptr)
        *folder = rest.substr(0, nameStart);
    // Without a dot the position is npos, and the whole name is taken.
    if (fileName != nullptr)
        *fileName = name.substr(0, dot);
    if (extension != nullptr)
        *extension = dot == std::string::npos ? std::string() : name.substr(dot);
}

// The parts come in the order drive, folder, file name, extension.
std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts(4);
    SplitPath(path, &parts[0], &parts[1], &parts[2], &parts[3]);
    return parts;
}

// A path that ends in a separator names a folder and is kept whole; otherwise the last name is cut
// off, so "/data/map.tif" gives "/data/". Null is treated as an empty path.
std::string AbsPathOfFile(const char* path)
{
    const std::string full = FullPath(path != nullptr ? path : "");
    const std::size_t slash = full.find_last_of('/');
    if (slash == std::string::npos)
        return full + '/';
    return full.substr(0, slash + 1);
}

// Tests for six characters only. Separators, a colon and an empty name give 1.
int IsValidFileName(const std::string& name)
{
    return name.find_first_of("<>*?\"|") == std::string::npos ? 1 : 0;
}

// The colon counts as well, so a drive with a bare name, such as "C:map.tif", has a path.
bool HasPath(const char* path)
{
    return path != nullptr && std::strpbrk(path, "/\\:") != nullptr;
}

// Puts one separator between the parts whatever they bring along: "/data/" and "/maps" give
// "/data/maps". An absolute `b` therefore lands below `a`, except that an empty `a` returns `b` as
// it is.
std::string PathAppendEx(const std::string& a, const std::string& b)
{
    const std::size_t end = a.find_last_not_of(Separators);
    if (a.empty())
        return b;
    const std::size_t start = b.find_first_not_of(Separators);
    const std::string name = start == std::string::npos ? std::string() : b.substr(start);
    // A folder that is only separators is the root, which stays.
    std::string result = end == std::string::npos ? "/" + name : a.substr(0, end + 1) + '/' + name;
    if (result.size() > MaximumPathLength)
        throw std::length_error("PathAppendEx: the path is longer than " + std::to_string(MaximumPathLength) +
                                " characters");
    return result;
}

// The dot is looked for in the last name only, so "/a.b/map" stays unchanged. One extension is
// removed per call: "map.tar.gz" becomes "map.tar". The names "." and ".." are folders whose dots
// must stay.
std::string PathRemoveExtensionEx(const std::string& path)
{
    const std::size_t slash = path.find_last_of(Separators);
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string name = path.substr(nameStart);
    if (name == "." || name == "..")
        return path;
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return path;
    return path.substr(0, nameStart + dot);
}

// A name ending in ".xml" is accepted without opening the file, so true does not say that it
// exists. Any other file is judged by its first word, after an optional UTF-8 byte order mark and
// white space.
bool IsXMLFile(const std::string& fileName)
{
    if (fileName.size() >= 4 && EqualIgnoringAsciiCase(fileName.substr(fileName.size() - 4), ".xml"))
        return true;
    FILE* file = nullptr;
    if (FileOpenWithRetry(false, false, file, fileName, "rb") == nullptr)
        return false;

    unsigned char mark[3] = {0, 0, 0};
    // Without the mark, or with fewer than three bytes, reading starts again at the beginning;
    // rewind also clears the end-of-file state.
    if (std::fread(mark, 1, sizeof mark, file) != sizeof mark || mark[0] != 0xEF || mark[1] != 0xBB ||
        mark[2] != 0xBF)
        std::rewind(file);
    int c = std::getc(file);
    while (c != EOF && std::isspace(c))
        c = std::getc(file);
    std::string word;
    // Five characters decide the answer, so a large file without white space is not read to its
    // end.
    while (c != EOF && !std::isspace(c) && word.size() < 5)
    {
        word += static_cast<char>(c);
        c = std::getc(file);
    }
    std::fclose(file);
    return EqualIgnoringAsciiCase(word, "<?xml");
}

// A failure also gives 0, so the result cannot tell a missing file from an empty one.
std::uint64_t GetFileSize(const std::string& fileName)
{
    boost::system::error_code error;
    const std::uintmax_t size = fs::file_size(fs::path(fileName), error);
    return error ? 0 : static_cast<std::uint64_t>(size);
}

// Makes missing parent folders too. A folder that exists already is no error.
void CreateFolders(const fs::path& folder)
{
    boost::system::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw HxFolderError(folder, error);
}

// Makes the last folder level only: for "/a/b/x.txt" the folder "/a" must exist, otherwise
// HxFolderError is thrown whatever the second argument says. A name without a folder part needs
// nothing and returns true.
bool CreateDirectoryForFile(const std::string& fileName, bool /*raise*/)
{
    if (fileName.empty())
        return false;
    const fs::path folder = fs::path(fileName).parent_path();
    if (folder.empty())
        return true;
    boost::system::error_code error;
    fs::create_directory(folder, error);
    if (error)
        throw HxFolderError(folder, error);
    return fs::is_directory(folder);
}

// An existing folder is a success, and anything else of that name is left alone. CreateFolders
// throws HxFolderError by itself; `raise` decides only about the cases tested here.
bool CreateDirectory(const boost::filesystem::path& path, bool raise)
{
    boost::system::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::exists(status))
    {
        if (fs::is_directory(status))
            return true;
        if (raise)
            throw HxLandweaveLibException(SourceFile, __LINE__, FileUtilErrorCode,
                                          EscapeControlCharacters(path.string()) + " is not a directory.");
        return false;
    }
    CreateFolders(path);
    if (fs::is_directory(path, error))
        return true;
    if (raise)
        throw HxLandweaveLibException(SourceFile, __LINE__, FileUtilErrorCode,
                                      "Failed to create directory " + EscapeControlCharacters(path.string()));
    return false;
}

namespace LandweaveLib::IO
{
// The order matters: the source is checked before anything is made, so a bad source leaves no new
// folders behind, and the target's folder must exist before the copy. Failures become one
// exception text that names both paths.
void HxCopyFile(const boost::filesystem::path& source, const boost::filesystem::path& target, Durability durability,
                CopyTimes times)
{
    // The lambda always throws, so nothing after a call to it runs. The line is passed in because
    // `__LINE__` inside would name the lambda itself.
    const auto fail = [&](int line, const std::string& reason)
    {
        throw HxLandweaveLibException(SourceFile, line, FileUtilErrorCode,
                                      "Failed copying " + EscapeControlCharacters(source.string()) + " to " +
                                          EscapeControlCharacters(target.string()) + ": " + reason + ".");
    };
    // Only a regular file is data to copy: opening a FIFO or a device would wait for ever.
    if (!LandweaveLib::port::IsRegularFile(source.string()))
    {
        boost::system::error_code error;
        const bool exists = fs::exists(source, error);
        fail(__LINE__,
             exists ? "'" + EscapeControlCharacters(source.string()) + "' is not a regular file"
                    : HxFileFailure{"read file", source.string(), error ? error.value() : ENOENT}.Describe());
    }
    boost::system::error_code error;
    // This also catches one file reached through a link or another spelling. An error, such as a
    // target that does not exist yet, is no match, and the copy goes on.
    if (fs::equivalent(source, target, error) && !error)
        return;

    const fs::path folder = target.parent_path();
    if (!folder.empty())
    {
        fs::create_directories(folder, error);
        if (error)
            fail(__LINE__, HxFileFailure{"create directory", folder.string(), error.value()}.Describe());
    }
    // The copy replaces the target only once it is complete, through a link into the file it names;
    // a target that may not be written stays as it is.
    HxFileFailure failure;
    if (!CopyFileAtomically(source.string(), target.string(), &failure, durability, times))
        fail(__LINE__, failure.Describe());
}

// Other texts pass unchanged, because escaping a whole message would also change line breaks meant
// for display; the messages built here escape the paths beforehand.
std::string ShownErrorText(const std::exception& error)
{
    // A file-system error's text is one line of the library's own making around the raw paths.
    if (dynamic_cast<const fs::filesystem_error*>(&error) != nullptr ||
        dynamic_cast<const std::filesystem::filesystem_error*>(&error) != nullptr)
        return EscapeControlCharacters(error.what());
    return error.what();
}
} // namespace LandweaveLib::IO

void SetAppHelpFilePath(const std::string& helpFile)
{
    std::lock_guard<std::mutex> lock(g_HelpFileMutex);
    g_HelpFilePath = helpFile;
}

// Returns a copy made under the lock, so the caller can use it while another thread sets a new
// path.
std::string GetAppHelpFilePath()
{
    std::lock_guard<std::mutex> lock(g_HelpFileMutex);
    return g_HelpFilePath;
}

std::string AppHelpFileDir()
{
    const std::string helpFile = GetAppHelpFilePath();
    return helpFile.empty() ? std::string() : fs::path(helpFile).parent_path().string();
}

std::string StdAppExecutableDir()
{
    return fs::path(LandweaveLib::Port::ExecutablePath()).parent_path().string();
}

// `folder` is both the starting folder and the answer, in UTF-8 on both sides; the box works in
// the current string type. It is left untouched when the box returns false.
bool BrowseForFolder(std::string& folder, const std::string& title, unsigned /*flags*/)
{
    std::string chosen = ConvertUtf8ToCurrentStringType(folder);
    const std::string prompt = ConvertUtf8ToCurrentStringType(title);
    if (!LandweaveLib::UI::GetMessageBoxHandler().BrowseForFolder(prompt, chosen))
        return false;
    folder = ConvertCurrentStringTypeToUtf8(chosen);
    return true;
}

// The result and `file` are the same pointer, null after a failure. The caller closes the file.
FILE* FileOpenWithRetry(bool showBox, bool raise, FILE*& file, const std::string& fileName, const char* mode)
{
    file = nullptr;
    // Only modes starting with 'r' refuse special files, so writing to a device stays possible.
    const bool reading = mode != nullptr && mode[0] == 'r';
    OpenWithRetry(showBox, raise, fileName, false, [&] {
        if (reading && RefuseSpecialFile(fileName))
            return false;
        file = std::fopen(fileName.c_str(), mode);
        return file != nullptr;
    });
    return file;
}

bool FileOpenWithRetry(bool showBox, bool raise, std::ifstream& stream, const std::string& fileName, int mode)
{
    return OpenWithRetry(showBox, raise, fileName, false, [&] {
        // Opening a stream that is already open fails, and old error flags would remain, so each
        // attempt starts with a closed and cleared stream.
        if (stream.is_open())
            stream.close();
        stream.clear();
        if (RefuseSpecialFile(fileName))
            return false;
        stream.open(fileName, static_cast<std::ios_base::openmode>(mode) | std::ios_base::in);
        return stream.is_open();
    });
}

bool FileOpenWithRetry(bool showBox, bool raise, std::ofstream& stream, const std::string& fileName, int mode)
{
    return OpenWithRetry(showBox, raise, fileName, false, [&] {
        if (stream.is_open())
            stream.close();
        stream.clear();
        stream.open(fileName, static_cast<std::ios_base::openmode>(mode) | std::ios_base::out);
        return stream.is_open();
    });
}

// The mode is used as given, with no direction added, and the last failure is followed by a pause
// as well.
bool FileOpenWithRetry(bool showBox, bool raise, std::fstream& stream, const std::string& fileName, int mode)
{
    return OpenWithRetry(showBox, raise, fileName, true, [&] {
        if (stream.is_open())
            stream.close();
        stream.clear();
        stream.open(fileName, static_cast<std::ios_base::openmode>(mode));
        return stream.is_open();
    });
}

// An empty path records that the current folder could not be read; the destructor then restores
// nothing.
HxPreserveDir::HxPreserveDir()
{
    boost::system::error_code error;
    m_Saved = fs::current_path(error);
    if (error)
        m_Saved.clear();
}

// The delegated constructor saves the old folder before the change. If the new folder cannot be
// entered, the current one stays and no error is reported.
HxPreserveDir::HxPreserveDir(const boost::filesystem::path& folder) : HxPreserveDir()
{
    boost::system::error_code error;
    fs::current_path(folder, error);
}

// Errors are dropped because a destructor must not throw. Nested objects have to end in reverse
// order, or an inner folder would be restored last.
HxPreserveDir::~HxPreserveDir()
{
    if (m_Saved.empty())
        return;
    boost::system::error_code error;
    fs::current_path(m_Saved, error);
}
