/*
 * Reads, draws and edits the cells of a raster map for HxRasterMapLayer, with a template instance
 * for each pairing of cell type and storage class. HxCreateRasterMapLayerImpl works out the
 * pairing once from the map, so the loops over cells run on the concrete data class. The const
 * worker reads and draws but refuses edits; the other one adds SetValue and FloodFill. They meet
 * at m_CellGuard, which Draw holds shared for a row at a time and edits hold exclusively.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayerImpl.h"

#include "HxRasterCellAccess.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapDataProvider.h"

#include "LandweaveLib/HxRasterMap.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace LandweaveLib::MapData;

namespace
{
// The bias that lets a pixel whose cell coordinate lies a hair below a whole number take the next
// cell.
constexpr double PixelBias = 1e-6;

// The cell index of a fractional coordinate, held inside 0 .. count - 1 (also for NaN).
inline uint32_t CellIndex(double coordinate, uint32_t count)
{
    const double biased = coordinate + PixelBias;
    // This test catches NaN and negative coordinates along with cell 0. The next one compares as
    // double before the cast, which would be undefined beyond the range of uint32_t. With 5
    // columns, 2.9999999 gives 3 and 5.2 gives 4. The count must not be 0, or count - 1 would
    // wrap; Draw returns early for such maps.
    if (!(biased >= 1.0))
        return 0;
    if (biased >= static_cast<double>(count))
        return count - 1;
    return static_cast<uint32_t>(biased);
}
} // namespace

HxRasterMapLayer::Impl::~Impl() = default;

template <class D> HxLegendDataProvider* HxConstRasterMapLayerImpl<D>::CreateLegendDataProvider() const
{
    return new HxRasterMapDataProvider<D>(m_ConstData);
}

template <class D> const HxExtentInfo& HxConstRasterMapLayerImpl<D>::GetExtentInfo() const
{
    return m_ConstData->GetExtentInfo();
}

template <class D> uint32_t HxConstRasterMapLayerImpl<D>::NRows() const
{
    return m_ConstData->NRows();
}

template <class D> uint32_t HxConstRasterMapLayerImpl<D>::NCols() const
{
    return m_ConstData->NCols();
}

// Fills value even for a no-data cell; the result tells whether it counts.
template <class D>
bool HxConstRasterMapLayerImpl<D>::GetValue(double& value, uint32_t row, uint32_t col) const
{
    const T v = (*m_ConstData)(row, col);
    value = static_cast<double>(v);
    return !(m_ConstData->HasNoDataValue() && v == m_ConstData->GetNoDataValue());
}

// False tells the layer's Edit that nothing changed, so a read-only map is neither marked as
// modified nor announced as changed.
template <class D>
bool HxConstRasterMapLayerImpl<D>::SetValue(uint32_t /*row*/, uint32_t /*col*/, double /*value*/)
{
    return false;
}

template <class D>
bool HxConstRasterMapLayerImpl<D>::FloodFill(uint32_t /*row*/, uint32_t /*col*/, double /*value*/)
{
    return false;
}

