/*
 * Ends a run at a pause time by listening to the controller's step signal and the engine's run
 * state. Arm connects if needed, notes the engine's time and sets m_Armed; each step then compares
 * its time with the next pause. m_Lock guards the pauses, the last time and the engine pointer
 * between threads, while m_Armed is atomic and read without it.
 */
#include "HxPauseWatcher.h"

#include "LandweaveSDK/HxSimulationEngine.h"

using boost::posix_time::ptime;

HxPauseWatcher::~HxPauseWatcher()
{
    Disconnect();
}

void HxPauseWatcher::SetPauseTimes(const std::set<ptime>& pauses)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Pauses = pauses;
}

std::set<ptime> HxPauseWatcher::GetPauseTimes() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Pauses;
}

void HxPauseWatcher::Disconnect()
{
    // Cleared first, so that a step arriving before the connections are cut returns at once.
    m_Armed = false;
    m_Controller = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Engine = nullptr;
    }
    m_StepConnection.disconnect();
    m_StateConnection.disconnect();
}

bool HxPauseWatcher::IsConnected() const
{
    return m_StepConnection.connected() || m_StateConnection.connected();
}

void HxPauseWatcher::Connect(HxModelController& controller, HxSimulationEngine& engine)
{
    // Arming again for the same pair keeps the connections, so a step is not delivered twice.
    if (&controller == m_Controller && &engine == m_Engine)
        return;
    Disconnect();
    m_Controller = &controller;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Engine = &engine;
    }
    m_StepConnection = controller.m_StepDone.connect(sigc::mem_fun(*this, &HxPauseWatcher::OnStep));
    m_StateConnection =
        engine.m_RunState.m_StateChanged.connect(sigc::mem_fun(*this, &HxPauseWatcher::OnRunStateChanged));
}

void HxPauseWatcher::Arm(HxModelController& controller, HxSimulationEngine& engine)
{
    Connect(controller, engine);
    {
        // The start time is set before m_Armed, so the first watched step compares with this run's
        // start.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_LastTime = engine.GetSimulationTime();
    }
    m_Armed = true;
}

void HxPauseWatcher::OnStep(ptime time, HxModelController::ComputationPhase)
{
    if (!m_Armed)
        return;
    HxSimulationEngine* engine = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // The search is strictly later than the last time, so a run starting on a pause is not
        // stopped by it. With pauses at 10:00 and 12:00 and a start at 10:00, a pass to 11:00 goes
        // on and one to 13:00 stops.
        const auto next = m_Pauses.upper_bound(m_LastTime);
        if (next == m_Pauses.end() || time < *next)
        {
            m_LastTime = time;
            return;
        }
        // OnRunStateChanged takes m_Lock too, and one thread cannot lock a std::mutex twice.
        engine = m_Engine;
    }
    // The run ends after this pass; the next arming starts again from the engine's time. The state
    // is changed after the watcher's lock is released, so no two locks are held at once.
    if (engine != nullptr)
        engine->m_RunState.SetFromTo(HxSimulationRunState::ERunning, HxSimulationRunState::EBusy, true);
}

void HxPauseWatcher::OnRunStateChanged()
{
    const HxSimulationEngine* engine = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        engine = m_Engine;
    }
    if (engine != nullptr && !engine->m_RunState.Equals(HxSimulationRunState::ERunning))
        m_Armed = false;
}
