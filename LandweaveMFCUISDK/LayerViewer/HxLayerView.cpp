/*
 * Hosts a layer view in a wxWidgets window. Toolkit events are turned into plain coordinates,
 * flags and key numbers and handed to the presenter, which decides what happens and calls back
 * through its site interface for repainting, scroll bars, cursor, capture, menus and tips.
 * Painting goes the same way, either straight onto the window's cairo context or into an
 * off-screen surface, which the clipboard copy and the printout use as well. Command ids are
 * lowered when a menu is built and raised again when a command arrives, so both directions must
 * share one offset.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxLayerView.h"

#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingBuffer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindowCore.h"
#include "LandweaveMFCUISDK/LayerViewer/HxSurfaceImage.h"
#include "LandweaveMFCUISDK/LayerViewer/HxTitleTip.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/menu.h>
#include <wx/print.h>
#include <wx/scrolbar.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <cairo.h>

#include <cstring>
#include <exception>

using LandweaveMFCUISDK::LayerViewer::HxViewGeometry;

namespace
{
// The toolkit's menu ids stay below 0x7FFF: the view's and the layers' command ids (58023 to
// 58044) travel through its menus lowered by this much.
constexpr int MenuIdOffset = 30000;

/// The system's key number of a toolkit key code; 0 for keys the layers never see by number.
unsigned VirtualKey(int code)
{
    // Letters and digits have the numbers of their upper-case ASCII characters, so 'c' (99) and
    // 'C' both give 67.
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return static_cast<unsigned>(code);
    if (code >= 'a' && code <= 'z')
        return static_cast<unsigned>(code - 'a' + 'A');
    switch (code)
    {
    case WXK_LEFT:
        return HxVirtualKey::Left;
    case WXK_UP:
        return HxVirtualKey::Up;
    case WXK_RIGHT:
        return HxVirtualKey::Right;
    case WXK_DOWN:
        return HxVirtualKey::Down;
    case WXK_DELETE:
        return HxVirtualKey::Delete;
    case WXK_BACK:
        return 0x08;
    case WXK_TAB:
        return 0x09;
    case WXK_RETURN:
        return 0x0D;
    case WXK_ESCAPE:
        return 0x1B;
    case WXK_SPACE:
        return 0x20;
    case WXK_PAGEUP:
        return 0x21;
    case WXK_PAGEDOWN:
        return 0x22;
    case WXK_END:
        return 0x23;
    case WXK_HOME:
        return 0x24;
    case WXK_INSERT:
        return 0x2D;
    // The 0 makes OnKeyDown skip the event, which leaves the key to the toolkit.
    default:
        return 0;
    }
}

// Folds the buttons and modifier keys held during the event into one bit set, the form the
// presenter passes on to the layers. Left button plus Shift gives HxMouseLeftButton |
// HxMouseShift; nothing held gives 0.
unsigned MouseStateFlags(const wxMouseState& state)
{
    unsigned flags = 0;
    if (state.LeftIsDown())
        flags |= HxMouseLeftButton;
    if (state.RightIsDown())
        flags |= HxMouseRightButton;
    if (state.MiddleIsDown())
        flags |= HxMouseMiddleButton;
    if (state.ShiftDown())
        flags |= HxMouseShift;
    if (state.ControlDown())
        flags |= HxMouseControl;
    return flags;
}

/// One page with the view's picture scaled to fit it.
class HxLayerViewPrintout : public wxPrintout
{
public:
    // The view is kept by reference and rendered only when a page is printed, so it has to outlive
    // the printout.
    explicit HxLayerViewPrintout(HxLayerView& view) : wxPrintout(view.GetLabel()), m_View(view) {}

    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override
    {
        *minPage = *maxPage = *pageFrom = *pageTo = 1;
    }
    bool OnPrintPage(int page) override
    {
        wxDC* dc = GetDC();
        if (page != 1 || dc == nullptr)
            return false;
        const wxBitmap picture = m_View.RenderClient();
        // A view without area gives an invalid bitmap. Returning true then leaves the page blank,
        // whereas false would cancel the print job.
        if (!picture.IsOk())
            return true;
        // Sets the scale and origin of the page's DC, so it has to come before the bitmap is drawn
        // at 0, 0.
        FitThisSizeToPage(picture.GetSize());
        dc->DrawBitmap(picture, 0, 0);
        return true;
    }

private:
    HxLayerView& m_View;
};
} // namespace

// Only ids from the first layer command up to ShowInformation are lowered: 58023 becomes 28023.
// Other ids pass unchanged. OnCommand adds the same offset to get the command back.
int HxMenuIdOfCommand(unsigned command)
{
    return command >= HxViewCommand::FirstLayerCommand && command <= HxViewCommand::ShowInformation
               ? static_cast<int>(command) - MenuIdOffset
               : static_cast<int>(command);
}

// The caller owns the returned menu. An item whose text is exactly HX_SEPARATOR becomes a
// separator line and its id is ignored.
wxMenu* HxBuildContextMenu(const std::vector<HxContextMenuItem>& items)
{
    auto* menu = new wxMenu();
    for (const HxContextMenuItem& item : items)
    {
        if (item.text == "HX_SEPARATOR")
            menu->AppendSeparator();
        else
            menu->Append(HxMenuIdOfCommand(item.id), LandweaveMFCUISDK::ShownText(item.text));
    }
    return menu;
}

// Turns the presenter's cursor description into a toolkit cursor. A kind other than arrow or
// resource gives wxNullCursor, which OnSetCursor takes as a sign to leave the choice to the
// toolkit.
wxCursor HxToolkitCursor(const HxLayerCursor& cursor)
{
    if (cursor.kind == HxLayerCursor::EArrow)
        return wxCursor(wxCURSOR_ARROW);
    if (cursor.kind != HxLayerCursor::EResource)
        return wxNullCursor;
    // Made once per number, on the window thread.
    static std::map<unsigned short, wxCursor> cursors;
    const auto known = cursors.find(cursor.id);
    if (known != cursors.end())
        return known->second;
    // The arrow remains the result when the resource is not found or its image has no area.
    wxCursor made(wxCURSOR_ARROW);
    const auto* resource = static_cast<const HxCursorResource*>(
        LandweaveMFCUISDK::MFCUtils::FindResource(HxResourceCursor, cursor.id));
    if (resource != nullptr && resource->image.width > 0 && resource->image.height > 0)
    {
        const int width = static_cast<int>(resource->image.width);
        const int height = static_cast<int>(resource->image.height);
        wxImage image(width, height, false);
        // The alpha plane has to exist before SetAlpha can write to it. The image memory starts
        // uncleared, which is fine because the loop writes each pixel.
        image.InitAlpha();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Pixels hold alpha in the top byte, then red, green and blue: 0x80FF0000 is red
                // 255 with alpha 128.
                const uint32_t pixel = resource->image.pixels[static_cast<std::size_t>(y) * width + x];
                image.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
                image.SetAlpha(x, y, static_cast<unsigned char>(pixel >> 24));
            }
        // The cursor constructor reads the hotspot from the image's options, so both must be set
        // before the cursor is made.
        image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, static_cast<int>(resource->hotspotX));
        image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, static_cast<int>(resource->hotspotY));
        made = wxCursor(image);
    }
    cursors.emplace(cursor.id, made);
    return made;
}

HxLayerViewBase::HxLayerViewBase(wxWindow* parent, wxWindowID id, long style)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, style)
{
}

HxLayerViewBase::~HxLayerViewBase() = default;

// The presenter is created before the events are bound, because the handlers use m_Presenter
// without testing it. The scroll bars and the tip must exist earlier still, since the presenter
// reaches them through the site calls.
HxLayerView::HxLayerView(wxWindow* parent, HxLayerWindowCore& core, wxWindowID id)
    : HxLayerViewBase(parent, id, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE),
      LandweaveMFCUISDK::HxWxHostWindow(this)
{
    // Tells the toolkit that the paint handler draws the whole background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_HorizontalBar = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
    m_VerticalBar = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    m_HorizontalBar->Hide();
    m_VerticalBar->Hide();
    m_Tip = new HxTitleTip(this);
    m_Tip->Disable();

    // Layers given back by a drawing whose view has gone die on the window thread.
    auto buffer = std::make_shared<HxDrawingBuffer>(static_cast<LandweaveLib::HxHostWindow*>(this),
                                                    [](std::function<void()> call)
                                                    {
                                                        // CallAfter queues the call for the event loop, so
                                                        // another thread can hand work to the window thread.
                                                        // Without an application object the call is dropped.
                                                        if (wxAppConsole* app = wxAppConsole::GetInstance())
                                                            app->CallAfter(std::move(call));
                                                    });
    Site& site = *this;
    m_Presenter = std::make_unique<HxLayerViewPresenter>(core, site, std::move(buffer),
                                                         wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this),
                                                         wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));

    Bind(wxEVT_PAINT, &HxLayerView::OnPaint, this);
    // The empty handler swallows the event, so the window is not cleared before each paint and
    // does not flicker.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_SIZE, &HxLayerView::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &HxLayerView::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &HxLayerView::OnMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &HxLayerView::OnMouse, this);
    Bind(wxEVT_RIGHT_DOWN, &HxLayerView::OnMouse, this);
    Bind(wxEVT_MOTION, &HxLayerView::OnMouse, this);
    Bind(wxEVT_MOUSEWHEEL, &HxLayerView::OnMouseWheel, this);
    Bind(wxEVT_LEAVE_WINDOW, &HxLayerView::OnLeave, this);
    Bind(wxEVT_SET_CURSOR, &HxLayerView::OnSetCursor, this);
    Bind(wxEVT_KEY_DOWN, &HxLayerView::OnKeyDown, this);
    Bind(wxEVT_CONTEXT_MENU, &HxLayerView::OnContextMenu, this);
    // Scroll events are command events and travel up from the two child bars to this window, so
    // one handler here serves both.
    Bind(wxEVT_SCROLL_LINEUP, &HxLayerView::OnScroll, this);
    Bind(wxEVT_SCROLL_LINEDOWN, &HxLayerView::OnScroll, this);
    Bind(wxEVT_SCROLL_PAGEUP, &HxLayerView::OnScroll, this);
    Bind(wxEVT_SCROLL_PAGEDOWN, &HxLayerView::OnScroll, this);
    Bind(wxEVT_SCROLL_THUMBTRACK, &HxLayerView::OnScroll, this);
    Bind(wxEVT_SCROLL_THUMBRELEASE, &HxLayerView::OnScroll, this);
    Bind(wxEVT_SCROLL_CHANGED, &HxLayerView::OnScroll, this);
    Bind(wxEVT_KILL_FOCUS, &HxLayerView::OnKillFocus, this);
    // Lowering by a constant keeps the ids in order, so a single range covers the layers' and the
    // view's commands.
    Bind(wxEVT_MENU, &HxLayerView::OnCommand, this, HxMenuIdOfCommand(HxViewCommand::FirstLayerCommand),
         HxMenuIdOfCommand(HxViewCommand::ShowInformation));
    Bind(wxEVT_MENU, &HxLayerView::OnCommand, this, wxID_COPY);
    Bind(wxEVT_MENU, &HxLayerView::OnCommand, this, wxID_UNDO);
    Bind(wxEVT_MENU, &HxLayerView::OnCommand, this, wxID_REDO);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Print(false); }, wxID_PRINT);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Print(true); }, wxID_PREVIEW);
    // The toolkit expects a window that captures the pointer to handle losing it as well.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &HxLayerView::OnCaptureLost, this);
}

HxLayerView::~HxLayerView()
{
    // A window must not be destroyed while it still holds the capture.
    if (HasCapture())
        wxWindow::ReleaseMouse();
    // Takes the view's waiting drawings out of the queue and cuts the buffer from this window
    // before the host window goes.
    m_Presenter.reset();
    // The busy cursor is counted for the whole application; what this view began and did not end
    // has to be undone here.
    while (m_WaitCursors > 0)
        EndWaitCursor();
}

// Wakes the presenter when a drawing is ready. The test of m_Presenter covers a message handled
// during construction or after the destructor has reset it. Every message is answered with 0.
std::intptr_t HxLayerView::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    if (message.m_Id == HxDrawingReadyMessage && m_Presenter)
        m_Presenter->OnDrawingReady();
    return 0;
}

void HxLayerView::InvalidateView()
{
    // Only marks the window as dirty. Painting happens later in OnPaint, so several requests in a
    // row can end in one paint.
    Refresh(true);
}

// Lays the bars along the right and bottom edges of the geometry's client rectangle, which
// therefore ends where the bars begin. With a client of 783 × 583 the horizontal bar starts at y
// 583 and is 783 wide. The geometry has to be up to date before this is called.
void HxLayerView::ScrollBarsChanged()
{
    const HxViewGeometry& geometry = m_Presenter->GetGeometry();
    const HxViewGeometry::ScrollBar& horizontal = geometry.GetHorizontalBar();
    const HxViewGeometry::ScrollBar& vertical = geometry.GetVerticalBar();
    const HxPixelRect client = geometry.GetClientRect();
    if (horizontal.shown)
    {
        m_HorizontalBar->SetSize(0, client.bottom, client.Width(), geometry.GetHorizontalThickness());
        // The page serves both as the size of the thumb and as the step of a page scroll.
        m_HorizontalBar->SetScrollbar(horizontal.position, horizontal.page, horizontal.maximum,
                                      horizontal.page);
    }
    if (vertical.shown)
    {
        m_VerticalBar->SetSize(client.right, 0, geometry.GetVerticalThickness(), client.Height());
        m_VerticalBar->SetScrollbar(vertical.position, vertical.page, vertical.maximum, vertical.page);
    }
    // Shown only after being placed, so a bar does not appear at its former position first.
    m_HorizontalBar->Show(horizontal.shown);
    m_VerticalBar->Show(vertical.shown);
}

// The toolkit stacks captures. The test keeps this window at one capture, so that a single
// ReleaseMouse ends it.
void HxLayerView::CaptureMouse()
{
    if (!HasCapture())
        wxWindow::CaptureMouse();
}

void HxLayerView::ReleaseMouse()
{
    if (HasCapture())
        wxWindow::ReleaseMouse();
}

void HxLayerView::TakeFocus()
{
    // The presenter asks for the focus on each pointer move; the test avoids setting it again
    // every time.
    if (FindFocus() != this)
        SetFocus();
}

void HxLayerView::SetCursor(const HxLayerCursor& cursor)
{
    wxWindow::SetCursor(HxToolkitCursor(cursor));
}

void HxLayerView::ShowContextMenu(const std::vector<HxContextMenuItem>& items, const HxPixelPoint& point)
{
    std::unique_ptr<wxMenu> menu(HxBuildContextMenu(items));
    // Returns once the menu has been dismissed, so the local owner keeps the menu alive for as
    // long as it is needed.
    PopupMenu(menu.get(), point.x, point.y);
}

void HxLayerView::ShowTip(const std::string& text, const HxPixelPoint& point)
{
    // The presenter works in client pixels, while the tip is placed in screen coordinates.
    const wxPoint screen = ClientToScreen(wxPoint(point.x, point.y));
    m_Tip->ShowText(text, screen.x, screen.y);
}

void HxLayerView::HideTip()
{
    if (m_Tip->IsShown())
        m_Tip->Hide();
}

// Counts this view's share of the application-wide busy cursor, so that the destructor can take
// back exactly that share.
void HxLayerView::BeginWaitCursor()
{
    ++m_WaitCursors;
    wxBeginBusyCursor();
}

void HxLayerView::EndWaitCursor()
{
    // A surplus end is ignored; passing it on would end a busy cursor begun elsewhere.
    if (m_WaitCursors == 0)
        return;
    --m_WaitCursors;
    wxEndBusyCursor();
}

// Paints the client area off-screen through the same presenter call as the window, without the
// scroll bars. It shares Paint's side effects: it counts as the first paint and may queue a
// drawing. An empty client gives an invalid bitmap, which callers test with IsOk.
wxBitmap HxLayerView::RenderClient()
{
    const HxPixelRect client = m_Presenter->GetGeometry().GetClientRect();
    if (client.Width() <= 0 || client.Height() <= 0)
        return wxBitmap();
    HxDrawingSurface surface(client.Width(), client.Height());
    {
        // The inner scope ends the canvas before the pixels are accessed, so nothing is still
        // drawing when they are read.
        HxCanvas canvas(surface);
        m_Presenter->Paint(canvas);
    }
    surface.BeginPixelAccess();
    return wxBitmap(HxSurfaceToImage(surface, surface.GetPixelRect()));
}

// Copies only the part of the client that shows the map, leaving out the white around the full
// extent.
void HxLayerView::CopyToClipboard()
{
    const HxPixel2WorldCoorConv& conversion = m_Presenter->GetConversion();
    HxPixelRect visible;
    conversion.World2Pixel(m_Presenter->GetVisibleWorldRect(), visible);
    const HxPixelRect client = m_Presenter->GetGeometry().GetClientRect();
    // Rounding from world to pixels can reach past the client, so the edges are clamped: -1 to 801
    // in a client 800 wide becomes 0 to 800. The rectangle must lie within the surface it is cut
    // from.
    visible.left = std::max(visible.left, client.left);
    visible.top = std::max(visible.top, client.top);
    visible.right = std::min(visible.right, client.right);
    visible.bottom = std::min(visible.bottom, client.bottom);
    if (visible.Width() <= 0 || visible.Height() <= 0)
        return;
    // The surface covers the whole client because Paint works in client coordinates; the visible
    // part is cut out afterwards.
    HxDrawingSurface surface(client.Width(), client.Height());
    {
        HxCanvas canvas(surface);
        m_Presenter->Paint(canvas);
    }
    surface.BeginPixelAccess();
    const wxBitmap bitmap(HxSurfaceToImage(surface, visible));
    // A clipboard that cannot be opened stays as it was.
    if (wxTheClipboard->Open())
    {
        // The clipboard takes ownership of the data object.
        wxTheClipboard->SetData(new wxBitmapDataObject(bitmap));
        wxTheClipboard->Close();
    }
}

// An invalid bitmap removes the picture that is shown with messages.
void HxLayerView::SetPicture(const wxBitmap& picture)
{
    if (!picture.IsOk())
    {
        m_Presenter->SetPicture(nullptr);
        return;
    }
    const wxImage image = picture.ConvertToImage();
    HxDrawingSurface surface(image.GetWidth(), image.GetHeight());
    surface.BeginPixelAccess();
    // Image data is packed as three bytes per pixel without row padding, so one pointer can run
    // through both loops. The bytes 200, 100, 50 become 0x00C86432; transparency is not carried
    // over.
    const unsigned char* rgb = image.GetData();
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x, rgb += 3)
            surface.SetPixel(x, y, (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2]);
    surface.EndPixelAccess();
    // The presenter makes its own copy, so the local surface may go when the function returns.
    m_Presenter->SetPicture(&surface);
}

void HxLayerView::Print(bool preview)
{
    if (preview)
    {
        // The preview owns both printouts: the first draws the preview pages, the second is used
        // when printing is started from the preview.
        auto* printPreview =
            new wxPrintPreview(new HxLayerViewPrintout(*this), new HxLayerViewPrintout(*this));
        if (!printPreview->IsOk())
        {
            // Deleting the preview deletes its two printouts as well.
            delete printPreview;
            return;
        }
        // From here the frame owns the preview and deletes it on closing.
        auto* frame = new wxPreviewFrame(printPreview, wxGetTopLevelParent(this), GetLabel());
        frame->Initialize();
        frame->Show();
        return;
    }
    wxPrinter printer;
    HxLayerViewPrintout printout(*this);
    // The last argument asks for the print dialog. The printer does not take over the printout, so
    // it can live on the stack.
    printer.Print(this, &printout, true);
}

void HxLayerView::OnPaint(wxPaintEvent& /*event*/)
{
    // A paint handler has to create its paint DC even if nothing is drawn afterwards.
    wxPaintDC dc(this);
    cairo_t* context = nullptr;
    // The cast holds only where the toolkit's graphics context is backed by cairo, as in its GTK
    // port. Without a context the view is rendered to a bitmap below.
    if (wxGraphicsContext* graphics = dc.GetGraphicsContext())
        context = static_cast<cairo_t*>(graphics->GetNativeContext());
    if (context != nullptr)
    {
        HxCanvas canvas(context);
        m_Presenter->Paint(canvas);
        return;
    }
    const wxBitmap picture = RenderClient();
    if (picture.IsOk())
        dc.DrawBitmap(picture, 0, 0);
}

