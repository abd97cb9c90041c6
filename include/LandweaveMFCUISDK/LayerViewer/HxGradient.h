#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/// A colour at a position from 0 to 1 of a gradient. Colours are 0x00BBGGRR.
struct HxGradientStop
{
    uint32_t colour = 0;
    double position = 0.0;
};

/// A colour gradient: a start colour at position 0, an end colour at 1 and any number of stops
/// between them, kept in ascending order of position. A default gradient runs from black to white.
struct HxGradient
{
    std::vector<HxGradientStop> stops;
    uint32_t startColour = 0x000000u;
    uint32_t endColour = 0xFFFFFFu;

    /// Appends the stop and sorts the stops by position (stops at one position keep their order).
    void AddStop(const HxGradientStop& stop);
    bool operator==(const HxGradient& other) const;
    bool operator!=(const HxGradient& other) const { return !(*this == other); }
};

/// A gradient of the list of predefined ones, with its name.
struct HxNamedGradient
{
    std::string name;
    HxGradient gradient;
};

/// The eight predefined gradients in list order, "White-Black" first.
const std::vector<HxNamedGradient>& PredefinedGradients();

/// The colour at `f` of the way from `a` to `b`: `a` for f up to the machine epsilon, `b` from 1
/// minus that epsilon, otherwise each channel rounded to the nearest integer, halves away from zero.
uint32_t BlendColours(uint32_t a, uint32_t b, double f);

/// The colour of a gradient at any position from 0 to 1. The end colours hold at 0 and 1; stops
/// at exactly 0 or 1 do not override them, and of two stops at one position the first counts.
class HxGradientInterpolator
{
public:
    explicit HxGradientInterpolator(const HxGradient& gradient);

    /// The colour at `t` into `colour`; false, with `colour` untouched, for t outside [0, 1] or NaN.
    bool GetColour(double t, uint32_t& colour) const;

private:
    std::map<double, uint32_t> m_Colours;
};
