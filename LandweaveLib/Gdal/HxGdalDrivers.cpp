#include "Gdal/HxGdalDataset.h"
#include "Gdal/HxGdalErrors.h"
#include "Gdal/HxGdalFiles.h"
#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "port/HxFileAccess.h"

#include <gdal_frmts.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cmath>

namespace LandweaveLib::MapData::detail
{

void HxGdalFiles::RegisterDrivers()
{
    GDALRegister_AIGrid();
    GDALRegister_AAIGrid();
    GDALRegister_GTiff();
    GDALRegister_netCDF();
    GDALRegister_IDRISI();
    GetGDALDriverManager()->AutoSkipDrivers();
    RegisterOGRShape();
}

void HxGdalFiles::DestroyDriverManager()
{
    GDALDestroyDriverManager();
}

std::string HxGdalFiles::DriverName(GDALDriver& driver)
{
    return driver.GetDescription();
}

GDALDriver* HxGdalFiles::DriverByName(const std::string& name)
{
    return GetGDALDriverManager()->GetDriverByName(name.c_str());
}

GDALDataset* HxGdalFiles::OpenRaster(const File::HxFileName& fileName, GDALAccess access)
{
    HxQuietGdalErrors quiet;
    return GDALDataset::FromHandle(GDALOpen(fileName.GetNative().c_str(), access));
}

GDALDataset* HxGdalFiles::OpenVector(const File::HxFileName& fileName, GDALAccess access)
{
    HxQuietGdalErrors quiet;
    const unsigned int flags = GDAL_OF_VECTOR | (access == GA_ReadOnly ? GDAL_OF_READONLY : GDAL_OF_UPDATE);
    return GDALDataset::FromHandle(
        GDALOpenEx(fileName.GetNative().c_str(), flags, nullptr, nullptr, nullptr));
}

HxRasterMapInfo HxGdalFiles::GetRasterMapInfo(const File::HxFileName& fileName)
{
    HxRasterMapInfo info;
    // Opening for update only to learn whether it can be done may rewrite headers or leave side
    // files; the file is read only, and updatability follows from its permissions and its format.
    HxDatasetPtr dataset(HxGDALOpen(fileName, GA_ReadOnly));
    if (!dataset)
        return info;
    GDALRasterBand* band = dataset->GetRasterCount() > 0 ? dataset->GetRasterBand(1) : nullptr;
    if (!band)
        return info;

    info.isValid = true;
    // Drivers that create datasets write into open ones; the others (Arc/Info grids) only copy.
    GDALDriver* driver = dataset->GetDriver();
    const char* canCreate = driver ? driver->GetMetadataItem(GDAL_DCAP_CREATE) : nullptr;
    info.isUpdatable = canCreate && EQUAL(canCreate, "YES") && port::IsWritableFile(fileName.GetNative());

    info.nRows = static_cast<uint32_t>(dataset->GetRasterYSize());
    info.nCols = static_cast<uint32_t>(dataset->GetRasterXSize());

    double transform[6];
    if (dataset->GetGeoTransform(transform) == CE_None && HasNorthUpSquareCells(transform))
    {
        const double cellSize = std::fabs(transform[1]);
        const double xMin = transform[0];
        const double yMax = transform[3];
        info.extentInfo =
            HxExtentInfo(xMin, yMax - info.nRows * cellSize, info.nCols * cellSize + xMin, yMax, cellSize);
    }

    int hasNoData = 0;
    info.noDataValue = band->GetNoDataValue(&hasNoData);
    info.hasNoDataValue = hasNoData != 0;

    int minValid = 0;
    info.minValue = band->GetMinimum(&minValid);
    if (minValid)
    {
        int maxValid = 0;
        info.maxValue = band->GetMaximum(&maxValid);
        info.hasMinMaxValue = maxValid != 0;
    }
    return info;
}

File::HxFileType::FileType HxGdalFiles::GetFileType(const boost::filesystem::path& path)
{
    const File::HxFileName fileName(path);
    if (MapData::GetRasterMapInfo(fileName).isValid)
        return File::HxFileType::RasterFile;
    if (GDALDatasetH vector = GDALDataset::ToHandle(HxOGROpen(fileName, GA_ReadOnly)))
    {
        GDALClose(vector);
        return File::HxFileType::VectorFile;
    }
    return File::HxFileType::UnknownFile;
}

std::string HxGdalFiles::LastErrorMessage()
{
    // GDAL's messages quote the names of files as they are.
    return CPLGetLastErrorType() != CE_None ? EscapeControlCharacters(CPLGetLastErrorMsg()) : std::string();
}

} // namespace LandweaveLib::MapData::detail

/// The interface version the module was built with, which the library checks before it asks for
/// the module's object.
extern "C" __attribute__((visibility("default"))) uint32_t LandweaveGdalModuleInterfaceVersion()
{
    return LandweaveLib::MapData::detail::kGdalModuleInterfaceVersion;
}

/// The module's entry: its one object, made on the first call and kept for the process.
extern "C" __attribute__((visibility("default"))) LandweaveLib::MapData::detail::HxGdalModule* LandweaveGdalModule()
{
    static LandweaveLib::MapData::detail::HxGdalFiles files;
    return &files;
}
