#pragma once

// What the simulation tests of the host share: a yearly block that can fail, and times by year.

#include "LandweaveLib/HxException.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace SimulationTest
{
/// 1 January of `year`, midnight.
inline boost::posix_time::ptime Year(int year)
{
    return boost::posix_time::ptime(boost::gregorian::date(static_cast<unsigned short>(year), 1, 1));
}

/// A yearly block that counts its passes, and takes its time or fails its transitory phase when told
/// to.
class YearlyBlock : public HxElementaryModelBlock
{
public:
    explicit YearlyBlock(const std::string& id) : HxElementaryModelBlock(id, Yearly) {}

    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "YearlyBlock"; }
    const char* GetLibraryName() const override { return "HostTestModel.dll"; }
    void ComputeTransitoryVariables(boost::posix_time::ptime) override
    {
        ++passes;
        if (sleepMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMilliseconds.load()));
        if (fail)
            throw HxLandweaveLibException("Yearly.cpp", 3, 7, "The yearly block failed.");
    }

    std::atomic<int> passes{0};
    std::atomic<bool> fail{false};
    /// How long each pass takes.
    std::atomic<int> sleepMilliseconds{0};
};
} // namespace SimulationTest
