/*
 * Draws the nodes of a network in three styles: circles of one size, circles coloured and sized
 * through legends, and text labels styled by the group a node belongs to. A DrawNodes call gets a
 * DrawState with the network, settings, legends and selection, turns node positions into pixels
 * and paints them on the canvas. When the state carries an overview surface, the circle drawers
 * write small circles straight into its pixels between BeginPixelAccess and EndPixelAccess, and
 * that access has to be closed before the canvas draws. The GetNodeExtent methods of the circle
 * drawers give the world area a node covers on screen.
 */
#include "HxOverviewPixels.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"

#include "LandweaveLib/HxCoordConv.h"
#include "LandweaveLib/HxResourceManager.h"

#include <cairo.h>
#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <memory>
#include <sstream>

using Node = HxNetwork2::HxNetworkNode;

namespace
{
// Colours hold red in the low byte, then green, then blue, so 0x0000FFFF is red plus green, which
// is yellow. Pixel writes to the overview need another layout and go through HxColourToPixel
// first.
constexpr uint32_t NetworkRed = 0x000000FFu;
constexpr uint32_t NetworkYellow = 0x0000FFFFu;
constexpr uint32_t NetworkGreen = 0x0000FF00u;
constexpr uint32_t NetworkWhite = 0x00FFFFFFu;
constexpr uint32_t NetworkBlack = 0;

HxPixelPoint ToPixel(const Node& node, const HxPixel2WorldCoorConv& conversion)
{
    HxPixelPoint p;
    conversion.World2Pixel(node.GetX(), node.GetY(), p.x, p.y);
    return p;
}

// Converts two opposite corners and then sorts them, so the result does not depend on the
// direction of the axes. World y grows upwards, so top is the larger y: corners at (10, 50) and
// (16, 44) give left 10, top 50, right 16, bottom 44.
HxWorldRect ToWorld(const HxPixelRect& rect, const HxPixel2WorldCoorConv& conversion)
{
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    conversion.Pixel2World(rect.left, rect.top, left, top);
    conversion.Pixel2World(rect.right, rect.bottom, right, bottom);
    return HxWorldRect(std::min(left, right), std::max(top, bottom), std::max(left, right),
                       std::min(top, bottom));
}

// Square centred on p that reaches r pixels to each side: (100, 50) with r = 3 gives 97, 47, 103,
// 53.
HxPixelRect Around(const HxPixelPoint& p, int r)
{
    return HxPixelRect{p.x - r, p.y - r, p.x + r, p.y + r};
}

// A node's value in a field as a number: numbers as they are, texts read as one (0 when they are none).
double FieldValue(const Node& node, int field)
{
    // The field comes from a lookup by name and is negative when there is none. The size is
    // checked on the node itself, because a node may carry fewer properties than expected.
    if (field < 0 || node.GetProperties().size() <= static_cast<unsigned>(field))
        return 0.0;
    const HxProperty& value = node.GetProperty(static_cast<unsigned>(field));
    if (value.IsNumeric())
        return value.GetDoubleValue();
    std::istringstream stream(value.GetStringValue());
    // The classic locale keeps the point as decimal separator whatever the program's locale is.
    // Reading stops at the first character that is not part of a number, so "12.5 m" gives 12.5.
    stream.imbue(std::locale::classic());
    double number = 0.0;
    return (stream >> number) ? number : 0.0;
}

// A position beyond the group's properties reads as an empty text, so a group with a short
// property list falls back to defaults instead of failing.
std::string GroupText(const HxNetwork2::HxNetworkGroup& group, unsigned position)
{
    return position < group.GetProperties().size() ? group.GetProperty(position).GetStringValue()
                                                   : std::string();
}

// Works like FieldValue, but on a group's property: a missing position or a text that does not
// start with a number gives 0.
double GroupNumber(const HxNetwork2::HxNetworkGroup& group, unsigned position)
{
    if (position >= group.GetProperties().size())
        return 0.0;
    const HxProperty& value = group.GetProperty(position);
    if (value.IsNumeric())
        return value.GetDoubleValue();
    std::istringstream stream(value.GetStringValue());
    stream.imbue(std::locale::classic());
    double number = 0.0;
    return (stream >> number) ? number : 0.0;
}

int Truncate(double value)
{
    // Casting a double outside the int range is undefined, so such values give 0. The test is
    // written as a negation so that NaN, which fails both comparisons, ends up here too. Otherwise
    // 7.9 gives 7 and -7.9 gives -7.
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return 0;
    return static_cast<int>(value);
}

// An icon read from a PNG file, with straight alpha as the canvas wants it; empty when it does not load.
struct Icon
{
    // Owns the memory that image points into, so the two must live together. A copied Icon would
    // have an image that still points into the source's pixels.
    std::vector<uint32_t> pixels;
    HxImageResource image{0, 0, nullptr};
};

std::unique_ptr<Icon> LoadIcon(const std::string& file)
{
    if (file.empty())
        return nullptr;
    // Cairo returns a surface object even when the file cannot be read, with the error in its
    // status. That is why the failure path below still destroys it.
    cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(surface) == CAIRO_FORMAT_INVALID)
    {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Premultiplied ARGB (or RGB) into straight ARGB.
    cairo_surface_t* argb = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
    // Painting onto an ARGB32 surface brings the different PNG formats to one layout of 32 bits a
    // pixel, so the loop below has a single case to handle. A source without alpha comes out
    // opaque.
    cairo_t* context = cairo_create(argb);
    cairo_set_source_surface(context, surface, 0, 0);
    cairo_paint(context);
    cairo_destroy(context);
    cairo_surface_destroy(surface);
    // Cairo requires a flush before its pixel memory is read directly, or pending drawing could be
    // missing from it.
    cairo_surface_flush(argb);
    auto icon = std::make_unique<Icon>();
    const int width = cairo_image_surface_get_width(argb);
    const int height = cairo_image_surface_get_height(argb);
    // The stride is in bytes and may be larger than width * 4, so rows are addressed through it
    // and not through the width.
    const int stride = cairo_image_surface_get_stride(argb);
    const unsigned char* data = cairo_image_surface_get_data(argb);
    icon->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
    {
        const auto* source =
            reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
        for (int col = 0; col < width; ++col)
        {
            const uint32_t p = source[col];
            const uint32_t a = p >> 24;
            const auto unscale = [a](uint32_t c)
            {
                // Undoes the premultiplication with rounding: alpha 128 and a stored channel of 64
                // give (64 * 255 + 64) / 128 = 128. Alpha 0 is handled apart to avoid a division
                // by zero, and the result is capped at 255.
                return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a);
            };
            icon->pixels[static_cast<std::size_t>(row) * width + col] =
                (a << 24) | (unscale((p >> 16) & 0xFF) << 16) | (unscale((p >> 8) & 0xFF) << 8) |
                unscale(p & 0xFF);
        }
    }
    cairo_surface_destroy(argb);
    // The pointer is taken only after the vector has its final size, because a later resize could
    // move the memory.
    icon->image =
        HxImageResource{static_cast<uint32_t>(width), static_cast<uint32_t>(height), icon->pixels.data()};
    return icon;
}

