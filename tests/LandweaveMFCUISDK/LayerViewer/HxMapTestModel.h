#pragma once
// A small model whose blocks publish raster maps of every origin, for the dialogs that pick and
// follow model maps: a group "land_use group" holding block "land_use" and a top-level block
// "region".

#include "../HxRasterTestMaps.h"

#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveSDK/HxCompositeModelBlock.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include <memory>
#include <string>
#include <vector>

namespace MapTest
{
using LandweaveLib::MapData::HxRasterMap;

/// A block that publishes the maps it is given.
class MapsBlock : public HxElementaryModelBlock
{
public:
    explicit MapsBlock(const std::string& xmlId) : HxElementaryModelBlock(xmlId, Yearly) {}
    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "MapTestBlock"; }
    const char* GetLibraryName() const override { return "MapTest.so"; }

    /// Publishes `map` under `name` (list index `index`) as `display`.
    HxRasterMapElement* Element(const HxMap& map, const std::string& name, int index,
                                const std::string& display, bool calculated, bool editable)
    {
        return new HxRasterMapElement(map, HxMapElement::MapID(name, index), display, name + ".txt",
                                      calculated, editable, "");
    }
    void Publish(const std::vector<HxMapElement*>& maps) { SetMaps(maps); }
};

/// The model: "land_use" publishes the calculated "Land use" (float, 2 × 3 cells 1..6, cell 1, 1 no
/// data), two calculated maps "Suitability" (Suit 0 and Suit 1), the editable input "Zones" and the
/// fixed input "Elevation"; "region" publishes the calculated "Regions" (int).
struct Model
{
    Model()
    {
        landUseMap = RasterTest::MakeMap<float>(RasterTest::EInMemory, 2, 3, {1, 2, 3, 4, -9999, 6}, 10.0);
        landUseMap->SetNoDataValue(true, -9999.0f);
        suitability0 = RasterTest::MakeMap<float>(RasterTest::EInMemory, 2, 3, {0.5, 0.25, 0, 0, 0, 0}, 10.0);
        suitability1 = RasterTest::MakeMap<double>(RasterTest::EInMemory, 2, 3, {7, 8, 9, 10, 11, 12}, 10.0);
        zones = RasterTest::MakeMap<unsigned char>(RasterTest::EInMemory, 2, 3, {1, 1, 2, 2, 3, 3}, 10.0);
        regions = RasterTest::MakeMap<int>(RasterTest::EInMemory, 2, 3, {-1, 2, 3, 4, 5, 6}, 10.0);
        group = new HxCompositeModelBlock("land_use group");
        landUse = new MapsBlock("land_use");
        group->AddModelBlock(*landUse);
        region = new MapsBlock("region");
        controller.AddModelBlock(*group);
        controller.AddModelBlock(*region);
        landUse->Publish({landUse->Element(*landUseMap, "LandUse", -1, "Land use", true, false),
                          landUse->Element(*suitability0, "Suit", 0, "Suitability", true, false),
                          landUse->Element(*suitability1, "Suit", 1, "Suitability", true, false),
                          landUse->Element(*zones, "Zones", -1, "Zones", false, true),
                          landUse->Element(*zones, "Elevation", -1, "Elevation", false, false)});
        region->Publish({region->Element(*regions, "Regions", -1, "Regions", true, false)});
    }

    std::unique_ptr<HxRasterMap<float>> landUseMap;
    std::unique_ptr<HxRasterMap<float>> suitability0;
    std::unique_ptr<HxRasterMap<double>> suitability1;
    std::unique_ptr<HxRasterMap<unsigned char>> zones;
    std::unique_ptr<HxRasterMap<int>> regions;
    HxModelController controller;
    HxCompositeModelBlock* group;
    MapsBlock* landUse;
    MapsBlock* region;
};
} // namespace MapTest
