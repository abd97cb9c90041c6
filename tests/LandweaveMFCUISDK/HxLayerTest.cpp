/*
 * Covers the layer base class and the drawers of its line in the map list. The first tests check
 * settings, signals, reference counting, tool tips and class ids on plain layer objects. The
 * drawer tests paint into an off-screen surface and read single pixels back. A click on the on/off
 * button passes through the layer's "visible" setting, so the setting, the layer's signal and the
 * drawer's observers must agree after each click.
 */
#include "HxTestLayer.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataProvider.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace HxLayerTests
{
namespace
{
// Colours hold red in the lowest byte and blue in the third, so 0x000000FF is red and 0x00FF8080 a
// light blue.
constexpr uint32_t White = 0x00FFFFFF;
constexpr uint32_t Black = 0x00000000;
constexpr uint32_t Grey = 0x00808080;
constexpr uint32_t LightBlue = 0x00FF8080;
constexpr uint32_t Red = 0x000000FF;

// Counts the two notices apart, so a test can tell a changed item from a mere repaint.
struct CountingObserver : HxLayer::HxMapListItemDrawer::HxMapListItemDrawerObserver
{
    void OnItemChanged() override { ++changed; }
    void OnRepaint() override { ++repaints; }
    int changed = 0;
    int repaints = 0;
};

// Raises the caller's counter when it is deleted. The counter is a reference because the drawer is
// gone by the time the test reads it, so it must outlive the drawer.
struct CountedDrawer : HxMapListItemDrawerNameOnly
{
    CountedDrawer(HxLayer* layer, int& deletions) : HxMapListItemDrawerNameOnly(layer), m_Deletions(deletions)
    {
    }
    ~CountedDrawer() override { ++m_Deletions; }
    int& m_Deletions;
};
} // namespace

TEST(HxLayer, NewLayerReadsUnknownNameAndEmptyTextsWithoutAddingEntries)
{
    HxTestLayer layer;
    EXPECT_EQ("Unknown", layer.GetSetting("mapname"));
    EXPECT_EQ("", layer.GetSetting("visible"));
    EXPECT_EQ("", layer.GetSetting("no such key"));
    // "visible" and an unknown key have just been read, yet the map still holds the name alone:
    // reading does not insert.
    EXPECT_EQ((std::map<std::string, std::string>{{"mapname", "Unknown"}}), layer.GetSettings());
    // A new layer starts with one reference, that of its creator.
    EXPECT_EQ(1, layer.GetRefCount());
    EXPECT_EQ(nullptr, layer.GetMapListItemDrawer());
    EXPECT_EQ(nullptr, layer.GetLayerCollection());
    EXPECT_EQ(nullptr, layer.GetPixel2WorldCoorConv());
    EXPECT_TRUE(layer.GetLegends().empty());
    EXPECT_EQ(nullptr, layer.GetLegendDataProvider(0));
    EXPECT_EQ(0.0, layer.GetCellSize());
    // Legends count as shown until hidden, even at an index for which the layer has no legend.
    // Hiding one index leaves the others as they were.
    EXPECT_TRUE(layer.IsLegendShown(3));
    layer.SetLegendShown(3, false);
    EXPECT_FALSE(layer.IsLegendShown(3));
    EXPECT_TRUE(layer.IsLegendShown(0));

    layer.SetSetting("mapname", "Land use");
    layer.SetSetting("unlisted", "kept");
    EXPECT_EQ("Land use", layer.GetSetting("mapname"));
    EXPECT_EQ("kept", layer.GetSetting("unlisted"));
}

TEST(HxLayer, SetSettingCallsTheApplyFunctionOfTheKeyEachTime)
{
    struct Case
    {
        const char* key;
        int layerChanged;
        int redraws;
    };
    // Only "visible" and "redrawkey" have an effect beyond storing the text. "Visible" differs in
    // letter case and therefore counts as another key.
    const Case cases[] = {
        {"visible", 1, 0}, {"redrawkey", 0, 1}, {"mapname", 0, 0}, {"unlisted", 0, 0}, {"Visible", 0, 0}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.key);
        // A new layer for each key, so that its signals start without slots from the previous
        // case.
        HxTestLayer layer;
        int changed = 0;
        int redraws = 0;
        HxLayer* emitted = nullptr;
        layer.SignalLayerChanged().connect(
            [&](HxLayer* l)
            {
                ++changed;
                emitted = l;
            });
        layer.SignalRedraw().connect([&] { ++redraws; });
        layer.SetSetting(test.key, "true");
        EXPECT_EQ(test.layerChanged, changed);
        EXPECT_EQ(test.redraws, redraws);
        layer.SetSetting(test.key, "true");
        EXPECT_EQ(2 * test.layerChanged, changed) << "an unchanged text is applied again";
        EXPECT_EQ(2 * test.redraws, redraws);
        if (test.layerChanged != 0)
        {
            EXPECT_EQ(&layer, emitted);
        }
    }
}

