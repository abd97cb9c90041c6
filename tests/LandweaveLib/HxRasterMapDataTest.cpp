/*
 * Exercises a raster whose cells lie in one row-major block, with extent, minimum, maximum and
 * no-data value kept beside them. The typed tests run the same body for seven cell types, so their
 * values pass through T(...) and stay small enough for unsigned char. Helpers fill a raster with
 * running numbers and read it back through raw cell pointers, which gives the iterator and copy
 * tests an independent result to compare with. The remaining tests fix one cell type where it
 * matters, as for NaN, huge cell counts or construction from a file name.
 */
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxInMemoryRasterMapData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace HxRasterMapDataTests
{

using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxInMemoryRasterMapData;

namespace
{
// Matches a raster of 3 rows and 4 columns: 40 / 10 = 4 and 30 / 10 = 3. Tests also pair it with
// other sizes, such as 10 by 10, so the constructor must accept an extent that disagrees with the
// counts.
const HxExtentInfo kExtent(0.0, 0.0, 40.0, 30.0, 10.0);

// Copies everything between the two raw pointers, so it depends on the cells being contiguous and
// does not use iterator stepping.
template <class T> std::vector<T> Cells(const HxInMemoryRasterMapData<T>& data)
{
    return std::vector<T>(data.begin().GetCell(), data.end().GetCell());
}

// Every cell gets its own number, row by row.
template <class T> void Number(HxInMemoryRasterMapData<T>& data)
{
    // Counting in T limits the size a test may use: 10 by 10 ends at 99, but beyond 256 cells an
    // unsigned char would wrap and numbers would repeat.
    T next = 0;
    for (uint32_t r = 0; r < data.NRows(); ++r)
        for (uint32_t c = 0; c < data.NCols(); ++c)
            data(r, c) = next++;
}
} // namespace

template <class T> class HxInMemoryRasterMapDataTyped : public ::testing::Test
{
};
using CellTypes = ::testing::Types<unsigned char, short, unsigned short, int, unsigned int, float, double>;
TYPED_TEST_SUITE(HxInMemoryRasterMapDataTyped, CellTypes);

TYPED_TEST(HxInMemoryRasterMapDataTyped, SizeFillCellAccessAndHeader)
{
    using T = TypeParam;
    HxInMemoryRasterMapData<T> data(3, 4, kExtent, false, T(7));
    EXPECT_EQ(3u, data.NRows());
    EXPECT_EQ(4u, data.NCols());
    EXPECT_EQ(kExtent, data.GetExtentInfo());
    EXPECT_EQ(std::vector<T>(12, T(7)), Cells(data));
    EXPECT_EQ(T(7), data.GetMinValue());
    EXPECT_EQ(T(7), data.GetMaxValue());
    EXPECT_FALSE(data.HasNoDataValue());
    // With the flag false the fill does not become the no-data value; 0 is stored instead, and
    // even 0 is not reported as no-data.
    EXPECT_EQ(T(0), data.GetNoDataValue());
    EXPECT_FALSE(data.IsNoData(T(0)));

    data(2, 3) = T(5);
    EXPECT_EQ(T(5), data.begin().GetCell()[2 * 4 + 3]);
    const HxInMemoryRasterMapData<T>& constData = data;
    EXPECT_EQ(T(5), constData(2, 3));
    EXPECT_EQ(T(7), constData(2, 2));
    EXPECT_EQ(T(7), data.GetMinValue()); // writing cells leaves the header alone
    EXPECT_EQ(T(7), data.GetMaxValue());

    data.SetMinMaxValue(T(9), T(1)); // stored as given, not checked
    EXPECT_EQ(T(9), data.GetMinValue());
    EXPECT_EQ(T(1), data.GetMaxValue());
}

TYPED_TEST(HxInMemoryRasterMapDataTyped, CopiesAreDeepAndAssignmentRebuildsTheRowTable)
{
    using T = TypeParam;
    HxInMemoryRasterMapData<T> source(10, 10, kExtent, true, T(3));
    Number(source);
    HxInMemoryRasterMapData<T> copy(source);
    copy(4, 4) = T(99);
    // Row 4, column 4 of 10 columns was numbered 4 * 10 + 4 = 44; the 99 written to the copy must
    // not show here.
    EXPECT_EQ(T(44), source(4, 4));
    EXPECT_TRUE(copy.HasNoDataValue());
    EXPECT_EQ(T(3), copy.GetNoDataValue());

    HxInMemoryRasterMapData<T> target(2, 3, HxExtentInfo(), false, T(1));
    target = source;
    EXPECT_EQ(10u, target.NRows());
    EXPECT_EQ(10u, target.NCols());
    EXPECT_EQ(Cells(source), Cells(target));
    // Each row pointer must lead into the target's own block. A row table copied as it stands
    // would still read the right values, but from the source's cells.
    for (uint32_t r = 0; r < 10; ++r)
        EXPECT_EQ(target.begin().GetCell() + r * 10, &target(r, 0)) << "row " << r;
    EXPECT_NE(&source(0, 0), &target(0, 0));
    target(9, 9) = T(1);
    EXPECT_EQ(T(99), source(9, 9));

    const std::vector<T> before = Cells(target);
    const T* firstCell = &target(0, 0);
    const auto& itself = target;
    // Self-assignment must keep the values and the block itself, so pointers to cells taken before
    // it stay usable.
    target = itself;
    EXPECT_EQ(before, Cells(target));
    EXPECT_EQ(firstCell, &target(0, 0));
}

TYPED_TEST(HxInMemoryRasterMapDataTyped, SwapMovesNoCell)
{
    using T = TypeParam;
    HxInMemoryRasterMapData<T> a(2, 2, kExtent, false, T(1));
    HxInMemoryRasterMapData<T> b(3, 1, HxExtentInfo(), true, T(2));
    T& cellOfA = a(1, 1);
    a.swap(b);
    EXPECT_EQ(3u, a.NRows());
    EXPECT_TRUE(a.HasNoDataValue());
    EXPECT_EQ(2u, b.NRows());
    EXPECT_EQ(kExtent, b.GetExtentInfo());
    // The reference was taken while the cell belonged to a. Swap hands over the block, so the same
    // address now answers as b(1, 1).
    EXPECT_EQ(&cellOfA, &b(1, 1));
    cellOfA = T(8);
    EXPECT_EQ(T(8), b(1, 1));
    EXPECT_EQ(T(2), a(2, 0));
}

TYPED_TEST(HxInMemoryRasterMapDataTyped, WalkRowByRowEndsAtEnd)
{
    using T = TypeParam;
    HxInMemoryRasterMapData<T> data(3, 4, kExtent, false, T(0));
    Number(data);
    std::vector<T> seen;
    auto it = data.begin();
    for (uint32_t r = 0; r < data.NRows(); ++r)
    {
        for (uint32_t c = 0; c < data.NCols(); ++c, ++it)
            seen.push_back(*it);
        // The inner loop has already stepped past the last column. NextRow must then land on the
        // first cell of the following row, neither skipping a row nor repeating one.
        it.NextRow();
    }
    EXPECT_TRUE(it == data.end());
    EXPECT_EQ(Cells(data), seen);

    // Writing through the iterator reaches the cell.
    auto writer = data.beginRow(1) + 2;
    *writer = T(77);
    EXPECT_EQ(T(77), data(1, 2));
}

TEST(HxInMemoryRasterMapData, FillIsNoDataSetsTheNoDataValue)
{
    HxInMemoryRasterMapData<unsigned char> data(3, 4, kExtent, true, 255);
    EXPECT_TRUE(data.HasNoDataValue());
    EXPECT_EQ(255, data.GetNoDataValue());
    EXPECT_TRUE(data.IsNoData(255));
    EXPECT_FALSE(data.IsNoData(254));
}

TEST(HxInMemoryRasterMapData, NoDataComparesByIeeeEquality)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    HxInMemoryRasterMapData<float> floats(1, 1, kExtent, false, 0.0f);
    floats.SetNoDataValue(true, nan);
    // NaN equals nothing, itself included, so a NaN no-data value matches no cell and NaN cells
    // count as data.
    EXPECT_FALSE(floats.IsNoData(nan));
    EXPECT_FALSE(floats.IsNoData(0.0f));

    HxInMemoryRasterMapData<double> doubles(1, 1, kExtent, false, 1.0);
    doubles.SetNoDataValue(true, 0.0);
    EXPECT_TRUE(doubles.IsNoData(-0.0));
    EXPECT_TRUE(doubles.IsNoData(0.0));

    // With the flag clear the stored value never matches.
    doubles.SetNoDataValue(false, 0.0);
    EXPECT_FALSE(doubles.IsNoData(0.0));
    EXPECT_EQ(0.0, doubles.GetNoDataValue());
}

