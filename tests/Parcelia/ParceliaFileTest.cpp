/*
 * Exercises writing a map through a temporary file that takes the final name on commit, and
 * clearing away temporaries left by ended runs. Each test works in its own temporary folder and
 * judges the outcome by listing names and reading files back, so a stray file fails it just as
 * wrong content does. The first follows a replacement through to its commit, the second drops
 * replacements without one, and the third plants files by hand before running the cleanup.
 */
#include "ParceliaFile.h"
#include "ParceliaError.h"
#include "ParceliaTestSupport.h"

#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace ParceliaProgram;
using ParceliaTest::CatchFailure;

namespace fs = std::filesystem;

namespace
{

} // namespace

TEST(ParceliaFile, LinksAtTheNameAreReplacedAndWhatTheyNameStaysAsItWas)
{
    LandweaveTest::TempDir dir;
    const fs::path here(dir.Path().string());
    fs::create_directories(here / "maps");
    ParceliaTest::WriteFile(here / "maps" / "region.asc", "region\n");
    fs::create_symlink("maps/region.asc", here / "linked.asc");
    fs::create_symlink("maps/absent.asc", here / "dangling.asc");
    // Covers a link to an existing file, a link to nothing and a name not yet taken.
    for (const char* name : {"linked.asc", "dangling.asc", "new.asc"})
    {
        SCOPED_TRACE(name);
        ReplacementFile file(here / name);
        // The temporary file is a new file of its own, hidden beside the final name.
        struct stat status;
        // lstat does not follow links, so a temporary that was itself a link would fail the
        // regular-file check. A link count of 1 means no other name shares its data.
        ASSERT_EQ(::lstat(file.TemporaryPath().c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_nlink, 1u);
        EXPECT_EQ(file.TemporaryPath().parent_path(), here);
        EXPECT_TRUE(IsTemporaryName(file.TemporaryPath().filename().string(), name));
        file.Write("cov\n");
        file.Commit();
        // symlink_status looks at the name itself; following it would let a surviving link to a
        // regular file pass.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(here / name)));
        EXPECT_EQ(ParceliaTest::ReadFile(here / name), "cov\n");
    }
    EXPECT_EQ(ParceliaTest::ReadFile(here / "maps" / "region.asc"), "region\n");
    // Writing through dangling.asc would have created absent.asc here.
    EXPECT_EQ(ParceliaTest::FolderNames(here / "maps"), std::vector<std::string>{"region.asc"});
    EXPECT_EQ(ParceliaTest::FolderNames(here),
              (std::vector<std::string>{"dangling.asc", "linked.asc", "maps", "new.asc"}));
}

TEST(ParceliaFile, TemporaryNamesAreDrawnAnewAndAFileNotCommittedLeavesNothing)
{
    LandweaveTest::TempDir dir;
    const fs::path here(dir.Path().string());
    ParceliaTest::WriteFile(here / "cov_all.1.asc", "old\n");
    std::set<std::string> drawn;
    // Each pass destroys its file uncommitted before the next begins, so a scheme that picked the
    // first free name would repeat itself and leave the set smaller than 50.
    for (int i = 0; i < 50; ++i)
    {
        ReplacementFile file(here / "cov_all.1.asc");
        drawn.insert(file.TemporaryPath().filename().string());
        file.Write("half");
    }
    EXPECT_EQ(drawn.size(), 50u);
    EXPECT_EQ(ParceliaTest::ReadFile(here / "cov_all.1.asc"), "old\n");
    EXPECT_EQ(ParceliaTest::FolderNames(here), std::vector<std::string>{"cov_all.1.asc"});

    // A folder that does not exist names the map and the reason.
    const auto failure = CatchFailure([&] { ReplacementFile file(here / "no" / "cov_all.2.asc"); });
    EXPECT_EQ(failure.code, OutputError);
    // The message quotes the last path component only, without the folders before it.
    EXPECT_EQ(failure.message, "Cannot write 'cov_all.2.asc': No such file or directory.");
}

TEST(ParceliaFile, LeftoverTemporariesOfMapsAreRemovedAndNothingElse)
{
    LandweaveTest::TempDir dir;
    const fs::path here(dir.Path().string());
    fs::create_directories(here / "maps");
    ParceliaTest::WriteFile(here / "maps" / "region.asc", "region\n");
    // Left by runs that were ended while writing a map.
    const std::vector<std::string> leftovers{".cov_all.1.asc.0a1b2c3d.tmp", ".cov_all.12.asc.zzzz9999.tmp"};
    // Everything else stays: names that differ in the least, other files' temporaries, the maps
    // themselves, and a link or a folder of a leftover's name.
    const std::vector<std::string> kept{".cov_all.1.asc.0a1b2c3.tmp",  ".cov_all.1.asc.0a1b2c3de.tmp",
                                        ".cov_all.1.asc.0A1B2C3D.tmp", ".cov_all.x.asc.0a1b2c3d.tmp",
                                        ".cov_all..asc.0a1b2c3d.tmp",  ".cov_all.1.asc.0a1b2c3d.tmp~",
                                        ".region.asc.0a1b2c3d.tmp",    "cov_all.1.asc.0a1b2c3d.tmp",
                                        "cov_all.1.asc.tmp",           "cov_all.1.asc",
                                        ".cov_all.1.asc.0a1b-c3d.tmp", ".cov_all.1.txt.0a1b2c3d.tmp"};
    for (const std::string& name : leftovers)
        ParceliaTest::WriteFile(here / name, "half");
    // The near misses include seven and nine characters where the leftovers have eight, capitals,
    // and a hyphen.
    for (const std::string& name : kept)
        ParceliaTest::WriteFile(here / name, "keep");
    // "linklink" and "folder01" also have eight lowercase letters or digits, so only the entry's
    // type keeps these two from removal.
    fs::create_symlink("maps/region.asc", here / ".cov_all.2.asc.linklink.tmp");
    fs::create_directories(here / ".cov_all.3.asc.folder01.tmp");

    EXPECT_EQ(RemoveLeftoverMapTemporaries(here), leftovers.size());
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {".cov_all.2.asc.linklink.tmp", ".cov_all.3.asc.folder01.tmp", "maps"});
    // The lists are compared element by element, and the names just appended are out of order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ParceliaTest::FolderNames(here), expected);
    EXPECT_EQ(ParceliaTest::ReadFile(here / "maps" / "region.asc"), "region\n");
    // A second run counts nothing, so the link and folder that stay are not reported as removed.
    EXPECT_EQ(RemoveLeftoverMapTemporaries(here), 0u);
}
