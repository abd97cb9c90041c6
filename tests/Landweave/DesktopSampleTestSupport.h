#pragma once

// The desktop under a display over a copy of the land-system sample, for the end-to-end tests: the
// test's program folder with the plug-ins the sample needs, the scripted message boxes, the host and
// the ways to its frame, engine and child windows.

#include "HostGuiTestSupport.h"
#include "HostTestSupport.h"

#include "HxDesktopParts.h"
#include "HxLandweaveHost.h"
#include "HxMainFrame.h"
#include "HxSimulationControl.h"
#include "SimulationTestSupport.h"

#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveTestSupport.h"

#include <wx/app.h>
#include <wx/mdi.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace HostTest
{
/// Runs the window thread's events until `done` or `seconds` are over; answers `done()`.
inline bool PumpUntil(const std::function<bool()>& done, int seconds = 60)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < until)
    {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
    return done();
}

inline void Settle()
{
    for (int i = 0; i < 15; ++i)
    {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

class DesktopSampleTest : public ::testing::Test
{
protected:
    DesktopSampleTest()
    {
        folders.AddLibrary("ProjectInfo.so", "ProjectInfo.so");
        folders.AddLibrary("XmlValidation.so", "XmlValidation.so");
        folders.AddLibrary("ParceliaModel.so", "ParceliaModel.so");
        folders.AddLibrary("ParceliaUI.so", "ParceliaUI.so");
        folders.AddSchema();
        WriteProfile(folders, "Landweave",
                     "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n");
    }

    ~DesktopSampleTest() override
    {
        if (host)
        {
            host->ExitInstance();
            Settle();
        }
    }

    /// The desktop's parts with our program folder, opening `file` from the command line.
    HxHostParts Parts(const std::string& file)
    {
        HxHostParts parts = DesktopTestParts(folders);
        parts.commandLine = [file]
        {
            return file;
        };
        return parts;
    }

    /// Starts the desktop on `file` and waits until the project is ready and its engine idle after
    /// the update that follows opening.
    void Open(const std::string& file)
    {
        host = std::make_unique<HxLandweaveHost>(Parts(file));
        ASSERT_TRUE(host->InitInstance());
        ASSERT_TRUE(PumpUntil([&] { return !Frame().GetLifeCycle().IsOpening(); }, 60));
        ASSERT_TRUE(Frame().GetLifeCycle().IsReady())
            << (boxes.boxes.empty() ? std::string() : boxes.boxes[0].text);
        ASSERT_TRUE(PumpUntil([&] { return Idle(); }, 60));
        Settle();
    }

    /// Closes the frame, answering No should it ask to save the project.
    void CloseWithoutSaving()
    {
        boxes.Answer(LandweaveLib::UI::IDNO);
        Frame().Close();
        Settle();
    }

    /// A copy of the sample's project, legends and maps in the scratch folder under `name`.
    std::string SampleCopy(const std::string& name)
    {
        namespace fs = std::filesystem;
        const fs::path copy = fs::path(folders.Scratch()) / name;
        fs::create_directories(copy);
        fs::copy_file(Checkout() / "land-systems.weaveproj", copy / "land-systems.weaveproj");
        for (const char* folder : {"Legends", "maps"})
            fs::copy(Checkout() / folder, copy / folder, fs::copy_options::recursive);
        return (copy / "land-systems.weaveproj").string();
    }

    static std::filesystem::path Checkout()
    {
        return std::filesystem::path(LANDWEAVE_SAMPLES_DIR) / "land-systems";
    }

    HxMainFrame& Frame() { return *dynamic_cast<HxMainFrame*>(host->GetFrame()); }
    HxSimulationEngine& Engine() { return host->GetProject()->GetSimulationEngine(); }
    bool Idle()
    {
        return host->GetProject() != nullptr && Engine().m_RunState.Equals(HxSimulationRunState::EIdle);
    }

    /// Gives the menu command `command` to the frame, as the user's choice of the menu item does.
    void Command(int command)
    {
        wxCommandEvent event(wxEVT_MENU, command);
        event.SetEventObject(&Frame());
        Frame().GetEventHandler()->ProcessEvent(event);
    }

    /// Whether the action last given has ended: the engine is idle and the frame takes input again.
    bool Ended() { return Idle() && Frame().wxWindow::IsEnabled(); }

    /// Gives `command` and waits until the action it started has ended.
    void Act(int command)
    {
        Command(command);
        ASSERT_TRUE(PumpUntil([&] { return Ended(); }, 300));
        Settle();
    }

    /// Runs the project and stops it as the user would after its first pass. Passes that keep the last
    /// run's maps take no time, so the worker waits at the end of the second pass until the window
    /// thread, told of the first, has given the stop, as a user's stop during a longer pass would
    /// arrive. Answers whether the stop was given.
    bool RunStoppedAfterItsFirstPass()
    {
        std::atomic<bool> stopAsked{false};
        HxModelController& controller = host->GetProject()->GetModelController();
        sigc::connection stopper = controller.m_UIStepDone.connect(
            [&](boost::posix_time::ptime, HxModelController::ComputationPhase phase)
            {
                if (phase == HxModelController::EStep && !stopAsked)
                {
                    Command(HxSimulationControl::Stop);
                    stopAsked = true;
                }
            });
        int passes = 0;
        sigc::connection holder = controller.m_StepDone.connect(
            [&](boost::posix_time::ptime, HxModelController::ComputationPhase phase)
            {
                if (phase != HxModelController::EStep || ++passes < 2)
                    return;
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (!stopAsked && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
        Act(HxSimulationControl::Run);
        holder.disconnect();
        stopper.disconnect();
        return stopAsked;
    }

    /// The texts of the message boxes shown so far, in order.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes.boxes)
            texts.push_back(box.text);
        return texts;
    }

    /// The sample's passes are yearly.
    static boost::posix_time::ptime Year(int year) { return SimulationTest::Year(year); }

    /// The plug-in's MDI child titled `title`, or null.
    wxMDIChildFrame* ChildFrame(const std::string& title)
    {
        for (wxWindow* parent :
             {static_cast<wxWindow*>(&Frame()), static_cast<wxWindow*>(Frame().GetClientWindow())})
        {
            if (parent == nullptr)
                continue;
            for (wxWindow* child : parent->GetChildren())
            {
                auto* frame = dynamic_cast<wxMDIChildFrame*>(child);
                if (frame != nullptr && frame->GetTitle() == wxString::FromUTF8(title))
                    return frame;
            }
        }
        return nullptr;
    }

    HostFolders folders;
    LandweaveTest::ScriptedMessageBoxes boxes;
    std::unique_ptr<HxLandweaveHost> host;
};
} // namespace HostTest
