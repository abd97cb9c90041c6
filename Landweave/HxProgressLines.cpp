/*
 * Turns progress reports and program output from worker threads into text and values that a window
 * thread can fetch at its own pace. HxProgressChannel is the entry point: it formats a line,
 * stores it in a small holder, and calls a post function only when the holder's Append or Store
 * answers true. The window thread answers such a message with Take, which empties the holder or
 * advances it by one line. Each holder guards its state with its own mutex, so the channel needs
 * none.
 */
#include "HxProgressLines.h"

#include "LandweaveSDK/HxCallback.h"
#include "LandweaveSDK/HxKeptLines.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

using boost::posix_time::time_duration;

std::string HxProgressStamp::Get(const time_duration& timeOfDay)
{
    // Rebuilding from whole hours, minutes and seconds drops the fraction, so calls within one
    // second compare equal and share the cached text.
    const time_duration seconds(timeOfDay.hours(), timeOfDay.minutes(), timeOfDay.seconds());
    std::lock_guard<std::mutex> lock(m_Lock);
    // A new stamp holds not_a_date_time, so the first call builds the text whatever the time is.
    if (m_Time.is_special() || seconds != m_Time)
    {
        m_Time = seconds;
        m_Text = boost::posix_time::to_simple_string(seconds);
        ++m_Builds;
    }
    // The copy is made while the lock is held, so another thread cannot rebuild the text during
    // it.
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
    // The count is tested first: step 3 with count 0 gives "completed.", while step 0 with a
    // positive count leaves the numbers out.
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
    // Nine digits give at most 999999999, which fits in 32 bits, so the multiplication below
    // cannot overflow. A tenth digit rejects the number.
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
    // A bracket that does not fit only moves the search to the next one: in "Step (a) pass (3 of
    // 12)" the first fails at "a" and the second gives 3 and 12.
    for (std::size_t open = line.find('('); open != std::string::npos; open = line.find('(', open + 1))
    {
        std::size_t at = open + 1;
        const auto step = ReadNumber(line, at);
        // The position is at most the line's length, so compare does not throw when the line ends
        // right after the digits; it just finds no match.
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

HxProgramWarnings::HxProgramWarnings(std::size_t distinctBound) : m_DistinctBound(distinctBound) {}

void HxProgramWarnings::Restart()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Digests.clear();
    m_Count = 0;
}

bool HxProgramWarnings::Count(const std::string& source, const std::string& line)
{
    if (!LandweaveSDK::HxCallback::IsWarning(line))
        return false;
    // The lines of a kept run are the program's own lines told again.
    const std::uint64_t digest =
        std::hash<std::string>()(LandweaveSDK::HxCallback::ProgramOfSource(source) + '\n' + line);
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Digests.count(digest) != 0)
        return false;
    // A full set stops growing, but counting goes on. With a bound of 2, the warnings A, B, C, C,
    // A count 4: C is never remembered and counts twice, while the second A is recognised.
    if (m_Digests.size() < m_DistinctBound)
        m_Digests.insert(digest);
    ++m_Count;
    return true;
}

int HxProgramWarnings::Get() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // The 64-bit count is clamped before the cast, so a huge count cannot turn negative.
    return static_cast<int>(std::min<std::uint64_t>(m_Count, std::numeric_limits<int>::max()));
}

HxProgressLineQueue::HxProgressLineQueue(std::size_t headLines, std::size_t tailLines)
    : m_HeadLines(headLines), m_TailLines(tailLines)
{
}

bool HxProgressLineQueue::Append(std::string line)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // The old count decides: with two head lines, counts 0 and 1 go to the head and the third line
    // starts the tail.
    if (m_Count++ < m_HeadLines)
        m_NewHead += line;
    else
    {
        m_Last.push_back(std::move(line));
        ++m_NewLast;
        if (m_Last.size() > m_TailLines)
        {
            m_Last.pop_front();
            ++m_LeftOut;
            m_LeftOutChanged = true;
            // The oldest line falls out first. If it had been taken, the number of new lines
            // stands; if all were new, it was one of them. With a tail of 3, a fourth untaken line
            // makes this 4, cut back to 3.
            m_NewLast = std::min(m_NewLast, m_Last.size());
        }
    }
    const bool post = !m_Posted;
    m_Posted = true;
    return post;
}

