#pragma once

#include <cpl_conv.h>
#include <gdal_priv.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace LandweaveLib::MapData::detail
{

/// Whether a geotransform places square cells in rows from north to south and columns from west to
/// east without rotation (within 1e-9): only then do the top-left origin and the cell size describe
/// where each cell lies. A rotated or south-up file read as north-up would be misplaced or mirrored.
inline bool HasNorthUpSquareCells(const double transform[6])
{
    constexpr double tolerance = 1e-9;
    return transform[1] > 0.0 && transform[5] < 0.0 && std::fabs(transform[2]) <= tolerance &&
           std::fabs(transform[4]) <= tolerance && std::fabs(transform[1] + transform[5]) <= tolerance;
}

/// Closes a dataset the way GDAL wants it closed, so that pending writes are completed.
struct HxDatasetCloser
{
    void operator()(GDALDataset* dataset) const { GDALClose(GDALDataset::ToHandle(dataset)); }
};
/// An open dataset that is closed on every path out of the scope that owns it.
using HxDatasetPtr = std::unique_ptr<GDALDataset, HxDatasetCloser>;

/// While it lives, datasets that this thread creates keep no auxiliary ".aux.xml" files: what the
/// system writes is the format's own files and nothing else. The former setting comes back at the
/// end.
class HxWithoutAuxiliaryFiles
{
public:
    HxWithoutAuxiliaryFiles()
    {
        if (const char* previous = CPLGetThreadLocalConfigOption(kOption, nullptr))
            m_Previous = previous;
        CPLSetThreadLocalConfigOption(kOption, "NO");
    }
    ~HxWithoutAuxiliaryFiles()
    {
        CPLSetThreadLocalConfigOption(kOption, m_Previous ? m_Previous->c_str() : nullptr);
    }
    HxWithoutAuxiliaryFiles(const HxWithoutAuxiliaryFiles&) = delete;
    HxWithoutAuxiliaryFiles& operator=(const HxWithoutAuxiliaryFiles&) = delete;

private:
    static constexpr const char* kOption = "GDAL_PAM_ENABLED";
    std::optional<std::string> m_Previous;
};

} // namespace LandweaveLib::MapData::detail
