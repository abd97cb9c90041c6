#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"

#include "LandweaveLib/HxCallbackRasterMapData.h"
#include "LandweaveLib/HxInMemoryRasterMapData.h"
#include "LandweaveLib/HxTiledRasterMapData.h"

#include <shared_mutex>

/// The read-only worker of a raster-map layer over cell data of class `D` (a storage class of
/// raster maps for one cell type): reads, draws and makes legend data providers; refuses pen and
/// fill. Holds the cell data without owning it.
///
/// Drawing reads each pixel row's cells under a shared lock that the editable worker's writes take
/// exclusively, so one drawing worker and the window thread's edits never touch a cell at once.
template <class D> class HxConstRasterMapLayerImpl : public HxRasterMapLayer::Impl
{
public:
    using T = typename D::value_type;

    explicit HxConstRasterMapLayerImpl(const D* data) : m_ConstData(data) {}

    HxLegendDataProvider* CreateLegendDataProvider() const override;
    const LandweaveLib::MapData::HxExtentInfo& GetExtentInfo() const override;
    bool GetValue(double& value, uint32_t row, uint32_t col) const override;
    bool SetValue(uint32_t row, uint32_t col, double value) override;
    bool FloodFill(uint32_t row, uint32_t col, double value) override;
    void Draw(HxDrawingSurface& surface, const HxPixelRect& bitmapRect, const HxMapLegend& legend,
              const HxPixelRect& target, double rowStart, double colStart, double rowEnd,
              double colEnd) const override;
    uint32_t NRows() const override;
    uint32_t NCols() const override;

protected:
    const D* m_ConstData;
    mutable std::shared_mutex m_CellGuard;
};

/// The editable worker: pen and flood fill write through the writable data; reads stay with the
/// read-only pointer to the same data.
template <class D> class HxRasterMapLayerImpl : public HxConstRasterMapLayerImpl<D>
{
public:
    using T = typename D::value_type;

    explicit HxRasterMapLayerImpl(D* data) : HxConstRasterMapLayerImpl<D>(data), m_Data(data) {}

    /// Writes the converted value unless the cell already holds it (compared in the cell type; NaN
    /// differs from everything). NaN edits no integer cell.
    bool SetValue(uint32_t row, uint32_t col, double value) override;
    /// A breadth-first fill of the 4-connected cells equal to the start cell, no-data cells alike.
    bool FloodFill(uint32_t row, uint32_t col, double value) override;

private:
    D* m_Data;
};

#define HX_RASTER_IMPL_EXTERN(T)                                                                             \
    extern template class HxConstRasterMapLayerImpl<LandweaveLib::MapData::HxInMemoryRasterMapData<T>>;      \
    extern template class HxConstRasterMapLayerImpl<LandweaveLib::MapData::HxTiledRasterMapData<T>>;         \
    extern template class HxConstRasterMapLayerImpl<LandweaveLib::MapData::HxCallbackRasterMapData<T>>;      \
    extern template class HxRasterMapLayerImpl<LandweaveLib::MapData::HxInMemoryRasterMapData<T>>;           \
    extern template class HxRasterMapLayerImpl<LandweaveLib::MapData::HxTiledRasterMapData<T>>;              \
    extern template class HxRasterMapLayerImpl<LandweaveLib::MapData::HxCallbackRasterMapData<T>>;
HX_RASTER_IMPL_EXTERN(unsigned char)
HX_RASTER_IMPL_EXTERN(unsigned short)
HX_RASTER_IMPL_EXTERN(short)
HX_RASTER_IMPL_EXTERN(unsigned int)
HX_RASTER_IMPL_EXTERN(int)
HX_RASTER_IMPL_EXTERN(float)
HX_RASTER_IMPL_EXTERN(double)
#undef HX_RASTER_IMPL_EXTERN
