/*
 * Drives a simulation worker thread from the test thread, which plays the part of the window
 * thread. Requests go to HxSimulationThread, the worker calls a ScriptedEngine that records each
 * operation and runs the test's hook, and results come back as calls in an HxWindowCallQueue. They
 * reach the RecordingWindow when the test thread pumps that queue, so a test has to pump before it
 * looks at received messages. The engine's run state ties both sides together: an accepted request
 * moves it away from idle, and the end of the work, failed or not, moves it back. Gates and Drain
 * replace guesses about timing.
 */
#include "LandweaveMFCUISDK/HxSimulationThread.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxWindowCallQueue.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveTestSupport.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace HxSimulationThreadTests
{
using boost::gregorian::date;
using boost::posix_time::ptime;
using LandweaveLib::HxWindowCallQueue;
using LandweaveLib::HxWindowMessage;
using LandweaveTest::DebugOutputCapture;
using State = HxSimulationRunState::State;

namespace
{
// An upper limit for waits that should end much sooner. It turns a hang into a test failure and
// costs nothing when the test passes.
constexpr auto kPatience = std::chrono::seconds(30);
const ptime kEnd(date(2030, 1, 1));

/// A gate that engine operations wait at until the test opens it.
class Gate
{
public:
    // Reports its arrival before it blocks, so the test can know that the worker stands inside an
    // operation. There is no time limit here: a test that never opens the gate keeps the worker
    // waiting. Once open the gate stays open, and later calls pass straight through.
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Reached = true;
        m_Changed.notify_all();
        m_Changed.wait(lock, [this] { return m_Open; });
    }
    void WaitUntilReached()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The predicate also covers an arrival before this call, so no notification can be missed.
        // On a timeout ASSERT leaves just this function, and the calling test carries on with a
        // recorded failure.
        ASSERT_TRUE(m_Changed.wait_for(lock, kPatience, [this] { return m_Reached; }));
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Open = true;
        m_Changed.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Reached = false;
    bool m_Open = false;
};

/// An engine whose operations record themselves and run what the test gives them.
class ScriptedEngine : public HxSimulationEngine
{
public:
    void Update(HxModelController&) override { Did("Update"); }
    void Step(HxModelController&) override { Did("Step"); }
    void Reset(HxModelController&) override { Did("Reset"); }
    void Run(HxModelController&, ptime until) override
    {
        {
            // The time is stored before the call is recorded and the hook runs, so a test that
            // sees "Run" in the calls can read the matching end time.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_RunUntil = until;
        }
        Did("Run");
    }
    void Resize(LandweaveSDK::HxSimulationProgress&, const std::vector<HxElementaryModelBlock*>&) override
    {
        Did("Resize");
    }

    std::vector<std::string> Calls() const
    {
        // Returns a copy made under the lock, because the worker may append while the test thread
        // compares.
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Calls;
    }
    ptime RunUntil() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_RunUntil;
    }

    /// Runs in every operation, after it is recorded.
    std::function<void(const std::string&)> hook;

private:
    // Records first and then runs the hook, so an operation whose hook throws still appears in
    // Calls(). The lock is released before the hook, which may block at a gate for a long time;
    // holding it would block Calls() on the test thread too.
    void Did(const std::string& operation)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Calls.push_back(operation);
        }
        // The hook is read without the lock, so a test may assign it only while no operation can
        // be running: before the request, or after the earlier work has finished.
        if (hook)
            hook(operation);
    }

    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Calls;
    ptime m_RunUntil;
};

/// The test's window: records what it receives on the test thread, which pumps its call queue.
class RecordingWindow : public LandweaveLib::HxWindowThreadHostWindow
{
public:
    // Keeps a reference, so the queue has to outlive the window.
    explicit RecordingWindow(HxWindowCallQueue& queue) : m_Queue(queue) {}

    std::vector<HxWindowMessage> received;
    std::function<std::intptr_t(HxWindowMessage&)> answer;

protected:
    std::intptr_t HandleMessage(HxWindowMessage& message) override
    {
        // The answer runs before the message is recorded, so a payload it writes into the message
        // is part of the recorded copy as well as of the reply.
        const std::intptr_t result = answer ? answer(message) : 0;
        received.push_back(message);
        return result;
    }
    // Called from the worker for posts and sends; it merely stores the call, which runs when the
    // test thread pumps the queue.
    void QueueOnWindowThread(std::function<void()> call) override { m_Queue.Add(std::move(call)); }

private:
    HxWindowCallQueue& m_Queue;
};

