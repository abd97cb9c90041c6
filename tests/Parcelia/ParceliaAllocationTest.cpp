#include "ParceliaAllocation.h"
#include "ParceliaGrid.h"
#include "ParceliaRun.h"
#include "ParceliaTestSupport.h"

#include "LandweaveLib/HxLiveThreads.h"
#include "LandweaveLib/HxProcessors.h"
#include "LandweaveAffinity.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <streambuf>

using namespace ParceliaProgram;
using ParceliaProgram::Testing::InputSet;
using ParceliaTest::CatchFailure;
using ParceliaTest::ReadCodes;

namespace
{

/// A model of `n` land systems in which every conversion is allowed.
AllocationModel OpenModel(int n, int services, std::vector<double> supply)
{
    AllocationModel model;
    model.landSystems = n;
    model.services = services;
    model.allowed.assign(static_cast<std::size_t>(n * n), 1);
    model.elasticities.assign(static_cast<std::size_t>(n), 0.0);
    model.supply = std::move(supply);
    model.iterationMode = 1;
    model.maxAverageDeviation = 1.0;
    model.maxIndividualDeviation = 2.0;
    model.seed = 11;
    return model;
}

std::vector<float> RandomSuitability(std::size_t cells, int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> values(cells * static_cast<std::size_t>(n));
    for (float& value : values)
        value = unit(random);
    return values;
}

Buffer<std::int32_t> RandomMap(std::size_t cells, int n, unsigned seed)
{
    std::mt19937 random(seed);
    Buffer<std::int32_t> map(cells);
    for (auto& code : map)
        code = static_cast<std::int32_t>(random() % static_cast<unsigned>(n));
    return map;
}

constexpr int Side = 20;
constexpr std::size_t Cells = Side * Side;

} // namespace

TEST(ParceliaBuffer, LargeBlocksTakeWholeHugePagesAndReuseTheMemoryOfFreedOnesWithoutOverlap)
{
    // Large blocks begin on a huge-page boundary; while kept, freed ones serve later blocks, whole or in
    // part. Each live buffer must keep what was written to it whatever is freed and taken around it.
    const KeepFreedBuffers keepFreed;
    constexpr std::size_t HugePage = std::size_t(2) << 20;
    // Under the sanitizers every block comes from the heap, which they watch.
    constexpr bool UnderSanitizers = LandweaveTest::kUnderSanitizers;
    const std::size_t sizes[] = {1000, 600 * 1024, HugePage, 3 * HugePage + 8, 4 * HugePage, 2 * HugePage};
    std::vector<Buffer<std::uint64_t>> buffers;
    auto fill = [&](std::size_t bytes, std::uint64_t mark)
    {
        Buffer<std::uint64_t> buffer(bytes / sizeof(std::uint64_t));
        std::fill(buffer.begin(), buffer.end(), mark);
        if (bytes >= HugePage && !UnderSanitizers)
        {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % HugePage, 0u) << bytes;
        }
        buffers.push_back(std::move(buffer));
    };
    std::uint64_t mark = 0;
    for (int round = 0; round < 3; ++round)
    {
        for (const std::size_t bytes : sizes)
            fill(bytes, ++mark);
        // Frees every other buffer, the largest included, then fills smaller ones into their memory.
        for (std::size_t i = buffers.size(); i-- > 0;)
            if (i % 2 == 1)
                buffers.erase(buffers.begin() + static_cast<std::ptrdiff_t>(i));
        for (const std::size_t bytes : {HugePage / 2, 3 * HugePage, HugePage + 8})
            fill(bytes, ++mark);
    }
    for (const Buffer<std::uint64_t>& buffer : buffers)
    {
        // Every value equals the one after it: the buffer holds its own mark throughout.
        ASSERT_FALSE(buffer.empty());
        EXPECT_EQ(std::memcmp(buffer.data(), buffer.data() + 1, (buffer.size() - 1) * sizeof(std::uint64_t)), 0)
            << "a buffer of " << buffer.size() << " values was overwritten";
    }
}

TEST(ParceliaAllocation, SupplyMovesToTheDemandWithinTheTolerance)
{
    // Services: land system 0 supplies the first, 1 the second, 2 half of each.
    const std::vector<double> supply{1, 0, 0, 1, 0.5, 0.5};
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        AllocationModel model = OpenModel(3, 2, supply);
        model.iterationMode = mode;
        model.maxAverageDeviation = mode == 0 ? 0.5 : 1.0;
        model.maxIndividualDeviation = mode == 0 ? 1.0 : 2.0;
        LandSystemAllocation allocation(model, Side, Side, std::vector<std::uint8_t>(Cells, 1),
                                        RandomSuitability(Cells, 3, 1));
        Buffer<std::int32_t> map = RandomMap(Cells, 3, 2);
        const std::vector<double> before = allocation.Supply(map);
        // Every land system supplies one unit in all: the demand keeps the total.
        const std::vector<double> demand{before[0] + 60, before[1] - 60};

        const YearResult result = allocation.AllocateYear(map, demand);
        EXPECT_TRUE(result.converged);
        const std::vector<double> after = allocation.Supply(map);
        EXPECT_EQ(after, result.supply);
        for (std::size_t s = 0; s < 2; ++s)
        {
            const double deviation = std::fabs(after[s] - demand[s]);
            EXPECT_LE(mode == 0 ? 100 * deviation / demand[s] : deviation, model.maxIndividualDeviation);
        }
        EXPECT_LE(result.largestDeviation, model.maxIndividualDeviation);
        EXPECT_LE(result.averageDeviation, model.maxAverageDeviation);
    }
}

