#pragma once

// Byte helpers of the codec tests: bytes as hex text, and the codes of GIF image data read back
// independently of the compressor.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace AnimTest
{
/// `count` bytes as upper-case hex pairs separated by blanks.
inline std::string Hex(const uint8_t* bytes, std::size_t count)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
    {
        if (!text.empty())
            text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

inline std::string Hex(const std::vector<uint8_t>& bytes)
{
    return Hex(bytes.data(), bytes.size());
}

/// The codes of table-based image data with the widths a GIF decoder reads them at: entries are
/// added after every code but the first after a clear, and the width grows when the next entry
/// reaches 2^width.
inline std::vector<std::pair<unsigned, int>> ReadCodes(const std::vector<uint8_t>& data)
{
    const int b = data[0];
    std::vector<uint8_t> stream;
    for (std::size_t pos = 1; data[pos] != 0; pos += data[pos] + 1)
        stream.insert(stream.end(), data.begin() + pos + 1, data.begin() + pos + 1 + data[pos]);
    std::vector<std::pair<unsigned, int>> codes;
    const unsigned clear = 1u << b;
    int width = b + 1;
    unsigned next = clear + 2;
    bool first = true;
    std::size_t bit = 0;
    while (bit + width <= stream.size() * 8)
    {
        unsigned code = 0;
        for (int i = 0; i < width; ++i, ++bit)
            code |= ((stream[bit / 8] >> (bit % 8)) & 1u) << i;
        codes.emplace_back(code, width);
        if (code == clear + 1)
            break;
        if (code == clear)
        {
            width = b + 1;
            next = clear + 2;
            first = true;
            continue;
        }
        if (!first && next < 4096 && ++next == (1u << width) && width < 12)
            ++width;
        first = false;
    }
    return codes;
}
} // namespace AnimTest
