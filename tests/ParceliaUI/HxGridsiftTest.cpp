#include "HxGridsift.h"
#include "AnalysisTestSupport.h"
#include "HxAnalysisMessage.h"
#include "LandweaveTestSupport.h"

#include "LandweaveLib/HxSupportedDrivers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace HxGridsiftTests
{

using LandweaveLib::MapData::ECallback;
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::ETiled;
using LandweaveLib::MapData::HxRasterMap;
using LandweaveLib::MapData::HxRasterMapType;
using Parcelia::HxGridsift;
using Parcelia::HxSampleRandom;
using ParceliaUITest::MakeMap;

namespace
{

using Cells = std::function<double(uint32_t, uint32_t)>;
using MapList = std::vector<std::unique_ptr<HxRasterMap<double>>>;

std::vector<const HxRasterMap<double>*> Views(const MapList& maps)
{
    std::vector<const HxRasterMap<double>*> views;
    for (const auto& map : maps)
        views.push_back(map.get());
    return views;
}

// The cell number row * 1000 + col, so that a sampled value names its cell.
double CellNumber(uint32_t row, uint32_t col)
{
    return row * 1000.0 + col;
}

std::vector<HxGridsift::SampleTable> Sample(HxGridsift& sampler, const MapList& maps)
{
    EXPECT_TRUE(sampler.SampleMaps(Views(maps)));
    return sampler.m_Samples;
}

} // namespace

TEST(HxSampleRandomTest, DrawsTheLinearCongruentialSequenceFromStateOne)
{
    HxSampleRandom random;
    std::vector<uint32_t> draws;
    for (int i = 0; i < 10; ++i)
        draws.push_back(random.Next());
    EXPECT_EQ(draws,
              (std::vector<uint32_t>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}));

    std::vector<int> items{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    HxSampleRandom fresh;
    Parcelia::ShuffleSample(items, fresh);
    EXPECT_EQ(items, (std::vector<int>{8, 1, 9, 2, 0, 5, 7, 3, 4, 6}));
}

TEST(HxSampleRandomTest, UniformDrawsStayInRangeForRangesWiderThanOneDraw)
{
    HxSampleRandom random;
    for (uint32_t range : {1u, 2u, 32768u, 32769u, 1000000u, 4000000000u})
        for (int i = 0; i < 200; ++i)
            EXPECT_LT(random.Uniform(range), range) << range;
}

TEST(HxGridsiftTest, NewSamplerHasTheDocumentedDefaults)
{
    HxGridsift sampler;
    EXPECT_EQ(sampler.m_Fraction, 0.0);
    EXPECT_EQ(sampler.m_MinimumDistance, 0);
    EXPECT_TRUE(sampler.m_ExcludeNoData);
    EXPECT_FALSE(sampler.m_CommonSample);
    EXPECT_TRUE(sampler.m_MapFiles.empty());
    EXPECT_EQ(sampler.m_NotifyWindow, nullptr);
    EXPECT_TRUE(sampler.m_Samples.empty());
}

// A 1 x 10 map of one class: the shuffled lattice is 8, 1, 9, 2, 0, 5, 7, 3, 4, 6 and a target of 5
// takes its first five cells, in that order, with every map's value at the same cell.
TEST(HxGridsiftTest, TakesTheFirstCellsOfTheShuffledLatticeInOrder)
{
    MapList maps;
    maps.push_back(MakeMap(1, 10, [](uint32_t, uint32_t) { return 4.0; }));
    maps.push_back(MakeMap(1, 10, [](uint32_t, uint32_t col) { return col; }));
    maps.push_back(MakeMap(1, 10, [](uint32_t, uint32_t col) { return col * 0.5; }));
    HxGridsift sampler;
    sampler.m_Fraction = 0.5;
    sampler.m_CommonSample = true;
    const auto samples = Sample(sampler, maps);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0][0], (std::vector<double>{4, 4, 4, 4, 4}));
    EXPECT_EQ(samples[0][1], (std::vector<double>{8, 1, 9, 2, 0}));
    EXPECT_EQ(samples[0][2], (std::vector<double>{4, 0.5, 4.5, 1, 0}));

    // Balanced for class 1 of two (cells 0-4 against 5-9), target 4: two of each in shuffled order.
    MapList classes;
    classes.push_back(MakeMap(1, 10, [](uint32_t, uint32_t col) { return col < 5 ? 1.0 : 2.0; }));
    classes.push_back(MakeMap(1, 10, [](uint32_t, uint32_t col) { return col; }));
    HxGridsift balanced;
    balanced.m_Fraction = 0.4;
    const auto tables = Sample(balanced, classes);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0][1], (std::vector<double>{8, 1, 9, 2}));
    EXPECT_EQ(tables[0][0], (std::vector<double>{2, 1, 2, 1}));
}