class HxSimulationThreadTest : public ::testing::Test
{
protected:
    /// Pumps the window's calls until `count` messages have arrived.
    void ReceiveMessages(std::size_t count)
    {
        // The count is a total since the list was last empty, not the number of new arrivals: a
        // test that has had one message and expects two more asks for 3. Pumping in slices of 20
        // ms lets the loop look at the deadline again, and the final check also fails when too
        // many messages have arrived.
        const auto until = std::chrono::steady_clock::now() + kPatience;
        while (window.received.size() < count && std::chrono::steady_clock::now() < until)
            queue.WaitAndRun(std::chrono::milliseconds(20));
        ASSERT_EQ(count, window.received.size());
    }

    void WaitForState(State state)
    {
        // Polls the state without pumping the queue, so messages posted meanwhile stay pending.
        const auto until = std::chrono::steady_clock::now() + kPatience;
        while (!engine.m_RunState.Equals(state) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(engine.m_RunState.Equals(state));
    }

    /// Lets queued and running work finish: an initialisation queued behind it has run.
    void Drain(HxSimulationThread& thread)
    {
        std::promise<void> done;
        // Tasks run in the order they were added, so when this one runs the earlier ones are over.
        // Messages they posted are not delivered here; a test still has to pump for them.
        thread.AddTask([&done] { done.set_value(); });
        ASSERT_EQ(std::future_status::ready, done.get_future().wait_for(kPatience));
    }

    // The queue comes before the window that refers to it, so it is built first and destroyed
    // last. The tests create their HxSimulationThread as a local, which ends before these members
    // do.
    HxWindowCallQueue queue;
    RecordingWindow window{queue};
    ScriptedEngine engine;
    HxModelController controller;
};

const HxException& ExceptionOf(const HxWindowMessage& message)
{
    // The cast needs the payload to hold exactly an HxException; a stored subclass would make it
    // throw std::bad_any_cast. The reference points into the message, so use it before the window
    // records another one, as that can move the elements of the vector.
    return std::any_cast<const HxException&>(message.m_Payload);
}
} // namespace

TEST_F(HxSimulationThreadTest, RunStateMovesAsEachRequestSays)
{
    struct Case
    {
        int action;
        State during;
        std::vector<std::string> calls;
    };
    // Action 7 has no enumerator: the request is still accepted and goes through busy back to
    // idle, but no engine operation is called.
    const Case cases[] = {
        {HxSimulationThread::Update, HxSimulationRunState::EBusy, {"Update"}},
        {HxSimulationThread::Step, HxSimulationRunState::EBusy, {"Step"}},
        {HxSimulationThread::Reset, HxSimulationRunState::EBusy, {"Reset"}},
        {HxSimulationThread::RunToEnd, HxSimulationRunState::ERunning, {"Run"}},
        {7, HxSimulationRunState::EBusy, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.action);
        ScriptedEngine scripted;
        ASSERT_TRUE(scripted.SetSimulationEndTime(kEnd));
        // The first gate holds the worker on an earlier task, so the state can be checked while
        // the request is still queued. The second holds it inside the engine operation, so the
        // state can be checked during the work.
        Gate before;
        Gate during;
        scripted.hook = [&during](const std::string&) { during.Wait(); };
        {
            HxSimulationThread thread(window);
            thread.AddTask([&before] { before.Wait(); });
            thread.Simulate(controller, scripted, static_cast<HxSimulationThread::SimulationAction>(c.action));
            // The state moved on the window thread, before the worker took the task.
            EXPECT_TRUE(scripted.m_RunState.Equals(c.during));
            // The end time is the one of the request, not the one the run starts with.
            scripted.SetSimulationEndTime(ptime(date(2040, 1, 1)));
            before.Open();
            // Without an operation the hook never runs, and waiting for the second gate would end
            // in a timeout.
            if (!c.calls.empty())
            {
                during.WaitUntilReached();
                EXPECT_TRUE(scripted.m_RunState.Equals(c.during));
            }
            during.Open();
            // Drained before the thread goes out of scope, because its destructor drops tasks that
            // have not started.
            Drain(thread);
        }
        EXPECT_TRUE(scripted.m_RunState.Equals(HxSimulationRunState::EIdle));
        EXPECT_EQ(c.calls, scripted.Calls());
        if (c.action == HxSimulationThread::RunToEnd)
        {
            EXPECT_EQ(kEnd, scripted.RunUntil());
        }
    }
    // Actions that succeed post nothing: their end shows in the run state alone.
    queue.RunPending();
    EXPECT_TRUE(window.received.empty());
}