TEST(HxInMemoryRasterMapData, IteratorPositionsAndMoves)
{
    HxInMemoryRasterMapData<int> data(3, 4, kExtent, false, 0);
    Number(data);
    const HxInMemoryRasterMapData<int>& constData = data;

    EXPECT_TRUE(constData.beginRow(3) == constData.end());
    EXPECT_EQ(4, *constData.beginRow(1));
    EXPECT_EQ(6, *(constData.beginRow(1) + 2));

    auto it = constData.beginRow(2) + 3; // row 2, column 3 = 11
    // Both offsets are relative: row 2 - 2 = 0 and column 3 - 3 = 0 give cell 0, then (1, 2) gives
    // 1 * 4 + 2 = 6.
    it.Advance(-2, -3);
    EXPECT_EQ(0, *it);
    it.Advance(1, 2);
    EXPECT_EQ(6, *it);
    it += 1;
    EXPECT_EQ(7, *it);
    // The old position is (1, 3), the last of its row; the step after it reaches (2, 0), which
    // holds 8.
    EXPECT_EQ(7, *it++);
    EXPECT_EQ(8, *it);

    // A writable iterator compares with and converts to a read-only one.
    HxInMemoryRasterMapData<int>::ConstCellIterator fromWritable = data.beginRow(2);
    EXPECT_TRUE(fromWritable == data.beginRow(2));
    EXPECT_TRUE(fromWritable != data.begin());
    EXPECT_EQ(&data, fromWritable.GetData());
}

