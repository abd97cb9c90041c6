/*
 * Checks how HxMapLegend picks its legends and palettes folders: which paths the setters accept,
 * where the getters search, and when the user is asked. The chosen folders, the help-file path and
 * the current directory outlive a single test, so the fixture resets the first two around each
 * test and puts the directory back afterwards. A typical test builds a small tree in its temporary
 * folder, enters part of it, scripts the answers to prompts and then compares the folder returned
 * and the prompts recorded.
 */
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <unistd.h>

namespace HxMapLegendFoldersTests
{

namespace fs = boost::filesystem;
using LandweaveTest::ScriptedMessageBoxes;
using LandweaveTest::TempDir;

namespace
{
/// Runs each test in a folder of its own, with no folders set and no help-file folder.
class LegendFolders : public ::testing::Test
{
protected:
    // The starting directory is saved first, because tests move the whole process with chdir and
    // TearDown needs a way back.
    void SetUp() override
    {
        char buffer[4096];
        ASSERT_NE(nullptr, getcwd(buffer, sizeof(buffer)));
        m_Previous = buffer;
        ResetFolders();
    }
    void TearDown() override
    {
        // Leaves the temporary folder before the fixture's members are destroyed, so the process
        // does not stay in a directory that is being removed.
        ASSERT_EQ(0, chdir(m_Previous.c_str()));
        ResetFolders();
    }
    void Enter(const fs::path& folder) { ASSERT_EQ(0, chdir(folder.c_str())); }
    static void ResetFolders()
    {
        // The setters take any existing folder; "/" always exists, and then an empty one is
        // restored through a scripted choice of "".
        ScriptedMessageBoxes boxes;
        // One empty answer for each setter below. An empty choice is accepted and leaves the
        // folder unset, so the next getter searches again; a prompt with no answer left would
        // throw instead.
        boxes.ChooseFolder("");
        boxes.ChooseFolder("");
        HxMapLegend::SetLegendsDir("/no/such/folder/for/legends");
        HxMapLegend::SetPalettesDir("/no/such/folder/for/palettes");
        SetAppHelpFilePath("");
    }

