#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include <cstdint>

namespace LandweaveLib::MapData
{

/// The extent of a raster map: its lower-left and upper-right corners and the size of its square
/// cells. Cell (r, c) covers x from xll + c·cs to xll + (c+1)·cs and y from yur − (r+1)·cs to
/// yur − r·cs. The type itself checks nothing; raster maps keep it consistent with their size.
class HxExtentInfo
{
public:
    HxExtentInfo() = default;
    HxExtentInfo(double xll, double yll, double xur, double yur, double cellSize)
        : m_Xll(xll), m_Yll(yll), m_Xur(xur), m_Yur(yur), m_CellSize(cellSize)
    {
    }
    /// The upper-right corner follows from the number of rows and columns.
    HxExtentInfo(double xll, double yll, uint32_t nRows, uint32_t nCols, double cellSize)
        : m_Xll(xll), m_Yll(yll), m_Xur(xll + nCols * cellSize), m_Yur(yll + nRows * cellSize),
          m_CellSize(cellSize)
    {
    }

    double GetXll() const { return m_Xll; }
    double GetYll() const { return m_Yll; }
    double GetXur() const { return m_Xur; }
    double GetYur() const { return m_Yur; }
    double GetCellSize() const { return m_CellSize; }

    /// Whether `other` lies within this extent (cell sizes are not compared).
    bool Encloses(const HxExtentInfo& other) const;
    /// Whether the point lies within this extent, edges included.
    bool Encloses(double x, double y) const;
    /// The centre of the cell.
    void GetCoordinate(double& x, double& y, uint32_t row, uint32_t col) const;
    /// The cell that holds the point; a point on a cell boundary belongs to the cell right of or below
    /// it. Only meaningful for points within the extent: others give 0 or the largest index rather
    /// than undefined values.
    void GetRowCol(uint32_t& row, uint32_t& col, double x, double y) const;

    bool operator==(const HxExtentInfo& other) const;
    bool operator!=(const HxExtentInfo& other) const { return !(*this == other); }

private:
    double m_Xll = 0.0;
    double m_Yll = 0.0;
    double m_Xur = 0.0;
    double m_Yur = 0.0;
    double m_CellSize = 0.0;
};

} // namespace LandweaveLib::MapData

/// Reads the children "MinX", "MaxX", "MinY", "MaxY" and "CellSize". A missing child, a child without
/// text or a value that is not a number answers false and leaves `extent` unchanged.
bool OnRead(const xercesc::DOMElement* element, LandweaveLib::MapData::HxExtentInfo& extent);
/// Appends the five children, each with its value at 15 significant digits.
bool OnWrite(xercesc::DOMElement* element, const LandweaveLib::MapData::HxExtentInfo& extent);
