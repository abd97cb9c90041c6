/*
 * Turns the runner's command line into options and its state into text for the user. Arguments
 * pass through ParseArguments, which hands a time to ParseRunTime, while the other functions word
 * the refusal to run, the progress and the list of published files. HxMessageLines gathers stamped
 * lines from several threads under one mutex and passes them to its stream in large blocks, so a
 * line may wait there until a flush or the destructor.
 */
#include "HxRunnerSupport.h"
#include "LandweaveLib/HxControlCharacters.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxTimeUtil.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxOutputPort.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <cctype>

using boost::posix_time::ptime;
using LandweaveLib::File::HxFileName;

namespace LandweaveRun
{

std::string Usage()
{
    return "Usage: landweave-run PROJECT [--until TIME] [--save] [--reset]\n"
           "Opens the project file PROJECT, initialises its model and runs it from its current time to the\n"
           "project's end time (its last pause), or to TIME: a date-time as project files write it\n"
           "(\"2015-Jan-01 00:00:00\"), a date (\"2015-Jan-01\") or a year (\"2015\"). Then prints, for\n"
           "every output port that publishes a file, the block id, the port name and the file, separated\n"
           "by tabs.\n"
           "  --save   saves the project to its own file after the run\n"
           "  --reset  resets the model to the project's start time before the run, so that a project\n"
           "           saved at its end time runs again from the start\n"
           "Progress goes to stderr. Ctrl-C stops the run after the current step.\n"
           "Exit status: 0 done, 1 failure (the error and its code on stderr), 2 bad command line,\n"
           "130 stopped by Ctrl-C.\n";
}

// Fills `options` from defaults, so nothing of an earlier call remains. The first bad argument
// ends the parse with `error` set and the options read so far left in place. Asking for help does
// not end it: a wrong option after --help still fails, but a missing project is then accepted.
bool ParseArguments(int argc, const char* const* argv, HxRunOptions& options, std::string& error)
{
    options = HxRunOptions();
    bool haveProject = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "-h" || argument == "--help")
        {
            options.help = true;
        }
        else if (argument == "--save")
        {
            options.save = true;
        }
        else if (argument == "--reset")
        {
            options.reset = true;
        }
        else if (argument == "--until" || argument.compare(0, 8, "--until=") == 0)
        {
            std::string text;
            if (argument == "--until")
            {
                if (i + 1 >= argc)
                {
                    error = "--until needs a time.";
                    return false;
                }
                // The next argument is taken whatever it looks like, so "--until --save" tries to
                // read "--save" as a time.
                text = argv[++i];
            }
            else
            {
                // Skips the 8 characters of "--until="; nothing after them gives an empty text,
                // which ParseRunTime refuses.
                text = argument.substr(8);
            }
            if (!ParseRunTime(text, options.until))
            {
                error = "Cannot read the time '" + text + "'.";
                return false;
            }
        }
        else if (argument.size() > 1 && argument[0] == '-')
        {
            error = "Unknown option '" + argument + "'.";
            return false;
        }
        else if (haveProject)
        {
            error = "Only one project file can be run.";
            return false;
        }
        else
        {
            // A lone "-" also ends up here, because an option needs at least two characters.
            options.project = argument;
            haveProject = true;
        }
    }
    if (!haveProject && !options.help)
    {
        error = "No project file given.";
        return false;
    }
    return true;
}

// Chooses the format by the text: digits alone, such as "2015", are read as a year, anything else
// as a date-time and then as a date.
bool ParseRunTime(const std::string& text, ptime& time)
{
    using namespace LandweaveLib::TimeUtil;
    if (text.empty())
        return false;
    // Read into a local first, so that a refused text leaves the caller's `time` unchanged.
    ptime read;
    if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
    {
        if (!ConvertStringToTime(text.c_str(), read, TimeFormatYear))
            return false;
    }
    // A date-time first: the date form would accept its beginning and drop the time of day.
    else if (!ConvertStringToTime(text.c_str(), read, TimeFormatDateTime) &&
             !ConvertStringToTime(text.c_str(), read, TimeFormatDate))
    {
        return false;
    }
    // The time texts also spell the special values; a run can only go to a real time.
    if (read.is_special())
        return false;
    time = read;
    return true;
}

