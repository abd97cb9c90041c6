#pragma once

#include "HxMainToolbarLayout.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <wx/panel.h>

class HxSimulationClock;

/// The main frame's tool bar: a panel docked at the top of the frame with the project buttons
/// (open, save), the simulation buttons (step, run, the second run of static models, stop, reset)
/// and the simulation clock. A button sends its window id to the frame as a menu command; the
/// frame's command updates enable the buttons. Which controls show depends on whether a project is
/// open and on the model's mode (the user-interface manager's model type); the visible ones are
/// packed after save. The scenario label and list stay hidden: no scenario manager is handed to the
/// bar. Window thread only.
class HxMainToolbar : public wxPanel
{
public:
    static constexpr int WindowId = 200;

    /// The bar with no project open and mode 0; the clock shows the local time.
    explicit HxMainToolbar(wxWindow* parent);

    /// Shows or hides the project's controls; closing shows the local time on the clock.
    void SetProjectOpen(bool open);
    bool IsProjectOpen() const { return m_ProjectOpen; }
    /// 0: a model that runs in time (the first run button); 1: a static model (the second).
    void SetMode(int mode);
    int GetMode() const { return m_Mode; }

    /// Shows `time` on the clock.
    void SetTime(const boost::posix_time::ptime& time);
    /// Shows the current local date and time on the clock, as it does without a project.
    void ShowLocalTime();
    HxSimulationClock& GetClock() { return *m_Clock; }

    /// Shows and hides the controls as the project and the mode say.
    void UpdateButtons();
    /// Packs the visible controls after save.
    void LayoutButtons();
    const HxMainToolbarLayout& GetLayout() const { return m_Layout; }

private:
    void OnButton(wxCommandEvent& event);

    bool m_ProjectOpen = false;
    int m_Mode = 0;
    HxMainToolbarLayout m_Layout;
    HxSimulationClock* m_Clock = nullptr;
};
