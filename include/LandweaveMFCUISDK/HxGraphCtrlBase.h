#pragma once

#include "LandweaveMFCUISDK/HxGraphLayout.h"

#include <wx/string.h>
#include <wx/window.h>

#include <cstdint>

class HxCanvas;
class wxTimer;

/// The commands of a graph control's right-click menu.
struct HxGraphCtrlResourceIds
{
    static constexpr int IDR_GRAPHCTRL_RCLICK_MENU_OPTIONS_ = 32775;
    static constexpr int IDR_GRAPHCTRL_RCLICK_MENU_COPY_AS_TEXT_ = 32776;
    static constexpr int IDR_GRAPHCTRL_RCLICK_MENU_COPY_AS_IMAGE_ = 32777;
    static constexpr int IDR_GRAPHCTRL_RCLICK_MENU_EDIT_ = 32778;
    static constexpr int IDR_GRAPHCTRL_RCLICK_MENU_DELETE_ = 32779;
    static constexpr int IDR_GRAPHCTRL_RCLICK_MENU_ADD_DATA_POINT_ = 32780;
};

/// The graph's display options dialog; its four edits start hidden.
struct HxGraphCtrlOptionsDlgResourceIds
{
    static constexpr int IDD_GRAPH_OPTIONS_ = 8022;
    static constexpr int IDC_MAX_Y_CONTROL_ = 8225;
    static constexpr int IDC_MAX_Y_STATIC_ = 8226;
    static constexpr int IDC_MIN_Y_STATIC_ = 8227;
    static constexpr int IDC_MIN_X_STATIC_ = 8228;
    static constexpr int IDC_MAX_X_STATIC_ = 8229;
    static constexpr int IDC_MIN_Y_CONTROL_ = 8230;
    static constexpr int IDC_MIN_X_CONTROL_ = 8231;
    static constexpr int IDC_MAX_X_CONTROL_ = 8232;
};

/// The dialog that edits one data point's value.
struct HxGraphCtrlValueDlgResourceIds
{
    static constexpr int IDD_GRAPH_VALUE_ = 8023;
    static constexpr int IDC_X_VALUE_EDIT_ = 8233;
    static constexpr int IDC_Y_VALUE_EDIT_ = 8234;
    static constexpr int IDC_X_STATIC_ = 8235;
    static constexpr int IDC_Y_STATIC_ = 8236;
    static constexpr int IDC_SERIES_COMBO_ = 8237;
    static constexpr int IDC_SERIES_STATIC_ = 8238;
};

/// The dialog that hosts a graph.
struct HxHxGraphCtrlDlgResourceIds
{
    static constexpr int IDD_GRAPH_CTRL_DLG_ = 8024;
    static constexpr int IDC_BTN_DISPLAY_OPTIONS_ = 8272;
};

/// The base of two-dimensional graph controls: lays out an x-axis label, a y-axis label read upwards,
/// the marker texts of both axes' ranges and the graph area, and paints them through an off-screen
/// image, never erasing the background, so that a redraw at every mouse move does not flicker. What
/// is drawn in the graph and all input handling belong to the derived control. Window thread only.
class HxGraphCtrlBase : public wxWindow
{
public:
    struct HxAxis
    {
        wxString label;
        wxString unit;

        const wxString& GetLabel() const { return label; }
        void SetLabel(const wxString& text) { label = text; }
        const wxString& GetUnit() const { return unit; }
        void SetUnit(const wxString& text) { unit = text; }
        /// The label, followed by " [unit]" when there is a unit.
        wxString GetFullLabel() const { return unit.empty() ? label : label + " [" + unit + "]"; }
    };

    ~HxGraphCtrlBase() override;

    /// Creates the child window. Axis labels are turned off when both are empty then, and stay off
    /// until they are turned on again.
    bool Create(wxWindow* parent, long style, const wxRect& rect, wxWindowID id);

