#include "ParceliaAllocation.h"

#include "ParceliaError.h"
#include "ParceliaGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace ParceliaProgram
{

namespace
{

/// Ties between scores are broken by adding up to this much, drawn from the seeded generator.
/// It is far below any difference of suitability that means something.
constexpr float TieBreak = 1e-5f;

/// Iterations in a row without any change of the allocation after which the demand is taken as
/// unreachable: by then every step has grown several thousandfold.
constexpr int StagnationLimit = 50;

/// Iterations without a closer allocation after which the iteration gives up: it then circles
/// around a demand that the cells cannot meet more closely.
constexpr int ImprovementLimit = 200;

constexpr double StepGrowth = 1.2;
constexpr double StepShrink = 0.5;
/// The first step of a service's demand term moves the score of its largest supplier by this much.
constexpr double FirstStep = 0.05;

std::uint64_t SplitMix64(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float UnitRandom(std::uint64_t& state)
{
    return static_cast<float>(SplitMix64(state) >> 40) * (1.0f / 16777216.0f);
}

/// The land system with the highest score plus demand term; the lowest code wins an exact tie. The
/// scores of land system k lie `stride` floats after those of k - 1.
inline std::size_t Choose(const float* score, std::size_t stride, const float* terms, std::size_t n)
{
    std::size_t best = 0;
    float bestValue = score[0] + terms[0];
    for (std::size_t k = 1; k < n; ++k)
    {
        const float value = score[k * stride] + terms[k];
        if (value > bestValue)
        {
            bestValue = value;
            best = k;
        }
    }
    return best;
}

// Four cells side by side: the same additions and comparisons as `Choose`, one cell per lane.
constexpr std::size_t Lanes = 4;
using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));

inline Float4 Load4(const float* values)
{
    Float4 loaded;
    std::memcpy(&loaded, values, sizeof loaded);
    return loaded;
}

/// Where the score of movable cell `i` for land system 0 lies: the scores are kept in blocks of
/// `Lanes` cells, land system by land system, so that one block is one run of memory and each land
/// system's scores of the block are one vector.
inline std::size_t ScoreOffset(std::size_t i, std::size_t n)
{
    return i / Lanes * Lanes * n + i % Lanes;
}

inline Int4 Select(Int4 mask, Int4 whereSet, Int4 otherwise)
{
    return (whereSet & mask) | (otherwise & ~mask);
}

inline void Store4(float* values, Float4 stored)
{
    std::memcpy(values, &stored, sizeof stored);
}

/// target[i] += weight * source[i] for `count` values, the same multiplication and addition for
/// each value whether it is one of four side by side or not.
inline void AddScaled(float* target, const float* source, float weight, std::size_t count)
{
    std::size_t i = 0;
    for (; i + Lanes <= count; i += Lanes)
        Store4(target + i, Load4(target + i) + weight * Load4(source + i));
    for (; i < count; ++i)
        target[i] += weight * source[i];
}

inline Int4 Splat(std::size_t k)
{
    const std::int32_t value = static_cast<std::int32_t>(k);
    return Int4{value, value, value, value};
}

/// `Choose` for the `Lanes` cells of one block of scores.
inline Int4 ChooseBlock(const float* block, const float* terms, std::size_t n)
{
    Float4 best = Load4(block) + terms[0];
    Int4 choice = Splat(0);
    for (std::size_t k = 1; k < n; ++k)
    {
        const Float4 value = Load4(block + k * Lanes) + terms[k];
        const Int4 better = value > best;
        best = reinterpret_cast<Float4>(
            Select(better, reinterpret_cast<Int4>(value), reinterpret_cast<Int4>(best)));
        choice = Select(better, Splat(k), choice);
    }
    return choice;
}

// A lane counts at most one cell per block; the lanes are added up before a count could outgrow its
// 32 bits.
constexpr std::size_t FlushBlocks = std::size_t(1) << 24;

inline void FlushLanes(Int4* lanes, std::size_t n, std::int64_t* counts)
{
    for (std::size_t k = 0; k < n; ++k)
    {
        for (std::size_t lane = 0; lane < Lanes; ++lane)
            counts[k] += lanes[k][lane];
        lanes[k] = Splat(0);
    }
}

/// Adds the choices of the cells of `blocks` whole blocks to `counts`, for `N` land systems: known
/// when compiling, so that the loops unroll and the lane counts stay in registers.
template <std::size_t N>
void CountBlocksOf(const float* scores, std::size_t blocks, const float* terms, std::int64_t* counts)
{
    Int4 lanes[N];
    for (Int4& lane : lanes)
        lane = Splat(0);
    for (std::size_t b = 0; b < blocks; ++b)
    {
        const Int4 choice = ChooseBlock(scores + b * Lanes * N, terms, N);
        for (std::size_t k = 0; k < N; ++k)
            lanes[k] -= choice == Splat(k);
        if ((b + 1) % FlushBlocks == 0)
            FlushLanes(lanes, N, counts);
    }
    FlushLanes(lanes, N, counts);
}

/// The same for any number `n` of land systems.
void CountBlocks(const float* scores, std::size_t blocks, std::size_t n, const float* terms,
                 std::int64_t* counts)
{
    switch (n)
    {
    case 2:
        return CountBlocksOf<2>(scores, blocks, terms, counts);
    case 3:
        return CountBlocksOf<3>(scores, blocks, terms, counts);
    case 4:
        return CountBlocksOf<4>(scores, blocks, terms, counts);
    case 5:
        return CountBlocksOf<5>(scores, blocks, terms, counts);
    case 6:
        return CountBlocksOf<6>(scores, blocks, terms, counts);
    case 7:
        return CountBlocksOf<7>(scores, blocks, terms, counts);
    case 8:
        return CountBlocksOf<8>(scores, blocks, terms, counts);
    default:
        break;
    }
    std::vector<Int4> lanes(n, Splat(0));
    for (std::size_t b = 0; b < blocks; ++b)
    {
        const Int4 choice = ChooseBlock(scores + b * Lanes * n, terms, n);
        for (std::size_t k = 0; k < n; ++k)
            lanes[k] -= choice == Splat(k);
        if ((b + 1) % FlushBlocks == 0)
            FlushLanes(lanes.data(), n, counts);
    }
    FlushLanes(lanes.data(), n, counts);
}

} // namespace

