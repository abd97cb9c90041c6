/*
 * Checks which values `CreateMapElements` turns into map elements. Plain values, texts, file names
 * and lists of them give an empty result, while lists of maps, nested ones too, give one element
 * per map. The label, id and legend file of each element are derived from the arguments and the
 * map's place in the list, and the flags argument decides whether it counts as calculated or
 * editable.
 */
#include "LandweaveSDK/HxMapElementsOfValue.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxRasterMap.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace HxMapElementsOfValueTests
{

using boost::posix_time::time_from_string;
using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::HxRasterMap;

namespace
{

using ByteMap = HxRasterMap<unsigned char>;

// Takes over the raw pointers that `CreateMapElements` returns, so the elements are deleted when
// the test ends.
struct Owned
{
    explicit Owned(const std::vector<HxMapElement*>& elements)
    {
        for (HxMapElement* element : elements)
            items.emplace_back(element);
    }

    std::vector<std::string> Labels() const
    {
        std::vector<std::string> labels;
        for (const auto& item : items)
            labels.push_back(item->GetDisplayName());
        return labels;
    }

    std::vector<std::unique_ptr<HxMapElement>> items;
};

} // namespace

TEST(CreateMapElements, ScalarsTextsFileNamesAndTheirListsContributeNothing)
{
    const HxMapElement::MapID id("Value");
    EXPECT_TRUE(CreateMapElements(7, "Value", id).empty());
    EXPECT_TRUE(CreateMapElements(0.5, "Value", id).empty());
    EXPECT_TRUE(CreateMapElements(true, "Value", id).empty());
    // A text that looks like a map file is still only text; nothing is loaded from it.
    EXPECT_TRUE(CreateMapElements(std::string("map.asc"), "Value", id).empty());
    EXPECT_TRUE(CreateMapElements(HxFileName("/d/map.asc"), "Value", id).empty());
    EXPECT_TRUE(
        CreateMapElements(std::vector<std::vector<double>>(4, std::vector<double>(3)), "Value", id).empty());
    EXPECT_TRUE(CreateMapElements(std::vector<HxFileName>(2), "Value", id).empty());
    EXPECT_TRUE(CreateMapElements(std::vector<bool>{true}, "Value", id).empty());
}

TEST(CreateMapElements, ListItemsGetTheLabelABlankAndTheirIndex)
{
    const boost::posix_time::ptime time = time_from_string("2010-01-01 00:00:00");
    // The empty middle list gives no element but keeps its index, so the last map is labelled
    // "Soils 2 0" and not "Soils 1 0".
    const std::vector<std::vector<ByteMap>> nested{{ByteMap(), ByteMap()}, {}, {ByteMap()}};
    const Owned maps(CreateMapElements(nested, "Soils", HxMapElement::MapID("SoilMaps", -1, time)));

    EXPECT_EQ((std::vector<std::string>{"Soils 0 0", "Soils 0 1", "Soils 2 0"}), maps.Labels());
    // The innermost index is the id's; name and time are kept.
    EXPECT_EQ(HxMapElement::MapID("SoilMaps", 1, time), maps.items[1]->GetID());
    EXPECT_EQ(HxMapElement::MapID("SoilMaps", 0, time), maps.items[2]->GetID());
    // The element refers to the map inside `nested`, so the list must outlive the elements and
    // must not be resized meanwhile.
    EXPECT_EQ(&nested[2][0], &maps.items[2]->GetMap());
    // The legend file comes from the id's name, not from the label "Soils".
    EXPECT_EQ("SoilMaps.txt", dynamic_cast<const HxRasterMapElement&>(*maps.items[0]).GetLegendFile());
    for (const auto& item : maps.items)
    {
        EXPECT_TRUE(item->IsCalculated());
        EXPECT_FALSE(item->IsEditable());
    }

    // Passing `nested[0]` drops one level, so labels carry a single index. The interface port
    // flags reverse the defaults seen above: editable and not calculated.
    const Owned editable(CreateMapElements(nested[0], "Soils", HxMapElement::MapID("SoilMaps"),
                                           HxMapElementFlags::OfInterfacePort()));
    EXPECT_EQ((std::vector<std::string>{"Soils 0", "Soils 1"}), editable.Labels());
    EXPECT_FALSE(editable.items[0]->IsCalculated());
    EXPECT_TRUE(editable.items[0]->IsEditable());
}

} // namespace HxMapElementsOfValueTests
