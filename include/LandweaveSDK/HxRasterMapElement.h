#pragma once

#include "LandweaveLib/HxMap.h"
#include "LandweaveSDK/HxMapElement.h"

#include <string>

/// A raster map published by a block, with the file name of its legend. The map is not owned and
/// must outlive the element; copies refer to the same map and block.
class HxRasterMapElement : public HxMapElement
{
public:
    HxRasterMapElement(const HxMap& map, const MapID& id, const std::string& displayName,
                       const std::string& legendFile, bool calculated, bool editable,
                       const std::string& standardLayersGroup);
    HxRasterMapElement(const HxRasterMapElement& other);
    HxRasterMapElement& operator=(const HxRasterMapElement& other);
    ~HxRasterMapElement() override;

    /// Calls the visitor's raster `Visit`.
    void Accept(HxMapVisitor& visitor) override;
    const HxMap& GetMap() const override { return *m_Map; }
    const std::string& GetLegendFile() const { return m_LegendFile; }

private:
    const HxMap* m_Map;
    std::string m_LegendFile;
};
