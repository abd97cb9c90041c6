/*
 * Keeps the layers as a plain list of pointers, finds and removes them by address rather than by
 * content, and creates the command history that lives as long as the collection.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxLayerCollection.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"

#include <algorithm>

HxLayerCollection::HxLayerCollection()
    : m_CommandHistory(std::make_unique<LandweaveMFCUISDK::LayerViewer::HxCommandHistory>())
{
}

HxLayerCollection::~HxLayerCollection() = default;

bool HxLayerCollection::Contains(const HxLayer* layer) const
{
    return std::find(m_Layers.begin(), m_Layers.end(), layer) != m_Layers.end();
}

bool HxLayerCollection::Remove(const HxLayer* layer)
{
    const auto found = std::find(m_Layers.begin(), m_Layers.end(), layer);
    if (found == m_Layers.end())
        return false;
    m_Layers.erase(found);
    return true;
}