TEST_F(HxSimulationThreadTest, ARequestWhileOneIsQueuedOrRunningIsRefusedWithItsLine)
{
    DebugOutputCapture output;
    Gate gate;
    engine.hook = [&gate](const std::string&) { gate.Wait(); };
    HxSimulationThread thread(window);
    // The worker may or may not have taken the first step yet: refused either way.
    thread.Simulate(controller, engine, HxSimulationThread::Step);
    thread.Simulate(controller, engine, HxSimulationThread::Step);
    thread.RunTo(controller, engine, kEnd);
    // A run to the end is refused under the name of RunTo, which is why that line is expected
    // twice in a row below.
    thread.Simulate(controller, engine, HxSimulationThread::RunToEnd);
    thread.RunFromStart(controller, engine, kEnd, {}, {});
    // From here on the step is certainly running, so the next refusal covers the running case and
    // not the queued one.
    gate.WaitUntilReached();
    thread.Simulate(controller, engine, HxSimulationThread::Update);
    gate.Open();
    Drain(thread);
    // Five requests were refused and none was kept for later: after the gate opens, the first step
    // is still the only call.
    EXPECT_EQ(std::vector<std::string>{"Step"}, engine.Calls());
    const std::string tail = ": Simulation still running while trying to push next action onto queue.\n";
    EXPECT_EQ((std::vector<std::string>{"Error in HxSimulationThread::Simulate" + tail,
                                        "Error in HxSimulationThread::RunTo" + tail,
                                        "Error in HxSimulationThread::RunTo" + tail,
                                        "Error in HxSimulationThread::RunFromStart" + tail,
                                        "Error in HxSimulationThread::Simulate" + tail}),
              output.Lines());

    // Idle again, the next request is taken; a closing engine refuses it.
    thread.Simulate(controller, engine, HxSimulationThread::Update);
    Drain(thread);
    EXPECT_EQ((std::vector<std::string>{"Step", "Update"}), engine.Calls());
    ASSERT_TRUE(engine.m_RunState.SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::EClosing, true));
    thread.Simulate(controller, engine, HxSimulationThread::Update);
    Drain(thread);
    EXPECT_EQ(2u, engine.Calls().size());
    // The refused request leaves the closing state as it found it and does not set it back to
    // idle.
    EXPECT_TRUE(engine.m_RunState.Equals(HxSimulationRunState::EClosing));
}

TEST_F(HxSimulationThreadTest, InitialisationPostsItsResultAndAnErrorBeforeIt)
{
    HxSimulationThread thread(window);
    // The test keeps this pointer to change the hook between initialisations and never deletes the
    // engine itself after giving it to the project.
    auto* scripted = new ScriptedEngine;
    HxLandweaveProject project(scripted);

    thread.InitialiseModel(project);
    ReceiveMessages(1);
    EXPECT_EQ(WM_SIMULATION_INITIALISED, window.received[0].m_Id);
    EXPECT_EQ(1, window.received[0].m_WParam);
    EXPECT_TRUE(project.IsLoaded());

    // A model error of a library's own subclass arrives as a plain copy with every field.
    scripted->hook = [](const std::string&) { throw HxLandweaveLibException("Blocks.cpp", 42, 1013, "Bad size"); };
    thread.InitialiseModel(project);
    // A failed initialisation posts two messages, first the error and then the result with 0, so
    // the total goes from 1 to 3.
    ReceiveMessages(3);
    EXPECT_EQ(WM_SIMULATION_ERROR, window.received[1].m_Id);
    EXPECT_EQ(0, window.received[1].m_WParam);
    EXPECT_EQ(0, window.received[1].m_LParam);
    const HxException& error = ExceptionOf(window.received[1]);
    // The held type is the base class itself, not the subclass thrown by the hook, and so
    // ExceptionOf can read it.
    EXPECT_EQ(typeid(HxException), window.received[1].m_Payload.type());
    EXPECT_EQ("LandweaveLib", error.m_SourceLibrary);
    EXPECT_EQ("Blocks.cpp", error.m_SourceFile);
    EXPECT_EQ(42, error.m_Line);
    EXPECT_EQ(1013, error.m_Code);
    EXPECT_EQ("Bad size", error.m_Message);
    EXPECT_EQ(WM_SIMULATION_INITIALISED, window.received[2].m_Id);
    EXPECT_EQ(0, window.received[2].m_WParam);

    // Anything else goes to the debugger output only.
    DebugOutputCapture output;
    scripted->hook = [](const std::string&) { throw 5; };
    thread.InitialiseModel(project);
    // Just one more message is expected: an int is no model error, so no error message precedes
    // the result.
    ReceiveMessages(4);
    EXPECT_EQ(WM_SIMULATION_INITIALISED, window.received[3].m_Id);
    EXPECT_EQ(0, window.received[3].m_WParam);
    EXPECT_EQ(std::vector<std::string>{"Unhandled exception in HxSimulationThread::InitialiseModel.\n"},
              output.Lines());
}