// The Pango description of a group's font: face, pixel height, weight and slant.
std::string FontDescription(const std::string& face, int height, int weight, bool italic)
{
    PangoFontDescription* description = pango_font_description_new();
    // Only the first 31 bytes of the face name are used.
    pango_font_description_set_family(description, face.substr(0, 31).c_str());
    // Pango counts in units of 1/PANGO_SCALE, and an absolute size is in device pixels: height 12
    // becomes 12 * 1024 = 12288. A height of 0 or less leaves the size out of the description.
    if (height > 0)
        pango_font_description_set_absolute_size(description, static_cast<double>(height) * PANGO_SCALE);
    // A weight of 0 or less is left out. Others are forced into the range 100 to 1000, so 50
    // becomes 100.
    if (weight > 0)
        pango_font_description_set_weight(description,
                                          static_cast<PangoWeight>(std::clamp(weight, 100, 1000)));
    if (italic)
        pango_font_description_set_style(description, PANGO_STYLE_ITALIC);
    // Pango allocates this text for the caller, so it is copied into the result before g_free
    // releases it.
    char* text = pango_font_description_to_string(description);
    std::string result = text;
    g_free(text);
    pango_font_description_free(description);
    return result;
}
} // namespace

// Draws the whole network in yellow first and the selected nodes in green afterwards, so a
// selected node is painted twice and ends up above its neighbours.
void HxNetworkDrawerNodesCircles::DrawNodes(HxCanvas& canvas, const HxNetworkLayer::DrawState& state,
                                            const HxPixel2WorldCoorConv& conversion)
{
    const HxNetwork2& network = *state.network;
    std::vector<HxPixelPoint> points;
    points.reserve(network.GetNodeCount());
    for (const Node* node : network.nodes)
        points.push_back(ToPixel(*node, conversion));
    // The circles share one radius, so a single test on a rectangle around the origin decides for
    // the whole network whether stamps can be used.
    if (state.overview != nullptr &&
        HxOverviewPixels::EllipseStamps::Fits(Around(HxPixelPoint{0, 0}, m_Radius)))
    {
        HxOverviewPixels::EllipseStamps stamps;
        state.overview->BeginPixelAccess();
        for (const HxPixelPoint& p : points)
            stamps.Draw(*state.overview, Around(p, m_Radius), HxColourToPixel(NetworkYellow), HxColourToPixel(NetworkRed));
        for (int index : state.selectedNodes)
        {
            // A selected index is used as a position in points, which follows the order of
            // network.nodes. Indices that no longer fit the network are skipped.
            if (index >= 0 && static_cast<std::size_t>(index) < points.size())
                stamps.Draw(*state.overview, Around(points[static_cast<std::size_t>(index)], m_Radius),
                            HxColourToPixel(NetworkGreen), HxColourToPixel(NetworkRed));
        }
        state.overview->EndPixelAccess();
        return;
    }
    // The pen is remembered here and put back at the end. The brush is not remembered but left
    // white.
    const int style = canvas.GetPenStyle();
    const int width = canvas.GetPenWidth();
    const uint32_t colour = canvas.GetPenColour();
    canvas.SetPen(HxPenSolid, 1, NetworkRed);
    canvas.SetBrush(NetworkYellow);
    for (const HxPixelPoint& p : points)
        canvas.Ellipse(Around(p, m_Radius));
    canvas.SetBrush(NetworkGreen);
    for (int index : state.selectedNodes)
    {
        if (index >= 0 && static_cast<std::size_t>(index) < points.size())
            canvas.Ellipse(Around(points[static_cast<std::size_t>(index)], m_Radius));
    }
    canvas.SetPen(style, width, colour);
    canvas.SetBrush(NetworkWhite);
}