struct LatticeCase
{
    const char* name;
    uint32_t rows;
    uint32_t cols;
    int distance;
    std::set<double> cells;
};

// With a fraction of 1 an unbalanced draw takes every candidate: the lattice starts at row and column
// 0 and steps by the distance plus 1; a step below 1 counts as 1.
TEST(HxGridsiftTest, LatticeStepsByTheDistancePlusOne)
{
    const LatticeCase cases[] = {
        {"distance 0", 2, 3, 0, {0, 1, 2, 1000, 1001, 1002}},
        {"distance 1", 4, 5, 1, {0, 2, 4, 2000, 2002, 2004}},
        {"distance 2", 4, 4, 2, {0, 3, 3000, 3003}},
        {"negative distance", 2, 2, -7, {0, 1, 1000, 1001}},
    };
    for (const LatticeCase& c : cases)
    {
        MapList maps;
        maps.push_back(MakeMap(c.rows, c.cols, [](uint32_t, uint32_t) { return 1.0; }));
        maps.push_back(MakeMap(c.rows, c.cols, CellNumber));
        HxGridsift sampler;
        sampler.m_Fraction = 1.0;
        sampler.m_MinimumDistance = c.distance;
        sampler.m_CommonSample = true;
        const auto samples = Sample(sampler, maps);
        ASSERT_EQ(samples.size(), 1u) << c.name;
        EXPECT_EQ(std::set<double>(samples[0][1].begin(), samples[0][1].end()), c.cells) << c.name;
        EXPECT_EQ(samples[0][1].size(), c.cells.size()) << c.name;
    }
}

struct ClassCase
{
    const char* name;
    Cells landUse;
    std::optional<double> noData;
    bool excludeNoData;
    std::vector<double> classes;
};

TEST(HxGridsiftTest, ClassesAreTheSortedValuesWithoutTheDeclaredNoDataValueAndNaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ClassCase cases[] = {
        {"all no-data, excluded", [](uint32_t, uint32_t) { return -9999.0; }, -9999.0, true, {}},
        {"all no-data, kept", [](uint32_t, uint32_t) { return -9999.0; }, -9999.0, false, {}},
        {"no-data value in no cell",
         [](uint32_t r, uint32_t c) { return double((r + c) % 3); },
         -1.0,
         true,
         {0, 1, 2}},
        {"some no-data",
         [](uint32_t r, uint32_t) { return r == 0 ? -9999.0 : 5.0 - r; },
         -9999.0,
         true,
         {2, 3, 4}},
        {"no declared value", [](uint32_t r, uint32_t) { return double(r % 2); }, std::nullopt, true, {0, 1}},
        {"NaN cells", [nan](uint32_t r, uint32_t) { return r < 2 ? nan : 7.0; }, std::nullopt, true, {7}},
    };
    for (const ClassCase& c : cases)
    {
        MapList maps;
        maps.push_back(MakeMap(4, 4, c.landUse, EInMemory, c.noData));
        HxGridsift sampler;
        sampler.m_Fraction = 1.0;
        sampler.m_ExcludeNoData = c.excludeNoData;
        const auto samples = Sample(sampler, maps);
        ASSERT_EQ(samples.size(), c.classes.size()) << c.name;
        // Table k is the balanced table of the k-th class: it holds cells of that class.
        for (std::size_t k = 0; k < samples.size(); ++k)
        {
            ASSERT_EQ(samples[k].size(), 1u) << c.name;
            EXPECT_GT(std::count(samples[k][0].begin(), samples[k][0].end(), c.classes[k]), 0) << c.name << k;
        }
    }
}

