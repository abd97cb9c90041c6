#pragma once

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxResourceManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace RasterTest
{
using LandweaveLib::MapData::ECallback;
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::ETiled;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxRasterMap;
using LandweaveLib::MapData::HxRasterMapType;

constexpr HxRasterMapType Kinds[] = {EInMemory, ETiled, ECallback};

inline const char* KindName(HxRasterMapType kind)
{
    return kind == EInMemory ? "in memory" : kind == ETiled ? "tiled" : "callback";
}

/// A map of `rows` × `cols` cells of type T in storage `kind`, filled row by row from `values`
/// (converted to T), lower-left corner (xll, yll). Callback maps keep their cells in a vector that
/// the getter and setter share.
template <class T>
std::unique_ptr<HxRasterMap<T>> MakeMap(HxRasterMapType kind, uint32_t rows, uint32_t cols,
                                        const std::vector<double>& values, double cellSize = 1.0,
                                        double xll = 0.0, double yll = 0.0)
{
    const HxExtentInfo extent(xll, yll, rows, cols, cellSize);
    std::unique_ptr<HxRasterMap<T>> map;
    if (kind == ECallback)
    {
        auto cells = std::make_shared<std::vector<T>>(static_cast<std::size_t>(rows) * cols, T());
        map = std::make_unique<HxRasterMap<T>>(
            rows, cols, extent,
            [cells, cols](uint32_t r, uint32_t c) { return (*cells)[std::size_t(r) * cols + c]; },
            [cells, cols](uint32_t r, uint32_t c, T v) { (*cells)[std::size_t(r) * cols + c] = v; });
    }
    else
    {
        map = std::make_unique<HxRasterMap<T>>(rows, cols, extent, T(), kind);
    }
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < cols; ++c)
        {
            const std::size_t i = std::size_t(r) * cols + c;
            if (i < values.size())
            {
                auto it = map->beginRow(r);
                it += static_cast<int32_t>(c);
                *it = static_cast<T>(values[i]);
            }
        }
    return map;
}

/// The colour of class i in `MakeCategoricLegend`.
inline uint32_t ClassColour(int i)
{
    return static_cast<uint32_t>((i * 10) & 0xFF) | 0x8000u | (0x40u << 16);
}

/// A categoric legend of `n` classes: class i stands for the value i and has the colour `ClassColour(i)`.
inline void MakeCategoricLegend(HxMapLegend& legend, int n)
{
    std::vector<std::string> names;
    std::vector<uint32_t> colours;
    for (int i = 0; i < n; ++i)
    {
        names.push_back("class " + std::to_string(i));
        colours.push_back(ClassColour(i));
    }
    legend.CreateLegend(names, colours);
}

/// The host's language resources, loaded once into the process's resource manager.
inline void LoadLanguageResources()
{
    HxResourceManager& resources = HxResourceManagerSingleton::Instance();
    if (resources.GetModule() != nullptr)
        return;
    resources.SetBaseName("veviv");
    ASSERT_TRUE(resources.SetLanguage("EN"));
}
} // namespace RasterTest
