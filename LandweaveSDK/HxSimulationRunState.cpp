/*
 * Keeps a run state that several threads may test and change: a transition happens only from an
 * expected state, under a lock, and SetFromTo then announces it through a signal. HxRunStateHold
 * claims idle as busy for its own lifetime without a signal. HxRunStop::Scope records the current
 * pass in thread-local variables, so that code deep inside the pass can ask whether to stop
 * without being handed the state.
 */
#include "LandweaveSDK/HxSimulationRunState.h"

#include <algorithm>

HxSimulationRunState::HxSimulationRunState(State state) : m_State(state) {}

HxSimulationRunState::HxSimulationRunState(const HxSimulationRunState& other)
    : sigc::trackable(other), m_StateChanged(other.m_StateChanged), m_State(EIdle)
{
    // The other object may be changing on another thread, so its state is read under its lock; the
    // EIdle set above is only a placeholder.
    std::lock_guard<std::mutex> lock(other.m_Lock);
    m_State = other.m_State;
}

HxSimulationRunState::~HxSimulationRunState() = default;

bool HxSimulationRunState::SetFromTo(State from, State to, bool strict)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Without strict, already being in the target state counts as success, and no signal is
        // sent.
        if (!strict && m_State == to)
            return true;
        if (m_State != from)
            return false;
        m_State = to;
    }
    // The signal goes out after m_Lock is released, because a slot that calls Equals would
    // otherwise lock the same non-recursive mutex twice.
    Emit();
    return true;
}

bool HxSimulationRunState::SetFromTo(const std::vector<State>& from, State to, bool strict)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!strict && m_State == to)
            return true;
        if (std::find(from.begin(), from.end(), m_State) == from.end())
            return false;
        m_State = to;
    }
    Emit();
    return true;
}

bool HxSimulationRunState::ExchangeQuietly(State from, State to)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_State != from)
        return false;
    m_State = to;
    return true;
}

HxRunStateHold::HxRunStateHold(HxSimulationRunState& state)
    : m_State(state), m_Held(state.ExchangeQuietly(HxSimulationRunState::EIdle, HxSimulationRunState::EBusy))
{
}

HxRunStateHold::~HxRunStateHold()
{
    // A hold that failed to claim the state must not free another's claim; a state that has left
    // EBusy meanwhile also stays.
    if (m_Held)
        m_State.ExchangeQuietly(HxSimulationRunState::EBusy, HxSimulationRunState::EIdle);
}

void HxSimulationRunState::Emit()
{
    // Recursive, so that a slot may change the state again and emit on the same thread, while
    // emissions from other threads wait.
    std::lock_guard<std::recursive_mutex> lock(m_EmitLock);
    m_StateChanged.emit();
}

bool HxSimulationRunState::Equals(State state) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_State == state;
}

bool HxSimulationRunState::EqualsOneOf(const std::vector<State>& states) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return std::find(states.begin(), states.end(), m_State) != states.end();
}

namespace
{
// The run state of the pass that this thread computes, and whether that pass began as part of a run.
thread_local const HxSimulationRunState* t_PassState = nullptr;
thread_local bool t_PassStoppable = false;
} // namespace

HxRunStop::Scope::Scope(const HxSimulationRunState& state)
    : m_OuterState(t_PassState), m_OuterStoppable(t_PassStoppable)
{
    t_PassState = &state;
    // Decided once at entry: a pass begun while the state was already EBusy is not mistaken for a
    // stopped run.
    t_PassStoppable = state.Equals(HxSimulationRunState::ERunning);
}

HxRunStop::Scope::~Scope()
{
    t_PassState = m_OuterState;
    t_PassStoppable = m_OuterStoppable;
}

bool HxRunStop::IsRequested()
{
    return t_PassState != nullptr && t_PassStoppable && t_PassState->Equals(HxSimulationRunState::EBusy);
}

HxRunStopped::HxRunStopped() : std::runtime_error("The run was stopped.") {}
