/*
 * Exercises loading a map whose cell type is known only from its file, copying raster files within
 * and between formats, and writing a map's file name to XML and back. Most tests build their input
 * under the fixture's `dir`, call LoadRasterMap or CopyRasterMap, and judge the outcome from disk
 * through ReadBand, ReadTextFile and FolderNames. Folder listings are compared whole, so a
 * companion file that is lacking or a temporary file left behind fails a test just as a wrong cell
 * does. Where a file must survive, StampOf has to run before the copy and ExpectUntouched after
 * it.
 */
#include "HxRasterFileFixtures.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapIO.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace HxRasterFileIOTests
{

namespace fs = boost::filesystem;

using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::CopyRasterMap;
using LandweaveLib::MapData::ECallback;
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::HxExtentInfo;

using LandweaveLib::MapData::HxRasterMap;
using LandweaveLib::MapData::LoadRasterMap;
using LandweaveTest::BandSpec;
using LandweaveTest::FolderNames;
using LandweaveTest::MakeGeoTiff;
using LandweaveTest::RasterFileTest;
using LandweaveTest::ReadBand;
using LandweaveTest::ReadTextFile;
using LandweaveTest::WriteTextFile;
using LandweaveTest::XmlDocument;

namespace
{
// Two rows of three cells of size 5 with the lower left corner at (10, 20), so the top edge lies
// at 20 + 2 * 5 = 30. The -9 that opens the second row is a no-data cell, and all values are whole
// numbers.
const char* const kGrid = "ncols 3\nnrows 2\nxllcorner 10\nyllcorner 20\ncellsize 5\nNODATA_value -9\n"
                          "1 2 3\n-9 5 6\n";

// The cast gives null for a null map as well as for another cell type, so both answer false. A
// plain function template lets the table of cases below hold one instance per type as a function
// pointer.
template <class T> bool HoldsCells(const std::unique_ptr<HxMap>& map)
{
    return dynamic_cast<HxRasterMap<T>*>(map.get()) != nullptr;
}

// Content together with modification time: a file rewritten with the very same bytes still differs
// in its stamp.
struct FileStamp
{
    std::string bytes;
    struct timespec modified;
};

FileStamp StampOf(const std::string& path)
{
    // Zeroed first, so that a failed `stat`, which is reported without ending the test, still
    // yields a defined time.
    struct stat status = {};
    EXPECT_EQ(0, stat(path.c_str(), &status)) << path;
    return {ReadTextFile(path), status.st_mtim};
}

void ExpectUntouched(const FileStamp& before, const std::string& path)
{
    const FileStamp after = StampOf(path);
    EXPECT_EQ(before.bytes, after.bytes) << path;
    // Seconds and nanoseconds are compared apart because `timespec` has no equality operator.
    EXPECT_EQ(before.modified.tv_sec, after.modified.tv_sec) << path;
    EXPECT_EQ(before.modified.tv_nsec, after.modified.tv_nsec) << path;
}
} // namespace

TEST_F(RasterFileTest, LoadRasterMapPicksTheCellTypeOfTheFirstBand)
{
    const struct
    {
        GDALDataType type;
        bool (*holds)(const std::unique_ptr<HxMap>&);
    } cases[] = {{GDT_Byte, HoldsCells<unsigned char>}, {GDT_UInt16, HoldsCells<unsigned short>},
                 {GDT_Int16, HoldsCells<short>},        {GDT_UInt32, HoldsCells<unsigned int>},
                 {GDT_Int32, HoldsCells<int>},          {GDT_Float32, HoldsCells<float>},
                 {GDT_Float64, HoldsCells<double>}};
    // Flipped before each load, so the seven types alternate between read-only and writable,
    // starting with read-only for bytes.
    bool readOnly = false;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(GDALGetDataTypeName(c.type));
        BandSpec fixture;
        fixture.type = c.type;
        fixture.values = {1, 2, 3, 4, 5, 6};
        // The same name is written anew for each type, after the map of the turn before has been
        // destroyed at the end of the loop body.
        const HxFileName file(MakeGeoTiff(dir.File("map.tif"), fixture));
        readOnly = !readOnly;
        // LoadRasterMap hands over a raw pointer that the caller owns, hence the immediate
        // wrapping.
        std::unique_ptr<HxMap> map(LoadRasterMap(file, readOnly, EInMemory));
        ASSERT_NE(nullptr, map);
        EXPECT_TRUE(c.holds(map));
        EXPECT_TRUE(map->IsLoaded());
        EXPECT_EQ(readOnly, map->IsReadOnly());
        EXPECT_EQ(file, map->GetFileName());
    }
}

