#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataProvider.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxNetwork2.h"

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class HxDataReaderNetwork2;
class HxPropertiesDlgBase;

namespace LandweaveMFCUISDK::LayerViewer
{
class HxCommandHistory;
class HxNetwork2AddLinkCommand;
} // namespace LandweaveMFCUISDK::LayerViewer

/// The layer of a transport network: links as polylines through their way points, coloured and
/// sized by two link legends; nodes through an exchangeable node drawer. It keeps its own selection,
/// snaps dragged nodes onto other nodes and edits the network by hand: added nodes and links and
/// edited values become commands of the window's history; moves, merges and deletions change the
/// network directly (and drop that network's commands from the history, which could otherwise reach
/// elements that are gone).
///
/// The network comes from the data reader (owned), which owns it in turn. The layer owns its four
/// legends (link colour, link width, node colour, node radius: the legend types 0 to 3), its
/// drawers and its dialogs.
///
/// Threads: everything runs on the window thread except `Draw` and `DrawRect`, which the drawing
/// worker runs. Every access to nodes and links holds the network's lock. The selection lists and
/// the legends' drawing copies are guarded by a mutex of the layer; `Draw` works on a copy of them,
/// of the settings and of the drawers, taken under it. A drawing pass holds the network it draws
/// until it ends: a later `ApplySettings`, which replaces the network, waits for it.
class HxNetworkLayer : public HxLayer, public sigc::trackable
{
public:
    class HxNetworkLayerInfo : public HxLayerInfo
    {
    public:
        HxNetworkLayerInfo();
        /// True for the extension ".shp" exactly.
        bool CanOpenFile(const std::string& path) const override;
        /// A new network layer.
        HxLayer* CreateLayer() const override;
        /// {49A0E9C1-1ECA-40B2-84C7-64E30ABEF247}
        HxLayerClassId GetClassId() const override;
    };

    /// What one drawing reads besides the network, taken at once at its start.
    struct DrawState
    {
        const HxNetwork2* network = nullptr;
        std::map<std::string, std::string> settings;
        /// The four legends by type.
        std::array<std::shared_ptr<const HxMapLegend>, 4> legends;
        std::vector<int> selectedNodes;
        std::vector<int> selectedLinks;
        /// The overview's image being drawn, into which the links and the nodes of the standard
        /// drawers go straight as pixels (`HxDrawingPurpose::Overview`); null for a view's image.
        HxDrawingSurface* overview = nullptr;

        /// The setting's text; empty when there is none.
        std::string Setting(const std::string& key) const;
    };

    /// Draws the nodes of the layer's network.
    class HxNetworkDrawer
    {
    public:
        virtual ~HxNetworkDrawer();
        /// Called with the network's lock held.
        virtual void DrawNodes(HxCanvas& canvas, const DrawState& state,
                               const HxPixel2WorldCoorConv& conversion) = 0;
    };

    /// A node drawer that also says which world rectangle a node's drawing covers.
    class HxNetworkDrawerNodes : public HxNetworkDrawer
    {
    public:
        /// {left, top, right, bottom}, top being the larger y.
        virtual HxWorldRect GetNodeExtent(const HxNetwork2::HxNetworkNode& node, const DrawState& state,
                                          const HxPixel2WorldCoorConv& conversion) const = 0;
    };

    /// Draws the selected links over the others: `BeginDraw`, `DrawLink` for each, `EndDraw`.
    class HxSelectedLinkDrawer
    {
    public:
        virtual ~HxSelectedLinkDrawer();
        virtual void BeginDraw(HxCanvas& canvas) = 0;
        virtual void DrawLink(HxCanvas& canvas, const HxNetwork2::HxNetworkLink& link, const DrawState& state,
                              const HxPixel2WorldCoorConv& conversion) = 0;
        virtual void EndDraw(HxCanvas& canvas) = 0;
    };

    /// Selected links as polylines 2 pixels wide in one colour; optionally a filled red circle of
    /// radius 3 marks the end node.
    class HxSelectedLinkDrawerCustomColor : public HxSelectedLinkDrawer
    {
    public:
        explicit HxSelectedLinkDrawerCustomColor(uint32_t colour = 0x000000FFu, bool markEnd = false)
            : m_Colour(colour), m_MarkEnd(markEnd)
        {
        }
        void BeginDraw(HxCanvas& canvas) override;
        void DrawLink(HxCanvas& canvas, const HxNetwork2::HxNetworkLink& link, const DrawState& state,
                      const HxPixel2WorldCoorConv& conversion) override;
        void EndDraw(HxCanvas& canvas) override;

