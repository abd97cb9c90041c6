#pragma once

#include "LandweaveLib/HxGeometry.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGradient.h"

#include <vector>

class HxCanvas;

/// Paints a gradient into a rectangle as one-pixel columns of solid colour. Segments join the start
/// colour, the stops in list order and the end colour; neighbouring segments overlap by a few pixels
/// and a later one paints over an earlier one. Stops outside (0, 1) are drawn as well.
class HxGradientDrawer
{
public:
    /// One column as it is painted: its rectangle and colour.
    struct Column
    {
        HxPixelRect rect;
        uint32_t colour;
    };

    /// The columns that `Draw` paints, in painting order. A segment w pixels wide paints w - 2
    /// columns inside its rectangle: a segment of 3 pixels its first colour, a narrower one nothing.
    static std::vector<Column> Columns(const HxPixelRect& rect, const HxGradient& gradient);
    static void Draw(HxCanvas& canvas, const HxPixelRect& rect, const HxGradient& gradient);
};
