#include "LandweaveMFCUISDK/LayerViewer/HxGridLayerCommands.h"

#include "LandweaveMFCUISDK/LayerViewer/HxGridLayer.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxResourceManager.h"

#include <algorithm>
#include <cstdint>

namespace LandweaveMFCUISDK::LayerViewer
{
namespace
{
constexpr unsigned PenDescriptionString = 527;
constexpr unsigned FloodFillDescriptionString = 528;

HxMapLegend* FirstLegend(HxGridLayer* layer)
{
    if (layer == nullptr)
        return nullptr;
    const std::vector<HxMapLegend*> legends = layer->GetLegends();
    return legends.empty() ? nullptr : legends.front();
}
} // namespace

HxGridLayerPenToolCommand::HxGridLayerPenToolCommand(HxGridLayer* layer, const HxRowCol& cell)
    : HxGridLayerCommand(layer), m_Cell(cell)
{
    if (HxGridData* data = layer != nullptr ? layer->GetGridData() : nullptr)
        m_OldValue = data->GetValue(cell);
    if (HxMapLegend* legend = FirstLegend(layer))
        m_NewCategory = legend->GetSelectedIndex();
}

void HxGridLayerPenToolCommand::Do()
{
    HxMapLegend* legend = FirstLegend(m_Layer);
    HxGridData* data = m_Layer != nullptr ? m_Layer->GetGridData() : nullptr;
    if (legend == nullptr || data == nullptr || m_NewCategory < 0 || m_NewCategory >= legend->GetNClasses())
        return;
    legend->SetSelectedIndex(m_NewCategory);
    data->SetValue(m_Cell, legend->GetValue(m_NewCategory));
    m_Layer->NotifyLayerChanged();
    data->SetUpdateFlag(true);
    data->Update();
}

void HxGridLayerPenToolCommand::Undo()
{
    if (HxGridData* data = m_Layer != nullptr ? m_Layer->GetGridData() : nullptr)
        data->SetValue(m_Cell, m_OldValue);
}

void HxGridLayerPenToolCommand::OnRead(const xercesc::DOMElement* /*element*/)
{
    throw HxTextException("Not implemented");
}

void HxGridLayerPenToolCommand::OnWrite(xercesc::DOMElement* /*element*/)
{
    throw HxTextException("Not implemented");
}

std::string HxGridLayerPenToolCommand::GetDescription() const
{
    return HxResourceManagerSingleton::Instance().GetString(PenDescriptionString) +
           std::to_string(m_Cell.row) + "," + std::to_string(m_Cell.col) + ") to ";
}

HxGridLayerFloodFillCommand::HxGridLayerFloodFillCommand(HxGridLayer* layer, const HxRowCol& seed)
    : HxGridLayerCommand(layer)
{
    if (HxMapLegend* legend = FirstLegend(layer))
    {
        if (HxGridData* data = layer->GetGridData())
            m_OldValue = data->GetValue(seed);
        // A selection outside the legend names no value: the fill then changes nothing.
        const int selected = legend->GetSelectedIndex();
        m_NewValue =
            selected >= 0 && selected < legend->GetNClasses() ? legend->GetValue(selected) : m_OldValue;
    }
    // A comparison with not-a-number is false: such a fill is kept.
    if (!(m_NewValue == m_OldValue))
        m_FilledCells.push_back(seed);
}

void HxGridLayerFloodFillCommand::Do()
{
    HxGridData* data = m_Layer != nullptr ? m_Layer->GetGridData() : nullptr;
    if (m_NewValue == m_OldValue || data == nullptr || m_FilledCells.empty())
        return;
    const int rows = data->NRows();
    const int cols = data->NCols();
    const uint64_t cells =
        static_cast<uint64_t>(std::max(rows, 0)) * static_cast<uint64_t>(std::max(cols, 0));
    const std::size_t reserve = static_cast<std::size_t>(std::max<uint64_t>(cells / 10, 10));
    // Room for every cell at once: the list is never copied while it grows, and the pages of room
    // that a small fill leaves unused are never touched.
    m_FilledCells.reserve(static_cast<std::size_t>(std::max<uint64_t>(cells + 1, 10)));
    std::vector<HxRowCol> stack;
    stack.reserve(reserve);

    // A cell takes the new value as it is pushed, so that no cell is pushed twice; the seed is
    // written first whatever it holds.
    const HxRowCol seed = m_FilledCells.front();
    data->SetUpdateFlag(false);
    data->SetValue(seed, m_NewValue);
    stack.push_back(seed);
    const auto visit = [&](int row, int col)
    {
        const HxRowCol cell(row, col);
        if (data->GetValue(cell) == m_OldValue)
        {
            data->SetValue(cell, m_NewValue);
            stack.push_back(cell);
        }
    };
    while (!stack.empty())
    {
        const HxRowCol cell = stack.back();
        stack.pop_back();
        m_FilledCells.push_back(cell);
        if (cell.col - 1 >= 0)
            visit(cell.row, cell.col - 1);
        if (cell.col + 1 < cols)
            visit(cell.row, cell.col + 1);
        if (cell.row - 1 >= 0)
            visit(cell.row - 1, cell.col);
        if (cell.row + 1 < rows)
            visit(cell.row + 1, cell.col);
    }
    data->SetUpdateFlag(true);
    data->Update();
    m_Layer->NotifyLayerChanged();
}

void HxGridLayerFloodFillCommand::Undo()
{
    HxGridData* data = m_Layer != nullptr ? m_Layer->GetGridData() : nullptr;
    if (data == nullptr || m_FilledCells.empty())
        return;
    data->SetUpdateFlag(false);
    for (const HxRowCol& cell : m_FilledCells)
        data->SetValue(cell, m_OldValue);
    m_FilledCells.resize(1);
    data->SetUpdateFlag(true);
    data->Update();
}

void HxGridLayerFloodFillCommand::OnRead(const xercesc::DOMElement* /*element*/)
{
    throw HxTextException("Not implemented");
}

void HxGridLayerFloodFillCommand::OnWrite(xercesc::DOMElement* /*element*/)
{
    throw HxTextException("Not implemented");
}

std::string HxGridLayerFloodFillCommand::GetDescription() const
{
    return HxResourceManagerSingleton::Instance().GetString(FloodFillDescriptionString) + " ";
}

} // namespace LandweaveMFCUISDK::LayerViewer
