/*
 * Carries out the simulation commands on the host's open project and keeps the view, the pause
 * watcher and the map and Excel outputs in step with it. A command goes from OnCommand through the
 * enabling test to StartAction, which claims the work folders and hands the action to the view.
 * Run-state changes then bring the control back to release the folders and to mark the project
 * modified if its time moved. OnModelReady makes the connections to a new model before its first
 * action, and OnProjectClosed clears what belongs to the old one. The engine's run state is what
 * keeps actions and the immediate output passes apart.
 */
#include "HxSimulationControl.h"

#include "HxExcelSettingsPresenter.h"
#include "HxLandweaveHost.h"
#include "HxLinkToExcel.h"
#include "HxProjectLifeCycle.h"
#include "HxSimulationTimeRules.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxTimeUtil.h"
#include "LandweaveMFCUISDK/HxSimulationThread.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxSimulationEngine.h"

#include <any>

using boost::posix_time::ptime;
namespace UI = LandweaveLib::UI;

HxSimulationView::~HxSimulationView() = default;

// The default answer false reads as a cancelled dialog, so the caller returns before it stores
// settings or connects an output.
bool HxSimulationView::AskAnimationSettings(HxAnimateMapVisitor::Settings&, const HxModelController&)
{
    return false;
}

bool HxSimulationView::AskExcelSettings(HxExcelSettingsPresenter&, const ptime&, const ptime&, const ptime&)
{
    return false;
}

bool HxSimulationView::AskLogSettings(HxXvcLogMapVisitor::Settings&, bool, HxLandweaveProject&, int&)
{
    return false;
}

// Callers hold the run state in a local object around this call, so an override has to finish the
// work before it returns; otherwise an action could start while the work still reads the model.
void HxSimulationView::RunInWaitBox(const std::string&, const std::string&, const std::function<void()>& work)
{
    work();
}

HxSimulationControl::HxSimulationControl(HxLandweaveHost& host, const HxProjectLifeCycle& lifeCycle,
                                         HxSimulationView& view)
    : m_Host(host), m_LifeCycle(lifeCycle), m_View(view)
{
}

// The clock's slot calls into this object, so it is cut before the object goes.
HxSimulationControl::~HxSimulationControl()
{
    m_ClockConnection.disconnect();
}

bool HxSimulationControl::IsOpen() const
{
    // While a project opens its model is still being initialised on the worker: nothing may run yet.
    return m_LifeCycle.IsProjectOpen() && !m_LifeCycle.IsOpening();
}

// Dereferences the project without a test, so it needs an open one; IsEnabled gets here only after
// IsOpen answered true.
bool HxSimulationControl::IsState(int state) const
{
    return m_Host.GetProject()->GetSimulationEngine().m_RunState.Equals(
        static_cast<HxSimulationRunState::State>(state));
}

bool HxSimulationControl::IsEnabled(int command) const
{
    // These commands do not depend on the run state: the details box needs no project at all, and
    // the three outputs can be set up while a run is going on.
    switch (command)
    {
    case ProgressDetails:
        return true;
    case WriteToExcel:
    case LogMaps:
    case AnimateMaps:
        return IsOpen();
    default:
        break;
    }
    if (!IsOpen())
        return false;
    const HxSimulationEngine& engine = m_Host.GetProject()->GetSimulationEngine();
    const bool idle = IsState(HxSimulationRunState::EIdle);
    switch (command)
    {
    case Update:
    case ToolRunOfMode1:
        // The type 1 run button asks for CanUpdate rather than CanStep, which lets it stay enabled
        // at the end time, where StartAction runs the model from its start.
        return idle && engine.CanUpdate();
    case Step:
    case ToolStep:
    case Run:
    case ToolRun:
        return idle && engine.CanStep();
    case Reset:
    case ToolReset:
        return idle && engine.CanReset();
    case Stop:
    case ToolStop:
        // Busy is not enough for Stop. Once OnStop has taken the state from running to busy, the
        // command is therefore disabled until the next run.
        return IsState(HxSimulationRunState::ERunning);
    case Pauses:
    case EndTime:
        return true;
    default:
        return false;
    }
}

