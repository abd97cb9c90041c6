#include "LandweaveMFCUISDK/LayerViewer/HxCreateLayerWindow.h"

#include "LandweaveLib/HxSingleProcessorQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace HxCreateLayerWindowThreadTests
{
// The drawing queue runs only between Init and Cleanup; Cleanup lets the running drawing end and
// drops the waiting ones.
TEST(HxCreateLayerWindowThreads, InitAndCleanupStartAndStopTheDrawingQueue)
{
    auto& queue = HxCreateLayerWindow::GetDrawingQueue();
    EXPECT_FALSE(queue.IsRunning());
    HxCreateLayerWindow::Init();
    EXPECT_TRUE(queue.IsRunning());

    std::atomic<bool> started{false}, finished{false};
    std::atomic<int> later{0};
    queue.AddTask(
        [&]
        {
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            finished = true;
        });
    for (int i = 0; i < 5; ++i)
        queue.AddTask([&] { ++later; });
    while (!started)
        std::this_thread::yield();
    HxCreateLayerWindow::Cleanup();
    EXPECT_FALSE(queue.IsRunning());
    EXPECT_TRUE(finished);
    EXPECT_EQ(0, later);

    // Started again, it runs what is queued from then on.
    HxCreateLayerWindow::Init();
    std::atomic<bool> ran{false};
    queue.AddTask([&] { ran = true; });
    for (int i = 0; i < 1000 && !ran; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(ran);
    HxCreateLayerWindow::Cleanup();
}

} // namespace HxCreateLayerWindowThreadTests
