/*
 * Runs the main window: it builds the menus and bars, hands commands to the project life cycle and
 * the simulation control, and shows how far an action has come. Progress, program lines and state
 * changes can come from any thread, so they are posted as window messages and handled in
 * HandleMessage. Global hook functions reach the frame through one atomic pointer, which is set
 * once the progress objects exist and cleared after the worker has ended. BeginAction opens an
 * action on the display, EndAction closes it, and StartRunProgress does both for a run to a time.
 */
#include "HxMainFrame.h"

#include "HxAncillaryMapsDlg.h"
#include "HxAnimationSettingsDlg.h"
#include "HxLinkToExcelSettingsDlg.h"
#include "HxLogSettingsDlg.h"
#include "HxProjectExportDlg.h"

#include "HxHelpViewer.h"
#include "HxHostDialogs.h"
#include "HxHostStrings.h"
#include "HxLandweaveHost.h"
#include "HxMainStatusBar.h"
#include "HxMainStatusBarPanes.h"
#include "HxMainToolbar.h"
#include "HxMapMenuView.h"
#include "HxPreferences.h"
#include "HxProgressLines.h"
#include "HxProjectInfoLibrary.h"
#include "HxRunProgress.h"
#include "HxSimulationDialogs.h"
#include "HxSimulationProgressDlg.h"
#include "port/HxToolkitCloseRequests.h"

#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxErrorMessageDlg.h"
#include "LandweaveMFCUISDK/HxScenarioDialogs.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/HxSimulationThread.h"
#include "LandweaveMFCUISDK/HxUIManager.h"
#include "LandweaveMFCUISDK/HxVersionCheckDialogs.h"
#include "LandweaveMFCUISDK/HxWaitDlg.h"
#include "LandweaveSDK/HxCallback.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxScenarioManager.h"
#include "LandweaveSDK/HxSimulationEngine.h"

#include <wx/app.h>
#include <wx/control.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <atomic>
#include <chrono>

