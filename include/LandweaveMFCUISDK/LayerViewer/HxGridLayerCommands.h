#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxCommand.h"

#include "LandweaveLib/HxGeometry.h"

#include <cstdint>
#include <string>
#include <vector>

class HxGridLayer;

namespace LandweaveMFCUISDK::LayerViewer
{

/// An edit of the cells of a grid layer's data. The layer is not owned: the window's history, which
/// holds the commands, goes with the window and its layers. Window thread only.
class HxGridLayerCommand : public HxCommand
{
public:
    explicit HxGridLayerCommand(HxGridLayer* layer) : m_Layer(layer) {}
    HxGridLayer* GetLayer() const { return m_Layer; }

protected:
    HxGridLayer* m_Layer;
};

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
    /// Throws `HxTextException` "Not implemented": command files come with their own reader.
    void OnRead(const xercesc::DOMElement* element) override;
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

    /// Fills from the seed, listing every cell it fills after the seed (the seed comes again), with
    /// the data's updates held back meanwhile; then tells the layer's listeners. Nothing when the
    /// values are equal or there is no data.
    void Do() override;
    /// Writes the old value back into every listed cell and keeps the seed alone in the list, so
    /// that a later `Do` fills again. Nothing without data or listed cells.
    void Undo() override;
    /// Throws `HxTextException` "Not implemented".
    void OnRead(const xercesc::DOMElement* element) override;
    void OnWrite(xercesc::DOMElement* element) override;
    /// Language string 528 and a blank.
    std::string GetDescription() const override;

    double GetOldValue() const { return m_OldValue; }
    double GetNewValue() const { return m_NewValue; }
    const std::vector<HxRowCol>& GetFilledCells() const { return m_FilledCells; }

private:
    double m_OldValue = 0.0;
    double m_NewValue = 0.0;
    std::vector<HxRowCol> m_FilledCells;
};

} // namespace LandweaveMFCUISDK::LayerViewer