TEST_F(RasterFileTest, LoadRasterMapAnswersNullWithoutAMessage)
{
    // Declared ahead of the first load so that the final check covers each call in the test.
    LandweaveTest::ScriptedMessageBoxes boxes;
    BandSpec fixture;
    fixture.values = {1, 2, 3, 4, 5, 6};
    const HxFileName good(MakeGeoTiff(dir.File("good.tif"), fixture));
    // The file itself is a good one, which leaves the storage kind as the reason for the null.
    EXPECT_EQ(nullptr, std::unique_ptr<HxMap>(LoadRasterMap(good, false, ECallback)))
        << "callback storage cannot hold a file";

    fixture.type = GDT_CInt16;
    const HxFileName complex(MakeGeoTiff(dir.File("complex.tif"), fixture));
    // The header claims 3 x 3 = 9 cells, but only three follow.
    WriteTextFile(dir.File("short.asc"), "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2 3\n");
    for (const HxFileName& file :
         {complex, HxFileName(dir.File("missing.tif")), HxFileName(), HxFileName(dir.File("short.asc"))})
        EXPECT_EQ(nullptr, std::unique_ptr<HxMap>(LoadRasterMap(file, false, EInMemory)))
            << file.GetDisplayName();
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(RasterFileTest, CopyWithinOneFormatCopiesEveryFileUnchanged)
{
    WriteTextFile(dir.File("a.asc"), kGrid);
    // Shares its stem with the grid, so it has to travel along and take the target's stem: a.prj
    // becomes b.prj.
    WriteTextFile(dir.File("a.prj"), "LOCAL_CS[\"plane\"]");
    // Neither `new` nor `new/folder` exists yet; the copy has to create both.
    ASSERT_TRUE(CopyRasterMap(HxFileName(dir.File("a.asc")), HxFileName(dir.File("new/folder/b.asc"))));
    EXPECT_EQ(kGrid, ReadTextFile(dir.File("new/folder/b.asc")));
    EXPECT_EQ("LOCAL_CS[\"plane\"]", ReadTextFile(dir.File("new/folder/b.prj")));
    EXPECT_EQ((std::vector<std::string>{"b.asc", "b.prj"}), FolderNames(dir.File("new/folder")));

    BandSpec fixture;
    fixture.type = GDT_Int16;
    fixture.values = {1, 2, 3, 4, 5, 6};
    // The folder for the converted source is made here, whereas `idrisi2` is left for
    // CopyRasterMap to create.
    fs::create_directories(dir.File("idrisi"));
    const std::string rst = LandweaveTest::ConvertRaster(MakeGeoTiff(dir.File("source.tif"), fixture), "RST",
                                                         dir.File("idrisi/map.rst"));
    ASSERT_TRUE(CopyRasterMap(HxFileName(rst), HxFileName(dir.File("idrisi2/copy.rst"))));
    EXPECT_EQ((std::vector<std::string>{"copy.rdc", "copy.rst"}), FolderNames(dir.File("idrisi2")));
    EXPECT_EQ(ReadTextFile(rst), ReadTextFile(dir.File("idrisi2/copy.rst")));

    // Such a grid is a folder of files addressed through one of them, so the copy is checked by
    // comparing the listings of both folders and then by loading the copied grid.
    const std::string grid =
        LandweaveTest::MakeArcInfoGrid(dir.File("cover"), 2, 2, 0.0, 0.0, 1.0, {1, 2, 3, 4}, false);
    ASSERT_TRUE(CopyRasterMap(HxFileName(grid), HxFileName(dir.File("cover2/hdr.adf"))));
    EXPECT_EQ(FolderNames(dir.File("cover")), FolderNames(dir.File("cover2")));
    HxRasterMap<unsigned char> copied(HxFileName(dir.File("cover2/hdr.adf")), false, EInMemory);
    EXPECT_EQ(4, copied(1, 1));
}

TEST_F(RasterFileTest, CopyBetweenFormatsConvertsTheCells)
{
    WriteTextFile(dir.File("a.asc"), kGrid);
    ASSERT_TRUE(CopyRasterMap(HxFileName(dir.File("a.asc")), HxFileName(dir.File("out/a.tif"))));
    EXPECT_EQ(std::vector<std::string>{"a.tif"}, FolderNames(dir.File("out")));
    const LandweaveTest::BandContents band = ReadBand(dir.File("out/a.tif"));
    // A grid of whole numbers is read with 32-bit integer cells, and the copy keeps that type.
    EXPECT_EQ(GDT_Int32, band.type);
    EXPECT_EQ((std::vector<double>{1, 2, 3, -9, 5, 6}), band.values);
    EXPECT_TRUE(band.hasNoData);
    EXPECT_EQ(-9.0, band.noData);
    // GDAL's order: left edge 10, cell width 5, no rotation, top edge 30 (20 + 2 rows of 5), no
    // rotation, and a negative height because rows run downwards.
    EXPECT_EQ((std::array<double, 6>{10, 5, 0, 30, 0, -5}), band.transform);

    // The opposite direction, from a binary grid to text, with 1.5 to show that fractions survive.
    const std::string grid =
        LandweaveTest::MakeArcInfoGrid(dir.File("cover"), 2, 2, 0.0, 0.0, 1.0, {1.5, 2, 3, 4}, true);
    ASSERT_TRUE(CopyRasterMap(HxFileName(grid), HxFileName(dir.File("out/grid.asc"))));
    EXPECT_EQ((std::vector<double>{1.5, 2, 3, 4}), ReadBand(dir.File("out/grid.asc")).values);
}

TEST_F(RasterFileTest, CopiesWriteTheCompanionsTheirSourceCallsForAndNoTemporaryFiles)
{
    // A GeoTIFF with a spatial reference: as an ASCII grid its projection goes beside it, named
    // like the grid; a GeoTIFF holds it inside. Over a link, the file it names is replaced.
    BandSpec fixture;
    fixture.values = {1, 2, 3, 4, 5, 6};
    const std::string source = MakeGeoTiff(dir.File("utm.tif"), fixture);
    {
        // The spatial reference is added by reopening the file for update. GDALClose writes it
        // out, so it must come before the file is used as a source.
        GDALDataset* dataset = GDALDataset::FromHandle(GDALOpen(source.c_str(), GA_Update));
        ASSERT_NE(nullptr, dataset);
        OGRSpatialReference utm;
        utm.importFromEPSG(32632);
        dataset->SetSpatialRef(&utm);
        GDALClose(GDALDataset::ToHandle(dataset));
    }
    fs::create_directories(dir.File("out"));
    // Text that is no raster at all, so reading good cells from real.tif later proves that it was
    // replaced through the link.
    WriteTextFile(dir.File("out/real.tif"), "the former map");
    fs::create_symlink(dir.File("out/real.tif"), dir.File("out/link.tif"));
    ASSERT_TRUE(CopyRasterMap(HxFileName(source), HxFileName(dir.File("out/utm.asc"))));
    ASSERT_TRUE(CopyRasterMap(HxFileName(source), HxFileName(dir.File("out/link.tif"))));
    // Depends on the first copy: its source is the ASCII grid made there, with utm.prj beside it.
    // No plain.prj may appear in the listing, since a GeoTIFF keeps the projection inside.
    ASSERT_TRUE(CopyRasterMap(HxFileName(dir.File("out/utm.asc")), HxFileName(dir.File("out/plain.tif"))));
    EXPECT_EQ((std::vector<std::string>{"link.tif", "plain.tif", "real.tif", "utm.asc", "utm.prj"}),
              FolderNames(dir.File("out")));
    // The link has to remain a link; a copy that put a regular file in its place would leave
    // real.tif with its former text.
    EXPECT_TRUE(fs::is_symlink(dir.File("out/link.tif")));
    EXPECT_NE(std::string::npos, ReadTextFile(dir.File("out/utm.prj")).find("UTM"));
    for (const char* copy : {"out/utm.asc", "out/real.tif", "out/plain.tif"})
        EXPECT_EQ(fixture.values, ReadBand(dir.File(copy)).values) << copy;
}

TEST_F(RasterFileTest, CopyRefusesWhatItCannotDoAndCreatesNothing)
{
    WriteTextFile(dir.File("a.asc"), kGrid);
    const HxFileName source(dir.File("a.asc"));
    // Targets with the extension .png, with .ASC in capitals and with no extension are all
    // refused.
    for (const char* target : {"new/a.png", "new/a.ASC", "new/a"})
        EXPECT_FALSE(CopyRasterMap(source, HxFileName(dir.File(target)))) << target;
    EXPECT_FALSE(CopyRasterMap(HxFileName(), HxFileName(dir.File("new/a.asc"))));
    EXPECT_FALSE(CopyRasterMap(HxFileName(dir.File("missing.asc")), HxFileName(dir.File("new/a.asc"))));
    EXPECT_FALSE(CopyRasterMap(source, HxFileName()));
    // The listing shows that not even the folder `new` was created by a refused copy.
    EXPECT_EQ(std::vector<std::string>{"a.asc"}, FolderNames(dir.Path().string()));
}

TEST_F(RasterFileTest, CopyOntoItselfIsHarmless)
{
    WriteTextFile(dir.File("a.asc"), kGrid);
    const FileStamp before = StampOf(dir.File("a.asc"));
    EXPECT_TRUE(CopyRasterMap(HxFileName(dir.File("a.asc")), HxFileName(dir.File("a.asc"))));
    // `sub` is never created, so this path leads to a.asc only once `sub/..` has been reduced as
    // text.
    EXPECT_TRUE(CopyRasterMap(HxFileName(dir.File("a.asc")), HxFileName(dir.File("sub/../a.asc"))));
    fs::create_symlink(dir.File("a.asc"), dir.File("link.asc"));
    // Here the source is a link to the target, so comparing the names alone would not show that
    // both are one file.
    EXPECT_TRUE(CopyRasterMap(HxFileName(dir.File("link.asc")), HxFileName(dir.File("a.asc"))));
    // One stamp, taken before the first copy, judges all three.
    ExpectUntouched(before, dir.File("a.asc"));
    EXPECT_EQ((std::vector<std::string>{"a.asc", "link.asc"}), FolderNames(dir.Path().string()));
}

TEST_F(RasterFileTest, FailedCopyLeavesTheFormerTarget)
{
    WriteTextFile(dir.File("target.asc"), kGrid);
    const FileStamp before = StampOf(dir.File("target.asc"));
    BandSpec fixture;
    fixture.rows = 64;
    fixture.cols = 64;
    fixture.values.assign(64 * 64, 2.0);
    const std::string truncated = MakeGeoTiff(dir.File("truncated.tif"), fixture);
    // Half of the file is cut away, so the failure arises from a source that exists while a good
    // target is already in place.
    fs::resize_file(truncated, fs::file_size(truncated) / 2);

    EXPECT_FALSE(CopyRasterMap(HxFileName(truncated), HxFileName(dir.File("target.asc"))));
    ExpectUntouched(before, dir.File("target.asc"));
    // Nothing besides the two files may remain, which rules out a half-written temporary file.
    EXPECT_EQ((std::vector<std::string>{"target.asc", "truncated.tif"}), FolderNames(dir.Path().string()));
}

TEST(HxRasterMapXml, FileNameRelativeToTheDocumentAndCellsUntouched)
{
    XmlDocument doc("Project", "/proj/p.xml");
    HxRasterMap<short> map(2, 2, HxExtentInfo(0.0, 0.0, 2.0, 2.0, 1.0), 5, EInMemory);
    // Remembered to show that reading the name leaves the cell memory alone: the same address and
    // the same values afterwards.
    const auto* cells = map.GetData();

    // The name is stored relative to the document's folder and with a backslash; with the document
    // at /proj/p.xml it becomes /proj/maps/a.asc. Writing turns it back into a relative name, with
    // a forward slash.
    ASSERT_TRUE(OnRead(doc.AddChild(doc.Root(), "Map", "maps\\a.asc"), map));
    EXPECT_EQ("/proj/maps/a.asc", map.GetFileName().GetString());
    EXPECT_EQ(cells, map.GetData()) << "the cells are neither loaded nor released";
    EXPECT_EQ(5, map(1, 1));

    xercesc::DOMElement* written = doc.AddChild(doc.Root(), "Written");
    ASSERT_TRUE(OnWrite(written, map));
    EXPECT_EQ("maps/a.asc", XmlDocument::Text(written));

    HxRasterMap<float> none;
    // A real name is set first, so that reading "no_file" has something to clear.
    none.SetFileName(HxFileName("/elsewhere/b.asc"));
    ASSERT_TRUE(OnRead(doc.AddChild(doc.Root(), "None", "no_file"), none));
    EXPECT_TRUE(none.GetFileName().IsNoFile());
    EXPECT_FALSE(none.IsLoaded());
    xercesc::DOMElement* noFile = doc.AddChild(doc.Root(), "NoFile");
    ASSERT_TRUE(OnWrite(noFile, none));
    EXPECT_EQ("no_file", XmlDocument::Text(noFile));
}

} // namespace HxRasterFileIOTests