TEST(HxLayer, InfoLooksKeysUpExactlyAndTakesTheFirstEntry)
{
    HxTestLayer::Info info;
    // "visible" already answers 1, and the entry added here with 2 does not change that. Keys that
    // are not listed answer 0.
    info.AddEntry("visible", 2);
    EXPECT_EQ(1, info.GetApplyFunction("visible"));
    EXPECT_EQ(0, info.GetApplyFunction("VISIBLE"));
    EXPECT_EQ(0, info.GetApplyFunction(""));
    EXPECT_EQ(5u, info.GetEntries().size());
}

TEST(HxLayer, PendingAreasAnswerTheLastSlotOrNull)
{
    HxTestLayer layer;
    // Without a slot there is no one to answer, and the result is null.
    EXPECT_EQ(nullptr, layer.SignalGetPendingAreas().emit());
    std::vector<HxWorldRect> first;
    std::vector<HxWorldRect> second;
    layer.SignalGetPendingAreas().connect([&] { return &first; });
    layer.SignalGetPendingAreas().connect([&] { return &second; });
    EXPECT_EQ(&second, layer.SignalGetPendingAreas().emit());
}

TEST(HxLayer, TheLastReleaseEmitsDestroyedAndDeletesOnce)
{
    int deletions = 0;
    int destroyed = 0;
    HxLayer* seen = nullptr;
    // Created with new because the last release deletes it; a layer on the stack must never lose
    // its last reference.
    auto* layer = new HxTestLayer("tip", &deletions);
    layer->SignalDestroyed().connect(
        [&](HxLayer* l)
        {
            ++destroyed;
            seen = l;
            // The signal comes when the derived part has already been destroyed, so a slot may not
            // use the pointer as the derived kind of layer.
            EXPECT_EQ(1, deletions) << "the layer kind's destructor runs first";
        });
    {
        // The false takes over the reference the layer was created with. Adding one would make the
        // count 2, and the layer would never be deleted.
        boost::intrusive_ptr<HxLayer> creator(layer, false);
        EXPECT_EQ(1, layer->GetRefCount());
        {
            // A copy adds its own reference and gives it back at the end of the block, which
            // leaves the creator's.
            boost::intrusive_ptr<HxLayer> window(creator);
            EXPECT_EQ(2, layer->GetRefCount());
        }
        EXPECT_EQ(1, layer->GetRefCount());
        EXPECT_EQ(0, destroyed);
    }
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(1, deletions);
    // Compares addresses only; the layer no longer exists here.
    EXPECT_EQ(static_cast<HxLayer*>(layer), seen);
}

TEST(HxLayer, ItemDrawerIsReplacedAndDeletedWithTheLayer)
{
    int drawerDeletions = 0;
    {
        HxTestLayer layer;
        // The layer owns its drawer. Setting another deletes the first, setting null deletes the
        // second, and the third goes with the layer at the end of the block, which makes three
        // deletions.
        layer.SetMapListItemDrawer(new CountedDrawer(&layer, drawerDeletions));
        layer.SetMapListItemDrawer(new CountedDrawer(&layer, drawerDeletions));
        EXPECT_EQ(1, drawerDeletions);
        layer.SetMapListItemDrawer(nullptr);
        EXPECT_EQ(2, drawerDeletions);
        EXPECT_EQ(nullptr, layer.GetMapListItemDrawer());
        layer.SetMapListItemDrawer(new CountedDrawer(&layer, drawerDeletions));
    }
    EXPECT_EQ(3, drawerDeletions);
}

