/*
 * Holds the state of a gradient editor and turns mouse positions into changes of the gradient.
 * Layout places the button, the label strip and the bar, and the other methods measure against
 * m_Bar: XOf and PositionOf convert between stop positions and pixels, OnPress selects, adds or
 * starts to drag a stop, and OnMove shifts the dragged one. Paint runs Layout itself if that has
 * not happened yet, so mouse calls make sense only after one of the two. The rectangles that
 * PaintMarker draws and those tested for presses have to agree.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxGradientEditorModel.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGradientDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr uint32_t GradientBlack = 0x000000u;

// Right and bottom are exclusive, so two rectangles that share an edge never both claim a pixel.
bool RectContains(const HxPixelRect& rect, int x, int y)
{
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

HxPixelRect ShrunkRect(const HxPixelRect& rect, int by)
{
    return HxPixelRect{rect.left + by, rect.top + by, rect.right - by, rect.bottom - by};
}

int RoundHalfUp(double value)
{
    return static_cast<int>(std::floor(value + 0.5));
}
} // namespace

void HxGradientEditorModel::Layout(int width, int height, int textWidth, int textHeight)
{
    const int l = 4;
    const int t = 4;
    const int r = width - 4;
    const int b = height - 4;
    const int w = textWidth + 4;
    const int h = textHeight + 4;
    m_ButtonPlace = HxPixelRect{r - w, t + h, r, t + h + 25};
    m_Labels = HxPixelRect{l + 5, t, r - w - 5, t + h};
    // The bar ends 20 pixels above the lower margin, because the markers reach down to its bottom
    // + 20. With a width of 400 and a text width of 60 it runs from x = 9 to x = 327.
    m_Bar = HxPixelRect{l + 5, t + h, r - w - 5, b - 20};
    m_LaidOut = true;
}

int HxGradientEditorModel::XOf(double position) const
{
    // The width less one puts position 1.0 on the last column inside the bar: with 101 columns,
    // 0.5 falls 50 pixels right of m_Bar.left.
    return RoundHalfUp((m_Bar.Width() - 1) * position) + m_Bar.left;
}

double HxGradientEditorModel::PositionOf(int x) const
{
    const int span = m_Bar.Width() - 1;
    // The result is not clamped: an x left of the bar gives a negative position. A bar of one
    // column or less gives 0.0 instead of a division by zero.
    return span > 0 ? static_cast<double>(x - m_Bar.left) / span : 0.0;
}

int HxGradientEditorModel::StopAt(int x, int y) const
{
    const int bottom = m_Bar.bottom;
    for (std::size_t k = 0; k < m_Gradient.stops.size(); ++k)
    {
        // Where markers overlap, the stop with the lower index wins.
        const int sx = XOf(m_Gradient.stops[k].position);
        if (RectContains(HxPixelRect{sx - 4, bottom + 10, sx + 6, bottom + 20}, x, y))
            return static_cast<int>(k);
    }
    return -1;
}

HxGradientEditorModel::Press HxGradientEditorModel::OnPress(int x, int y)
{
    const int bottom = m_Bar.bottom;
    // The two end markers are tested before the stops, so they win where a stop's marker overlaps
    // them.
    if (RectContains(HxPixelRect{m_Bar.left - 3, bottom + 5, m_Bar.left + 7, bottom + 20}, x, y))
    {
        m_Selected = StartMarker;
        return Press::Selected;
    }
    if (RectContains(HxPixelRect{m_Bar.right - 6, bottom + 5, m_Bar.right + 4, bottom + 20}, x, y))
    {
        m_Selected = EndMarker;
        return Press::Selected;
    }
    const std::vector<HxGradientStop>& stops = m_Gradient.stops;
    if (const int k = StopAt(x, y); k >= 0)
    {
        m_PressPoint = HxPixelPoint{x, y};
        m_Selected = k;
        m_Dragging = true;
        const auto index = static_cast<std::size_t>(k);
        // The limits come from the neighbours at the moment of the press. They keep a dragged stop
        // from passing another one, so m_Selected stays the right index for the whole drag.
        m_DragLow = index == 0 ? m_Bar.left + 7 : XOf(stops[index - 1].position) + 6;
        m_DragHigh = index + 1 == stops.size() ? m_Bar.right - 6 : XOf(stops[index + 1].position) - 4;
        return Press::Dragging;
    }
    if (!RectContains(m_Bar, x, y))
        return Press::Nothing;
    // A new stop needs ten pixels of distance from both ends and from the other stops: with the
    // bar starting at 9, a press at x = 18 adds nothing.
    if (std::abs(x - XOf(0.0)) < 10 || std::abs(x - XOf(1.0)) < 10)
        return Press::Nothing;
    for (const HxGradientStop& stop : stops)
        if (std::abs(x - XOf(stop.position)) < 10)
            return Press::Nothing;
    const double position = PositionOf(x);
    if (!(position > 0.0 && position < 1.0))
        return Press::Nothing;
    m_Gradient.AddStop({GradientBlack, position});
    // The new stop's index is looked up by its exact position, as the list may hold it anywhere.
    // Adding selects the stop but does not start a drag.
    for (std::size_t k = 0; k < stops.size(); ++k)
        if (stops[k].position == position)
        {
            m_Selected = static_cast<int>(k);
            break;
        }
    return Press::Added;
}

bool HxGradientEditorModel::OnMove(int x)
{
    if (!m_Dragging || m_Selected < 0 || m_Selected >= static_cast<int>(m_Gradient.stops.size()))
        return false;
    x = std::max(x, m_DragLow + 5);
    // The upper limit is applied last, so it wins where the neighbours leave no room for both.
    x = std::min(x, m_DragHigh - 5);
    double position = PositionOf(x);
    const int span = m_Bar.Width() - 1;
    if (m_Classes > 1 && span > 0)
    {
        const double step = 1.0 / (m_Classes - 1);
        const double nearest = std::round(position / step) * step;
        // Within three pixels the stop snaps to a class boundary. With 5 classes the step is 0.25;
        // on a span of 300 the tolerance is 0.01, so 0.743 becomes 0.75.
        if (std::abs(position - nearest) <= 3.0 / span)
            position = nearest;
    }
    m_Gradient.stops[static_cast<std::size_t>(m_Selected)].position = position;
    return true;
}

HxGradientEditorModel::Cursor HxGradientEditorModel::CursorAt(int x, int y) const
{
    if (m_Dragging || StopAt(x, y) >= 0)
        return Cursor::SizeWE;
    if (RectContains(m_Bar, x, y))
        return Cursor::Hand;
    return Cursor::Arrow;
}

void HxGradientEditorModel::DeleteStop(int index)
{
    if (index >= 0 && index < static_cast<int>(m_Gradient.stops.size()))
        m_Gradient.stops.erase(m_Gradient.stops.begin() + index);
    // Later stops have moved down by one, so a kept index would mean another stop.
    m_Selected = NoMarker;
    m_Dragging = false;
}

std::optional<uint32_t> HxGradientEditorModel::GetSelectedColour() const
{
    if (m_Selected == StartMarker)
        return m_Gradient.startColour;
    if (m_Selected == EndMarker)
        return m_Gradient.endColour;
    if (m_Selected >= 0 && m_Selected < static_cast<int>(m_Gradient.stops.size()))
        return m_Gradient.stops[static_cast<std::size_t>(m_Selected)].colour;
    return std::nullopt;
}

bool HxGradientEditorModel::SetSelectedColour(uint32_t colour)
{
    if (m_Selected == StartMarker)
        m_Gradient.startColour = colour;
    else if (m_Selected == EndMarker)
        m_Gradient.endColour = colour;
    else if (m_Selected >= 0 && m_Selected < static_cast<int>(m_Gradient.stops.size()))
        m_Gradient.stops[static_cast<std::size_t>(m_Selected)].colour = colour;
    else
        return false;
    return true;
}

void HxGradientEditorModel::PaintMarker(HxCanvas& canvas, int x, int y, uint32_t colour, bool selected,
                                        bool isStop, const ButtonDrawer& drawButton) const
{
    const int top = isStop ? 9 : 4;
    if (isStop)
    {
        if (selected)
            canvas.SetBrush(GradientBlack);
        else
            canvas.SetNullBrush();
        canvas.Polygon({{x, y}, {x + 5, y + 9}, {x - 5, y + 9}});
    }
    // The button face is the very rectangle that OnPress and StopAt test; change them together.
    if (drawButton)
        drawButton(HxPixelRect{x - 4, y + top + 1, x + 6, y + 20});
    HxPixelRect frame{x - 5, y + top, x + 6, y + 20};
    canvas.FrameRect(frame, GradientBlack);
    // A selected end marker shows a second frame, while a selected stop shows a filled triangle.
    if (selected && !isStop)
    {
        frame = ShrunkRect(frame, 1);
        canvas.FrameRect(frame, GradientBlack);
    }
    canvas.FillRect(ShrunkRect(frame, 2), colour);
}

void HxGradientEditorModel::Paint(HxCanvas& canvas, int width, int height, uint32_t background,
                                  const ButtonDrawer& drawButton)
{
    canvas.FillRect(HxPixelRect{0, 0, width, height}, background);
    canvas.SetFont(HxDefaultCanvasFont);
    canvas.SetTextBackground(false);
    canvas.SetTextColour(GradientBlack);
    canvas.SetPen(HxPenSolid, 1, GradientBlack);
    const std::string editText = "Edit colour:";
    // The text size is known only with a canvas, hence the layout at the first paint. Later paints
    // keep it, so a new size needs a call of Layout.
    if (!m_LaidOut)
    {
        const HxPixelPoint extent = canvas.GetTextExtent(editText);
        Layout(width, height, extent.x, extent.y);
    }

    const int textTop = [&](const std::string& text)
    {
        return m_Labels.top + (m_Labels.Height() - canvas.GetTextExtent(text).y) / 2;
    }("Top");
    canvas.TextOut(m_Labels.left, textTop, "Top");
    canvas.TextOut(m_Labels.right - canvas.GetTextExtent("Bottom").x, textTop, "Bottom");
    const HxPixelPoint edit = canvas.GetTextExtent(editText);
    canvas.TextOut(m_ButtonPlace.left + (m_ButtonPlace.Width() - edit.x) / 2,
                   m_Labels.top + (m_Labels.Height() - edit.y) / 2, editText);

    const int span = m_Bar.Width() - 1;
    if (m_Classes > 1)
        for (int k = 0; k < m_Classes; ++k)
        {
            // These ticks mark the positions to which OnMove snaps: 5 classes on a span of 300
            // give 0, 75, 150, 225 and 300.
            const int x = RoundHalfUp(static_cast<double>(k) * span / (m_Classes - 1)) + m_Bar.left;
            canvas.MoveTo(x, m_Bar.top);
            canvas.LineTo(x, m_Bar.top - 4);
        }

    canvas.FrameRect(m_Bar, GradientBlack);
    HxGradientDrawer::Draw(canvas, m_Bar, m_Gradient);

    const int y = m_Bar.bottom;
    PaintMarker(canvas, m_Bar.left + 1, y, m_Gradient.startColour, m_Selected == StartMarker, false,
                drawButton);
    PaintMarker(canvas, m_Bar.right - 2, y, m_Gradient.endColour, m_Selected == EndMarker, false, drawButton);
    for (std::size_t k = 0; k < m_Gradient.stops.size(); ++k)
        PaintMarker(canvas, XOf(m_Gradient.stops[k].position), y, m_Gradient.stops[k].colour,
                    m_Selected == static_cast<int>(k), true, drawButton);
}
