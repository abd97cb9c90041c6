/*
 * Extends the toolkit's list control in two ways. HxListCtrl shows the full text of a cell as a
 * tip when the column is too narrow for it: pointer moves in the item area are turned into a cell,
 * m_Tracker tells whether that cell has changed, and ShowTip sets or removes the tip.
 * HxListCtrlGrid draws radio buttons and a graph icon into cells and can keep columns from being
 * resized. The icon is painted by code at the end and loaded by the grid as a library resource,
 * once in colour and once in grey.
 */
#include "LandweaveMFCUISDK/HxListCtrl.h"

#include "HxLibraryResources.h"

#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxControlDrawer.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/MFCUtils.h"

#include <wx/dc.h>
#include <wx/image.h>
#include <wx/scrolwin.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr int IconSize = 16;
constexpr unsigned GraphIconId = 8012;
} // namespace

namespace LandweaveMFCUISDK::Controls
{

wxWindow* HxListCtrl::FindItemArea(wxListCtrl& list)
{
    // The toolkit's generic list is a header window over an item window, whose class it does not
    // publish: the item window is the child at the address the list keeps.
    for (wxWindow* child : list.GetChildren())
        if (static_cast<const void*>(child) == static_cast<const void*>(list.m_mainWin))
            return child;
    // Without a matching child the list serves as its own item area, so the result is never null.
    return &list;
}

// The base constructor runs first and creates the list's windows, so FindItemArea can already
// search them in the initialiser.
HxListCtrl::HxListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxListCtrl(parent, id, position, size, style), m_ItemArea(FindItemArea(*this))
{
    // The item area receives the pointer, so it carries the handlers and the tip.
    m_ItemArea->Bind(wxEVT_MOTION, &HxListCtrl::OnMouseMove, this);
    m_ItemArea->Bind(wxEVT_LEAVE_WINDOW, &HxListCtrl::OnMouseLeave, this);
}

// Turning tips off also removes the one that is set; turning them on shows nothing until ShowTip
// runs again.
void HxListCtrl::EnableToolTips(bool enable)
{
    m_TipsEnabled = enable;
    if (!enable)
        m_ItemArea->UnsetToolTip();
}

int HxListCtrl::SetMaxTipWidth(int width)
{
    const int previous = m_MaxTipWidth;
    m_MaxTipWidth = width;
    return previous;
}

std::string HxListCtrl::GetTipText() const
{
    const wxToolTip* tip = m_ItemArea->GetToolTip();
    return tip != nullptr ? tip->GetTip().utf8_string() : std::string();
}

long HxListCtrl::ColumnAt(const wxPoint& point) const
{
    int flags = 0;
    long column = -1;
    HitTest(point, flags, &column);
    // When the hit test leaves the column at -1, it is worked out from the column widths below.
    if (column >= 0)
        return column;
    int x = point.x;
    // Column widths add up from the left end of the content, while the point counts from the
    // visible edge. In a list scrolled 50 pixels to the right, x 30 lies at 80.
    if (const auto* scrolled = dynamic_cast<const wxScrollHelperBase*>(m_ItemArea))
        x = scrolled->CalcUnscrolledPosition(point).x;
    int right = 0;
    for (int i = 0; i < GetColumnCount(); ++i)
    {
        right += GetColumnWidth(i);
        // The right edge belongs to the next column. With widths 100 and 60, x 99 gives column 0,
        // x 100 gives column 1 and x 160 gives -1.
        if (x < right)
            return i;
    }
    return -1;
}

void HxListCtrl::OnMouseMove(wxMouseEvent& event)
{
    event.Skip();
    int flags = 0;
    const long item = HitTest(event.GetPosition(), flags);
    // Only the label counts; over an item's icon or the empty area the pointer is on no cell.
    const bool onLabel = item != wxNOT_FOUND && (flags & wxLIST_HITTEST_ONITEMLABEL) != 0;
    const long column = onLabel ? ColumnAt(event.GetPosition()) : -1;
    // The handler goes on only when the tracker reports a change, so the text is not measured
    // again for each pointer move.
    if (!m_Tracker.Move(onLabel && column >= 0, item, column))
        return;
    if (!m_Tracker.IsHovering())
    {
        ShowTip("");
        return;
    }
    const wxString text = GetItemText(item, static_cast<int>(column));
    wxRect label;
    GetSubItemRect(item, column, label, wxLIST_RECT_LABEL);
    const int width = GetTextExtent(text).x;
    // An empty text makes ShowTip remove the tip, which would otherwise still show the previous
    // cell's text.
    ShowTip(HxListTipRule::Fits(width, label.width, static_cast<int>(column))
                ? std::string()
                : HxListTipRule::TipText(text.utf8_string()));
}

void HxListCtrl::OnMouseLeave(wxMouseEvent& event)
{
    event.Skip();
    m_Tracker.Leave();
    ShowTip("");
}

void HxListCtrl::ShowTip(const std::string& text)
{
    if (text.empty() || !m_TipsEnabled)
        m_ItemArea->UnsetToolTip();
    else
        m_ItemArea->SetToolTip(LandweaveMFCUISDK::ShownText(text));
}

HxListCtrlGrid::HxListCtrlGrid(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                               long style)
    : wxListCtrl(parent, id, position, size, style)
{
    wxBitmap icon;
    {
        // The picture is this library's own, whichever module is current.
        MFCUtils::HxResourceHandle library;
        // The library handle exists only inside this block, so it covers the load and nothing
        // after it.
        icon = MFCUtils::LoadResourceImage(HxResourceBitmap, GraphIconId);
    }
    // If the picture cannot be loaded, both bitmaps stay unset and DrawGraphIcon paints only the
    // white ground.
    if (icon.IsOk())
    {
        m_GraphIcon = icon;
        // The grey copy is drawn as it is: its colours without the alpha.
        wxImage grey = icon.ConvertToImage();
        // The image is a separate copy, so the coloured icon keeps its colours.
        MFCUtils::ConvertToGreyscale(grey);
        grey.ClearAlpha();
        m_GreyGraphIcon = wxBitmap(grey);
    }
    Bind(wxEVT_LIST_COL_BEGIN_DRAG,
         [this](wxListEvent& event)
         {
             // Only the exact value 1 allows dragging; any other value vetoes it.
             if (m_ColumnsResizable != 1)
                 event.Veto();
             else
                 event.Skip();
         });
}

wxRect HxListCtrlGrid::GetIconRect(const wxRect& cell)
{
    // Halves are cut to whole pixels: x 10 and width 41 give 10 + 20 - 8 = 22. A cell lower than
    // 16 pixels lets the icon stick out: y 0 and height 12 give a top of -2.
    const int left = cell.x + cell.width / 2 - IconSize / 2;
    const int top = cell.y + cell.height / 2 - IconSize / 2;
    return wxRect(left, top, IconSize, IconSize);
}

void HxListCtrlGrid::DrawRadioButton(wxDC& dc, const wxRect& rect, bool selected)
{
    const MFCUtils::HxControlDrawer drawer(MFCUtils::HxControlDrawer::Themed);
    if (selected)
        drawer.DrawRadioButtonSelected(this, dc, rect);
    else
        drawer.DrawRadioButtonDefault(this, dc, rect);
}

void HxListCtrlGrid::DrawGraphIcon(wxDC& dc, const wxRect& rect, bool enabled)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(rect.x - 1, rect.y, rect.width + 2, rect.height);
    const wxRect square = GetIconRect(rect);
    // The coloured icon is drawn with its transparency over the white ground, the grey one
    // without, since its alpha has been removed.
    if (enabled && m_GraphIcon.IsOk())
        dc.DrawBitmap(m_GraphIcon, square.GetPosition(), true);
    else if (!enabled && m_GreyGraphIcon.IsOk())
        dc.DrawBitmap(m_GreyGraphIcon, square.GetPosition(), false);
}

} // namespace LandweaveMFCUISDK::Controls

