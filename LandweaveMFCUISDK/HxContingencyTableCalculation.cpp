/*
 * Counts two raster maps against each other into a contingency matrix, and obtains the maps for
 * such a count. CalculateContingencyTable finds the cell type of map 1, then of map 2, by trying
 * casts; the sizes are checked next, and the storage kinds of both maps and the mask then select
 * the CountCells call. Separately, GetMapForElement fills a slot with either the model's own map
 * or a copy loaded from file, and the slot's access value records which of the two it holds.
 */
#include "LandweaveMFCUISDK/HxContingencyTableCalculation.h"
#include "LandweaveLib/HxControlCharacters.h"

#include "HxIncompatibleMaskError.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include <stdexcept>

using namespace LandweaveLib::MapData;

// Looks for an exact match of all three storage kinds. Combinations not listed, such as an
// in-memory map with a tiled one, or two in-memory maps with a callback mask, give EWholeMaps.
HxCountingInstance ChooseCountingInstance(HxRasterMapType map1, HxRasterMapType map2, HxRasterMapType mask)
{
    struct Combination
    {
        HxRasterMapType map1, map2, mask;
        HxCountingInstance instance;
    };
    using I = HxCountingInstance;
    // Each row must agree with the case of the same name in DispatchOnStorageKinds, whose casts
    // rely on it without a check of their own.
    static constexpr Combination combinations[] = {
        {EInMemory, EInMemory, EInMemory, I::EMemoryMemoryMemory},
        {EInMemory, ECallback, EInMemory, I::EMemoryCallbackMemory},
        {ECallback, EInMemory, EInMemory, I::ECallbackMemoryMemory},
        {ECallback, ECallback, EInMemory, I::ECallbackCallbackMemory},
        {ETiled, ETiled, ETiled, I::ETiledTiledTiled},
        {ETiled, ECallback, ETiled, I::ETiledCallbackTiled},
        {ECallback, ETiled, ETiled, I::ECallbackTiledTiled},
        {ECallback, ECallback, ETiled, I::ECallbackCallbackTiled},
        {ETiled, ETiled, ECallback, I::ETiledTiledCallback},
        {ETiled, ECallback, ECallback, I::ETiledCallbackCallback},
        {ECallback, ETiled, ECallback, I::ECallbackTiledCallback},
        {ECallback, ECallback, ECallback, I::ECallbackCallbackCallback},
    };
    for (const Combination& c : combinations)
        if (c.map1 == map1 && c.map2 == map2 && c.mask == mask)
            return c.instance;
    return I::EWholeMaps;
}

