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
#include <vector>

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

    /// The class of every value by its bit pattern as an unsigned number; null without a table.
    const int32_t* Table() const
    {
        if constexpr (Tabled)
            return m_Table.get();
        else
            return nullptr;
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

/// Whether the mask is the calculation's all-accepting one: callback cells whose getter is
/// `AcceptAllCells`. Such a mask is read as 1 at every cell without calling the getter.
bool AcceptsEveryCell(const HxCallbackRasterMapData<short>& mask);

/// Moves an iterator along its row by `n` cells.
template <class It> void Skip(It& it, uint32_t n)
{
    constexpr uint32_t step = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
    for (; n > step; n -= step)
        it += static_cast<int32_t>(step);
    it += static_cast<int32_t>(n);
}

/// Counts rows of 8- and 16-bit cells without a branch per cell. Each value's class becomes an
/// offset into a matrix with a spare row and a spare column that take every cell that does not
/// count; a cell outside the mask goes to the spare corner. Several partial matrices take turns
/// cell by cell, so that neighbouring cells of one class pair do not wait for each other's
/// increment.
template <class T1, class T2> class HxTabledRowCounter
{
public:
    /// Whether class tables of these sizes and a matrix of these classes fit the offsets.
    static bool Fits(std::size_t n1, std::size_t n2)
    {
        return (n1 + 1) * (n2 + 1) <= std::numeric_limits<uint32_t>::max();
    }

    HxTabledRowCounter(const int32_t* table1, const int32_t* table2, std::size_t n1, std::size_t n2)
        : m_N1(n1), m_N2(n2), m_Width(n2 + 1), m_Size((n1 + 1) * (n2 + 1)),
          m_Partials(m_Size <= kSmallMatrix ? kPartials : 1), m_Offsets1(TableSize<T1>()),
          m_Offsets2(TableSize<T2>()), m_Counts(m_Partials * m_Size)
    {
        for (std::size_t u = 0; u < m_Offsets1.size(); ++u)
            m_Offsets1[u] = static_cast<uint32_t>((table1[u] >= 0 ? std::size_t(table1[u]) : n1) * m_Width);
        for (std::size_t u = 0; u < m_Offsets2.size(); ++u)
            m_Offsets2[u] = static_cast<uint32_t>(table2[u] >= 0 ? std::size_t(table2[u]) : n2);
    }

    /// Counts `cols` cells; without a mask every cell is inside.
    void CountRow(const T1* a, const T2* b, const short* mask, uint32_t cols)
    {
        if (mask)
            Count<true>(a, b, mask, cols);
        else
            Count<false>(a, b, mask, cols);
    }

    /// Adds the counted cells into `counts`, n1 rows of n2.
    void AddTo(int64_t* counts) const
    {
        for (std::size_t p = 0; p < m_Partials; ++p)
            for (std::size_t i = 0; i < m_N1; ++i)
                for (std::size_t j = 0; j < m_N2; ++j)
                    counts[i * m_N2 + j] += static_cast<int64_t>(m_Counts[p * m_Size + i * m_Width + j]);
    }

private:
    static constexpr std::size_t kPartials = 4;
    static constexpr std::size_t kSmallMatrix = std::size_t(1) << 16;

    static constexpr uint32_t kBlock = 64;
    static constexpr std::size_t kPrefetchBytes = 2048;

    template <class T> static constexpr std::size_t TableSize() { return std::size_t(1) << (8 * sizeof(T)); }
    // A hint only: an address past the cells is never read.
    template <class T> static void Prefetch(const T* cells)
    {
        __builtin_prefetch(
            reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(cells) + kPrefetchBytes));
    }

    template <bool Masked> void Count(const T1* a, const T2* b, const short* mask, uint32_t cols)
    {
        using U1 = std::make_unsigned_t<T1>;
        using U2 = std::make_unsigned_t<T2>;
        const uint32_t* const o1 = m_Offsets1.data();
        const uint32_t* const o2 = m_Offsets2.data();
        const uint32_t spare = static_cast<uint32_t>(m_Size - 1);
        const auto index = [&](uint32_t c)
        {
            const uint32_t k = o1[static_cast<U1>(a[c])] + o2[static_cast<U2>(b[c])];
            if constexpr (Masked)
                return mask[c] > 0 ? k : spare;
            else
                return k;
        };
        uint64_t* const p0 = m_Counts.data();
        uint32_t c = 0;
        if (m_Partials == kPartials)
        {
            uint64_t* const p1 = p0 + m_Size;
            uint64_t* const p2 = p1 + m_Size;
            uint64_t* const p3 = p2 + m_Size;
            // The cells ahead are asked for in software as well: the hardware stops at the end of a
            // page, and tiled cells lie in pages of their own, not in the large pages of an array.
            for (; cols - c >= kBlock; c += kBlock)
            {
                Prefetch(a + c);
                Prefetch(b + c);
                if constexpr (Masked)
                {
                    Prefetch(mask + c);
                    Prefetch(mask + c + kBlock / 2);
                }
                for (uint32_t k = c; k < c + kBlock; k += 4)
                {
                    ++p0[index(k)];
                    ++p1[index(k + 1)];
                    ++p2[index(k + 2)];
                    ++p3[index(k + 3)];
                }
            }
            for (; cols - c >= 4; c += 4)
            {
                ++p0[index(c)];
                ++p1[index(c + 1)];
                ++p2[index(c + 2)];
                ++p3[index(c + 3)];
            }
        }
        for (; c < cols; ++c)
            ++p0[index(c)];
    }

    const std::size_t m_N1;
    const std::size_t m_N2;
    const std::size_t m_Width;
    const std::size_t m_Size;
    const std::size_t m_Partials;
    std::vector<uint32_t> m_Offsets1;
    std::vector<uint32_t> m_Offsets2;
    std::vector<uint64_t> m_Counts;
};