    TempDir dir;
    std::string m_Previous;
};
} // namespace

TEST_F(LegendFolders, SetTakesAnExistingFolderWithoutAsking)
{
    ScriptedMessageBoxes boxes;
    HxMapLegend::SetLegendsDir(dir.Path().string());
    EXPECT_EQ(dir.Path().string(), HxMapLegend::GetLegendsDir());
    EXPECT_TRUE(boxes.folderPrompts.empty());
}

TEST_F(LegendFolders, SetAsksForAMissingFolderAndThrowsWhenCancelled)
{
    ScriptedMessageBoxes boxes;
    const std::string missing = dir.File("gone");
    // Only one answer is scripted: the legends prompt uses it up, so the palettes prompt further
    // down counts as cancelled.
    boxes.ChooseFolder(dir.File("chosen"));
    HxMapLegend::SetLegendsDir(missing);
    // The chosen folder was never created, so an answer from the prompt is taken without checking
    // that it exists.
    EXPECT_EQ(dir.File("chosen"), HxMapLegend::GetLegendsDir());
    ASSERT_EQ(1u, boxes.folderPrompts.size());
    EXPECT_EQ(missing +
                  "\nis not a valid legend-files folder\nPlease locate (or create) some legends directory\n",
              boxes.folderPrompts[0]);

    try
    {
        HxMapLegend::SetPalettesDir(missing);
        FAIL() << "a cancelled prompt must throw";
    }
    catch (const HxTextException& e)
    {
        EXPECT_STREQ("Action cancelled by the user", e.what());
    }
    EXPECT_EQ(
        missing +
            "\nis not a valid palette-files folder\nPlease locate (or create) some palettes directory\n",
        boxes.folderPrompts.at(1));
}

TEST_F(LegendFolders, HeadlessCancelThrows)
{
    // No scripted boxes are installed here, and the missing folder still ends in the same
    // exception type as a cancelled prompt.
    EXPECT_THROW(HxMapLegend::SetLegendsDir(dir.File("missing")), HxTextException);
}

TEST_F(LegendFolders, GetFindsLegendsInTheCurrentFolderOrAboveWithoutChangingIt)
{
    fs::create_directories(dir.Path() / "project" / "Legends");
    fs::create_directories(dir.Path() / "project" / "maps" / "deep");
    // The search starts in deep and climbs through maps to project, which holds Legends.
    Enter(dir.Path() / "project" / "maps" / "deep");
    const std::string before = fs::current_path().string();
    ScriptedMessageBoxes boxes;
    EXPECT_EQ((dir.Path() / "project" / "Legends").string(), HxMapLegend::GetLegendsDir());
    EXPECT_EQ(before, fs::current_path().string());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(LegendFolders, GetLooksBesideTheHelpFileAfterTheCurrentFolder)
{
    fs::create_directories(dir.Path() / "install" / "Legends");
    fs::create_directories(dir.Path() / "install" / "help");
    fs::create_directories(dir.Path() / "work");
    // Neither work nor the temporary folder above it holds Legends, so the match comes from
    // install, one level above the help file's folder.
    Enter(dir.Path() / "work");
    SetAppHelpFilePath(dir.File("install/help/landweave.htb"));
    ScriptedMessageBoxes boxes;
    EXPECT_EQ((dir.Path() / "install" / "Legends").string(), HxMapLegend::GetLegendsDir());
}

TEST_F(LegendFolders, GetAsksWithTheListOfFoldersLookedAt)
{
    fs::create_directories(dir.Path() / "a" / "b");
    Enter(dir.Path() / "a" / "b");
    ScriptedMessageBoxes boxes;
    boxes.ChooseFolder(dir.File("picked"));
    // The search climbs as far as "/", so a real /Legends would be returned without any prompt.
    if (fs::exists("/Legends"))
        GTEST_SKIP() << "a Legends folder at the root would be found";
    EXPECT_EQ(dir.File("picked"), HxMapLegend::GetLegendsDir());
    ASSERT_EQ(1u, boxes.boxes.size());
    const std::string& text = boxes.boxes[0].text;
    // Position 0 means that the text starts with this list, nearest folder first: a/b, then a.
    EXPECT_EQ(0u,
              text.find("No subdirectory 'Legends' in:\n" + dir.File("a/b") + "\n" + dir.File("a") + "\n"));
    // With no help file set, the list ends at the root, followed by a blank line and the request.
    EXPECT_NE(std::string::npos, text.find("\n/\n\nPlease locate (or create) the Legends directory\n"));
    ASSERT_EQ(1u, boxes.folderPrompts.size());
    EXPECT_EQ("\nPlease locate (or create) the Legends directory", boxes.folderPrompts[0]);
}

TEST_F(LegendFolders, PalettesAreFoundOrMadeBesideTheHelpFile)
{
    fs::create_directories(dir.Path() / "install" / "help");
    SetAppHelpFilePath(dir.File("install/help/landweave.htb"));
    ScriptedMessageBoxes boxes;
    // No Palettes folder exists in help or above it, so one is created where the search began,
    // without asking.
    EXPECT_EQ((dir.Path() / "install" / "help" / "Palettes").string(), HxMapLegend::GetPalettesDir());
    EXPECT_TRUE(fs::is_directory(dir.Path() / "install" / "help" / "Palettes"));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(LegendFolders, PalettesAreFoundAboveTheHelpFileFolder)
{
    fs::create_directories(dir.Path() / "install" / "Palettes");
    fs::create_directories(dir.Path() / "install" / "help" / "en");
    SetAppHelpFilePath(dir.File("install/help/en/landweave.htb"));
    ScriptedMessageBoxes boxes;
    EXPECT_EQ((dir.Path() / "install" / "Palettes").string(), HxMapLegend::GetPalettesDir());
    // A match higher up, in install, prevents a new folder from being created beside the help
    // file.
    EXPECT_FALSE(fs::exists(dir.Path() / "install" / "help" / "en" / "Palettes"));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(LegendFolders, WithoutAHelpFileFolderPalettesAreMadeInTheCurrentFolderAsAnAbsolutePath)
{
    fs::create_directories(dir.Path() / "run");
    fs::create_directories(dir.Path() / "elsewhere");
    Enter(dir.Path() / "run");
    ScriptedMessageBoxes boxes;
    // Built as an absolute path, since a relative "Palettes" would point into elsewhere after the
    // second move.
    const std::string expected = (dir.Path() / "run" / "Palettes").string();
    EXPECT_EQ(expected, HxMapLegend::GetPalettesDir());
    EXPECT_TRUE(fs::is_directory(expected));
    // The folder stays the same when the current folder changes.
    Enter(dir.Path() / "elsewhere");
    EXPECT_EQ(expected, HxMapLegend::GetPalettesDir());
    EXPECT_FALSE(fs::exists(dir.Path() / "elsewhere" / "Palettes"));
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace HxMapLegendFoldersTests
