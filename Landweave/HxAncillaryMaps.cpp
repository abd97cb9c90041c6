/*
 * Manages a project's ancillary raster maps, which live as child blocks of one composite model
 * block. Open finds that composite and fills the rows, and has to run before the other operations,
 * which rely on both. Import and Edit build a block with CreateBlock and join it to the model with
 * AddBlock; Edit and Remove take blocks out through RemoveBlocks. Rows are keyed by shown names
 * with spaces, blocks by ids with underscores. Failures caught here are shown in a message box,
 * and the result tells the caller how it ended.
 */
#include "HxAncillaryMaps.h"

#include "region/HxRegion.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveSDK/HxCompositeModelBlock.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxParamInterfacePort.h"
#include "LandweaveSDK/HxSimulationEngine.h"

#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <exception>

namespace UI = LandweaveLib::UI;
using LandweaveLib::File::HxFileName;
using FloatMap = LandweaveLib::MapData::HxRasterMap<float>;
using MapPort = HxParamInterfacePort<FloatMap>;
using LegendPort = HxParamInterfacePort<std::string>;

namespace
{
void ShowError(const std::string& text)
{
    UI::ShowMessageBox(text, std::string(), UI::MB_OK | UI::MB_ICONEXCLAMATION);
}

void ShowInformation(const std::string& text)
{
    UI::ShowMessageBox(text, std::string(), UI::MB_OK | UI::MB_ICONINFORMATION);
}

// Null when the port under that name is of another type, which is how map blocks are told from
// other children.
MapPort* MapPortOf(const HxModelBlock& block)
{
    return dynamic_cast<MapPort*>(block.GetInterfacePort("RasterMap"));
}

LegendPort* LegendPortOf(const HxModelBlock& block)
{
    return dynamic_cast<LegendPort*>(block.GetInterfacePort("Legend"));
}

/// The name of the legend in `file`: the file's name without its folder and last extension.
std::string LegendNameOf(const std::string& file)
{
    return boost::filesystem::path(file).stem().string();
}
} // namespace

// `retired` is kept by reference, since a vector of unique_ptr cannot be copied, so it must
// outlive this object.
HxAncillaryMaps::HxAncillaryMaps(HxModelController& controller, HxSimulationEngine& engine,
                                 std::vector<std::unique_ptr<HxModelBlock>>& retired)
    : m_Controller(controller), m_Engine(engine), m_Retired(retired)
{
}