TEST(ParceliaAllocation, ForbiddenConversionsNeverHappenButStayingIsAlwaysAllowed)
{
    // Land system 1 supplies the only service, and the demand wants far more of it.
    AllocationModel model = OpenModel(3, 1, {0, 1, 0.5});
    // From 0 never to 1; from 2 nowhere, not even back to 2.
    model.allowed = {1, 0, 1, 1, 1, 1, 0, 0, 0};
    LandSystemAllocation allocation(model, Side, Side, std::vector<std::uint8_t>(Cells, 1),
                                    RandomSuitability(Cells, 3, 3));
    Buffer<std::int32_t> map = RandomMap(Cells, 3, 4);
    const Buffer<std::int32_t> before = map;
    const YearResult result = allocation.AllocateYear(map, {static_cast<double>(Cells)});
    EXPECT_FALSE(result.converged);
    EXPECT_LT(result.iterations, model.maxIterations) << "the unreachable demand is noticed early";
    int changed = 0;
    for (std::size_t c = 0; c < Cells; ++c)
    {
        if (before[c] == 0)
        {
            EXPECT_NE(map[c], 1) << "cell " << c;
        }
        if (before[c] == 2)
        {
            EXPECT_EQ(map[c], 2) << "cell " << c;
        }
        changed += map[c] != before[c];
    }
    EXPECT_GT(changed, 0);
    // The closest allocation: every cell of system 0 went to 2 (half the service), none stayed.
    for (std::size_t c = 0; c < Cells; ++c)
        if (before[c] == 0)
        {
            EXPECT_EQ(map[c], 2);
        }
}

TEST(ParceliaAllocation, CellsThatMayNotChangeKeepTheirCodeAndStillSupply)
{
    AllocationModel model = OpenModel(2, 1, {1, 0});
    std::vector<std::uint8_t> movable(Cells, 1);
    for (std::size_t c = 0; c < Cells; c += 3)
        movable[c] = 0;
    LandSystemAllocation allocation(model, Side, Side, movable, RandomSuitability(Cells, 2, 5));
    Buffer<std::int32_t> map(Cells, 0);
    map[0] = 7; // a code outside the land systems, kept and supplying nothing
    map[3] = NoDataCode;
    const Buffer<std::int32_t> before = map;
    EXPECT_EQ(allocation.Supply(map), std::vector<double>{static_cast<double>(Cells - 2)});
    allocation.AllocateYear(map, {0.0});
    for (std::size_t c = 0; c < Cells; ++c)
        if (!movable[c])
        {
            EXPECT_EQ(map[c], before[c]) << "cell " << c;
        }
        else
        {
            EXPECT_EQ(map[c], 1) << "cell " << c;
        }
}

TEST(ParceliaAllocation, SuitabilityFollowsTheRegressionAndNoDataFactorsFixCells)
{
    // Land system 0 likes high values of the factor, land system 1 low ones.
    std::vector<Regression> regressions(2);
    regressions[0].present = regressions[1].present = true;
    regressions[0].terms = {{0, 2.0}};
    regressions[1].constant = 0.5;
    regressions[1].terms = {{0, -2.0}};
    const std::size_t cells = 4;
    SuitabilityBuilder builder(cells, 2, regressions);
    EXPECT_TRUE(builder.UsesFactor(0));
    EXPECT_FALSE(builder.UsesFactor(1));
    std::vector<std::uint8_t> movable(cells, 1);
    builder.AddFactor(0, {1.0, -1.0, std::nan(""), 0.0}, movable);
    builder.AddFactor(1, {std::nan(""), std::nan(""), std::nan(""), std::nan("")}, movable);
    EXPECT_EQ(movable, (std::vector<std::uint8_t>{1, 1, 0, 1})) << "an unused factor fixes nothing";
    const std::vector<float> suitability = builder.Finish();
    EXPECT_NEAR(suitability[0], 1 / (1 + std::exp(-2.0)), 1e-6);
    EXPECT_NEAR(suitability[1], 1 / (1 + std::exp(1.5)), 1e-6);
    EXPECT_NEAR(suitability[3], 1 / (1 + std::exp(-2.5)), 1e-6);
    EXPECT_NEAR(suitability[6], 0.5, 1e-6);
    EXPECT_NEAR(suitability[7], 1 / (1 + std::exp(-0.5)), 1e-6);

    LandSystemAllocation allocation(OpenModel(2, 0, {}), 2, 2, movable, suitability);
    Buffer<std::int32_t> map{1, 0, 1, 0};
    EXPECT_TRUE(allocation.AllocateYear(map, {}).converged);
    EXPECT_EQ(map, (Buffer<std::int32_t>{0, 1, 1, 1}));
}

TEST(ParceliaAllocation, ElasticityKeepsTheCurrentLandSystem)
{
    AllocationModel model = OpenModel(2, 0, {});
    model.elasticities = {0.0, 0.3};
    // System 0 is more suitable everywhere, by 0.2.
    std::vector<float> suitability;
    for (std::size_t c = 0; c < 4; ++c)
        suitability.insert(suitability.end(), {0.7f, 0.5f});
    LandSystemAllocation allocation(model, 2, 2, std::vector<std::uint8_t>(4, 1), suitability);
    Buffer<std::int32_t> map{0, 1, 1, 0};
    allocation.AllocateYear(map, {});
    EXPECT_EQ(map, (Buffer<std::int32_t>{0, 1, 1, 0}));
}

