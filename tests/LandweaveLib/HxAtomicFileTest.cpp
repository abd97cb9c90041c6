/*
 * Exercises replacing a file through a temporary sibling and a rename, and the removal of
 * temporaries that killed writers left behind. The tests judge a call from outside, by contents,
 * modes, link status and the folder's listing, so a temporary left over shows up as an extra name.
 * The first tests take the functions one at a time; the last one runs a table of writers, each a
 * write call paired with a check of its result, through the same set of targets.
 * HxReplaceLinksScope changes how links are treated for as long as such an object lives, so the
 * tests open it in an inner block and look at the results after it has closed.
 */
#include "LandweaveLib/HxAtomicFile.h"
#include "HxRasterFileFixtures.h"
#include "LandweaveLib/HxExcelCOMLink.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveLib/HxTemplate.h"
#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace HxAtomicFileTests
{

namespace fs = boost::filesystem;

TEST(HxAtomicFile, ReplacesContentsOrLeavesEverythingAsItWas)
{
    LandweaveTest::TempDir dir;
    const std::string path = dir.File("settings.ini");
    ASSERT_TRUE(LandweaveLib::IO::WriteFileAtomically(path, std::string("first\n")));
    EXPECT_EQ("first\n", LandweaveTest::ReadTextFile(path));
    ASSERT_TRUE(LandweaveLib::IO::WriteFileAtomically(path, std::string("second\n")));
    EXPECT_EQ("second\n", LandweaveTest::ReadTextFile(path));
    // An empty string is contents like any other: the seven bytes of "second\n" must be gone
    // afterwards, and the call must not take empty input for nothing to do.
    ASSERT_TRUE(LandweaveLib::IO::WriteFileAtomically(path, std::string()));
    EXPECT_EQ("", LandweaveTest::ReadTextFile(path));

    // The two failures differ: here the parent folder does not exist and must not be made, below
    // the name is taken by a folder, which must survive the attempt.
    EXPECT_FALSE(LandweaveLib::IO::WriteFileAtomically(dir.File("no/such/folder.txt"), std::string("x")));
    fs::create_directory(dir.Path() / "folder");
    EXPECT_FALSE(LandweaveLib::IO::WriteFileAtomically(dir.File("folder"), std::string("x")));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "folder"));

    // The iterator also yields names that begin with a dot, the form TemporarySiblingName gives,
    // so a temporary left by one of the five writes would raise the count above 2.
    std::size_t entries = 0;
    for (fs::directory_iterator it(dir.Path()), end; it != end; ++it)
        ++entries;
    EXPECT_EQ(2u, entries) << "only settings.ini and folder, no temporary files";
}

// ReplacementTarget answers the path a write would really replace, or an empty optional where it
// must fail. Through value_or("none") an unexpected refusal appears as a readable mismatch instead
// of an access to an empty optional.
TEST(HxAtomicFile, ReplacementTargetFollowsLinksAndRefusesWhatMayNotBeReplaced)
{
    using LandweaveLib::IO::ReplacementTarget;
    LandweaveTest::TempDir dir;
    fs::create_directories(dir.Path() / "a" / "b");
    LandweaveTest::WriteTextFile(dir.File("a/real.txt"), "real");
    // A relative link is relative to its own folder; a chain of links ends at the last one's file.
    fs::create_symlink("../real.txt", dir.Path() / "a" / "b" / "up.txt");
    fs::create_symlink("a/b/up.txt", dir.Path() / "chain.txt");
    // Traced: chain.txt names a/b/up.txt, and that names ../real.txt, which is joined to its own
    // folder a/b. The result keeps the "..", so the expected text is a/b/../real.txt and not the
    // shortened a/real.txt.
    EXPECT_EQ(dir.File("a/b/../real.txt"), ReplacementTarget(dir.File("chain.txt")).value_or("none"));
    // The file a/new.txt is never made here: a link whose file is missing still has a target, as
    // does the plain missing name below, because a write may create it.
    fs::create_symlink(dir.Path() / "a" / "new.txt", dir.Path() / "absolute.txt");
    EXPECT_EQ(dir.File("a/new.txt"), ReplacementTarget(dir.File("absolute.txt")).value_or("none"));
    EXPECT_EQ(dir.File("missing.txt"), ReplacementTarget(dir.File("missing.txt")).value_or("none"));

    // The two links name each other, so following them never ends at a file; the call has to give
    // up with an empty answer instead of running on.
    fs::create_symlink("loop2.txt", dir.Path() / "loop1.txt");
    fs::create_symlink("loop1.txt", dir.Path() / "loop2.txt");
    EXPECT_FALSE(ReplacementTarget(dir.File("loop1.txt")));
    fs::create_symlink("a", dir.Path() / "folder-link");
    EXPECT_FALSE(ReplacementTarget(dir.File("folder-link")));
    EXPECT_FALSE(ReplacementTarget(dir.File("a/real.txt/below.txt"))) << "a file where a folder should be";
    EXPECT_FALSE(ReplacementTarget(""));
    // Any one write permission bit is enough for a caller who may write.
    fs::permissions(dir.File("a/real.txt"), fs::owner_write | fs::owner_read);
    EXPECT_TRUE(ReplacementTarget(dir.File("chain.txt")));
    // Mode 0400 has no write bit left. The refusal has to come from looking at the mode, since a
    // rename needs write permission on the folder and would replace a read-only file without
    // complaint.
    fs::permissions(dir.File("a/real.txt"), fs::owner_read);
    EXPECT_FALSE(ReplacementTarget(dir.File("chain.txt")));
    EXPECT_FALSE(LandweaveLib::IO::WriteFileAtomically(dir.File("chain.txt"), std::string("new")));
    EXPECT_EQ("real", LandweaveTest::ReadTextFile(dir.File("a/real.txt")));
}

