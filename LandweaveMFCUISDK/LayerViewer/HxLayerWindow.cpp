/*
 * Builds and tears down the MDI child window that docks a layer view between legend, overview, map
 * list and tool bars. The window owns a core that holds the layers and their state; the core
 * reaches the bars only through the link class below, which forwards each call to the bar
 * concerned. Construction has two steps: the constructor makes link and core, and Create makes the
 * child windows and docks them. Destruction runs in a strict order: pending drawings stop, the
 * layers are released, then the children go, and the core goes last.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"

#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerView.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendBar.h"
#include "LandweaveMFCUISDK/LayerViewer/HxMapListBar.h"
#include "LandweaveMFCUISDK/LayerViewer/HxOverViewBar.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolBar.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolPanels.h"

#include "LandweaveLib/HxSingleProcessorQueue.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingBuffer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerViewPresenter.h"

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

/// The window's bars as its core sees them.
class HxLayerWindow::BarsLink : public HxLayerWindowCore::Bars
{
public:
    explicit BarsLink(HxLayerWindow& window) : m_Window(window) {}

    // A null bar turns this call into a no-op, as in the other forwarding methods here, so the
    // core needs no knowledge of which bars exist.
    void UpdateMapList() override
    {
        if (m_Window.m_MapListBar != nullptr)
            m_Window.m_MapListBar->UpdateState();
    }
    void UpdateLegend() override
    {
        if (m_Window.m_LegendBar != nullptr)
            m_Window.m_LegendBar->UpdateState();
    }
    void UpdateOverview() override
    {
        if (m_Window.m_OverViewBar != nullptr)
            m_Window.m_OverViewBar->UpdateState();
    }
    void SelectMapListItem(std::size_t index) override
    {
        if (m_Window.m_MapListBar != nullptr)
            m_Window.m_MapListBar->SetCurSel(static_cast<int>(index));
    }
    void UpdateTools() override
    {
        if (m_Window.m_ToolBar != nullptr)
            m_Window.m_ToolBar->UpdateState();
    }
    void RefreshNodeLinkChecks() override
    {
        if (m_Window.m_ToolBar == nullptr)
            return;
        // The cast gives null when there is no network panel or it is of another type, and the
        // refresh is then skipped.
        if (auto* panel = dynamic_cast<HxToolsNetworkLayerDlg*>(m_Window.m_ToolBar->GetNetworkTools()))
            panel->RefreshNodeLinkChecks();
    }
    void ExpandToolsForLayerType(const std::string& typeName) override
    {
        if (m_Window.m_ToolBar != nullptr)
            m_Window.m_ToolBar->ExpandToolsForLayerType(typeName);
    }
    int SetToolSectionState(int section, int state) override
    {
        if (m_Window.m_ToolBar != nullptr)
            m_Window.m_ToolBar->SetSectionState(section, state);
        // The result is 0 whether or not a tool bar took the state; the core's state functions
        // hand this value on to their caller.
        return 0;
    }
    void SetFrameTitle(const std::string& title) override
    {
        m_Window.SetTitle(LandweaveMFCUISDK::ShownText(title));
    }

private:
    HxLayerWindow& m_Window;
};

// The core keeps the link's raw pointer, so the link must exist first. Members are built in the
// order the class declares them, not in the order of this list, so the link has to stay declared
// before the core.
HxLayerWindow::HxLayerWindow()
    : m_BarsLink(std::make_unique<BarsLink>(*this)),
      m_Core(std::make_unique<HxLayerWindowCore>(m_BarsLink.get()))
{
    Bind(wxEVT_ACTIVATE, &HxLayerWindow::OnActivate, this);
}

HxLayerWindow::HxLayerWindow(wxMDIParentFrame* parent, wxWindowID id, const wxPoint& position,
                             const wxSize& size)
    : HxLayerWindow()
{
    Create(parent, id, position, size);
}

// Returns false before any bar or view is made if the frame itself cannot be created.
bool HxLayerWindow::Create(wxMDIParentFrame* parent, wxWindowID id, const wxPoint& position,
                           const wxSize& size)
{
    if (!wxMDIChildFrame::Create(parent, id, wxEmptyString, position, size))
        return false;
    using LandweaveMFCUISDK::MFCUtils::HxResourceHandle;
    using LandweaveMFCUISDK::MFCUtils::LoadResourceString;
    // The language resources name the bars while they are made.
    HxResourceHandle resources(HxResourceManagerSingleton::Instance().GetModule());

    m_Docking.SetManagedWindow(this);
    m_View = new HxLayerView(this, *m_Core);
    m_OverViewBar = new HxOverViewBar(this, BarId);
    m_LegendBar = new HxLegendBar(this, BarId);
    m_MapListBar = new HxMapListBar(this, BarId);
    m_ToolBar = new HxToolBar(this, &HxMakeLayerToolPanel);
    for (HxBarBase* bar :
         std::initializer_list<HxBarBase*>{m_OverViewBar, m_LegendBar, m_MapListBar, m_ToolBar})
        bar->SetLayerWindow(this);

    // The floor of 200 keeps the starting sizes usable while the client area is still tiny. With a
    // height of 800, legend and overview ask for 400 each, the map list for 600 and the tools for
    // 200.
    const int height = std::max(GetClientSize().y, 200);
    const auto bar = [](const char* name, unsigned title)
    {
        return wxAuiPaneInfo()
            .Name(name)
            .Caption(LandweaveMFCUISDK::ShownText(LandweaveMFCUISDK::MFCUtils::LoadResourceString(title)))
            .CloseButton(false)
            .Floatable(true)
            .Dockable(true)
            .MinSize(160, 80)
            .Layer(0);
    };
    m_Docking.AddPane(m_View, wxAuiPaneInfo().Name("view").CenterPane());
    m_Docking.AddPane(m_LegendBar,
                      bar("legend", LegendTitle).Left().Row(0).Position(0).BestSize(180, height / 2));
    m_Docking.AddPane(m_OverViewBar,
                      bar("overview", OverviewTitle).Left().Row(0).Position(1).BestSize(180, height / 2));
    wxAuiPaneInfo mapList =
        bar("maplist", MapListTitle).Right().Row(0).Position(0).BestSize(200, 3 * (height / 4));
    wxAuiPaneInfo tools = bar("tools", ToolsTitle).Right().Row(0).Position(1).BestSize(200, height / 4);
    // The map list takes three quarters of the right side, the tools one.
    mapList.dock_proportion = 300000;
    tools.dock_proportion = 100000;
    m_Docking.AddPane(m_MapListBar, mapList);
    m_Docking.AddPane(m_ToolBar, tools);
    m_Docking.Update();

    CallStateFunction(7, 0);
    CallStateFunction(6, 0);
    CallStateFunction(8, 0);
    return true;
}

HxLayerWindow::~HxLayerWindow()
{
    // Drawings have to end first, because the steps below release the layers and destroy the view.
    WaitForDrawings();
    if (m_OverViewBar != nullptr)
        m_OverViewBar->GetOverViewCtrl()->LeaveWindow();
    m_Core->ReleaseLayers();
    // Handlers run with the layers already released but with the view and bars still in place.
    m_SignalDestroyed.emit(this);
    // The view and the bars go before the core that they point into.
    m_Core->SetBars(nullptr);
    m_Docking.UnInit();
    // The base class would destroy the children too, but only after this class's members,
    // including the core, were gone.
    DestroyChildren();
    m_View = nullptr;
    m_LegendBar = nullptr;
    m_OverViewBar = nullptr;
    m_MapListBar = nullptr;
    m_ToolBar = nullptr;
    m_Core.reset();
}

// Cancels what is queued for the main view and the overview, then polls until neither is drawing.
// The shared pointers keep both buffers alive meanwhile.
void HxLayerWindow::WaitForDrawings()
{
    LandweaveLib::Thread::HxSingleProcessorQueue* queue = m_Core ? GetDrawingQueue() : nullptr;
    if (queue == nullptr)
        return;
    std::vector<std::shared_ptr<HxDrawingBuffer>> buffers;
    if (HxLayerViewPresenter* view = m_Core->GetView())
        if (view->GetBuffer())
            buffers.push_back(view->GetBuffer());
    if (m_OverViewBar != nullptr)
        if (HxOverViewCtrl* overview = m_OverViewBar->GetOverViewCtrl())
            if (overview->GetBuffer())
                buffers.push_back(overview->GetBuffer());
    // All queued work is cancelled before any waiting starts, so the wait covers only a drawing
    // already under way.
    for (const std::shared_ptr<HxDrawingBuffer>& buffer : buffers)
        buffer->CancelQueued(*queue);
    // A running drawing never waits for this thread: it only posts its result.
    for (const std::shared_ptr<HxDrawingBuffer>& buffer : buffers)
        while (buffer->IsBusy() && queue->IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HxLayerViewBase* HxLayerWindow::GetLayerView() const
{
    return m_View;
}

void HxLayerWindow::OnActivate(wxActivateEvent& event)
{
    if (event.GetActive())
        m_SignalActivated.emit(this);
    else
        m_SignalDeactivated.emit(this);
    // Skipping lets wxWidgets go on with its own handling of the activation.
    event.Skip();
}
