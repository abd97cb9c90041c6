#pragma once

// A stand-in for the desktop's main window in the time-line tests: it answers the simulation
// times and lends an engine whose run state a test sets.

#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveSDK/HxSimulationEngine.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <atomic>
#include <cstdint>

namespace TimelineTest
{
inline boost::posix_time::ptime Year(int year)
{
    return boost::posix_time::ptime(boost::gregorian::date(year, 1, 1));
}

/// Registered while it lives. Window thread only, like the desktop's frame.
class TimelineHost : public LandweaveLib::HxHostWindow
{
public:
    TimelineHost(boost::posix_time::ptime start, boost::posix_time::ptime current,
                 boost::posix_time::ptime end)
        : times{start, current, end}
    {
        HxPostLandweaveMessage::SetMainWindow(*this);
    }
    ~TimelineHost() override { HxPostLandweaveMessage::ResetMainWindow(); }

    std::intptr_t Send(LandweaveLib::HxWindowMessage& message) override
    {
        if (message.m_Id == LandweaveLib::WM_LANDWEAVE_GET_SIMULATION_TIMES)
        {
            message.m_Payload = times;
            return 1;
        }
        if (message.m_Id == LandweaveLib::WM_LANDWEAVE_SIMULATION_ENGINE)
        {
            if (message.m_LParam == 1)
            {
                ++lent;
                return reinterpret_cast<std::intptr_t>(&engine);
            }
            if (message.m_WParam == reinterpret_cast<std::intptr_t>(&engine))
                ++returned;
        }
        return 0;
    }
    void Post(LandweaveLib::HxWindowMessage) override {}

    /// Start, current and end time.
    LandweaveLib::HxSimulationTimes times;
    HxSimulationEngine engine;
    std::atomic<int> lent{0};
    std::atomic<int> returned{0};
};
} // namespace TimelineTest