namespace
{
wxString Text(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

/// The frame that the project's progress function reaches; null before the frame is made and after
/// its workers stopped.
std::atomic<HxMainFrame*> g_ProgressFrame{nullptr};

/// The project's progress function: a plain function that forwards to the frame's.
void ForwardProgress(const std::string& task, std::int32_t step, std::int32_t count,
                     const std::string& message)
{
    // The pointer is loaded once, so the test and the call see the same value. The frame has to
    // outlive the threads that report, which is why StopWorkers ends the worker before it clears
    // the pointer.
    if (HxMainFrame* frame = g_ProgressFrame.load())
        frame->ReportProgress(task, step, count, message);
}

/// The message function: forwards a program's line to the frame's.
void ForwardMessage(const std::string& source, const std::string& line)
{
    if (HxMainFrame* frame = g_ProgressFrame.load())
        frame->ReportMessage(source, line);
}

void AppendSimulation(wxMenu& menu, int command, const char* text, wxItemKind kind = wxITEM_NORMAL)
{
    // The command number is also the number of its help text in the string table; a command
    // without one gets an empty help text. These ids go into the menu as they are, without MenuId.
    const char* help = HxHostString(static_cast<unsigned>(command));
    menu.Append(command, Text(text), help != nullptr ? Text(help) : wxString(), kind);
}

/// Every menu's mnemonics are unique within it: the toolkit activates an item at its mnemonic at once
/// when no other enabled item of the menu shares it, so that a shared one would run a command at once
/// while the other item is greyed.
wxMenuBar* CreateMenuBar()
{
    auto* file = new wxMenu;
    file->Append(HxMainFrame::MenuId(HxMainFrame::IdNewProject), Text("&New project"));
    file->Append(HxMainFrame::MenuId(HxMainFrame::IdOpenProject), Text("&Open project...\tCtrl+O"));
    file->Append(HxMainFrame::MenuId(HxMainFrame::IdCreateServerProject), Text("Create server project..."));
    file->Append(HxMainFrame::MenuId(HxMainFrame::IdSaveProject), Text("&Save project\tCtrl+S"));
    file->Append(HxMainFrame::MenuId(HxMainFrame::IdSaveProjectAs), Text("Save project &as..."));
    file->Append(HxMainFrame::MenuId(HxMainFrame::IdExportProject), Text("&Export project..."),
                 Text("Saves the project and all data files to a specified location"));
    file->Append(HxMainFrame::MenuId(HxMainFrame::IdCloseProject), Text("&Close project"));
    file->AppendSeparator();
    // A placeholder that UpdateRecentFilesMenu replaces. That method finds the place by counting
    // back from the exit item, so a separator has to stand directly before "Exit".
    file->Append(HxMainFrame::MenuId(HxMainFrame::IdRecentFile), Text("Recent File"));
    file->Enable(HxMainFrame::MenuId(HxMainFrame::IdRecentFile), false);
    file->AppendSeparator();
    file->Append(HxMainFrame::MenuId(HxMainFrame::IdExit), Text("E&xit"));

    using Control = HxSimulationControl;
    auto* simulation = new wxMenu;
    AppendSimulation(*simulation, Control::Update, "&Update");
    AppendSimulation(*simulation, Control::Step, "S&tep");
    AppendSimulation(*simulation, Control::Run, "&Run");
    AppendSimulation(*simulation, Control::Stop, "St&op");
    AppendSimulation(*simulation, Control::Reset, "Re&set");
    simulation->AppendSeparator();
    AppendSimulation(*simulation, Control::Pauses, "&Pauses...");
    AppendSimulation(*simulation, Control::EndTime, "&End time...");
    simulation->AppendSeparator();
    AppendSimulation(*simulation, Control::WriteToExcel, "Write to E&xcel...", wxITEM_CHECK);
    AppendSimulation(*simulation, Control::LogMaps, "&Log maps...", wxITEM_CHECK);
    AppendSimulation(*simulation, Control::AnimateMaps, "&Animate maps...", wxITEM_CHECK);
    simulation->Append(HxMainFrame::MenuId(HxMainFrame::IdAncillaryMaps), Text("A&ncillary maps..."),
                       Text("Import, rename or remove ancillary maps"));
    simulation->AppendSeparator();
    AppendSimulation(*simulation, Control::ProgressDetails, "Progress &details");

    auto* window = new wxMenu;
    window->Append(HxMainFrame::MenuId(HxMainFrame::IdCascade), Text("&Cascade"));
    window->Append(HxMainFrame::MenuId(HxMainFrame::IdTileHorizontal), Text("Tile &horizontal"));
    window->Append(HxMainFrame::MenuId(HxMainFrame::IdTileVertical), Text("Tile &vertical"));
    window->Append(HxMainFrame::MenuId(HxMainFrame::IdArrangeIcons), Text("&Arrange icons"));

    // F1 and Shift+F1 belong to help and context help, so the index names no key.
    auto* help = new wxMenu;
    help->Append(HxMainFrame::MenuId(HxMainFrame::IdHelp), Text("&Help topics\tF1"));
    help->Append(HxMainFrame::MenuId(HxMainFrame::IdContextHelp), Text("&Context help\tShift+F1"));
    help->Append(HxMainFrame::MenuId(HxMainFrame::IdHelpIndex), Text("&Index"));
    help->Append(HxMainFrame::MenuId(HxMainFrame::IdDefaultHelp), Text("C&ontents"));
    help->AppendSeparator();
    help->Append(HxMainFrame::MenuId(HxMainFrame::IdPreferences), Text("&Preferences..."),
                 Text("View or change program preferences"));
    help->Append(HxMainFrame::MenuId(HxMainFrame::IdCheckForUpdates), Text("Check for &updates..."));
    help->AppendSeparator();
    help->Append(HxMainFrame::MenuId(HxMainFrame::IdAbout), Text("&About..."));

    auto* bar = new wxMenuBar;
    bar->Append(file, Text("&File"));
    bar->Append(simulation, Text("&Simulation"));
    bar->Append(window, Text("&Window"));
    bar->Append(help, Text("&Help"));
    return bar;
}

/// The program's name, its own string 1; empty when the program has no string table.
std::string ProgramName()
{
    const void* text = HxFindResourceIn(nullptr, HxResourceString, 1);
    return text != nullptr ? static_cast<const char*>(text) : std::string();
}
} // namespace

HxMainFrame::HxMainFrame(HxLandweaveHost& host)
    : wxMDIParentFrame(nullptr, wxID_ANY, LandweaveMFCUISDK::ShownText(ProgramName()), wxDefaultPosition,
                       wxSize(1024, 768),
                       wxDEFAULT_FRAME_STYLE | wxFRAME_NO_WINDOW_MENU | wxHSCROLL | wxVSCROLL),
      m_Host(host), m_LifeCycle(host, *this), m_ProgressBox(nullptr), m_ShownProgress(0, 0)
{
    SetEnabledWindow(this);
    SetMenuBar(CreateMenuBar());
    // CreateChrome inserts the "View" menu into the menu bar, so the bar must already be set.
    CreateChrome();
    Bind(wxEVT_CLOSE_WINDOW, &HxMainFrame::OnClose, this);
    // A second way in for close requests that arrive while the frame is disabled;
    // OnCloseRequestWhileDisabled decides which of them count.
    m_CloseRequests =
        std::make_unique<HxDisabledCloseRequests>(*this, [this] { OnCloseRequestWhileDisabled(); });
    Bind(wxEVT_MENU, &HxMainFrame::OnExit, this, MenuId(IdExit));
    Bind(wxEVT_MENU, &HxMainFrame::OnAbout, this, MenuId(IdAbout));
    Bind(wxEVT_MENU, &HxMainFrame::OnPreferences, this, MenuId(IdPreferences));
    Bind(wxEVT_UPDATE_UI, &HxMainFrame::OnUpdatePreferences, this, MenuId(IdPreferences));
    Bind(wxEVT_MENU, &HxMainFrame::OnCheckForUpdates, this, MenuId(IdCheckForUpdates));
    for (int command : {IdHelp, IdContextHelp, IdHelpIndex, IdDefaultHelp})
        Bind(wxEVT_MENU, &HxMainFrame::OnHelpCommand, this, MenuId(command));
    for (int command :
         {IdNewProject, IdOpenProject, IdCreateServerProject, IdSaveProject, IdSaveProjectAs, IdCloseProject})
    {
        Bind(wxEVT_MENU, &HxMainFrame::OnCommand, this, MenuId(command));
        Bind(wxEVT_UPDATE_UI, &HxMainFrame::OnUpdateCommand, this, MenuId(command));
    }
    Bind(wxEVT_MENU, &HxMainFrame::OnAncillaryMaps, this, MenuId(IdAncillaryMaps));
    Bind(wxEVT_MENU, &HxMainFrame::OnExportProject, this, MenuId(IdExportProject));
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& event)
        {
            HxLandweaveProject* project = m_Host.GetProject();
            event.Enable(m_LifeCycle.IsReady() && m_LifeCycle.IsProjectOpen() && project != nullptr &&
                         project->GetSimulationEngine().m_RunState.Equals(HxSimulationRunState::EIdle));
        },
        MenuId(IdExportProject));
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(m_LifeCycle.IsProjectOpen()); },
        MenuId(IdAncillaryMaps));
    // The recent files use a row of consecutive ids. The range of Bind includes its last id, hence
    // the minus 1.
    Bind(wxEVT_MENU, &HxMainFrame::OnCommand, this, MenuId(IdRecentFile),
         MenuId(IdRecentFile) + HxLandweaveHost::RecentFileCount - 1);
    Bind(wxEVT_UPDATE_UI, &HxMainFrame::OnUpdateRecentFile, this, MenuId(IdRecentFile),
         MenuId(IdRecentFile) + HxLandweaveHost::RecentFileCount - 1);

    // Simulation: the commands of the menu and the tool bar, the progress box, the progress
    // function of any thread and the run state's changes, which reach the window thread as posts.
    m_Simulation = std::make_unique<HxSimulationControl>(host, m_LifeCycle, *this);
    // Menu items and tools send wxEVT_MENU while push buttons send wxEVT_BUTTON, so each command
    // is bound to the same handler for both.
    for (int command :
         {HxSimulationControl::ProgressDetails, HxSimulationControl::Update, HxSimulationControl::Step,
          HxSimulationControl::Run, HxSimulationControl::Stop, HxSimulationControl::Reset,
          HxSimulationControl::Pauses, HxSimulationControl::EndTime, HxSimulationControl::WriteToExcel,
          HxSimulationControl::LogMaps, HxSimulationControl::AnimateMaps, HxSimulationControl::ToolStep,
          HxSimulationControl::ToolRun, HxSimulationControl::ToolStop, HxSimulationControl::ToolReset,
          HxSimulationControl::ToolRunOfMode1})
    {
        Bind(wxEVT_MENU, &HxMainFrame::OnSimulationCommand, this, command);
        Bind(wxEVT_BUTTON, &HxMainFrame::OnSimulationCommand, this, command);
        Bind(wxEVT_UPDATE_UI, &HxMainFrame::OnUpdateSimulationCommand, this, command);
    }
    // Each of the three callbacks only posts a message without content, and the receiver fetches
    // the data from the channel later. The first callback uses m_ProgressBox, which is made just
    // below from the channel's own lines, so nothing may report before that line has run.
    m_Progress = std::make_unique<HxProgressChannel>(
        [this]
        {
            LandweaveLib::HxWindowMessage message;
            message.m_Id = HxSimulationProgressDlg::WM_APPEND_LINES;
            m_ProgressBox->Post(std::move(message));
        },
        [this]
        {
            LandweaveLib::HxWindowMessage message;
            message.m_Id = WM_PROGRESS;
            Post(std::move(message));
        },
        [this]
        {
            LandweaveLib::HxWindowMessage message;
            message.m_Id = WM_PROGRAM_LINE;
            Post(std::move(message));
        });
    m_ProgressBox = new HxSimulationProgressDlg(this, m_Progress->Lines());
    if (HxLandweaveProject* project = host.GetProject())
    {
        project->GetModelController().m_Progress.SetCallback(&ForwardProgress);
        // The state travels as it was right after the change, so that the window thread sees the
        // changes of an action in order with its passes.
        m_RunStateConnection = project->GetSimulationEngine().m_RunState.m_StateChanged.connect(
            [this, &state = project->GetSimulationEngine().m_RunState]
            {
                m_Progress->SealProgramLine();
                LandweaveLib::HxWindowMessage message;
                message.m_Id = WM_RUN_STATE_CHANGED;
                // The state travels as the message's number, and HandleMessage casts it back to
                // HxSimulationRunState::State.
                message.m_WParam = HxRunProgress::Read(state);
                Post(std::move(message));
            });
    }
    // The frame becomes reachable only now, when the channel and the progress box exist, since a
    // report may come in as soon as the hooks are set.
    g_ProgressFrame = this;
    LandweaveSDK::HxCallback::m_ReportProgress = &ForwardProgress;
    LandweaveSDK::HxCallback::m_ReportMessage = &ForwardMessage;

    // The libraries ask the frame for the open project's scenario manager; the connection ends with
    // the life cycle, after which the lookup answers null.
    HxScenarioManager::SignalGetScenarioManager().connect(
        sigc::mem_fun(m_LifeCycle, &HxProjectLifeCycle::GetScenarioManager));
    UpdateRecentFilesMenu();
}

