/*
 * Checks map elements, from their identifiers up to the way a block collects them from its ports.
 * The first tests cover the ordering of `MapID`, what raster and network elements store and copy,
 * and the dispatch of `Accept` to a visitor. The `RegisterMapsTest` cases then declare variables
 * with map factories on a block, call `RegisterMaps` or `SetMaps`, and compare the block's list
 * with the number of notices its root counted. Factory call counters show when maps are rebuilt
 * and when a port is left out.
 */
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveSDK/HxMapVisitor.h"
#include "LandweaveSDK/HxNetworkMapElement.h"
#include "LandweaveSDK/HxRasterMapElement.h"
#include "SdkTestTypes.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <set>

namespace HxMapElementTests
{

using boost::posix_time::ptime;
using boost::posix_time::time_from_string;
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::HxRasterMap;
using MapID = HxMapElement::MapID;
using SdkTest::Block;
using SdkTest::IntVar;
using SdkTest::Root;

namespace
{
/// Records which kind of element it was handed, and the element's display name.
class RecordingVisitor : public HxMapVisitor
{
public:
    void Visit(HxNetworkMapElement& element) override { visits.push_back("network " + element.GetDisplayName()); }
    void Visit(HxRasterMapElement& element) override { visits.push_back("raster " + element.GetDisplayName()); }

    std::vector<std::string> visits;
};
} // namespace

TEST(HxMapElementMapID, ComparesAllThreeFieldsAndOrdersByNameIndexTime)
{
    const ptime t1 = time_from_string("2010-01-01 00:00:00");
    const ptime t2 = time_from_string("2011-01-01 00:00:00");
    // A default id has an empty name, index -1 and no time, which is also what the shorter
    // constructors fill in, as the next checks show.
    EXPECT_EQ(MapID(), MapID("", -1, ptime()));
    EXPECT_TRUE(MapID().time.is_not_a_date_time());
    EXPECT_EQ(MapID("Landuse"), MapID("Landuse", -1, ptime()));
    EXPECT_NE(MapID("Landuse", -1, t1), MapID("Landuse", -1, t2));
    EXPECT_NE(MapID("Landuse", 0), MapID("Landuse", 1));
    EXPECT_NE(MapID("Landuse"), MapID("landuse"));

    // Inserted out of order; the set keeps every distinct map, ordered by name (byte-wise), index,
    // then time with not-a-date-time last.
    const std::set<MapID> ids{MapID("b"),        MapID("a", 2),     MapID("a", 1, ptime()), MapID("a", 1, t2),
                              MapID("a", 1, t1), MapID("B", 5, t1), MapID("a", 1, t1)};
    // Seven ids go in and six remain, because ("a", 1, t1) was given twice. "B" comes before "a"
    // since upper-case letters have the lower byte values.
    const std::vector<MapID> expected{MapID("B", 5, t1), MapID("a", 1, t1), MapID("a", 1, t2), MapID("a", 1),
                                      MapID("a", 2),     MapID("b")};
    EXPECT_EQ(expected, std::vector<MapID>(ids.begin(), ids.end()));
}

TEST(HxMapElement, InitialValueIsTheSmallestDateTime)
{
    // The text form pins the date itself; the next line ties it to the smallest time Boost can
    // represent.
    EXPECT_EQ(time_from_string("1400-01-01 00:00:00"), HxMapElement::InitialValue);
    EXPECT_EQ(ptime(boost::posix_time::min_date_time), HxMapElement::InitialValue);
}

TEST(HxMapElement, ElementsKeepWhatTheyAreGivenAndCopiesShareTheMap)
{
    const HxRasterMap<short> map(EInMemory);
    const HxRasterMap<float> network(EInMemory); // any map: the element needs only the common operations
    HxRasterMapElement raster(map, MapID("Landuse", -1), "Landuse map", "Landuse.txt", true, false, "Base");
    EXPECT_EQ(nullptr, raster.GetModelBlock());
    EXPECT_EQ(MapID("Landuse"), raster.GetID());
    EXPECT_EQ("Landuse map", raster.GetDisplayName());
    EXPECT_EQ("Landuse.txt", raster.GetLegendFile());
    EXPECT_TRUE(raster.IsCalculated());
    EXPECT_FALSE(raster.IsEditable());
    EXPECT_EQ("Base", raster.GetStandardLayersGroup());
    // Addresses are compared, not contents: the element refers to the caller's map, so that map
    // has to outlive it.
    EXPECT_EQ(&map, &raster.GetMap());

    Block block("b");
    raster.SetModelBlock(&block);
    // The block is set before copying, so the copy shows that the block pointer is carried over
    // together with the map.
    const HxRasterMapElement copy(raster);
    EXPECT_EQ(&map, &copy.GetMap());
    EXPECT_EQ(&block, copy.GetModelBlock());
    EXPECT_EQ("Landuse.txt", copy.GetLegendFile());

    HxNetworkMapElement roads(network, MapID("Roads", 2), "Roads", {"a.txt", "b.txt"}, {"Speed"}, false, true,
                              true, false, "");
    EXPECT_EQ((std::vector<std::string>{"a.txt", "b.txt"}), roads.GetLegendFiles());
    EXPECT_EQ(std::vector<std::string>{"Speed"}, roads.GetMasterFields());
    EXPECT_TRUE(roads.ShowNodes());
    EXPECT_FALSE(roads.ShowLinks());
    EXPECT_FALSE(roads.IsCalculated());
    EXPECT_TRUE(roads.IsEditable());
    // Starts with another map and opposite node and link flags, so the values checked below can
    // only come from the assignment. The map an element refers to can therefore change after
    // construction.
    HxNetworkMapElement assigned(map, MapID(), "", {}, {}, true, true, false, true, "x");
    assigned = roads;
    EXPECT_EQ(&network, &assigned.GetMap());
    EXPECT_EQ(MapID("Roads", 2), assigned.GetID());
    EXPECT_TRUE(assigned.ShowNodes());
}

TEST(HxMapElement, AcceptReachesTheVisitOfTheElementsOwnKind)
{
    const HxRasterMap<short> map(EInMemory);
    HxRasterMapElement raster(map, MapID("r"), "r", "", false, false, "");
    HxNetworkMapElement network(map, MapID("n"), "n", {}, {}, false, false, true, true, "");
    RecordingVisitor visitor;
    // Calls go through base references, and both elements share one map, so only the element's own
    // type can decide which `Visit` runs.
    HxMapElement& first = raster;
    HxMapElement& second = network;
    first.Accept(visitor);
    second.Accept(visitor);
    EXPECT_EQ((std::vector<std::string>{"raster r", "network n"}), visitor.visits);
}

// Gives each test a block below a root that counts map notices. The block is declared last and so
// destroyed first, before the root and the map its elements refer to.
class RegisterMapsTest : public ::testing::Test
{
protected:
    RegisterMapsTest() : map(EInMemory), block("B")
    {
        block.SetParent(&root);
    }