    void SetShowAxisLabels(bool show);
    bool GetShowAxisLabels() const { return m_ShowAxisLabels; }
    void SetShowAxisMarkers(bool show);
    bool GetShowAxisMarkers() const { return m_ShowAxisMarkers; }
    void SetShowDataPoints(bool show);
    bool GetShowDataPoints() const { return m_ShowDataPoints; }
    void SetShowExtrapolation(bool show);
    bool GetShowExtrapolation() const { return m_ShowExtrapolation; }
    /// These store only: they neither lay out nor repaint.
    void SetDataPointRadius(int radius) { m_DataPointRadius = radius; }
    int GetDataPointRadius() const { return m_DataPointRadius; }
    void SetLineWidth(int width) { m_LineWidth = width; }
    int GetLineWidth() const { return m_LineWidth; }
    void SetNormalDataPointColor(uint32_t colour) { m_NormalColour = colour; }
    uint32_t GetNormalDataPointColor() const { return m_NormalColour; }
    void SetSelectedDataPointColor(uint32_t colour) { m_SelectedColour = colour; }
    uint32_t GetSelectedDataPointColor() const { return m_SelectedColour; }
    void SetDisabledDataPointColor(uint32_t colour) { m_DisabledColour = colour; }
    uint32_t GetDisabledDataPointColor() const { return m_DisabledColour; }
    void SetEditable(bool editable) { m_Editable = editable; }
    bool GetEditable() const { return m_Editable; }

    /// Repaints the whole window when it exists.
    void Invalidate(bool erase = true);

    /// `x` rounded to one significant digit, away from zero when `up`; 0 stays 0.
    static double RoundToNearestOrderOfMagnitude(double x, bool up) { return HxRoundToOneDigit(x, up); }

    const HxGraphLayout& GetLayout() const { return m_Layout; }
    /// The number of paints so far, for tests.
    int GetPaintCount() const { return m_PaintCount; }

    HxAxis m_XAxis;
    HxAxis m_YAxis;

protected:
    HxGraphCtrlBase();

    virtual void DrawBackLayer(HxCanvas& canvas) = 0;
    virtual void DrawMiddleLayer(HxCanvas& canvas) = 0;
    virtual void DrawFrontLayer(HxCanvas& canvas) = 0;
    virtual void OnLButtonDown(unsigned flags, const wxPoint& point) = 0;
    virtual void OnLButtonUp(unsigned flags, const wxPoint& point) = 0;
    virtual void OnLButtonDblClk(unsigned flags, const wxPoint& point) = 0;
    virtual void OnRButtonDown(unsigned flags, const wxPoint& point) = 0;
    virtual void OnContextMenuCommand(unsigned id) = 0;
    virtual void OnMouseMove(unsigned flags, const wxPoint& point) = 0;
    virtual void OnKeyDown(unsigned key, unsigned repeat, unsigned flags) = 0;
    /// The tool tip for the pointer resting at `point`; false for none.
    virtual bool OnToolTipNeedText(const wxPoint& point, wxString& text) = 0;

    /// Recomputes the rectangles and repaints; nothing while the window does not exist.
    void CalculateRects();
    void DrawLabelsAndMarkerTexts(HxCanvas& canvas);
    void DrawYLabel(HxCanvas& canvas);
    /// The height of a line of the graph's text in pixels.
    int GetTextHeight();
    const HxPixelRect& GetGraphRect() const { return m_Layout.graph; }
    /// The square of the data-point radius around `point`.
    HxPixelRect GetDataPointRect(const wxPoint& point) const;

    wxString m_MinXMarker;
    wxString m_MaxXMarker;
    wxString m_MinYMarker;
    wxString m_MaxYMarker;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void BindInput();

    HxGraphLayout m_Layout;
    int m_DataPointRadius = 7;
    int m_LineWidth = 2;
    bool m_ShowAxisLabels = true;
    bool m_ShowAxisMarkers = true;
    bool m_ShowDataPoints = true;
    bool m_ShowExtrapolation = false;
    uint32_t m_NormalColour = 0x00FFFFFFu;
    uint32_t m_SelectedColour = 0x000000FFu;
    uint32_t m_DisabledColour = 0x00C8D0D4u;
    bool m_Editable = true;
    int m_PaintCount = 0;
    wxTimer* m_RestTimer = nullptr;
    wxPoint m_RestPoint;
};