SuitabilityBuilder::SuitabilityBuilder(std::size_t cells, int landSystems,
                                       const std::vector<Regression>& regressions)
    : m_Cells(cells), m_LandSystems(landSystems), m_Regressions(regressions)
{
    m_Regressions.resize(static_cast<std::size_t>(landSystems));
    m_Linear.resize(cells * static_cast<std::size_t>(landSystems));
    const std::size_t n = static_cast<std::size_t>(landSystems);
    // Every element gets its constant here: `m_Linear` starts without values.
    for (std::size_t c = 0; c < cells; ++c)
        for (std::size_t k = 0; k < n; ++k)
            m_Linear[c * n + k] = m_Regressions[k].constant;
}

bool SuitabilityBuilder::UsesFactor(int factor) const
{
    for (const Regression& regression : m_Regressions)
        for (const auto& term : regression.terms)
            if (term.first == factor)
                return true;
    return false;
}

void SuitabilityBuilder::AddFactor(int factor, const Buffer<double>& values,
                                   std::vector<std::uint8_t>& movable)
{
    if (!UsesFactor(factor))
        return;
    const std::size_t n = static_cast<std::size_t>(m_LandSystems);
    for (std::size_t c = 0; c < m_Cells; ++c)
        if (std::isnan(values[c]))
            movable[c] = 0;
    for (std::size_t k = 0; k < n; ++k)
        for (const auto& term : m_Regressions[k].terms)
        {
            if (term.first != factor)
                continue;
            const double coefficient = term.second;
            for (std::size_t c = 0; c < m_Cells; ++c)
                if (!std::isnan(values[c]))
                    m_Linear[c * n + k] += coefficient * values[c];
        }
}