HxMainFrame::~HxMainFrame()
{
    ClearProgressHooks();
}

// Takes the global hooks away only while they belong to this frame: the exchange succeeds if the
// pointer still equals `self`, and otherwise the hooks are left alone. StopWorkers and the
// destructor both call this; the second call finds no pointer to clear and a connection that is
// already cut.
void HxMainFrame::ClearProgressHooks()
{
    HxMainFrame* self = this;
    if (g_ProgressFrame.compare_exchange_strong(self, nullptr))
    {
        LandweaveSDK::HxCallback::m_ReportProgress = nullptr;
        LandweaveSDK::HxCallback::m_ReportMessage = nullptr;
    }
    m_RunStateConnection.disconnect();
}

void HxMainFrame::SetBaseTitle(const std::string& title)
{
    m_LifeCycle.SetBaseTitle(title);
}

void HxMainFrame::SetStatusText(const std::string& text, int pane)
{
    // A pane outside 0 to the field count minus 1, or a frame without a status bar, makes the call
    // do nothing.
    if (wxStatusBar* bar = GetStatusBar(); bar != nullptr && pane >= 0 && pane < bar->GetFieldsCount())
        bar->SetStatusText(LandweaveMFCUISDK::ShownText(text), pane);
}

void HxMainFrame::SetWindowTitle(const std::string& title)
{
    SetTitle(LandweaveMFCUISDK::ShownText(title));
    Refresh(true);
}

void HxMainFrame::BeginWaitCursor()
{
    wxBeginBusyCursor();
}

void HxMainFrame::EndWaitCursor()
{
    // wx counts nested wait cursors and expects a begin for each end, so an unmatched call is
    // ignored here.
    if (wxIsBusy())
        wxEndBusyCursor();
}

void HxMainFrame::InitialiseModel(HxLandweaveProject& project)
{
    // The worker is made at the first project and kept for later ones until StopWorkers. Until
    // then QueueUpdate, Simulate, RunTo and RunFromStart return without doing anything.
    if (!m_SimulationThread)
        m_SimulationThread = std::make_unique<HxSimulationThread>(
            *this, [] { LandweaveMFCUISDK::HxWxHostWindow::RunPendingCalls(); });
    m_SimulationThread->InitialiseModel(project);
}

void HxMainFrame::QueueUpdate(HxLandweaveProject& project)
{
    if (m_SimulationThread)
        m_SimulationThread->Simulate(project, HxSimulationThread::Update);
}

bool HxMainFrame::CreateUserInterface(HxLandweaveProject& project, HxSettings* settings)
{
    return project.CreateUI(*this, settings);
}

