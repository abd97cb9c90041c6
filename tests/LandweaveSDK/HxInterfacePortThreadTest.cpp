#include "ScenarioTestTypes.h"

#include <atomic>
#include <memory>
#include <thread>

using ScenarioTest::ValueBlock;
using ScenarioTest::ValuePort;

// A pass refreshes a port's cached value on the simulation thread while the window thread lets a
// listener go (the scenario manager clearing its scenarios does so): the cut waits for the emission
// under way, and the gone listener is never reached afterwards.
TEST(HxInterfacePortThreads, AListenerCutWhileASimulationThreadFiresThePortIsNeverReachedAgain)
{
    ValueBlock block("A");
    ValuePort& port = block.Add("rain", 10);
    std::atomic<bool> stop{false};
    std::atomic<long> fired{0};
    std::thread simulation(
        [&]
        {
            while (!stop)
            {
                port.RefreshCachedValue();
                ++fired;
            }
        });
    long heard = 0;
    for (int round = 0; round < 2000; ++round)
    {
        auto listener = std::make_unique<long>(0);
        sigc::connection connection =
            port.ConnectToCachedValueChanged([count = listener.get()] { ++*count; });
        std::this_thread::yield();
        port.DisconnectCachedValueChanged(connection);
        heard += *listener;
    }
    stop = true;
    simulation.join();
    EXPECT_GT(fired.load(), 0);
    EXPECT_GT(heard, 0);
}
