// The time-line recorder and graph against plain peers measured in the same run.
//
// Recording: 1,000 sampled outputs (500 doubles and 500 elements of 50 vectors) over yearly passes;
// the recorder's step handler per pass next to a plain loop that reads the same 1,000 values and
// inserts them into 1,000 std::maps. Painting: a graph of 20 lines of 5,000 points next to a plain
// Cairo loop that strokes the same polylines. Goal: each ratio at most 1.5.
//
//   bench_timeline [passes] [width] [height]      defaults: 10000 passes, 800 x 500 pixels

#include "bench_timing.h"

#include "LandweaveMFCUISDK/HxTimelineChart.h"
#include "LandweaveMFCUISDK/HxTimelineDataAccumulator.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxOutputPort.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

using boost::posix_time::ptime;

namespace
{
constexpr int kDoubles = 500;
constexpr int kVectors = 50;
constexpr int kElements = 10;
constexpr int kLines = 20;
constexpr int kPoints = 5000;

class Block : public HxElementaryModelBlock
{
public:
    Block() : HxElementaryModelBlock("bench", Yearly) {}
    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "BenchTimelineBlock"; }
    const char* GetLibraryName() const override { return "bench.so"; }
};

struct Outputs
{
    explicit Outputs(const Block& block)
        : doubles(kDoubles), vectors(kVectors, std::vector<double>(kElements))
    {
        for (int i = 0; i < kDoubles; ++i)
            doublePorts.push_back(std::make_unique<HxOutputPort<double>>(block, "d" + std::to_string(i),
                                                                         Transitory, &doubles[i]));
        for (int i = 0; i < kVectors; ++i)
            vectorPorts.push_back(std::make_unique<HxOutputPort<std::vector<double>>>(
                block, "v" + std::to_string(i), Transitory, &vectors[i]));
    }
    /// A pass computes new values.
    void Compute(int pass)
    {
        for (int i = 0; i < kDoubles; ++i)
            doubles[i] = pass + i * 0.5;
        for (int i = 0; i < kVectors; ++i)
            for (int e = 0; e < kElements; ++e)
                vectors[i][e] = pass * 0.25 + e;
    }

    std::vector<double> doubles;
    std::vector<std::vector<double>> vectors;
    std::vector<std::unique_ptr<HxOutputPort<double>>> doublePorts;
    std::vector<std::unique_ptr<HxOutputPort<std::vector<double>>>> vectorPorts;
};

ptime Year(int year)
{
    return ptime(boost::gregorian::date(year, 1, 1));
}

/// The time of a pass: 10,000 years do not fit the calendar's years 1400 to 9999, so passes are a
/// day apart; the maps are keyed the same either way.
ptime PassTime(int pass)
{
    return Year(1400) + boost::gregorian::days(pass);
}

double RecorderSeconds(Outputs& outputs, int passes)
{
    HxModelController controller;
    HxTimelineDataAccumulator accumulator;
    accumulator.SetModelController(&controller);
    for (auto& port : outputs.doublePorts)
        accumulator.AddSampledPort(port.get(), 0);
    for (auto& port : outputs.vectorPorts)
        for (int e = 0; e < kElements; ++e)
            accumulator.AddSampledPort(port.get(), e);
    double seconds = 0.0;
    for (int pass = 1; pass <= passes; ++pass)
    {
        outputs.Compute(pass);
        // Only the handler is timed, not the model's computation.
        seconds += BestSeconds(1, [&] { controller.m_StepDone(PassTime(pass), HxModelController::EStep); });
    }
    accumulator.Clear();
    return seconds;
}

double PeerSeconds(Outputs& outputs, int passes)
{
    std::vector<std::map<ptime, double>> maps(kDoubles + kVectors * kElements);
    double seconds = 0.0;
    for (int pass = 1; pass <= passes; ++pass)
    {
        outputs.Compute(pass);
        seconds += BestSeconds(1,
                               [&]
                               {
                                   const ptime time = PassTime(pass);
                                   std::size_t m = 0;
                                   for (auto& port : outputs.doublePorts)
                                       maps[m++][time] = port->GetValue();
                                   for (auto& port : outputs.vectorPorts)
                                       for (int e = 0; e < kElements; ++e)
                                           maps[m++][time] = port->GetValue()[e];
                               });
    }
    return seconds;
}

