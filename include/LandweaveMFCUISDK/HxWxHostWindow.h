#pragma once

#include "LandweaveLib/HxHostWindow.h"

#include <functional>

class wxWindow;

namespace LandweaveMFCUISDK
{

/// The host-window target of a wx window: windows that receive messages (the host frame, the layer
/// view, the progress box) derive from it and answer in `HandleMessage`. Calls reach the window
/// thread through the application's `CallAfter`; the liveness token of the base, not wx, decides
/// whether the window still lives when a call comes. Without an application (before it starts or
/// after it has gone) a call is destroyed unrun, so a waiting sender gets 0.
class HxWxHostWindow : public LandweaveLib::HxWindowThreadHostWindow
{
public:
    /// `window` is the wx window whose state `IsEnabled` answers; it may be set later.
    explicit HxWxHostWindow(wxWindow* window = nullptr);
    ~HxWxHostWindow() override;

    /// Whether the window takes input; true without a window. Window thread only.
    bool IsEnabled() const override;

    /// Runs the calls queued for the window thread so far; for a window-thread wait that must keep
    /// answering (`HxSimulationThread`'s destructor). Window thread only.
    static void RunPendingCalls();
    /// Runs `call` later on the window thread, in the order queued; without an application it is
    /// destroyed unrun. Callable from any thread.
    static void CallOnWindowThread(std::function<void()> call);

protected:
    void SetEnabledWindow(wxWindow* window) { m_Window = window; }
    void QueueOnWindowThread(std::function<void()> call) override;

private:
    wxWindow* m_Window;
};

} // namespace LandweaveMFCUISDK
