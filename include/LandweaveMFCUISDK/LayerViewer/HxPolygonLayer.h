#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonData.h"

#include "LandweaveLib/HxMapLegend.h"

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class HxCanvas;
class HxDataReaderPolygon;
class HxPropertiesDlgBase;

/// The layer of a set of polygons with attributes (a polygon shape file and its table): each polygon
/// outlined in the line legend's colour of one field's value (the line master field) and filled in
/// the fill legend's colour of another's (the fill master field); selectable with the mouse, with the
/// fill field's legend text as tool tip and the attribute values of one selected polygon edited in
/// the properties dialog.
///
/// The layer owns its data reader, its two legends (line first) and its selected-polygon drawer; the
/// data is shared with the reader and with drawings that run. Window thread, except `Draw` and
/// `DrawRect`, which the drawing worker runs while the window thread selects, edits values, changes
/// legends or reads new data: the data pointer, its values and the selection are guarded by a mutex
/// of the layer, and each drawing works on copies of them and of the legends taken under it.
class HxPolygonLayer : public HxLayer, public sigc::trackable
{
public:
    /// Draws the selected polygons over the others; `Draw` runs between `Begin` and `End`, with the
    /// brush already set to the polygon's fill colour.
    class HxSelectedPolygonDrawer
    {
    public:
        virtual ~HxSelectedPolygonDrawer();
        virtual void Begin(HxCanvas& canvas) = 0;
        virtual void Draw(HxCanvas& canvas, const HxPolygonData::Polygon& polygon,
                          const HxPolygonLayer& layer, const HxPixel2WorldCoorConv& conversion) = 0;
        virtual void End(HxCanvas& canvas) = 0;
    };

    /// Outlines with a pen of its style, width and colour (solid, 1, black unless changed) and fills
    /// every ring of the polygon together by the even-odd rule; `End` restores the former pen.
    class HxDefaultSelectedPolygonDrawer : public HxSelectedPolygonDrawer
    {
    public:
        void Begin(HxCanvas& canvas) override;
        void Draw(HxCanvas& canvas, const HxPolygonData::Polygon& polygon, const HxPolygonLayer& layer,
                  const HxPixel2WorldCoorConv& conversion) override;
        void End(HxCanvas& canvas) override;

        int penStyle = 0;
        int penWidth = 1;
        uint32_t penColour = 0;

    private:
        int m_PreviousStyle = 0;
        int m_PreviousWidth = 1;
        uint32_t m_PreviousColour = 0;
    };

    /// The settings of polygon layers.
    class HxPolygonLayerInfo : public HxLayerInfo
    {
    public:
        HxPolygonLayerInfo();
        /// False: polygon layers are made by their factory.
        bool CanOpenFile(const std::string& path) const override;
        /// Null.
        HxLayer* CreateLayer() const override;
        /// {DDEB5B0F-9A80-4519-97C8-521699C9F575}
        HxLayerClassId GetClassId() const override;
    };

    /// The fill colour of polygons whose fill field names no field of the data, and the line colour
    /// of those without a line field.
    static constexpr uint32_t NeutralFillColour = 0x00C0C0C0u;
    static constexpr uint32_t NeutralLineColour = 0x00808080u;

    HxPolygonLayer();
    ~HxPolygonLayer() override;

    /// Takes the reader that `ApplySettings` reads from; the former is deleted.
    void SetDataReader(std::unique_ptr<HxDataReaderPolygon> reader);
    HxDataReaderPolygon* GetDataReader() const { return m_Reader.get(); }
    /// The data read last; null before the first read.
    std::shared_ptr<const HxPolygonData> GetData() const;

    /// Replaces the properties dialog; without one, the layer creates it through
    /// `HxPropertiesDlgBase::Create` when it is first needed.
    void SetPropertiesDialog(std::unique_ptr<HxPropertiesDlgBase> dialog);
    /// Replaces the selected-polygon drawer (not null).
    void SetSelectedPolygonDrawer(std::unique_ptr<HxSelectedPolygonDrawer> drawer);
    /// The indices of the selected polygons, in the order they were selected.
    std::vector<int> GetSelection() const;

    HxMapLegend& GetLineLegend() { return *m_LineLegend; }
    HxMapLegend& GetFillLegend() { return *m_FillLegend; }

    /// The polygon tool panel's choice of a line or fill master field, after it stored the setting.
    sigc::signal<void, HxPolygonLayer*, std::string>& SignalLineMasterFieldChosen()
    {
        return m_SignalLineField;
    }
    sigc::signal<void, HxPolygonLayer*, std::string>& SignalFillMasterFieldChosen()
    {
        return m_SignalFillField;
    }