// Walks the pixels, not the cells: a pixel takes the cell under its upper left corner, so the work
// grows with the visible area and not with the map. The row and column bounds are the fractional
// cells that the whole of target spans.
template <class D>
void HxConstRasterMapLayerImpl<D>::Draw(HxDrawingSurface& surface, const HxPixelRect& bitmapRect,
                                        const HxMapLegend& legend, const HxPixelRect& target, double rowStart,
                                        double colStart, double rowEnd, double colEnd) const
{
    const D& data = *m_ConstData;
    const uint32_t nRows = data.NRows();
    const uint32_t nCols = data.NCols();
    const int height = target.bottom - target.top;
    const int width = target.right - target.left;
    if (nRows == 0 || nCols == 0 || width <= 0 || height <= 0)
        return;

    // The target in surface pixels, cut to the surface and to the bitmap.
    const int64_t x0 = static_cast<int64_t>(target.left) - bitmapRect.left;
    const int64_t y0 = static_cast<int64_t>(target.top) - bitmapRect.top;
    const int64_t surfaceWidth = std::min<int64_t>(surface.GetWidth(), bitmapRect.Width());
    const int64_t surfaceHeight = std::min<int64_t>(surface.GetHeight(), bitmapRect.Height());
    // x0 and y0 are negative when target begins outside the bitmap. With target.left 40 and
    // bitmapRect.left 50, x0 is -10, so drawing starts at surface column 0, which is 10 pixels
    // into the target.
    const int64_t left = std::max<int64_t>(x0, 0);
    const int64_t right = std::min<int64_t>(x0 + width, surfaceWidth);
    const int64_t top = std::max<int64_t>(y0, 0);
    const int64_t bottom = std::min<int64_t>(y0 + height, surfaceHeight);
    if (left >= right || top >= bottom)
        return;

    // The steps come from the full target, so that cutting it leaves the scale alone: columns 2.5
    // to 6.5 over 200 pixels step by 0.02.
    const double rowStep = (rowEnd - rowStart) / height;
    const double colStep = (colEnd - colStart) / width;

    // The columns of the pixels of a row are the same in every row.
    std::vector<uint32_t> columns(static_cast<std::size_t>(right - left));
    double c = colStart + static_cast<double>(left - x0) * colStep;
    for (uint32_t& column : columns)
    {
        column = CellIndex(c, nCols);
        c += colStep;
    }

    const bool hasNoData = data.HasNoDataValue();
    const T noData = data.GetNoDataValue();
    surface.BeginPixelAccess();
    double r = rowStart + static_cast<double>(top - y0) * rowStep;
    for (int64_t y = top; y < bottom; ++y)
    {
        const uint32_t row = CellIndex(r, nRows);
        uint32_t* pixels = surface.Row(static_cast<int>(y)) + left;
        {
            // Locked per row, so that an edit waits for a row and not for the whole picture.
            const std::shared_lock<std::shared_mutex> lock(m_CellGuard);
            const HxRasterCellAccess::HxRowReader<D> cells(data, row);
            const std::size_t count = columns.size();
            for (std::size_t i = 0; i < count; ++i)
            {
                const T v = cells[columns[i]];
                // No-data pixels are skipped, so what the surface already holds there stays
                // visible.
                if (hasNoData && v == noData)
                    continue;
                pixels[i] = HxColourToPixel(legend.GetColor(static_cast<double>(v)));
            }
        }
        r += rowStep;
    }
    surface.EndPixelAccess();
}

// Converts first, as that needs no lock, and leaves the map alone when the conversion fails or the
// cell already holds the value.
template <class D> bool HxRasterMapLayerImpl<D>::SetValue(uint32_t row, uint32_t col, double value)
{
    T cell;
    if (!HxRasterCellAccess::ToCellValue(value, cell))
        return false;
    const std::unique_lock<std::shared_mutex> lock(this->m_CellGuard);
    if (static_cast<T>((*this->m_ConstData)(row, col)) == cell)
        return false;
    (*m_Data)(row, col) = cell;
    return true;
}

// Spreads breadth first over cells that hold the start cell's old value and touch by a side, not
// just a corner. Filling the row 3 3 5 3 from its left end with 7 gives 7 7 5 3. The lock is held
// throughout, so Draw sees no row half filled.
template <class D> bool HxRasterMapLayerImpl<D>::FloodFill(uint32_t row, uint32_t col, double value)
{
    T fill;
    if (!HxRasterCellAccess::ToCellValue(value, fill))
        return false;
    const std::unique_lock<std::shared_mutex> lock(this->m_CellGuard);
    const D& cells = *this->m_ConstData;
    const T old = cells(row, col);
    // Without this return the fill would never end: a cell just written would still match old and
    // be queued again.
    if (old == fill)
        return false;
    const uint32_t nRows = cells.NRows();
    const uint32_t nCols = cells.NCols();
    // Each cell is written before it is queued, so it is queued at most once and the queue holds
    // only the front of the fill.
    std::deque<std::pair<uint32_t, uint32_t>> queue;
    (*m_Data)(row, col) = fill;
    queue.emplace_back(row, col);
    auto visit = [&](uint32_t r, uint32_t c)
    {
        if (cells(r, c) == old)
        {
            (*m_Data)(r, c) = fill;
            queue.emplace_back(r, c);
        }
    };
    while (!queue.empty())
    {
        const auto [r, c] = queue.front();
        queue.pop_front();
        // The indices are unsigned, so the test must come before the subtraction, which would wrap
        // at 0.
        if (r > 0)
            visit(r - 1, c);
        if (r + 1 < nRows)
            visit(r + 1, c);
        if (c > 0)
            visit(r, c - 1);
        if (c + 1 < nCols)
            visit(r, c + 1);
    }
    return true;
}

