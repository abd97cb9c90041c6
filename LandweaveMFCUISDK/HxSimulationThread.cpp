/*
 * Runs model initialisation and simulation actions as queued tasks on a worker thread and reports
 * back through messages posted to a host window. A simulation request first moves the engine's run
 * state out of idle on the calling thread, and its task moves it back at the end, so a second
 * request in between is refused. Tasks keep references to the project, controller and engine,
 * which must outlive them. A shared count of unfinished tasks lets the destructor wait for the
 * running one while the window goes on answering its calls.
 */
#include "LandweaveMFCUISDK/HxSimulationThread.h"

#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxSimulationEngine.h"

#include <chrono>
#include <string>
#include <utility>

namespace
{
using LandweaveLib::HxHostWindow;
using LandweaveLib::HxWindowMessage;
using State = HxSimulationRunState::State;

const char* const RefusedEnd = ": Simulation still running while trying to push next action onto queue.\n";

void PostTo(HxHostWindow& window, unsigned int id, std::intptr_t wParam, std::any payload = {})
{
    HxWindowMessage message;
    message.m_Id = id;
    message.m_WParam = wParam;
    message.m_Payload = std::move(payload);
    window.Post(std::move(message));
}

/// A model error travels as a plain `HxException`, whatever subclass was thrown.
void PostException(HxHostWindow& window, const HxException& error)
{
    // std::any_cast matches the exact type, so copying to the base class leaves the receiver a
    // single type to ask for.
    PostTo(window, WM_SIMULATION_ERROR, 0, HxException(error));
}

// The parameter 1 marks a std::string payload, while PostException sends 0 with an HxException; a
// receiver must look at it before unpacking.
void PostText(HxHostWindow& window, const std::string& text)
{
    PostTo(window, WM_SIMULATION_ERROR, 1, text);
}

/// Back to idle after a run, unless the state became something else (closing) meanwhile.
void EndRun(HxSimulationEngine& engine)
{
    engine.m_RunState.SetFromTo({HxSimulationRunState::EBusy, HxSimulationRunState::ERunning},
                                HxSimulationRunState::EIdle, true);
}

// Runs begin in ERunning, so EBusy during one means a stop was asked for. In a Simulate task EBusy
// is the normal state, and this test would mean nothing there.
bool StopRequested(const HxSimulationEngine& engine)
{
    return engine.m_RunState.Equals(HxSimulationRunState::EBusy);
}
} // namespace

HxSimulationThread::HxSimulationThread(HxHostWindow& window, std::function<void()> runWindowCalls)
    : HxSingleProcessorQueue(EStartThread), m_Window(window), m_RunWindowCalls(std::move(runWindowCalls)),
      m_Pending(std::make_shared<Pending>())
{
    SetPriority(EBelowNormal);
}

HxSimulationThread::~HxSimulationThread()
{
    // Dropped tasks never reach their own count-off, so they are subtracted by hand. With one task
    // running and two waiting, the count goes from 3 to 1.
    const unsigned int dropped = Clear(nullptr);
    std::unique_lock<std::mutex> lock(m_Pending->mutex);
    m_Pending->count -= dropped;
    // The running task may send to the window and wait for the answer; the window thread, which is
    // here, keeps answering until the task is done.
    while (m_Pending->count != 0)
    {
        if (m_RunWindowCalls)
        {
            // The finishing task needs this mutex to count itself off, so it must not be held
            // while window calls run.
            lock.unlock();
            m_RunWindowCalls();
            lock.lock();
            // A new call to the window does not signal this condition, so the wait is cut to 5 ms
            // before the calls are looked at again.
            m_Pending->changed.wait_for(lock, std::chrono::milliseconds(5), [this] { return m_Pending->count == 0; });
        }
        else
            m_Pending->changed.wait(lock, [this] { return m_Pending->count == 0; });
    }
    lock.unlock();
    // Stopping comes last: by now no task is left that could be waiting for this thread's answer.
    Stop(true);
}

void HxSimulationThread::Queue(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_Pending->mutex);
        // Counted before the task is added, because the worker may run and count it off before
        // AddTask returns.
        ++m_Pending->count;
    }
    // The task shares ownership of the count, so its last step does not depend on this object's
    // member still being there.
    AddTask(
        [task = std::move(task), pending = m_Pending]()
        {
            // Counted off also when the task throws, which the queue then drops.
            struct Done
            {
                Pending& pending;
                ~Done()
                {
                    std::lock_guard<std::mutex> lock(pending.mutex);
                    --pending.count;
                    pending.changed.notify_all();
                }
            } done{*pending};
            task();
        },
        nullptr);
}

void HxSimulationThread::InitialiseModel(HxLandweaveProject& project)
{
    HxHostWindow* window = &m_Window;
    Queue(
        [window, &project]()
        {
            std::intptr_t initialised = 0;
            try
            {
                project.Initialise();
                initialised = 1;
            }
            catch (const HxException& error)
            {
                PostException(*window, error);
            }
            catch (...)
            {
                LandweaveLib::OutputDebugText("Unhandled exception in HxSimulationThread::InitialiseModel.\n");
            }
            // Posted after a failure too, with 0 and behind any error message, so the window
            // learns the outcome either way.
            PostTo(*window, WM_SIMULATION_INITIALISED, initialised);
        });
}

