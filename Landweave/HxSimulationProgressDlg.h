#pragma once

#include "LandweaveMFCUISDK/HxWxHostWindow.h"

#include <wx/dialog.h>

#include <string>

class HxProgressLineQueue;
class wxButton;
class wxCloseEvent;
class wxCommandEvent;
class wxStaticText;
class wxTextCtrl;

/// The progress box (dialog 229 "Simulation progress"), a modeless dialog that the main frame owns.
/// Mode 1, the busy box, shows "Simulation in progress, please wait..." and the Stop button, and
/// disables the application's main window while it is shown; closing it by the window manager leaves
/// it as it is, so the main window comes back only when the run has ended. Mode 0, the details
/// window, shows only the log of progress lines. Lines come from any thread through the queue; the
/// box appends them when its WM_USER+1 arrives, and WM_USER+2 empties the details and begins a new
/// set of lines in the queue. The details hold what the queue keeps of a set: its first and its last
/// lines, with the line that says how many were left out between them. Window thread only, except
/// the queue.
class HxSimulationProgressDlg : public wxDialog, public LandweaveMFCUISDK::HxWxHostWindow
{
public:
    enum ControlId : int
    {
        IDD = 229,
        IDC_DETAILS = 1084,
        IDC_MESSAGE = 1117,
        IDC_STOP = 1037,
        IDC_SHOW_DETAILS = 1119
    };

    /// Appends the queued lines.
    static constexpr unsigned int WM_APPEND_LINES = LandweaveLib::WM_USER + 1;
    /// Empties the details.
    static constexpr unsigned int WM_CLEAR_DETAILS = LandweaveLib::WM_USER + 2;

    /// `lines` outlives the box; `mainWindow` is the window a busy box disables.
    HxSimulationProgressDlg(wxWindow* mainWindow, HxProgressLineQueue& lines);
    ~HxSimulationProgressDlg() override;

    int GetMode() const { return m_Mode; }
    /// Takes effect when the box is shown next.
    void SetMode(int mode) { m_Mode = mode; }
    /// Shows the box in its mode (the busy box disables the main window), or hides it (a busy box
    /// enables the main window again). The box is shown where it was moved to, laid out at once.
    bool Show(bool show = true) override;
    /// The size the box takes when it is shown next, in its mode; the place to show it at follows
    /// from it.
    wxSize GetShownSize() const;
    /// The client area the box has when it is shown in `mode` (0 details, 1 busy).
    static wxSize ModeClientSize(int mode);

    /// Whether the busy box's Stop button can act: true while a run can be asked to stop. Applies at
    /// once and when the box is shown next.
    void SetStoppable(bool stoppable);

    /// The number of bytes handed to the details since they were last emptied.
    std::size_t GetTotal() const { return m_Total; }
    std::string GetDetailsText() const;

    /// The box's Stop button: asks the engine's run to stop through the host's engine request.
    void OnStop(wxCommandEvent& event);

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override;

private:
    void ApplyMode();
    /// Asks for the size of the box's mode again while the box has another size and has not been
    /// seen at that one since it was last shown.
    void KeepAskedSize();
    void AppendLines();
    void ClearDetails();
    void OnClose(wxCloseEvent& event);

    wxWindow* m_MainWindow;
    HxProgressLineQueue& m_Lines;
    int m_Mode;
    std::size_t m_Total;
    /// Where the first lines of the set end in the details, and the part after them begins.
    long m_HeadEnd = 0;
    bool m_Stoppable;
    /// Whether the box was last asked to be shown.
    bool m_Wanted = false;
    /// The client size the box last asked for, how often it asked again since, and whether it has
    /// been seen shown at that size.
    wxSize m_AskedSize;
    int m_SizeAsks = 0;
    bool m_SizeSeen = false;
    static constexpr int MaxSizeAsks = 4;
    wxTextCtrl* m_Details;
    wxStaticText* m_Message;
    wxButton* m_Stop;
    wxButton* m_ShowDetails;
};
