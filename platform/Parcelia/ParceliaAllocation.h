#pragma once

#include "ParceliaBuffer.h"
#include "ParceliaInput.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ParceliaProgram
{

/// What the allocation needs besides the maps: land systems, services, rules and tolerances.
struct AllocationModel
{
    int landSystems = 0;               ///< N; codes 0 to N-1
    int services = 0;                  ///< S
    std::vector<std::uint8_t> allowed; ///< N x N, [from * N + to]: 1 where the conversion is allowed
    std::vector<double> elasticities;  ///< N: added to the score of the land system a cell has now
    std::vector<double> supply;        ///< N x S, [k * S + s]: service s supplied by one cell of k
    int iterationMode = 0;             ///< 0: deviations in percent of the demand; 1: in service units
    double maxAverageDeviation = 0;
    double maxIndividualDeviation = 0;
    int maxIterations = 1000;
    std::uint64_t seed = 0;
};

/// The optional neighbourhood term: for land system k, the regression k over the shares of
/// contributing land systems within each neighbourhood's kernel, each share weighted by its
/// neighbourhood's weight.
struct NeighbourhoodModel
{
    NeighbourhoodSettings settings;
    std::vector<Regression> regressions; ///< one per land system; absent ones add nothing
};

/// How one year's allocation went. Deviations are in percent or in service units, as the
/// iteration mode says.
struct YearResult
{
    bool converged = false;
    int iterations = 0;
    double averageDeviation = 0;
    double largestDeviation = 0;
    std::vector<double> demand;
    std::vector<double> supply;
};

/// Logistic suitability of each land system in each cell from the regressions of "alloc1.reg" and
/// the driving-factor maps, which are added one at a time so that only one map is held at once.
class SuitabilityBuilder
{
public:
    SuitabilityBuilder(std::size_t cells, int landSystems, const std::vector<Regression>& regressions);

    /// Whether any regression has a coefficient for the factor.
    bool UsesFactor(int factor) const;
    /// Adds factor map `factor` (one value per cell, NaN for no data). Cells where a factor that a
    /// regression uses has no data cannot be allocated: they are cleared in `movable`.
    void AddFactor(int factor, const Buffer<double>& values, std::vector<std::uint8_t>& movable);
    /// The suitabilities, [cell * N + k], each between 0 and 1.
    std::vector<float> Finish();

private:
    std::size_t m_Cells;
    int m_LandSystems;
    std::vector<Regression> m_Regressions;
    Buffer<double> m_Linear;
};

/// Allocates land systems year by year. For every cell it may change and every land system the
/// current one may turn into, the score is the suitability, plus the elasticity when the land
/// system is the current one, plus the neighbourhood term, plus a demand term that the iteration
/// adjusts per service until the supply of every service meets the year's demand. Each cell takes
/// the land system with the highest score; a tiny seeded perturbation breaks ties, so the result
/// depends only on the inputs and the seed.
class LandSystemAllocation
{
public:
    /// `movable` holds 1 for each cell the allocation may change; `suitability` is [cell * N + k]
    /// for every cell (values of cells that cannot change are not read).
    LandSystemAllocation(AllocationModel model, int rows, int cols, std::vector<std::uint8_t> movable,
                         std::vector<float> suitability);

    void SetNeighbourhoods(NeighbourhoodModel neighbourhoods);

    /// The services that `map` supplies, summed over its cells (cells with a code outside 0 to N-1
    /// supply nothing).
    std::vector<double> Supply(const std::vector<std::int32_t>& map) const;

    /// Allocates one year: changes the movable cells of `map` so that its supply meets `demand`
    /// (S values) as closely as the iteration gets. The demand term starts from where the last
    /// year ended.
    YearResult AllocateYear(std::vector<std::int32_t>& map, const std::vector<double>& demand);

    std::size_t MovableCells() const { return m_MovableCells.size(); }

private:
    void BuildScores(const std::vector<std::int32_t>& map);
    /// Fills `m_NeighbourhoodTerms` from the map at the start of the year.
    void NeighbourhoodTerms(const std::vector<std::int32_t>& map);
    /// target := the kernel-weighted sums of `source` around each cell.
    void ApplyKernel(const Neighbourhood& neighbourhood, const Buffer<float>& source,
                     Buffer<float>& target) const;
    /// The kernel-weighted sums of the cells with data (`m_Valid`) for the neighbourhood's kernel.
    const Buffer<float>& Denominator(const Neighbourhood& neighbourhood);
    void DemandTerms(const std::vector<double>& lambda, std::vector<float>& terms) const;
    void CountChoices(const std::vector<float>& terms, std::vector<std::int64_t>& counts) const;
    void Deviations(const std::vector<double>& supply, const std::vector<double>& demand, double& average,
                    double& largest) const;

    AllocationModel m_Model;
    int m_Rows;
    int m_Cols;
    std::vector<std::size_t> m_MovableCells;
    std::vector<float> m_Suitability;
    NeighbourhoodModel m_Neighbourhoods;
    bool m_HasNeighbourhoods = false;
    /// The year's score of every movable cell and land system without the demand term, in blocks of
    /// a few cells that hold land system 0's scores of the block side by side, then land system 1's,
    /// and so on: the iteration compares the cells of a block at once.
    Buffer<float> m_Scores;
    std::vector<double> m_Lambda;
    // The neighbourhood term's work, sized at the first year and reused by every later one.
    Buffer<float> m_NeighbourhoodTerms; ///< [movable index * N + k]
    Buffer<float> m_Indicator;          ///< 1 where a cell's land system contributes, else 0
    Buffer<float> m_Numerator;
    Buffer<float> m_Valid; ///< 1 where a cell has data, else 0, as when `m_Denominators` were summed
    /// The kernel sums of `m_Valid`, one per distinct kernel.
    struct KernelSum
    {
        int radius = 0;
        std::vector<double> kernel;
        Buffer<float> values;
    };
    std::vector<KernelSum> m_Denominators;
    std::uint64_t m_Random;
};

} // namespace ParceliaProgram
