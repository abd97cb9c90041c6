#include "LandweaveSDK/HxCommandLineModelWrapperBlock.h"
#include "LandweaveLib/HxControlCharacters.h"

#include "LandweaveLib/HxException.h"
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

namespace fs = boost::filesystem;

namespace
{
// The name under which the wrapper's errors report where they were raised.
const char* const SourceFile = "CommandLineModelWrapperBlock";

const int ExecutionErrorCode = 1000;
const int CopyErrorCode = 6;
// The code of the blocks' errors in their parameter values.
const int ParameterErrorCode = 1013;

// How long the wait for the program may take to notice a request to stop the run; the program's end
// ends the wait at once.
const std::chrono::milliseconds PollInterval(100);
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
    const fs::path folder = fs::path(workingDirectory.GetNative()) / TimeStampedFolderName(time);
    if (!fs::is_directory(folder))
        CreateFolders(folder);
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

void HxCommandLineModelWrapperBlockBase::RunProgram(const fs::path& executable,
                                                    const std::vector<std::string>& arguments,
                                                    const fs::path& workingFolder)
{
    const std::string command = CommandText(executable, arguments);
    // Without its own folder the program would work in whatever folder the process happens to be in.
    if (workingFolder.empty())
        ThrowExecutionError(command, "Unable to start " + command + "\n", std::string());

    if (HxRunStop::IsRequested())
        throw HxRunStopped();
    LandweaveLib::HxRedirect child(true);
    if (child.StartChildProcess(executable.string(), arguments, workingFolder) == 0)
        ThrowExecutionError(command, child.GetStdOutOutput(), child.GetStdErrOutput());
    while (child.WaitForChildEnd(PollInterval) == 0)
    {
        // A program may run for minutes: a stop of the run must not wait for it.
        if (HxRunStop::IsRequested())
        {
            child.TerminateChildProcess();
            throw HxRunStopped();
        }
    }
    if (child.GetExitCode() != 0)
        ThrowExecutionError(command, child.GetStdOutOutput(), child.GetStdErrOutput());
    ReportProgramOutput(executable, child.GetStdOutOutput());
}

void HxCommandLineModelWrapperBlockBase::ReportProgramOutput(const fs::path& executable,
                                                             const std::string& output)
{
    const std::string program = executable.filename().string();
    std::size_t start = 0;
    while (start < output.size())
    {
        std::size_t end = output.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        if (line.find_first_not_of(" \t") != std::string::npos)
            LandweaveSDK::HxCallback::ReportMessage(program, line);
        start = end + 1;
    }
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
    throw HxLandweaveLibException(SourceFile, __LINE__, ExecutionErrorCode,
                                  "Error while executing model with command '" + command +
                                      "'\nOutput to stdout:\n" + standardOutput + "Output to stderr:\n" +
                                      standardError);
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
