#pragma once

// The counting walk behind every form of `HxContingencyTableCounter::CountCells`. Included only by
// the files that instantiate it, one per cell type of map 1, so that the build stays parallel.

#include "LandweaveMFCUISDK/HxContingencyTableCounter.h"

#include "LandweaveLib/HxMapLegend.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>

namespace HxContingency
{
using namespace LandweaveLib::MapData;

/// The class of a cell value, with the map's no-data test first: −1 for no-data, for a value in no
/// class and for an index the legend answers outside its classes. 8- and 16-bit types ask the legend
/// once per value for a table when the map has at least as many cells as the type has values; every
/// other case keeps the last value and its class, compared bit for bit (so -0.0 and 0.0 are asked
/// apart, and a NaN is asked again each time).
template <class T> class HxCellClassifier
{
public:
    static constexpr bool Tabled = std::is_integral_v<T> && sizeof(T) <= 2;
    static constexpr std::size_t TableSize = std::size_t(1) << (8 * sizeof(T));

    HxCellClassifier(const HxMapLegend& legend, bool hasNoData, T noData, uint64_t cells)
        : m_Legend(legend), m_NClasses(legend.GetNClasses()), m_HasNoData(hasNoData), m_NoData(noData)
    {
        if constexpr (Tabled)
        {
            if (cells >= TableSize)
            {
                using U = std::make_unsigned_t<T>;
                m_Table.reset(new int32_t[TableSize]);
                for (std::size_t u = 0; u < TableSize; ++u)
                {
                    const T value = static_cast<T>(static_cast<U>(u));
                    m_Table[u] = m_HasNoData && value == m_NoData ? -1 : Lookup(value);
                }
            }
        }
    }

    int32_t operator()(T value)
    {
        if constexpr (Tabled)
            if (m_Table)
                return m_Table[static_cast<std::make_unsigned_t<T>>(value)];
        if (m_HasNoData && value == m_NoData)
            return -1;
        if (!m_Cached || std::memcmp(&value, &m_Last, sizeof(T)) != 0)
        {
            m_LastClass = Lookup(value);
            m_Last = value;
            m_Cached = true;
        }
        return m_LastClass;
    }

private:
    int32_t Lookup(T value) const
    {
        const int index = m_Legend.GetLegendIndex(static_cast<double>(value));
        return index >= 0 && index < m_NClasses ? index : -1;
    }

    const HxMapLegend& m_Legend;
    const int m_NClasses;
    const bool m_HasNoData;
    const T m_NoData;
    std::unique_ptr<int32_t[]> m_Table;
    bool m_Cached = false;
    T m_Last{};
    int32_t m_LastClass = -1;
};

/// Walks rows × cols cells in row-major order and counts into `counts` (nClasses2 per row).
/// The iterators stand at the first cell; they are stepped for every cell and take their row step
/// after every row, also a row of no columns.
template <class T1, class T2, class It1, class It2, class ItM>
void Walk(int64_t* counts, std::size_t nClasses2, uint32_t rows, uint32_t cols, It1& it1, It2& it2, ItM& itm,
          HxCellClassifier<T1>& classify1, HxCellClassifier<T2>& classify2)
{
    for (uint32_t r = 0; r < rows; ++r)
    {
        for (uint32_t c = 0; c < cols; ++c)
        {
            const short inside = *itm;
            if (inside > 0)
            {
                const int32_t i = classify1(*it1);
                if (i >= 0)
                {
                    const int32_t j = classify2(*it2);
                    if (j >= 0)
                        ++counts[static_cast<std::size_t>(i) * nClasses2 + static_cast<std::size_t>(j)];
                }
            }
            ++it1;
            ++it2;
            ++itm;
        }
        it1.NextRow();
        it2.NextRow();
        itm.NextRow();
    }
}

template <class Data> using CellType = std::decay_t<decltype(*std::declval<const Data&>().begin())>;

/// One count over cell data of fixed storage classes.
template <class Data1, class Data2, class MaskData>
HxContingencyCountMatrix CountData(const HxMapLegend& legend1, const HxMapLegend& legend2, const Data1& map1,
                                   const Data2& map2, const MaskData& mask)
{
    using T1 = CellType<Data1>;
    using T2 = CellType<Data2>;
    const int n2 = legend2.GetNClasses();
    const int n1 = legend1.GetNClasses();
    HxContingencyCountMatrix result(static_cast<std::size_t>(std::max(n1, 0)),
                                    std::vector<int64_t>(static_cast<std::size_t>(std::max(n2, 0))));
    const std::size_t nClasses2 = static_cast<std::size_t>(std::max(n2, 0));
    std::vector<int64_t> counts(result.size() * nClasses2);

    auto it1 = map1.begin();
    auto it2 = map2.begin();
    const uint32_t rows = map1.NRows();
    const uint32_t cols = map1.NCols();
    const uint64_t cells = uint64_t(rows) * cols;
    HxCellClassifier<T1> classify1(legend1, map1.HasNoDataValue(), map1.GetNoDataValue(), cells);
    HxCellClassifier<T2> classify2(legend2, map2.HasNoDataValue(), map2.GetNoDataValue(), cells);
    {
        auto itm = mask.begin();
        Walk(counts.data(), nClasses2, rows, cols, it1, it2, itm, classify1, classify2);
    }
    for (std::size_t i = 0; i < result.size(); ++i)
        std::copy_n(counts.begin() + i * nClasses2, nClasses2, result[i].begin());
    return result;
}

/// Calls `f` with the map's cell data as the class of its storage kind. The map holds cells.
template <class T, class F> decltype(auto) WithStorage(const HxRasterMap<T>& map, F&& f)
{
    const HxRasterMapData<T>& data = *map.GetData();
    switch (map.GetType())
    {
    case ETiled:
        return f(static_cast<const HxTiledRasterMapData<T>&>(data));
    case ECallback:
        return f(static_cast<const HxCallbackRasterMapData<T>&>(data));
    default:
        return f(static_cast<const HxInMemoryRasterMapData<T>&>(data));
    }
}

template <class T> struct IsRasterMap : std::false_type
{
};
template <class T> struct IsRasterMap<HxRasterMap<T>> : std::true_type
{
};
} // namespace HxContingency

