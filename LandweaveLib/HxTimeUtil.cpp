#include "LandweaveLib/HxTimeUtil.h"

#include "LandweaveLib/HxFormatString.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <limits>
#include <locale>
#include <sstream>
#include <string_view>

namespace LandweaveLib::TimeUtil
{

namespace
{

// Written by one thread, read by all: atomic so that a reader never sees a torn or stale-forever value.
std::atomic<int> g_DefaultFormat{TimeFormatDate};

ETimeFormat Resolve(ETimeFormat format)
{
    return format == TimeFormatDefault ? GetTimeFormat() : format;
}

template <class T> std::string Write(const T& value)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads one value with the library's default input form; `value` changes only on success. With
// `whole` the value must take all of the text.
template <class T> bool Read(std::string_view text, T& value, bool whole)
{
    std::istringstream stream{std::string(text)};
    stream.imbue(std::locale::classic());
    T read;
    try
    {
        stream >> read;
    }
    catch (const std::exception&)
    {
        // The date library may throw for a text it cannot take; that is a bad text, not a failure.
        return false;
    }
    if (stream.fail())
        return false;
    if (whole && stream.rdbuf()->sgetc() != std::char_traits<char>::eof())
        return false;
    value = read;
    return true;
}

// The numeric forms are taken apart here rather than by the date library's stream input, which
// skips any one character where a separator belongs, reads only the first digits of a longer field
// (so "2010-Jan-01 2000000000000:00:00" would be 20:00) and multiplies an hour count of up to 19
// digits without a check. Every field is read with its width and bounded before it reaches the
// library, so no arithmetic can overflow; fields within their width keep rolling over as in the
// library ("30:00:00" is a day and six hours).
class Fields
{
public:
    explicit Fields(std::string_view text) : m_Text(text) {}

    bool AtEnd() const { return m_Text.empty(); }

    bool Take(char c)
    {
        if (m_Text.empty() || m_Text.front() != c)
            return false;
        m_Text.remove_prefix(1);
        return true;
    }

    bool TakeBlanks()
    {
        const std::size_t before = m_Text.size();
        while (!m_Text.empty() && IsBlank(m_Text.front()))
            m_Text.remove_prefix(1);
        return m_Text.size() < before;
    }

    // A number of at least `minDigits` and at most `maxDigits` digits whose value is at most `max`.
    bool Number(std::size_t minDigits, std::size_t maxDigits, std::int64_t max, std::int64_t& value)
    {
        std::size_t count = 0;
        value = 0;
        while (count < m_Text.size() && IsDigit(m_Text[count]))
        {
            if (count == maxDigits)
                return false;
            value = value * 10 + (m_Text[count] - '0');
            if (value > max)
                return false;
            ++count;
        }
        if (count < minDigits)
            return false;
        m_Text.remove_prefix(count);
        return true;
    }

    // The digits after a decimal point as a count of the duration's smallest unit: the first
    // digits up to its resolution count, further digits are dropped.
    bool Fraction(std::int64_t& value)
    {
        std::size_t count = 0;
        value = 0;
        const unsigned short resolution = boost::posix_time::time_duration::num_fractional_digits();
        for (; count < m_Text.size() && IsDigit(m_Text[count]); ++count)
            if (count < resolution)
                value = value * 10 + (m_Text[count] - '0');
        if (count == 0)
            return false;
        for (std::size_t padded = count; padded < resolution; ++padded)
            value *= 10;
        m_Text.remove_prefix(count);
        return true;
    }

    // The month as its English abbreviation in any letter case, 1 to 12.
    bool Month(int& month)
    {
        static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                            "jul", "aug", "sep", "oct", "nov", "dec"};
        if (m_Text.size() < 3)
            return false;
        char word[3];
        for (int i = 0; i < 3; ++i)
        {
            const char c = m_Text[i];
            word[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        for (int i = 0; i < 12; ++i)
            if (std::equal(word, word + 3, names[i]))
            {
                month = i + 1;
                m_Text.remove_prefix(3);
                return true;
            }
        return false;
    }

private:
    std::string_view m_Text;
};

// "2010-Jan-01": four digits, the month's abbreviation and two digits.
bool ReadDate(Fields& fields, boost::gregorian::date& day)
{
    std::int64_t year = 0;
    std::int64_t dayOfMonth = 0;
    int month = 0;
    if (!fields.Number(4, 4, 9999, year) || !fields.Take('-') || !fields.Month(month) || !fields.Take('-') ||
        !fields.Number(2, 2, 99, dayOfMonth))
        return false;
    try
    {
        day = boost::gregorian::date(static_cast<unsigned short>(year), static_cast<unsigned short>(month),
                                     static_cast<unsigned short>(dayOfMonth));
    }
    catch (const std::out_of_range&)
    {
        // A date the calendar does not have (a year before 1400, February 30) is a bad text.
        return false;
    }
    return true;
}

// Hours[:MM[:SS[.fraction]]] with two-digit minutes and seconds; the hours have from `minHourDigits`
// to `maxHourDigits` digits and a value of at most `maxHours`.
bool ReadTimeOfDay(Fields& fields, std::size_t minHourDigits, std::size_t maxHourDigits,
                   std::int64_t maxHours, boost::posix_time::time_duration& duration)
{
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
    std::int64_t fraction = 0;
    if (!fields.Number(minHourDigits, maxHourDigits, maxHours, hours))
        return false;
    if (fields.Take(':'))
    {
        if (!fields.Number(2, 2, 99, minutes))
            return false;
        if (fields.Take(':'))
        {
            if (!fields.Number(2, 2, 99, seconds))
                return false;
            if (fields.Take('.') && !fields.Fraction(fraction))
                return false;
        }
    }
    duration = boost::posix_time::time_duration(hours, minutes, seconds, fraction);
    return true;
}

// Whether `time` can be a time of the calendar: a special value or a moment from 1400-Jan-01 to the
// end of 9999-Dec-31. Fields that roll over can carry a time past the end.
bool IsInCalendar(const boost::posix_time::ptime& time)
{
    using namespace boost::posix_time;
    using boost::gregorian::date;
    static const ptime first(date(1400, 1, 1));
    static const ptime last(date(9999, 12, 31), hours(24) - time_duration::unit());
    return time.is_special() || (first <= time && time <= last);
}

bool HasDigit(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), IsDigit);
}

} // namespace

