// The holder of the project's user-interface plug-in: loading, required entry points, and reading
// and writing `GuiSettings` through the plug-in or, without its own reader and writer, as the base
// keeps them.

#include "HostTestSupport.h"

#include "HxLandweaveException.h"
#include "HxUserInterfaceDll.h"

#include "LandweaveLib/HxDynamicLibrary.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveTestSupport.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem/operations.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace HxUserInterfaceDllTests
{

using namespace HostTest;
using LandweaveTest::ReadTextFile;
using ::testing::HasSubstr;

namespace
{
/// The element `name` with everything in it, from the first occurrence in `text`.
std::string Element(const std::string& text, const std::string& name)
{
    // Only a bare opening tag matches: an element written with attributes is not found. Both
    // searches start at the beginning of the text, so a nested element of the same name would end
    // the result early.
    const std::size_t begin = text.find("<" + name + ">");
    const std::size_t end = text.find("</" + name + ">");
    if (begin == std::string::npos || end == std::string::npos)
        return std::string();
    // The 3 counts the "</" and ">" of the closing tag: for GuiSettings the tag is 11 + 3 = 14
    // characters long, so the text returned ends right after it.
    return text.substr(begin, end + name.size() + 3 - begin);
}

class UserInterfaceDllTest : public ::testing::Test
{
protected:
    UserInterfaceDllTest()
    {
        LandweaveTest::EnsureXmlPlatform();
        // Static, so it has to be set before a test's holder opens a plug-in by its bare name.
        HxDynamicLibrary::m_BasePath = LANDWEAVE_BIN_DIR;
    }

    /// The template project with its plug-in replaced by `plugin`, in the scratch folder.
    std::string Project(const std::string& plugin) const
    {
        std::string text = ReadTextFile(std::string(LANDWEAVE_TEST_DATA_DIR) +
                                        "/projects/host-template/host-template.weaveproj");
        // A name that the template does not contain leaves the text unchanged, and the project
        // would then load the template's own plug-in.
        boost::algorithm::replace_first(text, "HostTestUi.dll", plugin);
        const std::string file = folders.Scratch() + "/project.weaveproj";
        LandweaveTest::WriteTextFile(file, text);
        boost::filesystem::create_directories(folders.Scratch() + "/Legends");
        return file;
    }

    // Each test has its own folders; a second Project() call in one test overwrites the first
    // file.
    HostFolders folders;
};

/// The test plug-in's count of calls of its entry points (Construct, Destruct, OnRead, OnWrite).
/// Loading the plug-in again by its path shares the library that the holder loaded.
class CallCounter : public HxDynamicLibrary
{
public:
    // The holder must have its plug-in loaded. A failed load is recorded without ending the test,
    // and Calls() then answers zeros.
    explicit CallCounter(const HxUserInterfaceDll& holder)
    {
        std::string error;
        EXPECT_TRUE(LoadDll(holder.GetFileName(), error)) << error;
    }
    // Unloads here, not in the base's destructor, where a virtual call would no longer reach this
    // class's UnlinkFunctions.
    ~CallCounter() override { UnloadDll(); }

    std::vector<int> Calls() const
    {
        // Four zeros keep the tests' indexes 0 to 3 valid when the entry point was not linked.
        if (m_Calls == nullptr)
            return {0, 0, 0, 0};
        // The counters belong to the plug-in, so they are copied: the result is a snapshot that
        // outlives the unloading and does not change with later calls.
        const int* calls = m_Calls();
        return std::vector<int>(calls, calls + 4);
    }

protected:
    bool LinkFunctions(std::string&) override
    {
        // The compiler cannot check this signature against the plug-in's; the two must be changed
        // together.
        m_Calls = reinterpret_cast<const int* (*)()>(GetFunctionPtr("HostTestUiCalls"));
        return m_Calls != nullptr;
    }
    void UnlinkFunctions() override { m_Calls = nullptr; }

private:
    const int* (*m_Calls)() = nullptr;
};

// The temporary counter lives until the result is built, then unloads. The holder's own load keeps
// the library, and so its counts, in memory between two snapshots.
std::vector<int> Calls(const HxUserInterfaceDll& holder)
{
    return CallCounter(holder).Calls();
}

TEST_F(UserInterfaceDllTest, APluginWithoutDestructIsRefused)
{
    HxUserInterfaceDll holder;
    try
    {
        holder.OpenFile("HostTestUiNoDestruct.dll");
        FAIL() << "loaded";
    }
    catch (const HxLandweaveException& e)
    {
        // The message names the built .so although the .dll name was asked for.
        EXPECT_EQ(std::string(e.what()), "Cannot load user interface library file '" +
                                             BuiltFile("HostTestUiNoDestruct.so") +
                                             "' due to missing entry points.");
        EXPECT_EQ(e.m_SourceLibrary, "Landweave");
        EXPECT_EQ(e.m_SourceFile, "UserInterfaceDll");
        EXPECT_EQ(e.m_Code, 1000);
    }
    EXPECT_FALSE(holder.IsLoaded());
}

TEST_F(UserInterfaceDllTest, ANameWithAFolderIsRefusedWithTheLoadersText)
{
    HxUserInterfaceDll holder;
    for (const char* name : {"sub/HostTestUi.dll", "../bin/HostTestUi.dll", "/tmp/HostTestUi.dll"})
    {
        // Caught within the loop, with a failure that does not return, so that every name is tried
        // on the same holder even after one goes wrong.
        try
        {
            holder.OpenFile(name);
            ADD_FAILURE() << name << " loaded";
        }
        catch (const HxLandweaveException& e)
        {
            EXPECT_EQ(e.m_Code, 1000) << name;
            EXPECT_THAT(e.what(), HasSubstr("must not contain a folder")) << name;
        }
        EXPECT_FALSE(holder.IsLoaded());
    }
}

TEST_F(UserInterfaceDllTest, AWindowsNameLoadsThePluginBesideTheProgram)
{
    HxUserInterfaceDll holder;
    holder.OpenFile("HostTestUi.dll");
    EXPECT_EQ(holder.GetFileName(), BuiltFile("HostTestUi.so"));
    holder.CloseFile();
    EXPECT_FALSE(holder.IsLoaded());
}

TEST_F(UserInterfaceDllTest, APluginWithoutOnWriteGetsNoReadOrWriteAndItsSettingsSurviveASave)
{
    HxLandweaveProject project(new HxSimulationEngine(), new HxUserInterfaceDll());
    const std::string file = Project("HostTestUiNoOnWrite.dll");
    project.OpenFile(LandweaveLib::File::HxFileName(file));
    auto& holder = static_cast<HxUserInterfaceDll&>(project.GetUserInterface());
    // Fatal, since the counts below can only be read from a loaded plug-in.
    ASSERT_TRUE(holder.IsLoaded());
    const std::vector<int> before = Calls(holder);

    const std::string saved = folders.Scratch() + "/saved.weaveproj";
    project.SaveFile(LandweaveLib::File::HxFileName(saved));

    const std::vector<int> after = Calls(holder);
    // Taken before the save, so a read made while opening would already show here.
    EXPECT_EQ(before[2], 0) << "OnRead";
    EXPECT_EQ(after[2], 0) << "OnRead";
    EXPECT_EQ(after[3], 0) << "OnWrite";
    // Narrowed to this element, so that the same text elsewhere in the file cannot satisfy the
    // checks.
    const std::string written = Element(ReadTextFile(saved), "GuiSettings");
    EXPECT_THAT(written, HasSubstr("<ModelType>1</ModelType>"));
    EXPECT_THAT(written, HasSubstr("<elem name=\"roads\">kept as written</elem>"));
}

TEST_F(UserInterfaceDllTest, APluginWithReaderAndWriterGetsBoth)
{
    HxLandweaveProject project(new HxSimulationEngine(), new HxUserInterfaceDll());
    project.OpenFile(LandweaveLib::File::HxFileName(Project("HostTestUi.dll")));
    auto& holder = static_cast<HxUserInterfaceDll&>(project.GetUserInterface());
    const std::vector<int> opened = Calls(holder);
    project.SaveFile(LandweaveLib::File::HxFileName(folders.Scratch() + "/saved.weaveproj"));
    const std::vector<int> saved = Calls(holder);
    // Compared with the snapshot after opening: the save adds no read and exactly one write, so 1
    // read and 0 writes would become 1 and 1.
    EXPECT_EQ(saved[2], opened[2]);
    EXPECT_EQ(saved[3], opened[3] + 1);
    EXPECT_GE(opened[2], 1);
}
} // namespace

} // namespace HxUserInterfaceDllTests
