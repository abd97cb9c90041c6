#include "HxMainFrame.h"

#include "HxLandweaveHost.h"
#include "HxMainStatusBar.h"
#include "HxMainToolbar.h"
#include "HxMapMenuView.h"

#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxErrorMessageDlg.h"
#include "LandweaveMFCUISDK/HxScenarioDialogs.h"
#include "LandweaveMFCUISDK/HxSimulationThread.h"
#include "LandweaveMFCUISDK/HxUIManager.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxScenarioManager.h"
#include "LandweaveSDK/HxSimulationEngine.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

namespace
{
wxString Text(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

wxMenuBar* CreateMenuBar()
{
    auto* file = new wxMenu;
    file->Append(HxMainFrame::MenuId(HxMainFrame::IdNewProject), Text("&New project"));
    file->Append(HxMainFrame::MenuId(HxMainFrame::IdOpenProject), Text("&Open project...\tCtrl+O"));
    file->Append(HxMainFrame::MenuId(HxMainFrame::IdCreateServerProject), Text("Create server project..."));
    file->Append(HxMainFrame::MenuId(HxMainFrame::IdSaveProject), Text("&Save project\tCtrl+S"));
    file->Append(HxMainFrame::MenuId(HxMainFrame::IdSaveProjectAs), Text("Save project &as..."));
    file->Append(HxMainFrame::MenuId(HxMainFrame::IdCloseProject), Text("&Close project"));
    file->AppendSeparator();
    file->Append(HxMainFrame::MenuId(HxMainFrame::IdRecentFile), Text("Recent File"));
    file->Enable(HxMainFrame::MenuId(HxMainFrame::IdRecentFile), false);
    file->AppendSeparator();
    file->Append(HxMainFrame::MenuId(HxMainFrame::IdExit), Text("E&xit"));

    auto* simulation = new wxMenu;
    simulation->Append(HxMainFrame::MenuId(HxMainFrame::IdRun), Text("&Run"));

    auto* window = new wxMenu;
    window->Append(HxMainFrame::MenuId(HxMainFrame::IdCascade), Text("&Cascade"));
    window->Append(HxMainFrame::MenuId(HxMainFrame::IdTileHorizontal), Text("Tile &horizontal"));
    window->Append(HxMainFrame::MenuId(HxMainFrame::IdTileVertical), Text("Tile &vertical"));
    window->Append(HxMainFrame::MenuId(HxMainFrame::IdArrangeIcons), Text("&Arrange icons"));

    auto* help = new wxMenu;
    help->Append(HxMainFrame::MenuId(HxMainFrame::IdHelpIndex), Text("&Index\tF1"));
    help->AppendSeparator();
    help->Append(HxMainFrame::MenuId(HxMainFrame::IdAbout), Text("&About..."));

    auto* bar = new wxMenuBar;
    bar->Append(file, Text("&File"));
    bar->Append(simulation, Text("&Simulation"));
    bar->Append(window, Text("&Window"));
    bar->Append(help, Text("&Help"));
    return bar;
}

std::string ProgramString(unsigned id)
{
    const void* text = HxFindResourceIn(nullptr, HxResourceString, id);
    return text != nullptr ? static_cast<const char*>(text) : std::string();
}
} // namespace

HxMainFrame::HxMainFrame(HxLandweaveHost& host)
    : wxMDIParentFrame(nullptr, wxID_ANY, wxString::FromUTF8(ProgramString(1)), wxDefaultPosition,
                       wxSize(1024, 768),
                       wxDEFAULT_FRAME_STYLE | wxFRAME_NO_WINDOW_MENU | wxHSCROLL | wxVSCROLL),
      m_Host(host), m_LifeCycle(host, *this)
{
    SetEnabledWindow(this);
    SetMenuBar(CreateMenuBar());
    CreateChrome();
    Bind(wxEVT_CLOSE_WINDOW, &HxMainFrame::OnClose, this);
    Bind(wxEVT_MENU, &HxMainFrame::OnExit, this, MenuId(IdExit));
    Bind(wxEVT_MENU, &HxMainFrame::OnAbout, this, MenuId(IdAbout));
    for (int command :
         {IdNewProject, IdOpenProject, IdCreateServerProject, IdSaveProject, IdSaveProjectAs, IdCloseProject})
    {
        Bind(wxEVT_MENU, &HxMainFrame::OnCommand, this, MenuId(command));
        Bind(wxEVT_UPDATE_UI, &HxMainFrame::OnUpdateCommand, this, MenuId(command));
    }
    Bind(wxEVT_MENU, &HxMainFrame::OnCommand, this, MenuId(IdRecentFile),
         MenuId(IdRecentFile) + HxLandweaveHost::RecentFileCount - 1);
    // The libraries ask the frame for the open project's scenario manager; the connection ends with
    // the life cycle, after which the lookup answers null.
    HxScenarioManager::SignalGetScenarioManager().connect(
        sigc::mem_fun(m_LifeCycle, &HxProjectLifeCycle::GetScenarioManager));
    UpdateRecentFilesMenu();
}

HxMainFrame::~HxMainFrame() = default;

void HxMainFrame::SetBaseTitle(const std::string& title)
{
    m_LifeCycle.SetBaseTitle(title);
}

void HxMainFrame::SetStatusText(const std::string& text, int pane)
{
    if (wxStatusBar* bar = GetStatusBar(); bar != nullptr && pane >= 0 && pane < bar->GetFieldsCount())
        bar->SetStatusText(wxString::FromUTF8(text), pane);
}

void HxMainFrame::SetWindowTitle(const std::string& title)
{
    SetTitle(wxString::FromUTF8(title));
    Refresh(true);
}

void HxMainFrame::BeginWaitCursor()
{
    wxBeginBusyCursor();
}

void HxMainFrame::EndWaitCursor()
{
    if (wxIsBusy())
        wxEndBusyCursor();
}

void HxMainFrame::InitialiseModel(HxLandweaveProject& project)
{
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
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
    LandweaveMFCUISDK::HxWxHostWindow::RunPendingCalls();
}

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
    DisplayErrorMessageDlg(exception, this);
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
    Maximize(true);
    Show(true);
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

void HxMainFrame::OpenProject(const LandweaveLib::File::HxFileName& file)
{
    m_LifeCycle.OpenProject(file);
    UpdateRecentFilesMenu();
}

void HxMainFrame::StopWorkers()
{
    m_SimulationThread.reset();
    m_LifeCycle.OnDestroy();
}

std::intptr_t HxMainFrame::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    const std::intptr_t answer = m_LifeCycle.HandleMessage(message);
    UpdateToolbarProject(message.m_Id == LandweaveLib::WM_USER + 1);
    if (message.m_Id == LandweaveLib::WM_USER + 1)
        UpdateRecentFilesMenu();
    return answer;
}

