// The desktop on a copy of the land-system sample: an action that changes nothing of the project (a
// run stopped at the start time, a reset or an update there) leaves it unmodified, so that closing it
// asks nothing and its file stays as it was; an action that moves the model's time marks it.

#include "DesktopSampleTestSupport.h"

#include "HxSimulationControl.h"

#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxSimulationRunState.h"

#include <gtest/gtest.h>

#include <memory>

namespace HxUnchangedProjectGuiTests
{

using namespace HostTest;

namespace
{
class UnchangedProjectTest : public DesktopSampleTest
{
protected:
    /// A run that the user stops before its first pass: the stop arrives as soon as the worker has
    /// taken the run, so that the run ends where it started.
    /// The stopper leaves the signal on the thread that emits it, once the run has ended there: the
    /// worker may still be telling of the run's end when the window thread sees the engine idle.
    void RunStoppedAtOnce()
    {
        HxSimulationRunState& state = Engine().m_RunState;
        auto stopper = std::make_shared<sigc::connection>();
        *stopper = state.m_StateChanged.connect(
            [&state, stopper]
            {
                if (state.Equals(HxSimulationRunState::ERunning))
                    state.SetFromTo(HxSimulationRunState::ERunning, HxSimulationRunState::EBusy, true);
                else if (state.Equals(HxSimulationRunState::EIdle))
                    stopper->disconnect();
            });
        Act(HxSimulationControl::Run);
    }
};
} // namespace

TEST_F(UnchangedProjectTest, ActionsThatChangeNothingLeaveTheProjectUnmodifiedAndClosingAsksNothing)
{
    WriteProfile(folders, "Landweave",
                 "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n");
    const std::string file = SampleCopy("unchanged");
    const std::string before = LandweaveTest::ReadTextFile(file);
    ASSERT_NO_FATAL_FAILURE(Open(file));
    ASSERT_EQ(Year(2010), Engine().GetSimulationTime());
    EXPECT_FALSE(host->GetProject()->IsModified()) << "as opened";

    RunStoppedAtOnce();
    EXPECT_EQ(Year(2010), Engine().GetSimulationTime());
    EXPECT_FALSE(host->GetProject()->IsModified()) << "a run stopped at the start time";
    EXPECT_FALSE(host->GetProject()->GetModelController().IsUserInterfaceModified());

    Act(HxSimulationControl::Reset);
    EXPECT_FALSE(host->GetProject()->IsModified()) << "a reset at the start time";
    Act(HxSimulationControl::Update);
    EXPECT_FALSE(host->GetProject()->IsModified()) << "an update";
    RunStoppedAtOnce();
    EXPECT_FALSE(host->GetProject()->IsModified()) << "a second run stopped at the start time";

    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    ASSERT_TRUE(Frame().GetLifeCycle().CloseProject());
    EXPECT_TRUE(boxes.boxes.empty()) << "closing asks nothing: " << boxes.boxes[0].text;
    EXPECT_EQ(LandweaveTest::ReadTextFile(file), before);
}

} // namespace HxUnchangedProjectGuiTests
