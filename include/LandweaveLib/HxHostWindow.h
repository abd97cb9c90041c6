#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace LandweaveLib
{

// Message numbers keep their Windows values, so that every number the system has ever used for a
// message still names it.
constexpr unsigned int WM_USER = 0x0400;
constexpr unsigned int WM_APP = 0x8000;

/// A message to a host window: its number and two arguments, as window messages have them, and the
/// object it carries, if any.
struct HxWindowMessage
{
    unsigned int m_Id = 0;
    std::intptr_t m_WParam = 0;
    std::intptr_t m_LParam = 0;
    /// An object that travels with the message (a text, a record of times). The message owns it, so
    /// a message that no window receives frees it. A sent message may bring an answer back here.
    std::any m_Payload;
};

/// A window of the host program that library code talks to: the main window that receives the
/// requests of the libraries, a dialog that waits for a worker's result. The host implements it over
/// its window toolkit; its handlers run on the window thread.
class HxHostWindow
{
public:
    virtual ~HxHostWindow();

    /// Has `message` handled on the window thread and answers the handler's result. Callable from
    /// any thread: on the window thread the handler runs at once, from another thread the caller
    /// waits until the window thread has handled it. A window that can no longer handle it answers 0.
    virtual std::intptr_t Send(HxWindowMessage& message) = 0;

    /// Queues `message` for the window thread and returns at once. A window that is gone when its
    /// turn comes drops it, payload and all.
    virtual void Post(HxWindowMessage message) = 0;

    /// Whether the window takes input (a modal dialog has not disabled it). A window without such a
    /// state, as in headless runs, answers true.
    virtual bool IsEnabled() const;
};

/// The host window for a toolkit that can run a call later on its window thread (wxWidgets'
/// `CallAfter`, a test's call queue): from that one means it makes `Send` and `Post`. The derived
/// window gives `HandleMessage` and `QueueOnWindowThread`.
///
/// A queued call holds only a liveness token of the window, so a call that comes after the window
/// was destroyed is dropped; a sender whose call is dropped without running gets 0 back and stops
/// waiting. Construct and destroy the window on its window thread.
class HxWindowThreadHostWindow : public HxHostWindow
{
public:
    /// `windowThread` is the thread that runs the handlers; by default the constructing one.
    explicit HxWindowThreadHostWindow(std::thread::id windowThread = std::this_thread::get_id());
    ~HxWindowThreadHostWindow() override;

    /// Runs `HandleMessage` at once on the window thread; from any other thread queues it and waits
    /// for its result. An exception of the handler reaches the sender.
    std::intptr_t Send(HxWindowMessage& message) override;
    void Post(HxWindowMessage message) override;

    bool IsWindowThread() const { return std::this_thread::get_id() == m_WindowThread; }

protected:
    /// Handles one message; called on the window thread only.
    virtual std::intptr_t HandleMessage(HxWindowMessage& message) = 0;

    /// Runs `call` later on the window thread, in the order queued; or destroys it unrun when the
    /// window thread has ended. Called from any thread.
    virtual void QueueOnWindowThread(std::function<void()> call) = 0;

private:
    std::thread::id m_WindowThread;
    std::shared_ptr<HxWindowThreadHostWindow*> m_Alive;
};

} // namespace LandweaveLib