TEST_F(HxSimulationThreadTest, ActionAndRunErrorsArriveAsModelErrorsOrDebuggerLines)
{
    HxSimulationThread thread(window);
    DebugOutputCapture output;
    // The step throws a model error, which is posted to the window. The other operations throw a
    // standard exception, which for Simulate and RunTo ends as a debugger line; RunFromStart,
    // tested below, posts it as text instead.
    engine.hook = [](const std::string& operation) {
        if (operation == "Step")
            throw HxException("Engine", "Engine.cpp", 7, 1000, "Step failed");
        throw std::runtime_error("not a model error");
    };
    thread.Simulate(controller, engine, HxSimulationThread::Step);
    // Each request has to be over before the next, or the next would be refused as still running.
    Drain(thread);
    thread.Simulate(controller, engine, HxSimulationThread::Update);
    Drain(thread);
    thread.RunTo(controller, engine, kEnd);
    Drain(thread);
    EXPECT_TRUE(engine.m_RunState.Equals(HxSimulationRunState::EIdle));
    ReceiveMessages(1);
    EXPECT_EQ(WM_SIMULATION_ERROR, window.received[0].m_Id);
    EXPECT_EQ(0, window.received[0].m_WParam);
    EXPECT_EQ("Step failed", ExceptionOf(window.received[0]).m_Message);
    EXPECT_EQ((std::vector<std::string>{"Unhandled exception in HxSimulationThread::Simulate.\n",
                                        "Unhandled exception in HxSimulationThread::RunTo.\n"}),
              output.Lines());
}

