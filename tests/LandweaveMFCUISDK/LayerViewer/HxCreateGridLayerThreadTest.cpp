#include "LandweaveMFCUISDK/LayerViewer/HxCreateGridLayer.h"

#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"

#include "HxFactoryTestBlocks.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace HxCreateGridLayerThreadTests
{
using namespace FactoryTest;
using boost::posix_time::ptime;

// The simulation refreshes an interface port's cached value under the interface ports' mutex while
// the window thread reads the port's file name to build a layer: the read takes the mutex too.
TEST(HxCreateGridLayerThreads, TheFileNameOfAnInterfacePortIsReadUnderTheInterfacePortsMutex)
{
    RasterDrivers drivers;
    LandweaveTest::TempDir dir;
    const HxFileName files[] = {WriteMap<float>(dir.File("a.tif"), 1), WriteMap<float>(dir.File("b.tif"), 100)};
    PortBlock block;
    HxRasterMap<float> named(LandweaveLib::MapData::EInMemory);
    named.SetFileName(files[0]);
    InterfacePort<HxRasterMap<float>> port(block, "LandUse", named);
    HxCreateGridLayer factory(port.port.get(), 0, ptime());

    // While another thread holds the mutex, building a layer waits for it.
    std::atomic<bool> locked{false}, released{false};
    std::thread holder(
        [&]
        {
            std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
            locked = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            released = true;
        });
    while (!locked)
        std::this_thread::yield();
    EXPECT_NE(nullptr, factory.CreateLayer([] {}));
    EXPECT_TRUE(released);
    holder.join();

    // The model's value changes between the two files while layers are built; each layer shows
    // one of them whole.
    std::atomic<bool> stop{false};
    std::thread simulation(
        [&]
        {
            for (int i = 0; !stop; ++i)
            {
                port.value.SetFileName(files[i % 2]);
                port.port->UpdateFromModel();
            }
        });
    for (int i = 0; i < 50; ++i)
    {
        auto layer = factory.CreateLayer([] {});
        auto* raster = dynamic_cast<HxRasterMapLayer*>(layer.get());
        ASSERT_NE(nullptr, raster);
        double value = 0;
        ASSERT_TRUE(raster->GetImpl().GetValue(value, 0, 0));
        EXPECT_TRUE(value == 1.0 || value == 100.0) << value;
    }
    stop = true;
    simulation.join();
}

} // namespace HxCreateGridLayerThreadTests
