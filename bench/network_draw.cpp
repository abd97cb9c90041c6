// Draws 100,000 links of four way points, coloured and sized per link by 10-class legends, and
// 100,000 nodes through the coloured-circle drawer, with the network layer into a 1600 × 1200
// surface. Peers in the same run: a plain Cairo loop that strokes the same polylines and fills the
// same circles in the same colours and widths (looked up beforehand), and Mapnik rendering the same
// links and nodes from its memory datasource (network_draw_mapnik.py beside this file, run with
// /usr/bin/python3; skipped when Mapnik is not installed: see scripts/bench-peers). Prints
// milliseconds a drawing and the ratios layer / plain loop (goal at most 1.5) and layer / Mapnik
// (goal at most 1.2).
//
//   bench_network_draw [links] [width] [height]      defaults 100000 1600 1200

#include "LandweaveMFCUISDK/LayerViewer/HxDataReader.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"

#include "LandweaveLib/HxCoordConv.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxNetwork2.h"

#include "bench_network.h"
#include "bench_timing.h"

#include <boost/intrusive_ptr.hpp>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using namespace BenchNetwork;

constexpr int kRepeats = 5;
void SetSource(cairo_t* cr, uint32_t colour)
{
    cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                         ((colour >> 16) & 0xFF) / 255.0);
}

// The plain loop: what the drawing must do at least, with colours and widths looked up beforehand.
void PlainDraw(cairo_surface_t* surface, const std::vector<Element>& links, const std::vector<Element>& nodes,
               int height)
{
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const Element& link : links)
    {
        SetSource(cr, ClassColour(link.colourClass));
        cairo_set_line_width(cr, ClassWidth(link.widthClass));
        cairo_move_to(cr, link.xy[0] + 0.5, height - link.xy[1] + 0.5);
        for (std::size_t k = 2; k < link.xy.size(); k += 2)
            cairo_line_to(cr, std::floor(link.xy[k]) + 0.5, std::floor(height - link.xy[k + 1]) + 0.5);
        cairo_stroke(cr);
    }
    cairo_set_line_width(cr, 1);
    for (const Element& node : nodes)
    {
        const double x = std::floor(node.xy[0]);
        const double y = std::floor(height - node.xy[1]);
        cairo_new_path(cr);
        cairo_arc(cr, x, y, 3, 0, 2 * M_PI);
        SetSource(cr, ClassColour(node.colourClass));
        cairo_fill_preserve(cr);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

// The Mapnik render time in milliseconds; negative when the peer cannot run.
double MapnikMilliseconds(const std::vector<Element>& links, const std::vector<Element>& nodes, int width,
                          int height)
{
    const std::string script = std::string(LANDWEAVE_BENCH_DIR) + "/network_draw_mapnik.py";
    char data[] = "/tmp/bench_network_draw_XXXXXX";
    const int fd = mkstemp(data);
    if (fd < 0)
        return -1;
    close(fd);
    {
        std::ofstream out(data);
        out.precision(17);
        for (const Element& link : links)
        {
            out << "L " << link.colourClass << ' ' << link.widthClass;
            for (double v : link.xy)
                out << ' ' << v;
            out << '\n';
        }
        for (const Element& node : nodes)
            out << "N " << node.colourClass << ' ' << node.xy[0] << ' ' << node.xy[1] << '\n';
        for (int i = 0; i < kClasses; ++i)
        {
            const uint32_t c = ClassColour(i);
            out << "C " << (c & 0xFF) << ' ' << ((c >> 8) & 0xFF) << ' ' << ((c >> 16) & 0xFF) << '\n';
        }
        for (int i = 0; i < kClasses; ++i)
            out << "W " << ClassWidth(i) << '\n';
    }
    const std::string command = "/usr/bin/python3 " + script + " " + data + " " + std::to_string(width) +
                                " " + std::to_string(height) + " 3 2>/dev/null";
    double ms = -1;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        if (std::fscanf(pipe, "%lf", &ms) != 1)
            ms = -1;
        if (pclose(pipe) != 0)
            ms = -1;
    }
    std::remove(data);
    return ms;
}
} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int width = argc > 2 ? std::atoi(argv[2]) : 1600;
    const int height = argc > 3 ? std::atoi(argv[3]) : 1200;

    std::mt19937 random(42);
    std::uniform_real_distribution<double> xs(0, width - 1);
    std::uniform_real_distribution<double> ys(0, height - 1);
    std::uniform_real_distribution<double> jitter(-20, 20);

    HxNetwork2 network;
    std::vector<Element> nodes;
    std::vector<Element> links;
    BuildRandomNetwork(network, random, count, xs, ys, jitter, width - 1, height - 1, nodes, links);

    boost::intrusive_ptr<HxNetworkLayer> layer(new HxNetworkLayer(), false);
    ShowNetwork(*layer, network);

    HxPixel2WorldCoorConv conversion;
    conversion.SetPixel2WorldConv(HxPixelRect{0, 0, width, height}, HxWorldRect(0, height, width, 0));
    HxDrawingSurface surface(width, height);
    const double layerSeconds = BestSeconds(
        kRepeats, [&] { surface.Fill(0x00FFFFFFu); }, [&] { layer->Draw(surface, conversion); });

    cairo_surface_t* plain = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    const double plainSeconds = BestSeconds(kRepeats, [&] { PlainDraw(plain, links, nodes, height); });
    cairo_surface_destroy(plain);

    const double mapnikMs = MapnikMilliseconds(links, nodes, width, height);

    std::printf("network drawing: %d links of 4 way points, %d nodes, %d x %d pixels\n", count, count, width,
                height);
    std::printf("  layer        %9.1f ms\n", layerSeconds * 1000);
    std::printf("  plain Cairo  %9.1f ms   ratio layer / plain  %.2f (goal <= 1.5)\n", plainSeconds * 1000,
                layerSeconds / plainSeconds);
    if (mapnikMs > 0)
        std::printf("  Mapnik       %9.1f ms   ratio layer / Mapnik %.2f (goal <= 1.2)\n", mapnikMs,
                    layerSeconds * 1000 / mapnikMs);
    else
        std::printf("  Mapnik       not run: install the bench peers (scripts/bench-peers)\n");
    return 0;
}
