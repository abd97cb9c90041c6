#include "LandweaveSDK/HxCommandLineModelWrapperBlock.h"

#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFileIdentity.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxRedirect.h"
#include "LandweaveSDK/HxCallback.h"
#include "LandweaveSDK/HxLandweaveSDKException.h"
#include "LandweaveSDK/HxSimulationRunState.h"
#include "LandweaveSDK/HxXMLValueIO.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>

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

// How long the wait for the program may take to notice a request to stop the run, and to pass on a
// line the program wrote; the program's end ends the wait at once.
const std::chrono::milliseconds PollInterval(100);

/// A child process whose standard output is collected as a whole and also handed out in whole lines
/// as it arrives, so that the waiting thread can pass each line on while the program runs.
class HxLineRedirect : public LandweaveLib::HxRedirect
{
public:
    HxLineRedirect() : HxRedirect(true) {}
    // The hook below must not run on a half-destroyed object.
    ~HxLineRedirect() override { TerminateChildProcess(); }

    /// The lines ended since the last call (`OutputLines` of them); a line not ended yet stays.
    std::vector<std::string> TakeWholeLines()
    {
        std::string whole;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            const std::size_t end = m_Pending.find_last_of("\r\n");
            if (end == std::string::npos)
                return {};
            whole = m_Pending.substr(0, end + 1);
            m_Pending.erase(0, end + 1);
        }
        return HxCommandLineModelWrapperBlockBase::OutputLines(whole);
    }

    /// The rest, a last line without a line end, once the program has ended.
    std::vector<std::string> TakeLastLine()
    {
        std::string rest;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            rest.swap(m_Pending);
        }
        return HxCommandLineModelWrapperBlockBase::OutputLines(rest);
    }

protected:
    void OnChildStdOutWrite(const char* text) override
    {
        HxRedirect::OnChildStdOutWrite(text);
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Pending += text;
    }

private:
    std::mutex m_Mutex;
    std::string m_Pending;
};
} // namespace

HxCommandLineModelWrapperBlockBase::~HxCommandLineModelWrapperBlockBase() = default;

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
        ThrowExecutionError(command, "Unable to start " + command + "\n", std::string());

    if (HxRunStop::IsRequested())
        throw HxRunStopped();
    HxLineRedirect child;
    if (child.StartChildProcess(executable.string(), arguments, workingFolder) == 0)
        ThrowExecutionError(command, child.GetStdOutOutput(), child.GetStdErrOutput());
    const std::string program = executable.filename().string();
    std::vector<std::string> told;
    auto tell = [&](const std::vector<std::string>& lines)
    {
        for (const std::string& line : lines)
        {
            LandweaveSDK::HxCallback::ReportMessage(program, line);
            told.push_back(line);
        }
    };
    while (child.WaitForChildEnd(PollInterval) == 0)
    {
        // A program may run for minutes: a stop of the run must not wait for it.
        if (HxRunStop::IsRequested())
        {
            child.TerminateChildProcess();
            throw HxRunStopped();
        }
        tell(child.TakeWholeLines());
    }
    if (child.GetExitCode() != 0)
        ThrowExecutionError(command, child.GetStdOutOutput(), child.GetStdErrOutput());
    tell(child.TakeWholeLines());
    tell(child.TakeLastLine());
    return told;
}

std::vector<std::string> HxCommandLineModelWrapperBlockBase::OutputLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < output.size())
    {
        std::size_t end = output.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(start, end - start);
        if (line.find_first_not_of(" \t") != std::string::npos)
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

void HxCommandLineModelWrapperBlockBase::ReportProgramOutput(const fs::path& executable,
                                                             const std::string& output)
{
    const std::string program = executable.filename().string();
    for (const std::string& line : OutputLines(output))
        LandweaveSDK::HxCallback::ReportMessage(program, line);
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
                                                             const std::string& standardOutput,
                                                             const std::string& standardError)
{
    throw HxLandweaveLibException(
        SourceFile, __LINE__, ExecutionErrorCode,
        "Error while executing model with command '" + LandweaveLib::EscapeControlCharacters(command) +
            "'\nOutput to stdout:\n" + standardOutput + "Output to stderr:\n" + standardError);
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
