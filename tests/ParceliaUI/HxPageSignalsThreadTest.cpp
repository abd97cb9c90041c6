// Pages that go on the window thread while the simulation worker keeps firing their ports'
// signals: from the moment a page is gone nothing of it runs, and no connection is cut beside the
// worker's emission.

#include "HxLandSystemTables.h"
#include "HxLandUseMaps.h"
#include "HxParameterSelection.h"
#include "HxSampling.h"
#include "LandweaveTestSupport.h"
#include "ParceliaUITestBlock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace HxPageSignalsThreadTests
{

using LandweaveLib::File::HxFileName;

namespace
{

/// Counts what reaches it, from any thread.
class CountingWindow : public LandweaveLib::HxHostWindow
{
public:
    std::intptr_t Send(LandweaveLib::HxWindowMessage&) override { return 0; }
    void Post(LandweaveLib::HxWindowMessage) override { ++posted; }
    std::atomic<int> posted{0};
};

bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 5000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

/// Makes a page over `window` (bound), lets a worker fire `fire` until the page has been reached,
/// destroys the page on this thread while the worker goes on, and checks that nothing reaches the
/// window from then on, over many more signals.
void DestroyWhileFiring(const std::function<std::shared_ptr<void>(LandweaveLib::HxHostWindow&)>& makePage,
                        const std::function<void()>& fire)
{
    for (int round = 0; round < 5; ++round)
    {
        CountingWindow window;
        std::shared_ptr<void> page = makePage(window);
        std::atomic<bool> stop{false};
        std::atomic<int> fired{0};
        std::thread worker(
            [&]
            {
                while (!stop)
                {
                    fire();
                    ++fired;
                }
            });
        ASSERT_TRUE(WaitFor([&] { return window.posted > 0; }));
        page.reset();
        const int afterPage = window.posted;
        const int firedBefore = fired;
        EXPECT_TRUE(WaitFor([&] { return fired > firedBefore + 200; }));
        stop = true;
        worker.join();
        EXPECT_EQ(window.posted, afterPage);
    }
}

} // namespace

TEST(HxPageSignalsThreads, TheRegressionParametersPageGoesWhileTheWorkerRefreshesTheLayers)
{
    ParceliaUITest::PagesProject project;
    auto& layers = project.Interface<std::vector<Parcelia::HxSuitabilityLayer>>("SuitabilityLayers");
    DestroyWhileFiring(
        [&project](LandweaveLib::HxHostWindow& window)
        {
            auto page = std::make_shared<Parcelia::HxRegressionParameters>(window);
            page->Bind(&project.controller);
            return std::static_pointer_cast<void>(page);
        },
        [&layers] { layers.UpdateFromModel(); });
}

TEST(HxPageSignalsThreads, TheSamplingAndParameterSelectionPagesGoWhileTheWorkerRefreshesTheLayers)
{
    ParceliaUITest::PagesProject project;
    auto& layers = project.Interface<std::vector<Parcelia::HxSuitabilityLayer>>("SuitabilityLayers");
    Parcelia::HxMapSample sample;
    DestroyWhileFiring(
        [&](LandweaveLib::HxHostWindow& window)
        {
            auto page = std::make_shared<Parcelia::HxSampling>(window, sample, nullptr);
            page->Bind(&project.controller);
            return std::static_pointer_cast<void>(page);
        },
        [&layers] { layers.UpdateFromModel(); });
    DestroyWhileFiring(
        [&](LandweaveLib::HxHostWindow& window)
        {
            auto page = std::make_shared<Parcelia::HxParameterSelection>(window, sample, nullptr);
            page->Bind(&project.controller);
            return std::static_pointer_cast<void>(page);
        },
        [&layers] { layers.UpdateFromModel(); });
}

TEST(HxPageSignalsThreads, TheLandUseMapsPageGoesWhileTheWorkerNamesResultMaps)
{
    LandweaveTest::TempDir folder;
    const std::string result = folder.File("final.asc");
    LandweaveTest::WriteTextFile(result, "x");
    HxModelController controller;
    auto* block = new ParceliaUITest::MapsBlock();
    controller.AddModelBlock(*block);
    block->finalMap.GetValue() = HxFileName(result);
    DestroyWhileFiring(
        [&controller](LandweaveLib::HxHostWindow& window)
        {
            auto page = std::make_shared<Parcelia::HxLandUseMaps>(window);
            page->Bind(&controller);
            return std::static_pointer_cast<void>(page);
        },
        [block] { block->FireFinalMap(); });
}

} // namespace HxPageSignalsThreadTests
