/*
 * Turns a raster of integer values into a region map in which cells outside the clip area hold a
 * background value. The run counts each value inside and outside the clip, keeps the values with
 * at least as many cells inside as outside, copies their cells and, if asked, fills the other
 * cells from the input cells around them. On the way it builds the correspondence from original to
 * new values. The correspondence table and the centroids are saved last, because they need the
 * finished correspondence and m_ResultMap.
 */
#include "LandweaveLib/HxMakeRegionMap.h"

#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxFileFailureReason.h"
#include "LandweaveLib/HxFormatString.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace LandweaveLib::Toolbox
{
namespace
{
using MapData::HxRasterMap;

// For a map without a no-data value this gives 0, so callers then treat cells holding 0 as no
// data.
int NoDataOf(const HxRasterMap<int>& map)
{
    return map.HasNoDataValue() ? map.GetNoDataValue() : 0;
}

/// The midpoint circle of radius `radius` around (row, column), on doubles.
void TraceCircle(double radius, int row, int column, std::set<std::pair<int, int>>& cells)
{
    if (radius < 0)
        return;
    double x = radius;
    double y = 0;
    double e = 1 - radius;
    while (x >= y)
    {
        // Rounding down lets half radii reach whole cells: x = 1.5 gives X = 1.
        const int X = static_cast<int>(std::floor(x));
        const int Y = static_cast<int>(std::floor(y));
        // One step is mirrored into all eight octants. Where Y is 0 or X equals Y some of these
        // coincide, and the set drops the repeats.
        cells.insert({row + X, column + Y});
        cells.insert({row + Y, column + X});
        cells.insert({row - X, column + Y});
        cells.insert({row - Y, column + X});
        cells.insert({row - X, column - Y});
        cells.insert({row - Y, column - X});
        cells.insert({row + X, column - Y});
        cells.insert({row + Y, column - X});
        y = y + 1;
        // The sign of e tells whether the circle still lies outside the next midpoint. If it does,
        // x stays; otherwise x moves one cell inwards.
        if (e < 0)
            e = e + 2 * y + 1;
        else
        {
            x = x - 1;
            e = e + 2 * (y - x + 1);
        }
    }
}

/// The value with the highest count, the smallest among equal counts; nothing for no values.
std::optional<int> MostFrequent(const std::map<int, unsigned>& counts)
{
    std::optional<int> best;
    unsigned bestCount = 0;
    // Values come in ascending order, so the strict comparison keeps the smaller one on a tie:
    // counts {3: 4, 7: 4} give 3.
    for (const auto& [value, count] : counts)
        if (!best || count > bestCount)
        {
            best = value;
            bestCount = count;
        }
    return best;
}

std::string Coordinate(double value)
{
    // The text printf gives for a NaN differs between platforms, so it is fixed here.
    // SaveCentroids gets a NaN for a region without cells, from 0.0 / 0.
    return std::isnan(value) ? "nan" : FormatStringC("%g", value);
}
} // namespace

HxMakeRegionMap::~HxMakeRegionMap() = default;

std::string HxMakeRegionMap::GetDescription() const
{
    return "Make region map";
}

// Counts the input values on the ring at the given distance. Two circles are joined because one
// alone leaves gaps: at distance 1, radius 1 gives the four direct neighbours and radius 1.5 adds
// the four diagonal ones.
std::map<int, unsigned> HxMakeRegionMap::GetValueCountAtDistance(const HxRasterMap<int>& map, int distance,
                                                                 int row, int column)
{
    std::set<std::pair<int, int>> cells;
    TraceCircle(distance, row, column, cells);
    TraceCircle(distance + 0.5, row, column, cells);
    std::map<int, unsigned> counts;
    const int rows = static_cast<int>(map.NRows());
    const int columns = static_cast<int>(map.NCols());
    // Rows and columns are signed here, so cells beyond the top or left edge are negative and can
    // be dropped before the cast. A ring wholly off the map gives an empty result.
    for (const auto& [r, c] : cells)
        if (r >= 0 && c >= 0 && r < rows && c < columns)
            ++counts[map(static_cast<uint32_t>(r), static_cast<uint32_t>(c))];
    return counts;
}

bool HxMakeRegionMap::operator()()
{
    const HxRasterMap<int> input(File::HxFileName(m_InputMapPath), true, MapData::g_RasterMapDefaultType);
    const uint32_t rows = input.NRows();
    const uint32_t columns = input.NCols();

    HxRasterMap<int> clip;
    // Without a clip map, a map that answers 1 for each cell stands in, so the later loops can
    // read clip(r, c) in every mode.
    if (m_ClipMode == ENoClip)
        clip = HxRasterMap<int>(
            rows, columns, input.GetExtentInfo(), [](uint32_t, uint32_t) { return 1; },
            [](uint32_t, uint32_t, int) {});
    else
    {
        try
        {
            clip = HxRasterMap<int>(File::HxFileName(m_ClipMapPath), true, MapData::g_RasterMapDefaultType);
        }
        catch (const std::exception&)
        {
            m_MessageSignal.emit(4, "Failed to open clip map " + m_ClipMapPath.string());
            return false;
        }
        // The two maps are matched by row and column number alone, so their sizes must agree.
        // Their extents are not compared.
        if (clip.NRows() != rows || clip.NCols() != columns)
        {
            m_MessageSignal.emit(4, "The clip map " + m_ClipMapPath.string() +
                                        " has not the rows and columns of the input map " +
                                        m_InputMapPath.string());
            return false;
        }
    }
    const int inputNoData = NoDataOf(input);
    const int clipNoData = NoDataOf(clip);
    const bool zones = m_ClipMode == EClipZones;
    // A clip value of 0 or no data means outside. In zone mode any other value is also the number
    // of the zone.
    const auto isInside = [&](int clipValue)
    {
        return clipValue != 0 && clipValue != clipNoData;
    };

    std::map<int, unsigned> insideCounts;
    std::map<int, unsigned> outsideCounts;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
        {
            const int value = input(r, c);
            // No-data cells are never counted, so the no-data value can't end up among the kept
            // values.
            if (value == inputNoData)
                continue;
            if (m_ClipMode == ENoClip || isInside(clip(r, c)))
                ++insideCounts[value];
            else
                ++outsideCounts[value];
        }

    std::set<int> kept;
    std::map<int, int> correspondence;
    for (const auto& [value, inside] : insideCounts)
    {
        const auto outside = outsideCounts.find(value);
        // A tie keeps the value: 5 cells inside and 5 outside stay, 5 inside and 6 outside are
        // dropped.
        if (outside == outsideCounts.end() || inside >= outside->second)
        {
            // The size is read before the insert, so new numbers run from 1 without gaps in
            // ascending order of the original. If 4 and 12 are kept and 9 is dropped, 4 becomes 1
            // and 12 becomes 2.
            correspondence[value] = m_Reclassify ? static_cast<int>(kept.size()) + 1 : value;
            kept.insert(value);
        }
    }

    // Gives each input value a single home zone, the clip value found under most of its cells.
    std::map<int, int> zoneOf;
    if (zones)
    {
        std::map<int, std::map<int, unsigned>> zoneCounts;
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < columns; ++c)
            {
                const int value = input(r, c);
                if (value != inputNoData)
                    ++zoneCounts[value][clip(r, c)];
            }
        // Each inner map was created by an increment and so has an entry, which is why the
        // optional can be dereferenced.
        for (const auto& [value, counts] : zoneCounts)
            zoneOf[value] = *MostFrequent(counts);
    }

    // New numbers start at 1, so 0 is free to serve as the background when reclassifying.
    const bool zeroBackground = m_Reclassify || m_ZeroAsNodata;
    const int background = zeroBackground ? 0 : inputNoData;
    HxRasterMap<int> result(rows, columns, input.GetExtentInfo(), background,
                            MapData::g_RasterMapDefaultType);
    result.SetNoDataValue(!zeroBackground && input.HasNoDataValue(), zeroBackground ? 0 : inputNoData);

    // Every ring of a cell up to this distance reaches the whole map; a cell that finds nothing by
    // then finds nothing at all and keeps the background.
    const int maxDistance = static_cast<int>(std::max(rows, columns));
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
        {
            const int zone = clip(r, c);
            if (!isInside(zone))
                continue;
            const int value = input(r, c);
            const bool isKept = kept.count(value) != 0;
            // In zone mode a kept value is copied only within its home zone. Its cells in another
            // zone are treated like gaps.
            if (isKept && (!zones || zoneOf[value] == zone))
            {
                *(result.beginRow(r) + static_cast<int32_t>(c)) = correspondence[value];
                continue;
            }
            if (!m_FillGaps)
                continue;
            // The search widens ring by ring, and the first ring with a usable value decides.
            for (int distance = 1; distance <= maxDistance; ++distance)
            {
                // Rings are read from the input and not from the result, so the filling does not
                // depend on the order in which cells are visited.
                std::map<int, unsigned> counts =
                    GetValueCountAtDistance(input, distance, static_cast<int>(r), static_cast<int>(c));
                counts.erase(inputNoData);
                // A dropped value must not fill its own cell again. A kept value gets here only
                // from a foreign zone, and the zone filter below removes it.
                if (!isKept)
                    counts.erase(value);
                // Every value left in counts has an entry in zoneOf, since that was built from all
                // cells with data, so the lookup adds nothing.
                if (zones)
                    for (auto it = counts.begin(); it != counts.end();)
                        it = zoneOf[it->first] != zone ? counts.erase(it) : std::next(it);
                const std::optional<int> chosen = MostFrequent(counts);
                // A winning -1 is not written; the search goes on to the next ring.
                if (!chosen || *chosen == -1)
                    continue;
                // A value that the correspondence lacks joins it with the new value 0.
                *(result.beginRow(r) + static_cast<int32_t>(c)) =
                    correspondence.emplace(*chosen, 0).first->second;
                break;
            }
        }

    // Must be set before SaveCentroids, which reads the regions from this member.
    m_ResultMap = result;
    if (m_SaveOutputMap)
    {
        m_ResultMap.SetFileName(File::HxFileName(m_OutputMapPath));
        if (!m_ResultMap.Store())
        {
            m_MessageSignal.emit(4, "Could not save output map to file " + m_OutputMapPath.string() + ": " +
                                        IO::WriteFailureReason(m_OutputMapPath.string()));
            return false;
        }
    }
    // Called after the fill loop, because filling can add entries to the correspondence.
    SaveCorrespondenceTable(correspondence);
    SaveCentroids(correspondence);
    return true;
}

