/*
 * Builds small map files in a temporary folder and checks which kind of map the library recognises
 * in each. The contents decide, so a grid saved as .txt is a raster and plain text saved as .tif
 * is unknown.
 */
#include "LandweaveLib/HxFileType.h"
#include "HxRasterFileFixtures.h"

#include <boost/filesystem/operations.hpp>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <gtest/gtest.h>

namespace HxFileTypeTests
{

using LandweaveLib::File::HxFileType;
using LandweaveTest::RasterFileTest;

namespace
{
// A point shapefile with one layer and no features.
std::string MakeShapefile(const std::string& path)
{
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    // Zero width, height and bands with GDT_Unknown ask GDAL for a vector dataset without a raster
    // part.
    GDALDataset* dataset = driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    EXPECT_NE(nullptr, dataset);
    if (dataset)
    {
        EXPECT_NE(nullptr, dataset->CreateLayer("points", nullptr, wkbPoint, nullptr));
        // Closing writes the layer out, so the files on disk are complete when GetType opens them
        // later.
        GDALClose(GDALDataset::ToHandle(dataset));
    }
    return path;
}
} // namespace

TEST(HxFileType, ValuesAsStored)
{
    EXPECT_EQ(0, HxFileType::UnknownFile);
    EXPECT_EQ(2, HxFileType::RasterFile);
    EXPECT_EQ(4, HxFileType::VectorFile);
}

TEST_F(RasterFileTest, FileTypeFollowsTheContentsNotTheExtension)
{
    LandweaveTest::BandSpec fixture;
    fixture.values = {1, 2, 3, 4, 5, 6};
    LandweaveTest::MakeGeoTiff(dir.File("map.tif"), fixture);
    LandweaveTest::WriteTextFile(dir.File("grid.txt"),
                                 "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n7\n");
    MakeShapefile(dir.File("roads.shp"));
    // Carries a raster extension over plain text, the reverse of grid.txt.
    LandweaveTest::WriteTextFile(dir.File("notes.tif"), "not a map");

    const struct
    {
        const char* name;
        HxFileType::FileType type;
    } cases[] = {{"map.tif", HxFileType::RasterFile},
                 {"grid.txt", HxFileType::RasterFile},
                 {"roads.shp", HxFileType::VectorFile},
                 {"notes.tif", HxFileType::UnknownFile},
                 {"missing.tif", HxFileType::UnknownFile}};
    for (const auto& c : cases)
        EXPECT_EQ(c.type, HxFileType::GetType(dir.Path() / c.name)) << c.name;
    // An empty path gives the same answer as a missing file, without an exception.
    EXPECT_EQ(HxFileType::UnknownFile, HxFileType::GetType(boost::filesystem::path()));
}

} // namespace HxFileTypeTests