TEST(ParceliaAllocation, NeighbourhoodTermPullsCellsToTheirSurroundings)
{
    // Equal suitability, no services: only the neighbourhoods decide. Each land system counts its
    // own cells within one ring.
    const int side = 7;
    const std::size_t cells = side * side;
    NeighbourhoodModel neighbourhoods;
    for (int k = 0; k < 2; ++k)
    {
        Neighbourhood neighbourhood;
        neighbourhood.contributing = {k};
        neighbourhood.radius = 1;
        neighbourhood.kernel.assign(9, 1.0);
        neighbourhoods.settings.neighbourhoods.push_back(neighbourhood);
        neighbourhoods.settings.weights.push_back(1.0);
        Regression regression;
        regression.present = true;
        regression.terms = {{k, 1.0}};
        neighbourhoods.regressions.push_back(regression);
    }
    LandSystemAllocation allocation(OpenModel(2, 0, {}), side, side, std::vector<std::uint8_t>(cells, 1),
                                    std::vector<float>(cells * 2, 0.5f));
    allocation.SetNeighbourhoods(neighbourhoods);
    // Left part land system 0, right part 1; a lone 1 at (3, 1) and a lone 0 at (3, 5).
    Buffer<std::int32_t> map(cells);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            map[r * side + c] = c < 3 ? 0 : 1;
    map[3 * side + 1] = 1;
    map[3 * side + 5] = 0;
    allocation.AllocateYear(map, {});
    EXPECT_EQ(map[3 * side + 1], 0);
    EXPECT_EQ(map[3 * side + 5], 1);
    EXPECT_EQ(map[0], 0) << "corner cells count only the neighbours inside the map";
    EXPECT_EQ(map[side - 1], 1);
}

TEST(ParceliaAllocation, SameSeedSameMapOtherSeedBreaksTiesOtherwise)
{
    // Every cell scores the same: only the seeded tie-breaking decides which cells convert.
    auto run = [](std::uint64_t seed)
    {
        AllocationModel model = OpenModel(2, 1, {1, 0});
        model.seed = seed;
        LandSystemAllocation allocation(model, Side, Side, std::vector<std::uint8_t>(Cells, 1),
                                        std::vector<float>(Cells * 2, 0.5f));
        Buffer<std::int32_t> map(Cells, 0);
        std::vector<Buffer<std::int32_t>> years;
        for (double demand : {300.0, 200.0, 250.0})
        {
            allocation.AllocateYear(map, {demand});
            years.push_back(map);
        }
        return years;
    };
    const auto first = run(5);
    EXPECT_EQ(first, run(5));
    EXPECT_NE(first, run(6));
    int zeros = 0;
    for (std::int32_t code : first[0])
        zeros += code == 0;
    EXPECT_NEAR(zeros, 300, 2);
}

namespace
{

/// An input set in a temporary folder, run in-process.
class ParceliaRunFolder : public testing::Test
{
protected:
    std::filesystem::path Folder() const { return m_Dir.Path().string(); }
    void Write(const InputSet& inputs) { inputs.Write(ParceliaTest::TemplateFolder(), Folder()); }
    std::string Run(const std::string& region = "region.asc")
    {
        std::ostringstream progress;
        RunAllocation(Folder(), "demand.in1", region, progress);
        return progress.str();
    }
    std::vector<std::int32_t> Year(int k) const
    {
        return ReadCodes(Folder() / ("cov_all." + std::to_string(k) + ".asc"));
    }
    std::vector<double> SupplyOf(const InputSet& inputs, const std::vector<std::int32_t>& map) const
    {
        std::vector<double> supply(static_cast<std::size_t>(inputs.services), 0.0);
        for (std::int32_t code : map)
            if (code >= 0 && code < inputs.landSystems)
                for (std::size_t s = 0; s < supply.size(); ++s)
                    supply[s] += inputs.lusOrder[static_cast<std::size_t>(code)][s];
        return supply;
    }

    LandweaveTest::TempDir m_Dir;
};

/// Demand that asks for much more of the first service every year.
void PushFirstService(InputSet& inputs)
{
    for (std::size_t t = 1; t < inputs.demand.size(); ++t)
        inputs.demand[t][0] = inputs.demand[0][0] * (1.0 + 0.08 * static_cast<double>(t));
}

} // namespace

TEST_F(ParceliaRunFolder, WritesEveryYearKeepingNoDataExcludedAndRestrictedCells)
{
    InputSet inputs = ParceliaTest::SmallInputs();
    PushFirstService(inputs);
    const std::size_t cells = inputs.initialMap.size();
    // Region: negative values are outside the allocation. Restrictions: any value but 0 (and no data).
    inputs.regionMap[15] = -1;
    inputs.regionMap[16] = -0.5;
    inputs.areaRestrictions.assign(2, std::vector<double>(cells, 0.0));
    inputs.areaRestrictions[0][30] = 1;
    inputs.areaRestrictions[0][31] = std::nan("");
    inputs.areaRestrictions[1][45] = -3;
    inputs.initialMap[15] = 9; // outside the allocation any whole number is kept
    for (std::size_t c : {15, 16, 30, 45})
        if (inputs.initialMap[c] == NoDataCode)
            inputs.initialMap[c] = 1;
    Write(inputs);

    const std::string progress = Run();
    EXPECT_EQ(std::count(progress.begin(), progress.end(), '\n'), 4) << progress;
    EXPECT_EQ(progress.rfind("Year 2011 (1 of 4): ", 0), 0u) << progress;

    std::vector<std::int32_t> previous = inputs.initialMap;
    int changed = 0;
    for (int year = 1; year <= 4; ++year)
    {
        const std::vector<std::int32_t> map = Year(year);
        ASSERT_EQ(map.size(), cells);
        for (std::size_t c = 0; c < cells; ++c)
        {
            if (inputs.initialMap[c] == NoDataCode)
            {
                EXPECT_EQ(map[c], NoDataCode) << "cell " << c;
            }
            else if (c == 15 || c == 16 || c == 30 || c == 45)
                EXPECT_EQ(map[c], inputs.initialMap[c]) << "cell " << c;
            else
            {
                EXPECT_GE(map[c], 0);
                EXPECT_LT(map[c], inputs.landSystems);
            }
            // The last land system may not turn into the first (the example's rule).
            if (previous[c] == inputs.landSystems - 1)
            {
                EXPECT_NE(map[c], 0) << "cell " << c << " in " << 2010 + year;
            }
            changed += map[c] != previous[c];
        }
        previous = map;
    }
    EXPECT_GT(changed, 0);
    EXPECT_GT(SupplyOf(inputs, Year(4))[0], SupplyOf(inputs, inputs.initialMap)[0]);
}

