#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"

#include "HxNetworkLayerTestSupport.h"

#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NetworkTest;

namespace
{
constexpr uint32_t White = 0x00FFFFFFu;
constexpr uint32_t Red = 0x000000FFu;
constexpr uint32_t Green = 0x0000FF00u;
constexpr uint32_t Blue = 0x00FF0000u;
constexpr uint32_t Yellow = 0x0000FFFFu;

/// Draws the layer into a white surface of 100 × 100 pixels, one pixel a world unit.
struct Drawing : LayerFixture
{
    explicit Drawing(HxNetwork2& network) : LayerFixture(network), surface(100, 100) {}
    HxDrawingSurface& Draw()
    {
        surface.Fill(White);
        layer->Draw(surface, conversion);
        return surface;
    }
    uint32_t At(double x, double y) { return surface.GetColour(Pixel(x, y).x, Pixel(x, y).y); }
    // How many pixels of column `x` between rows y0 and y1 (world) hold the colour.
    int CountInColumn(double x, double y0, double y1, uint32_t colour)
    {
        int count = 0;
        for (int row = Pixel(x, y1).y; row <= Pixel(x, y0).y; ++row)
            count += surface.GetColour(Pixel(x, 0).x, row) == colour ? 1 : 0;
        return count;
    }
    bool AnyInBox(int left, int top, int right, int bottom, uint32_t colour)
    {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (surface.GetColour(x, y) == colour)
                    return true;
        return false;
    }
    HxDrawingSurface surface;
};

void ClassLegend(HxMapLegend& legend, const std::vector<uint32_t>& colours)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < colours.size(); ++i)
        names.push_back("c" + std::to_string(i));
    legend.CreateLegend(names, colours);
    for (std::size_t i = 0; i < colours.size(); ++i)
        legend.SetInterval(static_cast<int>(i), static_cast<double>(i) * 10, static_cast<double>(i + 1) * 10);
}
} // namespace

TEST(HxNetworkDrawersTest, PlainCirclesAreYellowWithARedOutlineAndSelectedOnesGreen)
{
    HxNetwork2 network;
    new Node(30, 50, network);
    new Node(70, 50, network);
    Drawing d(network);
    d.Click(70, 50);
    d.Draw();
    EXPECT_EQ(Yellow, d.At(30, 50));
    EXPECT_EQ(Green, d.At(70, 50));
    EXPECT_TRUE(d.AnyInBox(26, 46, 29, 54, Red));
    EXPECT_EQ(White, d.At(30, 56));
}

TEST(HxNetworkDrawersTest, ColouredCirclesTakeColourAndRadiusFromTheNodeLegends)
{
    HxNetwork2 network;
    network.AddNodeProperty("KIND", true, HxPropertyInfo::ENumeric, 8, 0);
    new Node(30, 50, network, {HxProperty(5.0)});
    new Node(70, 50, network, {HxProperty(15.0)});
    Drawing d(network);
    d.layer->SetNodeDrawer(new HxNetworkDrawerNodesColoredCircles(-1));
    d.layer->SetSetting("nodecolormasterfield", "KIND");
    ClassLegend(d.layer->GetLegend(2), {Blue, Green});
    ClassLegend(d.layer->GetLegend(3), {6, 2});
    d.layer->GetLegend(3).HasChanged();
    d.layer->GetLegend(2).HasChanged();

    // Without a radius field every circle has radius 3.
    d.Draw();
    EXPECT_EQ(Blue, d.At(30, 50));
    EXPECT_EQ(Green, d.At(70, 50));
    EXPECT_EQ(White, d.At(30, 54.5));

    // The radius class RGB(6, 0, 0) is a radius of 6 pixels; the other class 2.
    d.layer->SetSetting("noderadiusmasterfield", "kind");
    d.Click(30, 50);
    d.Draw();
    EXPECT_EQ(Blue, d.At(30, 54.5));
    EXPECT_EQ(White, d.At(70, 53.5));
    EXPECT_TRUE(d.AnyInBox(22, 44, 26, 57, Red)) << "a selected node has a red outline";
    EXPECT_FALSE(d.AnyInBox(64, 44, 76, 57, Red));
    EXPECT_EQ(White, d.At(30, 57.5));
}

TEST(HxNetworkDrawersTest, ColouredCirclesWithoutNodesLeaveTheSurfaceUntouched)
{
    HxNetwork2 network;
    Drawing d(network);
    d.layer->SetNodeDrawer(new HxNetworkDrawerNodesColoredCircles(-1));
    HxDrawingSurface& surface = d.Draw();
    for (int y = 0; y < 100; y += 7)
        for (int x = 0; x < 100; x += 7)
            ASSERT_EQ(White, surface.GetColour(x, y));
}

TEST(HxNetworkDrawersTest, LabelColoursAndPlacements)
{
    struct Colour
    {
        std::string text;
        uint32_t colour;
    } colours[] = {{"FF0000", Red}, {"00FF00", Green}, {"0000ff", Blue},
                   {"FF00", 0},     {"FF00001", 0},    {"GG0000", 0}};
    for (const Colour& c : colours)
        EXPECT_EQ(c.colour, HxNetworkDrawerNodesAttributes::ParseColour(c.text)) << c.text;

    const HxPixelPoint p{50, 50};
    const HxPixelPoint extent{20, 10};
    struct Place
    {
        std::string x;
        std::string y;
        HxPixelPoint at;
    } places[] = {
        {"left", "top", {28, 38}},
        {"right", "bottom", {52, 52}},
        {"middle", "middle", {40, 45}},
        {"centre", "x", {40, 45}},
        {"", "", {40, 45}},
        {"Left", "Top", {40, 45}},
    };
    for (const Place& place : places)
    {
        const HxPixelPoint at = HxNetworkDrawerNodesAttributes::PlaceLabel(p, extent, place.x, place.y);
        EXPECT_EQ(place.at, at) << place.x << "/" << place.y;
    }
}

