/*
 * Declares the object through which the library reaches GDAL: it overrides the virtual calls of
 * HxGdalModule and has no fields of its own. Drivers must be registered before a file can be
 * opened, and nothing can be opened after the driver manager is destroyed.
 */
#pragma once

#include "MapData/HxGdalModule.h"

namespace LandweaveLib::MapData::detail
{

// Declares the reads and stores for one cell type T. Callback data can be stored but has no Read.
#define LANDWEAVE_GDAL_STORAGE_OVERRIDES(T)                                                              \
    void Read(HxInMemoryRasterMapData<T>& data, const File::HxFileName& fileName) override;              \
    void Read(HxTiledRasterMapData<T>& data, const File::HxFileName& fileName) override;                 \
    bool Store(const HxInMemoryRasterMapData<T>& data, const File::HxFileName& fileName,                 \
               GDALDataType type) override;                                                              \
    bool Store(const HxTiledRasterMapData<T>& data, const File::HxFileName& fileName,                    \
               GDALDataType type) override;                                                              \
    bool Store(const HxCallbackRasterMapData<T>& data, const File::HxFileName& fileName,                 \
               GDALDataType type) override;

/// The module's side of the raster and vector file layer: the GDAL calls of the library.
class HxGdalFiles final : public HxGdalModule
{
public:
    void RegisterDrivers() override;
    void DestroyDriverManager() override;
    std::string DriverName(GDALDriver& driver) override;
    GDALDriver* DriverByName(const std::string& name) override;

    // Both open calls silence GDAL's messages and return null on failure; the caller must close
    // what it gets.
    GDALDataset* OpenRaster(const File::HxFileName& fileName, GDALAccess access) override;
    GDALDataset* OpenVector(const File::HxFileName& fileName, GDALAccess access) override;
    // Opens the file read-only even to find out whether it is updatable; isValid stays false when
    // there is no band.
    HxRasterMapInfo GetRasterMapInfo(const File::HxFileName& fileName) override;
    HxMap* LoadRasterMap(const File::HxFileName& fileName, bool readOnly, HxRasterMapType storage) override;
    bool CopyRasterMap(const File::HxFileName& source, const File::HxFileName& target) override;
    // Tries raster before vector, so a file that opens as both counts as a raster.
    File::HxFileType::FileType GetFileType(const boost::filesystem::path& path) override;
    bool AnalyseDensity(Toolbox::HxDensityAnalyser& analyser) override;
    // Reports warnings too, unlike GdalFailure.
    std::string LastErrorMessage() override;

    LANDWEAVE_GDAL_CELL_TYPES(LANDWEAVE_GDAL_STORAGE_OVERRIDES)
};

#undef LANDWEAVE_GDAL_STORAGE_OVERRIDES

} // namespace LandweaveLib::MapData::detail
