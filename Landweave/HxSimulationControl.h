#pragma once

#include "HxAnimateMapVisitor.h"
#include "HxPauseWatcher.h"
#include "HxXvcLogMapVisitor.h"

#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveSDK/HxProjectRunLock.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class HxException;
class HxExcelSettingsPresenter;
class HxLandweaveHost;
class HxLinkToExcel;
class HxLandweaveProject;
class HxPausesPresenter;
class HxProjectLifeCycle;

/// What the simulation commands need of the main frame: the simulation worker, the progress box,
/// the clock and the two time dialogs. The desktop's frame implements it over wx; tests record it.
/// Window thread only.
class HxSimulationView
{
public:
    virtual ~HxSimulationView();

    /// Moves the keyboard focus to the frame and back, so that a control ends an edit in progress.
    virtual void BounceFocus() = 0;
    /// Empties the progress box's details.
    virtual void ClearProgressDetails() = 0;
    /// Hands action 0-3 of the simulation worker over; the worker refuses it while another runs.
    virtual void Simulate(HxLandweaveProject& project, int action) = 0;
    virtual void RunTo(HxLandweaveProject& project, const boost::posix_time::ptime& time) = 0;
    /// Hands a reset followed by a run to `time` over as one run; refused as the actions are.
    virtual void RunFromStart(HxLandweaveProject& project, const boost::posix_time::ptime& time) = 0;

    virtual bool IsProgressBoxShown() const = 0;
    virtual int GetProgressBoxMode() const = 0;
    /// Takes effect when the box is shown next.
    virtual void SetProgressBoxMode(int mode) = 0;
    /// Hides the box; a busy box enables the frame again.
    virtual void HideProgressBox() = 0;
    /// Shows the box (size unchanged) centred on the frame's client area; a busy box disables the
    /// frame.
    virtual void ShowProgressBoxCentred() = 0;
    /// Shows the box with its lower right corner at the status bar's upper right corner.
    virtual void ShowProgressBoxAtStatusBar() = 0;

    virtual void ShowError(const HxException& exception) = 0;
    /// The tool bar's clock shows `time`.
    virtual void ShowClockTime(const boost::posix_time::ptime& time) = 0;
    /// The end-time dialog, starting with `time`; false when cancelled.
    virtual bool AskEndTime(boost::posix_time::ptime& time) = 0;
    /// The pauses dialog over `pauses`; false when cancelled.
    virtual bool AskPauses(HxPausesPresenter& pauses) = 0;
    /// The animation settings dialog over `settings` and the model's maps; false when cancelled.
    /// Without a window: false.
    virtual bool AskAnimationSettings(HxAnimateMapVisitor::Settings& settings,
                                      const HxModelController& controller);
    /// The workbook output's settings dialog over `presenter`, its time dialogs limited to `start`
    /// and `end` with `current` as the current time; false when cancelled. Without a window: false.
    virtual bool AskExcelSettings(HxExcelSettingsPresenter& presenter, const boost::posix_time::ptime& start,
                                  const boost::posix_time::ptime& end,
                                  const boost::posix_time::ptime& current);
    /// The map log's settings dialog over `settings`, the project's model and times; on one of its
    /// action buttons true with `action` 0 (logging off) or 1 (logging on). Without a window: false.
    virtual bool AskLogSettings(HxXvcLogMapVisitor::Settings& settings, bool logging,
                                HxLandweaveProject& project, int& action);
    /// Runs `work` on a worker inside a modal wait box titled `title` showing `text`, returning once
    /// it has ended. Without a window: runs it on the calling thread.
    virtual void RunInWaitBox(const std::string& title, const std::string& text,
                              const std::function<void()>& work);
};

/// The frame's simulation commands, their enable rules by the engine's run state, the progress box's
/// showing and hiding, the pause and end-time settings and the messages of the simulation worker.
///
/// The run state of the engine is the one truth about what runs: the commands only read it or change
/// it by compare-and-set. Window thread only, except for what the pause watcher does on the worker.
class HxSimulationControl : public sigc::trackable
{
public:
    enum Command : int
    {
        ProgressDetails = 102,
        Update = 128,
        Step = 129,
        Run = 130,
        Stop = 131,
        Reset = 132,
        Pauses = 133,
        EndTime = 134,
        WriteToExcel = 139,
        LogMaps = 140,
        AnimateMaps = 141,
        ToolStep = 1035,
        ToolRun = 1036,
        ToolStop = 1037,
        ToolReset = 1038,
        ToolRunOfMode1 = 1040
    };

    /// The progress box's modes.
    enum BoxMode : int
    {
        DetailsBox = 0,
        BusyBox = 1
    };