std::string HxAncillaryMaps::ShownName(const std::string& blockId)
{
    std::string name = blockId;
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

// Different names can share an id: "land use" and "land_use" both become "land_use" and so stand
// for the same block.
std::string HxAncillaryMaps::BlockId(const std::string& shownName)
{
    std::string id = shownName;
    std::replace(id.begin(), id.end(), ' ', '_');
    return id;
}

std::string HxAncillaryMaps::FileShown(const HxModelBlock& block)
{
    const MapPort* port = MapPortOf(block);
    return port != nullptr ? port->GetValue().GetFileName().GetDisplayName() : std::string();
}

// A model without the composite is no error: the rows stay empty and AddBlock creates the
// composite with the first map. False means that a block of another kind has the name.
bool HxAncillaryMaps::Open()
{
    m_Rows.clear();
    m_Block = nullptr;
    HxModelBlock* block = m_Controller.FindModelBlock(BlockName);
    if (block == nullptr)
        return true;
    m_Block = dynamic_cast<HxCompositeModelBlock*>(block);
    if (m_Block == nullptr)
    {
        ShowInformation(
            "Cannot manage ancillary maps, due to non-composite model block with the name 'Ancillary maps'.");
        return false;
    }
    for (HxModelBlock* child : m_Block->GetChildModelBlocks())
        if (MapPortOf(*child) != nullptr)
            m_Rows[ShownName(child->GetXmlID())] = FileShown(*child);
    return true;
}

// Gives null once the error has been shown. The block is owned before PostOnRead runs, so an
// exception from there frees it.
std::unique_ptr<HxModelBlock> HxAncillaryMaps::CreateBlock(const std::string& blockId,
                                                           const HxFileName& mapFile,
                                                           const std::string& legendFile)
{
    try
    {
        std::unique_ptr<HxModelBlock> block(
            HxRegion::CreateFloatRasterMapBlock(blockId, mapFile, LegendNameOf(legendFile)));
        if (auto* elementary = dynamic_cast<HxElementaryModelBlock*>(block.get()))
            elementary->PostOnRead(m_Engine.GetSimulationStartTime());
        return block;
    }
    catch (const std::exception& error)
    {
        ShowError(error.what());
        return nullptr;
    }
}

// `block` must not be null. Once it is in the composite it stays there, even when a later step
// throws and the result is false.
bool HxAncillaryMaps::AddBlock(std::unique_ptr<HxModelBlock> block)
{
    if (m_Block == nullptr)
    {
        auto composite = std::make_unique<HxCompositeModelBlock>(BlockName);
        // Ownership is let go only after the call returns; if it throws, `composite` still frees
        // the block.
        m_Controller.AddModelBlock(*composite);
        m_Block = composite.release();
    }
    // Taken before release(), which leaves `block` empty; the steps below still need the object.
    HxModelBlock& added = *block;
    m_Block->AddModelBlock(*block.release());
    try
    {
        if (auto* elementary = dynamic_cast<HxElementaryModelBlock*>(&added))
        {
            m_Controller.ModelBlocksAdded({elementary}, m_Engine.GetSimulationTime());
            m_Engine.Resize(m_Controller.m_Progress, {elementary});
        }
        added.RegisterMaps();
        return true;
    }
    catch (const std::exception& error)
    {
        ShowError(error.what());
        return false;
    }
}

void HxAncillaryMaps::RemoveBlocks(const std::vector<HxModelBlock*>& blocks)
{
    // Owns what the composite gives up. Being declared outside the try, it keeps the blocks alive
    // until ReconnectModel is through and lets the handler move them to the retired list;
    // otherwise they are destroyed on return.
    std::vector<std::unique_ptr<HxModelBlock>> removed;
    for (HxModelBlock* block : blocks)
        if (m_Block != nullptr && m_Block->RemoveModelBlock(*block))
            removed.emplace_back(block);
    try
    {
        m_Controller.ReconnectModel();
    }
    catch (const std::exception& error)
    {
        // The engine may still hold the old block list: the blocks live on until the project closes.
        ShowError(error.what());
        for (auto& block : removed)
            m_Retired.push_back(std::move(block));
    }
}

HxAncillaryMaps::Outcome HxAncillaryMaps::Import(const std::string& name, const HxFileName& mapFile,
                                                 const std::string& legendFile)
{
    // The id is looked up in the whole model, not just among the ancillary maps, because any block
    // may already use it.
    const std::string blockId = BlockId(name);
    if (m_Controller.FindModelBlock(blockId) != nullptr)
    {
        ShowInformation("A model block with the name '" + name +
                        "' already exists.\nPlease enter another name.");
        return Outcome::AskAgain;
    }
    std::unique_ptr<HxModelBlock> block = CreateBlock(blockId, mapFile, legendFile);
    if (!block)
        return Outcome::Failed;
    // The composite owns the block from here on, also when it fails to join the model.
    const HxModelBlock& added = *block;
    if (!AddBlock(std::move(block)))
        return Outcome::Failed;
    // `added` is still valid: the block changed its owner, not its place in memory.
    m_Rows[name] = FileShown(added);
    return Outcome::Done;
}

// Needs both a row and a block for the name; when either is absent, the two output strings are
// left untouched.
bool HxAncillaryMaps::GetProperties(const std::string& rowName, std::string& mapFile,
                                    std::string& legendFile) const
{
    const auto row = m_Rows.find(rowName);
    const HxModelBlock* block = m_Block != nullptr ? m_Block->FindModelBlock(BlockId(rowName)) : nullptr;
    if (row == m_Rows.end() || block == nullptr)
        return false;
    mapFile = row->second;
    legendFile.clear();
    if (const LegendPort* legend = LegendPortOf(*block))
    {
        // The port holds a bare legend name, so "soil" becomes "soil.txt" and then that file in
        // the legends folder. If finding the folder throws, the assignment below does not happen
        // and the bare file name remains.
        legendFile = legend->GetValue() + ".txt";
        try
        {
            legendFile = (boost::filesystem::path(HxMapLegend::GetLegendsDir()) / legendFile).string();
        }
        catch (const std::exception&)
        {
            // Nobody chose a legends folder: the dialog starts from the bare name.
        }
    }
    return true;
}

// A name with the same id changes the existing block through its ports and keeps the row's name.
// Another id cannot be set on the block, so a new block takes its place.
HxAncillaryMaps::Outcome HxAncillaryMaps::Edit(const std::string& rowName, const std::string& name,
                                               const HxFileName& mapFile, const std::string& legendFile)
{
    HxModelBlock* old = m_Block != nullptr ? m_Block->FindModelBlock(BlockId(rowName)) : nullptr;
    if (old == nullptr)
        return Outcome::Failed;
    const std::string blockId = BlockId(name);
    if (blockId == old->GetXmlID())
    {
        if (MapPort* port = MapPortOf(*old); port != nullptr && !(port->GetValue().GetFileName() == mapFile))
        {
            // The file name is changed in a copy and given back through SetValue, so the port
            // receives a complete new value. An unchanged file skips this.
            FloatMap map = port->GetValue();
            map.SetFileName(mapFile);
            port->SetValue(map);
            m_Rows[rowName] = mapFile.GetDisplayName();
        }
        // Legend names compare as the file system compares their files.
        if (LegendPort* port = LegendPortOf(*old); port != nullptr && LegendNameOf(legendFile) != port->GetValue())
            port->SetValue(LegendNameOf(legendFile));
        return Outcome::Done;
    }
    if (m_Controller.FindModelBlock(blockId) != nullptr)
    {
        ShowInformation("A model block with name '" + name + "' already exists. Please enter another name.");
        return Outcome::AskAgain;
    }
    // The new block is created before the old one is touched, so a map that cannot be read leaves
    // the old block and its row as they were.
    std::unique_ptr<HxModelBlock> block = CreateBlock(blockId, mapFile, legendFile);
    if (!block)
        return Outcome::Failed;
    const HxModelBlock& replacement = *block;
    const bool added = AddBlock(std::move(block));
    RemoveBlocks({old});
    m_Rows.erase(rowName);
    if (added)
        m_Rows[name] = FileShown(replacement);
    return added ? Outcome::Done : Outcome::Failed;
}

// False means that nothing was changed: either no row was selected or the user did not answer yes.
bool HxAncillaryMaps::Remove(const std::vector<std::string>& rowNames)
{
    if (rowNames.empty())
    {
        ShowInformation("Please select the maps you would like to remove.");
        return false;
    }
    std::string question = "Are you sure you would like to remove the following maps?";
    for (const std::string& name : rowNames)
        question += "\n- " + name;
    if (UI::ShowMessageBox(question, std::string(), UI::MB_YESNO | UI::MB_ICONQUESTION) != UI::IDYES)
        return false;
    // Blocks are gathered first and handed over together, so the model is reconnected once rather
    // than once per map. A name without a block only loses its row.
    std::vector<HxModelBlock*> blocks;
    for (const std::string& name : rowNames)
    {
        if (HxModelBlock* block = m_Block != nullptr ? m_Block->FindModelBlock(BlockId(name)) : nullptr)
            blocks.push_back(block);
        m_Rows.erase(name);
    }
    RemoveBlocks(blocks);
    return true;
}
