/*
 * Exercises the presenter between the animation settings and the choices of a dialog, without any
 * window. Settings go in at construction and come out as a size choice, custom width and height
 * texts and ticked maps; Accept takes the dialog's values back and writes them into the same
 * settings object, which the tests then read directly. Message boxes are scripted, so a refusal
 * can be checked by its text. The rule running through the refusal tests is that a refused Accept
 * leaves the settings as they were.
 */
#include "HxAnimationSettingsPresenter.h"
#include "AnimationTestSupport.h"

#include "LandweaveTestSupport.h"

#include "LandweaveSDK/HxModelController.h"

#include <gtest/gtest.h>

#include <string>

namespace HxAnimationSettingsPresenterTests
{

using MapID = HxMapElement::MapID;
using P = HxAnimationSettingsPresenter;

TEST(AnimationSettingsPresenter, TheSizeChoiceFollowsTheSettings)
{
    const struct
    {
        int width, height;
        int choice;
        // Expected texts of the custom edits. Under the other two choices they read 1024 and 768,
        // whatever the settings hold; only a custom size shows the stored sides.
        const char* customWidth;
        const char* customHeight;
    } cases[] = {
        {800, 600, P::Screen, "1024", "768"},
        {-1, -1, P::ActualSize, "1024", "768"},
        {640, 480, P::Custom, "640", "480"},
        {-1, 600, P::Custom, "-1", "600"},
    };
    // Both sides must be -1 for the actual size: -1 x 600 counts as custom and shows "-1" as its
    // width text.
    for (const auto& c : cases)
    {
        HxAnimateMapVisitor::Settings settings;
        settings.width = c.width;
        settings.height = c.height;
        const P presenter(settings);
        EXPECT_EQ(presenter.GetSizeChoice(), c.choice) << c.width << " x " << c.height;
        EXPECT_EQ(presenter.GetCustomWidthText(), c.customWidth);
        EXPECT_EQ(presenter.GetCustomHeightText(), c.customHeight);
        EXPECT_EQ(P::AreCustomEditsEnabled(c.choice), c.choice == P::Custom);
    }
}

TEST(AnimationSettingsPresenter, OkStoresTheTickedMapsUnderTheirBlockIdsAndTheChosenSize)
{
    HxAnimateMapVisitor::Settings settings;
    settings.maps["Land_use"] = {MapID("LandUse")};
    settings.maps["Other"] = {MapID("Gone")};
    P presenter(settings);
    // An item carries the block's text with blanks, while the settings are keyed by block id:
    // "Land use" has to find "Land_use". The map id must match too, and "Landuse" finds nothing
    // because it has no blank to turn into the underscore.
    EXPECT_TRUE(presenter.IsTicked({"Land use", MapID("LandUse"), "Land use"}));
    EXPECT_FALSE(presenter.IsTicked({"Land use", MapID("Other"), "Other"}));
    EXPECT_FALSE(presenter.IsTicked({"Landuse", MapID("LandUse"), "Land use"}));

    const struct
    {
        int choice;
        int width, height;
    } cases[] = {{P::Screen, 800, 600}, {P::ActualSize, -1, -1}, {P::Custom, 320, 200}};
    // One presenter accepts three times in a row, so each call has to replace the size stored by
    // the call before. The blanks around " 200 " must not spoil the number: the custom case
    // expects 200.
    for (const auto& c : cases)
    {
        ASSERT_TRUE(presenter.Accept(c.choice, "320", " 200 ", "/movies",
                                     {{"Land use", MapID("LandUse"), "Land use"},
                                      {"Land use", MapID("Suitability", 2), "Suitability"},
                                      {"Region", MapID("RegionMap"), "Regions"}}));
        EXPECT_EQ(settings.width, c.width);
        EXPECT_EQ(settings.height, c.height);
    }
    EXPECT_EQ(settings.folder, "/movies");
    // Three ticked items give two entries, as two of them share a block. "Other" is gone because
    // Accept replaces the earlier ticks instead of adding to them. The size is checked before the
    // lookups below, since operator[] would insert a missing key.
    ASSERT_EQ(settings.maps.size(), 2u);
    EXPECT_EQ(settings.maps["Land_use"], (std::set<MapID>{MapID("LandUse"), MapID("Suitability", 2)}));
    EXPECT_EQ(settings.maps["Region"], (std::set<MapID>{MapID("RegionMap")}));
}

TEST(AnimationSettingsPresenter, OkRefusesACustomSideThatIsNoInteger)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxAnimateMapVisitor::Settings settings;
    settings.folder = "/kept";
    P presenter(settings);
    // The first pair gives the list its element type, so the rest can be plain braces. The texts
    // cover letters, a digit followed by a letter, an empty edit and a number too large for a
    // 32-bit int.
    for (const auto& [width, height] :
         {std::pair{"abc", "768"}, {"1024", "7x"}, {"", "768"}, {"99999999999", "1"}})
    {
        // The choice is Screen, yet the call fails: the custom texts must be integers under any
        // choice, unlike the range, which is tested only for Custom.
        EXPECT_FALSE(presenter.Accept(P::Screen, width, height, "/new", {{"A", MapID("M"), "M"}}))
            << width << " x " << height;
    }
    ASSERT_EQ(boxes.boxes.size(), 4u);
    EXPECT_EQ(boxes.boxes[0].text, "Please enter an integer.");
    EXPECT_EQ(settings.folder, "/kept");
    EXPECT_TRUE(settings.maps.empty());
}

