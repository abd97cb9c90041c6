// The claim of a run on its model's work folders: which folders a model works in, and the lock files
// that a claim leaves in them while it lasts. Other processes being refused is the headless runner's
// test, which starts runs as processes of their own.

#include "LandweaveSDK/HxProjectRunLock.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveSDK/HxCommandLineModelWrapperBlock.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveSDK/HxUserInterface.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

namespace HxProjectRunLockTests
{

namespace fs = boost::filesystem;
using LandweaveLib::File::HxFileName;

namespace
{
/// A command-line block that works in `folder` (no file for an empty text).
class FolderBlock : public HxCommandLineModelWrapperBlock<HxElementaryModelBlock>
{
public:
    FolderBlock(const std::string& id, const std::string& folder)
        : HxCommandLineModelWrapperBlock<HxElementaryModelBlock>(id)
    {
        m_WorkingDirectory.GetValue() = folder.empty() ? HxFileName() : HxFileName(folder);
    }

    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "FolderBlock"; }
    const char* GetLibraryName() const override { return "RunLockTest.dll"; }
};

/// A block of no command line.
class PlainBlock : public HxElementaryModelBlock
{
public:
    explicit PlainBlock(const std::string& id) : HxElementaryModelBlock(id, Yearly) {}

    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "PlainBlock"; }
    const char* GetLibraryName() const override { return "RunLockTest.dll"; }
};

std::vector<std::string> Texts(const std::vector<fs::path>& paths)
{
    std::vector<std::string> texts;
    for (const fs::path& path : paths)
        texts.push_back(path.string());
    return texts;
}
} // namespace

TEST(HxProjectRunLock, WorkFoldersAreTheCommandLineBlocksFoldersOrElseTheProjectsFolder)
{
    const struct
    {
        std::vector<std::string> folders; // one command-line block each; "-" a block of no command line
        std::string projectFile;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, "/data/p/p.weaveproj", {"/data/p"}},
        {{"-"}, "/data/p/p.weaveproj", {"/data/p"}},
        {{}, "", {}},
        {{"/data/work", "-"}, "/data/p/p.weaveproj", {"/data/work"}},
        // Relative folders are the project's; one folder however named is claimed once.
        {{"work", "/data/p/./work", "/data/p/x/../work"}, "/data/p/p.weaveproj", {"/data/p/work"}},
        {{"/data/b", "/data/a"}, "/data/p/p.weaveproj", {"/data/a", "/data/b"}},
        // A block that names no folder runs no program in one.
        {{""}, "/data/p/p.weaveproj", {"/data/p"}},
        {{"", "/data/work"}, "/data/p/p.weaveproj", {"/data/work"}},
        {{"work"}, "", {}},
    };
    for (const auto& c : cases)
    {
        HxModelController controller;
        int id = 0;
        for (const std::string& folder : c.folders)
        {
            const std::string name = "B" + std::to_string(++id);
            if (folder == "-")
                controller.AddModelBlock(*new PlainBlock(name));
            else
                controller.AddModelBlock(*new FolderBlock(name, folder));
        }
        const HxFileName project = c.projectFile.empty() ? HxFileName() : HxFileName(c.projectFile);
        EXPECT_EQ(c.expected, Texts(HxProjectRunLock::WorkFolders(controller, project)))
            << c.projectFile << " with " << c.folders.size() << " blocks";
    }
}

TEST(HxProjectRunLock, AClaimMakesTheFoldersAndHoldsALockFileInEachUntilReleased)
{
    LandweaveTest::TempDir dir;
    const std::string file = dir.File("p.weaveproj");
    HxLandweaveProject project(new HxSimulationEngine(), new HxUserInterface());
    HxModelController& controller = project.GetModelController();
    controller.AddModelBlock(*new FolderBlock("A", dir.File("runs/a")));
    controller.AddModelBlock(*new FolderBlock("B", dir.File("b")));
    // The project has no file: the claim names the folders only.
    const std::string line = std::to_string(::getpid()) + " ";
    {
        HxProjectRunLock claim;
        ASSERT_EQ("", claim.Claim(project));
        EXPECT_TRUE(claim.IsHeld());
        for (const char* folder : {"runs/a", "b"})
        {
            EXPECT_TRUE(fs::is_directory(dir.Path() / folder)) << folder;
            EXPECT_EQ(
                0u,
                LandweaveTest::ReadTextFile(dir.File(std::string(folder) + "/.landweave.lock")).find(line))
                << folder;
        }

        // A second claim of this process shares the folders.
        HxProjectRunLock second;
        EXPECT_EQ("", second.Claim(project));
        second.Release();
        EXPECT_FALSE(second.IsHeld());
        EXPECT_TRUE(fs::exists(dir.Path() / "b" / ".landweave.lock"));
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "b" / ".landweave.lock"));
    EXPECT_FALSE(fs::exists(dir.Path() / "runs" / "a" / ".landweave.lock"));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "runs" / "a")) << "the folders stay";

    // A save neither claims the folders nor makes one: a run that starts meanwhile is refused by runs
    // alone, and a lock file that a run left stays as it was.
    LandweaveTest::EnsureXmlPlatform();
    controller.AddModelBlock(*new FolderBlock("C", dir.File("missing")));
    LandweaveTest::WriteTextFile(dir.File("b/.landweave.lock"), "1 elsewhere\n");
    project.SaveFile(HxFileName(file));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(dir.Path() / "missing"));
    EXPECT_FALSE(fs::exists(dir.Path() / "runs" / "a" / ".landweave.lock"));
    EXPECT_EQ("1 elsewhere\n", LandweaveTest::ReadTextFile(dir.File("b/.landweave.lock")));
    fs::remove(dir.Path() / "b" / ".landweave.lock");

    // A folder that cannot be made fails the claim with the file system's reason.
    LandweaveTest::WriteTextFile(dir.File("plain"), "x");
    controller.AddModelBlock(*new FolderBlock("D", dir.File("plain/work")));
    HxProjectRunLock run;
    try
    {
        run.Claim(project);
        ADD_FAILURE() << "claimed";
    }
    catch (const std::exception& error)
    {
        EXPECT_NE(std::string::npos, std::string(error.what()).find(dir.File("plain/work"))) << error.what();
    }
    EXPECT_FALSE(run.IsHeld());
    EXPECT_FALSE(fs::exists(dir.Path() / "b" / ".landweave.lock"));
}

} // namespace HxProjectRunLockTests
