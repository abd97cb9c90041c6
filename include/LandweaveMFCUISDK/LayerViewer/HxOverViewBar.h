#pragma once

#include "LandweaveLib/HxCoordConv.h"
#include "LandweaveMFCUISDK/HxWxHostWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxBarBase.h"

#include <sigc++/trackable.h>

#include <wx/window.h>

#include <memory>
#include <optional>

class HxCanvas;
class HxDrawingBuffer;
class HxLayerView;
class HxLayerWindow;

/// What the overview decides, without a window: the conversion that shows the full extent centred
/// in the control, the full extent's pixels (the bounds), and the frame that the user drags, kept
/// inside the bounds.
class HxOverViewModel
{
public:
    enum class FitResult
    {
        /// No conversion: the client area or the full extent is empty.
        Refused,
        /// The conversion is the one already set.
        Unchanged,
        /// A new conversion: the image must be drawn again.
        Changed
    };

    /// Fits the conversion to `client` with `fullExtent` centred in it and takes the full extent's
    /// pixels as the bounds. An empty client area or a full extent without width or height is
    /// refused and leaves everything as it was.
    FitResult Fit(const HxPixelRect& client, const HxWorldRect& fullExtent);
    bool HasConversion() const { return m_Conversion.IsInitialized(); }
    const HxPixel2WorldCoorConv& GetConversion() const { return m_Conversion; }
    const HxPixelRect& GetBounds() const { return m_Bounds; }

    /// A press at (x, y) with the view's visible world rectangle (null: no view, the press does
    /// nothing): the frame becomes that rectangle's pixels; a press outside it centres the frame on
    /// the press, inside the bounds. Answers whether a drag started.
    bool Press(int x, int y, const HxWorldRect* visible);
    /// Moves the frame by the pointer's movement, inside the bounds; answers whether it moved.
    bool Move(int x, int y);
    /// Ends the drag: the world rectangle whose top-left corner is the frame's and whose width and
    /// height are those of `viewWorld` (y growing upwards); nothing when no drag was on.
    std::optional<HxWorldRect> Release(const HxWorldRect& viewWorld);
    void Cancel() { m_Dragging = false; }

    bool IsDragging() const { return m_Dragging; }
    const HxPixelRect& GetFrame() const { return m_Frame; }

private:
    HxPixel2WorldCoorConv m_Conversion;
    HxPixelRect m_Bounds;
    HxPixelRect m_Frame;
    int m_LastX = 0;
    int m_LastY = 0;
    bool m_Dragging = false;
};

/// The overview of a layer window: the whole map small, the full extent and the view's visible
/// area framed in black. Dragging the frame moves the view there on release. Its image is drawn on
/// the window's drawing queue into a buffer of its own, whose owner is this control as host window:
/// a finished drawing repaints it, one that finishes after the control has gone is dropped.
/// Window thread only.
class HxOverViewCtrl : public wxWindow, public LandweaveMFCUISDK::HxWxHostWindow
{
public:
    HxOverViewCtrl(wxWindow* parent, wxWindowID id);
    /// Removes the control's waiting drawings from the window's queue and cuts the buffer from the
    /// control.
    ~HxOverViewCtrl() override;

    /// Shows the view of `window` (null: none).
    void SetLayerWindow(HxLayerWindow* window);
    /// Removes the control's waiting drawings from the window's queue and lets the window go; the
    /// window calls it before it gives its layers back, so that no drawing of the control starts on
    /// layers whose data the window's owners free with it.
    void LeaveWindow();
    /// Fits the conversion to the client area and queues a drawing when it changed; false without
    /// a view, with an empty client area or an empty full extent.
    bool UpdateImage();
    /// Queues a drawing at the current conversion (the view's full redraws call it).
    void RedrawImage();
    /// Paints the overview as the window shows it.
    void Paint(HxCanvas& canvas);

    const HxOverViewModel& GetModel() const { return m_Model; }
    const std::shared_ptr<HxDrawingBuffer>& GetBuffer() const { return m_Buffer; }

    // The pointer, in client pixels; the toolkit's events come here.
    void OnPress(int x, int y);
    void OnMove(int x, int y);
    void OnRelease(int x, int y);

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override;

private:
    HxLayerView* GetView() const;
    void QueueDrawing();
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);

    HxLayerWindow* m_Window = nullptr;
    HxOverViewModel m_Model;
    std::shared_ptr<HxDrawingBuffer> m_Buffer;
    /// Lives as long as the control; the view's redraw hook holds it weakly.
    std::shared_ptr<HxOverViewCtrl*> m_Alive;
};

/// The docking bar of a layer window that holds its overview. Window thread only.
class HxOverViewBar : public HxBarBase, public sigc::trackable
{
public:
    static constexpr int OverViewCtrlId = 1234;

    explicit HxOverViewBar(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~HxOverViewBar() override;

    /// Shows the window's view in the overview and draws the image again when its fit changed.
    void UpdateState() override;
    HxOverViewCtrl* GetOverViewCtrl() const { return m_Ctrl; }

private:
    HxOverViewCtrl* m_Ctrl;
};
