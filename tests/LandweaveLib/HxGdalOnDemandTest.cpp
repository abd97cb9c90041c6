// GDAL and the libraries it brings load with the first file the library opens, from the raster file
// layer beside the library: a program that opens no file starts without them, and one standing
// outside the installation's folder finds the layer all the same.
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveTestSupport.h"
#include "MapData/HxGdalModule.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <stdexcept>
#include <string>

#include <link.h>

namespace HxGdalOnDemandTests
{

namespace fs = boost::filesystem;
using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::GetRasterMapInfo;
using LandweaveLib::MapData::HxRasterMapInfo;
using LandweaveLib::MapData::HxSupportedDrivers;
namespace detail = LandweaveLib::MapData::detail;

namespace
{
// Whether a loaded object's file name contains `name`.
bool IsLoaded(const std::string& name)
{
    struct Search
    {
        const std::string& name;
        bool found = false;
    } search{name};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data)
        {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name != nullptr && std::string(info->dlpi_name).find(s->name) != std::string::npos)
                s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

// Expects `action` to throw a runtime_error whose text contains every one of `parts`.
template <class Action> void ExpectFailure(Action action, std::initializer_list<std::string> parts)
{
    try
    {
        action();
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        for (const std::string& part : parts)
            EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what() << "\nlacks: " << part;
    }
}
} // namespace

TEST(HxGdalOnDemand, GdalLoadsWithTheFirstFileTheLibraryOpensAndItsDriversAfterEachDestroy)
{
    ASSERT_FALSE(IsLoaded("libgdal.so")) << "this program must not link GDAL";
    ASSERT_FALSE(IsLoaded("libLandweaveGdal.so"));

    // The table, its filters and names that are no local file need no GDAL.
    HxSupportedDrivers::InitOnFirstUse();
    EXPECT_NE(HxSupportedDrivers::Instance().GetFileFilter(true).find("*.tif"), std::string::npos);
    ASSERT_NE(HxSupportedDrivers::Instance().GetDriverInfo(fs::path(".asc")), nullptr);
    EXPECT_FALSE(GetRasterMapInfo(HxFileName()).isValid);
    EXPECT_FALSE(GetRasterMapInfo(HxFileName("/vsicurl/http://example.invalid/a.tif")).isValid);
    EXPECT_FALSE(IsLoaded("libgdal.so"));
    EXPECT_EQ(nullptr, detail::GdalIfLoaded());

    LandweaveTest::TempDir dir;
    std::ofstream(dir.File("small.asc")) << "ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 10\n"
                                            "NODATA_value -9999\n1 2 3\n4 5 -9999\n";
    const HxRasterMapInfo info = GetRasterMapInfo(HxFileName(dir.File("small.asc")));
    EXPECT_TRUE(info.isValid);
    EXPECT_EQ(2u, info.nRows);
    EXPECT_EQ(3u, info.nCols);
    EXPECT_TRUE(info.hasNoDataValue);
    EXPECT_TRUE(IsLoaded("libgdal.so"));
    EXPECT_TRUE(IsLoaded("libLandweaveGdal.so"));
    EXPECT_NE(nullptr, detail::GdalIfLoaded());

    // Destroy shuts the drivers down; the next start registers them again, at once with `Init`.
    HxSupportedDrivers::Destroy();
    EXPECT_EQ(nullptr, detail::GdalIfLoaded());
    HxSupportedDrivers::Init();
    EXPECT_NE(nullptr, detail::GdalIfLoaded());
    EXPECT_TRUE(GetRasterMapInfo(HxFileName(dir.File("small.asc"))).isValid);
    HxSupportedDrivers::Destroy();
}

TEST(HxGdalOnDemand, TheLayerIsTakenFromTheLibrarysFolderAndAFailedLoadNamesFileAndReason)
{
    const std::string expected = (fs::path(LANDWEAVE_BIN_DIR) / "libLandweaveGdal.so").string();
    EXPECT_TRUE(fs::equivalent(expected, detail::GdalModulePath()));

    LandweaveTest::TempDir dir;
    const std::string missing = dir.File("libLandweaveGdal.so");
    ExpectFailure([&] { detail::LoadGdalModule(missing); },
                  {"Cannot load the raster file support '" + missing + "': ", "No such file"});
    std::ofstream(dir.File("text.so")) << "not a library\n";
    ExpectFailure([&] { detail::LoadGdalModule(dir.File("text.so")); },
                  {"Cannot load the raster file support '" + dir.File("text.so") + "': "});
    // A library without the entry, even one whose dependencies have it.
    const std::string core = (fs::path(LANDWEAVE_BIN_DIR) / "libLandweaveLib.so").string();
    ExpectFailure([&] { detail::LoadGdalModule(core); }, {"'" + core + "': it has no entry 'LandweaveGdalModule'."});
}

} // namespace HxGdalOnDemandTests