TEST(HxNetworkDrawersTest, GroupLabelsAreDrawnInTheGroupsColourBesideTheirNodes)
{
    struct Case
    {
        std::string colour;
        uint32_t expected;
    } cases[] = {{"FF0000", Red}, {"FF00", 0}};
    for (const Case& c : cases)
    {
        HxNetwork2 network;
        network.AddNodeProperty("NAME", true, HxPropertyInfo::EString, 10, 0);
        network.AddGroupProperties({"COLOR", "FONTNAME", "FONTSIZE", "FONTWEIGHT", "FONTITALIC",
                                    "FONTUNDERLINED", "PLACEMENTX", "PLACEMENTY", "PLACEMENTANGLE", "ICON",
                                    "TEXT"});
        Node* node = new Node(50, 50, network, {HxProperty(std::string("WWWW"))});
        auto* group = new HxNetwork2::HxNetworkGroup(
            network, {HxProperty(c.colour), HxProperty(std::string("Sans")), HxProperty(20.0),
                      HxProperty(700.0), HxProperty(0.0), HxProperty(0.0), HxProperty(std::string("right")),
                      HxProperty(std::string("bottom")), HxProperty(0.0),
                      HxProperty(std::string("missing.png")), HxProperty(std::string())});
        group->AddElement(node);
        Drawing d(network);
        d.layer->SetNodeDrawer(new HxNetworkDrawerNodesAttributes());
        d.Draw();
        // Right of and below the node: x from 52, y from 52 (pixels).
        EXPECT_TRUE(d.AnyInBox(52, 52, 100, 80, c.expected)) << c.colour;
        EXPECT_FALSE(d.AnyInBox(0, 0, 45, 45, c.expected)) << c.colour;
    }
}

TEST(HxNetworkDrawersTest, LinksTakeLegendColoursAndWidthsPerLinkThroughTheirWayPoints)
{
    HxNetwork2 network;
    network.AddLinkProperty("ROAD", true, HxPropertyInfo::ENumeric, 8, 0);
    network.AddLinkProperty("LANES", true, HxPropertyInfo::ENumeric, 8, 0);
    Link* bent = new Link(new Node(10, 20, network), new Node(90, 20, network), network,
                          {HxProperty(15.0), HxProperty(15.0)});
    bent->SetWayPoints({HxWorldPoint(50, 60)});
    new Link(new Node(10, 80, network), new Node(90, 80, network), network,
             {HxProperty(5.0), HxProperty(5.0)});
    // Both ends outside the view, left and right: the outcode test keeps it.
    new Link(new Node(-50, 90, network), new Node(150, 90, network), network,
             {HxProperty(5.0), HxProperty(5.0)});
    Drawing d(network);
    d.layer->SetSetting("shownodes", "false");
    d.layer->SetSetting("colormasterfield", "road");
    d.layer->SetSetting("widthmasterfield", "LANES");
    ClassLegend(d.layer->GetLegend(0), {Blue, Green});
    ClassLegend(d.layer->GetLegend(1), {1, 5});
    d.layer->GetLegend(0).HasChanged();
    d.Draw();
    EXPECT_EQ(Green, d.At(30, 40)) << "through the way point";
    EXPECT_EQ(White, d.At(50, 20));
    EXPECT_GE(d.CountInColumn(30, 30, 50, Green), 4);
    EXPECT_EQ(Blue, d.At(50, 80));
    EXPECT_LE(d.CountInColumn(50, 70, 90, Blue), 2);
    EXPECT_EQ(Blue, d.At(50, 90));

    // Without widths every link is one pixel wide; without way points links are straight.
    d.layer->SetSetting("widthmasterfield", "none");
    d.Draw();
    EXPECT_LE(d.CountInColumn(30, 30, 50, Green), 2);
    d.layer->SetSetting("displaywaypoints", "false");
    d.Draw();
    EXPECT_NE(White, d.At(50, 20));
    EXPECT_EQ(White, d.At(30, 40));
}

TEST(HxNetworkDrawersTest, SelectedLinksAreRedAndTwoPixelsWideOverTheOthers)
{
    HxNetwork2 network;
    Link* link = new Link(new Node(10, 20, network), new Node(90, 20, network), network);
    link->SetWayPoints({HxWorldPoint(50, 60)});
    Drawing d(network);
    d.layer->SetSetting("shownodes", "false");
    d.Draw();
    EXPECT_EQ(0, d.CountInColumn(30, 30, 50, Red));
    d.Click(30, 40);
    ASSERT_EQ(std::vector<int>{0}, d.layer->GetSelectedLinks());
    d.Draw();
    EXPECT_EQ(Red, d.At(30, 40));
    EXPECT_GE(d.CountInColumn(30, 30, 50, Red), 2);
    EXPECT_LE(d.CountInColumn(30, 30, 50, Red), 4);
}
