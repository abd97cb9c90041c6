#pragma once

#include "LandweaveSDK/HxModelController.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include <atomic>
#include <mutex>
#include <set>

class HxSimulationEngine;

/// Stops a run of the engine when it reaches a pause time: armed before every run, it watches the
/// passes on the simulation worker and asks the run to stop (running to busy) after the pass that
/// reached the next pause later than where the run began.
///
/// `SetPauseTimes`, `Arm` and destruction happen on the window thread while the engine is idle;
/// `OnStep` reads the pauses on the worker under the watcher's lock, `OnRunStateChanged` runs on
/// whichever thread changed the state. An armed watcher stops watching once the run state leaves running; its
/// two connections are made at the first arming for a model and cut on the window thread when another model
/// is armed or the watcher goes, never while the worker may be emitting through them.
class HxPauseWatcher : public sigc::trackable
{
public:
    HxPauseWatcher() = default;
    ~HxPauseWatcher();
    HxPauseWatcher(const HxPauseWatcher&) = delete;
    HxPauseWatcher& operator=(const HxPauseWatcher&) = delete;

    void SetPauseTimes(const std::set<boost::posix_time::ptime>& pauses);
    std::set<boost::posix_time::ptime> GetPauseTimes() const;

    /// Connects to the step signal of `controller` and the run state of `engine`, unless connected to
    /// them already. Window thread, while no action runs.
    void Connect(HxModelController& controller, HxSimulationEngine& engine);
    /// Starts watching a run of `engine` over `controller` from the engine's current time (connecting
    /// first when needed).
    void Arm(HxModelController& controller, HxSimulationEngine& engine);
    /// Stops watching and cuts the connections. Window thread, engine idle.
    void Disconnect();
    /// Whether the watcher still watches a run.
    bool IsArmed() const { return m_Armed.load(); }
    /// Whether the connections of the last arming still stand.
    bool IsConnected() const;

    /// The worker's step signal: asks the run to stop when `time` reached the next pause.
    void OnStep(boost::posix_time::ptime time, HxModelController::ComputationPhase phase);
    /// The run state's change signal: stops watching once the state is no longer running.
    void OnRunStateChanged();

private:
    mutable std::mutex m_Lock;
    std::set<boost::posix_time::ptime> m_Pauses;
    boost::posix_time::ptime m_LastTime;
    HxModelController* m_Controller = nullptr;
    HxSimulationEngine* m_Engine = nullptr;
    std::atomic<bool> m_Armed{false};
    sigc::connection m_StepConnection;
    sigc::connection m_StateConnection;
};