void HxMainFrame::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto() && !m_LifeCycle.OnClose())
    {
        event.Veto();
        return;
    }
    if (m_Host.GetFrame() == this)
        m_Host.ReleaseFrame();
    else
        Destroy();
}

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
    UpdateRecentFilesMenu();
}

void HxMainFrame::OnUpdateCommand(wxUpdateUIEvent& event)
{
    const int id = event.GetId();
    if (id == MenuId(IdSaveProject) || id == MenuId(IdSaveProjectAs))
        event.Enable(m_LifeCycle.CanSave());
    else if (id == MenuId(IdCloseProject))
        event.Enable(m_LifeCycle.CanCloseProject());
    else
        event.Enable(m_LifeCycle.CanOpen());
}

void HxMainFrame::UpdateRecentFilesMenu()
{
    wxMenuBar* bar = GetMenuBar();
    if (bar == nullptr || bar->GetMenuCount() == 0)
        return;
    wxMenu* file = bar->GetMenu(0);
    // The recent files stand between the second separator and the exit command.
    for (int i = 0; i < HxLandweaveHost::RecentFileCount; ++i)
    {
        if (wxMenuItem* item = file->FindChildItem(MenuId(IdRecentFile) + i))
            file->Destroy(item);
    }
    const std::vector<std::string> files = m_Host.GetRecentFiles();
    wxMenuItem* exitItem = file->FindChildItem(MenuId(IdExit));
    std::size_t position = 0;
    if (exitItem != nullptr)
    {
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
        const wxString label =
            wxString::Format("&%d ", static_cast<int>(i + 1)) + wxString::FromUTF8(files[i]);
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

// Tool bar, status bar and map menu.

void HxMainFrame::CreateChrome()
{
    m_MainStatusBar = new HxMainStatusBar(this);
    SetStatusBar(m_MainStatusBar);

    // The tool bar is docked above the area of the child windows.
    m_Toolbar = new HxMainToolbar(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_Toolbar, 0, wxEXPAND);
    if (wxWindow* client = GetClientWindow())
        sizer->Add(client, 1, wxEXPAND);
    SetSizer(sizer);
    Bind(wxEVT_IDLE,
         [this](wxIdleEvent& event)
         {
             UpdateToolbarProject();
             event.Skip();
         });
    for (int command : {IdToolbarOpen, IdToolbarSave})
    {
        Bind(wxEVT_MENU, &HxMainFrame::OnToolbarCommand, this, command);
        Bind(wxEVT_UPDATE_UI, &HxMainFrame::OnUpdateToolbarCommand, this, command);
    }

    // The view popup, before "Window": the two bars, then the model's maps.
    m_MapPopup = new wxMenu;
    m_MapPopup->AppendCheckItem(MenuId(IdViewToolbar), Text("&Tool bar"));
    m_MapPopup->AppendCheckItem(MenuId(IdViewStatusBar), Text("&Status bar"));
    m_MapMenuModel.Append(MenuId(IdViewToolbar), "&Tool bar");
    m_MapMenuModel.Append(MenuId(IdViewStatusBar), "&Status bar");
    wxMenuBar* bar = GetMenuBar();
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
    m_Toolbar->SetProjectOpen(true);
}

const HxModelController* HxMainFrame::MapMenuController() const
{
    HxLandweaveProject* project = m_Host.GetProject();
    return m_LifeCycle.IsReady() && project != nullptr ? &project->GetModelController() : nullptr;
}

void HxMainFrame::UpdateMapMenu()
{
    HxMapMenu(m_MapMenuModel).Rebuild(MapMenuController());
    HxShowMenuModel(m_MapMenuModel, *m_MapPopup, HxMapMenuCommands::FixedItems);
}

void HxMainFrame::OnMenuOpen(wxMenuEvent& event)
{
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
    bar->Show(!bar->IsShown());
    SendSizeEvent();
    Layout();
}

void HxMainFrame::OnUpdateViewBar(wxUpdateUIEvent& event)
{
    const wxWindow* bar = event.GetId() == MenuId(IdViewToolbar) ? static_cast<wxWindow*>(m_Toolbar)
                                                                 : static_cast<wxWindow*>(m_MainStatusBar);
    event.Check(bar->IsShown());
}
