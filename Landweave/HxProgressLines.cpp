#include "HxProgressLines.h"

#include "LandweaveSDK/HxCallback.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cctype>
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

std::string FormatMessageLine(const std::string& stamp, const std::string& source, const std::string& line)
{
    return stamp + "\t" + source + ": " + line + "\r\n";
}

namespace
{
/// Reads the decimal number at `at` in `text`, of at most 9 digits, and moves `at` past it.
std::optional<std::int32_t> ReadNumber(const std::string& text, std::size_t& at)
{
    std::int32_t value = 0;
    std::size_t digits = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
    {
        if (++digits > 9)
            return std::nullopt;
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    return digits > 0 ? std::optional<std::int32_t>(value) : std::nullopt;
}
} // namespace

std::optional<std::pair<std::int32_t, std::int32_t>> ParseProgramProgress(const std::string& line)
{
    static const std::string of = " of ";
    for (std::size_t open = line.find('('); open != std::string::npos; open = line.find('(', open + 1))
    {
        std::size_t at = open + 1;
        const auto step = ReadNumber(line, at);
        if (!step || line.compare(at, of.size(), of) != 0)
            continue;
        at += of.size();
        const auto count = ReadNumber(line, at);
        if (!count || at >= line.size() || line[at] != ')')
            continue;
        if (*step > 0 && *step <= *count)
            return std::make_pair(*step, *count);
    }
    return std::nullopt;
}

void HxProgramWarnings::Restart()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Counted.clear();
}

bool HxProgramWarnings::Count(const std::string& source, const std::string& line)
{
    if (!LandweaveSDK::HxCallback::IsWarning(line))
        return false;
    // The lines of a kept run are the program's own lines told again.
    const std::string program = LandweaveSDK::HxCallback::ProgramOfSource(source);
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Counted.insert(program + '\n' + line).second;
}

int HxProgramWarnings::Get() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return static_cast<int>(m_Counted.size());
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

HxProgressChannel::HxProgressChannel(PostFunction postLines, PostFunction postValue,
                                     PostProgramLineFunction postProgramLine)
    : m_PostLines(std::move(postLines)), m_PostValue(std::move(postValue)),
      m_PostProgramLine(std::move(postProgramLine))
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

void HxProgressChannel::ReportMessage(const std::string& source, const std::string& line)
{
    m_Warnings.Count(source, line);
    if (m_PostLines && m_Lines.Append(FormatMessageLine(HxProgressStamp::Shared().Now(), source, line)))
        m_PostLines();
    // A kept run's lines are told at once and say nothing of how far the action got.
    if (m_PostProgramLine)
        m_PostProgramLine({source + ": " + line, LandweaveSDK::HxCallback::IsKeptRunSource(source)
                                                     ? std::nullopt
                                                     : ParseProgramProgress(line)});
}
