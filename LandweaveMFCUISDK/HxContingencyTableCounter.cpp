#include "LandweaveMFCUISDK/HxContingencyTableCounter.h"

#include "LandweaveLib/HxMapLegend.h"

using namespace LandweaveLib::MapData;

short AcceptAllCells(uint32_t /*row*/, uint32_t /*col*/)
{
    return 1;
}

namespace
{
template <class T>
int ClassOfCell(const HxMapLegend& legend, const HxRasterMap<T>& map,
                const typename HxRasterMap<T>::ConstCellIterator& it)
{
    const T value = *it;
    if (map.IsNoData(value))
        return -1;
    return legend.GetLegendIndex(static_cast<double>(value));
}
} // namespace

int HxContingencyTableCounter::GetClassIndex(const HxMapLegend& legend, const HxRasterMap<float>& map,
                                             const HxRasterMap<float>::ConstCellIterator& it)
{
    return ClassOfCell(legend, map, it);
}

int HxContingencyTableCounter::GetClassIndex(const HxMapLegend& legend, const HxRasterMap<double>& map,
                                             const HxRasterMap<double>::ConstCellIterator& it)
{
    return ClassOfCell(legend, map, it);
}