TEST_F(ParceliaRunFolder, EmptyDemandRowsKeepTheDemandOfTheYearBefore)
{
    InputSet inputs = ParceliaTest::SmallInputs();
    inputs.iterationMode = 1;
    inputs.maxAverageDeviation = 1;
    inputs.maxIndividualDeviation = 1.5;
    const std::vector<double> initial = SupplyOf(inputs, inputs.initialMap);
    const std::vector<double> raised{initial[0] + 12, initial[1] - 6};
    // No demand for the start year: the initial map's supply holds until year 2 raises it.
    inputs.demand = {{}, {}, raised, {}, {}};
    Write(inputs);
    Run();
    for (int year = 1; year <= 4; ++year)
    {
        SCOPED_TRACE(year);
        const std::vector<double> expected = year < 2 ? initial : raised;
        const std::vector<double> supply = SupplyOf(inputs, Year(year));
        for (std::size_t s = 0; s < 2; ++s)
            EXPECT_NEAR(supply[s], expected[s], 1.5);
    }
}

TEST_F(ParceliaRunFolder, SameInputsSameMaps)
{
    InputSet inputs = ParceliaTest::SmallInputs();
    PushFirstService(inputs);
    inputs.neighbourhoodFunctionsEnabled = 1;
    Write(inputs);
    Run();
    std::vector<std::string> first;
    for (int year = 1; year <= 4; ++year)
        first.push_back(ParceliaTest::ReadFile(Folder() / ("cov_all." + std::to_string(year) + ".asc")));
    Run();
    for (int year = 1; year <= 4; ++year)
        EXPECT_EQ(ParceliaTest::ReadFile(Folder() / ("cov_all." + std::to_string(year) + ".asc")),
                  first[year - 1]);
}

namespace
{

/// A progress stream that takes the number of the pools' live threads at the end of every line.
class ThreadsAtEveryLine : public std::streambuf
{
public:
    std::vector<std::size_t> counts;

protected:
    int overflow(int c) override
    {
        if (c == '\n')
            counts.push_back(Workers::LiveThreads().Count());
        return c == traits_type::eof() ? traits_type::not_eof(c) : c;
    }
};

} // namespace

TEST_F(ParceliaRunFolder, StartsOneThreadForEachProcessorItMayUseBesideItsOwn)
{
    // Under a mask of one processor the program runs every pass and writes every map itself; under two
    // it shares the passes with one thread. The threads live through the whole run, so every line finds
    // them (and none besides them).
    InputSet inputs = ParceliaTest::SmallInputs();
    inputs.neighbourhoodFunctionsEnabled = 1;
    Write(inputs);
    const std::vector<int> allowed = LandweaveTest::AllowedProcessors();
    ASSERT_FALSE(allowed.empty());
    std::string firstMap;
    for (const std::size_t processors : {1u, 2u})
    {
        SCOPED_TRACE(processors);
        if (allowed.size() < processors)
        {
            std::cout << "[ SKIPPED  ] this process may use fewer than " << processors << " processors\n";
            continue;
        }
        LandweaveTest::AffinityScope mask(std::vector<int>(allowed.begin(), allowed.begin() + static_cast<std::ptrdiff_t>(processors)));
        ASSERT_TRUE(mask.Set());
        if (LandweaveLib::UsableProcessors() != processors)
        {
            std::cout << "[ SKIPPED  ] a CPU quota holds this process to fewer than " << processors
                      << " processors\n";
            continue;
        }
        LandweaveTest::LingeringThreads lingering(Workers::LiveThreads());
        EXPECT_EQ(Workers().Threads(), processors);
        EXPECT_EQ(Workers(0).Threads(), processors);
        // The pools just asked have joined their threads.
        EXPECT_EQ(Workers::LiveThreads().Count(), 0u);

        ThreadsAtEveryLine lines;
        std::ostream progress(&lines);
        RunAllocation(Folder(), "demand.in1", "region.asc", progress);
        ASSERT_EQ(lines.counts.size(), 4u);
        for (const std::size_t threads : lines.counts)
            EXPECT_EQ(threads, processors - 1);
        // The run's pool has joined its threads before the run returns.
        EXPECT_EQ(Workers::LiveThreads().Count(), 0u);
        // The maps do not depend on the threads.
        const std::string map = ParceliaTest::ReadFile(Folder() / "cov_all.4.asc");
        if (firstMap.empty())
            firstMap = map;
        EXPECT_EQ(map, firstMap);
    }
}

TEST_F(ParceliaRunFolder, NoYearsToAllocateWritesNothing)
{
    InputSet inputs = ParceliaTest::SmallInputs();
    inputs.endYear = inputs.startYear;
    Write(inputs);
    EXPECT_EQ(Run(), "Nothing to allocate: START_YEAR and END_YEAR are both 2010.\n");
    EXPECT_FALSE(std::filesystem::exists(Folder() / "cov_all.1.asc"));
}