    /// A factory of one raster element named `name`, counting its calls.
    SdkTest::MapFactory Maps(const std::string& name, int* calls = nullptr)
    {
        // Each call makes a new element, because the block deletes the elements it drops. All of
        // them refer to the fixture's one map.
        return [this, name, calls] {
            if (calls != nullptr)
                ++*calls;
            return std::vector<HxMapElement*>{new HxRasterMapElement(map, MapID(name), name, name + ".txt", false,
                                                                     false, "")};
        };
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const HxMapElement* element : block.GetMaps())
        {
            // Besides collecting names, this checks that registration attached the element to the
            // block.
            EXPECT_EQ(&block, element->GetModelBlock());
            names.push_back(element->GetDisplayName());
        }
        return names;
    }

    HxRasterMap<short> map;
    Root root;
    Block block;
};

TEST_F(RegisterMapsTest, AParametersMapAppearsOnceFromItsInterfacePort)
{
    IntVar param("Param", Parameter), other("Other", Parameter), result("Result", Transitory),
        plain("Plain", Parameter);
    int paramOutputCalls = 0;
    // Param: its interface and output ports both give a map named Param; Result and Plain: output
    // ports only (Plain a parameter's); Other: an interface port only, declared last.
    block.Declare(param, true, true, true, Maps("Param", &paramOutputCalls), Maps("Param"));
    block.Declare(result, false, true, false, Maps("Result"));
    block.Declare(plain, true, true, false, Maps("Plain"));
    block.Declare(other, true, false, true, SdkTest::MapFactory(), Maps("Other"));

    block.RegisterMaps();
    // Interface ports come first in declaration order, which puts Other ahead of Result although
    // it was declared last; the output ports follow.
    EXPECT_EQ((std::vector<std::string>{"Param", "Other", "Result", "Plain"}), Names());
    // The output factory of Param is not even called, so no duplicate element is built and thrown
    // away.
    EXPECT_EQ(0, paramOutputCalls);
    // One notice covers the whole registration, not one per map.
    EXPECT_EQ(1, root.mapUpdates);

    RecordingVisitor visitor;
    block.TraverseMaps(visitor);
    EXPECT_EQ((std::vector<std::string>{"raster Param", "raster Other", "raster Result", "raster Plain"}),
              visitor.visits);
}

TEST_F(RegisterMapsTest, ATransitoryOutputOfAParametersNameStillGivesItsMaps)
{
    IntVar param("X", Parameter), shadow("X", Transitory);
    block.Declare(param, true, false, true, SdkTest::MapFactory(), Maps("X"));
    block.Declare(shadow, false, true, false, Maps("X"));
    block.RegisterMaps();
    // A shared name alone does not suppress an output port: the second X is transitory, so both
    // maps stay.
    EXPECT_EQ((std::vector<std::string>{"X", "X"}), Names());
}

