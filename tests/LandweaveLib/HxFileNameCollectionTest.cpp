/*
 * Exercises an ordered list of described file names, in which both descriptions and names may
 * repeat. The tests build small collections, join them, and compare the result as plain pairs of
 * description and name. The central path is the round trip: each block's descriptions get a
 * prefix, the blocks are added into one collection, and asking for a prefix gives the block back
 * with its original descriptions. Folder marks are checked apart from the pairs, since they have
 * to travel with their items through the same steps.
 */
#include "LandweaveLib/HxFileNameCollection.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace HxFileNameCollectionTests
{

using LandweaveLib::File::HxFileName;
using LandweaveLib::File::HxFileNameCollection;

namespace
{
using Items = std::vector<std::pair<std::string, std::string>>;

// Flattens a collection so that one comparison covers count, order and both texts. The folder mark
// is not part of the pairs, so tests that care about it must ask IsFolder as well.
Items ItemsOf(const HxFileNameCollection& collection)
{
    Items items;
    for (int i = 0; i < collection.GetCount(); ++i)
        items.emplace_back(collection.GetDescription(i), collection.GetFileName(i).GetString());
    return items;
}

// Adds the items one by one in the given order, repeats included. They all go in as files; a
// folder has to be added afterwards with AddFolder.
HxFileNameCollection Make(const Items& items)
{
    HxFileNameCollection collection;
    for (const auto& item : items)
        collection.AddItem(item.first, HxFileName(item.second));
    return collection;
}
} // namespace

TEST(HxFileNameCollection, KeepsItemsInOrderAndCopiesByValue)
{
    EXPECT_EQ(0, HxFileNameCollection().GetCount());
    HxFileNameCollection one("map", HxFileName("a.asc"));
    EXPECT_EQ((Items{{"map", "a.asc"}}), ItemsOf(one));

    HxFileNameCollection collection = Make({{"b", "b.asc"}, {"a", "a.asc"}});
    // Joining appends at the end and merges nothing: "a.asc" now stands at index 1 as "a" and at
    // index 2 as "map".
    collection.Add(one);
    EXPECT_EQ((Items{{"b", "b.asc"}, {"a", "a.asc"}, {"map", "a.asc"}}), ItemsOf(collection));

    HxFileNameCollection copy(collection);
    HxFileNameCollection assigned;
    assigned = collection;
    // Changed only after both copies were made, so storage shared with either of them would show
    // up as "changed.asc" there.
    collection.SetFileName(0, HxFileName("changed.asc"));
    EXPECT_EQ("changed.asc", collection.GetFileName(0).GetString());
    EXPECT_EQ("b.asc", copy.GetFileName(0).GetString());
    EXPECT_EQ("b.asc", assigned.GetFileName(0).GetString());

    // Adding a collection to itself doubles it from 3 to 6 items, so index 5 is the second "map".
    // A loop that ran up to the growing count would not end.
    collection.Add(collection);
    EXPECT_EQ(6, collection.GetCount());
    EXPECT_EQ("map", collection.GetDescription(5));

    collection.Clear();
    EXPECT_EQ(0, collection.GetCount());
}

TEST(HxFileNameCollection, LooksUpTheFirstItemByExactDescription)
{
    const HxFileNameCollection collection = Make({{"map", "first.asc"}, {"Map", "upper.asc"}, {"map", "second.asc"}});
    EXPECT_EQ("first.asc", collection.GetFileName("map").GetString());
    EXPECT_EQ("upper.asc", collection.GetFileName(std::string("Map")).GetString());
    // One character too few and, below, one trailing space too many: neither a partial nor a
    // trimmed match counts.
    EXPECT_TRUE(collection.GetFileName("ma").IsNoFile());
    EXPECT_TRUE(collection.GetFileName("map ").IsNoFile());
    // The no-file answer is one shared object.
    EXPECT_EQ(&collection.GetFileName("x"), &HxFileNameCollection().GetFileName("y"));
}

TEST(HxFileNameCollection, PrefixesRoundTripThroughAJoinedCollection)
{
    const Items landuse{{"map", "landuse.asc"}, {"legend", "landuse.txt"}};
    const Items region{{"map", "region.asc"}};
    HxFileNameCollection first = Make(landuse);
    HxFileNameCollection second = Make(region);
    first.PrefixDescriptions("Landuse_");
    second.PrefixDescriptions("Region_1_");
    // Same length as "Landuse_", so only the text decides.
    HxFileNameCollection third = Make({{"Landusex", "x.asc"}});

    HxFileNameCollection joined;
    joined.Add(first);
    joined.Add(second);
    joined.Add(third);
    EXPECT_EQ((Items{{"Landuse_map", "landuse.asc"},
                     {"Landuse_legend", "landuse.txt"},
                     {"Region_1_map", "region.asc"},
                     {"Landusex", "x.asc"}}),
              ItemsOf(joined));

    EXPECT_EQ(landuse, ItemsOf(joined.GetPrefixedFiles("Landuse_")));
    EXPECT_EQ(region, ItemsOf(joined.GetPrefixedFiles("Region_1_")));
    // Matching is by plain text and knows nothing of block names: "Region_" also fits
    // "Region_1_map" and leaves "1_map". A caller who wants one block must pass its whole prefix.
    EXPECT_EQ((Items{{"1_map", "region.asc"}}), ItemsOf(joined.GetPrefixedFiles("Region_")));
    // The empty prefix fits every description and strips nothing, so the whole collection comes
    // back.
    EXPECT_EQ(ItemsOf(joined), ItemsOf(joined.GetPrefixedFiles("")));
    // This prefix begins with the whole of "Landuse_legend" but is longer, so it must not match;
    // the next line shows that case counts too.
    EXPECT_EQ(0, joined.GetPrefixedFiles("Landuse_legend_and_more").GetCount());
    EXPECT_EQ(0, joined.GetPrefixedFiles("landuse_").GetCount());
    // An item whose description is exactly the prefix comes back with an empty description.
    EXPECT_EQ((Items{{"", "landuse.txt"}}), ItemsOf(joined.GetPrefixedFiles("Landuse_legend")));
}

TEST(HxFileNameCollection, AFolderStaysAFolderThroughCopiesJoinsAndPrefixes)
{
    HxFileNameCollection block = Make({{"map", "landuse.asc"}});
    block.AddFolder("work", HxFileName("/p/work"));
    block.PrefixDescriptions("Model_");
    HxFileNameCollection joined = Make({{"Other_map", "other.asc"}});
    // The folder moves from index 1 in the block to index 2 here, and back to index 1 once
    // filtered by prefix, so a mark tied to the position instead of the item would fail below.
    joined.Add(block);
    const HxFileNameCollection copy(joined);
    EXPECT_EQ((Items{{"Other_map", "other.asc"}, {"Model_map", "landuse.asc"}, {"Model_work", "/p/work"}}),
              ItemsOf(copy));
    EXPECT_FALSE(copy.IsFolder(0));
    EXPECT_FALSE(copy.IsFolder(1));
    EXPECT_TRUE(copy.IsFolder(2));

    const HxFileNameCollection model = copy.GetPrefixedFiles("Model_");
    ASSERT_EQ(2, model.GetCount());
    EXPECT_FALSE(model.IsFolder(0));
    EXPECT_TRUE(model.IsFolder(1));
    EXPECT_EQ("work", model.GetDescription(1));
    // A new name keeps the item a folder.
    HxFileNameCollection renamed = model;
    renamed.SetFileName(1, HxFileName("/n/work"));
    EXPECT_TRUE(renamed.IsFolder(1));
}

} // namespace HxFileNameCollectionTests
