/*
 * Wraps calls so that they lose their effect once the relay is cut. The wrappers share ownership
 * of the state and can therefore be run after the relay is gone. They test the alive flag and make
 * the call under one mutex, so Cut waits for a call in progress on another thread.
 */
#include "LandweaveMFCUISDK/HxRelay.h"

#include "LandweaveMFCUISDK/HxWxHostWindow.h"

namespace LandweaveMFCUISDK
{

HxRelay::HxRelay() : m_State(std::make_shared<State>()) {}

HxRelay::~HxRelay()
{
    Cut();
}

void HxRelay::Cut()
{
    std::lock_guard<std::recursive_mutex> lock(m_State->mutex);
    m_State->alive = false;
}

bool HxRelay::IsAlive() const
{
    std::lock_guard<std::recursive_mutex> lock(m_State->mutex);
    return m_State->alive;
}

void HxRelay::RunLocked(const std::function<void()>& call) const
{
    std::lock_guard<std::recursive_mutex> lock(m_State->mutex);
    call();
}

std::function<void()> HxRelay::Direct(std::function<void()> call) const
{
    return [state = m_State, call = std::move(call)]
    {
        std::lock_guard<std::recursive_mutex> lock(state->mutex);
        if (state->alive)
            call();
    };
}

std::function<void()> HxRelay::OnWindowThread(std::function<void()> call) const
{
    return [state = m_State, call = std::move(call)]
    {
        // The flag is tested when the call runs on the window thread, not when it is handed over,
        // so a cut in between still stops it.
        HxWxHostWindow::CallOnWindowThread(
            [state, call]
            {
                std::lock_guard<std::recursive_mutex> lock(state->mutex);
                if (state->alive)
                    call();
            });
    };
}

} // namespace LandweaveMFCUISDK
