/*
 * Checks how HxResourceManager finds a language library, reads strings and cursors from it, and
 * reacts when that fails. A base name is set first, then SetLanguage joins it with the language
 * code and looks for the library, in the current folder as a fall-back. Message boxes and debug
 * output are captured, so each test can tell a reported failure from a silent one. The singleton
 * tests cover first use from two threads and use after destruction, the latter in a process of its
 * own.
 */
#include "LandweaveLib/HxResourceManager.h"

#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace HxResourceManagerTests
{

namespace fs = boost::filesystem;
using LandweaveTest::ScriptedMessageBoxes;
using LandweaveTest::TempDir;

namespace
{
// Text of the message box shown when no usable library is found, compared word for word.
const char* const NotFound = "Resource dll not found! Please reinstall.";

/// A manager with the host's language resources loaded.
HxResourceManager EnglishResources()
{
    HxResourceManager resources;
    resources.SetBaseName("veviv");
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns one.
    EXPECT_TRUE(resources.SetLanguage("EN"));
    return resources;
}
} // namespace

TEST(HxResourceManager, StartsWithTheProgramNameAndNothingLoaded)
{
    const HxResourceManager resources;
    EXPECT_EQ("LandweaveLibTests", resources.GetBaseName());
    EXPECT_EQ(nullptr, resources.GetModule());
    // Without a library, lookups give an empty string or null and do not fail.
    EXPECT_EQ("", resources.GetString(529));
    EXPECT_EQ(nullptr, resources.GetCursor(206));
}

TEST(HxResourceManager, TheLanguageResourcesBesideTheProgramGiveStringsAndCursors)
{
    // Set up before the library is loaded, so that a box shown during loading is recorded too.
    ScriptedMessageBoxes boxes;
    const HxResourceManager resources = EnglishResources();
    EXPECT_NE(nullptr, resources.GetModule());
    EXPECT_EQ("No data", resources.GetString(529));
    for (unsigned id : {532u, 533u, 534u, 535u, 583u, 584u})
        EXPECT_NE("", resources.GetString(id)) << id;
    EXPECT_EQ("", resources.GetString(1));
    EXPECT_EQ("", resources.GetString(206)); // a cursor's number is no string

    for (unsigned short id : {206, 207, 208, 209, 210, 211, 239, 303, 305})
    {
        SCOPED_TRACE(id);
        const HxCursorHandle cursor = resources.GetCursor(id);
        ASSERT_NE(nullptr, cursor);
        ASSERT_EQ(32u, cursor->image.width);
        ASSERT_EQ(32u, cursor->image.height);
        EXPECT_LT(cursor->hotspotX, 32u);
        EXPECT_LT(cursor->hotspotY, 32u);
        // An opaque black and an opaque white pixel have all alpha bits set. More than ten of each
        // shows that the image was really decoded and is neither blank nor fully transparent.
        int black = 0, white = 0;
        for (std::uint32_t i = 0; i < 32 * 32; ++i)
        {
            black += cursor->image.pixels[i] == 0xFF000000u;
            white += cursor->image.pixels[i] == 0xFFFFFFFFu;
        }
        EXPECT_GT(black, 10);
        EXPECT_GT(white, 10);
    }
    // Two numbers must lead to two images; a lookup that ignored its number would pass the loop
    // above.
    EXPECT_NE(resources.GetCursor(206)->image.pixels, resources.GetCursor(207)->image.pixels);
    EXPECT_EQ(nullptr, resources.GetCursor(1));
    EXPECT_EQ(nullptr, resources.GetCursor(529)); // a string's number is no cursor
    EXPECT_TRUE(boxes.boxes.empty());

    const HxResourceManager copy = resources; // shares the library
    EXPECT_EQ(resources.GetModule(), copy.GetModule());
    EXPECT_EQ("No data", copy.GetString(529));
}

TEST(HxResourceManager, AMissingLibraryIsReportedAndKeepsTheOneLoaded)
{
    ScriptedMessageBoxes boxes;
    HxResourceManager resources = EnglishResources();
    // Kept to show that a failed SetLanguage leaves the very same library loaded, although the
    // base name has already changed.
    void* const module = resources.GetModule();
    resources.SetBaseName("nosuch");
    EXPECT_FALSE(resources.SetLanguage("EN"));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(NotFound, boxes.boxes[0].text);
    EXPECT_EQ("", boxes.boxes[0].caption);
    EXPECT_EQ(0x10u, boxes.boxes[0].style);
    EXPECT_EQ(module, resources.GetModule());
    EXPECT_EQ("No data", resources.GetString(529));
}

TEST(HxResourceManager, TheCurrentFolderIsTheFallBack)
{
    TempDir dir;
    LandweaveTest::CopyFile(LANDWEAVE_TEST_PLUGIN, dir.Path() / "lwtestEN.so");
    // Only the owner may write to the file. The next test differs from this one in these
    // permissions and expects a refusal.
    fs::permissions(dir.Path() / "lwtestEN.so", fs::perms(0644));
    // Makes the temporary folder the current one. Declared after dir, so it is destroyed first,
    // before the folder is removed.
    HxPreserveDir preserve(dir.Path());
    ScriptedMessageBoxes boxes;

    HxResourceManager resources;
    resources.SetBaseName("lwtest");
    ASSERT_TRUE(resources.SetLanguage("EN"));
    EXPECT_EQ("Test text", resources.GetString(3));
    // Strings hold at most 511 bytes, and a character is never cut in two.
    EXPECT_EQ(std::string(511, 'x'), resources.GetString(1));
    // 510 bytes and not 511: the character after them takes more than one byte and would not fit
    // whole into the last place.
    EXPECT_EQ(std::string(510, 'a'), resources.GetString(2));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(HxResourceManager, ALibraryInTheCurrentFolderThatOthersMayWriteIsNotUsed)
{
    TempDir dir;
    LandweaveTest::CopyFile(LANDWEAVE_TEST_PLUGIN, dir.Path() / "lwtestEN.so");
    fs::permissions(dir.Path() / "lwtestEN.so", fs::perms(0666));
    HxPreserveDir preserve(dir.Path());
    ScriptedMessageBoxes boxes;
    LandweaveTest::DebugOutputCapture debug;

    HxResourceManager resources;
    resources.SetBaseName("lwtest");
    // For the caller a refused library looks like a missing one, with the same result and the same
    // box. The debug line is what names the file.
    EXPECT_FALSE(resources.SetLanguage("EN"));
    EXPECT_EQ(nullptr, resources.GetModule());
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(NotFound, boxes.boxes[0].text);
    ASSERT_EQ(1u, debug.Lines().size());
    EXPECT_NE(std::string::npos, debug.Lines()[0].find("lwtestEN.so")) << debug.Lines()[0];
}

TEST(HxResourceManager, AFileThatIsNoLibraryLeavesNothingLoaded)
{
    TempDir dir;
    LandweaveTest::WriteTextFile(dir.File("lwbadEN.so"), "not a library");
    fs::permissions(dir.Path() / "lwbadEN.so", fs::perms(0644));
    HxPreserveDir preserve(dir.Path());
    ScriptedMessageBoxes boxes;
    LandweaveTest::DebugOutputCapture debug;

    HxResourceManager resources;
    resources.SetBaseName("lwbad");
    // The file was found, so the answer is true and no box appears, although loading it failed. A
    // true result therefore does not promise a module; the failure shows in the debug output
    // alone.
    EXPECT_TRUE(resources.SetLanguage("EN"));
    EXPECT_EQ(nullptr, resources.GetModule());
    EXPECT_EQ("", resources.GetString(3));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(1u, debug.Lines().size());
}

TEST(HxResourceManagerSingleton, OneManagerForTheProcess)
{
    HxResourceManager* first = nullptr;
    HxResourceManager* second = nullptr;
    // Both threads may be the first to ask, so creation itself is put to the test. The pointers
    // are compared after the joins, when both writes are complete.
    std::thread a([&] { first = &HxResourceManagerSingleton::Instance(); });
    std::thread b([&] { second = &HxResourceManagerSingleton::Instance(); });
    a.join();
    b.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, &HxResourceManagerSingleton::Instance());
}

namespace
{
// Runs as an exit handler and reports through the exit code: 3 for the expected exception, 4 for
// another text, 5 when nothing was thrown. It uses _exit because calling exit again during exit is
// undefined.
void UseAfterExit()
{
    try
    {
        HxResourceManagerSingleton::Instance();
    }
    catch (const std::logic_error& e)
    {
        _exit(std::string(e.what()) == "Dead Reference Detected" ? 3 : 4);
    }
    _exit(5);
}
} // namespace

TEST(HxResourceManagerSingletonDeathTest, AUseAfterDestructionThrows)
{
    // A fresh process, so that the manager is made (and its destruction scheduled) after the handler.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit handlers run in reverse order of registration. UseAfterExit is registered before the
    // manager is made, so it runs after the manager's destruction.
    EXPECT_EXIT(
        {
            std::atexit(UseAfterExit);
            HxResourceManagerSingleton::Instance();
            std::exit(0);
        },
        ::testing::ExitedWithCode(3), "");
}

} // namespace HxResourceManagerTests
