#pragma once

#include <cstdint>

/// Colour arithmetic of the legend displays. Colours are system colours (0x00BBGGRR).
class HxColorUtilities
{
public:
    virtual ~HxColorUtilities();

    /// The colour seen through a layer of transparency `t`: every channel c becomes
    /// trunc(c · (1 − t) + 255 · t), so 0 keeps the colour and 1 gives white. Channels stay within
    /// 0..255 whatever `t` is.
    static uint32_t ApplyTransparency(uint32_t colour, float t);
};
