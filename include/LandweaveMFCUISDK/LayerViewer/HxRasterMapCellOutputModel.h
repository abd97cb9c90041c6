#pragma once

#include "LandweaveSDK/HxMapElement.h"
#include "LandweaveSDK/HxModelController.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <map>
#include <mutex>
#include <string>
#include <vector>

class HxMap;

/// The records of the raster cell output: the value of one cell (row, column) in each of several
/// model maps at every simulated time that passes a frequency filter. No wx.
///
/// Threads: `Record` runs on the simulation worker inside the controller's step signal, which is
/// when model maps may be read there; `MapsUpdated` on any thread; everything else on the window
/// thread. One lock guards the map list, the records, the cell and the frequency.
class HxRasterMapCellOutputModel
{
public:
    enum Frequency
    {
        EUnlimited = 0,
        EYearly = 1,
        EMonthly = 2,
        EDaily = 3,
        EHourly = 4
    };
    /// The texts of the frequencies, in index order.
    static const std::vector<std::string>& FrequencyTexts();
    /// Whether a step at `time` is recorded with frequency `frequency`.
    static bool Passes(const boost::posix_time::ptime& time, int frequency);
    /// The cell's value as the table shows it: "%d", "%u" or "%g" by cell type, cut to 15
    /// characters; "no data" outside the map and on no-data cells; empty for a map that is no raster
    /// map of the seven cell types.
    static std::string ValueText(const HxMap& map, int row, int column);
    /// The question before removing maps with these headers.
    static std::string RemoveQuestion(const std::vector<std::string>& headers);

    /// One map of the table. The element is null while unresolved.
    struct Entry
    {
        const HxMapElement* element = nullptr;
        std::string blockXmlId;
        HxMapElement::MapID mapId;
    };
    using Row = std::pair<boost::posix_time::ptime, std::vector<std::string>>;

    /// A step of the engine (on the simulation worker): a reset drops every record; a time that
    /// passes the filter gets the values of the resolved maps, in a new record or over the one it
    /// has. True when a record was written.
    bool Record(const boost::posix_time::ptime& time, HxModelController::ComputationPhase phase);
    /// The model's maps changed: every entry forgets its element at once, so that no step reads an
    /// element the model has dropped, and the entries are to be resolved again.
    void MapsUpdated();
    /// Whether the entries are to be resolved again.
    bool NeedsResolve() const;
    /// Looks every entry's element up among the model's maps when they are to be resolved; true when
    /// it did.
    bool Resolve(const HxModelController& controller);
    /// Appends a map, resolves every entry and gives every record an empty value for it.
    void AddMap(const std::string& blockXmlId, const HxMapElement::MapID& mapId,
                const HxModelController& controller);
    /// Removes the maps at these positions; removing every map also drops every record.
    void RemoveMaps(const std::vector<int>& positions);

    /// A new cell; true when it differs from the current one, and the records are then dropped.
    bool SetCell(int row, int column);
    int GetRow() const;
    int GetColumn() const;
    /// The frequency of the records to come; existing records stay.
    void SetFrequency(int frequency);
    int GetFrequency() const;

    std::size_t GetMapCount() const;
    /// The display names of the maps, empty for unresolved ones.
    std::vector<std::string> GetHeaders() const;
    std::size_t GetRecordCount() const;
    /// The records from position `first` on, in time order.
    std::vector<Row> GetRecords(std::size_t first = 0) const;

private:
    void ResolveLocked(const HxModelController& controller);

    mutable std::mutex m_Lock;
    std::vector<Entry> m_Entries;
    std::map<boost::posix_time::ptime, std::vector<std::string>> m_Records;
    int m_Row = 0;
    int m_Column = 0;
    int m_Frequency = EUnlimited;
    bool m_Resolve = true;
};