    private:
        uint32_t m_Colour;
        bool m_MarkEnd;
        int m_PreviousStyle = 0;
        int m_PreviousWidth = 1;
        uint32_t m_PreviousColour = 0;
    };

    HxNetworkLayer();
    ~HxNetworkLayer() override;

    /// The world point of every mouse move.
    sigc::signal<void, HxWorldPoint>& SignalMousePosition() { return m_SignalMousePosition; }

    // What the network factories and the network tool panel set.
    /// Takes ownership; the reader held so far goes (its data released first).
    void SetDataReader(HxDataReaderNetwork2* reader);
    HxDataReaderNetwork2* GetDataReader() const { return m_DataReader.get(); }
    /// Takes ownership of a non-null drawer; the one held so far goes once no drawing uses it.
    void SetNodeDrawer(HxNetworkDrawerNodes* drawer);
    HxNetworkDrawerNodes* GetNodeDrawer() const;
    void SetSelectedLinkDrawer(HxSelectedLinkDrawer* drawer);
    /// 0 select and move, 1 add node, 2 add link.
    int GetEditMode() const { return m_EditMode; }
    void SetEditMode(int mode) { m_EditMode = mode; }
    /// A null dialog is ignored; otherwise the layer owns it from now on and uses it without
    /// switching resources.
    void SetNodePropertiesDialog(HxPropertiesDlgBase* dialog);
    void SetLinkPropertiesDialog(HxPropertiesDlgBase* dialog);
    /// The field names left out of the master-field choice of legend type 0 to 3; any other type
    /// throws `HxTextException` "Unknown legend type".
    std::set<std::string>& GetLegendFields(int type);

    /// The network shown; null before `ApplySettings`. Window thread.
    HxNetwork2* GetNetwork() const { return m_Network; }
    /// The legend of type 0 to 3.
    HxMapLegend& GetLegend(int type) { return *m_OwnLegends[static_cast<std::size_t>(type)]; }
    std::vector<int> GetSelectedNodes() const;
    std::vector<int> GetSelectedLinks() const;
    int GetSnapTarget() const { return m_SnapTarget; }
    /// The history that added nodes and links and edited values go into: the window's, or the
    /// layer's own while it is in no window.
    LandweaveMFCUISDK::LayerViewer::HxCommandHistory& GetCommandHistory();
    /// Seeds the legend samples of every provider made from now on; by default they are seeded
    /// with the time of day.
    void SetSampleSeed(std::optional<uint32_t> seed) { m_SampleSeed = seed; }

    /// Deletes the selection (key 46, context command 58023); only when "editable" is "true".
    void DeleteSelection();
    /// Edits the values of the one selected link or node in the properties dialog.
    void ShowProperties();

    std::vector<HxMapLegend*> GetLegends() const override;
    HxLegendDataProvider* GetLegendDataProvider(int index) override;
    void Draw(HxDrawingSurface& surface, const HxPixel2WorldCoorConv& conversion) override;
    /// The whole layer, as `Draw`.
    void DrawRect(HxDrawingSurface& surface, const HxWorldRect& rect,
                  const HxPixel2WorldCoorConv& conversion) override;
    /// Reads the legend files, sets the selected classes by "editable" and has the reader read a new
    /// network (with flag 0). A network read before is freed by its reader after every drawing that
    /// uses it has ended; the history forgets the commands on it and the selection is emptied.
    /// False when the link-colour legend's file fails with a text exception.
    bool ApplySettings() override;
    HxWorldRect GetExtent() const override;
    void OnLButtonDown(unsigned flags, const HxPixelPoint& point) override;
    void OnLButtonUp(unsigned flags, const HxPixelPoint& point) override;
    void OnLButtonDblClk(unsigned flags, const HxPixelPoint& point) override;
    void OnRButtonDown(unsigned flags, const HxPixelPoint& point) override;
    void OnContextMenu(const HxPixelPoint& point, std::vector<HxContextMenuItem>& items) override;
    void OnMouseMove(unsigned flags, const HxPixelPoint& point) override;
    void OnKeyDown(unsigned key, unsigned repeatCount, unsigned flags) override;
    void OnContextMenuCommand(unsigned id) override;
    /// The arrow.
    HxLayerCursor GetCursor() const override;
    /// Empty.
    std::string GetToolTipText(double x, double y) override;
    std::string GetTypeName() const override;
    const HxLayerInfo& GetInfo() const override;

