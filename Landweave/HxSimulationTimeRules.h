#pragma once

#include "LandweaveLib/HxTimeUtil.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <set>
#include <string>
#include <vector>

/// The rules of the simulation end time and the pauses of a run, without windows.
namespace HxSimulationTimeRules
{
/// The refusal of `end` as new end time of a simulation from `start` now at `current`; empty when
/// it is accepted.
std::string CheckEndTime(const boost::posix_time::ptime& start, const boost::posix_time::ptime& current,
                         const boost::posix_time::ptime& end);

/// The project's pauses (the last is the end time) after the end time became `end`: the first pause
/// not earlier than `end`, or the last one when there is none, is replaced by `end` and the pauses
/// after it are dropped. The pauses are sorted first.
std::vector<boost::posix_time::ptime> ApplyEndTime(std::vector<boost::posix_time::ptime> pauses,
                                                   const boost::posix_time::ptime& end);

/// The project's pauses without the last one, which is the end time.
std::set<boost::posix_time::ptime> PausesWithoutEnd(const std::vector<boost::posix_time::ptime>& pauses);
} // namespace HxSimulationTimeRules

/// The end-time dialog: the time as text in the process-wide default form, and its reading on OK.
class HxSimulationEndTimePresenter
{
public:
    /// Shows a valid `time`; not-a-date-time and the infinities leave the text empty.
    explicit HxSimulationEndTimePresenter(const boost::posix_time::ptime& time);

    const boost::posix_time::ptime& GetTime() const { return m_Time; }
    const std::string& GetText() const { return m_Text; }
    /// Takes `text` when it reads as a time; false, after an information box, when the dialog stays
    /// open.
    bool Accept(const std::string& text);

private:
    boost::posix_time::ptime m_Time;
    std::string m_Text;
};

/// The pauses dialog: the pauses strictly between the start and the end time, ascending, in the
/// process-wide default time form, which the dialog's radio group chooses.
class HxPausesPresenter
{
public:
    HxPausesPresenter(const boost::posix_time::ptime& start, const boost::posix_time::ptime& current,
                      const boost::posix_time::ptime& end, std::set<boost::posix_time::ptime> pauses);

    const boost::posix_time::ptime& GetStartTime() const { return m_Start; }
    const boost::posix_time::ptime& GetCurrentTime() const { return m_Current; }
    const boost::posix_time::ptime& GetEndTime() const { return m_End; }
    const std::set<boost::posix_time::ptime>& GetPauses() const { return m_Pauses; }

    /// Adds `time` when it lies strictly between the start and the end time; true when the set grew.
    bool Add(const boost::posix_time::ptime& time);
    /// Adds each of `times` that lies strictly between the start and the end time.
    void Add(const std::vector<boost::posix_time::ptime>& times);
    /// Removes the pauses on the given lines.
    void Remove(const std::vector<int>& lines);
    /// The list's lines, ascending, in the default time form.
    std::vector<std::string> GetLines() const;

    /// The radio position (0 year, 1 date, 2 date and time, 3 seconds, 4 milliseconds) of the
    /// process-wide default time form; 1 for a form outside them.
    static int GetFormatPosition();
    /// Makes the form of `position` the process-wide default one.
    static void SetFormatPosition(int position);

    /// What the project keeps: the pauses ascending, followed by the end time.
    std::vector<boost::posix_time::ptime> GetProjectPauses() const;

private:
    boost::posix_time::ptime m_Start;
    boost::posix_time::ptime m_Current;
    boost::posix_time::ptime m_End;
    std::set<boost::posix_time::ptime> m_Pauses;
};