void HxLayerView::OnSize(wxSizeEvent& event)
{
    const wxSize size = GetClientSize();
    m_Presenter->OnSize(size.x, size.y);
    // The presenter stops early when the size is unchanged or the window is being updated, so the
    // bars are placed here in either case.
    ScrollBarsChanged();
    event.Skip();
}

void HxLayerView::OnMouse(wxMouseEvent& event)
{
    const unsigned flags = MouseStateFlags(event);
    const int x = event.GetX();
    const int y = event.GetY();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN)
        m_Presenter->OnLButtonDown(flags, x, y);
    else if (type == wxEVT_LEFT_UP)
        m_Presenter->OnLButtonUp(flags, x, y);
    else if (type == wxEVT_LEFT_DCLICK)
        m_Presenter->OnLButtonDblClk(flags, x, y);
    else if (type == wxEVT_RIGHT_DOWN)
        m_Presenter->OnRButtonDown(flags, x, y);
    else if (type == wxEVT_MOTION)
        m_Presenter->OnMouseMove(flags, x, y);
    // Skipping lets the toolkit's own handling of the click or move go on as well.
    event.Skip();
}

void HxLayerView::OnMouseWheel(wxMouseEvent& event)
{
    // The presenter uses only the sign of the rotation.
    m_Presenter->OnMouseWheel(event.GetWheelRotation());
}

