#pragma once

#include "LandweaveLib/HxCoordConv.h"
#include "LandweaveLib/HxGeometry.h"

#include <vector>

namespace LandweaveMFCUISDK::LayerViewer
{

/// The arithmetic of a layer view: the conversion between the view's pixels and the world, the zoom
/// bounds and step, the two scroll bars that the view lays out inside its window, and the rules that
/// keep the view on the window's full extent. It knows nothing of windows or drawing; the view
/// tells it its window size and asks it for the result of each zoom, scroll and pan, then redraws.
/// Window thread only.
class HxViewGeometry
{
public:
    /// The state of one scroll bar: whether it is shown, and its range (0 to `maximum`), page and
    /// position as the view sets them on the toolkit's bar.
    struct ScrollBar
    {
        bool shown = false;
        int maximum = 0;
        int page = 0;
        int position = 0;
        bool operator==(const ScrollBar& other) const
        {
            return shown == other.shown && maximum == other.maximum && page == other.page &&
                   position == other.position;
        }
    };

    /// What a scroll-bar event asks for.
    enum ScrollCode
    {
        LineUp = 0,
        LineDown = 1,
        PageUp = 2,
        PageDown = 3,
        Track = 5,
        EndScroll = 8
    };

    /// Zoom modes of `Zoom`: in and out about a point, and fitting the full extent.
    enum ZoomMode
    {
        ZoomIn = 0,
        ZoomOut = 1,
        ZoomToFullExtent = 4
    };

    /// `horizontalThickness` is the height of the horizontal bar, `verticalThickness` the width of
    /// the vertical one (the system metrics). The conversion starts by mapping the pixels (0, 0, 1, 1)
    /// onto the world (0, 1, 1, 0); the window has no size yet.
    explicit HxViewGeometry(int horizontalThickness = 0, int verticalThickness = 0);

    const HxPixel2WorldCoorConv& GetConversion() const { return m_Conversion; }
    /// Sets the conversion as it is, for a caller that restores a view.
    void SetConversion(const HxPixel2WorldCoorConv& conversion) { m_Conversion = conversion; }

    /// Fixes the bounds of a pixel's size in world units that zooms respect, bounds included. Bounds
    /// that are not both positive and in order leave the view to derive its bounds from the map.
    void SetZoomBounds(double lower, double upper);
    bool HasFixedZoomBounds() const { return m_FixedZoomBounds; }
    /// The map that the derived bounds follow: its full extent and the side of its finest cell (0
    /// when its layers have no cells).
    void SetMapScale(const HxWorldRect& fullExtent, double cellSize);
    /// The bounds in force: the fixed ones, or else those of the map in the client rectangle. A
    /// derived lower bound lets one cell grow to a few hundred pixels (a map without cells to about a
    /// million pixels across); a derived upper bound keeps the map a few pixels across. Both hold
    /// the fit of the whole map, and without a map the bounds are 0.1 and 100000.
    double GetLowerZoomBound() const;
    double GetUpperZoomBound() const;
    float GetZoomStep() const { return m_ZoomStep; }
    /// Zooming in divides the world's width and height by 1 + step; zooming out multiplies them.
    void SetZoomStep(float step) { m_ZoomStep = step; }

    /// A rectangle whose width is positive is fitted instead of the full extent.
    void SetFitExtent(const HxWorldRect& extent) { m_FitExtent = extent; }
    const HxWorldRect& GetFitExtent() const { return m_FitExtent; }

    /// The window's size, scroll bars included.
    void SetWindowSize(int width, int height);
    int GetWindowWidth() const { return m_WindowWidth; }
    int GetWindowHeight() const { return m_WindowHeight; }
    /// The part of the window that shows the map: the window less the shown scroll bars.
    HxPixelRect GetClientRect() const;
    int GetHorizontalThickness() const { return m_HorizontalThickness; }
    int GetVerticalThickness() const { return m_VerticalThickness; }

