/*
 * Two undoable edits of a grid layer's cells: writing one cell and filling a connected area, both
 * using the class selected in the layer's first legend when the command is built. The constructors
 * also read the old value of the cell, so Do and Undo work from that snapshot and not from the
 * current selection. The pen puts back its single cell, while the fill records what it wrote as
 * runs of columns, which Undo walks back and then discards. RemoveGridLayerCommands picks the
 * commands that edit a given layer out of a history.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayerCommands.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayer.h"

#include "LayerViewer/HxCommandXml.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxResourceManager.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace LandweaveMFCUISDK::LayerViewer
{
namespace
{
constexpr unsigned PenDescriptionString = 527;
constexpr unsigned FloodFillDescriptionString = 528;

// One bit a cell of the cells a fill wrote, a row's bits made when the fill first reaches the row:
// a fill of a few cells of a large grid touches little memory, a fill of the whole grid an eighth
// of a byte a cell.
class FilledMarks
{
public:
    // The word count is rounded up so that a partial last word has storage: 70 columns take (70 +
    // 63) / 64 = 2 words, 64 columns take 1. Rows start as null pointers.
    FilledMarks(int rows, int cols)
        : m_Cols(cols), m_Words((static_cast<std::size_t>(cols) + 63) / 64),
          m_Rows(static_cast<std::size_t>(rows))
    {
    }

    void Mark(int row, int col)
    {
        std::unique_ptr<uint64_t[]>& bits = m_Rows[static_cast<std::size_t>(row)];
        // The empty parentheses after the array zero its words; the |= below and the scan in Next
        // both need unmarked bits to be 0.
        if (bits == nullptr)
            bits.reset(new uint64_t[m_Words]());
        // Column 70 is bit 6 of word 1. The shifted one has to be 64 bits wide because the shift
        // goes up to 63.
        bits[static_cast<std::size_t>(col) / 64] |= uint64_t{1} << (col % 64);
    }

    /// Calls `add(row, first, last)` for every run of marked cells, rows top to bottom and runs
    /// left to right.
    template <class Add> void AppendRuns(Add&& add) const
    {
        for (std::size_t row = 0; row < m_Rows.size(); ++row)
        {
            const uint64_t* bits = m_Rows[row].get();
            if (bits == nullptr)
                continue;
            // The scan alternates between the next set and the next clear bit. With columns 2, 3,
            // 4 and 8 marked it reports (2, 4) and (8, 8); `end` is one past the run, hence end -
            // 1.
            int col = Next(bits, 0, true);
            while (col < m_Cols)
            {
                const int end = Next(bits, col, false);
                add(static_cast<int32_t>(row), col, end - 1);
                col = Next(bits, end, true);
            }
        }
    }

private:
    // The first column from `col` on whose bit is `set`, or the column count.
    int Next(const uint64_t* bits, int col, bool set) const
    {
        if (col >= m_Cols)
            return m_Cols;
        std::size_t word = static_cast<std::size_t>(col) / 64;
        // A search for a clear bit inverts the word, so both searches come down to finding the
        // lowest set bit. Only the first word is masked, to drop the bits below `col`; later words
        // count whole.
        uint64_t rest = (set ? bits[word] : ~bits[word]) & (~uint64_t{0} << (col % 64));
        while (rest == 0)
        {
            if (++word >= m_Words)
                return m_Cols;
            rest = set ? bits[word] : ~bits[word];
        }
        // `rest` is not zero here, which __builtin_ctzll requires. With 70 columns marked to the
        // end, the search for a clear bit stops at bit 6 of word 1, 64 + 6 = 70, the column count,
        // and that ends the scan.
        const int found = static_cast<int>(word * 64) + __builtin_ctzll(rest);
        return std::min(found, m_Cols);
    }

    int m_Cols;
    std::size_t m_Words;
    std::vector<std::unique_ptr<uint64_t[]>> m_Rows;
};

// Null stands for both a missing layer and a layer without legends, so callers have one pointer to
// test.
HxMapLegend* FirstLegend(HxGridLayer* layer)
{
    if (layer == nullptr)
        return nullptr;
    const std::vector<HxMapLegend*> legends = layer->GetLegends();
    return legends.empty() ? nullptr : legends.front();
}
} // namespace

// The address is kept apart from the pointer as a const HxLayer*, the type RemoveGridLayerCommands
// hands to Edits.
HxGridLayerCommand::HxGridLayerCommand(HxGridLayer* layer)
    : m_Layer(layer), m_LayerAddress(static_cast<const HxLayer*>(layer))
{
}

void RemoveGridLayerCommands(HxCommandHistory& history, const HxLayer* layer)
{
    history.RemoveCommands(
        [layer](const HxCommand& command)
        {
            // Commands of other kinds fail the cast and give false, so they are not selected.
            const auto* gridCommand = dynamic_cast<const HxGridLayerCommand*>(&command);
            return gridCommand != nullptr && gridCommand->Edits(layer);
        });
}

HxGridLayerPenToolCommand::HxGridLayerPenToolCommand(HxGridLayer* layer, const HxRowCol& cell)
    : HxGridLayerCommand(layer), m_Cell(cell)
{
    // The old value is read here and not in Do, so the command must be built before the cell is
    // changed.
    if (HxGridData* data = layer != nullptr ? layer->GetGridData() : nullptr)
        m_OldValue = data->GetValue(cell);
    if (HxMapLegend* legend = FirstLegend(layer))
        m_NewCategory = legend->GetSelectedIndex();
}

void HxGridLayerPenToolCommand::Do()
{
    HxMapLegend* legend = FirstLegend(m_Layer);
    HxGridData* data = m_Layer != nullptr ? m_Layer->GetGridData() : nullptr;
    // The class is checked at each Do because the legend may have changed since construction. With
    // 5 classes only 0 to 4 pass.
    if (legend == nullptr || data == nullptr || m_NewCategory < 0 || m_NewCategory >= legend->GetNClasses())
        return;
    // Selecting the class again brings the legend into step with the command when another class
    // has been chosen meanwhile. The value written is the one the legend gives for that class now,
    // since only the index was stored.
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

void HxGridLayerPenToolCommand::OnRead(const xercesc::DOMElement* element)
{
    // Both values go into locals first, so a throw leaves the members as they were. Without a
    // legend `classes` is 0 and every category is refused.
    const double oldValue = CommandXml::ReadReal(element, "oldValue", "value");
    const int32_t category = CommandXml::ReadInteger(element, "newCategory", "value");
    const HxMapLegend* legend = FirstLegend(m_Layer);
    const int classes = legend != nullptr ? legend->GetNClasses() : 0;
    if (category < 0 || category >= classes)
        throw HxTextException("The class " + std::to_string(category) + " is not in the legend of " +
                              std::to_string(classes) + " classes.");
    m_OldValue = oldValue;
    m_NewCategory = category;
}

void HxGridLayerPenToolCommand::OnWrite(xercesc::DOMElement* element)
{
    // OnRead looks up oldValue, newCategory and their value attribute by these same names, so a
    // rename has to be made in both methods.
    CommandXml::SetKind(element, "gridcommand", "pentool");
    xercesc::DOMElement* cell = CommandXml::AppendChild(element, "rowCol");
    CommandXml::SetAttribute(cell, "row", std::to_string(m_Cell.row));
    CommandXml::SetAttribute(cell, "col", std::to_string(m_Cell.col));
    CommandXml::SetAttribute(CommandXml::AppendChild(element, "oldValue"), "value",
                             CommandXml::FormatReal(m_OldValue));
    CommandXml::SetAttribute(CommandXml::AppendChild(element, "newCategory"), "value",
                             std::to_string(m_NewCategory));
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
        // The layer cannot be null here, because FirstLegend found a legend in it.
        if (HxGridData* data = layer->GetGridData())
            m_OldValue = data->GetValue(seed);
        // A selection outside the legend names no value: the fill then changes nothing.
        const int selected = legend->GetSelectedIndex();
        m_NewValue =
            selected >= 0 && selected < legend->GetNClasses() ? legend->GetValue(selected) : m_OldValue;
    }
    // A comparison with not-a-number is false: such a fill is kept.
    if (!(m_NewValue == m_OldValue))
    {
        m_HasSeed = true;
        m_Seed = seed;
    }
}

void HxGridLayerFloodFillCommand::Do()
{
    HxGridData* data = m_Layer != nullptr ? m_Layer->GetGridData() : nullptr;
    // The fill relies on the two values being different: a written cell that still equalled
    // m_OldValue would be pushed again and again by its neighbours.
    if (m_NewValue == m_OldValue || data == nullptr || !m_HasSeed)
        return;
    const int rows = data->NRows();
    const int cols = data->NCols();
    const HxRowCol seed = m_Seed;
    if (seed.row < 0 || seed.row >= rows || seed.col < 0 || seed.col >= cols)
        return;
    // The product is taken in 64 bits because 50,000 by 50,000 cells would overflow a 32-bit int.
    const uint64_t cells = static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols);
    std::vector<HxRowCol> stack;
    // Only a starting size: 1000 by 1000 cells reserve 100,000 entries, 5 by 5 reserve 10, and the
    // vector still grows on demand.
    stack.reserve(static_cast<std::size_t>(std::max<uint64_t>(cells / 10, 10)));
    FilledMarks marks(rows, cols);

    // A cell takes the new value as it is pushed, so that no cell is pushed twice; the seed is
    // written first whatever it holds.
    data->SetUpdateFlag(false);
    data->SetValue(seed, m_NewValue);
    stack.push_back(seed);
    // The comparison is exact. If the old value is not-a-number no neighbour matches, and the fill
    // stays at the seed.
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
        // Neighbours share a side, not a corner. In a row holding 5, 5, 8, 5 a seed in column 0
        // fills columns 0 and 1; column 3 is reached only by way of other rows.
        const HxRowCol cell = stack.back();
        stack.pop_back();
        marks.Mark(cell.row, cell.col);
        if (cell.col - 1 >= 0)
            visit(cell.row, cell.col - 1);
        if (cell.col + 1 < cols)
            visit(cell.row, cell.col + 1);
        if (cell.row - 1 >= 0)
            visit(cell.row - 1, cell.col);
        if (cell.row + 1 < rows)
            visit(cell.row + 1, cell.col);
    }
    // Runs are appended to those already held and Undo empties the list, so Do and Undo have to
    // alternate.
    marks.AppendRuns(
        [this](int32_t row, int32_t first, int32_t last) {
            m_FilledRuns.push_back(FilledRun{row, first, last});
        });
    data->SetUpdateFlag(true);
    data->Update();
    m_Layer->NotifyLayerChanged();
}

void HxGridLayerFloodFillCommand::Undo()
{
    HxGridData* data = m_Layer != nullptr ? m_Layer->GetGridData() : nullptr;
    if (data == nullptr || !m_HasSeed)
        return;
    data->SetUpdateFlag(false);
    // One old value is enough for all runs, since the fill took in only the seed and cells equal
    // to m_OldValue.
    for (const FilledRun& run : m_FilledRuns)
        for (int32_t col = run.first; col <= run.last; ++col)
            data->SetValue(HxRowCol(run.row, col), m_OldValue);
    m_FilledRuns.clear();
    m_FilledRuns.shrink_to_fit();
    data->SetUpdateFlag(true);
    data->Update();
}

std::vector<HxRowCol> HxGridLayerFloodFillCommand::GetFilledCells() const
{
    std::vector<HxRowCol> cells;
    if (!m_HasSeed)
        return cells;
    // The seed comes first even before Do has run. After a fill it appears a second time, within
    // its own run.
    cells.push_back(m_Seed);
    for (const FilledRun& run : m_FilledRuns)
        for (int32_t col = run.first; col <= run.last; ++col)
            cells.emplace_back(run.row, col);
    return cells;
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