    /// The fields left out of the master-field choice of legend type 0 (lines) or 1 (fills); throws
    /// `HxTextException` "Unknown legend type" for other types.
    std::set<std::string>& GetLegendFields(int legendType);
    /// Registers the legend that a master field of that name takes; the layer registers none.
    void SetFieldLegend(const std::string& field, const HxMapLegend& legend);
    /// The legend file of a field legend: the legends folder, "/", the name and ".txt". When no file
    /// is there, one is written: a categoric legend of two classes named after the line and the
    /// fill legend. False, with nothing written, for a name holding a separator or "..", and false
    /// when the missing file cannot be written.
    bool GetFieldLegendFile(const std::string& name, std::string& path);
    /// The line and fill legends become the field legends registered under the master fields, where
    /// there are such.
    void ChooseLegendsByMasterFields();

    /// The polygons that hold the world point, by index.
    std::vector<int> PolygonsAt(double x, double y) const;
    /// The index of the first polygon that holds the view pixel, or -1.
    int HitTest(const HxPixelPoint& point) const;
    /// Edits the attribute values of the selected polygon in the properties dialog, which is shown
    /// editable with every field by name; nothing unless exactly one polygon is selected. On OK a
    /// number field takes the returned number, or the returned text when it is one number; else it
    /// keeps its number and the user is told "Please enter a number.". A text field takes the
    /// returned value as text.
    void EditProperties();

    std::vector<HxMapLegend*> GetLegends() const override;
    void Draw(HxDrawingSurface& surface, const HxPixel2WorldCoorConv& conversion) override;
    /// Does nothing.
    void DrawRect(HxDrawingSurface& surface, const HxWorldRect& rect,
                  const HxPixel2WorldCoorConv& conversion) override;
    /// Reads the legend files, then the data through the reader; selected polygons beyond the new
    /// data are dropped. With "editable" exactly "true" a legend without a selected class selects
    /// class 0, otherwise both select none. False when the reader fails (the data read so far is
    /// kept) or there is none.
    bool ApplySettings() override;
    /// The data's bounds; all zero while no point was read.
    HxWorldRect GetExtent() const override;
    /// Selects the polygon under the point: the selection is cleared first unless the control key
    /// (flag 8) is down, and every change is announced as an area.
    void OnLButtonDown(unsigned flags, const HxPixelPoint& point) override;
    void OnLButtonUp(unsigned flags, const HxPixelPoint& point) override;
    /// Selects, then edits the properties.
    void OnLButtonDblClk(unsigned flags, const HxPixelPoint& point) override;
    void OnRButtonDown(unsigned flags, const HxPixelPoint& point) override;
    /// With polygons selected: reselects under the point when it lies in none of them, then offers
    /// language string 513 (command 58024).
    void OnContextMenu(const HxPixelPoint& point, std::vector<HxContextMenuItem>& items) override;
    void OnMouseMove(unsigned flags, const HxPixelPoint& point) override;
    void OnKeyDown(unsigned key, unsigned repeatCount, unsigned flags) override;
    /// 58024 edits the properties.
    void OnContextMenuCommand(unsigned id) override;
    HxLayerCursor GetCursor() const override;
    /// The fill legend's text of the fill field's value of the polygon under the point; of two, the
    /// one with fewer rings (the higher index when equal); "indeterminate" for three or more; empty
    /// for none or without a fill field.
    std::string GetToolTipText(double x, double y) override;
    std::string GetTypeName() const override;
    const HxLayerInfo& GetInfo() const override;

private:
    class LegendObserver : public HxMapLegend::HxLegendObserver
    {
    public:
        explicit LegendObserver(HxPolygonLayer& layer) : m_Layer(layer) {}
        void OnLegendChanged(HxMapLegend* legend) override;

    private:
        HxPolygonLayer& m_Layer;
    };

    // The columns of the line and fill fields in `data` (-1 for none).
    void GetColourFields(const HxPolygonData& data, int& lineField, int& fillField) const;
    // Copies of the legends for the drawings.
    void PublishLegends();
    bool ToWorld(const HxPixelPoint& point, double& x, double& y) const;
    void OnMasterFieldChosen(bool line, const std::string& field);

    HxPolygonLayerInfo m_Info;
    std::unique_ptr<HxDataReaderPolygon> m_Reader;
    std::unique_ptr<HxMapLegend> m_LineLegend;
    std::unique_ptr<HxMapLegend> m_FillLegend;
    LegendObserver m_LegendObserver;
    std::shared_ptr<HxSelectedPolygonDrawer> m_SelectedDrawer;
    std::unique_ptr<HxPropertiesDlgBase> m_PropertiesDialog;
    sigc::signal<void, HxPolygonLayer*, std::string> m_SignalLineField;
    sigc::signal<void, HxPolygonLayer*, std::string> m_SignalFillField;
    std::map<int, std::set<std::string>> m_LegendFields;
    std::map<std::string, HxMapLegend> m_FieldLegends;

    // Guarded by m_Mutex: what the drawings read.
    mutable std::mutex m_Mutex;
    std::shared_ptr<HxPolygonData> m_Data;
    std::vector<int> m_Selection;
    std::shared_ptr<const HxMapLegend> m_DrawingLineLegend;
    std::shared_ptr<const HxMapLegend> m_DrawingFillLegend;
};