TEST(HxLayer, ToolTipTextsJoinTheShownLayers)
{
    HxTestLayer first("a");
    HxTestLayer second("b");
    HxTestLayer third("c");
    first.SetSetting("mapname", "First");
    second.SetSetting("mapname", "Second");
    third.SetSetting("mapname", "Third");
    second.SetSetting("showtooltiptext", "false");
    // Only the exact text "false" hides a tip, so "False" leaves the third layer shown.
    third.SetSetting("showtooltiptext", "False");

    struct Case
    {
        std::vector<HxLayer*> layers;
        std::string expected;
    };
    // A layer without a tip leaves no line break behind, whether it stands before or after the one
    // shown. The position 3.5, 4.5 appears as 3,4.
    const Case cases[] = {
        {{&first, &second}, "First : a@3,4"},
        {{&second, &first}, "First : a@3,4"},
        {{}, ""},
        {{&second}, ""},
        {{&first, &third}, "First : a@3,4\nThird : c@3,4"},
    };
    for (const Case& test : cases)
    {
        HxLayerToolTipText tip;
        tip.x = 3.5;
        tip.y = 4.5;
        CollectLayerToolTipTexts(test.layers.begin(), test.layers.end(), tip);
        EXPECT_EQ(test.expected, tip.text);
    }

    // The same function also takes a range of intrusive pointers. The pointer adds a second
    // reference to a layer on the stack, and clearing the vector brings the count back to 1, so
    // nothing is deleted.
    std::vector<boost::intrusive_ptr<HxLayer>> held{boost::intrusive_ptr<HxLayer>(&first)};
    HxLayerToolTipText tip{"before", 1.0, 2.0};
    CollectLayerToolTipTexts(held.begin(), held.end(), tip);
    // Text that is already in the tip stays, and the new line is added below it.
    EXPECT_EQ("before\nFirst : a@1,2", tip.text);
    held.clear();
    EXPECT_EQ(1, first.GetRefCount());
}

TEST(HxLayer, ClassIdsReadTheirTextForm)
{
    const HxLayerClassId id = HxLayerClassIdFromText("{A09372BB-C9B2-447B-A54D-5ED4310F1438}");
    // The bytes stand in the order in which they are written, so the first group gives A0 93 72 BB
    // and is not turned round as in a Windows GUID in memory.
    const HxLayerClassId expected = {0xA0, 0x93, 0x72, 0xBB, 0xC9, 0xB2, 0x44, 0x7B,
                                     0xA5, 0x4D, 0x5E, 0xD4, 0x31, 0x0F, 0x14, 0x38};
    EXPECT_EQ(expected, id);
    // Braces are optional and letter case does not matter.
    EXPECT_EQ(expected, HxLayerClassIdFromText("a09372bb-c9b2-447b-a54d-5ed4310f1438"));
    // One digit short, a wrong separator or a letter that is no hex digit each give the default
    // id.
    EXPECT_EQ(HxLayerClassId{}, HxLayerClassIdFromText("{A09372BB-C9B2-447B-A54D-5ED4310F143}"));
    EXPECT_EQ(HxLayerClassId{}, HxLayerClassIdFromText("{A09372BB+C9B2-447B-A54D-5ED4310F1438}"));
    EXPECT_EQ(HxLayerClassId{}, HxLayerClassIdFromText("{G09372BB-C9B2-447B-A54D-5ED4310F1438}"));
}

TEST(HxLayer, EmptyDataProviderHasNoValues)
{
    HxEmptyDataProvider provider;
    EXPECT_EQ(0u, provider.GetNumberOfValues());
    std::vector<double> values{1.0, 2.0};
    // A failed sample leaves the caller's vector as it was, while GetValues below succeeds and
    // empties it. The return value must therefore be read before the vector.
    EXPECT_FALSE(provider.GetRandomSample(values, 10, 0));
    EXPECT_EQ((std::vector<double>{1.0, 2.0}), values);
    EXPECT_TRUE(provider.GetValues(values));
    EXPECT_TRUE(values.empty());
}

class HxOnOffDrawerTest : public ::testing::Test
{
protected:
    HxOnOffDrawerTest() : m_Surface(200, 30), m_Drawer(new HxMapListItemDrawerWithOnOffButton(&m_Layer))
    {
        // From here on the layer owns the drawer and deletes it, so the fixture keeps only a plain
        // pointer.
        m_Layer.SetMapListItemDrawer(m_Drawer);
        m_Layer.SetSetting("mapname", "Land use");
    }

