#pragma once

#include <memory>

class wxWindow;

namespace LandweaveMFCUISDK
{

/// The window that a new modal box belongs to, so that the window manager keeps the box above the
/// window the user works in: the modal dialog shown last, else the application's main window while
/// it is shown; null before there is one. Window thread only.
wxWindow* DialogParent();

/// While an object of this class lives, every dialog of the application comes to the front each
/// time it is shown: once the toolkit has shown it, it is raised and activated, so that a window
/// shown just before it (a maximised main frame that the window manager maps late) cannot cover it
/// and take its clicks. The main frame holds one for its life. Window thread only.
class HxDialogsInFront
{
public:
    HxDialogsInFront();
    ~HxDialogsInFront();
    HxDialogsInFront(const HxDialogsInFront&) = delete;
    HxDialogsInFront& operator=(const HxDialogsInFront&) = delete;

private:
    class Filter;
    std::unique_ptr<Filter> m_Filter;
};

} // namespace LandweaveMFCUISDK