/// The same polylines as the chart draws, stroked by Cairo directly.
void PaintPeer(cairo_surface_t* surface, const HxTimelineChart& chart,
               const std::vector<HxTimelineChart::Line>& lines)
{
    cairo_t* context = cairo_create(surface);
    cairo_set_antialias(context, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(context, 1, 1, 1);
    cairo_paint(context);
    cairo_set_source_rgb(context, 1, 0, 0);
    cairo_set_line_width(context, 1.0);
    const int left = chart.GetPlotArea().left;
    for (const auto& line : lines)
    {
        const auto points = line->GetPoints();
        cairo_move_to(context, left + 0.5, chart.GetYOffsetForValue(points.front().second) + 0.5);
        for (std::size_t i = 1; i < points.size(); ++i)
            cairo_line_to(context, chart.GetXOffsetForValue(points[i].first) + 0.5,
                          chart.GetYOffsetForValue(points[i].second) + 0.5);
        cairo_stroke(context);
    }
    cairo_destroy(context);
}
} // namespace

int main(int argc, char** argv)
{
    const int passes = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int width = argc > 2 ? std::atoi(argv[2]) : 800;
    const int height = argc > 3 ? std::atoi(argv[3]) : 500;
    if (passes < 1 || width < 50 || height < 50)
    {
        std::fprintf(stderr, "usage: bench_timeline [passes] [width] [height]\n");
        return 2;
    }

    Block block;
    Outputs outputs(block);
    // Peer first and recorder second, then again, each its best: the maps of one are gone before
    // the other runs.
    double peer = 1e300;
    double recorder = 1e300;
    for (int round = 0; round < 2; ++round)
    {
        peer = std::min(peer, PeerSeconds(outputs, passes));
        recorder = std::min(recorder, RecorderSeconds(outputs, passes));
    }
    std::printf("recording, %d outputs over %d passes\n", kDoubles + kVectors * kElements, passes);
    std::printf("  step handler per pass      %10.2f us\n", recorder / passes * 1e6);
    std::printf("  plain maps per pass        %10.2f us\n", peer / passes * 1e6);
    std::printf("  ratio handler / plain      %10.2f   (goal <= 1.5)\n", recorder / peer);

    std::vector<HxTimelineChart::Line> lines;
    HxTimelineChart chart;
    chart.SetMinimalMinimum(Year(1400));
    chart.SetMaximalMaximum(Year(1401 + kPoints));
    for (int l = 0; l < kLines; ++l)
    {
        auto line = boost::make_shared<HxTimeLineData<double>>();
        for (int p = 0; p < kPoints; ++p)
            line->Set(Year(1401 + p), (p % (97 + l)) * (l + 1) * 0.5);
        lines.push_back(line);
        chart.AddTimeline(line);
    }
    HxDrawingSurface surface(width, height);
    const double painting = BestSeconds(10,
                                        [&]
                                        {
                                            HxCanvas canvas(surface);
                                            chart.Refresh();
                                            chart.Paint(canvas, width, height);
                                        });
    cairo_surface_t* plain = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    const double stroking = BestSeconds(10, [&] { PaintPeer(plain, chart, lines); });
    cairo_surface_destroy(plain);
    std::printf("painting, %d lines of %d points on %d x %d\n", kLines, kPoints, width, height);
    std::printf("  graph                      %10.2f ms\n", painting * 1e3);
    std::printf("  plain Cairo polylines      %10.2f ms\n", stroking * 1e3);
    std::printf("  ratio graph / plain        %10.2f   (goal <= 1.5)\n", painting / stroking);
    return 0;
}