void HxSimulationThread::Simulate(HxLandweaveProject& project, SimulationAction action)
{
    Simulate(project.GetModelController(), project.GetSimulationEngine(), action);
}

void HxSimulationThread::Simulate(HxModelController& controller, HxSimulationEngine& engine, SimulationAction action)
{
    // Handed over before the state is touched: RunTo makes its own move out of idle and would
    // refuse if EBusy were already set.
    if (action == RunToEnd)
    {
        RunTo(controller, engine, engine.GetSimulationEndTime());
        return;
    }
    // Taking the state before queuing means two quick requests cannot both get in. The refused one
    // only leaves a debug line; no message is posted.
    if (!engine.m_RunState.SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::EBusy, true))
    {
        LandweaveLib::OutputDebugText(std::string("Error in HxSimulationThread::Simulate") + RefusedEnd);
        return;
    }
    HxHostWindow* window = &m_Window;
    Queue(
        [window, &controller, &engine, action]()
        {
            try
            {
                switch (action)
                {
                case Update:
                    engine.Update(controller);
                    break;
                case Step:
                    engine.Step(controller);
                    break;
                case Reset:
                    engine.Reset(controller);
                    break;
                default:
                    break;
                }
            }
            catch (const HxException& error)
            {
                PostException(*window, error);
            }
            catch (...)
            {
                LandweaveLib::OutputDebugText("Unhandled exception in HxSimulationThread::Simulate.\n");
            }
            // Reached after an exception as well, so a failed action does not block later ones. It
            // changes only EBusy, leaving a state set meanwhile, such as closing, as it is.
            engine.m_RunState.SetFromTo(HxSimulationRunState::EBusy, HxSimulationRunState::EIdle, true);
        });
}

void HxSimulationThread::RunTo(HxLandweaveProject& project, const boost::posix_time::ptime& time)
{
    RunTo(project.GetModelController(), project.GetSimulationEngine(), time);
}

void HxSimulationThread::RunTo(HxModelController& controller, HxSimulationEngine& engine,
                               const boost::posix_time::ptime& time)
{
    // Runs use ERunning, which leaves EBusy free to serve as the stop mark.
    if (!engine.m_RunState.SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::ERunning, true))
    {
        LandweaveLib::OutputDebugText(std::string("Error in HxSimulationThread::RunTo") + RefusedEnd);
        return;
    }
    HxHostWindow* window = &m_Window;
    Queue(
        [window, &controller, &engine, time]()
        {
            try
            {
                engine.Run(controller, time);
            }
            catch (const HxException& error)
            {
                PostException(*window, error);
            }
            catch (...)
            {
                // Exceptions of other types reach the debug output only, whereas RunFromStart also
                // posts them to the window.
                LandweaveLib::OutputDebugText("Unhandled exception in HxSimulationThread::RunTo.\n");
            }
            EndRun(engine);
        });
}

// Prepares, resets, runs and analyses in one task, so no other queued action can slip in between.
// Both callbacks are copied into the task and run on the worker thread; either may be empty.
void HxSimulationThread::RunFromStart(HxModelController& controller, HxSimulationEngine& engine,
                                      const boost::posix_time::ptime& time, const std::function<void()>& prepare,
                                      const std::function<void()>& analyse)
{
    if (!engine.m_RunState.SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::ERunning, true))
    {
        LandweaveLib::OutputDebugText(std::string("Error in HxSimulationThread::RunFromStart") + RefusedEnd);
        return;
    }
    HxHostWindow* window = &m_Window;
    Queue(
        [window, &controller, &engine, time, prepare, analyse]()
        {
            enum Stage
            {
                Preparing,
                Running,
                Analysing
            };
            // Indexed by Stage, so the order must follow the enum. The empty middle text leaves
            // errors from the reset or the run without a prefix.
            static const char* const StageTexts[] = {"Error while preparing to reset the simulation.\n", "",
                                                     "Error while analyzing simulation run.\n"};
            Stage stage = Preparing;
            bool failed = false;
            try
            {
                // The stop mark is tested before each stage; once it is set the remaining stages
                // are skipped without an error.
                if (prepare && !StopRequested(engine))
                    prepare();
                stage = Running;
                if (!StopRequested(engine))
                {
                    engine.Reset(controller);
                    if (!StopRequested(engine))
                        engine.Run(controller, time);
                }
                stage = Analysing;
                if (analyse && !StopRequested(engine))
                    analyse();
            }
            catch (const HxException& error)
            {
                failed = true;
                HxException copy(error);
                copy.PrependMessage(StageTexts[stage]);
                PostException(*window, copy);
            }
            catch (const std::exception& error)
            {
                failed = true;
                PostText(*window, std::string(StageTexts[stage]) + error.what());
            }
            catch (...)
            {
                failed = true;
                PostText(*window, stage == Preparing ? "Unhandled exception while preparing to reset the simulation."
                                                     : "Unhandled exception while analyzing simulation run.");
            }
            // Must be read before EndRun, which turns EBusy into idle and so wipes out the stop
            // mark. A run stopped halfway thus reports 0 though nothing was thrown.
            const bool completed = !failed && !StopRequested(engine);
            EndRun(engine);
            // Sent after EndRun, so a handler that starts the next action does not find this run
            // still holding the state.
            PostTo(*window, WM_SIMULATION_RUN_FROM_START_DONE, completed ? 1 : 0);
        });
}
