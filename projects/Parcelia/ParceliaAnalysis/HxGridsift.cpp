#include "HxGridsift.h"

#include "HxAnalysisMessage.h"

#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxHugePages.h"
#include "LandweaveLib/HxSupportedDrivers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <unordered_set>

namespace Parcelia
{

using LandweaveLib::MapData::HxInMemoryRasterMapData;
using LandweaveLib::MapData::HxRasterMap;
using LandweaveLib::MapData::HxTiledRasterMapData;
using Maps = std::vector<const HxRasterMap<double>*>;

uint32_t HxSampleRandom::Uniform(uint32_t range)
{
    for (;;)
    {
        uint32_t r = 0;
        uint32_t mask = 0;
        while (mask < range - 1)
        {
            r = (r << 15) | Next();
            mask = (mask << 15) | 0x7FFFu;
        }
        if (r / range < mask / range || mask % range == range - 1)
            return r % range;
    }
}

namespace
{

// Makes `items` empty with room for `size` items. Sample columns and the lists of lattice cells run
// to tens of megabytes of new memory, which would otherwise be faulted in page by page.
template <class Item> void ReserveLarge(std::vector<Item>& items, std::size_t size)
{
    items.clear();
    items.reserve(size);
    LandweaveLib::IO::AdviseHugePages(items.data(), size * sizeof(Item));
}

struct Cell
{
    uint32_t row;
    uint32_t col;
};

// The distinct values of a land-use map in the order first seen, of which the first of values that
// compare equal (0 and -0) stays. Small whole numbers, the classes of most land-use maps, are
// looked up in a table; a short list serves a few other values, a hash set many.
class DistinctValues
{
public:
    void Insert(double value)
    {
        if (value >= 0 && value < double(Direct) && static_cast<double>(static_cast<int>(value)) == value)
        {
            const auto index = static_cast<std::size_t>(value);
            if (!m_Direct[index])
            {
                m_Direct[index] = true;
                m_Values.push_back(value);
            }
            return;
        }
        if (m_Set.empty())
        {
            for (double known : m_Others)
                if (known == value)
                    return;
            if (m_Others.size() < ShortList)
            {
                m_Others.push_back(value);
                m_Values.push_back(value);
                return;
            }
            m_Set.insert(m_Others.begin(), m_Others.end());
        }
        if (m_Set.insert(value).second)
            m_Values.push_back(value);
    }
    const std::vector<double>& Values() const { return m_Values; }

private:
    static constexpr std::size_t Direct = 256;
    static constexpr std::size_t ShortList = 16;
    std::array<bool, Direct> m_Direct{};
    std::vector<double> m_Values;
    std::vector<double> m_Others;
    std::unordered_set<double> m_Set;
};

// Cells of maps that all keep one contiguous array: a cell is the same offset in every map.
class InMemoryCells
{
public:
    explicit InMemoryCells(const Maps& maps) : m_NCols(maps.front()->NCols())
    {
        for (const HxRasterMap<double>* map : maps)
            m_Cells.push_back(
                static_cast<const HxInMemoryRasterMapData<double>*>(map->GetData())->begin().GetCell());
    }

    template <class Visit> void ForEachLandUse(uint32_t nRows, Visit visit) const
    {
        const double* cell = m_Cells.front();
        const double* const end = cell + static_cast<std::size_t>(nRows) * m_NCols;
        for (; cell != end; ++cell)
            visit(*cell);
    }
    double LandUse(Cell cell) { return m_Cells.front()[Offset(cell)]; }
    void ReadAll(const std::vector<Cell>& cells, HxSampleTable::Columns& table)
    {
        for (std::size_t map = 0; map < m_Cells.size(); ++map)
        {
            const double* const data = m_Cells[map];
            std::vector<double>& column = table[map];
            ReserveLarge(column, cells.size());
            for (Cell cell : cells)
                column.push_back(data[Offset(cell)]);
        }
    }

private:
    std::size_t Offset(Cell cell) const { return static_cast<std::size_t>(cell.row) * m_NCols + cell.col; }

    std::size_t m_NCols;
    std::vector<const double*> m_Cells;
};

// Cells of maps that are all tiled: one cursor per map, moved from cell to cell, holds its tile and
// fetches another only when it moves off it.
class TiledCells
{
public:
    explicit TiledCells(const Maps& maps)
    {
        for (const HxRasterMap<double>* map : maps)
            m_Data.push_back(static_cast<const HxTiledRasterMapData<double>*>(map->GetData()));
        m_LandUse = Cursor(*m_Data.front());
    }

