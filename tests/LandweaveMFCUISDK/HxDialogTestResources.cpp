// A resource library for the dialog and window tests: pictures for the about box and dialog builders
// for the model-UI windows, found only while this library is the current resource module.

#include "LandweaveLib/HxResourceManager.h"

#include <cstdint>
#include <vector>

namespace
{
/// A picture of one colour.
struct Picture
{
    Picture(std::uint32_t width, std::uint32_t height, std::uint32_t argb)
        : pixels(static_cast<std::size_t>(width) * height, argb), resource{width, height, pixels.data()}
    {
    }
    std::vector<std::uint32_t> pixels;
    HxImageResource resource;
};
} // namespace

extern "C" __attribute__((visibility("default"))) const void* LandweaveFindResource(unsigned kind, unsigned id)
{
    static const Picture header(300, 50, 0xFF2050A0u);
    static const Picture partner(120, 40, 0xFFA05020u);
    if (kind == HxResourceBitmap && id == 7101)
        return &header.resource;
    if (kind == HxResourceBitmap && id == 7102)
        return &partner.resource;
    return nullptr;
}

/// Names the library's module for the tests.
extern "C" __attribute__((visibility("default"))) void HxDialogTestResourcesAnchor() {}
