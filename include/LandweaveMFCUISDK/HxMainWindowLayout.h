#pragma once

namespace LandweaveMFCUISDK
{

/// A width and height in pixels.
struct HxLayoutSize
{
    int width = 0;
    int height = 0;
    bool operator==(const HxLayoutSize& other) const
    {
        return width == other.width && height == other.height;
    }
};

/// Where the main window's content view puts its current page.
struct HxContentLayout
{
    /// The scrolled area: the page's minimum size.
    HxLayoutSize scrollSize;
    /// The page's place: minus the scroll position.
    int pageX = 0;
    int pageY = 0;
    /// At least the page's minimum size, and at least the visible area.
    HxLayoutSize pageSize;
};

/// The client size of the content view as if it had no scroll bars: `client` plus the horizontal
/// bar's height when that bar is shown and the vertical bar's width when that one is.
HxLayoutSize ContentClientWithoutScrollBars(HxLayoutSize client, bool horizontalShown, bool verticalShown,
                                            int horizontalBarHeight, int verticalBarWidth);

/// Lays the current page out. `minimum` is the page's smallest size (its sizer's minimum, or the
/// minimum it asks for); a negative width or height means the page asks for none, and the whole
/// `fullClient` (from `ContentClientWithoutScrollBars`) is taken then. `visible` is the client size
/// once the scroll bars for that minimum are shown or hidden; `scrollX` and `scrollY` the scroll
/// position.
HxContentLayout LayoutContentPage(HxLayoutSize fullClient, HxLayoutSize minimum, HxLayoutSize visible,
                                  int scrollX, int scrollY);

} // namespace LandweaveMFCUISDK
