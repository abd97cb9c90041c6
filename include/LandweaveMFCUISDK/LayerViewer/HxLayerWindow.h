#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindowCore.h"

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <wx/aui/framemanager.h>
#include <wx/mdi.h>

#include <memory>
#include <string>
#include <vector>

class HxLayerView;
class HxLayerViewBase;
class HxLegendBar;
class HxMapListBar;
class HxOverViewBar;
class HxToolBar;

/// The MDI child window that shows a stack of layers: its view in the centre and four docking bars
/// (overview and legend on the left, map list and tools on the right), managed by the toolkit's
/// docking manager. What the window decides lives in its `HxLayerWindowCore`; the window gives the
/// core its bars and title and passes the calls of the rest of the system on to it.
///
/// The window holds one reference of each of its layers and gives them back when it is destroyed,
/// then emits its destroyed signal. Window thread only.
class HxLayerWindow : public wxMDIChildFrame, public sigc::trackable
{
public:
    /// The docking bars' window id.
    static constexpr int BarId = 123;
    /// Language strings of the bar titles.
    static constexpr unsigned OverviewTitle = 532;
    static constexpr unsigned LegendTitle = 533;
    static constexpr unsigned MapListTitle = 534;
    static constexpr unsigned ToolsTitle = 535;

    /// An uncreated window; `Create` makes it.
    HxLayerWindow();
    HxLayerWindow(wxMDIParentFrame* parent, wxWindowID id = wxID_ANY,
                  const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    /// Waits for the drawings under way (`WaitForDrawings`), gives the layers back (last to
    /// first), emits the destroyed signal, then lets the view and the bars go.
    ~HxLayerWindow() override;

    /// Creates the frame with its view and bars; the tool panels of sections 7, 6 and 8 are hidden.
    bool Create(wxMDIParentFrame* parent, wxWindowID id = wxID_ANY,
                const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    HxLayerWindowCore& GetCore() { return *m_Core; }

    void BeginUpdate() { m_Core->BeginUpdate(); }
    void EndUpdate() { m_Core->EndUpdate(); }
    bool AddLayer(HxLayer* layer, bool zoomToFullExtent) { return m_Core->AddLayer(layer, zoomToFullExtent); }
    void SetActiveLayer(HxLayer* layer) { m_Core->SetActiveLayer(layer); }
    void SetActiveLayerByIndex(std::size_t index) { m_Core->SetActiveLayerByIndex(index); }
    HxLayer* GetActiveLayer() const { return m_Core->GetActiveLayer(); }
    void ShowToolsForActiveLayer() { m_Core->ShowToolsForActiveLayer(); }
    HxLayerViewBase* GetLayerView() const;
    HxLayerView* GetView() const { return m_View; }
    HxWorldRect GetFullExtent() { return m_Core->GetFullExtent(); }
    bool AddNamedExtents(const std::vector<HxLayerWindowCore::NamedExtent>& extents)
    {
        return m_Core->AddNamedExtents(extents);
    }
    void ZoomToNamedExtent(const std::string& name) { m_Core->ZoomToNamedExtent(name); }
    int CallStateFunction(int section, int state) { return m_Core->CallStateFunction(section, state); }
    void SetViewMessage(const std::string& text) { m_Core->SetViewMessage(text); }
    void SetViewZoomStep(float step) { m_Core->SetViewZoomStep(step); }
    void ZoomView(int mode, int x, int y) { m_Core->ZoomView(mode, x, y); }
    HxLayerCollection& GetLayerCollection() { return m_Core->GetCollection(); }
    void SetDrawingQueue(LandweaveLib::Thread::HxSingleProcessorQueue* queue)
    {
        m_Core->SetDrawingQueue(queue);
    }
    LandweaveLib::Thread::HxSingleProcessorQueue* GetDrawingQueue() const
    {
        return m_Core->GetDrawingQueue();
    }
    /// Drops the view's and the overview's drawings that wait in the drawing queue and waits for
    /// the one that runs, so that whoever frees what the layers read can do so afterwards.
    void WaitForDrawings();
    int GetMouseTool() const { return m_Core->GetMouseTool(); }
    void SetMouseTool(int tool) { m_Core->SetMouseTool(tool); }
    /// The title that wins over the active layer's names; the layer-window factory sets it.
    const std::string& GetWindowTitle() const { return m_Core->GetTitle(); }
    void SetWindowTitle(const std::string& title) { m_Core->SetTitle(title); }

    HxLegendBar* GetLegendBar() const { return m_LegendBar; }
    HxOverViewBar* GetOverViewBar() const { return m_OverViewBar; }
    HxMapListBar* GetMapListBar() const { return m_MapListBar; }
    /// The tool bar of tool panels (not the frame's own tool bar).
    HxToolBar* GetLayerToolBar() const { return m_ToolBar; }
    wxAuiManager& GetDockingManager() { return m_Docking; }

    // Signals: the view's four pointer signals, the tool-tip request, and the window's own.
    sigc::signal<void>& SignalEnteredView() { return m_Core->SignalEnteredView(); }
    sigc::signal<void>& SignalLeftView() { return m_Core->SignalLeftView(); }
    sigc::signal<void>& SignalEnteredFullExtent() { return m_Core->SignalEnteredFullExtent(); }
    sigc::signal<void>& SignalLeftFullExtent() { return m_Core->SignalLeftFullExtent(); }
    sigc::signal<bool, double, double>& SignalToolTipRequest() { return m_Core->SignalToolTipRequest(); }
    /// Emitted with the window while it is destroyed, after it gave its layers back.
    sigc::signal<void, HxLayerWindow*>& SignalDestroyed() { return m_SignalDestroyed; }
    /// Emitted when the parent frame activates or deactivates the window.
    sigc::signal<void, HxLayerWindow*>& SignalActivated() { return m_SignalActivated; }
    sigc::signal<void, HxLayerWindow*>& SignalDeactivated() { return m_SignalDeactivated; }

private:
    class BarsLink;

    void OnActivate(wxActivateEvent& event);

    std::unique_ptr<BarsLink> m_BarsLink;
    std::unique_ptr<HxLayerWindowCore> m_Core;
    wxAuiManager m_Docking;
    HxLayerView* m_View = nullptr;
    HxLegendBar* m_LegendBar = nullptr;
    HxOverViewBar* m_OverViewBar = nullptr;
    HxMapListBar* m_MapListBar = nullptr;
    HxToolBar* m_ToolBar = nullptr;
    sigc::signal<void, HxLayerWindow*> m_SignalDestroyed;
    sigc::signal<void, HxLayerWindow*> m_SignalActivated;
    sigc::signal<void, HxLayerWindow*> m_SignalDeactivated;
};