TEST_F(ParceliaRunFolder, UnreachableDemandWarnsAndStillWritesTheYear)
{
    InputSet inputs = ParceliaTest::SmallInputs();
    for (auto& row : inputs.demand)
        row[0] = 1e6;
    inputs.endYear = inputs.startYear + 1;
    Write(inputs);
    const std::string progress = Run();
    EXPECT_EQ(progress.rfind("Year 2011 (1 of 1): warning: demand not met after ", 0), 0u) << progress;
    EXPECT_NE(progress.find("the closest allocation is kept; deviation average "), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(Folder() / "cov_all.1.asc"));
}

TEST_F(ParceliaRunFolder, MissingOrInconsistentInputsAreRefused)
{
    const auto editMain = [](const std::string& key, const std::string& line)
    {
        return [key, line](const std::filesystem::path& folder)
        {
            const std::string text = ParceliaTest::ReadFile(folder / "main.1");
            ParceliaTest::WriteFile(folder / "main.1", ParceliaTest::ReplaceLine(text, key, line));
        };
    };
    const auto noChange = [](InputSet&) {
    };
    const auto keepFolder = [](const std::filesystem::path&) {
    };
    struct Case
    {
        std::function<void(InputSet&)> changeInputs;
        std::function<void(const std::filesystem::path&)> changeFolder;
        int code;
        std::string message;
    } cases[] = {
        {[](InputSet& in) { in.initialMap[25] = 3; }, keepFolder, BadInput,
         "cov_all.0.asc: row 3, column 6 holds 3, but N_LAND_USE_TYPES 3 allows the codes 0 to 2."},
        // The cells of a larger map are checked in parts; the first faulty cell is the one named.
        {[](InputSet& in)
         {
             in = InputSet::Example(120, 100, 3, 2, 2, 4, 7);
             in.initialMap[9005] = 9;
             in.initialMap[5003] = 5;
             in.initialMap[2102] = 4;
         },
         keepFolder, BadInput,
         "cov_all.0.asc: row 22, column 3 holds 4, but N_LAND_USE_TYPES 3 allows the codes 0 to 2."},
        {[](InputSet& in) { in = InputSet::Example(120, 100, 3, 2, 2, 4, 7); },
         [](const std::filesystem::path& folder)
         {
             std::string text = "ncols 100\nnrows 120\nxllcorner 0\nyllcorner 0\ncellsize 100\n";
             for (int c = 0; c < 12000; ++c)
                 text += c == 11000 ? "0.5 " : c == 3010 ? "2.5 " : c == 6000 ? "1e12 " : "1 ";
             ParceliaTest::WriteFile(folder / "cov_all.0.asc", text);
         },
         BadInput, "cov_all.0.asc: row 31, column 11 holds 2.5, which is not a land-system code."},
        {noChange, editMain("N_ROWS", "N_ROWS 11"), BadInput,
         "cov_all.0.asc has 12 rows and 10 columns, but main.1 gives N_ROWS 11 and N_COLS 10."},
        {noChange, editMain("XLL_COORDINATE", "XLL_COORDINATE 50"), BadInput,
         "cov_all.0.asc has its lower-left corner at (0, 0), but main.1 gives XLL_COORDINATE 50 and "
         "YLL_COORDINATE 0."},
        {noChange, editMain("CELLSIZE", "CELLSIZE 25"), BadInput,
         "cov_all.0.asc has cell size 100, but main.1 gives CELLSIZE 25."},
        {noChange,
         [](const std::filesystem::path& folder) { std::filesystem::remove(folder / "sc1gr1.fil.asc"); },
         MissingInput, "Input file 'sc1gr1.fil.asc' is missing."},
        {noChange,
         [](const std::filesystem::path& folder) { std::filesystem::remove(folder / "lusconv.txt"); },
         MissingInput, "Input file 'lusconv.txt' is missing."},
        {noChange,
         [](const std::filesystem::path& folder)
         {
             std::string text = "ncols 10\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 100\n";
             for (int c = 0; c < 30; ++c)
                 text += "0 ";
             ParceliaTest::WriteFile(folder / "region.asc", text);
         },
         BadInput, "region.asc has 3 rows and 10 columns, but main.1 gives N_ROWS 12 and N_COLS 10."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        std::filesystem::remove_all(Folder());
        std::filesystem::create_directories(Folder());
        InputSet inputs = ParceliaTest::SmallInputs();
        c.changeInputs(inputs);
        Write(inputs);
        c.changeFolder(Folder());
        const auto failure = CatchFailure([&] { Run(); });
        EXPECT_EQ(failure.code, c.code);
        EXPECT_EQ(failure.message.substr(0, c.message.size()), c.message);
    }
}

TEST(ParceliaAllocation, ReportedSupplyIsWhatTheYearsMapSupplies)
{
    // The iteration counts the cells' choices several at a time, the year's map takes them one by one:
    // both must agree, for any number of land systems and of movable cells. One cell of land system
    // k supplies k + 1 of the one service, so any difference in the counts shows in the supply.
    const struct
    {
        int landSystems;
        int rows, cols;
        bool neighbourhoods;
    } cases[] = {{2, 9, 7, false},  {5, 20, 20, false}, {5, 11, 13, true},
                 {9, 10, 9, false}, {10, 5, 7, true},   {3, 1, 3, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.landSystems) + " land systems, " + std::to_string(c.rows) + " x " +
                     std::to_string(c.cols));
        const std::size_t cells = static_cast<std::size_t>(c.rows * c.cols);
        std::vector<double> supply;
        for (int k = 0; k < c.landSystems; ++k)
            supply.push_back(k + 1.0);
        AllocationModel model = OpenModel(c.landSystems, 1, supply);
        model.maxAverageDeviation = model.maxIndividualDeviation = 0.0;
        model.maxIterations = 40;
        // Every third cell stays as it is, so that movable cells are not the whole map.
        std::vector<std::uint8_t> movable(cells, 1);
        for (std::size_t cell = 0; cell < cells; cell += 3)
            movable[cell] = 0;
        LandSystemAllocation allocation(model, c.rows, c.cols, movable,
                                        RandomSuitability(cells, c.landSystems, 3));
        if (c.neighbourhoods)
        {
            NeighbourhoodModel neighbourhoods;
            Neighbourhood neighbourhood;
            neighbourhood.contributing = {0};
            neighbourhood.radius = 1;
            neighbourhood.kernel.assign(9, 0.5);
            neighbourhoods.settings.neighbourhoods.push_back(neighbourhood);
            neighbourhoods.settings.weights.push_back(1.0);
            neighbourhoods.regressions.resize(static_cast<std::size_t>(c.landSystems));
            neighbourhoods.regressions[0].terms = {{0, 0.3}};
            allocation.SetNeighbourhoods(neighbourhoods);
        }
        Buffer<std::int32_t> map = RandomMap(cells, c.landSystems, 4);
        for (double share : {1.5, 2.5, 2.0})
        {
            const YearResult result = allocation.AllocateYear(map, {share * static_cast<double>(cells)});
            EXPECT_EQ(allocation.Supply(map), result.supply);
        }
    }
}

