#include "HxSimulationProgressDlg.h"

#include "HxProgressLines.h"

#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveSDK/HxSimulationEngine.h"

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace
{
const char* const BusyText = "Simulation in progress, please wait...";
// The client areas of the modes; the window manager's title bar and borders come on top.
const wxSize BusySize(320, 90);
const wxSize DetailsSize(480, 260);
} // namespace

HxSimulationProgressDlg::HxSimulationProgressDlg(wxWindow* mainWindow, HxProgressLineQueue& lines)
    : wxDialog(mainWindow, IDD, "Simulation progress", wxDefaultPosition, BusySize,
               wxCAPTION | wxRESIZE_BORDER),
      m_MainWindow(mainWindow), m_Lines(lines), m_Mode(1), m_Total(0), m_Stoppable(false)
{
    SetEnabledWindow(this);
    m_Details = new wxTextCtrl(this, IDC_DETAILS, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    m_Message = new wxStaticText(this, IDC_MESSAGE, BusyText);
    m_ShowDetails = new wxButton(this, IDC_SHOW_DETAILS, "Show details >>");
    m_Stop = new wxButton(this, IDC_STOP, "Stop");

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_ShowDetails, 0, wxRIGHT, 6);
    buttons->Add(m_Stop, 0);
    auto* all = new wxBoxSizer(wxVERTICAL);
    // The message fills the busy box, centred; in the details window it is hidden and takes no space.
    auto* message = new wxBoxSizer(wxHORIZONTAL);
    message->Add(m_Message, 0, wxALIGN_CENTER_VERTICAL | wxALL, 12);
    all->Add(message, 1, wxALIGN_CENTER);
    all->Add(m_Details, 1, wxEXPAND | wxALL, 4);
    all->Add(buttons, 0, wxEXPAND | wxALL, 6);
    SetSizer(all);
    Bind(wxEVT_BUTTON, &HxSimulationProgressDlg::OnStop, this, IDC_STOP);
    // "Show details >>" does nothing.
    Bind(
        wxEVT_BUTTON, [](wxCommandEvent&) {}, IDC_SHOW_DETAILS);
    Bind(wxEVT_CLOSE_WINDOW, &HxSimulationProgressDlg::OnClose, this);
    // A short action shows and hides the box before the toolkit has mapped it; the map that arrives
    // afterwards marks the box shown again. It stays as it was last asked to be.
    Bind(wxEVT_SHOW,
         [this](wxShowEvent& event)
         {
             event.Skip();
             if (event.IsShown() && !m_Wanted)
                 wxDialog::Show(false);
             else if (event.IsShown())
                 KeepAskedSize();
         });
    Bind(wxEVT_SIZE,
         [this](wxSizeEvent& event)
         {
             event.Skip();
             KeepAskedSize();
         });
    ApplyMode();
}

HxSimulationProgressDlg::~HxSimulationProgressDlg() = default;

void HxSimulationProgressDlg::ApplyMode()
{
    const bool details = m_Mode == 0;
    m_Details->Show(details);
    m_Message->Show(!details);
    m_ShowDetails->Show(false);
    // Every run can be stopped from the busy box, a run of one long pass included.
    m_Stop->Show(!details);
    m_Stop->Enable(!details && m_Stoppable);
    m_Message->SetLabel(BusyText);
    // The busy box carries the program's name, as the message boxes without a caption of their own do.
    SetTitle(details ? wxString("Simulation progress")
                     : LandweaveMFCUISDK::ShownText(LandweaveLib::UI::GetApplicationName()));
    // Setting the client area also shows the box at once when it is shown for the first time: it was
    // made before the main frame was shown, so the toolkit would otherwise put its first showing off
    // until the window manager tells the size of its decorations, and then show it at the screen's
    // corner without its text laid out.
    m_AskedSize = ModeClientSize(m_Mode);
    m_SizeAsks = 0;
    m_SizeSeen = false;
    SetClientSize(m_AskedSize);
    Layout();
}

