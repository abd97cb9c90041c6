#pragma once

#include "LandweaveMFCUISDK/HxTimelineChart.h"
#include "LandweaveMFCUISDK/HxUIWindow.h"

#include <sigc++/trackable.h>
#include <wx/bmpbuttn.h>
#include <wx/window.h>

#include <string>

class HxUIManager;

/// The number of the graph button's image among the library's own resources: 16 × 16 pixels.
constexpr unsigned HxTimeLineGraphButtonBitmap = 8032;
/// The number of the graph window's icon among the library's own resources: 16 × 16 pixels.
constexpr unsigned HxTimelineGraphWindowIcon = 8039;
/// Bitmap `id` of this library's own resources, on white; an empty bitmap when there is none.
wxBitmap HxLoadLibraryBitmap(unsigned id);

/// The graph's context menu and its one command.
constexpr unsigned HxTimelineGraphMenu = 8016;
constexpr int HxTimelineGraphCopyCommand = 32772;

/// A window that draws recorded time lines against simulation time (`HxTimelineChart`), and copies
/// their numbers to the clipboard from its context menu.
///
/// Window thread only; the lines are written by the simulation worker meanwhile, and every paint and
/// copy works on one copy of them.
class HxTimelineGraph : public wxWindow, public sigc::trackable
{
public:
    using Line = HxTimelineChart::Line;

    HxTimelineGraph() = default;
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);

    /// Shares `line`; an empty pointer is ignored. The ranges follow at the next refresh.
    void AddTimeline(Line line) { m_Chart.AddTimeline(std::move(line)); }
    /// Recomputes the ranges at the next paint, and repaints.
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
    void SetMinimalMinimum(const boost::posix_time::ptime& time) { m_Chart.SetMinimalMinimum(time); }
    void SetMaximalMaximum(const boost::posix_time::ptime& time) { m_Chart.SetMaximalMaximum(time); }

    unsigned GetNumGraphPoints() const { return m_Chart.GetNumGraphPoints(); }
    int GetXOffsetForValue(const boost::posix_time::ptime& time) const
    {
        return m_Chart.GetXOffsetForValue(time);
    }
    int GetYOffsetForValue(double value) const { return m_Chart.GetYOffsetForValue(value); }
    void UpdateControlAreas();
    void DrawFrame(HxCanvas& canvas) const { m_Chart.DrawFrame(canvas); }
    const HxTimelineChart& GetChart() const { return m_Chart; }

protected:
    virtual void UpdateMinMaxCache() { m_Chart.UpdateMinMaxCache(); }
    /// Puts `FormatClipboardData` on the clipboard as text; false when the clipboard refuses it.
    bool CopyToClipboard();
    std::string FormatClipboardData() const { return m_Chart.FormatClipboardData(); }

private:
    void OnPaint(wxPaintEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    HxTimelineChart m_Chart;
};

/// The window of one graph, as the user-interface hub opens it.
using HxTimelineGraphWindow =
    HxUIWindowWithSingleControl<HxTimelineGraph, HxDefaultCreationPolicy<HxTimelineGraph>>;

/// A bitmap button that model user interfaces put next to an output: a click asks the hub for the
/// time-line graph window of its name and index. Without a hub or a name the click goes on to the
/// parent. Window thread only.
class HxTimeLineGraphButton : public wxBitmapButton
{
public:
    HxTimeLineGraphButton() = default;
    HxTimeLineGraphButton(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize)
    {
        Create(parent, id, position, size);
    }
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    /// Not owned; it must outlive the button or be reset to null first.
    void SetUIManager(HxUIManager* manager) { m_UIManager = manager; }
    void SetWindowId(const std::string& name, int index)
    {
        m_Name = name;
        m_Index = index;
    }

protected:
    void OnClicked(wxCommandEvent& event);

private:
    HxUIManager* m_UIManager = nullptr;
    std::string m_Name;
    int m_Index = -1;
};
