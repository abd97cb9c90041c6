/*
 * Checks HxShapeFile and HxDBFFile, which wrap shapelib's handles for shape files and their
 * attribute tables. The tests write small files into a temporary folder, close them by leaving a
 * block, and read them back through the same classes or through shapelib directly. HookedTable and
 * HookedShapes answer the open and create hooks as told and count closings, which exposes the
 * order in which a file is replaced. Copies share one handle, which stays open until the last
 * share is given up.
 */
#include "LandweaveLib/HxShapeFile.h"

#include "LandweaveLocaleGuard.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace HxShapeFileTests
{

using LandweaveLib::IO::HxDBFFile;
using LandweaveLib::IO::HxShapeFile;
using LandweaveTest::TempDir;

namespace
{

/// Counts its hook calls and answers them as told.
class HookedTable : public HxDBFFile
{
public:
    // Both answers start as true, so a test can open a file normally before it makes a hook
    // refuse.
    bool openAnswer = true;
    bool createAnswer = true;
    int closes = 0;

protected:
    bool OnOpen(const boost::filesystem::path&) override { return openAnswer; }
    bool OnCreate(const boost::filesystem::path&) override { return createAnswer; }
    void OnClose() override { ++closes; }
};

// The counterpart for shape files. It also makes three protected helpers of HxShapeFile public so
// that the tests can call them.
class HookedShapes : public HxShapeFile
{
public:
    HookedShapes() = default;
    // Declaring a copy constructor removes the implicit default one, so both are written out. A
    // copy also takes over the answers and the close count of its source.
    HookedShapes(const HookedShapes&) = default;
    // Closes while the OnClose of this class is still in force; during the base destructor a
    // virtual call no longer reaches it.
    ~HookedShapes() override { Close(); }

    bool openAnswer = true;
    bool createAnswer = true;
    int closes = 0;

    using HxShapeFile::GetAttributeTablePath;
    using HxShapeFile::IsValidArc;
    using HxShapeFile::IsValidPolygon;

protected:
    bool OnOpen(const boost::filesystem::path&) override { return openAnswer; }
    bool OnCreate(const boost::filesystem::path&, int) override { return createAnswer; }
    void OnClose() override { ++closes; }
};

/// An arc or polygon object with `n` vertices along the x axis.
SHPObject* Line(int type, int n)
{
    std::vector<double> xs(static_cast<std::size_t>(n));
    std::vector<double> ys(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i)
        xs[static_cast<std::size_t>(i)] = i;
    // The library copies the coordinates, so the vectors may go out of scope. The caller owns the
    // object and has to pass it to SHPDestroyObject.
    return SHPCreateSimpleObject(type, n, xs.data(), ys.data(), nullptr);
}

} // namespace

TEST(HxShapeFile, CreatesTheFourTypesAndNumbersShapesFromZero)
{
    TempDir dir;
    HxShapeFile file;
    ASSERT_TRUE(file.Create(dir.File("points.shp"), SHPT_POINT));
    ASSERT_TRUE(file.CreateSimpleObject(SHPT_POINT, {{2, 3}}));
    EXPECT_EQ(1, file.GetShapeCount());
    EXPECT_EQ(SHPT_POINT, file.GetShapeType());
    // Read through shapelib's own function, so the numbering from zero is checked without the
    // wrapper's help. The object must be destroyed by the caller.
    SHPObject* first = SHPReadObject(file.GetHandle(), 0);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(2.0, first->padfX[0]);
    EXPECT_EQ(3.0, first->padfY[0]);
    SHPDestroyObject(first);

    // Type 11 (point with z) is refused, and the open file stays open and usable.
    EXPECT_FALSE(file.Create(dir.File("z.shp"), SHPT_POINTZ));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(dir.File("points.shp"), file.GetPath().string());
    ASSERT_TRUE(file.CreateSimpleObject(SHPT_POINT, {{6, 3}}));
    EXPECT_EQ(2, file.GetShapeCount());

    // Zero height: the bounding box gives width 4 and an infinite aspect ratio.
    double xmin, ymin, xmax, ymax;
    // The points (2, 3) and (6, 3) give 6 - 2 = 4 and 3 - 3 = 0; the floating-point division 4 / 0
    // is infinite and does not trap.
    file.GetBounds2D(xmin, ymin, xmax, ymax);
    EXPECT_EQ(2.0, xmin);
    EXPECT_EQ(6.0, xmax);
    EXPECT_EQ(4.0, file.GetWidth());
    EXPECT_EQ(0.0, file.GetHeight());
    EXPECT_TRUE(std::isinf(file.AspectRatio()));

    // The same object creates one file after another, each Create replacing the file that was open
    // before.
    for (int type : {SHPT_ARC, SHPT_POLYGON, SHPT_MULTIPOINT})
        EXPECT_TRUE(file.Create(dir.File("t" + std::to_string(type) + ".shp"), type)) << type;
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.CreateSimpleObject(SHPT_POINT, {{1, 1}})) << "no file open";
    EXPECT_FALSE(file.Open(dir.File("missing.shp"), "rb"));
}