void HxMainFrame::FinishWindowDeletions()
{
    // wx deletes destroyed windows at idle time; the plug-in's windows must be deleted before its
    // library goes, and calls queued into its code must have run.
    if (wxTheApp != nullptr)
    {
        // The order matters: events still waiting may destroy further windows, and the idle pass
        // after them deletes what was destroyed.
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
    LandweaveMFCUISDK::HxWxHostWindow::RunPendingCalls();
}

// The out parameters are written only after wxID_OK, so a cancelled dialog leaves the caller's
// values as they were.
bool HxMainFrame::AskMasterScenario(HxScenarioManager& manager, const std::string& caption, std::string& name,
                                    std::string& description,
                                    std::vector<std::pair<std::string, std::string>>& subScenarios)
{
    HxScenarioSaveAsDlg dialog(manager, this);
    dialog.Title = caption;
    if (dialog.ShowModal() != wxID_OK)
        return false;
    name = dialog.ScenarioName;
    description = dialog.ScenarioDescription;
    subScenarios = dialog.SubScenarios;
    return true;
}

void HxMainFrame::ShowError(const HxException& exception)
{
    // The error dialog as the library shows it, through the host's modal step that tests can end.
    HxErrorMessageDlg dialog(exception, this);
    HxHostDialogs::ShowModal(dialog);
}

void HxMainFrame::DebugOutput(const std::string& text)
{
    LandweaveLib::OutputDebugText(text);
}

int HxMainFrame::GetPopupCount() const
{
    const wxMenuBar* bar = GetMenuBar();
    return bar != nullptr ? static_cast<int>(bar->GetMenuCount()) : 0;
}

// `popup` is a position in the menu bar, in the range GetPopupCount gives, and `commandId` is the
// command number before MenuId. Only the direct items of that menu are searched, not its submenus.
// False means that the menu or the item is not there.
bool HxMainFrame::RemoveCommand(int popup, int commandId)
{
    wxMenuBar* bar = GetMenuBar();
    if (bar == nullptr || popup < 0 || popup >= static_cast<int>(bar->GetMenuCount()))
        return false;
    wxMenu* menu = bar->GetMenu(static_cast<std::size_t>(popup));
    wxMenuItem* item = menu->FindChildItem(MenuId(commandId));
    if (item == nullptr)
        return false;
    return menu->Destroy(item);
}

void HxMainFrame::ShowMaximised()
{
    // The toolkit puts off the first showing of a window made before any other was shown until the
    // window manager has told the size of its decorations. Meanwhile it lays the frame out at 2 x 1
    // pixels (the toolkit's complaints about a negative allocation and invalid rectangles on the
    // error output), and a box shown next reaches the window manager first and ends up under the
    // frame. Giving the frame its client size shows it at once; start-up goes on once the frame is
    // on its way to the screen (at most 2 s, should the toolkit wait all the same).
    bool shown = false;
    auto onShow = [&shown](wxShowEvent& event)
    {
        // Once set, the flag stays set, even if a hide event follows. Skip lets the frame's other
        // handlers see the event too.
        shown = shown || event.IsShown();
        event.Skip();
    };
    Bind(wxEVT_SHOW, onShow);
    SetClientSize(GetClientSize());
    Maximize(true);
    Show(true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Yield handles waiting events, without which the show event could not arrive. The 5 ms sleep
    // keeps the loop from taking a whole processor core.
    while (!shown && std::chrono::steady_clock::now() < until)
    {
        wxTheApp->Yield(true);
        if (!shown)
            wxMilliSleep(5);
    }
    // The handler refers to the local `shown`, so it must be gone before the method returns.
    Unbind(wxEVT_SHOW, onShow);
    Update();
}

void HxMainFrame::Redraw()
{
    Refresh(true);
    Update();
}

void HxMainFrame::RunOpenProjectCommand()
{
    m_LifeCycle.OnFileOpen();
    UpdateRecentFilesMenu();
}

// Opening a project may change the recent files, so the menu is rebuilt afterwards, here as in
// RunOpenProjectCommand.
void HxMainFrame::OpenProject(const LandweaveLib::File::HxFileName& file)
{
    m_LifeCycle.OpenProject(file);
    UpdateRecentFilesMenu();
}

void HxMainFrame::StopWorkers()
{
    // A run still going on is asked to stop, so that the wait for the worker is short.
    if (HxLandweaveProject* project = m_Host.GetProject())
        project->GetSimulationEngine().m_RunState.SetFromTo(HxSimulationRunState::ERunning,
                                                            HxSimulationRunState::EBusy, true);
    // The order counts: the worker ends first, while the project and the hooks it reports through
    // still exist. Only then are the hooks taken away and the life cycle ended.
    m_SimulationThread.reset();
    ClearProgressHooks();
    m_LifeCycle.OnDestroy();
}

// Carries one phase of a pass to the window thread. The phase goes into the message's number and
// the time into its payload, where HandleMessage looks for exactly a ptime.
void HxMainFrame::PostComputationPhase(int phase, const boost::posix_time::ptime& time)
{
    m_Progress->SealProgramLine();
    LandweaveLib::HxWindowMessage message;
    message.m_Id = WM_COMPUTATION_PHASE;
    message.m_WParam = phase;
    message.m_Payload = time;
    Post(std::move(message));
}

void HxMainFrame::ReportProgress(const std::string& task, std::int32_t step, std::int32_t count,
                                 const std::string& message)
{
    m_Progress->Report(task, step, count, message);
}

void HxMainFrame::ReportMessage(const std::string& source, const std::string& line)
{
    m_Progress->ReportMessage(source, line);
}

// Handles the simulation's messages itself and leaves the others to the life cycle. The cases
// return 0, so the tool bar and menu updates at the end apply only to life cycle messages.
std::intptr_t HxMainFrame::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    switch (message.m_Id)
    {
    case WM_SIMULATION_ERROR:
        m_RunProgress.OnError();
        m_Simulation->OnSimulationError(message);
        return 0;
    case WM_PROGRESS:
    {
        // During a run to a time the gauge counts the run's passes, not the steps of each pass.
        const auto value = m_Progress->Value().Take();
        if (!m_RunProgress.IsShowingRun())
            ShowProgress(value.first, value.second);
        return 0;
    }
    case WM_PROGRAM_LINE:
        // Take may come back empty, and then there is nothing to show.
        if (const auto line = m_Progress->ProgramLines().Take())
            ShowProgramLine(*line);
        return 0;
    case WM_COMPUTATION_PHASE:
    {
        // The pointer form of any_cast gives null for a payload of another type instead of
        // throwing. The time is then a default ptime, which is not_a_date_time.
        const auto* time = std::any_cast<boost::posix_time::ptime>(&message.m_Payload);
        const boost::posix_time::ptime passTime = time != nullptr ? *time : boost::posix_time::ptime();
        const auto phase = static_cast<HxModelController::ComputationPhase>(message.m_WParam);
        // OnPass decides whether the phase moves the gauge and the time text. The simulation
        // control is told of the phase in either case.
        if (m_RunProgress.OnPass(passTime, phase))
        {
            if (const auto shown = m_RunProgress.PassProgress(m_ShownProgress))
                ShowProgress(shown->first, shown->second);
            SetStatusText(HxRunProgress::TimeText(passTime), 0);
        }
        m_Simulation->OnComputationPhase(static_cast<int>(message.m_WParam), passTime);
        return 0;
    }
    case WM_RUN_STATE_CHANGED:
        // The Stop button follows the engine's present state, while OnRunState gets the state
        // recorded in the message, since the engine may have moved on by now. An outcome comes
        // back only when the message ends an action.
        m_Simulation->OnRunStateChanged();
        m_ProgressBox->SetStoppable(IsRunStoppable());
        if (const auto outcome =
                m_RunProgress.OnRunState(static_cast<HxSimulationRunState::State>(message.m_WParam)))
            EndAction(*outcome);
        return 0;
    default:
        break;
    }
    // The life cycle goes first, because the tool bar and the recent files are then read from the
    // state it leaves. WM_USER + 1 makes the tool bar read the project again even if it already
    // shows one as open.
    const std::intptr_t answer = m_LifeCycle.HandleMessage(message);
    UpdateToolbarProject(message.m_Id == LandweaveLib::WM_USER + 1);
    if (message.m_Id == LandweaveLib::WM_USER + 1)
        UpdateRecentFilesMenu();
    return answer;
}

void HxMainFrame::OnClose(wxCloseEvent& event)
{
    // Only a close that can be vetoed asks the life cycle, and its refusal keeps the window. A
    // forced close goes straight on.
    if (event.CanVeto() && !m_LifeCycle.OnClose())
    {
        event.Veto();
        return;
    }
    // A frame the host holds is given up through the host, and one it does not hold destroys
    // itself, so just one of the two takes the window down.
    if (m_Host.GetFrame() == this)
        m_Host.ReleaseFrame();
    else
        Destroy();
}

void HxMainFrame::OnCloseRequestWhileDisabled()
{
    // Other boxes that disable the frame are modal: the toolkit keeps the request from the frame.
    if (m_ProgressBox->IsShown() && m_ProgressBox->GetMode() == HxSimulationControl::BusyBox &&
        !wxWindow::IsEnabled())
        Close();
}

// Serves the File menu and, through OnToolbarCommand, the tool bar's open and save. The distance
// of a recent file's id from the first one is its index in the list, so the third entry opens
// index 2.
void HxMainFrame::OnCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == MenuId(IdNewProject))
        m_LifeCycle.OnNewProject();
    else if (id == MenuId(IdOpenProject))
        m_LifeCycle.OnFileOpen();
    else if (id == MenuId(IdCreateServerProject))
        m_LifeCycle.OnCreateServerProject();
    else if (id == MenuId(IdSaveProject))
        m_LifeCycle.OnSaveProject();
    else if (id == MenuId(IdSaveProjectAs))
        m_LifeCycle.OnSaveProjectAs();
    else if (id == MenuId(IdCloseProject))
        m_LifeCycle.OnCloseProject();
    else if (id >= MenuId(IdRecentFile) && id < MenuId(IdRecentFile) + HxLandweaveHost::RecentFileCount)
        m_LifeCycle.OnOpenRecentFile(id - MenuId(IdRecentFile));
    // Rebuilt after each of these commands, since they can change the list of recent files.
    UpdateRecentFilesMenu();
}

void HxMainFrame::OnUpdateCommand(wxUpdateUIEvent& event)
{
    const int id = event.GetId();
    // Save and close have conditions of their own. New, open and create server project share
    // CanOpen, so a command added to this handler gets that one unless it is named here.
    if (id == MenuId(IdSaveProject) || id == MenuId(IdSaveProjectAs))
        event.Enable(m_LifeCycle.CanSave());
    else if (id == MenuId(IdCloseProject))
        event.Enable(m_LifeCycle.CanCloseProject());
    else
        event.Enable(m_LifeCycle.CanOpen());
}

void HxMainFrame::OnUpdateRecentFile(wxUpdateUIEvent& event)
{
    // Without recent files the one entry is the disabled placeholder "Recent File".
    const bool listed = !m_Host.GetRecentFiles().empty();
    event.Enable(listed && m_Host.GetFrame() == this && m_LifeCycle.CanOpen());
}