namespace
{
// The cast is unchecked and the data pointer is dereferenced, so call this only for a map that has
// data and whose GetType is EInMemory. Tiled and Callback have the same condition for their kinds.
template <class T> const HxInMemoryRasterMapData<T>& InMemory(const HxRasterMap<T>& map)
{
    return static_cast<const HxInMemoryRasterMapData<T>&>(*map.GetData());
}
template <class T> const HxTiledRasterMapData<T>& Tiled(const HxRasterMap<T>& map)
{
    return static_cast<const HxTiledRasterMapData<T>&>(*map.GetData());
}
template <class T> const HxCallbackRasterMapData<T>& Callback(const HxRasterMap<T>& map)
{
    return static_cast<const HxCallbackRasterMapData<T>&>(*map.GetData());
}

// The maps have equal rows and columns and the mask is present. A map without cells (one that was
// never loaded) has none, so all three have none and the table is counted over an empty grid.
template <class T1, class T2>
HxContingencyCountMatrix DispatchOnStorageKinds(HxContingencyTableCounter counter,
                                                const HxRasterMap<T1>& map1, const HxRasterMap<T2>& map2,
                                                const HxRasterMap<short>& mask)
{
    // This test has to come before the switch, because the cast helpers dereference the data of
    // all three maps.
    if (!map1.GetData() || !map2.GetData() || !mask.GetData())
    {
        const HxRasterMap<T1> empty1(0, 0, HxExtentInfo(), T1(), EInMemory);
        const HxRasterMap<T2> empty2(0, 0, HxExtentInfo(), T2(), EInMemory);
        const HxRasterMap<short> emptyMask(0, 0, HxExtentInfo(), short(), EInMemory);
        return counter.CountCells(InMemory(empty1), InMemory(empty2), InMemory(emptyMask));
    }
    using I = HxCountingInstance;
    switch (ChooseCountingInstance(map1.GetType(), map2.GetType(), mask.GetType()))
    {
    case I::EMemoryMemoryMemory:
        return counter.CountCells(InMemory(map1), InMemory(map2), InMemory(mask));
    case I::EMemoryCallbackMemory:
        return counter.CountCells(InMemory(map1), Callback(map2), InMemory(mask));
    case I::ECallbackMemoryMemory:
        return counter.CountCells(Callback(map1), InMemory(map2), InMemory(mask));
    case I::ECallbackCallbackMemory:
        return counter.CountCells(Callback(map1), Callback(map2), InMemory(mask));
    case I::ETiledTiledTiled:
        return counter.CountCells(Tiled(map1), Tiled(map2), Tiled(mask));
    case I::ETiledCallbackTiled:
        return counter.CountCells(Tiled(map1), Callback(map2), Tiled(mask));
    case I::ECallbackTiledTiled:
        return counter.CountCells(Callback(map1), Tiled(map2), Tiled(mask));
    case I::ECallbackCallbackTiled:
        return counter.CountCells(Callback(map1), Callback(map2), Tiled(mask));
    case I::ETiledTiledCallback:
        return counter.CountCells(Tiled(map1), Tiled(map2), Callback(mask));
    case I::ETiledCallbackCallback:
        return counter.CountCells(Tiled(map1), Callback(map2), Callback(mask));
    case I::ECallbackTiledCallback:
        return counter.CountCells(Callback(map1), Tiled(map2), Callback(mask));
    case I::ECallbackCallbackCallback:
        return counter.CountCells(Callback(map1), Callback(map2), Callback(mask));
    case I::EWholeMaps:
        break;
    }
    // Reached for EWholeMaps only: the maps themselves are passed instead of their storage, so no
    // cast to a storage kind is needed.
    return counter.CountCells(map1, map2, mask);
}

// Compares rows and columns only, the maps before the mask; without a mask every cell is inside,
// through callback cells over `AcceptAllCells` and no grid-sized array.
template <class T1, class T2>
HxContingencyCountMatrix CheckExtentsAndCount(HxContingencyTableCounter counter, const HxRasterMap<T1>& map1,
                                              const HxRasterMap<T2>& map2, const HxRasterMap<short>* mask)
{
    if (map1.NRows() != map2.NRows() || map1.NCols() != map2.NCols())
        throw std::runtime_error("Mismatch in number of rows and columns between maps.");
    if (mask)
    {
        // A mask of the wrong size has its own exception type, so a caller can tell it from a
        // mismatch between the two maps.
        if (mask->NRows() != map1.NRows() || mask->NCols() != map1.NCols())
            throw HxIncompatibleMaskError("Mismatch in number of rows and columns of modelling area.");
        return DispatchOnStorageKinds<T1, T2>(counter, map1, map2, *mask);
    }
    HxRasterMap<short> acceptAll(g_RasterMapDefaultType);
    acceptAll.SetCallback(map1.NRows(), map1.NCols(), map1.GetExtentInfo(), &AcceptAllCells,
                          HxFunctionRasterMapCallback<short>::Setter());
    return DispatchOnStorageKinds<T1, T2>(counter, map1, map2, acceptAll);
}

// False, with the result untouched, when map 2 is no raster map of T2; an error leaves it untouched
// too.
template <class T1, class T2>
bool CountForMapTypes(HxContingencyCountMatrix& result, HxContingencyTableCounter counter,
                      const HxRasterMap<T1>& map1, const HxMap& map2, const HxRasterMap<short>* mask)
{
    // The cast succeeds only for a raster map with exactly this cell type; values are not
    // converted between types.
    const auto* raster2 = dynamic_cast<const HxRasterMap<T2>*>(&map2);
    if (!raster2)
        return false;
    result = CheckExtentsAndCount<T1, T2>(counter, map1, *raster2, mask);
    return true;
}

template <class T1>
bool CountForFirstMapType(HxContingencyCountMatrix& result, HxContingencyTableCounter counter,
                          const HxRasterMap<T1>& map1, const HxMap& map2, const HxRasterMap<short>* mask)
{
    // The chain stops at the first type that fits. False means that map 2 has none of these seven
    // cell types, and the result is then unchanged.
    return CountForMapTypes<T1, unsigned char>(result, counter, map1, map2, mask) ||
           CountForMapTypes<T1, unsigned short>(result, counter, map1, map2, mask) ||
           CountForMapTypes<T1, short>(result, counter, map1, map2, mask) ||
           CountForMapTypes<T1, unsigned int>(result, counter, map1, map2, mask) ||
           CountForMapTypes<T1, int>(result, counter, map1, map2, mask) ||
           CountForMapTypes<T1, float>(result, counter, map1, map2, mask) ||
           CountForMapTypes<T1, double>(result, counter, map1, map2, mask);
}

// True says that map 1 has cell type T1, not that a count was made: if map 2 fits none of the
// types, the result keeps its earlier value. Returning true all the same ends the search in
// CalculateContingencyTable, as map 1 cannot match another type.
template <class T1>
bool CountIfFirstMapIs(HxContingencyCountMatrix& result, const HxContingencyTableCounter& counter,
                       const HxMap& map1, const HxMap& map2, const HxRasterMap<short>* mask)
{
    const auto* raster1 = dynamic_cast<const HxRasterMap<T1>*>(&map1);
    if (!raster1)
        return false;
    CountForFirstMapType<T1>(result, counter, *raster1, map2, mask);
    return true;
}
} // namespace

