/*
 * Builds the tool panels of the layer viewer and connects their controls to the layer window and
 * its active layer. The zoom, grid, network, polygon and TIN panels share a base class whose
 * constructor creates the controls from a dialog resource; the derived constructor then binds
 * handlers to them by id. A handler looks the window and layer up afresh, checks the layer's type
 * and changes a tool, mode or setting there. UpdateState goes the other way and copies that state
 * to the controls. Missing windows, layers or controls are expected and mostly end a call early.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxToolPanels.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolsPanels.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxMap.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxNetwork2.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveMFCUISDK/HxErrorMessageDlg.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerViewBase.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonData.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolBar.h"
#include "LandweaveMFCUISDK/LayerViewer/HxViewGeometry.h"

#include <wx/bitmap.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/wrapsizer.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <utility>

namespace
{
std::string Lower(std::string text)
{
    // The parameter is an unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 can have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const HxDialogResource* FindPanelBuilder(std::uint32_t dialogTemplate)
{
    // The language resources may bring a layout of their own; the library's is the default.
    const void* found = LandweaveMFCUISDK::MFCUtils::FindResource(HxResourceDialog, dialogTemplate);
    if (found == nullptr)
        found = LandweaveMFCUISDK::MFCUtils::FindResource(HxResourceDialog, dialogTemplate,
                                                          LandweaveMFCUISDK::MFCUtils::GetLibraryModule());
    return static_cast<const HxDialogResource*>(found);
}

/// The tool images of the zoom panel, 20 by 20: a magnifier with plus or minus, a hand, four arrows
/// out of a square, and a dashed rectangle.
wxBitmap ToolImage(int image)
{
    wxBitmap bitmap(20, 20, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(*wxBLACK, 2));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    switch (image)
    {
    case 306:
    case 307:
        dc.DrawCircle(8, 8, 6);
        dc.DrawLine(12, 12, 18, 18);
        // Both magnifiers get the horizontal stroke; the vertical one added for 306 turns minus
        // into plus.
        dc.DrawLine(5, 8, 12, 8);
        if (image == 306)
            dc.DrawLine(8, 5, 8, 12);
        break;
    case 308:
        dc.DrawRoundedRectangle(5, 8, 11, 10, 3);
        for (int x : {6, 9, 12})
            dc.DrawLine(x, 8, x, 3);
        dc.DrawLine(15, 10, 15, 6);
        break;
    case 309:
        dc.DrawRectangle(6, 6, 8, 8);
        dc.DrawLine(1, 1, 5, 5);
        dc.DrawLine(18, 1, 14, 5);
        dc.DrawLine(1, 18, 5, 14);
        dc.DrawLine(18, 18, 14, 14);
        break;
    default:
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SHORT_DASH));
        dc.DrawRectangle(3, 4, 14, 12);
        break;
    }
    // The bitmap must be released from the device context before it is handed out.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// Reports a failure in a message instead of letting the exception pass into the event handling of
// wxWidgets. HxException is caught first so that it gets its own dialog.
void RunHandler(wxWindow* parent, const std::function<void()>& handler)
{
    try
    {
        handler();
    }
    catch (const HxException& exception)
    {
        DisplayErrorMessageDlg(exception, parent);
    }
    catch (const std::exception& exception)
    {
        LandweaveLib::UI::ShowMessageBox(exception.what(), "",
                                         LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONERROR);
    }
}
} // namespace

// Compares without regard to case and returns the first match: with "Length" and "LoadAB" the
// prefix "load" gives 1. An empty prefix matches the first entry, and -1 means no match.
int HxFindEntryWithPrefix(const std::vector<std::string>& entries, const std::string& prefix)
{
    const std::string wanted = Lower(prefix);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (Lower(entries[i]).compare(0, wanted.size(), wanted) == 0)
            return static_cast<int>(i);
    return -1;
}

// Adds the extension of the chosen filter entry to a name typed without one. With the filter
// "Tiff|*.tif;*.tiff|Ascii|*.asc", the path "maps/height" becomes "maps/height.tif" for index 1
// and "maps/height.asc" for index 2. If the filter has no such entry, the path comes back
// unchanged.
std::string HxSavePathWithExtension(const std::string& path, const std::string& filter, int filterIndex)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A dot counts only in the last part of the path: "v1.2/height" still gets an extension, while
    // "height.v2" is left as it is.
    if (name.find('.') != std::string::npos || filterIndex < 1)
        return path;
    // Entry n is the n-th pair of description and patterns.
    std::size_t start = 0;
    for (int pair = 1; pair < filterIndex; ++pair)
    {
        // A pair ends at its second bar, so two bars are passed for each entry before the wanted
        // one. For index 2 in the example above, start then points to "Ascii".
        for (int part = 0; part < 2; ++part)
        {
            start = filter.find('|', start);
            if (start == std::string::npos)
                return path;
            ++start;
        }
    }
    const std::size_t patterns = filter.find('|', start);
    if (patterns == std::string::npos || filter.compare(patterns, 3, "|*.") != 0)
        return path;
    // The text at `patterns` is "|*.", so the dot lies two places further on.
    const std::size_t dot = patterns + 2;
    // The extension ends at a semicolon or bar, so just the first of several patterns is used.
    // Without either it runs to the end of the filter.
    const std::size_t end = filter.find_first_of("|;", dot);
    return path + filter.substr(dot, end == std::string::npos ? std::string::npos : end - dot);
}

// Makes the panel for a section number of the tool bar. Numbers above 4 go to
// CreateCommonToolsPanel, and where that has nothing to offer an empty panel takes its place, so
// the caller gets a panel in each case. The dialog template matters just for the first five.
HxToolsDlgBase* HxMakeLayerToolPanel(int section, wxWindow* parent, std::uint32_t dialogTemplate)
{
    switch (section)
    {
    case 0:
        return new HxToolsZoomDlg(parent, dialogTemplate);
    case 1:
        return new HxToolsGridLayerDlg(parent, dialogTemplate);
    case 2:
        return new HxToolsNetworkLayerDlg(parent, dialogTemplate);
    case 3:
        return new HxToolsTINLayerDlg(parent, dialogTemplate);
    case 4:
        return new HxToolsPolygonLayerDlg(parent, dialogTemplate);
    default:
        if (HxToolsDlgBase* common = CreateCommonToolsPanel(section, parent))
            return common;
        return HxToolBar::MakeEmptyPanel(parent);
    }
}

// The controls are created here, before the body of the derived constructor runs, so that it can
// already find and fill them. Without a resource for the template the panel stays empty, and
// lookups by id then find nothing.
HxLayerToolsPanel::HxLayerToolsPanel(wxWindow* parent, std::uint32_t dialogTemplate) : HxToolsDlgBase(parent)
{
    // The builders take a void pointer and cast it back to wxPanel. The conversion to wxPanel must
    // therefore happen before the pointer loses its type.
    if (const HxDialogResource* builder = FindPanelBuilder(dialogTemplate))
        builder->build(static_cast<wxPanel*>(this));
}

HxLayerWindow* HxLayerToolsPanel::FindLayerWindow() const
{
    HxBarBase* bar = GetBar();
    return bar != nullptr ? bar->GetLayerWindow() : nullptr;
}

// In a HxToolBar this reaches UpdateState of each panel, this one included. That is how choosing a
// zoom tool also releases the Info button on the grid panel.
void HxLayerToolsPanel::UpdateToolBar()
{
    if (HxBarBase* bar = GetBar())
        bar->UpdateState();
}

void HxLayerToolsPanel::Enable(int id, bool enable)
{
    if (wxWindow* control = FindWindow(id))
        control->Enable(enable);
}

// Handles the three kinds of control that can be checked; another kind or a missing id is ignored.
// SetValue sends no event, so the handlers bound by OnClick do not run again.
void HxLayerToolsPanel::Check(int id, bool check)
{
    wxWindow* control = FindWindow(id);
    if (auto* toggle = dynamic_cast<wxToggleButton*>(control))
        toggle->SetValue(check);
    else if (auto* bitmapToggle = dynamic_cast<wxBitmapToggleButton*>(control))
        bitmapToggle->SetValue(check);
    else if (auto* box = dynamic_cast<wxCheckBox*>(control))
        box->SetValue(check);
}

// A missing control, or one that cannot be checked, reads as false.
bool HxLayerToolsPanel::IsChecked(int id) const
{
    wxWindow* control = FindWindow(id);
    if (auto* toggle = dynamic_cast<wxToggleButton*>(control))
        return toggle->GetValue();
    if (auto* bitmapToggle = dynamic_cast<wxBitmapToggleButton*>(control))
        return bitmapToggle->GetValue();
    if (auto* box = dynamic_cast<wxCheckBox*>(control))
        return box->GetValue();
    return false;
}

// Binds one handler to four kinds of event, so the caller need not know whether the id belongs to
// a button, toggle, check box or list. The events are caught at the panel, which they reach
// because command events travel up from the control to its parent.
void HxLayerToolsPanel::OnClick(int id, std::function<void()> handler)
{
    // The lambda holds its own copy of the handler, which must outlive this call. Failures are
    // shown with this panel as the parent of the dialog.
    const auto run = [this, handler](wxCommandEvent&)
    {
        RunHandler(this, handler);
    };
    Bind(wxEVT_BUTTON, run, id);
    Bind(wxEVT_TOGGLEBUTTON, run, id);
    Bind(wxEVT_CHECKBOX, run, id);
    Bind(wxEVT_CHOICE, run, id);
}

// --- Zoom panel ----------------------------------------------------------------------------------

void LandweaveMFCUISDK::Resources::BuildZoomToolsPanel(void* window)
{
    auto* panel = static_cast<wxPanel*>(window);
    // The pane is narrow: the buttons wrap.
    auto* row = new wxWrapSizer(wxHORIZONTAL);
    // Tools that stay in use get a toggle button. Fitting the map is a single action and gets a
    // plain one.
    const struct
    {
        int id;
        int image;
        const char* tip;
        bool toggle;
    } buttons[] = {{HxToolsZoomDlg::IDC_ZOOM_IN, 306, "Zoom in", true},
                   {HxToolsZoomDlg::IDC_ZOOM_OUT, 307, "Zoom out", true},
                   {HxToolsZoomDlg::IDC_PAN, 308, "Pan (move view)", true},
                   {HxToolsZoomDlg::IDC_FIT, 309, "Fit whole map in window", false},
                   {HxToolsZoomDlg::IDC_ZOOM_RECT, 310, "Select area to zoom in on", true}};
    for (const auto& button : buttons)
    {
        // The two button classes differ, so both are cast to wxControl to give the conditional
        // expression one type.
        wxControl* control =
            button.toggle
                ? static_cast<wxControl*>(new wxBitmapToggleButton(panel, button.id, ToolImage(button.image)))
                : static_cast<wxControl*>(new wxBitmapButton(panel, button.id, ToolImage(button.image)));
        control->SetToolTip(button.tip);
        row->Add(control, 0, wxRIGHT | wxBOTTOM, 2);
    }
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(row, 0, wxALL, 4);
    auto* extents = new wxBoxSizer(wxHORIZONTAL);
    extents->Add(new wxButton(panel, HxToolsZoomDlg::IDC_REDRAW, "Redraw", wxDefaultPosition, wxDefaultSize,
                              wxBU_EXACTFIT),
                 0, wxRIGHT, 4);
    extents->Add(new wxChoice(panel, HxToolsZoomDlg::IDC_NAMED_EXTENTS), 1, wxEXPAND);
    content->Add(extents, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    panel->SetSizer(content);
}

HxToolsZoomDlg::HxToolsZoomDlg(wxWindow* parent, std::uint32_t dialogTemplate)
    : HxLayerToolsPanel(parent, dialogTemplate)
{
    OnClick(IDC_ZOOM_IN, [this] { ToggleTool(HxLayerWindowCore::ToolZoomIn); });
    OnClick(IDC_ZOOM_OUT, [this] { ToggleTool(HxLayerWindowCore::ToolZoomOut); });
    OnClick(IDC_PAN, [this] { ToggleTool(HxLayerWindowCore::ToolPan); });
    OnClick(IDC_ZOOM_RECT, [this] { ToggleTool(HxLayerWindowCore::ToolZoomRect); });
    // A single action on the view: the current mouse tool stays chosen, so the bar needs no
    // refresh.
    OnClick(IDC_FIT,
            [this]
            {
                if (HxLayerWindow* window = FindLayerWindow())
                    window->ZoomView(LandweaveMFCUISDK::LayerViewer::HxViewGeometry::ZoomToFullExtent, -1,
                                     -1);
            });
    OnClick(IDC_REDRAW,
            [this]
            {
                HxLayerWindow* window = FindLayerWindow();
                if (window != nullptr && window->GetLayerView() != nullptr)
                    window->GetLayerView()->Redraw();
            });
    OnClick(IDC_NAMED_EXTENTS,
            [this]
            {
                auto* extents = dynamic_cast<wxChoice*>(FindWindow(IDC_NAMED_EXTENTS));
                HxLayerWindow* window = FindLayerWindow();
                // The shown text itself is the key for the extent, so a change in how entries are
                // shown also changes what is looked up here.
                if (extents != nullptr && window != nullptr && extents->GetSelection() != wxNOT_FOUND)
                    window->ZoomToNamedExtent(extents->GetStringSelection().ToStdString(wxConvUTF8));
            });
    // Gives the list a first state; UpdateState fills it again on each refresh.
    FillNamedExtents();
}

void HxToolsZoomDlg::ToggleTool(int tool)
{
    HxLayerWindow* window = FindLayerWindow();
    if (window == nullptr)
        return;
    // Choosing the tool that is in use puts it away: with ToolPan active, a click on Pan returns
    // to ToolLayer, and a click on Zoom in switches straight to ToolZoomIn.
    window->SetMouseTool(window->GetMouseTool() == tool ? HxLayerWindowCore::ToolLayer : tool);
    // The click has already flipped the clicked button. The refresh sets the four buttons from the
    // window's tool, so that one at most stays down.
    UpdateToolBar();
}

// Rebuilds the list of named extents. Without a window it stays empty but enabled, with no extents
// it is disabled, and otherwise the first entry is selected. Selecting from code sends no event,
// so the view does not move.
void HxToolsZoomDlg::FillNamedExtents()
{
    auto* extents = dynamic_cast<wxChoice*>(FindWindow(IDC_NAMED_EXTENTS));
    if (extents == nullptr)
        return;
    extents->Enable();
    extents->Clear();
    HxLayerWindow* window = FindLayerWindow();
    if (window == nullptr)
        return;
    const auto& named = window->GetCore().GetNamedExtents();
    if (named.empty())
    {
        extents->Disable();
        return;
    }
    for (const auto& extent : named)
        extents->Append(LandweaveMFCUISDK::ShownText(extent.name));
    extents->SetSelection(0);
}

void HxToolsZoomDlg::UpdateState()
{
    HxLayerWindow* window = FindLayerWindow();
    for (int id : {IDC_ZOOM_IN, IDC_ZOOM_OUT, IDC_PAN, IDC_FIT, IDC_ZOOM_RECT})
        Enable(id, window != nullptr);
    FillNamedExtents();
    // Without a window the tool counts as ToolLayer, which has no button here, so the tool buttons
    // are shown released.
    const int tool = window != nullptr ? window->GetMouseTool() : HxLayerWindowCore::ToolLayer;
    Check(IDC_ZOOM_IN, tool == HxLayerWindowCore::ToolZoomIn);
    Check(IDC_ZOOM_OUT, tool == HxLayerWindowCore::ToolZoomOut);
    Check(IDC_PAN, tool == HxLayerWindowCore::ToolPan);
    Check(IDC_ZOOM_RECT, tool == HxLayerWindowCore::ToolZoomRect);
}

// --- Grid-layer panel ----------------------------------------------------------------------------

void LandweaveMFCUISDK::Resources::BuildGridToolsPanel(void* window)
{
    auto* panel = static_cast<wxPanel*>(window);
    // Two columns with gaps of two pixels; the five toggles and the save button fill three rows.
    auto* grid = new wxGridSizer(2, 2, 2);
    const struct
    {
        int id;
        const char* text;
    } buttons[] = {{HxToolsGridLayerDlg::IDC_PEN, "Pen"},
                   {HxToolsGridLayerDlg::IDC_FILL, "Fill"},
                   {HxToolsGridLayerDlg::IDC_INFO, "Info"},
                   {HxToolsGridLayerDlg::IDC_TOOL3, "Pick"},
                   {HxToolsGridLayerDlg::IDC_TOOL4, "Pick area"}};
    for (const auto& button : buttons)
        grid->Add(new wxToggleButton(panel, button.id, button.text, wxDefaultPosition, wxDefaultSize,
                                     wxBU_EXACTFIT),
                  0, wxEXPAND);
    grid->Add(new wxButton(panel, HxToolsGridLayerDlg::IDC_SAVE_AS, "Save as...", wxDefaultPosition,
                           wxDefaultSize, wxBU_EXACTFIT),
              0, wxEXPAND);
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(grid, 0, wxEXPAND | wxALL, 4);
    panel->SetSizer(content);
}

HxToolsGridLayerDlg::HxToolsGridLayerDlg(wxWindow* parent, std::uint32_t dialogTemplate)
    : HxLayerToolsPanel(parent, dialogTemplate)
{
    // The id is captured by value, because the loop variable is gone when the button is pressed.
    for (int id : {IDC_PEN, IDC_FILL, IDC_INFO, IDC_TOOL3, IDC_TOOL4})
        OnClick(id, [this, id] { Choose(id); });
    OnClick(IDC_SAVE_AS, [this] { SaveAs(); });
}

// Serves two kinds of layer that number their modes differently. In a grid layer Pen, Fill, Pick
// and Pick area are 0, 1, 3 and 4, with 2 as the state of rest. In a raster layer Pen and Fill are
// 1 and 2, with 0 as rest. The final refresh brings the buttons in line with whatever was
// accepted.
void HxToolsGridLayerDlg::Choose(int id)
{
    HxLayerWindow* window = FindLayerWindow();
    if (window == nullptr)
        return;
    auto* grid = dynamic_cast<HxGridLayer*>(window->GetActiveLayer());
    // The raster cast is tried only when the grid cast fails, so at most one of the two pointers
    // is set.
    auto* raster = grid == nullptr ? dynamic_cast<HxRasterMapLayer*>(window->GetActiveLayer()) : nullptr;
    if (grid == nullptr && raster == nullptr)
    {
        // The buttons keep the state that the layer gave them.
        UpdateToolBar();
        return;
    }
    // Info is a mouse tool of the window and not a mode of the layer. Switching it on puts the
    // layer's mode to rest, so that Pen or Fill does not stay chosen beside it; a second click
    // returns to ToolLayer.
    if (id == IDC_INFO)
    {
        if (window->GetMouseTool() != HxLayerWindowCore::ToolInfo)
        {
            window->SetMouseTool(HxLayerWindowCore::ToolInfo);
            if (grid != nullptr)
                grid->SetToolMode(2);
            else
                raster->SetEditMode(0);
        }
        else
            window->SetMouseTool(HxLayerWindowCore::ToolLayer);
    }
    else if (grid != nullptr)
    {
        // Fill gives 1. If the grid is in mode 1 already, the click releases it and the mode
        // becomes 2; from another mode it becomes 1.
        const int wanted = id == IDC_PEN ? 0 : id == IDC_FILL ? 1 : id == IDC_TOOL3 ? 3 : 4;
        const int mode = grid->GetToolMode() == wanted ? 2 : wanted;
        grid->SetToolMode(mode);
        // An editing mode needs the mouse to work on the layer, so a zoom or Info tool is put
        // away. When a mode is released, the window's tool is left as it is.
        if (mode != 2)
            window->SetMouseTool(HxLayerWindowCore::ToolLayer);
    }
    else if (id == IDC_PEN || id == IDC_FILL)
    {
        // The two Pick buttons have no meaning for a raster layer. They skip this branch, and the
        // refresh below resets them.
        const int wanted = id == IDC_PEN ? 1 : 2;
        const int mode = raster->GetEditMode() == wanted ? 0 : wanted;
        raster->SetEditMode(mode);
        if (mode != 0)
            window->SetMouseTool(HxLayerWindowCore::ToolLayer);
    }
    UpdateToolBar();
}

void HxToolsGridLayerDlg::UpdateState()
{
    HxLayerWindow* window = FindLayerWindow();
    // With no window the layer is null, and both casts then give null as well.
    HxLayer* active = window != nullptr ? window->GetActiveLayer() : nullptr;
    auto* grid = dynamic_cast<HxGridLayer*>(active);
    auto* raster = grid == nullptr ? dynamic_cast<HxRasterMapLayer*>(active) : nullptr;
    if (grid != nullptr)
    {
        // Only the exact text "true" allows editing; a missing or different value disables the
        // buttons.
        const bool editable = grid->GetSetting("editable") == "true";
        for (int id : {IDC_PEN, IDC_FILL, IDC_TOOL3, IDC_TOOL4})
            Enable(id, editable);
        const int mode = grid->GetToolMode();
        Check(IDC_PEN, mode == 0);
        Check(IDC_FILL, mode == 1);
        Check(IDC_TOOL3, mode == 3);
        Check(IDC_TOOL4, mode == 4);
    }
    else if (raster != nullptr)
    {
        const bool editable = raster->GetSetting("editable") == "true";
        Enable(IDC_PEN, editable);
        Enable(IDC_FILL, editable);
        // A raster layer has no picking modes, so these two are disabled and released, whatever an
        // earlier grid layer left there.
        Enable(IDC_TOOL3, false);
        Enable(IDC_TOOL4, false);
        Check(IDC_PEN, raster->GetEditMode() == 1);
        Check(IDC_FILL, raster->GetEditMode() == 2);
        Check(IDC_TOOL3, false);
        Check(IDC_TOOL4, false);
    }
    // Info stays available for other layers too. With neither a grid nor a raster layer active,
    // the remaining buttons keep their last state.
    Enable(IDC_INFO, true);
    const int tool = window != nullptr ? window->GetMouseTool() : HxLayerWindowCore::ToolLayer;
    Check(IDC_INFO, tool == HxLayerWindowCore::ToolInfo);
}

// Writes the cells of a grid layer to a raster file. The grid is wrapped in a map that gets its
// values through a callback, and the map's data is then stored under the path. False means an
// empty grid, a map that could not be set up, or a failed store.
bool HxStoreGridLayer(HxGridLayer& layer, const std::string& path)
{
    using namespace LandweaveLib::MapData;
    HxGridData* data = layer.GetGridData();
    if (data == nullptr || data->NRows() <= 0 || data->NCols() <= 0)
        return false;
    double xll = 0.0;
    double yll = 0.0;
    double cellSize = 0.0;
    // Needed just as an output argument; the size comes from the grid data itself.
    int32_t rows = 0;
    data->converter.GetXllYllCellSizeNRows(xll, yll, cellSize, rows);
    const auto nRows = static_cast<uint32_t>(data->NRows());
    const auto nCols = static_cast<uint32_t>(data->NCols());
    HxRasterMap<float> map;
    // The callback holds a plain pointer to the layer's grid data, which must therefore stay alive
    // and unchanged until Store has returned.
    if (!map.SetCallback(
            nRows, nCols, HxExtentInfo(xll, yll, nRows, nCols, cellSize),
            [data](uint32_t row, uint32_t col)
            { return static_cast<float>(data->GetValue(static_cast<int>(row), static_cast<int>(col))); },
            HxFunctionRasterMapCallback<float>::Setter()))
        return false;
    const HxRasterMapData<float>* cells = map.GetData();
    // Value 6 of GDALDataType is GDT_Float32, which matches the float cells of the map.
    return cells != nullptr &&
           cells->Store(LandweaveLib::File::HxFileName(path), static_cast<GDALDataType>(6));
}

void HxToolsGridLayerDlg::SaveAs()
{
    HxLayerWindow* window = FindLayerWindow();
    if (window == nullptr)
        return;
    auto* grid = dynamic_cast<HxGridLayer*>(window->GetActiveLayer());
    auto* raster = grid == nullptr ? dynamic_cast<HxRasterMapLayer*>(window->GetActiveLayer()) : nullptr;
    if (grid == nullptr && raster == nullptr)
        return;
    LandweaveLib::UI::HxFilePrompt prompt;
    prompt.open = false;
    // The filter is kept in the prompt because the extension is later cut out of the same text by
    // index.
    prompt.filter = LandweaveLib::MapData::HxSupportedDrivers::Instance().GetFileFilter(true);
    prompt.flags = LandweaveLib::UI::OFN_OVERWRITEPROMPT | LandweaveLib::UI::OFN_PATHMUSTEXIST |
                   LandweaveLib::UI::OFN_ENABLESIZING | LandweaveLib::UI::OFN_EXPLORER;
    std::string chosen;
    int filterIndex = 1;
    // A cancelled prompt ends the command without a message.
    if (!LandweaveLib::UI::GetMessageBoxHandler().PromptForFile(prompt, chosen, filterIndex))
        return;
    const std::string path = HxSavePathWithExtension(chosen, prompt.filter, filterIndex);
    // A grid layer is converted cell by cell, while a raster layer exports the map it holds. A
    // raster layer without a map counts as a failure and leads to the same message.
    const bool stored = grid != nullptr ? HxStoreGridLayer(*grid, path)
                                        : raster->GetMap() != nullptr &&
                                              raster->GetMap()->Export(LandweaveLib::File::HxFileName(path));
    if (!stored)
        LandweaveLib::UI::ShowMessageBox("Cannot store map.", "", LandweaveLib::UI::MB_OK);
}

// --- Network-layer panel -------------------------------------------------------------------------

void LandweaveMFCUISDK::Resources::BuildNetworkToolsPanel(void* window)
{
    auto* panel = static_cast<wxPanel*>(window);
    auto* content = new wxBoxSizer(wxVERTICAL);
    auto* shown = new wxBoxSizer(wxHORIZONTAL);
    shown->Add(new wxCheckBox(panel, HxToolsNetworkLayerDlg::IDC_SHOW_NODES, "Nodes"), 0, wxRIGHT, 8);
    shown->Add(new wxCheckBox(panel, HxToolsNetworkLayerDlg::IDC_SHOW_LINKS, "Links"));
    content->Add(shown, 0, wxALL, 4);
    auto* modes = new wxWrapSizer(wxHORIZONTAL);
    modes->Add(new wxToggleButton(panel, HxToolsNetworkLayerDlg::IDC_SELECT, "Select", wxDefaultPosition,
                                  wxDefaultSize, wxBU_EXACTFIT),
               0, wxRIGHT | wxBOTTOM, 2);
    modes->Add(new wxToggleButton(panel, HxToolsNetworkLayerDlg::IDC_ADD_NODE, "Add node", wxDefaultPosition,
                                  wxDefaultSize, wxBU_EXACTFIT),
               0, wxRIGHT | wxBOTTOM, 2);
    modes->Add(new wxToggleButton(panel, HxToolsNetworkLayerDlg::IDC_ADD_LINK, "Add link", wxDefaultPosition,
                                  wxDefaultSize, wxBU_EXACTFIT),
               0, wxBOTTOM, 2);
    content->Add(modes, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    // Two columns of label and list; only the second grows, so the lists take up the extra width.
    auto* fields = new wxFlexGridSizer(2, 4, 4);
    fields->AddGrowableCol(1);
    fields->Add(new wxStaticText(panel, wxID_ANY, "Colour:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(new wxChoice(panel, HxToolsNetworkLayerDlg::IDC_COLOUR_FIELD), 1, wxEXPAND);
    fields->Add(new wxStaticText(panel, wxID_ANY, "Width:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(new wxChoice(panel, HxToolsNetworkLayerDlg::IDC_WIDTH_FIELD), 1, wxEXPAND);
    content->Add(fields, 0, wxEXPAND | wxALL, 4);
    panel->SetSizer(content);
}

namespace
{
// Gives null for a missing window, no active layer or a layer of another type, so callers need a
// single test.
HxNetworkLayer* ActiveNetworkLayer(HxLayerWindow* window)
{
    return window != nullptr ? dynamic_cast<HxNetworkLayer*>(window->GetActiveLayer()) : nullptr;
}
} // namespace

HxToolsNetworkLayerDlg::HxToolsNetworkLayerDlg(wxWindow* parent, std::uint32_t dialogTemplate)
    : HxLayerToolsPanel(parent, dialogTemplate)
{
    OnClick(IDC_SHOW_NODES, [this] { ToggleSetting("shownodes", IDC_SHOW_NODES); });
    OnClick(IDC_SHOW_LINKS, [this] { ToggleSetting("showlinks", IDC_SHOW_LINKS); });
    // Select is mode 0, the state of rest, so it does not toggle: a second click keeps it chosen.
    // The two Add buttons return to it on a second click.
    OnClick(IDC_SELECT, [this] { SetEditMode(0, false); });
    OnClick(IDC_ADD_NODE, [this] { SetEditMode(1, true); });
    OnClick(IDC_ADD_LINK, [this] { SetEditMode(2, true); });
    // The pairs tie each list to the setting it writes, so both lists share one handler body.
    for (const auto& [id, key] : {std::pair<int, const char*>{IDC_COLOUR_FIELD, "colormasterfield"},
                                  std::pair<int, const char*>{IDC_WIDTH_FIELD, "widthmasterfield"}})
        OnClick(id,
                [this, id = id, key = key]
                {
                    HxNetworkLayer* layer = ActiveNetworkLayer(FindLayerWindow());
                    auto* choice = dynamic_cast<wxChoice*>(FindWindow(id));
                    if (layer != nullptr && choice != nullptr && choice->GetSelection() != wxNOT_FOUND)
                        layer->SetSetting(key, choice->GetStringSelection().ToStdString(wxConvUTF8));
                });
}

void HxToolsNetworkLayerDlg::ToggleSetting(const char* key, int id)
{
    HxLayerWindow* window = FindLayerWindow();
    HxNetworkLayer* layer = ActiveNetworkLayer(window);
    if (layer == nullptr)
        return;
    // The new value is worked out from the layer's setting and not from the check box, so the two
    // cannot drift apart. A value other than "true", even a missing one, turns into "true".
    layer->SetSetting(key, layer->GetSetting(key) == "true" ? "false" : "true");
    // Read back from the layer, so the box shows what the layer holds after the call and not what
    // was asked for.
    Check(id, layer->GetSetting(key) == "true");
    if (window->GetLayerView() != nullptr)
        window->GetLayerView()->Redraw();
}

void HxToolsNetworkLayerDlg::SetEditMode(int mode, bool toggle)
{
    HxLayerWindow* window = FindLayerWindow();
    HxNetworkLayer* layer = ActiveNetworkLayer(window);
    if (layer == nullptr)
        return;
    // The mouse must work on the layer for the edit mode to have an effect, so a zoom or pan tool
    // is put away first.
    window->SetMouseTool(HxLayerWindowCore::ToolLayer);
    // With `toggle` set, asking for the current mode drops back to 0: Add node while in mode 1
    // gives 0, while Add link at that moment gives 2.
    layer->SetEditMode(toggle && layer->GetEditMode() == mode ? 0 : mode);
    RefreshModeButtons();
}

// Sets the three toggles from the one mode number, so that they behave like radio buttons. This
// also undoes the flip that a click on Select makes when Select is already chosen.
void HxToolsNetworkLayerDlg::RefreshModeButtons()
{
    HxNetworkLayer* layer = ActiveNetworkLayer(FindLayerWindow());
    if (layer == nullptr)
        return;
    Check(IDC_SELECT, layer->GetEditMode() == 0);
    Check(IDC_ADD_NODE, layer->GetEditMode() == 1);
    Check(IDC_ADD_LINK, layer->GetEditMode() == 2);
}

void HxToolsNetworkLayerDlg::RefreshNodeLinkChecks()
{
    HxNetworkLayer* layer = ActiveNetworkLayer(FindLayerWindow());
    if (layer == nullptr)
        return;
    Check(IDC_SHOW_NODES, layer->GetSetting("shownodes") == "true");
    Check(IDC_SHOW_LINKS, layer->GetSetting("showlinks") == "true");
}

// Fills one list with the link property names of the network, leaving out the names in the layer's
// legend fields of the given kind: 0 for the colour list, 1 for the width list. Without a network
// the list ends up empty and disabled.
void HxToolsNetworkLayerDlg::FillMasterFields(int id, int legendKind, const char* key)
{
    HxNetworkLayer* layer = ActiveNetworkLayer(FindLayerWindow());
    auto* choice = dynamic_cast<wxChoice*>(FindWindow(id));
    if (layer == nullptr || choice == nullptr)
        return;
    choice->Clear();
    // The names are copied while the network is locked, and the lock ends with the block below.
    // The list control is then filled without holding up other users of the network.
    std::vector<std::string> names;
    const std::set<std::string>& legendFields = layer->GetLegendFields(legendKind);
    if (const HxNetwork2* network = layer->GetNetwork())
    {
        // The drawing worker reads the network too.
        HxNetwork2::Lock lock(*network);
        for (unsigned field = 0; field < network->GetLinkPropertyCount(); ++field)
        {
            const std::string& name = network->GetLinkPropertyFieldName(field);
            if (legendFields.count(name) == 0)
                names.push_back(name);
        }
    }
    for (const std::string& name : names)
        choice->Append(LandweaveMFCUISDK::ShownText(name));
    // The setting is matched as a prefix without regard to case. If nothing matches, -1 is raised
    // to 0 and the first entry is shown; the layer's setting itself is not changed by that.
    if (!names.empty())
        choice->SetSelection(std::max(HxFindEntryWithPrefix(names, layer->GetSetting(key)), 0));
    choice->Enable(!names.empty());
}

void HxToolsNetworkLayerDlg::UpdateState()
{
    HxNetworkLayer* layer = ActiveNetworkLayer(FindLayerWindow());
    if (layer == nullptr)
        return;
    // The shown mode follows the layer even when it cannot be edited; only the Add buttons depend
    // on that.
    RefreshModeButtons();
    const bool editable = layer->GetSetting("editable") == "true";
    // Adding is allowed unless the layer says "false", so a setting that is missing does not block
    // it. Editing, in contrast, needs an explicit "true".
    Enable(IDC_ADD_LINK, editable && layer->GetSetting("addlinksallowed") != "false");
    Enable(IDC_ADD_NODE, editable && layer->GetSetting("addnodesallowed") != "false");
    RefreshNodeLinkChecks();
    FillMasterFields(IDC_COLOUR_FIELD, 0, "colormasterfield");
    FillMasterFields(IDC_WIDTH_FIELD, 1, "widthmasterfield");
}

// --- Polygon-layer panel -------------------------------------------------------------------------

int HxPolygonListRight(int clientWidth)
{
    // The lists end at 95 percent of the width, rounded up: a client width of 101 gives 95.95 and
    // so 96.
    return static_cast<int>(std::ceil(0.95 * clientWidth));
}

void LandweaveMFCUISDK::Resources::BuildPolygonToolsPanel(void* window)
{
    auto* panel = static_cast<wxPanel*>(window);
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(new wxToggleButton(panel, HxToolsPolygonLayerDlg::IDC_EDIT, "Select polygons",
                                    wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT),
                 0, wxALL, 4);
    content->Add(new wxStaticText(panel, wxID_ANY, "Lines:"), 0, wxLEFT | wxRIGHT, 4);
    // The width of 100 is a starting value; OnSize stretches both lists.
    content->Add(new wxChoice(panel, HxToolsPolygonLayerDlg::IDC_LINE_FIELD, wxPoint(4, -1), wxSize(100, -1)),
                 0, wxLEFT | wxBOTTOM, 4);
    content->Add(new wxStaticText(panel, wxID_ANY, "Fills:"), 0, wxLEFT | wxRIGHT, 4);
    content->Add(new wxChoice(panel, HxToolsPolygonLayerDlg::IDC_FILL_FIELD, wxPoint(4, -1), wxSize(100, -1)),
                 0, wxLEFT | wxBOTTOM, 4);
    panel->SetSizer(content);
}

HxToolsPolygonLayerDlg::HxToolsPolygonLayerDlg(wxWindow* parent, std::uint32_t dialogTemplate)
    : HxLayerToolsPanel(parent, dialogTemplate)
{
    OnClick(IDC_LINE_FIELD, [this] { ChooseField(IDC_LINE_FIELD, true); });
    OnClick(IDC_FILL_FIELD, [this] { ChooseField(IDC_FILL_FIELD, false); });
    OnClick(IDC_EDIT,
            [this]
            {
                HxLayerWindow* window = FindLayerWindow();
                if (window == nullptr || window->GetActiveLayer() == nullptr)
                    return;
                window->SetMouseTool(HxLayerWindowCore::ToolLayer);
                Check(IDC_EDIT, !IsChecked(IDC_EDIT));
            });
    // The panel handles its own resizing, because the sizer alone does not give the lists the
    // width wanted here.
    Bind(wxEVT_SIZE, &HxToolsPolygonLayerDlg::OnSize, this);
}

void HxToolsPolygonLayerDlg::OnSize(wxSizeEvent& /*event*/)
{
    // The layout first, then the lists are widened over it.
    Layout();
    // The event is not skipped, so the default layout does not run after this and cannot undo the
    // widths set below.
    const int right = HxPolygonListRight(GetClientSize().x);
    for (int id : {IDC_LINE_FIELD, IDC_FILL_FIELD})
        if (wxWindow* list = FindWindow(id))
        {
            const wxRect rect = list->GetRect();
            // Position and height stay as laid out and just the right edge moves: with x at 4 and
            // the right edge at 190 the width is 186. The lower limit of 1 keeps a very narrow
            // panel from producing a zero or negative width.
            list->SetSize(rect.x, rect.y, std::max(right - rect.x, 1), rect.height);
        }
}

