#pragma once

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <mutex>
#include <stdexcept>
#include <vector>

/// Who may drive the simulation engine: the state through which the simulation worker and the host
/// agree on starting, stopping and closing.
///
/// The state changes only by compare-and-set under the object's own lock, from any thread;
/// `m_StateChanged` is emitted after every change, on the changing thread, after the lock is
/// released. The worker claims `EIdle` → `EBusy` (or `ERunning` for a run to a time) around each
/// action and sets `EIdle` again afterwards; the host asks a run to stop with `ERunning` → `EBusy`
/// and closes only after `EIdle` → `EClosing`.
///
/// Emissions from different threads take turns, since the signal's own bookkeeping is not safe from
/// two threads at once; connect and disconnect only while no other thread can change the state.
class HxSimulationRunState : public sigc::trackable
{
public:
    enum State
    {
        /// Nothing runs; an action may start.
        EIdle = 0,
        /// One action runs; during a run to a time it is the stop request.
        EBusy = 1,
        /// A run to a time runs.
        ERunning = 2,
        /// The host is closing; no action may start.
        EClosing = 3
    };

    explicit HxSimulationRunState(State state = EIdle);
    /// Copies the state; the copy's signal shares the connections of `other`'s.
    HxSimulationRunState(const HxSimulationRunState& other);
    HxSimulationRunState& operator=(const HxSimulationRunState&) = delete;
    ~HxSimulationRunState();

    /// When the state equals `from`, sets it to `to`, emits `m_StateChanged` and answers true; else
    /// false. Unless `strict`, a state that already equals `to` answers true without change or signal.
    bool SetFromTo(State from, State to, bool strict);
    /// The same for a state that is one of `from`; an empty list never matches.
    bool SetFromTo(const std::vector<State>& from, State to, bool strict);

    bool Equals(State state) const;
    bool EqualsOneOf(const std::vector<State>& states) const;

    /// Emitted after every change of the state.
    sigc::signal<void> m_StateChanged;

private:
    friend class HxRunStateHold;
    /// `SetFromTo` (strict) without the signal.
    bool ExchangeQuietly(State from, State to);
    void Emit();

    mutable std::mutex m_Lock;
    /// Held while the signal is emitted; a slot may change the state again on its thread.
    std::recursive_mutex m_EmitLock;
    State m_State;
};

/// Holds the engine idle for a short piece of user-interface work that must not race a pass (a
/// read of model maps, a push of edits into the model): while it lives the state is `EBusy`, so no
/// action starts, and nobody is told. `m_StateChanged` is not emitted on the way in or out, since its
/// listeners (the host's busy box, which disables the frame) are meant for actions, not for a hold.
/// Window thread, or whichever thread owns the work; not copyable.
class HxRunStateHold
{
public:
    /// Holds `state` when it is `EIdle`; otherwise holds nothing (`IsHeld` false).
    explicit HxRunStateHold(HxSimulationRunState& state);
    /// Gives the state back to `EIdle` when held.
    ~HxRunStateHold();
    HxRunStateHold(const HxRunStateHold&) = delete;
    HxRunStateHold& operator=(const HxRunStateHold&) = delete;

    bool IsHeld() const { return m_Held; }

private:
    HxSimulationRunState& m_State;
    bool m_Held;
};

/// The stop request of the run whose pass the calling thread computes, for a block whose single
/// computation can take long (one that waits for an outside program): it may give up when the run
/// was asked to stop, instead of holding the run until it is done.
///
/// A pass counts as stoppable only when its run state was `ERunning` as it began; the stop request
/// is then that state's move to `EBusy`. A single action (update, step, reset on its own) runs under
/// `EBusy` from the start and is never stoppable. The engine opens a `Scope` around each pass it
/// computes on its own thread.
class HxRunStop
{
public:
    /// While it lives, the calling thread computes a pass under `state`. Scopes nest; the innermost
    /// one counts.
    class Scope
    {
    public:
        explicit Scope(const HxSimulationRunState& state);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const HxSimulationRunState* m_OuterState;
        bool m_OuterStoppable;
    };

    /// Whether the pass that the calling thread computes is stoppable and its run was asked to stop.
    /// False outside any pass.
    static bool IsRequested();
};

/// Raised by a block that gave up its computation because `HxRunStop::IsRequested` answered true.
/// The engine then abandons the pass: the simulation time stays where it was, nothing is signalled
/// as computed, and the run ends as a stopped run, not as a failure.
class HxRunStopped : public std::runtime_error
{
public:
    HxRunStopped();
};
