#pragma once

#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendEditorModel.h"

#include <wx/dialog.h>
#include <wx/grid.h>

class wxGrid;

/// A table cell that shows a colour (its text "red green blue") as a filled rectangle and no text;
/// a click asks for another colour through the colour prompt of the message-box seam.
class HxGridCellColor : public wxGridCellRenderer
{
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    /// No text: automatic column sizing ignores the cell.
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
    wxGridCellRenderer* Clone() const override { return new HxGridCellColor; }
    /// Asks for a colour starting at `colour`; true when a different one was confirmed.
    static bool Click(uint32_t& colour);
};

/// A table cell that shows a line width (its text, in pixels) as a horizontal black line of that
/// width; a click opens `HxLineWidthChooserDialog`.
class HxGridCellLineWidth : public wxGridCellRenderer
{
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
    wxGridCellRenderer* Clone() const override { return new HxGridCellLineWidth; }
    /// Asks for a width starting at `width`; true when a different one was confirmed.
    static bool Click(wxWindow* parent, int& width);
};

/// The line-width dialog (245): a width from 1 to 20 set with a spin button, shown as a number and
/// as a line. Read the width after OK.
class HxLineWidthChooserDialog : public LandweaveMFCUISDK::MFCUtils::HxResourceHandle, public wxDialog
{
public:
    static constexpr int IDD = 245;
    static constexpr int IDC_PREVIEW = 1084;
    static constexpr int IDC_SPIN = 1085;
    static constexpr int IDC_WIDTH = 1086;

    HxLineWidthChooserDialog(wxWindow* parent, int width);
    int GetWidth() const { return m_Width; }
    /// A spin step as `StepLineWidth` takes it.
    void Step(int delta);

private:
    int m_Width;
};

/// The legend editor (218): a legend as a table of classes, with the generation dialogs for class
/// bounds, labels and colours, classes from the layer's data and the import of legend files. The
/// caller copies `GetLegend` after OK; Cancel leaves it as it was given. Window thread.
class HxLegendEditorDlg : public LandweaveMFCUISDK::MFCUtils::HxResourceHandle, public wxDialog
{
public:
    static constexpr int IDD = 218;
    static constexpr int IDC_GRID = 1026;
    static constexpr int IDC_BOUNDS = 1114;
    static constexpr int IDC_IMPORT = 1115;
    static constexpr int IDC_CLASSES = 1117;
    static constexpr int IDC_SPIN = 1118;
    static constexpr int IDC_KIND = 1119;
    static constexpr int IDC_FILE = 1120;
    static constexpr int IDC_FROM_DATA = 1121;
    static constexpr int IDC_COLOURS = 1122;
    static constexpr int IDC_LABELS = 1123;
    /// The small icon of the language resources.
    static constexpr int IDI_LEGEND = 311;

    HxLegendEditorDlg(const HxMapLegend& legend, wxWindow* parent);

    /// Ownership passes to the editor in every case (see `HxLegendEditorModel::SetDataProvider`).
    void SetDataProvider(HxLegendDataProvider* provider) { m_Model.SetDataProvider(provider); }
    const HxMapLegend& GetLegend() const { return m_Model.legend; }
    HxLegendEditorModel& GetModel() { return m_Model; }
    wxGrid* GetGrid() const { return m_Grid; }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    /// The table shows the model's classes again.
    void Refill();

private:
    void OnInit();
    void UpdateControls();
    void OnCellClick(wxGridEvent& event);
    void OnOk();
    void GenerateBounds();
    void GenerateLabels();
    void GenerateColours();

    HxLegendEditorModel m_Model;
    wxGrid* m_Grid = nullptr;
};