    /// All three outlive the control.
    HxSimulationControl(HxLandweaveHost& host, const HxProjectLifeCycle& lifeCycle, HxSimulationView& view);
    ~HxSimulationControl();
    HxSimulationControl(const HxSimulationControl&) = delete;
    HxSimulationControl& operator=(const HxSimulationControl&) = delete;

    /// Whether `command` is enabled now; false for a command that is not one of these.
    bool IsEnabled(int command) const;
    /// Whether `command` shows a check mark: the workbook output while it writes, the map log and the
    /// map animation while they are connected.
    bool IsChecked(int command) const;
    /// Runs `command`; false for a command that is not one of these.
    bool OnCommand(int command);

    /// Asks a run to stop after its current pass (running to busy), then `UpdateProgressBox`.
    void OnStop();
    /// Shows or hides the progress box by the run state.
    void UpdateProgressBox();
    /// The engine's run state changed (the frame learns it by a posted message): `UpdateProgressBox`,
    /// and once nothing runs the claim of the project's work folders ends.
    void OnRunStateChanged();
    void OnShowProgressDetails();
    void OnSetEndTime();
    void OnSetPauses();
    /// The animation settings dialog; after OK the map animation is connected to the model and, when
    /// the engine is idle, draws one pass at the current time while the engine is held busy, or is
    /// disconnected when no map is chosen.
    void OnAnimateMaps();
    /// The workbook output's settings dialog, then its action: start writing (and, when the engine is
    /// idle, write the current time at once while the engine is held busy), store the settings, stop
    /// and show the workbook, or stop without saving.
    void OnWriteToExcel();
    /// The map log's settings dialog; after an action button logging is turned on, with one pass at
    /// the current time while the engine is held idle, or off.
    void OnLogMaps();

    /// A pass of the engine reached the window thread: the window-thread step signal, then
    /// `UpdateProgressBox`.
    void OnComputationPhase(int phase, const boost::posix_time::ptime& time);
    /// An error of the simulation worker: an `HxException` payload in the error dialog, a text in a
    /// message box; then `UpdateProgressBox`, so a failed action leaves no busy box behind.
    void OnSimulationError(const LandweaveLib::HxWindowMessage& message);

    /// A model was initialised: the pauses go to the watcher and the clock follows the passes.
    void OnModelReady(HxLandweaveProject& project);
    /// The project closed: the details are emptied, the clock shows the local time, the map log and
    /// the map animation forget their maps and the workbook output stops unsaved and forgets its
    /// settings.
    void OnProjectClosed();

    /// The default mode of the box during simulation actions.
    int GetDefaultBoxMode() const { return m_DefaultBoxMode; }
    HxPauseWatcher& GetPauseWatcher() { return m_PauseWatcher; }
    HxAnimateMapVisitor& GetAnimation() { return m_Animation; }
    /// Made with the first project; null before.
    HxLinkToExcel* GetExcelOutput() { return m_Excel.get(); }
    HxXvcLogMapVisitor& GetMapLog() { return m_MapLog; }

private:
    bool IsOpen() const;
    bool IsState(int state) const;
    void StartAction(int command);
    /// Claims the project's work folders for an action; false, after telling the user why, when
    /// another process runs in one of them or they cannot be claimed.
    bool ClaimWorkFolders(const HxLandweaveProject& project);
    /// Ends the claim of the work folders when no action runs, and marks the project modified when
    /// the action that has ended moved the model's time.
    void ReleaseWorkFoldersWhenIdle();
    void OnUIStep(boost::posix_time::ptime time, HxModelController::ComputationPhase phase);

    HxLandweaveHost& m_Host;
    const HxProjectLifeCycle& m_LifeCycle;
    HxSimulationView& m_View;
    const int m_DefaultBoxMode = BusyBox;
    HxPauseWatcher m_PauseWatcher;
    sigc::connection m_ClockConnection;
    /// Lives as long as the frame.
    HxAnimateMapVisitor m_Animation;
    /// Bound to the host's project document.
    std::unique_ptr<HxLinkToExcel> m_Excel;
    /// Lives as long as the frame.
    HxXvcLogMapVisitor m_MapLog;
    /// The project's work folders, claimed from the start of an action until the engine is idle again,
    /// so that no other run (landweave-run, another desktop) works in them meanwhile.
    HxProjectRunLock m_RunLock;
    /// The model's time when the action that runs now started; none when no action runs. An action
    /// changes the project only by moving the model's time, which the project file keeps.
    std::optional<boost::posix_time::ptime> m_ActionStartTime;
};
