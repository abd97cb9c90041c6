/*
 * Paints the host's six tool bar images in code and hands them out by resource number. Each image
 * has a function that answers the colour of one pixel, and a Picture calls it for the whole grid
 * and keeps the result. The lookup builds all six pictures on its first call, even for an unknown
 * number; later calls only choose a pointer.
 */
#include "HxHostBitmaps.h"

#include "LandweaveLib/HxResourceManager.h"

#include <array>
#include <cstdint>
#include <functional>

namespace
{
constexpr int Size = 16;

/// A 16 × 16 image painted from a function of the pixel's column and row that answers
/// 0xAARRGGBB (0 for transparent).
struct Picture
{
    std::array<uint32_t, Size * Size> pixels{};
    HxImageResource image{Size, Size, nullptr};

    explicit Picture(const std::function<uint32_t(int, int)>& paint)
    {
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x)
                pixels[static_cast<std::size_t>(y * Size + x)] = paint(x, y);
        // Points into this object's own array: a copied Picture would still refer to the pixels of
        // the one it was copied from, so pictures are built where they stay.
        image.pixels = pixels.data();
    }
};

bool Inside(int x, int y, int left, int top, int right, int bottom)
{
    return x >= left && x <= right && y >= top && y <= bottom;
}

/// Whether (x, y) lies in the triangle pointing right (`right` true) or left, with its flat side at
/// column `base` and its tip at column `tip`, centred on row 7.5.
bool InTriangle(int x, int y, int base, int tip, bool right)
{
    const int depth = right ? x - base : base - x;
    const int length = right ? tip - base : base - tip;
    if (depth < 0 || depth > length)
        return false;
    // Dividing by length + 1 keeps the tip visible. With base 3 and tip 13 the half height is 6.5
    // at column 3 (rows 1 to 14) and about 0.59 at column 13 (rows 7 and 8); dividing by length
    // would give 0 there and paint nothing.
    const double half = 6.5 * (1.0 - static_cast<double>(depth) / (length + 1));
    return y + 0.5 >= 8.0 - half && y + 0.5 <= 8.0 + half;
}

constexpr uint32_t Outline = 0xFF203040u;
constexpr uint32_t Green = 0xFF2E9E3Eu;
constexpr uint32_t Blue = 0xFF2F5F9Fu;
constexpr uint32_t Red = 0xFFC83232u;

uint32_t Save(int x, int y)
{
    if (!Inside(x, y, 1, 1, 14, 14))
        return 0;
    if (x == 1 || x == 14 || y == 1 || y == 14)
        return Outline;
    if (Inside(x, y, 4, 2, 11, 6))
        return 0xFFFFFFFFu; // the label
    if (Inside(x, y, 5, 10, 10, 13))
        return 0xFFB0B8C0u; // the shutter
    return Blue;
}

uint32_t Open(int x, int y)
{
    // A folder: its tab, then its body.
    if (Inside(x, y, 1, 3, 6, 4))
        return y == 3 ? Outline : 0xFFE8B83Au;
    if (!Inside(x, y, 1, 5, 14, 13))
        return 0;
    if (x == 1 || x == 14 || y == 5 || y == 13)
        return Outline;
    return 0xFFF2CC55u;
}

uint32_t Reset(int x, int y)
{
    if (Inside(x, y, 2, 2, 3, 13))
        return Blue;
    return InTriangle(x, y, 13, 4, false) ? Blue : 0;
}

uint32_t Run(int x, int y)
{
    return InTriangle(x, y, 3, 13, true) ? Green : 0;
}

uint32_t Step(int x, int y)
{
    // The triangle ends at column 10, so column 11 stays transparent between tip and bar.
    if (Inside(x, y, 12, 2, 13, 13))
        return Green;
    return InTriangle(x, y, 2, 10, true) ? Green : 0;
}

uint32_t Stop(int x, int y)
{
    if (!Inside(x, y, 3, 3, 12, 12))
        return 0;
    return x == 3 || x == 12 || y == 3 || y == 12 ? 0xFF8C1E1Eu : Red;
}
} // namespace

const HxImageResource* HxHostBitmap(unsigned id)
{
    // Static, because callers get pointers into these objects.
    static const Picture save(Save);
    static const Picture open(Open);
    static const Picture reset(Reset);
    static const Picture run(Run);
    static const Picture step(Step);
    static const Picture stop(Stop);
    switch (id)
    {
    case 213:
        return &save.image;
    case 214:
        return &open.image;
    case 215:
        return &reset.image;
    case 216:
        return &run.image;
    case 217:
        return &step.image;
    case 218:
        return &stop.image;
    default:
        return nullptr;
    }
}
