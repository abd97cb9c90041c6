#include "LandweaveLib/HxInMemoryRasterMapData.h"
#include "LandweaveLib/HxFileName.h"
#include "MapData/HxDatasetAdapter.h"
#include "MapData/HxGdalDataset.h"
#include "MapData/HxGdalErrors.h"
#include "MapData/HxRasterFileRead.h"
#include "LandweaveLib/HxHugePages.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

namespace LandweaveLib::MapData
{

namespace
{
// Rows times columns in 64 bits: a size whose cells cannot be held raises, so a map never gets a
// shorter array than its header promises.
template <class T> std::size_t CellCount(uint32_t nRows, uint32_t nCols)
{
    const uint64_t count = static_cast<uint64_t>(nRows) * nCols;
    if (count > std::vector<T, detail::HxCellAllocator<T>>().max_size())
        throw std::length_error("Raster map of " + std::to_string(nRows) + " rows and " +
                                std::to_string(nCols) + " columns is too large.");
    return static_cast<std::size_t>(count);
}

} // namespace

template <class T>
HxInMemoryRasterMapData<T>::HxInMemoryRasterMapData(uint32_t nRows, uint32_t nCols,
                                                    const HxExtentInfo& extentInfo, bool fillIsNoData,
                                                    T value)
    : HxRasterMapData<T>(nRows, nCols, extentInfo), m_Cells(CellCount<T>(nRows, nCols), value)
{
    BuildRowTable();
    this->SetMinMaxValue(value, value);
    if (fillIsNoData)
        this->SetNoDataValue(true, value);
}

template <class T> HxInMemoryRasterMapData<T>::HxInMemoryRasterMapData(const File::HxFileName& fileName)
{
    // A file that cannot be read is an ordinary answer here: the caller reports it in its words.
    detail::HxQuietGdalErrors quiet;
    bool minMaxKnown = false;
    detail::HxDatasetPtr dataset(this->LoadFile(fileName, minMaxKnown));
    if (!dataset)
        throw std::runtime_error("Cannot open file '" + fileName.GetDisplayName() + "'.");

    // Nothing is allocated for a file that cannot hold its cells; the read sets every cell, so the
    // cells are not filled first.
    if (!detail::FileCanHoldCells(*dataset, this->NRows(), this->NCols()))
        throw std::runtime_error("Cannot read data from file '" + fileName.GetDisplayName() + "'.");
    m_Cells.resize(CellCount<T>(this->NRows(), this->NCols()));
    // The read fills the new cells at once: without huge pages a large map takes a page fault per
    // small page.
    LandweaveLib::IO::AdviseHugePages(m_Cells.data(), m_Cells.size() * sizeof(T));
    BuildRowTable();

    GDALRasterBand& band = *dataset->GetRasterBand(1);
    // Without a scale or an offset GDAL answers 0 and 1, which select the plain copy.
    const detail::HxScaleOffset scaleOffset = detail::BandScaleOffset(band);
    const bool scaled = detail::IsScaled(scaleOffset);
    // A file's statistics are those of its raw values: scaled cells take their range from the cells.
    std::optional<detail::HxMinMaxTracker<T>> tracker;
    if (!minMaxKnown || scaled)
        tracker.emplace(this->HasNoDataValue(), this->GetNoDataValue());

    if (detail::ReadRasterBand(this->NRows(), this->NCols(), m_Cells.data(), band, tracker ? &*tracker : nullptr,
                               scaled ? &scaleOffset : nullptr) != CE_None)
        throw std::runtime_error("Cannot read data from file '" + fileName.GetDisplayName() + "'.");
    if (tracker)
        this->SetMinMaxValue(tracker->m_MinValue, tracker->m_MaxValue);
}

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
        HxInMemoryRasterMapData copy(other);
        swap(copy);
    }
    return *this;
}

template <class T> void HxInMemoryRasterMapData<T>::swap(HxInMemoryRasterMapData& other)
{
    HxRasterMapData<T>::swap(other);
    m_Cells.swap(other.m_Cells);
    m_Rows.swap(other.m_Rows);
}

template <class T>
bool HxInMemoryRasterMapData<T>::Store(const File::HxFileName& fileName, GDALDataType type) const
{
    return detail::StoreRasterMapData<detail::HxInMemoryRasterMapDataCopyPolicy>(*this, fileName, type, 1);
}

template <class T> void HxInMemoryRasterMapData<T>::BuildRowTable()
{
    const uint32_t nRows = this->NRows();
    const std::size_t nCols = this->NCols();
    m_Rows.resize(nRows);
    T* cells = m_Cells.data();
    for (uint32_t r = 0; r < nRows; ++r)
        m_Rows[r] = cells + r * nCols;
}

template class HxInMemoryRasterMapData<unsigned char>;
template class HxInMemoryRasterMapData<short>;
template class HxInMemoryRasterMapData<unsigned short>;
template class HxInMemoryRasterMapData<int>;
template class HxInMemoryRasterMapData<unsigned int>;
template class HxInMemoryRasterMapData<float>;
template class HxInMemoryRasterMapData<double>;

} // namespace LandweaveLib::MapData
