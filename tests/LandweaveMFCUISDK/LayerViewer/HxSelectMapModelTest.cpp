/*
 * Checks the tree of groups, blocks and maps offered for choosing, and what a choice returns. Fill
 * builds a flat list of nodes from the controller, in which a node names its parent by index;
 * Choose takes an index into that list and sets the block and map ids or gives a message. Fill has
 * to run before Choose, and the list stays as it was when the model publishes new elements, which
 * the last case relies on.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxSelectMapModel.h"

#include "HxMapTestModel.h"

#include <gtest/gtest.h>

namespace HxSelectMapModelTests
{
namespace
{
// Gives a node as "parent/text" with its direct parent only, so a map shows as "land use/Zones"
// without the group above. A negative parent marks a node at the top.
std::vector<std::string> Texts(const HxSelectMapModel& model)
{
    std::vector<std::string> texts;
    for (const HxSelectMapModel::Node& node : model.GetNodes())
        texts.push_back((node.parent >= 0 ? model.GetNodes()[node.parent].text + "/" : std::string()) +
                        node.text);
    return texts;
}

// Returns the index of the nth node with this text, or -1 when there are fewer. Choose refuses -1,
// so a wrong name fails the test.
int NodeOf(const HxSelectMapModel& model, const std::string& text, int nth = 0)
{
    for (std::size_t i = 0; i < model.GetNodes().size(); ++i)
        if (model.GetNodes()[i].text == text && nth-- == 0)
            return static_cast<int>(i);
    return -1;
}
} // namespace

// Bit 1 must be set for anything to be listed, and 4, 8 and 16 each select a different set of
// maps; 5 is 1 | 4. A block without a matching map is left out: with 1 | 8 "region" does not
// appear.
TEST(HxSelectMapModel, TheFilterChoosesKindAndOrigin)
{
    MapTest::Model model;
    const struct
    {
        unsigned filter;
        std::vector<std::string> texts;
    } cases[] = {
        {5,
         {"land use group", "land use group/land use", "land use/Land use", "land use/Suitability",
          "land use/Suitability", "region", "region/Regions"}},
        {1 | 8, {"land use group", "land use group/land use", "land use/Zones"}},
        {1 | 16, {"land use group", "land use group/land use", "land use/Elevation"}},
        {2 | 4 | 8 | 16, {}},
        {4 | 8 | 16, {}},
    };
    for (const auto& c : cases)
    {
        HxSelectMapModel select(model.controller, c.filter);
        select.Fill();
        EXPECT_EQ(Texts(select), c.texts) << c.filter;
    }
}

TEST(HxSelectMapModel, OnlyAMapCanBeChosenAndItsOwnElementDecides)
{
    MapTest::Model model;
    HxSelectMapModel select(model.controller, 5);
    select.Fill();
    std::string message;
    // Covers an index before the list, a group, a block and an index past the seven nodes. All are
    // refused with the same message and leave the ids untouched.
    for (int node : {-1, NodeOf(select, "land use group"), NodeOf(select, "land use"), 99})
    {
        message.clear();
        EXPECT_FALSE(select.Choose(node, message)) << node;
        EXPECT_EQ(message, "Please select a map.");
    }
    EXPECT_EQ(select.GetBlockXmlId(), "");
    EXPECT_EQ(select.GetMapId(), HxMapElement::MapID());

    // Of two maps with one display name, the one selected comes back; the id keeps its "_".
    ASSERT_TRUE(select.Choose(NodeOf(select, "Suitability", 1), message));
    EXPECT_EQ(select.GetBlockXmlId(), "land_use");
    EXPECT_EQ(select.GetMapId(), HxMapElement::MapID("Suit", 1));
    ASSERT_TRUE(select.Choose(NodeOf(select, "Regions"), message));
    EXPECT_EQ(select.GetBlockXmlId(), "region");
    EXPECT_EQ(select.GetMapId(), HxMapElement::MapID("Regions"));
}

TEST(HxSelectMapModel, AMapGoneSinceFillingIsLookedUpByItsTexts)
{
    MapTest::Model model;
    HxSelectMapModel select(model.controller, 5);
    select.Fill();
    // The indices are taken before the elements change and stay valid, because Fill is not called
    // again.
    const int second = NodeOf(select, "Suitability", 1);
    const int regions = NodeOf(select, "Regions");
    // New elements: the tree's addresses no longer name any.
    model.landUse->Publish(
        {model.landUse->Element(*model.suitability0, "Suit", 3, "Suitability", true, false),
         model.landUse->Element(*model.suitability1, "Suit", 4, "Suitability", true, false)});
    // The region block still exists but now offers no maps.
    model.region->Publish({});
    std::string message;
    // The second "Suitability" was selected, but with its element gone only the text is left to go
    // by. Both new maps carry it, so the first, number 3, is returned.
    ASSERT_TRUE(select.Choose(second, message));
    EXPECT_EQ(select.GetBlockXmlId(), "land_use");
    EXPECT_EQ(select.GetMapId(), HxMapElement::MapID("Suit", 3)) << "the first of that name";
    // The choice still succeeds because the block is found, so a caller can get true together with
    // an empty map id.
    ASSERT_TRUE(select.Choose(regions, message));
    EXPECT_EQ(select.GetBlockXmlId(), "region");
    EXPECT_EQ(select.GetMapId(), HxMapElement::MapID()) << "no such map any more";
}

} // namespace HxSelectMapModelTests
