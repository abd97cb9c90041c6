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
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <elf.h>
#include <link.h>
#include <sys/stat.h>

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

namespace
{
// The segment table and dynamic table of a library's bytes, for patching copies of it.
struct LibraryImage
{
    explicit LibraryImage(const std::string& bytes) : bytes(bytes)
    {
        std::memcpy(&header, bytes.data(), sizeof header);
        for (std::size_t i = 0; i < header.e_phnum; ++i)
        {
            ElfW(Phdr) segment;
            std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
            segments.push_back(segment);
            if (segment.p_type == PT_DYNAMIC)
                dynamic = i;
        }
    }

    const ElfW(Phdr) & Dynamic() const { return segments.at(dynamic); }
    std::size_t SegmentOffset(std::size_t index) const { return header.e_phoff + index * sizeof(ElfW(Phdr)); }
    // The offset of the dynamic entry `i`; the table stands where its segment says in these files.
    std::size_t EntryOffset(std::size_t i) const { return Dynamic().p_offset + i * sizeof(ElfW(Dyn)); }
    ElfW(Dyn) Entry(std::size_t i) const
    {
        ElfW(Dyn) entry;
        std::memcpy(&entry, bytes.data() + EntryOffset(i), sizeof entry);
        return entry;
    }
    std::size_t Entries() const { return Dynamic().p_filesz / sizeof(ElfW(Dyn)); }
    // The index of the first entry with `tag`.
    std::size_t Find(int64_t tag) const
    {
        for (std::size_t i = 0; i < Entries(); ++i)
            if (Entry(i).d_tag == tag)
                return i;
        ADD_FAILURE() << "no dynamic entry " << tag;
        return 0;
    }

    // A copy with the entry of `tag` given `value`.
    std::string WithValue(int64_t tag, uint64_t value) const
    {
        std::string copy = bytes;
        ElfW(Dyn) entry = Entry(Find(tag));
        entry.d_un.d_val = value;
        std::memcpy(copy.data() + EntryOffset(Find(tag)), &entry, sizeof entry);
        return copy;
    }

    std::string bytes;
    ElfW(Ehdr) header{};
    std::vector<ElfW(Phdr)> segments;
    std::size_t dynamic = 0;
};
} // namespace

// A copy whose length was set before its bytes stopped (zeros from there on) passes the size checks
// but ends the process with SIGSEGV in the loader, which reads the dynamic section first; so does a
// damaged dynamic section. Each is refused before the loader sees it.
TEST(HxGdalOnDemand, ALayerWithADamagedDynamicSectionIsRefusedBeforeItIsLoaded)
{
    const std::string layer = (fs::path(LANDWEAVE_BIN_DIR) / "libLandweaveGdal.so").string();
    const LibraryImage image(LandweaveTest::ReadTextFile(layer));
    const std::string& bytes = image.bytes;
    constexpr std::size_t kKept = 64 * 1024;
    ASSERT_GT(image.Dynamic().p_offset, kKept) << "the zeros must cover the dynamic section";

    std::string zeroTail = bytes;
    std::fill(zeroTail.begin() + kKept, zeroTail.end(), '\0');
    // No entry ends the table: every null entry, the end and the padding after it, made another.
    std::string unended = bytes;
    for (std::size_t i = 0; i < image.Entries(); ++i)
        if (image.Entry(i).d_tag == DT_NULL)
        {
            const ElfW(Dyn) debug{DT_DEBUG, {0}};
            std::memcpy(unended.data() + image.EntryOffset(i), &debug, sizeof debug);
        }
    // The dynamic segment where no loaded segment is.
    std::string unloaded = bytes;
    ElfW(Phdr) moved = image.Dynamic();
    moved.p_vaddr += 0x40000000;
    std::memcpy(unloaded.data() + image.SegmentOffset(image.dynamic), &moved, sizeof moved);
    const uint64_t past = 0x40000000;
    const uint64_t strings = image.Entry(image.Find(DT_STRSZ)).d_un.d_val;

    const struct
    {
        const char* name;
        std::string content;
    } cases[] = {
        {"zero-tail.so", zeroTail},
        {"unended.so", unended},
        {"unloaded.so", unloaded},
        {"strings-elsewhere.so", image.WithValue(DT_STRTAB, past)},
        {"strings-too-long.so", image.WithValue(DT_STRSZ, bytes.size())},
        {"symbols-elsewhere.so", image.WithValue(DT_SYMTAB, past)},
        {"hash-elsewhere.so", image.WithValue(DT_GNU_HASH, past)},
        {"relocations-elsewhere.so", image.WithValue(DT_RELA, past)},
        {"needed-past-the-strings.so", image.WithValue(DT_NEEDED, strings)},
    };
    LandweaveTest::TempDir dir;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        LandweaveTest::WriteTextFile(path, c.content);
        ASSERT_EQ(bytes.size(), c.content.size());
        std::string reason;
        EXPECT_FALSE(LandweaveLib::Port::IsLoadableLibraryFile(path, reason));
        EXPECT_EQ("its dynamic section is damaged.", reason);
        ExpectFailure([&] { detail::LoadGdalModule(path); }, {"Cannot load the raster file support '" + path +
                                                              "': its dynamic section is damaged."});
    }
    EXPECT_FALSE(IsLoaded("zero-tail.so"));
}

// What the system loads passes: every library this process has loaded (the system's among them)
// and every library built beside it.
TEST(HxGdalOnDemand, EveryLoadedAndEveryBuiltLibraryPassesTheCheck)
{
    std::vector<std::string> files;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data)
        {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/')
                static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
            return 0;
        },
        &files);
    ASSERT_GE(files.size(), 3u);
    for (const fs::directory_entry& entry : fs::directory_iterator(LANDWEAVE_BIN_DIR))
        if (entry.path().extension() == ".so" && fs::is_regular_file(entry.path()))
            files.push_back(entry.path().string());
    for (const std::string& file : files)
    {
        std::string reason;
        EXPECT_TRUE(LandweaveLib::Port::IsLoadableLibraryFile(file, reason)) << file << ": " << reason;
    }
}

// A named pipe at the layer's name would hold the check's open, and the loader's, until something
// writes to it; a folder or a device is no library either. Each is refused at once, saying what it is.
TEST(HxGdalOnDemand, WhatIsNoRegularFileIsRefusedWithoutWaiting)
{
    LandweaveTest::TempDir dir;
    const std::string pipe = dir.File("pipe.so");
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    fs::create_symlink(pipe, dir.File("link-to-pipe.so"));
    fs::create_directory(dir.File("folder.so"));
    const struct
    {
        std::string path;
        std::string reason;
    } cases[] = {
        {pipe, "it is not a regular file but a named pipe (FIFO)."},
        {dir.File("link-to-pipe.so"), "it is not a regular file but a named pipe (FIFO)."},
        {dir.File("folder.so"), "it is not a regular file but a folder."},
        {"/dev/zero", "it is not a regular file but a character device."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        const auto start = std::chrono::steady_clock::now();
        std::string reason;
        EXPECT_FALSE(LandweaveLib::Port::IsLoadableLibraryFile(c.path, reason));
        EXPECT_EQ(c.reason, reason);
        ExpectFailure([&] { detail::LoadGdalModule(c.path); },
                      {"Cannot load the raster file support '" + c.path + "': " + c.reason});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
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
