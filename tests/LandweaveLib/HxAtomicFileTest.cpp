#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

namespace fs = boost::filesystem;

TEST(HxAtomicFile, ReplacesContentsOrLeavesEverythingAsItWas)
{
    LandweaveTest::TempDir dir;
    const std::string path = dir.File("settings.ini");
    ASSERT_TRUE(LandweaveLib::IO::WriteFileAtomically(path, std::string("first\n")));
    EXPECT_EQ("first\n", LandweaveTest::ReadTextFile(path));
    ASSERT_TRUE(LandweaveLib::IO::WriteFileAtomically(path, std::string("second\n")));
    EXPECT_EQ("second\n", LandweaveTest::ReadTextFile(path));
    ASSERT_TRUE(LandweaveLib::IO::WriteFileAtomically(path, std::string()));
    EXPECT_EQ("", LandweaveTest::ReadTextFile(path));

    EXPECT_FALSE(LandweaveLib::IO::WriteFileAtomically(dir.File("no/such/folder.txt"), std::string("x")));
    fs::create_directory(dir.Path() / "folder");
    EXPECT_FALSE(LandweaveLib::IO::WriteFileAtomically(dir.File("folder"), std::string("x")));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "folder"));

    std::size_t entries = 0;
    for (fs::directory_iterator it(dir.Path()), end; it != end; ++it)
        ++entries;
    EXPECT_EQ(2u, entries) << "only settings.ini and folder, no temporary files";
}

TEST(HxAtomicFile, TemporarySiblingsAreHiddenAndDistinct)
{
    const std::string a = LandweaveLib::IO::TemporarySiblingName("/data/maps/x.tif");
    const std::string b = LandweaveLib::IO::TemporarySiblingName("/data/maps/x.tif");
    EXPECT_EQ(0u, a.find("/data/maps/.x.tif."));
    EXPECT_NE(a, b);
    EXPECT_EQ(0u, LandweaveLib::IO::TemporarySiblingName("x.tif").find(".x.tif."));
}