TEST(HxShapeFile, AMissingTableIsClosedAndTriedAgainOnTheNextCall)
{
    // The writer lives in a block of its own, so that its destructor has closed the files before
    // they are opened for reading.
    TempDir dir;
    {
        HxShapeFile writer;
        ASSERT_TRUE(writer.Create(dir.File("roads.shp"), SHPT_ARC));
        ASSERT_TRUE(writer.CreateSimpleObject(SHPT_ARC, {{0, 0}, {1, 1}}));
    }
    HookedShapes file;
    ASSERT_TRUE(file.Open(dir.File("roads.shp"), "rb"));
    EXPECT_EQ(dir.File("roads.dbf"), file.GetAttributeTablePath().string());
    // There is no roads.dbf yet. The failed attempt may not be remembered, since the table appears
    // a few lines below while the shape file stays open.
    EXPECT_FALSE(file.HasAttributeTable());
    EXPECT_FALSE(file.GetAttributeTable().IsOpen());

    {
        HxDBFFile table;
        ASSERT_TRUE(table.Create(dir.File("roads.dbf")));
        ASSERT_EQ(0, table.AddField("NAME", FTString, 10, 0));
        // Writing to record 0 of an empty table creates that record.
        ASSERT_TRUE(table.WriteStringAttribute(0, 0, "High St"));
    }
    EXPECT_TRUE(file.HasAttributeTable());
    HxDBFFile& table = file.GetAttributeTable();
    ASSERT_TRUE(table.IsOpen());
    EXPECT_STREQ("High St", table.ReadStringAttribute(0, 0));

    // Opening another shape file lets go of the first file's table.
    {
        HxShapeFile other;
        ASSERT_TRUE(other.Create(dir.File("other.shp"), SHPT_POINT));
    }
    // other.shp has no table beside it. A table still open at this point could only be that of
    // roads.shp, and its records would be taken for those of the new shapes.
    ASSERT_TRUE(file.Open(dir.File("other.shp"), "rb"));
    EXPECT_FALSE(file.GetAttributeTable().IsOpen());
}

// The two checks look at the number of vertices and not at the object's type: a polygon of three
// vertices passes as an arc. Four is the least for a polygon because the last vertex repeats the
// first, so a triangle already has four.
TEST(HxShapeFile, ArcsNeedTwoVerticesAndPolygonsFour)
{
    const struct
    {
        int type;
        int vertices;
        bool arc;
        bool polygon;
    } cases[] = {{SHPT_ARC, 1, false, false},
                 {SHPT_ARC, 2, true, false},
                 {SHPT_POLYGON, 3, true, false},
                 {SHPT_POLYGON, 4, true, true}};
    for (const auto& c : cases)
    {
        SHPObject* object = Line(c.type, c.vertices);
        EXPECT_EQ(c.arc, HookedShapes::IsValidArc(object)) << c.vertices;
        EXPECT_EQ(c.polygon, HookedShapes::IsValidPolygon(object)) << c.vertices;
        SHPDestroyObject(object);
    }
}