template <class Map1, class Map2, class Mask>
HxContingencyCountMatrix HxContingencyTableCounter::CountCells(const Map1& map1, const Map2& map2,
                                                               const Mask& mask) const
{
    using namespace HxContingency;
    if constexpr (IsRasterMap<Map1>::value)
    {
        // The storage kind of each map is chosen once here, not at every cell.
        return WithStorage(map1,
                           [&](const auto& data1)
                           {
                               return WithStorage(map2,
                                                  [&](const auto& data2)
                                                  {
                                                      return WithStorage(mask,
                                                                         [&](const auto& maskData) {
                                                                             return CountData(
                                                                                 *m_Legend1, *m_Legend2,
                                                                                 data1, data2, maskData);
                                                                         });
                                                  });
                           });
    }
    else
    {
        return CountData(*m_Legend1, *m_Legend2, map1, map2, mask);
    }
}

/// The explicit instances of one cell type of map 1 over every cell type of map 2: the whole maps and
/// the twelve storage combinations with kernels of their own.
#define HX_CONTINGENCY_INSTANCES_PAIR(T1, T2)                                                                \
    template HxContingencyCountMatrix HxContingencyTableCounter::CountCells(                                 \
        const HxRasterMap<T1>&, const HxRasterMap<T2>&, const HxRasterMap<short>&) const;                    \
    HX_CONTINGENCY_DATA(T1, T2, HxInMemoryRasterMapData, HxInMemoryRasterMapData, HxInMemoryRasterMapData)   \
    HX_CONTINGENCY_DATA(T1, T2, HxInMemoryRasterMapData, HxCallbackRasterMapData, HxInMemoryRasterMapData)   \
    HX_CONTINGENCY_DATA(T1, T2, HxCallbackRasterMapData, HxInMemoryRasterMapData, HxInMemoryRasterMapData)   \
    HX_CONTINGENCY_DATA(T1, T2, HxCallbackRasterMapData, HxCallbackRasterMapData, HxInMemoryRasterMapData)   \
    HX_CONTINGENCY_DATA(T1, T2, HxTiledRasterMapData, HxTiledRasterMapData, HxTiledRasterMapData)            \
    HX_CONTINGENCY_DATA(T1, T2, HxTiledRasterMapData, HxCallbackRasterMapData, HxTiledRasterMapData)         \
    HX_CONTINGENCY_DATA(T1, T2, HxCallbackRasterMapData, HxTiledRasterMapData, HxTiledRasterMapData)         \
    HX_CONTINGENCY_DATA(T1, T2, HxCallbackRasterMapData, HxCallbackRasterMapData, HxTiledRasterMapData)      \
    HX_CONTINGENCY_DATA(T1, T2, HxTiledRasterMapData, HxTiledRasterMapData, HxCallbackRasterMapData)         \
    HX_CONTINGENCY_DATA(T1, T2, HxTiledRasterMapData, HxCallbackRasterMapData, HxCallbackRasterMapData)      \
    HX_CONTINGENCY_DATA(T1, T2, HxCallbackRasterMapData, HxTiledRasterMapData, HxCallbackRasterMapData)      \
    HX_CONTINGENCY_DATA(T1, T2, HxCallbackRasterMapData, HxCallbackRasterMapData, HxCallbackRasterMapData)

#define HX_CONTINGENCY_DATA(T1, T2, D1, D2, DM)                                                              \
    template HxContingencyCountMatrix HxContingencyTableCounter::CountCells(const D1<T1>&, const D2<T2>&,    \
                                                                            const DM<short>&) const;

#define HX_CONTINGENCY_INSTANCES(T1)                                                                         \
    HX_CONTINGENCY_INSTANCES_PAIR(T1, unsigned char)                                                         \
    HX_CONTINGENCY_INSTANCES_PAIR(T1, short)                                                                 \
    HX_CONTINGENCY_INSTANCES_PAIR(T1, unsigned short)                                                        \
    HX_CONTINGENCY_INSTANCES_PAIR(T1, int)                                                                   \
    HX_CONTINGENCY_INSTANCES_PAIR(T1, unsigned int)                                                          \
    HX_CONTINGENCY_INSTANCES_PAIR(T1, float)                                                                 \
    HX_CONTINGENCY_INSTANCES_PAIR(T1, double)