void HxLayerView::OnLeave(wxMouseEvent& event)
{
    m_Presenter->OnMouseLeave();
    event.Skip();
}

void HxLayerView::OnSetCursor(wxSetCursorEvent& event)
{
    // Filled by the presenter but not used for the decision: the validity of the toolkit cursor
    // alone settles it.
    bool handled = false;
    const HxLayerCursor cursor = m_Presenter->GetCursor(event.GetX(), event.GetY(), handled);
    // The language resources are where the tool cursors come from while the cursor is chosen.
    LandweaveMFCUISDK::MFCUtils::HxResourceHandle resources(
        HxResourceManagerSingleton::Instance().GetModule());
    const wxCursor toolkit = HxToolkitCursor(cursor);
    if (toolkit.IsOk())
        event.SetCursor(toolkit);
    else
        event.Skip();
    (void)handled;
}

void HxLayerView::OnKeyDown(wxKeyEvent& event)
{
    unsigned modifiers = 0;
    if (event.ControlDown())
        modifiers |= HxModifierControl;
    if (event.ShiftDown())
        modifiers |= HxModifierShift;
    if (event.AltDown())
        modifiers |= HxModifierAlt;
    const unsigned key = VirtualKey(event.GetKeyCode());
    if (key == 0)
    {
        event.Skip();
        return;
    }
    // Each key repeat arrives as an event of its own, hence the count of 1. The event is not
    // skipped, so no character event follows a key that was mapped.
    m_Presenter->OnKeyDown(key, 1, 0, modifiers);
}

