#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxCommand.h"

#include "LandweaveLib/HxGeometry.h"

#include <cstdint>
#include <string>
#include <vector>

class HxGridLayer;
class HxLayer;

namespace LandweaveMFCUISDK::LayerViewer
{

class HxCommandHistory;

/// An edit of the cells of a grid layer's data. The layer is not owned: a layer window drops the
/// commands of a layer from its history when the layer dies (`RemoveGridLayerCommands`), and the
/// history itself goes with the window. Window thread only.
class HxGridLayerCommand : public HxCommand
{
public:
    explicit HxGridLayerCommand(HxGridLayer* layer);
    HxGridLayer* GetLayer() const { return m_Layer; }
    /// Whether the command edits `layer`; only compares addresses, so it may be asked while the
    /// layer is being destroyed.
    bool Edits(const HxLayer* layer) const { return layer != nullptr && layer == m_LayerAddress; }

protected:
    HxGridLayer* m_Layer;

private:
    const HxLayer* m_LayerAddress;
};

/// Drops from the history every grid-layer command of `layer` (`HxCommandHistory::RemoveCommands`):
/// once the layer dies they would write into data that is gone.
void RemoveGridLayerCommands(HxCommandHistory& history, const HxLayer* layer);

/// Paints one cell with the value of a class of the layer's legend: the class selected when the
/// command was made.
class HxGridLayerPenToolCommand : public HxGridLayerCommand
{
public:
    /// Remembers the cell's value and the legend's selected class.
    HxGridLayerPenToolCommand(HxGridLayer* layer, const HxRowCol& cell);

    /// Selects the command's class in the legend again, writes its value into the cell, tells the
    /// layer's listeners that it changed, then lets the data update (`SetUpdateFlag(true)`, `Update`).
    /// Nothing without data or for a class outside the legend.
    void Do() override;
    /// Writes the old value back; nothing else.
    void Undo() override;
    /// Takes the old value from "oldValue" "value" and the class from "newCategory" "value"; the
    /// cell stays the one the command was made for. A value that does not convert, or a class
    /// outside the layer's legend, throws `HxTextException` and changes nothing.
    void OnRead(const xercesc::DOMElement* element) override;
    /// Sets "class" "gridcommand" and "type" "pentool" and appends "rowCol" ("row", "col"),
    /// "oldValue" ("value", 17 significant digits) and "newCategory" ("value").
    void OnWrite(xercesc::DOMElement* element) override;
    /// Language string 527, the row, ",", the column and ") to ".
    std::string GetDescription() const override;

    const HxRowCol& GetCell() const { return m_Cell; }
    double GetOldValue() const { return m_OldValue; }
    int32_t GetNewCategory() const { return m_NewCategory; }

private:
    HxRowCol m_Cell;
    double m_OldValue = 0.0;
    int32_t m_NewCategory = -1;
};

/// Fills the 4-connected area of cells holding the seed cell's value (neighbours left, right, up,
/// down; never diagonal) with the value of the legend class selected when the command was made.
class HxGridLayerFloodFillCommand : public HxGridLayerCommand
{
public:
    /// Remembers the seed's value and the selected class's value (0 and 0 without a legend); the
    /// filled cells hold the seed alone unless the two are equal.
    HxGridLayerFloodFillCommand(HxGridLayer* layer, const HxRowCol& seed);

    /// Fills from the seed, recording every cell it fills (the seed among them) as runs of cells in
    /// rows, with the data's updates held back meanwhile; then tells the layer's listeners. Nothing
    /// when the values are equal, there is no data or the seed lies outside it.
    void Do() override;
    /// Writes the old value back into every recorded cell and keeps the seed alone, so that a
    /// later `Do` fills again. Nothing without data or a seed.
    void Undo() override;
    /// Throws `HxTextException` "Not implemented".
    void OnRead(const xercesc::DOMElement* element) override;
    void OnWrite(xercesc::DOMElement* element) override;
    /// Language string 528 and a blank.
    std::string GetDescription() const override;

    double GetOldValue() const { return m_OldValue; }
    double GetNewValue() const { return m_NewValue; }
    /// The seed, then every cell that the fills since construction or the last `Undo` recorded,
    /// each fill's cells in row order (the seed again among them); empty when the fill changes
    /// nothing. Made anew from the runs at each call.
    std::vector<HxRowCol> GetFilledCells() const;
    /// How many runs of cells the record holds: one per row for a plain area, so that undoing a
    /// fill of a whole grid keeps a few bytes a row instead of a cell list.
    std::size_t GetFilledRunCount() const { return m_FilledRuns.size(); }

private:
    /// Cells `first` to `last` of a row, both included.
    struct FilledRun
    {
        int32_t row;
        int32_t first;
        int32_t last;
    };

    double m_OldValue = 0.0;
    double m_NewValue = 0.0;
    bool m_HasSeed = false;
    HxRowCol m_Seed;
    std::vector<FilledRun> m_FilledRuns;
};

} // namespace LandweaveMFCUISDK::LayerViewer
