#include "LandweaveMFCUISDK/HxIconListModel.h"

#include <gtest/gtest.h>

namespace HxIconListModelTests
{
using LandweaveMFCUISDK::HxIconListModel;
using LandweaveMFCUISDK::HxIconRect;

namespace
{

/// A list of `count` visible icons in a client area of 200 x `height`, counting its signals.
struct IconList
{
    explicit IconList(int count, int height = 300)
    {
        for (int i = 0; i < count; ++i)
            model.AddIcon("Icon " + std::to_string(i), true);
        model.SetClientSize(200, height);
        model.m_SignalSelectionChanged.connect([this] { ++selectionChanges; });
        model.m_Invalidate.connect([this] { ++repaints; });
    }

    /// Presses and releases at (x, y).
    void Click(int x, int y)
    {
        model.OnLButtonDown(x, y);
        model.OnLButtonUp(x, y);
    }

    HxIconListModel model;
    int selectionChanges = 0;
    int repaints = 0;
};

} // namespace

TEST(HxIconListModel, RowsOfVisibleIconsFollowTheGeometry)
{
    IconList list(3);
    list.model.AddIcon("Hidden", false, 1);

    const auto layout = list.model.GetLayout();
    ASSERT_EQ(3u, layout.size());
    // The hidden icon takes no row: the icon after it is drawn in its place.
    EXPECT_EQ(0, layout[0].index);
    EXPECT_EQ(2, layout[1].index);
    EXPECT_EQ(3, layout[2].index);
    EXPECT_EQ((HxIconRect{0, 88, 200, 176}), layout[1].row);
    EXPECT_EQ((HxIconRect{76, 93, 124, 141}), layout[1].image);
    EXPECT_EQ((HxIconRect{10, 146, 190, 171}), layout[1].caption);
    EXPECT_EQ(88, list.model.GetTotalHeight());
    EXPECT_EQ((HxIconRect{175, 5, 195, 25}), list.model.GetScrollUpButtonRect());
    EXPECT_EQ((HxIconRect{175, 275, 195, 295}), list.model.GetScrollDownButtonRect());

    // A click on the second row selects the icon drawn there, never the hidden one.
    list.Click(50, 100);
    EXPECT_EQ(2, list.model.GetSelectedIconIndex());
    list.model.SelectIcon(1);
    EXPECT_EQ(-1, list.model.GetSelectedIconIndex());
}

TEST(HxIconListModel, AnEmptyListShowsNoScrollButtons)
{
    IconList list(0);
    EXPECT_TRUE(list.model.GetLayout().empty());
    EXPECT_FALSE(list.model.ShowsScrollUpButton());
    EXPECT_FALSE(list.model.ShowsScrollDownButton());
    // The buttons are hit even while not drawn, but there is nothing to scroll to.
    list.Click(180, 290);
    EXPECT_EQ(0, list.model.GetScrollOffset());
    EXPECT_EQ(-1, list.model.GetSelectedIconIndex());
}

TEST(HxIconListModel, FiveIconsInThreeHundredPixelsScrollByRowsUpTo140)
{
    IconList list(5);
    EXPECT_TRUE(list.model.ShowsScrollDownButton());
    EXPECT_FALSE(list.model.ShowsScrollUpButton());

    const HxIconRect down = list.model.GetScrollDownButtonRect();
    const HxIconRect up = list.model.GetScrollUpButtonRect();
    struct Step
    {
        const HxIconRect& button;
        int offset;
        bool upShown;
        bool downShown;
    };
    const Step steps[] = {
        {down, 88, true, true}, {down, 140, true, false}, {down, 140, true, false},
        {up, 52, true, true},   {up, 0, false, true},     {up, 0, false, true},
    };
    for (const Step& step : steps)
    {
        list.Click(step.button.left + 10, step.button.top + 10);
        EXPECT_EQ(step.offset, list.model.GetScrollOffset());
        EXPECT_EQ(step.upShown, list.model.ShowsScrollUpButton()) << step.offset;
        EXPECT_EQ(step.downShown, list.model.ShowsScrollDownButton()) << step.offset;
    }
    // Clicks on the buttons never select.
    EXPECT_EQ(0, list.selectionChanges);
}

TEST(HxIconListModel, ScrollingDownNeverGoesBelowZeroWhenAllIconsFit)
{
    IconList list(2);
    list.model.ScrollDown();
    EXPECT_EQ(0, list.model.GetScrollOffset());
    // Growing the list then shrinking the window keeps the offset within its new bound.
    IconList tall(5, 100);
    tall.model.ScrollDown();
    tall.model.ScrollDown();
    tall.model.ScrollDown();
    tall.model.ScrollDown();
    tall.model.ScrollDown();
    EXPECT_EQ(340, tall.model.GetScrollOffset());
    tall.model.SetClientSize(200, 400);
    EXPECT_EQ(40, tall.model.GetScrollOffset());
}

TEST(HxIconListModel, ReleasingOutsideAPressedButtonDoesNotScroll)
{
    IconList list(5);
    list.model.ScrollDown();
    const HxIconRect up = list.model.GetScrollUpButtonRect();
    EXPECT_TRUE(list.model.OnLButtonDown(up.left + 1, up.top + 1));
    EXPECT_TRUE(list.model.IsScrollUpPressed());
    list.model.OnLButtonUp(up.left - 30, up.top + 1);
    EXPECT_FALSE(list.model.IsScrollUpPressed());
    EXPECT_EQ(88, list.model.GetScrollOffset());

    const HxIconRect down = list.model.GetScrollDownButtonRect();
    EXPECT_TRUE(list.model.OnLButtonDown(down.left + 1, down.top + 1));
    list.model.OnLButtonUp(down.left + 1, down.bottom + 3);
    EXPECT_FALSE(list.model.IsScrollDownPressed());
    EXPECT_EQ(88, list.model.GetScrollOffset());
}

TEST(HxIconListModel, ClickingTheSelectedIconEmitsNothingWhileSelectIconAlwaysEmits)
{
    IconList list(3);
    EXPECT_EQ(-1, list.model.GetSelectedIconIndex());

    EXPECT_FALSE(list.model.OnLButtonDown(20, 100));
    EXPECT_EQ(1, list.model.GetSelectedIconIndex());
    EXPECT_EQ(1, list.selectionChanges);

    list.Click(20, 120); // the same row again
    list.Click(20, 280); // empty space below the last row
    EXPECT_EQ(1, list.selectionChanges);
    EXPECT_EQ(1, list.model.GetSelectedIconIndex());

    list.model.SelectIcon(1);
    list.model.SelectIcon(1);
    EXPECT_EQ(3, list.selectionChanges);
    // Indices outside the list are ignored.
    list.model.SelectIcon(3);
    list.model.SelectIcon(-1);
    EXPECT_EQ(3, list.selectionChanges);
    EXPECT_EQ(1, list.model.GetSelectedIconIndex());
}

TEST(HxIconListModel, HotAndSelectedIconsFollowTheirIconsAcrossInsertAndRemove)
{
    IconList list(3);
    list.model.SelectIcon(1);
    list.model.OnMouseMove(100, 2 * 88 + 20); // the image of icon 2
    ASSERT_EQ(2, list.model.GetHotIcon());

    list.model.AddIcon("First", true, 0);
    EXPECT_EQ(2, list.model.GetSelectedIconIndex());
    EXPECT_EQ(3, list.model.GetHotIcon());
    EXPECT_EQ("Icon 1", list.model.GetCaption(list.model.GetSelectedIconIndex()));

    list.model.AddIcon("Past the end", true, 99);
    EXPECT_EQ("Past the end", list.model.GetCaption(4));

    EXPECT_TRUE(list.model.RemoveIcon(0));
    EXPECT_EQ(1, list.model.GetSelectedIconIndex());
    EXPECT_TRUE(list.model.RemoveIcon(1));
    EXPECT_EQ(-1, list.model.GetSelectedIconIndex());
    EXPECT_EQ(1, list.model.GetHotIcon());
    EXPECT_FALSE(list.model.RemoveIcon(7));
    EXPECT_EQ(3, list.model.GetSize());
}

TEST(HxIconListModel, HotTrackingUsesImageAndCaptionGrownByFive)
{
    IconList list(2);
    struct Case
    {
        int x, y, hot;
    };
    const Case cases[] = {
        {100, 0, 0},      // 5 above the image
        {100, 83 + 4, 0}, // just below the caption
        {100, 88 + 1, 1}, // 4 above the second image
        {3, 88 + 70, -1}, // left of the grown caption
        {100, 250, -1},   // below every row
    };
    for (const Case& c : cases)
    {
        list.model.OnMouseMove(c.x, c.y);
        EXPECT_EQ(c.hot, list.model.GetHotIcon()) << c.x << "," << c.y;
    }
    list.model.OnMouseMove(100, 20);
    const int before = list.repaints;
    list.model.OnMouseMove(101, 21); // same icon: no repaint
    EXPECT_EQ(before, list.repaints);
    list.model.OnMouseLeave();
    EXPECT_EQ(-1, list.model.GetHotIcon());
    EXPECT_EQ(before + 1, list.repaints);
}

} // namespace HxIconListModelTests
