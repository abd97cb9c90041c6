#pragma once

#include "LandweaveLib/HxGeometry.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGradient.h"

#include <functional>
#include <optional>

class HxCanvas;

/// What the gradient editor does, without its window: the layout of its label strip, bar and colour
/// button, the markers of the end colours and stops, and how presses, drags and the context menu
/// change the gradient. Tick marks and snapping follow the number of classes. Window thread.
class HxGradientEditorModel
{
public:
    /// Markers besides the stop indices.
    static constexpr int StartMarker = -1;
    static constexpr int EndMarker = -2;
    static constexpr int NoMarker = -3;

    enum class Cursor
    {
        Arrow,
        SizeWE,
        Hand
    };

    /// What a press did.
    enum class Press
    {
        Nothing,
        Selected,
        Dragging,
        Added
    };

    explicit HxGradientEditorModel(int classes) : m_Classes(classes) {}

    /// Copies the stops and both end colours.
    void SetGradient(const HxGradient& gradient) { m_Gradient = gradient; }
    const HxGradient& GetGradient() const { return m_Gradient; }
    int GetClasses() const { return m_Classes; }

    /// Lays the parts out in a client area of `width` × `height` pixels; `textWidth` and
    /// `textHeight` are the extent of "Edit colour:" in the painting font.
    void Layout(int width, int height, int textWidth, int textHeight);
    /// A size change: the next painting lays out again.
    void Invalidate() { m_LaidOut = false; }
    bool IsLaidOut() const { return m_LaidOut; }
    const HxPixelRect& GetBar() const { return m_Bar; }
    const HxPixelRect& GetLabelStrip() const { return m_Labels; }
    const HxPixelRect& GetButtonPlace() const { return m_ButtonPlace; }

    /// The x of a position on the bar and the position of an x; a bar one pixel wide maps
    /// everything to its left edge and position 0.
    int XOf(double position) const;
    double PositionOf(int x) const;

    /// The left button went down at (x, y).
    Press OnPress(int x, int y);
    /// The mouse moved to x; true when a dragged stop moved.
    bool OnMove(int x);
    void OnRelease() { m_Dragging = false; }
    bool IsDragging() const { return m_Dragging; }
    Cursor CursorAt(int x, int y) const;
    /// The stop whose marker is under (x, y), or -1.
    int StopAt(int x, int y) const;
    /// Removes the stop and selects nothing.
    void DeleteStop(int index);

    int GetSelected() const { return m_Selected; }
    void Select(int marker) { m_Selected = marker; }
    /// The colour of the selected marker; none when nothing is selected.
    std::optional<uint32_t> GetSelectedColour() const;
    /// Gives the selected marker `colour`; false when nothing is selected.
    bool SetSelectedColour(uint32_t colour);

    /// Draws a marker's push button into a rectangle (the window's control drawer).
    using ButtonDrawer = std::function<void(const HxPixelRect&)>;
    /// Paints the editor into `canvas` of `width` × `height` pixels, laying out first when needed.
    void Paint(HxCanvas& canvas, int width, int height, uint32_t background, const ButtonDrawer& drawButton);

private:
    void PaintMarker(HxCanvas& canvas, int x, int y, uint32_t colour, bool selected, bool isStop,
                     const ButtonDrawer& drawButton) const;

    HxGradient m_Gradient;
    int m_Classes;
    int m_Selected = NoMarker;
    bool m_Dragging = false;
    HxPixelPoint m_PressPoint;
    int m_DragLow = 0;
    int m_DragHigh = 0;
    bool m_LaidOut = false;
    HxPixelRect m_Labels;
    HxPixelRect m_Bar;
    HxPixelRect m_ButtonPlace;
};