HxContingencyCountMatrix CalculateContingencyTable(const HxMap& map1, const HxMapLegend& legend1,
                                                   const HxMap& map2, const HxMapLegend& legend2,
                                                   const HxRasterMap<short>* mask)
{
    // Stays a default-constructed matrix when either map has none of the seven cell types; no
    // exception tells the caller so. Size mismatches do throw.
    HxContingencyCountMatrix result;
    const HxContingencyTableCounter counter(&legend1, &legend2);
    CountIfFirstMapIs<unsigned char>(result, counter, map1, map2, mask) ||
        CountIfFirstMapIs<unsigned short>(result, counter, map1, map2, mask) ||
        CountIfFirstMapIs<short>(result, counter, map1, map2, mask) ||
        CountIfFirstMapIs<unsigned int>(result, counter, map1, map2, mask) ||
        CountIfFirstMapIs<int>(result, counter, map1, map2, mask) ||
        CountIfFirstMapIs<float>(result, counter, map1, map2, mask) ||
        CountIfFirstMapIs<double>(result, counter, map1, map2, mask);
    return result;
}

// Returns the first element of the block with this id, as a pointer to the block's own element and
// not a copy, or null when nothing matches.
const HxMapElement* FindMapElement(const HxModelController& controller, const std::string& blockXmlId,
                                   const HxMapElement::MapID& id)
{
    // A cast of null gives null, so an unknown block and a block of another class both end in the
    // same return.
    const auto* block = dynamic_cast<const HxElementaryModelBlock*>(controller.FindModelBlock(blockXmlId));
    if (!block)
        return nullptr;
    for (const HxMapElement* element : block->GetMaps())
        if (element && element->GetID() == id)
            return element;
    return nullptr;
}

