// The parameter template comes first on purpose: the value functions of raster maps and arrays, and
// the XML form of raster maps included further down, must reach it by argument-dependent lookup.
#include "LandweaveSDK/HxParam.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxHdfFile.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveSDK/HxParamMemento.h"

#include "LandweaveTestSupport.h"
#include "ParamTestTypes.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace HxParameterValueSpecialisationsTests
{

namespace fs = boost::filesystem;
using LandweaveLib::File::HxFileName;
using LandweaveLib::File::HxFileNameCollection;
using LandweaveLib::IO::HxHdfFile4D;
using LandweaveLib::IO::HxHdfFile5D;
using LandweaveLib::MapData::ECallback;
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::ETiled;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxRasterMap;
using LandweaveLib::MapData::HxRasterMapType;
using LandweaveTest::TempDir;
using LandweaveTest::XmlDocument;
using ParamTest::TestBlock;

namespace
{

// ---------------------------------------------------------------------------------------------------
// The storage kinds that every raster test below runs with, alone and in every mixture of two. This
// is the one place that lists them: add ETiled and ECallback here (and, for a kind whose maps are
// not read from a file, a case in `LoadAs`) and every test runs with them.
struct StorageKind
{
    const char* name;
    HxRasterMapType type;
};
const StorageKind StorageKinds[] = {
    {"in memory", EInMemory},
    {"tiled", ETiled},
    {"callback", ECallback},
};

/// A map of `kind` named `file` and holding its cells; null when it cannot be read.
template <class T>
std::unique_ptr<HxRasterMap<T>> LoadAs(const StorageKind& kind, const HxFileName& file, bool readOnly = false)
{
    if (kind.type == ECallback)
    {
        // Callback cells come from no file: the file's cells, read in memory, sit behind a getter
        // and (unless read-only) a setter, and the map keeps the file's name.
        HxRasterMap<T> loaded(EInMemory);
        loaded.SetFileName(file);
        if (!loaded.Load(true))
            return nullptr;
        const uint32_t nRows = loaded.NRows();
        const uint32_t nCols = loaded.NCols();
        auto cells = std::make_shared<std::vector<T>>();
        cells->reserve(std::size_t(nRows) * nCols);
        for (auto it = std::as_const(loaded).begin(); it != std::as_const(loaded).end(); ++it)
            cells->push_back(*it);
        typename LandweaveLib::MapData::HxFunctionRasterMapCallback<T>::Setter setter;
        if (!readOnly)
            setter = [cells, nCols](uint32_t row, uint32_t col, T value) {
                (*cells)[std::size_t(row) * nCols + col] = value;
            };
        auto map = std::make_unique<HxRasterMap<T>>(
            nRows, nCols, loaded.GetExtentInfo(),
            [cells, nCols](uint32_t row, uint32_t col) { return (*cells)[std::size_t(row) * nCols + col]; },
            setter);
        if (loaded.HasNoDataValue())
            map->SetNoDataValue(true, loaded.GetNoDataValue());
        map->SetFileName(file);
        return map;
    }
    auto map = std::make_unique<HxRasterMap<T>>(kind.type);
    map->SetFileName(file);
    if (!map->Load(readOnly))
        return nullptr;
    return map;
}

/// The kind in which a loaded target of `target` kind reads the file of a source of `source` kind:
/// the source's, except that callback cells come from no file (the target's own kind then, in memory
/// when that is callback too).
HxRasterMapType ReadKind(const StorageKind& target, const StorageKind& source)
{
    if (source.type != ECallback)
        return source.type;
    return target.type != ECallback ? target.type : EInMemory;
}

/// A map of `kind` named `file` without cells.
template <class T> HxRasterMap<T> Unloaded(const StorageKind& kind, const HxFileName& file)
{
    HxRasterMap<T> map(kind.type);
    map.SetFileName(file);
    return map;
}
// ---------------------------------------------------------------------------------------------------

const HxExtentInfo Extent(100.0, 200.0, 3u, 4u, 10.0);

/// Writes a 3 x 4 raster file whose cell (r, c) holds 4r + c + 1, with the changes given as
/// (row, col, value), and the no-data value when `noData` is set.
template <class T>
HxFileName WriteRaster(const std::string& path, std::vector<std::tuple<uint32_t, uint32_t, T>> changes = {},
                       const T* noData = nullptr, const HxExtentInfo& extent = Extent, uint32_t rows = 3)
{
    HxRasterMap<T> map(rows, 4, extent, T(), EInMemory);
    for (uint32_t r = 0; r < rows; ++r)
    {
        auto it = map.beginRow(r);
        for (uint32_t c = 0; c < 4; ++c, ++it)
            *it = static_cast<T>(4 * r + c + 1);
    }
    for (const auto& change : changes)
    {
        auto it = map.begin();
        it.Advance(static_cast<int32_t>(std::get<0>(change)), static_cast<int32_t>(std::get<1>(change)));
        *it = std::get<2>(change);
    }
    if (noData != nullptr)
        map.SetNoDataValue(true, *noData);
    const HxFileName file(path);
    EXPECT_TRUE(map.Export(file)) << path;
    return file;
}

/// Sets the cell (row, col) of a map with cells, through the generic cell iterator.
template <class T> void SetCell(HxRasterMap<T>& map, uint32_t row, uint32_t col, T value)
{
    auto it = map.begin();
    it.Advance(static_cast<int32_t>(row), static_cast<int32_t>(col));
    *it = value;
}

template <class T> T Cell(const HxRasterMap<T>& map, uint32_t row, uint32_t col)
{
    auto it = map.begin();
    it.Advance(static_cast<int32_t>(row), static_cast<int32_t>(col));
    return *it;
}

// The raster drivers are registered while it lives.
class RasterDrivers
{
public:
    RasterDrivers() { LandweaveLib::MapData::HxSupportedDrivers::Init(); }
    ~RasterDrivers() { LandweaveLib::MapData::HxSupportedDrivers::Destroy(); }
    RasterDrivers(const RasterDrivers&) = delete;
    RasterDrivers& operator=(const RasterDrivers&) = delete;
};

template <class T> class RasterValueFunctions : public ::testing::Test
{
protected:
    RasterDrivers drivers;
    TempDir dir;
};

using CellTypes = ::testing::Types<unsigned char, short, unsigned short, int, unsigned int, float, double>;
TYPED_TEST_SUITE(RasterValueFunctions, CellTypes);

} // namespace

TYPED_TEST(RasterValueFunctions, EqualNamesCompareEqualWithoutReadingAFile)
{
    using T = TypeParam;
    const HxFileName missing(this->dir.File("never/written.tif"));
    const HxFileName base = WriteRaster<T>(this->dir.File("base.tif"));
    for (const StorageKind& a : StorageKinds)
    {
        for (const StorageKind& b : StorageKinds)
        {
            SCOPED_TRACE(std::string(a.name) + " / " + b.name);
            // The file does not exist: equal names decide alone.
            EXPECT_TRUE(CompareParameterValues(Unloaded<T>(a, missing), Unloaded<T>(b, missing)));
            // A cell changed in memory and not stored does not count either.
            auto changed = LoadAs<T>(a, base);
            ASSERT_TRUE(changed);
            SetCell<T>(*changed, 1, 1, T(99));
            EXPECT_TRUE(CompareParameterValues(*changed, Unloaded<T>(b, base)));
            EXPECT_TRUE(CompareParameterValues(Unloaded<T>(b, base), *changed));
            // The no-file value equals itself and nothing else.
            EXPECT_TRUE(CompareParameterValues(Unloaded<T>(a, HxFileName()), Unloaded<T>(b, HxFileName())));
            EXPECT_FALSE(CompareParameterValues(Unloaded<T>(a, HxFileName()), Unloaded<T>(b, base)));
            EXPECT_FALSE(CompareParameterValues(*changed, Unloaded<T>(b, HxFileName())));
        }
    }
}

TYPED_TEST(RasterValueFunctions, DifferentNamesCompareTheirCells)
{
    using T = TypeParam;
    const T noDataA = T(7);
    const T noDataB = T(42);
    const HxFileName base = WriteRaster<T>(this->dir.File("base.tif"));
    const HxFileName copy = WriteRaster<T>(this->dir.File("copy.tif"));
    const HxFileName changed = WriteRaster<T>(this->dir.File("changed.tif"), {{2, 3, T(50)}});
    // Cell (0, 0) is no-data in both, by different no-data values; the other cells are base's.
    const HxFileName noData1 = WriteRaster<T>(this->dir.File("nodata1.tif"), {{0, 0, noDataA}}, &noDataA);
    const HxFileName noData2 = WriteRaster<T>(this->dir.File("nodata2.tif"), {{0, 0, noDataB}}, &noDataB);
    // Cell (0, 0) differs and is no-data in the first map only.
    const HxFileName noDataOnly = WriteRaster<T>(this->dir.File("nodataonly.tif"), {{0, 0, noDataB}});
    // Cell (0, 0) holds the first map's no-data value as an ordinary value: equal values match.
    const HxFileName sameValue = WriteRaster<T>(this->dir.File("samevalue.tif"), {{0, 0, noDataA}});
    const HxFileName shifted =
        WriteRaster<T>(this->dir.File("shifted.tif"), {}, nullptr, HxExtentInfo(110.0, 200.0, 3u, 4u, 10.0));
    const HxFileName shorter = WriteRaster<T>(this->dir.File("shorter.tif"), {}, nullptr,
                                              HxExtentInfo(100.0, 200.0, 2u, 4u, 10.0), 2);
    const HxFileName missing(this->dir.File("missing.tif"));

    const struct
    {
        const char* name;
        HxFileName a;
        HxFileName b;
        bool equal;
    } cases[] = {
        {"two copies of one file", base, copy, true},
        {"one cell changed", base, changed, false},
        {"no-data in both by different values", noData1, noData2, true},
        {"no-data in one map only", noData1, noDataOnly, false},
        {"equal values, no-data in one map only", noData1, sameValue, true},
        {"another extent", base, shifted, false},
        {"fewer rows", base, shorter, false},
        {"a missing file", base, missing, false},
    };
    for (const StorageKind& kindA : StorageKinds)
    {
        for (const StorageKind& kindB : StorageKinds)
        {
            for (const auto& c : cases)
            {
                SCOPED_TRACE(std::string(c.name) + ", " + kindA.name + " / " + kindB.name);
                // Both unloaded, both loaded, and one of each: the given maps stay as they were.
                const HxRasterMap<T> a = Unloaded<T>(kindA, c.a);
                const HxRasterMap<T> b = Unloaded<T>(kindB, c.b);
                EXPECT_EQ(c.equal, CompareParameterValues(a, b));
                EXPECT_EQ(c.equal, CompareParameterValues(b, a));
                EXPECT_FALSE(a.IsLoaded());
                EXPECT_FALSE(b.IsLoaded());
                const auto loadedA = LoadAs<T>(kindA, c.a);
                ASSERT_TRUE(loadedA);
                EXPECT_EQ(c.equal, CompareParameterValues(*loadedA, b));
                const auto loadedB = LoadAs<T>(kindB, c.b);
                if (loadedB)
                {
                    EXPECT_EQ(c.equal, CompareParameterValues(*loadedA, *loadedB));
                    EXPECT_EQ(c.equal, CompareParameterValues(a, *loadedB));
                    EXPECT_TRUE(loadedB->IsLoaded());
                }
                EXPECT_TRUE(loadedA->IsLoaded());
                EXPECT_FALSE(loadedA->IsReadOnly());
            }
        }
    }
}

TYPED_TEST(RasterValueFunctions, NaNMatchesNothing)
{
    using T = TypeParam;
    if constexpr (std::is_floating_point_v<T>)
    {
        const T nan = std::numeric_limits<T>::quiet_NaN();
        const HxFileName plain1 = WriteRaster<T>(this->dir.File("nan1.tif"), {{1, 2, nan}});
        const HxFileName plain2 = WriteRaster<T>(this->dir.File("nan2.tif"), {{1, 2, nan}});
        const HxFileName noData1 = WriteRaster<T>(this->dir.File("nannd1.tif"), {{1, 2, nan}}, &nan);
        const HxFileName noData2 = WriteRaster<T>(this->dir.File("nannd2.tif"), {{1, 2, nan}}, &nan);
        for (const StorageKind& a : StorageKinds)
        {
            for (const StorageKind& b : StorageKinds)
            {
                SCOPED_TRACE(std::string(a.name) + " / " + b.name);
                EXPECT_FALSE(CompareParameterValues(Unloaded<T>(a, plain1), Unloaded<T>(b, plain2)));
                EXPECT_FALSE(CompareParameterValues(Unloaded<T>(a, noData1), Unloaded<T>(b, noData2)));
                // The names still decide first.
                EXPECT_TRUE(CompareParameterValues(Unloaded<T>(a, noData1), Unloaded<T>(b, noData1)));
            }
        }
    }
}

TYPED_TEST(RasterValueFunctions, CopyFollowsTheRulesOfLoadedAndUnloadedMaps)
{
    using T = TypeParam;
    const HxFileName base = WriteRaster<T>(this->dir.File("base.tif"));
    const HxFileName other = WriteRaster<T>(this->dir.File("other.tif"), {{0, 1, T(60)}});
    const HxFileName missing(this->dir.File("missing.tif"));
    for (const StorageKind& targetKind : StorageKinds)
    {
        for (const StorageKind& sourceKind : StorageKinds)
        {
            SCOPED_TRACE(std::string("target ") + targetKind.name + ", source " + sourceKind.name);

            // An unloaded target takes name and kind only: even a missing file is not read.
            HxRasterMap<T> unloaded = Unloaded<T>(targetKind, base);
            CopyParameterValue(unloaded, Unloaded<T>(sourceKind, missing));
            EXPECT_FALSE(unloaded.IsLoaded());
            EXPECT_EQ(missing, unloaded.GetFileName());
            EXPECT_EQ(sourceKind.type, unloaded.GetType());

            // Copying a map into itself changes nothing.
            auto self = LoadAs<T>(targetKind, base);
            ASSERT_TRUE(self);
            SetCell<T>(*self, 0, 0, T(77));
            CopyParameterValue(*self, *self);
            EXPECT_EQ(T(77), Cell(*self, 0, 0));

            // A loaded target that already has the source's name and kind stays as it is, also when
            // the two differ in memory.
            auto same = LoadAs<T>(targetKind, base);
            ASSERT_TRUE(same);
            SetCell<T>(*same, 2, 2, T(88));
            auto sameSource = LoadAs<T>(targetKind, base);
            ASSERT_TRUE(sameSource);
            CopyParameterValue(*same, *sameSource);
            EXPECT_EQ(T(88), Cell(*same, 2, 2));

            // An unloaded source is read from its file into a loaded target, with the target's own
            // read-only flag.
            auto reread = LoadAs<T>(targetKind, base, true);
            ASSERT_TRUE(reread);
            CopyParameterValue(*reread, Unloaded<T>(sourceKind, other));
            ASSERT_TRUE(reread->IsLoaded());
            EXPECT_EQ(other, reread->GetFileName());
            EXPECT_EQ(ReadKind(targetKind, sourceKind), reread->GetType());
            EXPECT_TRUE(reread->IsReadOnly());
            EXPECT_EQ(T(60), Cell(*reread, 0, 1));

            // A loaded source of the target's kind is deep-copied, cells changed in memory included;
            // of another kind the target reads the source's file, without those cells.
            auto source = LoadAs<T>(sourceKind, other);
            ASSERT_TRUE(source);
            SetCell<T>(*source, 1, 3, T(33));
            auto target = LoadAs<T>(targetKind, base);
            ASSERT_TRUE(target);
            CopyParameterValue(*target, *source);
            ASSERT_TRUE(target->IsLoaded());
            EXPECT_EQ(other, target->GetFileName());
            EXPECT_EQ(T(60), Cell(*target, 0, 1));
            EXPECT_EQ(targetKind.type == sourceKind.type ? T(33) : T(8), Cell(*target, 1, 3));
            // The target is independent of the source afterwards, except that copies of callback
            // cells share the callback object.
            SetCell<T>(*source, 1, 3, T(44));
            const bool sharesCallback = targetKind.type == ECallback && sourceKind.type == ECallback;
            EXPECT_EQ(sharesCallback ? T(44) : targetKind.type == sourceKind.type ? T(33) : T(8),
                      Cell(*target, 1, 3));

            // A source without a file leaves the target without cells and without a file.
            auto emptied = LoadAs<T>(targetKind, base);
            ASSERT_TRUE(emptied);
            CopyParameterValue(*emptied, Unloaded<T>(sourceKind, HxFileName()));
            EXPECT_FALSE(emptied->IsLoaded());
            EXPECT_TRUE(emptied->GetFileName().IsNoFile());

            // A file that cannot be read raises kind 2; the target is left without cells under the
            // source's name and kind.
            auto failing = LoadAs<T>(targetKind, base);
            ASSERT_TRUE(failing);
            try
            {
                CopyParameterValue(*failing, Unloaded<T>(sourceKind, missing));
                ADD_FAILURE() << "no exception";
            }
            catch (const HxLandweaveLibException& e)
            {
                EXPECT_EQ(2, e.m_Code);
                EXPECT_EQ("ParameterValueSpecialisations", e.m_SourceFile);
                EXPECT_EQ("Cannot open file '" + missing.GetDisplayName() + "'.", std::string(e.what()));
            }
            EXPECT_FALSE(failing->IsLoaded());
            EXPECT_EQ(missing, failing->GetFileName());
            EXPECT_EQ(ReadKind(targetKind, sourceKind), failing->GetType());
        }
    }
}

TYPED_TEST(RasterValueFunctions, ExternalFilesCopyTheRasterFileToTheNewName)
{
    using T = TypeParam;
    const HxFileName base = WriteRaster<T>(this->dir.File("base.tif"));
    for (const StorageKind& kind : StorageKinds)
    {
        SCOPED_TRACE(kind.name);
        auto map = LoadAs<T>(kind, base);
        ASSERT_TRUE(map);
        const HxFileNameCollection files = GetExternalFileNames(*map);
        ASSERT_EQ(1, files.GetCount());
        EXPECT_EQ("map", files.GetDescription(0));
        EXPECT_EQ(base, files.GetFileName(0));
        EXPECT_TRUE(GetExternalFileNames(Unloaded<T>(kind, HxFileName())).GetFileName("map").IsNoFile());

        // Its own name, or no "map" item: nothing happens.
        EXPECT_FALSE(SetExternalFileNames(HxFileNameCollection("map", base), *map));
        EXPECT_FALSE(
            SetExternalFileNames(HxFileNameCollection("other", HxFileName(this->dir.File("x.tif"))), *map));
        EXPECT_FALSE(fs::exists(this->dir.File("x.tif")));
        EXPECT_EQ(base, map->GetFileName());

        // A new name in a new folder: the file is copied there and the map keeps its cells.
        SetCell<T>(*map, 0, 0, T(99)); // not stored: the file copy does not carry it
        const HxFileName moved(this->dir.File(std::string("moved/") + kind.name + ".tif"));
        EXPECT_TRUE(SetExternalFileNames(HxFileNameCollection("map", moved), *map));
        EXPECT_EQ(moved, map->GetFileName());
        ASSERT_TRUE(map->IsLoaded());
        EXPECT_EQ(T(99), Cell(*map, 0, 0));
        auto reread = LoadAs<T>(kind, moved);
        ASSERT_TRUE(reread);
        EXPECT_EQ(T(1), Cell(*reread, 0, 0));
        EXPECT_TRUE(CompareParameterValues(*reread, Unloaded<T>(kind, base)));

        // A copy that fails raises 1009 and the map keeps its name.
        HxRasterMap<T> lost = Unloaded<T>(kind, HxFileName(this->dir.File("missing.tif")));
        const HxFileName target(this->dir.File("target.tif"));
        try
        {
            SetExternalFileNames(HxFileNameCollection("map", target), lost);
            ADD_FAILURE() << "no exception";
        }
        catch (const HxLandweaveLibException& e)
        {
            EXPECT_EQ(1009, e.m_Code);
            EXPECT_EQ("ParameterValueSpecialisations", e.m_SourceFile);
            EXPECT_EQ("Cannot copy raster map from '" + lost.GetFileName().GetDisplayName() + "' to '" +
                          target.GetDisplayName() + "': the map cannot be read: No such file or directory.",
                      std::string(e.what()));
        }
        EXPECT_EQ(HxFileName(this->dir.File("missing.tif")), lost.GetFileName());
        HxRasterMap<T> none = Unloaded<T>(kind, HxFileName());
        try
        {
            SetExternalFileNames(HxFileNameCollection("map", target), none);
            ADD_FAILURE() << "no exception";
        }
        catch (const HxLandweaveLibException& e)
        {
            EXPECT_EQ("Cannot copy raster map from '-' to '" + target.GetDisplayName() +
                          "': there is no map to copy.",
                      std::string(e.what()));
        }
        EXPECT_TRUE(none.GetFileName().IsNoFile());
    }
}

// A copy that fails says why, each reason in the step where the copy stopped; a folder that a
// read-only file system holds is mounted for the case in a mount namespace of a child process of
// its own, and the case is skipped where that is not allowed.
TEST(HxRasterMapFileCopy, AFailedCopySaysWhy)
{
    RasterDrivers drivers;
    TempDir dir;
    const HxFileName map = WriteRaster<short>(dir.File("map.tif"));
    LandweaveTest::WriteTextFile(dir.File("plain.txt"), "not a map");
    LandweaveTest::WriteTextFile(dir.File("file"), "a file where a folder should be");
    fs::create_directories(dir.File("folder.tif"));
    // 260 bytes whose header claims 466 million cells in one compressed strip whose data lies past
    // the end of the file: the copy refuses it before it makes the target's folder, and keeps its
    // own reason.
    const HxFileName claims(dir.File("claims.tif"));
    LandweaveTest::CopyFile(fs::path(LANDWEAVE_TEST_DATA_DIR) / "raster" / "strip-past-end.tif",
                            claims.GetNative());
    const std::string prefix = "Cannot copy raster map from '";
    const struct
    {
        HxFileName source;
        std::string target;
        std::string reason;
    } cases[] = {
        {HxFileName(), dir.File("out.tif"), "there is no map to copy"},
        {HxFileName(dir.File("gone.tif")), dir.File("out.tif"),
         "the map cannot be read: No such file or directory"},
        {HxFileName(dir.File("plain.txt")), dir.File("out.tif"),
         "the map is not a raster map that the system reads"},
        {map, dir.File("out.xyz"), "no raster format that the system writes has the extension '.xyz'"},
        {map, dir.File("folder.tif"), "it is a folder"},
        {map, dir.File("file/out.tif"), "'" + dir.File("file") + "' is not a folder"},
        {map, dir.File("file/below/out.tif"), "'" + dir.File("file") + "' is not a folder"},
        {claims, dir.File("copies/out.asc"),
         "Cannot read data from file '" + claims.GetDisplayName() +
             "'. Its header claims 28,927 rows × 16,131 columns of cells, but a block of its data lies past "
             "the "
             "end of the file, which has 260 bytes"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.target);
        HxFileName file = c.source;
        try
        {
            LandweaveLib::MapData::TakeRasterMapFile(HxFileNameCollection("map", HxFileName(c.target)), "map",
                                                     file);
            ADD_FAILURE() << "no exception";
        }
        catch (const HxLandweaveLibException& e)
        {
            EXPECT_EQ(1009, e.m_Code);
            EXPECT_EQ(prefix + c.source.GetDisplayName() + "' to '" + HxFileName(c.target).GetDisplayName() +
                          "': " + c.reason + ".",
                      std::string(e.what()));
        }
        EXPECT_EQ(c.source, file);
    }
    // Neither the copy nor the search for its reason made a folder.
    EXPECT_FALSE(fs::exists(dir.File("copies")));

    // A read-only file system: the copy cannot write into its folder, nor make one in it.
    const std::string readOnly = dir.File("read-only");
    fs::create_directories(readOnly);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // 2: not allowed here; 0: the message as expected; 1: another.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", readOnly.c_str(), "tmpfs", MS_RDONLY, nullptr) != 0)
            ::_exit(2);
        const struct
        {
            std::string target;
            std::string reason;
        } readOnlyCases[] = {
            {readOnly + "/out.tif", "nothing can be written in '" + readOnly + "': Read-only file system"},
            {readOnly + "/new/out.tif",
             "the folder '" + readOnly + "/new' cannot be made: Read-only file system"},
        };
        for (const auto& c : readOnlyCases)
        {
            HxFileName file = map;
            try
            {
                LandweaveLib::MapData::TakeRasterMapFile(HxFileNameCollection("map", HxFileName(c.target)),
                                                         "map", file);
                ::_exit(1);
            }
            catch (const HxLandweaveLibException& e)
            {
                const std::string expected =
                    prefix + map.GetDisplayName() + "' to '" + c.target + "': " + c.reason + ".";
                if (std::string(e.what()) != expected)
                {
                    std::fprintf(stderr, "%s\n", e.what());
                    ::_exit(1);
                }
            }
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "no mount namespace for a read-only file system here";
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the read-only file system's copy did not say so";
}

namespace
{

class RasterBlock : public TestBlock
{
public:
    RasterBlock() : TestBlock("Region") {}
    HxParam<HxRasterMap<short>> regionMap{"RegionMap", *this, NoOutputPort, InterfacePort,
                                          HxRasterMap<short>(EInMemory)};
};

class ArrayBlock : public TestBlock
{
public:
    ArrayBlock() : TestBlock("Arrays") {}
    HxParam<HxHdfFile4D> matrix{"Matrix", *this, NoOutputPort, InterfacePort, HxHdfFile4D()};
    HxParam<HxHdfFile5D> cube{"Cube", *this, NoOutputPort, NoInterfacePort, HxHdfFile5D()};
};

// Extents 2 x 1 x 1 x 2.
HxHdfFile4D SmallArray(double first)
{
    using Row = std::vector<double>;
    using Plane = std::vector<Row>;
    return HxHdfFile4D(HxHdfFile4D::Array{HxHdfFile4D::Element{Plane{Row{first, 2.0}}},
                                          HxHdfFile4D::Element{Plane{Row{3.0, 4.0}}}});
}

} // namespace

TEST(HxParamRasterMap, ParameterMementoAndPortUseTheRasterValueFunctions)
{
    LandweaveTest::EnsureXmlPlatform();
    RasterDrivers drivers;
    TempDir dir;
    const HxFileName base = WriteRaster<short>(dir.File("base.tif"));
    const HxFileName other = WriteRaster<short>(dir.File("other.tif"), {{0, 1, 60}});

    // Reading takes the file name relative to the document and loads nothing.
    XmlDocument doc("root", (dir.Path() / "project.weaveproj").string());
    const std::string relative = "base.tif";
    RasterBlock block;
    ASSERT_TRUE(block.regionMap.OnRead(doc.AddChild(doc.Root(), "RegionMap", relative)));
    EXPECT_EQ(base, block.regionMap.GetValue().GetFileName());
    EXPECT_FALSE(block.regionMap.GetValue().IsLoaded());
    xercesc::DOMElement* written = doc.AddChild(doc.Root(), "Written");
    ASSERT_TRUE(block.regionMap.OnWrite(written));
    EXPECT_EQ(relative, XmlDocument::Text(written));

    // The block lists the map under the variable's id; equality and copy follow the raster rules.
    const HxFileNameCollection files = block.GetExternalFileNames();
    ASSERT_EQ(1, files.GetCount());
    EXPECT_EQ("RegionMap_map", files.GetDescription(0));
    EXPECT_EQ(base, files.GetFileName(0));
    RasterBlock copyBlock;
    copyBlock.regionMap.GetValue().SetFileName(HxFileName(dir.File("copy.tif")));
    LandweaveTest::CopyFile(dir.File("base.tif"), dir.File("copy.tif"));
    EXPECT_TRUE(block.regionMap.IsEqual(copyBlock.regionMap)); // same cells under another name
    copyBlock.regionMap.GetValue().SetFileName(other);
    EXPECT_FALSE(block.regionMap.IsEqual(copyBlock.regionMap));
    ASSERT_TRUE(block.regionMap.GetValue().Load(false));
    EXPECT_TRUE(block.regionMap.CopyValue(copyBlock.regionMap)); // unloaded source: read from its file
    ASSERT_TRUE(block.regionMap.GetValue().IsLoaded());
    EXPECT_EQ(60, Cell(block.regionMap.GetValue(), 0, 1));

    // A memento lists and moves the file like the parameter.
    HxInterfacePortBase* port = block.GetInterfacePort("RegionMap");
    ASSERT_NE(nullptr, port);
    auto& typedPort = dynamic_cast<HxParamInterfacePort<HxRasterMap<short>>&>(*port);
    port->RefreshCachedValue(); // the unloaded cache takes the loaded parameter's name only
    EXPECT_EQ(other, typedPort.GetValue().GetFileName());
    EXPECT_FALSE(typedPort.GetValue().IsLoaded());
    std::unique_ptr<HxVarMemento> memento(port->CreateMemento());
    auto& typed = dynamic_cast<HxParamMemento<HxRasterMap<short>>&>(*memento);
    EXPECT_EQ(other, typed.GetValue().GetFileName());
    const HxFileName moved(dir.File("scenario/moved.tif"));
    EXPECT_TRUE(memento->SetExternalFileNames(HxFileNameCollection("map", moved)));
    EXPECT_TRUE(fs::exists(moved.GetPath()));
    EXPECT_EQ("map", memento->GetExternalFileNames().GetDescription(0));

    // The port's user change reaches the parameter through the copy rules: the loaded parameter
    // reads the file that the unloaded cache names.
    HxRasterMap<short> chosen(EInMemory);
    chosen.SetFileName(base);
    typedPort.SetValue(chosen);
    {
        std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
        EXPECT_TRUE(typedPort.ApplyToModel());
    }
    EXPECT_EQ(base, block.regionMap.GetValue().GetFileName());
    ASSERT_TRUE(block.regionMap.GetValue().IsLoaded());
    EXPECT_EQ(2, Cell(block.regionMap.GetValue(), 0, 1));
}

TEST(HxParamHdfArray, ParameterMementoAndPortUseTheArrayValueFunctions)
{
    LandweaveTest::EnsureXmlPlatform();
    TempDir dir;
    XmlDocument doc("root", (dir.Path() / "project.weaveproj").string());
    ArrayBlock block;
    block.matrix.GetValue() = SmallArray(1.0);

    // Writing without a file answers false and makes no file named "no_file".
    xercesc::DOMElement* unnamed = doc.AddChild(doc.Root(), "Unnamed");
    EXPECT_FALSE(block.matrix.OnWrite(unnamed));
    EXPECT_EQ(nullptr, unnamed->getFirstChild());
    EXPECT_FALSE(fs::exists("no_file"));
    EXPECT_FALSE(fs::exists(dir.File("no_file")));

    // Writing stores the array and writes its name; reading loads "data".
    const HxFileName file(dir.File("matrix.h5"));
    block.matrix.GetValue().SetFileName(file);
    xercesc::DOMElement* written = doc.AddChild(doc.Root(), "Matrix");
    ASSERT_TRUE(block.matrix.OnWrite(written));
    EXPECT_EQ("matrix.h5", XmlDocument::Text(written));
    ArrayBlock readBack;
    ASSERT_TRUE(readBack.matrix.OnRead(written));
    EXPECT_EQ(file, readBack.matrix.GetValue().GetFileName());
    EXPECT_EQ(SmallArray(1.0).Get(), readBack.matrix.GetValue().Get());
    EXPECT_TRUE(block.matrix.IsEqual(readBack.matrix));
    readBack.matrix.GetValue()[1][0][0][1] = std::nan("");
    EXPECT_FALSE(block.matrix.IsEqual(readBack.matrix));
    EXPECT_FALSE(readBack.matrix.IsEqual(readBack.matrix)); // NaN equals nothing

    // A failed load keeps the contents under the new name.
    ArrayBlock kept;
    kept.matrix.GetValue() = SmallArray(5.0);
    EXPECT_FALSE(kept.matrix.OnRead(doc.AddChild(doc.Root(), "Missing", std::string("missing.h5"))));
    EXPECT_EQ(HxFileName(dir.File("missing.h5")), kept.matrix.GetValue().GetFileName());
    EXPECT_EQ(SmallArray(5.0).Get(), kept.matrix.GetValue().Get());

    // Files under the key of each rank; taking a collection without the key sets no file.
    block.cube.GetValue().SetFileName(HxFileName(dir.File("cube.h5")));
    const HxFileNameCollection files = block.GetExternalFileNames();
    ASSERT_EQ(2, files.GetCount());
    EXPECT_EQ("Matrix_HdfMatrix4D", files.GetDescription(0));
    EXPECT_EQ(file, files.GetFileName(0));
    EXPECT_EQ("Cube_HdfMatrix5D", files.GetDescription(1));
    EXPECT_TRUE(block.matrix.SetExternalFileNames(HxFileNameCollection("HdfMatrix5D", file)));
    EXPECT_TRUE(block.matrix.GetValue().GetFileName().IsNoFile());
    EXPECT_FALSE(block.matrix.SetExternalFileNames(HxFileNameCollection()));
    const HxFileName renamed(dir.File("renamed.h5"));
    EXPECT_TRUE(block.cube.SetExternalFileNames(HxFileNameCollection("HdfMatrix5D", renamed)));
    EXPECT_FALSE(block.cube.SetExternalFileNames(HxFileNameCollection("HdfMatrix5D", renamed)));
    EXPECT_FALSE(fs::exists(renamed.GetPath())); // no file is written until the next write

    // Copy is a deep copy; mementos list the file under the key.
    EXPECT_TRUE(block.matrix.CopyValue(readBack.matrix));
    EXPECT_EQ(file, block.matrix.GetValue().GetFileName());
    std::unique_ptr<HxVarMemento> memento(block.GetInterfacePort("Matrix")->CreateMemento());
    EXPECT_EQ("HdfMatrix4D", memento->GetExternalFileNames().GetDescription(0));
}

} // namespace HxParameterValueSpecialisationsTests
