// The map log file for the map-comparison program: its lines, merged with what an earlier pass or
// run left, byte for byte.

#include "HxXvcLogFile.h"

#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace HxXvcLogFileTests
{

using LandweaveTest::ReadTextFile;

namespace
{
void WriteText(const boost::filesystem::path& file, const std::string& text)
{
    std::ofstream(file.string(), std::ios::binary) << text;
}
} // namespace

TEST(HxXvcLogFile, MergesThePassIntoTheLinesOfEarlierPassesSortedAndOnce)
{
    const HxXvcLogFile::Entries pass = {
        {"Land use", {"Land_use_model\\run1\\Land use_2010.rst", "Land_use_model\\run1\\Land use_2011.rst"}},
        {"Density", {"Cities\\run1\\Density_2010.rst"}}};
    struct Case
    {
        const char* name;
        const char* before; // null: no log file yet
        bool mask;
        const char* after;
    };
    const Case cases[] = {
        {"new file", nullptr, false,
         "LegendsDir=Legends\n"
         "Density=Cities\\run1\\Density_2010.rst\n"
         "Land use=Land_use_model\\run1\\Land use_2010.rst\n"
         "Land use=Land_use_model\\run1\\Land use_2011.rst\n"},
        {"with the mask collection", nullptr, true,
         "MaskCollectionFile=regions.msk\n"
         "LegendsDir=Legends\n"
         "Density=Cities\\run1\\Density_2010.rst\n"
         "Land use=Land_use_model\\run1\\Land use_2010.rst\n"
         "Land use=Land_use_model\\run1\\Land use_2011.rst\n"},
        // A moment logged twice gives one line; other runs' lines stay; the palettes line, a stale
        // mask line and lines without '=' go; the mask line follows the file, not the old line.
        {"merged",
         "palettesdir=Palettes\nMASKCOLLECTIONFILE=old.msk\nLegendsDir=Other\nno equals sign\n"
         "Land use=Land_use_model\\run0\\Land use_2010.rst\n"
         "Land use=Land_use_model\\run1\\Land use_2010.rst\n"
         "Zones=a=b\n",
         false,
         "LegendsDir=Legends\n"
         "Density=Cities\\run1\\Density_2010.rst\n"
         "Land use=Land_use_model\\run0\\Land use_2010.rst\n"
         "Land use=Land_use_model\\run1\\Land use_2010.rst\n"
         "Land use=Land_use_model\\run1\\Land use_2011.rst\n"
         "Zones=a=b\n"},
    };
    for (const Case& c : cases)
    {
        LandweaveTest::TempDir folder;
        const boost::filesystem::path log = folder.Path() / "maps.log";
        if (c.before != nullptr)
            WriteText(log, c.before);
        if (c.mask)
            WriteText(folder.Path() / "regions.msk", "<maskcollection/>");
        ASSERT_TRUE(HxXvcLogFile::Merge(log.string(), pass)) << c.name;
        EXPECT_EQ(ReadTextFile(log.string()), c.after) << c.name;
        // A second pass of the same moments changes nothing.
        ASSERT_TRUE(HxXvcLogFile::Merge(log.string(), pass)) << c.name;
        EXPECT_EQ(ReadTextFile(log.string()), c.after) << c.name;
    }
}

TEST(HxXvcLogFile, ALogFileThatCannotBeWrittenStaysAsItWas)
{
    LandweaveTest::TempDir folder;
    const HxXvcLogFile::Entries pass = {{"Land use", {"b\\run1\\m_2010.rst"}}};
    // A folder in the log file's place, and a log file in a folder that does not exist.
    boost::filesystem::create_directory(folder.Path() / "maps.log");
    EXPECT_FALSE(HxXvcLogFile::Merge((folder.Path() / "maps.log").string(), pass));
    EXPECT_TRUE(boost::filesystem::is_directory(folder.Path() / "maps.log"));
    EXPECT_FALSE(HxXvcLogFile::Merge((folder.Path() / "missing" / "maps.log").string(), pass));
    EXPECT_FALSE(boost::filesystem::exists(folder.Path() / "missing"));
}

} // namespace HxXvcLogFileTests