    void Paint(unsigned state = 0)
    {
        {
            // The inner block ends the canvas before BeginPixelAccess is called, and only after
            // that does At read colours.
            HxCanvas canvas(m_Surface);
            m_Drawer->Draw(canvas, HxPixelRect{0, 0, 200, 30}, state);
        }
        m_Surface.BeginPixelAccess();
    }
    uint32_t At(int x, int y) const { return m_Surface.GetColour(x, y); }

    HxTestLayer m_Layer;
    HxDrawingSurface m_Surface;
    HxMapListItemDrawerWithOnOffButton* m_Drawer;
};

TEST_F(HxOnOffDrawerTest, AClickInTheButtonTogglesVisibleAndTellsEveryObserver)
{
    CountingObserver first;
    CountingObserver second;
    m_Drawer->AddObserver(&first);
    m_Drawer->AddObserver(&second);
    int changed = 0;
    m_Layer.SignalLayerChanged().connect([&](HxLayer*) { ++changed; });
    m_Layer.SetSetting("visible", "true");
    // Setting "visible" above already emitted the signal once, so the count starts again before
    // the clicks.
    changed = 0;

    EXPECT_FALSE(m_Drawer->OnLButtonDown(0, 10, 10)) << "no button before the first paint";
    // The button has its horizontal place from the start, but its height is zero until a paint
    // tells the drawer how high the line is.
    EXPECT_EQ((HxPixelRect{4, 0, 21, 0}), m_Drawer->GetButtonRect());
    Paint();
    EXPECT_EQ((HxPixelRect{4, 4, 21, 26}), m_Drawer->GetButtonRect());

    struct Click
    {
        int x;
        int y;
        bool used;
    };
    // The left and top edges belong to the button, the right and bottom ones do not: 4, 4 and 20,
    // 25 hit, while x = 21 and y = 26 miss. The three hits take "visible" from true to false, to
    // true and to false again.
    const Click clicks[] = {{3, 10, false},   {21, 10, false}, {10, 3, false}, {10, 26, false},
                            {100, 10, false}, {4, 4, true},    {20, 25, true}, {12, 15, true}};
    std::string visible = "true";
    int used = 0;
    for (const Click& click : clicks)
    {
        SCOPED_TRACE(std::to_string(click.x) + ", " + std::to_string(click.y));
        EXPECT_EQ(click.used, m_Drawer->OnLButtonDown(0, click.x, click.y));
        if (click.used)
        {
            visible = visible == "true" ? "false" : "true";
            ++used;
        }
        EXPECT_EQ(visible, m_Layer.GetSetting("visible"));
        EXPECT_EQ(used, first.changed);
        EXPECT_EQ(used, second.changed);
        // One signal per used click shows that the button changes the setting through the layer
        // and not behind its back.
        EXPECT_EQ(used, changed);
    }
    EXPECT_EQ(0, first.repaints);
    EXPECT_FALSE(m_Drawer->OnLButtonUp(0, 10, 10));

    m_Layer.SetSetting("visible", "yes");
    EXPECT_TRUE(m_Drawer->OnLButtonDown(0, 10, 10));
    EXPECT_EQ("true", m_Layer.GetSetting("visible")) << "anything but \"true\" counts as off";
}

TEST_F(HxOnOffDrawerTest, PaintsTheEyeOfAVisibleLayerPixelByPixel)
{
    m_Layer.SetSetting("visible", "true");
    Paint();
    const int left = 4;
    const int top = 4;
    // Offsets from the button's top-left corner, row by row.
    struct Row
    {
        int y;
        std::vector<std::pair<int, uint32_t>> pixels;
    };
    // Short names keep the table below readable as a picture of the eye.
    const auto K = Black;
    const auto G = Grey;
    const auto W = White;
    const auto B = LightBlue;
    // Each pair is a horizontal offset and its colour. The first pair of row 7, for example, is
    // the pixel at 4 + 5, 4 + 7, that is 9, 11.
    const Row rows[] = {
        {7, {{5, K}, {6, K}, {7, K}, {8, K}, {9, K}, {10, K}}},
        {8, {{4, K}, {5, G}, {6, W}, {7, W}, {8, W}, {9, W}, {10, G}, {11, K}}},
        {9, {{3, K}, {4, G}, {5, W}, {6, W}, {7, B}, {8, B}, {9, W}, {10, W}, {11, K}, {12, K}}},
        {10, {{3, K}, {4, G}, {5, W}, {6, W}, {7, B}, {8, B}, {9, W}, {10, W}, {11, K}, {12, K}}},
        {11, {{4, K}, {5, G}, {6, W}, {7, W}, {8, W}, {9, W}, {10, G}, {11, K}}},
        {12, {{5, K}, {6, K}, {7, K}, {8, K}, {9, K}, {10, K}}},
    };
    for (const Row& row : rows)
        for (const auto& [x, colour] : row.pixels)
            EXPECT_EQ(colour, At(left + x, top + row.y)) << "eye offset " << x << ", " << row.y;
    // Beside the eye lies the button's face, not the line's white, and no red.
    EXPECT_NE(White, At(left + 2, top + 7));
    // Here and at the next point the cross of an invisible layer would pass.
    EXPECT_NE(Red, At(left + 5, top + 5));
    EXPECT_NE(Red, At(21 - 5, top + 5));
    // Lies right of the button and above the name, so it shows the bare background of the line.
    EXPECT_EQ(White, At(150, 2));
}

