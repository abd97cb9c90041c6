#pragma once

#include <sigc++/signal.h>

#include <string>
#include <vector>

namespace LandweaveMFCUISDK
{

/// A rectangle in client coordinates; right and bottom are exclusive.
struct HxIconRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    /// The rectangle grown by `by` on every side (shrunk for a negative `by`).
    HxIconRect Grown(int by) const { return {left - by, top - by, right + by, bottom + by}; }
    bool operator==(const HxIconRect& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
};

/// The state of a vertical list of large captioned icons used as a page selector: icons, hot and
/// selected icon, whole-row scrolling with two buttons, and hit testing. Knows no window: the view
/// forwards pointer events and client sizes and repaints when `m_Invalidate` fires.
///
/// Geometry: a row is 88 high; the 48 x 48 image is centred horizontally, 5 below the row's top; the
/// caption spans from 10 to the client width minus 10 and from row top + 58 to row top + 83. Invisible
/// icons take no row and cannot be hit. The hot and selected icons are kept by index and follow their
/// icons when icons are inserted or removed before them. Window thread only.
class HxIconListModel
{
public:
    static constexpr int RowHeight = 88;
    static constexpr int ImageSize = 48;

    /// Where one visible icon is drawn.
    struct Layout
    {
        int index;
        HxIconRect row;
        HxIconRect image;
        HxIconRect caption;
    };

    /// Inserts an icon at `index`, or appends it for a negative index or one past the end; answers
    /// the new icon's index. The selected icon stays the same icon.
    int AddIcon(const std::string& caption, bool visible, int index = -1);
    /// Removes the icon at a valid `index` and answers true; false for an index outside the list. A
    /// removed hot or selected icon leaves none. Does not repaint.
    bool RemoveIcon(int index);
    /// Selects the icon at `index` and always emits `m_SignalSelectionChanged`; ignored for an index
    /// outside the list.
    void SelectIcon(int index);
    /// The selected icon's index when it is visible, else -1.
    int GetSelectedIconIndex() const;
    /// The number of icons, visible or not.
    int GetSize() const { return static_cast<int>(m_Icons.size()); }
    const std::string& GetCaption(int index) const { return m_Icons.at(index).caption; }
    bool IsVisible(int index) const { return m_Icons.at(index).visible; }
    int GetHotIcon() const { return m_Hot; }

    /// The client area's size; the scroll offset is kept within its new bounds.
    void SetClientSize(int width, int height);
    int GetScrollOffset() const { return m_ScrollOffset; }
    int GetTotalHeight() const { return RowHeight; }

    /// The visible icons' rectangles at the current scroll offset, in array order.
    std::vector<Layout> GetLayout() const;
    HxIconRect GetScrollUpButtonRect() const;
    HxIconRect GetScrollDownButtonRect() const;
    /// The up button is drawn when the list is scrolled at all.
    bool ShowsScrollUpButton() const { return m_ScrollOffset >= 1; }
    /// The down button is drawn when the last visible row ends below the client area.
    bool ShowsScrollDownButton() const;
    bool IsScrollUpPressed() const { return m_UpPressed; }
    bool IsScrollDownPressed() const { return m_DownPressed; }

    /// The pointer moved to (x, y): the first visible icon whose image and caption, grown by 5,
    /// contain it becomes hot.
    void OnMouseMove(int x, int y);
    /// The pointer left the window: no hot icon.
    void OnMouseLeave();
    /// A press: on a scroll button (tested also while it is not drawn) that button is pressed and
    /// the answer is true (the view captures the mouse); else the first visible icon whose row holds
    /// the point is selected and signalled unless it is already the selected icon.
    bool OnLButtonDown(int x, int y);
    /// A release: a pressed button scrolls when the pointer is still inside it. The view releases
    /// the mouse in every case.
    void OnLButtonUp(int x, int y);
    /// Scrolls up by a row, not below 0.
    void ScrollUp();
    /// Scrolls down by a row, not beyond the height of all icons (invisible ones too) less the client
    /// height, and never below 0.
    void ScrollDown();

    /// Emitted when the selection changes through a click, and on every `SelectIcon`.
    sigc::signal<void> m_SignalSelectionChanged;
    /// Emitted whenever the appearance changes; the view repaints its whole client area.
    sigc::signal<void> m_Invalidate;

private:
    struct Icon
    {
        std::string caption;
        bool visible;
    };

    int MaxScrollOffset() const;

    std::vector<Icon> m_Icons;
    int m_Hot = -1;
    int m_Selected = -1;
    int m_ScrollOffset = 0;
    int m_Width = 0;
    int m_Height = 0;
    bool m_UpPressed = false;
    bool m_DownPressed = false;
};

} // namespace LandweaveMFCUISDK