TEST(AnimationSettingsPresenter, ACustomSizeOutsideTheSidesOrTheAreaIsRefusedWithTheRange)
{
    // Sides 1 to 65535 (a GIF's limit) and at most 4096 × 4096 pixels: the height's range is what
    // the width leaves.
    const struct
    {
        const char* width;
        const char* height;
        const char* message;
        // The side at fault, or NoSide after success. The width is tested first, so 0 x 0 names
        // the width.
        P::Side side;
    } cases[] = {
        {"0", "0", "Please enter an integer between 1 and 65535.", P::WidthSide},
        {"-5", "-5", "Please enter an integer between 1 and 65535.", P::WidthSide},
        {"70000", "10", "Please enter an integer between 1 and 65535.", P::WidthSide},
        {"10", "70000", "Please enter an integer between 1 and 65535.", P::HeightSide},
        {"640", "0", "Please enter an integer between 1 and 26214.", P::HeightSide},
        {"40000", "40000", "Please enter an integer between 1 and 419.", P::HeightSide},
        {"30000", "30000", "Please enter an integer between 1 and 559.", P::HeightSide},
        {"4097", "4096", "Please enter an integer between 1 and 4095.", P::HeightSide},
        {"1024", "768", nullptr, P::NoSide},
        {"4096", "4096", nullptr, P::NoSide},
        {"65535", "256", nullptr, P::NoSide},
        {"1", "65535", nullptr, P::NoSide},
    };
    // The upper limit for the height is 4096 * 4096 = 16777216 divided by the width, rounded down
    // and capped at 65535. Width 640 gives 26214, 40000 gives 419 and 4097 gives 4095, so 4097 x
    // 4096 just fails; width 10 would leave 1677721, so the cap applies.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        // Made anew for each case, so that the count of boxes below belongs to this case alone.
        LandweaveTest::ScriptedMessageBoxes boxes;
        HxAnimateMapVisitor::Settings settings;
        settings.folder = "/kept";
        P presenter(settings);
        const bool accepted = presenter.Accept(P::Custom, c.width, c.height, "/new", {});
        EXPECT_EQ(presenter.GetRefusedSide(), c.side);
        if (c.message == nullptr)
        {
            EXPECT_TRUE(accepted);
            EXPECT_TRUE(boxes.boxes.empty());
            EXPECT_EQ(settings.width, std::stoi(c.width));
            EXPECT_EQ(settings.height, std::stoi(c.height));
            continue;
        }
        EXPECT_FALSE(accepted);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, c.message);
        EXPECT_EQ(settings.folder, "/kept");
        // 800 is the width that new settings start with, so the refused width was not stored.
        EXPECT_EQ(settings.width, 800);
        // The custom sides count only with the custom choice.
        EXPECT_TRUE(presenter.Accept(P::Screen, c.width, c.height, "/new", {}));
        EXPECT_EQ(settings.width, 800);
        EXPECT_EQ(settings.height, 600);
    }
}

TEST(AnimationSettingsPresenter, ListsTheModelsMapsGroupedByBlockWithBlanksForUnderscores)
{
    LandweaveTest::TempDir dir;
    HxModelController controller;
    controller.AddModelBlock(*new AnimationTest::MapBlock(dir.File("legend.txt")));
    const auto items = P::ListMaps(controller);
    ASSERT_EQ(items.size(), 1u);
    // The block text has the blank form that IsTicked and Accept take, so a listed item can be
    // handed back to them unchanged.
    EXPECT_EQ(items[0].blockText, "Land use");
    EXPECT_EQ(items[0].id, MapID("LandUse"));
    EXPECT_EQ(items[0].displayName, "Land use");
}

} // namespace HxAnimationSettingsPresenterTests
