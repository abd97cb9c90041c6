#include "port/HxShapeWriteHooks.h"

#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cerrno>
#include <string>
#include <vector>

namespace HxShapeWriteHooksTests
{

using LandweaveLib::port::ShapeWriteSession;
using LandweaveTest::ReadTextFile;
using LandweaveTest::TempDir;

namespace
{

/// Writes `records` arcs and table rows through `hooks`, the way writers use the library: records
/// appended field by field, then an earlier shape and an earlier row written again, which makes the
/// library seek back and read the row before it changes it.
void WriteLayer(const std::string& base, int records, SAHooks* hooks)
{
    SHPHandle shp = SHPCreateLL((base + ".shp").c_str(), SHPT_ARC, hooks);
    DBFHandle dbf = DBFCreateLL((base + ".dbf").c_str(), "UTF-8", hooks);
    ASSERT_NE(shp, nullptr);
    ASSERT_NE(dbf, nullptr);
    ASSERT_GE(DBFAddField(dbf, "NAME", FTString, 12, 0), 0);
    ASSERT_GE(DBFAddField(dbf, "SPEED", FTDouble, 10, 3), 0);
    ASSERT_GE(DBFAddField(dbf, "LANES", FTInteger, 4, 0), 0);
    const auto shape = [](int i, double shift)
    {
        const double x[] = {i * 10.0, i * 10.0 + 3.5 + shift, i * 10.0 + 7.25};
        const double y[] = {i * 0.5, i * 0.5 - 2.0, i * 0.5 + shift};
        return SHPCreateSimpleObject(SHPT_ARC, 3, x, y, nullptr);
    };
    for (int i = 0; i < records; ++i)
    {
        SHPObject* object = shape(i, 0.0);
        EXPECT_EQ(SHPWriteObject(shp, -1, object), i);
        SHPDestroyObject(object);
        EXPECT_TRUE(DBFWriteStringAttribute(dbf, i, 0, ("road " + std::to_string(i)).c_str()));
        if (i % 5 == 0)
            EXPECT_TRUE(DBFWriteNULLAttribute(dbf, i, 1));
        else
            EXPECT_TRUE(DBFWriteDoubleAttribute(dbf, i, 1, 30.0 + i * 0.125));
        EXPECT_TRUE(DBFWriteIntegerAttribute(dbf, i, 2, 1 + i % 3));
    }
    if (records > 2)
    {
        SHPObject* object = shape(1, 1.5);
        EXPECT_EQ(SHPWriteObject(shp, 1, object), 1);
        SHPDestroyObject(object);
        EXPECT_TRUE(DBFWriteIntegerAttribute(dbf, 1, 2, 9));
        EXPECT_TRUE(DBFWriteStringAttribute(dbf, records - 1, 0, "last"));
    }
    SHPClose(shp);
    DBFClose(dbf);
}

} // namespace

TEST(ShapeWriteHooks, FilesHoldTheBytesTheLibraryWritesThroughStandardStreams)
{
    // None, a few, and enough records that the hooks write their run out several times on the way.
    for (const int records : {0, 1, 3, 40000})
    {
        TempDir dir;
        SAHooks standard;
        SASetupDefaultHooks(&standard);
        WriteLayer(dir.File("standard"), records, &standard);
        ShapeWriteSession session;
        WriteLayer(dir.File("hooked"), records, session.Hooks());
        EXPECT_EQ(session.Error(), 0);
        for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
        {
            const std::string expected = ReadTextFile(dir.File(std::string("standard") + extension));
            EXPECT_FALSE(expected.empty()) << extension;
            EXPECT_TRUE(ReadTextFile(dir.File(std::string("hooked") + extension)) == expected)
                << records << " records, " << extension;
        }
    }
}

TEST(ShapeWriteHooks, AFailedWriteReachesTheSessionAlsoWhenItHappensAtTheClose)
{
    struct Case
    {
        std::size_t bytes;
        const char* what;
    } cases[] = {{10, "kept until the close"}, {3 * 1024 * 1024, "written out on the way"}};
    for (const Case& c : cases)
    {
        ShapeWriteSession session;
        SAHooks* hooks = session.Hooks();
        SAFile file = hooks->FOpen("/dev/full", "wb");
        ASSERT_NE(file, nullptr);
        std::vector<char> bytes(c.bytes, 'x');
        hooks->FWrite(bytes.data(), 1, bytes.size(), file);
        hooks->FClose(file);
        EXPECT_EQ(session.Error(), ENOSPC) << c.what;
    }

    // A session sees the failures of the files opened while it was the current one.
    ShapeWriteSession outer;
    {
        ShapeWriteSession inner;
        SAFile file = inner.Hooks()->FOpen("/dev/full", "wb");
        ASSERT_NE(file, nullptr);
        inner.Hooks()->FWrite(const_cast<char*>("x"), 1, 1, file);
        inner.Hooks()->FClose(file);
        EXPECT_EQ(inner.Error(), ENOSPC);
    }
    EXPECT_EQ(outer.Error(), 0);
    // An open that fails is the library's to handle: it tries other names.
    EXPECT_EQ(outer.Hooks()->FOpen("/no/such/folder/x.dbf", "rb"), nullptr);
    EXPECT_EQ(outer.Error(), 0);
}

} // namespace HxShapeWriteHooksTests