// Small whole numbers, other numbers and many distinct numbers are all classes once each, sorted; 0
// and -0 are one class.
TEST(HxGridsiftTest, EveryKindOfValueIsOneClassInOrder)
{
    std::vector<double> values = {3, 0, -0.0, 255, 256, -1, 2.5, 1e9, -7.25, 3, 255, -1, 2.5};
    for (int k = 0; k < 40; ++k)
        values.push_back(1000 + k / 8.0);
    values.insert(values.end(), {2.5, 256, -7.25, 0, 1000});
    const uint32_t cols = 11;
    const auto rows = static_cast<uint32_t>((values.size() + cols - 1) / cols);
    MapList maps;
    maps.push_back(MakeMap(rows, cols,
                           [&](uint32_t r, uint32_t c)
                           {
                               const std::size_t k = r * cols + c;
                               return values[k < values.size() ? k : 0];
                           }));
    HxGridsift sampler;
    sampler.m_Fraction = 1.0;
    const auto samples = Sample(sampler, maps);
    const std::set<double> classes(values.begin(), values.end());
    ASSERT_EQ(samples.size(), classes.size());
    std::size_t k = 0;
    for (double value : classes)
    {
        EXPECT_GT(std::count(samples[k][0].begin(), samples[k][0].end(), value), 0) << value;
        ++k;
    }
}

// A map without a declared no-data value has no no-data cells, even with exclusion on: class 0 keeps
// its cells, which a comparison with the reported value 0 would drop.
TEST(HxGridsiftTest, ExclusionNeedsADeclaredNoDataValue)
{
    MapList maps;
    maps.push_back(MakeMap(10, 10, [](uint32_t r, uint32_t) { return r < 5 ? 0.0 : 1.0; }));
    HxGridsift sampler;
    sampler.m_Fraction = 0.2;
    const auto samples = Sample(sampler, maps);
    ASSERT_EQ(samples.size(), 2u);
    // Target 20: ten cells of class 0 and ten of class 1 in the balanced table of class 0.
    EXPECT_EQ(std::count(samples[0][0].begin(), samples[0][0].end(), 0.0), 10);
    EXPECT_EQ(std::count(samples[0][0].begin(), samples[0][0].end(), 1.0), 10);

    // With a declared value, its cells are neither counted nor drawn: 50 valid cells, target 10.
    MapList declared;
    declared.push_back(MakeMap(
        10, 10, [](uint32_t r, uint32_t) { return r < 5 ? -1.0 : double(r % 2); }, EInMemory, -1.0));
    HxGridsift excluding;
    excluding.m_Fraction = 0.2;
    excluding.m_CommonSample = true;
    const auto tables = Sample(excluding, declared);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0][0].size(), 10u);
    EXPECT_EQ(std::count(tables[0][0].begin(), tables[0][0].end(), -1.0), 0);

    // Without exclusion the target counts every cell and no-data cells are drawn.
    HxGridsift keeping;
    keeping.m_Fraction = 0.2;
    keeping.m_CommonSample = true;
    keeping.m_ExcludeNoData = false;
    const auto kept = Sample(keeping, declared);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0][0].size(), 20u);
}

struct TargetCase
{
    const char* name;
    double fraction;
    std::size_t rows;
};

TEST(HxGridsiftTest, TargetIsTheTruncatedShareOfValidCells)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TargetCase cases[] = {
        {"fraction 0", 0.0, 0},   {"negative fraction", -0.5, 0},
        {"NaN fraction", nan, 0}, {"truncated", 0.129, 12},
        {"all", 1.0, 100},        {"more than all", 3.0, 100},
    };
    for (const TargetCase& c : cases)
    {
        MapList maps;
        maps.push_back(MakeMap(10, 10, [](uint32_t r, uint32_t) { return double(r % 3); }));
        maps.push_back(MakeMap(10, 10, CellNumber));
        HxGridsift sampler;
        sampler.m_Fraction = c.fraction;
        sampler.m_CommonSample = true;
        const auto samples = Sample(sampler, maps);
        ASSERT_EQ(samples.size(), 3u) << c.name;
        for (const auto& table : samples)
        {
            ASSERT_EQ(table.size(), 2u) << c.name;
            EXPECT_EQ(table[0].size(), c.rows) << c.name;
            EXPECT_EQ(table[1].size(), c.rows) << c.name;
        }
    }
}

