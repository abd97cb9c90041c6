#pragma once

#include <boost/date_time/posix_time/ptime.hpp>

#include <string>

/// Simulation times as text and back, in one of five display forms, with one process-wide default
/// form. All forms use the date-time library's English month abbreviations and the "C" locale.
namespace LandweaveLib::TimeUtil
{

enum ETimeFormat
{
    TimeFormatYear = 0,             ///< 2010
    TimeFormatDate = 1,             ///< 2010-Jan-01
    TimeFormatDateTime = 2,         ///< 2010-Jan-01 12:30:00, a fraction of a second only when not zero
    TimeFormatTimeSeconds = 3,      ///< 12:30:00, the time of day
    TimeFormatTimeMilliseconds = 4, ///< the same as TimeFormatTimeSeconds
    TimeFormatDefault = 5           ///< the process-wide default form
};

/// `time` in `format`; "-" for a value that names no form. The special values are written
/// "not-a-date-time", "+infinity" and "-infinity" in every form, the year form included.
std::string ConvertTimeToString(const boost::posix_time::ptime& time, ETimeFormat format);

/// Reads `text` in `format` into `time`. Answers false, leaving `time` unchanged, when the text is not
/// a time of that form, when it names a time the calendar does not have (years outside 1400 to 9999
/// included) and for a value that names no form. Year and date forms give midnight of January 1 or
/// of the date; the time-of-day forms give that time on 2000-Jan-01.
///
/// The year form reads the leading whole number and ignores what follows it. The other forms take
/// white space around the text and nothing else: the date "2010-Jan-01" (month abbreviations in any
/// letter case), the date and time "2010-Jan-01 12:30:00" (two-digit fields; the time of day may end
/// after the hours or the minutes and may have a fraction of a second after the seconds; without it
/// the time is midnight), the time of day "12:30:00" (hours of any number of digits, the rest as in
/// the date and time), and in all three the special values' names. Fields that exceed their unit roll
/// over ("30:00:00" is 06:00 on the next day, "2010-Jan-01 10:99:00" is 11:39), but a time past the
/// calendar's end is refused.
bool ConvertStringToTime(const char* text, boost::posix_time::ptime& time, ETimeFormat format);

/// The process-wide default form, `TimeFormatDate` at start. The host sets it on its window thread;
/// every thread reads it.
void SetTimeFormat(ETimeFormat format);
ETimeFormat GetTimeFormat();

/// The current local date and time in whole seconds.
boost::posix_time::ptime GetCurrentDateTime();

/// `GetCurrentDateTime` in `TimeFormatDateTime`.
std::string GetCurrentDateTimeAsString();

} // namespace LandweaveLib::TimeUtil
