#pragma once

#include "LandweaveLib/HxCallbackRasterMapData.h"
#include "LandweaveLib/HxCellConversion.h"
#include "LandweaveLib/HxInMemoryRasterMapData.h"
#include "LandweaveLib/HxTiledRasterMapData.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

// Cell access shared by the raster layer objects and their legend data providers: one row of cells
// read through the storage class's own row iterator, and the conversion of an edit value into a
// cell.

namespace HxRasterCellAccess
{

template <class D> struct IsInMemory : std::false_type
{
};
template <class T> struct IsInMemory<LandweaveLib::MapData::HxInMemoryRasterMapData<T>> : std::true_type
{
};
template <class D> struct IsTiled : std::false_type
{
};
template <class T> struct IsTiled<LandweaveLib::MapData::HxTiledRasterMapData<T>> : std::true_type
{
};

/// Reads the cells of one row, which must lie on the map. In memory and tiled, a cell is an offset
/// from the row's first cell (the tiled iterator keeps the row's tile mapped while the reader
/// lives); with callbacks each read asks the callback with the handle of the row's iterator.
template <class D> class HxRowReader
{
public:
    using T = typename D::value_type;

    HxRowReader(const D& data, uint32_t row) : m_Iterator(data.beginRow(row)), m_Row(row)
    {
        if constexpr (IsInMemory<D>::value || IsTiled<D>::value)
            m_Cells = m_Iterator.GetCell();
    }

    T operator[](uint32_t col) const
    {
        if constexpr (IsInMemory<D>::value || IsTiled<D>::value)
            return m_Cells[col];
        else
            return m_Iterator.GetHandle().Callback()->GetCellValue(m_Row, col, m_Iterator.GetHandle().Get());
    }

private:
    typename D::ConstCellIterator m_Iterator;
    uint32_t m_Row;
    const T* m_Cells = nullptr;
};

/// The cell value that an edit writes for `value`, by the conversion that files use; false when the
/// value makes no cell of the type (NaN for integer cells).
template <class T> bool ToCellValue(double value, T& cell)
{
    if constexpr (std::is_integral_v<T>)
    {
        if (std::isnan(value))
            return false;
    }
    cell = LandweaveLib::MapData::ConvertCellValue<T>(value);
    return true;
}

} // namespace HxRasterCellAccess
