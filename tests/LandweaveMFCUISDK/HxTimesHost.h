#pragma once

// A main window for the tests that answers the request for the simulation times.

#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxLandweaveMessage.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstdint>

/// Registered as the main window while it lives; answers the simulation times with fixed ones.
class TimesHost : public LandweaveLib::HxHostWindow
{
public:
    TimesHost(boost::posix_time::ptime start, boost::posix_time::ptime current, boost::posix_time::ptime end)
        : m_Times{start, current, end}
    {
        HxPostLandweaveMessage::SetMainWindow(*this);
    }
    ~TimesHost() override { HxPostLandweaveMessage::ResetMainWindow(); }

    std::intptr_t Send(LandweaveLib::HxWindowMessage& message) override
    {
        if (message.m_Id != LandweaveLib::WM_LANDWEAVE_GET_SIMULATION_TIMES)
            return 0;
        message.m_Payload = m_Times;
        return 1;
    }
    void Post(LandweaveLib::HxWindowMessage) override {}

private:
    LandweaveLib::HxSimulationTimes m_Times;
};
