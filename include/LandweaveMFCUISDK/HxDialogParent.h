#pragma once

#include <memory>

class wxEvent;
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

/// While an object of this class lives, `dialog` is centred over its parent each time the parent
/// changes its size or place. A box shown right after the main frame at start-up (the about box)
/// comes up while the window manager may still be maximising the frame: centred once, it would
/// stand over the centre of the frame's former, smaller place. Without a parent nothing happens.
/// Window thread only; the dialog's parent must outlive the object.
class HxCentredOverParent
{
public:
    explicit HxCentredOverParent(wxWindow& dialog);
    ~HxCentredOverParent();
    HxCentredOverParent(const HxCentredOverParent&) = delete;
    HxCentredOverParent& operator=(const HxCentredOverParent&) = delete;

private:
    void OnParentChanged(wxEvent& event);

    wxWindow& m_Dialog;
    wxWindow* m_Parent;
};

} // namespace LandweaveMFCUISDK
