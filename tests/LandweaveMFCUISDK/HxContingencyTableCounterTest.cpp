/*
 * Checks HxContingencyTableCounter, which turns two maps, a mask and two legends into a matrix of
 * cell counts per class pair. The same cells are counted through the overload for whole maps and,
 * by way of CountByStorage, through the overloads for the storage classes, and both are held
 * against ReferenceCount. RecordingCallback logs the calls a count makes, which shows the order of
 * reads and that handles go back even after an exception. The tile tests watch the number of
 * mapped tiles and views, and they release tiles first, since building or reading a map may leave
 * some mapped.
 */
#include "LandweaveMFCUISDK/HxContingencyTableCounter.h"

#include "HxContingencyReference.h"
#include "HxRasterTestMaps.h"
#include "HxTiledStorageSupport.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxProcessSafeguards.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace HxContingencyTableCounterTests
{
using namespace RasterTest;
using ContingencyTest::ReferenceCount;
using LandweaveLib::MapData::HxCallbackRasterMapData;
using LandweaveLib::MapData::HxFunctionRasterMapCallback;
using LandweaveLib::MapData::HxInMemoryRasterMapData;
using LandweaveLib::MapData::HxRasterMapCallback;
using LandweaveLib::MapData::HxTiledRasterMapData;

namespace
{
/// Calls the instance of the cell-data classes of the three maps' storage kinds; false for a
/// combination without an instance of its own.
template <class T1, class T2>
bool CountByStorage(const HxContingencyTableCounter& counter, const HxRasterMap<T1>& map1,
                    const HxRasterMap<T2>& map2, const HxRasterMap<short>& mask,
                    HxContingencyCountMatrix& result)
{
    // These three cast a map's data down to its storage class without a check. A cast is valid
    // only for a map of that kind, so each case label below has to name the same three kinds, in
    // the same order, as the call beside it. They return references, so no cell data is copied.
    const auto m = [](const auto& map) -> const auto&
    {
        using T = typename std::decay_t<decltype(map)>::value_type;
        return static_cast<const HxInMemoryRasterMapData<T>&>(*map.GetData());
    };
    const auto t = [](const auto& map) -> const auto&
    {
        using T = typename std::decay_t<decltype(map)>::value_type;
        return static_cast<const HxTiledRasterMapData<T>&>(*map.GetData());
    };
    const auto c = [](const auto& map) -> const auto&
    {
        using T = typename std::decay_t<decltype(map)>::value_type;
        return static_cast<const HxCallbackRasterMapData<T>&>(*map.GetData());
    };
    // Packs the three kinds into one number, with map 1 as the highest base-3 digit, so a single
    // switch picks the overload: C * 9 + T * 3 + T is a callback map 1, a tiled map 2 and a tiled
    // mask.
    const int key = map1.GetType() * 9 + map2.GetType() * 3 + mask.GetType();
    constexpr int M = EInMemory, T = ETiled, C = ECallback;
    switch (key)
    {
    case M * 9 + M * 3 + M:
        result = counter.CountCells(m(map1), m(map2), m(mask));
        return true;
    case M * 9 + C * 3 + M:
        result = counter.CountCells(m(map1), c(map2), m(mask));
        return true;
    case C * 9 + M * 3 + M:
        result = counter.CountCells(c(map1), m(map2), m(mask));
        return true;
    case C * 9 + C * 3 + M:
        result = counter.CountCells(c(map1), c(map2), m(mask));
        return true;
    case T * 9 + T * 3 + T:
        result = counter.CountCells(t(map1), t(map2), t(mask));
        return true;
    case T * 9 + C * 3 + T:
        result = counter.CountCells(t(map1), c(map2), t(mask));
        return true;
    case C * 9 + T * 3 + T:
        result = counter.CountCells(c(map1), t(map2), t(mask));
        return true;
    case C * 9 + C * 3 + T:
        result = counter.CountCells(c(map1), c(map2), t(mask));
        return true;
    case T * 9 + T * 3 + C:
        result = counter.CountCells(t(map1), t(map2), c(mask));
        return true;
    case T * 9 + C * 3 + C:
        result = counter.CountCells(t(map1), c(map2), c(mask));
        return true;
    case C * 9 + T * 3 + C:
        result = counter.CountCells(c(map1), t(map2), c(mask));
        return true;
    case C * 9 + C * 3 + C:
        result = counter.CountCells(c(map1), c(map2), c(mask));
        return true;
    // The other 15 of the 27 combinations end here. The result is left as it was, so callers may
    // read it only after true.
    default:
        return false;
    }
}

using CellTypes = std::tuple<unsigned char, short, unsigned short, int, unsigned int, float, double>;

template <class F> void ForEachCellType(F&& f)
{
    // The fold calls f for each type from left to right with a zero value; callers use its
    // decltype and not the value. Nested, it gives 49 type pairs.
    std::apply([&](auto... types) { (f(types), ...); }, CellTypes());
}

class ContingencyCountTest : public LandweaveTest::TiledStorageTest
{
protected:
    void SetUp() override
    {
        TiledStorageTest::SetUp();
        MakeCategoricLegend(legend1, 6);
        MakeCategoricLegend(legend2, 5);
    }
    HxMapLegend legend1;
    HxMapLegend legend2;
};

// Small values that every cell type holds; 5 is map 1's no-data value and 4 map 2's, each legend
// class stands for one value. The mask holds every kind of value that includes or excludes a cell.
constexpr uint32_t kRows = 4;
constexpr uint32_t kCols = 5;
// Cells run row by row. Cell 2 is dropped by mask 0, cell 5 by map 1's 5, and cell 1 by map 2's 4
// although its mask is 32767; cell 0 passes and counts for classes 0 and 1.
const std::vector<double> kValues1 = {0, 1, 2, 3, 4, 5, 5, 1, 2, 0, 3, 3, 4, 1, 2, 0, 5, 2, 1, 4};
const std::vector<double> kValues2 = {1, 4, 0, 2, 3, 3, 1, 4, 4, 2, 0, 1, 3, 2, 1, 0, 4, 3, 2, 1};
const std::vector<double> kMask = {1, 32767, 0, -1, -32768, 1, 1, 2, 1, 1, 5, 1, 0, 1, 1, 1, 1, 1, -5, 1};

TEST_F(ContingencyCountTest, EveryInstanceAgreesWithPlainLoopsForEveryTypePairAndStorage)
{
    const HxContingencyTableCounter counter(&legend1, &legend2);
    // Counts how often CountByStorage found an overload, so that a combination slipping into its
    // default branch cannot go unnoticed.
    int specialised = 0;
    ForEachCellType(
        [&](auto t1)
        {
            using T1 = decltype(t1);
            ForEachCellType(
                [&](auto t2)
                {
                    using T2 = decltype(t2);
                    for (HxRasterMapType kind1 : Kinds)
                        for (HxRasterMapType kind2 : Kinds)
                            for (HxRasterMapType kindMask : Kinds)
                            {
                                SCOPED_TRACE(std::string(typeid(T1).name()) + "/" + typeid(T2).name() + " " +
                                             KindName(kind1) + "/" + KindName(kind2) + "/" +
                                             KindName(kindMask));
                                auto map1 = MakeMap<T1>(kind1, kRows, kCols, kValues1);
                                auto map2 = MakeMap<T2>(kind2, kRows, kCols, kValues2);
                                auto mask = MakeMap<short>(kindMask, kRows, kCols, kMask);
                                map1->SetNoDataValue(true, T1(5));
                                map2->SetNoDataValue(true, T2(4));
                                const HxContingencyCountMatrix expected =
                                    ReferenceCount(legend1, legend2, *map1, *map2, *mask);
                                EXPECT_EQ(expected, counter.CountCells(*map1, *map2, *mask));
                                HxContingencyCountMatrix direct;
                                if (CountByStorage(counter, *map1, *map2, *mask, direct))
                                {
                                    ++specialised;
                                    EXPECT_EQ(expected, direct);
                                }
                            }
                });
        });
    // 49 type pairs with 12 combinations each make 588 direct counts, beside the 49 × 27 = 1323
    // counted through whole maps.
    EXPECT_EQ(49 * 12, specialised);
}

TEST_F(ContingencyCountTest, ReferenceCountOfTheSmallFixtureIsWhatTheRuleGives)
{
    // Guards the reference itself: the fixture's counts worked out by hand for one pair.
    auto map1 = MakeMap<int>(EInMemory, kRows, kCols, kValues1);
    auto map2 = MakeMap<int>(EInMemory, kRows, kCols, kValues2);
    auto mask = MakeMap<short>(EInMemory, kRows, kCols, kMask);
    map1->SetNoDataValue(true, 5);
    map2->SetNoDataValue(true, 4);
    const HxContingencyTableCounter counter(&legend1, &legend2);
    const HxContingencyCountMatrix counts = counter.CountCells(*map1, *map2, *mask);
    // Inside the mask, map 1 not 5, map 2 not 4: (0,1) (1,3) (1,2)x? worked out cell by cell below.
    HxContingencyCountMatrix expected(6, std::vector<int64_t>(5));
    // Here the value itself serves as the class index, without asking a legend. That holds because
    // the passing values are 0 to 4 in map 1 and 0 to 3 in map 2, each a class of its own. Cell 17
    // has mask 1 and values 2 and 3, so it raises expected[2][3].
    for (std::size_t k = 0; k < kValues1.size(); ++k)
        if (kMask[k] > 0 && kValues1[k] != 5 && kValues2[k] != 4)
            ++expected[static_cast<int>(kValues1[k])][static_cast<int>(kValues2[k])];
    EXPECT_EQ(expected, counts);
    int64_t total = 0;
    for (const auto& row : counts)
        for (int64_t n : row)
            total += n;
    // Of 20 cells the mask drops 5, the value 5 in map 1 drops 3 and the value 4 in map 2 another
    // 3; its fourth 4, in cell 16, is already out through map 1. That leaves 9.
    EXPECT_EQ(9, total);
}

/// One cell of each map and of the mask, counted in memory and through the generic instance with a
/// callback mask; the class pair counted, or none.
struct CellRuleCase
{
    const char* name;
    double value1;
    // The no-data value is handed to the map even when this flag is false, so a case can check
    // that the value alone marks nothing.
    bool hasNoData1;
    double noData1;
    double value2;
    bool hasNoData2;
    double noData2;
    short mask;
    int row; // −1: nothing counted
    int col;
};

TEST_F(ContingencyCountTest, CellRuleDecidesEachSingleCell)
{
    // NaN compares unequal to everything, itself included, so a NaN no-data value can match no
    // cell, while −0.0 == 0.0 is true and does match. A comparison of bit patterns would get both
    // cases wrong.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Legends of 6 and 5 categoric classes: below 1 (and NaN) class 0, from n − 1 up the last.
    const CellRuleCase cases[] = {
        {"mask -32768 excludes", 2, false, 0, 3, false, 0, -32768, -1, 0},
        {"mask -1 excludes", 2, false, 0, 3, false, 0, -1, -1, 0},
        {"mask 0 excludes", 2, false, 0, 3, false, 0, 0, -1, 0},
        {"mask 1 includes", 2, false, 0, 3, false, 0, 1, 2, 3},
        {"mask 32767 includes", 2, false, 0, 3, false, 0, 32767, 2, 3},
        {"map-1 no-data", 2, true, 2, 3, false, 0, 1, -1, 0},
        {"map-2 no-data", 2, false, 0, 3, true, 3, 1, -1, 0},
        {"no-data value with its flag off counts", 2, false, 2, 3, false, 3, 1, 2, 3},
        {"NaN no-data marks no cell, NaN goes to the legend", nan, true, nan, nan, true, nan, 1, 0, 0},
        {"no-data 0.0 matches -0.0", -0.0, true, 0.0, 3, false, 0, 1, -1, 0},
        {"map-2 no-data 0.0 matches -0.0", 3, false, 0, -0.0, true, 0.0, 1, -1, 0},
    };
    const HxContingencyTableCounter counter(&legend1, &legend2);
    for (const CellRuleCase& test : cases)
        for (HxRasterMapType maskKind : {EInMemory, ECallback})
        {
            SCOPED_TRACE(std::string(test.name) + ", mask " + KindName(maskKind));
            auto map1 = MakeMap<double>(EInMemory, 1, 1, {test.value1});
            auto map2 = MakeMap<float>(EInMemory, 1, 1, {test.value2});
            auto mask = MakeMap<short>(maskKind, 1, 1, {double(test.mask)});
            map1->SetNoDataValue(test.hasNoData1, test.noData1);
            // Map 2 has float cells, so its no-data value is narrowed like its cell; the numbers
            // used in the cases are exact in both types.
            map2->SetNoDataValue(test.hasNoData2, static_cast<float>(test.noData2));
            HxContingencyCountMatrix expected(6, std::vector<int64_t>(5));
            if (test.row >= 0)
                expected[test.row][test.col] = 1;
            EXPECT_EQ(expected, counter.CountCells(*map1, *map2, *mask));
        }
}

TEST_F(ContingencyCountTest, MaskValueEqualToItsNoDataValueFollowsTheSignRule)
{
    const HxContingencyTableCounter counter(&legend1, &legend2);
    auto map1 = MakeMap<unsigned char>(EInMemory, 1, 2, {2, 3});
    auto map2 = MakeMap<unsigned char>(EInMemory, 1, 2, {1, 1});
    auto mask = MakeMap<short>(EInMemory, 1, 2, {7, -7});
    // Cell 0 has mask 7 and cell 1 has −7. Only the sign decides: 7 lets its cell through even as
    // the no-data value, and −7 drops its cell whether or not it is the no-data value. Both counts
    // therefore hold just the pair 2 and 1.
    mask->SetNoDataValue(true, 7);
    HxContingencyCountMatrix expected(6, std::vector<int64_t>(5));
    expected[2][1] = 1;
    EXPECT_EQ(expected, counter.CountCells(*map1, *map2, *mask));
    mask->SetNoDataValue(true, -7);
    EXPECT_EQ(expected, counter.CountCells(*map1, *map2, *mask));
}

TEST_F(ContingencyCountTest, UnsignedValuesReachTheLegendUnsignedAndSignedOnesWithTheirSign)
{
    // Categoric: everything below 1 is class 0, everything from 3 up class 3.
    HxMapLegend four;
    MakeCategoricLegend(four, 4);
    const HxContingencyTableCounter counter(&four, &four);
    for (HxRasterMapType kind : Kinds)
    {
        SCOPED_TRACE(KindName(kind));
        auto map1 = MakeMap<unsigned int>(kind, 1, 1, {4294967295.0});
        auto map2 = MakeMap<short>(kind, 1, 1, {-1});
        auto mask = MakeMap<short>(kind, 1, 1, {1});
        HxContingencyCountMatrix expected(4, std::vector<int64_t>(4));
        // 4294967295 would be −1 as a signed int and land in class 0 instead of 3; a short −1 read
        // as unsigned would be 65535 and land in class 3 instead of 0.
        expected[3][0] = 1;
        EXPECT_EQ(expected, counter.CountCells(*map1, *map2, *mask));
        // The same values on the other side, through the 16-bit class table (enough cells for it).
        auto big1 = MakeMap<short>(kind, 256, 256, std::vector<double>(65536, -1.0));
        auto big2 = MakeMap<unsigned int>(kind, 256, 256, std::vector<double>(65536, 4294967295.0));
        auto bigMask = MakeMap<short>(kind, 256, 256, std::vector<double>(65536, 1.0));
        HxContingencyCountMatrix many(4, std::vector<int64_t>(4));
        // All 256 × 256 cells fall into one entry, a number one above what an unsigned 16-bit
        // counter can hold.
        many[0][3] = 65536;
        EXPECT_EQ(many, counter.CountCells(*big1, *big2, *bigMask));
    }
}

TEST_F(ContingencyCountTest, LegendsWithoutClassesAndEmptyGridsGiveTheirShapes)
{
    HxMapLegend none;
    auto map1 = MakeMap<int>(EInMemory, 2, 2, {1, 2, 3, 4});
    auto map2 = MakeMap<int>(EInMemory, 2, 2, {1, 2, 3, 4});
    auto mask = MakeMap<short>(EInMemory, 2, 2, {1, 1, 1, 1});
    // Without classes for map 1 there are no rows; without classes for map 2 there are 6 rows of
    // length 0. The shape follows the legends alone, so a caller must not index a row before
    // looking at its size.
    EXPECT_EQ(HxContingencyCountMatrix(),
              HxContingencyTableCounter(&none, &legend2).CountCells(*map1, *map2, *mask));
    EXPECT_EQ(HxContingencyCountMatrix(6),
              HxContingencyTableCounter(&legend1, &none).CountCells(*map1, *map2, *mask));

    const HxContingencyTableCounter counter(&legend1, &legend2);
    const HxContingencyCountMatrix zeros(6, std::vector<int64_t>(5));
    for (auto [rows, cols] : {std::pair<uint32_t, uint32_t>{0, 3}, {3, 0}})
    {
        // No rows and no columns are tried apart, because either one alone leaves the grid without
        // cells while the other dimension is not zero. The result keeps its 6 × 5 zeros.
        auto empty1 = MakeMap<int>(EInMemory, rows, cols, {});
        auto empty2 = MakeMap<int>(ECallback, rows, cols, {});
        auto emptyMask = MakeMap<short>(ECallback, rows, cols, {});
        EXPECT_EQ(zeros, counter.CountCells(*empty1, *empty2, *emptyMask));
    }
}

/// Records every call of the callback protocol into a shared log, as "<name> <call> ...", and
/// answers handle 42. Cells come from a vector; `failAt` makes the read of that cell throw, and
/// `failAcquire` makes `AcquireHandle` throw.
template <class T> class RecordingCallback : public HxRasterMapCallback<T>
{
public:
    // The log is held by reference and has to outlive the callback. Callbacks that share one log
    // write into a single sequence, which is what lets a test check the order of calls across
    // maps.
    RecordingCallback(std::string name, std::vector<std::string>& log, uint32_t cols,
                      std::vector<double> cells)
        : m_Name(std::move(name)), m_Log(log), m_Cols(cols), m_Cells(std::move(cells))
    {
    }
    int32_t AcquireHandle(uint32_t row, uint32_t col) override
    {
        // Logged before the throw, so a failed attempt still leaves its line; no handle was given
        // out, so no release may follow.
        m_Log.push_back(m_Name + " acquire " + std::to_string(row) + " " + std::to_string(col));
        if (failAcquire)
            throw std::runtime_error("acquire failed");
        return 42;
    }
    // A count is expected to make no copies of its handles; the line logged here is what a test
    // searches for.
    void CopyHandle(int32_t handle) override { m_Log.push_back(m_Name + " copy " + std::to_string(handle)); }
    void ReleaseHandle(int32_t handle) override
    {
        m_Log.push_back(m_Name + " release " + std::to_string(handle));
    }
    T GetCellValue(uint32_t row, uint32_t col, int32_t handle) override
    {
        m_Log.push_back(m_Name + " read " + std::to_string(row) + " " + std::to_string(col) + " " +
                        std::to_string(handle));
        // The hook runs after the line is logged and before the value is returned, so it sees
        // tiles and views as they are while the count stands on this cell.
        if (onRead)
            onRead(row, col);
        // Signed 64-bit arithmetic keeps the cell number from wrapping at 32 bits, and the default
        // failAt of −1 matches no cell. With 5 columns, failAt 7 is row 1, column 2.
        if (int64_t(row) * m_Cols + col == failAt)
            throw std::runtime_error("read failed");
        return static_cast<T>(m_Cells[std::size_t(row) * m_Cols + col]);
    }
    void SetCellValue(uint32_t, uint32_t, T, int32_t) override {}

    int64_t failAt = -1;
    bool failAcquire = false;
    std::function<void(uint32_t, uint32_t)> onRead;

private:
    std::string m_Name;
    std::vector<std::string>& m_Log;
    uint32_t m_Cols;
    std::vector<double> m_Cells;
};

// The callback is shared with the map and not handed over: tests keep their own pointer and set
// failAt or onRead on it, also after the map is built.
template <class T>
std::unique_ptr<HxRasterMap<T>> RecordingMap(const boost::shared_ptr<RecordingCallback<T>>& callback,
                                             uint32_t rows, uint32_t cols)
{
    return std::make_unique<HxRasterMap<T>>(rows, cols, HxExtentInfo(0, 0, rows, cols, 1.0), callback, true);
}

TEST_F(ContingencyCountTest, CallbackInputsAreReadOnlyWhereTheRuleNeedsThemWithOneHandleEach)
{
    std::vector<std::string> log;
    auto cb1 = boost::make_shared<RecordingCallback<float>>("1", log, kCols, kValues1);
    auto cb2 = boost::make_shared<RecordingCallback<int>>("2", log, kCols, kValues2);
    auto cbMask = boost::make_shared<RecordingCallback<short>>("m", log, kCols, kMask);
    auto map1 = RecordingMap(cb1, kRows, kCols);
    auto map2 = RecordingMap(cb2, kRows, kCols);
    auto mask = RecordingMap(cbMask, kRows, kCols);
    map1->SetNoDataValue(true, 5.0f);
    map2->SetNoDataValue(true, 4);

    // All three handles are taken before the first read, at row 0 and column 0, map 1 first.
    std::vector<std::string> expected = {"1 acquire 0 0", "2 acquire 0 0", "m acquire 0 0"};
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t c = 0; c < kCols; ++c)
        {
            const std::size_t k = r * kCols + c;
            const std::string at = " read " + std::to_string(r) + " " + std::to_string(c) + " 42";
            expected.push_back("m" + at);
            if (kMask[k] <= 0)
                continue;
            // Each map is read only while the cell is still in play. Cell 2 with mask 0 gives one
            // line, cell 5 with map 1's 5 gives two, cell 0 gives three; over the fixture that is
            // 20 mask reads, 15 of map 1 and 12 of map 2.
            expected.push_back("1" + at);
            if (kValues1[k] != 5)
                expected.push_back("2" + at);
        }
    // Handles go back in the reverse of the order in which they were taken.
    expected.insert(expected.end(), {"m release 42", "2 release 42", "1 release 42"});

    const HxContingencyTableCounter counter(&legend1, &legend2);
    const auto& data1 = static_cast<const HxCallbackRasterMapData<float>&>(*map1->GetData());
    const auto& data2 = static_cast<const HxCallbackRasterMapData<int>&>(*map2->GetData());
    const auto& dataMask = static_cast<const HxCallbackRasterMapData<short>&>(*mask->GetData());
    EXPECT_EQ(ReferenceCount(legend1, legend2, *map1, *map2, *mask),
              counter.CountCells(data1, data2, dataMask));
    // The reference loops read through the same callbacks and add lines of their own, so the count
    // is repeated on an empty log.
    log.clear();
    counter.CountCells(data1, data2, dataMask);
    EXPECT_EQ(expected, log);
    log.clear();
    counter.CountCells(*map1, *map2, *mask);
    EXPECT_EQ(expected, log);

    // Without rows or without columns nothing is read, and each handle is still taken and given back.
    for (auto [rows, cols] : {std::pair<uint32_t, uint32_t>{0, kCols}, {kRows, 0}})
    {
        auto empty1 = RecordingMap(cb1, rows, cols);
        auto empty2 = RecordingMap(cb2, rows, cols);
        auto emptyMask = RecordingMap(cbMask, rows, cols);
        log.clear();
        counter.CountCells(*empty1, *empty2, *emptyMask);
        EXPECT_EQ((std::vector<std::string>{"1 acquire 0 0", "2 acquire 0 0", "m acquire 0 0", "m release 42",
                                            "2 release 42", "1 release 42"}),
                  log);
    }
}

TEST_F(ContingencyCountTest, ExceptionsPassWithEveryHandleGivenBack)
{
    std::vector<std::string> log;
    auto cb1 = boost::make_shared<RecordingCallback<double>>("1", log, kCols, kValues1);
    auto cb2 = boost::make_shared<RecordingCallback<double>>("2", log, kCols, kValues2);
    auto map1 = RecordingMap(cb1, kRows, kCols);
    auto map2 = RecordingMap(cb2, kRows, kCols);
    auto mask = MakeMap<short>(EInMemory, kRows, kCols, std::vector<double>(kRows * kCols, 1.0));
    const HxContingencyTableCounter counter(&legend1, &legend2);

    // Map 2 fails in the middle of row 1.
    cb2->failAt = kCols + 2;
    // failAt is 5 + 2 = 7, so the read of row 1, column 2 throws while both handles are held.
    EXPECT_THROW(counter.CountCells(*map1, *map2, *mask), std::runtime_error);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ("2 release 42", log[log.size() - 2]);
    EXPECT_EQ("1 release 42", log.back());
    EXPECT_EQ(1, std::count(log.begin(), log.end(), "1 release 42"));

    // The mask's handle cannot be taken (tiled maps, callback mask): it gets no release, the others
    // give theirs back.
    std::vector<std::string> maskLog;
    auto cbMask = boost::make_shared<RecordingCallback<short>>("m", maskLog, kCols, kMask);
    cbMask->failAcquire = true;
    auto callbackMask = RecordingMap(cbMask, kRows, kCols);
    auto tiled1 = MakeMap<int>(ETiled, kRows, kCols, kValues1);
    auto callback2 = RecordingMap(cb2, kRows, kCols);
    log.clear();
    const auto& t1 = static_cast<const HxTiledRasterMapData<int>&>(*tiled1->GetData());
    const auto& c2 = static_cast<const HxCallbackRasterMapData<double>&>(*callback2->GetData());
    const auto& cm = static_cast<const HxCallbackRasterMapData<short>&>(*callbackMask->GetData());
    // The mask's handle is asked for last, so by then map 2's is held and a tile of map 1 may be
    // too. cb2 still has failAt 7, but no cell is read before the throw.
    EXPECT_THROW(counter.CountCells(t1, c2, cm), std::runtime_error);
    EXPECT_EQ((std::vector<std::string>{"2 acquire 0 0", "2 release 42"}), log);
    EXPECT_EQ((std::vector<std::string>{"m acquire 0 0"}), maskLog);
    t1.ReleaseUnusedData();
    // A tile still held by the broken-off count would survive the release and keep this number
    // above 0.
    EXPECT_EQ(0u, t1.MappedTileCount());
}

TEST_F(ContingencyCountTest, TilesAreFetchedOncePerCountAtTheirRowAndGivenBack)
{
    // 20000 one-byte columns: 3 rows per tile at the 64 KiB view; 7 rows make tiles 0, 1 and 2.
    constexpr uint32_t rows = 7, cols = 20000;
    std::vector<double> values(rows * cols);
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = double(k % 7);
    auto map1 = MakeMap<unsigned char>(ETiled, rows, cols, values);
    auto map2 = MakeMap<unsigned char>(ETiled, rows, cols, values);
    const auto& data1 = static_cast<const HxTiledRasterMapData<unsigned char>&>(*map1->GetData());
    // 65536 / 20000 gives 3 whole rows, so the tiles cover rows 0 to 2, 3 to 5 and row 6. The
    // expectations below rest on that split, hence an assertion that stops the test.
    ASSERT_EQ(3u, data1.RowsPerTile());
    std::vector<std::string> log;
    auto cbMask =
        boost::make_shared<RecordingCallback<short>>("m", log, cols, std::vector<double>(rows * cols, 1.0));
    auto mask = RecordingMap(cbMask, rows, cols);
    std::vector<uint32_t> mappedAtRow(rows, 0);
    // The mask is the first input read at a cell, so a sample at column 0 shows the tiles as the
    // count enters a row. The reference loops trigger the hook too, but the count overwrites their
    // samples.
    cbMask->onRead = [&](uint32_t r, uint32_t c)
    {
        if (c == 0)
            mappedAtRow[r] = data1.MappedTileCount();
    };
    data1.ReleaseUnusedData();
    ASSERT_EQ(0u, data1.MappedTileCount());

    const HxContingencyTableCounter counter(&legend1, &legend2);
    const HxContingencyCountMatrix expected = ReferenceCount(legend1, legend2, *map1, *map2, *mask);
    // The reference loops have mapped map 1's tiles again; left mapped, they would hide when the
    // count fetches them.
    data1.ReleaseUnusedData();
    log.clear();
    EXPECT_EQ(expected, counter.CountCells(*map1, *map2, *mask));
    // Tile 0 at the start, tile 1 after row 2, tile 2 after row 5, none earlier.
    EXPECT_EQ((std::vector<uint32_t>{1, 1, 1, 2, 2, 2, 3}), mappedAtRow);
    // Nothing is held afterwards: the map gives up every tile.
    data1.ReleaseUnusedData();
    EXPECT_EQ(0u, data1.MappedTileCount());

    // Forcing the map to give up its tiles at every cell keeps the one the count stands on: every
    // tile is mapped once, at its first row, and never again.
    using LandweaveLib::IO::HxMemoryMappedTemporaryFile;
    std::vector<uint64_t> viewsAtRow(rows, 0);
    // The view counter is static and not tied to map 1. Map 2 is not released in this test, so its
    // tiles stay mapped from the earlier reads and add nothing; the 3 views expected at the end
    // are map 1's alone.
    const uint64_t viewsBefore = HxMemoryMappedTemporaryFile::GetMappedViewCountForTesting();
    cbMask->onRead = [&](uint32_t r, uint32_t c)
    {
        data1.ReleaseUnusedData();
        if (c == 0)
        {
            mappedAtRow[r] = data1.MappedTileCount();
            viewsAtRow[r] = HxMemoryMappedTemporaryFile::GetMappedViewCountForTesting() - viewsBefore;
        }
    };
    EXPECT_EQ(expected, counter.CountCells(*map1, *map2, *mask));
    EXPECT_EQ(std::vector<uint32_t>(rows, 1), mappedAtRow);
    EXPECT_EQ((std::vector<uint64_t>{1, 1, 1, 2, 2, 2, 3}), viewsAtRow);
    EXPECT_EQ(3u, HxMemoryMappedTemporaryFile::GetMappedViewCountForTesting() - viewsBefore);
    data1.ReleaseUnusedData();
    EXPECT_EQ(0u, data1.MappedTileCount());
    EXPECT_EQ(2u, std::count(log.begin(), log.end(), "m acquire 0 0"));
    EXPECT_EQ(0, std::count_if(log.begin(), log.end(),
                               [](const std::string& s) { return s.find("copy") != s.npos; }));
}

TEST_F(ContingencyCountTest, TilesOfDifferentHeightsChangeAtTheirOwnRowEnds)
{
    // 16000 columns: 4 rows per tile of bytes, 2 of shorts, 1 of doubles.
    constexpr uint32_t rows = 7, cols = 16000;
    std::vector<double> values(rows * cols);
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = double((k / 3) % 6);
    auto map1 = MakeMap<unsigned char>(ETiled, rows, cols, values);
    auto map2 = MakeMap<double>(ETiled, rows, cols, values);
    std::vector<double> maskValues(rows * cols, 1.0);
    for (std::size_t k = 0; k < maskValues.size(); k += 5)
        maskValues[k] = 0;
    auto mask = MakeMap<short>(ETiled, rows, cols, maskValues);
    const auto& d1 = static_cast<const HxTiledRasterMapData<unsigned char>&>(*map1->GetData());
    const auto& d2 = static_cast<const HxTiledRasterMapData<double>&>(*map2->GetData());
    const auto& dm = static_cast<const HxTiledRasterMapData<short>&>(*mask->GetData());
    // A row of bytes takes 16000 bytes, so 4 fit into 65536; shorts take 32000, so 2 fit; a row of
    // doubles takes 128000, more than the whole view, and still makes a tile of one row. Row 4
    // thus needs a new tile in all three, row 2 only in the mask and map 2.
    ASSERT_EQ(4u, d1.RowsPerTile());
    ASSERT_EQ(1u, d2.RowsPerTile());
    ASSERT_EQ(2u, dm.RowsPerTile());
    const HxContingencyTableCounter counter(&legend1, &legend2);
    const HxContingencyCountMatrix expected = ReferenceCount(legend1, legend2, *map1, *map2, *mask);
    // Released after the reference loops, which mapped tiles themselves, so that each view counted
    // below belongs to the count.
    d1.ReleaseUnusedData();
    d2.ReleaseUnusedData();
    dm.ReleaseUnusedData();
    using LandweaveLib::IO::HxMemoryMappedTemporaryFile;
    const uint64_t viewsBefore = HxMemoryMappedTemporaryFile::GetMappedViewCountForTesting();
    EXPECT_EQ(expected, counter.CountCells(d1, d2, dm));
    // Each tile was fetched once and given back: the maps hold every tile and give each up.
    EXPECT_EQ(2u + 7u + 4u, HxMemoryMappedTemporaryFile::GetMappedViewCountForTesting() - viewsBefore);
    // 7 rows need 2 tiles of 4 rows, 7 of one row and 4 of 2 rows, 13 in all. A tile the count has
    // given back stays mapped until the release below.
    EXPECT_EQ(2u, d1.MappedTileCount());
    EXPECT_EQ(7u, d2.MappedTileCount());
    EXPECT_EQ(4u, dm.MappedTileCount());
    d1.ReleaseUnusedData();
    d2.ReleaseUnusedData();
    dm.ReleaseUnusedData();
    EXPECT_EQ(0u, d1.MappedTileCount() + d2.MappedTileCount() + dm.MappedTileCount());
}

TEST_F(ContingencyCountTest, FailingTileViewPassesWithEveryTileAndHandleGivenBack)
{
    // Bytes, 3 rows per tile: the second view of map 2 cannot be mapped at the row step after row 2.
    constexpr uint32_t rows = 7, cols = 20000;
    auto map1 = MakeMap<unsigned char>(ETiled, rows, cols, std::vector<double>(rows * cols, 1.0));
    auto map2 = MakeMap<unsigned char>(ETiled, rows, cols, std::vector<double>(rows * cols, 2.0));
    std::vector<std::string> log;
    auto cbMask =
        boost::make_shared<RecordingCallback<short>>("m", log, cols, std::vector<double>(rows * cols, 1.0));
    auto mask = RecordingMap(cbMask, rows, cols);
    const auto& d1 = static_cast<const HxTiledRasterMapData<unsigned char>&>(*map1->GetData());
    const auto& d2 = static_cast<const HxTiledRasterMapData<unsigned char>&>(*map2->GetData());
    const auto& dm = static_cast<const HxCallbackRasterMapData<short>&>(*mask->GetData());
    // If tile 1 were still mapped from building the maps, the count would need no new view and
    // would not fail.
    d1.ReleaseUnusedData();
    d2.ReleaseUnusedData();
    // Tile 0 of each map maps its view; from the end of row 2 on every view fails: map 1's tile 1
    // at the row step after row 2.
    // No handler finds memory: the view failure reaches the count.
    const CNewHandlerInstaller installer([](std::size_t) { return 0; });
    const HxContingencyTableCounter counter(&legend1, &legend2);
    // Row 2 is the last row of tile 0. The mask is read first at its last cell, and both maps
    // still take that cell from tile 0, so the next view is asked for when the count moves to row
    // 3.
    cbMask->onRead = [&](uint32_t r, uint32_t c)
    {
        if (r == 2 && c == cols - 1)
            LandweaveLib::IO::HxMemoryMappedTemporaryFile::SetViewFailuresForTesting(-1);
    };
    try
    {
        counter.CountCells(d1, d2, dm);
        ADD_FAILURE() << "no exception";
    }
    catch (const HxLandweaveLibException& e)
    {
        EXPECT_EQ(7, e.m_Code);
        EXPECT_NE(std::string::npos,
                  std::string(e.what()).find("Cannot allocate view of memory mapped file."));
    }
    // The setting is static, so it is put back before anything else needs a view.
    LandweaveLib::IO::HxMemoryMappedTemporaryFile::SetViewFailuresForTesting(0);
    EXPECT_EQ("m release 42", log.back());
    d1.ReleaseUnusedData();
    d2.ReleaseUnusedData();
    // Both maps can give up every tile only if the exception made the count let go of tile 0 in
    // each.
    EXPECT_EQ(0u, d1.MappedTileCount() + d2.MappedTileCount());
}

TEST_F(ContingencyCountTest, ClassIndexOfFloatingCellsTestsNoDataFirst)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The legend puts 0.5, −0.0 and NaN into class 0, and 2 and 3 into classes of their own. With
    // the flag on, the float cell 3.0 becomes −1; for double it is −0.0, because it equals 0.0,
    // while 0.5 keeps its class.
    const std::vector<double> values = {0.5, 2.0, 3.0, -0.0, nan};
    for (HxRasterMapType kind : Kinds)
    {
        SCOPED_TRACE(KindName(kind));
        auto f = MakeMap<float>(kind, 1, 5, values);
        auto d = MakeMap<double>(kind, 1, 5, values);
        for (bool hasNoData : {false, true})
        {
            f->SetNoDataValue(hasNoData, 3.0f);
            d->SetNoDataValue(hasNoData, 0.0);
            std::vector<int> fromFloat, fromDouble;
            auto itf = f->begin();
            auto itd = d->begin();
            for (int c = 0; c < 5; ++c, ++itf, ++itd)
            {
                fromFloat.push_back(HxContingencyTableCounter::GetClassIndex(legend1, *f, itf));
                fromDouble.push_back(HxContingencyTableCounter::GetClassIndex(legend1, *d, itd));
            }
            EXPECT_EQ(hasNoData ? std::vector<int>({0, 2, -1, 0, 0}) : std::vector<int>({0, 2, 3, 0, 0}),
                      fromFloat);
            EXPECT_EQ(hasNoData ? std::vector<int>({0, 2, 3, -1, 0}) : std::vector<int>({0, 2, 3, 0, 0}),
                      fromDouble);
        }
    }
}