// The answer tells whether the command belongs to this control, not whether it did anything: a
// simulation command that is disabled now is still answered with true.
bool HxSimulationControl::OnCommand(int command)
{
    switch (command)
    {
    case ProgressDetails:
        OnShowProgressDetails();
        return true;
    case WriteToExcel:
        OnWriteToExcel();
        return true;
    case LogMaps:
        OnLogMaps();
        return true;
    case AnimateMaps:
        OnAnimateMaps();
        return true;
    case Update:
    case Step:
    case ToolStep:
    case Run:
    case ToolRun:
    case Reset:
    case ToolReset:
    case ToolRunOfMode1:
        // The test is repeated at the moment of the command because StartAction uses the project
        // without checking for null and expects an idle engine.
        if (IsEnabled(command))
            StartAction(command);
        return true;
    case Stop:
    case ToolStop:
        OnStop();
        return true;
    case Pauses:
        OnSetPauses();
        return true;
    case EndTime:
        OnSetEndTime();
        return true;
    default:
        return false;
    }
}

void HxSimulationControl::StartAction(int command)
{
    HxLandweaveProject& project = *m_Host.GetProject();
    HxSimulationEngine& engine = project.GetSimulationEngine();
    // The claim comes before any change, so a refused action leaves the modified flag and the
    // progress details as they were. The user has already seen the reason.
    if (!ClaimWorkFolders(project))
        return;
    // The action changes the project by what it does, not by having run: a run stopped at the time it
    // started from, or a reset or an update there, leaves it unmodified. The changes made in the user
    // interface that the action takes into the model (its flag goes with them) are the project's
    // changes.
    if (project.GetModelController().IsUserInterfaceModified())
        project.SetModified();
    // Noted before the hand-over, because the action may move the engine's time as soon as it has
    // been handed to the view.
    m_ActionStartTime = engine.GetSimulationTime();
    m_View.BounceFocus();
    m_View.ClearProgressDetails();
    switch (command)
    {
    case Update:
        m_View.Simulate(project, HxSimulationThread::Update);
        break;
    case Step:
    case ToolStep:
        m_View.Simulate(project, HxSimulationThread::Step);
        break;
    // The tool bar's run button of models of type 1 is labelled "Run" and reads as Run: from the
    // current time to the next pause or the end time, so that the clock never goes back. Only a model
    // at its end time, with nothing left to run, runs again from its start (a reset first).
    case Run:
    case ToolRunOfMode1:
        // The watcher is armed before the run is handed over, so that even the first pass can meet
        // a pause.
        m_PauseWatcher.Arm(project.GetModelController(), engine);
        if (command == ToolRunOfMode1 && !engine.CanStep())
            m_View.RunFromStart(project, engine.GetSimulationEndTime());
        else
            m_View.Simulate(project, HxSimulationThread::RunToEnd);
        break;
    case ToolRun:
        m_PauseWatcher.Arm(project.GetModelController(), engine);
        m_View.RunTo(project, engine.GetSimulationEndTime());
        break;
    case Reset:
    case ToolReset:
        m_View.Simulate(project, HxSimulationThread::Reset);
        break;
    default:
        break;
    }
    // A refused action, or one that has ended already, leaves the engine idle.
    ReleaseWorkFoldersWhenIdle();
    UpdateProgressBox();
}

// Both a refusal text and an exception are shown here and end in false, so the caller has only to
// stop. An empty text means that the folders are claimed.
bool HxSimulationControl::ClaimWorkFolders(const HxLandweaveProject& project)
{
    std::string refusal;
    try
    {
        refusal = m_RunLock.Claim(project);
    }
    catch (const HxException& error)
    {
        m_View.ShowError(error);
        return false;
    }
    catch (const std::exception& error)
    {
        UI::ShowMessageBox(error.what(), std::string(), UI::MB_OK | UI::MB_ICONERROR);
        return false;
    }
    if (refusal.empty())
        return true;
    UI::ShowMessageBox(refusal, std::string(), UI::MB_OK | UI::MB_ICONEXCLAMATION);
    return false;
}

// Runs after every hand-over and every run-state change, so it often finds nothing to release.
// Without a project it releases as well.
void HxSimulationControl::ReleaseWorkFoldersWhenIdle()
{
    HxLandweaveProject* project = m_Host.GetProject();
    // While the state is busy or running the action still uses the folders, so the claim and the
    // start time stay for a later call.
    if (project != nullptr && !project->GetSimulationEngine().m_RunState.EqualsOneOf(
                                  {HxSimulationRunState::EIdle, HxSimulationRunState::EClosing}))
        return;
    m_RunLock.Release();
    // An action that began at day 3 and ended at day 5 marks the project modified; one that ended
    // at day 3 again does not.
    if (project != nullptr && m_ActionStartTime &&
        project->GetSimulationEngine().GetSimulationTime() != *m_ActionStartTime)
        project->SetModified();
    // Without a start time, the next idle or closing state cannot compare against an action that
    // was already dealt with.
    m_ActionStartTime.reset();
}

