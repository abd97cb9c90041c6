#pragma once

#include "LandweaveLib/HxGeometry.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerCollection.h"

#include <sigc++/connection.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class HxLayer;
class HxLayerViewPresenter;

namespace LandweaveLib::Thread
{
class HxSingleProcessorQueue;
}

/// The full extent of a window's layers: the extent of the first visible layer (or, while that is
/// all zero, of the layers after it, visible or not), joined with the extents of the later visible
/// layers; with no visible layer, every layer's extent joined; all zero without layers. Joining
/// takes the smallest left and bottom and the largest top and right; an all-zero extent joins like
/// any other.
HxWorldRect HxComputeFullExtent(const std::vector<HxLayer*>& layers);

/// The side of the smallest cell among the visible layers (among all layers when none is visible);
/// 0 when none of them has cells.
double HxComputeFinestCellSize(const std::vector<HxLayer*>& layers);

/// A layer window's title: `windowTitle` when it is not empty; otherwise "name (file)" from the
/// active layer's "mapname" and "mapdatafilename", either alone when the other is empty, and
/// "Unknown map" when both are.
std::string HxComposeLayerWindowTitle(const std::string& windowTitle, const std::string& mapName,
                                      const std::string& dataFile);

/// A table of functions by tool-bar section and state, as a layer window keeps its tool bar's state
/// functions.
class HxStateFunctionTable
{
public:
    using Function = std::function<int()>;

    void Set(int section, int state, Function function);
    /// Calls the function stored under (section, state) and answers its answer. A missing section
    /// throws `HxTextException` "No toolbar section found with that index", a missing state of a
    /// known section "No state function found with that index".
    int Call(int section, int state) const;
    std::size_t GetSectionCount() const { return m_Functions.size(); }
    std::size_t GetFunctionCount() const;

private:
    std::map<int, std::map<int, Function>> m_Functions;
};

/// What a layer window is without its windows: the layers in display order with the edit history,
/// the active layer, the mouse tool, named extents, the drawing queue, the state-function table of
/// the tool bar and the signals that the rest of the system listens to. The wx frame
/// (`HxLayerWindow`) holds one and gives it its bars; the view's presenter registers itself here.
///
/// Holds one reference of each of its layers and gives them back when it goes (last to first), so a
/// layer that a drawing still holds outlives the window until the drawing ends. Window thread only.
class HxLayerWindowCore : public sigc::trackable
{
public:
    /// A named world rectangle of whole units, as the zoom panel lists them.
    struct NamedExtent
    {
        std::string name;
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;
    };

    /// What the window's frame and docking bars do for the core. Every operation does nothing by
    /// default, so a window without bars (or a test) overrides only what it needs.
    class Bars
    {
    public:
        virtual ~Bars();
        virtual void UpdateMapList() {}
        virtual void UpdateLegend() {}
        virtual void UpdateOverview() {}
        virtual void UpdateTools() {}
        /// Selects the line of the layer at `index` in the map list (the layer count: none).
        virtual void SelectMapListItem(std::size_t /*index*/) {}
        virtual void ExpandToolsForLayerType(const std::string& /*typeName*/) {}
        /// One of the tool bar's state functions: 0 hide, 1 show expanded, 2 show collapsed, 3 show
        /// collapsed and disabled.
        virtual int SetToolSectionState(int /*section*/, int /*state*/) { return 0; }
        /// The network tool panel re-reads its node and link checks.
        virtual void RefreshNodeLinkChecks() {}
        virtual void SetFrameTitle(const std::string& /*title*/) {}
    };

    /// The mouse tools: 0 information tip, 1 zoom in, 2 zoom out, 3 pan, 4 zoom to a dragged
    /// rectangle; any other value gives the mouse to the active layer.
    enum MouseTool
    {
        ToolInfo = 0,
        ToolZoomIn = 1,
        ToolZoomOut = 2,
        ToolPan = 3,
        ToolZoomRect = 4,
        ToolLayer = 5
    };

