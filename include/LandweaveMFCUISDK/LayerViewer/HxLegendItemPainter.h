#pragma once

#include "LandweaveLib/HxGeometry.h"

#include <functional>
#include <string>
#include <vector>

class HxCanvas;
class HxDrawingSurface;
class HxLayer;
class HxMapLegend;

/// The label font of legend lists.
constexpr const char* HxLegendLabelFont = "Sans 8";

/// Draws the classes of a legend as the legend list shows them: per class an optional selection
/// button, a swatch of the class colour or line width, and the label. A label longer than two
/// characters that begins and ends with "_" is drawn without them, underlined. Labels that are no
/// UTF-8 are read as Latin-1, as the legend editor shows them.
///
/// The selection buttons are the caller's: the painter leaves their place free and says where they
/// go, so that windows draw them with the toolkit's look. No wx; any thread, one at a time.
class HxLegendItemPainter
{
public:
    /// A selection button the caller draws.
    struct Button
    {
        HxPixelRect rect;
        bool checked = false;
    };

    /// Items for labels of `textHeight` pixels; an item is 8 pixels higher.
    explicit HxLegendItemPainter(int textHeight);

    int GetTextHeight() const { return m_TextHeight; }
    int GetItemHeight() const { return m_TextHeight + 8; }

    /// Draws class `index` of `legend` into `rect`, blending swatch colours with `transparency`
    /// (0: none). A legend whose selected class is negative shows no buttons. Answers the button to
    /// draw, with an empty rectangle when there is none; nothing is drawn for an index outside the
    /// legend.
    Button DrawItem(HxCanvas& canvas, const HxPixelRect& rect, const HxMapLegend& legend, int index,
                    float transparency) const;

    /// The size of the picture of the whole legend: the widest label (in the label font) plus three
    /// item heights with buttons, else two; one item height per class. 0, 0 without classes.
    HxPixelPoint GetPictureSize(HxCanvas& measure, const HxMapLegend& legend) const;
    /// Draws the whole legend onto a white surface of `GetPictureSize`, one class below the other;
    /// answers the buttons still to draw.
    std::vector<Button> DrawPicture(HxDrawingSurface& surface, const HxMapLegend& legend,
                                    float transparency) const;

    /// The label as shown (`HxShownLegendText`), and whether it is underlined.
    static std::string ShownLabel(const std::string& label, bool& underlined);

    /// The transparency with which a layer's swatches are blended: the layer's "transparancy"
    /// setting when the layer draws through the transparent grid drawer, else 0. A setting that is
    /// not a number counts as 0.
    static float SwatchTransparency(const HxLayer* layer);
    /// Whether a layer draws its cells through the transparent grid drawer. The grid layer installs
    /// the answer; until then no layer does. Set at start-up or in tests.
    static void SetTransparentDrawerTest(std::function<bool(const HxLayer&)> test);

private:
    int m_TextHeight;
};
