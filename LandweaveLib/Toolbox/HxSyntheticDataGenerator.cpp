/*
 * Writes two fixed polygon layers, parcels and regions, as shapefile sets into `m_OutputFolder`.
 * The call operator holds the shapes and their attribute texts as literals and hands each layer to
 * `WritePolygons`, which fills geometry and table side by side. The second layer is begun only
 * when the first came back with an empty path, so the path reported through the message signal is
 * that of the first failure.
 */
#include "LandweaveLib/HxSyntheticDataGenerator.h"

#include "LandweaveLib/HxDBFFile.h"
#include "LandweaveLib/HxShapeFile.h"

#include <utility>

namespace LandweaveLib::Toolbox
{
namespace
{
// The texts are not owned: the pointers must stay valid until the polygon is written, as those of
// string literals do.
struct Polygon
{
    std::vector<HxWorldPoint> vertices; // one ring, the first vertex not repeated at the end
    std::vector<const char*> values;    // one per field, in field order
};

/// Creates `stem`.shp/.shx/.dbf in `folder` with text fields of width 64; the path of the file that
/// failed, or empty when all was written.
boost::filesystem::path WritePolygons(const boost::filesystem::path& folder, const std::string& stem,
                                      const std::vector<const char*>& fields,
                                      const std::vector<Polygon>& polygons)
{
    const boost::filesystem::path shapePath = folder / (stem + ".shp");
    const boost::filesystem::path tablePath = folder / (stem + ".dbf");
    IO::HxShapeFile shapes;
    if (!shapes.Create(shapePath, SHPT_POLYGON))
        return shapePath;
    IO::HxDBFFile table;
    if (!table.Create(tablePath))
        return tablePath;
    // The columns are added in the order of `fields`, so that the loop index below can serve as
    // the field number: for the parcels, ParcelType is 0 and Name is 1.
    for (const char* field : fields)
        if (table.AddField(field, FTString, 64, 0) < 0)
            return tablePath;
    for (std::size_t record = 0; record < polygons.size(); ++record)
    {
        // A shape and its table row belong together only by their number, so each turn must add
        // exactly one shape and fill the row of the same index.
        if (!shapes.CreateSimpleObject(SHPT_POLYGON, polygons[record].vertices))
            return shapePath;
        // Each polygon needs at least as many values as there are fields; the count is not checked
        // here.
        for (std::size_t field = 0; field < fields.size(); ++field)
            if (!table.WriteStringAttribute(static_cast<int>(record), static_cast<int>(field),
                                            polygons[record].values[field]))
                return tablePath;
    }
    return {};
}
} // namespace

HxSyntheticDataGenerator::~HxSyntheticDataGenerator() = default;

std::string HxSyntheticDataGenerator::GetDescription() const
{
    return "Generating synthetic data files";
}

void HxSyntheticDataGenerator::AddShapefile(HxShapefileDescription description)
{
    m_Shapefiles.push_back(std::move(description));
}

bool HxSyntheticDataGenerator::operator()()
{
    // With y pointing up, every ring runs clockwise, as the shapefile format expects of outer
    // rings.
    const std::vector<Polygon> parcels = {{{{8, 42}, {20, 35}, {8, 35}}, {"Detached", "A"}},
                                          {{{12, 28}, {18, 28}, {18, 22}, {12, 22}}, {"Detached", "B"}},
                                          {{{25, 18}, {32, 18}, {32, 12}, {25, 12}}, {"Multi-unit", "C"}},
                                          {{{32, 28}, {38, 28}, {38, 22}, {32, 22}}, {"Multi-unit", "D"}},
                                          {{{45, 26}, {55, 26}, {55, 23}, {45, 23}}, {"Detached", "E"}},
                                          {{{43, 47}, {47, 47}, {47, 43}, {43, 43}}, {"Detached", "F"}},
                                          {{{25, 29}, {29, 29}, {29, 25}, {25, 25}}, {"Detached", "G"}}};
    // Together the layers cover different overlaps: A, B, C and G lie wholly in Region 1, D (x
    // from 32 to 38) is cut in half by its edge at x = 35, F has 4 of its 16 square units in
    // Region 2, and E touches neither.
    const std::vector<Polygon> regions = {{{{5, 45}, {15, 49}, {35, 35}, {35, 5}, {5, 5}}, {"Region 1"}},
                                          {{{35, 45}, {45, 45}, {45, 35}, {35, 35}}, {"Region 2"}}};

    boost::filesystem::path failed =
        WritePolygons(m_OutputFolder, "density_analyser_proxy_data", {"ParcelType", "Name"}, parcels);
    if (failed.empty())
        failed = WritePolygons(m_OutputFolder, "density_analyser_region", {"RegionId"}, regions);
    if (failed.empty())
        return true;
    m_MessageSignal.emit(4, "Failed to write synthetic data file " + failed.string());
    return false;
}

} // namespace LandweaveLib::Toolbox
