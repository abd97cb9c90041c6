#include "LandweaveSDK/HxCommandLineModelWrapperBlock.h"

#include "HxLineSplitter.h"

#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFileIdentity.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxRedirect.h"
#include "LandweaveSDK/HxCallback.h"
#include "LandweaveSDK/HxKeptLines.h"
#include "LandweaveSDK/HxLandweaveSDKException.h"
#include "LandweaveSDK/HxSimulationRunState.h"
#include "LandweaveSDK/HxXMLValueIO.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace fs = boost::filesystem;
using LandweaveLib::IO::HxFileIdentity;

namespace
{
// The name under which the wrapper's errors report where they were raised.
const char* const SourceFile = "CommandLineModelWrapperBlock";

const int ExecutionErrorCode = 1000;
const int CopyErrorCode = 6;
// The code of the blocks' errors in their parameter values.
const int ParameterErrorCode = 1013;

// How long the wait for the program may take to notice a request to stop the run; a line the program
// has ended and the program's end end the wait at once.
const std::chrono::milliseconds PollInterval(100);

using WaitingLines = HxCommandLineModelWrapperBlockBase::WaitingLines;

// What `GetWaitingLinesForTesting` answers: as the reader that changed it last left it.
std::mutex WaitingForTestingMutex;
WaitingLines WaitingForTesting;

/// A child process whose standard output is handed out in whole lines as it arrives, so that the
/// waiting thread can pass each line on while the program runs, and of whose output and error
/// output only an excerpt is kept for the error of a failed run. A reader thread that would put
/// more than `Base::MaxWaitingLineBytes` of lines ahead of the waiting thread waits for it, and with it
/// the program, so that the output costs bounded memory however fast the program writes.
class HxLineRedirect : public LandweaveLib::HxRedirect
{
public:
    using Base = HxCommandLineModelWrapperBlockBase;

    HxLineRedirect()
        : HxRedirect(false), m_Output(Base::MaxLineBytes), m_Error(Base::MaxLineBytes),
          m_QuotedOutput(Base::QuotedHeadLines, Base::QuotedTailLines),
          m_QuotedError(Base::QuotedHeadLines, Base::QuotedTailLines)
    {
        ShowForTesting();
    }
    // The hooks below must not run on a half-destroyed object.
    ~HxLineRedirect() override { TerminateChildProcess(); }

    /// Lets a reader thread that waits for room go on without handing anything more out, then
    /// ends the child.
    void TerminateChildProcess() override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Closing = true;
        }
        m_Changed.notify_all();
        HxRedirect::TerminateChildProcess();
    }

    /// Waits until lines are ready or the child has ended, but no longer than `timeout`; answers
    /// whether the child has ended, its output read and its exit code final.
    bool WaitForLinesOrEnd(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait_for(lock, timeout, [this] { return m_Ended || !m_Ready.empty(); });
        return m_Ended;
    }

    /// The lines ended since the last call; a line not ended yet stays.
    std::vector<std::string> TakeWholeLines()
    {
        std::vector<std::string> lines;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            lines.swap(m_Ready);
            m_ReadyBytes = 0;
            ShowForTesting();
        }
        m_Changed.notify_all();
        return lines;
    }

    /// The rest, a last line without a line end, once the child has ended; quoted too should the
    /// run have failed.
    std::vector<std::string> TakeLastLine()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<std::string> lines;
        m_Output.Finish(
            [&](std::string line)
            {
                m_QuotedOutput.Add(line);
                lines.push_back(std::move(line));
            });
        return lines;
    }

    /// The excerpts of the output and the error output for the error of a failed run, each with
    /// its last line, once the child has ended or could not be started.
    std::pair<std::vector<std::string>, std::vector<std::string>> TakeQuotedOutput()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Output.Finish([this](std::string line) { m_QuotedOutput.Add(std::move(line)); });
        m_Error.Finish([this](std::string line) { m_QuotedError.Add(std::move(line)); });
        return {m_QuotedOutput.Lines(), m_QuotedError.Lines()};
    }

protected:
    // Each read whole, by its size: a NUL the program wrote is a byte of its line like any other.
    void OnChildStdOutRead(const char* text, std::size_t size) override
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (m_Closing)
            return;
        m_Output.Feed(text, size,
                      [this](std::string line)
                      {
                          m_QuotedOutput.Add(line);
                          m_ReadyBytes += line.size();
                          m_Ready.push_back(std::move(line));
                      });
        m_Changed.notify_all();
        const auto room = [this]
        {
            return m_Closing || m_ReadyBytes <= Base::MaxWaitingLineBytes;
        };
        m_ReaderWaits = !room();
        ShowForTesting();
        m_Changed.wait(lock, room);
        m_ReaderWaits = false;
        ShowForTesting();
    }

    void OnChildStdErrRead(const char* text, std::size_t size) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Closing)
            return;
        m_Error.Feed(text, size, [this](std::string line) { m_QuotedError.Add(std::move(line)); });
    }

    void OnChildTerminate() override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Ended = true;
        }
        m_Changed.notify_all();
    }