TEST(HxAtomicFile, CopiesRegularFilesOnlyAndACopyOntoItselfChangesNothing)
{
    using LandweaveLib::IO::CopyFileAtomically;
    LandweaveTest::TempDir dir;
    // Larger than any one piece a copy moves at once through memory.
    std::string contents;
    // Numbers that count up, with a line break after each multiple of 17 ("0\n1 2 3 ... 16 17\n18
    // "), give a text without a repeating period, so a piece that is lost, doubled or out of place
    // changes it.
    for (int i = 0; contents.size() < 300000; ++i)
        contents += std::to_string(i) + (i % 17 == 0 ? "\n" : " ");
    const std::string source = dir.File("source.asc");
    LandweaveTest::WriteTextFile(source, contents);
    // Mode 0640 differs both from 0644, which a new file gets under the common umask 022, and from
    // 0600, so the check below can tell a mode taken from the source from a default one.
    fs::permissions(source, fs::owner_read | fs::owner_write | fs::group_read);

    // A new file gets the source's permissions.
    ASSERT_TRUE(CopyFileAtomically(source, dir.File("copy.asc")));
    EXPECT_EQ(contents, LandweaveTest::ReadTextFile(dir.File("copy.asc")));
    EXPECT_EQ(fs::owner_read | fs::owner_write | fs::group_read,
              fs::status(dir.File("copy.asc")).permissions());
    LandweaveTest::WriteTextFile(dir.File("empty"), "");
    // The target holds at least 300000 bytes at this point; copying an empty source must leave
    // none of them.
    ASSERT_TRUE(CopyFileAtomically(dir.File("empty"), dir.File("copy.asc")));
    EXPECT_EQ("", LandweaveTest::ReadTextFile(dir.File("copy.asc")));

    // Onto itself, by its own name or through a link: nothing changes and nothing is left over.
    fs::create_symlink("source.asc", dir.Path() / "link.asc");
    // Source and target are one file in each of the three calls. A copy that emptied its target
    // before reading would lose the data, so the contents are compared after the last of them.
    EXPECT_TRUE(CopyFileAtomically(source, source));
    EXPECT_TRUE(CopyFileAtomically(source, dir.File("link.asc")));
    EXPECT_TRUE(CopyFileAtomically(dir.File("link.asc"), source));
    EXPECT_EQ(contents, LandweaveTest::ReadTextFile(source));

    // What is not a regular file is no data to copy, and the target stays as it was.
    LandweaveTest::WriteTextFile(dir.File("target.asc"), "old\n");
    fs::create_directory(dir.Path() / "folder");
    // Opening a FIFO for reading waits until somebody opens it for writing, which nobody does
    // here: a copy that opened its source before looking at its type would hang the test instead
    // of failing it.
    ASSERT_EQ(0, ::mkfifo(dir.File("fifo").c_str(), 0600));
    for (const char* notAFile : {"missing.asc", "folder", "fifo"})
    {
        SCOPED_TRACE(notAFile);
        // Successful calls do not reset errno, so a value left from earlier would satisfy the
        // check below; it is cleared before each copy to prove that this failure set it.
        errno = 0;
        EXPECT_FALSE(CopyFileAtomically(dir.File(notAFile), dir.File("target.asc")));
        EXPECT_NE(0, errno);
        EXPECT_EQ("old\n", LandweaveTest::ReadTextFile(dir.File("target.asc")));
    }
    // The vectors are compared position by position, so these names have to stay in sorted order
    // when one is added.
    const std::vector<std::string> expected{"copy.asc", "empty",      "fifo",      "folder",
                                            "link.asc", "source.asc", "target.asc"};
    EXPECT_EQ(expected, LandweaveTest::FolderNames(dir.Path().string())) << "no temporary files are left";
}

