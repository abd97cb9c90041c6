// Closing the desktop's main window from the window manager (openbox, started by the test) while a
// run goes on: the busy box disables the main window for the run, and the toolkit drops a close
// request to a disabled window; the user is told that the application cannot close now, the run goes
// on to its end, and a close once it has ended closes the program.
//
// The test skips, saying why, where openbox is not installed.

#include "DesktopSampleTestSupport.h"

#include "HxSimulationControl.h"
#include "HxSimulationProgressDlg.h"

#include "LandweaveLib/HxMessageBox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

// Last: the X headers define names that the toolkit's and the test framework's headers use.
#include "WindowManagerTestSupport.h"

namespace HxCloseDuringRunGuiTests
{

using namespace HostTest;
using WindowManagerTest::Openbox;
using WindowManagerTest::XDisplay;

namespace
{
const char* const CannotClose = "Cannot close the application while the simulation is running.\nPlease stop "
                                "the simulation and wait until the application is ready.";

class CloseDuringRunTest : public DesktopSampleTest
{
protected:
    ~CloseDuringRunTest() override
    {
        release = true;
        hold.disconnect();
        if (host && host->GetFrame() != nullptr)
        {
            PumpUntil([&] { return Ended(); }, 300);
            CloseWithoutSaving();
        }
    }

    /// The main frame's window on the display, once the window manager manages it; 0 otherwise.
    Window FrameWindow(const XDisplay& display)
    {
        const std::string title = Frame().GetTitle().utf8_string();
        Window window = 0;
        PumpUntil(
            [&]
            {
                window = display.Find(title);
                return window != 0;
            },
            20);
        return window;
    }

    std::atomic<bool> release{false};
    sigc::connection hold;
};
} // namespace

TEST_F(CloseDuringRunTest, TheWindowManagersCloseDuringARunSaysWhyTheApplicationStaysAndTheRunEnds)
{
    Openbox openbox;
    if (!openbox.Running())
        GTEST_SKIP() << "Skipped: " << openbox.Why() << ".";
    ASSERT_NO_FATAL_FAILURE(Open(SampleCopy("closing")));
    XDisplay display;
    const Window frame = FrameWindow(display);
    ASSERT_NE(0u, frame) << display.Describe();

    // The run waits at the end of its first pass until the test lets it go on, so that the close
    // comes while it runs, however fast the machine.
    std::atomic<bool> held{false};
    hold = host->GetProject()->GetModelController().m_StepDone.connect(
        [&](boost::posix_time::ptime, HxModelController::ComputationPhase phase)
        {
            if (phase != HxModelController::EStep || held.exchange(true))
                return;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (!release && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    Command(HxSimulationControl::Run);
    ASSERT_TRUE(PumpUntil(
        [&] { return held && Frame().GetProgressBox().IsShown() && !Frame().wxWindow::IsEnabled(); }, 60))
        << "the busy box did not come up for the run";
    Settle();

    display.RequestClose(frame);
    EXPECT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }, 20)) << "the close request was lost";
    EXPECT_EQ(std::vector<std::string>{CannotClose}, Texts());
    ASSERT_NE(nullptr, host->GetFrame()) << "the frame closed during the run";
    EXPECT_FALSE(Idle());

    // The run goes on to its end.
    release = true;
    ASSERT_TRUE(PumpUntil([&] { return Ended(); }, 300));
    hold.disconnect();
    EXPECT_EQ(Year(2020), Engine().GetSimulationTime());

    // Once the run has ended, the window manager's close closes the program, asking once whether to
    // save the project.
    boxes.boxes.clear();
    boxes.Answer(LandweaveLib::UI::IDNO);
    display.RequestClose(frame);
    EXPECT_TRUE(PumpUntil([&] { return host->GetFrame() == nullptr; }, 20)) << "the frame stayed";
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_NE(CannotClose, boxes.boxes[0].text);
}

} // namespace HxCloseDuringRunGuiTests