TEST(ParceliaAllocation, NeighbourhoodSharesFollowCellsThatGainOrLoseData)
{
    // One row of three cells; only the middle one may change. Land system 0's term is the share of
    // land system 0 around the middle cell; land system 1 scores a fixed 0.4.
    NeighbourhoodModel neighbourhoods;
    Neighbourhood neighbourhood;
    neighbourhood.contributing = {0};
    neighbourhood.radius = 1;
    neighbourhood.kernel.assign(9, 1.0);
    neighbourhoods.settings.neighbourhoods.push_back(neighbourhood);
    neighbourhoods.settings.weights.push_back(1.0);
    neighbourhoods.regressions.resize(2);
    neighbourhoods.regressions[0].terms = {{0, 1.0}};
    neighbourhoods.regressions[1].constant = 0.4;
    LandSystemAllocation allocation(OpenModel(2, 0, {}), 1, 3, {0, 1, 0}, std::vector<float>(6, 0.5f));
    allocation.SetNeighbourhoods(neighbourhoods);

    // The right-hand cell has no data: the share is 1 of 2 cells, 0.5 beats 0.4.
    Buffer<std::int32_t> map{0, 1, NoDataCode};
    allocation.AllocateYear(map, {});
    EXPECT_EQ(map[1], 0);
    // Now it has data: 1 of 3, 0.33 loses to 0.4.
    map = {0, 1, 1};
    allocation.AllocateYear(map, {});
    EXPECT_EQ(map[1], 1);
    // And without it again.
    map = {0, 1, NoDataCode};
    allocation.AllocateYear(map, {});
    EXPECT_EQ(map[1], 0);
}

namespace
{

/// Two services: land system k supplies mostly service k % 2, more the later it comes.
std::vector<double> AlternatingSupply(std::size_t landSystems)
{
    std::vector<double> supply;
    for (std::size_t k = 0; k < landSystems; ++k)
        for (std::size_t j = 0; j < 2; ++j)
            supply.push_back(k % 2 == j ? 1.0 + 0.25 * static_cast<double>(k) : 0.1);
    return supply;
}

/// Forbids every conversion between two land systems whose numbers add up to a multiple of 3.
void ForbidSomeConversions(AllocationModel& model, std::size_t landSystems)
{
    for (std::size_t from = 0; from < landSystems; ++from)
        for (std::size_t to = 0; to < landSystems; ++to)
            if (from != to && (from + to) % 3 == 0)
                model.allowed[from * landSystems + to] = 0;
}

/// A year's outcome to the last bit: iterations, deviations, supplies and the map.
std::string YearText(const YearResult& result, const Buffer<std::int32_t>& map)
{
    std::ostringstream text;
    text.precision(17);
    text << result.iterations << " " << result.converged << " " << result.averageDeviation << " "
         << result.largestDeviation;
    for (const double value : result.supply)
        text << " " << value;
    for (const std::int32_t code : map)
        text << " " << code;
    return text.str();
}

} // namespace

