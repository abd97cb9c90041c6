/*
 * Tests a task queue with one worker thread by watching what its tasks leave behind. Tasks and the
 * init and exit functions write into a mutex-guarded journal, which the test thread compares with
 * the expected order. Two helpers replace guesses about timing: one queues a marker task and waits
 * for it, the other holds the worker inside a task until released. A drain covers the tasks queued
 * before it but not the exit function, so tests that expect an exit entry first stop or destroy
 * the queue, or wait for a signal from the exit function itself.
 */
#include "LandweaveLib/HxSingleProcessorQueue.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace HxSingleProcessorQueueTests
{

using LandweaveLib::Thread::HxSingleProcessorQueue;

namespace
{

// Upper bound for waits that should succeed. They return as soon as the signal comes, so a large
// value costs time only when a test fails.
constexpr auto kPatience = std::chrono::seconds(30);

int OwnNiceValue()
{
    // On Linux the nice value belongs to the thread, and gettid names the calling one. Called
    // inside a task, this therefore reads the worker's value and not that of the test thread.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// What the tasks of a test did, in the order they did it.
class Journal
{
public:
    // The returned function keeps a pointer to this journal, so the journal has to outlive the
    // queue's worker. Tests declare it before the queue for that reason.
    boost::function<void()> Entry(const std::string& text)
    {
        return [this, text] { Write(text); };
    }
    void Write(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Entries.push_back(text);
    }
    std::vector<std::string> Entries() const
    {
        // Returns a copy made under the lock, so a test can look at the entries while the worker
        // is still adding some.
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries;
    }

private:
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Entries;
};

// Queues a task that tells when the worker has come to it, and waits for that.
bool Drain(HxSingleProcessorQueue& queue)
{
    // The promise cannot be copied, but a shared pointer to it can be captured in a copyable
    // function. It also keeps the promise alive for a task that runs after the wait below has
    // timed out.
    auto reached = std::make_shared<std::promise<void>>();
    std::future<void> future = reached->get_future();
    queue.AddTask([reached] { reached->set_value(); }, nullptr);
    return future.wait_for(kPatience) == std::future_status::ready;
}

// A task that holds the worker until released; `Entered` tells when the worker runs it.
class BlockingTask
{
public:
    boost::function<void()> Task()
    {
        // Good for one run only: a second run would throw at set_value, because the promise is
        // already fulfilled.
        return [this] {
            m_Entered.set_value();
            m_Released.wait();
        };
    }
    bool Entered() { return m_EnteredFuture.wait_for(kPatience) == std::future_status::ready; }
    void Release() { m_Release.set_value(); }

private:
    std::promise<void> m_Entered;
    // Initialised from the promise above it, so the declaration order of these members matters.
    std::future<void> m_EnteredFuture{m_Entered.get_future()};
    std::promise<void> m_Release;
    std::shared_future<void> m_Released{m_Release.get_future().share()};
};

} // namespace

static_assert(!std::is_copy_constructible_v<HxSingleProcessorQueue>);

TEST(HxSingleProcessorQueue, TasksAddedBeforeStartRunAfterItInOrder)
{
    Journal journal;
    HxSingleProcessorQueue queue;
    EXPECT_FALSE(queue.IsRunning());
    for (int i = 0; i < 100; ++i)
        queue.AddTask(journal.Entry(std::to_string(i)), nullptr);
    // Gives a worker that started too early time to show itself in the journal.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(journal.Entries().empty());

    queue.Start(journal.Entry("init"), journal.Entry("exit"));
    EXPECT_TRUE(queue.IsRunning());
    ASSERT_TRUE(Drain(queue));
    // Stop returns after the worker has ended, so "exit" is in the journal when it is read below.
    queue.Stop(true);
    EXPECT_FALSE(queue.IsRunning());

    const auto entries = journal.Entries();
    ASSERT_EQ(102u, entries.size());
    EXPECT_EQ("init", entries.front());
    // Entry 0 is "init", which shifts task i to index i + 1; with 100 tasks and "exit" that makes
    // 102 entries.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(std::to_string(i), entries[i + 1]);
    EXPECT_EQ("exit", entries.back());
}

TEST(HxSingleProcessorQueue, ClearRemovesOnlyTheWaitingTasksOfItsOwner)
{
    Journal journal;
    int first = 0, second = 0, third = 0;
    HxSingleProcessorQueue queue;
    queue.AddTask(journal.Entry("a"), &first);
    queue.AddTask(journal.Entry("b"), &second);
    queue.AddTask(journal.Entry("c"), &first);
    queue.AddTask(journal.Entry("d"), nullptr);
    queue.AddTask(journal.Entry("e"), &second);
    EXPECT_EQ(0u, queue.Clear(&third));
    // Takes "a" and "c". "d" has no owner, so clearing by owner leaves it alone.
    EXPECT_EQ(2u, queue.Clear(&first));
    EXPECT_EQ(0u, queue.Clear(&first));

    queue.Start();
    ASSERT_TRUE(Drain(queue));
    EXPECT_EQ((std::vector<std::string>{"b", "d", "e"}), journal.Entries());
}

TEST(HxSingleProcessorQueue, ClearWithoutOwnerEmptiesTheQueue)
{
    Journal journal;
    int owner = 0;
    HxSingleProcessorQueue queue;
    queue.AddTask(journal.Entry("a"), &owner);
    queue.AddTask(journal.Entry("b"), nullptr);
    queue.AddTask(journal.Entry("c"), &owner);
    // A null argument matches every waiting task, owned or not, hence 3. This differs from a null
    // owner in AddTask, which merely leaves a task without one.
    EXPECT_EQ(3u, queue.Clear(nullptr));
    EXPECT_EQ(0u, queue.Clear(nullptr));
    queue.Start();
    ASSERT_TRUE(Drain(queue));
    EXPECT_TRUE(journal.Entries().empty());
}

TEST(HxSingleProcessorQueue, ClearNeitherRemovesNorWaitsForTheRunningTask)
{
    Journal journal;
    int owner = 0;
    BlockingTask blocking;
    HxSingleProcessorQueue queue(HxSingleProcessorQueue::EStartThread);
    queue.AddTask(blocking.Task(), &owner);
    queue.AddTask(journal.Entry("later"), &owner);
    // The first task must have left the waiting list before the clear; otherwise the count could
    // be 2 instead of 1.
    ASSERT_TRUE(blocking.Entered());
    EXPECT_EQ(1u, queue.Clear(&owner));
    blocking.Release();
    ASSERT_TRUE(Drain(queue));
    EXPECT_TRUE(journal.Entries().empty());
}

TEST(HxSingleProcessorQueue, AThrowingTaskDoesNotStopTheWorker)
{
    LandweaveTest::DebugOutputCapture debug;
    Journal journal;
    HxSingleProcessorQueue queue(HxSingleProcessorQueue::EStartThread, {}, journal.Entry("exit"));
    queue.AddTask([] { throw std::runtime_error("cannot open map"); }, nullptr);
    // Not derived from std::exception, so the worker needs a catch-all to survive it.
    queue.AddTask([] { throw 17; }, nullptr);
    queue.AddTask(journal.Entry("next"), nullptr);
    ASSERT_TRUE(Drain(queue));
    queue.Stop(true);
    EXPECT_EQ((std::vector<std::string>{"next", "exit"}), journal.Entries());
    const auto lines = debug.Lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("cannot open map"));
}

TEST(HxSingleProcessorQueue, StopWithoutClearingKeepsTheWaitingTasksForTheNextStart)
{
    Journal journal;
    BlockingTask blocking;
    HxSingleProcessorQueue queue;
    queue.Start(journal.Entry("init"), journal.Entry("exit"));
    queue.AddTask(blocking.Task(), nullptr);
    queue.AddTask(journal.Entry("one"), nullptr);
    queue.AddTask(journal.Entry("two"), nullptr);
    ASSERT_TRUE(blocking.Entered());

    // Stop waits for the running task, which is released only further down. Called on this thread
    // it would never return.
    std::thread stopper([&queue] { queue.Stop(false); });
    // Give the stop request time to be set before the running task ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    blocking.Release();
    stopper.join();
    EXPECT_FALSE(queue.IsRunning());
    // The exit function runs although "one" and "two" are still waiting.
    EXPECT_EQ((std::vector<std::string>{"init", "exit"}), journal.Entries());

    queue.Start(journal.Entry("init"), journal.Entry("exit"));
    ASSERT_TRUE(Drain(queue));
    queue.Stop(true);
    EXPECT_EQ((std::vector<std::string>{"init", "exit", "init", "one", "two", "exit"}), journal.Entries());
}

TEST(HxSingleProcessorQueue, StopWithoutWorkerReturnsAtOnceAndDropsNothing)
{
    Journal journal;
    HxSingleProcessorQueue queue;
    queue.AddTask(journal.Entry("kept"), nullptr);
    // Even with true, which otherwise drops waiting tasks, the task stays when there is no worker
    // to stop.
    queue.Stop(true);
    queue.Stop(false);
    EXPECT_FALSE(queue.IsRunning());
    queue.Start();
    ASSERT_TRUE(Drain(queue));
    EXPECT_EQ((std::vector<std::string>{"kept"}), journal.Entries());
}

TEST(HxSingleProcessorQueue, AThrowingInitEndsTheWorkerWithoutTasksOrExit)
{
    LandweaveTest::DebugOutputCapture debug;
    Journal journal;
    HxSingleProcessorQueue queue;
    queue.AddTask(journal.Entry("task"), nullptr);
    queue.Start([] { throw std::runtime_error("no display"); }, journal.Entry("exit"));
    // Holds whether or not init has thrown by now: a worker that ended by itself counts as running
    // until Stop is called.
    EXPECT_TRUE(queue.IsRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // False keeps the waiting task for the second start below.
    queue.Stop(false);
    EXPECT_FALSE(queue.IsRunning());
    EXPECT_TRUE(journal.Entries().empty());
    ASSERT_EQ(1u, debug.Lines().size());
    EXPECT_NE(std::string::npos, debug.Lines()[0].find("no display"));

    // The task is still there for a worker that starts properly; a throwing exit is dropped.
    queue.Start({}, [] { throw std::runtime_error("exit failed"); });
    ASSERT_TRUE(Drain(queue));
    queue.Stop(true);
    EXPECT_EQ((std::vector<std::string>{"task"}), journal.Entries());
}

TEST(HxSingleProcessorQueue, StartingTwiceIsRefused)
{
    HxSingleProcessorQueue queue(HxSingleProcessorQueue::EStartThread);
    EXPECT_THROW(queue.Start(), std::logic_error);
    EXPECT_TRUE(queue.IsRunning());
    ASSERT_TRUE(Drain(queue));
}

TEST(HxSingleProcessorQueue, TasksMayUseTheirQueueButNotStopOrStartIt)
{
    LandweaveTest::DebugOutputCapture debug;
    Journal journal;
    // Started only once both tasks wait, so that the first one always finds the second to clear.
    HxSingleProcessorQueue queue;
    queue.AddTask(
        [&] {
            queue.AddTask(journal.Entry("added by a task"), nullptr);
            // The journal's address serves only as an owner tag. It matches the one waiting task
            // "removed", while the task added just above has no owner and stays.
            journal.Write("cleared " + std::to_string(queue.Clear(&journal)));
            journal.Write(queue.IsRunning() ? "running" : "not running");
            try
            {
                // The worker would have to wait for its own end here, so the queue throws instead.
                queue.Stop(true);
            }
            catch (const std::logic_error&)
            {
                journal.Write("stop refused");
            }
            try
            {
                queue.Start();
            }
            catch (const std::logic_error&)
            {
                journal.Write("start refused");
            }
        },
        nullptr);
    queue.AddTask(journal.Entry("removed"), &journal);
    queue.Start();
    // The task's own task comes after the first drain's.
    ASSERT_TRUE(Drain(queue));
    // When the first drain returns, the first task has finished and its own task is already
    // queued, so this second marker is sure to come behind it.
    ASSERT_TRUE(Drain(queue));
    EXPECT_EQ((std::vector<std::string>{"cleared 1", "running", "stop refused", "start refused", "added by a task"}),
              journal.Entries());
    EXPECT_TRUE(queue.IsRunning());
    EXPECT_FALSE(debug.Lines().empty());
}

TEST(HxSingleProcessorQueue, DestroyedByItsOwnTaskTheWorkerEndsAfterThatTask)
{
    LandweaveTest::DebugOutputCapture debug;
    Journal journal;
    // Held by the exit function too: the worker may still be inside set_value when the test ends.
    auto exited = std::make_shared<std::promise<void>>();
    std::future<void> exitedFuture = exited->get_future();
    // Runs after the queue object has been deleted, so it may use only what it captured itself.
    auto* queue = new HxSingleProcessorQueue(HxSingleProcessorQueue::EStartThread, {}, [&journal, exited] {
        journal.Write("exit");
        exited->set_value();
    });
    // The queue is gone once the first task has run: it waits until the second one has been added.
    std::promise<void> bothAdded;
    std::shared_future<void> added = bothAdded.get_future().share();
    queue->AddTask(
        [&, added] {
            added.wait();
            delete queue;
            journal.Write("deleted");
        },
        nullptr);
    queue->AddTask(journal.Entry("never"), nullptr);
    bothAdded.set_value();
    ASSERT_EQ(std::future_status::ready, exitedFuture.wait_for(kPatience));
    // "never" is missing because deleting the queue drops the tasks still waiting.
    EXPECT_EQ((std::vector<std::string>{"deleted", "exit"}), journal.Entries());
    EXPECT_EQ(1u, debug.Lines().size());
}

TEST(HxSingleProcessorQueue, DestructorLetsTheRunningTaskFinishDropsTheRestAndJoins)
{
    Journal journal;
    BlockingTask blocking;
    std::thread releaser;
    {
        HxSingleProcessorQueue queue(HxSingleProcessorQueue::EStartThread, {}, journal.Entry("exit"));
        queue.AddTask(
            [&] {
                // Runs the blocking part inline, so that this task can go on and write an entry
                // after the release.
                blocking.Task()();
                // Keeps the task busy past the release; a destructor that did not join would let
                // the journal be read before "finished" is there.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                journal.Write("finished");
            },
            nullptr);
        queue.AddTask(journal.Entry("dropped"), nullptr);
        ASSERT_TRUE(blocking.Entered());
        // Releases from another thread after a delay, so that the destructor at the end of the
        // block normally begins while the task is still held.
        releaser = std::thread([&blocking] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            blocking.Release();
        });
    }
    releaser.join();
    EXPECT_EQ((std::vector<std::string>{"finished", "exit"}), journal.Entries());
}

TEST(HxSingleProcessorQueue, PriorityIsBestEffortAndOnlyForARunningWorker)
{
    const int own = OwnNiceValue();
    const auto workerNice = [](HxSingleProcessorQueue& queue) {
        auto nice = std::make_shared<std::promise<int>>();
        std::future<int> future = nice->get_future();
        queue.AddTask([nice] { nice->set_value(OwnNiceValue()); }, nullptr);
        // -100 lies outside the nice range of -20 to 19, so a timeout cannot pass for a real
        // value.
        return future.wait_for(kPatience) == std::future_status::ready ? future.get() : -100;
    };

    HxSingleProcessorQueue queue;
    queue.SetPriority(HxSingleProcessorQueue::EBelowNormal);
    queue.Start();
    // The request made before Start had no worker to apply to and is not remembered.
    EXPECT_EQ(own, workerNice(queue));

    // Straight after Start the worker may not have begun: the request waits for it.
    queue.Stop(true);
    queue.Start();
    queue.SetPriority(HxSingleProcessorQueue::EBelowNormal);
    // Five steps below the process's own value, as far as the nice range reaches.
    const int below = std::min(own + 5, 19);
    // From 0 the worker goes to 5; from 17 it stops at 19, since 22 is out of range.
    EXPECT_EQ(below, workerNice(queue));
    queue.SetPriority(7);
    const int normal = workerNice(queue);
    // Lowering a nice value again needs a privilege on Linux, so the worker may return to its old
    // value or stay where it is. Both are accepted.
    EXPECT_TRUE(normal == own || normal == below) << normal;

    // A new worker starts at the priority of the thread that starts it.
    queue.Stop(true);
    queue.Start();
    EXPECT_EQ(own, workerNice(queue));
}

TEST(HxSingleProcessorQueue, ManyProducersAndClearsFinishWithEveryTaskAccountedFor)
{
    constexpr int kProducers = 6;
    constexpr int kTasksEach = 3000;
    HxSingleProcessorQueue queue(HxSingleProcessorQueue::EStartThread);
    std::atomic<int> ran{0};
    std::atomic<unsigned int> cleared{0};
    std::vector<int> lastSeen(kProducers, -1);
    std::atomic<bool> outOfOrder{false};
    // Only the addresses matter: one distinct owner tag per producer, stable because the vector is
    // never resized.
    std::vector<int> owners(kProducers);

    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < kTasksEach; ++i)
            {
                // Only the worker touches lastSeen; it checks each producer's order.
                queue.AddTask(
                    [&, p, i] {
                        // Checks for rising numbers, not consecutive ones, because clears leave
                        // gaps. Starting at -1 lets task 0 pass.
                        if (i <= lastSeen[p])
                            outOfOrder = true;
                        lastSeen[p] = i;
                        ++ran;
                    },
                    &owners[p]);
                // Producers 1, 3 and 5 each clear their own tasks six times, at i = 250, 750 and
                // so on up to 2750, while the others keep adding.
                if (p % 2 == 1 && i % 500 == 250)
                    cleared += queue.Clear(&owners[p]);
            }
        });
    for (std::thread& producer : producers)
        producer.join();
    // All producers have been joined, so this marker is behind every task still waiting.
    ASSERT_TRUE(Drain(queue));
    queue.Stop(true);
    EXPECT_FALSE(outOfOrder.load());
    // Each of the 6 * 3000 = 18000 tasks must be either run or counted by a clear; one lost or
    // counted twice would change the sum.
    EXPECT_EQ(kProducers * kTasksEach, ran.load() + static_cast<int>(cleared.load()));
}

} // namespace HxSingleProcessorQueueTests