std::vector<float> SuitabilityBuilder::Finish()
{
    // Each value is appended once, without a pass that zeroes the memory first.
    std::vector<float> suitability;
    suitability.reserve(m_Linear.size());
    AdviseHugePages(suitability.data(), suitability.capacity() * sizeof(float));
    for (const double linear : m_Linear)
        suitability.push_back(static_cast<float>(1.0 / (1.0 + std::exp(-linear))));
    Buffer<double>().swap(m_Linear);
    return suitability;
}

LandSystemAllocation::LandSystemAllocation(AllocationModel model, int rows, int cols,
                                           std::vector<std::uint8_t> movable, std::vector<float> suitability)
    : m_Model(std::move(model)), m_Rows(rows), m_Cols(cols), m_Suitability(std::move(suitability)),
      m_Lambda(static_cast<std::size_t>(m_Model.services), 0.0)
{
    const std::size_t fixed = static_cast<std::size_t>(std::count(movable.begin(), movable.end(), 0));
    m_MovableCells.reserve(movable.size() - fixed);
    for (std::size_t c = 0; c < movable.size(); ++c)
        if (movable[c])
            m_MovableCells.push_back(c);
    m_Random = static_cast<std::uint64_t>(m_Model.seed) ^ 0x5DEECE66Dull;
}

void LandSystemAllocation::SetNeighbourhoods(NeighbourhoodModel neighbourhoods)
{
    m_Neighbourhoods = std::move(neighbourhoods);
    m_Neighbourhoods.regressions.resize(static_cast<std::size_t>(m_Model.landSystems));
    m_HasNeighbourhoods = true;
}

std::vector<double> LandSystemAllocation::Supply(const std::vector<std::int32_t>& map) const
{
    const int n = m_Model.landSystems;
    const std::size_t s = static_cast<std::size_t>(m_Model.services);
    std::vector<std::int64_t> counts(static_cast<std::size_t>(n), 0);
    for (std::int32_t code : map)
        if (code >= 0 && code < n)
            ++counts[static_cast<std::size_t>(code)];
    std::vector<double> supply(s, 0.0);
    for (std::size_t k = 0; k < counts.size(); ++k)
        for (std::size_t j = 0; j < s; ++j)
            supply[j] += static_cast<double>(counts[k]) * m_Model.supply[k * s + j];
    return supply;
}

void LandSystemAllocation::ApplyKernel(const Neighbourhood& neighbourhood, const Buffer<float>& source,
                                       Buffer<float>& target) const
{
    std::fill(target.begin(), target.end(), 0.0f);
    // The kernel is applied one offset at a time over whole rows, so the inner loop is a plain
    // multiply-add over contiguous cells.
    const int r = neighbourhood.radius;
    const int side = 2 * r + 1;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
        {
            const float weight =
                static_cast<float>(neighbourhood.kernel[static_cast<std::size_t>((dy + r) * side + dx + r)]);
            if (weight == 0.0f)
                continue;
            const int rowBegin = std::max(0, -dy), rowEnd = std::min(m_Rows, m_Rows - dy);
            const int colBegin = std::max(0, -dx), colEnd = std::min(m_Cols, m_Cols - dx);
            if (colEnd <= colBegin)
                continue;
            for (int row = rowBegin; row < rowEnd; ++row)
            {
                const std::size_t first = static_cast<std::size_t>(row) * m_Cols + colBegin;
                const std::size_t from = static_cast<std::size_t>(row + dy) * m_Cols + dx + colBegin;
                AddScaled(target.data() + first, source.data() + from, weight,
                          static_cast<std::size_t>(colEnd - colBegin));
            }
        }
}

