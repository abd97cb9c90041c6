#pragma once

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxMapLegend.h"

#include <memory>
#include <string>
#include <vector>

class HxLegendDataProvider;
class HxMap;

namespace LandweaveMFCUISDK::Dialogs
{
/// What the import-map dialog asks and checks, without wx: a name, a raster map file and a legend,
/// either an existing legend file of the legends folder or a new one that the dialog writes there.
/// The map is loaded while the dialog is open so that the legend editor can class its values.
///
/// Legend names are file names of the legends folder: a new name holding a folder separator or ".."
/// is refused. Window thread, except `LoadMap`, which any thread may run.
class HxImportMapPresenter
{
public:
    enum LegendChoice
    {
        EExistingLegend = 0,
        ENewLegend = 1
    };

    // The controls that a failed check puts the focus on.
    static constexpr int IDC_NAME = 8188;
    static constexpr int IDC_MAP = 8189;
    static constexpr int IDC_EXISTING_LEGEND = 8276;
    static constexpr int IDC_NEW_LEGEND = 8234;

    /// The result of a check: an empty message when it passed, else the message and the control to
    /// focus.
    struct Check
    {
        std::string message;
        int focus = 0;
        bool Passed() const { return message.empty(); }
    };

    /// What the user filled in.
    struct Fields
    {
        std::string name;
        LandweaveLib::File::HxFileName mapFile;
        int legendChoice = EExistingLegend;
        /// The chosen entry of the existing legends; empty when none is chosen.
        std::string existingLegend;
        std::string newLegendName;
    };

    HxImportMapPresenter();
    ~HxImportMapPresenter();

    /// The folder whose legend files are offered and where new legends go; the host's legends
    /// folder when the dialog opens.
    void SetLegendsFolder(const std::string& folder) { m_LegendsFolder = folder; }
    const std::string& GetLegendsFolder() const { return m_LegendsFolder; }

    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetName() const { return m_Name; }
    void SetMapFile(const LandweaveLib::File::HxFileName& file) { m_MapFile = file; }
    const LandweaveLib::File::HxFileName& GetMapFile() const { return m_MapFile; }
    void SetLegendFile(const LandweaveLib::File::HxFileName& file) { m_LegendFile = file; }
    const LandweaveLib::File::HxFileName& GetLegendFile() const { return m_LegendFile; }

    /// The stems of the legends folder's files whose extension is exactly ".txt", sorted; empty when
    /// the folder is not given or cannot be listed.
    std::vector<std::string> ListLegends() const;
    /// The entry of `legends` that names the preset legend file; -1 for none.
    int PresetLegendIndex(const std::vector<std::string>& legends) const;
    /// The entry of `legends` that is chosen when the dialog opens, so that the list of existing
    /// legends never starts without a choice when it has entries: the preset legend file's entry, or
    /// the first entry when no legend file is preset. -1 when the list is empty, or when the preset
    /// legend file is none of its entries (a legend of another folder is never replaced unasked).
    int InitialLegendIndex(const std::vector<std::string>& legends) const;

    /// The checks of OK, in order; on success the name, map file and legend file are taken, and a new
    /// legend is written to its file. A map file that is missing, cannot be read or is no raster map
    /// that a driver reads is refused with "Cannot load raster map '<file>'." and the reason.
    Check Accept(const Fields& fields);
    /// Deletes the legend file that `Accept` wrote for a new legend; nothing otherwise.
    void RemoveCreatedLegend();

    /// Whether leaving the map field with `file` must load it: not for the map already loaded, and
    /// not for no file, which drops the loaded map.
    bool NeedsLoad(const LandweaveLib::File::HxFileName& file);
    /// Loads a raster map read-only into the default storage; null with "Cannot load raster map." in
    /// `error` when it cannot. Any thread.
    static std::shared_ptr<HxMap> LoadMap(const LandweaveLib::File::HxFileName& file, std::string& error);
    /// Makes `map` (may be null) the loaded map.
    void SetLoadedMap(std::shared_ptr<HxMap> map) { m_Map = std::move(map); }
    const std::shared_ptr<HxMap>& GetLoadedMap() const { return m_Map; }

    /// The values of the loaded map, through a raster-map layer over it; null without a map.
    std::unique_ptr<HxLegendDataProvider> MakeDataProvider() const;
    /// The legend that a new legend starts from: one grey class without a name, until edited.
    HxMapLegend& GetNewLegend() { return m_NewLegend; }
    /// The file of the existing legend `entry`.
    std::string ExistingLegendPath(const std::string& entry) const;
    /// Reads the existing legend `entry`; false when there is no such file or it cannot be read.
    [[nodiscard]] bool ReadExistingLegend(const std::string& entry, HxMapLegend& legend) const;

private:
    std::string m_LegendsFolder;
    std::string m_Name;
    LandweaveLib::File::HxFileName m_MapFile;
    LandweaveLib::File::HxFileName m_LegendFile;
    int m_LegendChoice = EExistingLegend;
    bool m_CreatedLegend = false;
    std::shared_ptr<HxMap> m_Map;
    HxMapLegend m_NewLegend;
};
} // namespace LandweaveMFCUISDK::Dialogs
