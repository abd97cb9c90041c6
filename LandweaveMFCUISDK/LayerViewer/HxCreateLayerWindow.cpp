/*
 * Keeps a list of entries, each a ready layer or a factory that makes one, and opens a single
 * window over them. CreateLayerWindow lets the factories make their layers, adds the standard
 * layers of the chosen group, reverses the order and only then picks the active layer. A factory
 * reports a change of its source through a callback that ends in OnLayerChanged, which takes the
 * window down without a save question. Other closings reach OnWindowDestroyed with the caller's
 * save setting intact. The drawing queue, zoom bounds and standard layers are static and so shared
 * by all objects of the class.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxCreateLayerWindow.h"

#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateLayerBase.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerViewPresenter.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxSingleProcessorQueue.h"

#include "../port/HxToolkitLayout.h"

#include <wx/app.h>
#include <wx/mdi.h>
#include <wx/thread.h>

#include <algorithm>

// Zero stands for "no bound": CreateLayerWindow passes the bounds on only when both are above
// zero.
double HxCreateLayerWindow::m_ZoomLowerBound = 0.0;
double HxCreateLayerWindow::m_ZoomUpperBound = 0.0;
std::map<std::string, std::vector<boost::intrusive_ptr<HxLayer>>> HxCreateLayerWindow::m_sStandardLayers;

namespace
{
bool IsValidIndex(int index, std::size_t size)
{
    // The sign is tested first, because -1 turned into a size_t would be a huge number. For a size
    // of 3, the indices 0 to 2 pass, and -1 and 3 fail.
    return index >= 0 && static_cast<std::size_t>(index) < size;
}
} // namespace

LandweaveLib::Thread::HxSingleProcessorQueue& HxCreateLayerWindow::GetDrawingQueue()
{
    // Made on first use and left to the end of the process, so that no window outlives it.
    static auto* queue = new LandweaveLib::Thread::HxSingleProcessorQueue();
    return *queue;
}

HxCreateLayerWindow::HxCreateLayerWindow(const std::string& title) : m_Title(title) {}

HxCreateLayerWindow::~HxCreateLayerWindow()
{
    // The callbacks given to the factories capture this object, so the relay is cut before
    // anything else is torn down.
    m_Relay.Cut();
    // All factories go while the layers are still referenced; clearing the list alone would take
    // the entries down one by one.
    for (Entry& entry : m_Entries)
        entry.factory.reset();
    m_Entries.clear();
}

void HxCreateLayerWindow::Clear()
{
    for (Entry& entry : m_Entries)
        entry.factory.reset();
    m_Entries.clear();
}

void HxCreateLayerWindow::AddLayer(boost::intrusive_ptr<HxLayer> layer)
{
    // Without a factory the entry is shown as it stands, and it never counts as modified.
    m_Entries.push_back(Entry{nullptr, std::move(layer)});
}

void HxCreateLayerWindow::AddLayer(HxCreateLayerBase* factory)
{
    // Takes ownership: the factory is deleted with its entry. The layer stays null until
    // CreateLayerWindow asks for it.
    m_Entries.push_back(Entry{std::unique_ptr<HxCreateLayerBase>(factory), nullptr});
}

void HxCreateLayerWindow::RemoveLayer(int index)
{
    // The entries behind the removed one move down, so indices above it shift by one. An index
    // outside the list is ignored.
    if (IsValidIndex(index, m_Entries.size()))
        m_Entries.erase(m_Entries.begin() + index);
}

boost::intrusive_ptr<HxLayer> HxCreateLayerWindow::GetLayer(int index) const
{
    // Null for an index outside the list, and also for a factory's entry before its layer has been
    // made.
    return IsValidIndex(index, m_Entries.size()) ? m_Entries[static_cast<std::size_t>(index)].layer : nullptr;
}

bool HxCreateLayerWindow::IsLayerModified(int index) const
{
    if (!IsValidIndex(index, m_Entries.size()))
        return false;
    const Entry& entry = m_Entries[static_cast<std::size_t>(index)];
    return entry.factory && entry.factory->IsModified(entry.layer);
}

HxLayerWindow* HxCreateLayerWindow::CreateLayerWindow(bool closable)
{
    if (m_Entries.empty())
        return nullptr;
    // A second window would leave the first one without its factory: show the open one instead.
    if (m_Window != nullptr)
    {
        m_Window->Activate();
        return m_Window;
    }
    // The layer window is a child of the program's MDI frame, so there is no window without an
    // application or with a top window of another kind.
    auto* frame = dynamic_cast<wxMDIParentFrame*>(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr);
    if (frame == nullptr)
        return nullptr;

    LandweaveMFCUISDK::MFCUtils::HxResourceHandle resources;
    auto* window = new HxLayerWindow();
    m_Window = window;
    window->BeginUpdate();
    window->Create(frame);
    // Shown at once, so that the view has its size when the layers are fitted into it.
    window->Show();
    HxLayOutNow(*window);
    if (!closable)
    {
        window->SetWindowStyleFlag(window->GetWindowStyleFlag() & ~wxCLOSE_BOX);
        // A window without a close command refuses to close; the program's own closing cannot be
        // refused and goes through.
        window->Bind(wxEVT_CLOSE_WINDOW,
                     [](wxCloseEvent& event)
                     {
                         if (event.CanVeto())
                             event.Veto();
                         else
                             event.Skip();
                     });
    }
    if (m_ZoomLowerBound > 0.0 && m_ZoomUpperBound > 0.0 && window->GetCore().GetView() != nullptr)
        window->GetCore().GetView()->SetZoomBounds(m_ZoomLowerBound, m_ZoomUpperBound);
    window->SetWindowTitle(m_Title);
    window->GetCore().UpdateFrameTitle();

    for (Entry& entry : m_Entries)
    {
        if (entry.factory)
        {
            // A layer from an earlier window stays referenced until the factory has returned, and
            // is let go at the end of this block even when the new one is null.
            boost::intrusive_ptr<HxLayer> previous = std::move(entry.layer);
            // A port's change or destruction may be signalled on a simulation thread, which must not
            // touch the window: the close is queued for the window thread there.
            entry.layer = entry.factory->CreateLayer(
                [this, queued = m_Relay.OnWindowThread([this] { OnLayerChanged(); })]
                {
                    if (wxIsMainThread())
                        OnLayerChanged();
                    else
                        queued();
                });
        }
        if (entry.layer)
            window->AddLayer(entry.layer.get(), true);
    }
    // The factories may all have answered null. OnWindowDestroyed is not connected yet at this
    // point, so m_Window has to be cleared by hand.
    if (window->GetLayerCollection().GetLayerCount() == 0)
    {
        m_Window = nullptr;
        window->Destroy();
        return nullptr;
    }
    // Comes after the check for an empty window, so standard layers alone do not keep a window
    // open.
    const auto group = m_sStandardLayers.find(m_StandardLayersGroup);
    if (!m_StandardLayersGroup.empty() && group != m_sStandardLayers.end())
        for (const auto& layer : group->second)
            window->AddLayer(layer.get(), true);

    // A reference to the window's own list, so the reversal changes the window itself. The active
    // index below relies on it.
    std::vector<HxLayer*>& layers = window->GetLayerCollection().GetLayers();
    std::reverse(layers.begin(), layers.end());
    window->SetViewZoomStep(0.2f);
    static const int panelStates[][2] = {{0, 1}, {1, 2}, {2, 2}, {5, 0}, {6, 0}, {3, 0}, {4, 0}};
    for (const auto& state : panelStates)
        window->CallStateFunction(state[0], state[1]);
    // An active-layer index beyond the layers makes the last layer of the collection active.
    const int count = static_cast<int>(layers.size());
    // m_ActiveLayer counts from the end of the reversed list. With 4 layers, 0 gives index 3 and 3
    // gives index 0; 5 gives -2, which falls back to 3.
    const int active = count - m_ActiveLayer - 1;
    window->SetActiveLayerByIndex(static_cast<std::size_t>(active >= 0 && active < count ? active : count - 1));
    window->SignalDestroyed().connect(sigc::mem_fun(*this, &HxCreateLayerWindow::OnWindowDestroyed));
    window->SetDrawingQueue(&GetDrawingQueue());
    window->EndUpdate();
    window->Activate();
    return window;
}

void HxCreateLayerWindow::CloseWindow() const
{
    // m_Window is left set here; OnWindowDestroyed needs to run to clear it, after any save
    // question.
    if (m_Window != nullptr)
        m_Window->Destroy();
}

void HxCreateLayerWindow::OnLayerChanged()
{
    if (m_Window == nullptr)
        return;
    // Switched off around Destroy, so that an OnWindowDestroyed call made during it skips the save
    // question. The caller's setting is put back afterwards.
    const bool save = m_SaveChanges;
    m_SaveChanges = false;
    m_Window->Destroy();
    m_SaveChanges = save;
}

void HxCreateLayerWindow::OnWindowDestroyed(HxLayerWindow*)
{
    using namespace LandweaveLib::UI;
    if (m_SaveChanges)
    {
        // One question covers all the entries; the loop below then asks each factory again, so
        // that only modified layers are saved.
        const bool changed = std::any_of(m_Entries.begin(), m_Entries.end(), [](const Entry& entry)
                                         { return entry.factory && entry.factory->IsModified(entry.layer); });
        if (changed && ShowMessageBox("Would you like to save the changes you have made?", "",
                                      MB_YESNO | MB_ICONQUESTION) == IDYES)
        {
            // A save may write a name back into a port, whose change then asks to close this
            // window again: that must find no window, since this one is being torn down.
            m_Window = nullptr;
            // The size is read anew in each round, since a save can set off port signals that run
            // other code.
            for (std::size_t i = 0; i < m_Entries.size(); ++i)
            {
                Entry& entry = m_Entries[i];
                if (entry.factory && entry.factory->IsModified(entry.layer) && !entry.factory->SaveChanges(entry.layer))
                    ShowMessageBox("The file could not be saved", "", MB_OK | MB_ICONEXCLAMATION);
            }
        }
    }
    m_Window = nullptr;
}

void HxCreateLayerWindow::Init()
{
    auto& queue = GetDrawingQueue();
    // Makes repeated calls harmless: a running queue is neither started again nor given a new
    // priority.
    if (queue.IsRunning())
        return;
    queue.Start();
    queue.SetPriority(0);
}

void HxCreateLayerWindow::Cleanup()
{
    GetDrawingQueue().Stop(true);
}

void HxCreateLayerWindow::AddStandardLayer(boost::intrusive_ptr<HxLayer> layer, const std::string& group)
{
    // The first layer of a group creates the group. The same layer object goes into every window
    // that uses the group; it is not copied.
    m_sStandardLayers[group].push_back(std::move(layer));
}

void HxCreateLayerWindow::RemoveStandardLayer(int index, const std::string& group)
{
    // Looked up with find, so that an unknown name does not create a group. A group that loses its
    // last layer stays registered with a count of 0.
    const auto found = m_sStandardLayers.find(group);
    if (found != m_sStandardLayers.end() && IsValidIndex(index, found->second.size()))
        found->second.erase(found->second.begin() + index);
}

int HxCreateLayerWindow::GetStandardLayerCount(const std::string& group)
{
    const auto found = m_sStandardLayers.find(group);
    return found == m_sStandardLayers.end() ? 0 : static_cast<int>(found->second.size());
}

std::vector<std::string> HxCreateLayerWindow::GetStandardLayerGroupNames()
{
    // The names come out in the map's sorted order, including those of groups that have become
    // empty.
    std::vector<std::string> names;
    for (const auto& group : m_sStandardLayers)
        names.push_back(group.first);
    return names;
}