// A file put back from a copy of it reads as unchanged to whoever compares times: asked to, a copy
// carries the source's modification time, into a new target and over an existing one, through
// either call; otherwise the time it was written.
TEST(HxAtomicFile, ACopyCarriesTheSourcesTimesWhenAsked)
{
    using LandweaveLib::IO::CopyTimes;
    using LandweaveLib::IO::Durability;
    LandweaveTest::TempDir dir;
    const fs::path source = dir.Path() / "legend.txt";
    LandweaveTest::WriteTextFile(source.string(), "1 Forest\n");
    // With the source an hour old, a copy that got the time of its writing is clearly later than
    // the source, even where the file system keeps coarse times.
    LandweaveTest::AgeFile(source, std::chrono::hours(1));
    // Taken after the ageing, because this snapshot is the reference for the comparisons below;
    // taken earlier it would hold the time of the first write.
    const LandweaveTest::FileSnapshot original = LandweaveTest::SnapshotFolder(dir.Path()).at("legend.txt");
    LandweaveTest::WriteTextFile(dir.File("existing.txt"), "other");
    // The first name does not exist yet and the second does, which covers making a target as well
    // as replacing one.
    for (const char* target : {"new.txt", "existing.txt"})
    {
        SCOPED_TRACE(target);
        ASSERT_TRUE(LandweaveLib::IO::CopyFileAtomically(source.string(), dir.File(target), nullptr,
                                                         Durability::Synced, CopyTimes::OfSource));
        EXPECT_EQ(LandweaveTest::SnapshotFolder(dir.Path()).at(target), original);
        // This target has the same name in both turns, so the helper makes it in the first and
        // replaces it in the second.
        LandweaveLib::IO::HxCopyFile(source, dir.Path() / "through-the-helper.txt", Durability::Scratch,
                                     CopyTimes::OfSource);
        EXPECT_EQ(LandweaveTest::SnapshotFolder(dir.Path()).at("through-the-helper.txt"), original);
        // The default arguments leave the times alone. The target still carries the source's old
        // time from the copy above, so this copy must move it forward by about an hour.
        ASSERT_TRUE(LandweaveLib::IO::CopyFileAtomically(source.string(), dir.File(target)));
        EXPECT_GT(LandweaveTest::SnapshotFolder(dir.Path()).at(target).modified, original.modified);
    }
}

TEST(HxAtomicFile, UnderReplaceLinksScopeALinkToTheSourceIsReplacedByACopy)
{
    // Followed, a link to the source is a copy onto itself, which changes nothing; replaced, the
    // link gives way to a file of its own and the source stays as it was.
    LandweaveTest::TempDir dir;
    const std::string source = dir.File("source.asc");
    LandweaveTest::WriteTextFile(source, "ncols 1\n");
    fs::create_symlink("source.asc", dir.Path() / "link.asc");
    {
        // Two scopes are alive at once, as when one writer that opens a scope calls another. The
        // check with kept.asc further down shows that links are followed again after both have
        // ended.
        const LandweaveLib::IO::HxReplaceLinksScope replaceLinks;
        const LandweaveLib::IO::HxReplaceLinksScope nested;
        ASSERT_TRUE(LandweaveLib::IO::CopyFileAtomically(source, dir.File("link.asc")));
    }
    // symlink_status looks at the name itself. A plain status would follow a link that was still
    // there and report the regular file behind it, and the test would pass wrongly.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.Path() / "link.asc")));
    EXPECT_EQ("ncols 1\n", LandweaveTest::ReadTextFile(dir.File("link.asc")));
    EXPECT_EQ("ncols 1\n", LandweaveTest::ReadTextFile(source));

    // Once the scope is gone a link is followed again, as for the files a user names.
    fs::create_symlink("source.asc", dir.Path() / "kept.asc");
    // The write goes through the link, so the new text arrives in source.asc while kept.asc
    // remains a link.
    ASSERT_TRUE(LandweaveLib::IO::WriteFileAtomically(dir.File("kept.asc"), std::string("new\n")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.Path() / "kept.asc")));
    EXPECT_EQ("new\n", LandweaveTest::ReadTextFile(source));
    EXPECT_EQ((std::vector<std::string>{"kept.asc", "link.asc", "source.asc"}),
              LandweaveTest::FolderNames(dir.Path().string()));
}

