#pragma once

#include "LandweaveLib/HxGeometry.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxViewGeometry.h"

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class HxCanvas;
class HxDrawingBuffer;
class HxDrawingSurface;
class HxLayerWindowCore;

/// Key codes that the view and the layers use, as the system numbers its virtual keys.
namespace HxVirtualKey
{
constexpr unsigned Left = 0x25;
constexpr unsigned Up = 0x26;
constexpr unsigned Right = 0x27;
constexpr unsigned Down = 0x28;
constexpr unsigned Delete = 0x2E;
constexpr unsigned C = 0x43;
constexpr unsigned Y = 0x59;
constexpr unsigned Z = 0x5A;
} // namespace HxVirtualKey

/// The modifier keys held while a key is pressed.
enum HxKeyModifier : unsigned
{
    HxModifierControl = 1,
    HxModifierShift = 2,
    HxModifierAlt = 4
};

/// Mouse flags that layers receive with a pointer event, as the system numbers them.
enum HxMouseFlag : unsigned
{
    HxMouseLeftButton = 0x0001,
    HxMouseRightButton = 0x0002,
    HxMouseShift = 0x0004,
    HxMouseControl = 0x0008,
    HxMouseMiddleButton = 0x0010
};

/// Commands of the view. Layers use 58023 to 58042 for their context-menu entries.
namespace HxViewCommand
{
constexpr unsigned FirstLayerCommand = 58023;
constexpr unsigned LastLayerCommand = 58042;
constexpr unsigned CopyToClipboard = 58043;
constexpr unsigned ShowInformation = 58044;
constexpr unsigned EditCopy = 0xE122;
constexpr unsigned EditUndo = 0xE12B;
constexpr unsigned EditRedo = 0xE12C;
} // namespace HxViewCommand

/// Language resources of the view: its context-menu texts and its tool cursors.
namespace HxViewResource
{
constexpr unsigned CopyToClipboardText = 583;
constexpr unsigned ShowInformationText = 584;
constexpr unsigned short ZoomInCursor = 206;
constexpr unsigned short ZoomOutCursor = 207;
constexpr unsigned short PanCursor = 208;
constexpr unsigned short PanningCursor = 209;
constexpr unsigned short ZoomRectCursor = 239;
} // namespace HxViewResource

/// Where the information tip's window goes: the rectangle (x − 3, y − 3) to (x + width + 3,
/// y + height + 3) for a text of `textSize` shown at the screen point (x, y), moved right or left
/// (left first) and down or up (top first) into `parent`, the parent's client area on the screen.
HxPixelRect HxPlaceTitleTip(const HxPixelPoint& textSize, int x, int y, const HxPixelRect& parent);