const Buffer<float>& LandSystemAllocation::Denominator(const Neighbourhood& neighbourhood)
{
    for (const KernelSum& sum : m_Denominators)
        if (sum.radius == neighbourhood.radius && sum.kernel == neighbourhood.kernel)
            return sum.values;
    KernelSum sum;
    sum.radius = neighbourhood.radius;
    sum.kernel = neighbourhood.kernel;
    sum.values.resize(m_Valid.size());
    ApplyKernel(neighbourhood, m_Valid, sum.values);
    m_Denominators.push_back(std::move(sum));
    return m_Denominators.back().values;
}

void LandSystemAllocation::NeighbourhoodTerms(const std::vector<std::int32_t>& map)
{
    const std::size_t n = static_cast<std::size_t>(m_Model.landSystems);
    const std::size_t cells = map.size();
    const std::size_t movable = m_MovableCells.size();
    // Only the movable cells' terms are read. They add up from 0; the other buffers are written
    // whole before they are read.
    Buffer<float>& terms = m_NeighbourhoodTerms;
    terms.resize(movable * n);
    std::fill(terms.begin(), terms.end(), 0.0f);
    const NeighbourhoodSettings& settings = m_Neighbourhoods.settings;
    Buffer<float>& indicator = m_Indicator;
    Buffer<float>& numerator = m_Numerator;
    indicator.resize(cells);
    numerator.resize(cells);

    // The kernel sums of the cells with data depend on the cells without data only, which the
    // allocation never changes: they are kept from year to year while those cells stay the same.
    bool sameCellsWithData = m_Valid.size() == cells;
    m_Valid.resize(cells);
    for (std::size_t c = 0; c < cells; ++c)
    {
        const float valid = map[c] == NoDataCode ? 0.0f : 1.0f;
        sameCellsWithData = sameCellsWithData && m_Valid[c] == valid;
        m_Valid[c] = valid;
    }
    if (!sameCellsWithData)
        m_Denominators.clear();

    std::vector<std::pair<std::size_t, float>> factors;
    for (std::size_t m = 0; m < settings.neighbourhoods.size(); ++m)
    {
        // The regression terms of this neighbourhood, land system by land system in the order read.
        const float neighbourhoodWeight = static_cast<float>(settings.weights[m]);
        factors.clear();
        for (std::size_t k = 0; k < n; ++k)
            for (const auto& term : m_Neighbourhoods.regressions[k].terms)
                if (term.first == static_cast<int>(m))
                    factors.emplace_back(k, static_cast<float>(term.second) * neighbourhoodWeight);
        if (factors.empty())
            continue;
        const Neighbourhood& neighbourhood = settings.neighbourhoods[m];
        const Buffer<float>& denominator = Denominator(neighbourhood);
        std::vector<std::uint8_t> counts(n, 0);
        for (int code : neighbourhood.contributing)
            counts[static_cast<std::size_t>(code)] = 1;
        for (std::size_t c = 0; c < cells; ++c)
        {
            const std::int32_t code = map[c];
            indicator[c] =
                code >= 0 && static_cast<std::size_t>(code) < n && counts[static_cast<std::size_t>(code)]
                    ? 1.0f
                    : 0.0f;
        }
        ApplyKernel(neighbourhood, indicator, numerator);
        for (std::size_t i = 0; i < movable; ++i)
        {
            const std::size_t c = m_MovableCells[i];
            if (denominator[c] == 0.0f)
                continue;
            for (const auto& factor : factors)
                terms[i * n + factor.first] += factor.second * numerator[c] / denominator[c];
        }
    }
    for (std::size_t k = 0; k < n; ++k)
    {
        const float constant = static_cast<float>(m_Neighbourhoods.regressions[k].constant);
        if (constant != 0.0f)
            for (std::size_t i = 0; i < movable; ++i)
                terms[i * n + k] += constant;
    }
}

