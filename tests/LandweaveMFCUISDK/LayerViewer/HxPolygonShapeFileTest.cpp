/*
 * Checks reading and writing polygon shape files, the in-memory polygon data behind them, and
 * loading label styles from DBF tables into a network. Shape input comes either straight from the
 * shape library, sometimes with bytes damaged afterwards, or from the writer under test; it is
 * then read back and compared. The style tests write a small table, match its records to network
 * nodes by position, and inspect the resulting groups or the pixels drawn from them. Files live in
 * a temporary folder local to the test, and each must be closed before the next step opens it.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonShapeFile.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDataReaderNetwork2AttributesFromDBF.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"

#include "HxNetworkLayerTestSupport.h"

#include "LandweaveLib/HxNetwork2.h"
#include "LandweaveTestSupport.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <shapefil.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace HxPolygonShapeFileTests
{
namespace
{
using Polygon = HxPolygonData::Polygon;
using Ring = HxPolygonData::Ring;

// Four corners, counter-clockwise from the lower left, with the first corner not repeated at the
// end. Square(4, 4, 2) gives (4,4), (6,4), (6,6), (4,6). Holes are made by the same function, so
// they run the same way round as outer rings.
Ring Square(double left, double bottom, double size)
{
    return {HxWorldPoint(left, bottom), HxWorldPoint(left + size, bottom),
            HxWorldPoint(left + size, bottom + size), HxWorldPoint(left, bottom + size)};
}

// Shapes written straight through the library, so that tests control every byte the readers see.
void WriteShapes(const std::string& path, int type, const std::vector<Polygon>& polygons)
{
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on and fails
    // at its own checks. ASSERT also needs a function returning void, so results cannot be handed
    // back by return value.
    SHPHandle shp = SHPCreate(path.c_str(), type);
    ASSERT_NE(shp, nullptr);
    for (const Polygon& polygon : polygons)
    {
        std::vector<int> starts;
        std::vector<double> xs, ys, zs;
        for (const Ring& ring : polygon)
        {
            // The start is taken before the ring's points are added, so it is the index of the
            // ring's first point. Two squares give the starts 0 and 4.
            starts.push_back(static_cast<int>(xs.size()));
            for (const HxWorldPoint& p : ring)
            {
                xs.push_back(p.x);
                ys.push_back(p.y);
                zs.push_back(0.0);
            }
        }
        // The library copies the arrays into the object, so the vectors may go at the end of the
        // loop body. The z values matter only for the type with heights; the null part types make
        // each part an ordinary ring.
        SHPObject* object =
            SHPCreateObject(type, -1, static_cast<int>(starts.size()), starts.data(), nullptr,
                            static_cast<int>(xs.size()), xs.data(), ys.data(), zs.data(), nullptr);
        // Shape number -1 appends, so record order is the order of the polygons and matches the
        // row order of WriteTable.
        ASSERT_GE(SHPWriteObject(shp, -1, object), 0);
        SHPDestroyObject(object);
    }
    SHPClose(shp);
}

// A table with a text column NAME and a number column VALUE, one record per name.
void WriteTable(const std::string& path, const std::vector<std::string>& names)
{
    DBFHandle dbf = DBFCreate(path.c_str());
    ASSERT_NE(dbf, nullptr);
    DBFAddField(dbf, "NAME", FTString, 12, 0);
    DBFAddField(dbf, "VALUE", FTInteger, 5, 0);
    // Writing to the record just past the last one appends it, so the rows have to be filled in
    // ascending order. VALUE becomes 10, 20, 30 and so on, which cannot be mistaken for a row
    // index.
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        DBFWriteStringAttribute(dbf, static_cast<int>(i), 0, names[i].c_str());
        DBFWriteIntegerAttribute(dbf, static_cast<int>(i), 1, static_cast<int>(10 * (i + 1)));
    }
    DBFClose(dbf);
}

std::string Base(const LandweaveTest::TempDir& folder, const std::string& stem)
{
    return folder.File(stem);
}

// Two fields and two polygons; SetValue takes the field first and the polygon second. The text
// "12" is there to show whether a text that looks like a number keeps its type, and 96.5 whether a
// fraction survives the three decimals of AREA.
HxPolygonData TwoSquares()
{
    HxPolygonData data;
    data.AddFields({HxPropertyInfo("NAME", HxPropertyInfo::EString, true, 16, 0),
                    HxPropertyInfo("AREA", HxPropertyInfo::ENumeric, true, 12, 3)});
    // The first polygon has a hole; rings are stored open.
    data.AddPolygon({Square(0, 0, 10), Square(4, 4, 2)});
    data.AddPolygon({Square(20, 0, 5)});
    data.SetValue(0, 0, HxProperty(std::string("with hole")));
    data.SetValue(1, 0, HxProperty(96.5));
    data.SetValue(0, 1, HxProperty(std::string("12")));
    data.SetValue(1, 1, HxProperty(25.0));
    data.UpdateBounds();
    return data;
}

// Sorted because a directory iterator promises no order, and two listings are compared element by
// element. It lists whatever the folder holds, so a leftover temporary file shows up as a
// difference.
std::vector<std::string> FilesIn(const boost::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : boost::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

// The files are first written under lower-case names and then renamed, so their contents are known
// to be good and the extension is the one reason left for the refusal.
TEST(HxPolygonShapeFile, ExtensionInCapitalsIsRefusedByReadingAndWriting)
{
    LandweaveTest::TempDir folder;
    const HxPolygonData data = TwoSquares();
    ASSERT_TRUE(WritePolygonShapeFile(data, Base(folder, "p.shp")));
    for (const char* extension : {"shp", "shx", "dbf"})
        boost::filesystem::rename(
            Base(folder, std::string("p.") + extension),
            Base(folder, std::string("P.") + boost::algorithm::to_upper_copy(std::string(extension))));

    // A refused read leaves the target with no polygons.
    HxPolygonData read;
    EXPECT_FALSE(ReadPolygonShapeFile(read, Base(folder, "P.SHP")));
    EXPECT_EQ(read.GetPolygonCount(), 0u);
    EXPECT_FALSE(WritePolygonShapeFile(data, Base(folder, "Q.SHP")));
    // Both spellings are checked, because on a case-sensitive file system a writer that lowered
    // the extension would leave a different file from the one asked for.
    EXPECT_FALSE(boost::filesystem::exists(Base(folder, "Q.SHP")));
    EXPECT_FALSE(boost::filesystem::exists(Base(folder, "Q.shp")));
}

TEST(HxPolygonShapeFile, OnlyPlainPolygonFilesAreRead)
{
    LandweaveTest::TempDir folder;
    struct Case
    {
        const char* stem;
        int type;
        bool read;
    } const cases[] = {
        {"plain", SHPT_POLYGON, true}, {"withz", SHPT_POLYGONZ, false}, {"withm", SHPT_POLYGONM, false}};
    // Each shape file gets a matching table, so a refusal can come only from the shape type and
    // not from a missing DBF.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stem);
        WriteShapes(Base(folder, std::string(c.stem) + ".shp"), c.type, {{Square(0, 0, 1)}});
        WriteTable(Base(folder, std::string(c.stem) + ".dbf"), {"a"});
        HxPolygonData data;
        EXPECT_EQ(ReadPolygonShapeFile(data, Base(folder, std::string(c.stem) + ".shp")), c.read);
    }
    HxPolygonData data;
    EXPECT_FALSE(ReadPolygonShapeFile(data, Base(folder, "missing.shp")));
}

TEST(HxPolygonShapeFile, FieldDescriptionsFillInMissingWidths)
{
    LandweaveTest::TempDir folder;
    const std::string table = Base(folder, "widths.dbf");
    {
        // The block closes the table before its bytes are changed below; the library may hold the
        // header in memory until DBFClose.
        DBFHandle dbf = DBFCreate(table.c_str());
        ASSERT_NE(dbf, nullptr);
        DBFAddField(dbf, "TEXT", FTString, 5, 0);
        DBFAddField(dbf, "INT", FTInteger, 4, 0);
        DBFAddField(dbf, "REAL", FTDouble, 8, 3);
        DBFAddField(dbf, "FLAG", FTLogical, 1, 0);
        DBFClose(dbf);
    }
    // The widths of the text and integer columns are set to 0 in the file's field records (32 bytes
    // each after the 32-byte header; the width is byte 16 of a record).
    {
        // Opening for both input and output keeps the existing contents, where output alone would
        // empty the file. Leaving the block flushes the change before the reader opens the table.
        std::fstream file(table, std::ios::in | std::ios::out | std::ios::binary);
        for (int field : {0, 1})
        {
            // For field 0 this is 32 + 0 + 16 = 48, for field 1 it is 32 + 32 + 16 = 80.
            file.seekp(32 + 32 * field + 16);
            file.put('\0');
        }
    }
    LandweaveLib::IO::HxDBFFile dbf(table, "rb");
    ASSERT_TRUE(dbf.IsOpen());
    const std::vector<HxPropertyInfo> fields = HxDbfAttributeReader(dbf).GetFields();
    // Fatal on purpose: the loop below indexes the expected table by the number of fields read.
    ASSERT_EQ(fields.size(), 4u);
    struct Expected
    {
        const char* name;
        HxPropertyInfo::PropType type;
        int width;
        int decimals;
    } const expected[] = {{"TEXT", HxPropertyInfo::EString, 32, 0},
                          {"INT", HxPropertyInfo::ENumeric, 6, 0},
                          {"REAL", HxPropertyInfo::ENumeric, 8, 3},
                          {"FLAG", HxPropertyInfo::EString, 1, 0}};
    // Only the zeroed widths are replaced: the text column goes from 0 to 32 and the integer
    // column from 0 to 6. REAL and FLAG keep the widths in the file, and the logical column is
    // described as a text.
    for (std::size_t i = 0; i < fields.size(); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(fields[i].name, expected[i].name);
        EXPECT_EQ(fields[i].type, expected[i].type);
        EXPECT_TRUE(fields[i].stored);
        EXPECT_EQ(fields[i].width, expected[i].width);
        EXPECT_EQ(fields[i].decimals, expected[i].decimals);
    }
    // Decimals below 0 cannot come from a table (one byte, unsigned); the field record maps them.
    EXPECT_EQ(HxPropertyInfo("t", HxPropertyInfo::EString, true, 0, -1).decimals, 0);
    // The replacement depends on the type: -1 gives no decimals for a text but two for a number.
    EXPECT_EQ(HxPropertyInfo("n", HxPropertyInfo::ENumeric, true, 0, -1).decimals, 2);
}

// Goes through two round trips: a table made by the library is read, written and read again, then
// data built in memory is written and read. The first shows that types and rings survive, the
// second that decimals do.
TEST(HxPolygonShapeFile, WriteThenReadGivesNumbersAsNumbersAndTextsAsTexts)
{
    LandweaveTest::TempDir folder;
    // An integer column read first comes back as a number field after the round trip.
    WriteShapes(Base(folder, "in.shp"), SHPT_POLYGON,
                {{Square(0, 0, 10), Square(4, 4, 2)}, {Square(20, 0, 5)}});
    WriteTable(Base(folder, "in.dbf"), {"with hole", "12"});
    HxPolygonData first;
    ASSERT_TRUE(ReadPolygonShapeFile(first, Base(folder, "in.shp")));
    ASSERT_EQ(first.GetFieldCount(), 2u);
    EXPECT_EQ(first.GetFields()[1].type, HxPropertyInfo::ENumeric);

    // Written under another name, so the second read cannot succeed by finding the input files
    // again.
    ASSERT_TRUE(WritePolygonShapeFile(first, Base(folder, "out.shp")));
    HxPolygonData second;
    ASSERT_TRUE(ReadPolygonShapeFile(second, Base(folder, "out.shp")));
    ASSERT_EQ(second.GetFieldCount(), 2u);
    ASSERT_EQ(second.GetPolygonCount(), 2u);
    EXPECT_EQ(second.GetFields()[0].type, HxPropertyInfo::EString);
    EXPECT_EQ(second.GetFields()[1].type, HxPropertyInfo::ENumeric);
    // The text "12" stays a text; the integers come back as numbers.
    EXPECT_FALSE(second.GetValue(0, 1).IsNumeric());
    EXPECT_EQ(second.GetValue(0, 1).GetStringValue(), "12");
    EXPECT_EQ(second.GetValue(0, 0).GetStringValue(), "with hole");
    EXPECT_TRUE(second.GetValue(1, 0).IsNumeric());
    // The values 10 and 20 come from WriteTable, which stores ten times the one-based row number.
    EXPECT_DOUBLE_EQ(second.GetValue(1, 0).GetDoubleValue(), 10.0);
    EXPECT_DOUBLE_EQ(second.GetValue(1, 1).GetDoubleValue(), 20.0);
    // Rings come back as stored: two rings, open, in their order.
    EXPECT_EQ(second.GetPolygons(), first.GetPolygons());
    EXPECT_EQ(second.GetPolygons()[0].size(), 2u);
    // The arguments are left, top, right, bottom. The squares span 0 to 10 and 20 to 25 across and
    // reach 10 at most upwards, hence (0, 10, 25, 0).
    EXPECT_EQ(second.GetBounds(), HxWorldRect(0, 10, 25, 0));

    // Decimals written are decimals read: a double column keeps its fraction.
    const HxPolygonData data = TwoSquares();
    ASSERT_TRUE(WritePolygonShapeFile(data, Base(folder, "two.shp")));
    HxPolygonData third;
    ASSERT_TRUE(ReadPolygonShapeFile(third, Base(folder, "two.shp")));
    EXPECT_DOUBLE_EQ(third.GetValue(1, 0).GetDoubleValue(), 96.5);
    // The decimals of the column come back too, so writing the data once more would not round 96.5
    // away.
    EXPECT_EQ(third.GetFields()[1].decimals, 3);
}

// An empty polygon in the middle must still take up a record. If it were dropped on writing or
// reading, the third polygon would be paired with the second row.
TEST(HxPolygonShapeFile, RecordsWithoutPartsBecomePolygonsWithoutRings)
{
    LandweaveTest::TempDir folder;
    HxPolygonData data;
    data.AddFields({HxPropertyInfo("ID", HxPropertyInfo::ENumeric, true, 4, 0)});
    data.AddPolygon({Square(0, 0, 1)});
    data.AddPolygon({});
    data.AddPolygon({Square(5, 5, 1)});
    // IDs are 1, 2, 3, so reading 3 at index 2 proves that shapes and rows are still in step after
    // the gap.
    for (std::size_t i = 0; i < 3; ++i)
        data.SetValue(0, i, HxProperty(static_cast<double>(i + 1)));
    ASSERT_TRUE(WritePolygonShapeFile(data, Base(folder, "gap.shp")));

    HxPolygonData read;
    ASSERT_TRUE(ReadPolygonShapeFile(read, Base(folder, "gap.shp")));
    ASSERT_EQ(read.GetPolygonCount(), 3u);
    EXPECT_TRUE(read.GetPolygons()[1].empty());
    EXPECT_DOUBLE_EQ(read.GetValue(0, 2).GetDoubleValue(), 3.0);
    // With no points to enclose, the bounds are the default rectangle.
    EXPECT_EQ(GetPolygonBounds(read.GetPolygons()[1]), HxWorldRect());
}

// Writes a good set of files, then makes a second write to the same name fail late, and expects
// the folder to hold the same names with the same bytes.
TEST(HxPolygonShapeFile, FailedWriteLeavesTheOldFilesAsTheyWere)
{
    LandweaveTest::TempDir folder;
    const std::string target = Base(folder, "keep.shp");
    ASSERT_TRUE(WritePolygonShapeFile(TwoSquares(), target));
    // Taken before the failing write, so that temporary files left behind by it are noticed as
    // well as missing ones.
    const std::vector<std::string> before = FilesIn(folder.Path());
    std::vector<std::string> contents;
    for (const char* extension : {".shp", ".shx", ".dbf"})
        contents.push_back(LandweaveTest::ReadTextFile(Base(folder, std::string("keep") + extension)));

    // A number too wide for its column fails the write after the shapes were written.
    HxPolygonData wide;
    // Three characters cannot hold 123456, which needs six.
    wide.AddFields({HxPropertyInfo("N", HxPropertyInfo::ENumeric, true, 3, 0)});
    wide.AddPolygon({Square(0, 0, 1)});
    wide.SetValue(0, 0, HxProperty(123456.0));
    EXPECT_FALSE(WritePolygonShapeFile(wide, target));

    EXPECT_EQ(FilesIn(folder.Path()), before);
    // Counts along with the extensions, which must stand in the same order as in the loop that
    // filled contents.
    int i = 0;
    for (const char* extension : {".shp", ".shx", ".dbf"})
        EXPECT_EQ(LandweaveTest::ReadTextFile(Base(folder, std::string("keep") + extension)), contents[i++])
            << extension;
}

// Four kinds of damage are tried in turn: too few rows, a part start out of range, a cut shape
// file and a cut table. In each, a polygon must keep its own index, because its row is found by
// that index.
TEST(HxPolygonShapeFile, DamagedInputReadsWithoutCrashAndKeepsRowsAligned)
{
    LandweaveTest::TempDir folder;
    // Fewer table rows than shapes: the shapes beyond keep empty values.
    WriteShapes(Base(folder, "short.shp"), SHPT_POLYGON,
                {{Square(0, 0, 1)}, {Square(2, 0, 1)}, {Square(4, 0, 1)}});
    WriteTable(Base(folder, "short.dbf"), {"only"});
    HxPolygonData data;
    ASSERT_TRUE(ReadPolygonShapeFile(data, Base(folder, "short.shp")));
    ASSERT_EQ(data.GetPolygonCount(), 3u);
    // Row 0 exists, while polygon 2 has no row and gets the empty value of each field's type: an
    // empty text and 0.
    EXPECT_EQ(data.GetValue(0, 0).GetStringValue(), "only");
    EXPECT_EQ(data.GetValue(0, 2).GetStringValue(), "");
    EXPECT_DOUBLE_EQ(data.GetValue(1, 2).GetDoubleValue(), 0.0);

    // A part start past the point count: the record is refused by the library or clamped, and
    // either way stays one polygon.
    {
        // The record is valid when written, with four points in parts starting at 0 and 2. Only
        // then is the second start overwritten on disk, since the damage has to reach the reader
        // rather than the library's writing side.
        SHPHandle shp = SHPCreate(Base(folder, "parts.shp").c_str(), SHPT_POLYGON);
        const Ring ring = Square(0, 0, 1);
        std::vector<double> xs, ys;
        for (const HxWorldPoint& p : ring)
        {
            xs.push_back(p.x);
            ys.push_back(p.y);
        }
        int starts[] = {0, 2};
        SHPObject* object =
            SHPCreateObject(SHPT_POLYGON, -1, 2, starts, nullptr, 4, xs.data(), ys.data(), nullptr, nullptr);
        SHPWriteObject(shp, -1, object);
        SHPDestroyObject(object);
        SHPClose(shp);
        // Byte 44 of the record (after the 8-byte record header): the second part start.
        std::fstream file(Base(folder, "parts.shp"), std::ios::in | std::ios::out | std::ios::binary);
        // The sum is 156: the 100-byte file header, the 8-byte record header, 44 bytes of type,
        // box and counts before the array of part starts, and 4 for the first start.
        file.seekp(100 + 8 + 44 + 4);
        const int past = 1000;
        file.write(reinterpret_cast<const char*>(&past), 4);
    }
    WriteTable(Base(folder, "parts.dbf"), {"a"});
    HxPolygonData parts;
    EXPECT_TRUE(ReadPolygonShapeFile(parts, Base(folder, "parts.shp")));
    // Holds for both outcomes, a refused record with no rings or a clamped one. No ring may claim
    // more than the four points that exist.
    ASSERT_EQ(parts.GetPolygonCount(), 1u);
    for (const Ring& ring : parts.GetPolygons()[0])
        EXPECT_LE(ring.size(), 4u);

    // A truncated shape file: the records cut off become polygons without rings.
    WriteShapes(Base(folder, "cut.shp"), SHPT_POLYGON,
                {{Square(0, 0, 1)}, {Square(2, 0, 1)}, {Square(4, 0, 1)}});
    WriteTable(Base(folder, "cut.dbf"), {"a", "b", "c"});
    const std::string cutShapes = Base(folder, "cut.shp");
    // A square takes 120 bytes: 8 of record header, 48 up to the points and 64 for four points.
    // The file shrinks from 460 to 400 bytes, so the third record, starting at 340, loses its
    // second half. The index file is untouched and still lists three records.
    boost::filesystem::resize_file(cutShapes, boost::filesystem::file_size(cutShapes) - 60);
    HxPolygonData cut;
    EXPECT_TRUE(ReadPolygonShapeFile(cut, cutShapes));
    ASSERT_EQ(cut.GetPolygonCount(), 3u);
    EXPECT_EQ(cut.GetPolygons()[0].size(), 1u);
    EXPECT_TRUE(cut.GetPolygons()[2].empty());
    EXPECT_EQ(cut.GetValue(0, 2).GetStringValue(), "c");

    // A table whose header promises more rows than the file holds: the library answers null for the
    // texts of rows it cannot read, which become empty texts.
    const std::string cutTable = Base(folder, "cut.dbf");
    // A row takes 18 bytes: a deletion flag, 12 for NAME and 5 for VALUE. Losing 30 removes the
    // last row and part of the second, while the first stays whole.
    boost::filesystem::resize_file(cutTable, boost::filesystem::file_size(cutTable) - 30);
    HxPolygonData rows;
    // Either answer is accepted for a cut table; the values are checked only if the read succeeds.
    // The shape file is still the shortened one, and again counts as three polygons.
    if (ReadPolygonShapeFile(rows, cutShapes))
    {
        ASSERT_EQ(rows.GetPolygonCount(), 3u);
        EXPECT_EQ(rows.GetValue(0, 0).GetStringValue(), "a");
        EXPECT_EQ(rows.GetValue(0, 2).GetStringValue(), "");
    }
}

// Each Read builds a new object and shares it with the caller. The reader holds on to the latest
// one only until ReleaseData, and callers' pointers stay good after both a second read and a
// release.
TEST(HxPolygonShapeFile, ReaderKeepsItsDataUntilReleasedWhileHoldersKeepTheirs)
{
    LandweaveTest::TempDir folder;
    ASSERT_TRUE(WritePolygonShapeFile(TwoSquares(), Base(folder, "r.shp")));
    HxDataReaderPolygonFromShape reader(Base(folder, "r.shp"), Base(folder, "r.dbf"));
    std::shared_ptr<HxPolygonData> first;
    ASSERT_TRUE(reader.Read(first, 0));
    EXPECT_EQ(reader.GetData(), first);
    std::shared_ptr<HxPolygonData> second;
    ASSERT_TRUE(reader.Read(second, 0));
    // Different objects, so a holder of the first result never sees its data change under it when
    // the source is read again.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetPolygonCount(), 2u);
    reader.ReleaseData();
    EXPECT_EQ(reader.GetData(), nullptr);
    EXPECT_EQ(second->GetPolygonCount(), 2u);

    HxDataReaderPolygonFromShape missing(Base(folder, "none.shp"), Base(folder, "none.dbf"));
    std::shared_ptr<HxPolygonData> none;
    EXPECT_FALSE(missing.Read(none, 0));
    // A failed read still hands out an object, with no polygons, so a caller that ignores the
    // answer does not meet a null pointer.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetPolygonCount(), 0u);
}

// One polygon is added before the fields and one after, to show that values are filled in from
// either side: new fields reach existing polygons and new polygons get existing fields.
TEST(HxPolygonData, FieldsAndPolygonsGetEmptyValuesOfTheirType)
{
    HxPolygonData data;
    EXPECT_FALSE(data.HasBounds());
    data.AddPolygon({Square(0, 0, 1)});
    data.AddFields({HxPropertyInfo("T", HxPropertyInfo::EString, true, 5, 0),
                    HxPropertyInfo("N", HxPropertyInfo::ENumeric, true, 5, 0)});
    data.AddPolygon({Square(1, 1, 1)});
    for (std::size_t polygon = 0; polygon < 2; ++polygon)
    {
        EXPECT_TRUE(data.GetValue(0, polygon).IsEmpty());
        EXPECT_TRUE(data.GetValue(1, polygon).IsNumeric());
        EXPECT_DOUBLE_EQ(data.GetValue(1, polygon).GetDoubleValue(), 0.0);
    }
    EXPECT_EQ(data.GetFieldIndex("N"), 1);
    // Field names are matched with case, and -1 means not found.
    EXPECT_EQ(data.GetFieldIndex("n"), -1);
    data.UpdateBounds();
    // The unit squares at (0,0) and (1,1) together span 0 to 2 both ways, given as left, top,
    // right, bottom.
    EXPECT_EQ(data.GetBounds(), HxWorldRect(0, 2, 2, 0));
    data.Clear();
    EXPECT_EQ(data.GetFieldCount(), 0u);
    EXPECT_FALSE(data.HasBounds());
}

// Each ring is tested by itself and a hit in one is enough. (5,5) is in the outer ring and in the
// hole from 4 to 6; counting crossings over both rings together would put it outside, but here it
// is inside. Of the edge points, the corner (0,0) counts as inside and (10,5) on the right edge as
// outside.
TEST(HxPolygonData, PointsInHolesLieInsideByTheEvenOddRuleOfEachRing)
{
    const Polygon withHole = {Square(0, 0, 10), Square(4, 4, 2)};
    struct Case
    {
        double x, y;
        bool inside;
    } const cases[] = {{1, 1, true},     {5, 5, true}, {11, 5, false},
                       {-0.5, 5, false}, {0, 0, true}, {10, 5, false}};
    for (const Case& c : cases)
        EXPECT_EQ(PolygonContains(withHole, c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_FALSE(PolygonContains(Polygon{}, 0, 0));
}

// ---------------------------------------------------------------------------------------------
// Style tables

namespace
{
// Holds pointers only, so the texts must outlive the record; the tests pass string literals. The
// colour is three decimal numbers separated by commas.
struct StyleRecord
{
    const char* label;
    double angle;
    const char* font;
    int size;
    const char* colour;
};

// Values are written by column number, so the optional colour column is added last: leaving it out
// does not shift the other four.
void WriteStyleTable(const std::string& path, const std::vector<StyleRecord>& records, bool withColour = true)
{
    DBFHandle dbf = DBFCreate(path.c_str());
    ASSERT_NE(dbf, nullptr);
    DBFAddField(dbf, "LABELTEXT", FTString, 20, 0);
    DBFAddField(dbf, "Angle", FTDouble, 8, 2);
    DBFAddField(dbf, "Font", FTString, 20, 0);
    DBFAddField(dbf, "Fontsize", FTInteger, 4, 0);
    if (withColour)
        DBFAddField(dbf, "Fontcolor", FTString, 12, 0);
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        const int r = static_cast<int>(i);
        DBFWriteStringAttribute(dbf, r, 0, records[i].label);
        DBFWriteDoubleAttribute(dbf, r, 1, records[i].angle);
        DBFWriteStringAttribute(dbf, r, 2, records[i].font);
        DBFWriteIntegerAttribute(dbf, r, 3, records[i].size);
        if (withColour)
            DBFWriteStringAttribute(dbf, r, 4, records[i].colour);
    }
    DBFClose(dbf);
}

// Looks a group property up by name and gives it as text, also for numbers, so 12 compares as
// "12". The group must exist, hence the ASSERT on the group count before the calls.
std::string Group(const HxNetwork2& network, long group, const char* name)
{
    return network.GetGroup(group)
        ->GetProperty(static_cast<unsigned>(network.GetGroupPropertyFieldIndex(name)))
        .GetStringValue();
}
} // namespace

TEST(HxStyleTable, RecordsBecomeLabelGroupsOfTheirNodes)
{
    LandweaveTest::TempDir folder;
    const std::string table = Base(folder, "towns_styles.dbf");
    // Three records for two nodes: the third is skipped.
    WriteStyleTable(table, {{"Alpha", 4.5, "Serif", 12, "255,0,0"},
                            {"42", 0, "Sans", 8, "0, 128 ,15"},
                            {"Gamma", 1, "Mono", 9, "1,2,3"}});
    HxNetwork2 network;
    // Constructing a node with the network is enough to place it there, and the order of
    // construction sets its index. GetNode(0) is therefore the node styled by the first record.
    new HxNetwork2::HxNetworkNode(0, 0, network);
    new HxNetwork2::HxNetworkNode(1, 1, network);
    HxDataReaderNetwork2AttributesFromDBF styles(table);
    // Point layers read it as they read any network source.
    HxDataReaderNetwork2& reader = styles;
    ASSERT_TRUE(reader.ReadInto(&network, 0));
    HxNetwork2* read = nullptr;
    ASSERT_TRUE(reader.Read(read, 0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetGroupCount(), 0u); // a network of its own, without nodes to style

    // The order matters as well as the names: tests here read COLOR as property 0 and
    // PLACEMENTANGLE as property 8.
    const std::vector<std::string> names = {
        "COLOR",          "FONTNAME",   "FONTSIZE",   "FONTWEIGHT",     "FONTITALIC",
        "FONTUNDERLINED", "PLACEMENTX", "PLACEMENTY", "PLACEMENTANGLE", "ICON"};
    ASSERT_EQ(network.GetGroupPropertyCount(), names.size());
    for (unsigned i = 0; i < names.size(); ++i)
        EXPECT_EQ(network.GetGroupPropertyFieldName(i), names[i]);
    ASSERT_EQ(network.GetGroupCount(), 2u);
    EXPECT_EQ(network.GetGroup(0)->GetElements(),
              std::vector<HxNetwork2::HxNetworkElement*>{network.GetNode(0)});
    EXPECT_EQ(Group(network, 0, "COLOR"), "ff0000");
    // Spaces around the numbers are ignored: 0, 128 and 15 become 00, 80 and 0f.
    EXPECT_EQ(Group(network, 1, "COLOR"), "00800f");
    EXPECT_EQ(Group(network, 0, "FONTNAME"), "Serif");
    EXPECT_EQ(Group(network, 0, "FONTSIZE"), "12");
    // The table has no columns for weight, italics, underlining, placement side or icon, so these
    // values are the reader's own defaults.
    EXPECT_EQ(Group(network, 0, "FONTWEIGHT"), "400");
    EXPECT_EQ(Group(network, 0, "FONTITALIC"), "0");
    EXPECT_EQ(Group(network, 0, "FONTUNDERLINED"), "0");
    EXPECT_EQ(Group(network, 0, "PLACEMENTX"), "right");
    EXPECT_EQ(Group(network, 0, "PLACEMENTY"), "middle");
    // The table's angle of 4.5 arrives as 45, ten times as much.
    EXPECT_DOUBLE_EQ(network.GetGroup(0)->GetProperty(8).GetDoubleValue(), 45.0);
    EXPECT_EQ(Group(network, 0, "ICON"), "");

    int text = -1;
    ASSERT_TRUE(network.GetNodePropertyFieldIndex("TEXT", text));
    // A label that looks like a number stays a text.
    EXPECT_FALSE(network.GetNode(1)->GetProperty(static_cast<unsigned>(text)).IsNumeric());
    EXPECT_EQ(network.GetNode(1)->GetProperty(static_cast<unsigned>(text)).GetStringValue(), "42");
    EXPECT_EQ(network.GetNode(0)->GetProperty(static_cast<unsigned>(text)).GetStringValue(), "Alpha");
}

TEST(HxStyleTable, MissingColumnsLeaveTheirPropertiesUnset)
{
    LandweaveTest::TempDir folder;
    const std::string table = Base(folder, "plain_styles.dbf");
    WriteStyleTable(table, {{"A", 0, "Sans", 8, ""}}, false);
    HxNetwork2 network;
    new HxNetwork2::HxNetworkNode(0, 0, network);
    ASSERT_TRUE(HxDataReaderNetwork2AttributesFromDBF(table).ReadInto(&network, 0));
    ASSERT_EQ(network.GetGroupCount(), 1u);
    // Property 0 is COLOR, which stays empty when the table has no Fontcolor column, while the
    // font name is still taken over.
    EXPECT_TRUE(network.GetGroup(0)->GetProperty(0).IsEmpty());
    EXPECT_EQ(Group(network, 0, "FONTNAME"), "Sans");

    // A table that cannot be opened adds the properties all the same and answers false.
    HxNetwork2 other;
    EXPECT_FALSE(HxDataReaderNetwork2AttributesFromDBF(Base(folder, "none_styles.dbf")).ReadInto(&other, 0));
    EXPECT_EQ(other.GetGroupPropertyCount(), 10u);
}

// Tries both settings with a filled and an empty table, so a reader that set the switch and put
// back a fixed value, or skipped putting it back without records, would be caught. The label "7"
// is one that parsing would turn into a number.
TEST(HxStyleTable, TheProcessWideParseSwitchIsNeverChanged)
{
    LandweaveTest::TempDir folder;
    const std::string full = Base(folder, "full_styles.dbf");
    const std::string empty = Base(folder, "empty_styles.dbf");
    WriteStyleTable(full, {{"7", 1, "Sans", 8, "1,2,3"}});
    WriteStyleTable(empty, {});
    // The switch outlives this test, so its value is kept and restored for the tests that follow.
    const bool saved = HxProperty::GetParseStringAsDouble();
    for (const bool parse : {false, true})
        for (const std::string& table : {full, empty})
        {
            HxProperty::SetParseStringAsDouble(parse);
            HxNetwork2 network;
            new HxNetwork2::HxNetworkNode(0, 0, network);
            ASSERT_TRUE(HxDataReaderNetwork2AttributesFromDBF(table).ReadInto(&network, 0));
            EXPECT_EQ(HxProperty::GetParseStringAsDouble(), parse) << table;
        }
    HxProperty::SetParseStringAsDouble(saved);
}

// Exactly three numbers from 0 to 255 are accepted, each giving two digits: 10, 11, 12 become
// 0a0b0c. A wrong count, a value such as 256 or -1, or letters give an empty text, not a partial
// colour.
TEST(HxStyleTable, FontColoursBecomeSixHexadecimalDigits)
{
    const std::pair<const char*, const char*> cases[] = {{"255,0,0", "ff0000"},
                                                         {"0,0,255", "0000ff"},
                                                         {"10, 11 ,12", "0a0b0c"},
                                                         {"256,0,0", ""},
                                                         {"1,2", ""},
                                                         {"1,2,3,4", ""},
                                                         {"a,b,c", ""},
                                                         {"", ""},
                                                         {"-1,0,0", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(StyleColourFromFontColour(c.first), c.second) << c.first;
}

TEST(HxStyleTable, LabelsAreDrawnInTheTablesFontColours)
{
    // One node per colour; each label is drawn right of its node, vertically centred on it.
    constexpr uint32_t Red = 0x000000FFu;
    // Surface colours keep red in the lowest byte and blue in the third, the reverse of the
    // "ff0000" text form, so swapped channels would show up here.
    constexpr uint32_t Blue = 0x00FF0000u;
    LandweaveTest::TempDir folder;
    const std::string table = Base(folder, "towns_styles.dbf");
    WriteStyleTable(table, {{"WWWW", 0, "Sans", 20, "255,0,0"}, {"WWWW", 0, "Sans", 20, "0,0,255"}});
    HxNetwork2 network;
    new HxNetwork2::HxNetworkNode(20, 70, network);
    new HxNetwork2::HxNetworkNode(20, 30, network);
    ASSERT_TRUE(HxDataReaderNetwork2AttributesFromDBF(table).ReadInto(&network, 0));

    NetworkTest::LayerFixture fixture(network);
    fixture.layer->SetNodeDrawer(new HxNetworkDrawerNodesAttributes());
    HxDrawingSurface surface(100, 100);
    // A white ground contains neither exact colour, so the counts start from zero.
    surface.Fill(0x00FFFFFFu);
    fixture.layer->Draw(surface, fixture.conversion);
    // Counts exact matches only, so pixels blended with the ground at letter edges are left out.
    // Columns start at 24 to pass over the node at 20.
    const auto count = [&](int top, int bottom, uint32_t colour)
    {
        int found = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 24; x < 100; ++x)
                found += surface.GetColour(x, y) == colour ? 1 : 0;
        return found;
    };
    // Node 0 at pixel (20, 30), node 1 at (20, 70).
    EXPECT_GT(count(18, 42, Red), 0);
    // World y runs up and pixel y down, so y 70 lands at row 30. The bands reach 12 rows either
    // side of each node and do not overlap, so the other colour in a band means mixed-up styles.
    EXPECT_EQ(count(18, 42, Blue), 0);
    EXPECT_GT(count(58, 82, Blue), 0);
    EXPECT_EQ(count(58, 82, Red), 0);
}

} // namespace HxPolygonShapeFileTests