TEST_F(HxSimulationThreadTest, RunFromStartReportsEachStageAndItsEnd)
{
    // In calls the last entry is the operation that threw, since the engine records before it runs
    // the hook. errorKind is also the WParam expected in the error message, and completed the one
    // in the closing message.
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        std::function<void(const std::string&)> engineHook;
        std::function<void()> analyse;
        std::vector<std::string> calls;
        int errorKind; // -1 none, 0 exception, 1 text
        std::string errorText;
        int completed;
    };
    const auto modelError = [] { throw HxException("Model", "Model.cpp", 3, 1000, "No data."); };
    // Errors in prepare and analyse get a line naming the stage in front of their own text, while
    // errors in the run keep their text alone. An exception without a text gives one fixed
    // sentence, and the run and the analysis share the same one.
    const std::vector<Case> cases = {
        {"both empty", {}, {}, {}, {"Reset", "Run"}, -1, "", 1},
        {"both called", [] {}, {}, [] {}, {"Reset", "Run"}, -1, "", 1},
        {"model error in prepare", modelError, {}, {}, {}, 0,
         "Error while preparing to reset the simulation.\nNo data.", 0},
        {"model error in the run",
         {},
         [](const std::string& op) {
             // Throwing on "Run" alone lets the reset pass, so both calls are recorded. The other
             // two run cases throw in any operation and therefore stop at "Reset".
             if (op == "Run")
                 throw HxException("Model", "Model.cpp", 3, 1000, "No data.");
         },
         {},
         {"Reset", "Run"},
         0,
         "No data.",
         0},
        {"model error in analyse", {}, {}, modelError, {"Reset", "Run"}, 0,
         "Error while analyzing simulation run.\nNo data.", 0},
        {"standard error in prepare", [] { throw std::runtime_error("disk full"); }, {}, {}, {}, 1,
         "Error while preparing to reset the simulation.\ndisk full", 0},
        {"standard error in the run",
         {},
         [](const std::string&) { throw std::runtime_error("disk full"); },
         {},
         {"Reset"},
         1,
         "disk full",
         0},
        {"standard error in analyse", {}, {}, [] { throw std::runtime_error("disk full"); }, {"Reset", "Run"}, 1,
         "Error while analyzing simulation run.\ndisk full", 0},
        {"other error in prepare", [] { throw 1; }, {}, {}, {}, 1,
         "Unhandled exception while preparing to reset the simulation.", 0},
        {"other error in the run",
         {},
         [](const std::string&) { throw 1; },
         {},
         {"Reset"},
         1,
         "Unhandled exception while analyzing simulation run.",
         0},
        {"other error in analyse", {}, {}, [] { throw 1; }, {"Reset", "Run"}, 1,
         "Unhandled exception while analyzing simulation run.", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // ReceiveMessages counts from the start of the list, so it has to be emptied for each
        // case.
        window.received.clear();
        ScriptedEngine scripted;
        scripted.hook = c.engineHook;
        // Declared after the engine so that it is destroyed first and the worker cannot outlive
        // the engine it calls.
        HxSimulationThread thread(window);
        thread.RunFromStart(controller, scripted, kEnd, c.prepare, c.analyse);
        // The closing message comes in every case; a failure puts its error message before it.
        ReceiveMessages(c.errorKind < 0 ? 1 : 2);
        EXPECT_EQ(c.calls, scripted.Calls());
        // Checked without a Drain: once the closing message has been delivered, the state must
        // already be idle, so that a handler could start the next request.
        EXPECT_TRUE(scripted.m_RunState.Equals(HxSimulationRunState::EIdle));
        if (c.errorKind >= 0)
        {
            const HxWindowMessage& error = window.received[0];
            EXPECT_EQ(WM_SIMULATION_ERROR, error.m_Id);
            EXPECT_EQ(c.errorKind, error.m_WParam);
            EXPECT_EQ(0, error.m_LParam);
            if (c.errorKind == 0)
                EXPECT_EQ(c.errorText, ExceptionOf(error).m_Message);
            else
                EXPECT_EQ(c.errorText, std::any_cast<const std::string&>(error.m_Payload));
        }
        const HxWindowMessage& done = window.received.back();
        EXPECT_EQ(WM_SIMULATION_RUN_FROM_START_DONE, done.m_Id);
        EXPECT_EQ(c.completed, done.m_WParam);
    }
}

