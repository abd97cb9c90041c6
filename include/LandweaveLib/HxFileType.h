#pragma once

#include <boost/filesystem/path.hpp>

namespace LandweaveLib::File
{

/// Tells raster maps from vector data sources by their contents: a file is what the raster or the
/// vector library can open it as, whatever its extension. Needs the drivers of
/// `MapData::HxSupportedDrivers::Init`; callable from any thread while they are registered.
class HxFileType
{
public:
    enum FileType
    {
        /// Neither a raster map nor a vector data source, or no file at all.
        UnknownFile = 0,
        /// A raster file that the table of raster formats reads.
        RasterFile = 2,
        /// A vector data source that the vector library opens.
        VectorFile = 4
    };

    HxFileType() {}
    ~HxFileType() {}

    /// Raster first, then vector.
    static FileType GetType(const boost::filesystem::path& path);
};

} // namespace LandweaveLib::File