// The radius is fixed in pixels, so the world area depends on the zoom and is worked out by way of
// pixel coordinates.
HxWorldRect HxNetworkDrawerNodesCircles::GetNodeExtent(const Node& node,
                                                       const HxNetworkLayer::DrawState& /*state*/,
                                                       const HxPixel2WorldCoorConv& conversion) const
{
    return ToWorld(Around(ToPixel(node, conversion), m_Radius), conversion);
}

// A radius of 0 or more set on the drawer overrides the legend. A negative one means that the
// value passed in is used, cut to an integer.
int HxNetworkDrawerNodesColoredCircles::GetRadius(double value) const
{
    return m_Radius >= 0 ? m_Radius : Truncate(value);
}

HxPixelRect HxNetworkDrawerNodesColoredCircles::NodeRect(const Node& node,
                                                         const HxNetworkLayer::DrawState& state,
                                                         const HxPixel2WorldCoorConv& conversion,
                                                         int radiusField) const
{
    int radius = 3;
    // The fourth legend delivers a size through GetColor: the node's field value selects an entry,
    // and the number found there is the radius in pixels. Without a radius field the radius stays
    // 3, whatever m_Radius holds.
    if (radiusField >= 0)
        radius = GetRadius(static_cast<double>(state.legends[3]->GetColor(FieldValue(node, radiusField))));
    return Around(ToPixel(node, conversion), radius);
}