    /// The draw state as a drawing would take it now.
    DrawState TakeDrawState() const;

private:
    class LegendObserver : public HxMapLegend::HxLegendObserver
    {
    public:
        explicit LegendObserver(HxNetworkLayer& layer) : m_Layer(layer) {}
        void OnLegendChanged(HxMapLegend* legend) override;

    private:
        HxNetworkLayer& m_Layer;
    };

    struct Hit
    {
        int node = -1;
        int link = -1;
    };

    void PublishLegends();
    bool ToWorld(const HxPixelPoint& point, double& x, double& y) const;
    // Pixels per world unit along x; 0 without converter.
    double PixelsPerWorldUnit() const;
    Hit HitTest(const HxPixelPoint& point) const;
    // The nearest node within "snapdistance" pixels of the world point, except the dragged node; -1
    // for none.
    int FindSnapTarget(double x, double y) const;
    std::vector<HxWorldRect> ClearSelection();
    HxWorldRect NodeExtent(const HxNetwork2::HxNetworkNode& node) const;
    static HxWorldRect LinkBounds(const HxNetwork2::HxNetworkLink& link);
    void EmitAreas(const std::vector<HxWorldRect>& areas);
    void SetSelection(std::vector<int> nodes, std::vector<int> links);
    // The selected-class value of legend `type` when that class lies inside the legend.
    bool GetClassValue(int type, double& value) const;
    bool IsEditingAllowed() const { return GetSetting("editable") != "false"; }
    void ForgetNetworkCommands();
    void EditElementProperties(bool link, int index);

    HxNetworkLayerInfo m_Info;
    sigc::signal<void, HxWorldPoint> m_SignalMousePosition;
    std::unique_ptr<HxPropertiesDlgBase> m_NodeDialog;
    std::unique_ptr<HxPropertiesDlgBase> m_LinkDialog;
    std::unique_ptr<HxDataReaderNetwork2> m_DataReader;
    HxNetwork2* m_Network = nullptr;
    bool m_Dragging = false;
    HxPixelPoint m_LastPoint;
    HxPixelPoint m_PressPoint;
    std::vector<int> m_SelectedNodes;
    std::vector<int> m_SelectedLinks;
    double m_HitTolerance = 5.0;
    int m_EditMode = 0;
    std::shared_ptr<HxNetworkDrawerNodes> m_NodeDrawer;
    std::shared_ptr<HxSelectedLinkDrawer> m_SelectedLinkDrawer;
    int m_SnapTarget = -1;
    bool m_SwitchNodeDialogResources = true;
    bool m_SwitchLinkDialogResources = true;
    std::map<int, std::set<std::string>> m_LegendFields;

    std::array<std::unique_ptr<HxMapLegend>, 4> m_OwnLegends;
    LegendObserver m_LegendObserver;
    std::optional<uint32_t> m_SampleSeed;
    // The link that the current add-link drag makes, while its command lives.
    std::weak_ptr<LandweaveMFCUISDK::LayerViewer::HxNetwork2AddLinkCommand> m_DraggedLink;
    std::unique_ptr<LandweaveMFCUISDK::LayerViewer::HxCommandHistory> m_OwnHistory;
    // Lives as long as the network: the layer's commands are tied to it, so that a command that
    // outlives the network (in a history that outlives the layer) no longer touches it.
    std::shared_ptr<const int> m_NetworkToken;

    // Guards the selection lists, the drawers and the legends' drawing copies.
    mutable std::mutex m_StateMutex;
    std::array<std::shared_ptr<const HxMapLegend>, 4> m_DrawingLegends;
    // Held by a drawing pass from start to end and while the network is replaced.
    mutable std::mutex m_NetworkMutex;
};

/// The values of one network field behind a legend: of the links (legend types 0 and 1) or of the
/// nodes (2 and 3). Reads under the network's lock. Window thread.
class HxNetworkDataProvider : public HxLegendDataProvider
{
public:
    HxNetworkDataProvider(const HxNetwork2* network, int field, bool links);