HxProgressLineQueue::Update HxProgressLineQueue::Take()
{
    Update update;
    std::lock_guard<std::mutex> lock(m_Lock);
    update.head.swap(m_NewHead);
    update.replaceTail = m_LeftOutChanged;
    if (update.replaceTail)
        update.tail = LandweaveSDK::HxKeptLines::LeftOutLine(m_LeftOut) + "\r\n";
    // With 5 lines kept and 2 of them new, copying starts at index 3. After a line fell out, the
    // shown tail is stale at its front, so all kept lines are sent.
    const std::size_t first = update.replaceTail ? 0 : m_Last.size() - m_NewLast;
    for (std::size_t i = first; i < m_Last.size(); ++i)
        update.tail += m_Last[i];
    m_NewLast = 0;
    m_LeftOutChanged = false;
    // Cleared under the same lock that empties the queue, so a line appended right afterwards asks
    // for a new message and is not stranded.
    m_Posted = false;
    return update;
}

void HxProgressLineQueue::Restart()
{
    // m_Posted is left alone because a message already under way will still lead to a Take;
    // clearing it would allow a second one.
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Count = 0;
    m_NewHead.clear();
    m_Last.clear();
    m_NewLast = 0;
    m_LeftOut = 0;
    m_LeftOutChanged = false;
}

bool HxProgressLineQueue::IsEmpty() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_NewHead.empty() && m_NewLast == 0 && !m_LeftOutChanged;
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

bool HxPendingProgramLines::Store(HxProgramLine line)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Open && !m_Lines.empty())
    {
        // How far the program got stays told when a later line says nothing of it.
        if (!line.progress)
            line.progress = m_Lines.back().progress;
        // The message posted for the replaced line now serves this one, hence false. After "a (2
        // of 5)" and then "b", the waiting line is "b" with progress 2 of 5.
        m_Lines.back() = std::move(line);
        return false;
    }
    m_Lines.push_back(std::move(line));
    m_Open = true;
    return true;
}

void HxPendingProgramLines::Seal()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Only closes the last line to replacement; the next Store then appends and asks for its own
    // message, keeping one message per waiting line.
    m_Open = false;
}

std::optional<HxProgramLine> HxPendingProgramLines::Take()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Lines.empty())
        return std::nullopt;
    HxProgramLine line = std::move(m_Lines.front());
    m_Lines.pop_front();
    // The line taken was the open one: the next line needs a message of its own.
    if (m_Lines.empty())
        m_Open = false;
    return line;
}

std::size_t HxPendingProgramLines::GetPendingCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Lines.size();
}

HxProgressChannel::HxProgressChannel(PostFunction postLines, PostFunction postValue,
                                     PostFunction postProgramLine)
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
        // Append has released its lock before the post function runs, so posting never happens
        // under the queue's mutex.
        if (m_Lines.Append(line))
            m_PostLines();
    }
    // Without a post function the value is not stored either, so no pending mark is left that
    // nobody would clear.
    if (m_PostValue && m_Value.Store(step, count))
        m_PostValue();
}

void HxProgressChannel::ReportMessage(const std::string& source, const std::string& line)
{
    // Counted ahead of the window checks, so the warning count is right even when no window
    // exists.
    m_Warnings.Count(source, line);
    if (m_PostLines && m_Lines.Append(FormatMessageLine(HxProgressStamp::Shared().Now(), source, line)))
        m_PostLines();
    // A kept run's lines are told at once and say nothing of how far the action got.
    if (m_PostProgramLine &&
        m_ProgramLines.Store({source + ": " + line, LandweaveSDK::HxCallback::IsKeptRunSource(source)
                                                        ? std::nullopt
                                                        : ParseProgramProgress(line)}))
        m_PostProgramLine();
}
