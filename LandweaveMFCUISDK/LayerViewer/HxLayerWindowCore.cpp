/*
 * Keeps the layers of one window in step with its view and bars, without depending on any concrete
 * widget. Adding a layer puts it in the collection, makes it active and connects its signals, so
 * that later changes flow from the layer through the handlers here to the view and bars. During a
 * batch update the bar refreshes and the activation are put off until EndUpdate. The core holds
 * one reference for each added layer and one for each pool entry, and gives them back in
 * ReleaseLayers. The free functions work out extent, cell size and title from their arguments
 * alone.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindowCore.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayerCommands.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerViewPresenter.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolBarSections.h"

#include <sigc++/functors/mem_fun.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace
{
bool IsZero(const HxWorldRect& rect)
{
    return rect.left == 0.0 && rect.top == 0.0 && rect.right == 0.0 && rect.bottom == 0.0;
}

// Top grows upwards, so the union takes the larger top and the smaller bottom. Joining left 0, top
// 10, right 5, bottom 0 with left 3, top 20, right 8, bottom 5 gives 0, 20, 8, 0.
void Join(HxWorldRect& into, const HxWorldRect& other)
{
    into.left = std::min(into.left, other.left);
    into.top = std::max(into.top, other.top);
    into.right = std::max(into.right, other.right);
    into.bottom = std::min(into.bottom, other.bottom);
}

bool IsVisible(const HxLayer* layer)
{
    return layer->GetSetting("visible") == "true";
}
} // namespace

// An empty list gives a default rectangle. When no layer is visible, the extents of all layers are
// joined instead, so hidden layers still give a usable area.
HxWorldRect HxComputeFullExtent(const std::vector<HxLayer*>& layers)
{
    if (layers.empty())
        return HxWorldRect();
    const auto firstVisible = std::find_if(layers.begin(), layers.end(), IsVisible);
    if (firstVisible == layers.end())
    {
        HxWorldRect extent = layers.front()->GetExtent();
        for (auto it = layers.begin() + 1; it != layers.end(); ++it)
            Join(extent, (*it)->GetExtent());
        return extent;
    }
    auto it = firstVisible;
    HxWorldRect extent = (*it)->GetExtent();
    while (IsZero(extent) && it + 1 != layers.end())
    {
        ++it;
        extent = (*it)->GetExtent();
    }
    for (++it; it != layers.end(); ++it)
        if (IsVisible(*it))
            Join(extent, (*it)->GetExtent());
    return extent;
}

// Hidden layers count only when no layer is visible. Sizes that are zero, negative or not finite
// are ignored, so visible layers with 0, 30 and 10 give 10; a result of 0 means no layer had a
// usable size.
double HxComputeFinestCellSize(const std::vector<HxLayer*>& layers)
{
    const bool anyVisible = std::any_of(layers.begin(), layers.end(), IsVisible);
    double finest = 0.0;
    for (const HxLayer* layer : layers)
    {
        if (anyVisible && !IsVisible(layer))
            continue;
        const double cellSize = layer->GetCellSize();
        if (cellSize > 0.0 && std::isfinite(cellSize) && (finest == 0.0 || cellSize < finest))
            finest = cellSize;
    }
    return finest;
}

// A set window title wins outright. Otherwise map name "Roads" and data file "a.dat" give "Roads
// (a.dat)", and if only one of them is set it stands alone.
std::string HxComposeLayerWindowTitle(const std::string& windowTitle, const std::string& mapName,
                                      const std::string& dataFile)
{
    if (!windowTitle.empty())
        return windowTitle;
    if (mapName.empty() && dataFile.empty())
        return "Unknown map";
    if (mapName.empty())
        return dataFile;
    if (dataFile.empty())
        return mapName;
    return mapName + " (" + dataFile + ")";
}

// A second function for the same section and state replaces the first.
void HxStateFunctionTable::Set(int section, int state, Function function)
{
    m_Functions[section][state] = std::move(function);
}

// An unknown section and an unknown state throw separate exceptions, so nothing is silently
// skipped. The return value is that of the stored function.
int HxStateFunctionTable::Call(int section, int state) const
{
    const auto found = m_Functions.find(section);
    if (found == m_Functions.end())
        throw HxTextException("No toolbar section found with that index");
    const auto function = found->second.find(state);
    if (function == found->second.end())
        throw HxTextException("No state function found with that index");
    return function->second();
}

std::size_t HxStateFunctionTable::GetFunctionCount() const
{
    std::size_t count = 0;
    for (const auto& section : m_Functions)
        count += section.second.size();
    return count;
}

HxLayerWindowCore::Bars::~Bars() = default;

// A null argument selects the built-in bars object, which lets the methods below call m_Bars
// without a check.
HxLayerWindowCore::HxLayerWindowCore(Bars* bars) : m_Bars(bars != nullptr ? bars : &m_NoBars)
{
    using Sections = LandweaveMFCUISDK::LayerViewer::HxToolBarSections;
    // Each function stores its own section and state but looks up m_Bars when it is called, so it
    // follows a later change of bars. It also captures this, so the table must not outlive the
    // core.
    for (int section = 0; section < Sections::SectionCount; ++section)
        for (int state = Sections::Hidden; state <= Sections::ShownCollapsedDisabled; ++state)
            m_StateFunctions.Set(section, state,
                                 [this, section, state]
                                 { return m_Bars->SetToolSectionState(section, state); });
    m_Collection.GetCommandHistory().AddObserver(&m_HistoryRelay);
}

// Passes the history's notice on to whichever view is set at that moment; without a view it is
// dropped.
void HxLayerWindowCore::HistoryRelay::OnBeforeCommand()
{
    if (m_Window.m_View != nullptr)
        m_Window.m_View->OnBeforeCommand();
}

void HxLayerWindowCore::HistoryRelay::OnAfterCommand()
{
    if (m_Window.m_View != nullptr)
        m_Window.m_View->OnAfterCommand();
}

// The view is cut off first, so that nothing it emits while the layers are released reaches the
// window signals.
HxLayerWindowCore::~HxLayerWindowCore()
{
    for (sigc::connection& connection : m_ViewConnections)
        connection.disconnect();
    ReleaseLayers();
}

// Runs once: the window calls it early in its teardown and the destructor calls it again, and a
// second round would release references the core no longer holds. Layers go in reverse order of
// adding.
void HxLayerWindowCore::ReleaseLayers()
{
    if (m_Released)
        return;
    m_Released = true;
    // A copy: a layer that dies now leaves the collection through its destroyed signal.
    const std::vector<HxLayer*> layers = m_Collection.GetLayers();
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        (*it)->Release();
    // The pool's references go after the window's, so a layer both hold dies once, here.
    const std::vector<HxLayer*> pool = std::move(m_Pool);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before the layers
    // are released.
    m_Pool.clear();
    for (HxLayer* layer : pool)
        layer->Release();
}

// A null layer still marks the window as having a pool. Each entry takes its own reference, so a
// layer added twice is released twice.
void HxLayerWindowCore::AddPoolLayer(HxLayer* layer)
{
    m_HasPool = true;
    if (layer == nullptr)
        return;
    layer->AddRef();
    m_Pool.push_back(layer);
}

void HxLayerWindowCore::SetView(HxLayerViewPresenter* view)
{
    // ConnectViewSignals returns early for a null view, so the old view's connections must be
    // dropped here.
    for (sigc::connection& connection : m_ViewConnections)
        connection.disconnect();
    m_View = view;
    ConnectViewSignals();
}

// Does at once the refreshes that AddLayer left out during the batch. An active layer that is
// already set stays active; otherwise the last one added is chosen. Without any layer it throws,
// with the updating flag already cleared.
void HxLayerWindowCore::EndUpdate()
{
    m_Updating = false;
    m_Bars->UpdateMapList();
    HxLayer* layer = m_ActiveLayer;
    if (layer == nullptr)
    {
        if (!HasLayers())
            throw std::out_of_range("The layer window has no layers");
        layer = m_Collection.GetLayers().back();
    }
    SetActiveLayer(layer);
    m_Bars->UpdateLegend();
    m_Bars->UpdateOverview();
    m_Bars->UpdateTools();
    ZoomView(LandweaveMFCUISDK::LayerViewer::HxViewGeometry::ZoomToFullExtent, -1, -1);
}

// Returns false and takes no reference for a null layer or one already in the collection. On
// success the core owns one reference, which ReleaseLayers gives back.
bool HxLayerWindowCore::AddLayer(HxLayer* layer, bool zoomToFullExtent)
{
    if (layer == nullptr || m_Collection.Contains(layer))
        return false;
    layer->SetLayerCollection(&m_Collection);
    m_Collection.GetLayers().push_back(layer);
    if (!m_Updating)
    {
        m_Bars->UpdateMapList();
        SetActiveLayer(layer);
        m_Bars->UpdateLegend();
        m_Bars->UpdateOverview();
        m_Bars->UpdateTools();
    }

    // Slots run in the order they were connected, so the network panel's checks are refreshed
    // before the view is redrawn.
    layer->SignalLayerChanged().connect(
        sigc::mem_fun(*this, &HxLayerWindowCore::OnLayerChangedForNetworkPanel));
    layer->SignalLayerChanged().connect(sigc::mem_fun(*this, &HxLayerWindowCore::OnLayerChanged));
    layer->SignalDestroyed().connect(sigc::mem_fun(*this, &HxLayerWindowCore::OnLayerDestroyed));
    layer->SignalRedraw().connect(sigc::mem_fun(*this, &HxLayerWindowCore::OnLayerRedraw));
    layer->SignalAreaChanged().connect(sigc::mem_fun(*this, &HxLayerWindowCore::OnLayerAreaChanged));
    layer->SignalGetPendingAreas().connect(sigc::mem_fun(*this, &HxLayerWindowCore::OnLayerPendingAreas));

    layer->AddRef();
    if (!m_Updating && zoomToFullExtent)
        ZoomView(LandweaveMFCUISDK::LayerViewer::HxViewGeometry::ZoomToFullExtent, -1, -1);
    UpdateFrameTitle();
    return true;
}

void HxLayerWindowCore::SetActiveLayer(HxLayer* layer)
{
    const std::vector<HxLayer*>& layers = m_Collection.GetLayers();
    // For a layer that is not in the collection the search stops at the end, so the index equals
    // the number of layers.
    const std::size_t index =
        static_cast<std::size_t>(std::find(layers.begin(), layers.end(), layer) - layers.begin());
    m_ActiveLayer = layer;
    m_Bars->SelectMapListItem(index);
    if (layer != nullptr)
        m_Bars->ExpandToolsForLayerType(layer->GetTypeName());
    m_Bars->UpdateTools();
    m_Bars->UpdateLegend();
    UpdateFrameTitle();
    ConnectViewSignals();
}

// Runs on every activation as well as on a new view, so the old connections go first; otherwise a
// window signal would fire once more after each activation. Each slot keeps a reference into
// m_ViewSignals, whose elements must therefore stay where they are.
void HxLayerWindowCore::ConnectViewSignals()
{
    if (m_View == nullptr)
        return;
    for (sigc::connection& connection : m_ViewConnections)
        connection.disconnect();
    // Each view signal emits the window signal of the same number.
    for (int index : {2, 3, 0, 1})
    {
        sigc::signal<void>& target = m_ViewSignals[static_cast<std::size_t>(index)];
        m_ViewConnections[static_cast<std::size_t>(index)] =
            m_View->Signal(index).connect([&target] { target.emit(); });
    }
}

void HxLayerWindowCore::SetActiveLayerByIndex(std::size_t index)
{
    // An index past the end throws std::out_of_range before the active layer changes.
    SetActiveLayer(m_Collection.GetLayers().at(index));
}

void HxLayerWindowCore::ShowToolsForActiveLayer()
{
    if (m_ActiveLayer == nullptr)
        return;
    UpdateFrameTitle();
    m_Bars->UpdateLegend();
    m_Bars->UpdateTools();
    m_Bars->UpdateMapList();
    m_Bars->UpdateOverview();
    m_Bars->ExpandToolsForLayerType(m_ActiveLayer->GetTypeName());
}

// Computed afresh on each call, so it reflects the current layers and their visibility; the stored
// member only keeps the latest result.
HxWorldRect HxLayerWindowCore::GetFullExtent()
{
    m_FullExtent = HxComputeFullExtent(m_Collection.GetLayers());
    return m_FullExtent;
}

bool HxLayerWindowCore::AddNamedExtents(const std::vector<NamedExtent>& extents)
{
    // Names are not checked for duplicates; the lookup settles which one counts.
    m_NamedExtents.insert(m_NamedExtents.end(), extents.begin(), extents.end());
    m_Bars->UpdateTools();
    return true;
}

// Searches from the back, so of two extents named "Home" the one added later is used. An unknown
// name or a missing view leaves everything as it was.
void HxLayerWindowCore::ZoomToNamedExtent(const std::string& name)
{
    const auto found = std::find_if(m_NamedExtents.rbegin(), m_NamedExtents.rend(),
                                    [&name](const NamedExtent& extent) { return extent.name == name; });
    if (found == m_NamedExtents.rend() || m_View == nullptr)
        return;
    m_View->ZoomToWorldRect(HxWorldRect(found->left, found->top, found->right, found->bottom));
}

void HxLayerWindowCore::SetViewMessage(const std::string& text)
{
    if (m_View == nullptr)
        return;
    m_View->SetMessageText(text);
    m_View->Redraw();
}

void HxLayerWindowCore::SetViewZoomStep(float step)
{
    if (m_View != nullptr)
        m_View->SetZoomStep(step);
}

void HxLayerWindowCore::ZoomView(int mode, int x, int y)
{
    if (m_View != nullptr)
        m_View->Zoom(mode, x, y);
}

void HxLayerWindowCore::OnLayerChanged(HxLayer* /*layer*/)
{
    if (m_View != nullptr)
        m_View->Redraw();
}

