/*
 * Exercises the file helpers against real files: reading lines, taking paths apart, creating
 * folders, copying, opening with retries and changing the current folder. Most tests build what
 * they need in their own temporary folder, run one helper and compare its result, its exact error
 * text and often the folder listing, which would reveal a temporary file left behind. Message
 * boxes are answered by a scripted object that is never passed to the helpers: it takes effect
 * while it is alive, so it has to exist before the call. The help file path and the current folder
 * belong to the whole process, and the tests that change them put them back.
 */
#include "LandweaveLib/HxFileUtil.h"

#include "LandweaveFileSystemFixtures.h"
#include "LandweaveLib/HxErrorMessages.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace HxFileUtilTests
{

namespace fs = boost::filesystem;
using namespace LandweaveLib::UI;
using LandweaveTest::ReadTextFile;
using LandweaveTest::ScriptedMessageBoxes;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;

namespace
{
struct FileCloser
{
    // No null check is needed, because unique_ptr does not call its deleter when it holds null.
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

/// A C file that reads `content`.
File ContentFile(const std::string& content)
{
    // The system deletes this file when it is closed. It is opened in binary mode, so the carriage
    // returns in the content reach the reader untouched.
    FILE* file = std::tmpfile();
    std::fwrite(content.data(), 1, content.size(), file);
    // Writing leaves the position at the end, and C requires a repositioning call between writing
    // and reading on the same stream.
    std::rewind(file);
    return File(file);
}

/// The lines `read` gives until it answers false (at most 20).
std::vector<std::string> ReadAll(const std::function<bool(std::string&)>& read)
{
    // The limit of 20 turns a reader that never answers false into a failed comparison instead of
    // an endless loop. Whatever the reader leaves in the line when it answers false is dropped.
    std::vector<std::string> lines;
    std::string line;
    while (lines.size() < 20 && read(line))
        lines.push_back(line);
    return lines;
}

using Lines = std::vector<std::string>;

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    // A steady clock cannot jump when the system time is set, so the time limits in the retry
    // tests stay meaningful.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::string> FolderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before they are compared
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

// Reading text files

TEST(HxFileUtil, LineReadersEndLinesAtCrLfAndCrLf)
{
    // A line end closes a line and does not open another: "a\r" is one line, not two. In
    // "a\r\r\nb" the first \r ends "a", the \r\n after it counts as one end and gives an empty
    // line, and "b" ends with the data.
    const struct
    {
        std::string content;
        Lines lines;
    } cases[] = {
        {"a\r\nb\rc\n", {"a", "b", "c"}},
        {"a\nlast", {"a", "last"}},
        {"", {}},
        {"\n\nx\r\n", {"", "", "x"}},
        {"a\r", {"a"}},
        {"a\r\r\nb", {"a", "", "b"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.content);
        File file = ContentFile(c.content);
        EXPECT_EQ(c.lines, ReadAll([&](std::string& line) { return GetLine(line, file.get()); }));

        // Each reader consumes its input, so the next one gets a fresh file; the assignment closes
        // the previous one.
        file = ContentFile(c.content);
        EXPECT_EQ(c.lines, ReadAll([&](std::string& line) {
                      char buffer[64];
                      const bool ok = GetLine(buffer, sizeof buffer, file.get());
                      // The copy is made even when the reader answers false, so the reader must
                      // leave a terminated string in the buffer at the end of the data too. The
                      // buffer is uninitialised on every call and would otherwise be read past its
                      // contents.
                      line = buffer;
                      return ok;
                  }));

        TempDir dir;
        WriteTextFile(dir.File("lines.txt"), c.content);
        // Binary mode keeps \r bytes from being translated on platforms that do so in text mode.
        std::ifstream stream(dir.File("lines.txt"), std::ios::binary);
        EXPECT_EQ(c.lines, ReadAll([&](std::string& line) {
                      char buffer[64];
                      const bool ok = GetLine(buffer, sizeof buffer, stream);
                      line = buffer;
                      return ok;
                  }));
    }
}

TEST(HxFileUtil, LongLinesAreCutByTheCFileReaderAndFailTheStreamReader)
{
    File file = ContentFile("abcdef\nxy\n");
    // Four bytes hold three characters and the terminator. From "abcdef" the C file reader keeps
    // "abc" and drops "def", so the next call starts at "xy" instead of returning the remainder as
    // a line of its own.
    char buffer[4];
    ASSERT_TRUE(GetLine(buffer, sizeof buffer, file.get()));
    EXPECT_STREQ("abc", buffer);
    ASSERT_TRUE(GetLine(buffer, sizeof buffer, file.get()));
    EXPECT_STREQ("xy", buffer);
    EXPECT_FALSE(GetLine(buffer, sizeof buffer, file.get()));
    // At the end of the file the buffer is emptied, so the previous "xy" cannot be mistaken for a
    // new line.
    EXPECT_STREQ("", buffer);

    TempDir dir;
    WriteTextFile(dir.File("long.txt"), "abcdef\nxy\n");
    std::ifstream stream(dir.File("long.txt"));
    GetLine(buffer, sizeof buffer, stream);
    EXPECT_STREQ("abc", buffer);
    // The stream form stores the same three characters but marks the stream as failed. A caller
    // has to clear that state before it can read on, which is the difference from the C file form.
    EXPECT_TRUE(stream.fail());
}

TEST(HxFileUtil, TrimmedLinesSkipLeadingWhiteSpaceOnly)
{
    // Trailing blanks survive, as in "x y ". A line of blanks only becomes an empty line and is
    // still reported, so the number of lines does not change.
    File file = ContentFile("  \t x y \r\n   \nz");
    EXPECT_EQ((Lines{"x y ", "", "z"}),
              ReadAll([&](std::string& line) { return GetLTrimmedLine(line, file.get()); }));
}

TEST(HxFileUtil, SkipRestOfLineStopsAfterAnyLineEnd)
{
    File file = ContentFile("skip me\r\nnext\rskip\rthird");
    std::string line;
    // Both characters of \r\n have to be consumed. If the \n stayed behind, the next GetLine would
    // return an empty line instead of "next".
    SkipRestOfLine(file.get());
    ASSERT_TRUE(GetLine(line, file.get()));
    EXPECT_EQ("next", line);
    // The second skip meets a lone \r and must stop right after it without swallowing the "t" of
    // "third" while looking for a \n.
    SkipRestOfLine(file.get());
    ASSERT_TRUE(GetLine(line, file.get()));
    EXPECT_EQ("third", line);

    TempDir dir;
    WriteTextFile(dir.File("skip.txt"), "skip me\r\nnext\rskip\rthird");
    std::ifstream stream(dir.File("skip.txt"), std::ios::binary);
    char buffer[32];
    SkipRestOfLine(stream);
    ASSERT_TRUE(GetLine(buffer, sizeof buffer, stream));
    EXPECT_STREQ("next", buffer);
    SkipRestOfLine(stream);
    ASSERT_TRUE(GetLine(buffer, sizeof buffer, stream));
    EXPECT_STREQ("third", buffer);
}

TEST(HxFileUtil, AReadErrorOfAStreamIsTheEndOfTheData)
{
    // A folder opens as a file stream, and its first read fails.
    TempDir dir;
    std::ifstream lines(dir.Path().string(), std::ios::binary);
    ASSERT_TRUE(lines.is_open());
    // The starting text shows that the failed read really clears the buffer.
    char buffer[32] = "unchanged";
    EXPECT_NO_THROW(EXPECT_FALSE(GetLine(buffer, sizeof buffer, lines)));
    EXPECT_STREQ("", buffer);
    // With the end-of-file state set, a loop that tests for the end of the data stops after a read
    // error as well. The call below repeats the read in that state and must still answer false
    // without raising.
    EXPECT_TRUE(lines.eof());
    EXPECT_NO_THROW(EXPECT_FALSE(GetLine(buffer, sizeof buffer, lines)));

    std::ifstream skipped(dir.Path().string(), std::ios::binary);
    ASSERT_TRUE(skipped.is_open());
    // Skipping meets the failing read first here, on a fresh stream, so its handling is checked
    // apart from that of GetLine.
    EXPECT_NO_THROW(SkipRestOfLine(skipped));
    EXPECT_TRUE(skipped.eof());
    EXPECT_NO_THROW(EXPECT_FALSE(GetLine(buffer, sizeof buffer, skipped)));
}

TEST(HxFileUtil, KeyValueLinesAreReadInOrder)
{
    // The calls below depend on their order, since each one consumes a line whether or not it
    // matches. Lines starting with // are passed over: the first call skips "// comment" and takes
    // "MapSize=250", whose key matches "mapsize" without regard to case.
    File file = ContentFile("// comment\r\nMapSize=250\r\n// another\nmapsize=3\n\n"
                            "name=a=b\nother=1\nnoequals\nlong=" +
                            std::string(600, 'v') + "\n");
    char value[16];
    ASSERT_TRUE(GetKeyValueLine("mapsize", value, sizeof value, file.get()));
    EXPECT_STREQ("250", value);
    ASSERT_TRUE(GetKeyValueLine("mapsize", value, sizeof value, file.get()));
    EXPECT_STREQ("3", value);
    EXPECT_FALSE(GetKeyValueLine("name", value, sizeof value, file.get())); // the empty line
    // The value starts after the first '=', so "name=a=b" gives "a=b". This call succeeds because
    // the failed one before it used up the empty line and not this one.
    ASSERT_TRUE(GetKeyValueLine("NAME", value, sizeof value, file.get()));
    EXPECT_STREQ("a=b", value);
    EXPECT_FALSE(GetKeyValueLine("x", value, sizeof value, file.get())); // another key, consumed
    EXPECT_FALSE(GetKeyValueLine("noequals", value, sizeof value, file.get()));
    // Two characters and the terminator fit, so the 600 characters of the value are cut to "vv"
    // and the call still succeeds. The rest of that line is not offered to the next call, which
    // finds no further key.
    char small[3];
    ASSERT_TRUE(GetKeyValueLine("long", small, sizeof small, file.get()));
    EXPECT_STREQ("vv", small);
    EXPECT_FALSE(GetKeyValueLine("long", value, sizeof value, file.get())); // end of file
}

// Paths

TEST(HxFileUtil, RelativePathsFromTheFolderOfABaseFile)
{
    // The last element of the base is a file name and is dropped first. From /proj/sub/p.xml the
    // folder is /proj/sub, so /other/x/a.asc needs two steps up and becomes ../../other/x/a.asc.
    // Targets in or below that folder start with a dot. When no relative path exists, because the
    // drives differ or either side is not absolute, the target comes back unchanged.
    const struct
    {
        std::string base, target, relative;
    } cases[] = {
        {"/proj/p.xml", "/proj/maps/a.asc", "./maps/a.asc"},
        {"/proj/p.xml", "/data/a.asc", "../data/a.asc"},
        {"/proj/p.xml", "/proj", "."},
        {"/proj/sub/p.xml", "/proj/a.asc", "../a.asc"},
        {"/proj/sub/p.xml", "/other/x/a.asc", "../../other/x/a.asc"},
        {"/Proj/p.xml", "/proj/a.asc", "../proj/a.asc"}, // names compare case-sensitively
        {"C:\\proj\\p.xml", "C:\\proj\\maps\\a.asc", "./maps/a.asc"},
        {"c:\\proj\\p.xml", "C:\\data\\a.asc", "../data/a.asc"}, // drives do not
        {"C:\\proj\\p.xml", "D:\\a.asc", "D:\\a.asc"},
        {"/proj/p.xml", "maps/a.asc", "maps/a.asc"},
        {"p.xml", "/proj/a.asc", "/proj/a.asc"},
        {"", "/proj/a.asc", "/proj/a.asc"},
        {"/proj/p.xml", "", ""},
    };
    // A backslash is passed as the third argument, yet computed results are expected with forward
    // slashes. Backslashes remain just in the target on another drive, which is returned as it was
    // given.
    for (const auto& c : cases)
        EXPECT_EQ(c.relative, GetRelativePath(c.base, c.target, '\\')) << c.base << " -> " << c.target;
}

TEST(HxFileUtil, ShorterPathsKeepRootDotsAndWholeFolderNames)
{
    // This path has 38 characters, so a maximum of 60 leaves it alone. With 25, keeping folders
    // from the back gives /.../landuse/maps/a.asc at 23 characters; adding /projects would make
    // 32. Keeping them from both ends gives /home/user/.../maps/a.asc, which is exactly 25, so the
    // maximum itself is allowed.
    const std::string path = "/home/user/projects/landuse/maps/a.asc";
    const struct
    {
        std::string path;
        int maximum;
        bool fromFront, fromBack;
        std::string shorter;
    } cases[] = {
        {path, 60, true, true, path},
        {"/a-file-directly-below-the-root.txt", 10, true, true, "/a-file-directly-below-the-root.txt"},
        {path, 25, false, true, "/.../landuse/maps/a.asc"},
        {path, 25, true, false, "/home/user/.../a.asc"},
        {path, 25, true, true, "/home/user/.../maps/a.asc"},
        {path, 25, false, false, "/.../a.asc"},
        {"/a/b/a-long-file-name.txt", 5, true, true, "/.../a-long-file-name.txt"},
        {"C:\\data\\maps\\a.asc", 12, true, true, "C:\\...\\a.asc"},
        {"C:\\data\\maps\\a.asc", 17, false, true, "C:\\...\\maps\\a.asc"},
        {"//server/share/maps/a.asc", 24, true, false, "//server/share/.../a.asc"},
    };
    for (const auto& c : cases)
    {
        // The root and the file name are never shortened, so a result may exceed the maximum, as
        // with 5. The two flags choose the end whose folders are kept; with neither, all folders
        // give way to the dots. A server and its share count as the root.
        const std::string shorter = GetShorterPath(c.path, c.maximum, c.fromFront, c.fromBack);
        EXPECT_EQ(c.shorter, shorter) << c.path << " " << c.maximum << " " << c.fromFront << c.fromBack;
    }
}

TEST(HxFileUtil, SplitPathGivesDriveFolderNameAndExtensionOfTheFullPath)
{
    const std::string cwd = fs::current_path().string();
    // The path is made absolute and its dot elements are resolved before it is split, so a
    // relative name gains the current folder. Just the last extension is split off: "a.b.asc"
    // gives "a.b" and ".asc". A drive is recognised here too, and its folder part comes back with
    // forward slashes.
    const struct
    {
        std::string path;
        std::vector<std::string> parts;
    } cases[] = {
        {"/home/user/a.b.asc", {"", "/home/user/", "a.b", ".asc"}},
        {"/home/x/../y/./file", {"", "/home/y/", "file", ""}},
        {"/home/user/", {"", "/home/user/", "", ""}},
        {"maps/a.asc", {"", cwd + "/maps/", "a", ".asc"}},
        {"C:\\data\\a.asc", {"C:", "/data/", "a", ".asc"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.parts, SplitPath(c.path)) << c.path;

    std::string extension;
    // Null may be passed for each part the caller does not want.
    SplitPath("/data/a.asc", nullptr, nullptr, nullptr, &extension);
    EXPECT_EQ(".asc", extension);
}

TEST(HxFileUtil, AbsPathOfFileIsTheFolderWithATrailingSeparator)
{
    EXPECT_EQ("/home/user/", AbsPathOfFile("/home/user/a.asc"));
    // The ".." is resolved before the file name is cut off, so the result is /home/ and not
    // /home/user/../.
    EXPECT_EQ("/home/", AbsPathOfFile("/home/user/../a.asc"));
    EXPECT_EQ("/", AbsPathOfFile("/a.asc"));
    // A bare name is taken in the current folder, so the result is a full path even then.
    EXPECT_EQ(fs::current_path().string() + "/", AbsPathOfFile("a.asc"));
}

TEST(HxFileUtil, NameChecks)
{
    // Separators, the drive colon and blanks are accepted, so a whole path passes and not just a
    // single name. The answer is the integer 1 or 0.
    EXPECT_EQ(1, IsValidFileName("C:\\maps/a b.asc"));
    for (const char* bad : {"a<b", "a>b", "a*", "a?", "a\"b", "a|b"})
        EXPECT_EQ(0, IsValidFileName(bad)) << bad;

    EXPECT_TRUE(HasPath("maps/a.asc"));
    EXPECT_TRUE(HasPath("maps\\a.asc"));
    // A colon is enough to count as a path, even with no separator after it.
    EXPECT_TRUE(HasPath("C:a.asc"));
    EXPECT_FALSE(HasPath("a.asc"));
    EXPECT_FALSE(HasPath(nullptr));
}

TEST(HxFileUtil, PathAppendExJoinsWithOneSeparator)
{
    // Both sides bring a separator and one remains. When neither brings one, as with "/" emptied
    // of nothing but its root, the join still yields a single separator.
    EXPECT_EQ("/dir/file.txt", PathAppendEx("/dir/", "/file.txt"));
    EXPECT_EQ("/file.txt", PathAppendEx("", "/file.txt"));
    EXPECT_EQ("/file.txt", PathAppendEx("/", "file.txt")); // the root stays
    EXPECT_EQ("C:\\dir/file.txt", PathAppendEx("C:\\dir\\", "\\file.txt"));
    // An empty second part still adds the separator, so the result reads as a folder.
    EXPECT_EQ("dir/", PathAppendEx("dir", ""));
    // An overlong result is refused with an exception and is not silently cut.
    EXPECT_THROW(PathAppendEx("/dir", std::string(5000, 'x')), std::length_error);
}

TEST(HxFileUtil, PathRemoveExtensionExRemovesTheLastExtensionOfTheName)
{
    // The extension is looked for in the last element alone, so the dot in "a.d/b" does not count,
    // and a backslash also ends a folder. In "a/.bashrc" the leading dot starts the extension,
    // which leaves "a/". The special names "." and ".." are kept whole.
    const struct
    {
        std::string path, without;
    } cases[] = {
        {"a/b.txt", "a/b"}, {"a/b.tar.gz", "a/b.tar"}, {"a/.bashrc", "a/"},   {"a.d/b", "a.d/b"},
        {"..", ".."},       {"a/.", "a/."},            {"maps\\a.asc", "maps\\a"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.without, PathRemoveExtensionEx(c.path)) << c.path;
}

TEST(HxFileUtil, IsXMLFileByNameOrByTheFirstWord)
{
    // Each file has a name that says nothing about XML, so the contents must decide. Leading white
    // space, a UTF-8 byte order mark and upper-case letters are all accepted before or in the
    // first word, while "<?xm" ends one letter too early.
    TempDir dir;
    WriteTextFile(dir.File("data.txt"), "  \n <?XML version=\"1.0\"?><a/>");
    WriteTextFile(dir.File("bom.txt"), "\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>");
    WriteTextFile(dir.File("ab"), "<?xml version=\"1.0\"?><a/>");
    WriteTextFile(dir.File("plain.txt"), "<?xm");
    WriteTextFile(dir.File("notxml.txt"), "MapSize=250\n");

    // This file does not exist, so the answer has to come from the name, and the extension is
    // compared without regard to case. For missing.txt the name does not help and the failed read
    // means false.
    EXPECT_TRUE(IsXMLFile(dir.File("missing.XML"))); // the name is enough
    EXPECT_TRUE(IsXMLFile(dir.File("data.txt")));
    EXPECT_TRUE(IsXMLFile(dir.File("bom.txt")));
    EXPECT_TRUE(IsXMLFile(dir.File("ab")));
    EXPECT_FALSE(IsXMLFile(dir.File("plain.txt")));
    EXPECT_FALSE(IsXMLFile(dir.File("notxml.txt")));
    EXPECT_FALSE(IsXMLFile(dir.File("missing.txt")));
}

// Files and folders

TEST(HxFileUtil, GetFileSizeOfFilesOnly)
{
    TempDir dir;
    WriteTextFile(dir.File("ten.txt"), "0123456789");
    EXPECT_EQ(10u, GetFileSize(dir.File("ten.txt")));
    // Zero stands for a missing file and for a folder, so a caller cannot use it to tell an empty
    // file from an absent one.
    EXPECT_EQ(0u, GetFileSize(dir.File("missing.txt")));
    EXPECT_EQ(0u, GetFileSize(dir.Path().string()));
}

TEST(HxFileUtil, CreateDirectoryForFileCreatesOneLevel)
{
    TempDir dir;
    // The file itself need not exist. An existing folder counts as success, so callers can use
    // this before every write.
    EXPECT_TRUE(CreateDirectoryForFile(dir.File("a.txt"), true));
    EXPECT_TRUE(CreateDirectoryForFile(dir.File("new/a.txt"), false));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "new"));
    EXPECT_TRUE(CreateDirectoryForFile("a.txt", true)); // the current folder
    EXPECT_FALSE(CreateDirectoryForFile("", true));
    // Two levels are missing here, x and y, and just one may be created. The call raises, and the
    // check below makes sure that x was not left behind half done.
    EXPECT_THROW(CreateDirectoryForFile(dir.File("x/y/a.txt"), false), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(dir.Path() / "x"));
}

TEST(HxFileUtil, CreateDirectoryCreatesParentsAndReportsFiles)
{
    TempDir dir;
    EXPECT_TRUE(CreateDirectory(dir.Path(), true));
    EXPECT_TRUE(CreateDirectory(dir.Path() / "a" / "b" / "c", true));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "a" / "b" / "c"));

    WriteTextFile(dir.File("file"), "x");
    // The second argument chooses how a file in the way is reported: false gives a plain false,
    // true raises the library's own exception. A folder that already exists succeeds in both tests
    // of that kind above.
    EXPECT_FALSE(CreateDirectory(dir.Path() / "file", false));
    try
    {
        CreateDirectory(dir.Path() / "file", true);
        FAIL() << "no exception";
    }
    catch (const HxLandweaveLibException& e)
    {
        EXPECT_EQ(dir.File("file") + " is not a directory.", e.what());
        EXPECT_EQ("FileUtil", e.m_SourceFile);
        EXPECT_EQ("LandweaveLib", e.m_SourceLibrary);
        // Failed copies carry the same code and source file, so the text is what tells the two
        // apart.
        EXPECT_EQ(6, e.m_Code);
    }
    // A file in the middle of the path is reported by the file-system library's exception type,
    // unlike a file at its end. A caller that handles both must catch both types.
    EXPECT_THROW(CreateDirectory(dir.Path() / "file" / "sub", true), fs::filesystem_error);
}

// The user reads which folder could not be made and why, in the system's words; callers that catch
// the file-system library's error still do.
TEST(HxFileUtil, AFolderThatCannotBeMadeIsNamedWithTheReason)
{
    TempDir dir;
    WriteTextFile(dir.File("file"), "x");
    fs::create_directory(dir.Path() / "locked");
    // Read and execute without write lets the folder be entered but refuses new entries, which
    // produces the "Permission denied" case.
    fs::permissions(dir.Path() / "locked", fs::owner_read | fs::owner_exe);
    // The message names the folder that was asked for, not the level that stopped the work: for
    // file/sub/deeper the obstacle is already met at file/sub, yet the text holds the full path.
    // The one-level case fails because its parent x is missing.
    const struct
    {
        const char* name;
        std::function<void()> create;
        std::string folder;
        std::string reason;
        bool asRoot; // the superuser writes into any folder
    } cases[] = {
        {"below a file", [&] { CreateFolders(dir.Path() / "file" / "sub" / "deeper"); },
         dir.File("file/sub/deeper"), "Not a directory", true},
        {"all parents, raising", [&] { CreateDirectory(dir.Path() / "file" / "sub", true); },
         dir.File("file/sub"), "Not a directory", true},
        {"one level", [&] { CreateDirectoryForFile(dir.File("x/y/a.txt"), false); }, dir.File("x/y"),
         "No such file or directory", true},
        {"no write permission", [&] { CreateFolders(dir.Path() / "locked" / "new"); }, dir.File("locked/new"),
         "Permission denied", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Permissions do not stop the superuser, so this case would create the folder and report a
        // false failure when run as root.
        if (!c.asRoot && ::geteuid() == 0)
            continue;
        try
        {
            c.create();
            ADD_FAILURE() << "no exception";
        }
        catch (const fs::filesystem_error& e)
        {
            EXPECT_EQ("Cannot create directory '" + c.folder + "': " + c.reason + ".", std::string(e.what()));
        }
    }
    // Write access is given back while the temporary folder still exists, so the clean-up meets no
    // locked folder.
    fs::permissions(dir.Path() / "locked", fs::owner_all);

    // A folder that is there already is no failure.
    EXPECT_NO_THROW(CreateFolders(dir.Path()));
    CreateFolders(dir.Path() / "a" / "b");
    EXPECT_TRUE(fs::is_directory(dir.Path() / "a" / "b"));
}

TEST(HxFileUtil, CopyFileCreatesFoldersAndReplacesTheTarget)
{
    TempDir dir;
    WriteTextFile(dir.File("source.txt"), "new contents");
    // Neither a nor b exists yet; the copy creates both.
    LandweaveLib::IO::HxCopyFile(dir.Path() / "source.txt", dir.Path() / "a" / "b" / "target.txt");
    EXPECT_EQ("new contents", ReadTextFile(dir.File("a/b/target.txt")));

    // The old text is longer than the new one, so a copy that overwrote without replacing would
    // leave the tail of the old text visible.
    WriteTextFile(dir.File("old.txt"), "old contents that are longer");
    LandweaveLib::IO::HxCopyFile(dir.Path() / "source.txt", dir.Path() / "old.txt");
    EXPECT_EQ("new contents", ReadTextFile(dir.File("old.txt")));
    // An exact listing also shows that no temporary file stayed next to the target.
    EXPECT_EQ((std::vector<std::string>{"a", "old.txt", "source.txt"}), FolderEntries(dir.Path()));
}

TEST(HxFileUtil, CopyingAFileOntoItselfKeepsIt)
{
    TempDir dir;
    WriteTextFile(dir.File("a.txt"), "contents");
    // A hard link is the same file under a name that no comparison of paths can match. The three
    // targets cover the same path, another spelling of it and the link; emptying the target before
    // reading the source would destroy the contents in each case.
    fs::create_hard_link(dir.Path() / "a.txt", dir.Path() / "link.txt");
    for (const fs::path& target : {dir.Path() / "a.txt", dir.Path() / "." / "a.txt", dir.Path() / "link.txt"})
    {
        LandweaveLib::IO::HxCopyFile(dir.Path() / "a.txt", target);
        EXPECT_EQ("contents", ReadTextFile(dir.File("a.txt"))) << target;
    }
}

TEST(HxFileUtil, AFailedCopyRaisesAndKeepsTheOldTarget)
{
    TempDir dir;
    WriteTextFile(dir.File("target.txt"), "old");
    fs::create_directory(dir.Path() / "folder");
    // Both sources fail for reasons of their own, a missing file and a folder. The old target must
    // survive, since the second case relies on finding it intact after the first.
    const struct
    {
        fs::path source;
        std::string reason;
    } cases[] = {
        {dir.Path() / "missing.txt", "cannot read file '" + dir.File("missing.txt") + "': No such file or directory."},
        {dir.Path() / "folder", "'" + dir.File("folder") + "' is not a regular file."},
    };
    for (const auto& c : cases)
    {
        try
        {
            LandweaveLib::IO::HxCopyFile(c.source, dir.Path() / "target.txt");
            FAIL() << "no exception for " << c.source;
        }
        catch (const HxLandweaveLibException& e)
        {
            EXPECT_EQ("Failed copying " + c.source.string() + " to " + dir.File("target.txt") + ": " + c.reason,
                      e.what());
            EXPECT_EQ(6, e.m_Code);
            EXPECT_EQ("FileUtil", e.m_SourceFile);
        }
        EXPECT_EQ("old", ReadTextFile(dir.File("target.txt")));
        // Compares the whole folder, because a failed copy must not leave a partial file under
        // another name either.
        EXPECT_EQ((std::vector<std::string>{"folder", "target.txt"}), FolderEntries(dir.Path()));
    }
}

// A work folder on another disk than the maps: the kernel copies nothing between two file systems,
// so the bytes go through the process, still into a temporary file that replaces the target.
TEST(HxFileUtil, CopiesBetweenTwoFileSystemsBothWays)
{
    // Every % becomes a random hexadecimal digit, so runs at the same time do not share a folder.
    const fs::path memory = fs::path("/dev/shm") / fs::unique_path("landweave-copy-%%%%-%%%%");
    const fs::path build = fs::current_path() / fs::unique_path("landweave-copy-%%%%-%%%%");
    boost::system::error_code error;
    if (!fs::create_directories(memory, error))
        GTEST_SKIP() << "no folder can be made in /dev/shm: " << error.message();
    if (!fs::create_directories(build, error))
    {
        // The clean-up object below does not exist yet at this point, so the first folder is
        // removed by hand before the test is skipped.
        fs::remove_all(memory, error);
        GTEST_SKIP() << "no folder can be made in the build folder " << build.parent_path() << ": "
                     << error.message();
    }
    struct stat memoryStatus;
    struct stat buildStatus;
    ASSERT_EQ(0, ::stat(memory.c_str(), &memoryStatus));
    ASSERT_EQ(0, ::stat(build.c_str(), &buildStatus));
    // A shared_ptr runs its deleter even for a null pointer, where a unique_ptr would not. That
    // makes it a scope guard which removes both folders on a normal end, a skip or a failed
    // assertion from here on. It is declared after the variables it refers to, so it is destroyed
    // before them.
    const auto cleanUp = std::shared_ptr<void>(nullptr, [&](void*) {
        fs::remove_all(memory, error);
        fs::remove_all(build, error);
    });
    // Equal device numbers mean one file system, and then the copies would not take the path this
    // test is about.
    if (memoryStatus.st_dev == buildStatus.st_dev)
        GTEST_SKIP() << "/dev/shm and the build folder " << build << " are on the same file system";

    // Larger than one buffer of the copy, and not a whole number of them.
    std::string contents(3 * 1024 * 1024 + 17, '\0');
    // The pattern repeats every 251 bytes, starting 0, 138, 25. As 251 is prime, it does not line
    // up with buffers whose size is a power of two, so a block written twice or in the wrong place
    // changes the comparison.
    for (std::size_t i = 0; i < contents.size(); ++i)
        contents[i] = static_cast<char>((i * 7919) % 251);
    WriteTextFile((memory / "map.asc").string(), contents);
    // The source and the old target get different permissions, so the checks below can tell whose
    // were kept: a new target takes the source's, a replaced one keeps its own.
    fs::permissions(memory / "map.asc", fs::owner_read | fs::owner_write | fs::group_read);
    WriteTextFile((build / "old.asc").string(), "old contents");
    fs::permissions(build / "old.asc", fs::owner_all);

    // Three copies cover a new target in a folder still to be created, the replacement of an
    // existing file, and the way back. The last one reads the result of the first, so the order
    // matters.
    LandweaveLib::IO::HxCopyFile(memory / "map.asc", build / "work" / "map.asc");
    LandweaveLib::IO::HxCopyFile(memory / "map.asc", build / "old.asc");
    LandweaveLib::IO::HxCopyFile(build / "work" / "map.asc", memory / "back" / "map.asc");
    EXPECT_EQ(contents, ReadTextFile((build / "work" / "map.asc").string()));
    EXPECT_EQ(contents, ReadTextFile((build / "old.asc").string()));
    EXPECT_EQ(contents, ReadTextFile((memory / "back" / "map.asc").string()));
    EXPECT_EQ(fs::owner_read | fs::owner_write | fs::group_read, fs::status(build / "work" / "map.asc").permissions())
        << "a new target takes the source's permissions";
    EXPECT_EQ(fs::owner_all, fs::status(build / "old.asc").permissions()) << "a replaced one keeps its own";
    EXPECT_EQ((std::vector<std::string>{"old.asc", "work"}), FolderEntries(build));
    EXPECT_EQ((std::vector<std::string>{"map.asc"}), FolderEntries(build / "work"));
    EXPECT_EQ((std::vector<std::string>{"map.asc"}), FolderEntries(memory / "back"));
}

// A copy that cannot be made says which file could not be made and why, and leaves the old target
// and no temporary file behind.
TEST(HxFileUtil, AFailedCopyNamesWhatCouldNotBeMadeAndTheSystemsReason)
{
    TempDir dir;
    WriteTextFile(dir.File("source.asc"), "the new contents of the map, longer than a few bytes");
    // Returns the message of the failure, or "copied" when the copy succeeds, which no expected
    // text matches. An exception of another type leaves the lambda and fails the test.
    const auto copyFailure = [&](const fs::path& target) {
        try
        {
            LandweaveLib::IO::HxCopyFile(dir.Path() / "source.asc", target);
        }
        catch (const HxLandweaveLibException& e)
        {
            EXPECT_EQ(6, e.m_Code);
            return std::string(e.what());
        }
        return std::string("copied");
    };
    const std::string start = "Failed copying " + dir.File("source.asc") + " to ";
    // The temporary file's name is random: the text names it by its folder and the target's name.
    const auto expectTemporary = [&](const std::string& text, const fs::path& target, const std::string& reason) {
        const std::string made = ": cannot create file '" + (target.parent_path() / ("." + target.filename().string())).string();
        // Searching backwards from position 0 can match just there, so this checks the beginning
        // of the text. The name starts with a dot and the target's name, in the target's own
        // folder.
        EXPECT_EQ(0u, text.rfind(start + target.string() + made, 0)) << text;
        // The fixed characters around the reason are seven before it and a full stop after it,
        // hence the 8. Taking the smaller size keeps the subtraction from wrapping round when the
        // text is shorter than that.
        EXPECT_EQ(".tmp': " + reason + ".", text.substr(text.size() - std::min(text.size(), reason.size() + 8)))
            << text;
    };

    {
        SCOPED_TRACE("full file system");
        LandweaveTest::FullFolder full(dir.Path());
        ASSERT_TRUE(full.Usable());
        const fs::path target = full.Path() / "map.asc";
        const std::string text = copyFailure(target);
        expectTemporary(text, target, full.Reason());
        EXPECT_FALSE(fs::exists(target));
        // The folder may hold the fixture's own filler and nothing else, neither the target nor
        // the start of a temporary file.
        for (fs::directory_iterator it(full.Path()), end; it != end; ++it)
            EXPECT_EQ("filler", it->path().filename().string()) << "no temporary file is left";
    }
    {
        SCOPED_TRACE("read-only folder");
        LandweaveTest::ReadOnlyFolder readOnly(dir.Path());
        WriteTextFile(readOnly.File("map.asc"), "old");
        // Gives the error number that writes into the folder will meet, or 0 when no such folder
        // could be set up. The old file is written before this call, since afterwards it could not
        // be.
        const int error = readOnly.Seal();
        if (error == 0)
            GTEST_SKIP() << "no read-only folder can be arranged: root without the right to mount";
        const fs::path target = readOnly.Path() / "map.asc";
        const std::string text = copyFailure(target);
        // The two ways of sealing fail at different steps, so the texts differ: with EROFS the
        // message is about replacing the target itself, otherwise about creating the temporary
        // file beside it.
        if (error == EROFS)
            EXPECT_EQ(start + target.string() + ": cannot replace file '" + target.string() + "': " +
                          std::strerror(EROFS) + ".",
                      text);
        else
            expectTemporary(text, target, std::strerror(error));
        EXPECT_EQ("old", ReadTextFile(target.string()));
        EXPECT_EQ((std::vector<std::string>{"map.asc"}), FolderEntries(readOnly.Path()));
        // With a subfolder missing, the copy fails one step earlier, while making the folder, and
        // the text names that folder instead of a file.
        const std::string folderText = copyFailure(readOnly.Path() / "sub" / "map.asc");
        EXPECT_EQ(start + (readOnly.Path() / "sub" / "map.asc").string() + ": cannot create directory '" +
                      (readOnly.Path() / "sub").string() + "': " + std::strerror(error) + ".",
                  folderText);
    }
}

TEST(HxFileUtil, ProgramFolders)
{
    // Compares the folders themselves and not their spelling, so a symbolic link or a trailing
    // separator makes no difference.
    EXPECT_TRUE(fs::equivalent(LANDWEAVE_BIN_DIR, StdAppExecutableDir())) << StdAppExecutableDir();

    // Expects that nothing has set the path before in this process. The test sets it back to empty
    // at the end, which returns the state it began with.
    EXPECT_EQ("", AppHelpFileDir());
    SetAppHelpFilePath("/opt/landweave/help/Landweave.htb");
    EXPECT_EQ("/opt/landweave/help", AppHelpFileDir());
    SetAppHelpFilePath("");
    EXPECT_EQ("", AppHelpFileDir());
}

TEST(HxFileUtil, BrowseForFolderGoesThroughTheFolderPrompt)
{
    std::string folder = "/start";
    {
        ScriptedMessageBoxes boxes;
        // One answer is prepared for two prompts. The second finds none and counts as refused, and
        // a refusal must leave the folder chosen before unchanged.
        boxes.ChooseFolder("/data/legends");
        EXPECT_TRUE(BrowseForFolder(folder, "Please locate the legends folder", 64));
        EXPECT_EQ("/data/legends", folder);
        EXPECT_FALSE(BrowseForFolder(folder, "Again"));
        EXPECT_EQ("/data/legends", folder);
        const std::vector<std::string> prompts = {"Please locate the legends folder", "Again"};
        EXPECT_EQ(prompts, boxes.folderPrompts);
    }
    // The scripted boxes are gone by now, so there is nobody to ask. The call returns false at
    // once and keeps the folder.
    EXPECT_FALSE(BrowseForFolder(folder, "Nobody answers")); // headless
    EXPECT_EQ("/data/legends", folder);
}

// Opening with retries

TEST(HxFileUtil, OpeningAMissingFileQuietlyGivesUpAfterThreeAttempts)
{
    TempDir dir;
    ScriptedMessageBoxes boxes;
    // A valid pointer to begin with shows that failure really sets the variable to null.
    FILE* file = stdin; // overwritten
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(nullptr, FileOpenWithRetry(false, false, file, dir.File("missing.txt"), "r"));
    const double elapsed = MillisecondsSince(start);
    EXPECT_EQ(nullptr, file);
    // The lower limit proves that there are pauses between the attempts, and the upper one leaves
    // room for a slow machine. With the first flag false, no box may appear even after the last
    // attempt.
    EXPECT_GE(elapsed, 190.0);
    EXPECT_LT(elapsed, 2000.0);
    EXPECT_TRUE(boxes.boxes.empty());

    std::ifstream in;
    EXPECT_FALSE(FileOpenWithRetry(false, false, in, dir.File("missing.txt")));
    EXPECT_TRUE(in.fail());
    std::ofstream out;
    // Opening for writing would create a missing file, so the folder is missing here to make it
    // fail.
    EXPECT_FALSE(FileOpenWithRetry(false, false, out, dir.File("no/folder.txt")));
    EXPECT_TRUE(out.fail());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(HxFileUtil, OpeningExistingFilesInEveryForm)
{
    TempDir dir;
    WriteTextFile(dir.File("a.txt"), "line\r\n");
    FILE* file = nullptr;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_NE(nullptr, FileOpenWithRetry(true, true, file, dir.File("a.txt"), "rb"));
    // Stays below the length of a pause, so the first attempt succeeded without waiting. Both
    // flags are set, yet neither matters when the file opens.
    EXPECT_LT(MillisecondsSince(start), 90.0);
    std::string line;
    EXPECT_TRUE(GetLine(line, file));
    EXPECT_EQ("line", line);
    std::fclose(file);

    std::ifstream in;
    ASSERT_TRUE(FileOpenWithRetry(true, true, in, dir.File("a.txt"), std::ios::binary));
    EXPECT_EQ('l', in.get());

    std::ofstream out;
    // Append mode must reach the stream unchanged; without it the old line would be cut away. The
    // stream is closed before the file is read back, so that the buffered text is on disk.
    ASSERT_TRUE(FileOpenWithRetry(true, true, out, dir.File("a.txt"), std::ios::app));
    out << "more";
    out.close();
    EXPECT_EQ("line\r\nmore", ReadTextFile(dir.File("a.txt")));

    std::fstream both;
    // Reading and writing together neither creates nor empties a file, so "LINE" replaces the
    // first four bytes and the rest stays.
    ASSERT_TRUE(FileOpenWithRetry(true, true, both, dir.File("a.txt"), std::ios::in | std::ios::out));
    both << "LINE";
    both.close();
    EXPECT_EQ("LINE\r\nmore", ReadTextFile(dir.File("a.txt")));
}

TEST(HxFileUtil, TheRetryBoxStartsAgainUntilCancel)
{
    TempDir dir;
    ScriptedMessageBoxes boxes;
    // The first round of attempts fails and its box is answered with Retry; the second round fails
    // and is answered with Cancel, which ends the call with false. That makes two boxes.
    boxes.Answer(IDRETRY);
    boxes.Answer(IDCANCEL);
    std::ifstream in;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(FileOpenWithRetry(true, false, in, dir.File("missing.txt")));
    EXPECT_GE(MillisecondsSince(start), 390.0); // two rounds of three attempts
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ("Error: Cannot open file", boxes.boxes[0].caption);
    EXPECT_EQ(0x35u, boxes.boxes[0].style);
    const std::string& text = boxes.boxes[0].text;
    // A position of 0 means that the text begins with the file name block; the system's reason may
    // stand anywhere after it.
    EXPECT_EQ(0u, text.find("File:\n\t" + dir.File("missing.txt") + "\n")) << text;
    EXPECT_NE(std::string::npos, text.find("No such file or directory"));
}

namespace
{
/// Creates the missing file while the retry box is up, as the user would before choosing Retry.
class CreatingOnRetry : public ScriptedMessageBoxes
{
public:
    explicit CreatingOnRetry(std::string path) : m_Path(std::move(path)) {}
    int ShowMessageBox(const std::string& text, const std::string& caption, unsigned style) override
    {
        // The base class is called for its record of the box, which the test counts later, and its
        // answer is ignored. The file has to be written before Retry is returned, since the next
        // round of attempts starts right after that.
        ScriptedMessageBoxes::ShowMessageBox(text, caption, style);
        WriteTextFile(m_Path, "now here");
        return IDRETRY;
    }

private:
    std::string m_Path;
};
} // namespace

TEST(HxFileUtil, RetryOpensAFileThatAppearedMeanwhile)
{
    TempDir dir;
    CreatingOnRetry boxes(dir.File("late.txt"));
    FILE* file = nullptr;
    // The file is absent during the first round, so the raising flag must wait until the box is
    // answered. One box in the end shows that the second round opened the file.
    ASSERT_NE(nullptr, FileOpenWithRetry(true, true, file, dir.File("late.txt"), "r"));
    std::fclose(file);
    EXPECT_EQ(1u, boxes.boxes.size());
}

TEST(HxFileUtil, RetryIsOnlyTakenFromAPerson)
{
    TempDir dir;
    ScriptedMessageBoxes boxes;
    // Two Retry answers are prepared, yet one box is expected: an automatic answer does not start
    // another round. Otherwise an unattended run with a standing Retry answer could go on for
    // ever.
    boxes.SetInteractive(false);
    boxes.Answer(IDRETRY);
    boxes.Answer(IDRETRY);
    FILE* file = nullptr;
    EXPECT_EQ(nullptr, FileOpenWithRetry(true, false, file, dir.File("missing.txt"), "r"));
    EXPECT_EQ(1u, boxes.boxes.size());
}

TEST(HxFileUtil, RaisingThrowsTheFileErrorText)
{
    TempDir dir;
    const std::string missing = dir.File("missing.txt");
    const std::string heading = "Error: Cannot open file\n\nFile:\n\t" + missing + "\n";
    ScriptedMessageBoxes boxes;
    std::ifstream in;
    try
    {
        // Without a box the text must carry everything, so the box's caption becomes the heading
        // of the exception. The cast discards a result that does not matter when the call raises.
        static_cast<void>(FileOpenWithRetry(false, true, in, missing));
        FAIL() << "no exception";
    }
    catch (const HxTextException& e)
    {
        EXPECT_EQ(0u, std::string(e.what()).find(heading)) << e.what();
        EXPECT_NE(std::string::npos, std::string(e.what()).find("No such file or directory")) << e.what();
    }
    EXPECT_TRUE(boxes.boxes.empty());

    // When both flags are set, the box comes first and the exception follows once it is cancelled.
    boxes.Answer(IDCANCEL);
    std::ofstream out;
    EXPECT_THROW(static_cast<void>(FileOpenWithRetry(true, true, out, dir.File("no/folder.txt"))), HxTextException);
    EXPECT_EQ(1u, boxes.boxes.size());
}

// A name taken from a project may hold control characters: a message that quoted it as it is would
// clear the terminal that shows it, set its title or break its lines. Every message shows the name
// with its control characters escaped, and the file operations use the name as it is.
TEST(HxFileUtil, NamesInMessagesShowTheirControlCharactersEscaped)
{
    const struct
    {
        std::string name;
        std::string shown;
    } names[] = {
        {"\x1b[2J\x1b]0;pwned\x07", R"(\x1b[2J\x1b]0;pwned\x07)"},
        {"line\nfeed\rreturn", R"(line\nfeed\rreturn)"},
        {"tab\there", R"(tab\there)"},
        {"c1\xc2\x9b[2J", R"(c1\u009b[2J)"},
        {"del\x7f", R"(del\x7f)"},
    };
    // Whether `text` holds a control character as it is: no message does, but for the line breaks of
    // its own that `lineBreaks` allows.
    const auto holdsRawControl = [](const std::string& text, bool lineBreaks)
    {
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            // Plain char may be signed, and then a byte such as C2 would be negative and count as
            // below 0x20.
            const auto c = static_cast<unsigned char>(text[i]);
            // Three ranges count as control characters: below 0x20, 0x7F, and C2 followed by 80 to
            // 9F, which is U+0080 to U+009F in UTF-8. A pair such as C2 A0 lies outside and
            // passes. The length is tested before the next byte is read.
            if ((c < 0x20 && !(lineBreaks && c == '\n')) || c == 0x7F ||
                (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(text[i + 1]) <= 0x9F))
                return true;
        }
        return false;
    };
    // The message of what `raise` throws.
    const auto messageOf = [](const std::function<void()>& raise)
    {
        try
        {
            raise();
        }
        catch (const std::exception& e)
        {
            return std::string(e.what());
        }
        // Matches none of the expected messages, so a call that wrongly succeeds fails the
        // comparison.
        return std::string("no exception");
    };
    // Raises what `fail` raises as a message passes it on.
    const auto passOn = [](const std::function<void()>& fail)
    {
        try
        {
            fail();
        }
        catch (const std::exception& e)
        {
            // Rethrows with the text made fit for showing, because errors from Boost and the
            // standard library quote the path as it is.
            throw std::runtime_error(LandweaveLib::IO::ShownErrorText(e));
        }
    };
    for (const auto& n : names)
    {
        SCOPED_TRACE(n.shown);
        TempDir dir;
        const std::string folder = dir.Path().string();
        WriteTextFile(dir.File("plain"), "a file where a folder should be");
        WriteTextFile(dir.File("source.asc"), "a map");
        // This file carries the unusual name itself. It serves as the obstacle in the folder case
        // and is copied at the end to show that escaping touches messages alone.
        WriteTextFile(dir.File(n.name), "a file named so");
        const fs::path missing = dir.Path() / (n.name + ".asc");
        const std::string shownMissing = folder + "/" + n.shown + ".asc";
        // Every case gets the raw name and must report the escaped one, through folder creation,
        // copying, map loading, errors passed on from libraries and the numbered library messages.
        // A target below a file fails while its folder is being made, so that text names the
        // folder and not the file.
        const struct
        {
            const char* what;
            std::function<void()> raise;
            std::string message;
        } cases[] = {
            {"a folder below a file", [&] { CreateFolders(dir.Path() / "plain" / n.name); },
             "Cannot create directory '" + folder + "/plain/" + n.shown + "': Not a directory."},
            {"a folder that is a file", [&] { CreateDirectory(dir.Path() / n.name, true); },
             folder + "/" + n.shown + " is not a directory."},
            {"a missing source", [&] { LandweaveLib::IO::HxCopyFile(missing, dir.Path() / "target.asc"); },
             "Failed copying " + shownMissing + " to " + folder + "/target.asc: cannot read file '" +
                 shownMissing + "': No such file or directory."},
            {"a target below a file",
             [&] {
                 LandweaveLib::IO::HxCopyFile(dir.Path() / "source.asc",
                                              dir.Path() / "plain" / n.name / "a.asc");
             },
             "Failed copying " + folder + "/source.asc to " + folder + "/plain/" + n.shown +
                 "/a.asc: cannot create directory '" + folder + "/plain/" + n.shown + "': Not a directory."},
            {"a missing raster map",
             [&]
             {
                 LandweaveLib::MapData::HxRasterMap<int> map(LandweaveLib::File::HxFileName(missing), true,
                                                             LandweaveLib::MapData::EInMemory);
             },
             "Cannot load raster map '" + shownMissing + "'.\n" + shownMissing +
                 ": No such file or directory"},
            {"Boost's file-system error passed on",
             [&] { passOn([&] { static_cast<void>(fs::file_size(missing)); }); },
             "boost::filesystem::file_size: No such file or directory: \"" + shownMissing + "\""},
            {"the standard library's file-system error passed on",
             [&] { passOn([&] { static_cast<void>(std::filesystem::file_size(missing.string())); }); },
             "filesystem error: cannot get file size: No such file or directory [" + shownMissing + "]"},
            {"code 1", [&] { throw HxLandweaveLibException("FileUtil", 1, 1, n.name); },
             "Cannot find file '" + n.shown + "'."},
            {"code 2", [&] { throw HxLandweaveLibException("FileUtil", 1, 2, n.name); },
             "Cannot open file '" + n.shown + "'."},
            {"code 3", [&] { throw HxLandweaveLibException("FileUtil", 1, 3, n.name); },
             "Cannot create file '" + n.shown + "'."},
            {"code 4", [&] { throw HxLandweaveLibException("FileUtil", 1, 4, n.name); },
             "Cannot save file '" + n.shown + "'."},
            {"code 5", [&] { throw HxLandweaveLibException("FileUtil", 1, 5, n.name); },
             "Cannot find directory '" + n.shown + "'."},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.what);
            const std::string message = messageOf(c.raise);
            EXPECT_EQ(c.message, message);
            // Line breaks are tolerated just where the expected message has some of its own, as
            // the raster map text does. In the other cases a line feed would have come from the
            // name.
            EXPECT_FALSE(holdsRawControl(message, c.message.find('\n') != std::string::npos)) << message;
        }
        // The file-error text keeps its own line breaks and tabs around the name.
        const std::string fileError = messageOf([&] { ThrowNoSuchFileException(missing.string()); });
        EXPECT_EQ(0u, fileError.rfind("Error: Cannot open file\n\nFile:\n\t" + shownMissing + "\n\n", 0))
            << fileError;
        // The general check would reject the tab that belongs to this text, so the raw name is
        // searched for instead.
        EXPECT_EQ(std::string::npos, fileError.find(n.name)) << fileError;
        // The names are used as they are: the file named so is found.
        EXPECT_TRUE(fs::is_regular_file(dir.Path() / n.name));
        // The copy goes through a temporary file and a new name that both hold the control
        // characters, so this shows that the real path is used throughout.
        EXPECT_NO_THROW(LandweaveLib::IO::HxCopyFile(dir.Path() / n.name, dir.Path() / (n.name + ".copy")));
        EXPECT_EQ("a file named so", ReadTextFile(dir.File(n.name + ".copy")));
    }
}

// The current folder

TEST(HxFileUtil, PreserveDirRestoresTheCurrentFolder)
{
    TempDir dir;
    const fs::path start = fs::current_path();
    {
        HxPreserveDir preserve(dir.Path());
        // Compares the folders and not their spelling, because the system may report the current
        // folder without the symbolic links in the given path.
        EXPECT_TRUE(fs::equivalent(dir.Path(), fs::current_path()));
    }
    EXPECT_EQ(start, fs::current_path());
    {
        // Without an argument the object just remembers the current folder. The change is made by
        // the code inside the block, and the end of the block undoes it.
        HxPreserveDir preserve;
        fs::current_path(dir.Path());
    }
    EXPECT_EQ(start, fs::current_path());
    {
        // A folder that cannot be entered raises nothing and leaves the current one in place, so a
        // caller that depends on the change has to check it.
        HxPreserveDir preserve(dir.Path() / "missing");
        EXPECT_EQ(start, fs::current_path());
    }
    EXPECT_EQ(start, fs::current_path());
}

} // namespace HxFileUtilTests
