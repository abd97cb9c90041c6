#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataProvider.h"

#include "LandweaveLib/HxCallbackRasterMapData.h"
#include "LandweaveLib/HxInMemoryRasterMapData.h"
#include "LandweaveLib/HxTiledRasterMapData.h"

#include <cstdint>
#include <optional>
#include <vector>

/// The values of a raster map's data cells (cells that do not hold the no-data value; NaN cells are
/// data), for the legend dialogs. `D` is one of the cell-data classes of raster maps (in memory,
/// tiled or callback, for the seven cell types). Holds the cell data without owning it: the map
/// outlives the provider. Window thread.
template <class D> class HxRasterMapDataProvider : public HxLegendDataProvider
{
public:
    using T = typename D::value_type;

    explicit HxRasterMapDataProvider(const D* data);

    /// Counts the data cells and records their minimum and maximum.
    uint64_t GetNumberOfValues() override;
    /// Appends every data value, row by row from the top. True.
    bool GetValues(std::vector<double>& values) override;
    /// Appends the minimum and maximum of the last `GetNumberOfValues`, then values of data cells
    /// drawn with replacement, a row at a time, until at least `sampleSize` values are taken or 4 ×
    /// `sampleSize` rows were drawn. Data without rows or columns gives the minimum and maximum
    /// only. True.
    bool GetRandomSample(std::vector<double>& values, unsigned sampleSize, unsigned numberOfValues) override;

    /// Seeds the generator of every following sample; without a seed each sample is seeded with
    /// the local time of day in whole seconds, counted in microseconds.
    void SetSeed(uint32_t seed) { m_Seed = seed; }
    /// The bounds of the last `GetNumberOfValues`; the type's largest and lowest value before it and
    /// when there is no data cell.
    T GetMinimum() const { return m_Minimum; }
    T GetMaximum() const { return m_Maximum; }

private:
    const D* m_Data;
    T m_Minimum;
    T m_Maximum;
    std::optional<uint32_t> m_Seed;
};

#define HX_RASTER_PROVIDER_EXTERN(T)                                                                         \
    extern template class HxRasterMapDataProvider<LandweaveLib::MapData::HxInMemoryRasterMapData<T>>;        \
    extern template class HxRasterMapDataProvider<LandweaveLib::MapData::HxTiledRasterMapData<T>>;           \
    extern template class HxRasterMapDataProvider<LandweaveLib::MapData::HxCallbackRasterMapData<T>>;
HX_RASTER_PROVIDER_EXTERN(unsigned char)
HX_RASTER_PROVIDER_EXTERN(unsigned short)
HX_RASTER_PROVIDER_EXTERN(short)
HX_RASTER_PROVIDER_EXTERN(unsigned int)
HX_RASTER_PROVIDER_EXTERN(int)
HX_RASTER_PROVIDER_EXTERN(float)
HX_RASTER_PROVIDER_EXTERN(double)
#undef HX_RASTER_PROVIDER_EXTERN
