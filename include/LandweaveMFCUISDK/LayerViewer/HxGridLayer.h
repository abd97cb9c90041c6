#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataProvider.h"

#include "LandweaveLib/HxCoordConv.h"
#include "LandweaveLib/HxMapLegend.h"

#include <sigc++/connection.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace LandweaveMFCUISDK::LayerViewer
{
class HxCommand;
class HxCommandGroup;
} // namespace LandweaveMFCUISDK::LayerViewer

/// A rectangular block of cells whose values read and write as doubles, with a georeference and an
/// optional no-data value: what a grid layer shows and its commands edit. The system has no
/// implementation of its own; whoever makes a grid layer brings one through a grid data source.
///
/// Threads: the layer's drawings read cells on the drawing worker while the grid commands write them
/// on the window thread, so an implementation guards its cells (a value read during a write is the
/// old or the new one). The signals are emitted on the window thread: the cell-changed signal after
/// a cell was written, the data-changed signal when much changed at once. Commands turn the update
/// flag off around bulk changes and call `Update` after turning it on again: an implementation
/// may hold back its cell signals meanwhile and say in `Update` that much changed.
class HxGridData
{
public:
    virtual ~HxGridData();
    virtual double GetValue(int row, int col) const = 0;
    virtual double GetValue(const HxRowCol& cell) const = 0;
    virtual void SetValue(const HxRowCol& cell, double value) = 0;
    virtual int NRows() const = 0;
    virtual int NCols() const = 0;
    virtual bool HasNoDataValue() const = 0;
    virtual double GetNoDataValue() const = 0;
    /// False before a bulk change, true after it; `Update` follows a true.
    virtual void SetUpdateFlag(bool update) = 0;
    virtual void Update() = 0;

    sigc::signal<void, HxGridData*, HxRowCol> cellChanged;
    sigc::signal<void> dataChanged;
    /// The georeference; the layer sets it from its settings.
    HxWorld2RowColCoorConv converter;
};

/// Supplies a grid layer's data: reads it, and lets go of it when the layer goes.
class HxGridDataSource
{
public:
    /// Lets go of what `Read` handed out.
    virtual void ReleaseData() = 0;
    virtual ~HxGridDataSource();
    /// Hands out the grid data (owned by the source); false when there is none.
    virtual bool Read(HxGridData*& data, int flag) = 0;
};

class HxGridLayer;

/// Draws a grid layer's cells.
class HxGridLayerDrawer
{
public:
    virtual ~HxGridLayerDrawer();
    /// Draws every cell that lies in the surface's part of the world.
    virtual void Draw(HxDrawingSurface& surface, HxGridLayer& layer,
                      const HxPixel2WorldCoorConv& conversion) = 0;
    /// Draws one cell.
    virtual void DrawCell(HxDrawingSurface& surface, HxGridLayer& layer, const HxRowCol& cell,
                          const HxPixel2WorldCoorConv& conversion) = 0;
};

/// Fills cells with their colours through the view's converter: where cells are at least a pixel
/// wide each run of equal colour in a row becomes one rectangle (`FillRun`); where they are smaller,
/// each pixel takes the colour of the cell under its centre. Only cells inside the surface's world
/// rectangle are visited. This class and `HxGridLayerDrawerTransparancy24Bit` write the pixels of
/// their runs themselves, as their `FillRun` would; a derived drawer's own `FillRun` gets every run.
class HxGridLayerDrawerSolidRect : public HxGridLayerDrawer
{
public:
    void Draw(HxDrawingSurface& surface, HxGridLayer& layer,
              const HxPixel2WorldCoorConv& conversion) override;
    void DrawCell(HxDrawingSurface& surface, HxGridLayer& layer, const HxRowCol& cell,
                  const HxPixel2WorldCoorConv& conversion) override;

protected:
    /// Fills the pixel rectangle (clipped to the surface) with the colour.
    virtual void FillRun(HxDrawingSurface& surface, const HxPixelRect& rect, uint32_t colour);
};

/// A solid drawer that the legend list box recognises as transparent; it draws as its base does.
class HxGridLayerDrawerTransparancy24Bit : public HxGridLayerDrawerSolidRect
{
};

/// The values of a grid for the legend dialogs. Holds the grid data without owning it. Window thread.
class HxGridDataProvider : public HxLegendDataProvider
{
public:
    explicit HxGridDataProvider(const HxGridData* data);

