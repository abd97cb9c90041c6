/*
 * Checks how block libraries are loaded, shared and released by name, and how a factory turns type
 * names into blocks. Library requests go through the single manager from
 * HxLibraryManager::Instance(), so its state is shared between tests. Tests on LibraryFolder
 * therefore work in a temporary folder: Place puts a module there under a chosen name, Get
 * requests it and records the name, and the destructor releases what was recorded. The factory
 * test needs neither a manager nor a plug-in.
 */
#include "LandweaveSDK/HxLibraryManager.h"
#include "LandweaveSDK/HxModelBlockFactory.h"
#include "LandweaveSDK/HxModelBlockLibrary.h"
#include "LandweaveTestSupport.h"
#include "SdkTestTypes.h"
#include "SdkTestXml.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace HxLibraryManagerTests
{

namespace fs = boost::filesystem;
using LandweaveTest::TempDir;

namespace
{
/// A block whose type name is given, made by the factory tests.
class NamedBlock : public SdkTest::Block
{
public:
    NamedBlock(const char* xmlId, std::string typeName) : Block(xmlId), m_TypeName(std::move(typeName)) {}
    const char* GetTypeName() const override { return m_TypeName.c_str(); }

private:
    // Owned by the block, so the pointer returned by GetTypeName() stays valid as long as the
    // block lives.
    std::string m_TypeName;
};

// The returned creator holds its own copy of typeName, so it still works after the argument is
// gone. Every call allocates a new block that the caller must delete; the tests hand it to a
// unique_ptr.
HxModelBlockFactory::Creator MakerOf(const std::string& typeName)
{
    return [typeName](const char* xmlId) -> HxModelBlock*
    {
        return new NamedBlock(xmlId, typeName);
    };
}

const char* const Blocks = "SdkTestBlocks.dll";

/// A folder of copies of the test plug-ins as the program's folder; every library loaded from it is
/// released at the end.
class LibraryFolder : public SdkTest::PluginTest
{
protected:
    LibraryFolder() { HxDynamicLibrary::m_BasePath = m_Dir.Path(); }
    // The body runs before the members are destroyed, so the libraries are released while the
    // folder still exists. A name may be recorded twice, have failed to load or be released
    // already; ReleaseLibrary then returns false, which is ignored here.
    ~LibraryFolder() override
    {
        for (const std::string& name : m_Loaded)
            HxLibraryManager::Instance().ReleaseLibrary(name.c_str());
    }

    void Place(const char* module, const std::string& name)
    {
        // Removing the old entry first gives the copy a new file instead of overwriting one that
        // may still be mapped into the process. A name that does not exist yet is no error.
        fs::remove(m_Dir.Path() / name);
        LandweaveTest::CopyFile(module, m_Dir.Path() / name);
    }
    HxModelBlockLibrary* Get(const std::string& name, std::string& error)
    {
        // Recorded before the request, so the name is on the list whatever the outcome.
        m_Loaded.push_back(name);
        return HxLibraryManager::Instance().GetLibrary(name.c_str(), error);
    }

    TempDir m_Dir;
    std::vector<std::string> m_Loaded;
};

using HxLibraryManagerTest = SdkTest::PluginTest;
} // namespace

TEST(HxModelBlockFactory, ListsItsTypesInByteOrderAndKeepsTheFirstCreator)
{
    HxModelBlockFactory factory;
    EXPECT_TRUE(factory.RegisterBlock("Zeta", MakerOf("Zeta")));
    EXPECT_TRUE(factory.RegisterBlock("Alpha", MakerOf("Alpha")));
    EXPECT_TRUE(factory.RegisterBlock("beta", MakerOf("beta")));
    // The duplicate is refused, and the block created below still reports "Alpha", not "second
    // Alpha".
    EXPECT_FALSE(factory.RegisterBlock("Alpha", MakerOf("second Alpha")));

    // The old entry shows that GetTypeNames replaces the content of the vector instead of
    // appending to it.
    std::vector<std::string> names{"left over"};
    factory.GetTypeNames(names);
    // Capitals have lower byte values than small letters: 'Z' is 90 and 'b' is 98, so "Zeta" comes
    // before "beta".
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Zeta", "beta"}), names);

    std::unique_ptr<HxModelBlock> block(factory.Create("Alpha", "LandUse"));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ("LandUse", block->GetXmlID());
    EXPECT_STREQ("Alpha", block->GetTypeName());
    // Lookup is case-sensitive, and an unknown or null type name gives null rather than an
    // exception.
    EXPECT_EQ(nullptr, factory.Create("alpha", "x"));
    EXPECT_EQ(nullptr, factory.Create(nullptr, "x"));

    const HxModelBlockFactory copy(factory);
    std::unique_ptr<HxModelBlock> fromCopy(copy.Create("beta", "b"));
    ASSERT_NE(nullptr, fromCopy);
    EXPECT_STREQ("beta", fromCopy->GetTypeName());

    // Errors of a block's constructor reach the caller.
    factory.RegisterBlock("Broken",
                          [](const char*) -> HxModelBlock* { throw std::runtime_error("no memory"); });
    EXPECT_THROW(factory.Create("Broken", "x"), std::runtime_error);
}

TEST_F(HxLibraryManagerTest, LoadsALibraryOnceAndCreatesItsBlocks)
{
    HxLibraryManager& manager = HxLibraryManager::Instance();
    EXPECT_EQ(&manager, &HxLibraryManager::Instance());

    std::string error;
    HxModelBlockLibrary* library = manager.GetLibrary(Blocks, error);
    ASSERT_NE(nullptr, library) << error;
    EXPECT_EQ("", error);
    EXPECT_TRUE(library->IsLoaded());
    // The name stored in project files loads the module built as "SdkTestBlocks.so".
    EXPECT_TRUE(fs::equivalent(LANDWEAVE_SDK_TEST_BLOCKS, library->GetFileName()));
    EXPECT_EQ(library, manager.GetLibrary(Blocks, error));

    std::vector<std::string> types;
    library->GetMbbTypeNames(&types);
    EXPECT_EQ((std::vector<std::string>{"Picky", "Sink", "Source"}), types);

    std::unique_ptr<HxModelBlock> block(library->CreateMbb("Sink", "Demand"));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ("Demand", block->GetXmlID());
    EXPECT_STREQ("Sink", block->GetTypeName());
    EXPECT_STREQ(Blocks, block->GetLibraryName());
    // Must be an ASSERT, because the next line indexes the first port.
    ASSERT_EQ(1u, block->GetInputPorts().size());
    EXPECT_EQ("x", block->GetInputPorts()[0]->GetName());
    EXPECT_EQ(nullptr, library->CreateMbb("Demand", "Sink")); // type first, id second
}

TEST_F(LibraryFolder, NamesAreComparedByteByByte)
{
    // Two files that differ only in case need a case-sensitive file system; elsewhere the second
    // Place would replace the first.
    Place(LANDWEAVE_SDK_TEST_BLOCKS, "Copy.so");
    Place(LANDWEAVE_SDK_TEST_BLOCKS, "copy.so");
    std::string error;
    HxModelBlockLibrary* upper = Get("Copy.dll", error);
    HxModelBlockLibrary* lower = Get("copy.dll", error);
    ASSERT_NE(nullptr, upper) << error;
    ASSERT_NE(nullptr, lower) << error;
    EXPECT_NE(upper, lower);
    EXPECT_EQ(upper, Get("Copy.dll", error));
    // The same file under a ".so" name is another library object as well.
    HxModelBlockLibrary* plain = Get("Copy.so", error);
    ASSERT_NE(nullptr, plain) << error;
    EXPECT_NE(upper, plain);

    HxLibraryManager& manager = HxLibraryManager::Instance();
    // Only the first release finds the library; a repeated release, a name never loaded and null
    // all return false.
    EXPECT_TRUE(manager.ReleaseLibrary("Copy.dll"));
    EXPECT_FALSE(manager.ReleaseLibrary("Copy.dll"));
    EXPECT_FALSE(manager.ReleaseLibrary("Never.dll"));
    EXPECT_FALSE(manager.ReleaseLibrary(nullptr));
}

TEST_F(LibraryFolder, ALibraryWithoutBothEntryPointsIsRefusedAndTriedAgainLater)
{
    Place(LANDWEAVE_SDK_TEST_CREATE_ONLY, "Retry.so");
    std::string error;
    EXPECT_EQ(nullptr, Get("Retry.dll", error));
    // The message names the ".so" file that was tried, not the ".dll" name that was requested.
    EXPECT_EQ("Cannot load model block library file '" + (m_Dir.Path() / "Retry.so").string() +
                  "' due to missing entry points.",
              error);

    // Failed loads are not remembered: once the file is fixed, the next request loads it.
    Place(LANDWEAVE_SDK_TEST_BLOCKS, "Retry.so");
    error.clear();
    HxModelBlockLibrary* library = Get("Retry.dll", error);
    ASSERT_NE(nullptr, library) << error;
    std::vector<std::string> types;
    library->GetMbbTypeNames(&types);
    EXPECT_EQ(3u, types.size());
}

TEST_F(HxLibraryManagerTest, OnlyBareNamesInTheProgramsFolderAreLoaded)
{
    // The absolute path leads to a real module, so its refusal comes from the form of the name and
    // not from a missing file.
    const std::string absolute = fs::absolute(LANDWEAVE_SDK_TEST_BLOCKS).string();
    const std::string refused[] = {"plugins/SdkTestBlocks.dll",
                                   "..\\bin\\SdkTestBlocks.dll",
                                   "../SdkTestBlocks.dll",
                                   absolute,
                                   "C:\\Models\\SdkTestBlocks.dll",
                                   "",
                                   "Missing.dll",
                                   "SdkTestBlocks"};
    for (const std::string& name : refused)
    {
        std::string error;
        EXPECT_EQ(nullptr, HxLibraryManager::Instance().GetLibrary(name.c_str(), error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    std::string error;
    EXPECT_EQ(nullptr, HxLibraryManager::Instance().GetLibrary("Missing.dll", error));
    EXPECT_NE(std::string::npos, error.find((fs::path(LANDWEAVE_BIN_DIR) / "Missing.so").string())) << error;
}

TEST_F(HxLibraryManagerTest, ThreadsAskingForTheSameLibraryShareOne)
{
    // The vector has its full size before the threads start and each thread writes only its own
    // element, so no lock is needed. The results are read after all joins.
    std::vector<HxModelBlockLibrary*> found(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < found.size(); ++i)
        threads.emplace_back(
            [&found, i]
            {
                std::string error;
                found[i] = HxLibraryManager::Instance().GetLibrary(Blocks, error);
            });
    for (std::thread& thread : threads)
        thread.join();
    // Without this check, eight failed loads would compare equal and pass.
    ASSERT_NE(nullptr, found[0]);
    for (HxModelBlockLibrary* library : found)
        EXPECT_EQ(found[0], library);
}

} // namespace HxLibraryManagerTests
