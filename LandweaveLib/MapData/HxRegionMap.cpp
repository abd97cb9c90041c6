/*
 * Finds the bounding rectangle and cell count of each numbered region in a map of short cells.
 * Load reads the map and, on success, Initialise picks the concrete storage class and lets Count
 * visit every cell once. Region n has index n - 1 in both m_Bounds and m_CellCounts. OnRead
 * restores only the file name, so the tables need a Load after it.
 */
#include "LandweaveLib/HxRegionMap.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxRasterMapIO.h"

#include <cmath>

namespace LandweaveLib
{

using MapData::HxRasterMap;

HxRegionMap::HxRegionMap() : m_Map(MapData::g_RasterMapDefaultType) {}

HxRegionMap::~HxRegionMap() = default;

void HxRegionMap::Load(const boost::filesystem::path& file)
{
    m_Map.SetFileName(File::HxFileName(file.string()));
    if (m_Map.Load(false))
        Initialise();
}

bool HxRegionMap::OnRead(const xercesc::DOMElement* element)
{
    return MapData::OnRead(element, m_Map);
}

bool HxRegionMap::OnWrite(xercesc::DOMElement* element) const
{
    return MapData::OnWrite(element, m_Map);
}

// A template over the concrete data class, so that each storage kind is walked with its own
// iterator.
template <class Data> void HxRegionMap::Count(const Data& data)
{
    const bool hasNoData = data.HasNoDataValue();
    const short noData = data.GetNoDataValue();
    const uint32_t nRows = data.NRows();
    const uint32_t nCols = data.NCols();
    auto it = data.begin();
    for (uint32_t row = 0; row < nRows; ++row, it.NextRow())
    {
        for (uint32_t col = 0; col < nCols; ++col, ++it)
        {
            const short value = *it;
            // No-data, zero and negative cells belong to no region. What passes is 1 to 32767,
            // which also limits the size of the tables.
            if ((hasNoData && value == noData) || value <= 0)
                continue;
            const std::size_t number = static_cast<std::size_t>(value);
            // The tables grow to the highest number met. If the first region cell is 5, both get
            // five entries; 1 to 4 keep a count of 0 until such a cell turns up.
            if (m_Bounds.size() < number)
            {
                m_Bounds.resize(number);
                m_CellCounts.resize(number, 0);
            }
            Bounds& bounds = m_Bounds[number - 1];
            // Four separate tests, because one cell can move several edges at once.
            if (row < bounds.m_FirstRow)
                bounds.m_FirstRow = row;
            if (row > bounds.m_LastRow)
                bounds.m_LastRow = row;
            if (col < bounds.m_FirstCol)
                bounds.m_FirstCol = col;
            if (col > bounds.m_LastCol)
                bounds.m_LastCol = col;
            ++m_CellCounts[number - 1];
        }
    }
}

void HxRegionMap::Initialise()
{
    // Counting onto the tables of an earlier load would count every cell twice.
    m_Bounds.clear();
    m_CellCounts.clear();
    const MapData::HxRasterMapData<short>& data = *m_Map.GetData();
    // The casts are unchecked and rely on HxRasterMap keeping GetType in step with its data.
    switch (m_Map.GetType())
    {
    case MapData::ETiled:
        Count(static_cast<const MapData::HxTiledRasterMapData<short>&>(data));
        break;
    case MapData::ECallback:
        Count(static_cast<const MapData::HxCallbackRasterMapData<short>&>(data));
        break;
    default:
        Count(static_cast<const MapData::HxInMemoryRasterMapData<short>&>(data));
        break;
    }
}

void HxRegionMap::GetRegionBounds(int index, unsigned int& firstRow, unsigned int& lastRow,
                                  unsigned int& firstCol, unsigned int& lastCol) const
{
    // The index is the region number less one and must be below the highest number counted.
    const Bounds& bounds = m_Bounds[static_cast<std::size_t>(index)];
    firstRow = bounds.m_FirstRow;
    lastRow = bounds.m_LastRow;
    firstCol = bounds.m_FirstCol;
    lastCol = bounds.m_LastCol;
}

short HxRegionMap::GetRegionAt(double x, double y, const HxRasterMap<short>& map)
{
    if (!map.IsLoaded())
        return 0;
    const MapData::HxExtentInfo extent = map.GetExtentInfo();
    const double cellSize = extent.GetCellSize();
    const double col = std::floor((x - extent.GetXll()) / cellSize);
    // Rows count from the top while y grows upwards. With 100 rows, cell size 10 and a lower edge
    // of 0, y = 995 gives floor(100 - 99.5) = 0 and y = 5 gives row 99.
    const double row = std::floor(map.NRows() - (y - extent.GetYll()) / cellSize);
    // Compared as doubles: a NaN or a point far away is outside, never an undefined conversion.
    if (!(col >= 0.0 && col < map.NCols() && row >= 0.0 && row < map.NRows()))
        return 0;
    return map(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
}

} // namespace LandweaveLib
