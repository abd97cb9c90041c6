// A signal with arguments fired on a worker thread while the window thread cuts the relay.

#include "LandweaveMFCUISDK/HxRelay.h"

#include <gtest/gtest.h>

#include <sigc++/sigc++.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace HxRelayThreadTests
{
TEST(HxRelay, ADirectSlotWithArgumentsGetsThemUntilTheRelayIsCut)
{
    sigc::signal<void, int, std::string> signal;
    auto relay = std::make_unique<LandweaveMFCUISDK::HxRelay>();
    // Written by the slot under the relay's lock, read here after the cut.
    std::vector<std::string> received;
    std::atomic<int> count{0};
    signal.connect(relay->DirectWith<int, std::string>(
        [&](int number, std::string text)
        {
            received.push_back(std::to_string(number) + text);
            ++count;
        }));
    signal.emit(1, "a");
    ASSERT_EQ(received, std::vector<std::string>{"1a"});

    std::atomic<bool> stop{false};
    std::atomic<int> emitted{0};
    std::thread worker(
        [&]
        {
            for (int step = 2; !stop; ++step)
            {
                signal.emit(step, "b");
                ++emitted;
            }
        });
    while (count < 50)
        std::this_thread::yield();
    relay.reset();
    const std::size_t atCut = received.size();
    // The worker keeps firing after the cut; nothing may reach the slot.
    const int emittedAtCut = emitted;
    while (emitted < emittedAtCut + 200)
        std::this_thread::yield();
    stop = true;
    worker.join();
    EXPECT_EQ(received.size(), atCut);
    EXPECT_EQ(received[1], "2b");
}

} // namespace HxRelayThreadTests