void LandSystemAllocation::BuildScores(const std::vector<std::int32_t>& map)
{
    const std::size_t n = static_cast<std::size_t>(m_Model.landSystems);
    if (m_HasNeighbourhoods)
        NeighbourhoodTerms(map);
    const float* neighbourhood = m_HasNeighbourhoods ? m_NeighbourhoodTerms.data() : nullptr;
    // Every score is written below: the buffer keeps its memory from year to year.
    const std::size_t cells = m_MovableCells.size();
    m_Scores.resize((cells + Lanes - 1) / Lanes * Lanes * n);
    const float excluded = -std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < m_MovableCells.size(); ++i)
    {
        const std::size_t c = m_MovableCells[i];
        const std::size_t current = static_cast<std::size_t>(map[c]);
        float* score = &m_Scores[ScoreOffset(i, n)];
        const float* suitability = &m_Suitability[c * n];
        for (std::size_t k = 0; k < n; ++k)
        {
            // Staying is always possible; a cell never has to leave its land system.
            if (k != current && !m_Model.allowed[current * n + k])
            {
                score[k * Lanes] = excluded;
                continue;
            }
            float value = suitability[k] + TieBreak * UnitRandom(m_Random);
            if (k == current)
                value += static_cast<float>(m_Model.elasticities[k]);
            if (neighbourhood != nullptr)
                value += neighbourhood[i * n + k];
            score[k * Lanes] = value;
        }
    }
}

void LandSystemAllocation::DemandTerms(const std::vector<double>& lambda, std::vector<float>& terms) const
{
    const std::size_t n = static_cast<std::size_t>(m_Model.landSystems);
    const std::size_t s = static_cast<std::size_t>(m_Model.services);
    for (std::size_t k = 0; k < n; ++k)
    {
        double term = 0;
        for (std::size_t j = 0; j < s; ++j)
            term += m_Model.supply[k * s + j] * lambda[j];
        terms[k] = static_cast<float>(term);
    }
}

void LandSystemAllocation::CountChoices(const std::vector<float>& terms,
                                        std::vector<std::int64_t>& counts) const
{
    const std::size_t n = static_cast<std::size_t>(m_Model.landSystems);
    std::fill(counts.begin(), counts.end(), 0);
    const float* scores = m_Scores.data();
    const std::size_t cells = m_MovableCells.size();
    const std::size_t blocks = cells / Lanes;
    CountBlocks(scores, blocks, n, terms.data(), counts.data());
    for (std::size_t i = blocks * Lanes; i < cells; ++i)
        ++counts[Choose(scores + ScoreOffset(i, n), Lanes, terms.data(), n)];
}

void LandSystemAllocation::Deviations(const std::vector<double>& supply, const std::vector<double>& demand,
                                      double& average, double& largest) const
{
    average = 0;
    largest = 0;
    if (supply.empty())
        return;
    for (std::size_t j = 0; j < supply.size(); ++j)
    {
        const double difference = std::fabs(supply[j] - demand[j]);
        double deviation = difference;
        if (m_Model.iterationMode == 0)
            deviation =
                demand[j] != 0 ? 100.0 * difference / std::fabs(demand[j]) : (difference == 0 ? 0.0 : 100.0);
        average += deviation;
        largest = std::max(largest, deviation);
    }
    average /= static_cast<double>(supply.size());
}

