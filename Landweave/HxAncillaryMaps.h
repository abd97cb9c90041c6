#pragma once

#include "LandweaveLib/HxFileName.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class HxCompositeModelBlock;
class HxModelBlock;
class HxModelController;
class HxSimulationEngine;

/// The ancillary maps of a loaded model without the window: float raster-map blocks of the region
/// plug-in kept in the top-level composite "Ancillary_maps", listed, imported, edited and removed.
/// Messages and questions go through the message-box seam. Window thread only, while no simulation
/// runs.
///
/// The engine never computes a deleted block: a block that leaves the model is taken out of
/// "Ancillary_maps", the model is reconnected (which gives the engine its new block list), and only
/// then deleted. When reconnecting fails the block goes to `retired`, which the caller keeps until
/// the project closes.
class HxAncillaryMaps
{
public:
    /// What a dialog does after an import or an edit.
    enum class Outcome
    {
        Done,
        /// The name is taken (the message was shown): ask again.
        AskAgain,
        /// An error was shown; the model keeps its blocks.
        Failed
    };

    /// The name of the composite block that holds the maps.
    static constexpr const char* BlockName = "Ancillary_maps";

    /// All outlive this object.
    HxAncillaryMaps(HxModelController& controller, HxSimulationEngine& engine,
                    std::vector<std::unique_ptr<HxModelBlock>>& retired);

    /// Reads the list. False, after a message, when a block "Ancillary_maps" is not composite.
    [[nodiscard]] bool Open();
    /// Shown name (block id with blanks for '_') → display form of the map file, in name order.
    const std::map<std::string, std::string>& GetRows() const { return m_Rows; }

    /// Adds a map under `name` (blanks become '_' in the block id) from `mapFile`, with the legend
    /// named by the stem of `legendFile`.
    Outcome Import(const std::string& name, const LandweaveLib::File::HxFileName& mapFile,
                   const std::string& legendFile);

    /// What the edit dialog starts with for the row `rowName`: its name, its map file and, when the
    /// block has a legend, that legend's file in the legends folder. False for an unknown row.
    bool GetProperties(const std::string& rowName, std::string& mapFile, std::string& legendFile) const;
    /// Gives the row `rowName` the name, map file and legend entered. Under the same name only what
    /// changed is set in the block's ports; under a new name a new block replaces the old one.
    Outcome Edit(const std::string& rowName, const std::string& name,
                 const LandweaveLib::File::HxFileName& mapFile, const std::string& legendFile);

    /// Asks, then removes the maps of `rowNames`; a message without names. False when nothing was
    /// removed.
    bool Remove(const std::vector<std::string>& rowNames);

    /// A block id with blanks for '_'.
    static std::string ShownName(const std::string& blockId);
    /// A shown name with '_' for blanks.
    static std::string BlockId(const std::string& shownName);

private:
    /// A new block that has read its data, or null after showing the error.
    std::unique_ptr<HxModelBlock> CreateBlock(const std::string& blockId,
                                              const LandweaveLib::File::HxFileName& mapFile,
                                              const std::string& legendFile);
    /// Puts `block` into "Ancillary_maps" (made when missing) and lets the model take it in; false
    /// after showing an error, the block staying in the composite.
    bool AddBlock(std::unique_ptr<HxModelBlock> block);
    /// Takes `blocks` out of the composite, reconnects the model and deletes them (retires them
    /// when reconnecting fails, after showing the error).
    void RemoveBlocks(const std::vector<HxModelBlock*>& blocks);
    static std::string FileShown(const HxModelBlock& block);

    HxModelController& m_Controller;
    HxSimulationEngine& m_Engine;
    std::vector<std::unique_ptr<HxModelBlock>>& m_Retired;
    HxCompositeModelBlock* m_Block = nullptr;
    std::map<std::string, std::string> m_Rows;
};