void HxLayerWindowCore::OnLayerChangedForNetworkPanel(HxLayer* /*layer*/)
{
    m_Bars->RefreshNodeLinkChecks();
}

// Runs while the layer is going away, so the core drops its plain pointers to it. No other layer
// is made active in its place.
void HxLayerWindowCore::OnLayerDestroyed(HxLayer* layer)
{
    if (layer == m_ActiveLayer)
        m_ActiveLayer = nullptr;
    m_Collection.Remove(layer);
    // An undo or a stored group run later must not reach the cells of a layer that is gone.
    LandweaveMFCUISDK::LayerViewer::RemoveGridLayerCommands(m_Collection.GetCommandHistory(), layer);
}

// Unlike a change of one area, a full redraw request also refreshes the legend and the tools.
void HxLayerWindowCore::OnLayerRedraw()
{
    if (m_View != nullptr)
        m_View->Redraw();
    m_Bars->UpdateOverview();
    m_Bars->UpdateLegend();
    m_Bars->UpdateTools();
}

// Only the given rectangle is updated in the view, and the flag tells it whether further areas are
// coming.
void HxLayerWindowCore::OnLayerAreaChanged(const HxWorldRect& rect, const bool& moreFollow)
{
    if (m_View != nullptr)
        m_View->UpdateArea(rect, moreFollow);
    m_Bars->UpdateOverview();
}

// The pointer goes back to the layer as the result of its signal and is null when there is no
// view.
std::vector<HxWorldRect>* HxLayerWindowCore::OnLayerPendingAreas()
{
    return m_View != nullptr ? m_View->GetPendingAreas() : nullptr;
}

std::string HxLayerWindowCore::GetFrameTitle() const
{
    if (m_ActiveLayer == nullptr)
        return std::string();
    return HxComposeLayerWindowTitle(m_Title, m_ActiveLayer->GetSetting("mapname"),
                                     m_ActiveLayer->GetSetting("mapdatafilename"));
}

// Without an active layer the frame keeps its last title instead of being set to an empty one.
void HxLayerWindowCore::UpdateFrameTitle()
{
    if (m_ActiveLayer != nullptr)
        m_Bars->SetFrameTitle(GetFrameTitle());
}
