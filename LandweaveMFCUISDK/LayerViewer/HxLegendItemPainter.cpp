/*
 * Paints the classes of a map legend, each as a swatch and a label with room for a selection
 * button in front. DrawItem paints one class and hands back the place of its button instead of
 * drawing it, so that the caller can add the button by its own means. DrawPicture stacks the same
 * items on one surface, which the caller sizes beforehand with GetPictureSize. The transparency
 * passed to both comes from SwatchTransparency, which relies on a test shared by all painters and
 * guarded by a mutex.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxLegendItemPainter.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxColorUtilities.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendText.h"

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <mutex>

namespace
{
std::mutex& TestLock()
{
    static std::mutex lock;
    return lock;
}

// The caller holds TestLock for as long as it uses the returned reference. Until a test is set the
// function is empty and converts to false.
std::function<bool(const HxLayer&)>& TransparentDrawerTest()
{
    static std::function<bool(const HxLayer&)> test;
    return test;
}
} // namespace

// A height of zero or less becomes 1, so the swatch keeps a positive side.
HxLegendItemPainter::HxLegendItemPainter(int textHeight) : m_TextHeight(std::max(textHeight, 1)) {}

// A label between underscores is shown underlined without them: "_Total_" gives "Total". The
// length must be above 2, so "__" stays as it is and no label is stripped down to nothing.
std::string HxLegendItemPainter::ShownLabel(const std::string& label, bool& underlined)
{
    const std::string shown = HxShownLegendText(label);
    underlined = shown.size() > 2 && shown.front() == '_' && shown.back() == '_';
    return underlined ? shown.substr(1, shown.size() - 2) : shown;
}

// An index outside the legend paints nothing. Callers tell by the width of the returned rectangle
// whether there is a button to draw; its coordinates are those of the canvas.
HxLegendItemPainter::Button HxLegendItemPainter::DrawItem(HxCanvas& canvas, const HxPixelRect& rect,
                                                          const HxMapLegend& legend, int index,
                                                          float transparency) const
{
    Button button;
    if (index < 0 || index >= legend.GetNClasses())
        return button;
    const HxPixelRect inner{rect.left + 4, rect.top + 4, rect.right - 4, rect.bottom - 4};
    int swatchLeft = inner.left;
    // A selected index below zero means that the legend offers no selection. With a text height of
    // 16 and a left edge of 0, the swatch then starts at 4, otherwise at 4 + 16 + 5 = 25.
    if (legend.GetSelectedIndex() >= 0)
    {
        button.rect = HxPixelRect{inner.left, inner.top, inner.left + m_TextHeight, inner.top + m_TextHeight};
        button.checked = index == legend.GetSelectedIndex();
        swatchLeft += m_TextHeight + 5;
    }
    const HxPixelRect swatch{swatchLeft, inner.top, swatchLeft + m_TextHeight, inner.top + m_TextHeight};
    canvas.Rectangle(swatch);
    // One pixel in on each side, so that the filling leaves the outline standing.
    const HxPixelRect area{swatch.left + 1, swatch.top + 1, swatch.right - 1, swatch.bottom - 1};
    const uint32_t value = legend.GetColorItems()[static_cast<std::size_t>(index)];
    if (legend.GetLegendValueType() == 1)
    {
        // A width class shows its line, cut to the swatch.
        const int width = std::min(static_cast<int>(value & 0xFFu), area.Height());
        if (width > 0)
        {
            // The pen is put back afterwards because DrawPicture paints the next items on the same
            // canvas.
            const int penStyle = canvas.GetPenStyle();
            const int penWidth = canvas.GetPenWidth();
            const uint32_t penColour = canvas.GetPenColour();
            canvas.SetPen(HxPenSolid, width, 0);
            const int middle = area.top + area.Height() / 2;
            canvas.MoveTo(area.left, middle);
            canvas.LineTo(area.right, middle);
            canvas.SetPen(penStyle, penWidth, penColour);
        }
    }
    else
    {
        const uint32_t colour =
            transparency != 0.0f ? HxColorUtilities::ApplyTransparency(value, transparency) : value;
        canvas.FillRect(area, colour);
    }
    bool underlined = false;
    const std::string label = ShownLabel(legend.GetNameItems()[static_cast<std::size_t>(index)], underlined);
    canvas.SetFont(HxLegendLabelFont);
    canvas.SetUnderline(underlined);
    canvas.TextOut(swatch.right + 5, inner.top, label);
    canvas.SetUnderline(false);
    return button;
}

// The widest label plus a margin of two item heights, or three when there are buttons. Five
// classes with an item height of 24 and a widest label of 100 give 148 by 120, or 172 by 120 with
// buttons.
HxPixelPoint HxLegendItemPainter::GetPictureSize(HxCanvas& measure, const HxMapLegend& legend) const
{
    const int classes = legend.GetNClasses();
    if (classes <= 0)
        return HxPixelPoint{0, 0};
    // This has to be the font that DrawItem writes with, or the measured widths would not fit the
    // labels.
    measure.SetFont(HxLegendLabelFont);
    int widest = 0;
    for (const std::string& name : legend.GetNameItems())
        widest = std::max(widest, measure.GetTextExtent(HxShownLegendText(name)).x);
    const int margin = (legend.GetSelectedIndex() >= 0 ? 3 : 2) * GetItemHeight();
    return HxPixelPoint{widest + margin, GetItemHeight() * classes};
}

// The returned rectangles are in surface coordinates and in class order, ready to be drawn over
// the finished picture.
std::vector<HxLegendItemPainter::Button> HxLegendItemPainter::DrawPicture(HxDrawingSurface& surface,
                                                                          const HxMapLegend& legend,
                                                                          float transparency) const
{
    std::vector<Button> buttons;
    surface.Fill(0x00FFFFFFu);
    HxCanvas canvas(surface);
    for (int i = 0; i < legend.GetNClasses(); ++i)
    {
        const HxPixelRect item{0, i * GetItemHeight(), surface.GetWidth(), (i + 1) * GetItemHeight()};
        const Button button = DrawItem(canvas, item, legend, i, transparency);
        if (button.rect.Width() > 0)
            buttons.push_back(button);
    }
    return buttons;
}

float HxLegendItemPainter::SwatchTransparency(const HxLayer* layer)
{
    if (layer == nullptr || layer->GetTypeName() != "HxGridLayer")
        return 0.0f;
    {
        // The test runs with the lock held, so it must not call SwatchTransparency or
        // SetTransparentDrawerTest itself: the mutex is not recursive. The setting is read after
        // the lock is released.
        std::lock_guard<std::mutex> guard(TestLock());
        if (!TransparentDrawerTest() || !TransparentDrawerTest()(*layer))
            return 0.0f;
    }
    // A setting that is no number would otherwise end the painting of the list.
    try
    {
        return boost::lexical_cast<float>(layer->GetSetting("transparancy"));
    }
    catch (const boost::bad_lexical_cast&)
    {
        return 0.0f;
    }
}

// An empty function switches the swatch transparency off again. The lock makes a replacement wait
// for a test that is still running.
void HxLegendItemPainter::SetTransparentDrawerTest(std::function<bool(const HxLayer&)> test)
{
    std::lock_guard<std::mutex> guard(TestLock());
    TransparentDrawerTest() = std::move(test);
}