HxWorldRect HxNetworkDrawerNodesColoredCircles::GetNodeExtent(const Node& node,
                                                              const HxNetworkLayer::DrawState& state,
                                                              const HxPixel2WorldCoorConv& conversion) const
{
    const int radiusField = state.network->GetNodePropertyFieldIndex(state.Setting("noderadiusmasterfield"));
    return ToWorld(NodeRect(node, state, conversion, radiusField), conversion);
}

void HxNetworkDrawerNodesColoredCircles::DrawNodes(HxCanvas& canvas, const HxNetworkLayer::DrawState& state,
                                                   const HxPixel2WorldCoorConv& conversion)
{
    const HxNetwork2& network = *state.network;
    if (network.GetNodeCount() == 0)
        return;
    // A sorted copy lets the loop walk nodes and selection side by side instead of searching the
    // selection for each node. This relies on network.nodes being in ascending order of GetIndex.
    std::vector<int> selected = state.selectedNodes;
    std::sort(selected.begin(), selected.end());
    const int colourField = network.GetNodePropertyFieldIndex(state.Setting("nodecolormasterfield"));
    const int radiusField = network.GetNodePropertyFieldIndex(state.Setting("noderadiusmasterfield"));
    const int style = canvas.GetPenStyle();
    const int width = canvas.GetPenWidth();
    const uint32_t penColour = canvas.GetPenColour();
    const HxMapLegend& colours = *state.legends[2];
    std::size_t next = 0;
    HxOverviewPixels::EllipseStamps stamps;
    if (state.overview != nullptr)
        state.overview->BeginPixelAccess();
    for (const Node* node : network.nodes)
    {
        const int index = static_cast<int>(node->GetIndex());
        // Skips entries below the current node, duplicates included. With a selection of 7 and 2,
        // sorted to 2 and 7, node 2 matches, node 3 moves next on to the 7, and node 7 matches.
        while (next < selected.size() && selected[next] < index)
            ++next;
        const bool isSelected = next < selected.size() && selected[next] == index;
        uint32_t outline = NetworkBlack;
        uint32_t fill = NetworkWhite;
        if (colourField >= 0)
        {
            outline = colours.GetColor(FieldValue(*node, colourField));
            fill = outline;
        }
        // Selection changes only the outline, so the fill still shows the node's legend colour.
        if (isSelected)
            outline = NetworkRed;
        const HxPixelRect rect = NodeRect(*node, state, conversion, radiusField);
        if (state.overview != nullptr && HxOverviewPixels::EllipseStamps::Fits(rect))
        {
            stamps.Draw(*state.overview, rect, HxColourToPixel(fill), HxColourToPixel(outline));
            continue;
        }
        // A circle too large to copy goes through the canvas, between the overview's pixel writes.
        if (state.overview != nullptr)
            state.overview->EndPixelAccess();
        canvas.SetPen(HxPenSolid, 1, outline);
        canvas.SetBrush(fill);
        canvas.Ellipse(rect);
        if (state.overview != nullptr)
            state.overview->BeginPixelAccess();
    }
    if (state.overview != nullptr)
        state.overview->EndPixelAccess();
    canvas.SetPen(style, width, penColour);
    canvas.SetBrush(NetworkWhite);
}

// Turns RRGGBB into the canvas's order with red lowest: "FF8000" is rearranged to "0080FF" and
// read as 0x0080FF. A text of another length gives black.
uint32_t HxNetworkDrawerNodesAttributes::ParseColour(const std::string& text)
{
    if (text.size() != 6)
        return 0;
    const std::string reordered = text.substr(4, 2) + text.substr(2, 2) + text.substr(0, 2);
    unsigned value = 0;
    char rest = 0;
    // The extra %c catches a character that is not a hex digit. "GG0000" becomes "0000GG", which
    // yields a number and a character, so the count is 2 and the colour black.
    if (std::sscanf(reordered.c_str(), "%x%c", &value, &rest) != 1)
        return 0;
    return value;
}