namespace
{
/// A small line graph, 16 x 16: two dark axes and a blue line rising in steps; the rest transparent
/// white.
struct GraphIcon
{
    std::uint32_t pixels[IconSize * IconSize];
    HxImageResource image;

    // The image refers to the pixels of this same object, so the object must stay where it was
    // built; ListGraphIcon keeps it as a static.
    GraphIcon() : pixels{}, image{IconSize, IconSize, pixels}
    {
        constexpr std::uint32_t Clear = 0x00FFFFFFu;
        constexpr std::uint32_t Axis = 0xFF404040u;
        constexpr std::uint32_t Line = 0xFF1F5FBFu;
        for (std::uint32_t& pixel : pixels)
            pixel = Clear;
        // Running from 1 to 14 leaves the outermost pixels free; the axes meet at column 1, row
        // 14.
        for (int i = 1; i < IconSize - 1; ++i)
        {
            pixels[i * IconSize + 1] = Axis;                // the vertical axis
            pixels[(IconSize - 2) * IconSize + i] = Axis;   // the horizontal axis
        }
        const int points[][2] = {{3, 11}, {6, 7}, {9, 9}, {13, 3}};
        for (int p = 0; p + 1 < 4; ++p)
        {
            const int x0 = points[p][0], y0 = points[p][1], x1 = points[p + 1][0], y1 = points[p + 1][1];
            // The longer distance sets the number of steps, so the line has no gaps. From (3, 11)
            // to (6, 7) it is 4, and step 2 lands on (4, 9). Neighbouring points must differ, or
            // the divisor would be 0.
            const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
            for (int s = 0; s <= steps; ++s)
            {
                const int x = x0 + (x1 - x0) * s / steps;
                const int y = y0 + (y1 - y0) * s / steps;
                pixels[y * IconSize + x] = Line;
                // A second pixel below makes the line two rows thick. The lowest point, in row 11,
                // reaches row 12 and stays clear of the axis in row 14.
                pixels[(y + 1) * IconSize + x] = Line;
            }
        }
    }
};
} // namespace

const HxImageResource* LandweaveMFCUISDK::Resources::ListGraphIcon()
{
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // valid.
    static const GraphIcon icon;
    return &icon.image;
}
