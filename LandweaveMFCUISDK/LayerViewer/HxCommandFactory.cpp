/*
 * Turns a command element into a command object in two lookups: the "class" attribute picks a
 * factory, and that factory uses "type" to pick a creator function. A name with no entry gives a
 * null pointer, while a pen-tool element that cannot be applied to the given layer throws. Callers
 * therefore have to handle both outcomes.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxCommandFactory.h"

#include "LandweaveMFCUISDK/LayerViewer/HxGridLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayerCommands.h"

#include "LayerViewer/HxCommandXml.h"

#include "LandweaveLib/HxException.h"

namespace LandweaveMFCUISDK::LayerViewer
{

namespace
{
std::unique_ptr<HxCommand> CreatePenTool(const xercesc::DOMElement* element, HxLayer* layer)
{
    // The cast also yields null for a null layer, so that case ends in the same exception.
    auto* gridLayer = dynamic_cast<HxGridLayer*>(layer);
    if (gridLayer == nullptr)
        throw HxTextException("A pen-tool command edits a grid layer, and the active layer is none.");
    const std::int32_t row = CommandXml::ReadInteger(element, "rowCol", "row");
    const std::int32_t col = CommandXml::ReadInteger(element, "rowCol", "col");
    HxGridData* data = gridLayer->GetGridData();
    if (data == nullptr)
        throw HxTextException("The grid layer has no data.");
    // Checked before the command exists, so it starts with a cell inside the grid: with 10 rows,
    // row 9 passes and row 10 throws.
    if (row < 0 || row >= data->NRows() || col < 0 || col >= data->NCols())
        throw HxTextException("The cell (" + std::to_string(row) + "," + std::to_string(col) +
                              ") lies outside the grid of " + std::to_string(data->NRows()) + " rows and " +
                              std::to_string(data->NCols()) + " columns.");
    return std::make_unique<HxGridLayerPenToolCommand>(gridLayer, HxRowCol(row, col));
}

std::unique_ptr<HxCommand> CreateFloodFill(const xercesc::DOMElement*, HxLayer*)
{
    throw HxTextException("Implement me");
}
} // namespace

HxCommandFactoryBase::~HxCommandFactoryBase() = default;

HxGridCommandFactory::HxGridCommandFactory()
    : m_Creators{{"pentool", CreatePenTool}, {"floodfill", CreateFloodFill}}
{
}

std::unique_ptr<HxCommand> HxGridCommandFactory::Create(const xercesc::DOMElement* element, HxLayer* layer)
{
    // A missing "type" reads as empty text, which has no entry in the table and so gives null.
    const auto creator = m_Creators.find(CommandXml::GetAttribute(element, "type"));
    if (creator == m_Creators.end())
        return nullptr;
    return creator->second(element, layer);
}

std::unique_ptr<HxCommand> HxNetworkCommandFactory::Create(const xercesc::DOMElement*, HxLayer*)
{
    return nullptr;
}

// The table stores addresses of the two factory objects and Create calls through them, so both
// must live as long as the table is used.
HxCommandFactory::HxCommandFactory()
    : m_Factories{{"networkcommand", &m_NetworkFactory}, {"gridcommand", &m_GridFactory}}
{
}

std::unique_ptr<HxCommand> HxCommandFactory::Create(const xercesc::DOMElement* element, HxLayer* layer)
{
    const auto factory = m_Factories.find(CommandXml::GetAttribute(element, "class"));
    if (factory == m_Factories.end())
        return nullptr;
    return factory->second->Create(element, layer);
}

} // namespace LandweaveMFCUISDK::LayerViewer
