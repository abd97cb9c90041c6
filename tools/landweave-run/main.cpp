// landweave-run: runs a project without the desktop.

#include "HxRunnerSupport.h"
#include "LandweaveLib/HxControlCharacters.h"
#include "port/HxInterruptWatcher.h"

#include "LandweaveLib/HxDynamicLibrary.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxMemoryMappedTemporaryFile.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveLib/HxTimeUtil.h"
#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveSDK/HxCallback.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxProjectRunLock.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveSDK/HxUserInterface.h"

#include <boost/filesystem/operations.hpp>

#include <cstdint>
#include <iostream>
#include <mutex>
#include <string>

using boost::posix_time::ptime;
using LandweaveLib::File::HxFileName;

namespace
{
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadCommandLine = 2;
constexpr int kStopped = 130;

/// The lines of the model's programs on their way to stderr.
LandweaveRun::HxMessageLines& MessageLines()
{
    static LandweaveRun::HxMessageLines lines(std::cerr);
    return lines;
}

/// stderr, once the programs' lines gathered so far are written: whatever the runner writes there
/// comes after them.
std::ostream& ErrorStream()
{
    MessageLines().Flush();
    return std::cerr;
}

void PrintProgress(const std::string& task, std::int32_t step, std::int32_t count, const std::string& detail)
{
    ErrorStream() << LandweaveRun::FormatProgressLine(LandweaveRun::ProgressTimeStamp(), task, step, count,
                                                      detail)
                  << std::flush;
}

/// A line of a model's program (its warnings, such as unmet demand): time stamp, tab, the program's
/// name, ": " and the line.
void PrintMessage(const std::string& source, const std::string& line)
{
    MessageLines().Add(source, line);
}

void PrintMessagesTold()
{
    MessageLines().Flush();
}

/// The run state that Ctrl-C asks to stop, while there is one; shared with the interrupt watcher.
class HxStopTarget
{
public:
    void Set(HxSimulationRunState* state)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_State = state;
    }

    /// Asks a run in progress to stop after its current step; a run that has not started yet will
    /// not start.
    void RequestStop()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Requested = true;
        if (m_State != nullptr)
            m_State->SetFromTo(HxSimulationRunState::ERunning, HxSimulationRunState::EBusy, true);
        ErrorStream() << "Stop requested: the run ends after the current step (Ctrl-C again ends at once)."
                      << std::endl;
    }

    bool IsRequested()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requested;
    }

private:
    std::mutex m_Mutex;
    HxSimulationRunState* m_State = nullptr;
    bool m_Requested = false;
};

/// Runs `action`; on an exception prints what failed, with the error's code, and answers false.
template <class Action> bool Attempt(const std::string& activity, Action action)
{
    try
    {
        action();
        return true;
    }
    catch (const HxException& e)
    {
        ErrorStream() << "Error while " << activity << " (code " << e.m_Code << "):\n"
                      << e.what() << std::endl;
    }
    catch (const std::exception& e)
    {
        ErrorStream() << "Error while " << activity << ":\n"
                      << LandweaveLib::IO::ShownErrorText(e) << std::endl;
    }
    catch (...)
    {
        ErrorStream() << "Error while " << activity << ": unknown error." << std::endl;
    }
    return false;
}

