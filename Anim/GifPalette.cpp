/*
 * Reduces 24-bit images to byte indices into a palette. MedianCutPalette derives a palette from
 * the colour counts of an image; MapToPalette and DiffuseToPalette then turn an image into
 * indices, the second also carrying each pixel's error on to its neighbours. Both mappers keep the
 * answers of Nearest in a hash map, so its linear search runs once per distinct colour. Indices
 * are narrowed to a byte, so a palette passed in must hold at most 256 entries. Pixels carry red
 * in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
 */
#include "Anim/GifCodec.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace AnimGif
{
namespace
{
GifColour ToColour(uint32_t pixel)
{
    GifColour colour;
    colour.red = static_cast<uint8_t>(pixel >> 16);
    colour.green = static_cast<uint8_t>(pixel >> 8);
    colour.blue = static_cast<uint8_t>(pixel);
    return colour;
}

uint32_t ToPixel(const GifColour& colour)
{
    return (uint32_t{colour.red} << 16) | (uint32_t{colour.green} << 8) | colour.blue;
}

// Compares squared distances, which order colours as true distances do without a root. On a tie
// the lower index wins, because only a strictly smaller distance replaces the best. An empty
// palette gives 0, which is no valid index, so callers test for it first.
int Nearest(const std::vector<GifColour>& palette, int red, int green, int blue)
{
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < palette.size(); ++i)
    {
        const long dr = red - palette[i].red;
        const long dg = green - palette[i].green;
        const long db = blue - palette[i].blue;
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance)
        {
            bestDistance = distance;
            best = static_cast<int>(i);
            if (distance == 0)
                break;
        }
    }
    return best;
}

/// A box of the colour cube over a run of the distinct colours, for median cut.
struct Box
{
    size_t begin;
    size_t end;
    int channel;
    int range;
};

// Channel 0 is red, 1 green and 2 blue: for 0x102030, channel 1 shifts by 8 and gives 0x20.
int Channel(uint32_t pixel, int channel)
{
    return static_cast<int>((pixel >> (16 - 8 * channel)) & 0xFF);
}

// Sets the channel in which the colours of the box spread furthest, and that spread. Equal spreads
// go to the earlier channel, red first. A box of one colour gets range 0.
void Measure(const std::vector<std::pair<uint32_t, size_t>>& colours, Box& box)
{
    int low[3] = {255, 255, 255};
    int high[3] = {0, 0, 0};
    for (size_t i = box.begin; i < box.end; ++i)
        for (int c = 0; c < 3; ++c)
        {
            low[c] = std::min(low[c], Channel(colours[i].first, c));
            high[c] = std::max(high[c], Channel(colours[i].first, c));
        }
    box.channel = 0;
    box.range = -1;
    for (int c = 0; c < 3; ++c)
        if (high[c] - low[c] > box.range)
        {
            box.range = high[c] - low[c];
            box.channel = c;
        }
}
} // namespace

std::vector<uint8_t> MapToPalette(const RgbImage& image, const std::vector<GifColour>& palette)
{
    std::vector<uint8_t> indices(image.pixels.size());
    if (palette.empty())
        return indices;
    std::unordered_map<uint32_t, uint8_t> lookup;
    // Going backwards lets the lowest index overwrite later duplicates of a colour, which matches
    // how Nearest settles ties.
    for (size_t i = palette.size(); i-- > 0;)
        lookup[ToPixel(palette[i])] = static_cast<uint8_t>(i);
    // No masked pixel can equal this value, so the first pixel goes through the lookup; after
    // that, runs of one colour skip it.
    uint32_t lastPixel = 0xFFFFFFFFu;
    uint8_t lastIndex = 0;
    for (size_t i = 0; i < image.pixels.size(); ++i)
    {
        const uint32_t pixel = image.pixels[i] & 0x00FFFFFFu;
        if (pixel != lastPixel)
        {
            auto found = lookup.find(pixel);
            if (found == lookup.end())
            {
                const GifColour colour = ToColour(pixel);
                found = lookup
                            .emplace(pixel, static_cast<uint8_t>(
                                                Nearest(palette, colour.red, colour.green, colour.blue)))
                            .first;
            }
            lastPixel = pixel;
            lastIndex = found->second;
        }
        indices[i] = lastIndex;
    }
    return indices;
}

