#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxRasterMapData.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "MapData/HxGdalDataset.h"

#include <cmath>

namespace LandweaveLib::MapData
{

namespace
{
// Cells must be square within this absolute tolerance, and the rotation terms zero within it.
constexpr double kGeoTransformTolerance = 1e-9;

// Rows run from north to south and columns from west to east without rotation: only then do the
// top-left origin and the cell size describe where each cell lies. A rotated or south-up file read
// as north-up would be misplaced or mirrored, so it is refused like non-square cells.
bool IsNorthUp(const double transform[6])
{
    return transform[1] > 0.0 && transform[5] < 0.0 && std::fabs(transform[2]) <= kGeoTransformTolerance &&
           std::fabs(transform[4]) <= kGeoTransformTolerance;
}
} // namespace

template <class T>
GDALDataset* HxRasterMapData<T>::LoadFile(const File::HxFileName& fileName, bool& minMaxKnown)
{
    detail::HxDatasetPtr dataset(HxGDALOpen(fileName, GA_ReadOnly));
    // A dataset without bands has nothing to read; it fails like a file that cannot be opened.
    if (!dataset || dataset->GetRasterCount() < 1)
        return nullptr;

    const uint32_t nRows = static_cast<uint32_t>(dataset->GetRasterYSize());
    const uint32_t nCols = static_cast<uint32_t>(dataset->GetRasterXSize());

    double transform[6];
    if (dataset->GetGeoTransform(transform) != CE_None)
        return nullptr;
    const double cellSize = std::fabs(transform[1]);
    if (std::fabs(cellSize - std::fabs(transform[5])) > kGeoTransformTolerance || !IsNorthUp(transform))
        return nullptr;

    m_NRows = nRows;
    m_NCols = nCols;
    m_ExtentInfo = HxExtentInfo(transform[0], transform[3] - nRows * cellSize,
                                transform[0] + nCols * cellSize, transform[3], cellSize);

    GDALRasterBand* band = dataset->GetRasterBand(1);
    int hasNoDataValue = 0;
    const double noDataValue = band->GetNoDataValue(&hasNoDataValue);
    m_HasNoDataValue = hasNoDataValue != 0;
    m_NoDataValue = ConvertCellValue<T>(noDataValue);

    minMaxKnown = false;
    int valid = 0;
    m_MinValue = ConvertCellValue<T>(band->GetMinimum(&valid));
    if (!valid)
        return dataset.release();
    m_MaxValue = ConvertCellValue<T>(band->GetMaximum(&valid));
    if (!valid)
        return dataset.release();
    // Statistics that include the no-data value were taken over no-data cells too.
    minMaxKnown = !(m_HasNoDataValue && (m_MinValue == m_NoDataValue || m_MaxValue == m_NoDataValue));
    return dataset.release();
}

template GDALDataset* HxRasterMapData<unsigned char>::LoadFile(const File::HxFileName&, bool&);
template GDALDataset* HxRasterMapData<short>::LoadFile(const File::HxFileName&, bool&);
template GDALDataset* HxRasterMapData<unsigned short>::LoadFile(const File::HxFileName&, bool&);
template GDALDataset* HxRasterMapData<int>::LoadFile(const File::HxFileName&, bool&);
template GDALDataset* HxRasterMapData<unsigned int>::LoadFile(const File::HxFileName&, bool&);
template GDALDataset* HxRasterMapData<float>::LoadFile(const File::HxFileName&, bool&);
template GDALDataset* HxRasterMapData<double>::LoadFile(const File::HxFileName&, bool&);

} // namespace LandweaveLib::MapData
