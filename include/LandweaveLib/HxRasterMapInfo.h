#pragma once

#include "LandweaveLib/HxExtentInfo.h"

#include <cstdint>

namespace LandweaveLib::MapData
{

/// The summary of a raster file, read without its cells (`GetRasterMapInfo`). Every flag starts
/// false and every number zero.
struct HxRasterMapInfo
{
    /// The file could be opened as a raster map.
    bool isValid = false;
    /// The file may be changed in place: it is writable and its format supports updating.
    bool isUpdatable = false;
    uint32_t nRows = 0;
    uint32_t nCols = 0;
    /// All zero when the file has no geotransform or its cells are not square.
    HxExtentInfo extentInfo;
    /// Band 1 reports a no-data value.
    bool hasNoDataValue = false;
    double noDataValue = 0.0;
    /// Band 1 reports both a minimum and a maximum.
    bool hasMinMaxValue = false;
    double minValue = 0.0;
    double maxValue = 0.0;
};

} // namespace LandweaveLib::MapData