TEST_F(HxSimulationThreadTest, AStopEndsARunQuietlyAndSkipsWhatFollows)
{
    HxSimulationThread thread(window);
    // A run to a time that stops when asked, as the engine's own run does.
    engine.hook = [this](const std::string& operation) {
        if (operation != "Run")
            return;
        const auto until = std::chrono::steady_clock::now() + kPatience;
        // The stop shows to the running operation as a change from running to busy; the deadline
        // keeps the worker from polling forever if the stop never comes.
        while (!engine.m_RunState.Equals(HxSimulationRunState::EBusy) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    thread.RunTo(controller, engine, kEnd);
    // RunTo has moved the state to running before it returns, so the stop need not wait for the
    // worker to take the task.
    ASSERT_TRUE(engine.m_RunState.SetFromTo(HxSimulationRunState::ERunning, HxSimulationRunState::EBusy, true));
    WaitForState(HxSimulationRunState::EIdle);
    Drain(thread);
    queue.RunPending();
    // A stopped RunTo posts neither an error nor a closing message, unlike RunFromStart below.
    EXPECT_TRUE(window.received.empty());

    // A stop during prepare skips reset, run and analysis; the end reports it.
    bool analysed = false;
    // Replaced after the Drain, when no operation can be reading the hook.
    engine.hook = {};
    thread.RunFromStart(
        controller, engine, kEnd,
        [this] { engine.m_RunState.SetFromTo(HxSimulationRunState::ERunning, HxSimulationRunState::EBusy, true); },
        [&analysed] { analysed = true; });
    ReceiveMessages(1);
    EXPECT_EQ(WM_SIMULATION_RUN_FROM_START_DONE, window.received[0].m_Id);
    // A stop gives 0 like a failure, but without an error message before it, so a single message
    // tells the two apart.
    EXPECT_EQ(0, window.received[0].m_WParam);
    // This "Run" is the one of the RunTo above; the second request added neither a reset nor a
    // run.
    EXPECT_EQ(std::vector<std::string>{"Run"}, engine.Calls());
    EXPECT_FALSE(analysed);
    EXPECT_TRUE(engine.m_RunState.Equals(HxSimulationRunState::EIdle));
}

TEST_F(HxSimulationThreadTest, DestructionDuringARunAnswersItsSendsWaitsAndDropsTheRest)
{
    window.answer = [](HxWindowMessage& message) -> std::intptr_t {
        if (message.m_Id != LandweaveLib::WM_LANDWEAVE_GET_LEGENDS_DIRECTORY)
            return 0;
        message.m_Payload = std::string("/data/legends");
        return 1;
    };
    HxPostLandweaveMessage::SetMainWindow(window);
    // Written by the worker and read by the pumping callback on the test thread, hence atomic. The
    // plain string next to it is read only after the thread object is gone.
    std::atomic<bool> runReturned{false};
    std::string legends;
    Gate gate;
    auto* scripted = new ScriptedEngine;
    HxLandweaveProject project(scripted);
    engine.hook = [&](const std::string&) {
        // The gate opens just before the thread object is destroyed, so the question and the pause
        // that follow fall into the time the destructor is waiting.
        gate.Wait();
        // A block that asks the window while the window thread waits in the destructor.
        legends = HxSendLandweaveMessage::GetLegendsDirectory();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        runReturned = true;
        throw HxException("Model", "Model.cpp", 1, 1000, "Stopped late");
    };
    {
        // The window answers until the block is past its question; what comes after that stays queued,
        // as it would once the window itself is going.
        HxSimulationThread thread(window, [&] {
            // The worker waits for the window's answer and the destructor waits for the worker, so
            // without pumping here neither would end. After runReturned is set nothing more is
            // delivered, which leaves the error of the run in the queue.
            if (!runReturned)
                queue.RunPending();
        });
        thread.RunTo(controller, engine, kEnd);
        thread.InitialiseModel(project);
        // Makes sure the run has started; a task still in the queue would be dropped by the
        // destructor, as the initialisation behind it is.
        gate.WaitUntilReached();
        gate.Open();
    }
    // The main window is taken back while it still exists, as the fixture destroys it after the
    // test.
    HxPostLandweaveMessage::ResetMainWindow();
    EXPECT_TRUE(runReturned);
    EXPECT_EQ("/data/legends", legends);
    EXPECT_EQ(std::vector<std::string>{}, scripted->Calls()) << "the queued initialisation was dropped";
    // The state returns to idle although the run threw while its thread was being destroyed.
    EXPECT_TRUE(engine.m_RunState.Equals(HxSimulationRunState::EIdle));
    // The error of the run is queued for the window; the window goes before it arrives and drops it
    // with its payload (the leak check of the sanitizer build sees to it).
    EXPECT_EQ(1u, queue.PendingCount());
}

TEST_F(HxSimulationThreadTest, APostToAWindowThatIsGoneIsDroppedWithItsPayload)
{
    // Kept apart from the window so that the queue outlives it and still holds the calls meant for
    // it.
    HxWindowCallQueue ownQueue;
    auto gone = std::make_unique<RecordingWindow>(ownQueue);
    {
        HxSimulationThread thread(*gone);
        engine.hook = [](const std::string&) { throw HxException("Model", "Model.cpp", 1, 1000, "late"); };
        thread.Simulate(controller, engine, HxSimulationThread::Step);
        Drain(thread);
        thread.RunFromStart(controller, engine, kEnd, {}, {});
        Drain(thread);
        thread.RunFromStart(controller, engine, kEnd, [] { throw std::runtime_error("text payload"); }, {});
        Drain(thread);
    }
    gone.reset();
    // One error from the step, an error and a closing message from the failed reset, and a text
    // error and a closing message from the failed prepare: 1 + 2 + 2 = 5.
    EXPECT_EQ(5u, ownQueue.PendingCount());
    // The five calls still run, now without their window, and have to end without touching it.
    EXPECT_EQ(5u, ownQueue.RunPending());
}

} // namespace HxSimulationThreadTests
