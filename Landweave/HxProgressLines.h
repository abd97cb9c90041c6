#pragma once

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

/// The time stamp of progress lines: the local time of day to the second, as "hh:mm:ss". The text is
/// made again whenever the second differs from the cached one, so a stamp keeps counting across
/// midnight. Safe from any thread.
class HxProgressStamp
{
public:
    /// The stamp of `timeOfDay` (fractions of a second dropped).
    std::string Get(const boost::posix_time::time_duration& timeOfDay);
    /// The stamp of the local time now.
    std::string Now();
    /// How often the text was made; for the tests of the cache.
    int GetBuildCount() const;

    /// The process-wide stamp that the progress lines use.
    static HxProgressStamp& Shared();

private:
    mutable std::mutex m_Lock;
    boost::posix_time::time_duration m_Time = boost::posix_time::not_a_date_time;
    std::string m_Text;
    int m_Builds = 0;
};

/// One progress line: the stamp, a tab, the task and what the report says of its steps, ended by CR
/// LF; at most 511 characters (a longer line is cut and keeps no line end).
std::string FormatProgressLine(const std::string& stamp, const std::string& task, std::int32_t step,
                               std::int32_t count, const std::string& message);

/// Lines waiting to be appended to the progress details, handed from reporting threads to the window
/// thread. Safe from any thread.
class HxProgressLineQueue
{
public:
    /// Queues `line`; true when the queue was empty before, so that the caller posts one message per
    /// non-empty queue.
    bool Append(std::string line);
    /// Takes every queued line, leaving the queue empty, and answers them joined in order.
    std::string TakeAll();
    bool IsEmpty() const;

private:
    mutable std::mutex m_Lock;
    std::deque<std::string> m_Lines;
};

/// The last reported step and number of steps, handed from reporting threads to the window thread
/// with at most one message pending. Safe from any thread.
class HxProgressValue
{
public:
    /// Stores the values; true when none was pending before, so that the caller posts.
    [[nodiscard]] bool Store(std::int32_t step, std::int32_t count);
    /// The latest values; clears the pending mark.
    std::pair<std::int32_t, std::int32_t> Take();
    bool IsPending() const;

private:
    mutable std::mutex m_Lock;
    std::int32_t m_Step = 0;
    std::int32_t m_Count = 0;
    bool m_Pending = false;
};

/// The progress of any thread on its way to the window thread: lines for the progress box and the
/// step value for the status bar, each with its one pending message. The two post functions are
/// fixed at construction and must be safe from any thread (a host window's `Post`); an empty one
/// means that its window does not exist and that part of the report is skipped.
class HxProgressChannel
{
public:
    using PostFunction = std::function<void()>;

    HxProgressChannel(PostFunction postLines, PostFunction postValue);

    /// A progress report: formats and queues its line, stores its step and count, and posts what
    /// was not pending yet. Any thread; takes one lock at a time.
    void Report(const std::string& task, std::int32_t step, std::int32_t count, const std::string& message);

    HxProgressLineQueue& Lines() { return m_Lines; }
    HxProgressValue& Value() { return m_Value; }

private:
    PostFunction m_PostLines;
    PostFunction m_PostValue;
    HxProgressLineQueue m_Lines;
    HxProgressValue m_Value;
};
