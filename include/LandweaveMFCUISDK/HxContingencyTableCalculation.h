#pragma once

#include "LandweaveMFCUISDK/HxContingencyTableCounter.h"

#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapType.h"
#include "LandweaveSDK/HxMapElement.h"

#include <memory>
#include <string>

class HxMap;
class HxMapLegend;
class HxModelController;
class HxRasterMapElement;

/// The count matrix of two categorical maps and an optional modelling area (a mask: a cell is
/// inside where the mask is above 0): one row per class of `legend1`, one count per class of
/// `legend2`. Map 1 and map 2 are raster maps of any of the seven cell types and any storage kind;
/// cell types and storage kinds are settled once per table. A map of none of the seven types gives
/// the empty matrix (no rows) without an error. Throws `std::runtime_error` "Mismatch in number of
/// rows and columns between maps." when the maps' grids differ, and an `HxIncompatibleMaskError`
/// (a `std::runtime_error`) "Mismatch in number of rows and columns of modelling area." when the
/// mask's grid differs from them; only rows and columns are compared. Whatever the counting throws
/// passes unchanged. Only reads its inputs; they must not change during the call.
HxContingencyCountMatrix CalculateContingencyTable(const HxMap& map1, const HxMapLegend& legend1,
                                                   const HxMap& map2, const HxMapLegend& legend2,
                                                   const LandweaveLib::MapData::HxRasterMap<short>* mask);

/// How a table's three inputs are counted, by their storage kinds (map 1, map 2, mask): one of the
/// twelve combinations with a counting instance of their own, or the instance over whole maps,
/// which also takes a kind outside the three.
enum class HxCountingInstance
{
    EWholeMaps,
    EMemoryMemoryMemory,
    EMemoryCallbackMemory,
    ECallbackMemoryMemory,
    ECallbackCallbackMemory,
    ETiledTiledTiled,
    ETiledCallbackTiled,
    ECallbackTiledTiled,
    ECallbackCallbackTiled,
    ETiledTiledCallback,
    ETiledCallbackCallback,
    ECallbackTiledCallback,
    ECallbackCallbackCallback
};

HxCountingInstance ChooseCountingInstance(LandweaveLib::MapData::HxRasterMapType map1,
                                          LandweaveLib::MapData::HxRasterMapType map2,
                                          LandweaveLib::MapData::HxRasterMapType mask);

/// How the map of a table's axis is held.
enum EMapAccess
{
    /// The model's own map of a calculated element, borrowed.
    EModelMap = 0,
    /// A private read-only copy read from the map's file, owned by the slot.
    EOwnCopy = 1,
    /// No usable map.
    ENoMap = 2
};

/// The map of one axis of a table. `map` is null under `ENoMap`, the slot's own copy under
/// `EOwnCopy` and a borrowed model map under `EModelMap`; `GetMapForElement` keeps the three
/// together. Destroying the slot destroys its copy.
struct HxContingencyMapSlot
{
    const HxMap* map = nullptr;
    EMapAccess access = ENoMap;
    std::unique_ptr<HxMap> copy;
};

/// The first map element of the block `blockXmlId` (searched in the whole block tree) whose id
/// equals `id`; null when there is no such block or element.
const HxMapElement* FindMapElement(const HxModelController& controller, const std::string& blockXmlId,
                                   const HxMapElement::MapID& id);

/// Puts the map of `element` into `slot` and answers the slot's new state. A calculated map is the
/// model's own, borrowed and not read. Any other map is read from its file into a private
/// read-only copy of its own cell type and storage kind; a copy of the same file name is kept and
/// not read again. A map without a file or of none of the seven cell types gives `ENoMap`. A file
/// that cannot be loaded (a map with callback storage neither) throws `std::runtime_error`
/// "Cannot read map file '<display name>'." with the slot empty under `ENoMap`. A copy the slot
/// held is destroyed whenever it is replaced or dropped.
EMapAccess GetMapForElement(HxContingencyMapSlot& slot, const HxRasterMapElement& element);

/// When the element's map is an `HxRasterMap<T>`, reads its private copy into the slot, which holds
/// no map, and answers true; false without doing anything otherwise. Throws as `GetMapForElement`
/// when the file cannot be loaded, leaving the slot empty.
template <class T> bool ReadMapCopy(HxContingencyMapSlot& slot, const HxRasterMapElement& element);
