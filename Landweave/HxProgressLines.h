#pragma once

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_set>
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
/// step that only keeps maps counts the warnings of the run it keeps.
///
/// Warnings are told apart by a 64-bit digest of the program's name and the line, never by their
/// text, and the digests of at most `distinctBound` warnings are kept an action: a warning told
/// after that many, whose digest is not among them, counts every time it is told. The count is
/// exact up to the bound (bar a collision of two digests, about one in 10^10 at the bound), and the
/// memory it takes stays bounded whatever a program writes. Safe from any thread.
class HxProgramWarnings
{
public:
    static constexpr std::size_t DefaultDistinctBound = 65536;

    explicit HxProgramWarnings(std::size_t distinctBound = DefaultDistinctBound);

    /// Forgets the lines counted: a new action begins.
    void Restart();
    /// Counts `line` of `source` when it is a warning (`HxCallback::IsWarning`) not counted since
    /// the last `Restart`; answers whether it was counted.
    bool Count(const std::string& source, const std::string& line);
    /// The warnings counted, at most the largest int.
    int Get() const;

private:
    const std::size_t m_DistinctBound;
    mutable std::mutex m_Lock;
    std::unordered_set<std::uint64_t> m_Digests;
    std::uint64_t m_Count = 0;
};

/// A line of a model's program for the status bar: its text ("<source>: <line>") and, when the line
/// says "(k of n)", how far the program got.
struct HxProgramLine
{
    std::string text;
    std::optional<std::pair<std::int32_t, std::int32_t>> progress;
};

/// The lines of the progress details on their way from reporting threads to the window thread, and
/// the bound on what the details keep of one set of lines (since `Restart`): its first `headLines`
/// and its last `tailLines` lines, with one line between them that says how many were left out
/// (`LandweaveSDK::HxKeptLines::LeftOutLine`), however many lines are reported and however slowly
/// the window thread takes them. A line past the first ones that falls out of the last ones before
/// the window thread took it is never handed over. Safe from any thread.
class HxProgressLineQueue
{
public:
    /// Enough for every line of the longest runs that models tell of, a few lines a pass.
    static constexpr std::size_t DefaultHeadLines = 1000;
    static constexpr std::size_t DefaultTailLines = 1000;

    /// What the window thread takes. Lines of the head come only while no line after the head was
    /// handed over, so that appending `head` and then `tail` keeps the order.
    struct Update
    {
        /// Lines of the head not handed over before, to be appended.
        std::string head;
        /// When true, `tail` is the whole part after the head (the left-out line and the last lines)
        /// and replaces what was shown after the head; otherwise `tail` holds the lines after the
        /// head not handed over before, to be appended.
        bool replaceTail = false;
        std::string tail;

        bool IsEmpty() const { return head.empty() && tail.empty() && !replaceTail; }
    };

    explicit HxProgressLineQueue(std::size_t headLines = DefaultHeadLines,
                                 std::size_t tailLines = DefaultTailLines);

    /// Takes `line` (ended by its line end) into the set; true when no message was pending, so that
    /// the caller posts one.
    bool Append(std::string line);
    /// What changed since the last take; no message is pending afterwards.
    Update Take();
    /// A new set of lines begins: the lines of the set before, handed over or not, are forgotten.
    /// A pending message stays pending.
    void Restart();
    /// Whether nothing waits to be taken.
    bool IsEmpty() const;

private:
    const std::size_t m_HeadLines;
    const std::size_t m_TailLines;
    mutable std::mutex m_Lock;
    /// Lines of the set so far.
    std::uint64_t m_Count = 0;
    /// Lines of the head not taken yet, joined.
    std::string m_NewHead;
    /// The last lines after the head, at most `m_TailLines`; the last `m_NewLast` not taken yet.
    std::deque<std::string> m_Last;
    std::size_t m_NewLast = 0;
    /// Lines after the head that fell out of the last ones, and whether any did since the last take.
    std::uint64_t m_LeftOut = 0;
    bool m_LeftOutChanged = false;
    bool m_Posted = false;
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

/// The programs' lines for the status bar on their way to the window thread. Of the lines told
/// between two of the host's messages (`Seal`), one waits, with one message pending for it: the
/// latest line's text, with the latest progress that any of them told. The status bar shows the
/// latest line whatever the rate of lines, and still gets the last line told before a message of the
/// host before that message. Safe from any thread.
class HxPendingProgramLines
{
public:
    /// Keeps `line` in place of the line that waits since the last seal, with the progress of that
    /// line when `line` tells none; true when none waited, so that the caller posts a message.
    [[nodiscard]] bool Store(HxProgramLine line);
    /// The host posts a message next: a line stored afterwards waits behind the ones waiting now.
    void Seal();
    /// The line of the oldest pending message; none when no line waits.
    std::optional<HxProgramLine> Take();
    /// The lines waiting, one message pending for each.
    std::size_t GetPendingCount() const;

private:
    mutable std::mutex m_Lock;
    std::deque<HxProgramLine> m_Lines;
    /// Whether the last line waiting may still be replaced.
    bool m_Open = false;
};

/// The progress of any thread on its way to the window thread: lines for the progress box, the step
/// value and the programs' lines for the status bar, each with its messages pending bounded, and the
/// count of the programs' warnings. Whatever the programs write, the memory and the window thread's
/// work stay bounded. The post functions are fixed at construction and must be safe from any thread
/// (a host window's `Post`); an empty one means that its window does not exist and that part of the
/// report is skipped.
class HxProgressChannel
{
public:
    using PostFunction = std::function<void()>;

    HxProgressChannel(PostFunction postLines, PostFunction postValue, PostFunction postProgramLine = {});

    /// A progress report: formats and queues its line, stores its step and count, and posts what
    /// was not pending yet. Any thread; takes one lock at a time.
    void Report(const std::string& task, std::int32_t step, std::int32_t count, const std::string& message);
    /// A line of a model's program (the message function's arguments): counts it when it is a
    /// warning, queues it among the progress lines in the order of the reports, posting when none
    /// was pending, and keeps it for the status bar (`ProgramLines`), with how far it says the
    /// program got unless it is a kept run's line (`HxCallback::IsKeptRunSource`), posting when no
    /// message of the status bar's is pending. Any thread; takes one lock at a time.
    void ReportMessage(const std::string& source, const std::string& line);
    /// The host is about to post a message that follows the programs' lines told so far (a pass's
    /// end, a change of the run state): the status bar sees them before it. Any thread.
    void SealProgramLine() { m_ProgramLines.Seal(); }

    HxProgressLineQueue& Lines() { return m_Lines; }
    HxProgressValue& Value() { return m_Value; }
    HxPendingProgramLines& ProgramLines() { return m_ProgramLines; }
    HxProgramWarnings& Warnings() { return m_Warnings; }

private:
    PostFunction m_PostLines;
    PostFunction m_PostValue;
    PostFunction m_PostProgramLine;
    HxProgressLineQueue m_Lines;
    HxProgressValue m_Value;
    HxPendingProgramLines m_ProgramLines;
    HxProgramWarnings m_Warnings;
};
