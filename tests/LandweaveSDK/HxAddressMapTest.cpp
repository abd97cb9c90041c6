#include "LandweaveSDK/HxAddressMap.h"

#include <gtest/gtest.h>

#include <vector>

TEST(HxAddressMap, KeepsTheFirstValueOfEachAddressWhileItGrows)
{
    // Addresses a multiple of a large alignment apart, more of them than it made room for, so that
    // the slots grow several times and neighbouring keys share their low bits.
    std::vector<double> objects(4096);
    for (const std::size_t expected : {std::size_t(0), std::size_t(3), objects.size()})
    {
        HxAddressMap<int> map(expected);
        for (std::size_t i = 0; i < objects.size(); i += 8)
            EXPECT_EQ(static_cast<int>(i), map.Insert(&objects[i], static_cast<int>(i)));
        for (std::size_t i = 0; i < objects.size(); i += 8)
            EXPECT_EQ(static_cast<int>(i), map.Insert(&objects[i], -1));
        ASSERT_EQ(objects.size() / 8, map.Size());
        for (std::size_t i = 0; i < objects.size(); ++i)
        {
            const int* found = map.Find(&objects[i]);
            if (i % 8 == 0)
            {
                ASSERT_NE(nullptr, found) << i;
                EXPECT_EQ(static_cast<int>(i), *found);
            }
            else
            {
                EXPECT_EQ(nullptr, found) << i;
            }
        }
    }
}

TEST(HxAddressMap, NullIsAKeyLikeAnyOther)
{
    HxAddressMap<int> map;
    int object = 0;
    EXPECT_EQ(nullptr, map.Find(nullptr));
    EXPECT_EQ(7, map.Insert(nullptr, 7));
    EXPECT_EQ(7, map.Insert(nullptr, 8));
    EXPECT_EQ(9, map.Insert(&object, 9));
    ASSERT_NE(nullptr, map.Find(nullptr));
    EXPECT_EQ(7, *map.Find(nullptr));
    EXPECT_EQ(9, *map.Find(&object));
    EXPECT_EQ(2u, map.Size());
}
