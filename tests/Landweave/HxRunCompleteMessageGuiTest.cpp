// The desktop on a copy of the land-system sample tells "Model run complete; ..." once, when a run
// reaches the model's end time, and never at a reset (also at the start), at a pause or when the
// user stops a run.

#include "DesktopSampleTestSupport.h"

#include "HxSimulationControl.h"

#include "LandweaveSDK/HxModelController.h"

#include <gtest/gtest.h>

namespace HxRunCompleteMessageGuiTests
{

using namespace HostTest;

namespace
{
const char* const Complete =
    "Model run complete; model results are stored in the project's working directory.";

class RunCompleteMessageTest : public DesktopSampleTest
{
};
} // namespace

TEST_F(RunCompleteMessageTest, OnlyARunThatReachesTheEndTimeSaysTheRunIsComplete)
{
    ASSERT_NO_FATAL_FAILURE(Open(SampleCopy("run-complete")));
    ASSERT_EQ(Year(2010), Engine().GetSimulationTime());
    ASSERT_EQ(Year(2020), Engine().GetSimulationEndTime());
    ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;

    // A reset while the project is at its start.
    Act(HxSimulationControl::Reset);
    EXPECT_EQ(std::vector<std::string>{}, Texts()) << "reset at the start";

    // A run that stops at a pause.
    Frame().GetSimulationControl().GetPauseWatcher().SetPauseTimes({Year(2012)});
    Act(HxSimulationControl::Run);
    EXPECT_EQ(Year(2012), Engine().GetSimulationTime());
    EXPECT_EQ(std::vector<std::string>{}, Texts()) << "run to a pause";

    // The run goes on to the end time: the one message.
    Frame().GetSimulationControl().GetPauseWatcher().SetPauseTimes({});
    Act(HxSimulationControl::Run);
    EXPECT_EQ(Year(2020), Engine().GetSimulationTime());
    EXPECT_EQ(std::vector<std::string>{Complete}, Texts()) << "run to the end";

    // A reset after the run.
    Act(HxSimulationControl::Reset);
    EXPECT_EQ(Year(2010), Engine().GetSimulationTime());
    EXPECT_EQ(std::vector<std::string>{Complete}, Texts()) << "reset after the run";

    // A run that the user stops after its first pass.
    EXPECT_TRUE(RunStoppedAfterItsFirstPass());
    EXPECT_LT(Engine().GetSimulationTime(), Year(2020));
    EXPECT_EQ(std::vector<std::string>{Complete}, Texts()) << "run stopped by the user";

    CloseWithoutSaving();
}

} // namespace HxRunCompleteMessageGuiTests
