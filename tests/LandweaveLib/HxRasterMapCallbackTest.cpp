/*
 * Checks raster maps whose cells are read and written through a callback instead of from stored
 * values. A recording callback numbers each handle it gives out and logs every call, so the tests
 * can compare exact call sequences and confirm that acquires and copies are balanced by releases,
 * even when a read throws. The same rules are followed upward from the data object and its cell
 * proxies, through the map and its iterators, to export into a raster file. The recorder's log is
 * cleared between steps, but its handle numbers and use counts carry on.
 */
#include "HxRasterFileFixtures.h"
#include "LandweaveLib/HxCallbackRasterMapData.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxMemoryMappedTemporaryFile.h"
#include "LandweaveLib/HxRasterMap.h"

#include <boost/filesystem/operations.hpp>
#include <boost/function.hpp>
#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace HxRasterMapCallbackTests
{

using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::ECallback;
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::ETiled;
using LandweaveLib::MapData::HxCallbackRasterMapData;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxRasterMap;
using LandweaveLib::MapData::HxRasterMapCallback;
using LandweaveTest::RasterFileTest;

namespace
{
const HxExtentInfo kExtent(0.0, 0.0, 4.0, 3.0, 1.0);

// A callback that hands out numbered handles and records every call: "A r,c", "C h", "R h",
// "G r,c h", "S r,c=v h". Cell (r, c) reads r * 10 + c; writes go to a table of their own.
struct CountingCallback : HxRasterMapCallback<int>
{
    int32_t AcquireHandle(uint32_t row, uint32_t col) override
    {
        log.push_back("A " + std::to_string(row) + "," + std::to_string(col));
        // Pre-increment makes 1 the first handle, and the new handle starts with one use.
        ++open[++next];
        return next;
    }
    void CopyHandle(int32_t handle) override
    {
        log.push_back("C " + std::to_string(handle));
        ++open[handle];
    }
    void ReleaseHandle(int32_t handle) override
    {
        log.push_back("R " + std::to_string(handle));
        --open[handle];
    }
    int GetCellValue(uint32_t row, uint32_t col, int32_t handle) override
    {
        log.push_back("G " + std::to_string(row) + "," + std::to_string(col) + " " + std::to_string(handle));
        // The call is logged before the throw, so a failed read still shows up between its acquire
        // and release.
        if (throwOnRead)
            throw std::runtime_error("getter failed");
        return static_cast<int>(row * 10 + col);
    }
    void SetCellValue(uint32_t row, uint32_t col, int value, int32_t handle) override
    {
        // The value goes into the log only, so a later read of the same cell still returns row *
        // 10 + col.
        log.push_back("S " + std::to_string(row) + "," + std::to_string(col) + "=" + std::to_string(value) +
                      " " + std::to_string(handle));
    }
    int Count(char kind) const
    {
        int n = 0;
        // Every entry starts with its kind letter, so entry[0] exists and the comparison adds 1 or
        // 0.
        for (const std::string& entry : log)
            n += entry[0] == kind;
        return n;
    }
    bool AllReleased() const
    {
        // Each handle must balance on its own: a missing release leaves a positive count and an
        // extra one a negative count, and both fail here.
        for (const auto& [handle, count] : open)
            if (count != 0)
                return false;
        return true;
    }

    std::vector<std::string> log;
    std::map<int32_t, int> open;
    // Not reset when a test clears the log, so expected handle numbers continue from the earlier
    // steps.
    int32_t next = 0;
    bool throwOnRead = false;
};

using Log = std::vector<std::string>;
} // namespace

TEST(HxCallbackRasterMapData, HandlesAreAcquiredCopiedAndReleasedInPairs)
{
    auto callback = boost::make_shared<CountingCallback>();
    HxCallbackRasterMapData<int> data(3, 4, kExtent, callback, false);
    // The cast selects the const operator, which yields the value with one acquire, read and
    // release: 2 * 10 + 1 = 21.
    EXPECT_EQ(21, static_cast<const HxCallbackRasterMapData<int>&>(data)(2, 1));
    EXPECT_EQ((Log{"A 2,1", "G 2,1 1", "R 1"}), callback->log);

    callback->log.clear();
    // The handle must be given back even when the getter throws; otherwise "R 2" would be missing
    // from the log.
    callback->throwOnRead = true;
    EXPECT_THROW((void)static_cast<const HxCallbackRasterMapData<int>&>(data)(0, 3), std::runtime_error);
    EXPECT_EQ((Log{"A 0,3", "G 0,3 2", "R 2"}), callback->log);
    callback->throwOnRead = false;

    callback->log.clear();
    {
        // One acquire serves this proxy. The two copies below call CopyHandle instead of acquiring
        // again, and all three proxies release at the end of the block, giving 1 A, 2 C and 3 R.
        auto proxy = data(1, 2);
        auto first = proxy;
        auto second = proxy;
        first = 7;
    }
    EXPECT_EQ(1, callback->Count('A'));
    EXPECT_EQ(2, callback->Count('C'));
    EXPECT_EQ(3, callback->Count('R'));
    EXPECT_TRUE(callback->AllReleased());
    // The minimum and maximum stay 0 although the getter's values reach 23 on this 3 by 4 grid, so
    // they do not come from the cells.
    EXPECT_EQ(0, data.GetMinValue());
    EXPECT_EQ(0, data.GetMaxValue());
}

TEST(HxCallbackRasterMapData, FunctionCallbacksAndTheReadOnlyFlag)
{
    std::vector<std::string> sets;
    const boost::function<float(uint32_t, uint32_t)> getter = [](uint32_t r, uint32_t c)
    {
        return r + c * 0.5f;
    };
    auto readOnly = boost::make_shared<LandweaveLib::MapData::HxFunctionRasterMapCallback<float>>(
        getter, boost::function<void(uint32_t, uint32_t, float)>());
    HxCallbackRasterMapData<float> data(2, 2, kExtent, readOnly, true);
    // Row 2 lies outside the 2 by 2 size, yet the getter is still asked: 2 + 1 * 0.5 = 2.5.
    EXPECT_EQ(2.5f, static_cast<const HxCallbackRasterMapData<float>&>(data)(2, 1));
    try
    {
        // The read-only flag does not stop a write at this level: the assignment reaches the empty
        // boost::function, which throws.
        data(0, 0) = 1.0f;
        ADD_FAILURE() << "an empty setter was called";
    }
    catch (const boost::bad_function_call& e)
    {
        EXPECT_STREQ("call to empty boost::function", e.what());
    }

    auto writable = boost::make_shared<LandweaveLib::MapData::HxFunctionRasterMapCallback<float>>(
        getter, [&](uint32_t r, uint32_t c, float v)
        { sets.push_back(std::to_string(r) + "," + std::to_string(c) + "=" + std::to_string(v)); });
    HxCallbackRasterMapData<float> other(2, 2, kExtent, writable, false);
    other(1, 0) = 4.0f;
    // std::to_string prints a float with six decimals, hence 4.000000.
    EXPECT_EQ((std::vector<std::string>{"1,0=4.000000"}), sets);

    other.MakeReadOnly();
    // Taken while other already holds the callback, so the copy below must add exactly one owner
    // and drop it again at the end of its block.
    const long uses = writable.use_count();
    {
        const HxCallbackRasterMapData<float> copy(other);
        EXPECT_TRUE(copy.IsReadOnly());
        EXPECT_EQ(uses + 1, writable.use_count());
    }
    EXPECT_EQ(uses, writable.use_count());
    HxCallbackRasterMapData<float> fresh(2, 2, kExtent, writable, false);
    // The flag travels with the swap: fresh was writable and other read-only, and afterwards it is
    // the reverse.
    fresh.swap(other);
    EXPECT_FALSE(other.IsReadOnly());
    EXPECT_TRUE(fresh.IsReadOnly());
}

TEST(HxRasterMapCallback, MapLevelRules)
{
    const boost::function<int(uint32_t, uint32_t)> none;
    const boost::function<int(uint32_t, uint32_t)> getter = [](uint32_t r, uint32_t c)
    {
        return int(r * 10 + c);
    };
    const boost::function<void(uint32_t, uint32_t, int)> noSetter;
    try
    {
        // A getter is mandatory, so construction throws; a missing setter is accepted and makes
        // the map read-only, as shown further down.
        HxRasterMap<int> map(3, 4, kExtent, none, noSetter);
        ADD_FAILURE() << "a map without a getter was made";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ("Cannot create raster map.", e.what());
    }
    EXPECT_THROW(HxRasterMap<int>(3, 4, kExtent, boost::shared_ptr<HxRasterMapCallback<int>>(), false),
                 std::runtime_error);

    HxRasterMap<int> map(3, 4, kExtent, getter, noSetter);
    EXPECT_EQ(ECallback, map.GetType());
    EXPECT_TRUE(map.IsReadOnly());
    // Kept to prove that each refused call below leaves the same data object in place.
    const auto* cells = map.GetData();
    EXPECT_FALSE(map.SetCallback(5, 5, kExtent, none, noSetter));
    EXPECT_EQ(cells, map.GetData());
    // Without a setter the map cannot be made writable, so the call returns false and the flag
    // stays set.
    EXPECT_FALSE(map.SetReadOnly(false));
    EXPECT_TRUE(map.IsReadOnly());
    EXPECT_FALSE(map.Load(false));
    EXPECT_EQ(cells, map.GetData());
    try
    {
        map.Create(2, 2, kExtent, 1);
        ADD_FAILURE() << "callback cells were created";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ("Create called when storage type is ECallback.", e.what());
    }
    EXPECT_EQ(cells, map.GetData());
    EXPECT_EQ(23, map(2, 3));
    EXPECT_EQ(0, map.GetMinValue());

    auto counting = boost::make_shared<CountingCallback>();
    HxRasterMap<int> shared(3, 4, kExtent, counting, false);
    EXPECT_FALSE(shared.IsReadOnly());
    EXPECT_TRUE(shared.SetReadOnly(true));
    // Setting the flag on the map also reaches the data object beneath it.
    EXPECT_TRUE(static_cast<const HxCallbackRasterMapData<int>*>(shared.GetData())->IsReadOnly());
    HxRasterMap<int> copy(shared);
    // Copying a map shares the callback object instead of cloning it.
    EXPECT_EQ(counting, static_cast<const HxCallbackRasterMapData<int>*>(copy.GetData())->GetCallback());

    // Into and out of the other kinds.
    HxRasterMap<int> memory(2, 2, kExtent, 5, EInMemory);
    // Assignment takes over the storage kind too, so the in-memory map now reads through the
    // callback: 1 * 10 + 2 = 12.
    memory = shared;
    EXPECT_EQ(ECallback, memory.GetType());
    EXPECT_EQ(12, memory(1, 2));
    LandweaveTest::TempDir dir;
    LandweaveLib::MapData::g_RasterMapCacheDirectory = dir.Path();
    HxRasterMap<int> tiled(2, 2, kExtent, 6, ETiled);
    memory = tiled;
    EXPECT_EQ(ETiled, memory.GetType());
    EXPECT_EQ(6, memory(1, 1));
    tiled = shared;
    EXPECT_EQ(ECallback, tiled.GetType());
    // Locals are destroyed in reverse order, so memory outlives dir. Unloading here lets go of the
    // tiled cells while the directory is still there.
    memory.Unload();
    // The cache directory is a global, so it is reset to keep this test's path from reaching later
    // tests.
    LandweaveLib::MapData::g_RasterMapCacheDirectory.clear();

    // With no callback set, the flag can be switched both ways, unlike on the map above that has a
    // getter but no setter.
    HxRasterMap<int> empty(ECallback);
    EXPECT_TRUE(empty.SetReadOnly(true));
    EXPECT_TRUE(empty.SetReadOnly(false));
}

TEST(HxRasterMapCallback, IteratorsWalkWithOneHandle)
{
    auto callback = boost::make_shared<CountingCallback>();
    {
        HxCallbackRasterMapData<int> data(2, 3, kExtent, callback, false);
        auto it = std::as_const(data).begin();
        // NextRow runs after three column steps and moves to column 0 of the next row, so the walk
        // finishes at (2, 0), which equals end().
        for (uint32_t r = 0; r < 2; ++r, it.NextRow())
            for (uint32_t c = 0; c < 3; ++c, ++it)
                (void)*it;
        EXPECT_TRUE(it == std::as_const(data).end());
        EXPECT_EQ(2u, it.GetRow());
        EXPECT_EQ(0u, it.GetColumn());
    }
    // The iterator keeps handle 1 for all six reads. The temporary end() acquires handle 2 for (2,
    // 0) and releases it first; handle 1 follows when the iterator leaves its block.
    EXPECT_EQ((Log{"A 0,0", "G 0,0 1", "G 0,1 1", "G 0,2 1", "G 1,0 1", "G 1,1 1", "G 1,2 1", "A 2,0", "R 2",
                   "R 1"}),
              callback->log);
    EXPECT_TRUE(callback->AllReleased());

    // No rows: begin and end each acquire for (0, 0).
    callback->log.clear();
    {
        const HxCallbackRasterMapData<int> none(0, 3, kExtent, callback, false);
        EXPECT_TRUE(none.begin() == none.end());
    }
    // Numbering goes on from the walk above, and the two temporaries are destroyed in reverse
    // order, so 4 is released before 3.
    EXPECT_EQ((Log{"A 0,0", "A 0,0", "R 4", "R 3"}), callback->log);

    // The generic iterator: the same sequence, one handle after begin, writes reach the setter.
    callback->log.clear();
    {
        HxRasterMap<int> map(2, 3, kExtent, callback, false);
        auto it = map.begin();
        EXPECT_EQ(1, callback->Count('A'));
        // Copies made while building the iterator must be balanced, leaving just the one acquired
        // handle in use.
        EXPECT_EQ(callback->Count('C'), callback->Count('R'));
        std::vector<int> cells;
        for (uint32_t r = 0; r < 2; ++r, it.NextRow())
            for (uint32_t c = 0; c < 3; ++c, ++it)
                cells.push_back(*it);
        EXPECT_EQ((std::vector<int>{0, 1, 2, 10, 11, 12}), cells);
        auto moving = map.begin();
        // Moves by rows and columns from (0, 0) to (1, 2); the later (-1, -1) leads to (0, 1),
        // which reads 1.
        moving.Advance(1, 2);
        *moving = 9;
        moving.Advance(-1, -1);
        EXPECT_EQ(1, static_cast<int>(*moving));
        EXPECT_EQ(1, static_cast<int>(map(0, 1)));
        const HxRasterMap<int>::Proxy proxy = map(1, 2);
        // Still 12 after 9 was written there, because the recorder does not keep written values.
        EXPECT_EQ(12, static_cast<int>(proxy));
    }
    EXPECT_EQ(1, callback->Count('S'));
    // After moving took its handle, map(0, 1) and map(1, 2) acquired one each, so next - 2 is the
    // iterator's own number.
    EXPECT_NE(callback->log.end(), std::find(callback->log.begin(), callback->log.end(),
                                             "S 1,2=9 " + std::to_string(callback->next - 2)))
        << "writes go with the iterator's handle";
    EXPECT_TRUE(callback->AllReleased());
}

TEST_F(RasterFileTest, CallbackMapsStoreTheGettersValues)
{
    auto callback = boost::make_shared<CountingCallback>();
    const HxRasterMap<int> map(3, 4, HxExtentInfo(0.0, 0.0, 40.0, 30.0, 10.0), callback, true);
    const std::string path = dir.File("callback.tif");
    ASSERT_TRUE(map.Export(HxFileName(path)));
    // Export reads each of the 3 * 4 = 12 cells with a handle of its own.
    EXPECT_EQ(12, callback->Count('A'));
    EXPECT_EQ(12, callback->Count('R'));
    const HxRasterMap<int> back(HxFileName(path), true, EInMemory);
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 4; ++c)
            EXPECT_EQ(static_cast<int>(r * 10 + c), back(r, c));

    callback->throwOnRead = true;
    const std::string failed = dir.File("failed.tif");
    // The getter's exception passes out of Export, no file may remain under the target name, and
    // the handle in use must still be released.
    EXPECT_THROW(static_cast<void>(map.Export(HxFileName(failed))), std::runtime_error);
    EXPECT_FALSE(boost::filesystem::exists(failed));
    EXPECT_TRUE(callback->AllReleased());
}

} // namespace HxRasterMapCallbackTests
