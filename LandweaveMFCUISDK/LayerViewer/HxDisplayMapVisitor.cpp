/*
 * Shows maps in layer windows and closes them again, either for map elements of a model block or
 * for a raster file. HxDisplayMapVisitor finds the element, lets it call back the matching Visit,
 * and ShowElement leaves the resulting window in m_Window for DisplayMap to return. Windows are
 * found again by name through the manager, so showing and closing must build the same name.
 * HxMapDisplayer remembers one target and uses the visitor for block maps; for a file, its Holder
 * keeps the loaded map alive while the window draws it.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxDisplayMapVisitor.h"

#include "LandweaveMFCUISDK/HxUIManager.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateGridLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateNetworkLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"

#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxNetworkMapElement.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include <boost/date_time/posix_time/posix_time_io.hpp>
#include <boost/date_time/posix_time/time_formatters.hpp>

#include <memory>

using LandweaveLib::MapData::HxRasterMap;

// Returns null when the block or map is not found, or when the element could not be shown.
HxLayerWindow* HxDisplayMapVisitor::DisplayMap(const std::string& blockId, const HxMapElement::MapID& mapId)
{
    HxModelController* controller = m_Manager->GetModelController();
    auto* block = controller != nullptr
                      ? dynamic_cast<HxElementaryModelBlock*>(controller->FindModelBlock(blockId))
                      : nullptr;
    if (block == nullptr)
        return nullptr;
    for (HxMapElement* element : block->GetMaps())
        if (element->GetID() == mapId)
        {
            element->Accept(*this);
            // m_Window is cleared after being read, so that a later call whose element shows
            // nothing returns null and not this window.
            HxLayerWindow* shown = m_Window;
            m_Window = nullptr;
            return shown;
        }
    return nullptr;
}

void HxDisplayMapVisitor::CloseMapWindow(const std::string& blockId, const HxMapElement::MapID& mapId,
                                         bool withoutSaving) const
{
    HxCreateLayerWindow* factory = m_Manager->GetLayerWindow(GetLayerWindowName(blockId, mapId));
    if (factory == nullptr)
        return;
    if (!withoutSaving)
    {
        factory->CloseWindow();
        return;
    }
    // Saving is switched off for this one close only. The factory stays registered and can open a
    // window again, which should then save as usual.
    factory->SetSaveChanges(false);
    factory->CloseWindow();
    factory->SetSaveChanges(true);
}

// Finds the port behind the element, then creates or reuses its window. The caller's make function
// builds the layer and is called only when there is no window yet.
void HxDisplayMapVisitor::ShowElement(HxMapElement& element, const LayerFactoryMaker& make)
{
    HxModelController* controller = m_Manager->GetModelController();
    if (controller == nullptr || element.GetModelBlock() == nullptr)
        return;
    const std::string blockId = element.GetModelBlock()->GetXmlID();
    const HxMapElement::MapID& id = element.GetID();
    HxOutputPortBase* output = nullptr;
    HxInterfacePortBase* input = nullptr;
    // Calculated maps come from an output port, others from an interface port, so at most one of
    // the two pointers is set and make can choose by testing output.
    if (element.IsCalculated())
        output = controller->FindOutputPort(id.name, blockId);
    else
        input = controller->FindInterfacePort(id.name, blockId);
    if (output == nullptr && input == nullptr)
        return;

    const std::string name = GetLayerWindowName(blockId, id);
    HxCreateLayerWindow* factory = GetLayerWindowFactory(name, element.GetDisplayName());
    // An open window keeps its layers and is merely shown again. Otherwise GetLayerWindowFactory
    // has already emptied the factory, so adding one layer here cannot double up.
    if (!factory->IsWindowCreated())
    {
        if (std::unique_ptr<HxCreateLayerBase> layer = make(output, input))
        {
            factory->AddLayer(layer.release());
            factory->SetStandardLayersGroup(element.GetStandardLayersGroup());
        }
    }
    m_Window = dynamic_cast<HxLayerWindow*>(m_Manager->ShowLayerWindow(name));
}

void HxDisplayMapVisitor::Visit(HxNetworkMapElement& element)
{
    const HxMapElement::MapID& id = element.GetID();
    // Capturing by reference works because ShowElement calls the function before it returns, while
    // element and id still exist.
    ShowElement(
        element,
        [&](HxOutputPortBase* output, HxInterfacePortBase* input) -> std::unique_ptr<HxCreateLayerBase>
        {
            std::unique_ptr<HxCreateNetworkLayer> network;
            // Only the interface port layer is given the map's time; the output port layer is
            // chosen by index alone.
            if (output != nullptr)
                network = std::make_unique<HxCreateNetworkLayerFromOutputPort>(element.GetDisplayName(),
                                                                               output, id.index);
            else
                network = std::make_unique<HxCreateNetworkLayerFromInterfacePort>(element.GetDisplayName(),
                                                                                  input, id.index, id.time);
            network->ApplyElementSettings(element);
            return network;
        });
}

void HxDisplayMapVisitor::Visit(HxRasterMapElement& element)
{
    const HxMapElement::MapID& id = element.GetID();
    ShowElement(
        element,
        [&](HxOutputPortBase* output, HxInterfacePortBase* input) -> std::unique_ptr<HxCreateLayerBase>
        {
            std::unique_ptr<HxCreateGridLayer> grid;
            if (output != nullptr)
            {
                grid = std::make_unique<HxCreateGridLayer>(output, id.index);
            }
            else
            {
                grid = std::make_unique<HxCreateGridLayer>(input, id.index, id.time);
                // Editing is set only for interface port maps; a grid from an output port keeps
                // its own default.
                grid->SetEditable(element.IsEditable());
            }
            grid->SetLegendFileName(element.GetLegendFile());
            grid->SetDisplayName(element.GetDisplayName());
            return grid;
        });
}

// Block "B1", map "Depth", index 2 and an unset time give "B1_Depth2not-a-date-time". ShowElement
// and CloseMapWindow both rely on this name, so a change here affects both.
std::string HxDisplayMapVisitor::GetLayerWindowName(const std::string& blockId,
                                                    const HxMapElement::MapID& mapId)
{
    return blockId + "_" + mapId.name + std::to_string(mapId.index) +
           boost::posix_time::to_simple_string(mapId.time);
}

HxCreateLayerWindow* HxDisplayMapVisitor::GetLayerWindowFactory(const std::string& name,
                                                                const std::string& displayName) const
{
    if (HxCreateLayerWindow* factory = m_Manager->GetLayerWindow(name))
    {
        // Layers left from a window since closed are removed; those of an open window must stay,
        // as it is still showing them.
        if (!factory->IsWindowCreated())
            factory->Clear();
        factory->SetWindowTitle(displayName);
        return factory;
    }
    auto* factory = new HxCreateLayerWindow(displayName);
    m_Manager->AddLayerWindow(name, factory);
    return factory;
}

HxMapDisplayer::HxMapDisplayer(HxUIManager* manager, const std::string& windowId)
    : m_Manager(manager), m_WindowId(windowId), m_Holder(std::make_unique<Holder>())
{
}

HxMapDisplayer::HxMapDisplayer(HxUIManager& manager, const std::string& blockId,
                               const HxMapElement::MapID& mapId)
    : m_Manager(&manager), m_BlockId(blockId), m_MapId(mapId), m_Holder(std::make_unique<Holder>())
{
}

// The copy gets its own Holder, which refers to the same factory and map. ownsMap is deliberately
// left out of the copying, since two owners would delete the map twice.
HxMapDisplayer::HxMapDisplayer(const HxMapDisplayer& other)
    : m_Manager(other.m_Manager), m_WindowId(other.m_WindowId), m_BlockId(other.m_BlockId),
      m_MapId(other.m_MapId), m_MapFile(other.m_MapFile), m_MapTitle(other.m_MapTitle),
      m_LegendFile(other.m_LegendFile), m_Holder(std::make_unique<Holder>())
{
    m_Holder->windowFactory = other.m_Holder->windowFactory;
    m_Holder->map = other.m_Holder->map;
}

HxMapDisplayer& HxMapDisplayer::operator=(const HxMapDisplayer& other)
{
    // Self-assignment has to stop here: ReleaseHolder empties m_Holder, which the lines after it
    // would then read through other.
    if (this == &other)
        return *this;
    m_Manager = other.m_Manager;
    m_WindowId = other.m_WindowId;
    m_BlockId = other.m_BlockId;
    m_MapId = other.m_MapId;
    m_MapFile = other.m_MapFile;
    m_MapTitle = other.m_MapTitle;
    m_LegendFile = other.m_LegendFile;
    ReleaseHolder();
    // ReleaseHolder leaves m_Holder null, and the other methods use it without a test, so a new
    // one must follow at once.
    m_Holder = std::make_unique<Holder>();
    m_Holder->windowFactory = other.m_Holder->windowFactory;
    m_Holder->map = other.m_Holder->map;
    return *this;
}

HxMapDisplayer::~HxMapDisplayer()
{
    // Closing comes first, while the Holder is still connected: if the window goes now,
    // OnWindowDestroyed frees the map and ReleaseHolder has nothing left to delete. If the window
    // stays, ReleaseHolder ties the map to it.
    CloseMapWindow();
    ReleaseHolder();
}

void HxMapDisplayer::ReleaseHolder()
{
    std::unique_ptr<Holder> holder = std::move(m_Holder);
    // A Holder that does not own its map simply ends with this function, and its signal
    // connections end with it.
    if (!holder->ownsMap)
        return;
    HxLayerWindow* window = holder->windowFactory != nullptr ? holder->windowFactory->GetLayerWindow() : nullptr;
    // With no window left to draw the map, it can be deleted right away.
    if (window == nullptr)
    {
        delete holder->map;
        return;
    }
    // The window outlives the displayer here (a displayer given new settings does not close it)
    // and draws the map's layers until it goes: the map and its layer factory go with it. The
    // holder's earlier connections end here, so that only this one reaches it.
    holder->notify_callbacks();
    // The slot must be copyable, which a unique_ptr capture would prevent, hence the shared_ptr.
    // It keeps the Holder alive for as long as the connection exists.
    window->SignalDestroyed().connect(
        [kept = std::shared_ptr<Holder>(std::move(holder))](HxLayerWindow* destroyed)
        { kept->OnWindowDestroyed(destroyed); });
}

void HxMapDisplayer::SetMapId(const std::string& blockId, const HxMapElement::MapID& mapId)
{
    m_BlockId = blockId;
    m_MapId = mapId;
    // Both Show and CloseMapWindow look at the window id before the block, so an old id would hide
    // the new map.
    m_WindowId.clear();
}

// Tries the targets in order: an existing window by id, a block's map, then a raster file. False
// means there is no manager or the block's map could not be shown; a file target gives true even
// when Load returns false or no window appears.
bool HxMapDisplayer::Show()
{
    if (m_Manager == nullptr)
        return false;
    if (!m_WindowId.empty() && m_MapFile.IsNoFile())
    {
        m_Manager->ShowLayerWindow(m_WindowId);
        return true;
    }
    if (!m_BlockId.empty())
        return HxDisplayMapVisitor(*m_Manager).DisplayMap(m_BlockId, m_MapId) != nullptr;
    if (m_MapFile.IsNoFile())
        return true;

    std::unique_ptr<HxCreateGridLayer> grid;
    std::unique_ptr<HxRasterMap<float>> loaded;
    // The file is loaded once. On a later Show the map is still there, grid stays null, and no
    // second layer is added.
    if (m_Holder->map == nullptr)
    {
        // Throws the raster map's load failure when the file cannot be read; nothing has changed then.
        loaded = std::make_unique<HxRasterMap<float>>(m_MapFile, false,
                                                      LandweaveLib::MapData::g_RasterMapDefaultType);
        if (!loaded->Load(false))
            return true;
        grid = std::make_unique<HxCreateGridLayer>(*loaded);
        grid->SetLegendFileName(m_LegendFile);
        grid->SetDisplayName(m_MapTitle);
        // The Holder takes the map only after loading and layer setup are done; until then, loaded
        // frees it on an early return.
        m_Holder->map = loaded.release();
        m_Holder->ownsMap = true;
    }
    if (m_Holder->windowFactory == nullptr)
    {
        m_Holder->windowFactory = m_Manager->GetLayerWindow(m_WindowId);
        if (m_Holder->windowFactory == nullptr)
        {
            m_Holder->windowFactory = new HxCreateLayerWindow(m_MapTitle);
            // The manager did not take the factory, so it is deleted here. The pointer is reset so
            // that OnWindowDestroyed does not touch it and the next Show tries again.
            if (!m_Manager->AddLayerWindow(m_WindowId, m_Holder->windowFactory))
            {
                delete m_Holder->windowFactory;
                m_Holder->windowFactory = nullptr;
            }
        }
    }
    // A grid that finds no factory is deleted when the function returns.
    if (m_Holder->windowFactory != nullptr && grid)
        m_Holder->windowFactory->AddLayer(grid.release());

    auto* window = dynamic_cast<HxLayerWindow*>(m_Manager->ShowLayerWindow(m_WindowId));
    if (window == nullptr)
    {
        // The factory made over the map must go with it.
        m_Holder->OnWindowDestroyed(nullptr);
        return true;
    }
    // Repeated calls to Show connect the same handler again. That is harmless, because
    // OnWindowDestroyed clears what it frees and finds nothing to do the second time.
    window->SignalDestroyed().connect(sigc::mem_fun(*m_Holder, &Holder::OnWindowDestroyed));
    return true;
}

void HxMapDisplayer::CloseMapWindow() const
{
    if (m_Manager == nullptr)
        return;
    if (!m_WindowId.empty())
    {
        if (HxCreateLayerWindow* factory = m_Manager->GetLayerWindow(m_WindowId))
            factory->CloseWindow();
        return;
    }
    HxDisplayMapVisitor(*m_Manager).CloseMapWindow(m_BlockId, m_MapId, false);
}

// Layers must go before the map they read, and drawings must finish before the layers go. The
// window may be null, as when Show failed to get one.
void HxMapDisplayer::Holder::OnWindowDestroyed(HxLayerWindow* window)
{
    // The window's drawings hold its layers, which read the map. The window waited for them as it
    // began to go, but a question asked since (save the changes?) may have painted it again.
    if (window != nullptr)
        window->WaitForDrawings();
    if (windowFactory != nullptr)
        while (windowFactory->GetLayerCount() > 0)
            windowFactory->RemoveLayer(0);
    if (ownsMap)
        delete map;
    // Clearing both fields makes another call do nothing to the map and lets the next Show load
    // the file afresh. The factory pointer is kept for that Show to use.
    map = nullptr;
    ownsMap = false;
}