void HxToolsPolygonLayerDlg::ChooseField(int id, bool line)
{
    HxLayerWindow* window = FindLayerWindow();
    auto* layer = window != nullptr ? dynamic_cast<HxPolygonLayer*>(window->GetActiveLayer()) : nullptr;
    auto* choice = dynamic_cast<wxChoice*>(FindWindow(id));
    if (layer == nullptr || choice == nullptr || choice->GetSelection() == wxNOT_FOUND)
        return;
    const std::string field = choice->GetStringSelection().ToStdString(wxConvUTF8);
    // The setting is stored before the signal goes out, so that a receiver that asks the layer
    // already finds the new field.
    layer->SetSetting(line ? "linemasterfield" : "fillmasterfield", field);
    (line ? layer->SignalLineMasterFieldChosen() : layer->SignalFillMasterFieldChosen()).emit(layer, field);
}

void HxToolsPolygonLayerDlg::UpdateState()
{
    HxLayerWindow* window = FindLayerWindow();
    auto* layer = window != nullptr ? dynamic_cast<HxPolygonLayer*>(window->GetActiveLayer()) : nullptr;
    auto* lines = dynamic_cast<wxChoice*>(FindWindow(IDC_LINE_FIELD));
    auto* fills = dynamic_cast<wxChoice*>(FindWindow(IDC_FILL_FIELD));
    // With another kind of layer the controls are disabled but the lists keep their entries; they
    // are refilled once a polygon layer is active again.
    if (layer == nullptr || lines == nullptr || fills == nullptr)
    {
        for (int id : {IDC_EDIT, IDC_LINE_FIELD, IDC_FILL_FIELD})
            Enable(id, false);
        return;
    }
    const std::string editable = layer->GetSetting("editable");
    // Two tests instead of one, so that a value other than "true" or "false" leaves the button as
    // it is.
    if (editable == "false")
        Enable(IDC_EDIT, false);
    else if (editable == "true")
        Enable(IDC_EDIT, true);
    const std::string lineField = layer->GetSetting("linemasterfield");
    const std::string fillField = layer->GetSetting("fillmasterfield");
    lines->Clear();
    fills->Clear();
    // The sets hold names to leave out of the lists, index 0 for lines and 1 for fills. An empty
    // set means that the list is disabled and stays empty.
    const std::set<std::string> lineSet = layer->GetLegendFields(0);
    const std::set<std::string> fillSet = layer->GetLegendFields(1);
    lines->Enable(!lineSet.empty());
    fills->Enable(!fillSet.empty());
    const std::shared_ptr<const HxPolygonData> data = layer->GetData();
    if (data == nullptr)
        return;
    for (const HxPropertyInfo& field : data->GetFields())
    {
        // With the fields A, B and C and a set holding B, the list offers A and C. For an empty
        // set the first test fails and nothing is added.
        if (!lineSet.empty() && lineSet.count(field.name) == 0)
        {
            const int index = lines->Append(LandweaveMFCUISDK::ShownText(field.name));
            // Only an exact match is selected. If the current field is not among the entries, the
            // list shows no selection.
            if (field.name == lineField)
                lines->SetSelection(index);
        }
        if (!fillSet.empty() && fillSet.count(field.name) == 0)
        {
            const int index = fills->Append(LandweaveMFCUISDK::ShownText(field.name));
            if (field.name == fillField)
                fills->SetSelection(index);
        }
    }
}

