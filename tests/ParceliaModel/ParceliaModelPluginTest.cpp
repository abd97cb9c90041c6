// The land-system model library as the framework loads it from the program's folder. This test
// program does not link the library, so that loading it here is its first load in the process.

#include "LandweaveLib/HxBuildFlags.h"
#include "LandweaveLib/HxDynamicLibrary.h"
#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxLibraryManager.h"
#include "LandweaveSDK/HxModelBlock.h"
#include "LandweaveSDK/HxModelBlockLibrary.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxVar.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ParceliaModelPluginTests
{

namespace
{
// Projects and the library manager use this name, while the line written on loading says
// ParceliaModel.so.
const char* const LibraryName = "ParceliaModel.dll";

/// Loads libraries from the folder the model library is built in; releases the model library at
/// the end.
class ParceliaModelPlugin : public ::testing::Test
{
protected:
    // The base path is a static member shared by the whole process, so the old one is kept and put
    // back by the destructor.
    ParceliaModelPlugin() : m_SavedBase(HxDynamicLibrary::m_BasePath)
    {
        HxDynamicLibrary::m_BasePath =
            boost::filesystem::path(LANDWEAVE_PARCELIA_MODEL_LIBRARY).parent_path();
    }
    // Runs after the local variables of the test body are gone, so the blocks they own are
    // destroyed before the library is released.
    ~ParceliaModelPlugin() override
    {
        HxLibraryManager::Instance().ReleaseLibrary(LibraryName);
        HxDynamicLibrary::m_BasePath = m_SavedBase;
    }

    // Returns null after a failed load, having reported the error without ending the test, so
    // callers have to assert the result before they use it.
    HxModelBlockLibrary* Load()
    {
        std::string error;
        HxModelBlockLibrary* library = HxLibraryManager::Instance().GetLibrary(LibraryName, error);
        EXPECT_NE(nullptr, library) << error;
        return library;
    }

private:
    boost::filesystem::path m_SavedBase;
};
} // namespace

TEST_F(ParceliaModelPlugin, WritesItsLoadLineOnce)
{
    // The line is written when the library is first loaded into the process.
    if (void* loaded = dlopen(LANDWEAVE_PARCELIA_MODEL_LIBRARY, RTLD_NOW | RTLD_NOLOAD))
    {
        dlclose(loaded);
        GTEST_SKIP() << "the library was loaded by an earlier test of this process";
    }
    // Has to exist before the first load, or the line would be written unseen.
    LandweaveTest::DebugOutputCapture capture;
    ASSERT_NE(nullptr, Load());
    ASSERT_NE(nullptr, Load());
    // Loads the library through an object of its own, past the manager. It is already in the
    // process by then, so no second line may appear.
    HxModelBlockLibrary second;
    std::string error;
    ASSERT_TRUE(second.LoadNamedDll(LibraryName, error)) << error;
    second.UnloadDll();

    const std::vector<std::string> lines = capture.Lines();
    const std::string expected = LandweaveLib::BuildFlagsLine("ParceliaModel.so");
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), expected));
    EXPECT_EQ(0u, expected.find("ParceliaModel.so was compiled with the preprocessor definitions (flags): "));
}

TEST_F(ParceliaModelPlugin, OffersTheLandSystemBlockOnly)
{
    HxModelBlockLibrary* library = Load();
    ASSERT_NE(nullptr, library);

    // The old entries must vanish, and the second call must not add a duplicate: the list is
    // replaced each time.
    std::vector<std::string> names{"left over", "from before"};
    library->GetMbbTypeNames(&names);
    EXPECT_EQ(std::vector<std::string>{"ParceliaModelBlock"}, names);
    names.clear();
    library->GetMbbTypeNames(&names);
    EXPECT_EQ(std::vector<std::string>{"ParceliaModelBlock"}, names);

    // The caller owns the new block.
    std::unique_ptr<HxModelBlock> block(library->CreateMbb("ParceliaModelBlock", "Model"));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ("Model", block->GetXmlID());
    EXPECT_STREQ("ParceliaModelBlock", block->GetTypeName());
    EXPECT_STREQ("ParceliaModel.dll", block->GetLibraryName());
    EXPECT_EQ(1, block->GetVersion());
    // Destroys the block here, while the library that made it is still loaded.
    block.reset();

    // An unknown type gives null instead of an exception. The names must match in case too, and an
    // empty one is unknown as well.
    EXPECT_EQ(nullptr, library->CreateMbb("RegionModelBlock", "Model"));
    EXPECT_EQ(nullptr, library->CreateMbb("parceliamodelblock", "Model"));
    EXPECT_EQ(nullptr, library->CreateMbb("", "Model"));
}

TEST_F(ParceliaModelPlugin, ModelControllerCreatesTheBlockFromAProjectAndWritesItBack)
{
    // Xerces has to be initialised before any document is created.
    LandweaveTest::EnsureXmlPlatform();
    HxModelBlockLibrary* library = Load();
    ASSERT_NE(nullptr, library);
    std::string blockXml;
    {
        // The inner scope destroys this block once its XML is taken, so the controller below works
        // from the text alone.
        std::unique_ptr<HxModelBlock> made(library->CreateMbb("ParceliaModelBlock", "Model"));
        LandweaveTest::XmlDocument doc("ParceliaModelBlock");
        made->OnWrite(doc.Root());
        blockXml = doc.Serialise();
    }
    const std::string selection = "<SelectedExclusionLayer>0</SelectedExclusionLayer>";
    // Asserted first, because replace throws when it is given the npos of a failed search.
    ASSERT_NE(std::string::npos, blockXml.find(selection));
    // The stored value changes from the 0 of a new block to -1, so a controller that created the
    // block but ignored its XML would be noticed.
    blockXml.replace(blockXml.find(selection), selection.size(),
                     "<SelectedExclusionLayer>-1</SelectedExclusionLayer>");
    const std::string blocks = "<modelBlocks><modelBlock library=\"ParceliaModel.dll\" name=\"MB_Model\">" +
                               blockXml + "</modelBlock></modelBlocks>";
    LandweaveLib::IO::HxXmlFile file;
    const std::string text = "<model>" + blocks + "<modelConnections/></model>";
    std::string error;
    ASSERT_TRUE(file.OpenFileFromMemory(reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<unsigned int>(text.size()), &error))
        << error;

    HxModelController controller;
    controller.OnRead(file.GetRoot());
    const std::vector<HxElementaryModelBlock*> read = controller.GetElementaryModelBlocks();
    ASSERT_EQ(1u, read.size());
    EXPECT_EQ("Model", read[0]->GetXmlID());
    EXPECT_STREQ("ParceliaModelBlock", read[0]->GetTypeName());
    // Starts at a value other than the expected -1, so the test also fails if the block has no
    // such variable.
    int selected = 0;
    for (const HxElementaryModelBlock::VariableEntry& entry : read[0]->GetVariables())
    {
        if (entry.variable->GetXmlID() == "SelectedExclusionLayer")
            selected = dynamic_cast<const HxVar<int>&>(*entry.variable).GetValue();
    }
    EXPECT_EQ(-1, selected);

    LandweaveTest::XmlDocument written("model");
    controller.OnWrite(written.Root());
    // The whole modelBlocks element must come back character for character, the library name, the
    // "MB_Model" name and the changed value included.
    EXPECT_NE(std::string::npos, written.Serialise().find(blocks)) << written.Serialise();
}

} // namespace ParceliaModelPluginTests