    /// Rows × columns without a no-data value; otherwise the cells that do not hold it.
    uint64_t GetNumberOfValues() override;
    /// Appends every cell value other than the no-data value (-1.7976931348623157e308 for a grid
    /// without one), row by row. True.
    bool GetValues(std::vector<double>& values) override;
    /// Empties the vector, appends the smallest and the largest value (`GetMinMax`), then draws the
    /// other cells row by row, each taken with the chance of the values still needed over the cells
    /// still to come, until `sampleSize` values are there. Throws std::length_error "vector<T> too
    /// long" for more than 536870911 values. True.
    bool GetRandomSample(std::vector<double>& values, unsigned sampleSize, unsigned numberOfValues) override;
    /// Appends the smallest and then the largest value, ignoring the no-data value
    /// (-2.2250738585072014e-308 for a grid without one), and answers their cells: the first cell
    /// of each, (0, 0) when no cell holds a value.
    std::pair<HxRowCol, HxRowCol> GetMinMax(std::vector<double>& values) const;

    /// Seeds the generator of every following sample; without a seed each sample is seeded from
    /// the clock.
    void SetSeed(uint32_t seed) { m_Seed = seed; }

private:
    const HxGridData* m_Data;
    std::optional<uint32_t> m_Seed;
};

/// A layer over grid data (`HxGridData`) from a grid data source: one colour of its legend per cell,
/// the cell under the pointer reported by cell-information signals, and cells edited through
/// undoable commands: a pen stroke (tool mode 0), a flood fill (1) or the command of a custom
/// factory (3 and 4); 2 is no tool.
///
/// The layer owns its data source, its one legend and its drawer. Window thread, except `Draw` and
/// `DrawRect`, which the drawing worker runs while the window thread edits: each drawing works on a
/// copy of the legend taken when it last changed, and the grid data guards its cells.
class HxGridLayer : public HxLayer, public sigc::trackable
{
public:
    /// What the layer reports about a cell.
    struct HxCellInfo
    {
        int row = -1;
        int col = -1;
        double value = 0.0;
        std::string className;
        std::string valueText;
        HxGridLayer* layer = nullptr;
    };

    /// Makes the command of a custom tool mode from the mouse flags and the view pixel.
    using CommandFactory = std::function<std::shared_ptr<LandweaveMFCUISDK::LayerViewer::HxCommand>(
        unsigned flags, int x, int y, HxGridLayer* layer)>;

    /// The settings of grid layers.
    class HxGridLayerInfo : public HxLayerInfo
    {
    public:
        HxGridLayerInfo();
        /// True for the extensions ".asc", ".rst" and ".img", exactly so written.
        bool CanOpenFile(const std::string& path) const override;
        /// A new grid layer without a data source.
        HxLayer* CreateLayer() const override;
        /// {A09372BB-C9B2-447B-A54D-5ED4310F1437}
        HxLayerClassId GetClassId() const override;
    };

    HxGridLayer();
    ~HxGridLayer() override;

    /// The cell under the pointer, when it changed to another cell of the grid.
    sigc::signal<void, HxCellInfo>& SignalCellInfo() { return m_SignalCellInfo; }
    sigc::signal<void, HxCellInfo>& SignalRightButtonDown() { return m_SignalRightButtonDown; }
    sigc::signal<void, HxCellInfo>& SignalDoubleClick() { return m_SignalDoubleClick; }
    sigc::signal<void, HxCellInfo>& SignalLeftButtonUp() { return m_SignalLeftButtonUp; }

    /// Takes the source that `ApplySettings` reads from; a former one lets go of its data and is
    /// deleted.
    void SetGridDataSource(std::unique_ptr<HxGridDataSource> source);
    /// The data read last; null before.
    HxGridData* GetGridData() const;
    HxMapLegend& GetLegend() { return *m_Legend; }

    int GetToolMode() const { return m_ToolMode; }
    /// Sets the mode and makes the custom factory the one registered for it (none when none is).
    void SetToolMode(int mode);
    /// Registers the factory of a tool mode (3 or 4).
    void SetCommandFactory(int mode, CommandFactory factory);
    /// Forgets the cell last reported, so that the next move over it reports it again.
    void ResetHoverCell() { m_HoverCell = HxRowCol(-1, -1); }

    /// Replaces the drawer (not null).
    void SetDrawer(std::unique_ptr<HxGridLayerDrawer> drawer);
    const HxGridLayerDrawer& GetDrawer() const { return *m_Drawer; }

    /// The cell holding the world point, whole cells counted from the lower-left corner down to
    /// the cell's edge: a point left of or above the grid lies outside. False outside the grid or
    /// without data.
    bool GetCell(double x, double y, HxRowCol& cell) const;
    /// What the layer reports about the cell.
    HxCellInfo GetCellInfo(const HxRowCol& cell);
    /// White for the no-data value, else the drawing legend's colour of the value.
    uint32_t GetCellColour(double value);
    /// The copy of the legend that drawings use.
    std::shared_ptr<const HxMapLegend> GetDrawingLegend() const;

