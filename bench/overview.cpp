// The layer window's full redraws with and without its overview, and the overview's image alone:
// a 4000 × 4000 float raster map of 10 classes under a network of 100,000 links (four way points
// each, coloured and sized by 10-class legends) and their nodes, in a layer window whose view is
// 1600 × 1200 pixels. The window has no display here: its core, its view's presenter and the
// overview's model are the ones the windows use, and the drawings run on the calling thread, as
// they do without a drawing queue.
// - full redraw with the overview docked ÷ without it: the view's `RequestFullRedraw`, which with
//   the overview also draws the overview's image (176 × 576 pixels, the docked pane's size) as the
//   overview control does, into a buffer whose images are overviews, so that the network's links
//   and nodes go straight into the pixels (goal <= 1.15: the overview is drawn again at every full
//   redraw, so after every simulation step);
// - the overview's image alone ÷ a plain Cairo loop that draws the same at the same size: each
//   pixel the legend colour of the cell under its centre, then every link stroked and every node
//   filled as a circle in its colour and width, looked up beforehand (goal <= 1.5).
// Rounds alternate between the cases, so that a change of load on the machine meets them alike.
//
//   bench_overview [links]      default 100000

#include "LandweaveMFCUISDK/LayerViewer/HxDataReader.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawTask.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingBuffer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerViewPresenter.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindowCore.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxOverViewBar.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"

#include "LandweaveLib/HxCoordConv.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxNetwork2.h"
#include "LandweaveLib/HxRasterMap.h"

#include "bench_network.h"
#include "bench_timing.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxRasterMap;

namespace
{
using namespace BenchNetwork;

constexpr int kRounds = 5;
constexpr uint32_t kSide = 4000;
constexpr int kViewWidth = 1600;
constexpr int kViewHeight = 1200;
constexpr int kOverviewWidth = 176;
constexpr int kOverviewHeight = 576;

float CellValue(uint32_t r, uint32_t c)
{
    return static_cast<float>(((r / 40) ^ (c / 40)) % kClasses) + 0.5f;
}

/// The view's window: nothing to show here.
class NoSite : public HxLayerViewPresenter::Site
{
public:
    void InvalidateView() override {}
    void ScrollBarsChanged() override {}
    void CaptureMouse() override {}
    void ReleaseMouse() override {}
    void TakeFocus() override {}
    void SetCursor(const HxLayerCursor&) override {}
    void ShowContextMenu(const std::vector<HxContextMenuItem>&, const HxPixelPoint&) override {}
    void ShowTip(const std::string&, const HxPixelPoint&) override {}
    void HideTip() override {}
    void CopyToClipboard() override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
};

void SetSource(cairo_t* cr, uint32_t colour)
{
    cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                         ((colour >> 16) & 0xFF) / 255.0);
}

