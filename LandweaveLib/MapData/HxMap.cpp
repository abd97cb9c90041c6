#include "LandweaveLib/HxMap.h"
#include "LandweaveLib/HxCellConversion.h"
#include "LandweaveLib/HxRasterMap.h"

#include <optional>

using LandweaveLib::File::HxFileName;

namespace
{
// A raster map of cell type T hands the target name to its cell data, which writes exactly what the
// map's own `Store` writes; no cells give false. Other cell types and other maps give nothing.
template <class T> std::optional<bool> ExportRaster(const HxMap& map, const HxFileName& fileName)
{
    const auto* raster = dynamic_cast<const LandweaveLib::MapData::HxRasterMap<T>*>(&map);
    if (raster == nullptr)
        return std::nullopt;
    const LandweaveLib::MapData::HxRasterMapData<T>* data = raster->GetData();
    return data != nullptr && data->Store(fileName, LandweaveLib::MapData::HxCellTraits<T>::gdalType);
}

template <class... T> std::optional<bool> ExportAnyRaster(const HxMap& map, const HxFileName& fileName)
{
    std::optional<bool> exported;
    ((exported = exported ? exported : ExportRaster<T>(map, fileName)), ...);
    return exported;
}
} // namespace

HxMap::HxMap(const HxFileName& fileName) : m_FileName(fileName) {}

HxMap::HxMap(const HxMap& other) : m_FileName(other.m_FileName) {}

HxMap& HxMap::operator=(const HxMap& other)
{
    if (this != &other)
        m_FileName = other.m_FileName;
    return *this;
}

HxMap::~HxMap() = default;

void HxMap::SetFileName(const HxFileName& fileName)
{
    m_FileName = fileName;
}

bool HxMap::Export(const HxFileName& fileName) const
{
    // Raster maps never change their name: other threads (windows showing the map) may read it
    // while the map is exported.
    const std::optional<bool> raster =
        ExportAnyRaster<unsigned char, short, unsigned short, int, unsigned int, float, double>(*this,
                                                                                                fileName);
    if (raster)
        return *raster;
    const HxFileName kept(m_FileName);
    m_FileName = fileName;
    bool stored = false;
    try
    {
        stored = Store();
    }
    catch (...)
    {
        m_FileName = kept;
        throw;
    }
    m_FileName = kept;
    return stored;
}

bool HxMap::HasPersistentStorage() const
{
    return !m_FileName.IsNoFile();
}
