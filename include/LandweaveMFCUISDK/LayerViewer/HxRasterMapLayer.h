#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxLayer.h"

#include "LandweaveLib/HxMapLegend.h"

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class HxMap;

namespace LandweaveLib::MapData
{
class HxExtentInfo;
}

/// The layer of one raster map of any cell type (unsigned char, short, unsigned short, int,
/// unsigned int, float, double) and storage kind (in memory, tiled, callback): coloured through its
/// own legend, reporting the cell under the cursor, and, when editable, painted with a pen or flood
/// filled with the value of the legend's selected class, straight into the map.
///
/// The map is not owned and must outlive the layer. The layer owns its one legend (`GetLegend`, the
/// only entry of `GetLegends`). Window thread, except `Draw` and `DrawRect`, which the drawing
/// worker may run while the window thread edits cells or the legend: each drawing uses a copy of
/// the legend taken when the legend last changed (`ApplySettings` or the legend's `HasChanged`),
/// and reads the cells of each pixel row under a lock that the layer's own edits also take.
class HxRasterMapLayer : public HxLayer, public sigc::trackable
{
public:
    /// The cell-type and storage-kind specific worker behind the layer; rows and columns must lie on
    /// the map.
    class Impl
    {
    public:
        virtual ~Impl();
        /// A new provider over the same cell data; the caller owns it.
        virtual HxLegendDataProvider* CreateLegendDataProvider() const = 0;
        virtual const LandweaveLib::MapData::HxExtentInfo& GetExtentInfo() const = 0;
        /// The cell's value as a double; false when the cell holds the no-data value.
        virtual bool GetValue(double& value, uint32_t row, uint32_t col) const = 0;
        /// Writes the value converted to the cell type; true when the cell changed. Read-only
        /// objects answer false.
        virtual bool SetValue(uint32_t row, uint32_t col, double value) = 0;
        /// Fills the 4-connected region of the start cell's value with the value; true when a fill
        /// took place. Read-only objects answer false.
        virtual bool FloodFill(uint32_t row, uint32_t col, double value) = 0;
        /// Draws cells into the surface by nearest neighbour: the target pixel rectangle (in the
        /// coordinates of `bitmapRect`, whose top-left is the surface's pixel 0, 0) shows the cells
        /// from (rowStart, colStart) to (rowEnd, colEnd), fractional. No-data cells leave their pixels
        /// as they are. Writes no pixel outside the surface and the target and reads no cell outside
        /// the map.
        virtual void Draw(HxDrawingSurface& surface, const HxPixelRect& bitmapRect, const HxMapLegend& legend,
                          const HxPixelRect& target, double rowStart, double colStart, double rowEnd,
                          double colEnd) const = 0;
        virtual uint32_t NRows() const = 0;
        virtual uint32_t NCols() const = 0;
    };

    /// The settings of raster-map layers.
    class HxRasterMapLayerInfo : public HxLayerInfo
    {
    public:
        HxRasterMapLayerInfo();
        /// False: raster-map layers are not made from file names.
        bool CanOpenFile(const std::string& path) const override;
        /// Null.
        HxLayer* CreateLayer() const override;
        /// {A09372BB-C9B2-447B-A54D-5ED4310F1438}
        HxLayerClassId GetClassId() const override;
    };

    /// A read-only layer: pen and flood fill change nothing. Throws `std::invalid_argument`
    /// "Unsupported type of raster map." when the map is no raster map of the seven cell types, and
    /// "Raster map holds no cells." when it is one without cells.
    explicit HxRasterMapLayer(const HxMap* map);
    /// An editable layer, as above.
    explicit HxRasterMapLayer(HxMap* map);
    ~HxRasterMapLayer() override;

    /// Row, column and cell text of the cell under the pointer.
    sigc::signal<void, unsigned, unsigned, std::string>& SignalCellInfo() { return m_SignalCellInfo; }
    /// A double click inside the map's extent, borders included.
    sigc::signal<void>& SignalDoubleClick() { return m_SignalDoubleClick; }

    /// 0 none, 1 pen, 2 flood fill.
    int GetEditMode() const { return m_EditMode; }
    void SetEditMode(int mode) { m_EditMode = mode; }
    /// Whether an edit changed a cell; never reset.
    bool IsModified() const { return m_Modified; }
    const HxMap* GetMap() const { return m_Map; }
    HxMapLegend& GetLegend() { return *m_Legend; }
    const Impl& GetImpl() const { return *m_Impl; }