TEST(HxShapeFile, AHookThatAnswersFalseFailsTheCallWithTheHandleOpen)
{
    TempDir dir;
    HookedShapes shapes;
    ASSERT_TRUE(shapes.Create(dir.File("a.shp"), SHPT_POINT));
    shapes.createAnswer = false;
    // The order shows in the results: a.shp is closed, which runs the hook once, the new handle is
    // taken, and then the create hook refuses. The call gives false, yet a handle is open while
    // the path still names a.shp.
    EXPECT_FALSE(shapes.Create(dir.File("b.shp"), SHPT_POINT));
    EXPECT_TRUE(shapes.IsOpen());
    EXPECT_EQ(1, shapes.closes) << "closing a.shp ran the hook";
    EXPECT_EQ(dir.File("a.shp"), shapes.GetPath().string()) << "the path of a refused file is not kept";
    shapes.openAnswer = false;
    // b.shp can be opened because the refused Create had already made it. The open hook refuses in
    // the same way and the path again stays as it was.
    EXPECT_FALSE(shapes.Open(dir.File("b.shp"), "rb"));
    EXPECT_TRUE(shapes.IsOpen());
    EXPECT_EQ(dir.File("a.shp"), shapes.GetPath().string());

    HookedTable table;
    table.createAnswer = false;
    EXPECT_FALSE(table.Create(dir.File("t.dbf")));
    EXPECT_TRUE(table.IsOpen());
    table.openAnswer = false;
    EXPECT_FALSE(table.Open(dir.File("t.dbf"), "rb"));
    EXPECT_TRUE(table.IsOpen());
    // Create found nothing open and closed nothing, so this one closing comes from Open replacing
    // the created table.
    EXPECT_EQ(1, table.closes);
    table.Close();
    EXPECT_EQ(2, table.closes);
    EXPECT_FALSE(table.IsOpen());
    table.Close();
    EXPECT_EQ(2, table.closes) << "closing a closed table runs no hook";
}

TEST(HxShapeFile, CopiesShareTheHandleUntilTheLastShareCloses)
{
    TempDir dir;
    // Made with new so that the original can be deleted while its copy still lives.
    HookedTable* table = new HookedTable;
    ASSERT_TRUE(table->Create(dir.File("t.dbf")));
    ASSERT_EQ(0, table->AddField("N", FTInteger, 6, 0));
    HookedTable copy(*table);
    EXPECT_EQ(table->GetHandle(), copy.GetHandle());
    table->Close();
    // The hook belongs to the object and not to the handle. It runs when this object gives up its
    // share, even though the handle stays open for the copy.
    EXPECT_EQ(1, table->closes);
    EXPECT_EQ(0, copy.closes) << "each object runs its own hook";
    delete table;
    // The copy still writes through the shared handle.
    ASSERT_TRUE(copy.WriteIntegerAttribute(0, 0, 42));
    // The last share closes the handle, which completes the file on disk. Until then a second
    // reader might not see the record.
    copy.Close();
    HxDBFFile reread(dir.File("t.dbf"), "rb");
    ASSERT_TRUE(reread.IsOpen());
    EXPECT_EQ(42, reread.ReadIntegerAttribute(0, 0));

    HookedShapes shapes;
    ASSERT_TRUE(shapes.Create(dir.File("s.shp"), SHPT_POINT));
    {
        // The copy and the assigned object both end with this block, one by copy construction and
        // one by assignment, and neither may close the handle under shapes.
        HookedShapes shapesCopy(shapes);
        EXPECT_EQ(shapes.GetHandle(), shapesCopy.GetHandle());
        EXPECT_EQ(shapes.GetPath(), shapesCopy.GetPath());
        HxShapeFile assigned;
        assigned = shapes;
        EXPECT_TRUE(assigned.CreateSimpleObject(SHPT_POINT, {{1, 2}}));
    }
    EXPECT_TRUE(shapes.IsOpen()) << "the copies gave up their shares only";
    // The point was added through the assigned object and counts here, since all of them look at
    // one handle.
    EXPECT_EQ(1, shapes.GetShapeCount());
    EXPECT_TRUE(shapes.CreateSimpleObject(SHPT_POINT, {{3, 4}}));
    EXPECT_EQ(2, shapes.GetShapeCount());
}

