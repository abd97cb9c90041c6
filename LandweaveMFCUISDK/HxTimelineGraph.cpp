/*
 * Puts the time-line chart into a wxWidgets window and supplies the button that opens it. The
 * window passes sizes, refreshes and painting to m_Chart, which draws into an off-screen surface
 * that is then copied to the screen in one go. Its context menu copies the chart's data to the
 * clipboard as text. The pictures for the button and the window icon are computed pixel by pixel
 * and fetched as bitmaps through the library's resource lookup.
 */
#include "LandweaveMFCUISDK/HxTimelineGraph.h"

#include "HxLibraryResources.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxUIManager.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxSurfaceImage.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <cstdint>

namespace
{
/// A 16 × 16 picture of a rising red line over grey axes, on white; `framed` adds a dark border
/// (the window's icon).
struct GraphImage
{
    std::uint32_t pixels[16 * 16];
    HxImageResource image;

    // The image member points at this object's own pixels, so a copy would still refer to the
    // original's array. The users below therefore keep one static object and hand out its address.
    explicit GraphImage(bool framed) : pixels{}, image{16, 16, pixels}
    {
        constexpr std::uint32_t Opaque = 0xFF000000u;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                std::uint32_t colour = 0xFFFFFFu;
                if (framed && (x == 0 || y == 0 || x == 15 || y == 15))
                    colour = 0x404040u;
                else if (x == 2 || y == 13)
                    colour = 0x808080u;
                // The line: up from (3, 11) to (13, 3) in two slopes.
                const int lineY = x <= 8 ? 11 - (x - 3) / 2 : 9 - (x - 8);
                // Worked rows: x = 3 gives 11, x = 8 gives 9 and x = 13 gives 4, each drawn two
                // pixels high. This test comes last so that red wins over the axes.
                if (x >= 3 && x <= 13 && (y == lineY || y == lineY + 1))
                    colour = 0xFF0000u;
                pixels[y * 16 + x] = Opaque | colour;
            }
    }
};

} // namespace

wxBitmap HxLoadLibraryBitmap(unsigned id)
{
    const auto* image = static_cast<const HxImageResource*>(
        HxFindResourceIn(LandweaveMFCUISDK::MFCUtils::GetLibraryModule(), HxResourceBitmap, id));
    // An unknown id gives an invalid bitmap, which callers can detect with IsOk.
    if (image == nullptr)
        return wxBitmap();
    HxDrawingSurface surface(static_cast<int>(image->width), static_cast<int>(image->height));
    // White lies under the icon wherever its pixels do not cover the surface.
    surface.Fill(0xFFFFFFu);
    {
        HxCanvas canvas(surface);
        canvas.DrawIcon(0, 0, *image);
    }
    return wxBitmap(HxSurfaceToImage(surface, surface.GetPixelRect()));
}

const HxImageResource* LandweaveMFCUISDK::Resources::TimelineGraphButtonImage()
{
    // Built on the first call and kept until the program ends; the caller must not free it.
    static const GraphImage image(false);
    return &image.image;
}

const HxImageResource* LandweaveMFCUISDK::Resources::TimelineGraphWindowIcon()
{
    static const GraphImage image(true);
    return &image.image;
}

bool HxTimelineGraph::Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
{
    // The chart paints every pixel of the client area itself, from an off-screen picture.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The chart is laid out from the client size, so a resize has to repaint the whole area and
    // not just the uncovered strip.
    if (!wxWindow::Create(parent, id, position, size, wxFULL_REPAINT_ON_RESIZE))
        return false;
    Bind(wxEVT_PAINT, &HxTimelineGraph::OnPaint, this);
    Bind(wxEVT_CONTEXT_MENU, &HxTimelineGraph::OnContextMenu, this);
    UpdateControlAreas();
    // Lines may have been added before the window was created; their limits are worked out now.
    if (GetNumGraphPoints() > 0)
        UpdateMinMaxCache();
    return true;
}

void HxTimelineGraph::Refresh(bool eraseBackground, const wxRect* rect)
{
    // The chart is brought up to date before the repaint is requested, so the next paint shows its
    // new state.
    m_Chart.Refresh();
    wxWindow::Refresh(eraseBackground, rect);
}

void HxTimelineGraph::UpdateControlAreas()
{
    const wxSize client = GetClientSize();
    m_Chart.UpdateControlAreas(client.x, client.y);
}

void HxTimelineGraph::OnPaint(wxPaintEvent& /*event*/)
{
    // The paint context is made even when nothing will be drawn: on Windows the area stays invalid
    // without it, and paint events would keep coming.
    wxPaintDC dc(this);
    const wxSize client = GetClientSize();
    if (client.x <= 0 || client.y <= 0)
        return;
    HxDrawingSurface surface(client.x, client.y);
    {
        HxCanvas canvas(surface);
        m_Chart.Paint(canvas, client.x, client.y);
    }
    dc.DrawBitmap(wxBitmap(HxSurfaceToImage(surface, surface.GetPixelRect())), 0, 0);
}

void HxTimelineGraph::OnContextMenu(wxContextMenuEvent& event)
{
    // A menu opened from the keyboard has no pointer position and appears at the window's corner;
    // otherwise the position is in screen coordinates and must be converted.
    wxPoint position = event.GetPosition();
    position = position == wxDefaultPosition ? wxPoint(0, 0) : ScreenToClient(position);
    wxMenu menu;
    menu.Append(HxTimelineGraphCopyCommand, "Copy data to clipboard");
    // Closing the menu without a choice returns another id, so the bell sounds just for a copy
    // that failed.
    if (GetPopupMenuSelectionFromUser(menu, position) == HxTimelineGraphCopyCommand && !CopyToClipboard())
        wxBell();
}

bool HxTimelineGraph::CopyToClipboard()
{
    // The locker opens the clipboard and closes it on each way out of this method.
    wxClipboardLocker locker;
    if (!locker)
        return false;
    wxTheClipboard->Clear();
    // The clipboard takes ownership of the data object, so it is not deleted here.
    return wxTheClipboard->SetData(new wxTextDataObject(LandweaveMFCUISDK::ShownText(FormatClipboardData())));
}

bool HxTimeLineGraphButton::Create(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                   const wxSize& size)
{
    if (!wxBitmapButton::Create(parent, id, HxLoadLibraryBitmap(HxTimeLineGraphButtonBitmap), position, size))
        return false;
    Bind(wxEVT_BUTTON, &HxTimeLineGraphButton::OnClicked, this, GetId());
    return true;
}

void HxTimeLineGraphButton::OnClicked(wxCommandEvent& event)
{
    // Without a manager or a name there is no graph to show, and skipping the event lets a parent
    // window handle the click.
    if (m_UIManager == nullptr || m_Name.empty())
    {
        event.Skip();
        return;
    }
    m_UIManager->ShowTimelineGraphWindow(m_Name, m_Index);
}
