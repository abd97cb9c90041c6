/*
 * Follows one simulation action from its hand-over to its end and works out where the gauge stands
 * meanwhile. Starting an action clears the shared counters and sets the phase to handed; run
 * states then move it to open and finally through Close, which gives the outcome. Passes and
 * errors count only while the phase is open. For a run, the passes are counted ahead by walking
 * the blocks' next times, and both progress methods measure against that count.
 */
#include "HxRunProgress.h"

#include "LandweaveLib/HxTimeUtil.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxSimulationEngine.h"

#include <limits>
#include <stdexcept>

using boost::posix_time::ptime;

namespace
{
/// Whether `at` of `total` lies before what the gauge's `shown` step and count show.
bool Behind(std::int64_t at, std::int64_t total, std::pair<std::int32_t, std::int32_t> shown)
{
    // at / total against shown.first / shown.second, without division.
    return shown.second > 0 && at * shown.second < static_cast<std::int64_t>(shown.first) * total;
}
} // namespace

// Overwrites an action that is still open and drops its outcome, so a caller who wants that
// outcome calls Close first. The cleared times are not-a-date-time, by which Close recognises a
// run without a step pass.
void HxRunProgress::Start(bool run)
{
    m_Phase = Phase::Handed;
    m_Run = run;
    m_Failed = false;
    m_Passes = 0;
    m_Steps = 0;
    m_PassCount = 0;
    m_PassesBefore = 0;
    m_ProjectPasses = 0;
    m_Target = ptime();
    m_LastTime = ptime();
    m_LastStepTime = ptime();
}

void HxRunProgress::StartAction()
{
    Start(false);
}

void HxRunProgress::StartRun(const HxModelController& controller, const HxSimulationEngine& engine,
                             ptime until, const std::set<ptime>& pauses, std::optional<ptime> start)
{
    Start(true);
    const ptime from = start.value_or(engine.GetSimulationTime());
    m_Target = until;
    // The pause watcher stops the run after the pass that reaches the first pause after this time.
    if (const auto pause = pauses.upper_bound(from); pause != pauses.end() && *pause < until)
        m_Target = *pause;
    // With the time at day 0, the end at day 10 and pauses at days 0, 4 and 12, the target is now
    // day 4: a pause at the starting time itself does not count.
    const std::vector<HxElementaryModelBlock*> blocks = controller.GetElementaryModelBlocks();
    m_PassCount = CountPasses(blocks, from, m_Target);
    const ptime projectStart = engine.GetSimulationStartTime();
    m_PassesBefore = CountPasses(blocks, projectStart, from);
    m_ProjectPasses = CountPasses(blocks, projectStart, engine.GetSimulationEndTime());
}

std::optional<HxRunProgress::Outcome> HxRunProgress::OnRunState(HxSimulationRunState::State state)
{
    switch (m_Phase)
    {
    case Phase::Handed:
        if (state != HxSimulationRunState::EIdle && state != HxSimulationRunState::EClosing)
            m_Phase = Phase::Open;
        return std::nullopt;
    case Phase::Open:
        // Closing ends an open action just as idle does, while a change between busy and running
        // leaves it open.
        if (state == HxSimulationRunState::EIdle || state == HxSimulationRunState::EClosing)
            return Close();
        return std::nullopt;
    case Phase::None:
    default:
        return std::nullopt;
    }
}

bool HxRunProgress::OnPass(ptime time, HxModelController::ComputationPhase phase)
{
    if (m_Phase != Phase::Open)
        return false;
    ++m_Passes;
    m_LastTime = time;
    if (phase == HxModelController::EStep)
    {
        ++m_Steps;
        m_LastStepTime = time;
    }
    return m_Run;
}

void HxRunProgress::OnError()
{
    if (m_Phase == Phase::Open)
        m_Failed = true;
}

