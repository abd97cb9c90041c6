/*
 * Checks which counting instance each storage combination gets, and which matrix or exception
 * CalculateContingencyTable gives. Small maps are built from vectors of doubles in a chosen cell
 * type and storage, counted, and compared with ReferenceCount or with another count of the same
 * cells. The fixture's legends have 6 and 5 classes, so full results are 6 × 5 matrices and rows
 * cannot be taken for columns unnoticed. The failure tests put a 1 × 1 matrix in the result
 * beforehand and expect to find it again after the exception.
 */
#include "LandweaveMFCUISDK/HxContingencyTableCalculation.h"

#include "HxContingencyReference.h"
#include "HxIncompatibleMaskError.h"
#include "HxRasterTestMaps.h"
#include "HxTiledStorageSupport.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxMemoryMappedTemporaryFile.h"
#include "LandweaveLib/HxProcessSafeguards.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

namespace HxContingencyTableCalculationTests
{
using namespace RasterTest;
using ContingencyTest::ReferenceCount;
using LandweaveLib::MapData::HxTiledRasterMapData;

namespace
{
/// A map that is no raster map, as a network map is.
class NotARasterMap : public HxMap
{
public:
    bool Load(bool /*readOnly*/) override { return false; }
    bool Store() const override { return false; }
    bool IsLoaded() const override { return true; }
    bool IsReadOnly() const override { return true; }
    void Unload() override {}
};

using CellTypes = std::tuple<unsigned char, unsigned short, short, unsigned int, int, float, double>;

// Calls f once per type, in tuple order, with a zero of that type. Only the type matters: callers
// take it with decltype and drop the value. One call nested in another gives 7 × 7 = 49 type
// pairs.
template <class F> void ForEachCellType(F&& f)
{
    std::apply([&](auto... types) { (f(types), ...); }, CellTypes());
}

class ContingencyCalculationTest : public LandweaveTest::TiledStorageTest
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

// 5 is map 1's no-data value, 4 map 2's; the mask includes and excludes cells in every way.
constexpr uint32_t kRows = 4;
constexpr uint32_t kCols = 5;
// Stored row by row, so cell k lies in row k / 5 and column k % 5. Cell 7 holds 1 and 4 under mask
// 2: the mask lets it through, and map 2's no-data value then drops it.
const std::vector<double> kValues1 = {0, 1, 2, 3, 4, 5, 5, 1, 2, 0, 3, 3, 4, 1, 2, 0, 5, 2, 1, 4};
const std::vector<double> kValues2 = {1, 4, 0, 2, 3, 3, 1, 4, 4, 2, 0, 1, 3, 2, 1, 0, 4, 3, 2, 1};
const std::vector<double> kMask = {1, 32767, 0, -1, -32768, 1, 1, 2, 1, 1, 5, 1, 0, 1, 1, 1, 1, 1, -5, 1};
// Parentheses are needed: they make 20 ones, where braces would make the two elements 20 and 1.
const std::vector<double> kOnes(kRows* kCols, 1.0);

TEST(ContingencyStorageChoice, TwelveCombinationsHaveTheirOwnInstanceAndEveryOtherCountsWholeMaps)
{
    using I = HxCountingInstance;
    // No entry mixes in-memory with tiled data, and an in-memory map appears only together with an
    // in-memory mask. A combination missing here is expected to count whole maps, so a new
    // instance needs an entry as well as its enumerator.
    const std::map<std::tuple<int, int, int>, I> own = {
        {{EInMemory, EInMemory, EInMemory}, I::EMemoryMemoryMemory},
        {{EInMemory, ECallback, EInMemory}, I::EMemoryCallbackMemory},
        {{ECallback, EInMemory, EInMemory}, I::ECallbackMemoryMemory},
        {{ECallback, ECallback, EInMemory}, I::ECallbackCallbackMemory},
        {{ETiled, ETiled, ETiled}, I::ETiledTiledTiled},
        {{ETiled, ECallback, ETiled}, I::ETiledCallbackTiled},
        {{ECallback, ETiled, ETiled}, I::ECallbackTiledTiled},
        {{ECallback, ECallback, ETiled}, I::ECallbackCallbackTiled},
        {{ETiled, ETiled, ECallback}, I::ETiledTiledCallback},
        {{ETiled, ECallback, ECallback}, I::ETiledCallbackCallback},
        {{ECallback, ETiled, ECallback}, I::ECallbackTiledCallback},
        {{ECallback, ECallback, ECallback}, I::ECallbackCallbackCallback},
    };
    int wholeMaps = 0;
    for (HxRasterMapType k1 : Kinds)
        for (HxRasterMapType k2 : Kinds)
            for (HxRasterMapType km : Kinds)
            {
                SCOPED_TRACE(std::string(KindName(k1)) + "/" + KindName(k2) + "/" + KindName(km));
                const auto found = own.find({k1, k2, km});
                const I chosen = ChooseCountingInstance(k1, k2, km);
                EXPECT_EQ(found == own.end() ? I::EWholeMaps : found->second, chosen);
                wholeMaps += chosen == I::EWholeMaps;
            }
    // Three kinds in three places give 27 combinations, less the 12 listed. The loop alone would
    // not notice an entry missing from the table if the choice also fell back to whole maps; this
    // total does.
    EXPECT_EQ(15, wholeMaps);
    // A kind outside the three, in any place, counts whole maps.
    const auto unknown = static_cast<HxRasterMapType>(3);
    EXPECT_EQ(I::EWholeMaps, ChooseCountingInstance(unknown, ETiled, ETiled));
    EXPECT_EQ(I::EWholeMaps, ChooseCountingInstance(ECallback, unknown, ECallback));
    EXPECT_EQ(I::EWholeMaps, ChooseCountingInstance(EInMemory, EInMemory, unknown));
}

TEST_F(ContingencyCalculationTest, EveryTypePairCountsAsPlainLoopsWithAndWithoutMask)
{
    auto mask = MakeMap<short>(EInMemory, kRows, kCols, kMask);
    auto ones = MakeMap<short>(EInMemory, kRows, kCols, kOnes);
    ForEachCellType(
        [&](auto t1)
        {
            using T1 = decltype(t1);
            ForEachCellType(
                [&](auto t2)
                {
                    using T2 = decltype(t2);
                    SCOPED_TRACE(std::string(typeid(T1).name()) + "/" + typeid(T2).name());
                    auto map1 = MakeMap<T1>(EInMemory, kRows, kCols, kValues1);
                    auto map2 = MakeMap<T2>(ECallback, kRows, kCols, kValues2);
                    map1->SetNoDataValue(true, T1(5));
                    map2->SetNoDataValue(true, T2(4));
                    // Nine cells pass: 20 less 5 by the mask, 3 by map 1's no-data value and 3
                    // more by map 2's.
                    EXPECT_EQ(ReferenceCount(legend1, legend2, *map1, *map2, *mask),
                              CalculateContingencyTable(*map1, legend1, *map2, legend2, mask.get()));
                    // A null mask has to count like a mask of ones. Then 14 cells pass instead of
                    // 9, because only the two no-data values still drop cells.
                    EXPECT_EQ(ReferenceCount(legend1, legend2, *map1, *map2, *ones),
                              CalculateContingencyTable(*map1, legend1, *map2, legend2, nullptr));
                });
        });
}

TEST_F(ContingencyCalculationTest, SameCellsInEveryStorageGiveOneMatrix)
{
    // Enough cells for the class tables of the small types, rows that end between groups of four.
    constexpr uint32_t rows = 40, cols = 30;
    std::vector<double> values1(rows * cols), values2(rows * cols), maskValues(rows * cols);
    for (std::size_t k = 0; k < values1.size(); ++k)
    {
        // Map 1 holds each value for three cells, 0 0 0 1 1 1 up to 6, while map 2 runs 0 5 4 3 2
        // 1. Of these, 6 in map 1 and 0 in map 2 become no-data, and map 2's 5 falls into the last
        // of its 5 classes, index 4. The mask drops cell 3 with 0 and cell 22 with −1.
        values1[k] = double(k / 3 % 7);
        values2[k] = double(k * 5 % 6);
        maskValues[k] = k % 7 == 3 ? 0 : k % 11 == 0 ? -1 : 1;
    }
    const auto run = [&](auto t1, auto t2)
    {
        using T1 = decltype(t1);
        using T2 = decltype(t2);
        // Empty until the first storage combination fills them; later combinations are held
        // against that first matrix. The masked one comes from the plain loops, the unmasked one
        // from the calculation itself, so the latter shows agreement between storages rather than
        // with the rule.
        std::optional<HxContingencyCountMatrix> masked, unmasked;
        for (HxRasterMapType k1 : Kinds)
            for (HxRasterMapType k2 : Kinds)
            {
                auto map1 = MakeMap<T1>(k1, rows, cols, values1);
                auto map2 = MakeMap<T2>(k2, rows, cols, values2);
                map1->SetNoDataValue(true, T1(6));
                map2->SetNoDataValue(true, T2(0));
                const auto noMask = CalculateContingencyTable(*map1, legend1, *map2, legend2, nullptr);
                if (!unmasked)
                    unmasked = noMask;
                EXPECT_EQ(*unmasked, noMask) << KindName(k1) << "/" << KindName(k2);
                for (HxRasterMapType km : Kinds)
                {
                    auto mask = MakeMap<short>(km, rows, cols, maskValues);
                    const auto counted =
                        CalculateContingencyTable(*map1, legend1, *map2, legend2, mask.get());
                    if (!masked)
                        masked = ReferenceCount(legend1, legend2, *map1, *map2, *mask);
                    EXPECT_EQ(*masked, counted) << KindName(k1) << "/" << KindName(k2) << "/" << KindName(km);
                }
            }
        // If the mask changed nothing, the masked comparisons would pass even for a count that
        // ignores it.
        EXPECT_NE(*masked, *unmasked);
    };
    run((unsigned char)0, (unsigned char)0);
    run(double(), short());
}

TEST_F(ContingencyCalculationTest, RolesSwappedGiveTheTransposedMatrix)
{
    auto map1 = MakeMap<double>(EInMemory, kRows, kCols, kValues1);
    auto map2 = MakeMap<short>(ETiled, kRows, kCols, kValues2);
    auto mask = MakeMap<short>(ECallback, kRows, kCols, kMask);
    const auto forward = CalculateContingencyTable(*map1, legend1, *map2, legend2, mask.get());
    const auto backward = CalculateContingencyTable(*map2, legend2, *map1, legend1, mask.get());
    ASSERT_EQ(6u, forward.size());
    ASSERT_EQ(5u, backward.size());
    for (std::size_t i = 0; i < 6; ++i)
        for (std::size_t j = 0; j < 5; ++j)
            EXPECT_EQ(forward[i][j], backward[j][i]) << i << "," << j;
}

TEST_F(ContingencyCalculationTest, MaskOfZerosGivesTheFullZeroMatrixAndOtherMapsNoMatrix)
{
    auto map1 = MakeMap<unsigned char>(EInMemory, kRows, kCols, kValues1);
    auto map2 = MakeMap<float>(EInMemory, kRows, kCols, kValues2);
    auto zeros = MakeMap<short>(EInMemory, kRows, kCols, std::vector<double>(kRows * kCols, 0.0));
    // Excluding every cell still gives all 6 rows of 5 zeros; an empty matrix is the answer to
    // input that is no raster map, as the next checks show.
    EXPECT_EQ(HxContingencyCountMatrix(6, std::vector<int64_t>(5)),
              CalculateContingencyTable(*map1, legend1, *map2, legend2, zeros.get()));
    const NotARasterMap other;
    EXPECT_TRUE(CalculateContingencyTable(*map1, legend1, other, legend2, nullptr).empty());
    EXPECT_TRUE(CalculateContingencyTable(other, legend1, *map2, legend2, zeros.get()).empty());
    // Maps that were never loaded hold no cells: a table over no cells.
    const HxRasterMap<int> unloaded1(EInMemory), unloaded2(ETiled);
    EXPECT_EQ(HxContingencyCountMatrix(6, std::vector<int64_t>(5)),
              CalculateContingencyTable(unloaded1, legend1, unloaded2, legend2, nullptr));
}

TEST_F(ContingencyCalculationTest, GridsAreComparedByRowsAndColumnsMapsFirst)
{
    enum Outcome
    {
        ECounts,
        EMapsError,
        EMaskError
    };
    // A case without a mask grid passes a null mask. Where both the maps and the mask disagree,
    // the maps' error has to win: a 100 × 201 map 2 with a mask that fits map 1 still ends in
    // EMapsError.
    struct Case
    {
        uint32_t rows2, cols2;
        std::optional<std::pair<uint32_t, uint32_t>> mask;
        Outcome outcome;
    };
    // Map 1 is 100 × 200 throughout.
    const Case cases[] = {
        {100, 201, std::nullopt, EMapsError},
        {100, 201, std::make_pair(100u, 200u), EMapsError},
        {100, 201, std::make_pair(99u, 201u), EMapsError},
        {101, 200, std::make_pair(7u, 7u), EMapsError},
        {100, 200, std::make_pair(100u, 201u), EMaskError},
        {100, 200, std::make_pair(101u, 200u), EMaskError},
        {100, 200, std::make_pair(100u, 200u), ECounts},
        {100, 200, std::nullopt, ECounts},
    };
    std::vector<double> values(100 * 201);
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = double(k % 6);
    auto map1 = MakeMap<int>(EInMemory, 100, 200, values);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rows2) + "x" + std::to_string(c.cols2) +
                     (c.mask ? " mask " + std::to_string(c.mask->first) + "x" + std::to_string(c.mask->second)
                             : " no mask"));
        // Another extent and cell size: only rows and columns are compared.
        auto map2 = MakeMap<unsigned short>(EInMemory, c.rows2, c.cols2, values, 30.0, 1000.0, -500.0);
        std::unique_ptr<HxRasterMap<short>> mask;
        if (c.mask)
            mask = MakeMap<short>(EInMemory, c.mask->first, c.mask->second,
                                  std::vector<double>(c.mask->first * c.mask->second, 1.0), 2.0);
        // A matrix no count here can give: 1 × 1 with a 7. The assignment happens only if the call
        // returns, so after an exception the variable must still hold it.
        const HxContingencyCountMatrix before = {{7}};
        HxContingencyCountMatrix result = before;
        Outcome outcome = ECounts;
        std::string message;
        // The mask's error type is caught ahead of std::runtime_error, so a mask error is told
        // apart from a maps error whatever base class it has.
        try
        {
            result = CalculateContingencyTable(*map1, legend1, *map2, legend2, mask.get());
        }
        catch (const HxIncompatibleMaskError& e)
        {
            outcome = EMaskError;
            message = e.what();
        }
        catch (const std::runtime_error& e)
        {
            outcome = EMapsError;
            message = e.what();
        }
        EXPECT_EQ(c.outcome, outcome);
        if (outcome == EMapsError)
        {
            EXPECT_EQ("Mismatch in number of rows and columns between maps.", message);
        }
        if (outcome == EMaskError)
        {
            EXPECT_EQ("Mismatch in number of rows and columns of modelling area.", message);
        }
        if (outcome == ECounts)
        {
            // The one masked case that counts has a mask of ones, so the same expected matrix
            // serves both counting cases.
            auto ones = MakeMap<short>(EInMemory, 100, 200, std::vector<double>(100 * 200, 1.0));
            EXPECT_EQ(ReferenceCount(legend1, legend2, *map1, *map2, *ones), result);
        }
        else
        {
            EXPECT_EQ(before, result);
        }
    }
}

