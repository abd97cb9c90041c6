#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class HxLayer;

namespace LandweaveMFCUISDK::LayerViewer
{
class HxCommandHistory;
}

/// The layers of one layer window in display order, with the window's edit history. The first
/// layer heads the map list and is drawn last, on top. The collection neither adds nor releases
/// layer references: the window holds one reference of each layer in the list. It owns the
/// history. Window thread only.
class HxLayerCollection
{
public:
    /// No layers and a new, empty history.
    HxLayerCollection();
    HxLayerCollection(const HxLayerCollection&) = delete;
    HxLayerCollection& operator=(const HxLayerCollection&) = delete;
    /// Deletes the history; the layers' reference counts are left alone.
    virtual ~HxLayerCollection();

    /// Whether the layer is in the list.
    bool Contains(const HxLayer* layer) const;
    /// Removes the first occurrence of the layer, keeping the order of the others; false when the
    /// layer is not in the list.
    bool Remove(const HxLayer* layer);

    /// The layers in display order; the window adds, reorders and removes through it.
    std::vector<HxLayer*>& GetLayers() { return m_Layers; }
    const std::vector<HxLayer*>& GetLayers() const { return m_Layers; }
    std::size_t GetLayerCount() const { return m_Layers.size(); }
    /// The layer at `index`; std::out_of_range outside the list.
    HxLayer* GetLayer(std::size_t index) const { return m_Layers.at(index); }

    LandweaveMFCUISDK::LayerViewer::HxCommandHistory& GetCommandHistory() const { return *m_CommandHistory; }

private:
    std::vector<HxLayer*> m_Layers;
    std::unique_ptr<LandweaveMFCUISDK::LayerViewer::HxCommandHistory> m_CommandHistory;
};
