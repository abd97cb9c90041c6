// Opening and saving a network layer over a shape file that an interface port names: an arc shape
// file of 100,000 links with four way points each and five table fields.
//
// - open: the factory's `CreateLayer` (the file read into a network and the layer set up), next to
//   GDAL/OGR reading the same features with their attributes;
// - save: the factory's `SaveChanges` to a new name, next to OGR writing the same features with its
//   ESRI Shapefile driver.
//
// Each figure is printed with its ratio to the peer measured in the same run.

#include "bench_timing.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCreateNetworkLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxNetwork2.h"
#include "LandweaveLib/HxNetworkIO.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxParamInterfacePort.h"

#include <boost/filesystem.hpp>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using LandweaveLib::File::HxFileName;

namespace
{

constexpr int kRows = 100;
constexpr int kColumns = 1000;
constexpr int kRounds = 5;

class BenchBlock : public HxElementaryModelBlock
{
public:
    BenchBlock() : HxElementaryModelBlock("roads", Yearly) {}
    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "NetworkIoBench"; }
    const char* GetLibraryName() const override { return "NetworkIoBench.so"; }
};

class NoMementos : public HxInterfacePortBase::HxMementoMediator
{
public:
    HxVarMemento* CreateMemento(const HxInterfacePortBase&) override { return nullptr; }
    void SetMemento(HxInterfacePortBase&, HxVarMemento&) override {}
};

/// Answers every file prompt with one name and every question with its first button.
class Prompts : public LandweaveLib::UI::HxMessageBoxHandler
{
public:
    explicit Prompts(std::string file) : m_File(std::move(file)) {}
    int ShowMessageBox(const std::string& text, const std::string&, unsigned) override
    {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return 1;
    }
    bool BrowseForFolder(const std::string&, std::string&) override { return false; }
    bool PromptForFile(const LandweaveLib::UI::HxFilePrompt&, std::string& fileName,
                       int& filterIndex) override
    {
        fileName = m_File;
        filterIndex = 1;
        return true;
    }
    bool PromptForColour(uint32_t&) override { return false; }
    bool IsInteractive() const override { return false; }

private:
    std::string m_File;
};

/// Rows of links along a grid of nodes 100 units apart; each link bends through four way points.
void MakeNetwork(HxNetwork2& network)
{
    network.AddLinkProperty("AccType", true, HxPropertyInfo::ENumeric, 4, 0);
    network.AddLinkProperty("Speed", true, HxPropertyInfo::ENumeric, 8, 2);
    network.AddLinkProperty("Lanes", true, HxPropertyInfo::ENumeric, 4, 0);
    network.AddLinkProperty("Length", true, HxPropertyInfo::ENumeric, 12, 3);
    network.AddLinkProperty("Name", true, HxPropertyInfo::EString, 16, 0);
    for (int r = 0; r < kRows; ++r)
    {
        const double y = r * 100.0;
        auto* previous = new HxNetwork2::HxNetworkNode(0.0, y, network);
        for (int c = 0; c < kColumns; ++c)
        {
            const double x = c * 100.0;
            auto* next = new HxNetwork2::HxNetworkNode(x + 100.0, y, network);
            auto* link = new HxNetwork2::HxNetworkLink(
                previous, next, network,
                {HxProperty(double(c % 7)), HxProperty(30.0 + c % 90), HxProperty(double(1 + c % 3)),
                 HxProperty(100.0 + r), HxProperty("Road " + std::to_string(r * kColumns + c))});
            link->SetWayPoints({{x + 20, y + 5}, {x + 40, y - 5}, {x + 60, y + 5}, {x + 80, y - 5}});
            previous = next;
        }
    }
}

struct OgrFeature
{
    std::vector<std::pair<double, double>> points;
    double accType, speed, lanes, length;
    std::string name;
};

