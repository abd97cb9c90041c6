#include "LandSystemsSample.h"

#include "LandweaveLib/HxStringUtil.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace LandSystemsSample
{

namespace fs = std::filesystem;

namespace
{

// The landscape is a valley running from west to east between low hills in the south-west and a
// forested ridge in the north-east, crossed by a road along the valley floor. Four land systems
// share it: forest on the ridge, a grassland mosaic on the slopes, extensive cropland in the
// valley and intensive cropland along the road. Over the years the demand for crops and livestock
// grows and the demand for timber falls, so cropland spreads at the expense of forest and grassland;
// a nature reserve on the ridge keeps its land systems.

const double CellSize = 100.0;
const double XllCorner = 520000.0;
const double YllCorner = 4180000.0;
const int NoData = -9999;

const std::vector<std::string> LandSystems = {"Forest", "Grassland mosaic", "Extensive cropland",
                                              "Intensive cropland"};
const std::vector<std::string> Services = {"Crop production", "Livestock", "Timber"};

// What one cell of each land system supplies of each service (tonnes of crops, livestock units,
// cubic metres of timber a year).
const std::vector<std::vector<double>> Supply = {{0, 0.5, 12}, {2, 6, 1.5}, {7, 2, 0.2}, {14, 0.5, 0}};
// Yearly growth of the demand for each service, as a share of the start year's supply.
const std::vector<double> DemandGrowth = {0.015, 0.006, -0.012};

// Regression of each land system's suitability: constant, per metre of elevation, per kilometre of
// distance to the road.
const std::vector<std::vector<double>> Regressions = {
    {-5.0, 0.008, 0.2}, {-0.9, 0.001, 0.1}, {2.8, -0.006, -0.25}, {4.5, -0.009, -1.5}};
const std::vector<double> Elasticities = {0.6, 0.3, 0.4, 0.8};
// Row: current land system, column: the one it may turn into. Forest is not cleared straight into
// intensive cropland, and intensive cropland is not left to become forest.
const std::vector<std::vector<int>> Conversions = {{1, 1, 1, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 1, 1, 1}};

// Reproducible random numbers (splitmix64): the standard library's distributions may differ between
// implementations, and the sample must not.
class Random
{
public:
    explicit Random(std::uint64_t seed) : m_State(seed) {}

    std::uint64_t Next()
    {
        std::uint64_t z = (m_State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    /// Uniform in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

private:
    std::uint64_t m_State;
};

// Smooth noise in [0, 1): random values on a lattice of the given spacing in cells, blended with a
// smooth step between lattice points.
class Noise
{
public:
    Noise(Random& random, int rows, int cols, double spacing) : m_Spacing(spacing)
    {
        m_LatticeRows = static_cast<int>(rows / spacing) + 2;
        m_LatticeCols = static_cast<int>(cols / spacing) + 2;
        m_Values.resize(static_cast<std::size_t>(m_LatticeRows) * static_cast<std::size_t>(m_LatticeCols));
        for (double& value : m_Values)
            value = random.Unit();
    }

    double operator()(int row, int col) const
    {
        const double y = row / m_Spacing, x = col / m_Spacing;
        const int r = static_cast<int>(y), c = static_cast<int>(x);
        const double fy = Smooth(y - r), fx = Smooth(x - c);
        const double top = At(r, c) + (At(r, c + 1) - At(r, c)) * fx;
        const double bottom = At(r + 1, c) + (At(r + 1, c + 1) - At(r + 1, c)) * fx;
        return top + (bottom - top) * fy;
    }

private:
    static double Smooth(double t) { return t * t * (3 - 2 * t); }
    double At(int r, int c) const
    {
        return m_Values[static_cast<std::size_t>(r) * static_cast<std::size_t>(m_LatticeCols) +
                        static_cast<std::size_t>(c)];
    }

    double m_Spacing;
    int m_LatticeRows = 0;
    int m_LatticeCols = 0;
    std::vector<double> m_Values;
};

// Numbers as text in the C form, whatever the locale: fixed with the given decimals, or the
// shortest form with 15 significant digits (the form project files hold doubles in).
std::string Fixed(double value, int decimals)
{
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    // "-0.0" and "0.0" are the same number; write it one way.
    if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-')
        text.erase(0, 1);
    return text;
}

std::string Number(double value)
{
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

struct Landscape
{
    int rows = 0;
    int cols = 0;
    std::vector<bool> inside;         // the study area
    std::vector<double> elevation;    // metres
    std::vector<double> roadDistance; // kilometres
    std::vector<bool> reserve;        // the nature reserve
    std::vector<int> landSystems;     // codes, NoData outside the study area

    std::size_t Index(int r, int c) const
    {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(c);
    }
};

double SegmentDistance(double y, double x, const double a[2], const double b[2])
{
    const double dy = b[0] - a[0], dx = b[1] - a[1];
    double t = ((y - a[0]) * dy + (x - a[1]) * dx) / (dy * dy + dx * dx);
    t = std::min(1.0, std::max(0.0, t));
    const double py = a[0] + t * dy - y, px = a[1] + t * dx - x;
    return std::sqrt(py * py + px * px);
}

Landscape MakeLandscape(const Options& options)
{
    Landscape land;
    land.rows = options.rows;
    land.cols = options.cols;
    const int rows = options.rows, cols = options.cols;
    const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    Random random(options.seed);

    const double size = std::min(rows, cols);
    const Noise outline(random, rows, cols, std::max(2.0, size / 6));
    const Noise hills(random, rows, cols, std::max(2.0, size / 4));
    const Noise detail(random, rows, cols, std::max(2.0, size / 12));
    std::vector<Noise> patches;
    for (std::size_t k = 0; k < LandSystems.size(); ++k)
        patches.emplace_back(random, rows, cols, std::max(2.0, size / 10));

    land.inside.resize(cells);
    land.elevation.resize(cells);
    land.roadDistance.resize(cells);
    land.reserve.resize(cells);
    land.landSystems.resize(cells);

    // The road in cell coordinates (row, column), as shares of the map's height and width.
    const double road[][2] = {{0.68, 0.0}, {0.55, 0.35}, {0.60, 0.70}, {0.30, 1.0}};
    const double branch[][2] = {{0.55, 0.35}, {1.0, 0.22}};
    const double reserveCentre[2] = {0.24 * rows, 0.74 * cols};
    const double reserveRadius = 0.14 * size;

    for (int r = 0; r < rows; ++r)
    {
        for (int c = 0; c < cols; ++c)
        {
            const std::size_t i = land.Index(r, c);
            const double y = (r + 0.5) / rows, x = (c + 0.5) / cols;
            // A rounded square with a frayed edge.
            const double dy = (y - 0.5) / 0.5, dx = (x - 0.5) / 0.5;
            land.inside[i] =
                std::sqrt(std::sqrt(dy * dy * dy * dy + dx * dx * dx * dx)) < 1.0 - 0.18 * outline(r, c);

            // Higher to the north-east, a valley along the road.
            const double ridge = 1000 * x * (1 - y) + 150 * (1 - x) * y;
            land.elevation[i] = std::round((100 + ridge + 300 * hills(r, c) + 50 * detail(r, c)) * 10) / 10;

            double distance = 1e300;
            for (int s = 0; s + 1 < 4; ++s)
            {
                const double a[2] = {road[s][0] * rows, road[s][1] * cols};
                const double b[2] = {road[s + 1][0] * rows, road[s + 1][1] * cols};
                distance = std::min(distance, SegmentDistance(r + 0.5, c + 0.5, a, b));
            }
            const double a[2] = {branch[0][0] * rows, branch[0][1] * cols};
            const double b[2] = {branch[1][0] * rows, branch[1][1] * cols};
            distance = std::min(distance, SegmentDistance(r + 0.5, c + 0.5, a, b));
            land.roadDistance[i] = std::round(distance * CellSize / 1000 * 100) / 100;

            const double ry = r + 0.5 - reserveCentre[0], rx = c + 0.5 - reserveCentre[1];
            land.reserve[i] = land.inside[i] && std::sqrt(ry * ry + rx * rx) < reserveRadius;
        }
    }
    // The valley follows the road: elevation drops near it.
    for (std::size_t i = 0; i < cells; ++i)
    {
        const double valley = std::max(0.0, 1.0 - land.roadDistance[i] / 1.5);
        land.elevation[i] = std::round((land.elevation[i] - 180 * valley) * 10) / 10;
    }

    // The initial map: each cell takes the land system that suits it best, give or take a patchy
    // preference, so that land systems form patches rather than a speckle.
    for (int r = 0; r < rows; ++r)
    {
        for (int c = 0; c < cols; ++c)
        {
            const std::size_t i = land.Index(r, c);
            if (!land.inside[i])
            {
                land.landSystems[i] = NoData;
                continue;
            }
            int best = 0;
            double bestScore = -1e300;
            for (std::size_t k = 0; k < LandSystems.size(); ++k)
            {
                const std::vector<double>& b = Regressions[k];
                const double z = b[0] + b[1] * land.elevation[i] + b[2] * land.roadDistance[i];
                const double score = 1 / (1 + std::exp(-z)) + 0.35 * patches[k](r, c);
                if (score > bestScore)
                {
                    bestScore = score;
                    best = static_cast<int>(k);
                }
            }
            land.landSystems[i] = best;
        }
    }
    return land;
}

// Collects a file's text and writes it in one go.
class TextFile
{
public:
    TextFile(const fs::path& folder, const fs::path& name, std::vector<fs::path>& written)
        : m_Folder(folder), m_Name(name), m_Written(written)
    {
    }

    TextFile& operator<<(const std::string& text)
    {
        m_Text += text;
        return *this;
    }

    /// Writes the text to the file; throws when it cannot be written.
    void Save()
    {
        const fs::path path = m_Folder / m_Name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << m_Text;
        out.close();
        if (!out)
            throw std::runtime_error("Cannot write " + path.string());
        m_Written.push_back(m_Name);
    }

private:
    fs::path m_Folder;
    fs::path m_Name;
    std::vector<fs::path>& m_Written;
    std::string m_Text;
};

template <class Cell>
void WriteGrid(const fs::path& folder, const fs::path& name, const Landscape& land, Cell cell,
               std::vector<fs::path>& written)
{
    TextFile file(folder, name, written);
    file << "ncols " << std::to_string(land.cols) << "\n"
         << "nrows " << std::to_string(land.rows) << "\n"
         << "xllcorner " << Number(XllCorner) << "\n"
         << "yllcorner " << Number(YllCorner) << "\n"
         << "cellsize " << Number(CellSize) << "\n"
         << "NODATA_value " << std::to_string(NoData) << "\n";
    for (int r = 0; r < land.rows; ++r)
    {
        std::string line;
        for (int c = 0; c < land.cols; ++c)
        {
            if (c > 0)
                line += ' ';
            line += cell(land.Index(r, c));
        }
        file << line << "\n";
    }
    file.Save();
}

// Legend files in the version-2 form: categoric ones name their classes, numeric ones are a linear
// scale over a display range. Both begin with the class count and an inline palette.
void WriteLegendHead(TextFile& file, std::size_t nClasses, const std::vector<std::vector<int>>& colours)
{
    file << "Version 2\n"
         << "NClasses " << std::to_string(nClasses) << "\n"
         << "Palette\n";
    for (const std::vector<int>& colour : colours)
    {
        char line[32];
        std::snprintf(line, sizeof(line), "%03d\t%03d\t%03d\n", colour[0], colour[1], colour[2]);
        file << line;
    }
}

void WriteCategoricLegend(const fs::path& folder, const fs::path& name,
                          const std::vector<std::string>& classes,
                          const std::vector<std::vector<int>>& colours, std::vector<fs::path>& written)
{
    TextFile file(folder, name, written);
    WriteLegendHead(file, classes.size(), colours);
    file << "StateOrderColor 0\n"
         << "LegendType 0\n";
    for (const std::string& className : classes)
        file << className << "\n";
    file << "ShowUnit=0\n";
    file.Save();
}

void WriteNumericLegend(const fs::path& folder, const fs::path& name, double minimum, double maximum,
                        int decimals, const std::string& unit, const std::vector<std::vector<int>>& colours,
                        std::vector<fs::path>& written)
{
    TextFile file(folder, name, written);
    WriteLegendHead(file, colours.size(), colours);
    file << "StateOrderColor 0\n"
         << "LegendType 1\n"
         << "Decimals " << std::to_string(decimals) << "\n"
         << "DisplayMin " << Number(minimum) << "\n"
         << "DisplayMax " << Number(maximum) << "\n"
         << "StateLabel 4\n"
         << "StateOrder 1\n"
         << "StateScale 0\n"
         << "Unit=" << unit << "\n"
         << "ShowUnit=1\n";
    file.Save();
}

// The XML of the project file, written by hand so that its layout is fixed: values in the forms
// the project file reads them (doubles with 15 significant digits, flags as 1 and 0, lists as
// "vector" of "elem", file names relative to the project's folder).
class XmlWriter
{
public:
    explicit XmlWriter(TextFile& file) : m_File(file) {}

    void Open(const std::string& tag, const std::string& attributes = "")
    {
        Line("<" + tag + attributes + ">");
        ++m_Depth;
    }
    void Close(const std::string& tag)
    {
        --m_Depth;
        Line("</" + tag + ">");
    }
    void Text(const std::string& tag, const std::string& text)
    {
        Line(text.empty() ? "<" + tag + "></" + tag + ">"
                          : "<" + tag + ">" + EscapeXml(text) + "</" + tag + ">");
    }
    void Empty(const std::string& tag) { Line("<" + tag + "/>"); }

    void Numbers(const std::string& tag, const std::vector<double>& values)
    {
        Open(tag);
        NumberVector(values);
        Close(tag);
    }
    void Numbers(const std::string& tag, const std::vector<int>& values)
    {
        std::vector<double> doubles(values.begin(), values.end());
        Numbers(tag, doubles);
    }
    template <class T> void Table(const std::string& tag, const std::vector<std::vector<T>>& rows)
    {
        Open(tag);
        Open("vector");
        for (const std::vector<T>& row : rows)
        {
            Open("elem");
            NumberVector(std::vector<double>(row.begin(), row.end()));
            Close("elem");
        }
        Close("vector");
        Close(tag);
    }
    void Texts(const std::string& tag, const std::vector<std::string>& texts)
    {
        Open(tag);
        Open("vector");
        for (const std::string& text : texts)
            Text("elem", text);
        Close("vector");
        Close(tag);
    }
    void Line(const std::string& text)
    {
        m_File << std::string(static_cast<std::size_t>(m_Depth) * 2, ' ') << text << "\n";
    }

private:
    void NumberVector(const std::vector<double>& values)
    {
        if (values.empty())
        {
            Empty("vector");
            return;
        }
        Open("vector");
        for (double value : values)
            Text("elem", Number(value));
        Close("vector");
    }

    TextFile& m_File;
    int m_Depth = 0;
};

struct Layer
{
    const char* record;
    std::string file;
    std::string name;
    std::string legend;
};

void WriteLayers(XmlWriter& xml, const std::string& tag, const std::vector<Layer>& layers)
{
    xml.Open(tag);
    if (layers.empty())
        xml.Empty("vector");
    else
    {
        xml.Open("vector");
        for (const Layer& layer : layers)
        {
            xml.Open("elem");
            xml.Open(layer.record);
            xml.Text("Filename", layer.file);
            xml.Text("Name", layer.name);
            xml.Text("Legend", layer.legend);
            xml.Close(layer.record);
            xml.Close("elem");
        }
        xml.Close("vector");
    }
    xml.Close(tag);
}

std::string DateTime(int year)
{
    return std::to_string(year) + "-Jan-01 00:00:00";
}

void WriteProject(const fs::path& folder, const Options& options, const Landscape& land,
                  const std::vector<std::vector<double>>& demand, std::vector<fs::path>& written)
{
    const int endYear = options.startYear + options.years;
    const std::size_t n = LandSystems.size();
    TextFile file(folder, ProjectFileName, written);
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n";
    XmlWriter xml(file);
    xml.Open("LandweaveSimulation");

    xml.Open("applicationSettings");
    xml.Text("InterfaceDllFile", "ParceliaUI.dll");
    xml.Text("LegendsDirectory", "Legends");
    xml.Text("LogFile", "no_file");
    xml.Text("AnimationDirectory", ".");
    xml.Open("SimulationPauses");
    xml.Open("vector");
    xml.Text("elem", DateTime(endYear));
    xml.Close("vector");
    xml.Close("SimulationPauses");
    xml.Close("applicationSettings");

    // The user interface writes its model type on every save; without it the project would open as a
    // dynamic model.
    xml.Open("GuiSettings");
    xml.Text("ModelType", "static");
    xml.Close("GuiSettings");

    xml.Open("model");
    xml.Open("modelSettings");
    xml.Text("startTime", DateTime(options.startYear));
    xml.Text("currentTime", DateTime(options.startYear));
    xml.Text("SupportLargeRasterMaps", "0");
    xml.Text("ShowAllMaps", "1");
    xml.Close("modelSettings");

    xml.Open("modelBlocks");
    xml.Open("modelBlock", " name=\"MB_Parcelia\" library=\"ParceliaModel.dll\"");
    xml.Open("ParceliaModelBlock");
    xml.Text("WorkingDirectory", "work");
    xml.Text("ModelExecutablePath", "no_file");
    xml.Text("KeepWorkingData", "1");
    xml.Text("WorkingDataMode", "0");
    xml.Text("SimulationName", "Land systems of the valley");
    xml.Text("InitialLandSystemMap", "maps/landsystems.asc");
    xml.Open("LandSystemServices");
    xml.Open("vector");
    for (const std::string& service : Services)
    {
        xml.Open("elem");
        xml.Open("LandSystemService");
        xml.Text("Name", service);
        xml.Text("Legend", "");
        xml.Close("LandSystemService");
        xml.Close("elem");
    }
    xml.Close("vector");
    xml.Close("LandSystemServices");
    xml.Texts("LandSystems", LandSystems);
    xml.Text("RegionMap", "maps/region.asc");

    xml.Open("MainSettings");
    xml.Text("NRegions", "1");
    xml.Text("MaxIndependentVariables", "20");
    xml.Text("NRows", std::to_string(land.rows));
    xml.Text("NCols", std::to_string(land.cols));
    xml.Text("Cellsize", Number(CellSize));
    xml.Text("XllCoordinate", Number(XllCorner));
    xml.Text("YllCoordinate", Number(YllCorner));
    xml.Text("IterationMode", "0");
    xml.Text("MaxAvgDiffDemandAllowed", Number(0.5));
    xml.Text("MaxIndividualDiffDemandAllowed", Number(1.0));
    xml.Text("StartYear", std::to_string(options.startYear));
    xml.Text("EndYear", std::to_string(endYear));
    xml.Text("OutputType", "3");
    xml.Text("RegionSpecificRegressionChoice", "0");
    xml.Text("InitLandUseHistory", "1");
    xml.Text("InitLandUseHistoryYears", "5");
    xml.Text("NeighbourhoodCalculationMode", "0");
    xml.Text("StartAge", "5");
    xml.Text("NeighbourhoodFunctionsEnabled", "1");
    xml.Text("LocationSpecificAddition", "0");
    xml.Text("DynamicLusmatrix", "0");
    xml.Text("WriteOutputs", "1");
    xml.Text("Seed", std::to_string(static_cast<int>(options.seed % 2147483647u)));
    xml.Text("LusConvMap", "");
    xml.Close("MainSettings");

    WriteLayers(
        xml, "SuitabilityLayers",
        {{"SuitabilityLayer", "maps/elevation.asc", "Elevation", "Legends/Elevation.txt"},
         {"SuitabilityLayer", "maps/road_distance.asc", "Distance to road", "Legends/RoadDistance.txt"}});
    WriteLayers(xml, "ExclusionLayers", {});
    WriteLayers(xml, "AreaRestrictionLayers",
                {{"AreaRestrictionLayer", "maps/reserve.asc", "Nature reserve", "Legends/Reserve.txt"}});
    xml.Text("SelectedExclusionLayer", "-1");
    xml.Table("LUSOrder", Supply);
    xml.Table("LUSConversion", std::vector<std::vector<int>>(n, std::vector<int>(Services.size(), 0)));
    xml.Numbers("ElasticityParameters", Elasticities);
    xml.Table("ConversionMatrix", Conversions);
    xml.Open("SampleSettings");
    xml.Text("PctObservations", "30");
    xml.Text("SampleDistance", "2");
    xml.Text("ExcludeNoData", "1");
    xml.Text("BalancedSample", "1");
    xml.Numbers("SuitabilityMaps", std::vector<int>{1, 1});
    xml.Close("SampleSettings");
    // Each land system is drawn to cells near its own kind: neighbourhood k counts land system k
    // within two rings, the nearer ring twice as much.
    xml.Numbers("NeighborhoodWeights", std::vector<double>(n, 0.3));
    std::vector<std::vector<int>> contributing;
    for (std::size_t k = 0; k < n; ++k)
        contributing.push_back({static_cast<int>(k)});
    xml.Table("ContributingLUs", contributing);
    xml.Table("Neighborhoods", std::vector<std::vector<double>>(n, std::vector<double>{0.6, 0.3}));
    xml.Table("SuitabilityRegressionParameters", Regressions);
    xml.Table("Demand", demand);
    xml.Close("ParceliaModelBlock");
    xml.Close("modelBlock");
    xml.Close("modelBlocks");

    xml.Empty("modelConnections");

    xml.Open("scenarios");
    xml.Text("ActiveScenario", "Default");
    xml.Open("MasterScenarios");
    xml.Open("masterScenario", " name=\"Default\" readOnly=\"0\"");
    xml.Text("description", "The demand as the trends of the last decade continue.");
    xml.Close("masterScenario");
    xml.Close("MasterScenarios");
    xml.Empty("ParameterGroups");
    xml.Empty("Deltas");
    xml.Close("scenarios");

    xml.Close("model");
    xml.Close("LandweaveSimulation");
    file.Save();
}

} // namespace

const std::vector<std::string>& LandSystemNames()
{
    return LandSystems;
}

const std::vector<std::string>& ServiceNames()
{
    return Services;
}

std::vector<fs::path> Write(const Options& options, const fs::path& folder)
{
    if (options.rows < 4 || options.cols < 4 || options.years < 0 || options.demandScale < 1)
        throw std::runtime_error("The sample needs at least 4 rows and 4 columns, no negative number of "
                                 "years and a demand factor of at least 1.");
    std::error_code error;
    fs::create_directories(folder / "maps", error);
    fs::create_directories(folder / "Legends", error);

    const Landscape land = MakeLandscape(options);
    std::vector<fs::path> written;

    // The demand starts from what the initial map supplies and follows each service's trend.
    std::vector<double> start(Services.size(), 0.0);
    for (int code : land.landSystems)
    {
        if (code != NoData)
            for (std::size_t s = 0; s < Services.size(); ++s)
                start[s] += Supply[static_cast<std::size_t>(code)][s];
    }
    std::vector<std::vector<double>> demand;
    for (int t = 0; t <= options.years; ++t)
    {
        std::vector<double> row;
        for (std::size_t s = 0; s < Services.size(); ++s)
            row.push_back(std::round(start[s] * (1 + DemandGrowth[s] * t)) *
                          (t == 0 ? 1 : options.demandScale));
        demand.push_back(row);
    }

    WriteProject(folder, options, land, demand, written);

    WriteGrid(
        folder, "maps/landsystems.asc", land,
        [&](std::size_t i) { return std::to_string(land.landSystems[i]); }, written);
    WriteGrid(
        folder, "maps/region.asc", land,
        [&](std::size_t i) { return land.inside[i] ? std::string("0") : std::to_string(NoData); }, written);
    WriteGrid(
        folder, "maps/elevation.asc", land, [&](std::size_t i) { return Fixed(land.elevation[i], 1); },
        written);
    WriteGrid(
        folder, "maps/road_distance.asc", land, [&](std::size_t i) { return Fixed(land.roadDistance[i], 2); },
        written);
    WriteGrid(
        folder, "maps/reserve.asc", land,
        [&](std::size_t i)
        { return !land.inside[i] ? std::to_string(NoData) : std::string(land.reserve[i] ? "1" : "0"); },
        written);

    const std::vector<std::vector<int>> landSystemColours = {
        {34, 110, 50}, {170, 200, 100}, {240, 210, 120}, {200, 120, 40}};
    WriteCategoricLegend(folder, "Legends/LandSystems.txt", LandSystems, landSystemColours, written);
    // The legend under the name that the desktop's land-use maps page opens its maps with.
    WriteCategoricLegend(folder, "Legends/land_use.txt", LandSystems, landSystemColours, written);
    WriteCategoricLegend(folder, "Legends/Regions.txt", {"Valley"}, {{200, 200, 200}}, written);
    WriteCategoricLegend(folder, "Legends/Reserve.txt", {"Open", "Nature reserve"},
                         {{240, 240, 240}, {40, 140, 60}}, written);
    WriteNumericLegend(
        folder, "Legends/Elevation.txt", 0, 1000, 0, "m",
        {{40, 120, 60}, {110, 170, 80}, {200, 200, 110}, {180, 140, 90}, {150, 110, 90}, {230, 230, 230}},
        written);
    WriteNumericLegend(folder, "Legends/RoadDistance.txt", 0, 6, 1, "km",
                       {{120, 40, 30}, {200, 120, 60}, {240, 200, 120}, {250, 240, 200}, {255, 255, 240}},
                       written);
    return written;
}

} // namespace LandSystemsSample
