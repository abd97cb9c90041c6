/*
 * Shows a small popup with text of one or more lines near a point of its parent window. ShowText
 * measures the lines, has the rectangle placed against the parent's client area and repaints;
 * OnPaint splits the stored text again and draws it. Both must use the same font and line heights,
 * or the text will not fit the popup.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxTitleTip.h"

#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerViewPresenter.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <vector>

namespace
{
// The result has at least one line: an empty text gives one empty line, and "a\n\nb" gives three.
std::vector<wxString> Lines(const std::string& text)
{
    std::vector<wxString> lines;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t end = text.find('\n', start);
        lines.push_back(LandweaveMFCUISDK::ShownText(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

constexpr int Margin = 3;
} // namespace

HxTitleTip::HxTitleTip(wxWindow* parent)
    : wxPopupWindow(parent, wxBORDER_SIMPLE), m_Parent(parent),
      m_Font(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT))
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    Bind(wxEVT_PAINT, &HxTitleTip::OnPaint, this);
}

HxTitleTip::~HxTitleTip() = default;

void HxTitleTip::ShowText(const std::string& text, int x, int y)
{
    m_Text = text;
    wxClientDC dc(this);
    dc.SetFont(m_Font);
    int width = 0;
    int height = 0;
    for (const wxString& line : Lines(text))
    {
        // An empty line is measured as a blank, so that it takes up the height of a line.
        const wxSize size = dc.GetTextExtent(line.empty() ? wxString(" ") : line);
        width = std::max(width, size.x);
        height += size.y;
    }
    // The popup is placed in screen coordinates, so the client area is converted to them.
    const wxPoint origin = m_Parent->ClientToScreen(wxPoint(0, 0));
    const wxSize client = m_Parent->GetClientSize();
    const HxPixelRect rect =
        HxPlaceTitleTip(HxPixelPoint{width, height}, x, y,
                        HxPixelRect{origin.x, origin.y, origin.x + client.x, origin.y + client.y});
    SetSize(rect.left, rect.top, rect.Width(), rect.Height());
    if (!IsShown())
        Show();
    Refresh();
}

void HxTitleTip::OnPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    dc.SetFont(m_Font);
    dc.SetTextForeground(GetForegroundColour());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    int y = Margin;
    for (const wxString& line : Lines(m_Text))
    {
        dc.DrawText(line, Margin, y);
        // The step must match the measuring in ShowText.
        y += dc.GetTextExtent(line.empty() ? wxString(" ") : line).y;
    }
}