// Expects `current` to be at or past `until`; it does not check this itself. `untilIsEndTime`
// tells the project's own end time from another target, which gets the last wording.
std::string DescribeNothingToRun(ptime current, ptime until, bool untilIsEndTime, ptime start)
{
    using namespace LandweaveLib::TimeUtil;
    const std::string at = ConvertTimeToString(current, TimeFormatDateTime);
    const std::string startOver = " To run it again from its start time (" +
                                  ConvertTimeToString(start, TimeFormatDateTime) + "), use --reset.";
    const std::string to = ConvertTimeToString(until, TimeFormatDateTime);
    if (untilIsEndTime && current == until)
        return "Nothing to run: the project is already at its end time (" + at + ")." + startOver;
    if (untilIsEndTime)
        return "Nothing to run: the project's current time (" + at + ") is past its end time (" + to + ")." +
               startOver;
    return "Nothing to run: the project's current time (" + at + ") is not before " + to + "." + startOver;
}

// A count of zero or less marks the task as completed and drops the detail. Otherwise step 3 of 10
// with detail "A" gives " (3 / 10): A" after the task, and step 0 leaves out the numbers and adds
// just the detail.
std::string FormatProgressLine(const std::string& stamp, const std::string& task, std::int32_t step,
                               std::int32_t count, const std::string& detail)
{
    // The detail names a model block, the task may name a file: a name holds what a project gave it.
    std::string line = stamp + "\t" + LandweaveLib::EscapeControlCharacters(task);
    if (count <= 0)
        line += " completed.";
    else if (step != 0)
        line += " (" + std::to_string(step) + " / " + std::to_string(count) + ")" +
                (detail.empty() ? "" : ": " + LandweaveLib::EscapeControlCharacters(detail));
    else if (!detail.empty())
        line += " " + LandweaveLib::EscapeControlCharacters(detail);
    return line + "\n";
}

std::string ProgressTimeStamp()
{
    // The clock counts whole seconds, so the stamp has no fraction.
    const ptime now = boost::posix_time::second_clock::local_time();
    return boost::posix_time::to_simple_string(now.time_of_day());
}

HxMessageLines::HxMessageLines(std::ostream& stream) : m_Stream(stream)
{
    // Room beyond the limit lets the line that crosses it be appended without a new allocation,
    // unless it is very long.
    m_Held.reserve(HeldBytes + 4096);
}

// Writes what is still held, so the stream must outlive this object.
HxMessageLines::~HxMessageLines()
{
    Flush();
}

// Can be called from several threads: the stamp, the held text and the stream are touched only
// under the lock.
void HxMessageLines::Add(const std::string& source, const std::string& line)
{
    const std::time_t now = std::time(nullptr);
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The stamp is formatted again only when the second changes, which spares that work for lines
    // that come in quick succession.
    if (now != m_StampSecond)
    {
        m_Stamp = ProgressTimeStamp();
        m_StampSecond = now;
    }
    m_Held.append(m_Stamp).append(1, '\t').append(source).append(": ").append(line).append(1, '\n');
    // The line is appended before the size is tested, so a block ends with a complete line.
    if (m_Held.size() >= HeldBytes)
        WriteHeld();
}

void HxMessageLines::Flush()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    WriteHeld();
}

// The caller must hold `m_Mutex`; locking it here again would be undefined, as a std::mutex is not
// recursive.
void HxMessageLines::WriteHeld()
{
    if (m_Held.empty())
        return;
    m_Stream.write(m_Held.data(), static_cast<std::streamsize>(m_Held.size()));
    m_Stream.flush();
    m_Held.clear();
}

std::vector<std::string> DescribeFileOutputs(const HxModelController& controller)
{
    std::vector<std::string> lines;
    for (const HxElementaryModelBlock* block : controller.GetElementaryModelBlocks())
    {
        for (const HxOutputPortBase* port : block->GetOutputPorts())
        {
            // The cast gives null for a port of another value type, which is how ports that carry
            // a file name are picked out.
            const auto* filePort = dynamic_cast<const HxOutputPort<HxFileName>*>(port);
            if (filePort != nullptr)
                lines.push_back(LandweaveLib::EscapeControlCharacters(block->GetXmlID()) + "\t" +
                                LandweaveLib::EscapeControlCharacters(port->GetName()) + "\t" +
                                LandweaveLib::EscapeControlCharacters(filePort->GetValue().GetDisplayName()));
        }
    }
    return lines;
}

} // namespace LandweaveRun