TEST(HxAtomicFile, TemporarySiblingsAreHiddenAndDistinct)
{
    // The temporary lies in the target's own folder, because a rename cannot cross file systems.
    // Its name is a dot, the target's name and another dot, followed by a part that differs
    // between calls, so two writers of one file do not share a temporary.
    const std::string a = LandweaveLib::IO::TemporarySiblingName("/data/maps/x.tif");
    const std::string b = LandweaveLib::IO::TemporarySiblingName("/data/maps/x.tif");
    EXPECT_EQ(0u, a.find("/data/maps/.x.tif."));
    EXPECT_NE(a, b);
    // A name without a folder stays without one: nothing is put before the dot.
    EXPECT_EQ(0u, LandweaveLib::IO::TemporarySiblingName("x.tif").find(".x.tif."));
}

TEST(HxAtomicFile, StaleTemporariesOfOneFileAreRemovedAndNothingElse)
{
    LandweaveTest::TempDir dir;
    const std::string target = dir.File("p.weaveproj");
    LandweaveTest::WriteTextFile(target, "project");
    // Left by writes of the target that were killed before their rename.
    const std::string left = LandweaveLib::IO::TemporarySiblingName(target);
    // This name comes from the generator and the next is spelled out: the first proves that the
    // removal knows the names the writers make, the second fixes their form.
    LandweaveTest::WriteTextFile(left, "half");
    LandweaveTest::WriteTextFile(dir.File(".p.weaveproj.0a1b2c3d.tmp"), "half");
    // Everything else stays: other files' temporaries, names that differ in the least, a folder and a
    // link of the same form.
    const std::vector<std::string> kept{
        ".other.weaveproj.0a1b2c3d.tmp", ".p.weaveproj.0a1b2c3.tmp",   ".p.weaveproj.0a1b2c3de.tmp",
        ".p.weaveproj.0A1B2C3D.tmp",     ".p.weaveproj.0a1b2c3d.tmp~", ".p.weaveproj.0a1b-c3d.tmp",
        "p.weaveproj.0a1b2c3d.tmp",      ".p.weaveproj.0a1b2c3d.bak",  ".pp.weaveproj.0a1b2c3d.tmp"};
    // Each name breaks one part of the form: another file's name, seven or nine characters instead
    // of eight, capitals, something after ".tmp", a hyphen, no leading dot, another ending, or a
    // longer file name.
    for (const std::string& name : kept)
        LandweaveTest::WriteTextFile(dir.File(name), "keep");
    // "folder01" and "linklink" are eight lower-case letters and digits, so these two names fit
    // the form and are kept solely because they are not regular files.
    fs::create_directories(dir.Path() / ".p.weaveproj.folder01.tmp");
    fs::create_symlink(dir.Path() / "p.weaveproj", dir.Path() / ".p.weaveproj.linklink.tmp");

    // The answer counts the files removed: the generated name and .p.weaveproj.0a1b2c3d.tmp. The
    // repeated call below finds none left and answers 0.
    EXPECT_EQ(2u, LandweaveLib::IO::RemoveStaleTemporaries(target));
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(),
                    {".p.weaveproj.folder01.tmp", ".p.weaveproj.linklink.tmp", "p.weaveproj"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, LandweaveTest::FolderNames(dir.Path().string()));
    EXPECT_EQ("project", LandweaveTest::ReadTextFile(target));
    EXPECT_EQ(0u, LandweaveLib::IO::RemoveStaleTemporaries(target));

    // Through a link, the temporaries beside the file that the writes replace.
    fs::create_directories(dir.Path() / "elsewhere");
    // The file real.weaveproj is never made, so the folder to look in has to come from the link's
    // text and not from an existing file.
    fs::create_symlink(dir.Path() / "elsewhere" / "real.weaveproj", dir.Path() / "linked.weaveproj");
    const std::string beside = LandweaveLib::IO::TemporarySiblingName(dir.File("elsewhere/real.weaveproj"));
    LandweaveTest::WriteTextFile(beside, "half");
    EXPECT_EQ(1u, LandweaveLib::IO::RemoveStaleTemporaries(dir.File("linked.weaveproj")));
    EXPECT_FALSE(fs::exists(beside));

    // Many files of one folder at once, in one listing: the same rule for each name.
    LandweaveTest::WriteTextFile(left, "half");
    LandweaveTest::WriteTextFile(dir.File(".other.weaveproj.zz99zz99.tmp"), "half");
    LandweaveTest::WriteTextFile(dir.File(".third.txt.abcdefgh.tmp"), "not one of the names");
    // The three are the generated name put back above and two of other.weaveproj, with 0a1b2c3d
    // (kept until now, as it belonged to another file) and zz99zz99. The temporary of third.txt
    // fits the form but its file is not in the list, so it stays.
    EXPECT_EQ(3u, LandweaveLib::IO::RemoveStaleTemporaries(dir.Path().string(),
                                                           {"p.weaveproj", "other.weaveproj"}));
    expected.erase(std::find(expected.begin(), expected.end(), ".other.weaveproj.0a1b2c3d.tmp"));
    expected.insert(expected.end(), {".third.txt.abcdefgh.tmp", "elsewhere", "linked.weaveproj"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, LandweaveTest::FolderNames(dir.Path().string()));
    // An empty list of names removes nothing, although a name of the right form,
    // .third.txt.abcdefgh.tmp, is still in the folder.
    EXPECT_EQ(0u, LandweaveLib::IO::RemoveStaleTemporaries(dir.Path().string(), {}));
}

// A writer that gathers its files in a folder beside the target and was killed leaves that folder:
// it goes with everything in it, and nothing of any other kind or name does, nor what a link inside
// it leads to.
TEST(HxAtomicFile, StaleTemporaryFoldersOfOneNameAreRemovedWithWhatTheyHold)
{
    LandweaveTest::TempDir dir;
    const std::string target = dir.File("grid");
    const fs::path left = LandweaveLib::IO::TemporarySiblingName(target);
    // A temporary folder inside the temporary folder: the removal has to go down through the
    // levels, since a folder that still holds something cannot be removed.
    fs::create_directories(left / ".map.asc.abcdefgh.tmp");
    LandweaveTest::WriteTextFile((left / ".map.asc.abcdefgh.tmp" / "map.asc").string(), "ncols 4\nnrows");
    LandweaveTest::WriteTextFile((left / "map.prj").string(), "half");
    const fs::path outside = dir.Path() / "outside";
    LandweaveTest::WriteTextFile((outside / "keep.asc").string(), "keep");
    // The removal must delete this link and not walk through it; otherwise outside/keep.asc, which
    // is read again at the end, would be lost.
    fs::create_symlink(outside, left / "link to outside");
    fs::create_directories(dir.Path() / ".grid.0a1b2c3d.tmp" / "empty");

    // In order: a part of seven characters, a plain file, a link to a folder, another target's
    // name, the target itself, and the folder the links lead to. The list is sorted to match the
    // listing.
    const std::vector<std::string> kept{".grid.0a1b2c3.tmp",
                                        ".grid.file0001.tmp",
                                        ".grid.linklink.tmp",
                                        ".other.0a1b2c3d.tmp",
                                        "grid",
                                        "outside"};
    LandweaveTest::WriteTextFile(dir.File(".grid.file0001.tmp"), "a file of the name");
    fs::create_symlink(outside, dir.Path() / ".grid.linklink.tmp");
    fs::create_directories(dir.Path() / ".grid.0a1b2c3.tmp");
    fs::create_directories(dir.Path() / ".other.0a1b2c3d.tmp");
    fs::create_directories(dir.Path() / "grid");

    // Counts the folders removed beside the target, the generated one and .grid.0a1b2c3d.tmp, and
    // not the files and folders inside them.
    EXPECT_EQ(2u, LandweaveLib::IO::RemoveStaleTemporaryFolders(target));
    EXPECT_EQ(kept, LandweaveTest::FolderNames(dir.Path().string()));
    EXPECT_EQ("keep", LandweaveTest::ReadTextFile((outside / "keep.asc").string()));
    EXPECT_EQ(0u, LandweaveLib::IO::RemoveStaleTemporaryFolders(target));
}

namespace
{
using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxRasterMap;

// One way of the system to write a file through a temporary file and a rename.
struct Writer
{
    // Shown by SCOPED_TRACE, so that a failure in the shared checks tells which writer it belongs
    // to.
    const char* name;
    /// The file name it writes (the extension chooses a raster format).
    const char* leaf;
    /// Writes `path`; answers whether the writer reported success.
    std::function<bool(const std::string& path)> write;
    /// Whether `path` holds what `write` writes.
    std::function<bool(const std::string& path)> holdsNew;
};

bool HoldsText(const std::string& path, const std::string& text)
{
    // The type is checked first, so a missing file or a folder answers false and is not read. The
    // check follows links.
    return fs::is_regular_file(path) && LandweaveTest::ReadTextFile(path) == text;
}

// A raster map of 2 × 3 cells that all hold 7.
bool HoldsSevens(const std::string& path)
{
    const LandweaveTest::BandContents band = LandweaveTest::ReadBand(path);
    return band.opened && band.values == std::vector<double>(6, 7.0);
}

HxRasterMap<int> Sevens()
{
    return HxRasterMap<int>(2, 3, HxExtentInfo(0.0, 0.0, 3.0, 2.0, 1.0), 7, EInMemory);
}

// Answers the names in the folder that are not expected, so that an empty result means no
// temporary was left. An expected name that is missing is not reported; the callers check their
// targets themselves.
std::vector<std::string> Leftovers(const fs::path& folder, const std::vector<std::string>& expected)
{
    std::vector<std::string> names = LandweaveTest::FolderNames(folder.string());
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& name) {
                                   return std::find(expected.begin(), expected.end(), name) != expected.end();
                               }),
                names.end());
    return names;
}