TEST(HxInMemoryRasterMapData, EmptySizesHaveNoCells)
{
    HxInMemoryRasterMapData<double> noRows(0, 5, kExtent, false, 1.0);
    EXPECT_TRUE(noRows.begin() == noRows.end());
    EXPECT_TRUE(noRows.beginRow(0) == noRows.end());

    HxInMemoryRasterMapData<double> noColumns(4, 0, kExtent, false, 1.0);
    EXPECT_TRUE(noColumns.begin() == noColumns.end());
    auto it = noColumns.begin();
    // Rows of zero width leave nothing to move over, so four calls of NextRow must still stand at
    // the end.
    for (uint32_t r = 0; r < 4; ++r)
        it.NextRow();
    EXPECT_TRUE(it == noColumns.end());
}

TEST(HxInMemoryRasterMapData, CellCountsBeyondAnyArrayRaiseLengthError)
{
    // More cells than a vector can ever hold: refused before anything is allocated. A 32-bit count
    // would have wrapped to a small number.
    EXPECT_THROW(HxInMemoryRasterMapData<double>(UINT32_MAX, UINT32_MAX, kExtent, false, 0.0),
                 std::length_error);
    // One byte per cell does not help: (2^32 - 1)^2 fits in 64 bits but exceeds 2^63 - 1, the
    // usual upper bound for a vector's size on 64-bit platforms.
    EXPECT_THROW(HxInMemoryRasterMapData<unsigned char>(UINT32_MAX, UINT32_MAX, kExtent, false, 0),
                 std::length_error);
}

TEST(HxInMemoryRasterMapData, CellCountsBeyondMemoryRaiseBadAlloc)
{
#if defined(__SANITIZE_ADDRESS__) || defined(LANDWEAVE_SANITIZE)
    GTEST_SKIP() << "AddressSanitizer ends the process on allocations it cannot serve instead of raising";
#else
    // A count that fits but cannot be allocated (2^62 bytes, far beyond any memory); a 32-bit count
    // would have wrapped to 0.
    EXPECT_THROW(HxInMemoryRasterMapData<unsigned char>(1u << 31, 1u << 31, kExtent, false, 0),
                 std::bad_alloc);
#endif
}

TEST(HxInMemoryRasterMapData, ConstructorFromAFileNamesTheFileItCannotOpen)
{
    try
    {
        // The braces matter: with parentheses this line would declare a function and construct
        // nothing.
        HxInMemoryRasterMapData<float> data{HxFileName()};
        FAIL() << "no file given, yet cells were made";
    }
    catch (const std::runtime_error& e)
    {
        // An empty file name appears as '-' in the message.
        EXPECT_EQ(std::string("Cannot open file '-'."), e.what());
    }
    try
    {
        HxInMemoryRasterMapData<float> data{HxFileName("/nonexistent/folder/a.asc")};
        FAIL() << "a missing file gave cells";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string("Cannot open file '/nonexistent/folder/a.asc'."), e.what());
    }
}

} // namespace HxRasterMapDataTests