void HxLayerView::OnContextMenu(wxContextMenuEvent& event)
{
    wxPoint point = event.GetPosition();
    // A menu opened from the keyboard has no position and goes to the middle of the client: 400,
    // 300 in a window of 800 × 600.
    point = point == wxDefaultPosition ? wxPoint(GetClientSize().x / 2, GetClientSize().y / 2)
                                       : ScreenToClient(point);
    m_Presenter->OnContextMenu(point.x, point.y);
}

void HxLayerView::OnScroll(wxScrollEvent& event)
{
    const wxEventType type = event.GetEventType();
    // Dragging and releasing the thumb have no branch below and stay with Track.
    int code = HxViewGeometry::Track;
    if (type == wxEVT_SCROLL_LINEUP)
        code = HxViewGeometry::LineUp;
    else if (type == wxEVT_SCROLL_LINEDOWN)
        code = HxViewGeometry::LineDown;
    else if (type == wxEVT_SCROLL_PAGEUP)
        code = HxViewGeometry::PageUp;
    else if (type == wxEVT_SCROLL_PAGEDOWN)
        code = HxViewGeometry::PageDown;
    else if (type == wxEVT_SCROLL_CHANGED)
        code = HxViewGeometry::EndScroll;
    m_Presenter->OnScroll(event.GetOrientation() == wxHORIZONTAL, code, event.GetPosition());
}

