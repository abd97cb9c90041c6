/*
 * Counts class pairs cell by cell using nothing but the public access of maps and legends, so that
 * the tests have a result to hold the counting classes against. A cell has to pass the mask, then
 * map 1's no-data and legend tests, then map 2's, and the first failure drops it.
 */
#pragma once

#include "LandweaveMFCUISDK/HxContingencyTableCounter.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxRasterMap.h"

#include <algorithm>

namespace ContingencyTest
{
using LandweaveLib::MapData::HxRasterMap;

/// Plain loops over the cells: the rule every count follows, asked of the maps and legends directly.
template <class T1, class T2>
HxContingencyCountMatrix ReferenceCount(const HxMapLegend& legend1, const HxMapLegend& legend2,
                                        const HxRasterMap<T1>& map1, const HxRasterMap<T2>& map2,
                                        const HxRasterMap<short>& mask)
{
    const int n1 = legend1.GetNClasses();
    const int n2 = legend2.GetNClasses();
    // A legend that reports a negative number of classes gives no rows or columns; unclamped, the
    // number would turn into a huge vector size.
    HxContingencyCountMatrix result(std::max(n1, 0), std::vector<int64_t>(std::max(n2, 0)));
    for (uint32_t r = 0; r < map1.NRows(); ++r)
        for (uint32_t c = 0; c < map1.NCols(); ++c)
        {
            if (mask(r, c) <= 0)
                continue;
            const T1 x1 = map1(r, c);
            if (map1.HasNoDataValue() && x1 == map1.GetNoDataValue())
                continue;
            const int i = legend1.GetLegendIndex(static_cast<double>(x1));
            if (i < 0 || i >= n1)
                continue;
            const T2 x2 = map2(r, c);
            if (map2.HasNoDataValue() && x2 == map2.GetNoDataValue())
                continue;
            const int j = legend2.GetLegendIndex(static_cast<double>(x2));
            if (j < 0 || j >= n2)
                continue;
            ++result[i][j];
        }
    return result;
}
} // namespace ContingencyTest
