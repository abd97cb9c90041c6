/*
 * Tests a task that writes two sets of shapefiles, parcels and regions, into an output folder. A
 * test sets the folder, runs the task through its call operator, and reads the files back as
 * shapes, attribute tables or raw bytes. Failure shows in two ways that the tests check together:
 * the call returns false, and the message signal carries a level and a text, so a slot must be
 * connected before the run.
 */
#include "LandweaveLib/HxSyntheticDataGenerator.h"
#include "LandweaveLib/HxDBFFile.h"
#include "LandweaveLib/HxShapeFile.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace HxSyntheticDataGeneratorTests
{

using LandweaveLib::IO::HxDBFFile;
using LandweaveLib::IO::HxShapeFile;
using LandweaveLib::Toolbox::HxSyntheticDataGenerator;
using LandweaveTest::ReadTextFile;
using LandweaveTest::TempDir;

namespace
{
struct Shape
{
    int vertices;
    double area; // of the ring, by the shoelace formula
};

// Reads the vertex count and area of each shape, treating all vertices of a shape as one ring. For
// a square with corners (0,0), (4,0), (4,4), (0,4) the cross products are 0, 16, 16 and 0, so
// twice the area is 32 and the area 16.
std::vector<Shape> ReadShapes(const std::string& path)
{
    HxShapeFile file(path, "rb");
    std::vector<Shape> shapes;
    for (int i = 0; i < file.GetShapeCount(); ++i)
    {
        SHPObject* object = SHPReadObject(file.GetHandle(), i);
        double twice = 0.0;
        for (int v = 0; v < object->nVertices; ++v)
        {
            // Wraps from the last vertex to the first, so the closing edge counts even if the ring
            // does not repeat its first point. Where it does, the extra term is zero.
            const int w = (v + 1) % object->nVertices;
            twice += object->padfX[v] * object->padfY[w] - object->padfX[w] * object->padfY[v];
        }
        // The sign of the sum depends on the direction of the ring, so it is dropped.
        shapes.push_back({object->nVertices, std::fabs(twice) / 2.0});
        // SHPReadObject allocates a new object for each call, which the caller has to free.
        SHPDestroyObject(object);
    }
    return shapes;
}
} // namespace

TEST(HxSyntheticDataGenerator, WritesTheParcelsAndRegions)
{
    TempDir dir;
    HxSyntheticDataGenerator task;
    std::vector<std::string> messages;
    task.m_MessageSignal.connect([&messages](int, const std::string& text) { messages.push_back(text); });
    EXPECT_EQ("Generating synthetic data files", task.GetDescription());
    task.SetOutputFolder(dir.Path());
    ASSERT_TRUE(task());
    EXPECT_TRUE(messages.empty());

    const std::vector<Shape> parcels = ReadShapes(dir.File("density_analyser_proxy_data.shp"));
    ASSERT_EQ(7u, parcels.size());
    EXPECT_EQ(3, parcels[0].vertices);
    const double areas[] = {42, 36, 42, 36, 30, 16, 16};
    for (std::size_t i = 0; i < parcels.size(); ++i)
        EXPECT_DOUBLE_EQ(areas[i], parcels[i].area) << "parcel " << i;
    const std::vector<Shape> regions = ReadShapes(dir.File("density_analyser_region.shp"));
    ASSERT_EQ(2u, regions.size());
    EXPECT_EQ(5, regions[0].vertices);
    EXPECT_EQ(4, regions[1].vertices);

    HxDBFFile parcelTable(dir.File("density_analyser_proxy_data.dbf"), "rb");
    ASSERT_EQ(7, parcelTable.GetRecordCount());
    EXPECT_EQ((std::vector<std::string>{"ParcelType", "Name"}), parcelTable.GetFieldNames());
    int width = 0;
    // Starts at a value the file cannot give, so the 0 expected below must have been written by
    // the call.
    int decimals = -1;
    EXPECT_EQ(FTString, parcelTable.GetFieldInfo(1, nullptr, &width, &decimals));
    EXPECT_EQ(64, width);
    EXPECT_EQ(0, decimals);
    // The record comes first, then the field, both counted from zero: the fourth parcel's
    // ParcelType here, the seventh parcel's Name below.
    EXPECT_STREQ("Multi-unit", parcelTable.ReadStringAttribute(3, 0));
    EXPECT_STREQ("G", parcelTable.ReadStringAttribute(6, 1));
    HxDBFFile regionTable(dir.File("density_analyser_region.dbf"), "rb");
    ASSERT_EQ(2, regionTable.GetRecordCount());
    EXPECT_EQ((std::vector<std::string>{"RegionId"}), regionTable.GetFieldNames());
    EXPECT_STREQ("Region 2", regionTable.ReadStringAttribute(1, 0));
}

TEST(HxSyntheticDataGenerator, RunningTwiceGivesTheSameFiles)
{
    TempDir dir;
    HxSyntheticDataGenerator task;
    task.SetOutputFolder(dir.Path());
    // This description can be read back through GetShapefiles, but running the task must not turn
    // it into a file.
    task.AddShapefile({dir.Path() / "unused.shp", {{1.0, 2.0}}, SHPT_POLYGON, {{"Id", 8, 0, "x"}}});
    ASSERT_EQ(1u, task.GetShapefiles().size());
    ASSERT_TRUE(task());
    std::vector<std::string> first;
    const char* const names[] = {"density_analyser_proxy_data.shp", "density_analyser_proxy_data.shx",
                                 "density_analyser_proxy_data.dbf", "density_analyser_region.shp",
                                 "density_analyser_region.shx",     "density_analyser_region.dbf"};
    for (const char* name : names)
        first.push_back(ReadTextFile(dir.File(name)));
    // The copy writes to the same folder and replaces the files, so the first contents had to be
    // read before this run. It also shows that the copy keeps the output folder.
    HxSyntheticDataGenerator copy(task);
    ASSERT_TRUE(copy());
    for (std::size_t i = 0; i < first.size(); ++i)
    {
        // Without this check, two runs that both left empty files would compare as equal.
        EXPECT_FALSE(first[i].empty()) << names[i];
        EXPECT_EQ(first[i], ReadTextFile(dir.File(names[i]))) << names[i];
    }
    EXPECT_FALSE(boost::filesystem::exists(dir.Path() / "unused.shp")) << "descriptions are not written";
}

TEST(HxSyntheticDataGenerator, AFolderThatCannotBeWrittenFails)
{
    TempDir dir;
    HxSyntheticDataGenerator task;
    std::vector<std::pair<int, std::string>> messages;
    task.m_MessageSignal.connect([&messages](int level, const std::string& text)
                                 { messages.emplace_back(level, text); });
    task.SetOutputFolder(dir.Path() / "missing");
    EXPECT_FALSE(task());
    // One message for several files: the task stops at the first file it cannot write, and it does
    // not create the missing folder.
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(4, messages[0].first);
    EXPECT_EQ("Failed to write synthetic data file " + dir.File("missing/density_analyser_proxy_data.shp"),
              messages[0].second);
}

TEST(HxSyntheticDataGenerator, TheCurrentFolderByDefault)
{
    TempDir dir;
    const boost::filesystem::path before = boost::filesystem::current_path();
    boost::filesystem::current_path(dir.Path());
    HxSyntheticDataGenerator task;
    const bool written = task();
    // The current folder belongs to the whole process, so it is restored before any check. The
    // task is both built and run inside the folder, so the test does not tell at which of the two
    // moments the default is taken.
    boost::filesystem::current_path(before);
    EXPECT_TRUE(written);
    EXPECT_TRUE(boost::filesystem::exists(dir.Path() / "density_analyser_region.dbf"));
}

} // namespace HxSyntheticDataGeneratorTests
