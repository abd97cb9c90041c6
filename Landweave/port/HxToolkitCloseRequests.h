#pragma once

#include <functional>

class wxWindow;

/// The window manager's requests to close a top-level window (its close button) that arrive while
/// the window is disabled. The toolkit drops them unseen: wx turns a request into a close only while
/// the window takes input. While the object lives, each such request reaches `onRequest` on the
/// window thread, after the toolkit has handled it; requests to an enabled window go the toolkit's
/// way alone. The object lives no longer than the window. Window thread only.
class HxDisabledCloseRequests
{
public:
    HxDisabledCloseRequests(wxWindow& window, std::function<void()> onRequest);
    ~HxDisabledCloseRequests();
    HxDisabledCloseRequests(const HxDisabledCloseRequests&) = delete;
    HxDisabledCloseRequests& operator=(const HxDisabledCloseRequests&) = delete;

    /// Whether the toolkit lets the requests be watched (false where its calls are missing).
    bool IsWatching() const { return m_Hook != 0; }

private:
    static int OnEmission(void* hint, unsigned count, const void* values, void* self);

    wxWindow& m_Window;
    std::function<void()> m_OnRequest;
    unsigned m_Signal = 0;
    unsigned long m_Hook = 0;
};