/// Counts one row through the classifiers, testing in the contract's order.
template <class T1, class T2>
void CountRowByCell(int64_t* counts, std::size_t nClasses2, const T1* a, const T2* b, const short* mask,
                    uint32_t cols, HxCellClassifier<T1>& classify1, HxCellClassifier<T2>& classify2)
{
    for (uint32_t c = 0; c < cols; ++c)
    {
        if (mask && mask[c] <= 0)
            continue;
        const int32_t i = classify1(a[c]);
        if (i < 0)
            continue;
        const int32_t j = classify2(b[c]);
        if (j >= 0)
            ++counts[static_cast<std::size_t>(i) * nClasses2 + static_cast<std::size_t>(j)];
    }
}

/// The cells of one input of a count, of any storage kind. Cells in memory and in tiles are read a
/// row at a time from the row's array of cells (the kind is asked once a row); callback cells are
/// read one at a time through one handle for the whole walk. The tiled iterator takes its row step
/// after every row, also a row of no columns, so tiles change exactly where a cell walk changes them.
/// One reader for every kind keeps the walks to one instance per pair of cell types: a walk that
/// reads callback cells spends its time in the callback, not in the test of the kind.
template <class T> class HxCells
{
public:
    HxCells(const HxRasterMapData<T>& data, HxRasterMapType kind)
        : m_Kind(kind == ETiled || kind == ECallback ? kind : EInMemory),
          m_Tiled(m_Kind == ETiled ? static_cast<const HxTiledRasterMapData<T>&>(data).begin()
                                   : typename HxTiledRasterMapData<T>::ConstCellIterator()),
          m_Callback(m_Kind == ECallback ? static_cast<const HxCallbackRasterMapData<T>&>(data).begin()
                                         : typename HxCallbackRasterMapData<T>::ConstCellIterator()),
          m_Row(m_Kind == ETiled      ? m_Tiled.GetCell()
                : m_Kind == ECallback ? nullptr
                                      : static_cast<const HxInMemoryRasterMapData<T>&>(data).begin().GetCell())
    {
    }
    HxCells(const HxCells&) = delete;
    HxCells& operator=(const HxCells&) = delete;

    /// Whether the cells come as rows of cells (in memory or in tiles).
    bool InRows() const { return m_Kind != ECallback; }
    /// The current row's cells; null for callback cells.
    const T* Row() const { return m_Row; }
    /// The cell at `col` of the current row; for callback cells the column the walk stands at.
    T At(uint32_t col) const { return m_Kind == ECallback ? *m_Callback : m_Row[col]; }
    /// One cell on in a walk cell by cell.
    void Step()
    {
        if (m_Kind == ECallback)
            ++m_Callback;
    }
    /// To the next row, from anywhere in the current one (a walk by rows) or from its end.
    void EndRow(uint32_t cols)
    {
        switch (m_Kind)
        {
        case ETiled:
            Skip(m_Tiled, cols);
            m_Tiled.NextRow();
            m_Row = m_Tiled.GetCell();
            break;
        case ECallback:
            m_Callback.NextRow();
            break;
        default:
            m_Row += cols;
        }
    }

private:
    const HxRasterMapType m_Kind;
    typename HxTiledRasterMapData<T>::ConstCellIterator m_Tiled;
    typename HxCallbackRasterMapData<T>::ConstCellIterator m_Callback;
    const T* m_Row;
};