namespace
{
template <class D> std::unique_ptr<HxRasterMapLayer::Impl> MakeImpl(const D* data, D* writable)
{
    if (writable != nullptr)
        return std::make_unique<HxRasterMapLayerImpl<D>>(writable);
    return std::make_unique<HxConstRasterMapLayerImpl<D>>(data);
}

// The worker for maps of cell type T; null when the map is of another type.
template <class T> std::unique_ptr<HxRasterMapLayer::Impl> TryCellType(const HxMap* map, HxMap* writable)
{
    const auto* raster = dynamic_cast<const HxRasterMap<T>*>(map);
    if (raster == nullptr)
        return nullptr;
    const HxRasterMapData<T>* data = raster->GetData();
    if (data == nullptr)
        throw std::invalid_argument("Raster map holds no cells.");
    // Relies on writable being the same object as map, as the layer's constructors pass it, so
    // that the dynamic_cast above vouches for its type too.
    HxRasterMapData<T>* writableData =
        writable != nullptr ? static_cast<HxRasterMap<T>*>(writable)->GetData() : nullptr;
    // The storage type selects the static_cast, with callback data as the default. Casting a null
    // writableData keeps it null, so MakeImpl still picks the read-only worker.
    switch (raster->GetType())
    {
    case EInMemory:
        return MakeImpl(static_cast<const HxInMemoryRasterMapData<T>*>(data),
                        static_cast<HxInMemoryRasterMapData<T>*>(writableData));
    case ETiled:
        return MakeImpl(static_cast<const HxTiledRasterMapData<T>*>(data),
                        static_cast<HxTiledRasterMapData<T>*>(writableData));
    default:
        return MakeImpl(static_cast<const HxCallbackRasterMapData<T>*>(data),
                        static_cast<HxCallbackRasterMapData<T>*>(writableData));
    }
}
} // namespace

// Tries the cell types in turn until one matches. A null map matches none and ends in the
// exception too.
std::unique_ptr<HxRasterMapLayer::Impl> HxCreateRasterMapLayerImpl(const HxMap* map, HxMap* writable)
{
    std::unique_ptr<HxRasterMapLayer::Impl> impl;
    if (!(impl = TryCellType<unsigned char>(map, writable)) &&
        !(impl = TryCellType<unsigned short>(map, writable)) && !(impl = TryCellType<short>(map, writable)) &&
        !(impl = TryCellType<unsigned int>(map, writable)) && !(impl = TryCellType<int>(map, writable)) &&
        !(impl = TryCellType<float>(map, writable)) && !(impl = TryCellType<double>(map, writable)))
        throw std::invalid_argument("Unsupported type of raster map.");
    return impl;
}

// The template bodies stand in this source file, so other units can link only to the instances
// listed here. A new cell type has to be added both here and in HxCreateRasterMapLayerImpl.
#define HX_RASTER_IMPL_INSTANCE(T)                                                                           \
    template class HxConstRasterMapLayerImpl<HxInMemoryRasterMapData<T>>;                                    \
    template class HxConstRasterMapLayerImpl<HxTiledRasterMapData<T>>;                                       \
    template class HxConstRasterMapLayerImpl<HxCallbackRasterMapData<T>>;                                    \
    template class HxRasterMapLayerImpl<HxInMemoryRasterMapData<T>>;                                         \
    template class HxRasterMapLayerImpl<HxTiledRasterMapData<T>>;                                            \
    template class HxRasterMapLayerImpl<HxCallbackRasterMapData<T>>;
HX_RASTER_IMPL_INSTANCE(unsigned char)
HX_RASTER_IMPL_INSTANCE(unsigned short)
HX_RASTER_IMPL_INSTANCE(short)
HX_RASTER_IMPL_INSTANCE(unsigned int)
HX_RASTER_IMPL_INSTANCE(int)
HX_RASTER_IMPL_INSTANCE(float)
HX_RASTER_IMPL_INSTANCE(double)