/// What a layer view does, without its window: it keeps the conversion between pixels and the world
/// (`HxViewGeometry`), asks the drawing queue for images of the window's visible layers, paints the
/// current image through a canvas, and turns the pointer, the wheel, the keys, the scroll bars and
/// its commands into zooms, pans, scrolls, information tips and calls of the active layer, as the
/// window's mouse tool says. The wx view (`HxLayerView`) forwards its events here and does what
/// the presenter asks of its window through the `Site`.
///
/// The drawing buffer is shared with the drawings; its owner is the view's host window, which hands
/// message 1025 to `OnDrawingReady`. On destruction the presenter removes its waiting drawings from
/// the queue and cuts the buffer from its owner, so a drawing that finishes later posts nothing.
/// Window thread only.
class HxLayerViewPresenter : public sigc::trackable,
                             public LandweaveMFCUISDK::LayerViewer::HxCommandHistory::HxCommandHistoryObserver
{
public:
    /// What the presenter asks of the view's window.
    class Site
    {
    public:
        virtual ~Site();
        /// Repaint the whole client area.
        virtual void InvalidateView() = 0;
        /// The scroll bars' states in the geometry changed: show, hide and set them.
        virtual void ScrollBarsChanged() = 0;
        virtual void CaptureMouse() = 0;
        virtual void ReleaseMouse() = 0;
        /// Take the keyboard focus.
        virtual void TakeFocus() = 0;
        virtual void SetCursor(const HxLayerCursor& cursor) = 0;
        /// Show a popup menu of the entries at the client point ("HX_SEPARATOR": a separator).
        virtual void ShowContextMenu(const std::vector<HxContextMenuItem>& items,
                                     const HxPixelPoint& point) = 0;
        /// Show the information tip with the text at the client point, without activating it.
        virtual void ShowTip(const std::string& text, const HxPixelPoint& point) = 0;
        virtual void HideTip() = 0;
        /// Put the visible map on the clipboard.
        virtual void CopyToClipboard() = 0;
        virtual void BeginWaitCursor() = 0;
        virtual void EndWaitCursor() = 0;
    };

    enum SignalIndex
    {
        EnteredView = 0,
        LeftView = 1,
        EnteredFullExtent = 2,
        LeftFullExtent = 3
    };

    /// Registers with the window as its view; the window passes the edit history's notifications
    /// on. `buffer` is the view's drawing buffer, whose owner is the view's host window.
    HxLayerViewPresenter(HxLayerWindowCore& window, Site& site, std::shared_ptr<HxDrawingBuffer> buffer,
                         int horizontalThickness = 0, int verticalThickness = 0);
    HxLayerViewPresenter(const HxLayerViewPresenter&) = delete;
    HxLayerViewPresenter& operator=(const HxLayerViewPresenter&) = delete;
    /// Removes the view's waiting drawings from the queue, cuts the buffer from its owner and leaves
    /// the window.
    ~HxLayerViewPresenter() override;

    /// Pointer entered or left the view or the full extent (`SignalIndex`).
    sigc::signal<void>& Signal(int index) { return m_Signals.at(index); }

    HxLayerWindowCore& GetWindow() const { return m_Window; }
    const LandweaveMFCUISDK::LayerViewer::HxViewGeometry& GetGeometry() const { return m_Geometry; }
    const HxPixel2WorldCoorConv& GetConversion() const { return m_Geometry.GetConversion(); }
    const std::shared_ptr<HxDrawingBuffer>& GetBuffer() const { return m_Buffer; }

    // Zooming and scrolling.
    /// Mode 0 zooms in and 1 out about (x, y) (the client's centre when either is negative); 4
    /// fits the full extent; others do nothing.
    void Zoom(int mode, int x, int y);
    void ZoomToPixelRect(int left, int top, int right, int bottom);
    void ZoomToWorldRect(const HxWorldRect& rect);
    /// Shows `rect` at the present scale (the conversion takes it as its world rectangle, as the
    /// overview's drag asks) and redraws in full; a rectangle the conversion refuses changes nothing.
    void SetWorldRect(const HxWorldRect& rect);
    void SetZoomStep(float step) { m_Geometry.SetZoomStep(step); }
    /// Fixed zoom bounds; without them (or with bounds that are not both positive) the bounds
    /// follow the window's map.
    void SetZoomBounds(double lower, double upper) { m_Geometry.SetZoomBounds(lower, upper); }
    void SetFitExtent(const HxWorldRect& extent) { m_Geometry.SetFitExtent(extent); }
    HxWorldRect GetClientWorldRect() const { return m_Geometry.GetClientWorldRect(); }
    /// The client's world rectangle within the window's full extent.
    HxWorldRect GetVisibleWorldRect() const;

    /// Drops the waiting areas, keeps the view inside the full extent and redraws in full.
    void Redraw();
    /// Shows the scroll bars that the full extent needs and queues a full drawing (nothing while
    /// the window is updating).
    void RequestFullRedraw(bool updateScrollBars = true);
    /// Collects a changed world area; the last of a burst (`moreFollow` false) merges the waiting
    /// areas and queues one area drawing for each.
    void UpdateArea(const HxWorldRect& rect, bool moreFollow);
    /// The areas waiting to be drawn; a layer may append to them.
    std::vector<HxWorldRect>* GetPendingAreas() { return &m_PendingAreas; }

    /// While the text is not empty the view shows it instead of the map.
    void SetMessageText(const std::string& text) { m_MessageText = text; }
    const std::string& GetMessageText() const { return m_MessageText; }
    /// An image drawn below the message text; the presenter keeps a copy.
    void SetPicture(const HxDrawingSurface* picture);

    /// The overview's redraw, called after each queued full drawing.
    void SetOverviewRedraw(std::function<void()> redraw) { m_OverviewRedraw = std::move(redraw); }

    // Window events.
    /// The window's size, scroll bars included.
    void OnSize(int width, int height);
    /// A drawing finished (message 1025).
    void OnDrawingReady();
    /// Paints the client area: the message text, or the image with the hatch outside it, white
    /// outside the full extent, "Updating image..." while drawings are pending, and the rubber band.
    /// Without an image it shows "Generating image..." and queues a full drawing unless one is
    /// pending.
    void Paint(HxCanvas& canvas);

    // Pointer, keys and commands, in client pixels.
    void OnLButtonDown(unsigned flags, int x, int y);
    void OnLButtonUp(unsigned flags, int x, int y);
    void OnLButtonDblClk(unsigned flags, int x, int y);
    void OnRButtonDown(unsigned flags, int x, int y);
    void OnMouseMove(unsigned flags, int x, int y);
    void OnMouseLeave();
    /// A negative delta zooms out, a positive one in, about the client's centre.
    void OnMouseWheel(int delta);
    /// The cursor over the client point; `handled` false means the toolkit's own choice stands.
    HxLayerCursor GetCursor(int x, int y, bool& handled);
    /// The context menu at the client point: the active layer's entries, then the view's.
    void OnContextMenu(int x, int y);
    /// `modifiers` is a combination of `HxKeyModifier`; `flags` goes to the layer as it is.
    void OnKeyDown(unsigned key, unsigned repeatCount, unsigned flags, unsigned modifiers);
    /// A scroll event (`HxViewGeometry::ScrollCode`) of the horizontal or the vertical bar.
    void OnScroll(bool horizontal, int code, int trackPosition);
    /// The view's commands (`HxViewCommand`); false for an id that is not the view's.
    bool OnCommand(unsigned id);

    /// Shows the layers' texts for the client point in the information tip, unless the window's
    /// tool-tip request answers true for it.
    void ShowInformationTip(int x, int y);
    /// Appends the view's entries to the context-menu list (a separator first when the list is not
    /// empty) and remembers the point.
    void AddContextMenuItems(int x, int y);

    /// The process-wide entries of the next context menu; the view empties it once shown.
    static std::vector<HxContextMenuItem>& ContextMenuItems();
    /// The client point of the last context menu.
    static HxPixelPoint LastContextMenuPoint();

    bool IsPanning() const { return m_Panning; }
    /// Whether a rubber band is being dragged, and its rectangle (corners in drag order).
    bool IsTrackingBand() const { return m_TrackingBand; }
    HxPixelRect GetBandRect() const { return m_Band; }

    // The edit history's notifications: the wait cursor around each command.
    void OnBeforeCommand() override;
    void OnAfterCommand() override;

private:
    /// Gives the geometry the window's map as it is now, for the zoom bounds derived from it.
    void FollowMapScale();
    HxLayer* ActiveLayerForInput();
    bool IsViewTool(int tool) const { return tool >= 1 && tool <= 4; }
    void PaintMessage(HxCanvas& canvas, const std::string& text);

    HxLayerWindowCore& m_Window;
    Site& m_Site;
    std::shared_ptr<HxDrawingBuffer> m_Buffer;
    std::array<sigc::signal<void>, 4> m_Signals;
    LandweaveMFCUISDK::LayerViewer::HxViewGeometry m_Geometry;
    std::string m_MessageText;
    std::shared_ptr<HxDrawingSurface> m_Picture;
    std::function<void()> m_OverviewRedraw;
    bool m_Panning = false;
    HxPixelPoint m_Last;
    bool m_TrackingPointer = false;
    bool m_InsideFullExtent = false;
    /// Whether the view has been painted once, and whether a size before that refits the full extent.
    bool m_Painted = false;
    bool m_FitUntilPainted = false;
    bool m_TrackingBand = false;
    HxPixelRect m_Band;
    std::vector<HxWorldRect> m_PendingAreas;
};
