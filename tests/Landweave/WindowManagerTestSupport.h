#pragma once

// Helpers of the tests that need a stacking window manager on the test's display: openbox started
// and stopped by the test, and what the window manager tells through the root window's properties
// (the stacking order, the active window, the windows' titles).

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace WindowManagerTest
{

/// A connection of its own to the test's display for reading the window manager's properties.
class XDisplay
{
public:
    XDisplay() : m_Display(XOpenDisplay(nullptr)) {}
    ~XDisplay()
    {
        if (m_Display != nullptr)
            XCloseDisplay(m_Display);
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool IsOpen() const { return m_Display != nullptr; }

    /// The managed windows, bottom to top.
    std::vector<Window> StackingOrder() const { return Windows(Root(), "_NET_CLIENT_LIST_STACKING"); }
    /// The window that has the focus as the window manager sees it; 0 for none.
    Window Active() const
    {
        const std::vector<Window> active = Windows(Root(), "_NET_ACTIVE_WINDOW");
        return active.empty() ? 0 : active.front();
    }
    /// The window on top of the stacking order; 0 for none.
    Window Top() const
    {
        const std::vector<Window> order = StackingOrder();
        return order.empty() ? 0 : order.back();
    }
    /// Whether a window manager has announced itself on the display.
    bool HasWindowManager() const { return !Windows(Root(), "_NET_SUPPORTING_WM_CHECK").empty(); }
    /// Removes what a window manager that has gone left on the root window, so that no window it
    /// names (gone with its clients) is asked about.
    void ForgetWindowManager() const
    {
        if (m_Display == nullptr)
            return;
        for (const char* property : {"_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST_STACKING",
                                     "_NET_CLIENT_LIST", "_NET_ACTIVE_WINDOW"})
            XDeleteProperty(m_Display, Root(), XInternAtom(m_Display, property, False));
        XSync(m_Display, False);
    }

    /// Whether a menu of the menu bar is open: the toolkit shows it as an unmanaged window of the
    /// menu types, which only the window tree tells.
    bool MenuShown() const
    {
        if (m_Display == nullptr)
            return false;
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_Display, Root(), &root, &parent, &children, &count) == 0)
            return false;
        const Atom menuTypes[] = {XInternAtom(m_Display, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", False),
                                  XInternAtom(m_Display, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False),
                                  XInternAtom(m_Display, "_NET_WM_WINDOW_TYPE_MENU", False)};
        bool shown = false;
        for (unsigned i = 0; i < count && !shown; ++i)
        {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(m_Display, children[i], &attributes) == 0 ||
                attributes.map_state != IsViewable || !attributes.override_redirect)
                continue;
            for (unsigned long type : Values(children[i], "_NET_WM_WINDOW_TYPE", XA_ATOM))
                for (Atom menu : menuTypes)
                    shown = shown || type == menu;
        }
        if (children != nullptr)
            XFree(children);
        return shown;
    }

    /// The window's title (UTF-8); empty for none.
    std::string Title(Window window) const
    {
        if (window == 0)
            return std::string();
        std::string title = Text(window, "_NET_WM_NAME", XInternAtom(m_Display, "UTF8_STRING", False));
        return title.empty() ? Text(window, "WM_NAME", XA_STRING) : title;
    }

    /// The titles of the stacking order, bottom to top, for messages.
    std::string Describe() const
    {
        std::string text;
        for (Window window : StackingOrder())
            text += (text.empty() ? "" : ", ") + ("\"" + Title(window) + "\"");
        return "[" + text + "], active \"" + Title(Active()) + "\"";
    }

    /// The first managed window titled `title` other than `except`; 0 for none.
    Window Find(const std::string& title, Window except = 0) const
    {
        for (Window window : StackingOrder())
            if (window != except && Title(window) == title)
                return window;
        return 0;
    }

    /// Asks the window manager to close `window` as its close button does: the window manager sends
    /// the window the request to close (WM_DELETE_WINDOW).
    void RequestClose(Window window) const
    {
        if (m_Display == nullptr)
            return;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_Display, "_NET_CLOSE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        // From a pager: the user's own request.
        event.xclient.data.l[1] = 2;
        XSendEvent(m_Display, Root(), False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
        XFlush(m_Display);
    }

private:
    Window Root() const { return DefaultRootWindow(m_Display); }

    std::vector<Window> Windows(Window window, const char* property) const
    {
        return Values(window, property, XA_WINDOW);
    }

    /// The 32-bit values of the property (windows, atoms) when it has the type `wanted`; none else.
    std::vector<unsigned long> Values(Window window, const char* property, Atom wanted) const
    {
        std::vector<unsigned long> values;
        if (m_Display == nullptr)
            return values;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_Display, window, XInternAtom(m_Display, property, False), 0, 4096, False,
                               wanted, &type, &format, &count, &after, &data) == Success &&
            data != nullptr && format == 32)
        {
            const auto* first = reinterpret_cast<const unsigned long*>(data);
            values.assign(first, first + count);
        }
        if (data != nullptr)
            XFree(data);
        return values;
    }

    std::string Text(Window window, const char* property, Atom wanted) const
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::string text;
        if (XGetWindowProperty(m_Display, window, XInternAtom(m_Display, property, False), 0, 1024, False,
                               wanted, &type, &format, &count, &after, &data) == Success &&
            data != nullptr && format == 8)
            text.assign(reinterpret_cast<const char*>(data), count);
        if (data != nullptr)
            XFree(data);
        return text;
    }

    Display* m_Display;
};