TEST_F(HxOnOffDrawerTest, CrossesOutTheButtonOfAnInvisibleLayer)
{
    m_Layer.SetSetting("visible", "false");
    Paint();
    // Read after painting, since the paint fixes the button's height.
    const HxPixelRect b = m_Drawer->GetButtonRect();
    // Both strokes of the cross near their starts and ends, clear of the eye.
    EXPECT_EQ(Red, At(b.left + 5, b.top + 5));
    // The right and bottom edges lie outside the button, so offsets from them count from one pixel
    // beyond it.
    EXPECT_EQ(Red, At(b.right - 5, b.top + 5));
    EXPECT_EQ(Red, At(b.right - 6, b.bottom - 6));
    EXPECT_EQ(Red, At(b.left + 5, b.bottom - 6));
    // The eye stays where the cross does not pass.
    EXPECT_EQ(Black, At(b.left + 3, b.top + 9));
    EXPECT_EQ(Black, At(b.left + 12, b.top + 10));
    // Lies between the lower ends of the two strokes, where no red may show.
    EXPECT_NE(Red, At(b.left + 8, b.bottom - 2));
}

TEST_F(HxOnOffDrawerTest, WritesTheNameAndShowsTheSelection)
{
    Paint(HxItemStateSelected);
    // Lies right of the name, so it gives the selection's background. The exact shade is left
    // open; it must only differ from white.
    const uint32_t highlight = At(150, 15);
    EXPECT_NE(White, highlight);
    int whiteText = 0;
    // Begins at x = 25, to the right of the button, so white pixels of the eye are not counted as
    // text.
    for (int y = 8; y < 30; ++y)
        for (int x = 25; x < 120; ++x)
            whiteText += At(x, y) == White;
    EXPECT_GT(whiteText, 20);

    // Painted over the selected line on the same surface, so the background must be filled again
    // for the highlight to vanish.
    Paint(0);
    EXPECT_EQ(White, At(150, 15));
    int darkText = 0;
    // Begins just right of the button, whose eye has black pixels of its own. Any black found must
    // lie within the area of the name, from 25, 8 on.
    for (int y = 0; y < 30; ++y)
        for (int x = 22; x < 200; ++x)
        {
            darkText += At(x, y) == Black;
            if (At(x, y) == Black)
            {
                EXPECT_TRUE(x >= 25 && y >= 8) << x << ", " << y;
            }
        }
    EXPECT_GT(darkText, 20);
}

TEST(HxMapListItemDrawerNameOnly, UsesNoClickAndWritesTheName)
{
    HxTestLayer layer;
    layer.SetSetting("mapname", "Roads");
    // Never handed to the layer, which would delete it, so it can live on the stack.
    HxMapListItemDrawerNameOnly drawer(&layer);
    EXPECT_FALSE(drawer.OnLButtonDown(0, 10, 10));
    EXPECT_FALSE(drawer.OnLButtonUp(0, 10, 10));
    HxDrawingSurface surface(100, 24);
    {
        HxCanvas canvas(surface);
        drawer.Draw(canvas, HxPixelRect{0, 0, 100, 24}, 0);
    }
    surface.BeginPixelAccess();
    int dark = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 100; ++x)
            if (surface.GetColour(x, y) == Black)
            {
                ++dark;
                // With no button in front, the name starts further left than in the on/off drawer,
                // at x = 4 instead of 25.
                EXPECT_TRUE(x >= 4 && y >= 6) << x << ", " << y;
            }
    EXPECT_GT(dark, 10);
}

} // namespace HxLayerTests
