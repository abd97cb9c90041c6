/*
 * Checks what a network layer paints by reading single pixels back from a small surface. The
 * fixture sets up the layer and the conversion from world to pixel; a test adds nodes and links,
 * chooses drawers, settings and legends, draws, and looks at colours at world positions. Legends 0
 * and 1 give links their colour and width, legends 2 and 3 give nodes their colour and radius, and
 * each is used once a setting names its property. Later tests draw the same layer a second time
 * for an overview and count the pixels in which the two images differ.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"

#include "HxNetworkLayerTestSupport.h"

#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HxNetworkDrawersTests
{
using namespace NetworkTest;

namespace
{
// Colours hold red in the lowest byte, then green, then blue, so red is 0x0000FF and blue
// 0xFF0000, the reverse of the usual RRGGBB text.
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
        // Cleared before each drawing, so that a test which changes a setting and draws again does
        // not find pixels of the drawing before.
        surface.Fill(White);
        layer->Draw(surface, conversion);
        return surface;
    }
    uint32_t At(double x, double y) { return surface.GetColour(Pixel(x, y).x, Pixel(x, y).y); }
    // How many pixels of column `x` between rows y0 and y1 (world) hold the colour.
    int CountInColumn(double x, double y0, double y1, uint32_t colour)
    {
        int count = 0;
        // Rows count downwards while world y grows upwards, so the larger y1 gives the first row.
        // Both ends are included: y from 30 to 50 looks at about 21 rows.
        for (int row = Pixel(x, y1).y; row <= Pixel(x, y0).y; ++row)
            count += surface.GetColour(Pixel(x, 0).x, row) == colour ? 1 : 0;
        return count;
    }
    // Takes pixels, not world coordinates; the right column and the bottom row are left out.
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

// Makes class i cover the values from 10 * i to 10 * (i + 1), so a property of 5 falls in class 0
// and one of 15 in class 1. For width and radius legends the "colour" is the size itself: 6 means
// 6 pixels.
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
    // The click selects the node under it, which turns its fill from yellow to green.
    d.Click(70, 50);
    d.Draw();
    EXPECT_EQ(Yellow, d.At(30, 50));
    EXPECT_EQ(Green, d.At(70, 50));
    EXPECT_TRUE(d.AnyInBox(26, 46, 29, 54, Red));
    // Six units above the centre is already outside the circle, which bounds its radius.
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
    // Filled now but without effect until a radius field is set below, so the first drawing must
    // ignore it.
    ClassLegend(d.layer->GetLegend(3), {6, 2});
    d.layer->GetLegend(3).HasChanged();
    d.layer->GetLegend(2).HasChanged();

    // Without a radius field every circle has radius 3.
    d.Draw();
    EXPECT_EQ(Blue, d.At(30, 50));
    EXPECT_EQ(Green, d.At(70, 50));
    // 4.5 units above the centre lies outside a radius of 3, though it would lie inside the 6 of
    // this node's radius class.
    EXPECT_EQ(White, d.At(30, 54.5));

    // The radius class RGB(6, 0, 0) is a radius of 6 pixels; the other class 2.
    d.layer->SetSetting("noderadiusmasterfield", "kind");
    d.Click(30, 50);
    d.Draw();
    // The value 5 gives radius 6, so 4.5 above the centre is still filled; the value 15 gives
    // radius 2, so 3.5 above the other centre is not. The selected node keeps its legend colour as
    // fill.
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
    // Every seventh row and column, 225 samples in all, is enough to notice a surface that was
    // cleared or filled.
    for (int y = 0; y < 100; y += 7)
        for (int x = 0; x < 100; x += 7)
            ASSERT_EQ(White, surface.GetColour(x, y));
}

TEST(HxNetworkDrawersTest, LabelColoursAndPlacements)
{
    // The text is RRGGBB in hexadecimal, in capitals or small letters. Too few digits, too many,
    // or a letter that is no digit gives black (0).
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
    // With the node at (50,50) and a text of 20 × 10, "left" gives 50 - 20 - 2 = 28 and "top" 50 -
    // 10 - 2 = 38, a gap of 2 pixels; "right" and "bottom" give 50 + 2 = 52. Other words, words in
    // the wrong case and empty ones centre the text: 50 - 10 = 40 and 50 - 5 = 45.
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
    // The second colour is malformed and falls back to black, so the label must still be drawn.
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
        // The values match the property names above by position, so a change to either list needs
        // the same change in the other. A large, heavy font makes sure that some pixels carry the
        // full text colour.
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
        // Nothing of the label may appear to the upper left, where "left" and "top" would put it.
        EXPECT_FALSE(d.AnyInBox(0, 0, 45, 45, c.expected)) << c.colour;
    }
}

TEST(HxNetworkDrawersTest, LinksTakeLegendColoursAndWidthsPerLinkThroughTheirWayPoints)
{
    HxNetwork2 network;
    network.AddLinkProperty("ROAD", true, HxPropertyInfo::ENumeric, 8, 0);
    network.AddLinkProperty("LANES", true, HxPropertyInfo::ENumeric, 8, 0);
    // The value 15 puts this link in class 1, green and 5 wide; the other two hold 5 and are blue
    // and 1 wide. Each link must take its own pen and not that of the one before.
    Link* bent = new Link(new Node(10, 20, network), new Node(90, 20, network), network,
                          {HxProperty(15.0), HxProperty(15.0)});
    bent->SetWayPoints({HxWorldPoint(50, 60)});
    new Link(new Node(10, 80, network), new Node(90, 80, network), network,
             {HxProperty(5.0), HxProperty(5.0)});
    // Both ends outside the view, left and right: the outcode test keeps it.
    new Link(new Node(-50, 90, network), new Node(150, 90, network), network,
             {HxProperty(5.0), HxProperty(5.0)});
    Drawing d(network);
    // Without circles, the pixels counted below come from links alone.
    d.layer->SetSetting("shownodes", "false");
    d.layer->SetSetting("colormasterfield", "road");
    d.layer->SetSetting("widthmasterfield", "LANES");
    ClassLegend(d.layer->GetLegend(0), {Blue, Green});
    ClassLegend(d.layer->GetLegend(1), {1, 5});
    d.layer->GetLegend(0).HasChanged();
    d.Draw();
    // (30,40) is halfway between the start (10,20) and the way point (50,60).
    EXPECT_EQ(Green, d.At(30, 40)) << "through the way point";
    EXPECT_EQ(White, d.At(50, 20));
    // The link climbs at 45 degrees here, so a column cuts it aslant and the count need not equal
    // the width; the bounds leave room for that.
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
    // The straight line between the end nodes runs along y = 20, so the pixel that was white is
    // now painted and the one on the old bend is not.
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
    // This point is on the bent course and far from the straight line between the nodes, so the
    // click must follow the way points too.
    d.Click(30, 40);
    ASSERT_EQ(std::vector<int>{0}, d.layer->GetSelectedLinks());
    d.Draw();
    EXPECT_EQ(Red, d.At(30, 40));
    EXPECT_GE(d.CountInColumn(30, 30, 50, Red), 2);
    EXPECT_LE(d.CountInColumn(30, 30, 50, Red), 4);
}

namespace
{
/// The layer drawn into a view's image and into an overview's image of the same size.
struct Both : Drawing
{
    explicit Both(HxNetwork2& network) : Drawing(network), overview(100, 100)
    {
        // The purpose of the surface is the one difference between the two drawings; the layer,
        // its settings and the conversion are shared.
        overview.SetPurpose(HxDrawingPurpose::Overview);
    }
    void DrawBoth()
    {
        Draw();
        overview.Fill(White);
        layer->Draw(overview, conversion);
        // Begun after both drawings are done, since the counts below read every pixel of the two
        // images.
        surface.BeginPixelAccess();
        overview.BeginPixelAccess();
    }
    int Painted(const HxDrawingSurface& image) const
    {
        int count = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                count += image.GetColour(x, y) != White ? 1 : 0;
        return count;
    }
    int Differing() const
    {
        int count = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                count += surface.GetColour(x, y) != overview.GetColour(x, y) ? 1 : 0;
        return count;
    }
    HxDrawingSurface overview;
};

/// Links of the colour and width classes 0 to 2 (values 5, 15, 25).
void LinkLegends(HxNetworkLayer& layer)
{
    layer.SetSetting("colormasterfield", "ROAD");
    layer.SetSetting("widthmasterfield", "LANES");
    ClassLegend(layer.GetLegend(0), {Blue, Green, Red});
    ClassLegend(layer.GetLegend(1), {1, 2, 3});
    layer.GetLegend(0).HasChanged();
}
} // namespace

// ROAD is 15 in each case, so the links are green throughout and just shape and width vary.
// `widthClass` is a property value, not a width: 5, 15 and 25 give 1, 2 and 3 pixels.
TEST(HxNetworkDrawersTest, TheOverviewDrawsEachLinkAsTheViewDoesButForPixelsAtItsEndsAndCorners)
{
    struct Case
    {
        const char* name;
        std::vector<HxWorldPoint> points;
        double widthClass;
    };
    const std::vector<Case> cases = {
        {"horizontal", {{10, 50}, {90, 50}}, 5},
        {"vertical, two wide", {{50, 10}, {50, 90}}, 15},
        {"diagonal, three wide", {{10, 10}, {90, 90}}, 25},
        {"shallow", {{5, 40}, {95, 61}}, 5},
        {"steep, two wide", {{40, 5}, {63, 95}}, 15},
        {"bent, three wide", {{10, 20}, {50, 70}, {90, 20}}, 25},
        {"sharp turn", {{10, 30}, {90, 50}, {10, 70}}, 15},
        {"zigzag", {{10, 10}, {30, 80}, {50, 15}, {70, 85}, {90, 12}}, 5},
    };
    for (const Case& c : cases)
    {
        HxNetwork2 network;
        network.AddLinkProperty("ROAD", true, HxPropertyInfo::ENumeric, 8, 0);
        network.AddLinkProperty("LANES", true, HxPropertyInfo::ENumeric, 8, 0);
        Link* link = new Link(new Node(c.points.front().x, c.points.front().y, network),
                              new Node(c.points.back().x, c.points.back().y, network), network,
                              {HxProperty(15.0), HxProperty(c.widthClass)});
        // The first and last points are the nodes; those between become way points. With two
        // points the range is empty and the link is straight.
        link->SetWayPoints(std::vector<HxWorldPoint>(c.points.begin() + 1, c.points.end() - 1));
        Both d(network);
        d.layer->SetSetting("shownodes", "false");
        LinkLegends(*d.layer);
        d.DrawBoth();
        const int painted = d.Painted(d.surface);
        // Two blank images would agree as well, so first make sure the view shows a link.
        ASSERT_GT(painted, 60) << c.name;
        // A few pixels at each end and corner of a segment.
        const int segments = static_cast<int>(c.points.size()) - 1;
        // Allows 4 pixels for each end and corner: 8 for a straight link, 12 for one bend, 20 for
        // the zigzag with its four segments.
        EXPECT_LE(d.Differing(), 4 * (segments + 1)) << c.name << ": " << painted << " pixels painted";
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
            {
                const uint32_t colour = d.overview.GetColour(x, y);
                // No blended shades may occur: a pixel of the overview is either untouched or in
                // the full link colour.
                ASSERT_TRUE(colour == White || colour == Green) << c.name << " at " << x << ", " << y;
            }
    }
}

TEST(HxNetworkDrawersTest, TheOverviewOfADenseNetworkDiffersFromTheViewOnlyInAFewPixels)
{
    HxNetwork2 network;
    network.AddLinkProperty("ROAD", true, HxPropertyInfo::ENumeric, 8, 0);
    network.AddLinkProperty("LANES", true, HxPropertyInfo::ENumeric, 8, 0);
    network.AddNodeProperty("KIND", true, HxPropertyInfo::ENumeric, 8, 0);
    // Crossing links of every colour and width with bends; nodes coloured by class.
    std::vector<Node*> nodes;
    // The multipliers scatter the nodes over 5 to 94 in a fixed pattern, so each run draws the
    // same network; node 1 lies at (42,58).
    for (int i = 0; i < 30; ++i)
        nodes.push_back(
            new Node(5 + (i * 37) % 90, 5 + (i * 53) % 90, network, {HxProperty(5.0 + 10 * (i % 2))}));
    for (int i = 0; i < 30; ++i)
    {
        Node* a = nodes[static_cast<std::size_t>(i)];
        // The remainder wraps the last links round to the first nodes: link 25 ends at node 2.
        Node* b = nodes[static_cast<std::size_t>((i + 7) % 30)];
        // Colour changes with each link and width with every third, so nine links in a row cover
        // all nine pairs. Link 5 has the values 25 and 15: red and 2 wide.
        Link* link =
            new Link(a, b, network, {HxProperty(5.0 + 10 * (i % 3)), HxProperty(5.0 + 10 * (i / 3 % 3))});
        link->SetWayPoints({HxWorldPoint((a->GetX() + b->GetX()) / 2 + (i % 5) * 3,
                                         (a->GetY() + b->GetY()) / 2 - (i % 4) * 4)});
    }
    Both d(network);
    LinkLegends(*d.layer);
    d.layer->SetNodeDrawer(new HxNetworkDrawerNodesColoredCircles(2));
    d.layer->SetSetting("nodecolormasterfield", "KIND");
    ClassLegend(d.layer->GetLegend(2), {Yellow, 0x00FF00FFu});
    d.layer->GetLegend(2).HasChanged();
    d.DrawBoth();
    const int painted = d.Painted(d.surface);
    // The totals may differ by 1 per cent and the single pixels by 5 per cent, as whole numbers
    // rounded down.
    EXPECT_NEAR(painted, d.Painted(d.overview), painted / 100) << "about the same area";
    EXPECT_LE(d.Differing(), painted / 20) << "of " << painted << " pixels painted";
    // Were there no difference at all, both images would probably come from the same way of
    // drawing and the comparison would prove nothing.
    EXPECT_GT(d.Differing(), 0) << "the links' ends are cut square to their main axis";
}

TEST(HxNetworkDrawersTest, TheOverviewShowsALinkWithinOnePixelAsThatPixel)
{
    HxNetwork2 network;
    // Both ends fall in the same pixel, and so do the ends and the way point of the second link.
    new Link(new Node(40.2, 50.2, network), new Node(40.7, 50.9, network), network);
    Link* bent = new Link(new Node(60.1, 50.1, network), new Node(60.3, 50.2, network), network);
    bent->SetWayPoints({HxWorldPoint(60.9, 50.8)});
    Both d(network);
    d.layer->SetSetting("shownodes", "false");
    for (const char* waypoints : {"true", "false"})
    {
        d.layer->SetSetting("displaywaypoints", waypoints);
        d.DrawBoth();
        EXPECT_EQ(0, d.Painted(d.surface)) << "the view draws no link without length";
        // One pixel for each of the two links, with the way point or without it.
        EXPECT_EQ(2, d.Painted(d.overview)) << waypoints;
        const HxPixelPoint p = Pixel(40.2, 50.2);
        EXPECT_NE(White, d.overview.GetColour(p.x, p.y));
    }
}

TEST(HxNetworkDrawersTest, TheOverviewsNodesAreTheViewsPixelForPixel)
{
    HxNetwork2 network;
    network.AddNodeProperty("KIND", true, HxPropertyInfo::ENumeric, 8, 0);
    // The nodes run along the diagonal from (3,2) to (94.3,97.7), close enough to the edges for
    // circles to be cut. Their values alternate between 5 and 15, so neighbours differ in class.
    for (int i = 0; i < 12; ++i)
        new Node(3 + i * 8.3, 2 + i * 8.7, network, {HxProperty(5.0 + 10 * (i % 2))});
    Both d(network);
    d.Click(3 + 8.3, 2 + 8.7);
    d.DrawBoth();
    EXPECT_EQ(0, d.Differing()) << "plain circles";
    // An average of more than 20 pixels a node, which rules out agreement between images that are
    // nearly empty.
    EXPECT_GT(d.Painted(d.overview), 12 * 20);

    d.layer->SetNodeDrawer(new HxNetworkDrawerNodesColoredCircles(-1));
    d.layer->SetSetting("nodecolormasterfield", "KIND");
    d.layer->SetSetting("noderadiusmasterfield", "KIND");
    ClassLegend(d.layer->GetLegend(2), {Blue, Green});
    ClassLegend(d.layer->GetLegend(3), {6, 3});
    d.layer->GetLegend(3).HasChanged();
    d.layer->GetLegend(2).HasChanged();
    d.DrawBoth();
    EXPECT_EQ(0, d.Differing()) << "coloured circles of two radii, one selected, some cut by the edge";
    // Red occurs in neither legend, so it can come from the outline of the selected node alone.
    EXPECT_TRUE(d.AnyInBox(0, 0, 100, 100, Red));

    // Circles too large to copy, drawn by the canvas between the copied ones.
    ClassLegend(d.layer->GetLegend(3), {40, 3});
    d.layer->GetLegend(3).HasChanged();
    d.DrawBoth();
    EXPECT_EQ(0, d.Differing()) << "circles of radius 40 among ones of radius 3";
    // Node 2 has the value 5 and thus radius 40; 35 pixels to the right of its centre is inside
    // that circle and still on the surface.
    const HxPixelPoint big = Pixel(3 + 2 * 8.3, 2 + 2 * 8.7);
    EXPECT_EQ(Blue, d.overview.GetColour(big.x + 35, big.y)) << "inside a circle of radius 40";
}

} // namespace HxNetworkDrawersTests
