/*
 * Checks that a layer's reference count stays exact while four threads copy and drop handles at
 * once, and that the final drop deletes it exactly once.
 */
#include "HxTestLayer.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace HxLayerThreadTests
{
TEST(HxLayerThreads, HoldersOnSeveralThreadsCountEveryReference)
{
    int deletions = 0;
    auto* layer = new HxTestLayer("", &deletions);
    int destroyed = 0;
    layer->SignalDestroyed().connect([&](HxLayer*) { ++destroyed; });
    // `false` adopts the reference the new layer starts with instead of adding one; otherwise the
    // last reset could not bring the count to zero.
    boost::intrusive_ptr<HxLayer> creator(layer, false);
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back(
                [creator]
                {
                    for (int i = 0; i < 20000; ++i)
                    {
                        boost::intrusive_ptr<HxLayer> held(creator);
                        (void)held->GetSetting("mapname");
                    }
                });
        for (std::thread& thread : threads)
            thread.join();
    }
    // The joined threads and their captured copies are gone, so `creator` holds the one reference
    // left.
    EXPECT_EQ(1, layer->GetRefCount());
    EXPECT_EQ(0, destroyed);

    // The last reference goes on another thread: the layer is deleted there, once.
    std::thread last([held = std::move(creator)]() mutable { held.reset(); });
    last.join();
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(1, deletions);
}

} // namespace HxLayerThreadTests
