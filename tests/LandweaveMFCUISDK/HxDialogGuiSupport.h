#pragma once

// Helpers of the dialog and window tests: running the window thread's events and grabbing what a
// window shows for people to look at (LANDWEAVE_SCREENSHOT_DIR, LANDWEAVE_SCREENSHOT_ONLY).

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

namespace LandweaveDialogTest
{

/// Runs the window thread's events until `done` or 30 seconds are over; answers `done()`.
inline bool PumpUntil(const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < until)
    {
        wxTheApp->Yield(true);
        wxMilliSleep(2);
    }
    return done();
}

/// Lets the display catch up: windows mapped, laid out and painted.
inline void Settle()
{
    for (int i = 0; i < 15; ++i)
    {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

/// Runs `call` on the window thread after `ms` milliseconds, from whatever event loop runs then.
inline void Later(int ms, std::function<void()> call)
{
    auto* timer = new wxTimer;
    timer->Bind(wxEVT_TIMER,
                [timer, call = std::move(call)](wxTimerEvent&)
                {
                    call();
                    timer->CallAfter([timer] { delete timer; });
                });
    timer->StartOnce(ms);
}

/// Runs `call` on the window thread once `ready()` holds, or after about 30 seconds whatever it
/// says: for a check of what a queued event did, which a slow (sanitized) build may take longer to
/// do than a fixed wait allows.
inline void WhenReady(std::function<bool()> ready, std::function<void()> call, int patience = 1500)
{
    Later(20,
          [ready = std::move(ready), call = std::move(call), patience]() mutable
          {
              if (ready() || patience <= 0)
                  call();
              else
                  WhenReady(std::move(ready), std::move(call), patience - 1);
          });
}

inline bool WantsScreenshot(const std::string& name)
{
    const char* only = std::getenv("LANDWEAVE_SCREENSHOT_ONLY");
    return std::getenv("LANDWEAVE_SCREENSHOT_DIR") != nullptr && (only == nullptr || name == only);
}

/// Saves what `window` shows as `<LANDWEAVE_SCREENSHOT_DIR>/<name>.png` when asked for. Only the
/// first grab of a process shows the display as it is (later ones of the toolkit's screen context
/// repeat it), so LANDWEAVE_SCREENSHOT_ONLY names the one to take.
inline void Screenshot(wxWindow& window, const std::string& name)
{
    if (!WantsScreenshot(name))
        return;
    wxRect rect = window.GetScreenRect();
    // A native dialog (the folder prompt) does not know its place: the whole display then.
    if (rect.width < 100 || rect.height < 50 || std::getenv("LANDWEAVE_SCREENSHOT_FULL") != nullptr)
        rect = wxRect(wxPoint(0, 0), wxGetDisplaySize());
    wxBitmap bitmap(rect.width, rect.height, 24);
    {
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    bitmap.SaveFile(
        wxString::FromUTF8(std::string(std::getenv("LANDWEAVE_SCREENSHOT_DIR")) + "/" + name + ".png"),
        wxBITMAP_TYPE_PNG);
}

/// Grabs `window` (when asked for) after it has been repainted and the display has caught up.
inline void ScreenshotSettled(wxWindow& window, const std::string& name)
{
    if (!WantsScreenshot(name))
        return;
    window.Refresh();
    Settle();
    Screenshot(window, name);
}

/// Grabs `window` once it has been painted (when asked for), then runs `then`.
inline void ScreenshotThen(wxWindow& window, const std::string& name, std::function<void()> then)
{
    if (!WantsScreenshot(name))
    {
        then();
        return;
    }
    Later(300,
          [&window, name, then = std::move(then)]
          {
              Screenshot(window, name);
              then();
          });
}

/// Presses `id` of `window` as a click would: a queued command event. False when there is no such
/// window.
inline bool QueueButton(wxWindow& window, wxWindowID id)
{
    wxWindow* button = window.FindWindow(id);
    if (button == nullptr)
        return false;
    auto* event = new wxCommandEvent(wxEVT_BUTTON, id);
    event->SetEventObject(button);
    wxQueueEvent(button->GetEventHandler(), event);
    return true;
}

} // namespace LandweaveDialogTest