    /// No layers, no active layer, tool 5, all-zero full extent, no drawing queue, the 36 state
    /// functions of the tool bar stored (they reach `bars`, which may come later).
    explicit HxLayerWindowCore(Bars* bars = nullptr);
    HxLayerWindowCore(const HxLayerWindowCore&) = delete;
    HxLayerWindowCore& operator=(const HxLayerWindowCore&) = delete;
    /// Gives the layers back (`ReleaseLayers`) unless that was done already.
    ~HxLayerWindowCore();

    void SetBars(Bars* bars) { m_Bars = bars != nullptr ? bars : &m_NoBars; }

    /// While updating, adding layers refreshes no bar and activates no layer, the view draws nothing
    /// and full redraws are not queued.
    void BeginUpdate() { m_Updating = true; }
    /// Ends updating: the active layer, or else the last layer, becomes active (std::out_of_range
    /// without layers), the bars are refreshed and the view fits the full extent.
    void EndUpdate();
    bool IsUpdating() const { return m_Updating; }

    /// Appends the layer, takes a reference of it and follows its signals; unless updating, makes it
    /// active and, with `zoomToFullExtent`, fits the full extent. False, changing nothing, when the
    /// layer is in the window already.
    bool AddLayer(HxLayer* layer, bool zoomToFullExtent);
    void SetActiveLayer(HxLayer* layer);
    /// std::out_of_range outside the collection.
    void SetActiveLayerByIndex(std::size_t index);
    /// Not counted; null until a layer is activated, and again when the active layer dies.
    HxLayer* GetActiveLayer() const { return m_ActiveLayer; }
    /// Refreshes the title and all bars and expands the tools of the active layer's type; needs an
    /// active layer.
    void ShowToolsForActiveLayer();

    /// Releases the window's reference of each layer, from the last to the first; a layer whose
    /// count reaches 0 dies now and leaves the collection. Then the pool's references go, first to
    /// last. The window's destruction does this.
    void ReleaseLayers();

    /// The pool of layers that the layer manager offers for this window; null while the window has
    /// none. The pool holds one reference of each entry until `ReleaseLayers`.
    const std::vector<HxLayer*>* GetLayerPool() const { return m_HasPool ? &m_Pool : nullptr; }
    /// Appends the layer to the pool (making the pool when there is none) and takes a reference.
    void AddPoolLayer(HxLayer* layer);

    HxLayerCollection& GetCollection() { return m_Collection; }
    const HxLayerCollection& GetCollection() const { return m_Collection; }
    const std::vector<HxLayer*>& GetLayers() const { return m_Collection.GetLayers(); }
    bool HasLayers() const { return m_Collection.GetLayerCount() != 0; }

    /// The view's presenter, not owned; the presenter registers and unregisters itself.
    HxLayerViewPresenter* GetView() const { return m_View; }
    void SetView(HxLayerViewPresenter* view);

    /// Computes the full extent (`HxComputeFullExtent`), remembers it and answers it.
    HxWorldRect GetFullExtent();
    /// The full extent as last computed.
    const HxWorldRect& GetLastFullExtent() const { return m_FullExtent; }

    /// Appends copies of the entries and refreshes the tool bar; answers true.
    bool AddNamedExtents(const std::vector<NamedExtent>& extents);
    const std::vector<NamedExtent>& GetNamedExtents() const { return m_NamedExtents; }
    /// Shows the last entry named exactly `name`; nothing when there is none.
    void ZoomToNamedExtent(const std::string& name);

    /// Calls the tool bar's state function (section, state); see `HxStateFunctionTable::Call`.
    int CallStateFunction(int section, int state) { return m_StateFunctions.Call(section, state); }
    const HxStateFunctionTable& GetStateFunctions() const { return m_StateFunctions; }

