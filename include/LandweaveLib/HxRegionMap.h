#pragma once

#include "LandweaveLib/HxRasterMap.h"

#include <boost/filesystem/path.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include <cstdint>
#include <vector>

namespace LandweaveLib
{

/// A raster map of `short` cells that divides the modelling area into numbered regions (1 and up;
/// 0, negative and no-data cells belong to none), with the cell count and the bounding rows and
/// columns of every region number up to the largest that occurs. A number that occurs nowhere has
/// count 0 and the empty bounds (2147483647, 0, 2147483647, 0). Works on every storage kind.
class HxRegionMap
{
public:
    struct Bounds
    {
        uint32_t m_FirstRow = 2147483647u;
        uint32_t m_LastRow = 0;
        uint32_t m_FirstCol = 2147483647u;
        uint32_t m_LastCol = 0;
    };

    /// No file and no cells, the default storage kind; no regions.
    HxRegionMap();
    HxRegionMap(const HxRegionMap& other) = default;
    HxRegionMap& operator=(const HxRegionMap& other) = default;
    virtual ~HxRegionMap();

    MapData::HxRasterMap<short>& GetMap() { return m_Map; }
    const MapData::HxRasterMap<short>& GetMap() const { return m_Map; }

    /// Loads `file` read-write and counts its regions; when the file cannot be loaded nothing
    /// changes.
    void Load(const boost::filesystem::path& file);
    /// The map's file name from and to a project file; nothing is loaded or counted.
    bool OnRead(const xercesc::DOMElement* element);
    bool OnWrite(xercesc::DOMElement* element) const;

    /// Counts the regions of the loaded cells afresh, in one pass with the storage kind's own
    /// iterator. Requires cells.
    void Initialise();

    /// Takes the other map's per-region tables (counts and bounds), each at the other's length; the
    /// raster map stays as it is.
    void CopyTablesFrom(const HxRegionMap& other)
    {
        m_Bounds = other.m_Bounds;
        m_CellCounts = other.m_CellCounts;
    }

    int NRegions() const { return static_cast<int>(m_Bounds.size()); }
    /// For region number index + 1; index below `NRegions()`.
    unsigned int GetNCellsInRegion(int index) const { return m_CellCounts[static_cast<std::size_t>(index)]; }
    void GetRegionBounds(int index, unsigned int& firstRow, unsigned int& lastRow, unsigned int& firstCol,
                         unsigned int& lastCol) const;

    /// The cell value at a world point of the region map; 0 outside the map, for NaN and without cells.
    short GetRegionAt(double x, double y) const { return GetRegionAt(x, y, m_Map); }
    static short GetRegionAt(double x, double y, const MapData::HxRasterMap<short>& map);

private:
    template <class Data> void Count(const Data& data);

    MapData::HxRasterMap<short> m_Map;
    std::vector<Bounds> m_Bounds;
    std::vector<uint32_t> m_CellCounts;
};

} // namespace LandweaveLib
