/*
 * Answers which type of file a path names by asking the GDAL module.
 */
#include "LandweaveLib/HxFileType.h"
#include "MapData/HxGdalModule.h"

namespace LandweaveLib::File
{

HxFileType::FileType HxFileType::GetType(const boost::filesystem::path& path)
{
    return MapData::detail::Gdal().GetFileType(path);
}

} // namespace LandweaveLib::File
