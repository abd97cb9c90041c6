#pragma once

#include "LandweaveMFCUISDK/HxWxHostWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerViewBase.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerViewPresenter.h"

#include <wx/cursor.h>

#include <map>
#include <memory>

class HxLayerWindowCore;
class HxTitleTip;
class wxMenu;
class wxScrollBar;

/// The toolkit's menu id of a command of the view or a layer: the toolkit needs ids below 0x7FFF,
/// so 58023 to 58044 are lowered by 30000; other ids stay.
int HxMenuIdOfCommand(unsigned command);

/// The popup menu of a list of context-menu entries: "HX_SEPARATOR" makes a separator, every other
/// entry an item with its text and the menu id of its command. The caller owns the menu.
wxMenu* HxBuildContextMenu(const std::vector<HxContextMenuItem>& items);

/// The toolkit cursor of a layer's or tool's cursor: the arrow, none (the toolkit's default), or a
/// cursor of the language resources by number, made once per number. Window thread only.
wxCursor HxToolkitCursor(const HxLayerCursor& cursor);

/// The view of a layer window: a plain window with two scroll bars of its own that shows the image
/// of the window's visible layers. Everything it decides is done by its `HxLayerViewPresenter`;
/// the view turns the toolkit's events into the presenter's calls and does what the presenter asks
/// of a window. As host window it receives the drawing-ready message (1025) of its drawings; one
/// that arrives after the view has gone is dropped. Window thread only.
class HxLayerView : public HxLayerViewBase,
                    public LandweaveMFCUISDK::HxWxHostWindow,
                    private HxLayerViewPresenter::Site
{
public:
    /// Creates the view in `parent` for the window `core`, which must outlive it.
    HxLayerView(wxWindow* parent, HxLayerWindowCore& core, wxWindowID id = wxID_ANY);
    ~HxLayerView() override;

    HxLayerViewPresenter& GetPresenter() { return *m_Presenter; }

    void ZoomToWorldRect(const HxWorldRect& rect) override { m_Presenter->ZoomToWorldRect(rect); }
    void ZoomToPixelRect(int left, int top, int right, int bottom) override
    {
        m_Presenter->ZoomToPixelRect(left, top, right, bottom);
    }
    void Zoom(int mode, int x, int y) override { m_Presenter->Zoom(mode, x, y); }
    void Redraw() override { m_Presenter->Redraw(); }
    void UpdateArea(const HxWorldRect& rect, bool moreFollow) override
    {
        m_Presenter->UpdateArea(rect, moreFollow);
    }
    std::vector<HxWorldRect>* GetPendingAreas() override { return m_Presenter->GetPendingAreas(); }
    /// Puts the visible part of the map on the clipboard as a bitmap.
    void CopyToClipboard() override;
    void SetZoomStep(float step) override { m_Presenter->SetZoomStep(step); }
    void SetFitExtent(const HxWorldRect& extent) override { m_Presenter->SetFitExtent(extent); }
    void SetMessageText(const std::string& text) override { m_Presenter->SetMessageText(text); }
    std::string GetMessageText() const override { return m_Presenter->GetMessageText(); }
    void SetPicture(const wxBitmap& picture) override;

    /// Prints the view on one page through the toolkit's printing; `preview` shows it first.
    void Print(bool preview);
    /// What the client area shows, as an image of its size.
    wxBitmap RenderClient();

    HxWorldRect GetClientWorldRect() const { return m_Presenter->GetClientWorldRect(); }
    HxWorldRect GetVisibleWorldRect() const { return m_Presenter->GetVisibleWorldRect(); }
    HxTitleTip& GetTip() const { return *m_Tip; }

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override;

private:
    // What the presenter asks of the window.
    void InvalidateView() override;
    void ScrollBarsChanged() override;
    void CaptureMouse() override;
    void ReleaseMouse() override;
    void TakeFocus() override;
    void SetCursor(const HxLayerCursor& cursor) override;
    void ShowContextMenu(const std::vector<HxContextMenuItem>& items, const HxPixelPoint& point) override;
    void ShowTip(const std::string& text, const HxPixelPoint& point) override;
    void HideTip() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnSetCursor(wxSetCursorEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnScroll(wxScrollEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    wxScrollBar* m_HorizontalBar;
    wxScrollBar* m_VerticalBar;
    HxTitleTip* m_Tip;
    int m_WaitCursors = 0;
    std::unique_ptr<HxLayerViewPresenter> m_Presenter;
};
