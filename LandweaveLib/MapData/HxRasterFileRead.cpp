/*
 * Opens a raster through GDAL and takes its size, extent, no-data value and stored minimum and
 * maximum into the map. The checks that return null come before the first member is written, so a
 * null result leaves the map's fields as they were. Cell values are not read here; the open
 * dataset passes to the caller, who must close it.
 */
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxRasterMapData.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "MapData/HxGdalDataset.h"

#include <cmath>

namespace LandweaveLib::MapData
{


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
    // GDAL can fill the array with defaults even when it fails, so only the return code tells
    // whether the file is georeferenced.
    if (dataset->GetGeoTransform(transform) != CE_None)
        return nullptr;
    const double cellSize = std::fabs(transform[1]);
    if (!detail::HasNorthUpSquareCells(transform))
        return nullptr;

    m_NRows = nRows;
    m_NCols = nCols;
    // The origin is the top left corner, so the bottom is derived: top 500 with 20 rows of size 10
    // gives 300.
    m_ExtentInfo = HxExtentInfo(transform[0], transform[3] - nRows * cellSize,
                                transform[0] + nCols * cellSize, transform[3], cellSize);

    GDALRasterBand* band = dataset->GetRasterBand(1);
    int hasNoDataValue = 0;
    const double noDataValue = band->GetNoDataValue(&hasNoDataValue);
    m_HasNoDataValue = hasNoDataValue != 0;
    // Meaningful only while m_HasNoDataValue is true.
    m_NoDataValue = ConvertCellValue<T>(noDataValue);

    minMaxKnown = false;
    int valid = 0;
    m_MinValue = ConvertCellValue<T>(band->GetMinimum(&valid));
    // A missing statistic is no failure: the dataset is still returned, with minMaxKnown false.
    if (!valid)
        return dataset.release();
    m_MaxValue = ConvertCellValue<T>(band->GetMaximum(&valid));
    if (!valid)
        return dataset.release();
    // Statistics that include the no-data value were taken over no-data cells too.
    minMaxKnown = !(m_HasNoDataValue && (m_MinValue == m_NoDataValue || m_MaxValue == m_NoDataValue));
    return dataset.release();
}

// The template body is visible only in this source file, so each further cell type needs its own
// line here to link.
template GDALDataset* HxRasterMapData<unsigned char>::LoadFile(const File::HxFileName&, bool&);
template GDALDataset* HxRasterMapData<short>::LoadFile(const File::HxFileName&, bool&);
template GDALDataset* HxRasterMapData<unsigned short>::LoadFile(const File::HxFileName&, bool&);
template GDALDataset* HxRasterMapData<int>::LoadFile(const File::HxFileName&, bool&);
template GDALDataset* HxRasterMapData<unsigned int>::LoadFile(const File::HxFileName&, bool&);
template GDALDataset* HxRasterMapData<float>::LoadFile(const File::HxFileName&, bool&);
template GDALDataset* HxRasterMapData<double>::LoadFile(const File::HxFileName&, bool&);

} // namespace LandweaveLib::MapData
