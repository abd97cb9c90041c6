// The window programs started from a folder whose raster file layer is missing or cut off by zeros:
// each shows its message box before any other window and, once the user answers it, ends with a
// non-zero exit, never with a signal.
//
// The test skips, saying why, where openbox is not installed.

#include "HostTestSupport.h"

#include "LandweaveTestSupport.h"
#include "ProgramFolderTestSupport.h"

#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

// Last: the X headers define names that the toolkit's and the test framework's headers use.
#include "WindowManagerTestSupport.h"

namespace HxProgramRefusalGuiTests
{

using LandweaveTest::ChildProgram;
using LandweaveTest::Layer;
using LandweaveTest::ProgramFolder;
using WindowManagerTest::Openbox;
using WindowManagerTest::WaitFor;
using WindowManagerTest::XDisplay;

TEST(WindowManager, TheWindowProgramsEndWithTheirMessageWhenTheRasterFileLayerIsRefused)
{
    Openbox openbox;
    if (!openbox.Running())
        GTEST_SKIP() << "Skipped: " << openbox.Why() << ".";
    const struct
    {
        Layer layer;
        const char* what;
    } layers[] = {{Layer::Missing, "missing"}, {Layer::ZeroTail, "zeros after its first 64 KB"}};
    for (const auto& layer : layers)
    {
        SCOPED_TRACE(std::string("the layer ") + layer.what);
        const ProgramFolder bin(layer.layer);
        for (const char* name : {"Landweave", "Gridsift"})
        {
            SCOPED_TRACE(name);
            HostTest::HostFolders folders;
            ChildProgram program(bin.Program(name), {}, folders.Scratch());
            ASSERT_TRUE(program.Started()) << program.Describe();
            // The box bears the program's name; the active window may name a window of the previous
            // program for a moment.
            XDisplay display;
            const bool shown = WaitFor(
                [&] {
                    return display.Title(display.Active()) == name ||
                           program.Ended(std::chrono::milliseconds(0));
                },
                30);
            ASSERT_TRUE(shown && !program.Ended(std::chrono::milliseconds(0))) << display.Describe() << "\n"
                                                                               << program.Describe();

            // A key typed while the box takes the focus can be lost on a busy machine: typed again.
            for (int attempt = 0; attempt < 3; ++attempt)
            {
                wxUIActionSimulator keyboard;
                keyboard.Char(WXK_RETURN);
                if (program.Ended(std::chrono::seconds(5)))
                    break;
            }
            EXPECT_TRUE(program.Ended(std::chrono::seconds(0))) << display.Describe();
            EXPECT_TRUE(program.Exited()) << program.Describe();
            EXPECT_NE(0, program.Code()) << program.Describe();
        }
    }
}

} // namespace HxProgramRefusalGuiTests
