/*
 * Records the text of one raster cell for a list of maps at each time that passes the frequency
 * limit. An entry names its map by block and map id and holds a pointer to the element, which
 * MapsUpdated clears and Resolve finds again by traversing the controller's maps. Each record
 * holds its values in the order of the entries, so adding or removing a map changes the records
 * too. One mutex guards entries, records, cell and frequency, because steps are recorded and the
 * table is read independently.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapCellOutputModel.h"

#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxMapVisitor.h"
#include "LandweaveSDK/HxNetworkMapElement.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <cstdio>
#include <set>

using boost::posix_time::ptime;
using LandweaveLib::MapData::HxRasterMap;

namespace
{
constexpr std::size_t MaxValueText = 15;
const char* const NoData = "no data";

// Handles maps with cells of type T. False means only that the map has another cell type, so the
// caller tries the next one; a cell off the map or without data is an answer too and returns true.
template <class T> bool CellText(const HxMap& map, int row, int column, const char* format, std::string& text)
{
    const auto* raster = dynamic_cast<const HxRasterMap<T>*>(&map);
    if (raster == nullptr)
        return false;
    // Negative positions are caught before the cast to unsigned, which would turn -1 into
    // 4294967295.
    if (row < 0 || column < 0 || static_cast<uint32_t>(row) >= raster->NRows() ||
        static_cast<uint32_t>(column) >= raster->NCols())
    {
        text = NoData;
        return true;
    }
    const T value = (*raster)(static_cast<uint32_t>(row), static_cast<uint32_t>(column));
    if (raster->IsNoData(value))
    {
        text = NoData;
        return true;
    }
    char buffer[64];
    // The argument must have the type that the format reads: double for "%g", unsigned for "%u"
    // and int for "%d", to which the smaller integer types are widened.
    if constexpr (std::is_floating_point_v<T>)
        std::snprintf(buffer, sizeof buffer, format, static_cast<double>(value));
    else if constexpr (std::is_same_v<T, unsigned int>)
        std::snprintf(buffer, sizeof buffer, format, value);
    else
        std::snprintf(buffer, sizeof buffer, format, static_cast<int>(value));
    text = std::string(buffer).substr(0, MaxValueText);
    return true;
}

/// Finds the first entry of each element among the model's maps.
class ResolveVisitor : public HxMapVisitor
{
public:
    explicit ResolveVisitor(std::vector<HxRasterMapCellOutputModel::Entry>& entries) : m_Entries(entries) {}
    void Visit(HxNetworkMapElement& element) override { Find(element); }
    void Visit(HxRasterMapElement& element) override { Find(element); }

private:
    void Find(const HxMapElement& element)
    {
        // An element without a block has no block id to compare, so it can't match an entry.
        if (element.GetModelBlock() == nullptr)
            return;
        for (HxRasterMapCellOutputModel::Entry& entry : m_Entries)
            if (entry.blockXmlId == element.GetModelBlock()->GetXmlID() && entry.mapId == element.GetID())
            {
                entry.element = &element;
                return;
            }
    }
    std::vector<HxRasterMapCellOutputModel::Entry>& m_Entries;
};
} // namespace

// The dialog hands the position of the chosen text to SetFrequency, so the order here must agree
// with the values EUnlimited to EHourly that Passes compares.
const std::vector<std::string>& HxRasterMapCellOutputModel::FrequencyTexts()
{
    static const std::vector<std::string> texts{"Unlimited", "Yearly", "Monthly", "Daily", "Hourly"};
    return texts;
}

// Tells whether a time lies exactly on the start of the chosen period. 1 February 00:00 passes
// monthly, daily and hourly but not yearly; 06:00 passes only hourly and unlimited. Steps that
// jump over such a moment leave no record for it.
bool HxRasterMapCellOutputModel::Passes(const ptime& time, int frequency)
{
    if (frequency == EUnlimited)
        return true;
    // Special values such as not-a-date-time have no calendar date to test.
    if (time.is_special())
        return false;
    const boost::posix_time::time_duration day = time.time_of_day();
    const bool midnight = day.ticks() == 0;
    switch (frequency)
    {
    case EYearly:
        return midnight && time.date().day_of_year() == 1;
    case EMonthly:
        return midnight && time.date().day() == 1;
    case EDaily:
        return midnight;
    case EHourly:
        return day.minutes() == 0 && day.seconds() == 0 && day.fractional_seconds() == 0;
    default:
        return true;
    }
}

// Tries the cell types one after the other until one fits. A map of none of these types gives an
// empty text, as distinct from "no data".
std::string HxRasterMapCellOutputModel::ValueText(const HxMap& map, int row, int column)
{
    std::string text;
    if (CellText<unsigned char>(map, row, column, "%d", text) ||
        CellText<unsigned short>(map, row, column, "%d", text) ||
        CellText<short>(map, row, column, "%d", text) ||
        CellText<unsigned int>(map, row, column, "%u", text) || CellText<int>(map, row, column, "%d", text) ||
        CellText<float>(map, row, column, "%g", text) || CellText<double>(map, row, column, "%g", text))
        return text;
    return std::string();
}

std::string HxRasterMapCellOutputModel::RemoveQuestion(const std::vector<std::string>& headers)
{
    std::string question = "Would you like to remove the following maps from the table?\n";
    for (const std::string& header : headers)
        question += "- " + header + "\n";
    return question;
}

// Stores the values of all maps for this time and returns true if it did, which tells the dialog
// to fetch them. A reset first drops the records of the previous run, even if its own time doesn't
// pass.
bool HxRasterMapCellOutputModel::Record(const ptime& time, HxModelController::ComputationPhase phase)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (phase == HxModelController::EReset)
        m_Records.clear();
    if (m_Entries.empty() || !Passes(time, m_Frequency))
        return false;
    // A time that comes again reuses its record, and the new values replace the old.
    std::vector<std::string>& values = m_Records[time];
    values.resize(m_Entries.size());
    // An entry whose map is not found at the moment keeps its place, with an empty text in a new
    // record.
    for (std::size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].element != nullptr)
            values[i] = ValueText(m_Entries[i].element->GetMap(), m_Row, m_Column);
    return true;
}

// Forgets the elements at once, as they may not outlive the update. Until Resolve has run, Record
// reads no map.
void HxRasterMapCellOutputModel::MapsUpdated()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (Entry& entry : m_Entries)
        entry.element = nullptr;
    m_Resolve = true;
}

bool HxRasterMapCellOutputModel::NeedsResolve() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Resolve;
}

// The caller must hold m_Lock; locking here again would block on the same mutex.
void HxRasterMapCellOutputModel::ResolveLocked(const HxModelController& controller)
{
    ResolveVisitor visitor(m_Entries);
    controller.TraverseMaps(visitor);
    m_Resolve = false;
}

// Searches only after MapsUpdated has asked for it, and returns true if it did, so the caller
// knows when names may have changed.
bool HxRasterMapCellOutputModel::Resolve(const HxModelController& controller)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_Resolve)
        return false;
    ResolveLocked(controller);
    return true;
}

void HxRasterMapCellOutputModel::AddMap(const std::string& blockXmlId, const HxMapElement::MapID& mapId,
                                        const HxModelController& controller)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    Entry entry;
    entry.blockXmlId = blockXmlId;
    entry.mapId = mapId;
    m_Entries.push_back(entry);
    ResolveLocked(controller);
    // Earlier records get an empty value for the new map, so that value i still belongs to entry
    // i.
    for (auto& record : m_Records)
        record.second.emplace_back();
}

// Positions count from 0 in the list of entries. Duplicates are dropped by the set, and positions
// outside the list are ignored.
void HxRasterMapCellOutputModel::RemoveMaps(const std::vector<int>& positions)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const std::set<int> chosen(positions.begin(), positions.end());
    std::size_t valid = 0;
    for (int position : chosen)
        valid += position >= 0 && static_cast<std::size_t>(position) < m_Entries.size() ? 1 : 0;
    // Without maps the records would be bare times, so they are cleared too.
    if (valid == m_Entries.size())
    {
        m_Entries.clear();
        m_Records.clear();
        return;
    }
    // From the highest position down, as each erase moves up what follows: of three entries with
    // positions 0, 2 and 7 chosen, 7 is skipped, then 2 and 0 are erased.
    for (auto position = chosen.rbegin(); position != chosen.rend(); ++position)
    {
        if (*position < 0 || static_cast<std::size_t>(*position) >= m_Entries.size())
            continue;
        m_Entries.erase(m_Entries.begin() + *position);
        for (auto& record : m_Records)
            if (static_cast<std::size_t>(*position) < record.second.size())
                record.second.erase(record.second.begin() + *position);
    }
}

bool HxRasterMapCellOutputModel::SetCell(int row, int column)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (row == m_Row && column == m_Column)
        return false;
    m_Row = row;
    m_Column = column;
    // The recorded values belong to the old cell and can't be read again for past times.
    m_Records.clear();
    return true;
}

int HxRasterMapCellOutputModel::GetRow() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Row;
}

int HxRasterMapCellOutputModel::GetColumn() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Column;
}

// Takes effect from the next step on; existing records are not filtered.
void HxRasterMapCellOutputModel::SetFrequency(int frequency)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Frequency = frequency;
}

int HxRasterMapCellOutputModel::GetFrequency() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Frequency;
}

std::size_t HxRasterMapCellOutputModel::GetMapCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Entries.size();
}

std::vector<std::string> HxRasterMapCellOutputModel::GetHeaders() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::vector<std::string> headers;
    // A map not found gives an empty header instead of being left out, which keeps header i with
    // entry i.
    for (const Entry& entry : m_Entries)
        headers.push_back(entry.element != nullptr ? entry.element->GetDisplayName() : std::string());
    return headers;
}

std::size_t HxRasterMapCellOutputModel::GetRecordCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Records.size();
}

// Returns copies of the records from position first on, so the caller can use them without the
// lock; first at or beyond the count gives an empty list.
std::vector<HxRasterMapCellOutputModel::Row> HxRasterMapCellOutputModel::GetRecords(std::size_t first) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::vector<Row> rows;
    std::size_t position = 0;
    for (const auto& record : m_Records)
        if (position++ >= first)
            rows.emplace_back(record.first, record.second);
    return rows;
}