// Takes all recent entries out, the placeholder included, and puts the current list in again. It
// expects the File menu at position 0 of the bar.
void HxMainFrame::UpdateRecentFilesMenu()
{
    wxMenuBar* bar = GetMenuBar();
    if (bar == nullptr || bar->GetMenuCount() == 0)
        return;
    wxMenu* file = bar->GetMenu(0);
    // The recent files stand between the second separator and the exit command.
    for (int i = 0; i < HxLandweaveHost::RecentFileCount; ++i)
    {
        // The whole id range is tried, because the menu may hold fewer entries than the range
        // allows.
        if (wxMenuItem* item = file->FindChildItem(MenuId(IdRecentFile) + i))
            file->Destroy(item);
    }
    const std::vector<std::string> files = m_Host.GetRecentFiles();
    wxMenuItem* exitItem = file->FindChildItem(MenuId(IdExit));
    std::size_t position = 0;
    if (exitItem != nullptr)
    {
        // The second argument receives the position of "Exit", and one less is the separator
        // before it. In the full menu "Exit" stands at 9 and the separator at 8 once the recent
        // entries are gone, so the new ones start at 8 and push both down. Without an exit item
        // they go to the top.
        file->FindChildItem(MenuId(IdExit), &position);
        position = position > 0 ? position - 1 : 0;
    }
    if (files.empty())
    {
        file->Insert(position, MenuId(IdRecentFile), Text("Recent File"));
        file->Enable(MenuId(IdRecentFile), false);
        return;
    }
    for (std::size_t i = 0;
         i < files.size() && i < static_cast<std::size_t>(HxLandweaveHost::RecentFileCount); ++i)
    {
        // The file's name is shown as it stands, an ampersand in it included: the number is the
        // item's mnemonic.
        const wxString label = wxString::Format("&%d ", static_cast<int>(i + 1)) +
                               wxControl::EscapeMnemonics(LandweaveMFCUISDK::ShownText(files[i]));
        // Position and id both grow with i, so the menu keeps the list's order and OnCommand can
        // turn the id back into the index.
        file->Insert(position + i, MenuId(IdRecentFile) + static_cast<int>(i), label);
    }
}

void HxMainFrame::OnExit(wxCommandEvent&)
{
    Close();
}

void HxMainFrame::OnAbout(wxCommandEvent&)
{
    m_Host.OnAppAbout();
}

void HxMainFrame::OnPreferences(wxCommandEvent&)
{
    HxPreferencesDlg dialog(this, HxPreferencesStore::Read(m_Host));
    if (HxHostDialogs::ShowModal(dialog) != wxID_OK)
        return;
    const std::string title =
        m_Host.GetTitle().empty() ? HxHostDialogs::ApplicationName() : m_Host.GetTitle();
    // Problems while storing come back as texts, each shown in a box. The callback refers to the
    // local `title`, so it is valid only while Store runs.
    HxPreferencesStore::Store(m_Host, dialog.GetPreferences(),
                              [&title](const std::string& text) {
                                  LandweaveLib::UI::ShowMessageBox(
                                      text, title, LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONERROR);
                              });
}

void HxMainFrame::OnUpdatePreferences(wxUpdateUIEvent& event)
{
    const HxLandweaveProject* project = m_Host.GetProject();
    // Preferences are open without a project too; with one, only while its engine is idle.
    event.Enable(project == nullptr ||
                 project->GetSimulationEngine().m_RunState.Equals(HxSimulationRunState::EIdle));
}

void HxMainFrame::OnCheckForUpdates(wxCommandEvent&)
{
    // The product library is told of the wait box: the check closes it when it has ended, and
    // closing it first ends the check.
    HxCheckForUpdatesDlg dialog(this);
    // The check starts from the dialog's own signal and not before ShowModal, so the library is
    // handed a box that has been initialised.
    dialog.m_SignalInitialised.connect(
        [this](wxWindow* box)
        {
            const HxProjectInfoLibrary* library = m_Host.GetProjectInfo();
            if (library != nullptr && library->HasDoOnlineVersionCheck())
                library->DoOnlineVersionCheck(box, &m_Host.GetSettings(), false);
        });
    HxHostDialogs::ShowModal(dialog);
}