std::string ConvertTimeToString(const boost::posix_time::ptime& time, ETimeFormat format)
{
    switch (Resolve(format))
    {
    case TimeFormatYear:
        // A special value has no year; its name is the only sensible text.
        if (time.is_special())
            return Write(time.date());
        return FormatString("%d", static_cast<int>(time.date().year()));
    case TimeFormatDate:
        return Write(time.date());
    case TimeFormatDateTime:
        return Write(time);
    case TimeFormatTimeSeconds:
    case TimeFormatTimeMilliseconds:
        return Write(time.time_of_day());
    default:
        return "-";
    }
}

bool ConvertStringToTime(const char* text, boost::posix_time::ptime& time, ETimeFormat format)
{
    using namespace boost::posix_time;
    using boost::gregorian::date;
    if (text == nullptr)
        return false;
    // The date library's forms take white space around the text and nothing else after it. A text
    // without digits can only be the name of a special value ("not-a-date-time", "+infinity"), which
    // the library reads.
    const std::string_view body = TrimBlanks(text);
    const bool named = !body.empty() && !HasDigit(body);
    Fields fields(body);
    switch (Resolve(format))
    {
    case TimeFormatYear:
    {
        int year = 0;
        if (!Read(text, year, false) || year < 0 || year > 0xFFFF)
            return false;
        try
        {
            time = ptime(date(static_cast<unsigned short>(year), 1, 1));
        }
        catch (const std::out_of_range&)
        {
            // A year the calendar does not have is a bad text, not a failure of the program.
            return false;
        }
        return true;
    }
    case TimeFormatDate:
    {
        date day;
        if (named ? !Read(body, day, true) : !ReadDate(fields, day) || !fields.AtEnd())
            return false;
        time = ptime(day);
        return true;
    }
    case TimeFormatDateTime:
    {
        ptime read;
        if (named)
        {
            if (!Read(body, read, true))
                return false;
        }
        else
        {
            date day;
            time_duration timeOfDay(0, 0, 0);
            if (!ReadDate(fields, day))
                return false;
            if (fields.TakeBlanks() && !ReadTimeOfDay(fields, 2, 2, 99, timeOfDay))
                return false;
            if (!fields.AtEnd())
                return false;
            read = ptime(day, timeOfDay);
        }
        if (!IsInCalendar(read))
            return false;
        time = read;
        return true;
    }
    case TimeFormatTimeSeconds:
    case TimeFormatTimeMilliseconds:
    {
        // A time of day of any length in hours is counted from 2000-Jan-01, so more hours than
        // remain to the calendar's end can only be refused.
        static const std::int64_t maxHours = (date(9999, 12, 31) - date(2000, 1, 1)).days() * 24 + 23;
        time_duration duration;
        if (named)
        {
            if (!Read(body, duration, true) || !duration.is_special())
                return false;
        }
        else if (!ReadTimeOfDay(fields, 1, std::numeric_limits<std::size_t>::max(), maxHours, duration) ||
                 !fields.AtEnd())
            return false;
        const ptime read(date(2000, 1, 1), duration);
        if (!IsInCalendar(read))
            return false;
        time = read;
        return true;
    }
    default:
        return false;
    }
}

void SetTimeFormat(ETimeFormat format)
{
    g_DefaultFormat.store(format, std::memory_order_relaxed);
}

ETimeFormat GetTimeFormat()
{
    return static_cast<ETimeFormat>(g_DefaultFormat.load(std::memory_order_relaxed));
}

boost::posix_time::ptime GetCurrentDateTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return boost::posix_time::ptime_from_tm(local);
}

std::string GetCurrentDateTimeAsString()
{
    return ConvertTimeToString(GetCurrentDateTime(), TimeFormatDateTime);
}

} // namespace LandweaveLib::TimeUtil
