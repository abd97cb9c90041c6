/*
 * Copies of a small plug-in are loaded through a test loader derived from HxDynamicLibrary, to
 * check how names are resolved, what is refused with which message, and when a library leaves the
 * process. Loading first drops the library held, resolves the name against the static base folder,
 * opens the file and then calls the LinkFunctions hook; unloading calls UnlinkFunctions. The base
 * folder is shared by the whole process, so the fixture points it at a temporary folder and puts
 * it back afterwards. IsMapped asks the operating system whether a file is really in memory,
 * independently of what the loader reports.
 */
#include "LandweaveLib/HxDynamicLibrary.h"

#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include <sys/stat.h>

namespace HxDynamicLibraryTests
{

namespace fs = boost::filesystem;
using LandweaveTest::TempDir;

namespace
{
// The counters live outside the loader so that a test can still read them after the loader has
// been destroyed.
struct Calls
{
    int link = 0;
    int unlink = 0;
};

/// A loader that binds the test plug-in's one function.
class TestLibrary : public HxDynamicLibrary
{
public:
    // Both arguments are kept by reference or pointer, not copied, so the counters and the export
    // name must outlive the loader. The tests pass the fixture's member and string literals.
    explicit TestLibrary(Calls& calls, const char* exportName = "LandweaveTestAnswer")
        : m_Calls(calls), m_ExportName(exportName)
    {
    }

    // The plug-in answers 42, so -1 can be told apart as "no function bound".
    int Answer() const { return m_Answer != nullptr ? m_Answer() : -1; }

protected:
    // Runs once the file has been opened; names and files refused earlier leave the link counter
    // at 0. Returning false makes LoadDll fail with the text set here, but the library stays
    // loaded.
    bool LinkFunctions(std::string& errorText) override
    {
        ++m_Calls.link;
        // The compiler cannot check this cast: the type must match the real signature of the
        // exported function.
        m_Answer = reinterpret_cast<int (*)()>(GetFunctionPtr(m_ExportName));
        if (m_Answer == nullptr)
            errorText = std::string("Missing entry point ") + m_ExportName;
        return m_Answer != nullptr;
    }
    void UnlinkFunctions() override
    {
        ++m_Calls.unlink;
        // Without this reset, Answer would call into code that is no longer mapped once the
        // library has been freed.
        m_Answer = nullptr;
    }

private:
    Calls& m_Calls;
    const char* m_ExportName;
    int (*m_Answer)() = nullptr;
};

/// Whether the file `path` is mapped into this process.
bool IsMapped(const fs::path& path)
{
    // Linux lists every mapped file here with its full path. The list is read anew on each call,
    // so it reflects the moment of the question.
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(path.string()) != std::string::npos;
}

/// A base folder with copies of the test plug-in; restores the base folder at the end.
class HxDynamicLibraryTest : public ::testing::Test
{
protected:
    // The old base folder is saved in the initializer list, before the body overwrites it.
    HxDynamicLibraryTest() : m_SavedBase(HxDynamicLibrary::m_BasePath)
    {
        // Separate copies are needed because the system's loader recognises a file it already has
        // open; each copy is mapped and unmapped on its own.
        for (const char* name : {"model.so", "other.so", "UPPER.so"})
            LandweaveTest::CopyFile(LANDWEAVE_TEST_PLUGIN, m_Dir.Path() / name);
        LandweaveTest::CopyFile(LANDWEAVE_TEST_PLUGIN_UNRESOLVED, m_Dir.Path() / "broken.so");
        HxDynamicLibrary::m_BasePath = m_Dir.Path();
    }
    // The base folder is static, so without this step later tests in the same process would look
    // for plug-ins in this test's temporary folder.
    ~HxDynamicLibraryTest() override { HxDynamicLibrary::m_BasePath = m_SavedBase; }

    std::string Base() const { return m_Dir.Path().string(); }

