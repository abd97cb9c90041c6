/*
 * Exercises the map that holds raster cells behind a storage kind (in memory, tiled or callback),
 * together with the base class that keeps its file name. Cells are reached through const access by
 * value, a proxy or generic iterators, and two tests run one body over the three kinds to show
 * that these agree. Other tests follow name, kind, read-only flag and cells through copy,
 * assignment, swap and unload. Where a load, creation or assignment fails, they check that the
 * former cells are still held by comparing the data pointer. Changing the kind follows a fixed
 * order: unload, set the type, then create.
 */
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxMap.h"
#include "HxAddressSpaceLimit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace HxRasterMapTests
{

using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::ECallback;
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::ETiled;
using LandweaveLib::MapData::g_RasterMapDefaultType;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxInMemoryRasterMapData;
using LandweaveLib::MapData::HxRasterMap;
using LandweaveLib::MapData::HxRasterMapType;

namespace
{
// Gives 4 columns, (140 - 100) / 10, and 3 rows, (230 - 200) / 10. Tests with other sizes use it
// too, since only its being stored and returned matters.
const HxExtentInfo kExtent(100.0, 200.0, 140.0, 230.0, 10.0);

// Reads through the generic read-only iterator, because the map is const here. The check before
// the return makes each caller also test that the walk stops exactly at end().
template <class T> std::vector<T> Walk(const HxRasterMap<T>& map)
{
    std::vector<T> values;
    auto it = map.begin();
    for (uint32_t r = 0; r < map.NRows(); ++r)
    {
        for (uint32_t c = 0; c < map.NCols(); ++c, ++it)
            values.push_back(*it);
        it.NextRow();
    }
    EXPECT_TRUE(it == map.end());
    return values;
}

// Needs a map that already holds in-memory cells: GetData() is dereferenced without a null check
// and the downcast is unchecked, so another storage kind would be undefined behaviour.
template <class T> void Number(HxRasterMap<T>& map)
{
    auto& data = static_cast<HxInMemoryRasterMapData<T>&>(*map.GetData());
    T next = 0;
    // One loop over all cells relies on the in-memory iterator running from the end of a row
    // straight into the next. The numbers stay below 12 here, within the range of each cell type.
    for (auto it = data.begin(); it != data.end(); ++it)
        *it = next++;
}

// A map whose `Store` records the name it was asked to write to, and can fail or throw.
class RecordingMap : public HxMap
{
public:
    enum Outcome
    {
        Succeed,
        Fail,
        Throw
    };
    using HxMap::HxMap;
    bool Load(bool) override { return false; }
    bool Store() const override
    {
        // Recorded before the outcome is decided, so a failing or throwing call still shows which
        // name was current during Store.
        storedTo = GetFileName().GetString();
        if (outcome == Throw)
            throw std::runtime_error("disk gone");
        return outcome == Succeed;
    }
    // Export succeeds in the tests although this answers false, so the base class does not make
    // loaded cells a condition for exporting.
    bool IsLoaded() const override { return false; }
    bool IsReadOnly() const override { return false; }
    void Unload() override {}

    Outcome outcome = Succeed;
    // Mutable because Store is const but has to leave its record here.
    mutable std::string storedTo;
};

// Restores the process-wide default storage kind at the end of a test.
class DefaultTypeGuard
{
public:
    // Construct the guard before the first change of the default, or it saves the changed kind.
    DefaultTypeGuard() : m_Saved(g_RasterMapDefaultType) {}
    // Also runs when an assertion returns early or an exception leaves the test. Otherwise later
    // tests in the same process would create their default maps with the wrong kind.
    ~DefaultTypeGuard() { g_RasterMapDefaultType = m_Saved; }

private:
    HxRasterMapType m_Saved;
};
} // namespace

TEST(HxMap, ExportStoresUnderTheOtherNameAndAlwaysRestoresItsOwn)
{
    RecordingMap map(HxFileName("/data/a.asc"));
    EXPECT_TRUE(map.HasPersistentStorage());
    // Export switches to the given name, lets Store run and then puts the old name back: Store
    // sees b.tif, while the caller finds a.asc again afterwards.
    EXPECT_TRUE(map.Export(HxFileName("/data/b.tif")));
    EXPECT_EQ("/data/b.tif", map.storedTo);
    EXPECT_EQ("/data/a.asc", map.GetFileName().GetString());

    map.outcome = RecordingMap::Fail;
    EXPECT_FALSE(map.Export(HxFileName("/data/c.tif")));
    EXPECT_EQ("/data/a.asc", map.GetFileName().GetString());

    map.outcome = RecordingMap::Throw;
    // The exception reaches the caller, and the name is restored on that path too, so the
    // restoring must not depend on Store returning. The cast discards the result explicitly, as
    // only the throw is of interest.
    EXPECT_THROW(static_cast<void>(map.Export(HxFileName("/data/d.tif"))), std::runtime_error);
    EXPECT_EQ("/data/d.tif", map.storedTo);
    EXPECT_EQ("/data/a.asc", map.GetFileName().GetString());
}

TEST(HxMap, FileNameCopiesAndPersistentStorage)
{
    RecordingMap none;
    EXPECT_TRUE(none.GetFileName().IsNoFile());
    EXPECT_FALSE(none.HasPersistentStorage());

    RecordingMap named(HxFileName("/missing/but/named.asc")); // existence is not tested
    EXPECT_TRUE(named.HasPersistentStorage());
    RecordingMap copy(named);
    EXPECT_EQ("/missing/but/named.asc", copy.GetFileName().GetString());
    none = named;
    EXPECT_EQ("/missing/but/named.asc", none.GetFileName().GetString());
    // Persistence follows from the name alone: taking the name away removes it again.
    none.SetFileName(HxFileName());
    EXPECT_FALSE(none.HasPersistentStorage());
}

template <class T> class HxRasterMapTyped : public ::testing::Test
{
};
using CellTypes = ::testing::Types<unsigned char, short, unsigned short, int, unsigned int, float, double>;
TYPED_TEST_SUITE(HxRasterMapTyped, CellTypes);

TYPED_TEST(HxRasterMapTyped, CreateGivesFilledCellsWithMinimumAndMaximum)
{
    using T = TypeParam;
    HxRasterMap<T> map(EInMemory);
    // The fill value also becomes minimum and maximum, but not the no-data value, so a freshly
    // created map has no no-data cells.
    map.Create(3, 4, kExtent, T(7));
    ASSERT_TRUE(map.IsLoaded());
    EXPECT_EQ(EInMemory, map.GetType());
    EXPECT_EQ(3u, map.NRows());
    EXPECT_EQ(4u, map.NCols());
    EXPECT_EQ(kExtent, map.GetExtentInfo());
    EXPECT_EQ(std::vector<T>(12, T(7)), Walk(map));
    EXPECT_EQ(T(7), map.GetMinValue());
    EXPECT_EQ(T(7), map.GetMaxValue());
    EXPECT_FALSE(map.HasNoDataValue());
    EXPECT_FALSE(map.IsNoData(T(7)));
    EXPECT_TRUE(map.GetFileName().IsNoFile());
    EXPECT_FALSE(map.IsReadOnly());

    map.SetNoDataValue(true, T(7));
    EXPECT_TRUE(map.IsNoData(T(7)));
    map.SetMinMaxValue(T(1), T(2));
    EXPECT_EQ(T(1), map.GetMinValue());
    EXPECT_EQ(T(2), map.GetMaxValue());

    HxRasterMap<T> bySize(2, 5, kExtent, T(4), EInMemory);
    EXPECT_EQ(std::vector<T>(10, T(4)), Walk(bySize));
}

TYPED_TEST(HxRasterMapTyped, CellsReadByValueProxyAndIterators)
{
    using T = TypeParam;
    HxRasterMap<T> map(3, 4, kExtent, T(0), EInMemory);
    Number(map);
    const HxRasterMap<T>& constMap = map;
    EXPECT_EQ(T(6), constMap(1, 2));
    // On a non-const map the call operator yields a proxy that knows its storage kind; through a
    // const reference it yields the plain value. The proxy is read by converting it to T.
    const typename HxRasterMap<T>::Proxy proxy = map(2, 3);
    EXPECT_EQ(EInMemory, proxy.GetType());
    // The last cell was numbered 2 * 4 + 3 = 11.
    EXPECT_EQ(T(11), static_cast<T>(proxy));
    EXPECT_EQ(T(0), static_cast<T>(map(0, 0)));

    std::vector<T> expected;
    for (int i = 0; i < 12; ++i)
        expected.push_back(T(i));
    EXPECT_EQ(expected, Walk(map));

    // The generic iterator moves like the storage's own and writes through its reference.
    auto it = map.beginRow(2) + 1;
    EXPECT_EQ(T(9), T(*it));
    // From row 2, column 1, which holds 9, one row up and two columns right is row 1, column 3,
    // which holds 1 * 4 + 3 = 7.
    it.Advance(-1, 2);
    EXPECT_EQ(T(7), T(*it));
    *it = T(70);
    EXPECT_EQ(T(70), constMap(1, 3));
    EXPECT_EQ(EInMemory, it.GetType());
    EXPECT_TRUE(map.beginRow(3) == map.end());
    typename HxRasterMap<T>::ConstCellIterator readOnly = map.begin();
    EXPECT_EQ(T(0), *readOnly);
}

TEST(HxRasterMap, EveryWayOfReadingACellAgreesForEveryStorageKind)
{
    // Cells hold row * 10 + column, so that a read from the wrong row or column shows.
    const auto value = [](uint32_t row, uint32_t col)
    {
        return static_cast<int>(row * 10 + col);
    };
    const uint32_t nRows = 3;
    // Must stay at 10 or below: with row * 10 + column, an eleventh column would repeat the first
    // value of the next row and hide a wrong read.
    const uint32_t nCols = 5;
    for (const HxRasterMapType type : {EInMemory, ETiled, ECallback})
    {
        SCOPED_TRACE(static_cast<int>(type));
        HxRasterMap<int> map(type);
        if (type == ECallback)
        {
            // Callback cells come from the getter, since Create throws for this kind. The other
            // two kinds are created first and then written cell by cell.
            ASSERT_TRUE(map.SetCallback(nRows, nCols, kExtent, value, {}));
        }
        else
        {
            map.Create(nRows, nCols, kExtent, 0);
            for (uint32_t r = 0; r < nRows; ++r)
            {
                // A fresh iterator for each row keeps the filling independent of NextRow, which
                // the reading loop below puts to the test.
                auto it = map.beginRow(r);
                for (uint32_t c = 0; c < nCols; ++c, ++it)
                    *it = value(r, c);
            }
        }
        const HxRasterMap<int>& constMap = map;
        auto constIt = constMap.begin();
        auto it = map.begin();
        // NextRow runs after the inner loop has taken both iterators past the last column, so they
        // enter the next pass at column 0.
        for (uint32_t r = 0; r < nRows; ++r, constIt.NextRow(), it.NextRow())
        {
            for (uint32_t c = 0; c < nCols; ++c, ++constIt, ++it)
            {
                // Each cell is read in four ways: proxy, const access, read-only iterator and
                // writable iterator. Mixed-up rows and columns would show, as (1, 2) holds 12 and
                // (2, 1) holds 21.
                const HxRasterMap<int>::Proxy proxy = map(r, c);
                EXPECT_EQ(type, proxy.GetType());
                EXPECT_EQ(value(r, c), static_cast<int>(proxy)) << r << "," << c;
                EXPECT_EQ(value(r, c), constMap(r, c)) << r << "," << c;
                EXPECT_EQ(value(r, c), *constIt) << r << "," << c;
                EXPECT_EQ(value(r, c), static_cast<int>(*it)) << r << "," << c;
            }
        }
        EXPECT_TRUE(constIt == constMap.end());
    }
}

TEST(HxRasterMap, CopiedGenericIteratorsMoveOnTheirOwnForEveryStorageKind)
{
    const auto value = [](uint32_t row, uint32_t col)
    {
        return static_cast<int>(row * 10 + col);
    };
    for (const HxRasterMapType type : {EInMemory, ETiled, ECallback})
    {
        SCOPED_TRACE(static_cast<int>(type));
        HxRasterMap<int> map(type);
        if (type == ECallback)
        {
            ASSERT_TRUE(map.SetCallback(3, 4, kExtent, value, {}));
        }
        else
        {
            map.Create(3, 4, kExtent, 0);
            for (uint32_t r = 0; r < 3; ++r)
            {
                auto it = map.beginRow(r);
                for (uint32_t c = 0; c < 4; ++c, ++it)
                    *it = value(r, c);
            }
        }
        const HxRasterMap<int>& constMap = map;
        auto first = constMap.beginRow(1);
        // A copy needs a position of its own. If both shared the state of the storage's iterator,
        // moving second would drag first along.
        auto second = first;
        ++second;
        second += 1;
        EXPECT_EQ(value(1, 0), *first);
        EXPECT_EQ(value(1, 2), *second);
        EXPECT_FALSE(first == second);
        // Post-increment has to return an independent copy: it stays on 12 at (1, 2) while second
        // goes on to 13 at (1, 3).
        const auto before = second++;
        EXPECT_EQ(value(1, 2), *before);
        EXPECT_EQ(value(1, 3), *second);
        first = second;
        // Goes from (1, 3) to (2, 0), so second reads 20, while first, assigned just before, must
        // still read 13.
        second.Advance(1, -3);
        EXPECT_EQ(value(1, 3), *first);
        EXPECT_EQ(value(2, 0), *second);
        EXPECT_EQ(type, first.GetType());

        // A writable iterator gives a read-only copy at its cell; moving one leaves the other.
        auto writable = map.beginRow(2) + 1;
        HxRasterMap<int>::ConstCellIterator readOnly = writable;
        ++writable;
        EXPECT_EQ(value(2, 1), *readOnly);
        EXPECT_EQ(value(2, 2), static_cast<int>(*writable));
        // The move must carry over both the cell and the storage kind; the moved-from iterator is
        // not used again.
        HxRasterMap<int>::ConstCellIterator moved = std::move(readOnly);
        EXPECT_EQ(value(2, 1), *moved);
        EXPECT_EQ(type, moved.GetType());
    }
}

TEST(HxRasterMap, ACellThatCannotBeReadRaisesThroughIteratorsAndProxy)
{
    // The getter fails for the cell (1, 2) only.
    const auto value = [](uint32_t row, uint32_t col)
    {
        if (row == 1 && col == 2)
            throw std::out_of_range("cell 1,2 unreadable");
        return static_cast<int>(row * 10 + col);
    };
    HxRasterMap<int> map(3, 4, kExtent, value, {});
    const HxRasterMap<int>& constMap = map;
    // Checks the text as well as the type, so that an out_of_range raised elsewhere, such as by a
    // bounds check, does not pass for the getter's own exception.
    const auto expectUnreadable = [](const auto& read)
    {
        try
        {
            read();
            ADD_FAILURE() << "no exception";
        }
        catch (const std::out_of_range& error)
        {
            EXPECT_STREQ("cell 1,2 unreadable", error.what());
        }
    };
    auto it = constMap.beginRow(1);
    ++it;
    // Stepping onto the unreadable cell must not raise, as this line stands outside the check.
    // Only dereferencing may call the getter, and the iterator stays usable: the next step reads
    // 13.
    ++it;
    expectUnreadable([&] { return *it; });
    ++it;
    EXPECT_EQ(13, *it);
    expectUnreadable([&] { return static_cast<int>(*(map.beginRow(1) + 2)); });
    expectUnreadable([&] { return static_cast<int>(map(1, 2)); });
    // Nothing of a failure stays behind for the reads after it.
    EXPECT_EQ(11, static_cast<int>(map(1, 1)));
    EXPECT_EQ(20, *constMap.beginRow(2));
}

TYPED_TEST(HxRasterMapTyped, CopyAndAssignmentAreDeep)
{
    using T = TypeParam;
    HxRasterMap<T> source(3, 4, kExtent, T(5), EInMemory);
    source.SetFileName(HxFileName("/maps/source.asc"));
    source.SetReadOnly(true);
    source.SetNoDataValue(true, T(5));

    HxRasterMap<T> copy(source);
    EXPECT_EQ("/maps/source.asc", copy.GetFileName().GetString());
    EXPECT_TRUE(copy.IsReadOnly());
    EXPECT_TRUE(copy.IsNoData(T(5)));
    EXPECT_NE(source.GetData(), copy.GetData());
    // The cast is valid because a copy keeps the storage kind of its source, here EInMemory.
    static_cast<HxInMemoryRasterMapData<T>&> (*copy.GetData())(0, 0) = T(1);
    EXPECT_EQ(T(5), source(0, 0));

    HxRasterMap<T> target(2, 2, HxExtentInfo(), T(9), EInMemory);
    target = source;
    EXPECT_EQ(Walk(source), Walk(target));
    EXPECT_EQ("/maps/source.asc", target.GetFileName().GetString());
    EXPECT_TRUE(target.IsReadOnly());
    // Written after the assignment, so a target that shared cells with the source would now read 2
    // instead of 5.
    static_cast<HxInMemoryRasterMapData<T>&> (*source.GetData())(2, 3) = T(2);
    EXPECT_EQ(T(5), target(2, 3));

    const auto* data = target.GetData();
    const auto& itself = target;
    target = itself;
    // The same data object must remain. Self-assignment that first released the cells would have
    // nothing left to copy.
    EXPECT_EQ(data, target.GetData());
    EXPECT_EQ(T(5), target(2, 3));

    // A map without cells makes the target one without cells, with the other's name, kind and flag.
    HxRasterMap<T> empty(ETiled);
    empty.SetFileName(HxFileName("/maps/empty.tif"));
    target = empty;
    EXPECT_FALSE(target.IsLoaded());
    EXPECT_EQ(ETiled, target.GetType());
    EXPECT_FALSE(target.IsReadOnly());
    EXPECT_EQ("/maps/empty.tif", target.GetFileName().GetString());
}

TYPED_TEST(HxRasterMapTyped, SwapExchangesEverythingWithoutCopyingCells)
{
    using T = TypeParam;
    HxRasterMap<T> a(2, 2, kExtent, T(1), EInMemory);
    a.SetFileName(HxFileName("/maps/a.asc"));
    HxRasterMap<T> b(ETiled);
    b.SetFileName(HxFileName("/maps/b.tif"));
    b.SetReadOnly(true);
    // Kept to show that the data object itself changes owner; equal values alone could also come
    // from a copy.
    const auto* dataOfA = a.GetData();

    a.swap(b);
    EXPECT_FALSE(a.IsLoaded());
    EXPECT_EQ(ETiled, a.GetType());
    EXPECT_TRUE(a.IsReadOnly());
    EXPECT_EQ("/maps/b.tif", a.GetFileName().GetString());
    EXPECT_EQ(dataOfA, b.GetData());
    EXPECT_EQ(EInMemory, b.GetType());
    EXPECT_FALSE(b.IsReadOnly());
    EXPECT_EQ("/maps/a.asc", b.GetFileName().GetString());

    // Swapping a map with itself must lose neither cells nor name.
    b.swap(b);
    EXPECT_EQ(dataOfA, b.GetData());
    EXPECT_EQ("/maps/a.asc", b.GetFileName().GetString());
}

TEST(HxRasterMap, ReadingACellFollowsTheCellsThroughEveryChangeOfThem)
{
    // Each map's cells hold a value of their own, so that a read from cells the map no longer holds
    // shows.
    const auto callbackCells = [](uint32_t row, uint32_t col)
    {
        return static_cast<int>(100 + row * 10 + col);
    };
    // The const parameter selects reading by value. Cell (1, 2) gives 100 + 10 + 2 = 112 for
    // callback cells; the other maps return their fill value, so each result tells which cells
    // were read.
    const auto read = [](const HxRasterMap<int>& map) { return map(1, 2); };

    HxRasterMap<int> map(2, 3, kExtent, 7, EInMemory);
    EXPECT_EQ(7, read(map));
    HxRasterMap<int> callback(2, 3, kExtent, callbackCells, {});
    // Exchanges maps of different kinds, so whatever a map uses to find its cells must change
    // hands along with them.
    map.swap(callback);
    EXPECT_EQ(112, read(map));
    EXPECT_EQ(7, read(callback));

    const HxRasterMap<int> tiled(2, 3, kExtent, 5, ETiled);
    // Assignment may change the kind: a callback map becomes a tiled one here, and below an
    // in-memory map does the same.
    map = tiled;
    EXPECT_EQ(5, read(map));
    callback = map;
    EXPECT_EQ(5, read(callback));

    HxRasterMap<int> inMemory(2, 3, kExtent, 3, EInMemory);
    // SetCallback replaces cells of another kind directly, whereas SetType throws while such cells
    // are present.
    ASSERT_TRUE(inMemory.SetCallback(2, 3, kExtent, callbackCells, {}));
    EXPECT_EQ(112, read(inMemory));

    // Unload has to come before SetType, and SetType before Create, which makes cells of the kind
    // set at that moment.
    inMemory.Unload();
    inMemory.SetType(EInMemory);
    inMemory.Create(2, 3, kExtent, 4);
    EXPECT_EQ(4, read(inMemory));
    const HxRasterMap<int> copy(inMemory);
    // Create on a loaded map replaces its cells. The copy made just before owns its cells and
    // keeps reading 4.
    inMemory.Create(2, 3, kExtent, 6);
    EXPECT_EQ(6, read(inMemory));
    EXPECT_EQ(4, read(copy));
    inMemory.Unload();
    inMemory.SetType(ETiled);
    inMemory.Create(2, 3, kExtent, 9);
    EXPECT_EQ(9, read(inMemory));
}

TEST(HxRasterMap, MapWithoutCellsAnswersZeroAndFalse)
{
    HxRasterMap<float> map(EInMemory);
    EXPECT_FALSE(map.IsLoaded());
    EXPECT_EQ(nullptr, map.GetData());
    EXPECT_EQ(0u, map.NRows());
    EXPECT_EQ(0u, map.NCols());
    EXPECT_EQ(HxExtentInfo(), map.GetExtentInfo());
    EXPECT_EQ(0.0f, map.GetMinValue());
    EXPECT_EQ(0.0f, map.GetMaxValue());
    EXPECT_EQ(0.0f, map.GetNoDataValue());
    EXPECT_FALSE(map.HasNoDataValue());
    // The stored value reads as 0, yet 0 is not no-data, because the flag is clear.
    EXPECT_FALSE(map.IsNoData(0.0f));
    EXPECT_FALSE(map.Store());
    // Naming a target does not help without cells: the result is false, and the map is left
    // without a name as before.
    EXPECT_FALSE(map.Export(HxFileName("/tmp/never-written.tif")));
    EXPECT_TRUE(map.GetFileName().IsNoFile());
}

TEST(HxRasterMap, NoDataNeverMatchesNaNAndMatchesNegativeZero)
{
    HxRasterMap<float> floats(1, 1, kExtent, 0.0f, EInMemory);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    floats.SetNoDataValue(true, nan);
    // The map keeps the rule of the cell data: plain == decides, so NaN matches nothing while -0.0
    // matches 0.0.
    EXPECT_FALSE(floats.IsNoData(nan));

    HxRasterMap<double> doubles(1, 1, kExtent, 1.0, EInMemory);
    doubles.SetNoDataValue(true, 0.0);
    EXPECT_TRUE(doubles.IsNoData(-0.0));
    doubles.SetNoDataValue(false, 0.0);
    EXPECT_FALSE(doubles.IsNoData(0.0));
}

TEST(HxRasterMap, DefaultStorageKindAppliesToMapsMadeAfterwards)
{
    DefaultTypeGuard guard;
    // Depends on earlier tests in the process having put the default back.
    EXPECT_EQ(EInMemory, g_RasterMapDefaultType);
    HxRasterMap<short> before;
    g_RasterMapDefaultType = ETiled;
    HxRasterMap<short> after;
    EXPECT_EQ(EInMemory, before.GetType());
    EXPECT_EQ(ETiled, after.GetType());
    g_RasterMapDefaultType = EInMemory;
    // The kind is taken once, at construction. Changing the default later does not reach existing
    // maps: before stays EInMemory and after stays ETiled.
    EXPECT_EQ(ETiled, after.GetType());
    EXPECT_EQ(EInMemory, HxRasterMap<short>().GetType());
}

TEST(HxRasterMap, KindsWithoutCreationRefuseAndLeaveTheMapAlone)
{
    const struct
    {
        HxRasterMapType type;
        const char* message;
    } cases[] = {{ECallback, "Create called when storage type is ECallback."}};
    for (const auto& c : cases)
    {
        HxRasterMap<int> map(c.type);
        try
        {
            map.Create(3, 4, kExtent, 7);
            ADD_FAILURE() << c.message;
        }
        catch (const std::logic_error& e)
        {
            EXPECT_EQ(std::string(c.message), e.what());
        }
        // The refusal must come before anything is changed: no cells, the same kind and the
        // read-only flag still clear.
        EXPECT_FALSE(map.IsLoaded());
        EXPECT_EQ(c.type, map.GetType());
        EXPECT_FALSE(map.Load(false));
        EXPECT_FALSE(map.IsReadOnly());
        // The constructor taking size and fill refuses the same kind, so no half-made object
        // results.
        EXPECT_THROW(HxRasterMap<int>(3, 4, kExtent, 7, c.type), std::logic_error);
    }
}

TEST(HxRasterMap, SetTypeIsRefusedWhileCellsOfAnotherKindArePresent)
{
    HxRasterMap<unsigned char> map(2, 2, kExtent, 1, EInMemory);
    const auto* data = map.GetData();
    // Kind and cells have to agree, so the change is refused as a whole: the kind and the data
    // object stay as they were.
    EXPECT_THROW(map.SetType(ETiled), std::logic_error);
    EXPECT_EQ(EInMemory, map.GetType());
    EXPECT_EQ(data, map.GetData());
    map.SetType(EInMemory); // the same kind breaks nothing

    // Once the cells are gone nothing contradicts a new kind, and SetType accepts it.
    map.Unload();
    map.SetType(ECallback);
    EXPECT_EQ(ECallback, map.GetType());
}

TEST(HxRasterMap, UnloadAndReadOnlyKeepNameKindAndFlag)
{
    HxRasterMap<double> map(2, 3, kExtent, 1.5, EInMemory);
    map.SetFileName(HxFileName("/maps/kept.asc"));
    EXPECT_TRUE(map.SetReadOnly(true));
    // Setting the flag to the value it already has also returns true, so the result does not say
    // whether anything changed.
    EXPECT_TRUE(map.SetReadOnly(true));
    EXPECT_TRUE(map.IsReadOnly());
    map.Create(1, 1, kExtent, 2.0); // the read-only flag is advisory and stays
    EXPECT_TRUE(map.IsReadOnly());
    EXPECT_EQ(2.0, map(0, 0));
    // Drops only the cells. Name, kind and flag remain for a later Load or Create.
    map.Unload();
    EXPECT_FALSE(map.IsLoaded());
    EXPECT_TRUE(map.IsReadOnly());
    EXPECT_EQ(EInMemory, map.GetType());
    EXPECT_EQ("/maps/kept.asc", map.GetFileName().GetString());
    EXPECT_TRUE(map.SetReadOnly(false));
    EXPECT_FALSE(map.IsReadOnly());
}

TEST(HxRasterMap, FailedLoadKeepsTheFormerCellsAndFlag)
{
    HxRasterMap<float> map(2, 2, kExtent, 3.0f, EInMemory);
    map.SetReadOnly(true);
    const auto* data = map.GetData();
    map.SetFileName(HxFileName("/nonexistent/folder/missing.asc")); // cells stay under the new name
    EXPECT_EQ(data, map.GetData());
    // Load is given false while the flag is true, so a failed attempt that altered the flag would
    // show. The unchanged data pointer shows that the old cells are not given up before new ones
    // exist.
    EXPECT_FALSE(map.Load(false));
    EXPECT_EQ(data, map.GetData());
    EXPECT_TRUE(map.IsReadOnly());
    EXPECT_EQ(3.0f, map(1, 1));
}

TEST(HxRasterMap, ConstructorFromAFileThatCannotBeLoadedThrows)
{
    const struct
    {
        HxFileName file;
        // The first line names the map, with '-' for an empty name, and the second gives the
        // reason. "No such file or directory" is the system's own error text, so this expectation
        // depends on platform and locale.
        const char* message;
    } cases[] = {{HxFileName("/nonexistent/folder/a.asc"),
                  "Cannot load raster map '/nonexistent/folder/a.asc'.\n/nonexistent/folder/a.asc: No such "
                  "file or directory"},
                 {HxFileName(), "Cannot load raster map '-'.\nNo file is named."}};
    for (const auto& c : cases)
    {
        try
        {
            HxRasterMap<int> map(c.file, false, EInMemory);
            ADD_FAILURE() << c.message;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ(std::string(c.message), e.what());
        }
    }
}

TEST(HxRasterMap, CreateBeyondAnyArrayRaisesAndLeavesTheMapUnchanged)
{
    HxRasterMap<double> map(2, 2, kExtent, 1.0, EInMemory);
    const auto* data = map.GetData();
    // The size is rejected before the old cells are touched: same data object, still 2 rows.
    EXPECT_THROW(map.Create(UINT32_MAX, UINT32_MAX, kExtent, 0.0), std::length_error);
    EXPECT_EQ(data, map.GetData());
    EXPECT_EQ(2u, map.NRows());
    EXPECT_THROW(HxRasterMap<float>(UINT32_MAX, UINT32_MAX, kExtent, 0.0f, EInMemory), std::length_error);
}

TEST(HxRasterMap, CreateBeyondMemoryRaisesAndLeavesTheMapUnchanged)
{
#if defined(__SANITIZE_ADDRESS__) || defined(LANDWEAVE_SANITIZE)
    GTEST_SKIP() << "AddressSanitizer ends the process on allocations it cannot serve instead of raising";
#else
    HxRasterMap<unsigned char> bytes(1, 1, kExtent, 4, EInMemory);
    // 2^31 * 2^31 = 2^62 bytes passes the length check and fails only in the allocation, a later
    // point than in the test above. The old cell must survive that too.
    EXPECT_THROW(bytes.Create(1u << 31, 1u << 31, kExtent, 0), std::bad_alloc);
    EXPECT_EQ(4, bytes(0, 0));
#endif
}

#ifdef LANDWEAVE_ADDRESS_SPACE_LIMITS
TEST(HxRasterMap, AssignmentThatCannotAllocateLeavesTheTargetUnchanged)
{
    HxRasterMap<unsigned char> target(3, 3, kExtent, 8, EInMemory);
    target.SetFileName(HxFileName("/maps/target.asc"));
    const auto* data = target.GetData();
    constexpr uint32_t side = 12000; // 144 MB of cells
    // Taken before the limit applies, so that only the assignment has to run short of memory.
    std::vector<unsigned char> before = Walk(target);
    {
        // 220 MiB is about 230.7 million bytes: room for one map of 144 million, not for the
        // second that the assignment needs. Declared before big, the limit is lifted only after
        // big is destroyed, and the checks below run without it.
        LandweaveTest::AddressSpaceLimit limit(220u << 20);
        // Stops here if the limit did not take effect, since the assignment could then succeed and
        // the expectation below would mean nothing.
        ASSERT_TRUE(limit.Active());
        HxRasterMap<unsigned char> big(side, side, kExtent, 1, EInMemory);
        // The new cells must be complete before target gives up anything; otherwise the failure
        // would leave it with a changed name, kind or data object.
        EXPECT_THROW(target = big, std::bad_alloc);
    }
    EXPECT_EQ(data, target.GetData());
    EXPECT_EQ(before, Walk(target));
    EXPECT_EQ("/maps/target.asc", target.GetFileName().GetString());
    EXPECT_EQ(EInMemory, target.GetType());
}
#endif

} // namespace HxRasterMapTests