TEST_F(ContingencyCalculationTest, TileThatCannotBeMappedPassesUnchanged)
{
    std::vector<double> values(kRows * kCols * 500);
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = double(k % 6);
    auto map1 = MakeMap<unsigned char>(ETiled, kRows * 100, kCols * 5, values);
    auto map2 = MakeMap<unsigned char>(ETiled, kRows * 100, kCols * 5, values);
    // Building the map may leave tiles mapped. Unless they are given up, the count could read them
    // without a new view and the failure below would not occur.
    static_cast<const HxTiledRasterMapData<unsigned char>&>(*map1->GetData()).ReleaseUnusedData();
    HxContingencyCountMatrix result = {{7}};
    // No handler finds memory: the view failure reaches the calculation.
    const CNewHandlerInstaller installer([](std::size_t) { return 0; });
    LandweaveLib::IO::HxMemoryMappedTemporaryFile::SetViewFailuresForTesting(-1);
    try
    {
        result = CalculateContingencyTable(*map1, legend1, *map2, legend2, nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const HxLandweaveLibException& e)
    {
        EXPECT_EQ(7, e.m_Code);
        EXPECT_NE(std::string::npos,
                  std::string(e.what()).find("Cannot allocate view of memory mapped file."));
    }
    // The setting is static and outlasts the test, so it has to be put back here, or views would
    // go on failing for later tests in the same process.
    LandweaveLib::IO::HxMemoryMappedTemporaryFile::SetViewFailuresForTesting(0);
    EXPECT_EQ(HxContingencyCountMatrix({{7}}), result);
}
} // namespace

} // namespace HxContingencyTableCalculationTests