    TempDir m_Dir;
    fs::path m_SavedBase;
    Calls m_Calls;
};
} // namespace

// An extension .dll in either case becomes .so, while the rest of the name keeps its case:
// UPPER.DLL finds UPPER.so. A name that already ends in .so is used as it is.
TEST_F(HxDynamicLibraryTest, RelativeNamesLoadFromTheBaseFolder)
{
    const struct
    {
        const char* name;
        const char* file;
    } cases[] = {{"model.dll", "model.so"}, {"UPPER.DLL", "UPPER.so"}, {"other.so", "other.so"}};
    for (const auto& c : cases)
    {
        TestLibrary library(m_Calls);
        std::string error;
        ASSERT_TRUE(library.LoadDll(c.name, error)) << error;
        EXPECT_TRUE(library.IsLoaded());
        EXPECT_EQ(m_Dir.Path() / c.file, library.GetFileName());
        EXPECT_EQ(42, library.Answer());
        EXPECT_TRUE(IsMapped(m_Dir.Path() / c.file));
    }
}

TEST_F(HxDynamicLibraryTest, AbsolutePathsIgnoreTheBaseFolder)
{
    TempDir elsewhere;
    LandweaveTest::CopyFile(LANDWEAVE_TEST_PLUGIN, elsewhere.Path() / "abs.so");
    TestLibrary library(m_Calls);
    std::string error;
    // Only the folder rule is skipped for an absolute path; the extension is still changed from
    // .dll to .so.
    ASSERT_TRUE(library.LoadDll(elsewhere.Path() / "abs.dll", error)) << error;
    EXPECT_EQ(elsewhere.Path() / "abs.so", library.GetFileName());
}

// A name needs the extension .dll or .so and something in front of it. The messages quote the
// resolved path with the extension as it was given.
TEST_F(HxDynamicLibraryTest, InvalidNamesAreRefused)
{
    const struct
    {
        std::string base, name, error;
    } cases[] = {
        {Base(), "model.dl", "Invalid dll file name '" + Base() + "/model.dl'."},
        {Base(), "model", "Invalid dll file name '" + Base() + "/model'."},
        {"", ".dll", "Invalid dll file name '.dll'."}, // the length rule applies to the resolved path
        {"", ".so", "Invalid dll file name '.so'."},
    };
    for (const auto& c : cases)
    {
        // The last two cases need an empty base folder: with a folder in front, ".dll" would no
        // longer be too short. The fixture restores the setting.
        HxDynamicLibrary::m_BasePath = c.base;
        TestLibrary library(m_Calls);
        std::string error;
        EXPECT_FALSE(library.LoadDll(c.name, error));
        EXPECT_EQ(c.error, error);
        EXPECT_FALSE(library.IsLoaded());
    }
    EXPECT_EQ(0, m_Calls.link);
}

TEST_F(HxDynamicLibraryTest, LoadErrorsNameTheFileTriedAndTheReason)
{
    TestLibrary library(m_Calls);
    std::string error;
    EXPECT_FALSE(library.LoadDll("missing.dll", error));
    EXPECT_EQ("Cannot load library file '" + Base() + "/missing.so'.\nThe file does not exist.", error);

    // Every symbol is bound at load time: a library that needs a missing one fails at once. The
    // loader's reason follows without the path, which the first line names.
    EXPECT_FALSE(library.LoadDll("broken.dll", error));
    const std::string heading = "Cannot load library file '" + Base() + "/broken.so'.\n";
    EXPECT_EQ(0u, error.find(heading)) << error;
    EXPECT_NE(std::string::npos, error.find("undefined symbol")) << error;
    // The search starts behind the heading, which contains the file name itself.
    EXPECT_EQ(std::string::npos, error.find("broken.so", heading.size())) << error;
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(0, m_Calls.link);
}

// A plug-in that the check before loading refuses is named with the reason in one sentence: cut
// short, its bytes stopping early, or a named pipe, which is refused without waiting for a writer.
TEST_F(HxDynamicLibraryTest, APlugInRefusedBeforeLoadingIsNamedWithItsReasonInOneSentence)
{
    const std::string bytes = LandweaveTest::ReadTextFile(LANDWEAVE_TEST_PLUGIN);
    // Ensures that cutting at 100 bytes really shortens the file.
    ASSERT_GT(bytes.size(), 200u);
    // The ELF header of a 64-bit file takes 64 bytes, so it survives the cut and still tells how
    // long the file ought to be.
    LandweaveTest::WriteTextFile(Base() + "/short.so", bytes.substr(0, 100));
    // A plain open for reading would block here, since nothing ever writes to the pipe.
    ASSERT_EQ(0, ::mkfifo((Base() + "/pipe.so").c_str(), 0600));
    const struct
    {
        const char* name;
        std::string error;
    } cases[] = {
        {"short.dll", "Cannot load library file '" + Base() +
                          "/short.so': it is cut short: the file has 100 bytes, its ELF headers describe " +
                          std::to_string(bytes.size()) + "."},
        {"pipe.dll",
         "Cannot load library file '" + Base() + "/pipe.so': it is not a regular file but a named pipe (FIFO)."},
    };
    for (const auto& c : cases)
    {
        TestLibrary library(m_Calls);
        std::string error;
        EXPECT_FALSE(library.LoadNamedDll(c.name, error)) << c.name;
        EXPECT_EQ(c.error, error);
        EXPECT_FALSE(library.IsLoaded());
    }
    EXPECT_EQ(0, m_Calls.link);
}

// A false result from LoadDll does not mean that nothing is loaded. When the hook fails, the file
// stays open under its name, and a caller has to ask IsLoaded to tell the two situations apart.
TEST_F(HxDynamicLibraryTest, AFailedLinkKeepsTheLibraryLoaded)
{
    TestLibrary library(m_Calls, "NoSuchExport");
    std::string error;
    EXPECT_FALSE(library.LoadDll("model.dll", error));
    EXPECT_EQ("Missing entry point NoSuchExport", error);
    EXPECT_TRUE(library.IsLoaded());
    EXPECT_EQ(m_Dir.Path() / "model.so", library.GetFileName());
}

TEST_F(HxDynamicLibraryTest, LoadingAgainUnloadsTheLibraryHeldFirst)
{
    TestLibrary library(m_Calls);
    std::string error;
    ASSERT_TRUE(library.LoadDll("model.dll", error));
    ASSERT_TRUE(library.LoadDll("other.dll", error));
    // The count rises with the second load, not the first: a loader that holds nothing has nothing
    // to unlink.
    EXPECT_EQ(1, m_Calls.unlink);
    EXPECT_FALSE(IsMapped(m_Dir.Path() / "model.so"));
    EXPECT_EQ(m_Dir.Path() / "other.so", library.GetFileName());

    EXPECT_FALSE(library.LoadDll("other.dl", error)); // even when the new name is invalid
    EXPECT_EQ(2, m_Calls.unlink);
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_FALSE(IsMapped(m_Dir.Path() / "other.so"));
}

TEST_F(HxDynamicLibraryTest, UnloadAndDestructionFreeTheLibrary)
{
    {
        // The inner block makes the destructor run before the last two checks.
        TestLibrary library(m_Calls);
        std::string error;
        ASSERT_TRUE(library.LoadDll("model.dll", error));
        library.UnloadDll();
        EXPECT_EQ(1, m_Calls.unlink);
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_TRUE(library.GetFileName().empty());
        EXPECT_FALSE(IsMapped(m_Dir.Path() / "model.so"));
        // Unloading twice is allowed; the second call does not reach the hook.
        library.UnloadDll();
        EXPECT_EQ(1, m_Calls.unlink);

        ASSERT_TRUE(library.LoadDll("other.dll", error));
    }
    // While a base class destructor runs, the derived part is already gone and its overrides can
    // no longer be called. The file is unmapped all the same.
    EXPECT_EQ(1, m_Calls.unlink); // the destructor does not unlink
    EXPECT_FALSE(IsMapped(m_Dir.Path() / "other.so"));
}

TEST_F(HxDynamicLibraryTest, NamesFromOutsideMustBeBareFileNames)
{
    fs::create_directory(m_Dir.Path() / "sub");
    // A loadable plug-in waits in the subfolder, so "sub/model.dll" is refused because of its name
    // and not because the file is missing.
    LandweaveTest::CopyFile(LANDWEAVE_TEST_PLUGIN, m_Dir.Path() / "sub" / "model.so");

    TestLibrary library(m_Calls);
    std::string error;
    ASSERT_TRUE(library.LoadNamedDll("model.dll", error)) << error;
    EXPECT_EQ(m_Dir.Path() / "model.so", library.GetFileName());

    // The list covers both kinds of slash, the dot folders, an absolute path, a drive prefix and
    // the empty name. Backslash and drive prefix are refused even though Linux allows them in file
    // names.
    const std::vector<std::string> refused = {"sub/model.dll", "sub\\model.dll", "../model.dll",
                                              "./model.dll",   Base() + "/model.dll", "C:model.dll",
                                              "..",            ""};
    for (const std::string& name : refused)
    {
        EXPECT_FALSE(library.LoadNamedDll(name, error)) << name;
        // The message quotes the name exactly as given, because it is refused before it is
        // resolved against the base folder.
        EXPECT_EQ(0u, error.find("Cannot load library file '" + name + "'.\n")) << error;
        // The first refusal has already dropped the model.so loaded above.
        EXPECT_FALSE(library.IsLoaded()) << name;
    }
    EXPECT_FALSE(IsMapped(m_Dir.Path() / "sub" / "model.so"));

    // A bare name passes the first rule and then meets the extension check, whose message shows
    // the resolved path.
    EXPECT_FALSE(library.LoadNamedDll("model.dl", error));
    EXPECT_EQ("Invalid dll file name '" + Base() + "/model.dl'.", error);
}

TEST_F(HxDynamicLibraryTest, WithoutABaseFolderNamesResolveInTheProgramFolder)
{
    HxDynamicLibrary::m_BasePath.clear();
    TestLibrary library(m_Calls);
    std::string error;
    ASSERT_TRUE(library.LoadNamedDll("HxTestPlugin.dll", error)) << error;
    // Compares the files themselves, since the two paths may be spelled differently.
    EXPECT_TRUE(fs::equivalent(LANDWEAVE_TEST_PLUGIN, library.GetFileName()));

    // A relative path never makes the loader search the system's folders: it names a file in the
    // current folder.
    HxPreserveDir preserve(m_Dir.Path());
    ASSERT_TRUE(library.LoadDll("model.dll", error)) << error;
    // The system's loader searches its own folders for a name without a slash; an absolute path
    // rules that out.
    EXPECT_TRUE(library.GetFileName().is_absolute());
    EXPECT_TRUE(fs::equivalent(m_Dir.Path() / "model.so", library.GetFileName()));
}

TEST(HxDynamicLibrary, RegisteringServersIsNotAvailable)
{
    EXPECT_FALSE(CallDllRegisterServer(LANDWEAVE_TEST_PLUGIN));
}

} // namespace HxDynamicLibraryTests