void HxSimulationProgressDlg::KeepAskedSize()
{
    // The window manager reports the size the box had at its last showing when the box is mapped
    // again, before the size it asked for, and the toolkit takes that for the box's size: a box shown
    // and hidden before the asked size came keeps the other mode's size as its own and skips the next
    // request of that size, so that the next showing comes at the size of the one before. Asking
    // again makes the toolkit request it; once the box is seen at its size, the user may resize it.
    // A window manager that gives another size is asked a few times only.
    if (m_SizeSeen)
        return;
    if (GetClientSize() == m_AskedSize)
    {
        m_SizeSeen = IsShown();
        return;
    }
    if (m_SizeAsks >= MaxSizeAsks)
        return;
    ++m_SizeAsks;
    SetClientSize(m_AskedSize);
    Layout();
}

wxSize HxSimulationProgressDlg::ModeClientSize(int mode)
{
    return mode == 0 ? DetailsSize : BusySize;
}

wxSize HxSimulationProgressDlg::GetShownSize() const
{
    // With the window manager's decorations; before the box was first shown the toolkit does not
    // know them, and the title bar counts as the system's caption height.
    wxSize decorations = GetSize() - GetClientSize();
    if (decorations == wxSize(0, 0))
        decorations.y = std::max(0, wxSystemSettings::GetMetric(wxSYS_CAPTION_Y, m_MainWindow));
    return ModeClientSize(m_Mode) + decorations;
}

bool HxSimulationProgressDlg::Show(bool show)
{
    m_Wanted = show;
    if (show)
    {
        ApplyMode();
        if (m_Mode == 1 && m_MainWindow != nullptr)
            m_MainWindow->Enable(false);
        Enable(true);
        return wxDialog::Show(true);
    }
    const bool changed = wxDialog::Show(false);
    if (m_Mode == 1 && m_MainWindow != nullptr)
        m_MainWindow->Enable(true);
    return changed;
}

void HxSimulationProgressDlg::SetStoppable(bool stoppable)
{
    m_Stoppable = stoppable;
    m_Stop->Enable(m_Mode == 1 && m_Stoppable);
}

void HxSimulationProgressDlg::OnClose(wxCloseEvent& event)
{
    // The busy box stands for the run: it goes when the run has ended, never before, since hiding it
    // would give the main window back while the worker still computes the project's model.
    if (m_Mode == 1 && IsShown())
    {
        if (event.CanVeto())
            event.Veto();
        return;
    }
    Show(false);
}

std::string HxSimulationProgressDlg::GetDetailsText() const
{
    return m_Details->GetValue().ToStdString(wxConvUTF8);
}

void HxSimulationProgressDlg::OnStop(wxCommandEvent&)
{
    m_Message->SetLabel("Stopping simulation, please wait...");
    m_Stop->Enable(false);
    if (HxSimulationEngine* engine = HxSendLandweaveMessage::GetSimulationEngine())
    {
        engine->m_RunState.SetFromTo(HxSimulationRunState::ERunning, HxSimulationRunState::EBusy, true);
        HxSendLandweaveMessage::ReleaseSimulationEngine(*engine);
    }
}

namespace
{
/// `text` as the details show it: the lines end with CR LF, and the toolkit's text control breaks
/// lines at LF alone.
wxString DetailsText(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (char c : text)
    {
        if (c != '\r')
            shown += c;
    }
    return LandweaveMFCUISDK::ShownText(shown);
}
} // namespace

void HxSimulationProgressDlg::AppendLines()
{
    const HxProgressLineQueue::Update update = m_Lines.Take();
    if (update.IsEmpty())
        return;
    m_Total += update.head.size() + update.tail.size();
    if (!update.head.empty())
    {
        m_Details->SetInsertionPointEnd();
        m_Details->WriteText(DetailsText(update.head));
        m_HeadEnd = m_Details->GetLastPosition();
    }
    if (update.replaceTail)
        m_Details->Replace(m_HeadEnd, m_Details->GetLastPosition(), DetailsText(update.tail));
    else if (!update.tail.empty())
    {
        m_Details->SetInsertionPointEnd();
        m_Details->WriteText(DetailsText(update.tail));
    }
}

void HxSimulationProgressDlg::ClearDetails()
{
    m_Lines.Restart();
    m_Details->Clear();
    m_HeadEnd = 0;
    m_Total = 0;
}

std::intptr_t HxSimulationProgressDlg::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    switch (message.m_Id)
    {
    case WM_APPEND_LINES:
        AppendLines();
        return 0;
    case WM_CLEAR_DETAILS:
        ClearDetails();
        return 0;
    default:
        return 0;
    }
}
