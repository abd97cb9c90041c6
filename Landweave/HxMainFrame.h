#pragma once

#include "HxHostFrame.h"
#include "HxMapMenu.h"
#include "HxProjectExport.h"
#include "HxProjectLifeCycle.h"
#include "HxRunProgress.h"
#include "HxSimulationControl.h"

#include "LandweaveMFCUISDK/HxDialogParent.h"
#include "LandweaveMFCUISDK/HxWxHostWindow.h"

#include <wx/mdi.h>

#include <sigc++/connection.h>

#include <cstdint>
#include <memory>

class HxDisabledCloseRequests;
class HxHelpViewer;
class HxLandweaveHost;
class HxProgressChannel;
struct HxProgramLine;
class HxSimulationProgressDlg;
class HxMainStatusBar;
class HxMainToolbar;
class HxSimulationThread;
class wxMenuEvent;
class wxUpdateUIEvent;

/// The desktop's main frame: the MDI parent frame with the program's menus, shown maximised, and the
/// host-window target through which library code reaches the program. The application creates it
/// at start-up; closing it hands it back to the host, which stops its workers and resets its
/// registration before it is destroyed. Window thread only, except `ReportProgress`,
/// `ReportMessage` and `PostComputationPhase`, which any thread may call while the frame's workers
/// run.
class HxMainFrame : public wxMDIParentFrame,
                    public LandweaveMFCUISDK::HxWxHostWindow,
                    public HxHostFrame,
                    public HxLifeCycleFrame,
                    public HxSimulationView,
                    public HxProjectExportView
{
public:
    /// The frame's menu commands that start-up and the menus of this frame use.
    enum Command : int
    {
        IdNewProject = 57600,
        IdOpenProject = 57601,
        IdCloseProject = 57602,
        IdSaveProject = 57603,
        IdSaveProjectAs = 57604,
        IdCreateServerProject = 32779,
        IdAncillaryMaps = 32780,
        IdExportProject = 32786,
        IdRecentFile = 57616,
        IdExit = 57665,
        IdRun = 130,
        IdCascade = 57650,
        IdTileHorizontal = 57651,
        IdTileVertical = 57652,
        IdArrangeIcons = 57649,
        IdHelpIndex = 57666,
        IdContextHelp = 57669,
        IdHelp = 57670,
        IdDefaultHelp = 57671,
        IdAbout = 57664,
        IdPreferences = 32784,
        IdCheckForUpdates = 32785,
        // The tool bar's project buttons and the view popup, whose items after the first two list
        // the model's maps (commands 6000-6999).
        IdToolbarOpen = 1034,
        IdToolbarSave = 1039,
        IdViewToolbar = 59392,
        IdViewStatusBar = 59393
    };

    /// The toolkit's menu-item id of a command: the toolkit takes ids below 0x7FFF only, so the
    /// commands from 0x7FFF on are moved down by 0x7FFF (57600 becomes 24833, 32779 becomes 12);
    /// the others keep their numbers.
    static int MenuId(int command) { return command >= 0x7FFF ? command - 0x7FFF : command; }

    /// `host` outlives the frame.
    explicit HxMainFrame(HxLandweaveHost& host);
    ~HxMainFrame() override;

    LandweaveLib::HxHostWindow& GetHostWindow() override { return *this; }
    wxMDIParentFrame* GetWxFrame() override { return this; }
    void SetBaseTitle(const std::string& title) override;
    int GetPopupCount() const override;
    bool RemoveCommand(int popup, int commandId) override;
    void ShowMaximised() override;
    void Redraw() override;
    void RunOpenProjectCommand() override;
    void OpenProject(const LandweaveLib::File::HxFileName& file) override;
    /// Stops the simulation worker, then cuts what lets other threads reach the frame: the
    /// process-wide progress function, the frame pointer behind the project's progress function and
    /// the run state's connection.
    void StopWorkers() override;
    void PostComputationPhase(int phase, const boost::posix_time::ptime& time) override;

    /// The process-wide progress callback: queues a line for the progress box and the step for the
    /// status bar, posting at most one message of each kind at a time. Any thread.
    void ReportProgress(const std::string& task, std::int32_t step, std::int32_t count,
                        const std::string& message);
    /// The process-wide message function: counts the program's line when it is a warning, queues it
    /// among the progress lines and keeps it for the status bar, posting at most one message for
    /// each at a time (`HxProgressChannel::ReportMessage`). Any thread.
    void ReportMessage(const std::string& source, const std::string& line);

    /// Posted to the frame whenever the engine's run state changes.
    static constexpr unsigned int WM_RUN_STATE_CHANGED = LandweaveLib::WM_USER + 0x40;
    /// The frame's simulation messages.
    static constexpr unsigned int WM_PROGRESS = LandweaveLib::WM_USER + 4;
    static constexpr unsigned int WM_COMPUTATION_PHASE = LandweaveLib::WM_USER + 5;
    /// A model's program wrote a line: the status bar follows the latest one that the progress
    /// channel holds (`HxPendingProgramLines`).
    static constexpr unsigned int WM_PROGRAM_LINE = LandweaveLib::WM_USER + 6;

    // The project life cycle's view of the frame.
    void SetStatusText(const std::string& text, int pane) override;
    void SetWindowTitle(const std::string& title) override;
    void RedrawFrame() override { Redraw(); }
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void InitialiseModel(HxLandweaveProject& project) override;
    void QueueUpdate(HxLandweaveProject& project) override;
    bool CreateUserInterface(HxLandweaveProject& project, HxSettings* settings) override;
    void FinishWindowDeletions() override;
    bool AskMasterScenario(HxScenarioManager& manager, const std::string& caption, std::string& name,
                           std::string& description,
                           std::vector<std::pair<std::string, std::string>>& subScenarios) override;
    void ShowError(const HxException& exception) override;
    void DebugOutput(const std::string& text) override;
    wxMDIParentFrame* GetWxParent() override { return this; }
    void OnModelInitialised(HxLandweaveProject& project) override;
    void OnProjectClosed() override;
    /// The ancillary maps dialog over the open project's model, refused while a simulation runs.
    void OnAncillaryMaps(wxCommandEvent& event);
    /// Saves the project and all data files elsewhere; enabled when ready, a project is open and
    /// the engine is idle.
    void OnExportProject(wxCommandEvent& event);
    bool AskExternalFileNames(HxExternalFileNamesPresenter& presenter) override;
    HxProjectExport::FileExistsAnswer AskFileExists(const LandweaveLib::File::HxFileName& target) override;
    void ShowExportError(const HxException& error) override;

    // The simulation control's view of the frame.
    void BounceFocus() override;
    void ClearProgressDetails() override;
    void Simulate(HxLandweaveProject& project, int action) override;
    void RunTo(HxLandweaveProject& project, const boost::posix_time::ptime& time) override;
    void RunFromStart(HxLandweaveProject& project, const boost::posix_time::ptime& time) override;
    bool IsProgressBoxShown() const override;
    int GetProgressBoxMode() const override;
    void SetProgressBoxMode(int mode) override;
    void HideProgressBox() override;
    void ShowProgressBoxCentred() override;
    void ShowProgressBoxAtStatusBar() override;
    /// `corner` moved so that the progress box of `size` lies inside the frame's display.
    wxPoint OnScreen(wxPoint corner, const wxSize& size) const;
    void ShowClockTime(const boost::posix_time::ptime& time) override;
    bool AskEndTime(boost::posix_time::ptime& time) override;
    bool AskPauses(HxPausesPresenter& pauses) override;
    bool AskAnimationSettings(HxAnimateMapVisitor::Settings& settings,
                              const HxModelController& controller) override;
    bool AskExcelSettings(HxExcelSettingsPresenter& presenter, const boost::posix_time::ptime& start,
                          const boost::posix_time::ptime& end,
                          const boost::posix_time::ptime& current) override;
    bool AskLogSettings(HxXvcLogMapVisitor::Settings& settings, bool logging, HxLandweaveProject& project,
                        int& action) override;
    void RunInWaitBox(const std::string& title, const std::string& text,
                      const std::function<void()>& work) override;

    HxProjectLifeCycle& GetLifeCycle() { return m_LifeCycle; }
    HxSimulationControl& GetSimulationControl() { return *m_Simulation; }
    HxSimulationProgressDlg& GetProgressBox() { return *m_ProgressBox; }
    /// The last step and number of steps the status bar's progress shows (0, 0: none).
    std::pair<std::int32_t, std::int32_t> GetShownProgress() const { return m_ShownProgress; }
    const HxRunProgress& GetRunProgress() const { return m_RunProgress; }
    HxMainToolbar& GetToolbar() { return *m_Toolbar; }
    HxMainStatusBar& GetMainStatusBar() { return *m_MainStatusBar; }
    /// The toolkit popup of the map menu and the model it shows.
    wxMenu& GetMapPopup() { return *m_MapPopup; }
    const HxMenuModel& GetMapMenuModel() const { return m_MapMenuModel; }
    /// Rebuilds the map popup from the open project's maps, as opening the menu does.
    void UpdateMapMenu();
    /// Replaces the viewer of the help book (the toolkit's HTML help by default).
    void SetHelpViewer(std::unique_ptr<HxHelpViewer> viewer);

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override;

private:
    void OnClose(wxCloseEvent& event);
    /// The window manager asked to close the frame while it was disabled: while the busy box stands
    /// for a run, the request is a close as any other, which the project's life cycle answers.
    void OnCloseRequestWhileDisabled();
    void OnExit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    /// The preferences dialog; offered only while no run goes on, since its cache folder is read by
    /// the maps of a pass.
    void OnPreferences(wxCommandEvent& event);
    void OnUpdatePreferences(wxUpdateUIEvent& event);
    /// The wait box of the product library's online check, started when the box is shown.
    void OnCheckForUpdates(wxCommandEvent& event);
    /// The help commands over the help book beside the program; nothing without it.
    void OnHelpCommand(wxCommandEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);
    void OnSimulationCommand(wxCommandEvent& event);
    void OnUpdateSimulationCommand(wxUpdateUIEvent& event);
    void UpdateRecentFilesMenu();
    /// The recent files follow the open command's rule: enabled only while this frame is the main
    /// window, no project is being opened and no run is going on.
    void OnUpdateRecentFile(wxUpdateUIEvent& event);
    /// Whether a run is going on that can be asked to stop.
    bool IsRunStoppable() const;
    /// The status bar's progress: a bar of `count` steps at `step`, none for 0 steps.
    void ShowProgress(std::int32_t step, std::int32_t count);
    /// A run to `until` is handed over: the gauge shows its passes from here on.
    /// Starts following a run to `until`; its passes are counted from `from`, by default the
    /// engine's time.
    void StartRunProgress(HxLandweaveProject& project, const boost::posix_time::ptime& until,
                          std::optional<boost::posix_time::ptime> from = std::nullopt);
    /// The action ended: the status bar shows what it showed before a run or before the action's
    /// program lines, and the model's user interface learns how the action ended and how many
    /// warnings its programs gave.
    void EndAction(const HxRunProgress::Outcome& outcome);
    /// A new action is handed over: its programs' warnings are counted from none, and the process
    /// begins a new action (`HxCallback::BeginAction`), whose lines the user reads apart.
    void BeginAction();
    /// The last line of a model's program during an action: the message pane shows it and the gauge
    /// follows what it says of the program's progress.
    void ShowProgramLine(const HxProgramLine& line);
    void ClearProgressHooks();

    // Tool bar, status bar and map menu.
    void CreateChrome();
    /// Empties the information pane when the active child window changed since the last call.
    void FollowActiveChild();
    /// Shows the open project, or none, and its mode on the tool bar when they changed, or, when a
    /// model was just `initialised`, the mode of the project that opened.
    void UpdateToolbarProject(bool initialised = false);
    const HxModelController* MapMenuController() const;
    void OnMenuOpen(wxMenuEvent& event);
    void OnUpdateMapMenu(wxUpdateUIEvent& event);
    void OnShowMap(wxCommandEvent& event);
    void OnToolbarCommand(wxCommandEvent& event);
    void OnUpdateToolbarCommand(wxUpdateUIEvent& event);
    void OnViewBar(wxCommandEvent& event);
    void OnUpdateViewBar(wxUpdateUIEvent& event);

    HxLandweaveHost& m_Host;
    HxProjectLifeCycle m_LifeCycle;
    /// Made when the first model is initialised; stopped before the frame goes.
    std::unique_ptr<HxSimulationThread> m_SimulationThread;
    /// Modeless; destroyed with the frame as its child.
    HxSimulationProgressDlg* m_ProgressBox;
    std::unique_ptr<HxProgressChannel> m_Progress;
    std::unique_ptr<HxSimulationControl> m_Simulation;
    /// Ancillary map blocks taken out of a model that could not be reconnected: the engine may still
    /// hold them, so they live until the project closes.
    std::vector<std::unique_ptr<HxModelBlock>> m_RetiredBlocks;
    sigc::connection m_RunStateConnection;
    std::pair<std::int32_t, std::int32_t> m_ShownProgress;
    HxRunProgress m_RunProgress;
    /// The message pane's text before the running run showed its pass times there, or before the
    /// action under way showed a program's line there.
    std::string m_TextBeforeRun;
    /// The message pane shows a program's line of the action under way, which is not a run to a time.
    bool m_ShowingProgramLine = false;
    HxMainToolbar* m_Toolbar = nullptr;
    HxMainStatusBar* m_MainStatusBar = nullptr;
    wxMenu* m_MapPopup = nullptr;
    HxMenuModel m_MapMenuModel;
    std::unique_ptr<HxHelpViewer> m_HelpViewer;
    /// The active child window when the information pane was last emptied for it; only compared.
    const wxWindow* m_FollowedChild = nullptr;
    /// Every dialog comes to the front when it is shown, while the frame lives.
    LandweaveMFCUISDK::HxDialogsInFront m_DialogsInFront;
    /// The close requests that the toolkit drops while the busy box disables the frame.
    std::unique_ptr<HxDisabledCloseRequests> m_CloseRequests;
};