int RunProject(HxLandweaveProject& project, const LandweaveRun::HxRunOptions& options, HxStopTarget& stop)
{
    HxSimulationEngine& engine = project.GetSimulationEngine();
    HxModelController& controller = project.GetModelController();

    // The name given here is this machine's: a '\' in it is part of its folder's or file's name.
    const HxFileName file =
        HxFileName::FromLocalName(boost::filesystem::absolute(options.project).lexically_normal().string());
    // The project file's name shows as every name in a message does, its control characters escaped.
    const std::string shownFile = LandweaveLib::EscapeControlCharacters(file.GetDisplayName());
    if (!Attempt("opening project file '" + shownFile + "'", [&] { project.OpenFile(file); }))
        return kFailed;
    // Held until the run and the save are done: another run in the same work folder would remove and
    // rewrite the files this one writes.
    HxProjectRunLock claim;
    std::string refusal;
    if (!Attempt("claiming the work folders of project file '" + shownFile + "'",
                 [&] { refusal = claim.Claim(project); }))
        return kFailed;
    if (!refusal.empty())
    {
        ErrorStream() << refusal << std::endl;
        return kFailed;
    }
    if (!Attempt("initialising the model", [&] { project.Initialise(); }))
        return kFailed;

    if (options.reset && !stop.IsRequested() &&
        !Attempt("resetting the simulation", [&] { engine.Reset(controller); }))
        return kFailed;

    bool stopped = stop.IsRequested();
    const bool toEndTime = options.until.is_not_a_date_time();
    const ptime until = toEndTime ? engine.GetSimulationEndTime() : options.until;
    // A project saved at its end time runs nothing: say so, and how to start over. A time that is not
    // finite goes to the engine, which refuses it.
    if (!stopped && !options.reset && !until.is_special() && !(engine.GetSimulationTime() < until))
    {
        ErrorStream() << LandweaveRun::DescribeNothingToRun(engine.GetSimulationTime(), until, toEndTime,
                                                            engine.GetSimulationStartTime())
                      << std::endl;
    }
    else if (!stopped)
    {
        if (!engine.m_RunState.SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::ERunning, true))
        {
            ErrorStream() << "Error while running the simulation:\nThe simulation engine is not idle."
                          << std::endl;
            return kFailed;
        }
        stop.Set(&engine.m_RunState);
        const bool ran = Attempt("running the simulation", [&] { engine.Run(controller, until); });
        stop.Set(nullptr);
        stopped = engine.m_RunState.Equals(HxSimulationRunState::EBusy);
        engine.m_RunState.SetFromTo({HxSimulationRunState::ERunning, HxSimulationRunState::EBusy},
                                    HxSimulationRunState::EIdle, true);
        if (!ran)
            return kFailed;
    }
    ErrorStream() << "Simulation time: "
                  << LandweaveLib::TimeUtil::ConvertTimeToString(engine.GetSimulationTime(),
                                                                 LandweaveLib::TimeUtil::TimeFormatDateTime)
                  << (stopped ? " (stopped)" : "") << std::endl;

    for (const std::string& line : LandweaveRun::DescribeFileOutputs(controller))
        std::cout << line << "\n";
    std::cout << std::flush;

    if (options.save && !Attempt("saving project file '" + shownFile + "'", [&] { project.SaveFile(file); }))
        return kFailed;
    return stopped ? kStopped : kDone;
}
} // namespace

int main(int argc, char** argv)
{
    LandweaveRun::HxRunOptions options;
    std::string error;
    if (!LandweaveRun::ParseArguments(argc, argv, options, error))
    {
        std::cerr << "landweave-run: " << error << "\n" << LandweaveRun::Usage();
        return kBadCommandLine;
    }
    if (options.help)
    {
        std::cout << LandweaveRun::Usage();
        return kDone;
    }

    // First, before any other thread exists, so that only the watcher sees Ctrl-C.
    HxStopTarget stop;
    LandweaveRun::HxInterruptWatcher watcher([&stop] { stop.RequestStop(); });

    // The host's headless share of starting up: plug-ins are found beside the program, nobody
    // answers questions, progress goes to stderr.
    HxDynamicLibrary::m_BasePath = StdAppExecutableDir();
    if (!LandweaveLib::IO::HxXmlFile::Initialize())
    {
        std::cerr << "Error while starting: the XML library cannot be initialised." << std::endl;
        return kFailed;
    }
    // GDAL and its libraries load with the first map the run opens: a model whose blocks read their
    // maps through programs of their own starts without them.
    LandweaveLib::MapData::HxSupportedDrivers::InitOnFirstUse();
    // Tiled maps keep their temporary files in the system's temporary folder, never in the folder
    // the runner was started from.
    boost::system::error_code noTemporaryFolder;
    LandweaveLib::MapData::g_RasterMapCacheDirectory =
        boost::filesystem::temp_directory_path(noTemporaryFolder);
    LandweaveLib::UI::SetMessageBoxHandler(nullptr);
    LandweaveSDK::HxCallback::m_ReportProgress = &PrintProgress;
    LandweaveSDK::HxCallback::m_ReportMessage = &PrintMessage;
    LandweaveSDK::HxCallback::m_MessagesTold = &PrintMessagesTold;

    int status = kFailed;
    {
        HxLandweaveProject project(new HxSimulationEngine(), new HxUserInterface());
        project.GetModelController().m_Progress.SetCallback(&PrintProgress);
        status = RunProject(project, options, stop);
    }

    LandweaveSDK::HxCallback::m_ReportProgress = nullptr;
    LandweaveSDK::HxCallback::m_ReportMessage = nullptr;
    LandweaveSDK::HxCallback::m_MessagesTold = nullptr;
    MessageLines().Flush();
    LandweaveLib::MapData::HxSupportedDrivers::Destroy();
    LandweaveLib::IO::HxXmlFile::Shutdown();
    return status;
}
