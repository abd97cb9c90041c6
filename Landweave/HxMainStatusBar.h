#pragma once

#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/window.h>

/// The progress bar of the status bar's progress pane: a trough, the part done in the selection
/// colour and the share done in percent over it. Drawn by the program, not the toolkit, so that it
/// stays readable while the frame is disabled during a run, which greys a native bar out. Window
/// thread only.
class HxStatusGauge : public wxWindow
{
public:
    explicit HxStatusGauge(wxWindow* parent);

    void SetRange(int range);
    int GetRange() const { return m_Range; }
    void SetValue(int value);
    int GetValue() const { return m_Value; }

private:
    void OnPaint(wxPaintEvent& event);

    int m_Range = 1;
    int m_Value = 0;
};

/// The main frame's status bar: a stretching text pane, an information pane, the progress pane with
/// its gauge and the CAP, NUM and SCRL indicators (see `HxMainStatusBarPanes`). A double click on the
/// progress pane sends its command to the frame as a menu command. Window thread only.
class HxMainStatusBar : public wxStatusBar
{
public:
    explicit HxMainStatusBar(wxWindow* parent);
    ~HxMainStatusBar() override;

    /// Shows step `step` of `count` on the progress gauge; a count below 1 takes the gauge away.
    void SetProgress(int step, int count);
    HxStatusGauge& GetGauge() { return *m_Gauge; }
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

    HxStatusGauge* m_Gauge;
    wxTimer m_IndicatorTimer;
};