    /// The cell under the world point, when it lies on the map; a point on a cell border belongs to
    /// the cell right of or below it.
    bool GetCell(double x, double y, uint32_t& row, uint32_t& col) const;
    /// The cell's value as the tool tip and the status bar show it: language string 529 for no
    /// data, 15 significant digits for a numeric legend, else the legend's text of the value.
    std::string GetCellText(uint32_t row, uint32_t col);

    std::vector<HxMapLegend*> GetLegends() const override;
    HxLegendDataProvider* GetLegendDataProvider(int index) override;
    void Draw(HxDrawingSurface& surface, const HxPixel2WorldCoorConv& conversion) override;
    void DrawRect(HxDrawingSurface& surface, const HxWorldRect& rect,
                  const HxPixel2WorldCoorConv& conversion) override;
    /// Reads the legend file of "legendfilename", names the legend after "mapname", makes the layer
    /// editable when "editable" is exactly "true" (selected class 0, else -1) and turns editing off.
    bool ApplySettings() override;
    /// Left x minimum, top y maximum, right x maximum, bottom y minimum.
    HxWorldRect GetExtent() const override;
    double GetCellSize() const override;
    void OnLButtonDown(unsigned flags, const HxPixelPoint& point) override;
    void OnLButtonUp(unsigned flags, const HxPixelPoint& point) override;
    void OnLButtonDblClk(unsigned flags, const HxPixelPoint& point) override;
    void OnRButtonDown(unsigned flags, const HxPixelPoint& point) override;
    void OnContextMenu(const HxPixelPoint& point, std::vector<HxContextMenuItem>& items) override;
    void OnMouseMove(unsigned flags, const HxPixelPoint& point) override;
    void OnKeyDown(unsigned key, unsigned repeatCount, unsigned flags) override;
    void OnContextMenuCommand(unsigned id) override;
    /// Edit mode 0: the arrow; 1: language cursor 210 (pen); 2: cursor 211 (flood fill); else none.
    HxLayerCursor GetCursor() const override;
    /// The cell text under the world point; empty off the map.
    std::string GetToolTipText(double x, double y) override;
    std::string GetTypeName() const override;
    const HxLayerInfo& GetInfo() const override;

private:
    class LegendObserver : public HxMapLegend::HxLegendObserver
    {
    public:
        explicit LegendObserver(HxRasterMapLayer& layer) : m_Layer(layer) {}
        void OnLegendChanged(HxMapLegend* legend) override;

    private:
        HxRasterMapLayer& m_Layer;
    };

    HxRasterMapLayer(const HxMap* map, HxMap* writable);
    // The world point of a view pixel; false without a converter.
    bool ToWorld(const HxPixelPoint& point, double& x, double& y) const;
    // The value that pen and fill write; false while the selected class names no class.
    bool GetEditValue(double& value) const;
    // Pen (mode 1) or fill (mode 2) at the cell; marks the layer modified and tells its listeners
    // when a cell changed.
    void Edit(int mode, uint32_t row, uint32_t col);
    // Gives the drawings a fresh copy of the legend.
    void PublishLegend();
    std::shared_ptr<const HxMapLegend> GetDrawingLegend() const;

    HxRasterMapLayerInfo m_Info;
    sigc::signal<void, unsigned, unsigned, std::string> m_SignalCellInfo;
    sigc::signal<void> m_SignalDoubleClick;
    std::unique_ptr<Impl> m_Impl;
    const HxMap* m_Map;
    int m_EditMode = 0;
    bool m_Modified = false;
    bool m_Painting = false;
    std::unique_ptr<HxMapLegend> m_Legend;
    LegendObserver m_LegendObserver;
    mutable std::mutex m_DrawingLegendMutex;
    std::shared_ptr<const HxMapLegend> m_DrawingLegend;
};

/// The worker over the map's cells: read-only over `map`, editable when `writable` (the same map)
/// is given. Throws as the layer's constructors say.
std::unique_ptr<HxRasterMapLayer::Impl> HxCreateRasterMapLayerImpl(const HxMap* map, HxMap* writable);
