/*
 * Table-driven checks of the arithmetic that places a content page in a client area. One function
 * adds the room of the shown scroll bars back to a client size, the other derives scroll size,
 * page position and page size from a minimum size, the visible area and the scroll offsets. Both
 * are called with plain numbers, so no window is needed.
 */
#include "LandweaveMFCUISDK/HxMainWindowLayout.h"

#include <gtest/gtest.h>

namespace HxMainWindowLayoutTests
{
using namespace LandweaveMFCUISDK;

TEST(HxMainWindowLayout, TheFullClientAddsTheShownScrollBars)
{
    struct Case
    {
        bool horizontal, vertical;
        HxLayoutSize expected;
    };
    // A horizontal bar costs height and a vertical one width: with both shown, 300 + 17 gives 317
    // and 200 + 15 gives 215.
    const Case cases[] = {
        {false, false, {300, 200}},
        {true, false, {300, 215}},
        {false, true, {317, 200}},
        {true, true, {317, 215}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ContentClientWithoutScrollBars({300, 200}, c.horizontal, c.vertical, 15, 17))
            << c.horizontal << c.vertical;
}

TEST(HxMainWindowLayout, ThePageIsAtLeastItsMinimumAndAtLeastTheVisibleArea)
{
    struct Case
    {
        const char* what;
        HxLayoutSize minimum, visible;
        int scrollX, scrollY;
        HxLayoutSize scroll;
        int x, y;
        HxLayoutSize page;
    };
    const HxLayoutSize full{400, 300};
    // Each axis takes the larger of minimum and visible size by itself: a minimum of 700x100 in a
    // visible 400x283 gives a page of 700x283. Scrolling moves the page to the negated offsets. A
    // -1 on either axis drops the whole minimum, so 500x-1 does not give a width of 500.
    const Case cases[] = {
        {"small page fills the area", {100, 80}, {400, 300}, 0, 0, {100, 80}, 0, 0, {400, 300}},
        {"large page keeps its size", {700, 600}, {383, 283}, 0, 0, {700, 600}, 0, 0, {700, 600}},
        {"scrolled large page", {700, 600}, {383, 283}, 30, 120, {700, 600}, -30, -120, {700, 600}},
        {"wide only", {700, 100}, {400, 283}, 5, 0, {700, 100}, -5, 0, {700, 283}},
        {"no minimum: the whole client", {-1, -1}, {400, 300}, 0, 0, {400, 300}, 0, 0, {400, 300}},
        {"half a minimum is none", {500, -1}, {400, 300}, 0, 0, {400, 300}, 0, 0, {400, 300}},
    };
    for (const Case& c : cases)
    {
        const HxContentLayout layout = LayoutContentPage(full, c.minimum, c.visible, c.scrollX, c.scrollY);
        EXPECT_EQ(c.scroll, layout.scrollSize) << c.what;
        EXPECT_EQ(c.x, layout.pageX) << c.what;
        EXPECT_EQ(c.y, layout.pageY) << c.what;
        EXPECT_EQ(c.page, layout.pageSize) << c.what;
    }
}

} // namespace HxMainWindowLayoutTests
