#pragma once

#include <wx/statusbr.h>
#include <wx/timer.h>

class wxGauge;

/// The main frame's status bar: a stretching text pane, an information pane, the progress pane with
/// its gauge and the CAP, NUM and SCRL indicators (see `HxMainStatusBarPanes`). A double click on the
/// progress pane sends its command to the frame as a menu command. Window thread only.
class HxMainStatusBar : public wxStatusBar
{
public:
    explicit HxMainStatusBar(wxWindow* parent);
    ~HxMainStatusBar() override;

    /// Shows step `step` of `count` on the progress gauge.
    void SetProgress(int step, int count);
    wxGauge& GetGauge() { return *m_Gauge; }
    /// The pane at `point` (the bar's client coordinates); -1 for none.
    int PaneAt(const wxPoint& point) const;
    /// Sends the command of a double click on `pane`, when it has one.
    void DoubleClick(int pane);

private:
    void PlaceGauge();
    void UpdateIndicators();
    void OnSize(wxSizeEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnGaugeDoubleClick(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);

    wxGauge* m_Gauge;
    wxTimer m_IndicatorTimer;
};
