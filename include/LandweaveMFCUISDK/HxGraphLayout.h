#pragma once

#include "LandweaveLib/HxGeometry.h"

/// The rectangles of a two-dimensional graph control: label bands along the bottom and the left
/// edge, marker bands for the axis ranges beside them and the graph area, from the client rectangle
/// and the text height. Without a window, so that it can be computed anywhere.
struct HxGraphLayout
{
    HxPixelRect xLabelBand;
    HxPixelRect yLabelBand;
    HxPixelRect xLabelText;
    HxPixelRect yLabelText;
    HxPixelRect xMarkerBand;
    HxPixelRect yMarkerBand;
    HxPixelRect xMarkerText;
    HxPixelRect yMarkerText;
    HxPixelRect graph;

    /// The layout of `client` for text `textHeight` pixels high. `yMarkerWidth` is the widest of the
    /// y-marker texts in pixels; it is kept between 0 and the client width − 2. The graph area stays
    /// `radius` pixels inside its bands, so that data points drawn on its border stay in the window.
    static HxGraphLayout Calculate(const HxPixelRect& client, int textHeight, bool showLabels,
                                   bool showMarkers, int yMarkerWidth, int radius);
};

/// `x` rounded to one significant digit, away from zero when `up`, towards it otherwise; 0 stays 0.
double HxRoundToOneDigit(double x, bool up);
