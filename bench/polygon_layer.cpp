// Polygon files and the polygon layer over 20,000 polygons of 50 points (one in five with a hole of
// 50 points) and 5 table fields, next to their peers in the same run:
// - reading the shape file and its table, next to GDAL/OGR reading the same features with their
//   rings' points and attributes (goal <= 1.2);
// - drawing them filled through two 10-class legends into 1600 × 1200 pixels, next to a plain Cairo
//   loop filling and stroking the same paths in the same colours (goal <= 1.5) and next to Mapnik
//   rendering the same polygons from its memory datasource with the same fill and line rules, its
//   render timed alone inside Python (goal <= 1.2). Mapnik is a bench package (python3-mapnik,
//   scripts/bench-peers); without it that figure is left out.
//
//   bench_polygon_layer [polygons]      default 20000

#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonShapeFile.h"

#include "LandweaveLib/HxCoordConv.h"
#include "LandweaveLib/HxMapLegend.h"

#include "bench_timing.h"

#include <boost/intrusive_ptr.hpp>
#include <cairo.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// Governs the repeats on both sides: BestSeconds gets it in this process, and the Mapnik script
// gets it as its last argument.
constexpr int kRepeats = 3;
// Counts distinct points; the closing copy makes a ring of 51 entries.
constexpr int kPoints = 50;
// With the default 20,000 polygons this gives 100 rows of 200, a field of about 2000 × 1000 world
// units.
constexpr int kColumns = 200;
constexpr double kCell = 10.0;
constexpr int kWidth = 1600;
constexpr int kHeight = 1200;

// Packs red into the low byte, then green, then a fixed blue of 0x40: class 3 gives red 75, green
// 180, so 0x40B44B. Classes must stay within 0 to 9, since from 11 on the green term turns
// negative and spills into the other bytes. The function colour(i) in kMapnikScript repeats this
// formula, so change the two together.
uint32_t ClassColour(int i)
{
    return static_cast<uint32_t>(i * 25) | (static_cast<uint32_t>(255 - i * 25) << 8) | 0x400000u;
}

// Steps counterclockwise from angle 0 in equal parts of the full turn. Outer rings and holes both
// come from here and so wind the same way.
HxPolygonData::Ring Circle(double x, double y, double radius)
{
    HxPolygonData::Ring ring;
    for (int i = 0; i < kPoints; ++i)
    {
        const double angle = 2.0 * M_PI * i / kPoints;
        ring.push_back(HxWorldPoint(x + radius * std::cos(angle), y + radius * std::sin(angle)));
    }
    // Closed, as shape files hold rings.
    ring.push_back(ring.front());
    return ring;
}

// The order of the fields is a contract: ReadWithOgr, PlainDraw and MapnikSeconds address them by
// index (1 is the line class, 2 the fill class), while main names LINE and FILL in the layer's
// settings.
HxPolygonData MakeData(int count)
{
    HxPolygonData data;
    data.AddFields({HxPropertyInfo("ID", HxPropertyInfo::ENumeric, true, 8, 0),
                    HxPropertyInfo("LINE", HxPropertyInfo::ENumeric, true, 4, 0),
                    HxPropertyInfo("FILL", HxPropertyInfo::ENumeric, true, 4, 0),
                    HxPropertyInfo("NAME", HxPropertyInfo::EString, true, 16, 0),
                    HxPropertyInfo("AREA", HxPropertyInfo::ENumeric, true, 12, 3)});
    for (int i = 0; i < count; ++i)
    {
        // Row-major grid of cell centres: polygon 203 falls in column 3, row 1, so its centre is
        // (35, 15).
        const double x = (i % kColumns) * kCell + kCell / 2;
        const double y = (i / kColumns) * kCell + kCell / 2;
        // A radius of 6 in cells 10 wide makes neighbours overlap by 2 units, so the drawing order
        // shows in the picture.
        HxPolygonData::Polygon polygon{Circle(x, y, kCell * 0.6)};
        if (i % 5 == 0)
            polygon.push_back(Circle(x, y, kCell * 0.2));
        const std::size_t index = data.AddPolygon(polygon);
        data.SetValue(0, index, HxProperty(static_cast<double>(i)));
        // The line class changes every 7 polygons and the fill class at every one, so the two
        // legends are not in step: polygon 75 has line class 0 and fill class 5.
        data.SetValue(1, index, HxProperty(static_cast<double>((i / 7) % 10)));
        data.SetValue(2, index, HxProperty(static_cast<double>(i % 10)));
        data.SetValue(3, index, HxProperty("polygon " + std::to_string(i)));
        data.SetValue(4, index, HxProperty(i * 0.125));
    }
    data.UpdateBounds();
    return data;
}

