#pragma once

#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxSingleProcessorQueue.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class HxLandweaveProject;
class HxModelController;
class HxSimulationEngine;

// What the simulation thread posts to its window.
/// After every initialisation: wParam 1 when the project's `Initialise` returned, 0 when it threw.
constexpr unsigned int WM_SIMULATION_INITIALISED = LandweaveLib::WM_USER + 1;
/// A task caught an error. wParam 0: the payload is an `HxException` (a copy of the one caught);
/// wParam 1: the payload is a `std::string`. lParam is 0.
constexpr unsigned int WM_SIMULATION_ERROR = LandweaveLib::WM_USER + 2;
/// At the end of every run from the start: wParam 1 when it ended without error and without a stop.
constexpr unsigned int WM_SIMULATION_RUN_FROM_START_DONE = LandweaveLib::WM_USER + 3;

/// Runs everything that moves a model through time on one worker thread, away from the window
/// thread: the initialisation of an opened project, the simulation actions, a run to a time and a
/// run from the start between two functions of the caller. Each request is one task; the engine's
/// run state guards the requests, so that no second action is queued while one is pending or
/// running. Results and errors reach the window only as posted messages; the thread shows nothing.
///
/// Requests and destruction happen on the window thread. The window, and the engine and controller
/// of a request, outlive the thread.
class HxSimulationThread : public LandweaveLib::Thread::HxSingleProcessorQueue
{
public:
    enum SimulationAction : int
    {
        Update = 0,
        Step = 1,
        RunToEnd = 2,
        Reset = 3
    };

    /// Starts the worker at below-normal priority (best effort). `runWindowCalls`, when given, is
    /// called over and over on the window thread while the destructor waits for a running task, so
    /// that what the task sends to the window is answered meanwhile (the wx host passes a call that
    /// processes the application's pending events; tests pump their call queue).
    explicit HxSimulationThread(LandweaveLib::HxHostWindow& window, std::function<void()> runWindowCalls = {});
    HxSimulationThread(const HxSimulationThread&) = delete;
    HxSimulationThread& operator=(const HxSimulationThread&) = delete;
    /// Drops the queued tasks, waits until the running one has finished (running the window's calls
    /// meanwhile) and ends the worker. Leaves the run state as it is.
    ~HxSimulationThread();

    /// Queues the project's initialisation; never refused.
    void InitialiseModel(HxLandweaveProject& project);

    void Simulate(HxLandweaveProject& project, SimulationAction action);
    /// `RunToEnd` runs to the engine's end time as it is now; the other actions move the run state
    /// from idle to busy and queue the action. Refused while the state is not idle.
    void Simulate(HxModelController& controller, HxSimulationEngine& engine, SimulationAction action);

    void RunTo(HxLandweaveProject& project, const boost::posix_time::ptime& time);
    /// Moves the run state from idle to running and queues a run to `time`. Refused while the state
    /// is not idle. A stop (running to busy) ends the run.
    void RunTo(HxModelController& controller, HxSimulationEngine& engine, const boost::posix_time::ptime& time);

    /// Moves the run state from idle to running and queues `prepare`, reset, a run to `time` and
    /// `analyse` (either function may be empty); posts WM_SIMULATION_RUN_FROM_START_DONE at the end.
    void RunFromStart(HxModelController& controller, HxSimulationEngine& engine, const boost::posix_time::ptime& time,
                      const std::function<void()>& prepare, const std::function<void()>& analyse);

private:
    /// Tasks queued or running; the destructor waits for it to reach 0.
    struct Pending
    {
        std::mutex mutex;
        std::condition_variable changed;
        unsigned int count = 0;
    };

    void Queue(std::function<void()> task);

    LandweaveLib::HxHostWindow& m_Window;
    std::function<void()> m_RunWindowCalls;
    std::shared_ptr<Pending> m_Pending;
};