YearResult LandSystemAllocation::AllocateYear(std::vector<std::int32_t>& map,
                                              const std::vector<double>& demand)
{
    const std::size_t n = static_cast<std::size_t>(m_Model.landSystems);
    const std::size_t s = static_cast<std::size_t>(m_Model.services);
    if (demand.size() != s)
        throw ParceliaError(InternalError, "A demand of " + std::to_string(demand.size()) + " services for " +
                                               std::to_string(s) + " services.");
    BuildScores(map);

    // What the cells that do not change supply: the land systems of the whole map, less those of the
    // cells that may change (whose codes are all 0 to N-1).
    std::vector<std::int64_t> fixedCounts(n, 0);
    for (std::int32_t code : map)
        if (code >= 0 && static_cast<std::size_t>(code) < n)
            ++fixedCounts[static_cast<std::size_t>(code)];
    for (std::size_t c : m_MovableCells)
        --fixedCounts[static_cast<std::size_t>(map[c])];
    std::vector<double> fixedSupply(s, 0.0);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < s; ++j)
            fixedSupply[j] += static_cast<double>(fixedCounts[k]) * m_Model.supply[k * s + j];
    std::vector<double> step(s, 0.0);
    for (std::size_t j = 0; j < s; ++j)
    {
        double largest = 0;
        for (std::size_t k = 0; k < n; ++k)
            largest = std::max(largest, std::fabs(m_Model.supply[k * s + j]));
        // A service that no land system supplies cannot be steered.
        step[j] = largest > 0 ? FirstStep / largest : 0.0;
    }

    YearResult result;
    result.demand = demand;
    std::vector<double> lambda = m_Lambda;
    std::vector<double> bestLambda = lambda;
    double bestLargest = std::numeric_limits<double>::infinity();
    double bestAverage = std::numeric_limits<double>::infinity();
    std::vector<int> previousSign(s, 0);
    std::vector<float> terms(n);
    std::vector<std::int64_t> counts(n), previousCounts;
    std::vector<double> supply(s);
    int unchanged = 0;
    int lastImprovement = 0;
    const int maxIterations = std::max(1, m_Model.maxIterations);
    for (int iteration = 1; iteration <= maxIterations; ++iteration)
    {
        DemandTerms(lambda, terms);
        CountChoices(terms, counts);
        for (std::size_t j = 0; j < s; ++j)
        {
            supply[j] = fixedSupply[j];
            for (std::size_t k = 0; k < n; ++k)
                supply[j] += static_cast<double>(counts[k]) * m_Model.supply[k * s + j];
        }
        double average = 0, largest = 0;
        Deviations(supply, demand, average, largest);
        result.iterations = iteration;
        const bool met = average <= m_Model.maxAverageDeviation && largest <= m_Model.maxIndividualDeviation;
        if (met || largest < bestLargest || (largest == bestLargest && average < bestAverage))
        {
            lastImprovement = iteration;
            bestLargest = largest;
            bestAverage = average;
            bestLambda = lambda;
            result.supply = supply;
        }
        if (met)
        {
            result.converged = true;
            break;
        }
        unchanged = counts == previousCounts ? unchanged + 1 : 0;
        if (unchanged >= StagnationLimit || iteration - lastImprovement >= ImprovementLimit)
            break;
        previousCounts = counts;
        for (std::size_t j = 0; j < s; ++j)
        {
            const double difference = demand[j] - supply[j];
            const int sign = difference > 0 ? 1 : difference < 0 ? -1 : 0;
            if (sign == 0 || step[j] == 0)
                continue;
            if (previousSign[j] * sign < 0)
            {
                step[j] *= StepShrink;
                previousSign[j] = 0;
                continue;
            }
            if (previousSign[j] == sign)
                step[j] *= StepGrowth;
            lambda[j] += sign * step[j];
            previousSign[j] = sign;
        }
    }
    result.averageDeviation = bestAverage;
    result.largestDeviation = bestLargest;
    m_Lambda = bestLambda;

    DemandTerms(bestLambda, terms);
    const std::size_t cells = m_MovableCells.size();
    for (std::size_t i = 0; i < cells; ++i)
        map[m_MovableCells[i]] =
            static_cast<std::int32_t>(Choose(m_Scores.data() + ScoreOffset(i, n), Lanes, terms.data(), n));
    return result;
}

} // namespace ParceliaProgram