// Makes the viewer at the first help command, unless SetHelpViewer has put one in before. Adding
// 0x7FFF leads from the toolkit's id back to the command number, so id 1 becomes 0x8000. Run
// answers with the text of a problem, or an empty string when there is nothing to tell.
void HxMainFrame::OnHelpCommand(wxCommandEvent& event)
{
    if (!m_HelpViewer)
        m_HelpViewer = MakeHtmlHelpViewer(this);
    // The toolkit's ids of the commands are their numbers moved down; the help commands' own are
    // above 0x7FFF.
    const std::string problem = HxHelp::Run(event.GetId() + 0x7FFF, GetAppHelpFilePath(), *m_HelpViewer);
    if (!problem.empty())
        LandweaveLib::UI::ShowMessageBox(problem, "",
                                         LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
}

void HxMainFrame::SetHelpViewer(std::unique_ptr<HxHelpViewer> viewer)
{
    m_HelpViewer = std::move(viewer);
}

// Simulation.

void HxMainFrame::OnSimulationCommand(wxCommandEvent& event)
{
    // A command the control does not take is skipped, so that wx goes on looking for another
    // handler.
    if (!m_Simulation->OnCommand(event.GetId()))
        event.Skip();
}

void HxMainFrame::OnUpdateSimulationCommand(wxUpdateUIEvent& event)
{
    event.Enable(m_Simulation->IsEnabled(event.GetId()));
    // Only these three items were made with a check mark, so only they get their checked state
    // set.
    if (event.GetId() == HxSimulationControl::AnimateMaps || event.GetId() == HxSimulationControl::LogMaps ||
        event.GetId() == HxSimulationControl::WriteToExcel)
        event.Check(m_Simulation->IsChecked(event.GetId()));
}

void HxMainFrame::OnModelInitialised(HxLandweaveProject& project)
{
    m_Simulation->OnModelReady(project);
}

void HxMainFrame::OnAncillaryMaps(wxCommandEvent&)
{
    HxLandweaveProject* project = m_Host.GetProject();
    if (project == nullptr || !m_LifeCycle.IsProjectOpen())
        return;
    // The menu item stays enabled during a run, unlike the export command, so the refusal and its
    // reason are given here.
    if (!project->GetSimulationEngine().m_RunState.Equals(HxSimulationRunState::EIdle))
    {
        LandweaveLib::UI::ShowMessageBox(
            "Cannot edit ancillary maps while the simulation is running.\nPlease stop the simulation first.",
            std::string(), LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONINFORMATION);
        return;
    }
    // `maps` lasts for this command only. m_RetiredBlocks belongs to the frame and stays until
    // OnProjectClosed empties it.
    HxAncillaryMaps maps(project->GetModelController(), project->GetSimulationEngine(), m_RetiredBlocks);
    if (!maps.Open())
        return;
    HxAncillaryMapsDlg dialog(this, maps, &HxAncillaryMapsDlg::AskMapProperties);
    HxHostDialogs::ShowModal(dialog);
}

void HxMainFrame::OnExportProject(wxCommandEvent&)
{
    HxLandweaveProject* project = m_Host.GetProject();
    // Repeats the conditions of the menu item's update handler, so the command does nothing if the
    // state has changed since the item was last updated.
    if (project == nullptr || !m_LifeCycle.IsReady() ||
        !project->GetSimulationEngine().m_RunState.Equals(HxSimulationRunState::EIdle))
        return;
    HxProjectExport::ExportProject(m_LifeCycle, *project, *this);
}

bool HxMainFrame::AskExternalFileNames(HxExternalFileNamesPresenter& presenter)
{
    HxExternalFileNamesDlg dialog(this, presenter);
    return HxHostDialogs::ShowModal(dialog) == wxID_OK;
}

HxProjectExport::FileExistsAnswer HxMainFrame::AskFileExists(const LandweaveLib::File::HxFileName& target)
{
    // The box is headed by the base title, or by the program's name while that is empty.
    // ShowModal's result is not needed, as the dialog keeps the answer itself.
    const std::string& title = m_LifeCycle.GetBaseTitle();
    HxErrorFileAlreadyExistsDlg dialog(this, title.empty() ? ProgramName() : title, target);
    HxHostDialogs::ShowModal(dialog);
    return dialog.GetAnswer();
}

void HxMainFrame::ShowExportError(const HxException& error)
{
    ShowError(error);
}

// Closes the action on display without EndAction, so a project that is going gets no run-done
// signal. Without an open action the default outcome stands in, and the gauge is cleared only if
// the action was a run.
void HxMainFrame::OnProjectClosed()
{
    m_RetiredBlocks.clear();
    // Whatever ran belonged to the project that went.
    if (m_RunProgress.Close().value_or(HxRunProgress::Outcome()).run)
        ShowProgress(0, 0);
    m_Simulation->OnProjectClosed();
}

// Moves the focus to the frame and back, so that the control that had it sees a loss of focus and
// can finish an edit in progress. Nothing is given back if no window had the focus or the frame
// itself had it.
void HxMainFrame::BounceFocus()
{
    wxWindow* focus = wxWindow::FindFocus();
    SetFocus();
    if (focus != nullptr && focus != this)
        focus->SetFocus();
}

void HxMainFrame::ClearProgressDetails()
{
    LandweaveLib::HxWindowMessage message;
    message.m_Id = HxSimulationProgressDlg::WM_CLEAR_DETAILS;
    m_ProgressBox->Send(message);
}

// A run to the end gets the pass-counting gauge up to the simulation's end time; other actions are
// followed without a pass count. The display is prepared before the worker gets the job, so that
// the action's first messages find it active.
void HxMainFrame::Simulate(HxLandweaveProject& project, int action)
{
    if (!m_SimulationThread)
        return;
    if (action == HxSimulationThread::RunToEnd)
        StartRunProgress(project, project.GetSimulationEngine().GetSimulationEndTime());
    else
    {
        if (const auto previous = m_RunProgress.Close())
            EndAction(*previous);
        BeginAction();
        m_RunProgress.StartAction();
    }
    m_SimulationThread->Simulate(project, static_cast<HxSimulationThread::SimulationAction>(action));
}

void HxMainFrame::RunTo(HxLandweaveProject& project, const boost::posix_time::ptime& time)
{
    if (!m_SimulationThread)
        return;
    StartRunProgress(project, time);
    m_SimulationThread->RunTo(project, time);
}

// Prepares the status bar for a run whose passes can be counted: the gauge starts at 0 of the pass
// count, with the pause times taken into account. `from` is given only by RunFromStart. The
// calling method starts the worker afterwards.
void HxMainFrame::StartRunProgress(HxLandweaveProject& project, const boost::posix_time::ptime& until,
                                   std::optional<boost::posix_time::ptime> from)
{
    // An action whose return to idle has not come through yet ended all the same: the engine is
    // idle, or no new action could start.
    if (const auto previous = m_RunProgress.Close())
        EndAction(*previous);
    // The earlier action is ended before the pane's text is saved below. EndAction puts the old
    // text back, and saving first would keep a leftover time or program line as the text to return
    // to.
    BeginAction();
    m_RunProgress.StartRun(project.GetModelController(), project.GetSimulationEngine(), until,
                           m_Simulation->GetPauseWatcher().GetPauseTimes(), from);
    if (wxStatusBar* bar = GetStatusBar())
        m_TextBeforeRun = bar->GetStatusText(0).ToStdString(wxConvUTF8);
    ShowProgress(0, m_RunProgress.GetPassCount());
}

// Gives the gauge and the first pane back if a run or a program line had taken them; an action
// that showed neither leaves both alone. The run-done signal needs at least one pass and an open
// project.
void HxMainFrame::EndAction(const HxRunProgress::Outcome& outcome)
{
    if (outcome.run || m_ShowingProgramLine)
    {
        ShowProgress(0, 0);
        SetStatusText(m_TextBeforeRun, 0);
    }
    m_ShowingProgramLine = false;
    HxLandweaveProject* project = m_Host.GetProject();
    if (outcome.passes > 0 && project != nullptr)
    {
        // Every line of the action was counted on the worker before it went idle, which ended it.
        if (HxUIManager* manager = project->GetUIManager())
            manager->SetProgramWarnings(m_Progress->Warnings().Get());
        // Raised after the manager has its warnings, so a listener that reads them finds those of
        // this action.
        project->GetModelController().m_UIRunDone(outcome.time, outcome.reached);
    }
}

void HxMainFrame::BeginAction()
{
    // The model's blocks tell again in this action what the user read in an earlier one.
    LandweaveSDK::HxCallback::BeginAction();
    // The warning count starts anew, and clearing the flag lets the action's first program line
    // save the pane's text again.
    m_Progress->Warnings().Restart();
    m_ShowingProgramLine = false;
}

void HxMainFrame::ShowProgramLine(const HxProgramLine& line)
{
    // Lines outside the actions the frame follows (the update of a project that opens) go to the
    // progress details only.
    if (!m_RunProgress.IsActive())
        return;
    // The pane's text is saved once, at the first line of an action that is not a run; for a run
    // StartRunProgress has done it. Saving at each line would make the previous program line the
    // text to put back.
    if (!m_RunProgress.IsShowingRun() && !m_ShowingProgramLine)
    {
        if (wxStatusBar* bar = GetStatusBar())
            m_TextBeforeRun = bar->GetStatusText(0).ToStdString(wxConvUTF8);
        m_ShowingProgramLine = true;
    }
    SetStatusText(line.text, 0);
    // A line may come without numbers. With them, ProgramProgress works from the values now on the
    // gauge, and if it answers nothing the gauge stays as it is.
    if (line.progress)
        if (const auto shown =
                m_RunProgress.ProgramProgress(line.progress->first, line.progress->second, m_ShownProgress))
            ShowProgress(shown->first, shown->second);
}

void HxMainFrame::RunFromStart(HxLandweaveProject& project, const boost::posix_time::ptime& time)
{
    if (!m_SimulationThread)
        return;
    // The simulation's start time goes along as `from`, since this run begins there. RunTo passes
    // no such time.
    StartRunProgress(project, time, project.GetSimulationEngine().GetSimulationStartTime());
    m_SimulationThread->RunFromStart(project.GetModelController(), project.GetSimulationEngine(), time, {},
                                     {});
}

// Only ERunning counts. A run already asked to stop, which StopWorkers moves on to EBusy, can no
// longer be stopped here.
bool HxMainFrame::IsRunStoppable() const
{
    const HxLandweaveProject* project = m_Host.GetProject();
    return project != nullptr &&
           project->GetSimulationEngine().m_RunState.Equals(HxSimulationRunState::ERunning);
}

bool HxMainFrame::IsProgressBoxShown() const
{
    return m_ProgressBox->IsShown();
}

int HxMainFrame::GetProgressBoxMode() const
{
    return m_ProgressBox->GetMode();
}

void HxMainFrame::SetProgressBoxMode(int mode)
{
    m_ProgressBox->SetMode(mode);
}

void HxMainFrame::HideProgressBox()
{
    m_ProgressBox->Show(false);
}

void HxMainFrame::ShowProgressBoxCentred()
{
    // Centred on the frame's client area on the screen; the box keeps its size. It is placed before
    // it is shown, so that it never shows elsewhere first.
    const wxRect client(ClientToScreen(wxPoint(0, 0)), GetClientSize());
    m_ProgressBox->SetStoppable(IsRunStoppable());
    const wxSize box = m_ProgressBox->GetShownSize();
    // Half of the free space goes on either side. A client area 1000 wide at x 100 and a box 400
    // wide give 100 + 300 = 400. For a box larger than the client area the offset turns negative,
    // and OnScreen moves the box back if it would leave the display.
    m_ProgressBox->Move(OnScreen(
        wxPoint(client.x + (client.width - box.x) / 2, client.y + (client.height - box.y) / 2), box));
    m_ProgressBox->Show(true);
}

// Sets the box's lower right corner on the upper right corner of the status bar, or on the lower
// right corner of the client area if there is no bar. With that corner at (1200, 800) and a box of
// 400 by 150, the box starts at (800, 650).
void HxMainFrame::ShowProgressBoxAtStatusBar()
{
    const wxSize box = m_ProgressBox->GetShownSize();
    wxPoint corner = ClientToScreen(wxPoint(GetClientSize().x, GetClientSize().y));
    if (wxStatusBar* bar = GetStatusBar())
        corner = bar->ClientToScreen(wxPoint(bar->GetClientSize().x, 0));
    m_ProgressBox->Move(OnScreen(wxPoint(corner.x - box.x, corner.y - box.y), box));
    m_ProgressBox->Show(true);
}

wxPoint HxMainFrame::OnScreen(wxPoint corner, const wxSize& size) const
{
    // The whole box stays inside the work area of the frame's display.
    return HxHostDialogs::KeptOnDisplay(*this, corner, size);
}

void HxMainFrame::ShowClockTime(const boost::posix_time::ptime& time)
{
    if (m_Toolbar != nullptr)
        m_Toolbar->SetTime(time);
}

// Keeps the pair it shows in m_ShownProgress, even without a status bar, because PassProgress and
// ProgramProgress work out the next value from it. With a count of 0 the step is dropped too, so
// (5, 0) becomes (0, 0).
void HxMainFrame::ShowProgress(std::int32_t step, std::int32_t count)
{
    // No steps: the pane's progress is taken away (an empty gauge).
    m_ShownProgress = count != 0 ? std::make_pair(step, count) : std::make_pair(0, 0);
    if (m_MainStatusBar != nullptr)
        m_MainStatusBar->SetProgress(m_ShownProgress.first, m_ShownProgress.second);
}

// `time` is both the value the dialog starts with and the result, and it changes only after
// wxID_OK.
bool HxMainFrame::AskEndTime(boost::posix_time::ptime& time)
{
    HxSimulationEndTimeDlg dialog(this, time);
    if (HxHostDialogs::ShowModal(dialog) != wxID_OK)
        return false;
    time = dialog.GetTime();
    return true;
}

bool HxMainFrame::AskPauses(HxPausesPresenter& pauses)
{
    HxPauseDlg dialog(this, pauses);
    return HxHostDialogs::ShowModal(dialog) == wxID_OK;
}

bool HxMainFrame::AskAnimationSettings(HxAnimateMapVisitor::Settings& settings,
                                       const HxModelController& controller)
{
    HxAnimationSettingsDlg dialog(this, settings, controller);
    return HxHostDialogs::ShowModal(dialog) == wxID_OK;
}

bool HxMainFrame::AskExcelSettings(HxExcelSettingsPresenter& presenter, const boost::posix_time::ptime& start,
                                   const boost::posix_time::ptime& end,
                                   const boost::posix_time::ptime& current)
{
    HxLinkToExcelSettingsDlg dialog(this, presenter, start, end, current);
    return HxHostDialogs::ShowModal(dialog) == wxID_OK;
}

// `action` is written only after wxID_OK. The settings need no copying back, since the dialog
// works on the caller's object and stores into it when it accepts a button.
bool HxMainFrame::AskLogSettings(HxXvcLogMapVisitor::Settings& settings, bool logging,
                                 HxLandweaveProject& project, int& action)
{
    HxLogSettingsDlg dialog(this, settings, logging, project);
    if (HxHostDialogs::ShowModal(dialog) != wxID_OK)
        return false;
    action = dialog.GetAction();
    return true;
}

void HxMainFrame::RunInWaitBox(const std::string& title, const std::string& text,
                               const std::function<void()>& work)
{
    HxWaitDlg box(this);
    box.m_Title = title;
    box.m_Message = text;
    box.m_Function = work;
    box.DoModal();
}

// Tool bar, status bar and map menu.

void HxMainFrame::FollowActiveChild()
{
    // The information pane tells about the child window the user works in (the cell under the
    // pointer in a map): its text goes when another child comes to the front or the child goes,
    // whichever way, even when the pointer never left the map.
    const wxWindow* active = GetActiveChild();
    // The remembered pointer is only compared and not followed, because the child may have been
    // deleted since the last idle event.
    if (active == m_FollowedChild)
        return;
    m_FollowedChild = active;
    SetStatusText(std::string(), HxMainStatusBarPanes::InformationPane);
}

// Makes the status bar, the tool bar and the "View" menu and binds their handlers. It runs once,
// from the constructor, after the menu bar has been set.
void HxMainFrame::CreateChrome()
{
    m_MainStatusBar = new HxMainStatusBar(this);
    SetStatusBar(m_MainStatusBar);

    // The tool bar is docked above the area of the child windows.
    m_Toolbar = new HxMainToolbar(this);
    // The tool bar keeps its own height and the area of the child windows, with proportion 1,
    // takes the rest.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_Toolbar, 0, wxEXPAND);
    if (wxWindow* client = GetClientWindow())
        sizer->Add(client, 1, wxEXPAND);
    SetSizer(sizer);
    // Changes of the project and of the active child are noticed by looking at each idle event.
    // Both calls return early when nothing has changed. Skip keeps wx's own idle work going.
    Bind(wxEVT_IDLE,
         [this](wxIdleEvent& event)
         {
             UpdateToolbarProject();
             FollowActiveChild();
             event.Skip();
         });
    // These two ids are bound as they are; OnToolbarCommand translates them into the File menu's
    // commands.
    for (int command : {IdToolbarOpen, IdToolbarSave})
    {
        Bind(wxEVT_MENU, &HxMainFrame::OnToolbarCommand, this, command);
        Bind(wxEVT_UPDATE_UI, &HxMainFrame::OnUpdateToolbarCommand, this, command);
    }

    // The view popup, before "Window": the two bars, then the model's maps.
    m_MapPopup = new wxMenu;
    // The two fixed items go into the wx menu and into m_MapMenuModel in the same order.
    // UpdateMapMenu passes on the number of fixed items, so a further one has to be added to both
    // and counted there.
    m_MapPopup->AppendCheckItem(MenuId(IdViewToolbar), Text("&Tool bar"));
    m_MapPopup->AppendCheckItem(MenuId(IdViewStatusBar), Text("&Status bar"));
    m_MapMenuModel.Append(MenuId(IdViewToolbar), "&Tool bar");
    m_MapMenuModel.Append(MenuId(IdViewStatusBar), "&Status bar");
    wxMenuBar* bar = GetMenuBar();
    // wx compares menu titles without their mnemonics, so "Window" finds "&Window". The new menu
    // goes in at that position, which leaves "File" at 0, where UpdateRecentFilesMenu expects it.
    const int window = bar->FindMenu(Text("Window"));
    if (window != wxNOT_FOUND)
        bar->Insert(static_cast<std::size_t>(window), m_MapPopup, Text("&View"));
    else
        bar->Append(m_MapPopup, Text("&View"));
    UpdateMapMenu();
    for (int command : {IdViewToolbar, IdViewStatusBar})
    {
        Bind(wxEVT_MENU, &HxMainFrame::OnViewBar, this, MenuId(command));
        Bind(wxEVT_UPDATE_UI, &HxMainFrame::OnUpdateViewBar, this, MenuId(command));
    }
    Bind(wxEVT_MENU_OPEN, &HxMainFrame::OnMenuOpen, this);
    Bind(wxEVT_UPDATE_UI, &HxMainFrame::OnUpdateMapMenu, this, HxMapMenuCommands::First,
         HxMapMenuCommands::Last);
    Bind(wxEVT_MENU, &HxMainFrame::OnShowMap, this, HxMapMenuCommands::First, HxMapMenuCommands::Last);
}

// Returns early if the tool bar already shows the right state, which makes it cheap to call at
// idle time. `initialised` gets past that test for an open project, so that the mode and time of a
// newly built one are read although the bar was open before.
void HxMainFrame::UpdateToolbarProject(bool initialised)
{
    if (m_Toolbar == nullptr)
        return;
    HxLandweaveProject* project = m_Host.GetProject();
    const bool open = m_LifeCycle.IsReady() && project != nullptr;
    if (open == m_Toolbar->IsProjectOpen() && !(open && initialised))
        return;
    if (!open)
    {
        m_Toolbar->SetProjectOpen(false);
        return;
    }
    // The manager is read only here, right after the user interface was built: closing destroys
    // it before the life cycle stops being ready.
    const HxUIManager* manager = project->GetUIManager();
    m_Toolbar->SetMode(manager != nullptr ? static_cast<int>(manager->GetModelType()) : 0);
    try
    {
        m_Toolbar->SetTime(project->GetSimulationEngine().GetSimulationTime());
    }
    catch (const std::logic_error&)
    {
        // A project without an engine shows no simulation time.
    }
    // Done last, as this is the state the early return compares. Without it each idle event would
    // go through the whole update again.
    m_Toolbar->SetProjectOpen(true);
}

// Null as long as no project is ready. The callers pass the result on as it is, so HxMapMenu's
// methods get a null controller then.
const HxModelController* HxMainFrame::MapMenuController() const
{
    HxLandweaveProject* project = m_Host.GetProject();
    return m_LifeCycle.IsReady() && project != nullptr ? &project->GetModelController() : nullptr;
}

void HxMainFrame::UpdateMapMenu()
{
    // The HxMapMenu object lasts for one call. What has to stay between rebuilding, enabling and
    // showing is kept in m_MapMenuModel, which is then copied onto the wx menu.
    HxMapMenu(m_MapMenuModel).Rebuild(MapMenuController());
    HxShowMenuModel(m_MapMenuModel, *m_MapPopup, HxMapMenuCommands::FixedItems);
}

void HxMainFrame::OnMenuOpen(wxMenuEvent& event)
{
    // The event comes for each menu that opens, but the maps are read only for this one. It is
    // skipped in either case, so that others see it too.
    if (event.GetMenu() == m_MapPopup)
    {
        // Moving the focus away and back ends an edit in progress before the maps are read.
        wxWindow* focus = wxWindow::FindFocus();
        SetFocus();
        if (focus != nullptr && focus != this)
            focus->SetFocus();
        UpdateMapMenu();
    }
    event.Skip();
}

void HxMainFrame::OnUpdateMapMenu(wxUpdateUIEvent& event)
{
    event.Enable(HxMapMenu(m_MapMenuModel).IsEnabled(event.GetId(), MapMenuController()));
}

void HxMainFrame::OnShowMap(wxCommandEvent& event)
{
    HxLandweaveProject* project = m_Host.GetProject();
    if (project == nullptr)
        return;
    // Exceptions are caught here, so that a map that fails to show does not carry them into the
    // toolkit's event loop. HxException gets the error dialog and another std::exception a plain
    // box with its text.
    try
    {
        HxMapMenu(m_MapMenuModel).ShowMap(event.GetId(), MapMenuController(), project->GetUIManager());
    }
    catch (const HxException& exception)
    {
        DisplayErrorMessageDlg(exception, this);
    }
    catch (const std::exception& exception)
    {
        LandweaveLib::UI::ShowMessageBox(exception.what(), "",
                                         LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONERROR);
    }
}

// Turns the tool into its File menu command and calls OnCommand directly, so both ways run the
// same code; whatever is not the open tool counts as save. The tool bar is then updated at once
// and not at the next idle event.
void HxMainFrame::OnToolbarCommand(wxCommandEvent& event)
{
    wxCommandEvent command(wxEVT_MENU,
                           MenuId(event.GetId() == IdToolbarOpen ? IdOpenProject : IdSaveProject));
    OnCommand(command);
    UpdateToolbarProject();
}

void HxMainFrame::OnUpdateToolbarCommand(wxUpdateUIEvent& event)
{
    event.Enable(event.GetId() == IdToolbarOpen ? m_LifeCycle.CanOpen() : m_LifeCycle.CanSave());
}

void HxMainFrame::OnViewBar(wxCommandEvent& event)
{
    wxWindow* bar = event.GetId() == MenuId(IdViewToolbar) ? static_cast<wxWindow*>(m_Toolbar)
                                                           : static_cast<wxWindow*>(m_MainStatusBar);
    // Showing or hiding a bar does not move its neighbours. The size event makes the frame place
    // its bars again, and Layout gives the child windows' area the space gained or lost.
    bar->Show(!bar->IsShown());
    SendSizeEvent();
    Layout();
}

void HxMainFrame::OnUpdateViewBar(wxUpdateUIEvent& event)
{
    // The check mark is read from the window itself, so there is no separate flag to keep in step.
    const wxWindow* bar = event.GetId() == MenuId(IdViewToolbar) ? static_cast<wxWindow*>(m_Toolbar)
                                                                 : static_cast<wxWindow*>(m_MainStatusBar);
    event.Check(bar->IsShown());
}
