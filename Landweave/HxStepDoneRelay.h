#pragma once

#include "LandweaveSDK/HxModelController.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <sigc++/connection.h>

#include <iterator>
#include <map>
#include <memory>
#include <mutex>

/// Forwards the step-done signals of any number of controllers to `Target::OnStepDone(controller,
/// time, phase)`. The connections stay with their signals, which a simulation worker may be
/// emitting: they are never cut from here, only turned into no-ops by `Cut`, which waits for a call
/// in progress. The owner guards `ConnectionOf` and `ForgetCutConnections` with its own mutex.
template <class Target> class HxStepDoneRelay
{
public:
    explicit HxStepDoneRelay(Target* target) : m_Shared(std::make_shared<Shared>())
    {
        m_Shared->target = target;
    }
    HxStepDoneRelay(const HxStepDoneRelay&) = delete;
    HxStepDoneRelay& operator=(const HxStepDoneRelay&) = delete;
    ~HxStepDoneRelay() { Cut(); }

    /// No call reaches the target after this returns.
    void Cut()
    {
        std::lock_guard<std::mutex> lock(m_Shared->mutex);
        m_Shared->target = nullptr;
    }

    /// The connection to `controller`'s signal, made when missing.
    sigc::connection& ConnectionOf(HxModelController& controller)
    {
        sigc::connection& connection = m_Connections[&controller];
        // A connection left by an earlier controller at the same address was cut with its signal.
        if (!connection.connected())
        {
            std::weak_ptr<Shared> weak = m_Shared;
            HxModelController* source = &controller;
            connection = controller.m_StepDone.connect(
                [weak, source](boost::posix_time::ptime time, HxModelController::ComputationPhase phase)
                {
                    if (auto shared = weak.lock())
                    {
                        std::lock_guard<std::mutex> lock(shared->mutex);
                        if (shared->target != nullptr)
                            shared->target->OnStepDone(source, time, phase);
                    }
                });
        }
        return connection;
    }

    /// Forgets the connections whose signals are gone with their controllers.
    void ForgetCutConnections()
    {
        for (auto it = m_Connections.begin(); it != m_Connections.end();)
            it = it->second.connected() ? std::next(it) : m_Connections.erase(it);
    }

private:
    struct Shared
    {
        std::mutex mutex;
        Target* target = nullptr;
    };

    std::shared_ptr<Shared> m_Shared;
    std::map<HxModelController*, sigc::connection> m_Connections;
};