void HxSimulationControl::OnRunStateChanged()
{
    UpdateProgressBox();
    ReleaseWorkFoldersWhenIdle();
}

void HxSimulationControl::OnStop()
{
    // Only a running state is changed, to busy; idle, closing or already busy stays as it is, so a
    // second stop has no effect. The claim on the folders remains until the state becomes idle or
    // closing.
    if (IsOpen())
        m_Host.GetProject()->GetSimulationEngine().m_RunState.SetFromTo(HxSimulationRunState::ERunning,
                                                                        HxSimulationRunState::EBusy, true);
    UpdateProgressBox();
}

void HxSimulationControl::UpdateProgressBox()
{
    // A different mode is left over from OnShowProgressDetails. That box is hidden before the mode
    // goes back to the default, and when the engine is busy the default box appears centred
    // further down.
    if (m_View.GetProgressBoxMode() != m_DefaultBoxMode)
    {
        m_View.HideProgressBox();
        m_View.SetProgressBoxMode(m_DefaultBoxMode);
    }
    const HxLandweaveProject* project = m_Host.GetProject();
    const bool busy =
        project != nullptr && project->GetSimulationEngine().m_RunState.EqualsOneOf(
                                  {HxSimulationRunState::EBusy, HxSimulationRunState::ERunning});
    if (!busy)
    {
        if (m_View.IsProgressBoxShown())
            m_View.HideProgressBox();
        return;
    }
    if (!m_View.IsProgressBoxShown())
        m_View.ShowProgressBoxCentred();
}

void HxSimulationControl::OnShowProgressDetails()
{
    // A box that is already shown keeps its mode and place, so asking for details during an action
    // changes nothing.
    if (m_View.IsProgressBoxShown())
        return;
    m_View.SetProgressBoxMode(DetailsBox);
    m_View.ShowProgressBoxAtStatusBar();
}

void HxSimulationControl::OnComputationPhase(int phase, const ptime& time)
{
    // Emitting the signal here passes the computed pass on to its listeners, among them OnUIStep,
    // which moves the clock. A pass that arrives when there is no project is dropped.
    if (HxLandweaveProject* project = m_Host.GetProject())
        project->GetModelController().m_UIStepDone(time,
                                                   static_cast<HxModelController::ComputationPhase>(phase));
    UpdateProgressBox();
}

void HxSimulationControl::OnSimulationError(const LandweaveLib::HxWindowMessage& message)
{
    // The pointer form of any_cast gives null for another type instead of throwing, so the payload
    // can be tried as an exception first and as plain text next. Any other payload shows no
    // message.
    if (const auto* exception = std::any_cast<HxException>(&message.m_Payload))
        m_View.ShowError(*exception);
    else if (const auto* text = std::any_cast<std::string>(&message.m_Payload))
        UI::ShowMessageBox(*text, std::string(), UI::MB_OK | UI::MB_ICONERROR);
    UpdateProgressBox();
}

void HxSimulationControl::OnUIStep(ptime time, HxModelController::ComputationPhase)
{
    m_View.ShowClockTime(time);
}

void HxSimulationControl::OnModelReady(HxLandweaveProject& project)
{
    // The times are set before the watcher is connected, so it does not follow the new model with
    // the pauses of the one before.
    m_PauseWatcher.SetPauseTimes(HxSimulationTimeRules::PausesWithoutEnd(project.GetPauses()));
    // No action has run on the new model yet: the watcher's, the map log's and the animation's
    // connections to the worker's signal are safe to make now.
    m_PauseWatcher.Connect(project.GetModelController(), project.GetSimulationEngine());
    m_MapLog.Attach(project.GetModelController());
    m_Animation.Attach(project.GetModelController());
    // Cutting the earlier connection first keeps the clock to one slot, on the current model only.
    m_ClockConnection.disconnect();
    m_ClockConnection = project.GetModelController().m_UIStepDone.connect(
        sigc::mem_fun(*this, &HxSimulationControl::OnUIStep));
    m_View.ShowClockTime(project.GetSimulationEngine().GetSimulationTime());
}

bool HxSimulationControl::IsChecked(int command) const
{
    // The Excel link exists from the first use of its command, so its existence alone does not
    // mean that it is writing.
    if (command == WriteToExcel)
        return m_Excel != nullptr && m_Excel->IsWriting();
    return (command == AnimateMaps && m_Animation.IsConnected()) ||
           (command == LogMaps && m_MapLog.IsConnected());
}