void HxLayerView::OnKillFocus(wxFocusEvent& event)
{
    wxWindow* next = event.GetWindow();
    // The tip survives only when the focus moves to the tip or back to this window. When no window
    // is named, the pointer is null and the tip is hidden.
    if (next != m_Tip && next != this)
        HideTip();
    event.Skip();
}

void HxLayerView::OnCommand(wxCommandEvent& event)
{
    // Undoes HxMenuIdOfCommand: 28023 becomes 58023. The toolkit's standard ids were not lowered,
    // so the cases below replace the sum.
    unsigned id = static_cast<unsigned>(event.GetId() + MenuIdOffset);
    if (event.GetId() == wxID_COPY)
        id = HxViewCommand::EditCopy;
    else if (event.GetId() == wxID_UNDO)
        id = HxViewCommand::EditUndo;
    else if (event.GetId() == wxID_REDO)
        id = HxViewCommand::EditRedo;
    // A command the presenter does not know travels on to the parent windows.
    if (!m_Presenter->OnCommand(id))
        event.Skip();
}

void HxLayerView::OnCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
    // The toolkit took the pointer away: the drag ends where it is.
    const wxPoint point = ScreenToClient(wxGetMousePosition());
    // Only a pan or a band drag holds the capture. The button-up handler calls ReleaseMouse, whose
    // HasCapture test copes with a capture that is already gone.
    if (m_Presenter->IsPanning() || m_Presenter->IsTrackingBand())
        m_Presenter->OnLButtonUp(0, point.x, point.y);
}
