/*
 * Sizes windows and combo box lists to their text, and loads, converts and draws bitmaps with
 * alpha. The combo box functions share one map of widths: filling or measuring a box stores the
 * width worked out from its widest text, and a later query reads it back. Bitmap colours move
 * between straight and premultiplied form, so a caller has to know which form it holds.
 */
#include "LandweaveMFCUISDK/MFCUtils.h"

#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveLib/HxStringUtil.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/bitmap.h>
#include <wx/ctrlsub.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/rawbmp.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <algorithm>
#include <map>

namespace LandweaveMFCUISDK::MFCUtils
{
namespace
{
// The drop-down widths given to boxes, until the box is destroyed. Window thread only.
std::map<const wxWindow*, int>& DroppedWidths()
{
    static std::map<const wxWindow*, int> widths;
    return widths;
}

void SetDroppedWidth(wxControlWithItems& box, int width)
{
    auto& widths = DroppedWidths();
    // Must be tested before the assignment below, because an existing entry means the destroy
    // handler is already bound. Without that handler a new box at the same address would inherit
    // the old width.
    if (widths.find(&box) == widths.end())
    {
        const wxWindow* key = &box;
        box.Bind(wxEVT_DESTROY,
                 [key](wxWindowDestroyEvent& event)
                 {
                     // Destroy events of child windows travel up to their parents, so one for
                     // another window must not drop this entry.
                     if (event.GetEventObject() == key)
                         DroppedWidths().erase(key);
                     event.Skip();
                 });
    }
    widths[&box] = width;
}

int TextWidth(const wxWindow& window, const wxString& text)
{
    return window.GetTextExtent(text).GetWidth();
}
} // namespace

wxSize SizeWindowToContent(wxWindow& window, bool measureOnly)
{
    const wxSize extent = window.GetTextExtent(window.GetLabel());
    if (!measureOnly)
        window.SetSize(extent);
    return extent;
}

// Adds the border to the wanted client size: a window of 210 x 130 with a client area of 200 x 100
// needs 310 x 230 to hold 300 x 200.
wxSize WindowSizeFromClientSize(const wxWindow* window, const wxSize& clientSize)
{
    if (window == nullptr)
        return clientSize;
    return clientSize + window->GetSize() - window->GetClientSize();
}

void MoveOrSizeChild(wxWindow* parent, int childId, int dx, int dy, int dw, int dh)
{
    if (parent == nullptr)
        return;
    wxWindow* child = parent->FindWindow(childId);
    // Only a direct child: a deeper window's rectangle is not in the parent's client coordinates.
    if (child == nullptr || child == parent || child->GetParent() != parent)
        return;
    const wxRect rect = child->GetRect();
    // Without the flag wx reads -1 as "leave as it is", so a child at x 4 moved by -5 would stay
    // put.
    child->SetSize(rect.x + dx, rect.y + dy, rect.width + dw, rect.height + dh, wxSIZE_ALLOW_MINUS_ONE);
    child->Refresh();
}

// Widest text plus an edge on both sides and a scroll bar: texts of 40 and 90, an edge of 2 and a
// scroll bar of 15 give 90 + 4 + 15 = 109.
int DroppedWidthForTextWidths(const std::vector<int>& textWidths)
{
    int widest = 0;
    for (int width : textWidths)
        widest = std::max(widest, width);
    int edge = wxSystemSettings::GetMetric(wxSYS_EDGE_X);
    int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X);
    // Metrics the toolkit cannot tell come as -1; they add no room then.
    return widest + 2 * std::max(edge, 0) + std::max(scrollBar, 0);
}

int FillComboBoxWithStrings(wxControlWithItems& box, const std::vector<std::string>& strings, bool clearFirst)
{
    if (clearFirst)
        box.Clear();
    std::vector<int> widths;
    widths.reserve(strings.size());
    for (const std::string& text : strings)
    {
        const wxString item = LandweaveMFCUISDK::ShownText(ConvertUtf8ToCurrentStringType(text));
        box.Append(item);
        widths.push_back(TextWidth(box, item));
    }
    const int width = DroppedWidthForTextWidths(widths);
    SetDroppedWidth(box, width);
    return width;
}

wxString GetComboBoxString(const wxControlWithItems& box)
{
    const int selection = box.GetSelection();
    if (selection == wxNOT_FOUND)
        return wxString();
    return box.GetString(static_cast<unsigned>(selection));
}

int SizeDroppedWidthToContent(wxControlWithItems& box)
{
    std::vector<int> widths;
    for (unsigned i = 0; i < box.GetCount(); ++i)
        widths.push_back(TextWidth(box, box.GetString(i)));
    const int width = DroppedWidthForTextWidths(widths);
    SetDroppedWidth(box, width);
    return width;
}