TEST(HxShapeFile, TableFieldsAndCellsInTheCLocale)
{
    TempDir dir;
    // Held for the whole test, so the writing and the reading of numbers both take place under it.
    const LandweaveTest::LocaleGuard guard;
    {
        HxDBFFile table;
        // A closed table answers as if the field did not exist.
        EXPECT_EQ(-1, table.GetFieldIndex("NAME")) << "closed";
        // The name comes without an extension; the file made is cells.dbf, as the reads below
        // show.
        ASSERT_TRUE(table.Create(dir.File("cells")));
        EXPECT_EQ(0, table.AddField("NAME", FTString, 12, 0));
        EXPECT_EQ(1, table.AddField("COUNT", FTInteger, 8, 0));
        EXPECT_EQ(2, table.AddField("Value", FTDouble, 10, 3));
        EXPECT_EQ(3, table.AddField("OK", FTLogical, 1, 0));
        EXPECT_TRUE(table.WriteStringAttribute(0, 0, "first"));
        EXPECT_TRUE(table.WriteIntegerAttribute(0, 1, -17));
        EXPECT_TRUE(table.WriteDoubleAttribute(0, 2, 2.5));
    }
    // The raw file is searched because a number written and read back under a decimal comma could
    // still agree. The field has three decimals, so 2.5 is stored as "2.500" with a point.
    EXPECT_NE(std::string::npos, LandweaveTest::ReadTextFile(dir.File("cells.dbf")).find("2.500"));

    HxDBFFile table(dir.File("cells.dbf"), "rb");
    ASSERT_TRUE(table.IsOpen());
    EXPECT_EQ(1, table.GetRecordCount());
    EXPECT_EQ((std::vector<std::string>{"NAME", "COUNT", "Value", "OK"}), table.GetFieldNames());
    EXPECT_EQ(2, table.GetFieldIndex("value")) << "letter case is not regarded";
    EXPECT_EQ(-1, table.GetFieldIndex("missing"));
    // Room for a field name of up to 11 characters and its NUL.
    char name[12];
    int width = 0;
    int decimals = 0;
    EXPECT_EQ(FTDouble, table.GetFieldInfo(2, name, &width, &decimals));
    EXPECT_STREQ("Value", name);
    EXPECT_EQ(10, width);
    EXPECT_EQ(3, decimals);
    // Null pointers leave out the details that the caller does not want; the type is still
    // returned.
    EXPECT_EQ(FTInteger, table.GetFieldInfo(1, nullptr, nullptr, nullptr));
    EXPECT_EQ(FTLogical, table.GetFieldInfo(3, nullptr, nullptr, nullptr));
    EXPECT_EQ(FTInvalid, table.GetFieldInfo(4, nullptr, nullptr, nullptr)) << "outside the table";
    EXPECT_EQ(-17, table.ReadIntegerAttribute(0, 1));
    EXPECT_EQ(2.5, table.ReadDoubleAttribute(0, 2));
    EXPECT_STREQ("first", table.ReadStringAttribute(0, 0));
}

