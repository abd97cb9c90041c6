// A raster-map block registered again on one thread (a refresh of its interface ports' caches, as the
// simulation worker does) while another thread visits its map elements (as the window thread does):
// the visitor never meets a deleted element.

#include "region/RasterMapBlock.h"

#include "LandweaveSDK/HxMapVisitor.h"
#include "LandweaveSDK/HxNetworkMapElement.h"

#include "LandweaveTestSupport.h"
#include "RegionTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace RegionThreadTests
{

namespace
{
/// Reads what an element shows, so that a deleted element is touched.
class ReadingVisitor : public HxMapVisitor
{
public:
    void Visit(HxNetworkMapElement&) override { ++others; }
    void Visit(HxRasterMapElement& element) override
    {
        characters += element.GetLegendFile().size() + element.GetDisplayName().size();
        if (element.GetMap().GetFileName().IsNoFile())
            ++others;
        ++visits;
    }
    std::size_t characters = 0;
    int visits = 0;
    int others = 0;
};
} // namespace

TEST(RegionThreads, ReRegistrationOnTheWorkerNeverHandsTheWindowADeletedElement)
{
    RegionTest::RasterDrivers drivers;
    LandweaveTest::TempDir dir;
    HxRegion::HxRasterMapBlock<float> block("Land_Use");
    block.RasterMap.GetValue().SetFileName(RegionTest::WriteMap<float>(dir.File("land.tif"), 1.0f));
    block.PostOnRead(boost::posix_time::ptime());
    for (HxInterfacePortBase* port : block.GetInterfacePorts())
        port->RefreshCachedValue();
    block.RegisterMaps();

    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Each refresh of the Legend port's cache from a changed parameter registers the map again.
        for (int i = 0; i < 2000; ++i)
        {
            block.Legend.GetValue() = "Legend " + std::to_string(i % 7);
            block.GetInterfacePort("Legend")->RefreshCachedValue();
        }
        done = true;
    });
    ReadingVisitor visitor;
    while (!done)
        block.TraverseMaps(visitor);
    worker.join();
    block.TraverseMaps(visitor);
    EXPECT_GT(visitor.visits, 0);
    EXPECT_EQ(0, visitor.others);
    EXPECT_EQ(1u, block.GetMaps().size());
}

} // namespace RegionThreadTests
