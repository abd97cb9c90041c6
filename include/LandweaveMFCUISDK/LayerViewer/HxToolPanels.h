#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolsDlgBase.h"

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class HxGridLayer;
class HxLayerWindow;

/// The first entry that begins with `prefix`, without regard to case (as a list's prefix search
/// finds it); -1 when none does.
int HxFindEntryWithPrefix(const std::vector<std::string>& entries, const std::string& prefix);

/// The path that "Save as" writes: `path` itself when its name has an extension; otherwise `path`
/// with the extension of the first pattern of the `filterIndex`-th entry (from 1) of `filter`
/// ("description|patterns|..."), when those patterns begin with "*.".
std::string HxSavePathWithExtension(const std::string& path, const std::string& filter, int filterIndex);

/// Writes the grid layer's values to `path` as a float map, in the format the extension selects;
/// false when the layer has no data or the write fails.
bool HxStoreGridLayer(HxGridLayer& layer, const std::string& path);

/// The layer window's panel factory: the zoom, grid-layer, network-layer, triangulated-layer and
/// polygon-layer panels for sections 0 to 4, the common panels of sections 5 to 8, an empty panel
/// for any other.
HxToolsDlgBase* HxMakeLayerToolPanel(int section, wxWindow* parent, std::uint32_t dialogTemplate);

/// What every layer tool panel does first: finds its layer window through its bar.
class HxLayerToolsPanel : public HxToolsDlgBase
{
public:
    /// Builds the panel's controls from the dialog builder `dialogTemplate`.
    HxLayerToolsPanel(wxWindow* parent, std::uint32_t dialogTemplate);

protected:
    /// The window of the panel's bar; null without bar or window.
    HxLayerWindow* FindLayerWindow() const;
    /// Re-reads every panel of the tool bar.
    void UpdateToolBar();
    void Enable(int id, bool enable);
    void Check(int id, bool check);
    bool IsChecked(int id) const;
    /// Runs `handler` for clicks of `id`; no exception leaves it.
    void OnClick(int id, std::function<void()> handler);
};

/// The zoom panel: the window's zoom and pan tools, fitting the whole map, redrawing and the named
/// extents. Window thread only.
class HxToolsZoomDlg : public HxLayerToolsPanel
{
public:
    static constexpr int IDD = 214;
    static constexpr int IDC_ZOOM_IN = 1000;
    static constexpr int IDC_ZOOM_OUT = 1001;
    static constexpr int IDC_PAN = 1002;
    static constexpr int IDC_FIT = 1003;
    static constexpr int IDC_ZOOM_RECT = 1075;
    static constexpr int IDC_REDRAW = 1010;
    static constexpr int IDC_NAMED_EXTENTS = 1112;

    explicit HxToolsZoomDlg(wxWindow* parent, std::uint32_t dialogTemplate = IDD);
    void UpdateState() override;

private:
    void ToggleTool(int tool);
    void FillNamedExtents();
};

/// The grid-layer panel: the editing tools of an active grid layer or raster-map layer, the
/// information tool and saving the map under a new name. Window thread only.
class HxToolsGridLayerDlg : public HxLayerToolsPanel
{
public:
    static constexpr int IDD = 215;
    static constexpr int IDC_PEN = 1098;
    static constexpr int IDC_FILL = 1097;
    static constexpr int IDC_INFO = 1099;
    static constexpr int IDC_TOOL3 = 1105;
    static constexpr int IDC_TOOL4 = 1106;
    static constexpr int IDC_SAVE_AS = 1092;

    explicit HxToolsGridLayerDlg(wxWindow* parent, std::uint32_t dialogTemplate = IDD);
    void UpdateState() override;
    /// Asks for a file and writes the active layer's map there.
    void SaveAs();

private:
    /// A click of `id` as the panel's table of tools says.
    void Choose(int id);
};

/// The network-layer panel: nodes and links on and off, the network layer's edit mode and its
/// colour and width master fields. Window thread only.
class HxToolsNetworkLayerDlg : public HxLayerToolsPanel, public sigc::trackable
{
public:
    static constexpr int IDD = 217;
    static constexpr int IDC_SHOW_NODES = 1046;
    static constexpr int IDC_SHOW_LINKS = 1047;
    static constexpr int IDC_SELECT = 1052;
    static constexpr int IDC_ADD_NODE = 1050;
    static constexpr int IDC_ADD_LINK = 1051;
    static constexpr int IDC_COLOUR_FIELD = 1055;
    static constexpr int IDC_WIDTH_FIELD = 1077;

