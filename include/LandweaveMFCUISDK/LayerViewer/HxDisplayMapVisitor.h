#pragma once

#include "LandweaveSDK/HxMapElement.h"
#include "LandweaveSDK/HxMapVisitor.h"

#include "LandweaveLib/HxFileName.h"

#include <sigc++/trackable.h>

#include <functional>
#include <memory>
#include <string>

class HxCreateLayerBase;
class HxCreateLayerWindow;
class HxInterfacePortBase;
class HxLayerWindow;
class HxOutputPortBase;
class HxMap;
class HxUIManager;

/// Opens a map element that a model block publishes in a layer window: puts a layer factory for
/// the block's port behind the element into a layer-window factory registered with the UI manager
/// under a name derived from the element, and asks the UI manager to show that window. A window
/// that is open already is only activated. Window thread only.
class HxDisplayMapVisitor : public HxMapVisitor
{
public:
    explicit HxDisplayMapVisitor(HxUIManager& manager) : m_Manager(&manager) {}

    /// Shows the element `mapId` of the elementary block `blockId`; answers its window, or null
    /// when there is no such block, element or port.
    HxLayerWindow* DisplayMap(const std::string& blockId, const HxMapElement::MapID& mapId);
    /// Closes the element's window, if open; `withoutSaving` drops unsaved edits without asking.
    void CloseMapWindow(const std::string& blockId, const HxMapElement::MapID& mapId, bool withoutSaving) const;

    /// A calculated network through its output port, an input through its interface port (at the
    /// element's index and time), with the element's legends, master fields and show flags.
    void Visit(HxNetworkMapElement& element) override;
    void Visit(HxRasterMapElement& element) override;

    /// Block id, "_", port name, index and time run together: "landuse_LandUseMap-1not-a-date-time".
    static std::string GetLayerWindowName(const std::string& blockId, const HxMapElement::MapID& mapId);

protected:
    /// The layer-window factory registered under `name`, cleared of its layer factories while its
    /// window is closed and titled `displayName`; made and registered when there is none.
    HxCreateLayerWindow* GetLayerWindowFactory(const std::string& name, const std::string& displayName) const;

private:
    /// Makes the layer factory of an element from its output port (calculated) or its interface
    /// port (an input); the other port is null.
    using LayerFactoryMaker = std::function<std::unique_ptr<HxCreateLayerBase>(HxOutputPortBase* output,
                                                                               HxInterfacePortBase* input)>;

    /// Shows the element's window; a window not open yet gets the layer that `make` builds for the
    /// element's port. Nothing without a controller, a block or the port.
    void ShowElement(HxMapElement& element, const LayerFactoryMaker& make);

    HxUIManager* m_Manager;
    HxLayerWindow* m_Window = nullptr;
};

/// Remembers a map element (block id and map id) or a map file with its legend and title, and
/// shows it on request in a layer window. A map file is loaded by the displayer itself and dropped
/// again when its window is destroyed, after the window's drawings have stopped reading it.
/// Window thread only.
class HxMapDisplayer
{
public:
    /// File mode: the window registered under `windowId`.
    HxMapDisplayer(HxUIManager* manager, const std::string& windowId);
    /// Map-element mode.
    HxMapDisplayer(HxUIManager& manager, const std::string& blockId, const HxMapElement::MapID& mapId);
    /// Copies refer to the same window factory and map, but neither listen to the window nor free
    /// the map.
    HxMapDisplayer(const HxMapDisplayer& other);
    HxMapDisplayer& operator=(const HxMapDisplayer& other);
    /// Closes the window first.
    virtual ~HxMapDisplayer();

    void SetUIManager(HxUIManager* manager) { m_Manager = manager; }
    void SetWindowId(const std::string& windowId) { m_WindowId = windowId; }
    /// Map-element mode: also empties the window id.
    void SetMapId(const std::string& blockId, const HxMapElement::MapID& mapId);
    void SetMapFile(const LandweaveLib::File::HxFileName& file) { m_MapFile = file; }
    void SetMapTitle(const std::string& title) { m_MapTitle = title; }
    void SetMapLegendFilename(const std::string& legend) { m_LegendFile = legend; }

    /// Shows the map. False without a UI manager, and for an element that cannot be shown; true
    /// otherwise. A map file that cannot be read throws the raster map's load failure, and nothing
    /// changes.
    bool Show();
    /// Closes the window of the displayer, with the save prompt.
    void CloseMapWindow() const;

private:
    /// The window factory and the loaded map, whose connection to the window ends with it.
    struct Holder : public sigc::trackable
    {
        HxCreateLayerWindow* windowFactory = nullptr;
        HxMap* map = nullptr;
        bool ownsMap = false;
        void OnWindowDestroyed(HxLayerWindow* window);
    };

    /// Lets go of the holder: a loaded map is freed now, or with its window while that is open.
    void ReleaseHolder();

    HxUIManager* m_Manager = nullptr;
    std::string m_WindowId;
    std::string m_BlockId;
    HxMapElement::MapID m_MapId;
    LandweaveLib::File::HxFileName m_MapFile;
    std::string m_MapTitle;
    std::string m_LegendFile;
    std::unique_ptr<Holder> m_Holder;
};
