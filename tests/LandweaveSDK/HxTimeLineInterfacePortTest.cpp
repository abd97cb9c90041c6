/*
 * Checks ports that hold a cached copy of a model variable: time lines of single maps or of map
 * lists, and an accumulating variable. An edit goes into the cache and notifies the connected
 * slots, and ApplyCachedValue then carries it into the model. RefreshCachedValue runs the other
 * way and leaves a pending edit alone. The maps hold no cell data and are told apart by file name.
 */
#include "LandweaveSDK/HxTimeLineInterfacePort.h"

#include "LandweaveSDK/HxParamInterfacePort.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include "LandweaveLib/HxRasterMap.h"
#include "ParamTestTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace HxTimeLineInterfacePortTests
{

using boost::posix_time::ptime;
using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::HxRasterMap;
using ParamTest::TestBlock;

namespace
{

using FloatMap = HxRasterMap<float>;
using MapTimeLine = HxTimeLineInterfacePort<FloatMap, HxLastValueInterpolation<FloatMap>>;
using ListTimeLine = HxTimeLineInterfacePort<std::vector<FloatMap>, HxVectorInterpolation<FloatMap>>;

class TimeLineMementos : public HxInterfacePortBase::HxMementoMediator
{
public:
    HxVarMemento* CreateMemento(const HxInterfacePortBase&) override { return nullptr; }
    void SetMemento(HxInterfacePortBase&, HxVarMemento&) override {}
};

ptime Year(int year)
{
    return ptime(boost::gregorian::date(static_cast<unsigned short>(year), 1, 1));
}

// The file name is the map's identity in these tests, so a comparison of names shows which copy a
// port or the model holds.
FloatMap Named(const std::string& file)
{
    FloatMap map;
    map.SetFileName(HxFileName(file));
    return map;
}

// A moment without an entry gives "none", so hits and misses can both be checked with one string
// comparison.
std::string FileAt(const MapTimeLine& port, int year)
{
    const FloatMap* map = port.Find(Year(year));
    return map != nullptr ? map->GetFileName().GetString() : "none";
}

} // namespace

TEST(HxTimeLineInterfacePort, SetValueAtReplacesOrInsertsAndFiresAfterReleasingTheMutex)
{
    TestBlock block("b");
    MapTimeLine::TimeLine model{{Year(2000), Named("a2000.tif")}, {Year(2010), Named("a2010.tif")}};
    auto* port = new MapTimeLine(block, "Land use", new TimeLineMementos(), &model);
    block.RegisterInterfacePort(port);

    int fired = 0;
    bool lockedInSlot = false;
    port->ConnectToCachedValueChanged(
        [&]
        {
            ++fired;
            // A slot may take the mutex: the port has released it.
            lockedInSlot = HxInterfacePortBase::m_Mutex.try_lock();
            // Unlocking is allowed only after a successful try_lock, and it has to happen here so
            // that the mutex is free for the next use.
            if (lockedInSlot)
                HxInterfacePortBase::m_Mutex.unlock();
        });

    // The years 2010 and 2000 are already in the time line and get replaced; 2005 is new and gets
    // inserted between them. That makes 2 + 1 = 3 entries afterwards.
    struct Case
    {
        int year;
        const char* file;
        bool replaced;
    } cases[] = {{2010, "b2010.tif", true}, {2005, "b2005.tif", false}, {2000, "b2000.tif", true}};
    for (const Case& c : cases)
    {
        fired = 0;
        lockedInSlot = false;
        EXPECT_EQ(c.replaced, port->SetValueAt(Year(c.year), Named(c.file))) << c.year;
        EXPECT_EQ(1, fired) << c.year;
        EXPECT_TRUE(lockedInSlot) << c.year;
        EXPECT_EQ(c.file, FileAt(*port, c.year));
    }
    EXPECT_EQ(3u, port->GetValue().size());
    EXPECT_EQ("none", FileAt(*port, 2001)) << "exact lookup only";

    // The pending time line waits for the simulation; a refresh does not overwrite it.
    port->RefreshCachedValue();
    EXPECT_EQ("b2010.tif", FileAt(*port, 2010));
    EXPECT_EQ("a2010.tif", model.at(Year(2010)).GetFileName().GetString());
    // The first apply has a pending edit to hand over and returns true; the second finds nothing
    // pending and returns false.
    EXPECT_TRUE(port->ApplyCachedValue());
    EXPECT_EQ(3u, model.size());
    EXPECT_EQ("b2005.tif", model.at(Year(2005)).GetFileName().GetString());
    EXPECT_FALSE(port->ApplyCachedValue());

    // With no edit pending, the refresh takes over the model's time line, so the cache grows from
    // 3 to 4 entries.
    model[Year(2020)] = Named("c2020.tif");
    port->RefreshCachedValue();
    EXPECT_EQ(4u, port->GetValue().size());
}

TEST(HxTimeLineInterfacePort, EveryMomentGivesEditableElementsWithItsTime)
{
    TestBlock block("b");
    ListTimeLine::TimeLine model{{Year(2000), {Named("a.tif"), Named("b.tif")}},
                                 {Year(2010), {Named("c.tif")}}};
    auto* port = new ListTimeLine(block, "Zones", new TimeLineMementos(), &model);
    block.RegisterInterfacePort(port);
    std::vector<std::unique_ptr<HxMapElement>> elements;
    // CreateMapElements hands out raw pointers that the caller must delete, so they go straight
    // into unique_ptr.
    for (HxMapElement* element : port->CreateMapElements())
        elements.emplace_back(element);
    struct Expected
    {
        int year;
        int index;
        const char* file;
    } expected[] = {{2000, 0, "a.tif"}, {2000, 1, "b.tif"}, {2010, 0, "c.tif"}};
    ASSERT_EQ(3u, elements.size());
    for (std::size_t i = 0; i < 3; ++i)
    {
        const auto& element = dynamic_cast<const HxRasterMapElement&>(*elements[i]);
        // The index counts within one moment and starts again at the next: c.tif is index 0 of
        // 2010, not index 2.
        EXPECT_EQ(HxMapElement::MapID("Zones", expected[i].index, Year(expected[i].year)), element.GetID())
            << i;
        EXPECT_EQ(expected[i].file, element.GetMap().GetFileName().GetString()) << i;
        EXPECT_TRUE(element.IsEditable());
        EXPECT_FALSE(element.IsCalculated());
        // The user interface's copy, not the variable.
        EXPECT_EQ(&port->Find(Year(expected[i].year))->at(static_cast<std::size_t>(expected[i].index)),
                  &element.GetMap());
    }
}

TEST(HxAccumulatingVarInterfacePort, IsAPortOfItsOwnTypeWithTheParameterPortsCache)
{
    TestBlock block("b");
    FloatMap model = Named("start.tif");
    auto* port = new HxAccumulatingVarInterfacePort<FloatMap>(block, "Stock", new TimeLineMementos(), &model);
    block.RegisterInterfacePort(port);
    HxInterfacePortBase* base = port;
    // The check goes through the base pointer because it asks for the run-time type: code that
    // looks for parameter ports by dynamic_cast does not find this one.
    EXPECT_EQ(nullptr, dynamic_cast<HxParamInterfacePort<FloatMap>*>(base));
    int fired = 0;
    port->ConnectToCachedValueChanged([&] { ++fired; });
    port->SetValue(Named("edited.tif"));
    EXPECT_EQ(1, fired);
    EXPECT_EQ("start.tif", model.GetFileName().GetString());
    EXPECT_TRUE(port->ApplyCachedValue());
    EXPECT_EQ("edited.tif", model.GetFileName().GetString());
    const std::vector<HxMapElement*> maps = port->CreateMapElements();
    EXPECT_EQ(1u, maps.size());
    for (HxMapElement* map : maps)
        delete map;
}

} // namespace HxTimeLineInterfacePortTests