private:
    // Called with `m_Mutex` held.
    void ShowForTesting() const
    {
        const std::lock_guard<std::mutex> lock(WaitingForTestingMutex);
        WaitingForTesting = WaitingLines{m_ReadyBytes, m_ReaderWaits};
    }

    std::mutex m_Mutex;
    // Told when lines are ready, when the waiting thread has taken them and when the child has ended.
    std::condition_variable m_Changed;
    HxLineSplitter m_Output;
    HxLineSplitter m_Error;
    LandweaveSDK::HxKeptLines m_QuotedOutput;
    LandweaveSDK::HxKeptLines m_QuotedError;
    std::vector<std::string> m_Ready;
    std::size_t m_ReadyBytes = 0;
    // Whether the reader thread waits for the waiting thread to take lines.
    bool m_ReaderWaits = false;
    bool m_Ended = false;
    bool m_Closing = false;
};
} // namespace

namespace
{
/// The folder (device and inode) that each living block of the process made last, in which it may
/// work still.
struct HxLiveStepFolders
{
    std::mutex mutex;
    std::map<const HxCommandLineModelWrapperBlockBase*, std::pair<std::uint64_t, std::uint64_t>> folders;
};

HxLiveStepFolders& LiveStepFolders()
{
    // Never destroyed: blocks may go after the static objects of this library.
    static HxLiveStepFolders* const live = new HxLiveStepFolders;
    return *live;
}

bool AllDigits(const std::string& text, std::size_t from, std::size_t count)
{
    for (std::size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}
} // namespace

HxCommandLineModelWrapperBlockBase::~HxCommandLineModelWrapperBlockBase()
{
    HxLiveStepFolders& live = LiveStepFolders();
    const std::lock_guard<std::mutex> lock(live.mutex);
    live.folders.erase(this);
}

bool HxCommandLineModelWrapperBlockBase::IsTimeStampedFolderName(const std::string& name)
{
    // "2016-11-28_04-51-18", then perhaps "_2" … "_100".
    const std::string form = "dddd-dd-dd_dd-dd-dd";
    if (name.size() < form.size())
        return false;
    for (std::size_t i = 0; i < form.size(); ++i)
        if (form[i] == 'd' ? !AllDigits(name, i, 1) : name[i] != form[i])
            return false;
    if (name.size() == form.size())
        return true;
    const std::size_t digits = name.size() - form.size() - 1;
    if (name[form.size()] != '_' || digits == 0 || digits > 3 || name[form.size() + 1] == '0' ||
        !AllDigits(name, form.size() + 1, digits))
        return false;
    const int attempt = std::stoi(name.substr(form.size() + 1));
    return attempt >= 2 && attempt <= MaxTimeStampedFolderTries;
}

std::vector<fs::path> HxCommandLineModelWrapperBlockBase::EndedStepFolders(
    const LandweaveLib::File::HxFileName& workingDirectory) const
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> live;
    {
        HxLiveStepFolders& folders = LiveStepFolders();
        const std::lock_guard<std::mutex> lock(folders.mutex);
        for (const auto& folder : folders.folders)
            live.push_back(folder.second);
    }
    std::vector<fs::path> ended;
    if (workingDirectory.IsNoFile())
        return ended;
    boost::system::error_code error;
    for (fs::directory_iterator entry(fs::path(workingDirectory.GetNative()), error), end;
         !error && entry != end; entry.increment(error))
    {
        if (!IsTimeStampedFolderName(entry->path().filename().string()))
            continue;
        const std::optional<HxFileIdentity> found = HxFileIdentity::Of(entry->path().string(), false);
        if (found && found->kind == HxFileIdentity::Folder &&
            std::find(live.begin(), live.end(), std::make_pair(found->device, found->inode)) == live.end())
            ended.push_back(entry->path());
    }
    return ended;
}