// Entry i is named after the class value that LINE and FILL hold and takes ClassColour(i), the
// colour PlainDraw computes directly from the same value.
void MakeLegend(HxMapLegend& legend)
{
    std::vector<std::string> names;
    std::vector<uint32_t> colours;
    for (int i = 0; i < 10; ++i)
    {
        names.push_back(std::to_string(i));
        colours.push_back(ClassColour(i));
    }
    legend.CreateLegend(names, colours);
    legend.HasChanged();
}

// The points and attributes of every feature, as OGR hands them out.
struct OgrFeature
{
    // The exterior ring comes first, then the holes; it stays empty for a feature without a
    // polygon geometry.
    std::vector<std::vector<HxWorldPoint>> rings;
    double id, line, fill, area;
    std::string name;
};

// Copies the points and attributes out of OGR's objects, so that its time includes storing the
// data and not just walking the file. Returns 0 when the file can't be opened; main ignores the
// result and checks the size of the vector instead.
std::size_t ReadWithOgr(const std::string& file, std::vector<OgrFeature>& features)
{
    // The same vector is passed in at every repeat; without this the features would pile up and
    // the count check in main would fail.
    features.clear();
    GDALDataset* dataset = static_cast<GDALDataset*>(
        GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (dataset == nullptr)
        return 0;
    OGRLayer* layer = dataset->GetLayer(0);
    layer->ResetReading();
    while (OGRFeature* feature = layer->GetNextFeature())
    {
        OgrFeature read;
        if (const OGRGeometry* geometry = feature->GetGeometryRef())
            if (wkbFlatten(geometry->getGeometryType()) == wkbPolygon)
            {
                const OGRPolygon* polygon = geometry->toPolygon();
                // Index -1 stands for the exterior ring, so a polygon with one hole runs through r
                // = -1 and r = 0.
                for (int r = -1; r < polygon->getNumInteriorRings(); ++r)
                {
                    const OGRLinearRing* ring =
                        r < 0 ? polygon->getExteriorRing() : polygon->getInteriorRing(r);
                    std::vector<HxWorldPoint> points(static_cast<std::size_t>(ring->getNumPoints()));
                    for (int i = 0; i < ring->getNumPoints(); ++i)
                        points[static_cast<std::size_t>(i)] = HxWorldPoint(ring->getX(i), ring->getY(i));
                    read.rings.push_back(std::move(points));
                }
            }
        read.id = feature->GetFieldAsDouble(0);
        read.line = feature->GetFieldAsDouble(1);
        read.fill = feature->GetFieldAsDouble(2);
        // The returned text belongs to OGR, so it is copied into the string before the feature is
        // destroyed.
        read.name = feature->GetFieldAsString(3);
        read.area = feature->GetFieldAsDouble(4);
        features.push_back(std::move(read));
        // GetNextFeature hands over ownership of the feature, and its geometry goes with it;
        // nothing may point into either after this call.
        OGRFeature::DestroyFeature(feature);
    }
    // The layer belongs to the dataset and ends with it, so this has to follow the last read.
    GDALClose(dataset);
    return features.size();
}

// Unpacks the byte order of ClassColour, red lowest, into Cairo's range of 0 to 1.
void SetColour(cairo_t* context, uint32_t colour)
{
    cairo_set_source_rgb(context, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                         ((colour >> 16) & 0xFF) / 255.0);
}

// The same drawing without the layer: Cairo paths straight from the data, last polygon first.
void PlainDraw(const HxPolygonData& data, const HxPixel2WorldCoorConv& view, HxDrawingSurface& surface)
{
    cairo_t* context = cairo_create(surface.GetCairoSurface());
    cairo_set_antialias(context, CAIRO_ANTIALIAS_NONE);
    // A hole winds the same way as its outer ring, so the nonzero winding rule would count 2
    // inside it and fill it; even-odd leaves it open.
    cairo_set_fill_rule(context, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_line_width(context, 1.0);
    const std::vector<HxPolygonData::Polygon>& polygons = data.GetPolygons();
    // The test comes before the decrement, so the unsigned index runs from size - 1 down to 0 and
    // an empty list skips the loop. Where circles overlap, the lower index ends on top.
    for (std::size_t i = polygons.size(); i-- > 0;)
    {
        cairo_new_path(context);
        for (const HxPolygonData::Ring& ring : polygons[i])
        {
            for (std::size_t p = 0; p < ring.size(); ++p)
            {
                int32_t x = 0;
                int32_t y = 0;
                view.World2Pixel(ring[p].x, ring[p].y, x, y);
                // The half puts points on pixel centres: a vertical line at x = 100 is stroked
                // around 100.5 and covers just column 100 at width 1.
                if (p == 0)
                    cairo_move_to(context, x + 0.5, y + 0.5);
                else
                    cairo_line_to(context, x + 0.5, y + 0.5);
            }
            cairo_close_path(context);
        }
        // Fill first, keeping the path, then stroke: the outline lies over the fill, and the
        // stroke consumes the path.
        SetColour(context, ClassColour(static_cast<int>(data.GetValue(2, i).GetDoubleValue())));
        cairo_fill_preserve(context);
        SetColour(context, ClassColour(static_cast<int>(data.GetValue(1, i).GetDoubleValue())));
        cairo_stroke(context);
    }
    cairo_destroy(context);
    // Makes Cairo finish pending work on the pixels, so that it counts in the measured time.
    cairo_surface_flush(surface.GetCairoSurface());
}

// Takes the feature file, width, height, left, bottom, right, top and the repeat count, in that
// order. Only the render call is timed; parsing and creating the image stay outside. The best time
// must remain the sole output, because the caller reads it back as one number.
const char* const kMapnikScript = R"(
import sys, time
import mapnik
width, height, left, bottom, right, top = [float(v) for v in sys.argv[2:8]]
m = mapnik.Map(int(width), int(height))
m.background = mapnik.Color(255, 255, 255)
context = mapnik.Context()
context.push('line')
context.push('fill')
source = mapnik.MemoryDatasource()
colours = {}
with open(sys.argv[1]) as lines:
    for number, text in enumerate(lines):
        line, fill, wkt = text.rstrip('\n').split('\t')
        feature = mapnik.Feature(context, number + 1)
        feature.geometry = mapnik.Geometry.from_wkt(wkt)
        feature['line'] = int(line)
        feature['fill'] = int(fill)
        source.add_feature(feature)
def colour(i):
    return mapnik.Color(i * 25, 255 - i * 25, 0x40)
fills = mapnik.Style()
strokes = mapnik.Style()
for i in range(10):
    rule = mapnik.Rule()
    rule.filter = mapnik.Expression('[fill] = %d' % i)
    symbol = mapnik.PolygonSymbolizer()
    symbol.fill = colour(i)
    rule.symbols.append(symbol)
    fills.rules.append(rule)
    rule = mapnik.Rule()
    rule.filter = mapnik.Expression('[line] = %d' % i)
    symbol = mapnik.LineSymbolizer()
    symbol.stroke = colour(i)
    symbol.stroke_width = 1.0
    rule.symbols.append(symbol)
    strokes.rules.append(rule)
m.append_style('fills', fills)
m.append_style('strokes', strokes)
layer = mapnik.Layer('polygons')
layer.datasource = source
layer.styles.append('fills')
layer.styles.append('strokes')
m.layers.append(layer)
m.zoom_to_box(mapnik.Box2d(left, bottom, right, top))
best = 1e300
for repeat in range(int(sys.argv[8])):
    image = mapnik.Image(int(width), int(height))
    start = time.perf_counter()
    mapnik.render(m, image)
    best = min(best, time.perf_counter() - start)
print(best)
)";

// Mapnik's best render time of the polygons in seconds, or a negative value without Mapnik.
double MapnikSeconds(const HxPolygonData& data, const HxWorldRect& world, const std::filesystem::path& folder)
{
    const char* python = "/usr/bin/python3";
    // Checks for the interpreter first, then tries the import in a process of its own; a nonzero
    // exit status means there is no figure to give.
    if (!std::filesystem::exists(python) ||
        std::system("/usr/bin/python3 -c 'import mapnik' 2>/dev/null") != 0)
        return -1.0;
    const std::string features = (folder / "features.tsv").string();
    const std::string script = (folder / "render.py").string();
    const std::string result = (folder / "seconds.txt").string();
    {
        // The enclosing block closes the file, so its buffered lines are on disk before the script
        // opens it.
        std::ofstream file(features);
        // 17 significant digits bring a double back unchanged, so Mapnik gets the same
        // coordinates. Class values still print as plain integers, such as 3, which the script's
        // int() needs.
        file.precision(17);
        for (std::size_t i = 0; i < data.GetPolygonCount(); ++i)
        {
            file << data.GetValue(1, i).GetDoubleValue() << "\t" << data.GetValue(2, i).GetDoubleValue()
                 << "\tPOLYGON(";
            bool firstRing = true;
            for (const HxPolygonData::Ring& ring : data.GetPolygons()[i])
            {
                file << (firstRing ? "(" : ",(");
                firstRing = false;
                for (const HxWorldPoint& point : ring)
                    file << point.x << " " << point.y << ",";
                // Each point above leaves a comma behind it, so the first point is written once
                // more to end the list and close the ring.
                file << ring.front().x << " " << ring.front().y << ")";
            }
            file << ")\n";
        }
    }
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // Python runs it.
    std::ofstream(script) << kMapnikScript;
    char command[2048];
    // The arguments must keep the order in which the script reads sys.argv; its output is
    // redirected into the result file.
    std::snprintf(command, sizeof command, "%s %s %s %d %d %.17g %.17g %.17g %.17g %d > %s", python,
                  script.c_str(), features.c_str(), kWidth, kHeight, world.left, world.bottom, world.right,
                  world.top, kRepeats, result.c_str());
    if (std::system(command) != 0)
        return -1.0;
    // A missing or empty result file leaves -1 here and text that is no number gives 0; main's
    // test for more than 0 turns both away.
    double seconds = -1.0;
    std::ifstream(result) >> seconds;
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    std::printf("%d polygons of %d points (one in five with a hole), 5 fields, best of %d\n", count, kPoints,
                kRepeats);
    // The process id in the name keeps simultaneous runs out of each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_polygon_layer_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "polygons.shp").string();
    const HxPolygonData data = MakeData(count);
    if (!WritePolygonShapeFile(data, file))
    {
        std::printf("cannot write %s\n", file.c_str());
        return 1;
    }

    // GDALOpenEx finds no driver for the shape file until the drivers are registered.
    GDALAllRegister();
    std::vector<OgrFeature> features;
    const double ogrSeconds = BestSeconds(kRepeats, [&] { ReadWithOgr(file, features); });
    HxPolygonData read;
    const double ourSeconds = BestSeconds(kRepeats,
                                          [&]
                                          {
                                              // Starts each repeat from empty data, as ReadWithOgr
                                              // does with its vector.
                                              read.Clear();
                                              if (!ReadPolygonShapeFile(read, file))
                                              {
                                                  std::fprintf(stderr, "cannot read %s\n", file.c_str());
                                                  // A return would only leave the lambda, so the
                                                  // program is ended here.
                                                  std::exit(1);
                                              }
                                          });
    // The ratio means something only if both readers delivered all polygons; this also catches an
    // OGR open failure, which leaves no features.
    if (read.GetPolygonCount() != static_cast<std::size_t>(count) ||
        features.size() != read.GetPolygonCount())
    {
        std::printf("read %zu polygons, OGR %zu features\n", read.GetPolygonCount(), features.size());
        return 1;
    }
    PrintRatio("read / OGR", ourSeconds, ogrSeconds, 1.2);

    // The false makes the pointer take over the reference the new layer starts with instead of
    // adding one, which would keep the layer from being freed.
    boost::intrusive_ptr<HxPolygonLayer> layer(new HxPolygonLayer, false);
    layer->SetDataReader(std::make_unique<HxDataReaderPolygonFromShape>(file, file));
    MakeLegend(layer->GetLineLegend());
    MakeLegend(layer->GetFillLegend());
    layer->SetSetting("linemasterfield", "LINE");
    layer->SetSetting("fillmasterfield", "FILL");
    if (!layer->ApplySettings())
        return 1;
    HxPixel2WorldCoorConv view;
    // The layer, the plain loop and Mapnik all use this fit; Mapnik receives its world rectangle.
    view.FitWorldRect(HxPixelRect{0, 0, kWidth, kHeight}, layer->GetExtent(),
                      HxPixel2WorldCoorConv::FitTopLeft);
    HxDrawingSurface ours(kWidth, kHeight);
    HxDrawingSurface plain(kWidth, kHeight);
    const double drawSeconds = BestSeconds(
        kRepeats, [&] { ours.Fill(0x00FFFFFFu); }, [&] { layer->Draw(ours, view); });
    // Draws the data the layer itself holds, so both sides work on the same polygons and field
    // values.
    const double plainSeconds = BestSeconds(
        kRepeats, [&] { plain.Fill(0x00FFFFFFu); }, [&] { PlainDraw(*layer->GetData(), view, plain); });
    PrintRatio("draw / plain Cairo loop", drawSeconds, plainSeconds, 1.5);

    const double mapnikSeconds = MapnikSeconds(*layer->GetData(), view.GetWorldRect(), folder);
    if (mapnikSeconds > 0.0)
        PrintRatio("draw / Mapnik render", drawSeconds, mapnikSeconds, 1.2);
    else
        std::printf("%-34s Mapnik not installed (scripts/bench-peers)\n", "draw / Mapnik render");
    std::filesystem::remove_all(folder);
    return 0;
}
