#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace LandweaveSDK
{

/// The process-wide progress function that the host sets while the system starts and that any code
/// may report through, and beside it the message function for lines the user should see that are
/// no progress: the warnings and notes of a model's external program. Both are set once before
/// they are used from other threads; read afterwards. Both are called on the thread that computes
/// the model (the simulation worker in the desktop): a receiver that shows them in windows passes
/// them on to its window thread.
///
/// A program's lines reach the message function as the program writes them, escaped
/// (`ReportMessage`), with the program's file name as their source. When a step keeps the maps of
/// an earlier run instead of running the program, the block says so once in each action (its XML id
/// as the source, "the inputs are those of the last run: its maps are kept") and then tells the
/// lines that run wrote, with `KeptRunSource` of the program's name as their source.
///
/// An action is what a user starts and reads the lines of as one: a step, an update, a reset or a
/// run of the desktop, the whole process of the headless runner. A host whose user reads the lines
/// of each action apart calls `BeginAction` before it hands the next action to the thread that
/// computes the model; a host that never calls it is one action.
class HxCallback
{
public:
    using ProgressFunction =
        std::function<void(const std::string& text, std::int32_t step, std::int32_t count, const std::string& detail)>;
    /// `source` names who wrote the line (a program's name), `line` is one line without its line end,
    /// both as `ReportMessage` escapes them.
    using MessageFunction = std::function<void(const std::string& source, const std::string& line)>;

    /// Empty until the host assigns it.
    static ProgressFunction m_ReportProgress;
    /// Empty until the host assigns it.
    static MessageFunction m_ReportMessage;
    /// Called when the lines ready so far have all gone to the message function, so that a receiver
    /// that gathers lines to pass them on together (a buffered stream) passes on what it holds. Empty
    /// until the host assigns it.
    static std::function<void()> m_MessagesTold;

    /// Calls `m_ReportProgress` with the arguments when it is set; does nothing otherwise.
    static void ReportProgress(const std::string& text, std::int32_t step, std::int32_t count,
                               const std::string& detail);
    /// Calls `m_ReportMessage` with the arguments when it is set, each with its control characters and
    /// the bytes that belong to no UTF-8 sequence written as escapes
    /// (`LandweaveLib::EscapeControlCharacters`); does nothing otherwise. A line may come from the
    /// program or from a file that recorded its run: an escape sequence or a carriage return in it
    /// must not retitle the terminal or overwrite what the user reads, nor a byte of another
    /// encoding empty a window's text.
    static void ReportMessage(const std::string& source, const std::string& line);
    /// Calls `m_MessagesTold` when it is set; does nothing otherwise. Whoever tells lines calls it
    /// once no more of them are ready: a program's lines after each batch read, the lines of a
    /// record after its last.
    static void MessagesTold();

    /// Whether a program's `line` is a warning: it holds "warning:" in any case of letters, as the
    /// allocation program's "Year 2013 (3 of 20): warning: demand not met after …" does.
    static bool IsWarning(const std::string& line);
    /// The source under which the lines of an earlier run of `program` are told again when a step
    /// keeps that run's maps: `program` followed by " (last run)".
    static std::string KeptRunSource(const std::string& program);
    /// The program whose lines `source` tells: `source` without the mark of `KeptRunSource`.
    static std::string ProgramOfSource(const std::string& source);
    /// Whether `source` is one that `KeptRunSource` makes.
    static bool IsKeptRunSource(const std::string& source);

    /// A new action begins; any thread, before the action's first computation.
    static void BeginAction();
    /// The number of the action under way: how often `BeginAction` was called. Any thread.
    static std::uint64_t CurrentAction();
};

} // namespace LandweaveSDK