void HxCommandLineModelWrapperBlockBase::CopyDataFile(const fs::path& source, const fs::path& destination)
{
    // The copy replaces the destination only once it is complete, and never replaces a folder: a data
    // file copied onto a folder of results must not take those results with it.
    try
    {
        LandweaveLib::IO::HxCopyFile(source, destination);
    }
    catch (const HxException& error)
    {
        // The copy's text names both files, their control characters escaped, and says why.
        throw HxLandweaveLibException(SourceFile, __LINE__, CopyErrorCode, error.what());
    }
    catch (const std::exception& error)
    {
        throw HxLandweaveLibException(SourceFile, __LINE__, CopyErrorCode,
                                      "Failed copying " +
                                          LandweaveLib::EscapeControlCharacters(source.string()) + " to " +
                                          LandweaveLib::EscapeControlCharacters(destination.string()) + ": " +
                                          LandweaveLib::IO::ShownErrorText(error));
    }
}

std::string HxCommandLineModelWrapperBlockBase::TimeStampedFolderName(const boost::posix_time::ptime& time)
{
    const boost::gregorian::date date = time.date();
    const boost::posix_time::time_duration timeOfDay = time.time_of_day();
    char name[64];
    std::snprintf(name, sizeof(name), "%04d-%02d-%02d_%02d-%02d-%02d", static_cast<int>(date.year()),
                  static_cast<int>(date.month()), static_cast<int>(date.day()),
                  static_cast<int>(timeOfDay.hours()), static_cast<int>(timeOfDay.minutes()),
                  static_cast<int>(timeOfDay.seconds()));
    return name;
}

fs::path HxCommandLineModelWrapperBlockBase::CreateTimeStampedFolder(
    const LandweaveLib::File::HxFileName& workingDirectory, const boost::posix_time::ptime& time)
{
    const fs::path base(workingDirectory.GetNative());
    const std::string name = TimeStampedFolderName(time);
    bool parentsMade = false;
    for (int attempt = 1; attempt <= MaxTimeStampedFolderTries; ++attempt)
    {
        const fs::path folder = base / (attempt == 1 ? name : name + "_" + std::to_string(attempt));
        // Only a folder this call makes is new: mkdir makes nothing where anything stands, a link
        // to a folder included, so that the run never writes into what someone put there.
        boost::system::error_code error;
        if (fs::create_directory(folder, error))
            return folder;
        if (error == boost::system::errc::no_such_file_or_directory && !parentsMade)
        {
            CreateFolders(base);
            parentsMade = true;
            --attempt;
            continue;
        }
        if (!error || error == boost::system::errc::file_exists)
            continue;
        // Raises the error in the user's words, naming the folder; a folder that someone made at the
        // name meanwhile is not this run's either.
        CreateFolders(folder);
    }
    throw HxLandweaveSDKException(
        SourceFile, __LINE__, ExecutionErrorCode,
        "Cannot make a new folder for the step in '" + LandweaveLib::EscapeControlCharacters(base.string()) +
            "': '" + LandweaveLib::EscapeControlCharacters(name) + "' and the names after it up to '" +
            LandweaveLib::EscapeControlCharacters(name) + "_" + std::to_string(MaxTimeStampedFolderTries) +
            "' are all taken.");
}

fs::path HxCommandLineModelWrapperBlockBase::TimeStampedFolderFor(
    const LandweaveLib::File::HxFileName& workingDirectory, const boost::posix_time::ptime& time)
{
    const std::string name = TimeStampedFolderName(time);
    if (!m_MadeFolder.empty() && name == m_MadeFolderTimeName &&
        m_MadeFolder.parent_path() == fs::path(workingDirectory.GetNative()))
    {
        const std::optional<HxFileIdentity> now = HxFileIdentity::Of(m_MadeFolder.string(), false);
        if (now && now->kind == HxFileIdentity::Folder && now->device == m_MadeFolderDevice &&
            now->inode == m_MadeFolderInode)
            return m_MadeFolder;
    }
    const fs::path folder = CreateTimeStampedFolder(workingDirectory, time);
    const std::optional<HxFileIdentity> made = HxFileIdentity::Of(folder.string(), false);
    m_MadeFolder = folder;
    m_MadeFolderTimeName = name;
    m_MadeFolderDevice = made ? made->device : 0;
    m_MadeFolderInode = made ? made->inode : 0;
    {
        HxLiveStepFolders& live = LiveStepFolders();
        const std::lock_guard<std::mutex> lock(live.mutex);
        live.folders[this] = std::make_pair(m_MadeFolderDevice, m_MadeFolderInode);
    }
    return folder;
}

std::string HxCommandLineModelWrapperBlockBase::CommandText(const fs::path& executable,
                                                            const std::vector<std::string>& arguments)
{
    std::string command = executable.string() + " ";
    for (std::size_t i = 0; i < arguments.size(); ++i)
        command += (i == 0 ? "" : " ") + arguments[i];
    return command;
}