    /// The number of elements of its kind.
    uint64_t GetNumberOfValues() override;
    /// False unless the field is numeric; else every element's value in index order.
    bool GetValues(std::vector<double>& values) override;
    /// False unless the field is numeric or there are no elements; else the values of
    /// `sampleSize` − 2 elements drawn with replacement (indices below `numberOfValues` and below the
    /// element count), then the smallest and the largest value.
    bool GetRandomSample(std::vector<double>& values, unsigned sampleSize, unsigned numberOfValues) override;

    void SetSeed(std::optional<uint32_t> seed) { m_Seed = seed; }

private:
    bool IsNumericField() const;
    std::size_t Count() const;
    double Value(std::size_t index) const;

    const HxNetwork2* m_Network;
    unsigned m_Field;
    bool m_Links;
    std::optional<uint32_t> m_Seed;
};

/// Plain circles: red outline, yellow fill, selected nodes green.
class HxNetworkDrawerNodesCircles : public HxNetworkLayer::HxNetworkDrawerNodes
{
public:
    explicit HxNetworkDrawerNodesCircles(int radius = 3) : m_Radius(radius) {}
    void DrawNodes(HxCanvas& canvas, const HxNetworkLayer::DrawState& state,
                   const HxPixel2WorldCoorConv& conversion) override;
    HxWorldRect GetNodeExtent(const HxNetwork2::HxNetworkNode& node, const HxNetworkLayer::DrawState& state,
                              const HxPixel2WorldCoorConv& conversion) const override;

private:
    int m_Radius;
};

/// The base of circles whose radius may come from a legend.
class HxNetworkDrawerNodesCirclesBase : public HxNetworkLayer::HxNetworkDrawerNodes
{
public:
    /// The fixed radius when it is 0 or more, else the value truncated to an integer.
    virtual int GetRadius(double value) const = 0;
};

/// Circles in the node-colour legend's colour of each node's value in "nodecolormasterfield"
/// (black outline and white fill without that field), with the radius of the node-radius legend
/// (the whole colour value as pixels) when the radius is -1; selected nodes get a red outline.
class HxNetworkDrawerNodesColoredCircles : public HxNetworkDrawerNodesCirclesBase
{
public:
    explicit HxNetworkDrawerNodesColoredCircles(int radius = -1) : m_Radius(radius) {}
    void DrawNodes(HxCanvas& canvas, const HxNetworkLayer::DrawState& state,
                   const HxPixel2WorldCoorConv& conversion) override;
    HxWorldRect GetNodeExtent(const HxNetwork2::HxNetworkNode& node, const HxNetworkLayer::DrawState& state,
                              const HxPixel2WorldCoorConv& conversion) const override;
    int GetRadius(double value) const override;

private:
    HxPixelRect NodeRect(const HxNetwork2::HxNetworkNode& node, const HxNetworkLayer::DrawState& state,
                         const HxPixel2WorldCoorConv& conversion, int radiusField) const;

    int m_Radius;
};

/// Styled labels: each group of the network draws its nodes' first value as a label in the group's
/// colour, font and placement, with a small circle and the group's icon at the node. The group's
/// values by position: COLOR ("RRGGBB"), FONTNAME, FONTSIZE (pixel height), FONTWEIGHT, FONTITALIC,
/// FONTUNDERLINED, PLACEMENTX, PLACEMENTY, PLACEMENTANGLE (tenths of a degree), ICON (a PNG file),
/// TEXT (unused).
class HxNetworkDrawerNodesAttributes : public HxNetworkLayer::HxNetworkDrawerNodes
{
public:
    void DrawNodes(HxCanvas& canvas, const HxNetworkLayer::DrawState& state,
                   const HxPixel2WorldCoorConv& conversion) override;
    /// All zero.
    HxWorldRect GetNodeExtent(const HxNetwork2::HxNetworkNode& node, const HxNetworkLayer::DrawState& state,
                              const HxPixel2WorldCoorConv& conversion) const override;

    /// The colour of a COLOR text: six hexadecimal digits RRGGBB as 0x00BBGGRR; any other text black.
    static uint32_t ParseColour(const std::string& text);
    /// The label's top-left corner for a node at `p` and a label of `extent` pixels: "left" and
    /// "right" (x), "top" and "bottom" (y) put it 2 pixels beside the node, anything else centres it.
    static HxPixelPoint PlaceLabel(const HxPixelPoint& p, const HxPixelPoint& extent,
                                   const std::string& placementX, const std::string& placementY);
};
