// The sampling program's own resources by number: its icon (128), a map with a lattice of sampled
// cells. A lookup in the program's handle searches the process's global scope, so the program
// exports its own table.

#include "HxGridsiftDlg.h"

#include "LandweaveLib/HxResourceManager.h"

#include <cstdint>
#include <vector>

namespace
{

std::vector<std::uint32_t> DrawIcon(int size)
{
    const std::uint32_t patches[4] = {0xFF4E9A3A, 0xFFE0C35A, 0xFF3A78B8, 0xFFB85C3A};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size, 0);
    for (int y = 1; y < size - 1; ++y)
        for (int x = 1; x < size - 1; ++x)
        {
            const bool frame = x < 2 || y < 2 || x >= size - 2 || y >= size - 2;
            const bool sample = (x - 2) % 6 < 2 && (y - 2) % 6 < 2 && x < size - 4 && y < size - 4;
            const int patch = (x * 2 / size) + 2 * (y * 2 / size);
            pixels[static_cast<std::size_t>(y) * size + x] =
                frame ? 0xFF303030 : (sample ? 0xFFFFFFFF : patches[patch]);
        }
    return pixels;
}

} // namespace

extern "C" __attribute__((visibility("default"))) const void* LandweaveFindResource(unsigned kind,
                                                                                    unsigned id)
{
    if (kind != HxResourceIcon || id != Gridsift::HxGridsiftDlg::IDI_MAINFRAME)
        return nullptr;
    static const std::vector<std::uint32_t> pixels = DrawIcon(32);
    static const HxImageResource icon{32, 32, pixels.data()};
    return &icon;
}