void HxSimulationControl::OnWriteToExcel()
{
    if (!IsOpen())
        return;
    HxLandweaveProject& project = *m_Host.GetProject();
    HxModelController& controller = project.GetModelController();
    HxSimulationEngine& engine = project.GetSimulationEngine();
    if (m_Excel == nullptr)
        m_Excel = std::make_unique<HxLinkToExcel>(project);
    HxLinkToExcel& excel = *m_Excel;

    // A local copy: cancelling the dialog leaves the link's own settings untouched. With no
    // moments chosen yet, the dialog starts from the engine's current time.
    HxLogTextOutputBase::HxSettings settings = excel.GetSettings();
    if (settings.m_LogMoments.empty())
        settings.m_LogMoments.push_back(engine.GetSimulationTime());
    const bool writing = excel.IsWriting();
    HxExcelSettingsPresenter presenter(settings, writing,
                                       HxExcelSettingsPresenter::BlocksWithTextOutput(controller));
    if (!m_View.AskExcelSettings(presenter, engine.GetSimulationStartTime(), engine.GetSimulationEndTime(),
                                 engine.GetSimulationTime()))
        return;
    const std::string title = "Writing to Excel";
    const std::string text = "\nPlease wait while the model results are written to Excel...";
    switch (presenter.GetAction())
    {
    case HxExcelSettingsPresenter::StartWriting:
    {
        excel.SetSettings(settings);
        if (!excel.StartWriting(controller, controller.m_StepDone))
        {
            UI::ShowMessageBox("Cannot initialise Excel workbook.", std::string(),
                               UI::MB_OK | UI::MB_ICONERROR);
            return;
        }
        // The pass reads the model: no action may start meanwhile, and holding the state without its
        // signal keeps the frame's busy box from covering the wait box. A run that goes on writes at
        // its own passes.
        HxRunStateHold hold(engine.m_RunState);
        // When an action already has the state, only this immediate pass is left out; writing
        // stays started.
        if (!hold.IsHeld())
            return;
        // Read while the state is held, so no action can move the time between this line and the
        // pass that uses it.
        const ptime time = engine.GetSimulationTime();
        m_View.RunInWaitBox(title, text,
                            [&excel, time] { excel.WritePass(time, HxModelController::EUpdate); });
        break;
    }
    case HxExcelSettingsPresenter::SaveSettings:
        excel.SetSettings(settings);
        break;
    case HxExcelSettingsPresenter::StopAndShow:
        m_View.RunInWaitBox(title, text, [&excel] { excel.StopAndShowWorkbook(); });
        break;
    default:
        // Any other action ends the writing that was on when the dialog opened. The edited
        // settings are not stored in that case.
        if (writing)
            excel.StopWriting(false);
        break;
    }
}

void HxSimulationControl::OnAnimateMaps()
{
    if (!IsOpen())
        return;
    HxLandweaveProject& project = *m_Host.GetProject();
    HxModelController& controller = project.GetModelController();
    HxAnimateMapVisitor::Settings settings = m_Animation.GetSettings();
    // The folder shown is the project's, whatever the animation's settings held from earlier use.
    settings.folder = project.GetAnimationDirectory().string();
    if (!m_View.AskAnimationSettings(settings, controller))
        return;
    m_Animation.SetSettings(settings);
    project.SetAnimationDirectory(settings.folder);
    // An empty choice of maps is how the user turns the animation off; the settings and the folder
    // are kept all the same.
    if (settings.maps.empty())
    {
        m_Animation.Disconnect();
        return;
    }
    m_Animation.Connect(controller);

    // The pass reads the model's maps: no action may start meanwhile, and holding the state without
    // its signal keeps the frame's busy box from covering the wait box.
    HxSimulationEngine& engine = project.GetSimulationEngine();
    HxRunStateHold hold(engine.m_RunState);
    // During a running action the immediate pass is left out, but the connection made above stays
    // for the passes to come.
    if (!hold.IsHeld())
        return;
    const ptime time = engine.GetSimulationTime();
    m_View.RunInWaitBox("Animating maps", "Please wait while the maps are being animated...",
                        [this, time] { m_Animation.AnimateMaps(time, HxModelController::EUpdate); });
}

