/*
 * A small task emits two messages per run, and the tests check who hears them. Connect attaches
 * recording slots that append to a shared Log, so the order of its entries shows the order of
 * delivery. Copies of the task are run as well, to see which slots they reach.
 */
#include "LandweaveLib/HxLandweaveToolboxTask.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace HxLandweaveToolboxTaskTests
{

namespace
{
/// A task that reports its setting and a closing message.
class CountingTask : public HxLandweaveToolboxTask
{
public:
    bool operator()() override
    {
        // Counted per object, so runs made through a copy leave the original's count at 0.
        ++runs;
        m_MessageSignal.emit(0, "value " + std::to_string(value));
        m_MessageSignal.emit(3, "done");
        return value > 0;
    }
    std::string GetDescription() const override { return "Counting"; }

    int value = 1;
    int runs = 0;
};

using Log = std::vector<std::pair<std::string, std::string>>;

void Connect(HxLandweaveToolboxTask& task, Log& log, const std::string& slot)
{
    // The slot name is captured by value but the log by reference, so the log must outlive every
    // later run of the task or of a copy of it.
    task.m_MessageSignal.connect([&log, slot](int level, const std::string& text)
                                 { log.emplace_back(slot, std::to_string(level) + ":" + text); });
}
} // namespace

TEST(HxLandweaveToolboxTask, RunsTheSameWithoutSlots)
{
    CountingTask task;
    EXPECT_TRUE(task());
    // Zero makes the run answer false, yet it still emits and counts, hence two runs below.
    task.value = 0;
    EXPECT_FALSE(task());
    EXPECT_EQ(2, task.runs);
}

TEST(HxLandweaveToolboxTask, EverySlotGetsEveryMessageInConnectionOrder)
{
    CountingTask task;
    Log log;
    Connect(task, log, "first");
    Connect(task, log, "second");
    task.value = 7;
    EXPECT_TRUE(task());
    const Log expected{
        {"first", "0:value 7"}, {"second", "0:value 7"}, {"first", "3:done"}, {"second", "3:done"}};
    EXPECT_EQ(expected, log);
}

TEST(HxLandweaveToolboxTask, CopiesEmitToTheSlotsOfTheOriginal)
{
    CountingTask original;
    Log log;
    Connect(original, log, "slot");
    original.value = 4;

    CountingTask copy(original);
    CountingTask assigned;
    assigned = original;
    EXPECT_EQ(4, copy.value);
    EXPECT_TRUE(copy());
    EXPECT_TRUE(assigned());
    const Log expected{{"slot", "0:value 4"}, {"slot", "3:done"}, {"slot", "0:value 4"}, {"slot", "3:done"}};
    EXPECT_EQ(expected, log);
    EXPECT_EQ(0, original.runs);
}

} // namespace HxLandweaveToolboxTaskTests
