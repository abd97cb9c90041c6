#include "HxProgressLines.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cstdio>

using boost::posix_time::time_duration;

std::string HxProgressStamp::Get(const time_duration& timeOfDay)
{
    const time_duration seconds(timeOfDay.hours(), timeOfDay.minutes(), timeOfDay.seconds());
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Time.is_special() || seconds != m_Time)
    {
        m_Time = seconds;
        m_Text = boost::posix_time::to_simple_string(seconds);
        ++m_Builds;
    }
    return m_Text;
}

std::string HxProgressStamp::Now()
{
    return Get(boost::posix_time::second_clock::local_time().time_of_day());
}

int HxProgressStamp::GetBuildCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Builds;
}

HxProgressStamp& HxProgressStamp::Shared()
{
    static HxProgressStamp stamp;
    return stamp;
}

std::string FormatProgressLine(const std::string& stamp, const std::string& task, std::int32_t step,
                               std::int32_t count, const std::string& message)
{
    char buffer[512];
    if (count <= 0)
        std::snprintf(buffer, sizeof buffer, "%s\t%s completed.\r\n", stamp.c_str(), task.c_str());
    else if (step != 0 && !message.empty())
        std::snprintf(buffer, sizeof buffer, "%s\t%s (%d / %d): %s\r\n", stamp.c_str(), task.c_str(),
                      static_cast<int>(step), static_cast<int>(count), message.c_str());
    else if (step != 0)
        std::snprintf(buffer, sizeof buffer, "%s\t%s (%d / %d)\r\n", stamp.c_str(), task.c_str(),
                      static_cast<int>(step), static_cast<int>(count));
    else if (message.empty())
        std::snprintf(buffer, sizeof buffer, "%s\t%s\r\n", stamp.c_str(), task.c_str());
    else
        std::snprintf(buffer, sizeof buffer, "%s\t%s %s\r\n", stamp.c_str(), task.c_str(), message.c_str());
    return buffer;
}

bool HxProgressLineQueue::Append(std::string line)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const bool wasEmpty = m_Lines.empty();
    m_Lines.push_back(std::move(line));
    return wasEmpty;
}

std::string HxProgressLineQueue::TakeAll()
{
    std::deque<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        lines.swap(m_Lines);
    }
    std::string text;
    for (const std::string& line : lines)
        text += line;
    return text;
}

bool HxProgressLineQueue::IsEmpty() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Lines.empty();
}

bool HxProgressValue::Store(std::int32_t step, std::int32_t count)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Step = step;
    m_Count = count;
    const bool wasPending = m_Pending;
    m_Pending = true;
    return !wasPending;
}

std::pair<std::int32_t, std::int32_t> HxProgressValue::Take()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Pending = false;
    return {m_Step, m_Count};
}

bool HxProgressValue::IsPending() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Pending;
}

HxProgressChannel::HxProgressChannel(PostFunction postLines, PostFunction postValue)
    : m_PostLines(std::move(postLines)), m_PostValue(std::move(postValue))
{
}

void HxProgressChannel::Report(const std::string& task, std::int32_t step, std::int32_t count,
                               const std::string& message)
{
    if (m_PostLines)
    {
        const std::string line =
            FormatProgressLine(HxProgressStamp::Shared().Now(), task, step, count, message);
        if (m_Lines.Append(line))
            m_PostLines();
    }
    if (m_PostValue && m_Value.Store(step, count))
        m_PostValue();
}
