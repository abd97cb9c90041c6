#pragma once

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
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

/// One line of a model's program in the progress details, in the shape the headless runner prints
/// it: the stamp, a tab, the source, ": " and the line, ended by CR LF. A program's line is kept
/// whole, however long.
std::string FormatMessageLine(const std::string& stamp, const std::string& source, const std::string& line);

/// How far a program's line says the program got: k and n of the first "(k of n)" in it, for
/// 0 < k <= n; none when it says nothing of the kind.
std::optional<std::pair<std::int32_t, std::int32_t>> ParseProgramProgress(const std::string& line);

/// The warnings among the lines of a model's programs during one simulation action: each distinct
/// warning of a program once. A line told again from the run whose maps a step keeps (its source is
/// `HxCallback::KeptRunSource` of the program's name) counts as the program's own line, so that the
/// passes of a run that keep one run's maps tell its warnings without counting them again, while a
/// step that only keeps maps counts the warnings of the run it keeps. Safe from any thread.
class HxProgramWarnings
{
public:
    /// Forgets the lines counted: a new action begins.
    void Restart();
    /// Counts `line` of `source` when it is a warning (`HxCallback::IsWarning`) not counted since
    /// the last `Restart`; answers whether it was counted.
    bool Count(const std::string& source, const std::string& line);
    int Get() const;

private:
    mutable std::mutex m_Lock;
    std::set<std::string> m_Counted;
};

/// A line of a model's program for the status bar: its text ("<source>: <line>") and, when the line
/// says "(k of n)", how far the program got.
struct HxProgramLine
{
    std::string text;
    std::optional<std::pair<std::int32_t, std::int32_t>> progress;
};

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
/// step value for the status bar, each with its one pending message; the programs' lines for the
/// status bar, one message each, so that they reach it in order with the messages of the passes that
/// their host posts; and the count of the programs' warnings. The post functions are fixed at
/// construction and must be safe from any thread (a host window's `Post`); an empty one means that
/// its window does not exist and that part of the report is skipped.
class HxProgressChannel
{
public:
    using PostFunction = std::function<void()>;
    using PostProgramLineFunction = std::function<void(HxProgramLine)>;

    HxProgressChannel(PostFunction postLines, PostFunction postValue,
                      PostProgramLineFunction postProgramLine = {});

    /// A progress report: formats and queues its line, stores its step and count, and posts what
    /// was not pending yet. Any thread; takes one lock at a time.
    void Report(const std::string& task, std::int32_t step, std::int32_t count, const std::string& message);
    /// A line of a model's program (the message function's arguments): counts it when it is a
    /// warning, queues it among the progress lines in the order of the reports, posting when none
    /// was pending, and posts it for the status bar, with how far it says the program got unless it
    /// is a kept run's line (`HxCallback::IsKeptRunSource`). Any thread; takes one lock at a time.
    void ReportMessage(const std::string& source, const std::string& line);

    HxProgressLineQueue& Lines() { return m_Lines; }
    HxProgressValue& Value() { return m_Value; }
    HxProgramWarnings& Warnings() { return m_Warnings; }

private:
    PostFunction m_PostLines;
    PostFunction m_PostValue;
    PostProgramLineFunction m_PostProgramLine;
    HxProgressLineQueue m_Lines;
    HxProgressValue m_Value;
    HxProgramWarnings m_Warnings;
};
