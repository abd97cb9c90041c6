/*
 * Holds colour gradients, the predefined list of them and two ways to turn them into colours.
 * HxGradientInterpolator answers for a position from 0 to 1, and HxGradientDrawer cuts a rectangle
 * into columns one pixel wide. Both rely on start and end colours that lie outside the list of
 * stops; the drawer also needs the stops in ascending order, which AddStop keeps.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxGradient.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGradientDrawer.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>

void HxGradient::AddStop(const HxGradientStop& stop)
{
    stops.push_back(stop);
    // The stable sort keeps stops at the same position in the order they were added.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const HxGradientStop& a, const HxGradientStop& b)
                     { return a.position < b.position; });
}

bool HxGradient::operator==(const HxGradient& other) const
{
    if (startColour != other.startColour || endColour != other.endColour ||
        stops.size() != other.stops.size())
        return false;
    for (std::size_t i = 0; i < stops.size(); ++i)
        if (stops[i].colour != other.stops[i].colour || stops[i].position != other.stops[i].position)
            return false;
    return true;
}

const std::vector<HxNamedGradient>& PredefinedGradients()
{
    // Built at the first call and shared from then on, so references into the list stay valid.
    static const std::vector<HxNamedGradient> gradients = []
    {
        // Red is in the lowest byte: 0x0000C0 is red and 0xFFFF00 cyan. A middle colour, where
        // there is one, sits at 0.5.
        auto make = [](const char* name, uint32_t start, uint32_t end, bool stop = false, uint32_t middle = 0)
        {
            HxNamedGradient named{name, HxGradient()};
            named.gradient.startColour = start;
            named.gradient.endColour = end;
            if (stop)
                named.gradient.AddStop({middle, 0.5});
            return named;
        };
        return std::vector<HxNamedGradient>{
            make("White-Black", 0xFFFFFF, 0x000000),
            make("Black-White", 0x000000, 0xFFFFFF),
            make("Green-Black", 0xE0FFE0, 0x000000, true, 0x00C000),
            make("Black-Green", 0x000000, 0xE0FFE0, true, 0x00C000),
            make("Red-Cyan", 0x0000C0, 0xFFFF00),
            make("Cyan-Red", 0xFFFF00, 0x0000C0),
            make("Red-Yellow-Green", 0x0000C0, 0x00C000, true, 0x00FFFF),
            make("Green-Yellow-Red", 0x00C000, 0x0000C0, true, 0x00FFFF),
        };
    }();
    return gradients;
}

uint32_t BlendColours(uint32_t a, uint32_t b, double f)
{
    // The ends return their colour unchanged; an f below 0 or above 1 also ends up at the nearer
    // one.
    if (f <= DBL_EPSILON)
        return a;
    if (1.0 - f <= DBL_EPSILON)
        return b;
    uint32_t colour = 0;
    for (int shift = 0; shift <= 16; shift += 8)
    {
        const double from = (a >> shift) & 0xFF;
        const double to = (b >> shift) & 0xFF;
        // Each channel is rounded by itself: from 0 to 255 at 0.5 gives 127.5 and so 128.
        const auto channel = static_cast<uint32_t>(std::round(from + (to - from) * f));
        colour |= (channel & 0xFF) << shift;
    }
    return colour;
}

HxGradientInterpolator::HxGradientInterpolator(const HxGradient& gradient)
{
    // The ends go in first, so that they win over stops at exactly 0 or 1, and so that every
    // position in the range has an entry at or above it.
    m_Colours.emplace(0.0, gradient.startColour);
    m_Colours.emplace(1.0, gradient.endColour);
    for (const HxGradientStop& stop : gradient.stops)
        if (stop.position >= 0.0 && stop.position <= 1.0)
            m_Colours.emplace(stop.position, stop.colour);
}

bool HxGradientInterpolator::GetColour(double t, uint32_t& colour) const
{
    // Written as a negation so that NaN is turned down too. The colour is left untouched then.
    if (!(t >= 0.0 && t <= 1.0))
        return false;
    // Cannot run off the end, because 1.0 has an entry. Without an exact match t lies above 0, so
    // there is an entry before it as well.
    const auto upper = m_Colours.lower_bound(t);
    if (upper->first == t)
    {
        colour = upper->second;
        return true;
    }
    const auto lower = std::prev(upper);
    // The fraction is relative to the two neighbours: with entries at 0 and 0.5, t = 0.25 blends
    // them at 0.5.
    colour = BlendColours(lower->second, upper->second, (t - lower->first) / (upper->first - lower->first));
    return true;
}

namespace
{
int Round(double value)
{
    return static_cast<int>(value + 0.5);
}

// Adds the columns of one segment, leaving out a frame of one pixel on each side. A segment of 10
// pixels gives 8 columns, and with d = 7 the first shows exactly the first colour and the last the
// second.
void AddSegment(std::vector<HxGradientDrawer::Column>& columns, int left, int right, int top, int bottom,
                uint32_t first, uint32_t second)
{
    const int width = right - left;
    if (width <= 2)
        return;
    const int d = width - 3;
    for (int i = 0; i < width - 2; ++i)
    {
        // A segment of three pixels has one column and no way to go: it shows its first colour.
        const double f = d > 0 ? static_cast<double>(i) / d : 0.0;
        uint32_t colour = 0;
        for (int shift = 0; shift <= 16; shift += 8)
        {
            const int a = static_cast<int>((first >> shift) & 0xFF);
            const int b = static_cast<int>((second >> shift) & 0xFF);
            // Both parts lose their fraction before they are added, unlike in BlendColours: 255
            // and 255 at 0.5 give 127 + 127 = 254.
            const int channel = static_cast<int>(b * f) + static_cast<int>(a * (1.0 - f));
            colour |= static_cast<uint32_t>(channel & 0xFF) << shift;
        }
        columns.push_back({HxPixelRect{left + 1 + i, top + 1, left + 2 + i, bottom - 1}, colour});
    }
}
} // namespace

std::vector<HxGradientDrawer::Column> HxGradientDrawer::Columns(const HxPixelRect& rect,
                                                                const HxGradient& gradient)
{
    std::vector<Column> columns;
    const int l = rect.left;
    const int w = rect.Width();
    const std::vector<HxGradientStop>& stops = gradient.stops;
    if (stops.empty())
    {
        AddSegment(columns, rect.left, rect.right, rect.top, rect.bottom, gradient.startColour,
                   gradient.endColour);
        return columns;
    }
    // The 2 pixels added here and taken off below make up for the frames, which would otherwise
    // leave gaps at the stops. With a width of 100 and one stop at 0.5, the first segment fills
    // pixels 1 to 50 and the second 49 to 98; the later one is painted on top.
    AddSegment(columns, l, l + Round(w * stops[0].position) + 2, rect.top, rect.bottom, gradient.startColour,
               stops[0].colour);
    for (std::size_t k = 0; k < stops.size(); ++k)
    {
        const bool last = k + 1 == stops.size();
        const double next = last ? 1.0 : stops[k + 1].position;
        AddSegment(columns, l + Round(w * stops[k].position) - 2, l + Round(w * next), rect.top, rect.bottom,
                   stops[k].colour, last ? gradient.endColour : stops[k + 1].colour);
    }
    return columns;
}

void HxGradientDrawer::Draw(HxCanvas& canvas, const HxPixelRect& rect, const HxGradient& gradient)
{
    for (const Column& column : Columns(rect, gradient))
        canvas.FillRect(column.rect, column.colour);
}
