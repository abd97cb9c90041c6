#pragma once

#include "LandweaveLib/HxRasterMap.h"

#include <cstdint>
#include <vector>

class HxMapLegend;

/// A contingency table: one row per class of the first map's legend, one count per class of the
/// second map's legend in every row. Counts are 64-bit: one class pair of a grid of more than
/// 46340 × 46340 cells overflows a 32-bit count.
using HxContingencyCountMatrix = std::vector<std::vector<int64_t>>;

/// The getter of the callback mask that stands in for a missing modelling area: every cell is
/// inside. A count recognises a mask over this getter and reads it as 1 without calling it.
short AcceptAllCells(uint32_t row, uint32_t col);

/// Counts the cells of two categorical maps by pairs of legend classes. It holds the two legends
/// for one count and owns neither.
///
/// A cell counts when the mask value is above 0, the map-1 value is not map 1's no-data value and
/// falls into a class of legend 1, and the map-2 value is not map 2's no-data value and falls into
/// a class of legend 2; the tests are made in this order and map 2 is read only for a cell that
/// passed map 1's. Values reach a legend as doubles that hold them exactly. An index outside
/// 0..n − 1 leaves the cell uncounted.
///
/// `CountCells` exists for the seven cell types of each map with a `short` mask, taking either the
/// three whole maps (any storage kinds) or the cell data of a storage combination with a kernel of
/// its own: in memory / in memory / in memory, in memory / callback / in memory, and every
/// combination of the maps in callback storage with a mask in memory, and of tiled and callback
/// storage only. The three inputs have map 1's numbers of rows and columns; that is the caller's
/// duty. Iterators are made for map 1, map 2 and the mask in this order, each once per count, and
/// destroyed in the reverse order, also when an exception passes: a callback input acquires one
/// handle at (0, 0) and releases it once, a tiled input fetches each of its tiles once and holds none
/// afterwards. Nothing is caught; no partial matrix reaches the caller.
class HxContingencyTableCounter
{
public:
    HxContingencyTableCounter(const HxMapLegend* legend1, const HxMapLegend* legend2)
        : m_Legend1(legend1), m_Legend2(legend2)
    {
    }

    template <class Map1, class Map2, class Mask>
    HxContingencyCountMatrix CountCells(const Map1& map1, const Map2& map2, const Mask& mask) const;

    /// The class of the cell under `it` in `legend`: −1 when the value is the map's no-data value
    /// (the legend is not asked then), else the legend's index of the value widened exactly.
    static int GetClassIndex(const HxMapLegend& legend, const LandweaveLib::MapData::HxRasterMap<float>& map,
                             const LandweaveLib::MapData::HxRasterMap<float>::ConstCellIterator& it);
    static int GetClassIndex(const HxMapLegend& legend, const LandweaveLib::MapData::HxRasterMap<double>& map,
                             const LandweaveLib::MapData::HxRasterMap<double>::ConstCellIterator& it);

private:
    const HxMapLegend* m_Legend1;
    const HxMapLegend* m_Legend2;
};
