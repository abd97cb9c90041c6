#pragma once

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

class HxModelController;

/// The parts of the headless runner `landweave-run` that do not drive a project: its command line,
/// its progress lines and its report of the files a run produced.
namespace LandweaveRun
{

struct HxRunOptions
{
    /// The project file to open.
    std::string project;
    /// The time to run to; not-a-date-time runs to the project's end time.
    boost::posix_time::ptime until;
    /// Save the project to its own file after the run.
    bool save = false;
    /// Reset the model to the project's start time before the run.
    bool reset = false;
    /// Print the usage and do nothing else.
    bool help = false;
};

/// The usage text, ending with a line break.
std::string Usage();

/// Reads `PROJECT [--until TIME] [--save] [--reset]` (options in any order, "--until=TIME" too,
/// "-h"/"--help").
/// False, with a one-line reason in `error`, for an unknown option, a missing or unreadable time, a
/// missing project or a second one.
[[nodiscard]] bool ParseArguments(int argc, const char* const* argv, HxRunOptions& options, std::string& error);

/// A run time as the project file writes it ("2015-Jan-01 00:00:00"), a date ("2015-Jan-01") or a
/// bare year of digits ("2015", meaning January 1 at midnight). False, leaving `time` unchanged,
/// for anything else, the special values of the time texts ("+infinity", "not-a-date-time", …)
/// included.
[[nodiscard]] bool ParseRunTime(const std::string& text, boost::posix_time::ptime& time);

/// The line printed instead of a run when the project's current time is not before the time to run
/// to: what it means and that `--reset` starts over. `untilIsEndTime` says that the time to run to
/// is the project's end time rather than one given with `--until`. Without a line break.
std::string DescribeNothingToRun(boost::posix_time::ptime current, boost::posix_time::ptime until,
                                 bool untilIsEndTime, boost::posix_time::ptime start);

/// One progress line: the time stamp, a tab and the task, then " completed." when the count is not
/// positive; otherwise " (step / count)" and ": detail" for a step other than 0, or " detail" for
/// step 0 (nothing for an empty detail). Ends with a line break; the control characters of task and
/// detail show escaped (`LandweaveLib::EscapeControlCharacters`), so that the line stays one line.
std::string FormatProgressLine(const std::string& stamp, const std::string& task, std::int32_t step,
                               std::int32_t count, const std::string& detail);

/// The local time of day to the second, "hh:mm:ss".
std::string ProgressTimeStamp();

/// The lines of a model's programs as the runner writes them to a stream (its standard error): each
/// as the time stamp (`ProgressTimeStamp`), a tab, its source, ": ", the line and a line break. The
/// lines are gathered and written together: when the lines ready so far have all been told
/// (`Flush`, which the runner calls from `LandweaveSDK::HxCallback::m_MessagesTold`), when
/// `HeldBytes` are gathered, and before anything else the runner writes to that stream (`Flush`). A
/// program that writes millions of lines then costs one write for many lines, not one each, and a
/// line still reaches a terminal as soon as the program has no more ready. Thread-safe.
class HxMessageLines
{
public:
    /// The most bytes held before they are written.
    static constexpr std::size_t HeldBytes = 64 * 1024;

    explicit HxMessageLines(std::ostream& stream);
    ~HxMessageLines();
    HxMessageLines(const HxMessageLines&) = delete;
    HxMessageLines& operator=(const HxMessageLines&) = delete;

    /// Adds a line of `source`; both as `LandweaveSDK::HxCallback::ReportMessage` escapes them.
    void Add(const std::string& source, const std::string& line);
    /// Writes and flushes the lines held.
    void Flush();

private:
    void WriteHeld();

    std::mutex m_Mutex;
    std::ostream& m_Stream;
    std::string m_Held;
    // The stamp of the second `m_StampSecond`: a line costs no formatting of the time.
    std::time_t m_StampSecond = -1;
    std::string m_Stamp;
};

/// "block id <tab> port name <tab> file" for every output port of the model's elementary blocks
/// that publishes a file name, in block and port order; the file is its display name. The three show
/// their control characters escaped (`LandweaveLib::EscapeControlCharacters`).
std::vector<std::string> DescribeFileOutputs(const HxModelController& controller);

} // namespace LandweaveRun