    /// The window's new size: with the conversion set and a size larger than 10 × 10 pixels the
    /// conversion's pixel rectangle becomes the new client rectangle at the same scale, and the
    /// answer is true (the view then keeps inside the full extent and redraws); otherwise false.
    bool OnSize(int width, int height);

    /// Whether a zoom to `world` shown on `pixels` may go through: a pixel of it measures between the
    /// zoom bounds both ways, or it lies nearer to the bounds than the current view does, so that a
    /// view outside them (after the window or the map changed) can always come back. A pixel
    /// rectangle without width or height is refused.
    bool AcceptsZoom(const HxWorldRect& world, const HxPixelRect& pixels) const;

    /// Zooms in (mode 0) or out (1) about the pixel (x, y), or about the client's centre when x or y
    /// is negative. True when the zoom bounds accepted it and the conversion changed.
    bool Zoom(int mode, int x, int y);
    /// Fits the fit extent, or else `fullExtent`, into the client rectangle as it will be with the
    /// scroll bars that the fitted view needs. True when the conversion changed.
    bool ZoomToFit(const HxWorldRect& fullExtent);
    /// Shows the world under the pixel rectangle (in any corner order) in the client rectangle. True
    /// when the conversion changed.
    bool ZoomToPixelRect(int left, int top, int right, int bottom);
    /// Shows the world rectangle in the client rectangle. True when the conversion changed.
    bool ZoomToWorldRect(const HxWorldRect& rect);

    /// Moves the world rectangle so that the view shows no empty world beside the full extent where
    /// hidden parts of the extent lie on the other side.
    void KeepInside(const HxWorldRect& fullExtent);

    /// Decides which scroll bars the full extent needs in the window, shows or hides them (the
    /// client rectangle and the conversion's pixel rectangle follow) and sets their ranges, pages and
    /// positions.
    void UpdateScrollBars(const HxWorldRect& fullExtent);
    const ScrollBar& GetHorizontalBar() const { return m_Horizontal; }
    const ScrollBar& GetVerticalBar() const { return m_Vertical; }

    /// The new position of a bar for a scroll event: a line is 0.1 and a page 0.9 of the bar's page
    /// (rounded), other codes take `trackPosition`; limited to 0 to maximum − page.
    static int ScrollPosition(const ScrollBar& bar, int code, int trackPosition);
    /// Handles a scroll event of the horizontal or the vertical bar: sets the bar's new position and
    /// moves the world rectangle with it. True when the view must redraw; the end-scroll code and a
    /// hidden bar do nothing.
    bool Scroll(bool horizontal, int code, int trackPosition = 0);

    /// Pans the view as a drag from the pixel (fromX, fromY) to (toX, toY) does.
    void Pan(int fromX, int fromY, int toX, int toY);

    /// The world rectangle of the client area; all zero while the conversion is not set.
    HxWorldRect GetClientWorldRect() const;

    /// Joins the rectangles that overlap or touch, pass after pass, until a pass joins nothing.
    /// Each rectangle in order goes into the first rectangle of the result that it meets, or is
    /// appended to it.
    static std::vector<HxWorldRect> MergeAreas(std::vector<HxWorldRect> areas);

    /// The conversion that an area drawing of `area` uses: the area's pixels grown by one pixel on
    /// every side, and their world rectangle.
    HxPixel2WorldCoorConv AreaConversion(const HxWorldRect& area) const;

private:
    bool Fit(const HxPixelRect& pixels, const HxWorldRect& world);
    void SetShown(bool horizontal, bool vertical);

    HxPixel2WorldCoorConv m_Conversion;
    double m_LowerZoomBound = 0.1;
    double m_UpperZoomBound = 100000.0;
    bool m_FixedZoomBounds = false;
    HxWorldRect m_MapExtent;
    double m_MapCellSize = 0.0;
    float m_ZoomStep = 0.05f;
    HxWorldRect m_FitExtent;
    int m_HorizontalThickness;
    int m_VerticalThickness;
    int m_WindowWidth = 0;
    int m_WindowHeight = 0;
    ScrollBar m_Horizontal;
    ScrollBar m_Vertical;
};

} // namespace LandweaveMFCUISDK::LayerViewer
