#pragma once

#include "LandweaveLib/HxGeometry.h"

#include <cstdint>

// Conversions between the three coordinate systems of a map view: window pixels (y downwards),
// world coordinates (y upwards) and the rows and columns of a raster (rows from the top).
//
// Converting to integers truncates toward zero as the formulas say; a result beyond the range of a
// 32-bit integer is that range's nearest end, and NaN gives 0 for pixels and -1 (no cell) for rows
// and columns, so that no input, however far away, is undefined.

/// Maps a pixel rectangle of a window onto a world rectangle. The top pixel row shows the world
/// rectangle's top.
class HxPixel2WorldCoorConv
{
public:
    /// Where `FitWorldRect` puts a world rectangle whose shape differs from the view's. Any int is
    /// a valid value (values stored as numbers may be other than these).
    enum HxFitPosition : int
    {
        FitTopLeft = 0,    ///< at the left edge, or at the top edge
        FitCentre = 1,     ///< centred
        FitBottomRight = 2 ///< at the right edge, or at the bottom edge
    };

    /// Nothing set; every scale is 0.
    HxPixel2WorldCoorConv() = default;

    // The setters check their arguments first: a pixel rectangle needs left < right and top <
    // bottom, a world rectangle left < right and bottom < top (NaN fails). They throw
    // `HxTextException` with the text of the failed check and then change nothing.

    /// Sets both rectangles and computes the scales.
    void SetPixel2WorldConv(const HxPixelRect& pixelRect, const HxWorldRect& worldRect);
    /// Sets the pixel rectangle; computes the scales when a world rectangle is set.
    void SetPixelRect(const HxPixelRect& pixelRect);
    /// Sets the world rectangle; computes the scales when a pixel rectangle is set.
    void SetWorldRect(const HxWorldRect& worldRect);
    void GetPixel2WorldConv(HxPixelRect& pixelRect, HxWorldRect& worldRect) const;
    const HxPixelRect& GetPixelRect() const { return m_PixelRect; }
    const HxWorldRect& GetWorldRect() const { return m_WorldRect; }
    /// Both rectangles are set.
    bool IsInitialized() const { return m_PixelRectSet && m_WorldRectSet; }

    /// Shows all of `worldRect` in `pixelRect` at the same scale both ways; the side that the view
    /// has to spare is filled with world around `worldRect` as `position` says (any other value
    /// puts it as `FitTopLeft` does).
    void FitWorldRect(const HxPixelRect& pixelRect, const HxWorldRect& worldRect, HxFitPosition position);
    /// Follows a change of the window: the scales stay and the pixel origin keeps its world position,
    /// so a larger window shows more of the world to the right and below. Not checked.
    void Resize(const HxPixelRect& newPixelRect);
    /// Pans the world rectangle by `offset`; the scales stay.
    void MoveWorldRect(const HxWorldPoint& offset);

    // Pixel to world, exact in doubles. Before both rectangles are set the scales are 0 and every
    // pixel gives the world rectangle's top-left corner.
    HxWorldPoint Pixel2World(const HxPixelPoint& pixel) const;
    void Pixel2World(const HxPixelPoint& pixel, HxWorldPoint& world) const;
    void Pixel2World(int32_t px, int32_t py, double& x, double& y) const;
    /// Each corner as a point: left and top from the rectangle's left and top, right and bottom from
    /// its right and bottom.
    void Pixel2World(const HxPixelRect& pixels, HxWorldRect& world) const;

    // World to pixel, truncated toward zero (10.9 gives 10, -0.5 gives 0).
    HxPixelPoint World2Pixel(const HxWorldPoint& world) const;
    void World2Pixel(const HxWorldPoint& world, HxPixelPoint& pixel) const;
    void World2Pixel(double x, double y, int32_t& px, int32_t& py) const;
    void World2Pixel(const HxWorldRect& world, HxPixelRect& pixels) const;

    // Distances.
    /// Pixel counts to world lengths.
    HxWorldPoint ScreenDistance2WorldDistance(const HxPixelPoint& distance) const;
    /// A pixel count along x (`horizontal`) or y to a world length.
    double ScreenDistance2WorldDistance(int32_t pixels, bool horizontal) const;
    /// World lengths to pixel counts, rounded half up.
    HxPixelPoint ScreenDistance2WorldDistance(const HxWorldPoint& distance) const;
    /// A world length along x (`horizontal`) or y to pixels, rounded half up.
    int32_t WorldDistance2ScreenDistance(double distance, bool horizontal) const;

    double GetXPixelsPerWorldUnit() const { return m_XPixelsPerWorldUnit; }
    double GetYPixelsPerWorldUnit() const { return m_YPixelsPerWorldUnit; }
    double GetXWorldUnitsPerPixel() const { return m_XWorldUnitsPerPixel; }
    double GetYWorldUnitsPerPixel() const { return m_YWorldUnitsPerPixel; }

private:
    void ComputeScales();

    HxWorldRect m_WorldRect;
    HxPixelRect m_PixelRect;
    bool m_PixelRectSet = false;
    bool m_WorldRectSet = false;
    double m_XPixelsPerWorldUnit = 0.0;
    double m_YPixelsPerWorldUnit = 0.0;
    double m_XWorldUnitsPerPixel = 0.0;
    double m_YWorldUnitsPerPixel = 0.0;
};

/// Maps world coordinates onto the rows and columns of a raster of square cells, given by its
/// lower-left corner, cell size and number of rows. Row 0 is the top row.
///
/// With a cell size of 0 a point away from the corner is infinitely many cells away (the range's
/// nearest end) and a point on the corner's row or column is no cell (-1).
class HxWorld2RowColCoorConv
{
public:
    explicit HxWorld2RowColCoorConv(double xll = 0.0, double yll = 0.0, double cellSize = 1.0,
                                    int32_t nRows = 1)
        : m_Xll(xll), m_Yll(yll), m_CellSize(cellSize), m_NRows(nRows)
    {
    }

    void SetXllYllCellSizeNRows(double xll, double yll, double cellSize, int32_t nRows);
    void GetXllYllCellSizeNRows(double& xll, double& yll, double& cellSize, int32_t& nRows) const;
    double GetCellSize() const { return m_CellSize; }

    /// The cell that holds the point: a point on a row boundary belongs to the row below it, one on
    /// a column boundary to the column to its right; points less than a cell outside the left or top
    /// edge still give column or row 0.
    HxRowCol World2RowCol(const HxWorldPoint& point) const;
    void World2RowCol(const HxWorldPoint& point, HxRowCol& cell) const;
    /// The nearest grid lines: column line 0 is the left edge, row line 0 the top edge and row line
    /// n the bottom edge.
    void World2RowColRound(const HxWorldPoint& point, HxRowCol& cell) const;
    /// Cell indices of the corners: left and top from the rectangle's left and top, right and
    /// bottom from its right and bottom.
    HxPixelRect World2RowCol(const HxWorldRect& rect) const;
    void World2RowCol(const HxWorldRect& rect, HxPixelRect& cells) const;
    void World2RowColRound(const HxWorldRect& rect, HxPixelRect& cells) const;

    /// The cell's upper-left corner.
    HxWorldPoint RowCol2World(const HxRowCol& cell) const;
    void RowCol2World(const HxRowCol& cell, HxWorldPoint& point) const;
    /// Left and bottom from the corner of `first`, right and top from the corner of `second`.
    HxWorldRect RowCol2World(const HxRowCol& first, const HxRowCol& second) const;

private:
    double m_Xll;
    double m_Yll;
    double m_CellSize;
    int32_t m_NRows;
};