// Returns the top-left corner of a label, 2 pixels away from p on the chosen side. With p (100,
// 50) and a label of 40 by 12, "right" and "top" give (102, 36). Other words centre it on that
// axis, here at x 80 and y 44.
HxPixelPoint HxNetworkDrawerNodesAttributes::PlaceLabel(const HxPixelPoint& p, const HxPixelPoint& extent,
                                                        const std::string& placementX,
                                                        const std::string& placementY)
{
    constexpr int d = 2;
    HxPixelPoint at;
    at.x = placementX == "left" ? p.x - d - extent.x : (placementX == "right" ? p.x + d : p.x - extent.x / 2);
    at.y = placementY == "top" ? p.y - d - extent.y : (placementY == "bottom" ? p.y + d : p.y - extent.y / 2);
    return at;
}

HxWorldRect HxNetworkDrawerNodesAttributes::GetNodeExtent(const Node& /*node*/,
                                                          const HxNetworkLayer::DrawState& /*state*/,
                                                          const HxPixel2WorldCoorConv& /*conversion*/) const
{
    return HxWorldRect();
}

void HxNetworkDrawerNodesAttributes::DrawNodes(HxCanvas& canvas, const HxNetworkLayer::DrawState& state,
                                               const HxPixel2WorldCoorConv& conversion)
{
    for (const HxNetwork2::HxNetworkGroup* group : state.network->groups)
    {
        // The group's properties are read by position, so their order is a contract: colour, face,
        // height, weight, italic flag, then from position 6 on horizontal and vertical placement,
        // angle and icon file.
        const uint32_t colour = ParseColour(GroupText(*group, 0));
        const std::string face = GroupText(*group, 1);
        const int height = Truncate(GroupNumber(*group, 2));
        const int weight = Truncate(GroupNumber(*group, 3));
        const bool italic = GroupNumber(*group, 4) != 0.0;
        const std::string placementX = GroupText(*group, 6);
        const std::string placementY = GroupText(*group, 7);
        const int angle = Truncate(GroupNumber(*group, 8));
        const std::unique_ptr<Icon> icon = LoadIcon(GroupText(*group, 9));
        canvas.SetTextBackground(false);
        canvas.SetTextColour(colour);
        // The font has to be set before the labels are measured, since GetTextExtent decides where
        // PlaceLabel puts them.
        if (!face.empty())
            canvas.SetFont(FontDescription(face, height, weight, italic));
        for (const HxNetwork2::HxNetworkElement* member : group->GetElements())
        {
            // Groups can hold elements other than nodes; those are skipped.
            const auto* node = dynamic_cast<const Node*>(member);
            if (node == nullptr)
                continue;
            const HxPixelPoint p = ToPixel(*node, conversion);
            const std::string label =
                node->GetProperties().empty() ? std::string() : node->GetProperty(0).GetStringValue();
            const HxPixelPoint extent = canvas.GetTextExtent(label);
            const HxPixelPoint at = PlaceLabel(p, extent, placementX, placementY);
            if (angle != 0)
            {
                // The angle turns the text counter-clockwise about its top-left corner.
                cairo_t* context = canvas.GetContext();
                cairo_save(context);
                cairo_translate(context, at.x, at.y);
                // The angle is in tenths of a degree, so 900 is a quarter turn. It is negated
                // because cairo turns clockwise for positive angles when y grows downwards.
                cairo_rotate(context, -static_cast<double>(angle) / 10.0 * M_PI / 180.0);
                canvas.TextOut(0, 0, label);
                cairo_restore(context);
            }
            else
                canvas.TextOut(at.x, at.y, label);
            canvas.Ellipse(Around(p, 2));
            if (icon)
                canvas.DrawIcon(p.x, p.y, icon->image);
        }
        // Goes back to the default font so that a following group without a face does not inherit
        // this group's font.
        canvas.SetFont(HxDefaultCanvasFont);
    }
}
