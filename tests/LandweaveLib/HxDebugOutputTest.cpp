#include "LandweaveLib/HxDebugOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace HxDebugOutputTests
{

using LandweaveLib::HxDebugOutputSink;
using LandweaveLib::OutputDebugText;
using LandweaveLib::SetDebugOutputSink;

namespace
{

// Runs `work` on a thread of its own and answers whether it ended in time. A thread that hangs is
// left behind, so that a deadlock fails the test instead of hanging it.
bool EndsInTime(std::function<void()> work)
{
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> end = ended->get_future();
    std::thread([work = std::move(work), ended] {
        work();
        ended->set_value();
    }).detach();
    return end.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

struct Lines
{
    std::mutex mutex;
    std::vector<std::string> lines;

    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    std::vector<std::string> Get()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
};

} // namespace

// A sink that writes debugger output itself, one that waits for another thread's line and one that
// installs another sink while it runs: none of them may wait for the seam's own lock.
TEST(HxDebugOutput, ASinkMayWriteDebugOutputAndReplaceItself)
{
    const auto lines = std::make_shared<Lines>();
    const struct
    {
        const char* name;
        std::function<void(const std::string&)> onOuter;
        std::vector<std::string> expected;
    } cases[] = {
        {"writes a line itself", [](const std::string&) { OutputDebugText("inner"); }, {"outer", "inner"}},
        {"waits for another thread's line",
         [](const std::string&) { std::thread([] { OutputDebugText("from a thread"); }).join(); },
         {"outer", "from a thread"}},
        {"installs another sink",
         [lines](const std::string&) {
             SetDebugOutputSink([lines](const std::string& line) { lines->Add("second sink: " + line); });
             OutputDebugText("after");
         },
         {"outer", "second sink: after"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        lines->lines.clear();
        const auto onOuter = c.onOuter;
        const HxDebugOutputSink previous = SetDebugOutputSink([lines, onOuter](const std::string& line) {
            lines->Add(line);
            if (line == "outer")
                onOuter(line);
        });
        // A deadlocked seam keeps its lock for ever: the sink is then left installed.
        ASSERT_TRUE(EndsInTime([] { OutputDebugText("outer"); })) << "the sink waited for the seam's lock";
        EXPECT_EQ(c.expected, lines->Get());
        SetDebugOutputSink(previous);
    }
}

} // namespace HxDebugOutputTests
