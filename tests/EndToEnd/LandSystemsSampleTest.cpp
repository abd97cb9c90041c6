/*
 * Runs the sample generator into temporary folders and checks what it writes. One test compares
 * the default output with the committed sample, first as sets of relative names and then file by
 * file. The others read single files back, to check the legends and project settings, and to see
 * that size, years and seed reach the output. No test writes to the committed folder.
 */
#include "LandSystemsSample.h"

#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace LandSystemsSampleTests
{

namespace fs = std::filesystem;

using LandweaveTest::ReadTextFile;
using LandweaveTest::TempDir;

namespace
{

const fs::path CommittedSample = fs::path(LANDWEAVE_SAMPLES_DIR) / "land-systems";

// The files of the committed sample that the generator does not write.
const std::set<std::string> HandWritten = {"README.md", ".gitignore"};

// Names come back relative to the folder and with forward slashes on every platform, so sets taken
// from different roots can be compared directly.
std::set<std::string> FilesBelow(const fs::path& folder)
{
    std::set<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    {
        // The test below matches "work" itself and paths such as "work/a.txt", but not
        // "workshop.txt". Skipping does not stop the descent, so each nested entry is tested too.
        const std::string name = entry.path().lexically_relative(folder).generic_string();
        // A run of the committed sample leaves its results in "work"; they are not part of it.
        if (name == "work" || name.compare(0, 5, "work/") == 0)
            continue;
        if (entry.is_regular_file() && HandWritten.count(name) == 0)
            files.insert(name);
    }
    return files;
}

TEST(LandSystemsSampleTest, GeneratorWritesTheCommittedSampleByteForByte)
{
    TempDir folder;
    const auto written = LandSystemsSample::Write(LandSystemsSample::Options(), folder.Path().string());
    std::set<std::string> names;
    for (const fs::path& file : written)
        names.insert(file.generic_string());
    // The returned list must match what is on disk, so a file written but not reported fails here,
    // as does one reported but not written.
    EXPECT_EQ(names, FilesBelow(folder.Path().string()));
    EXPECT_EQ(names, FilesBelow(CommittedSample));
    // Comparing inside EXPECT_TRUE keeps whole file contents out of the failure message, and the
    // loop goes on to name every file that differs.
    for (const std::string& name : names)
        EXPECT_TRUE(ReadTextFile((CommittedSample / name).string()) ==
                    ReadTextFile((folder.Path() / name).string()))
            << name << " differs from what the generator writes; regenerate the sample with "
            << "make-land-systems-sample samples/land-systems";
}

TEST(LandSystemsSampleTest, TheDesktopFindsItsLegendAndOpensTheProjectAsAStaticModel)
{
    TempDir folder;
    LandSystemsSample::Write(LandSystemsSample::Options(), folder.Path().string());
    // The land-use maps page opens its maps with "land_use.txt": the land systems' own classes and colours.
    const std::string landUse = ReadTextFile((folder.Path() / "Legends/land_use.txt").string());
    // Two empty texts would pass the comparison that follows.
    EXPECT_FALSE(landUse.empty());
    EXPECT_EQ(ReadTextFile((folder.Path() / "Legends/LandSystems.txt").string()), landUse);
    const std::string project = ReadTextFile((folder.Path() / LandSystemsSample::ProjectFileName).string());
    EXPECT_NE(std::string::npos, project.find("<GuiSettings>\n    <ModelType>static</ModelType>\n  </GuiSettings>"));
}

TEST(LandSystemsSampleTest, OptionsShapeTheProjectAndTheSeedTheLandscape)
{
    TempDir a, b, c;
    LandSystemsSample::Options small;
    small.rows = 20;
    small.cols = 30;
    small.years = 3;
    LandSystemsSample::Write(small, a.Path().string());
    LandSystemsSample::Write(small, b.Path().string());
    // Copying the small options leaves the seed as the only difference, so a changed map must come
    // from it. The default seed must not be 7.
    LandSystemsSample::Options otherSeed = small;
    otherSeed.seed = 7;
    LandSystemsSample::Write(otherSeed, c.Path().string());

    const std::string map = ReadTextFile((a.Path() / "maps/landsystems.asc").string());
    // Position 0 means the header must open the file, with columns before rows.
    EXPECT_EQ(0u, map.find("ncols 30\nnrows 20\n"));
    EXPECT_EQ(map, ReadTextFile((b.Path() / "maps/landsystems.asc").string()));
    EXPECT_NE(map, ReadTextFile((c.Path() / "maps/landsystems.asc").string()));
    const std::string project = ReadTextFile((a.Path() / LandSystemsSample::ProjectFileName).string());
    EXPECT_NE(std::string::npos, project.find("<EndYear>2013</EndYear>"));
    EXPECT_NE(std::string::npos, project.find("<elem>2013-Jan-01 00:00:00</elem>"));
}

} // namespace

} // namespace LandSystemsSampleTests