    template <class Visit> void ForEachLandUse(uint32_t nRows, Visit visit) const
    {
        const HxTiledRasterMapData<double>& data = *m_Data.front();
        const uint32_t nCols = data.NCols();
        auto it = data.begin();
        for (uint32_t row = 0; row < nRows; ++row)
        {
            for (uint32_t col = 0; col < nCols; ++col, ++it)
                visit(*it);
            it.NextRow();
        }
    }
    double LandUse(Cell cell) { return m_LandUse.At(cell); }
    // The cells are visited row by row, so that each cursor walks its tiles once, and the values go
    // to the cells' places in the table.
    void ReadAll(const std::vector<Cell>& cells, HxSampleTable::Columns& table)
    {
        const uint32_t nRows = m_Data.front()->NRows();
        std::vector<std::size_t> rowStart(static_cast<std::size_t>(nRows) + 1, 0);
        for (Cell cell : cells)
            ++rowStart[cell.row + 1];
        for (uint32_t row = 0; row < nRows; ++row)
            rowStart[row + 1] += rowStart[row];
        std::vector<std::size_t> byRow(cells.size());
        for (std::size_t k = 0; k < cells.size(); ++k)
            byRow[rowStart[cells[k].row]++] = k;
        for (std::size_t map = 0; map < m_Data.size(); ++map)
        {
            Cursor cursor(*m_Data[map]);
            std::vector<double>& column = table[map];
            ReserveLarge(column, cells.size());
            column.resize(cells.size());
            for (std::size_t k : byRow)
                column[k] = cursor.At(cells[k]);
        }
    }

private:
    class Cursor
    {
    public:
        Cursor() = default;
        explicit Cursor(const HxTiledRasterMapData<double>& data) : m_It(data.begin()) {}
        double At(Cell cell)
        {
            m_It.Advance(static_cast<int32_t>(cell.row - m_At.row),
                         static_cast<int32_t>(cell.col - m_At.col));
            m_At = cell;
            return *m_It;
        }

    private:
        HxTiledRasterMapData<double>::ConstCellIterator m_It;
        Cell m_At{0, 0};
    };

    std::vector<const HxTiledRasterMapData<double>*> m_Data;
    Cursor m_LandUse;
};

// Cells of maps of mixed or callback storage, each read through the map's own cell access.
class GenericCells
{
public:
    explicit GenericCells(const Maps& maps) : m_Maps(maps) {}

