/*
 * Recognises the mask that accepts every cell by the address of its getter, so that a count need
 * not call it, and looks up the class of a single float or double cell in a legend, with -1 for
 * no-data.
 */
#include "HxContingencyTableCounterImpl.h"

#include "LandweaveLib/HxMapLegend.h"

using namespace LandweaveLib::MapData;

short AcceptAllCells(uint32_t /*row*/, uint32_t /*col*/)
{
    return 1;
}

namespace HxContingency
{
bool AcceptsEveryCell(const HxCallbackRasterMapData<short>& mask)
{
    using Getter = short (*)(uint32_t, uint32_t);
    const auto* callback = dynamic_cast<const HxFunctionRasterMapCallback<short>*>(mask.GetCallback().get());
    if (!callback)
        return false;
    // The target is null unless the stored callable is a plain function of exactly this signature,
    // so a lambda that returns 1 everywhere is not recognised and is still called per cell.
    const Getter* getter = callback->GetGetter().target<Getter>();
    return getter && *getter == &AcceptAllCells;
}
} // namespace HxContingency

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
