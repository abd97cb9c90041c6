/*
 * Drives a collector of time lines by hand: the tests register output ports, send passes with a
 * year and a kind of pass, and compare the points held by the lines they got back. The step
 * handler is called directly where only storage matters, and through a controller's signals where
 * the connection itself is tested. A line's first point takes its time from the registered host
 * window; with no host it is undated, which is why some counts are one higher than the number of
 * passes. The last test leaves the collector out and fills a single line directly.
 */
#include "LandweaveMFCUISDK/HxTimelineDataAccumulator.h"

#include "HxTimelineTestHost.h"
#include "LayerViewer/HxFactoryTestBlocks.h"

#include "LandweaveSDK/HxModelController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace HxTimelineDataAccumulatorTests
{
using boost::posix_time::not_a_date_time;
using boost::posix_time::ptime;
using FactoryTest::OutputPort;
using FactoryTest::PortBlock;
using TimelineTest::TimelineHost;
using TimelineTest::Year;

namespace
{
using Points = std::vector<HxTimeLineData<double>::Point>;

/// Gives the test access to the two handlers, as the signals would call them.
class Accumulator : public HxTimelineDataAccumulator
{
public:
    using HxTimelineDataAccumulator::OnSimulationStepComplete;
};

/// An item over any port that answers a value the test sets.
class FixedItem : public HxTimeLineDataItem
{
public:
    FixedItem(HxOutputPortBase* port, const double& value) : HxTimeLineDataItem(port), m_Value(value) {}
    double GetValue() const override { return m_Value; }

private:
    // A reference, not a copy: the item reports later changes of the variable, so that variable
    // has to outlive the item.
    const double& m_Value;
};
} // namespace

TEST(HxTimelineDataAccumulator, ReadsThePortsItKnowsAndRefusesTheOthers)
{
    // Declared before the ports built on it, so it is destroyed after them.
    PortBlock block;
    OutputPort<double> real(block, "real", 2.5);
    // The largest 32-bit unsigned number. Read through a signed int it would come back as -1, so
    // expecting 4294967295.0 proves an unsigned conversion; a double holds the number exactly.
    OutputPort<std::uint32_t> count(block, "count", 4294967295u);
    OutputPort<std::vector<double>> reals(block, "reals", {1.5, -0.25});
    OutputPort<std::vector<int>> ints(block, "ints", {4, 5, -7});
    OutputPort<std::vector<std::uint32_t>> counts(block, "counts", {4294967295u});
    OutputPort<float> single(block, "single", 1.0f);
    OutputPort<std::vector<float>> singles(block, "singles", {1.0f});

    const struct
    {
        const char* name;
        HxOutputPortBase* port;
        // Matters for vector ports only: the scalar cases pass 7 and -1 and must still be
        // accepted.
        int index;
        // False for float and vector of floats too, although a float would convert to double
        // without loss: acceptance depends on the port's exact type.
        bool accepted;
        double value;
    } cases[] = {
        {"double, index ignored", real.port.get(), 7, true, 2.5},
        {"unsigned 32 bits", count.port.get(), -1, true, 4294967295.0},
        {"vector of doubles", reals.port.get(), 1, true, -0.25},
        {"vector of ints", ints.port.get(), 2, true, -7.0},
        {"vector of unsigned 32 bits", counts.port.get(), 0, true, 4294967295.0},
        {"float", single.port.get(), 0, false, 0.0},
        {"vector of floats", singles.port.get(), 0, false, 0.0},
        {"null", nullptr, 0, false, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new collector for each case, so the lookup below can find no line from an earlier one.
        Accumulator accumulator;
        const HxTimelineDataAccumulator::Line line = accumulator.AddSampledPort(c.port, c.index);
        ASSERT_EQ(c.accepted, line != nullptr);
        // For a refused port both sides are null, which also shows that the refusal left no entry
        // behind.
        EXPECT_EQ(line, accumulator.GetPortData(c.port, c.index));
        if (!c.accepted)
            continue;
        // No host: the first point stands at not-a-date-time; a pass adds the next.
        EXPECT_EQ((Points{{ptime(not_a_date_time), c.value}}), line->GetPoints());
        accumulator.OnSimulationStepComplete(Year(2001), HxModelController::EStep);
        const Points points = line->GetPoints();
        EXPECT_EQ(2u, points.size());
        // Searched by value, not by position, because the undated point shares the line; the order
        // of the two is the subject of the last test.
        EXPECT_NE(points.end(), std::find(points.begin(), points.end(),
                                          HxTimeLineData<double>::Point(Year(2001), c.value)));
    }
}

TEST(HxTimelineDataAccumulator, AVectorIndexOutsideTheVectorStoresNoPoint)
{
    PortBlock block;
    OutputPort<std::vector<double>> reals(block, "reals", {1.0, 2.0});
    Accumulator accumulator;
    // With two elements, 2 is just past the end and -1 lies before the start.
    for (int index : {2, -1})
    {
        SCOPED_TRACE(index);
        const auto line = accumulator.AddSampledPort(reals.port.get(), index);
        // An index out of range does not refuse the port: the line is created and stays empty
        // until the element exists.
        ASSERT_NE(nullptr, line);
        accumulator.OnSimulationStepComplete(Year(2001), HxModelController::EStep);
        EXPECT_EQ(0u, line->GetSize());
    }
    // The vector grows: the element is read from then on.
    const auto line = accumulator.AddSampledPort(reals.port.get(), 2);
    // Makes index 2 valid. The line was added while the vector still had two elements, so it has
    // no first point and 2002 becomes its only one.
    reals.value.push_back(3.0);
    accumulator.OnSimulationStepComplete(Year(2002), HxModelController::EStep);
    EXPECT_EQ((Points{{Year(2002), 3.0}}), line->GetPoints());
}

TEST(HxTimelineDataAccumulator, RefusesANullItemOrOneWithoutAPortAndTakesNothing)
{
    Accumulator accumulator;
    double value = 1.0;
    FixedItem portless(nullptr, value); // on the stack: taking it would free it twice
    EXPECT_EQ(nullptr, accumulator.AddDataItem(nullptr));
    // A refusal must leave ownership with the caller, here the stack frame.
    EXPECT_EQ(nullptr, accumulator.AddDataItem(&portless));
    EXPECT_EQ(nullptr, accumulator.AddSampledPort("landuse", "real", 0)); // no controller
}

TEST(HxTimelineDataAccumulator, ANewLineStartsAtTheHostsCurrentTime)
{
    PortBlock block;
    OutputPort<double> real(block, "real", 2.5);
    // Start, current and end differ, so a first point at 2010 can only come from the current time.
    TimelineHost host(Year(2000), Year(2010), Year(2030));
    Accumulator accumulator;
    const auto line = accumulator.AddSampledPort(real.port.get(), 0);
    EXPECT_EQ((Points{{Year(2010), 2.5}}), line->GetPoints());
    // Adding a line borrows the engine from the host once and hands it back once. The idle state
    // checked below shows that no claim on the run state is left over.
    EXPECT_EQ(1, host.lent.load());
    EXPECT_EQ(1, host.returned.load());
    EXPECT_TRUE(host.engine.m_RunState.Equals(HxSimulationRunState::EIdle));
}

TEST(HxTimelineDataAccumulator, WhileAPassRunsTheFirstPointComesWithTheNextPass)
{
    PortBlock block;
    OutputPort<double> real(block, "real", 2.5);
    TimelineHost host(Year(2000), Year(2010), Year(2030));
    int changes = 0;
    // Counts every notification of the run state; the count is reset before the step under test.
    host.engine.m_RunState.m_StateChanged.connect([&changes] { ++changes; });
    Accumulator accumulator;

    ASSERT_TRUE(
        host.engine.m_RunState.SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::EBusy, true));
    changes = 0;
    const auto line = accumulator.AddSampledPort(real.port.get(), 0);
    ASSERT_NE(nullptr, line);
    // With the state busy the port is not read at once: a point at 2010 with 2.5 would mean that
    // the collector had read an output in the middle of a pass.
    EXPECT_EQ(0u, line->GetSize());
    // Compared with each other, not with a fixed number: whatever was lent must be returned, also
    // when the run state could not be claimed.
    EXPECT_EQ(host.lent.load(), host.returned.load());
    // Differs from the value at the time of adding, so the expected 3.0 proves that the port was
    // read during the pass.
    real.value = 3.0;
    accumulator.OnSimulationStepComplete(Year(2011), HxModelController::EStep);
    EXPECT_EQ((Points{{Year(2011), 3.0}}), line->GetPoints());

    // Idle again: the state is held and given back without telling its listeners.
    ASSERT_TRUE(
        host.engine.m_RunState.SetFromTo(HxSimulationRunState::EBusy, HxSimulationRunState::EIdle, true));
    // Cleared after the test's own change to idle, so only what the next add causes is counted.
    changes = 0;
    accumulator.AddSampledPort(real.port.get(), 0);
    EXPECT_EQ(0, changes);
    EXPECT_TRUE(host.engine.m_RunState.Equals(HxSimulationRunState::EIdle));
}

TEST(HxTimelineDataAccumulator, PassesOverwriteTheirTimeAndAResetTruncatesEveryLine)
{
    PortBlock block;
    OutputPort<double> real(block, "real", 1.0);
    TimelineHost host(Year(2000), Year(2000), Year(2030));
    Accumulator accumulator;
    const auto early = accumulator.AddSampledPort(real.port.get(), 0);
    real.value = 2.0;
    accumulator.OnSimulationStepComplete(Year(2001), HxModelController::EStep);
    // Element 1 is the current time. The second line therefore starts at 2001, with the 2.0 the
    // port still holds.
    host.times[1] = Year(2001);
    const auto late = accumulator.AddSampledPort(real.port.get(), 0);
    real.value = 3.0;
    accumulator.OnSimulationStepComplete(Year(2002), HxModelController::EStep);
    real.value = 4.0; // an update pass after the step, at the same time
    // The year is already in both lines, so 4.0 replaces 3.0 and the early line stays at three
    // points.
    accumulator.OnSimulationStepComplete(Year(2002), HxModelController::EUpdate);
    EXPECT_EQ((Points{{Year(2000), 1.0}, {Year(2001), 2.0}, {Year(2002), 4.0}}), early->GetPoints());
    EXPECT_EQ((Points{{Year(2001), 2.0}, {Year(2002), 4.0}}), late->GetPoints());

    real.value = 5.0;
    // The reset goes back to the first year: the early line drops 2001 and 2002, and its 1.0 at
    // 2000 gives way to the freshly read 5.0.
    accumulator.OnSimulationStepComplete(Year(2000), HxModelController::EReset);
    EXPECT_EQ((Points{{Year(2000), 5.0}}), early->GetPoints());
    EXPECT_EQ((Points{{Year(2000), 5.0}, {Year(2001), 0.0}}), late->GetPoints());
}

TEST(HxTimelineDataAccumulator, ADestroyedPortTakesItsEntriesButTheLinesKeepTheirPoints)
{
    PortBlock block;
    OutputPort<double> real(block, "real", 1.0);
    // Held by pointer so that the port can be destroyed in mid-test while the collector and the
    // lines live on. Six elements make both indices used below, 3 and 5, valid.
    auto reals =
        std::make_unique<OutputPort<std::vector<double>>>(block, "reals", std::vector<double>(6, 0.5));
    Accumulator accumulator;
    const auto third = accumulator.AddSampledPort(reals->port.get(), 3);
    const auto fifth = accumulator.AddSampledPort(reals->port.get(), 5);
    const auto other = accumulator.AddSampledPort(real.port.get(), 0);
    // Matched on the port alone: the line added first, whatever index is asked.
    EXPECT_EQ(third, accumulator.GetPortData(reals->port.get(), 5));
    EXPECT_EQ(third, accumulator.GetPortData(reals->port.get(), 3));

    accumulator.OnSimulationStepComplete(Year(2001), HxModelController::EStep);
    // Kept as a lookup key only; after the reset there is no object behind this address.
    const HxOutputPortBase* gone = reals->port.get();
    reals.reset();
    EXPECT_EQ(nullptr, accumulator.GetPortData(gone, 3));
    EXPECT_EQ(other, accumulator.GetPortData(real.port.get(), 0));
    accumulator.OnSimulationStepComplete(Year(2002), HxModelController::EStep);
    // The undated first point and 2001 make two. The pass of 2002 came after the port had gone, so
    // only the line of the surviving port reaches three.
    EXPECT_EQ(2u, third->GetSize());
    EXPECT_EQ(2u, fifth->GetSize());
    EXPECT_EQ(3u, other->GetSize());
}

TEST(HxTimelineDataAccumulator, ListensToTheControllersWorkerStepSignalUntilCleared)
{
    PortBlock block;
    OutputPort<double> real(block, "real", 1.0);
    HxModelController first;
    HxModelController second;
    // The plain class, without the test's access to the handler: passes can arrive only through
    // the controller's signals. Declared after both controllers, it is destroyed before them.
    HxTimelineDataAccumulator accumulator;
    accumulator.SetModelController(&first);
    const auto line = accumulator.AddSampledPort(real.port.get(), 0);
    first.m_StepDone(Year(2001), HxModelController::EStep);
    first.m_UIStepDone(Year(2002), HxModelController::EStep); // the window-thread signal is not heard
    // The undated point plus 2001; hearing 2002 as well would make three.
    EXPECT_EQ(2u, line->GetSize());

    // Replaces the connection instead of adding one. Of the next two passes only 2004 arrives,
    // giving three points; four would mean that the first controller is still heard.
    accumulator.SetModelController(&second);
    first.m_StepDone(Year(2003), HxModelController::EStep);
    second.m_StepDone(Year(2004), HxModelController::EStep);
    EXPECT_EQ(3u, line->GetSize());

    // Ends the connection and drops the entries, but the line held by the test keeps its three
    // points.
    accumulator.Clear();
    second.m_StepDone(Year(2005), HxModelController::EStep);
    EXPECT_EQ(3u, line->GetSize());
    EXPECT_EQ(nullptr, accumulator.GetPortData(real.port.get(), 0));
}

TEST(HxTimelineDataAccumulator, ALineKeepsTimeOrderAndOneValueATimeBesideANotADateTimePoint)
{
    // A first value read without a host lies at not-a-date-time, which sorts after every time:
    // later passes still go in order before it, a time seen again is replaced, never doubled.
    const ptime undated(not_a_date_time);
    const struct
    {
        const char* name;
        // Applied in this order, which is the order of arrival and not of time. In the second case
        // 2001 goes in before 2003, the second undated value 6 replaces 1, and 2004 lands between
        // 2003 and the undated point: five sets, four points.
        std::vector<std::pair<ptime, double>> sets;
        Points expected;
    } cases[] = {
        {"passes after an undated first point",
         {{undated, 1}, {Year(2001), 2}, {Year(2002), 3}, {Year(2002), 4}, {Year(2001), 5}},
         {{Year(2001), 5}, {Year(2002), 4}, {undated, 1}}},
        {"an earlier time and the undated point again",
         {{undated, 1}, {Year(2003), 2}, {Year(2001), 3}, {undated, 6}, {Year(2004), 7}},
         {{Year(2001), 3}, {Year(2003), 2}, {Year(2004), 7}, {undated, 6}}},
        {"dated points only",
         {{Year(2001), 1}, {Year(2002), 2}, {Year(2002), 3}, {Year(2000), 4}, {Year(2003), 5}},
         {{Year(2000), 4}, {Year(2001), 1}, {Year(2002), 3}, {Year(2003), 5}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        HxTimeLineData<double> line;
        for (const auto& [time, value] : c.sets)
            line.Set(time, value);
        EXPECT_EQ(c.expected, line.GetPoints());
        EXPECT_EQ(c.expected.size(), line.GetSize());
    }
}

} // namespace HxTimelineDataAccumulatorTests
