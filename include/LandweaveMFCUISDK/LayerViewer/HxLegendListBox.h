#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxLegendItemPainter.h"

#include "LandweaveLib/HxMapLegend.h"

#include <sigc++/trackable.h>

#include <wx/vlbox.h>

#include <memory>

class HxLayer;
class wxBitmap;

/// A list of the classes of one legend: per class an optional selection button, a swatch of the
/// class colour or line width, and the label. It follows the legend's changes, lets the user pick
/// the selected class (when the legend's selected class is 0 or more), edits the legend on a double
/// click and copies the legend as a picture to the clipboard from its context menu.
///
/// The legend and the layer are not owned and must stay valid while they are set. Window thread
/// only.
class HxLegendListBox : public wxVListBox, public sigc::trackable
{
public:
    HxLegendListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);
    ~HxLegendListBox() override;

    /// Shows `legend` (null: none) of `layer` (may be null), its `legendIndex`-th legend. A new legend
    /// refills the list at every change it announces; the list is not refilled here.
    void SetLegend(HxMapLegend* legend, HxLayer* layer, int legendIndex);
    /// One item per class of the legend.
    virtual void FillFromLegend();
    /// Without a layer, turns the selection buttons of a legend without them on (selected class 0).
    virtual void EnableSelection();
    /// Puts the picture of the legend on the clipboard; nothing without classes or clipboard.
    virtual void CopyToClipboard();

    HxMapLegend* GetLegend() const { return m_Legend; }
    const HxLegendItemPainter& GetPainter() const { return m_Painter; }
    /// The picture that `CopyToClipboard` puts on the clipboard; not ok without classes.
    wxBitmap RenderPicture() const;
    /// Edits the legend in the legend editor, as a double click does: after OK the edit is written
    /// to the legend's file and then taken by the legend, whose observers are told once the editor
    /// has gone. An edit that cannot be written is shown to the user with the reason and dropped:
    /// legend and file stay as they were.
    void EditLegend();
    /// Picks the class under `y` (client pixels), as a click does.
    void ClickAt(int y);

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void DrawButton(wxDC& dc, const HxLegendItemPainter::Button& button) const;

    class LegendObserver;

    HxMapLegend* m_Legend = nullptr;
    /// Hears the shown legend's changes; dropped with the legend and with the list.
    std::unique_ptr<HxMapLegend::HxLegendObserver> m_Observer;
    HxLayer* m_Layer = nullptr;
    int m_LegendIndex = 0;
    HxLegendItemPainter m_Painter;
};
