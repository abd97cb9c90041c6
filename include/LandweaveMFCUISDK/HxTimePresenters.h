#pragma once

#include "LandweaveLib/HxTimeUtil.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace LandweaveMFCUISDK
{

/// Times as the time dialogs show and read them: the process-wide default time form. Reading
/// answers false, leaving `time` unchanged, for a text that is no time of that form.
std::string TimeToText(const boost::posix_time::ptime& time);
bool TextToTime(const std::string& text, boost::posix_time::ptime& time);

/// The simulation start, current and end time as the host answers them; not-a-date-time each
/// without a host or an open project.
struct HxHostTimes
{
    boost::posix_time::ptime start;
    boost::posix_time::ptime current;
    boost::posix_time::ptime end;

    static HxHostTimes Ask();
};

/// Optional limits of an entered time: the first and the last allowed time, each with a flag.
class HxTimeLimits
{
public:
    void SetStartTime(const boost::posix_time::ptime& time)
    {
        m_First = time;
        m_HasFirst = true;
    }
    void SetEndTime(const boost::posix_time::ptime& time)
    {
        m_Last = time;
        m_HasLast = true;
    }
    bool HasFirst() const { return m_HasFirst; }
    bool HasLast() const { return m_HasLast; }
    const boost::posix_time::ptime& First() const { return m_First; }
    const boost::posix_time::ptime& Last() const { return m_Last; }
    /// The limits as the read-only boxes show them; empty for one that is not set.
    std::string FirstText() const { return m_HasFirst ? TimeToText(m_First) : std::string(); }
    std::string LastText() const { return m_HasLast ? TimeToText(m_Last) : std::string(); }

private:
    boost::posix_time::ptime m_First;
    boost::posix_time::ptime m_Last;
    bool m_HasFirst = false;
    bool m_HasLast = false;
};

/// The dialog that asks for one time within the simulation period.
class HxSetTimePresenter : public HxTimeLimits
{
public:
    std::string caption = "Set time";
    /// The text of the current-time box.
    std::string currentText;
    /// The text of the time box; empty when the dialog opens.
    std::string timeText;

    void SetCurrentTime(const boost::posix_time::ptime& time) { currentText = TimeToText(time); }
    /// The time box's text read as a time; not-a-date-time when it does not read.
    boost::posix_time::ptime GetTime() const;
    /// Takes `text` when it is a time within the limits (a limit itself included); false, after an
    /// information box, otherwise.
    bool Accept(const std::string& text);
};

/// The dialog that generates a regular series of times, and the generation itself.
class HxGenerateTimesPresenter : public HxTimeLimits
{
public:
    enum Unit
    {
        Years = 0,
        Months,
        Days,
        Hours,
        Minutes,
        Seconds
    };

    /// The texts of the unit list, in unit order.
    static const std::vector<std::string>& UnitNames();
    /// The unit every generate-times dialog opens on: the one chosen at the last accepted OK of any
    /// of them (years at first). Window thread only.
    static int GetSharedUnit();
    static void SetSharedUnit(int unit);

    std::string caption = "Generate times";
    std::string currentText;
    std::string startText;
    std::string endText;
    int step = 1;
    int unit = Years;

    void SetCurrentTime(const boost::posix_time::ptime& time) { currentText = TimeToText(time); }
    /// Fills the interval boxes from the limits or else from the current time, and the unit from the
    /// shared one, as the dialog opens.
    void Open();
    /// Reads and checks the entered values and generates the times; false, after a message box or
    /// a question answered other than Yes, when the dialog stays open.
    bool Accept(const std::string& start, const std::string& end, const std::string& stepText,
                int chosenUnit);
    /// The generated times, valid after `Accept` answered true.
    const std::vector<boost::posix_time::ptime>& GetTimes() const { return m_Times; }

    /// The estimated number of moments in `interval`: its microseconds divided (whole numbers) by
    /// the unit's length times `stepLength`, where a year counts 8760 hours and a month 720 hours.
    static std::int64_t ApproximateNumberOfMoments(const boost::posix_time::time_duration& interval, int unit,
                                                   int stepLength);
    /// The times from `start` to `end` in steps of `stepLength` units. Years, months and days walk the
    /// calendar from the start's date (a month step keeps the start's day of month and takes the last
    /// day of shorter months; a start on a month's last day gives every month's last day) and keep
    /// the start's time of day, with the end compared by date only; hours, minutes and seconds add the
    /// step until the end is passed. Nothing for a step below 1 or special times.
    static std::vector<boost::posix_time::ptime> Generate(const boost::posix_time::ptime& start,
                                                          const boost::posix_time::ptime& end, int unit,
                                                          int stepLength);

private:
    std::vector<boost::posix_time::ptime> m_Times;
};

/// The dialog that asks for one moment, in a time form of its own.
class HxAddMomentPresenter
{
public:
    std::string caption = "Set time";
    std::string timeText;
    LandweaveLib::TimeUtil::ETimeFormat format = LandweaveLib::TimeUtil::TimeFormatDefault;

    void SetTime(const boost::posix_time::ptime& time);
    /// The text read in the default form, whatever `format`; not-a-date-time when it does not read.
    boost::posix_time::ptime GetTime() const;
    /// Takes `text` when it reads as a time; false, after a message box, otherwise.
    bool Accept(const std::string& text);
};

/// The dialog that edits a list of moments: a working set, ascending without duplicates.
class HxEditMomentsPresenter
{
public:
    void SetMoments(const std::vector<boost::posix_time::ptime>& moments) { m_Moments = moments; }
    /// The moments handed in, or after `Accept` the edited ones, ascending without duplicates.
    const std::vector<boost::posix_time::ptime>& GetMoments() const { return m_Moments; }

    /// Puts the working set back to the moments handed in.
    void Reset();
    /// The working set as the list shows it, ascending.
    std::vector<std::string> GetLines() const;
    /// Adds `time`; false, after a message box, when it is already in the set.
    bool Add(const boost::posix_time::ptime& time);
    /// Adds all of them; those already in the set merge.
    void Add(const std::vector<boost::posix_time::ptime>& times);
    /// Removes the times on the given lines.
    void Delete(const std::vector<int>& lines);
    /// The add-moment dialog as the Add button opens it: captioned "Add moment", preset with the
    /// host's current simulation time.
    static void PrepareAdd(HxAddMomentPresenter& add);
    /// The generate-times dialog as the Generate button opens it: the host's start and end times as
    /// limits, its current time, captioned "Generate moments".
    static void PrepareGenerate(HxGenerateTimesPresenter& generate);
    /// Replaces the moments by the working set; false, after a message box, when the set is empty.
    bool Accept();

private:
    std::vector<boost::posix_time::ptime> m_Moments;
    std::set<boost::posix_time::ptime> m_Set;
};

/// The dialog that asks for a free date and time, in the date-time library's stream form.
class HxEditTimePresenter
{
public:
    /// Starts at `time`, or at the current local time (whole seconds) for not-a-date-time and the
    /// infinities.
    explicit HxEditTimePresenter(const boost::posix_time::ptime& time);

    const boost::posix_time::ptime& GetTime() const { return m_Time; }
    /// The time in the stream form ("2010-Jan-01 12:30:00"); empty when it cannot be written.
    const std::string& GetText() const { return m_Text; }
    /// Takes `text` when it reads as a time in the stream form; false, after a message box, otherwise.
    bool Accept(const std::string& text);

private:
    boost::posix_time::ptime m_Time;
    std::string m_Text;
};

} // namespace LandweaveMFCUISDK