std::size_t ReadWithOgr(const std::string& file, std::vector<OgrFeature>& features)
{
    features.clear();
    auto* dataset = static_cast<GDALDataset*>(
        GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (dataset == nullptr)
        return 0;
    OGRLayer* layer = dataset->GetLayer(0);
    layer->ResetReading();
    while (OGRFeature* feature = layer->GetNextFeature())
    {
        OgrFeature read;
        if (const OGRGeometry* geometry = feature->GetGeometryRef())
            if (wkbFlatten(geometry->getGeometryType()) == wkbLineString)
            {
                const OGRLineString* line = geometry->toLineString();
                read.points.reserve(static_cast<std::size_t>(line->getNumPoints()));
                for (int i = 0; i < line->getNumPoints(); ++i)
                    read.points.emplace_back(line->getX(i), line->getY(i));
            }
        read.accType = feature->GetFieldAsDouble(0);
        read.speed = feature->GetFieldAsDouble(1);
        read.lanes = feature->GetFieldAsDouble(2);
        read.length = feature->GetFieldAsDouble(3);
        read.name = feature->GetFieldAsString(4);
        features.push_back(std::move(read));
        OGRFeature::DestroyFeature(feature);
    }
    GDALClose(dataset);
    return features.size();
}

bool WriteWithOgr(const std::string& file, const std::vector<OgrFeature>& features)
{
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    GDALDataset* dataset = driver->Create(file.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (dataset == nullptr)
        return false;
    OGRLayer* layer = dataset->CreateLayer("roads", nullptr, wkbLineString, nullptr);
    const struct
    {
        const char* name;
        OGRFieldType type;
        int width;
        int precision;
    } fields[] = {{"AccType", OFTReal, 4, 0},
                  {"Speed", OFTReal, 8, 2},
                  {"Lanes", OFTReal, 4, 0},
                  {"Length", OFTReal, 12, 3},
                  {"Name", OFTString, 16, 0}};
    for (const auto& f : fields)
    {
        OGRFieldDefn definition(f.name, f.type);
        definition.SetWidth(f.width);
        definition.SetPrecision(f.precision);
        layer->CreateField(&definition);
    }
    for (const OgrFeature& source : features)
    {
        OGRFeature* feature = OGRFeature::CreateFeature(layer->GetLayerDefn());
        OGRLineString line;
        for (const auto& [x, y] : source.points)
            line.addPoint(x, y);
        feature->SetGeometry(&line);
        feature->SetField(0, source.accType);
        feature->SetField(1, source.speed);
        feature->SetField(2, source.lanes);
        feature->SetField(3, source.length);
        feature->SetField(4, source.name.c_str());
        const OGRErr written = layer->CreateFeature(feature);
        OGRFeature::DestroyFeature(feature);
        if (written != OGRERR_NONE)
        {
            GDALClose(dataset);
            return false;
        }
    }
    GDALClose(dataset);
    return true;
}

void RemoveShapeFiles(const boost::filesystem::path& shp)
{
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg", ".prj"})
    {
        boost::filesystem::path file = shp;
        file.replace_extension(extension);
        boost::system::error_code error;
        boost::filesystem::remove(file, error);
    }
}

} // namespace

int main()
{
    GDALAllRegister();
    const boost::filesystem::path folder =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("network-io-%%%%-%%%%");
    boost::filesystem::create_directories(folder);
    const std::string roads = (folder / "roads.shp").string();
    const std::string saved = (folder / "saved.shp").string();
    const std::string ogrSaved = (folder / "ogr.shp").string();
    const std::string table = (folder / "roads.dbf").string();
    {
        HxNetwork2 network;
        MakeNetwork(network);
        if (!WriteLinksShapeFile(network, roads.c_str()))
        {
            std::fprintf(stderr, "cannot write %s\n", roads.c_str());
            return 1;
        }
    }

    Prompts prompts(saved);
    LandweaveLib::UI::HxMessageBoxHandler* previous = LandweaveLib::UI::SetMessageBoxHandler(&prompts);
    BenchBlock block;
    HxFileName value(roads);
    HxParamInterfacePort<HxFileName> port(block, "Roads", new NoMementos, &value);
    const std::string legends = folder.string() + "/";
    const auto makeFactory = [&]
    {
        auto made = std::make_unique<HxCreateNetworkLayerFromInterfacePort>("Roads", &port, -1,
                                                                            boost::posix_time::ptime());
        made->SetLegends(legends + "LinkColour.txt", legends + "LinkWidth.txt", legends + "NodeColour.txt",
                         legends + "NodeWidth.txt");
        made->SetEditable(true);
        return made;
    };

    // The three reads run in alternating rounds, so that a change of load on the machine meets all
    // alike, each from the same start: every result of the round before released before the clock
    // starts. A result still held (the factory keeps the network of its last layer) leaves the
    // allocator the freed pieces between its elements to search, which slowed the read after it, and
    // releasing it inside the clock would charge one read with the freeing of another's result.
    std::unique_ptr<HxCreateNetworkLayerFromInterfacePort> factory;
    boost::intrusive_ptr<HxLayer> layer;
    std::unique_ptr<HxNetwork2> plain;
    std::vector<OgrFeature> features;
    const auto releaseAll = [&]
    {
        layer.reset();
        factory.reset();
        plain.reset();
        features = std::vector<OgrFeature>();
    };
    const auto keepBest =
        [](double& best, const std::function<void()>& prepare, const std::function<void()>& work)
    {
        best = std::min(best, BestSeconds(1, prepare, work));
    };
    double openSeconds = 1e300;
    double readerSeconds = 1e300;
    double ogrReadSeconds = 1e300;
    for (int round = 0; round < kRounds; ++round)
    {
        keepBest(
            openSeconds,
            [&]
            {
                releaseAll();
                factory = makeFactory();
            },
            [&] { layer = factory->CreateLayer([] {}); });
        keepBest(readerSeconds, releaseAll,
                 [&]
                 {
                     plain = std::make_unique<HxNetwork2>();
                     if (!ReadShapeFile(*plain, roads.c_str(), table.c_str(), false))
                     {
                         std::fprintf(stderr, "cannot read %s\n", roads.c_str());
                         std::exit(1);
                     }
                 });
        keepBest(ogrReadSeconds, releaseAll, [&] { ReadWithOgr(roads, features); });
    }
    // The layer and the features that the saves write.
    releaseAll();
    factory = makeFactory();
    layer = factory->CreateLayer([] {});
    ReadWithOgr(roads, features);
    auto* network = dynamic_cast<HxNetworkLayer*>(layer.get());
    if (network == nullptr || network->GetNetwork() == nullptr)
    {
        std::fprintf(stderr, "no layer\n");
        return 1;
    }
    std::printf("links %u, nodes %u; OGR features %zu\n", network->GetNetwork()->GetLinkCount(),
                network->GetNetwork()->GetNodeCount(), features.size());

    // The saves, in alternating rounds too.
    bool savedAll = true;
    double saveSeconds = 1e300;
    double ogrWriteSeconds = 1e300;
    for (int round = 0; round < kRounds; ++round)
    {
        keepBest(
            saveSeconds, [&] { RemoveShapeFiles(saved); },
            [&] { savedAll = factory->SaveChanges(layer) && savedAll; });
        keepBest(
            ogrWriteSeconds, [&] { RemoveShapeFiles(ogrSaved); }, [&] { WriteWithOgr(ogrSaved, features); });
    }
    LandweaveLib::UI::SetMessageBoxHandler(previous);
    if (!savedAll)
        std::fprintf(stderr, "a save failed\n");

    // Goals: at most 1.2 at the median of runs, 1.3 at their maximum.
    PrintRatio("open (CreateLayer) / OGR read", openSeconds, ogrReadSeconds, 1.2);
    PrintRatio("(of it ReadShapeFile alone) / OGR read", readerSeconds, ogrReadSeconds, 1.2);
    PrintRatio("save (SaveChanges) / OGR write", saveSeconds, ogrWriteSeconds, 1.2);
    layer.reset();
    boost::system::error_code error;
    boost::filesystem::remove_all(folder, error);
    return savedAll ? 0 : 1;
}
