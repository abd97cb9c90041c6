/*
 * Keeps the state of an icon list without any window: the icons, the selected and hovered index,
 * the scroll offset and the pressed scroll buttons. GetLayout turns this into rectangles in client
 * coordinates, and both painting and mouse tests use it, so they agree on where an icon is.
 * Indexes count hidden icons as well, and -1 means none. Two signals tell the owner that a repaint
 * is due or that the selection has changed.
 */
#include "LandweaveMFCUISDK/HxIconListModel.h"

#include <algorithm>

namespace LandweaveMFCUISDK
{

int HxIconListModel::AddIcon(const std::string& caption, bool visible, int index)
{
    if (index < 0 || index > GetSize())
        index = GetSize();
    m_Icons.insert(m_Icons.begin() + index, Icon{caption, visible});
    // Keeps both indexes on the same icon: with icon 2 selected, inserting at 1 makes it 3. The
    // value -1 is below any valid index and stays.
    if (m_Hot >= index)
        ++m_Hot;
    if (m_Selected >= index)
        ++m_Selected;
    m_Invalidate.emit();
    return index;
}

bool HxIconListModel::RemoveIcon(int index)
{
    if (index < 0 || index >= GetSize())
        return false;
    m_Icons.erase(m_Icons.begin() + index);
    // After removing icon 1 a held index of 3 becomes 2, a held 1 becomes -1 and a held 0 stays.
    auto follow = [index](int& held)
    {
        if (held == index)
            held = -1;
        else if (held > index)
            --held;
    };
    follow(m_Hot);
    follow(m_Selected);
    return true;
}

void HxIconListModel::SelectIcon(int index)
{
    if (index < 0 || index >= GetSize())
        return;
    m_Selected = index;
    // Emitted even when the icon was already selected, unlike a click in OnLButtonDown.
    m_SignalSelectionChanged.emit();
    m_Invalidate.emit();
}

int HxIconListModel::GetSelectedIconIndex() const
{
    // A hidden icon does not count as selected, but m_Selected keeps it, so the selection returns
    // if the icon is shown again.
    return m_Selected >= 0 && m_Icons[m_Selected].visible ? m_Selected : -1;
}

void HxIconListModel::SetClientSize(int width, int height)
{
    m_Width = width;
    m_Height = height;
    // A taller window leaves less to scroll: with content 1000 high, growing from 400 to 700
    // lowers the limit from 600 to 300, and an offset of 500 is cut to 300.
    m_ScrollOffset = std::min(m_ScrollOffset, MaxScrollOffset());
    m_Invalidate.emit();
}

std::vector<HxIconListModel::Layout> HxIconListModel::GetLayout() const
{
    std::vector<Layout> layout;
    // Rows scrolled past the top get negative coordinates. Hidden icons take no room, so the rows
    // below them move up.
    int top = -m_ScrollOffset;
    const int imageLeft = (m_Width - ImageSize) / 2;
    for (int i = 0; i < GetSize(); ++i)
    {
        if (!m_Icons[i].visible)
            continue;
        // The image starts 5 below the top of the row, and the caption takes 58 to 83 with 10 free
        // at each side.
        layout.push_back(Layout{i,
                                {0, top, m_Width, top + RowHeight},
                                {imageLeft, top + 5, imageLeft + ImageSize, top + 5 + ImageSize},
                                {10, top + 58, m_Width - 10, top + 83}});
        top += RowHeight;
    }
    return layout;
}

HxIconRect HxIconListModel::GetScrollUpButtonRect() const
{
    // A square of 20, placed 5 from the top and right edges whatever the scroll offset: a width of
    // 120 puts it at 95 to 115.
    return {m_Width - 25, 5, m_Width - 5, 25};
}

HxIconRect HxIconListModel::GetScrollDownButtonRect() const
{
    return {m_Width - 25, m_Height - 25, m_Width - 5, m_Height - 5};
}

bool HxIconListModel::ShowsScrollDownButton() const
{
    const auto visible =
        std::count_if(m_Icons.begin(), m_Icons.end(), [](const Icon& icon) { return icon.visible; });
    // True while the last visible row ends below the window: five rows of 90, scrolled by 90, end
    // at 360, which needs a button at height 300 but not at 360.
    return -m_ScrollOffset + static_cast<int>(visible) * RowHeight > m_Height;
}

void HxIconListModel::OnMouseMove(int x, int y)
{
    for (const Layout& icon : GetLayout())
    {
        // The pointer has to be near the picture or caption, not just in the row: the area spans
        // both and reaches 5 further on each side.
        const HxIconRect united{std::min(icon.image.left, icon.caption.left), icon.image.top,
                                std::max(icon.image.right, icon.caption.right), icon.caption.bottom};
        if (united.Grown(5).Contains(x, y))
        {
            // Signals only when the icon changes, so moving within one icon causes no repaints.
            if (m_Hot != icon.index)
            {
                m_Hot = icon.index;
                m_Invalidate.emit();
            }
            return;
        }
    }
    if (m_Hot >= 0)
    {
        m_Hot = -1;
        m_Invalidate.emit();
    }
}

void HxIconListModel::OnMouseLeave()
{
    if (m_Hot < 0)
        return;
    m_Hot = -1;
    m_Invalidate.emit();
}

// The scroll buttons are tested first because they lie over the rows. The result tells the caller
// to follow the mouse until the release; a click on an icon is finished at once and returns false.
bool HxIconListModel::OnLButtonDown(int x, int y)
{
    if (GetScrollUpButtonRect().Contains(x, y))
        m_UpPressed = true;
    else if (GetScrollDownButtonRect().Contains(x, y))
        m_DownPressed = true;
    else
    {
        for (const Layout& icon : GetLayout())
        {
            if (!icon.row.Contains(x, y))
                continue;
            if (icon.index != m_Selected)
            {
                m_Selected = icon.index;
                m_SignalSelectionChanged.emit();
                m_Invalidate.emit();
            }
            break;
        }
        return false;
    }
    m_Invalidate.emit();
    return true;
}

void HxIconListModel::OnLButtonUp(int x, int y)
{
    if (m_UpPressed)
    {
        // Cleared before scrolling, so the repaint already shows the button raised. Scrolling
        // happens only if the release is still on the button; otherwise the repaint is asked for
        // here.
        m_UpPressed = false;
        if (GetScrollUpButtonRect().Contains(x, y))
            ScrollUp();
        else
            m_Invalidate.emit();
    }
    if (m_DownPressed)
    {
        m_DownPressed = false;
        if (GetScrollDownButtonRect().Contains(x, y))
            ScrollDown();
        else
            m_Invalidate.emit();
    }
}

void HxIconListModel::ScrollUp()
{
    // Moves by one row and stops at the top, so an offset smaller than a row becomes 0.
    m_ScrollOffset = std::max(m_ScrollOffset - RowHeight, 0);
    m_Invalidate.emit();
}

void HxIconListModel::ScrollDown()
{
    m_ScrollOffset = std::min(m_ScrollOffset + RowHeight, MaxScrollOffset());
    m_Invalidate.emit();
}

int HxIconListModel::MaxScrollOffset() const
{
    // Zero when everything fits, which keeps the offset from going negative.
    return std::max(GetSize() * RowHeight - m_Height, 0);
}

} // namespace LandweaveMFCUISDK
