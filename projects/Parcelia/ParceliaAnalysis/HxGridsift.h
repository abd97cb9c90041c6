#pragma once

#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxThread.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace LandweaveLib
{
class HxHostWindow;
}

namespace Parcelia
{

/// The sampler's random source: a linear congruential generator with 15-bit draws (state := state *
/// 214013 + 2531011 modulo 2^32, draws bits 16 to 30 of the new state). Each object has its own
/// state, so a run draws the same sequence whatever other threads do.
class HxSampleRandom
{
public:
    explicit HxSampleRandom(uint32_t state = 1) : m_State(state) {}

    /// One draw, 0 to 32767.
    uint32_t Next()
    {
        m_State = m_State * 214013u + 2531011u;
        return (m_State >> 16) & 0x7FFFu;
    }

    /// A uniform draw from 0 to `range` - 1, built from as many 15-bit draws as the range needs and
    /// drawn again when it falls in the uneven rest; `range` must be at least 1.
    uint32_t Uniform(uint32_t range);

private:
    uint32_t m_State;
};

/// Shuffles `items` in place with forward swaps: for every k from 1 on, the item at k changes
/// places with the one at a uniform draw from 0 to k.
template <class Item> void ShuffleSample(std::vector<Item>& items, HxSampleRandom& random)
{
    for (std::size_t k = 1; k < items.size(); ++k)
    {
        const uint32_t j = random.Uniform(static_cast<uint32_t>(k + 1));
        std::swap(items[k], items[j]);
    }
}

/// One sample table, read-only: one column per map, one entry per drawn cell. Copies share the
/// columns, which never change once made, so that one unbalanced sample given to every class is held
/// once. It reads as the columns themselves (`std::vector<std::vector<double>>`), which a caller
/// copies where it wants a table of its own.
class HxSampleTable
{
public:
    using Columns = std::vector<std::vector<double>>;
    using value_type = Columns::value_type;
    using size_type = Columns::size_type;
    using const_iterator = Columns::const_iterator;
    using iterator = const_iterator;

    HxSampleTable() = default;
    HxSampleTable(Columns columns) : m_Columns(std::make_shared<const Columns>(std::move(columns))) {}
    HxSampleTable(std::initializer_list<std::vector<double>> columns) : HxSampleTable(Columns(columns)) {}

    const Columns& GetColumns() const { return m_Columns ? *m_Columns : NoColumns(); }
    operator const Columns&() const { return GetColumns(); }

    size_type size() const { return GetColumns().size(); }
    bool empty() const { return GetColumns().empty(); }
    const std::vector<double>& operator[](size_type column) const { return GetColumns()[column]; }
    const std::vector<double>& front() const { return GetColumns().front(); }
    const std::vector<double>& back() const { return GetColumns().back(); }
    const_iterator begin() const { return GetColumns().begin(); }
    const_iterator end() const { return GetColumns().end(); }

    friend bool operator==(const HxSampleTable& a, const HxSampleTable& b)
    {
        return a.m_Columns == b.m_Columns || a.GetColumns() == b.GetColumns();
    }
    friend bool operator!=(const HxSampleTable& a, const HxSampleTable& b) { return !(a == b); }

private:
    static const Columns& NoColumns();

    std::shared_ptr<const Columns> m_Columns;
};

/// What a sample column's values were in their map, as far as their text depends on it: single
/// precision reals (a 32-bit real cell type) or values that a double holds as they were (64-bit reals
/// and every integer cell type).
enum class HxSampleValueType
{
    Double,
    Float
};

/// The value type of the cells of the raster file `fileName` as the sampler reads them: `Float` for
/// 32-bit reals without scale or offset, `Double` for everything else, also for a file that cannot be
/// opened. The raster drivers must be registered.
HxSampleValueType GetSampleValueType(const std::string& fileName);

/// The map sampler: draws cells of a land-use map and further maps on a regular lattice, per
/// land-use class (balanced: at most half the target of the class, at most half of other classes)
/// or once for all classes, and keeps the maps' values at the drawn cells.
///
/// The creator sets the fields, hands the object to the working box (which sets `m_NotifyWindow`
/// and starts the thread) and reads `m_Samples` after the completion message; it does not touch
/// the object in between. The destructor waits for the thread. A stop request (`SignalStop`) ends
/// a run between map loads and between draws, leaving `m_Samples` as it was; the random stream
/// starts afresh in every run, so equal maps and settings give equal samples.
class HxGridsift : public CThreadImpl<HxGridsift>
{
public:
    /// One sample table: one column per map in the order of `m_MapFiles`, one entry per drawn cell.
    using SampleTable = HxSampleTable;

    HxGridsift();
    ~HxGridsift() override;

    /// Loads the maps read-only and draws the sample into `m_Samples` (and the maps' value types into
    /// `m_ColumnTypes`), then posts WM_APP+100 with both arguments 0 to `m_NotifyWindow`, also when a
    /// map could not be loaded; answers 1. When a map cannot be loaded or its size differs from the
    /// land-use map's, `m_Samples` and `m_ColumnTypes` stay as they were.
    unsigned long Run();

    /// Draws the sample of `maps` (the land-use map first, all with cells) into `m_Samples`, and
    /// `types` (one per map; all `Double` when empty) into `m_ColumnTypes`; false, with both
    /// unchanged, when the list is empty or a map's numbers of rows and columns differ from the first
    /// map's, or when a stop was requested before the sample was complete. The work of `Run` after
    /// loading, on the caller's thread.
    bool SampleMaps(const std::vector<const LandweaveLib::MapData::HxRasterMap<double>*>& maps,
                    std::vector<HxSampleValueType> types = {});

    /// Share of the land-use map's valid cells to draw, 0 to 1; a negative or NaN share draws none.
    double m_Fraction = 0;
    /// Cells between two lattice points; the lattice's spacing is this plus 1, at least 1.
    int m_MinimumDistance = 0;
    /// Leave out cells whose land-use value is the land-use map's declared no-data value.
    bool m_ExcludeNoData = true;
    /// One unbalanced sample given to every class, in place of a balanced sample per class.
    bool m_CommonSample = false;
    /// The land-use map, then the further maps in the order of their columns.
    std::vector<std::string> m_MapFiles;
    /// Receives the completion message; set by the working box.
    LandweaveLib::HxHostWindow* m_NotifyWindow = nullptr;

    /// One table per land-use class, in ascending order of the class values. The classes of an
    /// unbalanced sample share its one table.
    std::vector<SampleTable> m_Samples;
    /// The value type of each column of the tables of `m_Samples`, in their order.
    std::vector<HxSampleValueType> m_ColumnTypes;
};

} // namespace Parcelia
