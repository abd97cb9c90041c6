#pragma once

// The fixture of the desktop's window tests that start the whole program in the test's process: a
// program folder of the test's own with the product and validation libraries and the schema, and a
// profile that asks nothing at start-up.

#include "HostGuiTestSupport.h"
#include "HostTestSupport.h"

#include "HxLandweaveHost.h"
#include "HxMainFrame.h"

#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveSDK/HxSimulationRunState.h"
#include "LandweaveTestSupport.h"

#include "../LandweaveMFCUISDK/HxDialogGuiSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace HostTest
{

/// The desktop under test: no about box, no open dialog and no association question at start-up;
/// message boxes are answered by `boxes`. `Start` makes the host; the frame is closed and the host
/// taken down when the test ends.
class DesktopGuiTest : public ::testing::Test
{
protected:
    DesktopGuiTest()
    {
        folders.AddLibrary("ProjectInfo.so", "ProjectInfo.so");
        folders.AddLibrary("XmlValidation.so", "XmlValidation.so");
        folders.AddSchema();
        WriteProfile(folders, "Landweave",
                     "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n");
    }

    ~DesktopGuiTest() override
    {
        if (host)
        {
            if (host->GetFrame() != nullptr)
                host->GetFrame()->GetWxFrame()->Close(true);
            LandweaveDialogTest::Settle();
            host->ExitInstance();
            LandweaveDialogTest::Settle();
        }
    }

    /// Starts the desktop with `file` on the command line (none when empty) and waits until it is
    /// opened.
    void Start(const std::string& file)
    {
        HxHostParts parts = DesktopTestParts(folders);
        parts.commandLine = [file]
        {
            return file;
        };
        host = std::make_unique<HxLandweaveHost>(parts);
        ASSERT_TRUE(host->InitInstance());
        ASSERT_TRUE(LandweaveDialogTest::PumpUntil([this] { return !Frame().GetLifeCycle().IsOpening(); }));
        LandweaveDialogTest::Settle();
    }

    /// `Start`, then waits until the opened project is ready and its engine idle.
    void StartReady(const std::string& file)
    {
        ASSERT_NO_FATAL_FAILURE(Start(file));
        ASSERT_TRUE(Frame().GetLifeCycle().IsReady()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
        HxSimulationEngine& engine = host->GetProject()->GetSimulationEngine();
        ASSERT_TRUE(LandweaveDialogTest::PumpUntil(
            [&] { return engine.m_RunState.Equals(HxSimulationRunState::EIdle); }));
    }

    HxMainFrame& Frame() { return *dynamic_cast<HxMainFrame*>(host->GetFrame()); }

    HostFolders folders;
    LandweaveTest::ScriptedMessageBoxes boxes;
    std::unique_ptr<HxLandweaveHost> host;
};

} // namespace HostTest
