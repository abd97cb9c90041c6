/*
 * Decides which end times and pauses a simulation accepts, and keeps both in one list of times
 * whose last entry is the end. ApplyEndTime moves that last entry, PausesWithoutEnd takes it off,
 * and HxPausesPresenter::GetProjectPauses puts it back after editing. The presenters work on their
 * own copies, so a change reaches a project only when a caller fetches the result.
 */
#include "HxSimulationTimeRules.h"

#include "LandweaveLib/HxMessageBox.h"

#include <algorithm>

using boost::posix_time::ptime;
namespace TimeUtil = LandweaveLib::TimeUtil;
namespace UI = LandweaveLib::UI;

namespace HxSimulationTimeRules
{
std::string CheckEndTime(const ptime& start, const ptime& current, const ptime& end)
{
    // The negated form also refuses not-a-date-time, which compares false in every ordering.
    if (!(end > start))
        return "Simulation end time must be later than simulation start time.";
    if (end < current)
        return "Simulation end time cannot be set before the current simulation time.";
    return std::string();
}

std::vector<ptime> ApplyEndTime(std::vector<ptime> pauses, const ptime& end)
{
    std::sort(pauses.begin(), pauses.end());
    if (pauses.empty())
        return {end};
    // With pauses 10, 20, 30, an end of 15 gives 10, 15; an end of 40 finds no later pause, so the
    // last entry 30 gives way and 10, 20, 40 remains.
    auto replaced = std::lower_bound(pauses.begin(), pauses.end(), end);
    if (replaced == pauses.end())
        replaced = pauses.end() - 1;
    *replaced = end;
    pauses.erase(replaced + 1, pauses.end());
    return pauses;
}

std::set<ptime> PausesWithoutEnd(const std::vector<ptime>& pauses)
{
    if (pauses.empty())
        return {};
    // Goes by position, so the list must already have its end time last.
    return std::set<ptime>(pauses.begin(), pauses.end() - 1);
}
} // namespace HxSimulationTimeRules

HxSimulationEndTimePresenter::HxSimulationEndTimePresenter(const ptime& time) : m_Time(time)
{
    if (!time.is_special())
        m_Text = TimeUtil::ConvertTimeToString(time, TimeUtil::TimeFormatDefault);
}

bool HxSimulationEndTimePresenter::Accept(const std::string& text)
{
    ptime time;
    // Parses into a local, so a refused text leaves the stored time and text as they were.
    if (!TimeUtil::ConvertStringToTime(text.c_str(), time, TimeUtil::TimeFormatDefault) || time.is_special())
    {
        UI::ShowMessageBox("Time is not of the form \"year-month-day time\".", std::string(),
                           UI::MB_OK | UI::MB_ICONINFORMATION);
        return false;
    }
    m_Time = time;
    m_Text = text;
    return true;
}

HxPausesPresenter::HxPausesPresenter(const ptime& start, const ptime& current, const ptime& end,
                                     std::set<ptime> pauses)
    : m_Start(start), m_Current(current), m_End(end), m_Pauses(std::move(pauses))
{
}

bool HxPausesPresenter::Add(const ptime& time)
{
    if (time.is_special() || !(m_Start < time && time < m_End))
        return false;
    return m_Pauses.insert(time).second;
}

void HxPausesPresenter::Add(const std::vector<ptime>& times)
{
    for (const ptime& time : times)
        Add(time);
}

void HxPausesPresenter::Remove(const std::vector<int>& lines)
{
    std::vector<ptime> removed;
    // The line numbers refer to this snapshot; erasing from the set while counting would shift the
    // later ones. A repeated or out-of-range line changes nothing.
    const std::vector<ptime> ordered(m_Pauses.begin(), m_Pauses.end());
    for (int line : lines)
    {
        if (line >= 0 && line < static_cast<int>(ordered.size()))
            removed.push_back(ordered[static_cast<std::size_t>(line)]);
    }
    for (const ptime& time : removed)
        m_Pauses.erase(time);
}

std::vector<std::string> HxPausesPresenter::GetLines() const
{
    std::vector<std::string> lines;
    for (const ptime& time : m_Pauses)
        lines.push_back(TimeUtil::ConvertTimeToString(time, TimeUtil::TimeFormatDefault));
    return lines;
}

int HxPausesPresenter::GetFormatPosition()
{
    const int format = static_cast<int>(TimeUtil::GetTimeFormat());
    return format >= 0 && format <= 4 ? format : 1;
}

void HxPausesPresenter::SetFormatPosition(int position)
{
    if (position >= 0 && position <= 4)
        TimeUtil::SetTimeFormat(static_cast<TimeUtil::ETimeFormat>(position));
}

std::vector<ptime> HxPausesPresenter::GetProjectPauses() const
{
    std::vector<ptime> pauses(m_Pauses.begin(), m_Pauses.end());
    // Pauses taken by Add lie before m_End, so appending it keeps them in order.
    pauses.push_back(m_End);
    return pauses;
}