TEST_F(ContingencyCountTest, AllAcceptingCallbackMaskCountsEveryClassifiedCell)
{
    auto map1 = MakeMap<unsigned char>(EInMemory, kRows, kCols, kValues1);
    auto map2 = MakeMap<unsigned char>(EInMemory, kRows, kCols, kValues2);
    map1->SetNoDataValue(true, 5);
    // The mask takes its cells from a plain function; its setter is empty because the map is only
    // read here.
    HxRasterMap<short> mask(kRows, kCols, HxExtentInfo(0, 0, kRows, kCols, 1.0), &AcceptAllCells,
                            HxFunctionRasterMapCallback<short>::Setter());
    auto ones = MakeMap<short>(EInMemory, kRows, kCols, std::vector<double>(kRows * kCols, 1.0));
    const HxContingencyTableCounter counter(&legend1, &legend2);
    EXPECT_EQ(ReferenceCount(legend1, legend2, *map1, *map2, *ones), counter.CountCells(*map1, *map2, mask));
}
} // namespace

namespace
{
short AcceptAllButEveryThirdColumn(uint32_t /*row*/, uint32_t col)
{
    return col % 3 == 2 ? 0 : 1;
}

TEST_F(ContingencyCountTest, AllAcceptingMaskOverRowsOfCellsEqualsAMaskOfOnes)
{
    // Enough cells for class tables, and a row length that leaves cells after the last group of four.
    constexpr uint32_t rows = 300, cols = 250;
    // 75000 cells, more than the 65536 values of a 16-bit type; 250 is 62 × 4 + 2, so each row
    // leaves two cells over.
    std::vector<double> values1(rows * cols), values2(rows * cols), ones(rows * cols, 1.0), some(rows * cols);
    for (std::size_t k = 0; k < values1.size(); ++k)
    {
        values1[k] = double(k / 3 % 7);
        values2[k] = double(k * 5 % 6);
        // The column is taken first, as in AcceptAllButEveryThirdColumn. k % 3 alone would drift,
        // because 250 is no multiple of 3: cell 251 is row 1, column 1 and counts, yet 251 % 3 is
        // 2.
        some[k] = k % cols % 3 == 2 ? 0 : 1;
    }
    const HxExtentInfo extent(0, 0, cols, rows, 1.0);
    const HxRasterMap<short> acceptAll(rows, cols, extent, &AcceptAllCells,
                                       HxFunctionRasterMapCallback<short>::Setter());
    // A getter of the same form that is not `AcceptAllCells` is read at every cell.
    const HxRasterMap<short> lookAlike(rows, cols, extent, &AcceptAllButEveryThirdColumn,
                                       HxFunctionRasterMapCallback<short>::Setter());
    auto onesMap = MakeMap<short>(EInMemory, rows, cols, ones);
    auto someMap = MakeMap<short>(EInMemory, rows, cols, some);
    const HxContingencyTableCounter counter(&legend1, &legend2);
    const auto check = [&](auto t1, auto t2)
    {
        using T1 = decltype(t1);
        using T2 = decltype(t2);
        for (HxRasterMapType kind1 : Kinds)
            for (HxRasterMapType kind2 : Kinds)
            {
                SCOPED_TRACE(std::string(typeid(T1).name()) + "/" + typeid(T2).name() + " " +
                             KindName(kind1) + "/" + KindName(kind2));
                auto map1 = MakeMap<T1>(kind1, rows, cols, values1);
                auto map2 = MakeMap<T2>(kind2, rows, cols, values2);
                map1->SetNoDataValue(true, T1(5));
                map2->SetNoDataValue(true, T2(0));
                EXPECT_EQ(ReferenceCount(legend1, legend2, *map1, *map2, *onesMap),
                          counter.CountCells(*map1, *map2, acceptAll));
                // Both masks are built the same way and differ only in their function, so a count
                // that took every function mask for an all-accepting one would fail here.
                EXPECT_EQ(ReferenceCount(legend1, legend2, *map1, *map2, *someMap),
                          counter.CountCells(*map1, *map2, lookAlike));
                // Written only when CountByStorage returns true. With a callback mask that is the
                // case for four of the nine storage pairs, those without an in-memory map.
                HxContingencyCountMatrix bySpecialised;
                if (CountByStorage(counter, *map1, *map2, acceptAll, bySpecialised))
                {
                    EXPECT_EQ(ReferenceCount(legend1, legend2, *map1, *map2, *onesMap), bySpecialised);
                }
                if (CountByStorage(counter, *map1, *map2, lookAlike, bySpecialised))
                {
                    EXPECT_EQ(ReferenceCount(legend1, legend2, *map1, *map2, *someMap), bySpecialised);
                }
            }
    };
    // The zeros only carry the types. unsigned char needs the cast form, since a type name of two
    // words cannot be written as a call.
    check((unsigned char)0, (unsigned char)0);
    check(short(), (unsigned short)0);
    check(int(), float());
}

TEST_F(ContingencyCountTest, ClassTablesOfSmallCellTypesAgreeWithPlainLoops)
{
    // Enough cells that 8- and 16-bit maps are classified through a table of every value.
    constexpr uint32_t rows = 300, cols = 250;
    std::vector<double> values1(rows * cols), values2(rows * cols), maskValues(rows * cols);
    for (std::size_t k = 0; k < values1.size(); ++k)
    {
        values1[k] = double(k * 7 % 11) - 2; // −2 .. 8, no-data 3
        values2[k] = double(k * 5 % 9);      // 0 .. 8, no-data 0
        // Cell 7 gets 0, cell 13 gets −1, and cell 91, a multiple of both, gets 0 because that
        // test comes first.
        maskValues[k] = k % 7 == 0 ? 0 : k % 13 == 0 ? -1 : 1;
    }
    HxMapLegend interval;
    MakeCategoricLegend(interval, 4);
    interval.NumericMapping()[-2.0] = 1; // a short −2 is asked as −2, never as 65534 (class 3)
    const HxContingencyTableCounter counter(&interval, &legend2);
    const auto check = [&](auto t1, auto t2, HxRasterMapType kind)
    {
        using T1 = decltype(t1);
        using T2 = decltype(t2);
        SCOPED_TRACE(std::string(typeid(T1).name()) + "/" + typeid(T2).name() + " " + KindName(kind));
        auto map1 = MakeMap<T1>(kind, rows, cols, values1);
        auto map2 = MakeMap<T2>(kind, rows, cols, values2);
        auto mask = MakeMap<short>(kind, rows, cols, maskValues);
        map1->SetNoDataValue(true, T1(3));
        map2->SetNoDataValue(true, T2(0));
        EXPECT_EQ(ReferenceCount(interval, legend2, *map1, *map2, *mask),
                  counter.CountCells(*map1, *map2, *mask));
    };
    for (HxRasterMapType kind : Kinds)
    {
        // Map 1's type has to be signed in these calls, since its values start at −2 and
        // converting −2.0 to an unsigned type is undefined.
        check(short(), (unsigned char)0, kind);
        check(short(), (unsigned short)0, kind);
        check(int(), short(), kind);
    }
}
} // namespace

} // namespace HxContingencyTableCounterTests
