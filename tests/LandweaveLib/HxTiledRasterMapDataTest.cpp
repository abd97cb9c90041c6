/*
 * Checks raster map data that keeps its cells in tiles of a memory mapped temporary file, mapped
 * when a cell is needed and released when nobody holds them. Most tests fill a map with Numbered,
 * whose values tell where a cell lies, and read it back by index, through the tiled iterators or
 * through the map's generic ones, often against an in-memory map of the same size. MappedTileCount
 * shows which accesses map a tile, and loops over FreeMemory push out every tile without a holder.
 * Tests that change global settings, such as the cache directory or the default map type, put them
 * back before later steps rely on them.
 */
#include "LandweaveLib/HxTiledRasterMapData.h"
#include "HxRasterFileFixtures.h"
#include "HxTiledStorageSupport.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxProcessSafeguards.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "Gdal/HxRasterFileRead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace HxTiledRasterMapDataTests
{

using LandweaveLib::File::HxFileName;
using LandweaveLib::IO::HxMemoryMappedTemporaryFile;
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::ETiled;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxRasterMap;
using LandweaveLib::MapData::HxRasterMapType;
using LandweaveLib::MapData::HxTiledRasterMapData;
using LandweaveTest::BandSpec;
using LandweaveTest::MakeGeoTiff;
using LandweaveTest::TiledStorageTest;

namespace
{
const HxExtentInfo kExtent(0.0, 0.0, 100.0, 100.0, 1.0);

// A call that does not throw yields a text of its own, so a missing exception shows up as a plain
// mismatch in the caller's comparison.
std::string Message(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "nothing thrown";
}

// Every cell through the walking protocol of the map's generic iterator.
template <class T> std::vector<T> Walk(const HxRasterMap<T>& map)
{
    std::vector<T> cells;
    auto it = map.begin();
    for (uint32_t r = 0; r < map.NRows(); ++r)
    {
        for (uint32_t c = 0; c < map.NCols(); ++c, ++it)
            cells.push_back(*it);
        // Incrementing moves along a row only; NextRow is what takes the iterator to the start of
        // the next one. After the last row it must land exactly on end(), which is checked below.
        it.NextRow();
    }
    EXPECT_TRUE(it == map.end());
    return cells;
}

// Reads in the same row by row order as Walk but without iterators, so an iterator fault cannot
// hide in both results.
template <class T> std::vector<T> CellsByIndex(const HxRasterMap<T>& map)
{
    std::vector<T> cells;
    for (uint32_t r = 0; r < map.NRows(); ++r)
        for (uint32_t c = 0; c < map.NCols(); ++c)
            cells.push_back(map(r, c));
    return cells;
}

// A map of the kind whose cell (r, c) holds r * 1000 + c, written through proxies.
template <class T> HxRasterMap<T> Numbered(uint32_t rows, uint32_t cols, HxRasterMapType type)
{
    // Cell (3, 4) holds 3004. Values repeat in maps wider than 1000 columns: (0, 1000) and (1, 0)
    // both hold 1000. In a map of short, rows from 33 on exceed 32767 and are changed by the cast,
    // equally for both map types.
    HxRasterMap<T> map(rows, cols, kExtent, T(0), type);
    for (uint32_t r = 0; r < rows; ++r)
    {
        auto it = map.beginRow(r);
        for (uint32_t c = 0; c < cols; ++c, ++it)
            *it = static_cast<T>(r * 1000 + c);
    }
    return map;
}

struct Geometry
{
    uint32_t rowsPerTile;
    uint64_t stride;
    uint32_t tiles;
    uint32_t lastRows;
};

template <class T> Geometry GeometryOf(uint32_t rows, uint32_t cols)
{
    const HxTiledRasterMapData<T> data(rows, cols, kExtent, false, T(1));
    // Filling the new data must not leave a tile mapped; the first access below maps one.
    EXPECT_EQ(0u, data.MappedTileCount());
    // The last row always lies in the last tile, which may be shorter than the others: its first
    // row plus its row count must give the row count of the map.
    const auto last = data.beginRow(rows - 1).GetTile();
    EXPECT_EQ(static_cast<std::size_t>(last->NRows()) * cols, last->size());
    EXPECT_EQ(rows - last->NRows(), last->GetFirstRow());
    return {data.RowsPerTile(), data.TileStride(), data.TileCount(), last->NRows()};
}
} // namespace

// Tiles hold as many whole rows as fit into 65536 bytes, but at least one. For 1000 columns of
// unsigned char that is 65 rows, and 1000 rows make 15 full tiles and one of 25. A row of 100000
// doubles takes 800000 bytes, so each tile has one row and the stride is rounded up to 13 * 65536
// = 851968.
TEST_F(TiledStorageTest, TileGeometryOfTheExamples)
{
    const struct
    {
        const char* name;
        std::function<Geometry()> make;
        Geometry expected;
    } cases[] = {
        {"unsigned char 1000 x 1000",
         [] { return GeometryOf<unsigned char>(1000, 1000); },
         {65, 65536, 16, 25}},
        {"short 9 x 16384", [] { return GeometryOf<short>(9, 16384); }, {2, 65536, 5, 1}},
        {"float 9 x 16384", [] { return GeometryOf<float>(9, 16384); }, {1, 65536, 9, 1}},
        {"double 1000 x 1000", [] { return GeometryOf<double>(1000, 1000); }, {8, 65536, 125, 8}},
        {"double 10 x 100000", [] { return GeometryOf<double>(10, 100000); }, {1, 851968, 10, 1}},
    };
    for (const auto& c : cases)
    {
        const Geometry g = c.make();
        EXPECT_EQ(c.expected.rowsPerTile, g.rowsPerTile) << c.name;
        EXPECT_EQ(c.expected.stride, g.stride) << c.name;
        EXPECT_EQ(c.expected.tiles, g.tiles) << c.name;
        EXPECT_EQ(c.expected.lastRows, g.lastRows) << c.name;
    }
    // Checked after the data objects of all cases have been destroyed, so a temporary file left
    // behind would show here.
    EXPECT_TRUE(FolderIsEmpty());
}

TEST_F(TiledStorageTest, EmptyMapsAreRefused)
{
    EXPECT_EQ("Cannot create memory mapped file mapping.",
              Message([] { HxTiledRasterMapData<float> data(0, 10, kExtent, false, 1.0f); }));
    EXPECT_EQ("A tiled raster map needs at least one column.",
              Message([] { HxTiledRasterMapData<float> data(10, 0, kExtent, false, 1.0f); }));
    // A constructor that throws must not leave its object among those asked to free memory, since
    // that object no longer exists.
    EXPECT_FALSE(HxMemoryMappedTemporaryFile::FreeMemory()); // nothing stayed registered
}

TEST_F(TiledStorageTest, NewDataHoldsItsValueEverywhere)
{
    // The sizes cover a map within one tile, one of 70 rows at 16 rows a tile, and rows of 120000
    // bytes that each need a larger tile. The value given also becomes the no-data value, minimum
    // and maximum, even when the data is marked as having no no-data value.
    const struct
    {
        bool hasNoData;
        double value;
        uint32_t rows;
        uint32_t cols;
    } cases[] = {{false, 0.0, 3, 4}, {true, -9999.0, 70, 1000}, {false, 2.5, 5, 30000}, {true, 7.0, 1, 1}};
    for (const auto& c : cases)
    {
        const HxTiledRasterMapData<float> data(c.rows, c.cols, kExtent, c.hasNoData,
                                               static_cast<float>(c.value));
        const float v = static_cast<float>(c.value);
        EXPECT_EQ(c.hasNoData, data.HasNoDataValue());
        EXPECT_EQ(v, data.GetNoDataValue());
        EXPECT_EQ(v, data.GetMinValue());
        EXPECT_EQ(v, data.GetMaxValue());
        // Differences are counted and checked once, because an expectation for each cell could
        // print up to 150000 failures.
        std::size_t wrong = 0;
        auto it = data.begin();
        for (uint32_t r = 0; r < c.rows; ++r, it.NextRow())
            for (uint32_t col = 0; col < c.cols; ++col, ++it)
                wrong += *it != v;
        EXPECT_EQ(0u, wrong) << c.value;
        EXPECT_TRUE(it == data.end());
    }
    const HxTiledRasterMapData<unsigned char> bytes(3, 5, kExtent, false, 0xA5);
    EXPECT_EQ(0xA5, bytes(2, 4));
}

TEST_F(TiledStorageTest, ReleasedTilesComeBackWithTheirLastValues)
{
    HxTiledRasterMapData<double> data(20, 1000, kExtent, false, 1.0); // 8 rows a tile, 3 tiles
    // Rows 0 and 19 lie in the first and third tile, so two tiles get mapped and the middle one
    // stays untouched.
    data(0, 0) = 5.0;
    data(19, 999) = 6.0;
    EXPECT_EQ(2u, data.MappedTileCount());
    EXPECT_TRUE(data.ReleaseUnusedData());
    EXPECT_EQ(0u, data.MappedTileCount());
    // With no tile mapped there is nothing to give back, which is answered with false.
    EXPECT_FALSE(data.ReleaseUnusedData());
    EXPECT_EQ(5.0, data(0, 0));
    EXPECT_EQ(6.0, data(19, 999));
    // Row 10 is in the middle tile, mapped here for the first time; it must hold the initial
    // value.
    EXPECT_EQ(1.0, data(10, 10));
    EXPECT_EQ(3u, data.MappedTileCount());

    // Holders of tiles: a proxy, an iterator, a generic iterator's reference and a reader's block.
    {
        // Each holder keeps a different tile: the proxy the first, the iterator at row 8 the
        // second, the block the third. The reference into `map` keeps that map's only tile.
        auto proxy = data(0, 1);
        const auto iterator = data.beginRow(8);
        HxRasterMap<double> map(3, 3, kExtent, 0.0, ETiled);
        auto reference = *map.begin();
        const LandweaveLib::MapData::detail::HxTiledCellsDestination<double> destination(data);
        const auto block = destination.GetBlock(2);
        // Release until nothing more goes: the held tiles stay.
        while (HxMemoryMappedTemporaryFile::FreeMemory())
        {
        }
        EXPECT_EQ(3u, data.MappedTileCount());
        EXPECT_EQ(1u, static_cast<HxTiledRasterMapData<double>*>(map.GetData())->MappedTileCount());
        EXPECT_FALSE(data.ReleaseUnusedData());
        // Writes through holders taken before the release must still reach the cells, as the reads
        // below and after the block show.
        proxy = 9.0;
        reference = 4.0;
        EXPECT_EQ(1.0, *iterator);
        // The third tile starts at row 16, so row 19 is its fourth row and cell (19, 999) sits at
        // index 3 * 1000 + 999.
        EXPECT_EQ(6.0, block.Cells()[3 * 1000 + 999]);
        EXPECT_EQ(4.0, map(0, 0));
    }
    EXPECT_TRUE(data.ReleaseUnusedData());
    EXPECT_EQ(9.0, data(0, 1));
}

TEST_F(TiledStorageTest, CopiesAreIndependentAndStartUnmapped)
{
    HxRasterMap<short> map = Numbered<short>(50, 700, ETiled);
    map.SetNoDataValue(true, -1);
    const HxRasterMap<short> copy(map);
    ASSERT_EQ(ETiled, copy.GetType());
    // Copying the cells must leave no tile of the copy mapped; reading it below maps them.
    EXPECT_EQ(0u, static_cast<const HxTiledRasterMapData<short>*>(copy.GetData())->MappedTileCount());
    EXPECT_EQ(CellsByIndex(map), CellsByIndex(copy));
    EXPECT_EQ(-1, copy.GetNoDataValue());
    *(map.beginRow(3) + 4) = 1;
    EXPECT_EQ(3004, copy(3, 4));

    // Assignment whose copy fails leaves the target as it was.
    HxRasterMap<short> target(2, 2, kExtent, 8, EInMemory);
    // Kept to show that a failed assignment leaves the very same data object in place, not merely
    // equal cells.
    const auto* cells = target.GetData();
    // A directory that does not exist makes the temporary file of the copy fail. The setting is
    // put back right after, as the next assignment needs a working one.
    LandweaveLib::MapData::g_RasterMapCacheDirectory = dir.Path() / "missing";
    EXPECT_EQ("Cannot create temporary file.", Message([&] { target = map; }));
    LandweaveLib::MapData::g_RasterMapCacheDirectory = dir.Path();
    EXPECT_EQ(EInMemory, target.GetType());
    EXPECT_EQ(cells, target.GetData());
    EXPECT_EQ(8, target(1, 1));

    // Either kind assigns into the other and swaps with it without copying a cell.
    target = map;
    EXPECT_EQ(ETiled, target.GetType());
    EXPECT_EQ(CellsByIndex(map), CellsByIndex(target));
    HxRasterMap<short> memory = Numbered<short>(4, 3, EInMemory);
    target = memory;
    EXPECT_EQ(EInMemory, target.GetType());
    EXPECT_EQ(CellsByIndex(memory), CellsByIndex(target));

    // The addresses prove that swap exchanges the data objects themselves, so no cell is copied
    // between the kinds.
    const auto* tiledCells = map.GetData();
    const auto* memoryCells = memory.GetData();
    map.swap(memory);
    EXPECT_EQ(EInMemory, map.GetType());
    EXPECT_EQ(ETiled, memory.GetType());
    EXPECT_EQ(memoryCells, map.GetData());
    EXPECT_EQ(tiledCells, memory.GetData());
    // This is the 1 written into `map` before the swap; it has moved along with the tiled data.
    EXPECT_EQ(1, memory(3, 4));
}

TEST_F(TiledStorageTest, MapAccessReadsTheSameCellsAsInMemory)
{
    // As floats, a row of 16384 cells fills a tile of 65536 bytes exactly, 100 x 70 fits into one
    // tile, and a row of 20000 cells needs a tile larger than 65536 bytes.
    const struct
    {
        uint32_t rows;
        uint32_t cols;
    } sizes[] = {{1, 1}, {9, 16384}, {100, 70}, {33, 20000}};
    for (const auto& s : sizes)
    {
        const HxRasterMap<float> tiled = Numbered<float>(s.rows, s.cols, ETiled);
        const HxRasterMap<float> memory = Numbered<float>(s.rows, s.cols, EInMemory);
        EXPECT_EQ(CellsByIndex(memory), CellsByIndex(tiled));
        EXPECT_EQ(Walk(memory), Walk(tiled));
        const uint32_t row = s.rows / 2;
        auto a = tiled.beginRow(row) + static_cast<int32_t>(s.cols - 1);
        auto b = memory.beginRow(row) + static_cast<int32_t>(s.cols - 1);
        EXPECT_EQ(*b, *a);
        EXPECT_EQ(ETiled, tiled.begin().GetType());
        EXPECT_TRUE(tiled.beginRow(s.rows) == tiled.end());
        // The cast selects the call operator of a non-const map, which hands out a Proxy; the
        // proxy is only read here.
        HxRasterMap<float>& writable = const_cast<HxRasterMap<float>&>(tiled);
        const HxRasterMap<float>::Proxy proxy = writable(row, 0);
        EXPECT_EQ(ETiled, proxy.GetType());
        EXPECT_EQ(static_cast<float>(row * 1000), static_cast<float>(proxy));
    }
}

TEST_F(TiledStorageTest, TiledIteratorsWalkAcrossTiles)
{
    // The cases differ in how the map ends: 20 rows at 8 a tile leave a short last tile, 16 rows
    // end exactly on a tile border. In the last case, 24 bytes a row allow 2730 rows a tile, far
    // more than the single row there is.
    const struct
    {
        uint32_t rows;
        uint32_t cols;
        uint32_t rowsPerTile;
    } cases[] = {{10, 16384, 1}, {20, 1000, 8}, {16, 1000, 8}, {1, 3, 2730}};
    for (const auto& c : cases)
    {
        HxRasterMap<double> map = Numbered<double>(c.rows, c.cols, ETiled);
        auto& data = static_cast<HxTiledRasterMapData<double>&>(*map.GetData());
        ASSERT_EQ(c.rowsPerTile, data.RowsPerTile());
        auto it = data.begin();
        std::size_t wrong = 0;
        for (uint32_t r = 0; r < c.rows; ++r)
        {
            for (uint32_t col = 0; col < c.cols; ++col, ++it)
                wrong += *it != r * 1000.0 + col;
            it.NextRow();
        }
        EXPECT_EQ(0u, wrong);
        // Past the last row the iterator holds no tile, so tile and cell are null and the row
        // number alone marks the end.
        EXPECT_EQ(nullptr, it.GetCell());
        EXPECT_EQ(nullptr, it.GetTile());
        EXPECT_EQ(c.rows, it.GetRow());
        EXPECT_TRUE(it == data.end());

        // Advance to every cell of a path that crosses tiles both ways.
        const struct
        {
            uint32_t row;
            uint32_t col;
        } path[] = {
            {0, c.cols - 1}, {c.rows - 1, 0}, {0, 0}, {c.rows / 2, c.cols / 2}, {c.rows - 1, c.cols - 1}};
        auto moving = data.begin();
        uint32_t row = 0;
        uint32_t col = 0;
        for (const auto& p : path)
        {
            // Upward steps wrap in the unsigned subtraction, and the cast turns them into negative
            // ones: from row 19 to row 0, 0 - 19 becomes 4294967277 and then -19.
            moving.Advance(static_cast<int32_t>(p.row - row),
                           static_cast<int32_t>(p.col) - static_cast<int32_t>(col));
            row = p.row;
            col = p.col;
            // Compares addresses, not only values: both iterators must share the one mapping of
            // the tile.
            EXPECT_EQ((data.beginRow(row) + static_cast<int32_t>(col)).GetCell(), moving.GetCell());
            EXPECT_EQ(row * 1000.0 + col, *moving);
        }
        // Row c.rows with column 0 is the end position, so it can be reached by a jump as well as
        // by walking.
        moving.Advance(static_cast<int32_t>(c.rows - row), -static_cast<int32_t>(col));
        EXPECT_TRUE(moving == data.end());
    }
}

TEST_F(TiledStorageTest, GenericIteratorYieldsTheTiledSequenceAndWritesThroughItsReference)
{
    HxRasterMap<int> map = Numbered<int>(30, 3000, ETiled);
    const auto& data = static_cast<const HxTiledRasterMapData<int>&>(*map.GetData());
    std::vector<int> own;
    auto it = data.begin();
    for (uint32_t r = 0; r < 30; ++r, it.NextRow())
        for (uint32_t c = 0; c < 3000; ++c, ++it)
            own.push_back(*it);
    EXPECT_EQ(own, Walk(map));

    auto generic = map.beginRow(29) + 2999;
    *generic = -5;
    // A copied iterator stands on the same cell, so the assignment below must leave the -5 there.
    auto copy = generic;
    *copy = *generic; // reference to reference copies the value
    generic.Advance(-29, -2999);
    EXPECT_EQ(0, static_cast<int>(*generic));
    EXPECT_EQ(-5, map(29, 2999));
    // A writing iterator converts to a reading one at its current position, here cell (0, 0).
    LandweaveLib::MapData::HxRasterMap<int>::ConstCellIterator reading = generic;
    EXPECT_EQ(0, *reading);
}

namespace
{
// The handler is installed as a plain function pointer and can capture nothing, so its record and
// its answer are kept in globals.
std::size_t g_HandlerSize = 0;
int g_HandlerAnswer = 0;
int RecordingHandler(std::size_t size)
{
    g_HandlerSize = size;
    // A nonzero answer claims that memory was freed, so the simulated view failures are switched
    // off first; otherwise the retry would fail again.
    if (g_HandlerAnswer != 0)
        HxMemoryMappedTemporaryFile::SetViewFailuresForTesting(0);
    return g_HandlerAnswer;
}
} // namespace

TEST_F(TiledStorageTest, LoadTileAsksForMemoryBeforeItGivesUp)
{
    // Rows 0 and 20 map two tiles of another map that nobody holds, so the failing load below has
    // something to take back.
    HxTiledRasterMapData<double> other(30, 1000, kExtent, false, 1.0);
    (void)other(0, 0);
    (void)other(20, 0);
    HxTiledRasterMapData<double> data(30, 1000, kExtent, false, 2.0);
    const CNewHandlerInstaller installer(&RecordingHandler);

    // Every view fails: the users give their tiles back, the handler hears the view's size, and
    // the load fails with code 7.
    g_HandlerAnswer = 0;
    // With -1 the failures go on until they are set to 0, whereas a positive number, as used
    // further down, fails just that many views.
    HxMemoryMappedTemporaryFile::SetViewFailuresForTesting(-1);
    try
    {
        (void)data(29, 0);
        ADD_FAILURE() << "the tile was loaded";
    }
    catch (const HxLandweaveLibException& e)
    {
        EXPECT_EQ(7, e.m_Code);
        EXPECT_EQ("Cannot allocate view of memory mapped file.", std::string(e.what()));
    }
    EXPECT_EQ(0u, other.MappedTileCount());
    // At 8 rows a tile, 30 rows leave 6 for the last one, so the handler is asked for 48000 bytes
    // and not for a full stride.
    EXPECT_EQ(6u * 1000 * sizeof(double), g_HandlerSize); // the short last tile: rows 24 to 29
    EXPECT_EQ(0u, data.MappedTileCount());

    // A handler that frees memory has the view tried again.
    g_HandlerAnswer = 1;
    // Views are still failing here. The handler answers 1 and ends the failures, and the second
    // try maps the tile.
    EXPECT_EQ(2.0, data(29, 0));
    EXPECT_EQ(1u, data.MappedTileCount());

    // A failure that the map's own release answers: its other unused tiles go, the load goes on.
    (void)data(0, 0);
    (void)data(8, 0);
    ASSERT_EQ(3u, data.MappedTileCount());
    g_HandlerSize = 0;
    HxMemoryMappedTemporaryFile::SetViewFailuresForTesting(1);
    // Row 16 lies in the third tile... of which rows 16 to 23 are unmapped so far. The first view
    // fails, the three tiles mapped before are released, and the second view succeeds. One tile is
    // left, and the size still being 0 shows that the handler was not asked.
    EXPECT_EQ(2.0, data(16, 0));
    EXPECT_EQ(1u, data.MappedTileCount());
    EXPECT_EQ(0u, g_HandlerSize);
}

TEST_F(TiledStorageTest, DefaultKindDecidesHowMapsLoad)
{
    LandweaveLib::MapData::HxSupportedDrivers::Init();
    BandSpec fixture;
    fixture.values = {1, 2, 3, 4, 5, 6};
    const std::string path = MakeGeoTiff(dir.File("map.tif"), fixture);
    LandweaveLib::MapData::g_RasterMapDefaultType = ETiled;
    HxRasterMap<float> tiled;
    tiled.SetFileName(HxFileName(path));
    const bool loaded = tiled.Load(true);
    // Put back before the assertion, because a failing ASSERT_TRUE leaves the test at once and
    // later tests would then load tiled maps.
    LandweaveLib::MapData::g_RasterMapDefaultType = EInMemory;
    ASSERT_TRUE(loaded);
    EXPECT_EQ(ETiled, tiled.GetType());
    HxRasterMap<float> memory;
    memory.SetFileName(HxFileName(path));
    ASSERT_TRUE(memory.Load(true));
    EXPECT_EQ(EInMemory, memory.GetType());
    EXPECT_EQ(CellsByIndex(memory), CellsByIndex(tiled));
    LandweaveLib::MapData::HxSupportedDrivers::Destroy();
}

TEST_F(TiledStorageTest, AGenericIteratorHoldsOneTileAfterBegin)
{
    HxRasterMap<int> map = Numbered<int>(30, 3000, ETiled);
    const auto& data = static_cast<const HxTiledRasterMapData<int>&>(*map.GetData());
    // With a single tile the count of 1 below would prove nothing.
    ASSERT_GT(data.TileCount(), 1u);
    {
        const auto it = map.begin();
        // Releases every tile that has no holder, so what stays mapped is what the iterator itself
        // keeps.
        while (HxMemoryMappedTemporaryFile::FreeMemory())
        {
        }
        EXPECT_EQ(1u, data.MappedTileCount());
        EXPECT_EQ(0, static_cast<int>(*it));
    }
    while (HxMemoryMappedTemporaryFile::FreeMemory())
    {
    }
    EXPECT_EQ(0u, data.MappedTileCount());
}

TEST_F(TiledStorageTest, BeginRowOfTheRowCountIsTheEndForEveryKindAndEmptyMapsWalkNothing)
{
    for (const HxRasterMapType type : {EInMemory, ETiled})
    {
        const HxRasterMap<short> map = Numbered<short>(7, 5, type);
        EXPECT_TRUE(map.beginRow(7) == map.end()) << type;
        EXPECT_FALSE(map.beginRow(6) == map.end()) << type;
    }
    // Only the in-memory kind is tried with no rows, since tiled data refuses them with an
    // exception.
    const HxRasterMap<short> empty(0, 5, kExtent, short(0), EInMemory);
    EXPECT_TRUE(empty.begin() == empty.end());
    EXPECT_TRUE(Walk(empty).empty());
}

} // namespace HxTiledRasterMapDataTests