    template <class Visit> void ForEachLandUse(uint32_t nRows, Visit visit) const
    {
        const HxRasterMap<double>& map = *m_Maps.front();
        const uint32_t nCols = map.NCols();
        for (uint32_t row = 0; row < nRows; ++row)
            for (uint32_t col = 0; col < nCols; ++col)
                visit(map(row, col));
    }
    double LandUse(Cell cell) { return (*m_Maps.front())(cell.row, cell.col); }
    void ReadAll(const std::vector<Cell>& cells, HxSampleTable::Columns& table)
    {
        for (std::size_t map = 0; map < m_Maps.size(); ++map)
        {
            const HxRasterMap<double>& source = *m_Maps[map];
            table[map].reserve(cells.size());
            for (Cell cell : cells)
                table[map].push_back(source(cell.row, cell.col));
        }
    }

private:
    const Maps& m_Maps;
};

// The lattice cells that may be drawn, in lattice order, with the class of each: its position in the
// class list, or `NoClass` for a value that is no class (NaN, a no-data value that is not left out).
struct Candidates
{
    static constexpr uint32_t NoClass = std::numeric_limits<uint32_t>::max();
    std::vector<Cell> cells;
    std::vector<uint32_t> classes;
};

// What every draw of one run shares.
struct DrawSettings
{
    std::size_t mapCount;
    uint64_t target;
};

uint64_t Target(uint64_t validCells, double fraction)
{
    const double target = static_cast<double>(validCells) * fraction;
    if (!(target >= 1.0))
        return 0;
    if (target >= 18446744073709551615.0)
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(target);
}

// One draw into `table`: shuffles the candidates' numbers and walks them, taking cells up to the
// target; with a present class, at most half the target of cells of that class and half of others.
template <class Cells, class Index>
void Draw(Cells& cells, const DrawSettings& settings, const Candidates& candidates, bool balanced,
          uint32_t present, HxSampleRandom& random, std::vector<Index>& order, std::vector<Cell>& taken,
          HxSampleTable::Columns& table)
{
    table.assign(settings.mapCount, {});
    if (settings.target == 0 || candidates.cells.empty())
        return;
    if (order.capacity() < candidates.cells.size())
        ReserveLarge(order, candidates.cells.size());
    order.resize(candidates.cells.size());
    std::iota(order.begin(), order.end(), Index(0));
    ShuffleSample(order, random);

    // Either kind of draw takes at most the target and at most every candidate.
    const std::size_t most = static_cast<std::size_t>(std::min<uint64_t>(settings.target, order.size()));
    if (taken.capacity() < most)
        ReserveLarge(taken, most);
    taken.clear();
    if (!balanced)
    {
        for (std::size_t k = 0; k < most; ++k)
            taken.push_back(candidates.cells[order[k]]);
    }
    else
    {
        const uint64_t half = settings.target / 2;
        uint64_t presentTaken = 0;
        uint64_t otherTaken = 0;
        for (Index candidate : order)
        {
            if (presentTaken + otherTaken >= settings.target)
                break;
            if (candidates.classes[candidate] == present)
            {
                if (presentTaken < half)
                {
                    ++presentTaken;
                    taken.push_back(candidates.cells[candidate]);
                }
            }
            else if (otherTaken < half)
            {
                ++otherTaken;
                taken.push_back(candidates.cells[candidate]);
            }
        }
    }
    cells.ReadAll(taken, table);
}

// False when a stop was requested before every draw was done.
template <class Cells, class Index>
bool DrawAll(HxGridsift& sampler, Cells& cells, const DrawSettings& settings, const Candidates& candidates,
             std::vector<HxGridsift::SampleTable>& samples)
{
    HxSampleRandom random;
    std::vector<Index> order;
    std::vector<Cell> taken;
    if (sampler.m_CommonSample)
    {
        HxSampleTable::Columns columns;
        Draw(cells, settings, candidates, false, Candidates::NoClass, random, order, taken, columns);
        samples.assign(samples.size(), HxSampleTable(std::move(columns)));
        return !sampler.ShouldStop();
    }
    for (std::size_t k = 0; k < samples.size(); ++k)
    {
        if (sampler.ShouldStop())
            return false;
        HxSampleTable::Columns columns;
        Draw(cells, settings, candidates, true, static_cast<uint32_t>(k), random, order, taken, columns);
        samples[k] = HxSampleTable(std::move(columns));
    }
    return !sampler.ShouldStop();
}

// False when a stop was requested before the sample was complete.
template <class Cells>
bool Sample(HxGridsift& sampler, const Maps& maps, std::vector<HxGridsift::SampleTable>& samples)
{
    Cells cells(maps);
    const HxRasterMap<double>& landUse = *maps.front();
    const uint32_t nRows = landUse.NRows();
    const uint32_t nCols = landUse.NCols();
    // Only a declared no-data value marks cells: the value a map without one reports is an
    // ordinary class value.
    const bool hasNoData = landUse.HasNoDataValue();
    const double noData = landUse.GetNoDataValue();
    const bool excludeNoData = sampler.m_ExcludeNoData && hasNoData;

    // A NaN never becomes a class: each would be a class of its own and none would sort.
    DistinctValues values;
    uint64_t validCells = 0;
    bool haveLast = false;
    double last = 0;
    cells.ForEachLandUse(nRows,
                         [&](double value)
                         {
                             if (!(value == noData))
                                 ++validCells;
                             if (std::isnan(value) || (haveLast && value == last))
                                 return;
                             last = value;
                             haveLast = true;
                             values.Insert(value);
                         });
    if (!excludeNoData)
        validCells = static_cast<uint64_t>(nRows) * nCols;
    std::vector<double> classes = values.Values();
    std::sort(classes.begin(), classes.end());
    if (hasNoData)
        classes.erase(std::remove(classes.begin(), classes.end(), noData), classes.end());

    samples.assign(classes.size(), {});
    if (classes.empty())
        return !sampler.ShouldStop();

    // A step below 1 would never leave its first row.
    const uint64_t step =
        static_cast<uint64_t>(std::max<int64_t>(1, static_cast<int64_t>(sampler.m_MinimumDistance) + 1));
    // Every lattice cell may become a candidate, but no more cells than have a value other than the
    // no-data value when those are left out.
    const uint64_t latticeCells = ((nRows + step - 1) / step) * ((nCols + step - 1) / step);
    const auto mostCandidates = static_cast<std::size_t>(std::min(latticeCells, validCells));
    Candidates candidates;
    ReserveLarge(candidates.cells, mostCandidates);
    ReserveLarge(candidates.classes, mostCandidates);
    for (uint64_t row = 0; row < nRows; row += step)
        for (uint64_t col = 0; col < nCols; col += step)
        {
            const Cell cell{static_cast<uint32_t>(row), static_cast<uint32_t>(col)};
            const double value = cells.LandUse(cell);
            if (excludeNoData && value == noData)
                continue;
            const auto found = std::lower_bound(classes.begin(), classes.end(), value);
            candidates.cells.push_back(cell);
            candidates.classes.push_back(found != classes.end() && *found == value
                                             ? static_cast<uint32_t>(found - classes.begin())
                                             : Candidates::NoClass);
        }

    const DrawSettings settings{maps.size(), Target(validCells, sampler.m_Fraction)};
    if (sampler.ShouldStop())
        return false;
    if (candidates.cells.size() < std::numeric_limits<uint32_t>::max())
        return DrawAll<Cells, uint32_t>(sampler, cells, settings, candidates, samples);
    return DrawAll<Cells, uint64_t>(sampler, cells, settings, candidates, samples);
}

} // namespace

const HxSampleTable::Columns& HxSampleTable::NoColumns()
{
    static const Columns none;
    return none;
}

HxGridsift::HxGridsift() = default;

HxGridsift::~HxGridsift()
{
    // The thread reads this object's members: it must end before they go.
    Stop();
}

HxSampleValueType GetSampleValueType(const std::string& fileName)
{
    GDALDatasetH dataset =
        LandweaveLib::MapData::HxGDALOpen(LandweaveLib::File::HxFileName(fileName), GA_ReadOnly);
    if (dataset == nullptr)
        return HxSampleValueType::Double;
    HxSampleValueType type = HxSampleValueType::Double;
    if (GDALGetRasterCount(dataset) >= 1)
    {
        GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
        int hasScale = 0;
        int hasOffset = 0;
        const double scale = GDALGetRasterScale(band, &hasScale);
        const double offset = GDALGetRasterOffset(band, &hasOffset);
        // Scaled cells are computed in double precision.
        if (GDALGetRasterDataType(band) == GDT_Float32 && (!hasScale || scale == 1.0) &&
            (!hasOffset || offset == 0.0))
            type = HxSampleValueType::Float;
    }
    GDALClose(dataset);
    return type;
}

bool HxGridsift::SampleMaps(const Maps& maps, std::vector<HxSampleValueType> types)
{
    if (maps.empty())
        return false;
    types.resize(maps.size(), HxSampleValueType::Double);
    const HxRasterMap<double>& landUse = *maps.front();
    bool inMemory = true;
    bool tiled = true;
    for (const HxRasterMap<double>* map : maps)
    {
        if (!map->IsLoaded() || map->NRows() != landUse.NRows() || map->NCols() != landUse.NCols())
            return false;
        inMemory = inMemory && map->GetType() == LandweaveLib::MapData::EInMemory;
        tiled = tiled && map->GetType() == LandweaveLib::MapData::ETiled;
    }

    std::vector<SampleTable> samples;
    bool complete = false;
    if (inMemory)
        complete = Sample<InMemoryCells>(*this, maps, samples);
    else if (tiled)
        complete = Sample<TiledCells>(*this, maps, samples);
    else
        complete = Sample<GenericCells>(*this, maps, samples);
    if (!complete)
        return false;
    m_Samples.swap(samples);
    m_ColumnTypes.swap(types);
    return true;
}

unsigned long HxGridsift::Run()
{
    // The working box waits for the message whatever happens here, so nothing may leave this
    // function before it is posted.
    try
    {
        std::vector<std::unique_ptr<HxRasterMap<double>>> maps;
        bool loaded = true;
        for (const std::string& file : m_MapFiles)
        {
            if (ShouldStop())
            {
                loaded = false;
                break;
            }
            auto map = std::make_unique<HxRasterMap<double>>(LandweaveLib::MapData::g_RasterMapDefaultType);
            map->SetFileName(LandweaveLib::File::HxFileName(file));
            loaded = map->Load(true) && loaded;
            maps.push_back(std::move(map));
        }
        if (loaded)
        {
            Maps views;
            for (const auto& map : maps)
                views.push_back(map.get());
            std::vector<HxSampleValueType> types;
            for (const std::string& file : m_MapFiles)
                types.push_back(GetSampleValueType(file));
            SampleMaps(views, std::move(types));
        }
    }
    catch (const std::exception& e)
    {
        LandweaveLib::OutputDebugText(std::string("HxGridsift: sample not drawn: ") + e.what());
    }
    PostAnalysisFinished(m_NotifyWindow);
    return 1;
}

} // namespace Parcelia
