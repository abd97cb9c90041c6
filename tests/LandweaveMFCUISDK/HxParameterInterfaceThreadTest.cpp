#include "HxTestEnumParameter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace HxParameterInterfaceThreadTests
{
namespace
{
struct PortFixture
{
    SdkTest::Block block{"Block"};
    SdkTest::IntVar variable{"Choice", Parameter, 1};
    SdkTest::IntInterfacePort port{block, variable};
};
} // namespace

TEST(HxParameterInterface, APortChangeReachesTheCallbackUnlessSuppressed)
{
    PortFixture fixture;
    HxTestEnumParameter view(fixture.port, {"A", "B"});
    // No callback yet: nothing happens.
    fixture.port.SetValue(0);

    int calls = 0;
    view.m_ChangedCallback = [&calls]
    {
        ++calls;
    };
    fixture.port.SetValue(1);
    EXPECT_EQ(1, calls);
    view.SetSuppressChangedCallback(true);
    fixture.port.SetValue(0);
    EXPECT_EQ(1, calls);
    view.m_SuppressChangedCallback = false;
    fixture.port.m_CachedValueChanged.emit();
    EXPECT_EQ(2, calls);

    // A copy takes the callback, not the connection.
    HxTestEnumParameter copy(view);
    int copyCalls = 0;
    copy.SetChangedCallback([&copyCalls] { ++copyCalls; });
    fixture.port.SetValue(1);
    EXPECT_EQ(3, calls);
    EXPECT_EQ(0, copyCalls);
    // An assignment cuts the connections the assigned-to view had.
    static_cast<HxParameterInterface&>(view) = copy;
    fixture.port.SetValue(0);
    EXPECT_EQ(3, calls);
    EXPECT_EQ(0, copyCalls);
}

TEST(HxParameterInterface, AViewDeletedWhileAWorkerFiresItsPortIsReachedNoMore)
{
    PortFixture fixture;
    std::atomic<int> calls{0};
    auto view = std::make_unique<HxTestEnumParameter>(fixture.port, std::vector<std::string>{"A"});
    view->SetChangedCallback([&calls] { ++calls; });
    std::atomic<bool> stop{false};
    std::atomic<int> emitted{0};
    // The simulation worker refreshing the port over and over.
    std::thread worker(
        [&]
        {
            while (!stop)
            {
                fixture.port.m_CachedValueChanged.emit();
                ++emitted;
            }
        });
    for (int i = 0; i < 2000 && calls < 50; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    view.reset();
    const int afterDelete = calls;
    const int emittedBefore = emitted;
    for (int i = 0; i < 2000 && emitted < emittedBefore + 100; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    worker.join();
    EXPECT_GE(afterDelete, 50);
    EXPECT_EQ(afterDelete, calls.load());
    EXPECT_GE(emitted.load(), emittedBefore + 100);
}

TEST(HxParameterInterface, ViewsComeAndGoWhileAWorkerRefreshesTheirPort)
{
    // A dialog opened and closed over and over during a run, its user changing the value meanwhile,
    // while the model controller takes changes over and refreshes the port on the worker.
    PortFixture fixture;
    std::atomic<bool> stop{false};
    std::atomic<int> refreshes{0};
    std::thread worker(
        [&]
        {
            while (!stop)
            {
                {
                    std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
                    fixture.port.ApplyCachedValue();
                }
                fixture.port.RefreshCachedValue();
                ++refreshes;
            }
        });
    int viewsReached = 0;
    constexpr int views = 200;
    for (int i = 0; i < views; ++i)
    {
        std::atomic<int> calls{0};
        auto view = std::make_unique<HxTestEnumParameter>(fixture.port, std::vector<std::string>{"A", "B"});
        view->SetChangedCallback([&calls] { ++calls; });
        view->SetIndex(i % 2);
        const int refreshesBefore = refreshes;
        for (int wait = 0; wait < 2000 && refreshes < refreshesBefore + 2; ++wait)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        view.reset();
        if (calls > 0)
            ++viewsReached;
    }
    stop = true;
    worker.join();
    // Each view's own change reaches it on this thread at least.
    EXPECT_EQ(views, viewsReached);
    EXPECT_GT(refreshes.load(), views);
}

} // namespace HxParameterInterfaceThreadTests