TEST(HxShapeFile, TableTextsAreUtf8AndEmptyCellsAreKnown)
{
    // The sample table is copied together with its .cpg file, which names the character set,
    // because the test writes into it.
    TempDir dir;
    // Made by GDAL in ISO-8859-1; the second record has no speed ('*') and no lanes (blank).
    for (const char* extension : {".dbf", ".cpg"})
        LandweaveTest::WriteTextFile(
            dir.File(std::string("latin1") + extension),
            LandweaveTest::ReadTextFile(LANDWEAVE_TEST_DATA_DIR "/shape/latin1" + std::string(extension)));
    {
        HxDBFFile table(dir.File("latin1.dbf"), "rb+");
        ASSERT_TRUE(table.IsOpen());
        // The file stores one byte for the accented letter; the table hands it out as the two
        // UTF-8 bytes C3 A9.
        EXPECT_STREQ("num\xC3\xA9ro", table.ReadStringAttribute(0, 0));
        // The literal is split because a hex escape takes in all hex digits that follow, and the
        // letter e is one.
        EXPECT_STREQ("Stra\xC3\x9F"
                     "e",
                     table.ReadStringAttribute(1, 0));
        const struct
        {
            int record;
            const char* field;
            bool empty;
        } cells[] = {{0, "speed", false}, {1, "speed", true},   {0, "lanes", false},
                     {1, "lanes", true},  {1, "length", false}, {1, "name", false}};
        for (const auto& c : cells)
            EXPECT_EQ(c.empty, table.IsAttributeNull(c.record, table.GetFieldIndex(c.field)))
                << c.field << " " << c.record;
        // Written in the table's own set; a character it does not have is refused.
        EXPECT_TRUE(table.WriteStringAttribute(1, 0, "\xC3\xA0 la"));
        // The euro sign is not part of ISO-8859-1. The refused write leaves the text written just
        // before, as the read after reopening shows.
        EXPECT_FALSE(table.WriteStringAttribute(1, 0, "\xE2\x82\xAC"));
        EXPECT_TRUE(table.WriteNullAttribute(0, 1));
    }
    HxDBFFile table(dir.File("latin1.dbf"), "rb");
    EXPECT_STREQ("\xC3\xA0 la", table.ReadStringAttribute(1, 0));
    // On disk the letter is the single byte E0, so the text was converted back from UTF-8 when it
    // was written.
    EXPECT_NE(std::string::npos, LandweaveTest::ReadTextFile(dir.File("latin1.dbf")).find("\xE0 la"));
    EXPECT_TRUE(table.IsAttributeNull(0, 1));

    // A new table is UTF-8 and says so.
    {
        HxDBFFile created;
        ASSERT_TRUE(created.Create(dir.File("new.dbf")));
        EXPECT_EQ(0, created.AddField("NAME", FTString, 12, 0));
        EXPECT_TRUE(created.WriteStringAttribute(0, 0, "num\xC3\xA9ro"));
    }
    // The character set is recorded in a .cpg file beside the table, so a later open knows how to
    // read the bytes.
    EXPECT_EQ("UTF-8", LandweaveTest::ReadTextFile(dir.File("new.cpg")));
    EXPECT_NE(std::string::npos, LandweaveTest::ReadTextFile(dir.File("new.dbf")).find("num\xC3\xA9ro"));
}

