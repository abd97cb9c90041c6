#pragma once

namespace LandweaveLib::MapData
{

/// How a raster map keeps its cells. The numbers are those that iterators and proxies carry as
/// their tag.
enum HxRasterMapType
{
    /// One contiguous array in memory (`HxInMemoryRasterMapData<T>`).
    EInMemory = 0,
    /// Tiles of whole rows in a memory-mapped temporary file (`HxTiledRasterMapData<T>`).
    ETiled = 1,
    /// No cells: every read and write goes to a callback object (`HxCallbackRasterMapData<T>`).
    ECallback = 2
};

/// The storage kind of raster maps made without a reason of their own to choose one; `EInMemory`
/// when the library is loaded. The project document writes it from its large-map setting; it is not
/// guarded, so it is switched only while no other thread is making maps. Existing maps keep their
/// kind when it changes.
extern HxRasterMapType g_RasterMapDefaultType;

} // namespace LandweaveLib::MapData