TEST_F(RegisterMapsTest, DoesNothingUnlessAllMapsAreShown)
{
    IntVar result("Result", Transitory);
    block.Declare(result, false, true, false, Maps("Result"));
    HxMapElement* kept = new HxRasterMapElement(map, MapID("Kept"), "Kept", "", false, false, "");
    block.SetMaps({kept});
    // `SetMaps` sends a notice itself, so the checks below compare against 1 rather than 0.
    EXPECT_EQ(1, root.mapUpdates);

    root.showAllMaps = false;
    block.RegisterMaps();
    // The same pointer is still in the list: the refused registration neither cleared nor rebuilt
    // it.
    EXPECT_EQ(std::vector<HxMapElement*>{kept}, block.GetMaps());
    EXPECT_EQ(1, root.mapUpdates);

    // Without a parent the block does not show all maps either.
    Block orphan("orphan");
    IntVar v("v", Transitory);
    orphan.Declare(v, false, true, false, Maps("v"));
    orphan.RegisterMaps();
    EXPECT_TRUE(orphan.GetMaps().empty());
}

TEST_F(RegisterMapsTest, TellsTheRootOnlyWhenTheMapsChanged)
{
    IntVar quiet("Quiet", Transitory);
    // Declared without factories, so its output port gives no maps.
    block.Declare(quiet, false, true);

    // No maps before, none after: no notice.
    block.RegisterMaps();
    EXPECT_TRUE(block.GetMaps().empty());
    EXPECT_EQ(0, root.mapUpdates);

    // Maps before, none after: they are deleted and the root is told.
    block.SetMaps({new HxRasterMapElement(map, MapID("Old"), "Old", "", false, false, "")});
    EXPECT_EQ(1, root.mapUpdates);
    block.RegisterMaps();
    EXPECT_TRUE(block.GetMaps().empty());
    EXPECT_EQ(2, root.mapUpdates);
}

TEST_F(RegisterMapsTest, RebuildsTheMapsWhenTheUserChangesTheParameter)
{
    IntVar param("Param", Parameter), noMaps("NoMaps", Parameter);
    int builds = 0;
    block.Declare(param, true, false, true, SdkTest::MapFactory(), Maps("Param", &builds));
    block.Declare(noMaps, true, false, true);

    block.RegisterMaps();
    block.RegisterMaps(); // a second registration connects nothing more
    // Each explicit registration calls the factory again and replaces the list, hence two builds
    // and two notices.
    EXPECT_EQ(2, builds);
    EXPECT_EQ(2, root.mapUpdates);

    block.Interface("Param")->SetValue(4);
    // One change gives one rebuild, from 2 to 3. A second connection left by the repeated
    // registration would have made it 4.
    EXPECT_EQ(3, builds);
    EXPECT_EQ(3, root.mapUpdates);
    EXPECT_EQ(std::vector<std::string>{"Param"}, Names());

    // A port that gave no maps is not connected.
    block.Interface("NoMaps")->SetValue(1);
    EXPECT_EQ(3, builds);
}

TEST_F(RegisterMapsTest, AFirstRegistrationWithoutInterfaceMapsConnectsNothingLater)
{
    bool giveMaps = false;
    IntVar param("Param", Parameter);
    int builds = 0;
    // `giveMaps` is captured by reference, so the same port can give nothing at first and a map
    // later.
    block.Declare(param, true, false, true, SdkTest::MapFactory(), [&]() {
        ++builds;
        return giveMaps ? Maps("Param")() : std::vector<HxMapElement*>();
    });
    block.RegisterMaps();
    giveMaps = true;
    block.RegisterMaps();
    EXPECT_EQ(std::vector<std::string>{"Param"}, Names());
    block.Interface("Param")->SetValue(4);
    // The two builds are the two registrations. Connections are settled by the first one, when the
    // port gave no maps, so the new value triggers nothing.
    EXPECT_EQ(2, builds);
}

TEST_F(RegisterMapsTest, SetMapsTakesTheListAndKeepsElementsThatAlreadyHaveABlock)
{
    Block other("other");
    auto* own = new HxRasterMapElement(map, MapID("own"), "own", "", false, false, "");
    auto* foreign = new HxRasterMapElement(map, MapID("foreign"), "foreign", "", false, false, "");
    // Set before `SetMaps`, which fills in the block only for elements that have none.
    foreign->SetModelBlock(&other);
    block.SetMaps({own, foreign});
    EXPECT_EQ(&block, own->GetModelBlock());
    EXPECT_EQ(&other, foreign->GetModelBlock());
    EXPECT_EQ(1, root.mapUpdates);

    // Handing back an element of the current list keeps it alive; the others are deleted.
    block.SetMaps({own});
    EXPECT_EQ(std::vector<HxMapElement*>{own}, block.GetMaps());
    EXPECT_EQ(2, root.mapUpdates);

    block.SetMaps({});
    // Going from one element to none is still a change, so the root is told a third time.
    EXPECT_EQ(3, root.mapUpdates);
    block.SetMaps({});
    EXPECT_EQ(3, root.mapUpdates); // both lists empty: no notice
}

} // namespace HxMapElementTests