/// Walks rows × cols cells in row-major order and counts into `counts` (nClasses2 per row).
/// Maps whose cells lie in memory or in tiles are counted a row at a time from the cells
/// themselves, with a mask of the same kinds or the all-accepting one; a callback input is read
/// cell by cell, each read only where the contract makes it.
template <class T1, class T2>
void Walk(int64_t* counts, std::size_t nClasses1, std::size_t nClasses2, uint32_t rows, uint32_t cols,
          HxCells<T1>& cells1, HxCells<T2>& cells2, HxCells<short>& cellsM, bool acceptAll,
          HxCellClassifier<T1>& classify1, HxCellClassifier<T2>& classify2)
{
    if (cells1.InRows() && cells2.InRows() && (cellsM.InRows() || acceptAll))
    {
        const auto walkRows = [&](auto&& countRow)
        {
            for (uint32_t r = 0; r < rows; ++r)
            {
                countRow(cells1.Row(), cells2.Row(), cellsM.Row());
                cells1.EndRow(cols);
                cells2.EndRow(cols);
                cellsM.EndRow(cols);
            }
        };
        if constexpr (HxCellClassifier<T1>::Tabled && HxCellClassifier<T2>::Tabled)
        {
            if (classify1.Table() && classify2.Table() && HxTabledRowCounter<T1, T2>::Fits(nClasses1, nClasses2))
            {
                HxTabledRowCounter<T1, T2> counter(classify1.Table(), classify2.Table(), nClasses1, nClasses2);
                walkRows([&](const T1* a, const T2* b, const short* mask) { counter.CountRow(a, b, mask, cols); });
                counter.AddTo(counts);
                return;
            }
        }
        walkRows([&](const T1* a, const T2* b, const short* mask)
                 { CountRowByCell(counts, nClasses2, a, b, mask, cols, classify1, classify2); });
        return;
    }
    for (uint32_t r = 0; r < rows; ++r)
    {
        for (uint32_t c = 0; c < cols; ++c)
        {
            const short inside = acceptAll ? short(1) : cellsM.At(c);
            if (inside > 0)
            {
                const int32_t i = classify1(cells1.At(c));
                if (i >= 0)
                {
                    const int32_t j = classify2(cells2.At(c));
                    if (j >= 0)
                        ++counts[static_cast<std::size_t>(i) * nClasses2 + static_cast<std::size_t>(j)];
                }
            }
            cells1.Step();
            cells2.Step();
            cellsM.Step();
        }
        cells1.EndRow(cols);
        cells2.EndRow(cols);
        cellsM.EndRow(cols);
    }
}

