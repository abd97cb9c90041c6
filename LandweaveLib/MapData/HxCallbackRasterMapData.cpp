/*
 * Stores a raster by passing the object, file name and GDAL type on to the module from
 * detail::Gdal(); as the template bodies sit here, each usable cell type needs an instantiation
 * line below.
 */
#include "LandweaveLib/HxCallbackRasterMapData.h"
#include "MapData/HxGdalModule.h"

namespace LandweaveLib::MapData
{

template <class T> HxCallbackRasterMapData<T>::~HxCallbackRasterMapData() = default;

template <class T>
bool HxCallbackRasterMapData<T>::Store(const File::HxFileName& fileName, GDALDataType type) const
{
    return detail::Gdal().Store(*this, fileName, type);
}

template class HxCallbackRasterMapData<unsigned char>;
template class HxCallbackRasterMapData<short>;
template class HxCallbackRasterMapData<unsigned short>;
template class HxCallbackRasterMapData<int>;
template class HxCallbackRasterMapData<unsigned int>;
template class HxCallbackRasterMapData<float>;
template class HxCallbackRasterMapData<double>;

} // namespace LandweaveLib::MapData
