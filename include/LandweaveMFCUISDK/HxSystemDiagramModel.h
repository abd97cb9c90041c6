#pragma once

#include "LandweaveLib/HxGeometry.h"

#include <sigc++/signal.h>

#include <memory>
#include <string>
#include <vector>

namespace LandweaveMFCUISDK::Controls
{

/// What the system diagram control knows without its window: the background's size at a scaling
/// factor, the clickable areas over it and the highlighted one. Scaled values are the unscaled ones
/// times the factor, each truncated to a whole pixel. Window thread only.
class HxSystemDiagramModel
{
public:
    /// A clickable area of the picture, the area of one model block; owned by its model.
    struct MBBArea
    {
        std::string name;
        /// Emitted when the user clicks into the area.
        sigc::signal<void> clicked;
        /// The rectangle in control pixels, used for hit tests and the highlight.
        HxPixelRect scaled;
        /// The rectangle in background pixels.
        HxPixelRect unscaled;
        HxSystemDiagramModel* owner = nullptr;

        /// Stores `rect` as the unscaled rectangle and scales it with the owner's current factor.
        void SetRect(const HxPixelRect& rect);
    };

    HxSystemDiagramModel() = default;
    HxSystemDiagramModel(const HxSystemDiagramModel&) = delete;
    HxSystemDiagramModel& operator=(const HxSystemDiagramModel&) = delete;

    /// The background's size in its own pixels; 0 × 0 when there is none.
    void SetBackgroundSize(int width, int height);
    /// Areas added before keep their scaled rectangles; the background's scaled size follows.
    void SetScalingFactor(double factor);
    double GetScalingFactor() const { return m_Factor; }
    /// The background's scaled size, width in x and height in y.
    HxPixelPoint GetOptimalSize() const { return m_ScaledSize; }
    HxPixelRect Scale(const HxPixelRect& rect) const;

    MBBArea* AddHotArea();
    MBBArea* AddHotArea(const std::string& name, int left, int top, int right, int bottom,
                        const sigc::slot<void>& onClick);
    const std::vector<std::unique_ptr<MBBArea>>& GetAreas() const { return m_Areas; }

    /// The first area, in the order they were added, whose scaled rectangle holds (x, y); null when
    /// none does. Rectangles hold their left and top edge, not their right and bottom one.
    MBBArea* HitTest(int x, int y) const;
    /// Follows the pointer to (x, y); answers the rectangles to repaint: none while it stays in one
    /// area or outside all, the old and the new one when it enters another, the old one when it
    /// leaves the last.
    std::vector<HxPixelRect> MoveTo(int x, int y);
    /// Emits the clicked signal of every area that holds (x, y), the earlier-added first.
    void Click(int x, int y);
    /// The highlighted rectangle; empty when the pointer is over no area.
    const HxPixelRect& GetHighlight() const { return m_Highlight; }

private:
    HxPixelPoint m_Size{0, 0};
    HxPixelPoint m_ScaledSize{0, 0};
    HxPixelRect m_Highlight;
    std::vector<std::unique_ptr<MBBArea>> m_Areas;
    double m_Factor = 1.0;
};

} // namespace LandweaveMFCUISDK::Controls