// The target counts all valid cells, not the candidates: 90000 cells at 0.3 give 27000, more than the
// 10000 lattice cells of distance 2, so every candidate is taken.
TEST(HxGridsiftTest, TargetAboveTheCandidatesTakesEveryCandidate)
{
    MapList maps;
    maps.push_back(MakeMap(300, 300, [](uint32_t r, uint32_t c) { return double((r / 3 + c / 3) % 2); }));
    maps.push_back(MakeMap(300, 300, CellNumber));
    HxGridsift sampler;
    sampler.m_Fraction = 0.3;
    sampler.m_MinimumDistance = 2;
    sampler.m_CommonSample = true;
    const auto samples = Sample(sampler, maps);
    ASSERT_EQ(samples.size(), 2u);
    const std::set<double> cells(samples[0][1].begin(), samples[0][1].end());
    EXPECT_EQ(samples[0][1].size(), 10000u);
    EXPECT_EQ(cells.size(), 10000u);
    EXPECT_EQ(samples[0], samples[1]);
}

// Target 7 on 100 cells: at most 3 cells of the class and 3 others; as 7 is odd the walk goes through
// all candidates, so three of each are found.
TEST(HxGridsiftTest, BalancedDrawTakesAtMostHalfTheTargetOfEachSide)
{
    MapList maps;
    maps.push_back(MakeMap(10, 10, [](uint32_t r, uint32_t c) { return double((r * 10 + c) % 3); }));
    maps.push_back(MakeMap(10, 10, CellNumber));
    HxGridsift sampler;
    sampler.m_Fraction = 0.075;
    const auto samples = Sample(sampler, maps);
    ASSERT_EQ(samples.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
    {
        const auto& landUse = samples[k][0];
        const auto present = std::count(landUse.begin(), landUse.end(), double(k));
        EXPECT_EQ(present, 3) << k;
        EXPECT_EQ(landUse.size() - present, 3u) << k;
        // Row r of every column belongs to one cell.
        for (std::size_t r = 0; r < landUse.size(); ++r)
        {
            const double cell = samples[k][1][r];
            const uint32_t row = static_cast<uint32_t>(cell / 1000), col = static_cast<uint32_t>(cell) % 1000;
            EXPECT_EQ(landUse[r], double((row * 10 + col) % 3));
        }
    }
    // The class draws follow one another on one stream: the tables are not the same cells.
    EXPECT_NE(samples[0][1], samples[1][1]);
}

TEST(HxGridsiftTest, CommonSampleGivesEveryClassTheSameTableAndRunsRepeat)
{
    MapList maps;
    maps.push_back(MakeMap(20, 20, [](uint32_t r, uint32_t c) { return double((r + 2 * c) % 3) + 1; }));
    maps.push_back(MakeMap(20, 20, CellNumber));
    HxGridsift sampler;
    sampler.m_Fraction = 0.25;
    sampler.m_CommonSample = true;
    const auto samples = Sample(sampler, maps);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0][0].size(), 100u);
    EXPECT_EQ(samples[1], samples[0]);
    EXPECT_EQ(samples[2], samples[0]);

    // The stream starts afresh in every run, also on the same object.
    EXPECT_EQ(Sample(sampler, maps), samples);
    sampler.m_CommonSample = false;
    const auto balanced = Sample(sampler, maps);
    EXPECT_EQ(Sample(sampler, maps), balanced);
    HxGridsift other;
    other.m_Fraction = 0.25;
    EXPECT_EQ(Sample(other, maps), balanced);
}

// Every value of every table in order, folded into one number: equal digests mean equal tables.
uint64_t SampleDigest(const std::vector<HxGridsift::SampleTable>& samples)
{
    uint64_t digest = 1469598103934665603u;
    for (const auto& table : samples)
        for (const auto& column : table)
        {
            digest = (digest ^ column.size()) * 1099511628211u;
            for (double value : column)
                digest = (digest ^ static_cast<uint64_t>(value * 7.0 + 3.0)) * 1099511628211u;
        }
    return digest;
}

