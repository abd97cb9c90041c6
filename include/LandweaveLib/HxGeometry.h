#pragma once

#include <cstdint>

// World geometry: x grows to the right, y upwards. Raster rows are counted from the top.

/// A point in world (map) coordinates.
struct HxWorldPoint
{
    HxWorldPoint() : x(0.0), y(0.0) {}
    HxWorldPoint(double px, double py) : x(px), y(py) {}
    void SetPoint(double px, double py)
    {
        x = px;
        y = py;
    }
    bool operator==(const HxWorldPoint& other) const { return x == other.x && y == other.y; }
    bool operator!=(const HxWorldPoint& other) const { return !(*this == other); }

    double x;
    double y;
};

/// A point in pixels of a window or bitmap; y grows downwards.
struct HxPixelPoint
{
    int x = 0;
    int y = 0;
    bool operator==(const HxPixelPoint& other) const { return x == other.x && y == other.y; }
    bool operator!=(const HxPixelPoint& other) const { return !(*this == other); }
};

/// A rectangle in pixels; y grows downwards, right and bottom are exclusive.
struct HxPixelRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const HxPixelRect& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
    bool operator!=(const HxPixelRect& other) const { return !(*this == other); }
};

/// A rectangle in world coordinates; normal when left <= right and bottom <= top.
struct HxWorldRect
{
    HxWorldRect() : left(0.0), top(0.0), right(0.0), bottom(0.0) {}
    HxWorldRect(double l, double t, double r, double b) : left(l), top(t), right(r), bottom(b) {}
    /// `topLeft` gives left and top, `bottomRight` right and bottom.
    HxWorldRect(const HxWorldPoint& topLeft, const HxWorldPoint& bottomRight)
        : left(topLeft.x), top(topLeft.y), right(bottomRight.x), bottom(bottomRight.y)
    {
    }
    /// The pixel values taken unchanged as world values.
    explicit HxWorldRect(const HxPixelRect& rect)
        : left(rect.left), top(rect.top), right(rect.right), bottom(rect.bottom)
    {
    }

    void SetRect(double l, double t, double r, double b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    double& Left() { return left; }
    double& Top() { return top; }
    double& Right() { return right; }
    double& Bottom() { return bottom; }

    double Width() const;
    double Height() const;
    void NormalizeRect();
    /// Moves every edge outwards (`InflateRect`) or inwards (`DeflateRect`) by n / 2, rounded toward
    /// zero, then normalises.
    void InflateRect(int n);
    void DeflateRect(int n);
    void Displace(double dx, double dy);
    void DisplaceX(double dx);
    void DisplaceY(double dy);
    /// Edges belong to the rectangle.
    bool PointInRect(const HxWorldPoint& point) const;
    /// Whether the segment between the two points meets the (normal) rectangle, edges included.
    bool LineInRect(const HxWorldPoint& first, const HxWorldPoint& second) const;
    bool operator==(const HxWorldRect& other) const;

    double left;
    double top;
    double right;
    double bottom;
};

/// The overlap of two rectangles; all zero when they do not overlap. Rectangles that only touch give
/// a rectangle of zero width or height.
HxWorldRect Intersect(const HxWorldRect& a, const HxWorldRect& b);

/// The row and column of a raster cell; valid when both are >= 0.
struct HxRowCol
{
    /// Leaves both members unset.
    HxRowCol() {}
    HxRowCol(int32_t r, int32_t c) : row(r), col(c) {}
    void SetRowCol(int32_t r, int32_t c)
    {
        row = r;
        col = c;
    }
    void Invalidate()
    {
        row = -1;
        col = -1;
    }
    bool IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const HxRowCol& other) const { return row == other.row && col == other.col; }
    bool operator!=(const HxRowCol& other) const { return !(*this == other); }
    /// By row, then by column.
    bool operator<(const HxRowCol& other) const
    {
        return row < other.row || (row == other.row && col < other.col);
    }

    int32_t row;
    int32_t col;
};