/// The overview drawn by hand: the raster through the legend at the pixel centres, then the links
/// and the nodes with Cairo, through the conversion's scale and offset.
void PlainDraw(cairo_surface_t* surface, const std::vector<float>& cells, const HxMapLegend& legend,
               const std::vector<Element>& links, const std::vector<Element>& nodes,
               const HxPixel2WorldCoorConv& conversion)
{
    const HxWorldRect& world = conversion.GetWorldRect();
    const HxPixelRect& pixels = conversion.GetPixelRect();
    const double scale = (pixels.right - pixels.left) / (world.right - world.left);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    cairo_surface_flush(surface);
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    for (int y = 0; y < height; ++y)
    {
        const double wy = world.top - (y - pixels.top + 0.5) / scale;
        const double row = std::floor(kSide - wy);
        for (int x = 0; x < width; ++x)
        {
            const double wx = world.left + (x - pixels.left + 0.5) / scale;
            const double col = std::floor(wx);
            uint32_t pixel = 0x00FFFFFFu;
            if (row >= 0 && row < kSide && col >= 0 && col < kSide)
                pixel = HxColourToPixel(legend.GetColor(
                    cells[static_cast<std::size_t>(row) * kSide + static_cast<std::size_t>(col)]));
            data[static_cast<std::size_t>(y) * stride + x] = pixel;
        }
    }
    cairo_surface_mark_dirty(surface);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    const auto px = [&](double x)
    {
        return std::floor(pixels.left + (x - world.left) * scale) + 0.5;
    };
    const auto py = [&](double y)
    {
        return std::floor(pixels.top + (world.top - y) * scale) + 0.5;
    };
    for (const Element& link : links)
    {
        SetSource(cr, ClassColour(link.colourClass));
        cairo_set_line_width(cr, ClassWidth(link.widthClass));
        cairo_move_to(cr, px(link.xy[0]), py(link.xy[1]));
        for (std::size_t k = 2; k < link.xy.size(); k += 2)
            cairo_line_to(cr, px(link.xy[k]), py(link.xy[k + 1]));
        cairo_stroke(cr);
    }
    cairo_set_line_width(cr, 1);
    for (const Element& node : nodes)
    {
        cairo_new_path(cr);
        cairo_arc(cr, px(node.xy[0]) - 0.5, py(node.xy[1]) - 0.5, 3, 0, 2 * M_PI);
        SetSource(cr, ClassColour(node.colourClass));
        cairo_fill_preserve(cr);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}
} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (count <= 0)
    {
        std::fprintf(stderr, "usage: bench_overview [links]\n");
        return 2;
    }

    // The raster map and its cells for the plain loop.
    std::vector<float> cells(static_cast<std::size_t>(kSide) * kSide);
    HxRasterMap<float> map(kSide, kSide, HxExtentInfo(0.0, 0.0, kSide, kSide, 1.0), 0.0f, EInMemory);
    {
        auto it = map.begin();
        for (uint32_t r = 0; r < kSide; ++r)
        {
            for (uint32_t c = 0; c < kSide; ++c, ++it)
                *it = cells[static_cast<std::size_t>(r) * kSide + c] = CellValue(r, c);
            if (r + 1 < kSide)
                it.NextRow();
        }
    }
    HxMapLegend rasterLegend;
    MakeLegend(rasterLegend, false);

    // The network: links between consecutive nodes, each bending through four way points.
    std::mt19937 random(67);
    std::uniform_real_distribution<double> coordinate(0, kSide - 1);
    std::uniform_real_distribution<double> jitter(-50, 50);
    HxNetwork2 network;
    std::vector<Element> nodes;
    std::vector<Element> links;
    BuildRandomNetwork(network, random, count, coordinate, coordinate, jitter, kSide - 1.0, kSide - 1.0, nodes,
                       links);

    auto* rasterLayer = new HxRasterMapLayer(static_cast<const HxMap*>(&map));
    rasterLayer->GetLegend() = rasterLegend;
    rasterLayer->GetLegend().HasChanged();
    auto* networkLayer = new HxNetworkLayer();
    ShowNetwork(*networkLayer, network);

    // The window: the network above the raster map, the view fitted to the full extent.
    HxLayerWindowCore window;
    window.BeginUpdate();
    window.AddLayer(networkLayer, false);
    window.AddLayer(rasterLayer, false);
    networkLayer->Release();
    rasterLayer->Release();
    NoSite site;
    auto viewBuffer = std::make_shared<HxDrawingBuffer>();
    HxLayerViewPresenter view(window, site, viewBuffer);
    view.OnSize(kViewWidth, kViewHeight);
    window.EndUpdate();
    view.Zoom(4, -1, -1);

    // The overview as its control draws it: fitted to its client area, drawn into a buffer of its
    // own at every full redraw of the view.
    HxOverViewModel overview;
    if (overview.Fit(HxPixelRect{0, 0, kOverviewWidth, kOverviewHeight}, window.GetFullExtent()) ==
        HxOverViewModel::FitResult::Refused)
    {
        std::fprintf(stderr, "the overview cannot be fitted\n");
        return 1;
    }
    auto overviewBuffer = std::make_shared<HxDrawingBuffer>(nullptr, HxDrawingBuffer::WindowThreadCall(),
                                                            HxDrawingPurpose::Overview);
    const auto drawOverview = [&]
    {
        QueueLayerDrawing(overviewBuffer, window.GetCollection(), window.GetDrawingQueue(),
                          overview.GetConversion(), true);
    };
    cairo_surface_t* plain = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kOverviewWidth, kOverviewHeight);

    double without = 1e300;
    double with = 1e300;
    double alone = 1e300;
    double plainSeconds = 1e300;
    for (int round = 0; round < kRounds; ++round)
    {
        view.SetOverviewRedraw(nullptr);
        without = std::min(without, BestSeconds(1, [&] { view.RequestFullRedraw(); }));
        view.SetOverviewRedraw(drawOverview);
        with = std::min(with, BestSeconds(1, [&] { view.RequestFullRedraw(); }));
        alone = std::min(alone, BestSeconds(1, drawOverview));
        plainSeconds = std::min(
            plainSeconds,
            BestSeconds(1, [&]
                        { PlainDraw(plain, cells, rasterLegend, links, nodes, overview.GetConversion()); }));
    }
    cairo_surface_destroy(plain);
    if (!viewBuffer->GetImage() || !overviewBuffer->GetImage())
    {
        std::fprintf(stderr, "no image was drawn\n");
        return 1;
    }

    std::printf("%u x %u raster map and %d links, view %d x %d, overview %d x %d, best of %d rounds\n", kSide,
                kSide, count, kViewWidth, kViewHeight, kOverviewWidth, kOverviewHeight, kRounds);
    const auto print = [](const char* name, double seconds, double peerSeconds, double goal)
    {
        const double ratio = seconds / peerSeconds;
        std::printf("%-44s %9.1f ms  peer %9.1f ms  ratio %5.2f  (goal <= %.2f: %s)\n", name, seconds * 1e3,
                    peerSeconds * 1e3, ratio, goal, ratio <= goal ? "met" : "MISSED");
    };
    print("full redraw with overview / without", with, without, 1.15);
    print("overview image / plain Cairo loop", alone, plainSeconds, 1.5);
    return 0;
}