std::vector<std::string> HxCommandLineModelWrapperBlockBase::RunProgram(
    const fs::path& executable, const std::vector<std::string>& arguments, const fs::path& workingFolder)
{
    const std::string command = CommandText(executable, arguments);
    // Without its own folder the program would work in whatever folder the process happens to be in.
    if (workingFolder.empty())
        ThrowExecutionError(command, {"Unable to start " + command}, {});

    if (HxRunStop::IsRequested())
        throw HxRunStopped();
    HxLineRedirect child;
    if (child.StartChildProcess(executable.string(), arguments, workingFolder) == 0)
    {
        const auto quoted = child.TakeQuotedOutput();
        ThrowExecutionError(command, quoted.first, quoted.second);
    }
    const std::string program = executable.filename().string();
    LandweaveSDK::HxKeptLines told(KeptHeadLines, KeptTailLines);
    auto tell = [&](std::vector<std::string> lines)
    {
        for (std::string& line : lines)
        {
            LandweaveSDK::HxCallback::ReportMessage(program, line);
            told.Add(std::move(line));
        }
        if (!lines.empty())
            LandweaveSDK::HxCallback::MessagesTold();
    };
    while (!child.WaitForLinesOrEnd(PollInterval))
    {
        // A program may run for minutes: a stop of the run must not wait for it.
        if (HxRunStop::IsRequested())
        {
            child.TerminateChildProcess();
            throw HxRunStopped();
        }
        tell(child.TakeWholeLines());
    }
    // What the program wrote before it ended is told, whether it failed or not: its last lines say
    // most often why.
    tell(child.TakeWholeLines());
    tell(child.TakeLastLine());
    if (child.GetExitCode() != 0)
    {
        const auto quoted = child.TakeQuotedOutput();
        ThrowExecutionError(command, quoted.first, quoted.second);
    }
    return told.Lines();
}

HxCommandLineModelWrapperBlockBase::WaitingLines
HxCommandLineModelWrapperBlockBase::GetWaitingLinesForTesting()
{
    const std::lock_guard<std::mutex> lock(WaitingForTestingMutex);
    return WaitingForTesting;
}

std::vector<std::string> HxCommandLineModelWrapperBlockBase::OutputLines(const std::string& output)
{
    std::vector<std::string> lines;
    HxLineSplitter splitter(MaxLineBytes);
    const auto take = [&lines](std::string line)
    {
        lines.push_back(std::move(line));
    };
    splitter.Feed(output.data(), output.size(), take);
    splitter.Finish(take);
    return lines;
}

void HxCommandLineModelWrapperBlockBase::ReportProgramOutput(const fs::path& executable,
                                                             const std::string& output)
{
    const std::string program = executable.filename().string();
    for (const std::string& line : OutputLines(output))
        LandweaveSDK::HxCallback::ReportMessage(program, line);
    LandweaveSDK::HxCallback::MessagesTold();
}

void HxCommandLineModelWrapperBlockBase::CheckWorkingDataMode(int mode)
{
    if (mode != SingleDirectory && mode != TimeStampedSubdirectory)
        throw HxLandweaveSDKException(SourceFile, __LINE__, ParameterErrorCode,
                                      "WorkingDataMode has the value " + std::to_string(mode) +
                                          ", but should be 0 (the WorkingDirectory itself) or 1 (a "
                                          "time-stamped folder inside the WorkingDirectory).");
}

void HxCommandLineModelWrapperBlockBase::ThrowExecutionError(const std::string& command,
                                                             const std::vector<std::string>& standardOutput,
                                                             const std::vector<std::string>& standardError)
{
    // A program's lines are quoted as every text from outside is, one to a line of the message.
    const auto quote = [](const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += (text.empty() ? "" : "\n") + LandweaveLib::EscapeControlCharacters(line);
        return text;
    };
    const std::string output = quote(standardOutput);
    throw HxLandweaveLibException(SourceFile, __LINE__, ExecutionErrorCode,
                                  "Error while executing model with command '" +
                                      LandweaveLib::EscapeControlCharacters(command) +
                                      "'\nOutput to stdout:\n" + output + (output.empty() ? "" : "\n") +
                                      "Output to stderr:\n" + quote(standardError));
}

bool OnRead(const xercesc::DOMElement* element, HxCommandLineModelWrapperBlockBase::EWorkingDataMode& mode)
{
    int value = 0;
    if (!OnRead(element, value))
        return false;
    mode = static_cast<HxCommandLineModelWrapperBlockBase::EWorkingDataMode>(value);
    return true;
}

bool OnWrite(xercesc::DOMElement* element, const HxCommandLineModelWrapperBlockBase::EWorkingDataMode& mode)
{
    return OnWrite(element, static_cast<int>(mode));
}