    explicit HxToolsNetworkLayerDlg(wxWindow* parent, std::uint32_t dialogTemplate = IDD);
    void UpdateState() override;
    /// Checks 1046 and 1047 from the active network layer's "shownodes" and "showlinks".
    void RefreshNodeLinkChecks();

private:
    void ToggleSetting(const char* key, int id);
    void SetEditMode(int mode, bool toggle);
    void RefreshModeButtons();
    void FillMasterFields(int id, int legendKind, const char* key);
};

/// A triangulated layer as the TIN panel sees it. No layer kind of this system is one: a kind that
/// wants the panel derives from this, answers "HxTINLayer" as its type name and keeps the settings
/// "showastriangle", "drawtriangleborders", "trianglemasterfield", "vectorcolorfield",
/// "vectoranglefield" and "vectorlengthfield".
class HxTINLayer : public HxLayer
{
public:
    /// The layer's triangulation data as the panel reaches it: field names and named choices in
    /// order, and the current choice (all UTF-8).
    class Triangulation
    {
    public:
        virtual ~Triangulation() = default;
        virtual std::vector<std::string> GetFieldNames() const = 0;
        virtual std::vector<std::string> GetChoices() const = 0;
        virtual std::string GetCurrentChoice() const = 0;
        virtual void SetCurrentChoice(const std::string& choice) = 0;
    };

    virtual Triangulation& GetTriangulation() = 0;
    std::string GetTypeName() const override { return "HxTINLayer"; }

    /// Emitted with the layer and the new field after the panel chose the triangle master field or
    /// the vector colour field.
    sigc::signal<void, HxTINLayer*, std::string>& SignalTriangleMasterFieldChosen()
    {
        return m_TriangleField;
    }
    sigc::signal<void, HxTINLayer*, std::string>& SignalVectorColorFieldChosen()
    {
        return m_VectorColorField;
    }

private:
    sigc::signal<void, HxTINLayer*, std::string> m_TriangleField;
    sigc::signal<void, HxTINLayer*, std::string> m_VectorColorField;
};

/// The TIN-layer panel: how an active triangulated layer shows its triangles and vectors. Window
/// thread only.
class HxToolsTINLayerDlg : public HxLayerToolsPanel
{
public:
    static constexpr int IDD = 246;
    static constexpr int IDC_AS_TRIANGLES = 1087;
    static constexpr int IDC_NOT_AS_TRIANGLES = 1088;
    static constexpr int IDC_BORDERS = 1089;
    static constexpr int IDC_TRIANGLE_FIELD = 1090;
    static constexpr int IDC_VECTOR_COLOUR = 1091;
    static constexpr int IDC_VECTOR_ANGLE = 1092;
    static constexpr int IDC_VECTOR_LENGTH = 1093;
    static constexpr int IDC_CHOICE = 1103;

    explicit HxToolsTINLayerDlg(wxWindow* parent, std::uint32_t dialogTemplate = IDD);
    void UpdateState() override;

private:
    /// Writes the setting to the active layer, whatever its kind.
    void WriteSetting(const char* key, const std::string& value);
    void ChooseField(int id);
};

/// Where a list of the polygon panel ends for a panel of `clientWidth`: ceil(0.95 × the width).
int HxPolygonListRight(int clientWidth);

/// The polygon-layer panel: the line and fill master fields of an active polygon layer and the
/// layer's own mouse tool. Window thread only.
class HxToolsPolygonLayerDlg : public HxLayerToolsPanel
{
public:
    static constexpr int IDD = 247;
    static constexpr int IDC_EDIT = 1001;
    static constexpr int IDC_LINE_FIELD = 1091;
    static constexpr int IDC_FILL_FIELD = 1077;

    explicit HxToolsPolygonLayerDlg(wxWindow* parent, std::uint32_t dialogTemplate = IDD);
    void UpdateState() override;

private:
    void ChooseField(int id, bool line);
    void OnSize(wxSizeEvent& event);
};

namespace LandweaveMFCUISDK::Resources
{
void BuildPolygonToolsPanel(void* panel);
void BuildTINToolsPanel(void* panel);
/// Build the zoom (214), grid-layer (215) and network-layer (217) panels into a `wxPanel`.
void BuildZoomToolsPanel(void* panel);
void BuildGridToolsPanel(void* panel);
void BuildNetworkToolsPanel(void* panel);
} // namespace LandweaveMFCUISDK::Resources