TEST(HxShapeFile, FilesOpenedToReadAnswerAsTheLibrarysOwnFileAccess)
{
    // Records of growing size, one far larger than a read block, and a table whose records cross
    // block boundaries: read in file order, backwards and truncated, every answer is the library's.
    TempDir dir;
    const std::string shapes = dir.File("rings.shp");
    {
        HxShapeFile file;
        ASSERT_TRUE(file.Create(shapes, SHPT_POLYGON));
        HxDBFFile table;
        ASSERT_TRUE(table.Create(dir.File("rings.dbf")));
        // A record takes 200 + 16 bytes and one for the deletion mark, 217 in all. That divides no
        // power of two, so records keep falling across block boundaries.
        ASSERT_EQ(0, table.AddField("NAME", FTString, 200, 0));
        ASSERT_EQ(1, table.AddField("VALUE", FTDouble, 16, 4));
        for (int i = 0; i < 1500; ++i)
        {
            // Rings have 4 to 100 points, and record 700 has 40000. At 16 bytes a vertex, that one
            // alone takes about 640 KB.
            const int n = i == 700 ? 40000 : 4 + i % 97;
            std::vector<HxWorldPoint> points;
            for (int p = 0; p < n; ++p)
                points.emplace_back(i + std::cos(p * 0.01), std::sin(p * 0.01) - i);
            // Closes the ring by repeating its first point, so the object has one vertex more than
            // n.
            points.push_back(points.front());
            ASSERT_TRUE(file.CreateSimpleObject(SHPT_POLYGON, points));
            ASSERT_TRUE(table.WriteStringAttribute(i, 0, ("record " + std::to_string(i)).c_str()));
            // Multiples of 0.25 are exact in binary and fit into four decimals, which allows the
            // exact comparison at the end.
            ASSERT_TRUE(table.WriteDoubleAttribute(i, 1, i * 0.25));
        }
    }
    const std::string truncated = dir.File("cut.shp");
    {
        const std::string whole = LandweaveTest::ReadTextFile(shapes);
        // Cuts off the last third but keeps the full index, so the index still lists records whose
        // data is gone.
        LandweaveTest::WriteTextFile(truncated, whole.substr(0, whole.size() * 2 / 3));
        LandweaveTest::WriteTextFile(dir.File("cut.shx"), LandweaveTest::ReadTextFile(dir.File("rings.shx")));
    }

    // Opens the file once through the wrapper and once through plain SHPOpen, then reads the same
    // records from both in the given order. An ASSERT inside returns from this lambda only, and
    // the test goes on.
    const auto sameObjects = [](const std::string& path, const std::vector<int>& order)
    {
        const HxShapeFile ours(path, "rb");
        SHPHandle library = SHPOpen(path.c_str(), "rb");
        ASSERT_TRUE(ours.IsOpen());
        ASSERT_NE(nullptr, library);
        EXPECT_EQ(SHPT_POLYGON, ours.GetShapeType());
        for (int i : order)
        {
            SHPObject* a = SHPReadObject(ours.GetHandle(), i);
            SHPObject* b = SHPReadObject(library, i);
            // Both reads give an object or both give null; a record beyond the cut has to fail
            // here exactly as it does in the library.
            ASSERT_EQ(a == nullptr, b == nullptr) << path << " " << i;
            if (a != nullptr)
            {
                ASSERT_EQ(b->nVertices, a->nVertices) << i;
                ASSERT_EQ(b->nParts, a->nParts) << i;
                for (int p = 0; p < a->nVertices; ++p)
                {
                    ASSERT_EQ(b->padfX[p], a->padfX[p]) << i << " " << p;
                    ASSERT_EQ(b->padfY[p], a->padfY[p]) << i << " " << p;
                }
            }
            // Takes null as well, so records that could not be read need no special case.
            SHPDestroyObject(a);
            SHPDestroyObject(b);
        }
        SHPClose(library);
    };
    std::vector<int> forward(1500);
    for (int i = 0; i < 1500; ++i)
        forward[static_cast<std::size_t>(i)] = i;
    const std::vector<int> backward(forward.rbegin(), forward.rend());
    sameObjects(shapes, forward);
    // Going backwards, each record lies before the last one read, which a reader that only buffers
    // ahead would get wrong.
    sameObjects(shapes, backward);
    // Records 700 and 701 lie before the cut, 999 and 1499 behind it, so complete and missing data
    // are both covered.
    sameObjects(truncated, {0, 600, 700, 701, 999, 1499});

    HxDBFFile table(dir.File("rings.dbf"), "rb");
    ASSERT_TRUE(table.IsOpen());
    ASSERT_EQ(1500, table.GetRecordCount());
    // The table is read backwards too. The text is compared before the next read, as the returned
    // pointer may refer to a buffer that is used again.
    for (int i : backward)
    {
        ASSERT_STREQ(("record " + std::to_string(i)).c_str(), table.ReadStringAttribute(i, 0));
        ASSERT_EQ(i * 0.25, table.ReadDoubleAttribute(i, 1));
    }
    // Records are numbered 0 to 1499, so 1500 is the first that does not exist and gives null, not
    // an empty text.
    EXPECT_EQ(nullptr, table.ReadStringAttribute(1500, 0)) << "past the last record";
}

} // namespace HxShapeFileTests