TEST(ParceliaAllocation, ChoicesKeptFromEarlierIterationsAreThoseOfAPassOverEveryCell)
{
    // Between iterations most cells keep their choice, and the iteration takes many of them from
    // the iteration before; the maps, iterations and supplies must be those of counting every cell
    // every time. Suitabilities of a few levels make many scores equal, so that the tie-breaking
    // draws decide; wide demands move the terms far, narrow ones only a little. Suitabilities that
    // are NaN or 0 in some cells leave those cells without a margin or with values that only the
    // draws part.
    const struct
    {
        const char* name;
        int landSystems;
        int rows, cols;
        int levels; ///< distinct suitabilities, 0 for any
        bool neighbourhoods;
        bool rules;
        double elasticity;
        bool specials = false;
    } cases[] = {
        {"ties", 4, 40, 41, 3, false, false, 0.0},   {"ties, rules", 5, 33, 30, 4, false, true, 0.0},
        {"smooth", 5, 50, 50, 0, false, false, 0.2}, {"neighbourhoods", 6, 37, 29, 5, true, false, 0.1},
        {"two", 2, 31, 17, 2, false, false, 0.0},    {"many", 40, 15, 19, 0, true, true, 0.3},
        {"eleven", 11, 23, 26, 6, true, false, 0.05},
        {"NaN and 0", 5, 43, 37, 0, false, true, 0.1, true},
        {"NaN and 0, neighbourhoods", 3, 29, 31, 3, true, false, 0.0, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::size_t n = static_cast<std::size_t>(c.landSystems);
        const std::size_t cells = static_cast<std::size_t>(c.rows * c.cols);
        std::vector<float> suitability = RandomSuitability(cells, c.landSystems, 17);
        if (c.levels > 0)
            for (float& value : suitability)
                value = std::floor(value * static_cast<float>(c.levels)) / static_cast<float>(c.levels);
        if (c.specials)
            for (std::size_t i = 0; i < suitability.size(); i += 7)
                suitability[i] = i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.0f;
        const std::vector<double> supply = AlternatingSupply(n);
        std::vector<std::uint8_t> movable(cells, 1);
        for (std::size_t cell = 0; cell < cells; cell += 7)
            movable[cell] = 0;

        auto run = [&](bool recountEveryCell)
        {
            AllocationModel model = OpenModel(c.landSystems, 2, supply);
            model.recountEveryCell = recountEveryCell;
            model.iterationMode = 0;
            model.maxAverageDeviation = 0.05;
            model.maxIndividualDeviation = 0.1;
            model.maxIterations = 150;
            model.elasticities.assign(n, c.elasticity);
            if (c.rules)
                ForbidSomeConversions(model, n);
            LandSystemAllocation allocation(model, c.rows, c.cols, movable, suitability);
            if (c.neighbourhoods)
            {
                NeighbourhoodModel neighbourhoods;
                Neighbourhood neighbourhood;
                neighbourhood.contributing = {0, 1};
                neighbourhood.radius = 1;
                neighbourhood.kernel.assign(9, 0.5);
                neighbourhoods.settings.neighbourhoods.push_back(neighbourhood);
                neighbourhoods.settings.weights.push_back(1.0);
                neighbourhoods.regressions.resize(n);
                neighbourhoods.regressions[0].terms = {{0, 0.25}};
                neighbourhoods.regressions[1].terms = {{0, -0.125}};
                allocation.SetNeighbourhoods(neighbourhoods);
            }
            Buffer<std::int32_t> map = RandomMap(cells, c.landSystems, 23);
            const std::vector<double> start = allocation.Supply(map);
            std::vector<std::string> years;
            for (const double change : {0.0, 0.01, -0.04, 0.3, 0.002, -0.25})
            {
                const YearResult result =
                    allocation.AllocateYear(map, {start[0] * (1 + change), start[1] * (1 - change / 2)});
                years.push_back(YearText(result, map));
            }
            return years;
        };
        const std::vector<std::string> everyCell = run(true);
        const std::vector<std::string> kept = run(false);
        ASSERT_EQ(kept.size(), everyCell.size());
        for (std::size_t year = 0; year < kept.size(); ++year)
            EXPECT_EQ(kept[year], everyCell[year]) << "year " << year + 1;
    }
}

TEST(ParceliaAllocation, SuitabilitiesTakenStraightIntoBlocksAllocateAsThoseOfEveryCell)
{
    // The program hands the builder to the allocation, which takes only the movable cells'
    // suitabilities, in its own layout; the tests hand over every cell's. Both must allocate alike,
    // with cells left out by a factor without data, by the region and in every place of a block,
    // and with as many cells as make the last block partial.
    const struct
    {
        const char* name;
        int landSystems;
        int rows, cols;
        bool neighbourhoods;
    } cases[] = {{"two, partial block", 2, 7, 5, false},
                 {"five, neighbourhoods", 5, 23, 19, true},
                 {"eleven", 11, 9, 13, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::size_t n = static_cast<std::size_t>(c.landSystems);
        const std::size_t cells = static_cast<std::size_t>(c.rows * c.cols);
        std::vector<Regression> regressions(n);
        for (std::size_t k = 0; k < n; ++k)
        {
            regressions[k].present = true;
            regressions[k].constant = 0.1 * static_cast<double>(k);
            regressions[k].terms = {{0, 1.0 - 0.3 * static_cast<double>(k)}, {1, 0.05 * static_cast<double>(k)}};
            if (k % 2 == 1)
                regressions[k].terms.push_back({0, 0.5});
        }
        std::mt19937 random(5);
        std::uniform_real_distribution<double> spread(-3.0, 3.0);
        std::vector<Buffer<double>> factors(2, Buffer<double>(cells));
        for (auto& factor : factors)
            for (double& value : factor)
                value = spread(random);
        factors[1][3] = std::nan("");
        factors[0][cells - 2] = std::nan("");
        std::vector<std::uint8_t> region(cells, 1);
        for (std::size_t cell = 1; cell < cells; cell += 9)
            region[cell] = 0;

        auto run = [&](bool inBlocks)
        {
            SuitabilityBuilder builder(cells, c.landSystems, regressions);
            std::vector<std::uint8_t> movable = region;
            for (int j = 0; j < 2; ++j)
                builder.AddFactor(j, factors[static_cast<std::size_t>(j)], movable);
            std::vector<double> supply;
            for (std::size_t k = 0; k < n; ++k)
                supply.push_back(1.0 + 0.5 * static_cast<double>(k % 3));
            AllocationModel model = OpenModel(c.landSystems, 1, supply);
            model.iterationMode = 0;
            model.maxAverageDeviation = 0.1;
            model.maxIndividualDeviation = 0.2;
            model.elasticities.assign(n, 0.05);
            std::unique_ptr<LandSystemAllocation> allocation =
                inBlocks ? std::make_unique<LandSystemAllocation>(model, c.rows, c.cols, movable, builder)
                         : std::make_unique<LandSystemAllocation>(model, c.rows, c.cols, movable, builder.Finish());
            if (c.neighbourhoods)
            {
                NeighbourhoodModel neighbourhoods;
                Neighbourhood neighbourhood;
                neighbourhood.contributing = {0};
                neighbourhood.radius = 1;
                neighbourhood.kernel = {0.5, 0.5, 0.5, 0.5, 1.0, 0.5, 0.5, 0.5, 0.5};
                neighbourhoods.settings.neighbourhoods.push_back(neighbourhood);
                neighbourhoods.settings.weights.push_back(1.0);
                neighbourhoods.regressions.resize(n);
                neighbourhoods.regressions[0].terms = {{0, 0.5}};
                neighbourhoods.regressions[1].constant = 0.01;
                allocation->SetNeighbourhoods(neighbourhoods);
            }
            Buffer<std::int32_t> map = RandomMap(cells, c.landSystems, 3);
            const double start = allocation->Supply(map)[0];
            std::vector<Buffer<std::int32_t>> maps;
            for (const double change : {0.02, -0.05, 0.1})
            {
                allocation->AllocateYear(map, {start * (1 + change)});
                maps.push_back(map);
            }
            return maps;
        };
        EXPECT_EQ(run(true), run(false));
    }
}

TEST(ParceliaAllocation, ThreadsShareTheWorkWithoutChangingTheResult)
{
    // The threads take the cells in parts of a few thousand, each part starting its tie-breaking draws
    // where the cells before it end; maps, iterations and supplies must be those of one thread, which
    // takes every pass whole, year after year, also with a map of one part, with candidates enough for
    // several parts, a partial last block, conversion rules,
    // neighbourhoods and cells that gain or lose data from one year to the next.
    const struct
    {
        const char* name;
        int landSystems;
        int rows, cols;
        int levels; ///< distinct suitabilities, 0 for any
        bool neighbourhoods;
        bool rules;
    } cases[] = {{"ties, partial block", 4, 131, 97, 3, false, false},
                 {"neighbourhoods, rules", 5, 160, 150, 0, true, true},
                 {"few cells", 3, 5, 7, 2, true, false},
                 {"many land systems", 11, 90, 101, 4, true, true},
                 {"many candidates", 5, 210, 200, 2, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::size_t n = static_cast<std::size_t>(c.landSystems);
        const std::size_t cells = static_cast<std::size_t>(c.rows * c.cols);
        std::vector<Regression> regressions(n);
        for (std::size_t k = 0; k < n; ++k)
        {
            regressions[k].present = true;
            regressions[k].constant = 0.1 * static_cast<double>(k);
            regressions[k].terms = {{0, 1.0 - 0.3 * static_cast<double>(k)}, {1, 0.05 * static_cast<double>(k)}};
        }
        std::mt19937 random(9);
        std::uniform_real_distribution<double> spread(-3.0, 3.0);
        std::vector<Buffer<double>> factors(2, Buffer<double>(cells));
        for (auto& factor : factors)
            for (double& value : factor)
                value = c.levels > 0 ? std::floor(spread(random) * c.levels / 3.0) : spread(random);
        factors[1][cells / 2] = std::nan("");
        std::vector<std::uint8_t> region(cells, 1);
        for (std::size_t cell = 2; cell < cells; cell += 11)
            region[cell] = 0;
        const std::vector<double> supply = AlternatingSupply(n);

        auto run = [&](unsigned threads)
        {
            SuitabilityBuilder builder(cells, c.landSystems, regressions, threads);
            std::vector<std::uint8_t> movable = region;
            for (int j = 0; j < 2; ++j)
                builder.AddFactor(j, factors[static_cast<std::size_t>(j)], movable);
            AllocationModel model = OpenModel(c.landSystems, 2, supply);
            model.iterationMode = 0;
            model.maxAverageDeviation = 0.05;
            model.maxIndividualDeviation = 0.1;
            model.maxIterations = 150;
            model.elasticities.assign(n, 0.1);
            if (c.rules)
                ForbidSomeConversions(model, n);
            LandSystemAllocation allocation(model, c.rows, c.cols, movable, builder);
            if (c.neighbourhoods)
            {
                NeighbourhoodModel neighbourhoods;
                Neighbourhood neighbourhood;
                neighbourhood.contributing = {0, 1};
                neighbourhood.radius = 2;
                neighbourhood.kernel.assign(25, 0.25);
                neighbourhood.kernel[12] = 1.0;
                neighbourhoods.settings.neighbourhoods.push_back(neighbourhood);
                neighbourhoods.settings.weights.push_back(1.0);
                neighbourhoods.regressions.resize(n);
                neighbourhoods.regressions[0].terms = {{0, 0.25}};
                neighbourhoods.regressions[1].terms = {{0, -0.125}};
                neighbourhoods.regressions[2].constant = 0.05;
                allocation.SetNeighbourhoods(neighbourhoods);
            }
            Buffer<std::int32_t> map = RandomMap(cells, c.landSystems, 23);
            const std::vector<double> start = allocation.Supply(map);
            std::vector<std::string> years;
            int year = 0;
            for (const double change : {0.0, 0.01, -0.04, 0.3, 0.002, -0.25})
            {
                // Cells that cannot change lose and regain their data, which moves the neighbourhood shares.
                map[2] = year++ % 2 == 0 ? NoDataCode : 1;
                const YearResult result =
                    allocation.AllocateYear(map, {start[0] * (1 + change), start[1] * (1 - change / 2)});
                years.push_back(YearText(result, map));
            }
            return years;
        };
        const std::vector<std::string> one = run(1);
        for (const unsigned threads : {2u, 3u, 8u})
        {
            SCOPED_TRACE(threads);
            const std::vector<std::string> shared = run(threads);
            ASSERT_EQ(shared.size(), one.size());
            for (std::size_t year = 0; year < one.size(); ++year)
                EXPECT_EQ(shared[year], one[year]) << "year " << year + 1;
        }
    }
}