std::optional<HxRunProgress::Outcome> HxRunProgress::Close()
{
    if (m_Phase == Phase::None)
        return std::nullopt;
    m_Phase = Phase::None;
    Outcome outcome;
    outcome.time = m_LastTime;
    outcome.passes = m_Passes;
    outcome.run = m_Run;
    // A run is judged by its last step pass, not its last pass of any phase. With the target at
    // day 10, a last step at day 8 is not reached and one at day 11 is.
    if (m_Run)
        outcome.reached = !m_Failed && !m_LastStepTime.is_special() && m_LastStepTime >= m_Target;
    else
        outcome.reached = !m_Failed && m_Passes > 0;
    return outcome;
}

std::optional<std::pair<std::int32_t, std::int32_t>>
HxRunProgress::ProgramProgress(std::int32_t step, std::int32_t count,
                               std::pair<std::int32_t, std::int32_t> shown) const
{
    if (step <= 0 || step > count)
        return std::nullopt;
    if (!IsShowingRun())
        return std::make_pair(step, count);
    const std::int64_t passes = GetPassCount();
    // Example: 20 project passes, 5 before the run, 10 in the run and a count of 4 give a total of
    // 40. Step 1 yields 20 - 20 = 0 and shows nothing, step 2 yields 20 of 40, and step 4 yields
    // 60, capped to 40.
    const std::int64_t total = passes * count;
    if (passes <= 0 || m_ProjectPasses <= 0 || total > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    // step / count of the project's passes, less the passes before the run, in units of 1 / count.
    const std::int64_t at = std::min(static_cast<std::int64_t>(step) * m_ProjectPasses -
                                         static_cast<std::int64_t>(m_PassesBefore) * count,
                                     total);
    if (at <= 0 || Behind(at, total, shown))
        return std::nullopt;
    return std::make_pair(static_cast<std::int32_t>(at), static_cast<std::int32_t>(total));
}

std::optional<std::pair<std::int32_t, std::int32_t>>
HxRunProgress::PassProgress(std::pair<std::int32_t, std::int32_t> shown) const
{
    // The pass count grows with the steps done, so 12 steps where 10 were counted show as 12 of
    // 12.
    const int passes = GetPassCount();
    if (Behind(GetPassesDone(), passes, shown))
        return std::nullopt;
    return std::make_pair(static_cast<std::int32_t>(GetPassesDone()), static_cast<std::int32_t>(passes));
}

// The last pass may overshoot: from hour 0 until hour 10 with next times every 4 hours, the passes
// at 4, 8 and 12 give 3.
int HxRunProgress::CountPasses(const std::vector<HxElementaryModelBlock*>& blocks, ptime from, ptime until,
                               int limit)
{
    int passes = 0;
    ptime time = from;
    while (passes < limit && !time.is_special() && !until.is_special() && time < until)
    {
        ptime next;
        for (const HxElementaryModelBlock* block : blocks)
        {
            try
            {
                const ptime candidate = block->ComputeNextTime(time);
                if (!candidate.is_special() && (next.is_not_a_date_time() || candidate < next))
                    next = candidate;
            }
            catch (const std::exception&)
            {
                // A time past the calendar's end: the run fails there, and so does the counting.
            }
        }
        // A next time that does not advance would otherwise repeat the same pass until the limit.
        if (next.is_not_a_date_time() || next <= time)
            break;
        time = next;
        ++passes;
    }
    return passes;
}

HxSimulationRunState::State HxRunProgress::Read(const HxSimulationRunState& state)
{
    for (const HxSimulationRunState::State each :
         {HxSimulationRunState::EBusy, HxSimulationRunState::ERunning, HxSimulationRunState::EClosing})
        if (state.Equals(each))
            return each;
    return HxSimulationRunState::EIdle;
}

std::string HxRunProgress::TimeText(ptime time)
{
    return LandweaveLib::TimeUtil::ConvertTimeToString(time, LandweaveLib::TimeUtil::TimeFormatDefault);
}
