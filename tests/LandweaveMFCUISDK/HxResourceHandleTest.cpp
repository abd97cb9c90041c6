#include "LandweaveMFCUISDK/HxResourceHandle.h"

#include "LandweaveLib/HxBuildFlags.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

using namespace LandweaveMFCUISDK::MFCUtils;

extern "C" void HxTestResourcesAnchor();

// The test program's own resources: the last place a lookup tries.
extern "C" __attribute__((visibility("default"))) const void* LandweaveFindResource(unsigned kind, unsigned id)
{
    if (kind != HxResourceString)
        return nullptr;
    switch (id)
    {
    case 529:
        return "No data (program)";
    case 532:
        return "Overview (program)";
    case 9001:
        return "Only in the program";
    default:
        return nullptr;
    }
}

namespace
{
const void* TestLibraryModule()
{
    return HxModuleOf(reinterpret_cast<const void*>(&HxTestResourcesAnchor));
}

/// The host's language resources, loaded once into the process's resource manager.
void LoadLanguageResources()
{
    HxResourceManager& resources = HxResourceManagerSingleton::Instance();
    if (resources.GetModule() != nullptr)
        return;
    resources.SetBaseName("veviv");
    ASSERT_TRUE(resources.SetLanguage("EN"));
    ASSERT_NE(nullptr, resources.GetModule());
}
} // namespace

TEST(HxResourceHandle, TheLibraryWritesItsLoadLineOnceWithItsFileName)
{
    const std::string line = LandweaveLib::BuildFlagsLine("libLandweaveMFCUISDK.so");
    EXPECT_EQ("libLandweaveMFCUISDK.so was compiled with the preprocessor definitions (flags): " +
                  LandweaveLib::CompiledPreprocessorFlags() + "\n",
              line);

    // Start this very program again with the debugger output on and look for the line on stderr.
    LandweaveTest::TempDir dir;
    const std::string out = dir.File("stderr.txt");
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    const std::string command =
        "LANDWEAVE_DEBUG=1 '" + std::string(self) + "' --gtest_list_tests > /dev/null 2> '" + out + "'";
    ASSERT_EQ(0, std::system(command.c_str()));
    const std::string printed = LandweaveTest::ReadTextFile(out);
    const auto first = printed.find(line);
    ASSERT_NE(std::string::npos, first) << printed;
    EXPECT_EQ(std::string::npos, printed.find("libLandweaveMFCUISDK.so was", first + 1)) << "written once";
}

TEST(HxResourceHandle, GuardsNestAndEachPutsBackWhatItFound)
{
    ASSERT_NE(nullptr, GetLibraryModule());
    EXPECT_EQ(GetLibraryModule(), HxModuleOf(reinterpret_cast<const void*>(&GetLibraryModule)));
    EXPECT_EQ(nullptr, GetCurrentResourceModule()) << "the program's resources come first at start";
    {
        HxResourceHandle outer;
        EXPECT_EQ(GetLibraryModule(), GetCurrentResourceModule());
        {
            HxResourceHandle inner(TestLibraryModule());
            EXPECT_EQ(TestLibraryModule(), GetCurrentResourceModule());
            {
                HxResourceHandle program(nullptr);
                EXPECT_EQ(nullptr, GetCurrentResourceModule());
            }
            EXPECT_EQ(TestLibraryModule(), GetCurrentResourceModule());
        }
        EXPECT_EQ(GetLibraryModule(), GetCurrentResourceModule());
    }
    EXPECT_EQ(nullptr, GetCurrentResourceModule());
}

TEST(HxResourceHandle, ALookupTriesTheCurrentModuleThenTheLanguageResourcesThenTheProgram)
{
    LoadLanguageResources();
    ASSERT_NE(nullptr, TestLibraryModule());
    struct Case
    {
        unsigned id;
        const char* fromTestLibrary;
        const char* fromProgram;
    };
    // vevivEN has 529 "No data" and 532 "Overview"; the test library 529 and 7001; the program 529,
    // 532 and 9001.
    const Case cases[] = {
        {529, "No data (test library)", "No data (program)"},
        {532, "Overview", "Overview (program)"},
        {7001, "Only in the test library", ""},
        {9001, "Only in the program", "Only in the program"},
        {12345, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        {
            HxResourceHandle guard(TestLibraryModule());
            EXPECT_EQ(c.fromTestLibrary, LoadResourceString(c.id));
        }
        EXPECT_EQ(c.fromProgram, LoadResourceString(c.id));
        EXPECT_EQ(c.fromTestLibrary, LoadResourceString(c.id, TestLibraryModule()));
    }
}

TEST(HxResourceHandle, TheLibrarysOwnTableIsFoundThroughItsModuleOnly)
{
    // The program and the language resources have no dialog 226; the library has, but only a
    // lookup that starts at the library's module sees it.
    EXPECT_EQ(nullptr, FindResource(HxResourceDialog, 226));
    {
        HxResourceHandle guard;
        const auto* dialog = static_cast<const HxDialogResource*>(FindResource(HxResourceDialog, 226));
        ASSERT_NE(nullptr, dialog);
        EXPECT_NE(nullptr, dialog->build);
        EXPECT_EQ(nullptr, FindResource(HxResourceDialog, 227));
    }
    // The program's export of the same name does not stand in for the library's, nor the other way.
    EXPECT_EQ(nullptr, HxFindResourceIn(GetLibraryModule(), HxResourceString, 9001));
    EXPECT_EQ(nullptr, HxFindResourceIn(nullptr, HxResourceDialog, 226));
}
