#pragma once

// A block with one output map and its legend, for the map animation's tests.

#include "Anim/GifCodec.h"

#include "LandweaveLib/HxExtentInfo.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxOutputPort.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AnimationTest
{
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxRasterMap;
using MapID = HxMapElement::MapID;
using AnimGif::GifColour;

/// Legend colours (0x00BBGGRR) of classes 0, 1 and 2.
inline const std::vector<uint32_t> kColours{0x000000C8u, 0x0000A000u, 0x00F00000u};

inline GifColour ColourOf(uint32_t colour)
{
    return GifColour{uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
}

/// A block ("Land_use" unless named otherwise) with the output map "LandUse" (10 rows × 20 columns of 50 units: a world of
/// 1000 × 500) of classes 0-2, published with its legend file.
class MapBlock : public HxElementaryModelBlock
{
public:
    explicit MapBlock(const std::string& legendFile, const std::string& id = "Land_use")
        : HxElementaryModelBlock(id, Yearly),
          map(10, 20, HxExtentInfo(0.0, 0.0, 10u, 20u, 50.0), 0, LandweaveLib::MapData::EInMemory)
    {
        RegisterOutputPort(new HxOutputPort<HxRasterMap<int>>(*this, "LandUse", Transitory, &map));
        SetMaps({new HxRasterMapElement(map, MapID("LandUse"), "Land use", legendFile, true, false, "")});
        Fill(0);
    }
    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "AnimationTestBlock"; }
    const char* GetLibraryName() const override { return "AnimationTest.so"; }

    /// Column c holds class (c / 7 + shift) % 3.
    void Fill(int shift)
    {
        for (uint32_t r = 0; r < 10; ++r)
        {
            auto it = map.beginRow(r);
            for (uint32_t c = 0; c < 20; ++c, ++it)
                *it = static_cast<int>((c / 7 + shift) % 3);
        }
    }
    int ClassAt(uint32_t, uint32_t c) const { return static_cast<int>((c / 7 + m_Shift) % 3); }

    int m_Shift = 0;
    HxRasterMap<int> map;
};

} // namespace AnimationTest
