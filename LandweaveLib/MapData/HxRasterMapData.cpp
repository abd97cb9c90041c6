/*
 * Holds what the storage kinds have in common: size, extent, no-data value, minimum and maximum,
 * but no cells.
 */
#include "LandweaveLib/HxRasterMapData.h"

#include <utility>

namespace LandweaveLib::MapData
{

template <class T>
HxRasterMapData<T>::HxRasterMapData(uint32_t nRows, uint32_t nCols, const HxExtentInfo& extentInfo)
    : m_NRows(nRows), m_NCols(nCols), m_ExtentInfo(extentInfo)
{
}

template <class T> HxRasterMapData<T>::HxRasterMapData() = default;

template <class T> HxRasterMapData<T>::~HxRasterMapData() = default;

template <class T> void HxRasterMapData<T>::swap(HxRasterMapData& other)
{
    // This covers the base members alone. A derived class has to exchange its cells in the same
    // operation, or the size and no-data value would describe the other object's cells.
    std::swap(m_NRows, other.m_NRows);
    std::swap(m_NCols, other.m_NCols);
    std::swap(m_ExtentInfo, other.m_ExtentInfo);
    std::swap(m_HasNoDataValue, other.m_HasNoDataValue);
    std::swap(m_NoDataValue, other.m_NoDataValue);
    std::swap(m_MinValue, other.m_MinValue);
    std::swap(m_MaxValue, other.m_MaxValue);
}

template class HxRasterMapData<unsigned char>;
template class HxRasterMapData<short>;
template class HxRasterMapData<unsigned short>;
template class HxRasterMapData<int>;
template class HxRasterMapData<unsigned int>;
template class HxRasterMapData<float>;
template class HxRasterMapData<double>;

} // namespace LandweaveLib::MapData