// The tables of a fixed map and settings, pinned: a change in how the sampler draws or gathers
// must not change a single value or its place, balanced or not.
TEST(HxGridsiftTest, FixedMapsAndSettingsGiveThePinnedTables)
{
    MapList maps;
    maps.push_back(MakeMap(
        300, 300, [](uint32_t r, uint32_t c) { return double((r / 7 + c / 11 + (r * c) % 5) % 6); },
        EInMemory, 0.0));
    maps.push_back(MakeMap(300, 300, CellNumber));
    maps.push_back(MakeMap(300, 300, [](uint32_t r, uint32_t c) { return double((r * 31 + c * 17) % 101); }));
    HxGridsift sampler;
    sampler.m_Fraction = 0.2;
    sampler.m_MinimumDistance = 1;
    sampler.m_CommonSample = true;
    const auto common = Sample(sampler, maps);
    ASSERT_EQ(common.size(), 5u);
    EXPECT_EQ(common[4], common[0]);
    // The classes of an unbalanced sample share its one table rather than each holding a copy.
    for (const auto& table : common)
        EXPECT_EQ(&table.front(), &common[0].front());
    sampler.m_CommonSample = false;
    const auto balanced = Sample(sampler, maps);
    ASSERT_EQ(balanced.size(), 5u);
    EXPECT_EQ(SampleDigest(common), 2015523779459619997u);
    EXPECT_EQ(SampleDigest(balanced), 5925573095114673033u);
}

TEST(HxGridsiftTest, MapsOfAnotherSizeAreRefusedAndKeepTheFormerSample)
{
    MapList maps;
    maps.push_back(MakeMap(5, 5, [](uint32_t, uint32_t) { return 1.0; }));
    maps.push_back(MakeMap(5, 5, CellNumber));
    HxGridsift sampler;
    sampler.m_Fraction = 0.5;
    const auto before = Sample(sampler, maps);
    ASSERT_EQ(before.size(), 1u);

    for (auto size : {std::pair<uint32_t, uint32_t>{4, 5}, {5, 4}, {6, 5}})
    {
        MapList mismatched;
        mismatched.push_back(MakeMap(5, 5, [](uint32_t, uint32_t) { return 2.0; }));
        mismatched.push_back(MakeMap(size.first, size.second, CellNumber));
        EXPECT_FALSE(sampler.SampleMaps(Views(mismatched)));
        EXPECT_EQ(sampler.m_Samples, before);
    }
    EXPECT_FALSE(sampler.SampleMaps({}));
}

class HxGridsiftStorageTest : public ::testing::TestWithParam<std::vector<HxRasterMapType>>
{
};