void HxMakeRegionMap::SaveCorrespondenceTable(const std::map<int, int>& correspondence)
{
    if (!m_SaveCorrespondenceTable)
        return;
    std::string text = "Original value\tNew value\n";
    for (const auto& [original, renumbered] : correspondence)
        text += std::to_string(original) + "\t" + std::to_string(renumbered) + "\n";
    // A failure here is only reported and does not fail the run, unlike one when saving the map
    // itself.
    if (!IO::WriteFileAtomically(m_CorrespondenceTablePath.string(), text))
        m_MessageSignal.emit(3, "Could not save correspondence table to file " +
                                    m_CorrespondenceTablePath.string());
}

void HxMakeRegionMap::SaveCentroids(const std::map<int, int>& correspondence)
{
    if (!m_SaveCentroids)
        return;
    struct Sum
    {
        double x = 0.0;
        double y = 0.0;
        unsigned count = 0;
    };
    std::map<uint32_t, Sum> sums;
    // Creates an entry for each new value up front, so a region that ended up without cells still
    // gets a line, with "nan" for both coordinates.
    for (const auto& entry : correspondence)
        sums[static_cast<uint32_t>(entry.second)];
    const MapData::HxExtentInfo extent = m_ResultMap.GetExtentInfo();
    const double cellSize = extent.GetCellSize();
    for (uint32_t r = 0; r < m_ResultMap.NRows(); ++r)
        for (uint32_t c = 0; c < m_ResultMap.NCols(); ++c)
        {
            // Values that the correspondence lacks, such as the background, get an entry here and
            // so a line of their own.
            Sum& sum = sums[static_cast<uint32_t>(m_ResultMap(r, c))];
            // The half cell leads to the cell's centre: with a left edge at 100 and cells of 10,
            // column 2 lies at 125. Rows count down from the upper edge, so y is subtracted.
            sum.x += extent.GetXll() + (c + 0.5) * cellSize;
            sum.y += extent.GetYur() - (r + 0.5) * cellSize;
            ++sum.count;
        }
    std::string text = "Region ID,Centroid x coordinate,Centroid y coordinate\n";
    for (const auto& [id, sum] : sums)
        text += std::to_string(id) + "," + Coordinate(sum.x / sum.count) + "," +
                Coordinate(sum.y / sum.count) + "\n";
    if (!IO::WriteFileAtomically(m_CentroidsPath.string(), text))
        m_MessageSignal.emit(3, m_CentroidsPath.string());
}

} // namespace LandweaveLib::Toolbox
