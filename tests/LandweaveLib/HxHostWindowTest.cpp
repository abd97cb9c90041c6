/*
 * Checks that messages sent or posted to a window are handled on the window's thread, whichever
 * thread they come from. The test's own thread plays that part: the window puts its calls into a
 * queue, and they run only when the test runs the queue. Send on the window thread bypasses the
 * queue, Send from another thread blocks until its call has run or been dropped, and Post returns
 * without waiting. The window keeps a reference to the queue, so the queue is declared first and
 * outlives it, while a window may go before its calls have run.
 */
#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxWindowCallQueue.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace HxHostWindowTests
{

using namespace LandweaveLib;

namespace
{

// Upper limit for waits that should end early. Its length costs time only when a test fails.
constexpr auto kPatience = std::chrono::seconds(30);

// A host window whose window thread is the test's thread, pumping a call queue.
class QueueWindow : public HxWindowThreadHostWindow
{
public:
    explicit QueueWindow(HxWindowCallQueue& calls) : m_Calls(calls) {}

    // Both lists grow by one entry per handled message. They need no lock, since the handler and
    // the checks run on the test's thread.
    std::vector<unsigned int> handled;
    std::vector<std::thread::id> threads;

protected:
    // The id selects the behaviour: 13 throws, but only after it is recorded, and 44 writes its
    // answer into the payload, which the sender reads back from its own message. The result is id
    // plus wParam, so 7 with 1 gives 8 and cannot be confused with the 0 of a dropped call.
    std::intptr_t HandleMessage(HxWindowMessage& message) override
    {
        handled.push_back(message.m_Id);
        threads.push_back(std::this_thread::get_id());
        if (message.m_Id == 13)
            throw std::runtime_error("no project");
        if (message.m_Id == 44)
            message.m_Payload = std::string("/projects/legends");
        return static_cast<std::intptr_t>(message.m_Id) + message.m_WParam;
    }

    void QueueOnWindowThread(std::function<void()> call) override { m_Calls.Add(std::move(call)); }

private:
    HxWindowCallQueue& m_Calls;
};

HxWindowMessage Message(unsigned int id, std::intptr_t wParam = 0, std::any payload = {})
{
    HxWindowMessage message;
    message.m_Id = id;
    message.m_WParam = wParam;
    // Moved, so that no second owner of a shared payload remains here. The tests that watch a
    // payload's lifetime depend on it.
    message.m_Payload = std::move(payload);
    return message;
}

} // namespace

TEST(HxWindowThreadHostWindow, SendOnTheWindowThreadRunsAtOnce)
{
    HxWindowCallQueue calls;
    QueueWindow window(calls);
    EXPECT_TRUE(window.IsWindowThread());
    EXPECT_TRUE(window.IsEnabled());
    HxWindowMessage message = Message(44, 2);
    EXPECT_EQ(46, window.Send(message));
    EXPECT_EQ("/projects/legends", std::any_cast<std::string>(message.m_Payload));
    // Nothing was queued. A queued call would leave this thread waiting for a run that only it can
    // start.
    EXPECT_EQ(0u, calls.PendingCount());
    HxWindowMessage failing = Message(13);
    EXPECT_THROW(window.Send(failing), std::runtime_error);
}

TEST(HxWindowThreadHostWindow, SendFromAWorkerWaitsForTheWindowThread)
{
    HxWindowCallQueue calls;
    QueueWindow window(calls);
    std::future<std::pair<std::intptr_t, std::string>> answer = std::async(std::launch::async, [&window] {
        HxWindowMessage message = Message(44, 1);
        const std::intptr_t result = window.Send(message);
        return std::make_pair(result, std::any_cast<std::string>(message.m_Payload));
    });
    // Nothing is answered until the window thread handles the message.
    EXPECT_EQ(std::future_status::timeout, answer.wait_for(std::chrono::milliseconds(50)));
    EXPECT_TRUE(window.handled.empty());

    EXPECT_EQ(1u, calls.WaitAndRun(kPatience));
    ASSERT_EQ(std::future_status::ready, answer.wait_for(kPatience));
    // The result is 44 + 1, and the folder is what the handler wrote into the worker's message.
    const auto [result, folder] = answer.get();
    EXPECT_EQ(45, result);
    EXPECT_EQ("/projects/legends", folder);
    ASSERT_EQ(1u, window.threads.size());
    EXPECT_EQ(std::this_thread::get_id(), window.threads[0]);
}

TEST(HxWindowThreadHostWindow, AHandlerFailureReachesTheWaitingSender)
{
    HxWindowCallQueue calls;
    QueueWindow window(calls);
    std::future<std::intptr_t> answer = std::async(std::launch::async, [&window] {
        HxWindowMessage message = Message(13);
        return window.Send(message);
    });
    // The exception does not leave WaitAndRun, which counts the call as run. It is thrown again in
    // the worker's Send, and the future carries it to get.
    EXPECT_EQ(1u, calls.WaitAndRun(kPatience));
    EXPECT_THROW(answer.get(), std::runtime_error);
}

TEST(HxWindowThreadHostWindow, ASenderWhoseCallIsDroppedGetsZero)
{
    HxWindowCallQueue calls;
    auto window = std::make_unique<QueueWindow>(calls);
    std::future<std::intptr_t> dropped = std::async(std::launch::async, [&window] {
        HxWindowMessage message = Message(7, 1);
        return window->Send(message);
    });
    // Waits until the worker's call is in the queue. Dropping earlier would find nothing and leave
    // the worker blocked in Send.
    while (calls.PendingCount() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(1u, calls.DropPending());
    ASSERT_EQ(std::future_status::ready, dropped.wait_for(kPatience));
    EXPECT_EQ(0, dropped.get());

    // A window destroyed before its turn comes answers 0 as well.
    std::future<std::intptr_t> gone = std::async(std::launch::async, [raw = window.get()] {
        HxWindowMessage message = Message(7, 1);
        return raw->Send(message);
    });
    while (calls.PendingCount() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Only the window goes; its call stays in the queue. RunPending still counts that call, but
    // the handler is not reached, so the sender gets 0 instead of 8.
    window.reset();
    EXPECT_EQ(1u, calls.RunPending());
    ASSERT_EQ(std::future_status::ready, gone.wait_for(kPatience));
    EXPECT_EQ(0, gone.get());
}

TEST(HxWindowThreadHostWindow, PostedMessagesArriveInOrderOrAreFreedWithTheWindow)
{
    HxWindowCallQueue calls;
    auto payload = std::make_shared<int>(5);
    std::weak_ptr<int> watch = payload;
    {
        QueueWindow window(calls);
        window.Post(Message(1));
        window.Post(Message(2));
        EXPECT_TRUE(window.handled.empty());
        EXPECT_EQ(2u, calls.RunPending());
        EXPECT_EQ((std::vector<unsigned int>{1, 2}), window.handled);

        // The queued message becomes the sole owner of the payload, so the weak pointer expires
        // exactly when that message is freed.
        window.Post(Message(3, 0, std::move(payload)));
    }
    // The window is gone: its message is dropped and the payload freed with it.
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(1u, calls.RunPending());
    EXPECT_TRUE(watch.expired());

    auto unreceived = std::make_shared<int>(6);
    watch = unreceived;
    {
        // Here the queue ends with the call never run. The window, declared later, is destroyed
        // first, and the queue then frees the message it still holds.
        HxWindowCallQueue closing;
        QueueWindow window(closing);
        window.Post(Message(4, 0, std::move(unreceived)));
    }
    EXPECT_TRUE(watch.expired());
}

TEST(HxWindowThreadHostWindow, AFailingPostedMessageIsReported)
{
    LandweaveTest::DebugOutputCapture debug;
    HxWindowCallQueue calls;
    QueueWindow window(calls);
    window.Post(Message(13));
    window.Post(Message(14));
    // A posted message has no sender to receive the exception, so it becomes a debug line and the
    // next message is handled as usual.
    EXPECT_EQ(2u, calls.RunPending());
    EXPECT_EQ((std::vector<unsigned int>{13, 14}), window.handled);
    ASSERT_EQ(1u, debug.Lines().size());
    EXPECT_NE(std::string::npos, debug.Lines()[0].find("no project"));
}

TEST(HxWindowCallQueue, RunsInOrderAndLeavesNewCallsForTheNextRun)
{
    HxWindowCallQueue calls;
    std::vector<int> ran;
    calls.Add([&] {
        ran.push_back(1);
        calls.Add([&] { ran.push_back(3); });
    });
    calls.Add([&] { ran.push_back(2); });
    // A run takes only the calls queued when it starts. The call added by the first one waits, so
    // a call that queues another cannot keep a run going forever.
    EXPECT_EQ(2u, calls.RunPending());
    EXPECT_EQ((std::vector<int>{1, 2}), ran);
    // The third call is already queued, so a wait of zero is enough. The next wait finds nothing
    // and returns 0 when its time is up.
    EXPECT_EQ(1u, calls.WaitAndRun(std::chrono::milliseconds(0)));
    EXPECT_EQ(0u, calls.WaitAndRun(std::chrono::milliseconds(10)));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), ran);
}

TEST(HxWindowCallQueue, AFailingCallKeepsTheOthersQueued)
{
    HxWindowCallQueue calls;
    std::vector<int> ran;
    calls.Add([&] { ran.push_back(1); });
    calls.Add([] { throw std::runtime_error("handler failed"); });
    calls.Add([&] { ran.push_back(3); });
    // An exception from a plain call, unlike one from a posted message, leaves RunPending. The
    // failed call is gone by then, and of three calls only the last is still pending.
    EXPECT_THROW(calls.RunPending(), std::runtime_error);
    EXPECT_EQ(1u, calls.PendingCount());
    EXPECT_EQ(1u, calls.RunPending());
    EXPECT_EQ((std::vector<int>{1, 3}), ran);
}

TEST(HxWindowCallQueue, WaitAndRunWakesForACallFromAnotherThread)
{
    HxWindowCallQueue calls;
    // A plain bool is enough: the other thread only queues the call, and the write happens on this
    // thread inside WaitAndRun.
    bool ran = false;
    std::thread adder([&calls, &ran] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        calls.Add([&ran] { ran = true; });
    });
    std::size_t count = 0;
    // A wait that ends with 0 is simply tried again, up to 100 times 300 ms, or 30 seconds in all.
    for (int i = 0; i < 100 && count == 0; ++i)
        count = calls.WaitAndRun(std::chrono::milliseconds(300));
    adder.join();
    EXPECT_EQ(1u, count);
    EXPECT_TRUE(ran);
}

} // namespace HxHostWindowTests
