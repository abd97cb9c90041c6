#pragma once

#include "LandweaveMFCUISDK/HxContingencyTableCounter.h"

#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapType.h"

class HxMap;
class HxMapLegend;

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
