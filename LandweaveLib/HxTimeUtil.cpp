#include "LandweaveLib/HxTimeUtil.h"

#include "LandweaveLib/HxFormatString.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <atomic>
#include <ctime>
#include <locale>
#include <sstream>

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

template <class T>
std::string Write(const T& value)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

// Reads one value with the library's default input form; `value` changes only on success.
template <class T>
bool Read(const char* text, T& value)
{
    std::istringstream stream(text);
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
    value = read;
    return true;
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
    case TimeFormatDate: return Write(time.date());
    case TimeFormatDateTime: return Write(time);
    case TimeFormatTimeSeconds:
    case TimeFormatTimeMilliseconds: return Write(time.time_of_day());
    default: return "-";
    }
}

bool ConvertStringToTime(const char* text, boost::posix_time::ptime& time, ETimeFormat format)
{
    using namespace boost::posix_time;
    using boost::gregorian::date;
    if (text == nullptr)
        return false;
    switch (Resolve(format))
    {
    case TimeFormatYear:
    {
        int year = 0;
        if (!Read(text, year) || year < 0 || year > 0xFFFF)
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
        if (!Read(text, day))
            return false;
        time = ptime(day);
        return true;
    }
    case TimeFormatDateTime: return Read(text, time);
    case TimeFormatTimeSeconds:
    case TimeFormatTimeMilliseconds:
    {
        time_duration duration;
        if (!Read(text, duration))
            return false;
        time = ptime(date(2000, 1, 1), duration);
        return true;
    }
    default: return false;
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