/// Waits up to `seconds` for `done`, looking every 20 ms and running `between` meanwhile (the
/// test's own window thread, when it has windows); answers `done()`.
inline bool WaitFor(const std::function<bool()>& done, double seconds,
                    const std::function<void()>& between = {})
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < until)
    {
        if (between)
            between();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

/// The full name of `program` found on the PATH; empty when it is not there.
inline std::string FindOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size())
    {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

/// openbox on the test's display while the object lives. `Running()` is false, with the reason in
/// `Why()`, when it is not installed or does not come up; the test then skips.
class Openbox
{
public:
    Openbox()
    {
        const std::string program = FindOnPath("openbox");
        if (program.empty())
        {
            m_Why = "the window manager openbox is not installed (Debian package openbox, which "
                    "scripts/setup.sh installs): the test needs a stacking window manager";
            return;
        }
        XDisplay display;
        if (!display.IsOpen())
        {
            m_Why = "no display";
            return;
        }
        display.ForgetWindowManager();
        m_Pid = ::fork();
        if (m_Pid == 0)
        {
            // It goes with the test, also when the test dies.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(program.c_str(), "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        bool exited = false;
        const bool up = m_Pid > 0 && WaitFor(
                                         [&]
                                         {
                                             int status = 0;
                                             exited = exited || ::waitpid(m_Pid, &status, WNOHANG) == m_Pid;
                                             return exited || display.HasWindowManager();
                                         },
                                         10);
        if (!up || exited)
        {
            m_Why = exited ? "openbox ended at once (another window manager runs on the display?)"
                           : "openbox did not come up on the display";
            if (exited)
                m_Pid = -1;
            return;
        }
        m_Running = true;
    }

    ~Openbox()
    {
        if (m_Pid <= 0)
            return;
        ::kill(m_Pid, SIGTERM);
        int status = 0;
        ::waitpid(m_Pid, &status, 0);
        XDisplay().ForgetWindowManager();
    }

    Openbox(const Openbox&) = delete;
    Openbox& operator=(const Openbox&) = delete;

    bool Running() const { return m_Running; }
    const std::string& Why() const { return m_Why; }

private:
    pid_t m_Pid = -1;
    bool m_Running = false;
    std::string m_Why;
};

} // namespace WindowManagerTest
