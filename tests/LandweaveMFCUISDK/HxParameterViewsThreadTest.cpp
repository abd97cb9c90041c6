/*
 * Refreshes a port on a worker thread while the test thread deletes or replaces the views
 * connected to that port, and checks that no notification arrives once a view is gone. The worker
 * emits through the port without pause, atomic counters record what gets through, and each test
 * compares the count read right after the removal with the count some 50 refreshes later. Views
 * connect to their ports before the worker starts. The worker is declared after the objects it
 * drives, so it is joined before they are destroyed.
 */
#include "HxTestViews.h"
#include "LandweaveMFCUISDK/HxUIBridgeControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace HxParameterViewsThreadTests
{
using namespace ViewTest;

namespace
{
/// The simulation worker refreshing a port over and over until stopped.
class RefreshingWorker
{
public:
    // Refreshing begins inside the constructor. The port is captured by reference and has to
    // outlive the worker.
    explicit RefreshingWorker(ValuePort<ViewTest::Matrix>& port)
        : m_Thread(
              [this, &port]
              {
                  double value = 0;
                  while (!m_Stop)
                  {
                      // The value grows by one each round, so no refresh repeats the matrix of the
                      // one before.
                      port.Refresh(ViewTest::Matrix{{value, value}});
                      value += 1;
                      // Counted after Refresh has returned, so the number stands for finished
                      // emissions.
                      ++emitted;
                  }
              })
    {
    }
    ~RefreshingWorker()
    {
        // The flag has to be set before the join, or the loop would not end and join would block.
        m_Stop = true;
        m_Thread.join();
    }
    /// Waits until the worker has refreshed `count` more times.
    void WaitFor(int count)
    {
        // A refresh under way at this moment counts too, so of 50 awaited at least 49 began after
        // this line.
        const int until = emitted + count;
        // Gives up after 5000 sleeps without reporting it; the caller's own expectations have to
        // notice.
        for (int i = 0; i < 5000 && emitted < until; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::atomic<int> emitted{0};

private:
    std::atomic<bool> m_Stop{false};
    // Declared last: members are initialised in this order, so both atomics exist before the
    // thread touches them.
    std::thread m_Thread;
};

bool WaitUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 5000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Asks once more, since the loop can run out directly after a sleep in which the condition
    // became true.
    return done();
}

class CountingBridge : public HxUIBridgeControl<HxMatrixParameterInterface, HxMatrixOutputInterface>
{
public:
    void UpdateWindowState() override {}
    void UpdateFromInterface() override { ++updates; }
    // Atomic because the worker's emissions raise it while the test thread reads it.
    std::atomic<int> updates{0};
};
} // namespace

TEST(HxCompositeMatrixParameterInterface, ACompositeDeletedWhileAWorkerRefreshesAComponentIsReachedNoMore)
{
    SdkTest::Block block{"Block"};
    ValuePort<ViewTest::Matrix> first{block, "First", ViewTest::Matrix{{0, 0}}};
    ValuePort<ViewTest::Matrix> second{block, "Second", ViewTest::Matrix{{0}}};
    std::atomic<int> deletions{0};
    std::atomic<int> calls{0};
    // The composite takes ownership of both views and has to accept the null between them.
    auto composite =
        std::make_unique<HxCompositeMatrixParameterInterface>(std::vector<HxMatrixParameterInterface*>{
            new MatrixView(first, &deletions), nullptr, new MatrixView(second, &deletions)});
    RefreshingWorker worker(first);
    // The callback is set while the worker already delivers changes.
    composite->SetChangedCallback([&calls] { ++calls; });
    EXPECT_TRUE(WaitUntil([&] { return calls > 20; }));
    EXPECT_EQ(3u, composite->NCols());
    composite.reset();
    EXPECT_EQ(2, deletions.load());
    // Read directly after the deletion, so a callback still running on the worker would raise the
    // count later and fail the comparison.
    const int afterDelete = calls;
    worker.WaitFor(50);
    EXPECT_EQ(afterDelete, calls.load()) << "nothing reaches a deleted composite";
}

TEST(HxUIBridgeControl, AViewReplacedWhileAWorkerRefreshesItsPortIsReachedNoMore)
{
    SdkTest::Block block{"Block"};
    ValuePort<ViewTest::Matrix> port{block, "Matrix", ViewTest::Matrix{{0, 0}}};
    std::atomic<int> deletions{0};
    CountingBridge bridge;
    // Views connect to their ports before the worker runs: a signal takes no connections while it
    // may be emitted.
    auto* first = new MatrixView(port, &deletions);
    auto* second = new MatrixView(port, &deletions);
    RefreshingWorker worker(port);
    // The bridge owns the view it is given: the replacement below deletes `first`, and passing
    // null deletes `second`.
    bridge.SetParameterInterface(first);
    EXPECT_TRUE(WaitUntil([&] { return bridge.updates > 20; }));
    // Replaced and deleted on this thread while the worker emits the port's signal.
    bridge.SetParameterInterface(second);
    EXPECT_EQ(1, deletions.load());
    const int afterReplace = bridge.updates;
    EXPECT_TRUE(WaitUntil([&] { return bridge.updates > afterReplace + 20; })) << "the new view delivers";
    bridge.SetParameterInterface(nullptr);
    const int afterRemove = bridge.updates;
    worker.WaitFor(50);
    EXPECT_EQ(afterRemove, bridge.updates.load());
    EXPECT_EQ(2, deletions.load());
}

} // namespace HxParameterViewsThreadTests