// --- TIN-layer panel -----------------------------------------------------------------------------

namespace
{
// One row describes a field list of the TIN panel: the control, the layer setting behind it and
// its label. The builder, the constructor, ChooseField and UpdateState all run over the same
// table, so a new row gives a working list; a signal has to be added by hand in ChooseField.
struct TINField
{
    int id;
    const char* key;
    const char* label;
};
const TINField TINFields[] = {{HxToolsTINLayerDlg::IDC_TRIANGLE_FIELD, "trianglemasterfield", "Triangles:"},
                              {HxToolsTINLayerDlg::IDC_VECTOR_COLOUR, "vectorcolorfield", "Vector colour:"},
                              {HxToolsTINLayerDlg::IDC_VECTOR_ANGLE, "vectoranglefield", "Vector angle:"},
                              {HxToolsTINLayerDlg::IDC_VECTOR_LENGTH, "vectorlengthfield", "Vector length:"}};

HxTINLayer* ActiveTINLayer(HxLayerWindow* window)
{
    return window != nullptr ? dynamic_cast<HxTINLayer*>(window->GetActiveLayer()) : nullptr;
}

/// Empties the list, fills it with `entries` and selects the entry equal to `selected`.
void FillExactly(wxChoice* choice, const std::vector<std::string>& entries, const std::string& selected)
{
    // Callers pass the result of a cast straight in, so null stands for a missing control.
    if (choice == nullptr)
        return;
    choice->Clear();
    for (const std::string& entry : entries)
    {
        const int index = choice->Append(LandweaveMFCUISDK::ShownText(entry));
        // Unlike the network lists this needs an exact match and does not fall back to the first
        // entry, so an unknown field leaves nothing selected.
        if (entry == selected)
            choice->SetSelection(index);
    }
}
} // namespace

