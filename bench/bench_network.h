// The random network the drawing benches draw: nodes at random places, links between consecutive
// nodes bending through four way points, coloured and sized by ten-class legends. The benches keep
// the elements too, so that their plain Cairo loops draw the same.
#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxDataReader.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxNetwork2.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace BenchNetwork
{

constexpr int kClasses = 10;

inline uint32_t ClassColour(int i)
{
    return static_cast<uint32_t>(i * 25) | (static_cast<uint32_t>(255 - i * 25) << 8) |
           (static_cast<uint32_t>((i * 70) % 256) << 16);
}

inline int ClassWidth(int i)
{
    return 1 + i % 3;
}

/// Ten classes of one unit each from 0, with the class colours or widths as values.
inline void MakeLegend(HxMapLegend& legend, bool widths)
{
    std::vector<std::string> names;
    std::vector<uint32_t> values;
    for (int i = 0; i < kClasses; ++i)
    {
        names.push_back(std::to_string(i));
        values.push_back(widths ? static_cast<uint32_t>(ClassWidth(i)) : ClassColour(i));
    }
    legend.CreateLegend(names, values);
    for (int i = 0; i < kClasses; ++i)
        legend.SetInterval(i, i, i + 1);
}

/// A node (one point) or a link (its points in order) with its colour and width classes.
struct Element
{
    std::vector<double> xy;
    int colourClass;
    int widthClass;
};

/// Fills `network` with `count` nodes, x and y drawn from `xs` and `ys`, and `count` links from each
/// node to the next (the last to the first) through four way points off the straight line by
/// `jitter`, kept within [0, maxX] x [0, maxY]; `nodes` and `links` receive the same elements.
inline void BuildRandomNetwork(HxNetwork2& network, std::mt19937& random, int count,
                               std::uniform_real_distribution<double>& xs,
                               std::uniform_real_distribution<double>& ys,
                               std::uniform_real_distribution<double>& jitter, double maxX, double maxY,
                               std::vector<Element>& nodes, std::vector<Element>& links)
{
    std::uniform_int_distribution<int> classes(0, kClasses - 1);
    network.AddLinkProperty("ROAD", true, HxPropertyInfo::ENumeric, 8, 2);
    network.AddLinkProperty("LANES", true, HxPropertyInfo::ENumeric, 8, 2);
    network.AddNodeProperty("KIND", true, HxPropertyInfo::ENumeric, 8, 2);
    std::vector<HxNetwork2::HxNetworkNode*> nodeList;
    for (int i = 0; i < count; ++i)
    {
        const int c = classes(random);
        Element node{{xs(random), ys(random)}, c, 0};
        nodeList.push_back(
            new HxNetwork2::HxNetworkNode(node.xy[0], node.xy[1], network, {HxProperty(c + 0.5)}));
        nodes.push_back(node);
    }
    for (int i = 0; i < count; ++i)
    {
        HxNetwork2::HxNetworkNode* a = nodeList[static_cast<std::size_t>(i)];
        HxNetwork2::HxNetworkNode* b = nodeList[static_cast<std::size_t>((i + 1) % count)];
        const int c = classes(random);
        const int w = classes(random);
        Element link{{a->GetX(), a->GetY()}, c, w};
        std::vector<HxWorldPoint> way;
        for (int k = 1; k <= 4; ++k)
        {
            const double t = k / 5.0;
            const double x = std::clamp(a->GetX() + t * (b->GetX() - a->GetX()) + jitter(random), 0.0, maxX);
            const double y = std::clamp(a->GetY() + t * (b->GetY() - a->GetY()) + jitter(random), 0.0, maxY);
            way.emplace_back(x, y);
            link.xy.push_back(x);
            link.xy.push_back(y);
        }
        link.xy.push_back(b->GetX());
        link.xy.push_back(b->GetY());
        auto* added = new HxNetwork2::HxNetworkLink(a, b, network, {HxProperty(c + 0.5), HxProperty(w + 0.5)});
        added->SetWayPoints(way);
        links.push_back(std::move(link));
    }
}

/// Shows `network` in `layer`: links coloured by ROAD and sized by LANES, nodes as circles coloured
/// by KIND, each through a ten-class legend.
inline void ShowNetwork(HxNetworkLayer& layer, HxNetwork2& network)
{
    layer.SetDataReader(new HxDataReaderNetwork2PassThrough(&network));
    layer.SetNodeDrawer(new HxNetworkDrawerNodesColoredCircles(3));
    layer.SetSetting("colormasterfield", "ROAD");
    layer.SetSetting("widthmasterfield", "LANES");
    layer.SetSetting("nodecolormasterfield", "KIND");
    MakeLegend(layer.GetLegend(0), false);
    MakeLegend(layer.GetLegend(1), true);
    MakeLegend(layer.GetLegend(2), false);
    layer.GetLegend(0).HasChanged();
    layer.ApplySettings();
}

} // namespace BenchNetwork