int GetDroppedWidth(const wxControlWithItems& box)
{
    const auto& widths = DroppedWidths();
    // Looked up without inserting, since an entry made here would keep SetDroppedWidth from
    // binding its destroy handler; 0 means no width was stored.
    const auto found = widths.find(&box);
    return found != widths.end() ? found->second : 0;
}

// Works in place, so run it once per bitmap: at alpha 128 a red of 200 becomes 200 * 128 / 255 =
// 100, and a second run would make it 50.
void PremultiplyBitmapAlpha(wxBitmap& bitmap)
{
    if (!bitmap.IsOk() || !bitmap.HasAlpha())
        return;
    wxAlphaPixelData data(bitmap);
    if (!data)
        return;
    wxAlphaPixelData::Iterator row(data);
    for (int y = 0; y < data.GetHeight(); ++y)
    {
        wxAlphaPixelData::Iterator pixel = row;
        for (int x = 0; x < data.GetWidth(); ++x, ++pixel)
        {
            const unsigned alpha = pixel.Alpha();
            pixel.Red() = static_cast<unsigned char>(pixel.Red() * alpha / 255);
            pixel.Green() = static_cast<unsigned char>(pixel.Green() * alpha / 255);
            pixel.Blue() = static_cast<unsigned char>(pixel.Blue() * alpha / 255);
        }
        row.OffsetY(data, 1);
    }
}

// Expects premultiplied colours, and crops to the top left corner rather than scaling when the
// bitmap is larger than the given size.
void DrawIcon(wxDC& dc, const wxBitmap& bitmap, int x, int y, int width, int height)
{
    if (!bitmap.IsOk() || width <= 0 || height <= 0)
        return;
    wxImage image = bitmap.ConvertToImage();
    const int w = std::min(width, image.GetWidth());
    const int h = std::min(height, image.GetHeight());
    if (w <= 0 || h <= 0)
        return;
    if (w != image.GetWidth() || h != image.GetHeight())
        image = image.GetSubImage(wxRect(0, 0, w, h));
    if (image.HasAlpha())
    {
        // The toolkit blends straight colours: undo the premultiplication on the copy.
        unsigned char* rgb = image.GetData();
        const unsigned char* alpha = image.GetAlpha();
        for (int i = 0; i < w * h; ++i)
        {
            // Rounded division by alpha: 100 at alpha 128 gives (25500 + 64) / 128 = 199. The cap
            // catches colours above their alpha, and alpha 0 gives black instead of a division by
            // zero.
            const unsigned a = alpha[i];
            for (int c = 0; c < 3; ++c)
                rgb[3 * i + c] =
                    a == 0 ? 0
                           : static_cast<unsigned char>(std::min(255u, (rgb[3 * i + c] * 255u + a / 2) / a));
        }
    }
    dc.DrawBitmap(wxBitmap(image), x, y, image.HasAlpha());
}

// Each share is cut to a whole number before adding: white gives 76 + 150 + 28 = 254.
unsigned char GreyValue(unsigned char red, unsigned char green, unsigned char blue)
{
    const int grey =
        static_cast<int>(red * 0.3) + static_cast<int>(green * 0.59) + static_cast<int>(blue * 0.11);
    return static_cast<unsigned char>(grey);
}

void ConvertToGreyscale(wxImage& image)
{
    if (!image.IsOk())
        return;
    unsigned char* rgb = image.GetData();
    const long count = static_cast<long>(image.GetWidth()) * image.GetHeight();
    for (long i = 0; i < count; ++i)
    {
        unsigned char* pixel = rgb + 3 * i;
        pixel[0] = pixel[1] = pixel[2] = GreyValue(pixel[0], pixel[1], pixel[2]);
    }
}

wxBitmap LoadResourceImage(unsigned kind, unsigned id)
{
    const auto* resource = static_cast<const HxImageResource*>(FindResource(kind, id));
    if (resource == nullptr || resource->width == 0 || resource->height == 0)
        return wxBitmap();
    wxImage image(static_cast<int>(resource->width), static_cast<int>(resource->height), false);
    // The image starts uncleared and without alpha; SetAlpha needs the channel made here, and the
    // loop fills every pixel.
    image.InitAlpha();
    for (std::uint32_t y = 0; y < resource->height; ++y)
        for (std::uint32_t x = 0; x < resource->width; ++x)
        {
            // Rows lie one after another, each pixel with alpha in its top byte: 0x80FF4020 is
            // alpha 128, red 255, green 64, blue 32.
            const std::uint32_t pixel = resource->pixels[y * resource->width + x];
            image.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
            image.SetAlpha(x, y, pixel >> 24);
        }
    return wxBitmap(image);
}

} // namespace LandweaveMFCUISDK::MFCUtils
