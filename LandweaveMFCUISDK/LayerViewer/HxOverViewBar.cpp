/*
 * Shows a layer window's full extent as a small image with the main view's visible area framed on
 * it, and moves the main view when that frame is dragged. The model holds the pixel-to-world
 * conversion and the drag state; the control feeds it mouse events and hands the released
 * rectangle to the view's presenter. Images are drawn into a shared buffer through the window's
 * drawing queue, and a ready message brings the repaint. A press is accepted only once UpdateImage
 * has fitted the conversion.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxOverViewBar.h"

#include "LandweaveLib/HxSingleProcessorQueue.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawTask.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingBuffer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerView.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/sizer.h>

#include <cairo.h>

#include <algorithm>

HxOverViewModel::FitResult HxOverViewModel::Fit(const HxPixelRect& client, const HxWorldRect& fullExtent)
{
    // The extent tests are negated comparisons, so a NaN side is refused along with an empty one.
    // A refusal leaves the conversion and m_Bounds as they were.
    if (client.Width() <= 0 || client.Height() <= 0 || !(fullExtent.right - fullExtent.left > 0.0) ||
        !(fullExtent.top - fullExtent.bottom > 0.0))
        return FitResult::Refused;
    const bool wasSet = m_Conversion.IsInitialized();
    // The old conversion is kept to compare with the new one, because a caller starts a drawing on
    // Changed and none on Unchanged.
    const HxPixel2WorldCoorConv before = m_Conversion;
    m_Conversion.FitWorldRect(client, fullExtent, HxPixel2WorldCoorConv::FitCentre);
    // The full extent in overview pixels; Press and Move hold the frame within it.
    m_Conversion.World2Pixel(fullExtent, m_Bounds);
    if (wasSet && before.GetPixelRect() == m_Conversion.GetPixelRect() &&
        before.GetWorldRect().left == m_Conversion.GetWorldRect().left &&
        before.GetWorldRect().top == m_Conversion.GetWorldRect().top &&
        before.GetWorldRect().right == m_Conversion.GetWorldRect().right &&
        before.GetWorldRect().bottom == m_Conversion.GetWorldRect().bottom)
        return FitResult::Unchanged;
    return FitResult::Changed;
}

// Starts a drag. A press inside the frame takes hold of it where it is; a press outside first
// centres the frame on the pointer and then pushes it back within m_Bounds. Without a visible
// rectangle the model stays untouched.
bool HxOverViewModel::Press(int x, int y, const HxWorldRect* visible)
{
    if (visible == nullptr)
        return false;
    m_Dragging = true;
    m_LastX = x;
    m_LastY = y;
    m_Conversion.World2Pixel(*visible, m_Frame);
    HxPixelRect& f = m_Frame;
    if (x >= f.left && x < f.right && y >= f.top && y < f.bottom)
        return true;
    const int width = f.Width();
    const int height = f.Height();
    // Right and bottom are derived from left and top so that an odd size survives the halving:
    // width 41 pressed at x = 100 gives left 80 and right 121.
    f.left = x - width / 2;
    f.right = f.left + width;
    f.top = y - height / 2;
    f.bottom = f.top + height;
    const HxPixelRect& b = m_Bounds;
    // The frame keeps its size when pushed back, unless it is larger than the bounds, which then
    // cut it. With bounds 0 to 200, a frame from -10 to 30 becomes 0 to 40.
    if (f.left < b.left)
    {
        f.right = std::min(f.right + (b.left - f.left), b.right);
        f.left = b.left;
    }
    if (f.top < b.top)
    {
        f.bottom = std::min(f.bottom + (b.top - f.top), b.bottom);
        f.top = b.top;
    }
    if (f.right > b.right)
    {
        f.left = std::max(f.left - (f.right - b.right), b.left);
        f.right = b.right;
    }
    if (f.bottom > b.bottom)
    {
        f.top = std::max(f.top - (f.bottom - b.bottom), b.top);
        f.bottom = b.bottom;
    }
    return true;
}

bool HxOverViewModel::Move(int x, int y)
{
    if (!m_Dragging)
        return false;
    const HxPixelRect before = m_Frame;
    HxPixelRect& f = m_Frame;
    const auto shift = [&f](int dx, int dy)
    {
        f.left += dx;
        f.right += dx;
        f.top += dy;
        f.bottom += dy;
    };
    shift(x - m_LastX, y - m_LastY);
    const HxPixelRect& b = m_Bounds;
    // Here the frame is shifted whole and never cut. The right and bottom tests come last, so they
    // decide for a frame larger than the bounds.
    if (f.left < b.left)
        shift(b.left - f.left, 0);
    if (f.top < b.top)
        shift(0, b.top - f.top);
    if (f.right > b.right)
        shift(b.right - f.right, 0);
    if (f.bottom > b.bottom)
        shift(0, b.bottom - f.bottom);
    // The pointer's own place is kept even when the bounds stopped the frame, so the frame starts
    // back as soon as the pointer turns.
    m_LastX = x;
    m_LastY = y;
    // A frame held still by the bounds reports false, which saves the caller a repaint.
    return !(before == m_Frame);
}

// Ends the drag and gives the world rectangle to show, or nothing when no drag was running. Only
// the top left corner comes from the frame; the size comes from `viewWorld`, so rounding to
// overview pixels cannot change the main view's scale.
std::optional<HxWorldRect> HxOverViewModel::Release(const HxWorldRect& viewWorld)
{
    if (!m_Dragging)
        return std::nullopt;
    m_Dragging = false;
    const HxWorldPoint topLeft = m_Conversion.Pixel2World(HxPixelPoint{m_Frame.left, m_Frame.top});
    const double width = viewWorld.right - viewWorld.left;
    const double height = viewWorld.top - viewWorld.bottom;
    // World y grows upwards, so the bottom is the top less the height: a corner at (1000, 5000)
    // with a view of 400 by 300 gives 1000 to 1400 across and 5000 down to 4700.
    return HxWorldRect(topLeft.x, topLeft.y, topLeft.x + width, topLeft.y - height);
}

HxOverViewCtrl::HxOverViewCtrl(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN | wxFULL_REPAINT_ON_RESIZE),
      LandweaveMFCUISDK::HxWxHostWindow(this), m_Alive(std::make_shared<HxOverViewCtrl*>(this))
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Layers given back by a drawing whose control has gone die on the window thread. The images
    // are overviews: a network's many links and nodes go straight into their pixels.
    m_Buffer = std::make_shared<HxDrawingBuffer>(
        static_cast<LandweaveLib::HxHostWindow*>(this),
        [](std::function<void()> call)
        {
            if (wxAppConsole* app = wxAppConsole::GetInstance())
                app->CallAfter(std::move(call));
        },
        HxDrawingPurpose::Overview);
    Bind(wxEVT_PAINT, &HxOverViewCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &HxOverViewCtrl::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) { OnPress(event.GetX(), event.GetY()); });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& event) { OnMove(event.GetX(), event.GetY()); });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) { OnRelease(event.GetX(), event.GetY()); });
    // Losing the capture ends the drag without a SetWorldRect, so the main view stays where it
    // was.
    Bind(wxEVT_MOUSE_CAPTURE_LOST,
         [this](wxMouseCaptureLostEvent&)
         {
             m_Model.Cancel();
             SetCursor(wxCursor(wxCURSOR_ARROW));
             Refresh();
         });
}

HxOverViewCtrl::~HxOverViewCtrl()
{
    if (HasCapture())
        ReleaseMouse();
    if (m_Window != nullptr)
    {
        // Drawings still waiting in the queue are withdrawn first; one already running can hold
        // its share of the buffer beyond this destructor, hence DetachOwner below.
        if (LandweaveLib::Thread::HxSingleProcessorQueue* queue = m_Window->GetDrawingQueue())
            m_Buffer->CancelQueued(*queue);
    }
    m_Buffer->DetachOwner();
}

void HxOverViewCtrl::SetLayerWindow(HxLayerWindow* window)
{
    if (window == m_Window)
        return;
    m_Window = window;
    // GetView reads m_Window, so the new window has to be stored before this.
    if (HxLayerView* view = GetView())
    {
        // The hook reaches the control only while it lives.
        std::weak_ptr<HxOverViewCtrl*> alive = m_Alive;
        view->GetPresenter().SetOverviewRedraw(
            [alive]
            {
                if (const std::shared_ptr<HxOverViewCtrl*> control = alive.lock())
                    (*control)->RedrawImage();
            });
    }
}

// Lets go of the window. The queue is reached through m_Window, so its waiting drawings are
// cancelled before the pointer is cleared; a second call does nothing.
void HxOverViewCtrl::LeaveWindow()
{
    if (m_Window == nullptr)
        return;
    if (LandweaveLib::Thread::HxSingleProcessorQueue* queue = m_Window->GetDrawingQueue())
        m_Buffer->CancelQueued(*queue);
    m_Window = nullptr;
}

HxLayerView* HxOverViewCtrl::GetView() const
{
    return m_Window != nullptr ? m_Window->GetView() : nullptr;
}

// Fits the conversion to the current client size and full extent, and tells whether there is one
// to paint with, not whether an image is ready. Paint calls this too, so Unchanged must not queue:
// the ready message repaints, and the two would otherwise keep each other going.
bool HxOverViewCtrl::UpdateImage()
{
    if (GetView() == nullptr)
        return false;
    const wxSize client = GetClientSize();
    switch (m_Model.Fit(HxPixelRect{0, 0, client.x, client.y}, m_Window->GetFullExtent()))
    {
    case HxOverViewModel::FitResult::Refused:
        return false;
    case HxOverViewModel::FitResult::Unchanged:
        return true;
    case HxOverViewModel::FitResult::Changed:
        QueueDrawing();
        return true;
    }
    return false;
}

// For changed contents under the same conversion, which Fit would report as Unchanged. Before the
// first fit nothing is queued, since that fit queues a drawing itself.
void HxOverViewCtrl::RedrawImage()
{
    if (GetView() == nullptr)
    {
        Refresh();
        return;
    }
    if (m_Model.HasConversion())
        QueueDrawing();
}

// Needs a window and a fitted conversion; both callers check for them.
void HxOverViewCtrl::QueueDrawing()
{
    QueueLayerDrawing(m_Buffer, m_Window->GetLayerCollection(), m_Window->GetDrawingQueue(),
                      m_Model.GetConversion(), true);
    // Without a queue the repaint is asked for here instead of being left to
    // HxDrawingReadyMessage.
    if (m_Window->GetDrawingQueue() == nullptr)
        Refresh();
}

std::intptr_t HxOverViewCtrl::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    if (message.m_Id == HxDrawingReadyMessage)
        Refresh(false);
    return 0;
}

void HxOverViewCtrl::Paint(HxCanvas& canvas)
{
    const wxSize size = GetClientSize();
    const HxPixelRect client{0, 0, size.x, size.y};
    HxLayerView* view = GetView();
    canvas.FillRect(client, 0x00FFFFFFu);
    // With no view, a message text in the view or nothing to fit, the control stays plain white.
    if (view == nullptr || !view->GetMessageText().empty() || !UpdateImage())
        return;
    const HxPixel2WorldCoorConv& conversion = m_Model.GetConversion();
    const bool painted = m_Buffer->PaintImage(
        [&](const HxDrawingSurface& image)
        {
            // The image may have been drawn for an earlier conversion. Placing it by its own world
            // rectangle through the current one keeps it in the right spot, stretched, until the
            // new drawing arrives.
            const HxWorldRect& world = image.GetWorldRect();
            if (world.right > world.left && world.top > world.bottom)
            {
                HxPixelRect target;
                conversion.World2Pixel(world, target);
                if (target.Width() > 0 && target.Height() > 0)
                    canvas.StretchBlit(target, image, image.GetPixelRect());
            }
        });
    if (!painted)
        return;
    const auto frame = [&](const HxWorldRect& world)
    {
        // An empty or NaN rectangle gets no frame.
        if (!(world.right > world.left) || !(world.top > world.bottom))
            return;
        HxPixelRect pixels;
        conversion.World2Pixel(world, pixels);
        canvas.FrameRect(pixels, 0x00000000u);
    };
    frame(m_Window->GetCore().GetLastFullExtent());
    // The dragged frame is painted from its tracked place, not inverted over the image.
    if (m_Model.IsDragging())
        canvas.FrameRect(m_Model.GetFrame(), 0x00000000u);
    else
        frame(view->GetVisibleWorldRect());
}

void HxOverViewCtrl::OnPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    cairo_t* context = nullptr;
    // With a native Cairo context the canvas paints straight onto the window; otherwise the same
    // Paint goes into a surface that is copied over pixel by pixel.
    if (wxGraphicsContext* graphics = dc.GetGraphicsContext())
        context = static_cast<cairo_t*>(graphics->GetNativeContext());
    if (context != nullptr)
    {
        HxCanvas canvas(context);
        Paint(canvas);
        return;
    }
    const wxSize size = GetClientSize();
    HxDrawingSurface surface(size.x, size.y);
    {
        // The block ends the canvas's life before the surface's pixels are read.
        HxCanvas canvas(surface);
        Paint(canvas);
    }
    // A wxImage needs at least one pixel each way, while the client area may be empty.
    wxImage image(std::max(size.x, 1), std::max(size.y, 1));
    surface.BeginPixelAccess();
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
        {
            // Pixels are 0x00RRGGBB, so 0x00FF8000 splits into 255, 128 and 0.
            const uint32_t pixel = surface.GetPixel(x, y);
            image.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
        }
    dc.DrawBitmap(wxBitmap(image), 0, 0);
}

void HxOverViewCtrl::OnSize(wxSizeEvent& event)
{
    event.Skip();
    UpdateImage();
    Refresh();
}

void HxOverViewCtrl::OnPress(int x, int y)
{
    HxLayerView* view = GetView();
    if (view == nullptr || !m_Model.HasConversion())
        return;
    const HxWorldRect visible = view->GetVisibleWorldRect();
    if (!m_Model.Press(x, y, &visible))
        return;
    if (!HasCapture())
        CaptureMouse();
    SetCursor(wxCursor(wxCURSOR_SIZING));
    Refresh();
}

void HxOverViewCtrl::OnMove(int x, int y)
{
    if (!m_Model.IsDragging())
        return;
    const wxSize size = GetClientSize();
    // The capture also delivers moves from outside, which are skipped. The last place in the model
    // stays as it was, so the frame makes up the whole distance when the pointer returns.
    if (x < 0 || y < 0 || x >= size.x || y >= size.y)
        return;
    if (m_Model.Move(x, y))
        Refresh();
}

void HxOverViewCtrl::OnRelease(int /*x*/, int /*y*/)
{
    HxLayerView* view = GetView();
    // Released ahead of the view test, so the mouse is freed even when the view has gone during
    // the drag.
    if (HasCapture())
        ReleaseMouse();
    if (view == nullptr)
    {
        m_Model.Cancel();
        return;
    }
    const HxWorldRect viewWorld = view->GetPresenter().GetConversion().GetWorldRect();
    // A button release that no press began yields nothing and leaves the main view alone.
    if (const std::optional<HxWorldRect> world = m_Model.Release(viewWorld))
    {
        SetCursor(wxCursor(wxCURSOR_ARROW));
        view->GetPresenter().SetWorldRect(*world);
    }
    Refresh();
}

HxOverViewBar::HxOverViewBar(wxWindow* parent, wxWindowID id)
    : HxBarBase(parent, id), m_Ctrl(new HxOverViewCtrl(this, OverViewCtrlId))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_Ctrl, 1, wxEXPAND);
    SetSizer(sizer);
}

HxOverViewBar::~HxOverViewBar() = default;

void HxOverViewBar::UpdateState()
{
    // The window has to be handed over first, because UpdateImage takes its extent and queue from
    // it.
    m_Ctrl->SetLayerWindow(GetLayerWindow());
    m_Ctrl->UpdateImage();
    m_Ctrl->Refresh();
}