/// One count over the cell data of the two maps and the mask, of the storage kinds given. Readers
/// are made for map 1, map 2 and the mask in this order and destroyed in the reverse order.
template <class T1, class T2>
HxContingencyCountMatrix CountInputs(const HxMapLegend& legend1, const HxMapLegend& legend2,
                                    const HxRasterMapData<T1>& map1, HxRasterMapType kind1,
                                    const HxRasterMapData<T2>& map2, HxRasterMapType kind2,
                                    const HxRasterMapData<short>& mask, HxRasterMapType kindM)
{
    const int n2 = legend2.GetNClasses();
    const int n1 = legend1.GetNClasses();
    HxContingencyCountMatrix result(static_cast<std::size_t>(std::max(n1, 0)),
                                    std::vector<int64_t>(static_cast<std::size_t>(std::max(n2, 0))));
    const std::size_t nClasses2 = static_cast<std::size_t>(std::max(n2, 0));
    std::vector<int64_t> counts(result.size() * nClasses2);

    HxCells<T1> cells1(map1, kind1);
    HxCells<T2> cells2(map2, kind2);
    const uint32_t rows = map1.NRows();
    const uint32_t cols = map1.NCols();
    const uint64_t cells = uint64_t(rows) * cols;
    HxCellClassifier<T1> classify1(legend1, map1.HasNoDataValue(), map1.GetNoDataValue(), cells);
    HxCellClassifier<T2> classify2(legend2, map2.HasNoDataValue(), map2.GetNoDataValue(), cells);
    {
        HxCells<short> cellsM(mask, kindM);
        const bool acceptAll =
            kindM == ECallback && AcceptsEveryCell(static_cast<const HxCallbackRasterMapData<short>&>(mask));
        Walk(counts.data(), result.size(), nClasses2, rows, cols, cells1, cells2, cellsM, acceptAll, classify1,
             classify2);
    }
    for (std::size_t i = 0; i < result.size(); ++i)
        std::copy_n(counts.begin() + i * nClasses2, nClasses2, result[i].begin());
    return result;
}

/// The storage kind that a class of cell data, or a whole map, stands for.
template <class T> HxRasterMapType KindOf(const HxInMemoryRasterMapData<T>& /*data*/)
{
    return EInMemory;
}
template <class T> HxRasterMapType KindOf(const HxTiledRasterMapData<T>& /*data*/)
{
    return ETiled;
}
template <class T> HxRasterMapType KindOf(const HxCallbackRasterMapData<T>& /*data*/)
{
    return ECallback;
}
template <class T> HxRasterMapType KindOf(const HxRasterMap<T>& map)
{
    return map.GetType();
}

/// The cell data of a class of cell data, or of a whole map, which holds cells.
template <class Data> const Data& CellsOf(const Data& data)
{
    return data;
}
template <class T> const HxRasterMapData<T>& CellsOf(const HxRasterMap<T>& map)
{
    return *map.GetData();
}

} // namespace HxContingency

template <class Map1, class Map2, class Mask>
HxContingencyCountMatrix HxContingencyTableCounter::CountCells(const Map1& map1, const Map2& map2,
                                                               const Mask& mask) const
{
    // The storage kind of each input is chosen once here, not at every cell.
    using namespace HxContingency;
    return CountInputs(*m_Legend1, *m_Legend2, CellsOf(map1), KindOf(map1), CellsOf(map2), KindOf(map2),
                       CellsOf(mask), KindOf(mask));
}

/// The explicit instances of one cell type of map 1 over every cell type of map 2: the whole maps and
/// the twelve storage combinations that callers name; all of them share the one walk of the pair.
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
