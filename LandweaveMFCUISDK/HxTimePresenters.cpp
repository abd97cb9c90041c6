/*
 * Backs a group of time dialogs: typed text is turned into Boost times, input that fails a check
 * is answered with a message box, and a series of times can be generated from a start, an end and
 * a step. Accept is the gate in each presenter; it returns false after a refusal and stores the
 * result on success. The moments editor changes a working set, copies it out on Accept, and fills
 * the add and generate presenters with the simulation's times beforehand. The unit last chosen for
 * a series is shared between generate presenters through one variable.
 */
#include "LandweaveMFCUISDK/HxTimePresenters.h"

#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxMessageBox.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace LandweaveMFCUISDK
{

namespace UI = LandweaveLib::UI;
using boost::posix_time::ptime;
using boost::posix_time::time_duration;

namespace
{
void Information(const std::string& text)
{
    UI::ShowMessageBox(text, std::string(), UI::MB_OK | UI::MB_ICONINFORMATION);
}

void Plain(const std::string& text)
{
    UI::ShowMessageBox(text, std::string(), UI::MB_OK);
}

/// The dialog framework's whole-number check: blanks around the number allowed.
bool ReadInteger(const std::string& text, long long& value)
{
    // Text that is empty or all blanks is refused here. The trimming matters for the end check
    // below: strtoll skips leading blanks itself but stops at trailing ones.
    const std::string::size_type begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return false;
    const std::string::size_type end = text.find_last_not_of(" \t");
    const std::string trimmed = text.substr(begin, end - begin + 1);
    // strtoll reports overflow through errno and does not clear it on success, so a leftover
    // ERANGE would make a good number fail.
    errno = 0;
    char* stop = nullptr;
    value = std::strtoll(trimmed.c_str(), &stop, 10);
    // The number must use up the whole trimmed text: " 12 " gives 12, while "12a" and "1.5" stop
    // early and are refused.
    return stop == trimmed.c_str() + trimmed.size() && errno != ERANGE;
}

// Unit of the last series, kept for the life of the process. Open reads it; SetSharedUnit and
// Accept write it, and both keep it between Years and Seconds.
int g_SharedUnit = HxGenerateTimesPresenter::Years;

/// The date `months` months after `start`, keeping its day of month, or the last day of the month
/// when the month is shorter or `start` is the last day of its month. False past the calendar's end.
bool AddMonths(const boost::gregorian::date& start, std::int64_t months, boost::gregorian::date& result)
{
    // Counts months from year 0 with January as 0, so that division gives the year and the
    // remainder the month. 30 November 2023 plus 3 months: 2023 * 12 + 10 + 3 = 24289, which is
    // year 2024, remainder 1, so February.
    const std::int64_t total = static_cast<std::int64_t>(start.year()) * 12 + (start.month() - 1) + months;
    const std::int64_t year = total / 12;
    // Has to come before the casts and the date constructor, which throws for a year above 9999.
    if (year > 9999)
        return false;
    const int month = static_cast<int>(total % 12) + 1;
    const int lastDay = boost::gregorian::gregorian_calendar::end_of_month_day(
        static_cast<unsigned short>(year), static_cast<unsigned short>(month));
    const bool startAtMonthEnd = start == start.end_of_month();
    // One month after 30 January 2023 is 28 February, cut to the shorter month; one month after 28
    // February 2023 is 31 March, because a month end stays a month end.
    const int day = startAtMonthEnd ? lastDay : std::min<int>(start.day(), lastDay);
    result = boost::gregorian::date(static_cast<unsigned short>(year), static_cast<unsigned short>(month),
                                    static_cast<unsigned short>(day));
    return true;
}
} // namespace

std::string TimeToText(const ptime& time)
{
    return LandweaveLib::TimeUtil::ConvertTimeToString(time, LandweaveLib::TimeUtil::TimeFormatDefault);
}

bool TextToTime(const std::string& text, ptime& time)
{
    return LandweaveLib::TimeUtil::ConvertStringToTime(text.c_str(), time,
                                                       LandweaveLib::TimeUtil::TimeFormatDefault);
}

HxHostTimes HxHostTimes::Ask()
{
    HxHostTimes times;
    times.start = HxSendLandweaveMessage::GetSimulationStartTime();
    times.current = HxSendLandweaveMessage::GetSimulationTime();
    times.end = HxSendLandweaveMessage::GetSimulationEndTime();
    return times;
}

// One time within the period

ptime HxSetTimePresenter::GetTime() const
{
    ptime time(boost::posix_time::not_a_date_time);
    TextToTime(timeText, time);
    return time;
}

// Both limits are inclusive and each is checked only when it is set. timeText changes on success
// alone, so a refused text leaves the earlier one in place.
bool HxSetTimePresenter::Accept(const std::string& text)
{
    ptime time(boost::posix_time::not_a_date_time);
    if (!TextToTime(text, time))
    {
        Information("Time is not of the form \"year-month-day time\".");
        return false;
    }
    if (HasFirst() && time < First())
    {
        Information("Specified time must be later than simulation start time.");
        return false;
    }
    if (HasLast() && time > Last())
    {
        Information("Specified time must be earlier than simulation end time.");
        return false;
    }
    timeText = text;
    return true;
}

// A series of times

const std::vector<std::string>& HxGenerateTimesPresenter::UnitNames()
{
    // The order must stay in step with the lengths table in ApproximateNumberOfMoments, which is
    // indexed by unit.
    static const std::vector<std::string> names = {"years", "months", "days", "hours", "minutes", "seconds"};
    return names;
}

int HxGenerateTimesPresenter::GetSharedUnit()
{
    return g_SharedUnit;
}

// A value outside the unit range is ignored and the earlier choice stays, unlike in Accept, which
// falls back to Years.
void HxGenerateTimesPresenter::SetSharedUnit(int unit)
{
    if (unit >= Years && unit <= Seconds)
        g_SharedUnit = unit;
}

// Fills the fields before the dialog is shown. A known limit replaces any text already there;
// without one, an existing text is kept, and an empty field gets the current time. The limits and
// current time must therefore be set before this call.
void HxGenerateTimesPresenter::Open()
{
    if (HasFirst())
        startText = FirstText();
    if (HasLast())
        endText = LastText();
    if (startText.empty())
        startText = currentText;
    if (endText.empty())
        endText = currentText;
    unit = g_SharedUnit;
}

// Estimates the count without building the list, so that Accept can refuse or ask first. A year
// counts as 365 days and a month as 30. It counts whole steps and leaves out the start: one day in
// steps of 5 hours gives 24 / 5 = 4, while Generate returns 5 times.
std::int64_t HxGenerateTimesPresenter::ApproximateNumberOfMoments(const time_duration& interval, int unit,
                                                                  int stepLength)
{
    static const std::int64_t hour = time_duration(1, 0, 0).total_microseconds();
    static const std::int64_t lengths[] = {8760 * hour, 720 * hour, 24 * hour, hour, hour / 60, hour / 3600};
    // The unit is used as an index and the step as a divisor, so both are checked first; a special
    // interval has no usable length.
    if (unit < Years || unit > Seconds || stepLength < 1 || interval.is_special())
        return 0;
    // Dividing twice keeps the product of unit and step, which may pass 64 bits, out of the sum.
    return interval.total_microseconds() / lengths[unit] / stepLength;
}

// The start is the first time returned, and the end appears only if a step lands on it. Bad input
// gives an empty list; equal start and end give one time. Years, months and days step on the date
// and keep the start's time of day, while smaller units add a fixed duration.
std::vector<ptime> HxGenerateTimesPresenter::Generate(const ptime& start, const ptime& end, int unit,
                                                      int stepLength)
{
    std::vector<ptime> times;
    if (stepLength < 1 || start.is_special() || end.is_special() || start > end)
        return times;
    if (unit == Years || unit == Months || unit == Days)
    {
        const boost::gregorian::date first = start.date();
        const boost::gregorian::date last = end.date();
        const time_duration timeOfDay = start.time_of_day();
        const std::int64_t days = (last - first).days();
        for (std::int64_t k = 0;; ++k)
        {
            boost::gregorian::date date;
            if (unit == Days)
            {
                // Tested before the date is built, so no date past the last one is ever formed.
                // With 10 days and a step of 4 the offsets are 0, 4 and 8; 12 ends the loop.
                if (k * stepLength > days)
                    break;
                date = first + boost::gregorian::days(static_cast<long>(k * stepLength));
            }
            else
            {
                // Counted from the first date each time, not from the previous result, so a
                // shortened month does not carry on: 30 January 2023 is followed by 28 February
                // and then 30 March.
                const std::int64_t months = k * stepLength * (unit == Years ? 12 : 1);
                if (!AddMonths(first, months, date) || date > last)
                    break;
            }
            times.push_back(ptime(date, timeOfDay));
        }
        return times;
    }
    if (unit < Hours || unit > Seconds)
        return times;
    const time_duration stepDuration = unit == Hours ? time_duration(boost::posix_time::hours(stepLength))
                                       : unit == Minutes
                                           ? time_duration(boost::posix_time::minutes(stepLength))
                                           : time_duration(boost::posix_time::seconds(stepLength));
    for (ptime time = start;;)
    {
        // From 10:00 to 12:30 in steps of one hour this stores 10:00, 11:00 and 12:00, then stops
        // with 30 minutes left. A remainder equal to the step still gives one more time.
        times.push_back(time);
        // Comparing what is left keeps a step past the calendar's end from being added at all.
        if (end - time < stepDuration)
            break;
        time += stepDuration;
    }
    return times;
}

// Checks run from the step through the texts, limits and order to the expected count, and the
// first failure ends the call. m_Times is replaced only once all have passed.
bool HxGenerateTimesPresenter::Accept(const std::string& start, const std::string& end,
                                      const std::string& stepText, int chosenUnit)
{
    long long stepValue = 0;
    if (!ReadInteger(stepText, stepValue))
    {
        UI::ShowMessageBox("Please enter an integer.", std::string(), UI::MB_OK | UI::MB_ICONEXCLAMATION);
        return false;
    }
    // ReadInteger yields 64 bits but the step is stored as an int, so the range must be checked
    // before the cast below.
    if (stepValue < 1 || stepValue > INT_MAX)
    {
        UI::ShowMessageBox("Please enter an integer between 1 and 2147483647.", std::string(),
                           UI::MB_OK | UI::MB_ICONEXCLAMATION);
        return false;
    }
    ptime first(boost::posix_time::not_a_date_time);
    ptime last(boost::posix_time::not_a_date_time);
    if (!TextToTime(start, first))
    {
        Information("Start time is not of the form \"year-month-day time\".");
        return false;
    }
    if (!TextToTime(end, last))
    {
        Information("End time is not of the form \"year-month-day time\".");
        return false;
    }
    // From here on the entries are kept even if a later check refuses them.
    startText = start;
    endText = end;
    step = static_cast<int>(stepValue);
    if (HasFirst() && first < First())
    {
        Information("Interval start time must be later than simulation start time.");
        return false;
    }
    if (HasLast() && last > Last())
    {
        Information("Interval end time must be earlier than simulation end time.");
        return false;
    }
    if (!(first < last))
    {
        Information("Interval start time must be earlier than interval end time.");
        return false;
    }
    // Unit and shared unit are stored before the count is judged, so the choice is remembered even
    // when the user answers No.
    if (chosenUnit < Years || chosenUnit > Seconds)
        chosenUnit = Years;
    unit = chosenUnit;
    g_SharedUnit = chosenUnit;
    // Judged before Generate runs, as a step of one second over years would build a huge list. An
    // estimate of exactly 100 passes without a question.
    const std::int64_t estimate = ApproximateNumberOfMoments(last - first, unit, step);
    if (estimate > 1000000)
    {
        Information(
            "Number of moments to generate is approximated to be more than one million.\nPlease respecify.");
        return false;
    }
    if (estimate > 100 &&
        UI::ShowMessageBox("You are about to generate more than 100 pauses?\nWould you like to continue?",
                           std::string(), UI::MB_YESNO | UI::MB_ICONQUESTION) != UI::IDYES)
        return false;
    m_Times.clear();
    m_Times.reserve(static_cast<std::size_t>(estimate) + 1);
    m_Times = Generate(first, last, unit, step);
    return true;
}

// One moment

void HxAddMomentPresenter::SetTime(const ptime& time)
{
    timeText = LandweaveLib::TimeUtil::ConvertTimeToString(time, format);
}

ptime HxAddMomentPresenter::GetTime() const
{
    ptime time(boost::posix_time::not_a_date_time);
    TextToTime(timeText, time);
    return time;
}

bool HxAddMomentPresenter::Accept(const std::string& text)
{
    ptime time(boost::posix_time::not_a_date_time);
    if (!TextToTime(text, time))
    {
        Plain("Entered value is not a valid time");
        return false;
    }
    timeText = text;
    return true;
}

// A list of moments

void HxEditMomentsPresenter::Reset()
{
    // m_Set is the working copy. Rebuilding it from m_Moments drops edits not yet accepted and
    // merges duplicates.
    m_Set.clear();
    m_Set.insert(m_Moments.begin(), m_Moments.end());
}

// A line's position is its index in the set's order, which Delete counts on.
std::vector<std::string> HxEditMomentsPresenter::GetLines() const
{
    std::vector<std::string> lines;
    for (const ptime& time : m_Set)
        lines.push_back(TimeToText(time));
    return lines;
}

bool HxEditMomentsPresenter::Add(const ptime& time)
{
    if (!m_Set.insert(time).second)
    {
        Plain("Time already specified");
        return false;
    }
    return true;
}

// Unlike the single Add, times already in the set are skipped without a message, so a generated
// series may overlap the list.
void HxEditMomentsPresenter::Add(const std::vector<ptime>& times)
{
    m_Set.insert(times.begin(), times.end());
}

void HxEditMomentsPresenter::Delete(const std::vector<int>& lines)
{
    std::vector<ptime> doomed;
    int line = 0;
    for (const ptime& time : m_Set)
    {
        for (int selected : lines)
        {
            if (selected == line)
            {
                doomed.push_back(time);
                break;
            }
        }
        ++line;
    }
    for (const ptime& time : doomed)
        m_Set.erase(time);
}

void HxEditMomentsPresenter::PrepareAdd(HxAddMomentPresenter& add)
{
    add.caption = "Add moment";
    add.SetTime(HxSendLandweaveMessage::GetSimulationTime());
}

void HxEditMomentsPresenter::PrepareGenerate(HxGenerateTimesPresenter& generate)
{
    const HxHostTimes times = HxHostTimes::Ask();
    generate.SetStartTime(times.start);
    generate.SetEndTime(times.end);
    generate.SetCurrentTime(times.current);
    generate.caption = "Generate moments";
}

// Until this succeeds, edits live in m_Set alone. An empty set is refused and m_Moments keeps its
// earlier content.
bool HxEditMomentsPresenter::Accept()
{
    if (m_Set.empty())
    {
        Plain("You have to specify at least one moment");
        return false;
    }
    m_Moments.assign(m_Set.begin(), m_Set.end());
    return true;
}

// A free date and time

HxEditTimePresenter::HxEditTimePresenter(const ptime& time)
    : m_Time(time.is_special() ? LandweaveLib::TimeUtil::GetCurrentDateTime() : time)
{
    // A special time was replaced by the current one above. The text is written with Boost's
    // stream operator, the counterpart of the one Accept reads with.
    if (!m_Time.is_special())
    {
        std::ostringstream out;
        out << m_Time;
        if (out)
            m_Text = out.str();
    }
}

// Reads with Boost's stream operator instead of TextToTime. A failed read, a special value,
// trailing text or an exception all lead to the same message, and the stored time and text stay as
// they were.
bool HxEditTimePresenter::Accept(const std::string& text)
{
    ptime time(boost::posix_time::not_a_date_time);
    bool read = false;
    try
    {
        std::istringstream in(text);
        in >> time;
        // Only blanks may follow the time.
        read = !in.fail() && !time.is_special() && (in >> std::ws).eof();
    }
    catch (const std::exception&)
    {
        read = false;
    }
    if (!read)
    {
        Plain("Please enter a valid date and time");
        return false;
    }
    m_Time = time;
    m_Text = text;
    return true;
}

} // namespace LandweaveMFCUISDK
