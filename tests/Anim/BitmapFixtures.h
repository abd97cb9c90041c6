#pragma once

// Bitmap files made to measure for the tests of the animated-GIF server.

#include "Anim/ServerAnimation.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace AnimTest
{
using AnimGif::Server::RgbTriple;

/// An 8-bit (or other) bitmap file as the tests need it; rows are given top row first.
struct BitmapLayout
{
    int32_t width = 1;
    /// Negative: rows stored top-down.
    int32_t height = 1;
    uint16_t bitsPerPixel = 8;
    uint32_t infoSize = 40;
    uint32_t tableEntries = 256;
    uint32_t coloursUsed = 0;
    uint32_t compression = 0;
    uint32_t imageSizeField = 0;
    /// std::vector<uint8_t> between the colour table and the pixels (the pixel offset points past them).
    uint32_t gap = 0;
    std::vector<uint8_t> rows;
    uint8_t filler = 0xEE;
};

/// Colour i of the fixtures' tables; the file stores it as blue, green, red.
inline RgbTriple FixtureColour(size_t i)
{
    return RgbTriple{static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i)};
}

inline void PutDoubleWord(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline std::vector<uint8_t> MakeBitmap(const BitmapLayout& layout)
{
    const uint32_t width = static_cast<uint32_t>(std::abs(layout.width));
    const uint32_t height = static_cast<uint32_t>(std::abs(layout.height));
    const uint32_t stride = (width * layout.bitsPerPixel + 31) / 32 * 4;
    const uint32_t offset = 14 + layout.infoSize + layout.tableEntries * 4 + layout.gap;
    std::vector<uint8_t> out(offset + size_t(stride) * height, 0);
    out[0] = 'B';
    out[1] = 'M';
    PutDoubleWord(out, 2, static_cast<uint32_t>(out.size()));
    PutDoubleWord(out, 10, offset);
    PutDoubleWord(out, 14, layout.infoSize);
    PutDoubleWord(out, 18, static_cast<uint32_t>(layout.width));
    PutDoubleWord(out, 22, static_cast<uint32_t>(layout.height));
    out[26] = 1;
    out[28] = static_cast<uint8_t>(layout.bitsPerPixel);
    out[29] = static_cast<uint8_t>(layout.bitsPerPixel >> 8);
    PutDoubleWord(out, 30, layout.compression);
    PutDoubleWord(out, 34, layout.imageSizeField);
    PutDoubleWord(out, 46, layout.coloursUsed);
    for (uint32_t i = 0; i < layout.tableEntries; ++i)
    {
        const RgbTriple colour = FixtureColour(i);
        const size_t at = 14 + layout.infoSize + i * 4;
        out[at] = colour.blue;
        out[at + 1] = colour.green;
        out[at + 2] = colour.red;
    }
    for (uint32_t row = 0; row < height; ++row)
    {
        const uint32_t stored = layout.height < 0 ? row : height - 1 - row;
        uint8_t* target = &out[offset + size_t(stored) * stride];
        std::fill(target, target + stride, layout.filler);
        if (layout.bitsPerPixel == 8)
            for (uint32_t x = 0; x < width; ++x)
                target[x] =
                    layout.rows.empty() ? static_cast<uint8_t>(x + row) : layout.rows[size_t(row) * width + x];
    }
    return out;
}

} // namespace AnimTest
