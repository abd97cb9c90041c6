// GDAL and the libraries it brings load with the first file the library opens, from the raster file
// layer beside the library: a program that opens no file starts without them, and one standing
// outside the installation's folder finds the layer all the same.
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveTestSupport.h"
#include "MapData/HxGdalModule.h"
#include "port/HxDynamicLoader.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include <elf.h>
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
    // A library without the entries, even one whose dependencies have them.
    const std::string core = (fs::path(LANDWEAVE_BIN_DIR) / "libLandweaveLib.so").string();
    ExpectFailure([&] { detail::LoadGdalModule(core); },
                  {"'" + core + "': it has no entry 'LandweaveGdalModuleInterfaceVersion'."});
}

// A layer cut short by an interrupted copy would end the process with SIGBUS inside the loader, one
// of another kind would not load or would crash at the first call: each is refused before it is
// loaded, with the file and the reason, and the program goes on reading maps.
TEST(HxGdalOnDemand, ALayerCutShortOrOfAnotherKindIsRefusedBeforeItIsLoaded)
{
    const std::string layer = (fs::path(LANDWEAVE_BIN_DIR) / "libLandweaveGdal.so").string();
    const std::string bytes = LandweaveTest::ReadTextFile(layer);
    ASSERT_GT(bytes.size(), 4096u);
    const std::string size = std::to_string(bytes.size());
    const auto patched = [&](std::size_t offset, const void* value, std::size_t length)
    {
        std::string copy = bytes;
        copy.replace(offset, length, static_cast<const char*>(value), length);
        return copy;
    };
    const unsigned char otherClass = ELFCLASS32;
    ElfW(Ehdr) header;
    std::memcpy(&header, bytes.data(), sizeof header);
    const uint16_t otherMachine = header.e_machine == EM_X86_64 ? EM_AARCH64 : EM_X86_64;
    // Where the loaded segments end: a file cut before it faults in the loader, not only in a debugger.
    std::size_t loaded = 0;
    for (std::size_t i = 0; i < header.e_phnum; ++i)
    {
        ElfW(Phdr) segment;
        std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_type == PT_LOAD)
            loaded = std::max<std::size_t>(loaded, segment.p_offset + segment.p_filesz);
    }
    ASSERT_GT(loaded, 4096u);
    const uint16_t executable = ET_EXEC;
    const struct
    {
        const char* name;
        std::string content;
        std::string reason;
    } cases[] = {
        {"empty.so", "", "it is no shared library: the file has no ELF header."},
        {"header.so", bytes.substr(0, 40),
         "it is cut short: the file has 40 bytes, its ELF headers describe 64."},
        {"segments.so", bytes.substr(0, loaded / 2),
         "it is cut short: the file has " + std::to_string(loaded / 2) + " bytes, its ELF headers describe " +
             size + "."},
        {"one-byte-short.so", bytes.substr(0, bytes.size() - 1),
         "it is cut short: the file has " + std::to_string(bytes.size() - 1) +
             " bytes, its ELF headers describe " + size + "."},
        {"class.so", patched(EI_CLASS, &otherClass, 1), "it is a 32-bit library; this program is 64-bit."},
        {"machine.so", patched(offsetof(ElfW(Ehdr), e_machine), &otherMachine, 2),
         "it is built for another machine (ELF machine " + std::to_string(otherMachine) +
             ", this program's is "},
        {"program.so", patched(offsetof(ElfW(Ehdr), e_type), &executable, 2),
         "it is no shared library (ELF file type 2)."},
    };
    LandweaveTest::TempDir dir;
    for (const auto& c : cases)
    {
        const std::string path = dir.File(c.name);
        LandweaveTest::WriteTextFile(path, c.content);
        ExpectFailure([&] { detail::LoadGdalModule(path); },
                      {"Cannot load the raster file support '" + path + "': " + c.reason});
        std::string reason;
        EXPECT_FALSE(LandweaveLib::Port::IsLoadableLibraryFile(path, reason)) << c.name;
    }
    // The whole file passes; it is not loaded a second time from another place.
    LandweaveTest::WriteTextFile(dir.File("whole.so"), bytes);
    std::string reason;
    EXPECT_TRUE(LandweaveLib::Port::IsLoadableLibraryFile(dir.File("whole.so"), reason)) << reason;
    EXPECT_TRUE(LandweaveLib::Port::IsLoadableLibraryFile(layer, reason)) << reason;

    std::ofstream(dir.File("small.asc")) << "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n7\n";
    EXPECT_TRUE(GetRasterMapInfo(HxFileName(dir.File("small.asc"))).isValid);
}

// A layer built for another interface version would call other functions than the library means:
// it is refused before its object is asked for (the stand-in's object ends the process).
TEST(HxGdalOnDemand, ALayerOfAnotherInterfaceVersionOrWithoutItsObjectIsRefused)
{
    const std::string other = LANDWEAVE_GDAL_OTHER_VERSION;
    ExpectFailure([&] { detail::LoadGdalModule(other); },
                  {"Cannot load the raster file support '" + other +
                   "': it was built for interface version " +
                   std::to_string(detail::kGdalModuleInterfaceVersion + 1) + ", this library needs version " +
                   std::to_string(detail::kGdalModuleInterfaceVersion) + "."});
    const std::string without = LANDWEAVE_GDAL_WITHOUT_OBJECT;
    ExpectFailure(
        [&] { detail::LoadGdalModule(without); },
        {"Cannot load the raster file support '" + without + "': it has no entry 'LandweaveGdalModule'."});

    LandweaveTest::TempDir dir;
    std::ofstream(dir.File("small.asc")) << "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n7\n";
    EXPECT_TRUE(GetRasterMapInfo(HxFileName(dir.File("small.asc"))).isValid);
}

} // namespace HxGdalOnDemandTests
