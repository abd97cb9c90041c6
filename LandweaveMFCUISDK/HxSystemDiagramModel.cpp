/*
 * Keeps the clickable areas of a diagram, in original and scaled pixels, together with the one
 * highlight rectangle. Areas get their scaled rectangle through their owner's factor, and hit
 * tests use only that one. A move changes the highlight and returns what has to be repainted; a
 * click tells the areas under the point.
 */
#include "LandweaveMFCUISDK/HxSystemDiagramModel.h"

namespace LandweaveMFCUISDK::Controls
{
namespace
{
int Truncated(int value, double factor)
{
    // The cast cuts towards zero: 5 at factor 0.5 gives 2.
    return static_cast<int>(value * factor);
}

bool IsEmpty(const HxPixelRect& rect)
{
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

bool Holds(const HxPixelRect& rect, int x, int y)
{
    // Right and bottom are exclusive, so areas that share an edge never both hold a pixel.
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}
} // namespace

void HxSystemDiagramModel::MBBArea::SetRect(const HxPixelRect& rect)
{
    unscaled = rect;
    // Without an owner there is no factor, and the rectangle is taken unchanged.
    scaled = owner != nullptr ? owner->Scale(rect) : rect;
}

void HxSystemDiagramModel::SetBackgroundSize(int width, int height)
{
    m_Size = HxPixelPoint{width, height};
    // Runs the current factor again so that m_ScaledSize follows the new size.
    SetScalingFactor(m_Factor);
}

void HxSystemDiagramModel::SetScalingFactor(double factor)
{
    m_Factor = factor;
    m_ScaledSize = HxPixelPoint{Truncated(m_Size.x, m_Factor), Truncated(m_Size.y, m_Factor)};
}

HxPixelRect HxSystemDiagramModel::Scale(const HxPixelRect& rect) const
{
    return HxPixelRect{Truncated(rect.left, m_Factor), Truncated(rect.top, m_Factor),
                       Truncated(rect.right, m_Factor), Truncated(rect.bottom, m_Factor)};
}

HxSystemDiagramModel::MBBArea* HxSystemDiagramModel::AddHotArea()
{
    m_Areas.push_back(std::make_unique<MBBArea>());
    // Must be set before SetRect(), which scales through the owner.
    m_Areas.back()->owner = this;
    // The pointer survives later additions, as a growing vector moves only the unique_ptr objects.
    return m_Areas.back().get();
}

HxSystemDiagramModel::MBBArea* HxSystemDiagramModel::AddHotArea(const std::string& name, int left, int top,
                                                                int right, int bottom,
                                                                const sigc::slot<void>& onClick)
{
    MBBArea* area = AddHotArea();
    area->name = name;
    area->SetRect(HxPixelRect{left, top, right, bottom});
    area->clicked.connect(onClick);
    return area;
}

HxSystemDiagramModel::MBBArea* HxSystemDiagramModel::HitTest(int x, int y) const
{
    // Where areas overlap, the one added first gets the highlight, whereas Click() tells them all.
    for (const std::unique_ptr<MBBArea>& area : m_Areas)
        if (Holds(area->scaled, x, y))
            return area.get();
    return nullptr;
}

std::vector<HxPixelRect> HxSystemDiagramModel::MoveTo(int x, int y)
{
    std::vector<HxPixelRect> repaint;
    const HxPixelRect old = m_Highlight;
    if (const MBBArea* area = HitTest(x, y))
    {
        if (area->scaled == m_Highlight)
            return repaint;
        m_Highlight = area->scaled;
        // An empty old highlight means that nothing was lit, so nothing needs erasing.
        if (!IsEmpty(old))
            repaint.push_back(old);
        if (!IsEmpty(m_Highlight))
            repaint.push_back(m_Highlight);
        return repaint;
    }
    m_Highlight = HxPixelRect();
    if (!IsEmpty(old))
        repaint.push_back(old);
    return repaint;
}

void HxSystemDiagramModel::Click(int x, int y)
{
    // A slot may add areas; the ones that held the point when it was clicked are the ones told.
    std::vector<MBBArea*> hit;
    for (const std::unique_ptr<MBBArea>& area : m_Areas)
        if (Holds(area->scaled, x, y))
            hit.push_back(area.get());
    for (MBBArea* area : hit)
        area->clicked.emit();
}

} // namespace LandweaveMFCUISDK::Controls