    std::vector<HxMapLegend*> GetLegends() const override;
    /// A new `HxGridDataProvider`; null without data.
    HxLegendDataProvider* GetLegendDataProvider(int index) override;
    void Draw(HxDrawingSurface& surface, const HxPixel2WorldCoorConv& conversion) override;
    /// Draws the cell at the rectangle's top-left corner.
    void DrawRect(HxDrawingSurface& surface, const HxWorldRect& rect,
                  const HxPixel2WorldCoorConv& conversion) override;
    /// Reads the data, follows its cell and data changes, takes the georeference from "xll", "yll"
    /// and "cellsize" (or, when one is no number, from the data, written back into the three), sets
    /// the legend's unit, name and file, and selects class 0 when "editable" is "true", else none.
    /// False without a source or data.
    bool ApplySettings() override;
    /// From cell (rows, 0) to cell (0, columns); all zero without data.
    HxWorldRect GetExtent() const override;
    /// Edits at the cell with the current tool when "editable" is "true" and the point lies on the
    /// grid; pen and flood fill only while the legend selects one of its classes.
    void OnLButtonDown(unsigned flags, const HxPixelPoint& point) override;
    void OnLButtonUp(unsigned flags, const HxPixelPoint& point) override;
    void OnLButtonDblClk(unsigned flags, const HxPixelPoint& point) override;
    void OnRButtonDown(unsigned flags, const HxPixelPoint& point) override;
    void OnContextMenu(const HxPixelPoint& point, std::vector<HxContextMenuItem>& items) override;
    /// Continues a pen stroke with the left button down (flag 1), then reports a new cell.
    void OnMouseMove(unsigned flags, const HxPixelPoint& point) override;
    void OnKeyDown(unsigned key, unsigned repeatCount, unsigned flags) override;
    void OnContextMenuCommand(unsigned id) override;
    /// Tool mode 0: cursor 210; 1: 211; 2: the arrow; 3: 303; 4: 305; else none.
    HxLayerCursor GetCursor() const override;
    /// The value with 15 significant digits for a numeric legend, else its class name; "NOLEGEND"
    /// for a value without class; language string 529 outside the grid or on no data.
    std::string GetToolTipText(double x, double y) override;
    std::string GetTypeName() const override;
    const HxLayerInfo& GetInfo() const override;

private:
    class LegendObserver : public HxMapLegend::HxLegendObserver
    {
    public:
        explicit LegendObserver(HxGridLayer& layer) : m_Layer(layer) {}
        void OnLegendChanged(HxMapLegend* legend) override;

    private:
        HxGridLayer& m_Layer;
    };

    bool ToWorld(const HxPixelPoint& point, double& x, double& y) const;
    // Emits the record of the cell under the point (outside the grid: the no-data record).
    void EmitCellInfo(sigc::signal<void, HxCellInfo>& signal, const HxPixelPoint& point);
    bool InExtent(double x, double y) const;
    // Whether the legend's selected class is one of its classes.
    bool HasEditClass() const;
    void Execute(const std::shared_ptr<LandweaveMFCUISDK::LayerViewer::HxCommand>& command);
    void OnCellChanged(HxGridData* data, HxRowCol cell);
    void PublishLegend();

    HxGridLayerInfo m_Info;
    sigc::signal<void, HxCellInfo> m_SignalCellInfo;
    sigc::signal<void, HxCellInfo> m_SignalRightButtonDown;
    sigc::signal<void, HxCellInfo> m_SignalUnused;
    sigc::signal<void, HxCellInfo> m_SignalDoubleClick;
    sigc::signal<void, HxCellInfo> m_SignalLeftButtonUp;
    std::unique_ptr<HxGridDataSource> m_Source;
    int m_ToolMode = 2;
    CommandFactory m_CustomFactory;
    HxRowCol m_LastPenCell{-1, -1};
    std::shared_ptr<LandweaveMFCUISDK::LayerViewer::HxCommandGroup> m_OpenPenGroup;
    std::shared_ptr<HxGridLayerDrawer> m_Drawer;
    HxRowCol m_HoverCell{-1, -1};
    std::map<int, CommandFactory> m_Factories;
    std::unique_ptr<HxMapLegend> m_Legend;
    LegendObserver m_LegendObserver;
    sigc::connection m_CellChangedConnection;
    sigc::connection m_DataChangedConnection;

    // Held by every drawing from start to end and by whoever replaces the data, so that no drawing
    // reads data that is let go of.
    mutable std::mutex m_DataMutex;
    HxGridData* m_GridData = nullptr;
    // Guarded by m_Mutex: the legend and colours that the drawings read.
    mutable std::mutex m_Mutex;
    std::shared_ptr<const HxMapLegend> m_DrawingLegend;
    // Colours of values already looked up; at most `ColourCacheLimit` entries, emptied when the
    // legend changes.
    std::map<double, uint32_t> m_ColourCache;
};