    /// Gives the view the message text, which it shows instead of the map while it is not empty, and
    /// redraws.
    void SetViewMessage(const std::string& text);
    void SetViewZoomStep(float step);
    /// The view's `Zoom`.
    void ZoomView(int mode, int x, int y);

    /// The layer changed: the view redraws in full.
    void OnLayerChanged(HxLayer* layer);
    /// The layer is dying: it stops being active and leaves the collection.
    void OnLayerDestroyed(HxLayer* layer);

    /// The frame's title as `HxComposeLayerWindowTitle` makes it; empty without an active layer.
    std::string GetFrameTitle() const;
    /// Gives the frame its title; nothing without an active layer.
    void UpdateFrameTitle();

    LandweaveLib::Thread::HxSingleProcessorQueue* GetDrawingQueue() const { return m_DrawingQueue; }
    /// Not owned; null draws at once on the window thread.
    void SetDrawingQueue(LandweaveLib::Thread::HxSingleProcessorQueue* queue) { m_DrawingQueue = queue; }
    int GetMouseTool() const { return m_MouseTool; }
    void SetMouseTool(int tool) { m_MouseTool = tool; }
    const std::string& GetTitle() const { return m_Title; }
    void SetTitle(const std::string& title) { m_Title = title; }
    /// The animation panel's file (UTF-8); nothing else reads it.
    const std::string& GetAnimationFileName() const { return m_AnimationFileName; }
    void SetAnimationFileName(const std::string& name) { m_AnimationFileName = name; }

    // Signals, emitted on the window thread: the view's four pointer signals passed on, and the
    // tool-tip request that the view asks before it shows its own tip (the last slot's answer,
    // false without slots; true suppresses the view's tip).
    sigc::signal<void>& SignalEnteredView() { return m_ViewSignals[0]; }
    sigc::signal<void>& SignalLeftView() { return m_ViewSignals[1]; }
    sigc::signal<void>& SignalEnteredFullExtent() { return m_ViewSignals[2]; }
    sigc::signal<void>& SignalLeftFullExtent() { return m_ViewSignals[3]; }
    sigc::signal<bool, double, double>& SignalToolTipRequest() { return m_SignalToolTipRequest; }

private:
    void ConnectViewSignals();
    void OnLayerRedraw();
    void OnLayerAreaChanged(const HxWorldRect& rect, const bool& moreFollow);
    std::vector<HxWorldRect>* OnLayerPendingAreas();
    void OnLayerChangedForNetworkPanel(HxLayer* layer);

    /// Tells the view of each command of the history. The history has no way to forget an observer,
    /// so the core, which outlives its view, observes it on the view's behalf.
    class HistoryRelay : public LandweaveMFCUISDK::LayerViewer::HxCommandHistory::HxCommandHistoryObserver
    {
    public:
        explicit HistoryRelay(HxLayerWindowCore& window) : m_Window(window) {}
        void OnBeforeCommand() override;
        void OnAfterCommand() override;

    private:
        HxLayerWindowCore& m_Window;
    };

    std::array<sigc::signal<void>, 4> m_ViewSignals;
    sigc::signal<bool, double, double> m_SignalToolTipRequest;
    std::vector<NamedExtent> m_NamedExtents;
    Bars m_NoBars;
    Bars* m_Bars;
    std::array<sigc::connection, 4> m_ViewConnections;
    HxLayerCollection m_Collection;
    LandweaveLib::Thread::HxSingleProcessorQueue* m_DrawingQueue = nullptr;
    HxLayer* m_ActiveLayer = nullptr;
    int m_MouseTool = ToolLayer;
    std::string m_Title;
    std::string m_AnimationFileName;
    HxWorldRect m_FullExtent;
    HxStateFunctionTable m_StateFunctions;
    HxLayerViewPresenter* m_View = nullptr;
    std::vector<HxLayer*> m_Pool;
    bool m_HasPool = false;
    bool m_Updating = false;
    bool m_Released = false;
    HistoryRelay m_HistoryRelay{*this};
};
