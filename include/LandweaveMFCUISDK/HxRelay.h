#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace LandweaveMFCUISDK
{

/// The link between a signal that may fire on any thread (a port's change, a worker's step) and an
/// object that may go away on the window thread (a window, a parameter view). Slots made by the relay
/// hold only its liveness flag: after `Cut` (or the relay's destruction) they reach nothing, so the
/// signal's connection never needs to be cut while a worker may emit it. The flag is guarded by a
/// mutex: `Cut` waits for a direct call under way on another thread, and a direct call never starts
/// after `Cut` has returned.
///
/// Keep the relay in the object it guards and cut it first in that object's destructor. Direct calls
/// must not wait for the window thread (`Cut` may be waiting for them there): they queue such work
/// with `OnWindowThread` instead.
class HxRelay
{
public:
    HxRelay();
    ~HxRelay();
    HxRelay(const HxRelay&) = delete;
    HxRelay& operator=(const HxRelay&) = delete;

    /// The guarded object is gone: every slot of the relay does nothing from now on.
    void Cut();
    bool IsAlive() const;

    /// Runs `call` at once under the relay's lock, so that no direct call runs meanwhile: for changing
    /// what direct calls read.
    void RunLocked(const std::function<void()>& call) const;

    /// A slot that runs `call` on the emitting thread while the relay lives.
    std::function<void()> Direct(std::function<void()> call) const;
    /// `Direct` for a signal with arguments: `call` gets the signal's arguments.
    template <class... Args, class Call> std::function<void(Args...)> DirectWith(Call call) const
    {
        return [state = m_State, call = std::move(call)](Args... args)
        {
            std::lock_guard<std::recursive_mutex> lock(state->mutex);
            if (state->alive)
                call(args...);
        };
    }
    /// A slot that queues `call` for the window thread, where it runs while the relay lives. Without
    /// a running application the call is dropped.
    std::function<void()> OnWindowThread(std::function<void()> call) const;

private:
    struct State
    {
        std::recursive_mutex mutex;
        bool alive = true;
    };
    std::shared_ptr<State> m_State;
};

} // namespace LandweaveMFCUISDK
