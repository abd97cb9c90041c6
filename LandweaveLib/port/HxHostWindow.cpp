#include "LandweaveLib/HxHostWindow.h"

#include "LandweaveLib/HxDebugOutput.h"

#include <exception>
#include <future>
#include <string>

namespace LandweaveLib
{

HxHostWindow::~HxHostWindow() = default;

bool HxHostWindow::IsEnabled() const
{
    return true;
}

namespace
{

// The answer of one sent message. When the call that would give it is destroyed unrun (the window
// thread has ended, the window is gone), the sender is released with 0.
struct SendCompletion
{
    std::promise<std::intptr_t> m_Result;

    ~SendCompletion()
    {
        try
        {
            m_Result.set_value(0);
        }
        catch (const std::future_error&)
        {
            // Already answered.
        }
    }
};

} // namespace

HxWindowThreadHostWindow::HxWindowThreadHostWindow(std::thread::id windowThread)
    : m_WindowThread(windowThread), m_Alive(std::make_shared<HxWindowThreadHostWindow*>(this))
{
}

HxWindowThreadHostWindow::~HxWindowThreadHostWindow() = default;

std::intptr_t HxWindowThreadHostWindow::Send(HxWindowMessage& message)
{
    if (IsWindowThread())
        return HandleMessage(message);

    auto completion = std::make_shared<SendCompletion>();
    std::future<std::intptr_t> answer = completion->m_Result.get_future();
    // The sender waits below, so the message outlives the call whenever the call runs.
    QueueOnWindowThread([completion = std::move(completion), alive = std::weak_ptr(m_Alive), &message] {
        const std::shared_ptr<HxWindowThreadHostWindow*> window = alive.lock();
        if (!window)
            return;
        try
        {
            completion->m_Result.set_value((*window)->HandleMessage(message));
        }
        catch (...)
        {
            completion->m_Result.set_exception(std::current_exception());
        }
    });
    return answer.get();
}

void HxWindowThreadHostWindow::Post(HxWindowMessage message)
{
    auto posted = std::make_shared<HxWindowMessage>(std::move(message));
    QueueOnWindowThread([posted = std::move(posted), alive = std::weak_ptr(m_Alive)] {
        const std::shared_ptr<HxWindowThreadHostWindow*> window = alive.lock();
        if (!window)
            return;
        try
        {
            (*window)->HandleMessage(*posted);
        }
        catch (const std::exception& e)
        {
            // Nobody waits for a posted message: the failure can only be reported.
            OutputDebugText("Handler of posted message " + std::to_string(posted->m_Id) + " failed: " + e.what());
        }
        catch (...)
        {
            OutputDebugText("Handler of posted message " + std::to_string(posted->m_Id) + " failed");
        }
    });
}

} // namespace LandweaveLib