// The in-memory, tiled and generic paths read the same cells: equal tables for maps in memory, tiled,
// behind callbacks and of mixed kinds, balanced and common, with no-data cells.
TEST_P(HxGridsiftStorageTest, EveryStorageKindGivesTheSameTables)
{
    const uint32_t rows = 157, cols = 83;
    const Cells landUse = [](uint32_t r, uint32_t c)
    {
        return (r * 7 + c * 3) % 11 == 0 ? -1.0 : double((r / 9 + c / 7) % 4);
    };
    const std::vector<Cells> layers = {CellNumber, [](uint32_t r, uint32_t c)
                                       {
                                           return std::sin(r * 0.1) + c;
                                       }};
    for (bool common : {false, true})
    {
        MapList reference;
        MapList kinds;
        reference.push_back(MakeMap(rows, cols, landUse, EInMemory, -1.0));
        kinds.push_back(MakeMap(rows, cols, landUse, GetParam()[0], -1.0));
        for (std::size_t k = 0; k < layers.size(); ++k)
        {
            reference.push_back(MakeMap(rows, cols, layers[k]));
            kinds.push_back(MakeMap(rows, cols, layers[k], GetParam()[k + 1]));
        }
        HxGridsift sampler;
        sampler.m_Fraction = 0.3;
        sampler.m_MinimumDistance = 1;
        sampler.m_CommonSample = common;
        const auto expected = Sample(sampler, reference);
        ASSERT_EQ(expected.size(), 4u);
        EXPECT_EQ(Sample(sampler, kinds), expected) << common;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, HxGridsiftStorageTest,
                         ::testing::Values(std::vector<HxRasterMapType>{ETiled, ETiled, ETiled},
                                           std::vector<HxRasterMapType>{ECallback, ECallback, ECallback},
                                           std::vector<HxRasterMapType>{EInMemory, ETiled, ECallback},
                                           std::vector<HxRasterMapType>{ETiled, EInMemory, ETiled}));

class HxGridsiftRunTest : public ::testing::Test
{
protected:
    void SetUp() override { LandweaveLib::MapData::HxSupportedDrivers::Init(); }

    std::string WriteMap(const std::string& name, uint32_t rows, uint32_t cols, const Cells& cells,
                         std::optional<double> noData = std::nullopt)
    {
        const std::string path = folder.File(name);
        LandweaveTest::WriteTextFile(path, ParceliaUITest::AsciiGrid(rows, cols, cells, noData));
        return path;
    }

    LandweaveTest::TempDir folder;
    ParceliaUITest::PostedMessages window;
};

TEST_F(HxGridsiftRunTest, RunLoadsTheFilesDrawsAndPostsTheCompletionMessage)
{
    const Cells landUse = [](uint32_t r, uint32_t c)
    {
        return r == c ? -9999.0 : double((r + c) % 3);
    };
    HxGridsift sampler;
    sampler.m_Fraction = 0.4;
    sampler.m_NotifyWindow = &window;
    sampler.m_MapFiles = {WriteMap("land_use.asc", 12, 9, landUse, -9999.0),
                          WriteMap("layer.asc", 12, 9, CellNumber)};
    EXPECT_EQ(sampler.Run(), 1u);
    EXPECT_EQ(window.Ids(), std::vector<unsigned int>{Parcelia::WM_ANALYSIS_FINISHED});
    EXPECT_EQ(window.Arguments(), std::vector<std::intptr_t>{0});
    EXPECT_EQ(Parcelia::WM_ANALYSIS_FINISHED, 0x8064u);

    MapList maps;
    maps.push_back(MakeMap(12, 9, landUse, EInMemory, -9999.0));
    maps.push_back(MakeMap(12, 9, CellNumber));
    HxGridsift reference;
    reference.m_Fraction = 0.4;
    EXPECT_EQ(sampler.m_Samples, Sample(reference, maps));
    EXPECT_EQ(sampler.m_Samples.size(), 3u);
}

TEST_F(HxGridsiftRunTest, FailedLoadOrMapOfAnotherSizeLeavesNoSampleButPostsOnce)
{
    const Cells ones = [](uint32_t, uint32_t)
    {
        return 1.0;
    };
    const std::vector<std::vector<std::string>> failing = {
        {WriteMap("a.asc", 5, 5, ones), folder.File("missing.asc")},
        {folder.File("missing.asc"), WriteMap("b.asc", 5, 5, ones)},
        {WriteMap("c.asc", 5, 5, ones), WriteMap("wide.asc", 5, 6, ones)},
        {WriteMap("d.asc", 5, 5, ones), WriteMap("short.asc", 4, 5, ones)},
    };
    for (std::size_t k = 0; k < failing.size(); ++k)
    {
        ParceliaUITest::PostedMessages posted;
        HxGridsift sampler;
        sampler.m_Fraction = 1.0;
        sampler.m_NotifyWindow = &posted;
        sampler.m_MapFiles = failing[k];
        EXPECT_EQ(sampler.Run(), 1u);
        EXPECT_TRUE(sampler.m_Samples.empty()) << k;
        EXPECT_EQ(posted.Ids(), std::vector<unsigned int>{Parcelia::WM_ANALYSIS_FINISHED}) << k;
    }
}

namespace
{
// A sampler whose stop request is set as the controlling thread's `SignalStop` sets it.
class StoppedSampler : public HxGridsift
{
public:
    void RequestStop() { m_bStop = true; }
};
} // namespace

// A stop request ends the run without a sample: the former tables stay, loading stops and the
// completion message still comes once.
TEST_F(HxGridsiftRunTest, StopRequestLeavesTheFormerSampleAndStillPosts)
{
    const Cells classes = [](uint32_t r, uint32_t c)
    {
        return double((r + c) % 3);
    };
    for (bool common : {false, true})
    {
        MapList maps;
        maps.push_back(MakeMap(6, 6, classes));
        StoppedSampler sampler;
        sampler.m_Fraction = 0.5;
        sampler.m_CommonSample = common;
        const auto before = Sample(sampler, maps);
        ASSERT_EQ(before.size(), 3u);
        sampler.RequestStop();
        EXPECT_FALSE(sampler.SampleMaps(Views(maps)));
        EXPECT_EQ(sampler.m_Samples, before);

        ParceliaUITest::PostedMessages posted;
        sampler.m_NotifyWindow = &posted;
        sampler.m_MapFiles = {WriteMap("stop.asc", 6, 6, classes)};
        sampler.m_Samples.clear();
        EXPECT_EQ(sampler.Run(), 1u);
        EXPECT_TRUE(sampler.m_Samples.empty());
        EXPECT_EQ(posted.Ids(), std::vector<unsigned int>{Parcelia::WM_ANALYSIS_FINISHED});
    }
}

} // namespace HxGridsiftTests
