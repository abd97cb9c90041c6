/*
 * Keeps the cells of a raster in one block, with a table of row pointers into it, and leaves file
 * access to the GDAL module. The pointers belong to one particular block, so code that copies the
 * cells must rebuild the table and code that swaps them must swap it too.
 */
#include "LandweaveLib/HxInMemoryRasterMapData.h"
#include "MapData/HxGdalModule.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace LandweaveLib::MapData
{

// Rows times columns in 64 bits: a size whose cells cannot be held raises, so a map never gets a
// shorter array than its header promises.
template <class T> std::size_t HxInMemoryRasterMapData<T>::CellCount(uint32_t nRows, uint32_t nCols)
{
    // Widened before multiplying: 65536 rows of 65536 columns would give 0 in 32 bits.
    const uint64_t count = static_cast<uint64_t>(nRows) * nCols;
    if (count > detail::HxCellArray<T>::MaxSize())
        throw std::length_error("Raster map of " + std::to_string(nRows) + " rows and " +
                                std::to_string(nCols) + " columns is too large.");
    return static_cast<std::size_t>(count);
}

// CellCount runs before the cells are allocated, so an impossible size throws first.
template <class T>
HxInMemoryRasterMapData<T>::HxInMemoryRasterMapData(uint32_t nRows, uint32_t nCols,
                                                    const HxExtentInfo& extentInfo, bool fillIsNoData,
                                                    T value)
    : HxRasterMapData<T>(nRows, nCols, extentInfo), m_Cells(CellCount(nRows, nCols), value)
{
    BuildRowTable();
    this->SetMinMaxValue(value, value);
    if (fillIsNoData)
        this->SetNoDataValue(true, value);
}

// The size is not known yet, so the base starts with its defaults and the module fills this
// object.
template <class T> HxInMemoryRasterMapData<T>::HxInMemoryRasterMapData(const File::HxFileName& fileName)
{
    detail::Gdal().Read(*this, fileName);
}

// Copied row pointers would still point into the other map's cells.
template <class T>
HxInMemoryRasterMapData<T>::HxInMemoryRasterMapData(const HxInMemoryRasterMapData& other)
    : HxRasterMapData<T>(other), m_Cells(other.m_Cells)
{
    BuildRowTable();
}

template <class T> HxInMemoryRasterMapData<T>::~HxInMemoryRasterMapData() = default;

template <class T>
HxInMemoryRasterMapData<T>& HxInMemoryRasterMapData<T>::operator=(const HxInMemoryRasterMapData& other)
{
    if (this != &other)
    {
        // Copying first leaves this map unchanged if the allocation throws.
        HxInMemoryRasterMapData copy(other);
        swap(copy);
    }
    return *this;
}

template <class T> void HxInMemoryRasterMapData<T>::swap(HxInMemoryRasterMapData& other)
{
    HxRasterMapData<T>::swap(other);
    m_Cells.swap(other.m_Cells);
    // The table must travel with the cells it points into.
    m_Rows.swap(other.m_Rows);
}

template <class T>
bool HxInMemoryRasterMapData<T>::Store(const File::HxFileName& fileName, GDALDataType type) const
{
    return detail::Gdal().Store(*this, fileName, type);
}

template <class T> void HxInMemoryRasterMapData<T>::BuildRowTable()
{
    const uint32_t nRows = this->NRows();
    // Held as size_t so that `r * nCols` is not computed in 32 bits.
    const std::size_t nCols = this->NCols();
    m_Rows.resize(nRows);
    T* cells = m_Cells.data();
    for (uint32_t r = 0; r < nRows; ++r)
        m_Rows[r] = cells + r * nCols;
}

// The template bodies live in this file, so a cell type needs a line here to link, and matching
// entries in the module.
template class HxInMemoryRasterMapData<unsigned char>;
template class HxInMemoryRasterMapData<short>;
template class HxInMemoryRasterMapData<unsigned short>;
template class HxInMemoryRasterMapData<int>;
template class HxInMemoryRasterMapData<unsigned int>;
template class HxInMemoryRasterMapData<float>;
template class HxInMemoryRasterMapData<double>;

} // namespace LandweaveLib::MapData
