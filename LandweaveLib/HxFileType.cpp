#include "LandweaveLib/HxFileType.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxSupportedDrivers.h"

#include <gdal_priv.h>

namespace LandweaveLib::File
{

HxFileType::FileType HxFileType::GetType(const boost::filesystem::path& path)
{
    const HxFileName fileName(path);
    if (MapData::GetRasterMapInfo(fileName).isValid)
        return RasterFile;
    if (GDALDatasetH vector = GDALDataset::ToHandle(MapData::HxOGROpen(fileName, GA_ReadOnly)))
    {
        GDALClose(vector);
        return VectorFile;
    }
    return UnknownFile;
}

} // namespace LandweaveLib::File
