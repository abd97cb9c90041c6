#pragma once

#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxSimulationRunState.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

class HxElementaryModelBlock;
class HxSimulationEngine;

/// How far the action that the frame hands to the simulation worker has come, followed on the
/// window thread from the worker's messages: the passes it computed, the time it reached and how it
/// ended. For a run to a time it also knows how many step passes lie between the engine's time and
/// where the run stops (the first pause after the engine's time, or the run's end), so that the
/// status bar can show the passes done out of those.
///
/// The frame starts it right before it hands an action over, while the engine is idle. The action's
/// own run-state changes then frame it, as the frame receives them in order with the passes: the
/// claim of the window thread (busy or running) opens it, the worker's return to idle closes it. A
/// return to idle that reaches the window thread before the claim belongs to the action before and
/// is passed over. Window thread only.
class HxRunProgress
{
public:
    /// The most step passes counted ahead of a run; a run of more shows a full gauge from there on.
    static constexpr int PassLimit = 1000000;

    /// How an action ended.
    struct Outcome
    {
        /// The time of the last pass; not-a-date-time without one.
        boost::posix_time::ptime time;
        /// Every pass computed, of any phase.
        int passes = 0;
        /// The action got where it was asked to go: a run reached its end or a pause, any other
        /// action computed its pass; false when it was stopped or failed.
        bool reached = false;
        /// The action was a run to a time.
        bool run = false;
    };

    /// An update, a step or a reset is about to be handed over.
    void StartAction();
    /// A run from the engine's time to `until` is about to be handed over, with the run stopping
    /// after the pass that reaches the first of `pauses` later than the engine's time. Counts the
    /// step passes until there over `controller`'s blocks; the engine is idle. A run that first
    /// resets the model gives its start time as `from`.
    void StartRun(const HxModelController& controller, const HxSimulationEngine& engine,
                  boost::posix_time::ptime until, const std::set<boost::posix_time::ptime>& pauses,
                  std::optional<boost::posix_time::ptime> from = std::nullopt);

    /// The run state became `state`: answers the outcome when this ended the action.
    std::optional<Outcome> OnRunState(HxSimulationRunState::State state);
    /// A computed pass reached the window thread: answers whether it is a pass of a run to a time,
    /// whose progress the status bar then shows.
    bool OnPass(boost::posix_time::ptime time, HxModelController::ComputationPhase phase);
    /// The worker reported an error of the action.
    void OnError();
    /// Ends the action at once, as a new action or the project's end does, and answers its outcome
    /// (no passes when the worker never took it); nothing while no action was handed over.
    std::optional<Outcome> Close();

    /// A run to a time is handed over or under way: the status bar shows its passes instead of the
    /// steps of each pass.
    bool IsShowingRun() const { return m_Phase != Phase::None && m_Run; }
    /// An action is handed over or under way.
    bool IsActive() const { return m_Phase != Phase::None; }
    /// The gauge's step and count when a model's program says it got to `step` of `count`
    /// (0 < step <= count). In any action but a run to a time, `step` of `count`. A run's program
    /// computes every step pass of the project, from its start to its end time, at once: its
    /// `step` of `count` is that share of the project's passes, and the gauge shows where it lies
    /// among the run's own passes (the project's passes before the run's first counted off, in
    /// units of 1 / `count` pass: of the run's passes times `count`). None in a run when that lies
    /// before the run, when the gauge's `shown` step and count stand further (the gauge never goes
    /// back within a run), when the run or the project counts no pass or when its steps would not
    /// fit the gauge.
    std::optional<std::pair<std::int32_t, std::int32_t>>
    ProgramProgress(std::int32_t step, std::int32_t count, std::pair<std::int32_t, std::int32_t> shown) const;
    /// The gauge's step and count after a pass of a run: the step passes done of the run's; none
    /// when the gauge's `shown` step and count stand further, as a program's line may have taken it.
    std::optional<std::pair<std::int32_t, std::int32_t>>
    PassProgress(std::pair<std::int32_t, std::int32_t> shown) const;
    /// Step passes done, and the step passes of the whole run (at least those done).
    int GetPassesDone() const { return m_Steps; }
    int GetPassCount() const { return std::max(m_PassCount, m_Steps); }
    /// Where the run stops: its pause or its end.
    boost::posix_time::ptime GetTarget() const { return m_Target; }

    /// The step passes of `blocks` from `from` until the first one not before `until`, each at the
    /// earliest next calculation time of the blocks after the one before, as the engine runs them;
    /// at most `limit`. None without blocks, without a next time or when `from` is not before `until`.
    static int CountPasses(const std::vector<HxElementaryModelBlock*>& blocks, boost::posix_time::ptime from,
                           boost::posix_time::ptime until, int limit = PassLimit);
    /// The state as it is now (a state that is none of the four reads as idle).
    static HxSimulationRunState::State Read(const HxSimulationRunState& state);
    /// The status bar's text of a pass: its time in the process-wide default time format.
    static std::string TimeText(boost::posix_time::ptime time);

private:
    enum class Phase
    {
        None,
        Handed,
        Open
    };

    void Start(bool run);

    Phase m_Phase = Phase::None;
    bool m_Run = false;
    bool m_Failed = false;
    int m_Passes = 0;
    int m_Steps = 0;
    int m_PassCount = 0;
    /// The step passes of the project from its start time to where the run begins, and to its end.
    int m_PassesBefore = 0;
    int m_ProjectPasses = 0;
    boost::posix_time::ptime m_Target;
    boost::posix_time::ptime m_LastTime;
    boost::posix_time::ptime m_LastStepTime;
};
