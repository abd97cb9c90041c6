#pragma once

#include "LandweaveLib/HxGeometry.h"

#include <string>
#include <vector>

namespace LandweaveLib
{
class HxPolylineTarget;
}

/// A table function y(x): points with strictly increasing x, a name, axis labels, a display range and
/// an interpolation method (linear or natural cubic spline). Model parameters such as distance-decay
/// curves are stored in it; the parameter editors show and edit it.
///
/// Evaluation caches the spline's second derivatives, so even const calls on one object must come
/// from one thread at a time.
class HxSpline
{
public:
    enum HxSplineMethod
    {
        LinearInterpolation = 0,
        CubicSpline = 1,
        /// Set by the table-type setters for a table that is not linear. The pointer form of
        /// `Evaluate` leaves its output alone between points; the value forms interpolate linearly.
        TableNotLinear = 2
    };

    HxSpline();
    HxSpline(const HxSpline& other) = default;
    HxSpline& operator=(const HxSpline& other) = default;
    virtual ~HxSpline();

    /// Compares name, range, method, labels and points exactly; not the cached derivatives.
    bool operator==(const HxSpline& other) const;
    bool operator!=(const HxSpline& other) const { return !(*this == other); }

    /// Inserts the point so that x stays increasing and returns its index. When a point with exactly
    /// this x exists only its y is replaced, and the result has all bits set.
    unsigned int Add(double x, double y);
    /// False when `index` is not below `GetSize()`.
    bool RemoveAt(unsigned int index);
    void RemoveAll();
    /// `index` must be below `GetSize()`.
    void SetYAt(int index, double y);

    unsigned int GetSize() const { return static_cast<unsigned int>(m_X.size()); }
    /// `index` must be below `GetSize()`.
    double GetXAt(unsigned int index) const { return m_X[index]; }
    double GetYAt(unsigned int index) const { return m_Y[index]; }
    /// False, and nothing written, when a pointer is null or the index out of range.
    bool GetAt(unsigned int index, double* x, double* y) const;

    /// Removes points, first and last excepted, whose y the linear interpolation of the points kept
    /// so far reproduces within `tolerance`; sets the method to linear.
    void Simplify(double tolerance);

    /// The value at `x`: without points the middle of the y range; at or before the first point its
    /// y; at or after the last point its y; in between by the method. With the method
    /// `TableNotLinear` and three or more points `out` is left alone. Throws `HxTextException` "Bad
    /// xa input to routine splint" when the cubic spline meets two neighbouring points with the same x.
    void Evaluate(double x, double* out) const;
    void Evaluate(float x, float* out) const;
    /// The value forms interpolate linearly where the pointer form leaves its output alone.
    double Evaluate(double x) const;
    double Evaluate(int x) const;
    float Evaluate(float x) const;

    const char* GetName() const { return m_Name.c_str(); }
    std::string Name() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }
    void Name(const char* name) { m_Name = name; }
    const char* GetXLabel() const { return m_XLabel.c_str(); }
    std::string XLabel() const { return m_XLabel; }
    void SetXLabel(const char* label) { m_XLabel = label; }
    void XLabel(const char* label) { m_XLabel = label; }
    const char* GetYLabel() const { return m_YLabel.c_str(); }
    std::string YLabel() const { return m_YLabel; }
    void SetYLabel(const char* label) { m_YLabel = label; }
    void YLabel(const char* label) { m_YLabel = label; }

    double GetMinX() const { return m_MinX; }
    double MinX() const { return m_MinX; }
    double GetMaxX() const { return m_MaxX; }
    double MaxX() const { return m_MaxX; }
    double GetMinY() const { return m_MinY; }
    double MinY() const { return m_MinY; }
    double GetMaxY() const { return m_MaxY; }
    double MaxY() const { return m_MaxY; }
    void SetMinX(double value) { m_MinX = value; }
    void MinX(double value) { m_MinX = value; }
    void SetMaxX(double value) { m_MaxX = value; }
    void MaxX(double value) { m_MaxX = value; }
    void SetMinY(double value) { m_MinY = value; }
    void MinY(double value) { m_MinY = value; }
    void SetMaxY(double value) { m_MaxY = value; }
    void MaxY(double value) { m_MaxY = value; }

    HxSplineMethod GetMethod() const { return m_Method; }
    void SetMethod(HxSplineMethod method);

    /// Table type: linear (method 0) or not linear (method 2). The setters taking an int treat 0 as
    /// not linear and any other value as linear; every getter answers whether the method is 0.
    void TableLinear(bool linear);
    void SetTableLinear(bool linear) { TableLinear(linear); }
    void TblType(int type);
    void SetTblType(int type) { TblType(type); }
    bool TableLinear() const { return m_Method == LinearInterpolation; }
    bool GetTableLinear() const { return TableLinear(); }
    bool TblType() const { return TableLinear(); }
    bool GetTblType() const { return TableLinear(); }

    /// Display range: a rounded bound above the largest value `value` (`ComputeMaxY`) or below the
    /// smallest (`ComputeMinY`); 37 gives a maximum of 50 and a minimum of 10.
    void ComputeMinY(double value);
    void ComputeMaxY(double value);
    /// From the largest y of the points; 1 without points.
    void ComputeMaxY();
    /// From the points' largest and smallest y; 1 and 0 without points.
    void ComputeMinMaxY();

    /// The distinct Euclidean distances between two raster cells up to 8 cells, increasing: 0, 1,
    /// 1.414..., 2, ..., 8. `index` must be below `NRoots()`.
    static int NRoots() { return 30; }
    static float Root(int index) { return s_roots[index]; }
    static const float s_roots[30];

private:
    friend class HxSplineTestAccess;

    /// Writes `out` and answers true unless the method leaves it alone.
    bool Compute(double x, double* out, HxSplineMethod method) const;
    void ComputeSecondDerivatives() const;
    double EvaluateCubic(double x) const;
    void PointsChanged() { m_DerivativesValid = false; }

    // Field readers for tab- or line-separated text. The field at `cursor` ends at the next tab or
    // line feed, or at the end of the text; the separator is replaced by the end mark. On success the
    // cursor moves past the field and its separator; a field that does not convert gives false and
    // leaves cursor and text unchanged.
    static bool ReadInt(char*& cursor, int& value);
    static bool ReadFloat(char*& cursor, float& value);
    static bool ReadString(char*& cursor, std::string& value);
    static bool ReadDummy(char*& cursor);

    std::string m_Name;
    double m_MinX;
    double m_MaxX;
    double m_MinY;
    double m_MaxY;
    HxSplineMethod m_Method;
    std::string m_XLabel;
    std::string m_YLabel;
    std::vector<double> m_X;
    std::vector<double> m_Y;
    mutable std::vector<double> m_SecondDerivatives;
    mutable bool m_DerivativesValid;
};

namespace LandweaveLib
{
namespace SplineUtil
{

/// Draws the curve of `spline` over its x range into `rect`, its y range filling the height: one
/// point per pixel column, joined by lines while consecutive points lie inside `rect` and with gaps
/// where the curve leaves it. A rectangle less than 2 pixels wide or high, or an empty y range, draws
/// nothing.
void DrawSpline(HxPolylineTarget& target, const HxPixelRect& rect, const HxSpline& spline);

} // namespace SplineUtil
} // namespace LandweaveLib
