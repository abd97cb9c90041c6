#pragma once

#include "LandweaveLib/HxLandweaveToolboxTask.h"
#include "LandweaveLib/HxRasterMap.h"

#include <boost/filesystem/path.hpp>

#include <map>
#include <string>

namespace LandweaveLib::Toolbox
{

/// Turns a categorical raster map into a region map: keeps the values (regions) of the input map
/// that lie at least as often inside the clip area as outside it, can renumber them 1, 2, 3, … in
/// ascending order, can bind each region to the clip zone where most of its cells lie, and can fill
/// the cells left without a region with the most frequent region of the nearest ring of cells around
/// them that offers one. A cell inside the clip area is one whose clip value is neither 0 nor the
/// clip map's no-data value; without a clip map every cell is inside.
///
/// The result map stays in the task; it can be stored, and the correspondence table (original to
/// new value) and the centroids of the result's values can be written as text files, which replace
/// their files through a temporary file and hold numbers in the "C" locale.
class HxMakeRegionMap : public HxLandweaveToolboxTask
{
public:
    enum EClipMode
    {
        /// No clip map: every cell is inside.
        ENoClip = 0,
        /// Cells are inside where the clip map holds neither 0 nor its no-data value.
        EClip = 1,
        /// As `EClip`, and each region keeps only its cells in the zone (clip value) where most of
        /// them lie; any other value behaves as `EClip`.
        EClipZones = 2
    };

    HxMakeRegionMap() = default;
    HxMakeRegionMap(const HxMakeRegionMap&) = default;
    HxMakeRegionMap& operator=(const HxMakeRegionMap&) = default;
    ~HxMakeRegionMap() override;

    /// Builds the result map and writes what the flags ask for. A clip map that cannot be loaded or
    /// whose rows or columns differ from the input map's stops the run before anything is built or
    /// written, with a level-4 message and false; a table that cannot be written gives a level-3
    /// message and the run goes on. An input map that cannot be loaded raises the raster map's
    /// `std::runtime_error`.
    bool operator()() override;
    std::string GetDescription() const override;

    void SetFillGaps(bool fill) { m_FillGaps = fill; }
    void SetReclassify(bool reclassify) { m_Reclassify = reclassify; }
    void SetSaveCorrespondenceTable(bool save) { m_SaveCorrespondenceTable = save; }
    void SetSaveCentroids(bool save) { m_SaveCentroids = save; }
    void SetSaveOutputMap(bool save) { m_SaveOutputMap = save; }
    /// The background of cells without a region becomes 0 and the result has no no-data value.
    void SetZeroAsNodata(bool zero) { m_ZeroAsNodata = zero; }
    void SetClipMode(EClipMode mode) { m_ClipMode = mode; }
    void SetClipMap(boost::filesystem::path path) { m_ClipMapPath = std::move(path); }
    void SetInputMapPath(boost::filesystem::path path) { m_InputMapPath = std::move(path); }
    void SetOutputMapPath(boost::filesystem::path path) { m_OutputMapPath = std::move(path); }
    void SetCentroidsPath(boost::filesystem::path path) { m_CentroidsPath = std::move(path); }
    void SetCorrespondenceTablePath(boost::filesystem::path path)
    {
        m_CorrespondenceTablePath = std::move(path);
    }

    /// The result of the last run; an empty map before the first.
    const MapData::HxRasterMap<int>& GetResultMap() const { return m_ResultMap; }

protected:
    /// How often each value occurs in the cells of `map` on the two circles of radius `distance` and
    /// `distance` + 0.5 around (`row`, `column`), each cell counted once; cells outside the map are
    /// left out. At distance 1 these are the eight neighbours.
    static std::map<int, unsigned> GetValueCountAtDistance(const MapData::HxRasterMap<int>& map, int distance,
                                                           int row, int column);
    /// "Original value\tNew value", then one line per pair; only when the table is to be saved.
    void SaveCorrespondenceTable(const std::map<int, int>& correspondence);
    /// "Region ID,Centroid x coordinate,Centroid y coordinate", then one line per value of the result
    /// map (the background included) and per new value of the correspondence, in ascending order of
    /// the value as an unsigned 32-bit number; only when the centroids are to be saved.
    void SaveCentroids(const std::map<int, int>& correspondence);

private:
    bool m_FillGaps = false;
    bool m_Reclassify = false;
    bool m_SaveCorrespondenceTable = false;
    bool m_SaveCentroids = false;
    bool m_SaveOutputMap = false;
    bool m_ZeroAsNodata = false;
    EClipMode m_ClipMode = ENoClip;
    boost::filesystem::path m_ClipMapPath;
    boost::filesystem::path m_InputMapPath;
    boost::filesystem::path m_OutputMapPath;
    boost::filesystem::path m_CentroidsPath;
    boost::filesystem::path m_CorrespondenceTablePath;
    MapData::HxRasterMap<int> m_ResultMap;
};

} // namespace LandweaveLib::Toolbox
