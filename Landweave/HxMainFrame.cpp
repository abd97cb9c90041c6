#include "HxMainFrame.h"

#include "HxLandweaveHost.h"

#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxResourceManager.h"

#include <wx/menu.h>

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
      m_Host(host)
{
    SetEnabledWindow(this);
    SetMenuBar(CreateMenuBar());
    Bind(wxEVT_CLOSE_WINDOW, &HxMainFrame::OnClose, this);
    Bind(wxEVT_MENU, &HxMainFrame::OnExit, this, MenuId(IdExit));
    Bind(wxEVT_MENU, &HxMainFrame::OnAbout, this, MenuId(IdAbout));
}

HxMainFrame::~HxMainFrame() = default;

void HxMainFrame::SetBaseTitle(const std::string& title)
{
    m_BaseTitle = title;
    SetTitle(wxString::FromUTF8(title.empty() ? ProgramString(1) : title));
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
    // The open-project command arrives with the project life cycle of the frame.
    LandweaveLib::OutputDebugText("The open-project command is not available yet.\n");
}

void HxMainFrame::OpenProject(const LandweaveLib::File::HxFileName& file)
{
    // Opening projects arrives with the project life cycle of the frame.
    LandweaveLib::OutputDebugText("Cannot open '" + file.GetDisplayName() + "' yet.\n");
}

void HxMainFrame::StopWorkers()
{
    // The frame starts no workers yet: the simulation thread and the drawing queue come with the
    // project life cycle.
}

std::intptr_t HxMainFrame::HandleMessage(LandweaveLib::HxWindowMessage&)
{
    return 0;
}

void HxMainFrame::OnClose(wxCloseEvent&)
{
    if (m_Host.GetFrame() == this)
        m_Host.ReleaseFrame();
    else
        Destroy();
}

void HxMainFrame::OnExit(wxCommandEvent&)
{
    Close();
}

void HxMainFrame::OnAbout(wxCommandEvent&)
{
    m_Host.OnAppAbout();
}