void LandweaveMFCUISDK::Resources::BuildTINToolsPanel(void* window)
{
    auto* panel = static_cast<wxPanel*>(window);
    auto* content = new wxBoxSizer(wxVERTICAL);
    // wxRB_GROUP starts a group, and the next radio button joins it because it lacks the style.
    // Setting one of them then clears the other.
    content->Add(new wxRadioButton(panel, HxToolsTINLayerDlg::IDC_AS_TRIANGLES, "Triangles",
                                   wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
                 0, wxLEFT | wxRIGHT | wxTOP, 4);
    content->Add(new wxRadioButton(panel, HxToolsTINLayerDlg::IDC_NOT_AS_TRIANGLES, "Vectors"), 0,
                 wxLEFT | wxRIGHT, 4);
    content->Add(new wxCheckBox(panel, HxToolsTINLayerDlg::IDC_BORDERS, "Triangle borders"), 0, wxALL, 4);
    auto* fields = new wxFlexGridSizer(2, 4, 4);
    fields->AddGrowableCol(1);
    for (const TINField& field : TINFields)
    {
        fields->Add(new wxStaticText(panel, wxID_ANY, field.label), 0, wxALIGN_CENTER_VERTICAL);
        fields->Add(new wxChoice(panel, field.id), 1, wxEXPAND);
    }
    // This list is not in the table because it is backed by the triangulation and not by a layer
    // setting.
    fields->Add(new wxStaticText(panel, wxID_ANY, "Show:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(new wxChoice(panel, HxToolsTINLayerDlg::IDC_CHOICE), 1, wxEXPAND);
    content->Add(fields, 0, wxEXPAND | wxALL, 4);
    panel->SetSizer(content);
}

HxToolsTINLayerDlg::HxToolsTINLayerDlg(wxWindow* parent, std::uint32_t dialogTemplate)
    : HxLayerToolsPanel(parent, dialogTemplate)
{
    const auto radio = [this](int id, const char* value)
    {
        // OnClick does not cover the radio event, so it is bound separately. The value is captured
        // as a pointer, which is fine for the string literals passed below.
        Bind(
            wxEVT_RADIOBUTTON, [this, value](wxCommandEvent&) { WriteSetting("showastriangle", value); }, id);
        OnClick(id, [this, value] { WriteSetting("showastriangle", value); });
    };
    radio(IDC_AS_TRIANGLES, "true");
    radio(IDC_NOT_AS_TRIANGLES, "false");
    // The event arrives after the box has changed, so the state read here is the new one.
    OnClick(IDC_BORDERS,
            [this] { WriteSetting("drawtriangleborders", IsChecked(IDC_BORDERS) ? "true" : "false"); });
    // The id is copied into the capture, and ChooseField finds the table row again from it.
    for (const TINField& field : TINFields)
        OnClick(field.id, [this, id = field.id] { ChooseField(id); });
    OnClick(IDC_CHOICE,
            [this]
            {
                HxTINLayer* layer = ActiveTINLayer(FindLayerWindow());
                auto* choice = dynamic_cast<wxChoice*>(FindWindow(IDC_CHOICE));
                if (layer == nullptr || choice == nullptr || choice->GetSelection() == wxNOT_FOUND)
                    return;
                // The choice belongs to the triangulation and bypasses SetSetting, so the layer
                // has to be told of the change explicitly.
                layer->GetTriangulation().SetCurrentChoice(
                    choice->GetStringSelection().ToStdString(wxConvUTF8));
                layer->NotifyLayerChanged();
            });
}

// Writes to the active layer without asking for its type; with no window or no active layer
// nothing happens.
void HxToolsTINLayerDlg::WriteSetting(const char* key, const std::string& value)
{
    HxLayerWindow* window = FindLayerWindow();
    if (window != nullptr && window->GetActiveLayer() != nullptr)
        window->GetActiveLayer()->SetSetting(key, value);
}

void HxToolsTINLayerDlg::ChooseField(int id)
{
    HxTINLayer* layer = ActiveTINLayer(FindLayerWindow());
    auto* choice = dynamic_cast<wxChoice*>(FindWindow(id));
    if (layer == nullptr || choice == nullptr || choice->GetSelection() == wxNOT_FOUND)
        return;
    const std::string field = choice->GetStringSelection().ToStdString(wxConvUTF8);
    // The table turns the control id into the setting's key. The ids differ, so one row matches.
    for (const TINField& entry : TINFields)
        if (entry.id == id)
            layer->SetSetting(entry.key, field);
    // Only the triangle and vector colour fields have a signal here; angle and length are
    // announced by their setting alone. The signal follows the setting, as in the polygon panel.
    if (id == IDC_TRIANGLE_FIELD)
        layer->SignalTriangleMasterFieldChosen().emit(layer, field);
    else if (id == IDC_VECTOR_COLOUR)
        layer->SignalVectorColorFieldChosen().emit(layer, field);
}

void HxToolsTINLayerDlg::UpdateState()
{
    HxTINLayer* layer = ActiveTINLayer(FindLayerWindow());
    if (layer == nullptr)
        return;
    // Any value other than "true" shows the vector button. Setting a radio button from code sends
    // no event, so this does not write the setting back.
    if (layer->GetSetting("showastriangle") == "true")
    {
        if (auto* radio = dynamic_cast<wxRadioButton*>(FindWindow(IDC_AS_TRIANGLES)))
            radio->SetValue(true);
    }
    else if (auto* radio = dynamic_cast<wxRadioButton*>(FindWindow(IDC_NOT_AS_TRIANGLES)))
        radio->SetValue(true);
    Check(IDC_BORDERS, layer->GetSetting("drawtriangleborders") == "true");
    HxTINLayer::Triangulation& triangulation = layer->GetTriangulation();
    // The entries and the current choice come from the triangulation, the same object that the
    // handler of this list changes.
    FillExactly(dynamic_cast<wxChoice*>(FindWindow(IDC_CHOICE)), triangulation.GetChoices(),
                triangulation.GetCurrentChoice());
    // The four field lists offer the same names and differ just in the setting that picks the
    // selected entry.
    const std::vector<std::string> names = triangulation.GetFieldNames();
    for (const TINField& field : TINFields)
        FillExactly(dynamic_cast<wxChoice*>(FindWindow(field.id)), names, layer->GetSetting(field.key));
}