/// Exposes the workbook writer.
struct WorkbookFiles : HxExcelCOMLinkBase
{
    using HxExcelCOMLinkBase::SaveFile;
};

// The raster drivers are registered for the raster writers.
class HxAtomicFileWriters : public LandweaveTest::RasterFileTest
{
};
} // namespace

// Every writer that replaces a file through a temporary one replaces it alike: a plain file keeps
// its mode, a read-only file (also for root) and a folder stay as they are and the write fails, and
// a link, also a dangling one, is written through to its file and stays a link.
TEST_F(HxAtomicFileWriters, EveryWriterReplacesFilesAlike)
{
    LandweaveTest::EnsureXmlPlatform();
    const std::string templateFile = dir.File("sources/values.tpl");
    LandweaveTest::WriteTextFile(templateFile, "value {{V}}\n");
    const std::string sourceFile = dir.File("sources/copied.txt");
    LandweaveTest::WriteTextFile(sourceFile, "copied\n");
    // Mode 0604 is unlike the 0640 the targets get below, so a copy that put its source's mode on
    // an existing target would be noticed.
    fs::permissions(sourceFile, fs::owner_read | fs::owner_write | fs::others_read);
    const std::string sourceMap = dir.File("sources/sevens.asc");
    // The two CopyRasterMap entries read this file, so without it their results would mean nothing
    // and the test stops here.
    ASSERT_TRUE(Sevens().Export(HxFileName(sourceMap)));

    const Writer writers[] = {
        {"WriteFileAtomically", "target.txt",
         [](const std::string& path)
         { return LandweaveLib::IO::WriteFileAtomically(path, std::string("new\n")); },
         [](const std::string& path)
         {
             return HoldsText(path, "new\n");
         }},
        {"WriteFileAtomically of a scratch file", "target.txt",
         [](const std::string& path)
         {
             return LandweaveLib::IO::WriteFileAtomically(path, std::string("new\n"), nullptr,
                                                          LandweaveLib::IO::Durability::Scratch);
         },
         [](const std::string& path)
         {
             return HoldsText(path, "new\n");
         }},
        {"CopyFileAtomically", "target.txt",
         [&](const std::string& path) { return LandweaveLib::IO::CopyFileAtomically(sourceFile, path); },
         [](const std::string& path)
         {
             return HoldsText(path, "copied\n");
         }},
        {"CopyFileAtomically of a scratch file", "target.txt",
         [&](const std::string& path)
         {
             return LandweaveLib::IO::CopyFileAtomically(sourceFile, path, nullptr,
                                                         LandweaveLib::IO::Durability::Scratch);
         },
         [](const std::string& path)
         {
             return HoldsText(path, "copied\n");
         }},
        {"HxTemplate output of a scratch file", "target.txt",
         [&](const std::string& path)
         {
             HxTemplate values;
             values.SetValue("V", "42");
             return values.ApplyTemplate(templateFile, path, false, LandweaveLib::IO::Durability::Scratch);
         },
         [](const std::string& path)
         {
             return HoldsText(path, "value 42\n");
         }},
        {"HxTemplate output", "target.txt",
         [&](const std::string& path)
         {
             HxTemplate values;
             values.SetValue("V", "42");
             return values.ApplyTemplate(templateFile, path, false);
         },
         [](const std::string& path)
         {
             return HoldsText(path, "value 42\n");
         }},
        {"HxCopyFile", "target.txt",
         [&](const std::string& path)
         {
             // HxCopyFile reports failure by throwing where the other entries answer a bool; the
             // exception is turned into false so that the shared checks fit. An exception of
             // another type is not caught and fails the test.
             try
             {
                 LandweaveLib::IO::HxCopyFile(sourceFile, path);
                 return true;
             }
             catch (const HxLandweaveLibException&)
             {
                 return false;
             }
         },
         [](const std::string& path)
         {
             return HoldsText(path, "copied\n");
         }},
        {"HxXmlFile::SaveFile", "target.xml",
         [](const std::string& path)
         {
             LandweaveLib::IO::HxXmlFile xml;
             return xml.NewFile(HxFileName(path), "Saved", "") && xml.SaveFile(HxFileName(path));
         },
         [](const std::string& path)
         {
             return LandweaveTest::ReadTextFile(path).find("<Saved") != std::string::npos;
         }},
        {"workbook SaveFile", "target.xlsx",
         [](const std::string& path) { return WorkbookFiles::SaveFile(HxWorkbook(), path); },
         [](const std::string& path)
         {
             // A workbook is a ZIP archive, which begins with the bytes "PK", 3, 4. With position
             // 0, rfind compares at the start of the text alone, so this is a test of the prefix.
             return fs::is_regular_file(path) &&
                    LandweaveTest::ReadTextFile(path).rfind("PK\x03\x04", 0) == 0;
         }},
        {"raster Store", "target.asc",
         [](const std::string& path)
         {
             HxRasterMap<int> map = Sevens();
             // Store takes no path and writes to the map's own file name, which therefore has to
             // be set first; Export below is given the name instead.
             map.SetFileName(HxFileName(path));
             return map.Store();
         },
         HoldsSevens},
        {"raster Export", "target.asc",
         [](const std::string& path) { return Sevens().Export(HxFileName(path)); }, HoldsSevens},
        {"CopyRasterMap of the files", "target.asc",
         [&](const std::string& path)
         { return LandweaveLib::MapData::CopyRasterMap(HxFileName(sourceMap), HxFileName(path)); },
         HoldsSevens},
        {"CopyRasterMap into another format", "target.tif",
         [&](const std::string& path)
         { return LandweaveLib::MapData::CopyRasterMap(HxFileName(sourceMap), HxFileName(path)); },
         HoldsSevens},
    };

    const fs::perms kept = fs::owner_read | fs::owner_write | fs::group_read;
    const fs::perms readOnly = fs::owner_read | fs::group_read | fs::others_read;
    int folderCount = 0;
    for (const Writer& writer : writers)
    {
        SCOPED_TRACE(writer.name);
        // Answers a new folder name at each call without making the folder. A writer goes through
        // seven cases, so the first uses case0 to case6 and the second starts at case7, and
        // nothing left by one case can be seen in another.
        const auto folder = [&]
        {
            return dir.Path() / ("case" + std::to_string(folderCount++));
        };
        {
            SCOPED_TRACE("plain file");
            const fs::path here = folder();
            const std::string path = (here / writer.leaf).string();
            // For the XML, workbook and raster writers this text is no valid file of their format,
            // so the replacement must not depend on reading the old contents.
            LandweaveTest::WriteTextFile(path, "old\n");
            fs::permissions(path, kept);
            EXPECT_TRUE(writer.write(path));
            EXPECT_TRUE(writer.holdsNew(path));
            EXPECT_EQ(kept, fs::status(path).permissions()) << "the file keeps its mode";
            EXPECT_EQ(std::vector<std::string>(), Leftovers(here, {writer.leaf}));
        }
        {
            SCOPED_TRACE("file made read-only (0444)");
            const fs::path here = folder();
            const std::string path = (here / writer.leaf).string();
            LandweaveTest::WriteTextFile(path, "old\n");
            fs::permissions(path, readOnly);
            // The folder itself is writable, so the rename would succeed; the writer has to look
            // at the file's mode and report the failure, leaving contents and mode alone.
            EXPECT_FALSE(writer.write(path));
            EXPECT_EQ("old\n", LandweaveTest::ReadTextFile(path));
            EXPECT_EQ(readOnly, fs::status(path).permissions());
            EXPECT_EQ(std::vector<std::string>(), Leftovers(here, {writer.leaf}));
        }
        {
            SCOPED_TRACE("symbolic link");
            const fs::path here = folder();
            // The real file has another name than the link but the same extension, because the
            // extension chooses the raster format.
            const fs::path real =
                here / "real" / (std::string("file") + fs::path(writer.leaf).extension().string());
            LandweaveTest::WriteTextFile(real.string(), "old\n");
            fs::permissions(real, kept);
            const std::string path = (here / writer.leaf).string();
            fs::create_symlink(fs::path("real") / real.filename(), path);
            EXPECT_TRUE(writer.write(path));
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path))) << "the link stays a link";
            EXPECT_TRUE(writer.holdsNew(real.string())) << "its file gets the contents";
            EXPECT_EQ(kept, fs::status(real).permissions());
            EXPECT_EQ(std::vector<std::string>(), Leftovers(here, {writer.leaf, "real"}));
            // Both folders are searched: a temporary could be left beside the link or beside the
            // file that is really replaced.
            EXPECT_EQ(std::vector<std::string>(), Leftovers(real.parent_path(), {real.filename().string()}));
        }
        {
            SCOPED_TRACE("dangling symbolic link");
            const fs::path here = folder();
            // The folder is made but not the file: a writer creates the missing file a link names,
            // not the folder for it. There is no earlier file here, so no mode is compared.
            fs::create_directories(here / "real");
            const fs::path real =
                here / "real" / (std::string("file") + fs::path(writer.leaf).extension().string());
            const std::string path = (here / writer.leaf).string();
            fs::create_symlink(fs::path("real") / real.filename(), path);
            EXPECT_TRUE(writer.write(path));
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path))) << "the link stays a link";
            EXPECT_TRUE(writer.holdsNew(real.string())) << "the file it names is made";
            EXPECT_EQ(std::vector<std::string>(), Leftovers(here, {writer.leaf, "real"}));
            EXPECT_EQ(std::vector<std::string>(), Leftovers(real.parent_path(), {real.filename().string()}));
        }
        for (const bool dangling : {false, true})
        {
            // In a folder of the system's own a link at the name was planted: it is replaced by the
            // new file, and what it names stays as it was, or is not made.
            SCOPED_TRACE(dangling ? "dangling symbolic link, under HxReplaceLinksScope"
                                  : "symbolic link, under HxReplaceLinksScope");
            const fs::path here = folder();
            fs::create_directories(here / "real");
            const fs::path real =
                here / "real" / (std::string("file") + fs::path(writer.leaf).extension().string());
            // Mode 0620 lets the group write but not read, which neither a usual umask nor the
            // copied source's 0604 produces. Finding it on the new file would mean that it was
            // taken from the file behind the link.
            const fs::perms linkedMode = fs::owner_read | fs::owner_write | fs::group_write;
            if (!dangling)
            {
                LandweaveTest::WriteTextFile(real.string(), "old\n");
                fs::permissions(real, linkedMode);
            }
            const std::string path = (here / writer.leaf).string();
            fs::create_symlink(fs::path("real") / real.filename(), path);
            {
                // The scope covers the write alone and has ended before the checks below.
                const LandweaveLib::IO::HxReplaceLinksScope replaceLinks;
                EXPECT_TRUE(writer.write(path));
            }
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << "the link is replaced";
            EXPECT_TRUE(writer.holdsNew(path));
            EXPECT_NE(linkedMode, fs::status(path).permissions()) << "nothing is taken from the linked file";
            // symlink_status does not follow links, so this asks about the name in "real" itself:
            // the writer must not have made anything there.
            if (dangling)
                EXPECT_FALSE(fs::exists(fs::symlink_status(real))) << "the file the link names is not made";
            else
            {
                EXPECT_EQ("old\n", LandweaveTest::ReadTextFile(real.string()));
                EXPECT_EQ(linkedMode, fs::status(real).permissions());
            }
            EXPECT_EQ(std::vector<std::string>(), Leftovers(here, {writer.leaf, "real"}));
            EXPECT_EQ(std::vector<std::string>(), Leftovers(real.parent_path(), {real.filename().string()}));
        }
        {
            SCOPED_TRACE("target is a folder");
            const fs::path here = folder();
            const fs::path path = here / writer.leaf;
            fs::create_directories(path);
            // The folder is empty on purpose: a writer that removed its target before the rename
            // would succeed with an empty one, and the next check would find a file in its place.
            EXPECT_FALSE(writer.write(path.string()));
            EXPECT_TRUE(fs::is_directory(path));
            // A writer that took the folder as the place to put its file into would leave
            // something inside.
            EXPECT_TRUE(fs::is_empty(path));
            EXPECT_EQ(std::vector<std::string>(), Leftovers(here, {writer.leaf}));
        }
    }
}

} // namespace HxAtomicFileTests