void HxSimulationControl::OnLogMaps()
{
    if (!IsOpen())
        return;
    HxLandweaveProject& project = *m_Host.GetProject();
    HxModelController& controller = project.GetModelController();
    HxSimulationEngine& engine = project.GetSimulationEngine();
    HxXvcLogMapVisitor::Settings settings = m_MapLog.GetSettings();
    settings.logFile = project.GetLogFile().GetDisplayName();
    // Formats 0 and 2 are kept and everything else becomes 1, so a stored 5 or -1 opens the dialog
    // with 1.
    if (settings.timeFormat != 0 && settings.timeFormat != 2)
        settings.timeFormat = 1;
    if (settings.moments.empty())
        settings.moments.push_back(engine.GetSimulationTime());
    int action = 0;
    if (!m_View.AskLogSettings(settings, m_MapLog.IsConnected(), project, action))
        return;
    // Stored before the action is looked at, so the settings and the log file name survive even
    // when the user turns logging off.
    m_MapLog.SetSettings(settings);
    const LandweaveLib::File::HxFileName logFile(settings.logFile);
    // Confirming the dialog with the same file does not mark the project modified.
    if (logFile != project.GetLogFile())
    {
        project.SetLogFile(logFile);
        project.SetModified();
    }
    // Only 1 starts logging. The value is 0 unless the dialog sets it, so an answer without a
    // choice also ends the logging.
    if (action != 1)
    {
        if (m_MapLog.IsConnected())
            m_MapLog.Disconnect();
        return;
    }
    // The folder is set before connecting, because a pass of a run under way may be logged as soon
    // as the connection exists.
    m_MapLog.SetLegendsFolder(project.GetLegendsDirectory().string());
    m_MapLog.Connect(controller);

    // The pass reads the model's maps: no action may start meanwhile, and holding the state without
    // its signal keeps the frame's busy box from covering the wait box.
    HxRunStateHold hold(engine.m_RunState);
    if (!hold.IsHeld())
        return;
    const ptime time = engine.GetSimulationTime();
    m_View.RunInWaitBox("Logging maps", "Please wait while the maps are being logged...",
                        [this, time] { m_MapLog.WriteLog(time, HxModelController::EUpdate); });
    // A pass at the latest moment turns logging off; the user has just turned it on.
    if (!m_MapLog.IsConnected())
        m_MapLog.Connect(controller);
}

void HxSimulationControl::OnProjectClosed()
{
    // The claim and the start time go together: a start time left behind would be compared with
    // the next project's time and could mark that project modified.
    m_RunLock.Release();
    m_ActionStartTime.reset();
    m_MapLog.Clear();
    m_Animation.Clear();
    if (m_Excel != nullptr)
        m_Excel->Clear();
    m_ClockConnection.disconnect();
    m_View.ClearProgressDetails();
    // Without a model the clock falls back to the current date and time.
    m_View.ShowClockTime(LandweaveLib::TimeUtil::GetCurrentDateTime());
}

void HxSimulationControl::OnSetEndTime()
{
    if (!IsOpen())
        return;
    HxLandweaveProject& project = *m_Host.GetProject();
    HxSimulationEngine& engine = project.GetSimulationEngine();
    ptime end = engine.GetSimulationEndTime();
    // A refused end time is explained and the dialog opens again with the entered value, since
    // `end` carries it over. Only an accepted time or a cancel leaves the loop, and a cancel
    // changes nothing.
    for (;;)
    {
        if (!m_View.AskEndTime(end))
            return;
        const std::string refusal = HxSimulationTimeRules::CheckEndTime(engine.GetSimulationStartTime(),
                                                                        engine.GetSimulationTime(), end);
        if (refusal.empty())
            break;
        UI::ShowMessageBox(refusal, std::string(), UI::MB_OK | UI::MB_ICONINFORMATION);
    }
    // The pauses are fitted to the new end together with it, so the project's list and the engine
    // do not disagree about where a run ends.
    project.SetPauses(HxSimulationTimeRules::ApplyEndTime(project.GetPauses(), end));
    engine.SetSimulationEndTime(end);
    project.SetModified();
}

void HxSimulationControl::OnSetPauses()
{
    if (!IsOpen())
        return;
    HxLandweaveProject& project = *m_Host.GetProject();
    HxSimulationEngine& engine = project.GetSimulationEngine();
    HxPausesPresenter pauses(engine.GetSimulationStartTime(), engine.GetSimulationTime(),
                             engine.GetSimulationEndTime(),
                             HxSimulationTimeRules::PausesWithoutEnd(project.GetPauses()));
    if (!m_View.AskPauses(pauses))
        return;
    // The watcher and the project each take their own list from the presenter. The watcher is
    // updated at once because this command is also enabled during a run.
    m_PauseWatcher.SetPauseTimes(pauses.GetPauses());
    project.SetPauses(pauses.GetProjectPauses());
    project.SetModified();
    m_View.ShowClockTime(engine.GetSimulationTime());
}
