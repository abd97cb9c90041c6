#include "LandweaveMFCUISDK/LayerViewer/HxColorUtilities.h"

#include <algorithm>
#include <cmath>

HxColorUtilities::~HxColorUtilities() = default;

uint32_t HxColorUtilities::ApplyTransparency(uint32_t colour, float t)
{
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8)
    {
        const float channel = static_cast<float>((colour >> shift) & 0xFFu);
        const float blended = std::trunc(channel * (1.0f - t) + 255.0f * t);
        // Outside 0..1, or NaN, the blend leaves the channel range: a colour is still drawn.
        const float clamped = std::isnan(blended) ? channel : std::clamp(blended, 0.0f, 255.0f);
        result |= static_cast<uint32_t>(clamped) << shift;
    }
    return result;
}
