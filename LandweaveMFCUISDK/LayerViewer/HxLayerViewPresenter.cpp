/*
 * Holds the behaviour of a layer view apart from the window toolkit. Input drives the view's own
 * tools or goes to the active layer, which is first given the current conversion. Most changes of
 * the geometry end in RequestFullRedraw, which updates the scroll bars, queues a drawing and
 * invalidates the window. Paint then shows whatever image the shared buffer holds, stretched to
 * the current view, until OnDrawingReady asks for another paint. The context menu's items and
 * point are file-wide and shared by the presenters, so they belong to the window thread.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxLayerViewPresenter.h"

#include "HxNearestPixels.h"
#include "LandweaveLib/HxSingleProcessorQueue.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawTask.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingBuffer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindowCore.h"

#include <cairo.h>

#include <algorithm>

using LandweaveMFCUISDK::LayerViewer::HxViewGeometry;

namespace
{
constexpr uint32_t White = 0x00FFFFFFu;
constexpr uint32_t Black = 0x00000000u;

// False for flipped rectangles too, so a rectangle that may be flipped, such as the band, goes
// through Normalized first.
bool HasArea(const HxPixelRect& rect)
{
    return rect.Width() > 0 && rect.Height() > 0;
}

/// The 8 × 8 hatch around the image: light grey where the column and the row counted from the
/// pattern's bottom agree modulo 4, white elsewhere.
const HxDrawingSurface& Hatch()
{
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    static const HxDrawingSurface* const hatch = []
    {
        auto* surface = new HxDrawingSurface(8, 8);
        surface->BeginPixelAccess();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                surface->SetPixel(x, y, x % 4 == (7 - y) % 4 ? 0x00E0E0E0u : 0x00FFFFFFu);
        surface->EndPixelAccess();
        return surface;
    }();
    return *hatch;
}

void FillHatch(HxCanvas& canvas, const HxPixelRect& rect)
{
    cairo_t* context = canvas.GetContext();
    cairo_save(context);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(Hatch().GetCairoSurface());
    // Repeating starts from the origin of the context and not from the rectangle, so the hatch
    // stays in place when the filled area changes. The nearest filter keeps its pixels unblended.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_set_source(context, pattern);
    cairo_rectangle(context, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_fill(context);
    // The context holds its own reference to the pattern until the restore, so this one can be
    // given up here.
    cairo_pattern_destroy(pattern);
    cairo_restore(context);
}

/// Fills `client` white outside `inner` (which may reach beyond the client).
void FillOutside(HxCanvas& canvas, const HxPixelRect& client, const HxPixelRect& inner)
{
    // Each edge is clamped into the client. With a client from 0 to 800, an inner range of -50 to
    // 300 gives 0 and 300, leaving only the right strip; 900 to 1000 gives 800 and 800, so the
    // left strip covers the full width.
    const int left = std::max(client.left, std::min(inner.left, client.right));
    const int right = std::min(client.right, std::max(inner.right, client.left));
    const int top = std::max(client.top, std::min(inner.top, client.bottom));
    const int bottom = std::min(client.bottom, std::max(inner.bottom, client.top));
    // The strips above and below take the full width, the ones at the sides only the height
    // between them, so no pixel is filled twice.
    const HxPixelRect parts[] = {{client.left, client.top, client.right, top},
                                 {client.left, bottom, client.right, client.bottom},
                                 {client.left, top, left, bottom},
                                 {right, top, client.right, bottom}};
    for (const HxPixelRect& part : parts)
        if (HasArea(part))
            canvas.FillRect(part, White);
}

// A band dragged from 300, 200 up to 100, 50 becomes 100, 50, 300, 200.
HxPixelRect Normalized(const HxPixelRect& rect)
{
    return HxPixelRect{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
                       std::max(rect.left, rect.right), std::max(rect.top, rect.bottom)};
}

// Filled by the layers and by AddContextMenuItems. It has to be cleared after each menu, or the
// entries would turn up again in the next one.
std::vector<HxContextMenuItem> s_ContextMenuItems;
// The point, in client pixels, where the last menu was built. The ShowInformation command carries
// no position and reads it from here.
HxPixelPoint s_LastContextMenuPoint;
// Full redraw requests nest when showing a scroll bar resizes the view; only the outermost draws.
int s_FullRedrawNesting = 0;
} // namespace

// Puts a margin of 3 pixels around the text and shifts the box into the parent without changing
// its size. A text 100 wide at x 750 gives 747 to 853; in a parent ending at 800 it moves left by
// 53 to 694 to 800. A tip larger than the parent still sticks out on one side.
HxPixelRect HxPlaceTitleTip(const HxPixelPoint& textSize, int x, int y, const HxPixelRect& parent)
{
    HxPixelRect rect{x - 3, y - 3, x + textSize.x + 3, y + textSize.y + 3};
    if (rect.left < parent.left)
    {
        rect.right += parent.left - rect.left;
        rect.left = parent.left;
    }
    else if (rect.right > parent.right)
    {
        rect.left -= rect.right - parent.right;
        rect.right = parent.right;
    }
    if (rect.top < parent.top)
    {
        rect.bottom += parent.top - rect.top;
        rect.top = parent.top;
    }
    else if (rect.bottom > parent.bottom)
    {
        rect.top -= rect.bottom - parent.bottom;
        rect.bottom = parent.bottom;
    }
    return rect;
}

HxLayerViewPresenter::Site::~Site() = default;

HxLayerViewPresenter::HxLayerViewPresenter(HxLayerWindowCore& window, Site& site,
                                           std::shared_ptr<HxDrawingBuffer> buffer, int horizontalThickness,
                                           int verticalThickness)
    : m_Window(window), m_Site(site), m_Buffer(std::move(buffer)),
      m_Geometry(horizontalThickness, verticalThickness)
{
    // The window and the site are used throughout the presenter's life, the window even in the
    // destructor, so both have to outlive it.
    m_Window.SetView(this);
}

HxLayerViewPresenter::~HxLayerViewPresenter()
{
    // Waiting drawings are cancelled first, then the buffer is cut from its owner. The buffer is
    // shared and may outlive the presenter, so it must not reach back to the view.
    if (LandweaveLib::Thread::HxSingleProcessorQueue* queue = m_Window.GetDrawingQueue())
        m_Buffer->CancelQueued(*queue);
    m_Buffer->DetachOwner();
    // Another view may have registered meanwhile; only the presenter's own registration is
    // withdrawn.
    if (m_Window.GetView() == this)
        m_Window.SetView(nullptr);
}

std::vector<HxContextMenuItem>& HxLayerViewPresenter::ContextMenuItems()
{
    return s_ContextMenuItems;
}

HxPixelPoint HxLayerViewPresenter::LastContextMenuPoint()
{
    return s_LastContextMenuPoint;
}

// Layers may have come or gone since the last zoom, so each zoom refreshes the extent and the
// finest cell size before asking the geometry.
void HxLayerViewPresenter::FollowMapScale()
{
    m_Geometry.SetMapScale(m_Window.GetFullExtent(), HxComputeFinestCellSize(m_Window.GetLayers()));
}

// The wheel passes -1, -1 for the point because it has no position to give. An unknown mode
// changes nothing and causes no redraw.
void HxLayerViewPresenter::Zoom(int mode, int x, int y)
{
    FollowMapScale();
    bool changed = false;
    if (mode == HxViewGeometry::ZoomToFullExtent)
    {
        changed = m_Geometry.ZoomToFit(m_Window.GetFullExtent());
        // Remembers a fit requested before the first paint, even if it changed nothing, so that
        // OnSize can repeat it once the real size is known.
        m_FitUntilPainted = !m_Painted;
    }
    else if (mode == HxViewGeometry::ZoomIn || mode == HxViewGeometry::ZoomOut)
        changed = m_Geometry.Zoom(mode, x, y);
    if (!changed)
        return;
    // Zooming can move the view past the edge of the map, so it is brought back before the drawing
    // is queued.
    m_Geometry.KeepInside(m_Window.GetFullExtent());
    RequestFullRedraw();
}

void HxLayerViewPresenter::ZoomToPixelRect(int left, int top, int right, int bottom)
{
    FollowMapScale();
    if (m_Geometry.ZoomToPixelRect(left, top, right, bottom))
        RequestFullRedraw();
}

void HxLayerViewPresenter::ZoomToWorldRect(const HxWorldRect& rect)
{
    FollowMapScale();
    if (m_Geometry.ZoomToWorldRect(rect))
        RequestFullRedraw();
}

void HxLayerViewPresenter::SetWorldRect(const HxWorldRect& rect)
{
    HxPixel2WorldCoorConv conversion = m_Geometry.GetConversion();
    // The conversion needs its size first. World y grows upwards, so top must exceed bottom. The
    // comparisons are negated so that NaN coordinates are refused as well.
    if (!conversion.IsInitialized() || !(rect.left < rect.right) || !(rect.bottom < rect.top))
        return;
    // The rectangle is taken as given: unlike Zoom, this does not call KeepInside.
    conversion.SetWorldRect(rect);
    m_Geometry.SetConversion(conversion);
    RequestFullRedraw();
}

HxWorldRect HxLayerViewPresenter::GetVisibleWorldRect() const
{
    return Intersect(m_Geometry.GetClientWorldRect(), m_Window.GetFullExtent());
}

// Areas still waiting are dropped, because the full drawing takes their place.
void HxLayerViewPresenter::Redraw()
{
    // The frame is never minimised here (a page of the parent's notebook), so the image stays.
    m_PendingAreas.clear();
    m_Geometry.KeepInside(m_Window.GetFullExtent());
    RequestFullRedraw();
}

// The common end of changes to the view. Pass false when the scroll bars already match the
// geometry, as OnScroll does.
void HxLayerViewPresenter::RequestFullRedraw(bool updateScrollBars)
{
    // Nothing is queued during an update of the window, and Paint draws nothing then either.
    if (m_Window.IsUpdating())
        return;
    ++s_FullRedrawNesting;
    if (updateScrollBars)
    {
        m_Geometry.UpdateScrollBars(m_Window.GetFullExtent());
        // Showing a bar can resize the view and lead back here through OnSize. The inner call then
        // counts from 2 down to 1 and returns; the outer one reaches 0 and queues a single drawing
        // with the final geometry.
        m_Site.ScrollBarsChanged();
    }
    --s_FullRedrawNesting;
    if (s_FullRedrawNesting > 0)
        return;
    // The last argument is true for a drawing of the whole view; UpdateArea passes false for its
    // partial ones.
    QueueLayerDrawing(m_Buffer, m_Window.GetCollection(), m_Window.GetDrawingQueue(),
                      m_Geometry.GetConversion(), true);
    m_Site.InvalidateView();
    if (m_OverviewRedraw)
        m_OverviewRedraw();
}

// Collects changed areas and queues them together. A rectangle with neither width nor height adds
// nothing, so such a call only flushes what is waiting.
void HxLayerViewPresenter::UpdateArea(const HxWorldRect& rect, bool moreFollow)
{
    if (rect.Height() > 0.0 || rect.Width() > 0.0)
        m_PendingAreas.push_back(rect);
    // The areas stay pending while more are announced, while a message is shown, or while there is
    // neither an image to patch nor a drawing under way.
    if (moreFollow || !m_MessageText.empty() || (!m_Buffer->GetImage() && !m_Buffer->IsBusy()))
        return;
    m_PendingAreas = HxViewGeometry::MergeAreas(std::move(m_PendingAreas));
    for (const HxWorldRect& area : m_PendingAreas)
        QueueLayerDrawing(m_Buffer, m_Window.GetCollection(), m_Window.GetDrawingQueue(),
                          m_Geometry.AreaConversion(area), false);
    m_PendingAreas.clear();
}

// Copies the pixels, so the caller may destroy its surface afterwards. A null pointer removes the
// picture; an empty one is kept but skipped by PaintMessage.
void HxLayerViewPresenter::SetPicture(const HxDrawingSurface* picture)
{
    if (picture == nullptr)
    {
        m_Picture.reset();
        return;
    }
    auto copy = std::make_shared<HxDrawingSurface>(picture->GetWidth(), picture->GetHeight());
    if (HasArea(copy->GetPixelRect()))
    {
        HxCanvas canvas(*copy);
        canvas.StretchBlit(copy->GetPixelRect(), *picture, picture->GetPixelRect());
    }
    m_Picture = std::move(copy);
}

void HxLayerViewPresenter::OnSize(int width, int height)
{
    // The tip was placed for the old layout, so it goes even if the geometry reports no change.
    m_Site.HideTip();
    if (!m_Geometry.OnSize(width, height))
        return;
    // A window is fitted to its maps when its layers are added, but the toolkit gives a new page of
    // the parent frame its size only afterwards: until the view has been painted, a new size fits
    // the full extent again instead of keeping the scale of a size nobody saw.
    if (m_FitUntilPainted)
        m_Geometry.ZoomToFit(m_Window.GetFullExtent());
    m_Geometry.KeepInside(m_Window.GetFullExtent());
    RequestFullRedraw();
}

void HxLayerViewPresenter::OnDrawingReady()
{
    m_Site.InvalidateView();
    // Areas held back for lack of an image can be queued now that a drawing has finished.
    if (!m_PendingAreas.empty())
        UpdateArea(HxWorldRect(), false);
}

void HxLayerViewPresenter::PaintMessage(HxCanvas& canvas, const std::string& text)
{
    const HxPixelRect client = m_Geometry.GetClientRect();
    canvas.FillRect(client, White);
    canvas.SetFont(HxDefaultCanvasFont);
    canvas.SetTextColour(Black);
    canvas.SetTextBackground(false);
    const HxPixelPoint size = canvas.GetTextExtent(text);
    // Centred in both directions: a text 120 wide in a client 800 wide starts at 340.
    canvas.TextOut(client.left + (client.Width() - size.x) / 2, client.top + (client.Height() - size.y) / 2,
                   text);
    if (!m_Picture || !HasArea(m_Picture->GetPixelRect()))
        return;
    const int width = m_Picture->GetWidth();
    const int height = m_Picture->GetHeight();
    const int quarter = client.Width() / 4;
    const int top = client.top + 50;
    HxPixelRect target;
    // A picture narrower than the middle half of the client keeps its size and is centred, for
    // example from 350 to 450 when it is 100 wide in 800.
    if (width < client.Width() - 2 * quarter)
    {
        const int left = client.left + (client.Width() - width) / 2;
        target = HxPixelRect{left, top, left + width, top + height};
    }
    else
    {
        // A wider picture is scaled to the middle half with its proportions kept. 600 × 300 in a
        // client 800 wide has a quarter of 200, so it becomes 400 × 200 at x 200.
        const int targetWidth = 3 * quarter - quarter;
        target = HxPixelRect{client.left + quarter, top, client.left + 3 * quarter,
                             top + static_cast<int>(static_cast<double>(height) * targetWidth / width)};
    }
    // A client less than 4 pixels wide has a quarter of 0, which leaves no target to draw on.
    if (HasArea(target))
        canvas.StretchBlit(target, *m_Picture, m_Picture->GetPixelRect());
}

// Draws in layers: hatch, image, white outside the map, busy note and band, each over the one
// before. It draws nothing until the conversion is initialised.
void HxLayerViewPresenter::Paint(HxCanvas& canvas)
{
    if (!m_Geometry.GetConversion().IsInitialized() || m_Window.IsUpdating())
        return;
    const HxPixelRect client = m_Geometry.GetClientRect();
    if (!HasArea(client))
        return;
    // From the first real paint on, the user has seen this scale, so a new size no longer fits the
    // full extent again.
    m_Painted = true;
    m_FitUntilPainted = false;
    if (!m_MessageText.empty())
    {
        PaintMessage(canvas, m_MessageText);
        return;
    }

    const HxPixel2WorldCoorConv& conversion = m_Geometry.GetConversion();
    // The image is painted under the buffer's lock, so an area drawing is not copied in meanwhile.
    const bool painted = m_Buffer->PaintImage(
        [&](const HxDrawingSurface& image)
        {
            FillHatch(canvas, client);
            // The image is placed by its world rectangle under the current conversion. After a
            // zoom or pan the old image is therefore stretched and shifted to its right place
            // until the new one arrives.
            const HxPixelRect target = HxNearestPixels(conversion, image.GetWorldRect());
            if (HasArea(target) && HasArea(image.GetPixelRect()))
                canvas.StretchBlit(target, image, image.GetPixelRect());
        });
    if (!painted)
    {
        m_MessageText = "Generating image...";
        PaintMessage(canvas, m_MessageText);
        // The text is needed only for this paint. If it stayed, later paints would show the
        // message instead of the image and UpdateArea would hold back its areas.
        m_MessageText.clear();
        // Without this test each repaint during a running drawing would queue another one.
        if (!m_Buffer->IsBusy())
            QueueLayerDrawing(m_Buffer, m_Window.GetCollection(), m_Window.GetDrawingQueue(), conversion,
                              true);
        return;
    }

    HxPixelRect extent;
    conversion.World2Pixel(m_Window.GetFullExtent(), extent);
    // Whites out everything beyond the full extent, so the hatch remains only where the map has no
    // image yet.
    FillOutside(canvas, client, extent);

    if (m_Buffer->IsBusy())
    {
        const std::string text = "Updating image...";
        canvas.SetFont(HxDefaultCanvasFont);
        canvas.SetTextColour(Black);
        canvas.SetTextBackground(false);
        const HxPixelPoint size = canvas.GetTextExtent(text);
        // The note sits in the lower right corner with 2 spare pixels each way: a text of 110 × 14
        // in a client of 800 × 600 gets the box 688, 584 to 800, 600.
        const HxPixelRect box{client.right - size.x - 2, client.bottom - size.y - 2, client.right,
                              client.bottom};
        canvas.FillRect(box, White);
        canvas.TextOut(box.left + (box.Width() - size.x) / 2, box.top + (box.Height() - size.y) / 2, text);
    }

    if (m_TrackingBand)
    {
        const HxPixelRect band = Normalized(m_Band);
        if (HasArea(band))
            canvas.FrameRect(band, Black);
    }
}

// Hands the layer the address of the geometry's conversion before any input reaches it, so that it
// maps pixels with the current view. The address points into this presenter. The result is null
// without an active layer, so callers have to test it.
HxLayer* HxLayerViewPresenter::ActiveLayerForInput()
{
    HxLayer* layer = m_Window.GetActiveLayer();
    if (layer != nullptr)
        layer->SetPixel2WorldCoorConv(&m_Geometry.GetConversion());
    return layer;
}

void HxLayerViewPresenter::OnLButtonDown(unsigned flags, int x, int y)
{
    if (!m_Window.HasLayers())
        return;
    m_Site.HideTip();
    // The view's own tools consume the click; with any other tool it goes to the active layer.
    switch (m_Window.GetMouseTool())
    {
    case HxLayerWindowCore::ToolInfo:
        ShowInformationTip(x, y);
        break;
    case HxLayerWindowCore::ToolZoomIn:
        Zoom(HxViewGeometry::ZoomIn, x, y);
        break;
    case HxLayerWindowCore::ToolZoomOut:
        Zoom(HxViewGeometry::ZoomOut, x, y);
        break;
    case HxLayerWindowCore::ToolPan:
        m_Panning = true;
        m_Site.SetCursor(HxLayerCursor::Resource(HxViewResource::PanningCursor));
        // With the pointer captured, the moves and the release arrive even outside the window.
        m_Site.CaptureMouse();
        break;
    case HxLayerWindowCore::ToolZoomRect:
        // The band follows the pointer until the button is released; the view paints it.
        m_TrackingBand = true;
        // The band starts without area at the pressed point, so a click without a drag does not
        // zoom on release.
        m_Band = HxPixelRect{x, y, x, y};
        m_Site.CaptureMouse();
        break;
    default:
        if (HxLayer* layer = ActiveLayerForInput())
            layer->OnLButtonDown(flags, HxPixelPoint{x, y});
        break;
    }
    // The starting point from which the first move of a pan is measured.
    m_Last = HxPixelPoint{x, y};
}

void HxLayerViewPresenter::OnLButtonUp(unsigned flags, int x, int y)
{
    if (!m_Window.HasLayers())
        return;
    // Tested before the tool, so a band drag is finished properly even if the tool has changed
    // meanwhile.
    if (m_TrackingBand)
    {
        m_TrackingBand = false;
        m_Site.ReleaseMouse();
        m_Band.right = x;
        m_Band.bottom = y;
        m_Site.InvalidateView();
        const HxPixelRect band = Normalized(m_Band);
        if (HasArea(band))
        {
            // The band is in pixels of the view before the zoom, so the active layer is told of
            // the release only after it has been used.
            ZoomToPixelRect(band.left, band.top, band.right, band.bottom);
            if (HxLayer* layer = m_Window.GetActiveLayer())
                layer->OnLButtonUp(flags, HxPixelPoint{x, y});
        }
        return;
    }
    if (m_Window.GetMouseTool() == HxLayerWindowCore::ToolPan)
    {
        m_Site.SetCursor(HxLayerCursor::Resource(HxViewResource::PanCursor));
        // The button can come up without a pan having started here, and then there is no capture
        // to give back.
        if (m_Panning)
            m_Site.ReleaseMouse();
        m_Panning = false;
        return;
    }
    if (HxLayer* layer = ActiveLayerForInput())
        layer->OnLButtonUp(flags, HxPixelPoint{x, y});
}

void HxLayerViewPresenter::OnLButtonDblClk(unsigned flags, int x, int y)
{
    if (!m_Window.HasLayers() || IsViewTool(m_Window.GetMouseTool()))
        return;
    if (HxLayer* layer = ActiveLayerForInput())
        layer->OnLButtonDblClk(flags, HxPixelPoint{x, y});
}

void HxLayerViewPresenter::OnRButtonDown(unsigned flags, int x, int y)
{
    if (!m_Window.HasLayers())
        return;
    m_Site.HideTip();
    if (IsViewTool(m_Window.GetMouseTool()))
        return;
    if (HxLayer* layer = ActiveLayerForInput())
        layer->OnRButtonDown(flags, HxPixelPoint{x, y});
    // The layer may have filled the shared list while handling the click. Those items are shown
    // alone; the view's own entries are added only in OnContextMenu.
    if (!s_ContextMenuItems.empty())
    {
        m_Site.ShowContextMenu(s_ContextMenuItems, HxPixelPoint{x, y});
        s_ContextMenuItems.clear();
    }
}

void HxLayerViewPresenter::OnMouseMove(unsigned flags, int x, int y)
{
    m_Site.TakeFocus();
    // The first move after the pointer was away reports the entry; OnMouseLeave resets the flag.
    if (!m_TrackingPointer)
    {
        m_Signals[EnteredView].emit();
        m_TrackingPointer = true;
    }
    const HxWorldRect full = m_Window.GetFullExtent();
    const HxWorldPoint world = m_Geometry.GetConversion().Pixel2World(HxPixelPoint{x, y});
    // All four edges count as inside. The signals below are sent only when this result changes,
    // not on each move.
    const bool inside =
        full.left <= world.x && world.x <= full.right && full.bottom <= world.y && world.y <= full.top;
    if (inside && !m_InsideFullExtent)
        m_Signals[EnteredFullExtent].emit();
    else if (!inside && m_InsideFullExtent)
        m_Signals[LeftFullExtent].emit();
    m_InsideFullExtent = inside;

    // Handled before the client test, so the band can follow a captured pointer beyond the edge of
    // the view.
    if (m_TrackingBand)
    {
        m_Band.right = x;
        m_Band.bottom = y;
        m_Site.InvalidateView();
        return;
    }
    const HxPixelRect client = m_Geometry.GetClientRect();
    // Left and top belong to the client, right and bottom do not: with a width of 800 the last
    // column is 799.
    if (!m_Window.HasLayers() || x < client.left || x >= client.right || y < client.top || y >= client.bottom)
        return;
    if (m_Window.GetMouseTool() == HxLayerWindowCore::ToolPan)
    {
        if (m_Panning)
        {
            // Moves by the step since the last point, which then becomes the start of the next
            // step.
            m_Geometry.Pan(m_Last.x, m_Last.y, x, y);
            m_Geometry.KeepInside(full);
            RequestFullRedraw();
            m_Last = HxPixelPoint{x, y};
        }
        return;
    }
    if (HxLayer* layer = ActiveLayerForInput())
        layer->OnMouseMove(flags, HxPixelPoint{x, y});
}

void HxLayerViewPresenter::OnMouseLeave()
{
    // Sent even if the pointer was not over the map, so listeners have to accept it without a
    // preceding entry.
    m_Signals[LeftFullExtent].emit();
    m_Signals[LeftView].emit();
    m_TrackingPointer = false;
    m_InsideFullExtent = false;
}

// One event is one zoom step whatever its size: 120 and 240 do the same, and 0 does nothing.
void HxLayerViewPresenter::OnMouseWheel(int delta)
{
    if (delta < 0)
        Zoom(HxViewGeometry::ZoomOut, -1, -1);
    else if (delta > 0)
        Zoom(HxViewGeometry::ZoomIn, -1, -1);
}

// handled becomes true only when there are no layers; in the other cases the returned cursor is
// what counts.
HxLayerCursor HxLayerViewPresenter::GetCursor(int x, int y, bool& handled)
{
    if (!m_Window.HasLayers())
    {
        handled = true;
        return HxLayerCursor::Arrow();
    }
    handled = false;
    const HxPixelRect client = m_Geometry.GetClientRect();
    if (x < client.left || x >= client.right || y < client.top || y >= client.bottom)
        return HxLayerCursor::Arrow();
    switch (m_Window.GetMouseTool())
    {
    case HxLayerWindowCore::ToolZoomIn:
        return HxLayerCursor::Resource(HxViewResource::ZoomInCursor);
    case HxLayerWindowCore::ToolZoomOut:
        return HxLayerCursor::Resource(HxViewResource::ZoomOutCursor);
    case HxLayerWindowCore::ToolPan:
        return HxLayerCursor::Resource(m_Panning ? HxViewResource::PanningCursor : HxViewResource::PanCursor);
    case HxLayerWindowCore::ToolZoomRect:
        return HxLayerCursor::Resource(HxViewResource::ZoomRectCursor);
    default:
        break;
    }
    if (HxLayer* layer = ActiveLayerForInput())
        return layer->GetCursor();
    return HxLayerCursor::Arrow();
}

// Builds the menu in order: the layer's items, a separator, then the view's own. While a view tool
// is active no menu appears.
void HxLayerViewPresenter::OnContextMenu(int x, int y)
{
    if (!m_Window.HasLayers() || IsViewTool(m_Window.GetMouseTool()))
        return;
    if (HxLayer* layer = ActiveLayerForInput())
        layer->OnContextMenu(HxPixelPoint{x, y}, s_ContextMenuItems);
    AddContextMenuItems(x, y);
    m_Site.ShowContextMenu(s_ContextMenuItems, HxPixelPoint{x, y});
    s_ContextMenuItems.clear();
}

void HxLayerViewPresenter::AddContextMenuItems(int x, int y)
{
    s_LastContextMenuPoint = HxPixelPoint{x, y};
    // Without items from the layer there is nothing to separate, and the menu would begin with a
    // line.
    if (!s_ContextMenuItems.empty())
        s_ContextMenuItems.push_back(HxContextMenuItem{"HX_SEPARATOR", 0});
    using LandweaveMFCUISDK::MFCUtils::LoadResourceString;
    s_ContextMenuItems.push_back(HxContextMenuItem{LoadResourceString(HxViewResource::ShowInformationText),
                                                   HxViewCommand::ShowInformation});
    s_ContextMenuItems.push_back(HxContextMenuItem{LoadResourceString(HxViewResource::CopyToClipboardText),
                                                   HxViewCommand::CopyToClipboard});
}

void HxLayerViewPresenter::OnKeyDown(unsigned key, unsigned repeatCount, unsigned flags, unsigned modifiers)
{
    // Relies on the four arrow keys having consecutive numbers from Left to Down.
    const bool arrow = key >= HxVirtualKey::Left && key <= HxVirtualKey::Down;
    if ((modifiers & HxModifierControl) != 0)
    {
        switch (key)
        {
        case HxVirtualKey::Up:
            m_Window.ZoomView(HxViewGeometry::ZoomIn, -1, -1);
            return;
        case HxVirtualKey::Down:
            m_Window.ZoomView(HxViewGeometry::ZoomOut, -1, -1);
            return;
        case HxVirtualKey::C:
            OnCommand(HxViewCommand::EditCopy);
            return;
        case HxVirtualKey::Y:
            OnCommand(HxViewCommand::EditRedo);
            return;
        case HxVirtualKey::Z:
            OnCommand(HxViewCommand::EditUndo);
            return;
        // Other keys held with Control leave the switch and reach the active layer below.
        default:
            break;
        }
    }
    else if ((modifiers & (HxModifierShift | HxModifierAlt)) == 0 && arrow)
    {
        // Plain arrows scroll by one line, for which the track position of 0 has no meaning. With
        // Shift or Alt they go to the layer instead.
        const bool horizontal = key == HxVirtualKey::Left || key == HxVirtualKey::Right;
        const bool back = key == HxVirtualKey::Left || key == HxVirtualKey::Up;
        OnScroll(horizontal, back ? HxViewGeometry::LineUp : HxViewGeometry::LineDown, 0);
        return;
    }
    if (HxLayer* layer = ActiveLayerForInput())
        layer->OnKeyDown(key, repeatCount, flags);
}

void HxLayerViewPresenter::OnScroll(bool horizontal, int code, int trackPosition)
{
    if (!m_Geometry.Scroll(horizontal, code, trackPosition))
        return;
    m_Site.ScrollBarsChanged();
    // The bars already follow the scroll, so the redraw must not work them out a second time.
    RequestFullRedraw(false);
}

// Returns whether the command was taken; on false the view passes the event on to its parents.
bool HxLayerViewPresenter::OnCommand(unsigned id)
{
    if (id >= HxViewCommand::FirstLayerCommand && id <= HxViewCommand::LastLayerCommand)
    {
        if (HxLayer* layer = ActiveLayerForInput())
            layer->OnContextMenuCommand(id);
        // Ids in the layers' range count as handled even without an active layer.
        return true;
    }
    switch (id)
    {
    case HxViewCommand::CopyToClipboard:
    case HxViewCommand::EditCopy:
        m_Site.CopyToClipboard();
        return true;
    case HxViewCommand::ShowInformation:
        // The command comes from the menu, so the tip appears where the menu was opened and not
        // where the pointer is now.
        ShowInformationTip(s_LastContextMenuPoint.x, s_LastContextMenuPoint.y);
        return true;
    case HxViewCommand::EditUndo:
        m_Window.GetCollection().GetCommandHistory().Undo();
        return true;
    case HxViewCommand::EditRedo:
        m_Window.GetCollection().GetCommandHistory().Redo();
        return true;
    default:
        return false;
    }
}

void HxLayerViewPresenter::ShowInformationTip(int x, int y)
{
    if (!m_Window.HasLayers())
        return;
    const HxWorldPoint world = m_Geometry.GetConversion().Pixel2World(HxPixelPoint{x, y});
    // A listener that answers true has dealt with the request, and the standard tip is not shown.
    if (m_Window.SignalToolTipRequest().emit(world.x, world.y))
        return;
    HxLayerToolTipText tip;
    tip.x = world.x;
    tip.y = world.y;
    const std::vector<HxLayer*>& layers = m_Window.GetLayers();
    // Hands the whole list of layers to the collector together with the world point, so the tip is
    // not limited to the active layer.
    CollectLayerToolTipTexts(layers.begin(), layers.end(), tip);
    m_Site.ShowTip(tip.text, HxPixelPoint{x, y});
}

// Has to be paired with OnAfterCommand, since the site counts the wait cursors.
void HxLayerViewPresenter::OnBeforeCommand()
{
    m_Site.BeginWaitCursor();
}

void HxLayerViewPresenter::OnAfterCommand()
{
    m_Site.EndWaitCursor();
}
