#include "ScenarioTestTypes.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace HxInterfacePortThreadTests
{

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
    // On a busy machine the simulation thread may start late: the rounds begin once it fires, and go
    // on (for at most 30 s) until a listener has heard it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fired == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    long heard = 0;
    for (int round = 0; (round < 2000 || heard == 0) && std::chrono::steady_clock::now() < until; ++round)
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

} // namespace HxInterfacePortThreadTests