std::vector<GifColour> MedianCutPalette(const RgbImage& image, int maxColours)
{
    maxColours = std::clamp(maxColours, 1, 256);
    std::unordered_map<uint32_t, size_t> counts;
    for (uint32_t pixel : image.pixels)
        ++counts[pixel & 0x00FFFFFFu];
    std::vector<std::pair<uint32_t, size_t>> colours(counts.begin(), counts.end());
    // The hash map yields its entries in no specified order; sorting makes the cut start from the
    // same order for the same colours.
    std::sort(colours.begin(), colours.end());
    std::vector<GifColour> palette;
    if (colours.empty())
        return palette;

    std::vector<Box> boxes{Box{0, colours.size(), 0, 0}};
    Measure(colours, boxes[0]);
    while (static_cast<int>(boxes.size()) < maxColours)
    {
        // Split the widest box that still holds two colours at the median of its pixel count.
        auto widest = std::max_element(
            boxes.begin(), boxes.end(),
            [](const Box& a, const Box& b)
            { return (a.end - a.begin > 1 ? a.range : -1) < (b.end - b.begin > 1 ? b.range : -1); });
        // Boxes of one colour count as -1 in the comparison, so if the winner cannot be split,
        // none can. The palette is then shorter than `maxColours`.
        if (widest->end - widest->begin < 2)
            break;
        Box box = *widest;
        // Only the box's own run is reordered, so the runs of the other boxes stay intact.
        std::sort(colours.begin() + box.begin, colours.begin() + box.end,
                  [channel = box.channel](const auto& a, const auto& b)
                  { return Channel(a.first, channel) < Channel(b.first, channel); });
        size_t total = 0;
        for (size_t i = box.begin; i < box.end; ++i)
            total += colours[i].second;
        size_t half = 0;
        size_t split = box.begin + 1;
        // Stopping before the last colour leaves at least one on either side. Counts 5, 1, 1, 1
        // split after the first, since 5 * 2 >= 8; counts 1, 1, 6 never reach half in the loop and
        // split before the last.
        for (size_t i = box.begin; i < box.end - 1; ++i)
        {
            half += colours[i].second;
            split = i + 1;
            if (half * 2 >= total)
                break;
        }
        Box low{box.begin, split, 0, 0};
        Box high{split, box.end, 0, 0};
        Measure(colours, low);
        Measure(colours, high);
        *widest = low;
        // Appending may move the vector's storage and invalidate `widest`, so it has to follow the
        // write through that iterator.
        boxes.push_back(high);
    }

    for (const Box& box : boxes)
    {
        uint64_t sums[3] = {0, 0, 0};
        uint64_t weight = 0;
        for (size_t i = box.begin; i < box.end; ++i)
        {
            for (int c = 0; c < 3; ++c)
                sums[c] += uint64_t(Channel(colours[i].first, c)) * colours[i].second;
            weight += colours[i].second;
        }
        // The entry is the mean weighted by pixel count, and adding half the weight rounds it to
        // nearest: red 10 once and 11 twice give (32 + 1) / 3 = 11. The weight is not zero, as
        // each box keeps at least one counted colour.
        GifColour colour;
        colour.red = static_cast<uint8_t>((sums[0] + weight / 2) / weight);
        colour.green = static_cast<uint8_t>((sums[1] + weight / 2) / weight);
        colour.blue = static_cast<uint8_t>((sums[2] + weight / 2) / weight);
        palette.push_back(colour);
    }
    return palette;
}

// Floyd-Steinberg dithering, left to right in every row. `image.pixels` must hold width × height
// pixels; a negative size counts as 0 and gives an empty result.
std::vector<uint8_t> DiffuseToPalette(const RgbImage& image, const std::vector<GifColour>& palette)
{
    const int width = image.width;
    const int height = image.height;
    std::vector<uint8_t> indices(size_t(std::max(width, 0)) * std::max(height, 0));
    if (palette.empty() || indices.empty())
        return indices;
    // Errors of the current and the next row, in sixteenths, per channel.
    std::vector<std::array<int, 3>> current(width + 2), next(width + 2);
    std::unordered_map<uint32_t, uint8_t> cache;
    for (int y = 0; y < height; ++y)
    {
        // After the swap this buffer still holds the errors of the row just finished.
        std::fill(next.begin(), next.end(), std::array<int, 3>{0, 0, 0});
        for (int x = 0; x < width; ++x)
        {
            const uint32_t pixel = image.pixels[size_t(y) * width + x];
            int wanted[3];
            for (int c = 0; c < 3; ++c)
                wanted[c] = std::clamp(Channel(pixel, c) + current[x + 1][c] / 16, 0, 255);
            const uint32_t key =
                (uint32_t(wanted[0]) << 16) | (uint32_t(wanted[1]) << 8) | uint32_t(wanted[2]);
            auto found = cache.find(key);
            if (found == cache.end())
                found =
                    cache
                        .emplace(key, static_cast<uint8_t>(Nearest(palette, wanted[0], wanted[1], wanted[2])))
                        .first;
            const uint8_t index = found->second;
            indices[size_t(y) * width + x] = index;
            const GifColour& got = palette[index];
            const int gotChannels[3] = {got.red, got.green, got.blue};
            for (int c = 0; c < 3; ++c)
            {
                // Column x has its error at x + 1, so the shares that fall left or right of the
                // image land in the two spare cells without a bounds test. The weights 7, 3, 5 and
                // 1 add up to 16: wanting 100 and getting 90 passes 70 sixteenths to the right,
                // which that pixel reads as 70 / 16 = 4.
                const int error = wanted[c] - gotChannels[c];
                current[x + 2][c] += error * 7;
                next[x][c] += error * 3;
                next[x + 1][c] += error * 5;
                next[x + 2][c] += error;
            }
        }
        std::swap(current, next);
    }
    return indices;
}
} // namespace AnimGif
