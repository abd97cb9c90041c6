/*
 * Works out, without touching a window, the size and position of a page in a scrolled view.
 */
#include "LandweaveMFCUISDK/HxMainWindowLayout.h"

#include <algorithm>

namespace LandweaveMFCUISDK
{

HxLayoutSize ContentClientWithoutScrollBars(HxLayoutSize client, bool horizontalShown, bool verticalShown,
                                            int horizontalBarHeight, int verticalBarWidth)
{
    if (horizontalShown)
        client.height += horizontalBarHeight;
    if (verticalShown)
        client.width += verticalBarWidth;
    return client;
}

HxContentLayout LayoutContentPage(HxLayoutSize fullClient, HxLayoutSize minimum, HxLayoutSize visible,
                                  int scrollX, int scrollY)
{
    HxContentLayout layout;
    // A minimum of zero counts as given; a negative width or height falls back to the full client
    // size.
    layout.scrollSize = minimum.width >= 0 && minimum.height >= 0 ? minimum : fullClient;
    layout.pageX = -scrollX;
    layout.pageY = -scrollY;
    // With a minimum of 250 x 400 and 300 x 200 visible, the page becomes 300 x 400: it fills the
    // view across and scrolls down.
    layout.pageSize = {std::max(layout.scrollSize.width, visible.width),
                       std::max(layout.scrollSize.height, visible.height)};
    return layout;
}

} // namespace LandweaveMFCUISDK
