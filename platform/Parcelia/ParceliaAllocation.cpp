#include "ParceliaAllocation.h"

#include "ParceliaError.h"
#include "ParceliaGrid.h"

#include <algorithm>
#include <cmath>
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

/// The land system with the highest score plus demand term; the lowest code wins an exact tie.
inline std::size_t Choose(const float* score, const float* terms, std::size_t n)
{
    std::size_t best = 0;
    float bestValue = score[0] + terms[0];
    for (std::size_t k = 1; k < n; ++k)
    {
        const float value = score[k] + terms[k];
        if (value > bestValue)
        {
            bestValue = value;
            best = k;
        }
    }
    return best;
}

} // namespace

SuitabilityBuilder::SuitabilityBuilder(std::size_t cells, int landSystems,
                                       const std::vector<Regression>& regressions)
    : m_Cells(cells), m_LandSystems(landSystems), m_Regressions(regressions)
{
    m_Regressions.resize(static_cast<std::size_t>(landSystems));
    m_Linear.resize(cells * static_cast<std::size_t>(landSystems));
    const std::size_t n = static_cast<std::size_t>(landSystems);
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

void SuitabilityBuilder::AddFactor(int factor, const std::vector<double>& values,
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
    std::vector<float> suitability(m_Linear.size());
    for (std::size_t i = 0; i < m_Linear.size(); ++i)
        suitability[i] = static_cast<float>(1.0 / (1.0 + std::exp(-m_Linear[i])));
    std::vector<double>().swap(m_Linear);
    return suitability;
}

LandSystemAllocation::LandSystemAllocation(AllocationModel model, int rows, int cols,
                                           std::vector<std::uint8_t> movable, std::vector<float> suitability)
    : m_Model(std::move(model)), m_Rows(rows), m_Cols(cols), m_Suitability(std::move(suitability)),
      m_Lambda(static_cast<std::size_t>(m_Model.services), 0.0)
{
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

std::vector<float> LandSystemAllocation::NeighbourhoodTerms(const std::vector<std::int32_t>& map) const
{
    const std::size_t n = static_cast<std::size_t>(m_Model.landSystems);
    const std::size_t cells = map.size();
    std::vector<float> terms(cells * n, 0.0f);
    const NeighbourhoodSettings& settings = m_Neighbourhoods.settings;
    std::vector<float> indicator(cells), valid(cells), numerator(cells), denominator(cells);
    for (std::size_t m = 0; m < settings.neighbourhoods.size(); ++m)
    {
        bool used = false;
        for (const Regression& regression : m_Neighbourhoods.regressions)
            for (const auto& term : regression.terms)
                used = used || term.first == static_cast<int>(m);
        if (!used)
            continue;
        const Neighbourhood& neighbourhood = settings.neighbourhoods[m];
        std::vector<std::uint8_t> counts(n, 0);
        for (int code : neighbourhood.contributing)
            counts[static_cast<std::size_t>(code)] = 1;
        for (std::size_t c = 0; c < cells; ++c)
        {
            const std::int32_t code = map[c];
            valid[c] = code == NoDataCode ? 0.0f : 1.0f;
            indicator[c] =
                code >= 0 && static_cast<std::size_t>(code) < n && counts[static_cast<std::size_t>(code)]
                    ? 1.0f
                    : 0.0f;
        }
        std::fill(numerator.begin(), numerator.end(), 0.0f);
        std::fill(denominator.begin(), denominator.end(), 0.0f);
        // The kernel is applied one offset at a time over whole rows, so the inner loop is a plain
        // multiply-add over contiguous cells.
        const int r = neighbourhood.radius;
        const int side = 2 * r + 1;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
            {
                const float weight = static_cast<float>(
                    neighbourhood.kernel[static_cast<std::size_t>((dy + r) * side + dx + r)]);
                if (weight == 0.0f)
                    continue;
                const int rowBegin = std::max(0, -dy), rowEnd = std::min(m_Rows, m_Rows - dy);
                const int colBegin = std::max(0, -dx), colEnd = std::min(m_Cols, m_Cols - dx);
                for (int row = rowBegin; row < rowEnd; ++row)
                {
                    const std::size_t target = static_cast<std::size_t>(row) * m_Cols;
                    const std::size_t source = static_cast<std::size_t>(row + dy) * m_Cols + dx;
                    for (int col = colBegin; col < colEnd; ++col)
                    {
                        numerator[target + col] += weight * indicator[source + col];
                        denominator[target + col] += weight * valid[source + col];
                    }
                }
            }
        const float neighbourhoodWeight = static_cast<float>(settings.weights[m]);
        for (std::size_t k = 0; k < n; ++k)
            for (const auto& term : m_Neighbourhoods.regressions[k].terms)
            {
                if (term.first != static_cast<int>(m))
                    continue;
                const float factor = static_cast<float>(term.second) * neighbourhoodWeight;
                for (std::size_t c = 0; c < cells; ++c)
                    if (denominator[c] != 0.0f)
                        terms[c * n + k] += factor * numerator[c] / denominator[c];
            }
    }
    for (std::size_t k = 0; k < n; ++k)
    {
        const float constant = static_cast<float>(m_Neighbourhoods.regressions[k].constant);
        if (constant != 0.0f)
            for (std::size_t c = 0; c < cells; ++c)
                terms[c * n + k] += constant;
    }
    return terms;
}

void LandSystemAllocation::BuildScores(const std::vector<std::int32_t>& map)
{
    const std::size_t n = static_cast<std::size_t>(m_Model.landSystems);
    std::vector<float> neighbourhood;
    if (m_HasNeighbourhoods)
        neighbourhood = NeighbourhoodTerms(map);
    m_Scores.resize(m_MovableCells.size() * n);
    const float excluded = -std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < m_MovableCells.size(); ++i)
    {
        const std::size_t c = m_MovableCells[i];
        const std::size_t current = static_cast<std::size_t>(map[c]);
        float* score = &m_Scores[i * n];
        const float* suitability = &m_Suitability[c * n];
        for (std::size_t k = 0; k < n; ++k)
        {
            // Staying is always possible; a cell never has to leave its land system.
            if (k != current && !m_Model.allowed[current * n + k])
            {
                score[k] = excluded;
                continue;
            }
            float value = suitability[k] + TieBreak * UnitRandom(m_Random);
            if (k == current)
                value += static_cast<float>(m_Model.elasticities[k]);
            if (!neighbourhood.empty())
                value += neighbourhood[c * n + k];
            score[k] = value;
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
    const float* score = m_Scores.data();
    const std::size_t cells = m_MovableCells.size();
    for (std::size_t i = 0; i < cells; ++i, score += n)
        ++counts[Choose(score, terms.data(), n)];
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

    // What the cells that do not change supply.
    std::vector<double> fixedSupply(s, 0.0);
    {
        std::vector<std::int32_t> fixed = map;
        for (std::size_t c : m_MovableCells)
            fixed[c] = NoDataCode;
        fixedSupply = Supply(fixed);
    }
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
    const float* score = m_Scores.data();
    for (std::size_t i = 0; i < m_MovableCells.size(); ++i, score += n)
        map[m_MovableCells[i]] = static_cast<std::int32_t>(Choose(score, terms.data(), n));
    return result;
}

} // namespace ParceliaProgram