namespace
{
// Brings the slot to its empty state. The plain pointer is cleared before the copy is destroyed,
// since for EOwnCopy it points at that copy.
void ReleaseMap(HxContingencyMapSlot& slot)
{
    slot.map = nullptr;
    slot.access = ENoMap;
    slot.copy.reset();
}
} // namespace

// Returns false and leaves the slot alone when the element's map does not have cell type T. A
// failed load throws before the slot is touched, so the slot changes only once a complete copy
// exists.
template <class T> bool ReadMapCopy(HxContingencyMapSlot& slot, const HxRasterMapElement& element)
{
    const auto* source = dynamic_cast<const HxRasterMap<T>*>(&element.GetMap());
    if (!source)
        return false;
    // An empty map of the same kind and file, loaded: the element's cells are not copied first.
    auto copy = std::make_unique<HxRasterMap<T>>(source->GetType());
    // The name must be set before Load, which reads the file it names.
    copy->SetFileName(source->GetFileName());
    if (!copy->Load(true))
        throw std::runtime_error(
            "Cannot read map file '" +
            LandweaveLib::EscapeControlCharacters(source->GetFileName().GetDisplayName()) + "'.");
    ReleaseMap(slot);
    // The address is taken before the move empties the local pointer; the map object itself stays
    // where it is, so the address remains right.
    slot.map = copy.get();
    slot.copy = std::move(copy);
    slot.access = EOwnCopy;
    return true;
}

// The template's body is in this source file, so other files can link only to the instances listed
// here. A new cell type needs a line here and an entry in GetMapForElement, CountForFirstMapType
// and CalculateContingencyTable.
template bool ReadMapCopy<unsigned char>(HxContingencyMapSlot&, const HxRasterMapElement&);
template bool ReadMapCopy<unsigned short>(HxContingencyMapSlot&, const HxRasterMapElement&);
template bool ReadMapCopy<short>(HxContingencyMapSlot&, const HxRasterMapElement&);
template bool ReadMapCopy<unsigned int>(HxContingencyMapSlot&, const HxRasterMapElement&);
template bool ReadMapCopy<int>(HxContingencyMapSlot&, const HxRasterMapElement&);
template bool ReadMapCopy<float>(HxContingencyMapSlot&, const HxRasterMapElement&);
template bool ReadMapCopy<double>(HxContingencyMapSlot&, const HxRasterMapElement&);

// Returns the access value it leaves in the slot: EModelMap for a calculated element, ENoMap when
// there is no file or no fitting cell type, and EOwnCopy for a map read from file.
EMapAccess GetMapForElement(HxContingencyMapSlot& slot, const HxRasterMapElement& element)
{
    if (element.IsCalculated())
    {
        ReleaseMap(slot);
        // The slot only borrows the model's map here, so it must not be used after the element is
        // gone.
        slot.map = &element.GetMap();
        slot.access = EModelMap;
        return slot.access;
    }
    const auto& fileName = element.GetMap().GetFileName();
    if (fileName.IsNoFile())
    {
        ReleaseMap(slot);
        return slot.access;
    }
    // A copy is reused as long as the file name is equal; contents changed under the same name are
    // not read again. A slot holding a model map fails the first test and goes on to load.
    if (slot.access == EOwnCopy && slot.map && !(slot.map->GetFileName() != fileName))
        return slot.access;
    // The old map is dropped before loading, so if Load throws, the slot is left empty and not
    // with the map of another file.
    ReleaseMap(slot);
    // At most one type fits, and the chain stops there. If none does, the slot stays as ReleaseMap
    // left it.
    ReadMapCopy<unsigned char>(slot, element) || ReadMapCopy<unsigned short>(slot, element) ||
        ReadMapCopy<short>(slot, element) || ReadMapCopy<unsigned int>(slot, element) ||
        ReadMapCopy<int>(slot, element) || ReadMapCopy<float>(slot, element) ||
        ReadMapCopy<double>(slot, element);
    return slot.access;
}
