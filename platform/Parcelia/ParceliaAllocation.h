#pragma once

#include "ParceliaBuffer.h"
#include "ParceliaInput.h"
#include "ParceliaWorkers.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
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
    /// Every iteration takes every movable cell's choice anew instead of only the choices that the
    /// change of the demand terms may have turned: the same result, for checking that it is.
    bool recountEveryCell = false;
    /// The threads that share a year's work, 0 for as many as the processors the process may use
    /// (`Workers`). The result is the same for any number: each cell's arithmetic and draws stay as
    /// they are.
    unsigned threads = 0;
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
/// Its threads (`threads` as in `AllocationModel`) go on to the allocation that takes its suitabilities.
class SuitabilityBuilder
{
public:
    SuitabilityBuilder(std::size_t cells, int landSystems, const std::vector<Regression>& regressions,
                       unsigned threads = 0);
    /// The same with threads that the caller has started.
    SuitabilityBuilder(std::size_t cells, int landSystems, const std::vector<Regression>& regressions,
                       std::unique_ptr<Workers> workers);

    /// Whether any regression has a coefficient for the factor.
    bool UsesFactor(int factor) const;
    /// Adds factor map `factor` (one value per cell, NaN for no data). Cells where a factor that a
    /// regression uses has no data cannot be allocated: they are cleared in `movable`.
    void AddFactor(int factor, const Buffer<double>& values, std::vector<std::uint8_t>& movable);
    /// The suitabilities, [cell * N + k], each between 0 and 1.
    std::vector<float> Finish();
    /// The suitabilities of the cells `cells` only, in blocks of `blockCells` cells that hold land
    /// system 0's values of the block side by side, then land system 1's, and so on; the places of a
    /// last block beyond the cells hold 0. `largest` gets the largest magnitude, `finite` whether
    /// every value is finite.
    Buffer<float> FinishInBlocks(const Buffer<std::size_t>& cells, std::size_t blockCells, float& largest,
                                 bool& finite);
    /// The threads, which the caller takes over; the builder takes no factor after that.
    std::unique_ptr<Workers> TakeWorkers() { return std::move(m_Workers); }

private:
    /// Gives every sum its constant unless the first factor did.
    void SetConstants();

    std::size_t m_Cells;
    int m_LandSystems;
    std::vector<Regression> m_Regressions;
    Buffer<double> m_Linear; ///< [cell * N + k]
    bool m_HasConstants = false;
    std::unique_ptr<Workers> m_Workers;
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
    /// The same with the suitabilities that `suitability` has gathered, which it gives up with its
    /// threads (`model.threads` is not used).
    LandSystemAllocation(AllocationModel model, int rows, int cols, std::vector<std::uint8_t> movable,
                         SuitabilityBuilder& suitability);

    void SetNeighbourhoods(NeighbourhoodModel neighbourhoods);

    /// The services that `map` supplies, summed over its cells (cells with a code outside 0 to N-1
    /// supply nothing).
    std::vector<double> Supply(const Buffer<std::int32_t>& map) const;

    /// Allocates one year: changes the movable cells of `map` so that its supply meets `demand`
    /// (S values) as closely as the iteration gets. The demand term starts from where the last
    /// year ended.
    YearResult AllocateYear(Buffer<std::int32_t>& map, const std::vector<double>& demand);

    std::size_t MovableCells() const { return m_MovableCells.size(); }

private:
    LandSystemAllocation(AllocationModel model, int rows, int cols, const std::vector<std::uint8_t>& movable);

    /// The year's scores, with their tie-breaking draws. With `terms`, the choices at those terms are
    /// settled as by `Settle`.
    void BuildScores(const Buffer<std::int32_t>& map, const std::vector<float>* terms);
    /// Prepares `m_NeighbourhoodPasses` from the map at the start of the year.
    void NeighbourhoodTerms(const Buffer<std::int32_t>& map);
    /// target := the kernel-weighted sums of `source` around each cell.
    void ApplyKernel(const Neighbourhood& neighbourhood, const Buffer<float>& source,
                     Buffer<float>& target) const;
    /// The kernel-weighted sums of the cells with data (`m_Valid`) for the neighbourhood's kernel.
    const Buffer<float>& Denominator(const Neighbourhood& neighbourhood);
    void DemandTerms(const std::vector<double>& lambda, std::vector<float>& terms) const;
    /// `counts` := the choices of every movable cell at `terms`.
    void CountChoices(const std::vector<float>& terms, std::vector<std::int64_t>& counts) const;
    /// Whether the iteration may take its counts from `m_Settled` instead of a pass over every cell.
    bool MaySettle() const;
    /// How much the rounding of floats may add to or take from a difference of two land systems'
    /// values when the terms are at most `termsMagnitude` in size; infinity when that is not known.
    double RoundingReach(double termsMagnitude) const;
    /// `counts` := the choices of every movable cell at `terms`, which become those of `m_Settled`
    /// with their candidates.
    void Settle(const std::vector<float>& terms, std::vector<std::int64_t>& counts);
    /// Sizes `m_Settled`'s choices and classes and sets out its parts as `parts` of whole blocks of
    /// cells and the cells after them, with class sizes of 0.
    void StartSettling(const Parts& parts);
    /// Completes `m_Settled` once its choices, classes and class sizes per part are those at `terms`.
    void Settled(const std::vector<float>& terms, const std::vector<std::int64_t>& counts);
    /// Gathers the cells of `m_Settled` that are closest to changing their choice.
    void CollectCandidates();
    static constexpr std::size_t NotSettled = static_cast<std::size_t>(-1);
    /// How many of `m_Settled`'s candidates may choose otherwise at `terms` than at its terms; every
    /// other movable cell makes the same choice. `NotSettled` when that is not known.
    std::size_t Unsettled(const std::vector<float>& terms);
    /// `counts` := the choices of every movable cell at `terms`, from `m_Settled`; false, leaving
    /// `counts` as it was, when they cannot be taken from there.
    bool CountSettled(const std::vector<float>& terms, std::vector<std::int64_t>& counts);
    void Deviations(const std::vector<double>& supply, const std::vector<double>& demand, double& average,
                    double& largest) const;

    AllocationModel m_Model;
    int m_Rows;
    int m_Cols;
    Buffer<std::size_t> m_MovableCells;
    Buffer<std::size_t> m_FixedCells; ///< every other cell
    /// The movable cells' suitabilities, in blocks as `m_Scores`.
    Buffer<float> m_Suitability;
    NeighbourhoodModel m_Neighbourhoods;
    bool m_HasNeighbourhoods = false;
    /// The year's score of every movable cell and land system without the demand term, in blocks of
    /// a few cells that hold land system 0's scores of the block side by side, then land system 1's,
    /// and so on: the iteration compares the cells of a block at once.
    Buffer<float> m_Scores;
    std::vector<double> m_Lambda;
    // The neighbourhood term's work, sized at the first year and reused by every later one.
    Buffer<float> m_Indicator; ///< 1 where a cell's land system contributes, else 0
    /// One neighbourhood's share of the year in every cell, numerator over denominator, and what it adds
    /// to which land system's term: its regression coefficients times its weight, in the order read.
    struct NeighbourhoodPass
    {
        const float* numerator = nullptr;
        const float* denominator = nullptr;
        std::vector<std::pair<std::size_t, float>> factors;
    };
    std::vector<NeighbourhoodPass> m_NeighbourhoodPasses;
    std::vector<float> m_NeighbourhoodConstants; ///< per land system
    std::vector<Buffer<float>> m_Numerators;     ///< one per pass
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
    std::unique_ptr<Workers> m_Workers;
    Buffer<float> m_Ties;                  ///< tie-breaking draws of a run of cells
    std::vector<Buffer<float>> m_PartTies; ///< the same for each part of the work
    std::vector<float> m_Elasticities;
    /// How many tie-breaking draws a cell of each land system takes: one for each land system it may
    /// turn into, its own included.
    std::vector<std::size_t> m_Draws;
    /// [from * N + to]: the place of land system to's draw among the draws of a cell of `from`; -1
    /// where the cell may not turn into `to`.
    std::vector<std::int32_t> m_DrawIndex;
    double m_SuitabilityMagnitude = 0; ///< the largest of the movable cells; NaN or infinity when not finite
    double m_ElasticityMagnitude = 0;
    /// The largest magnitude that a score of the year or a part of it can have; NaN or infinity when
    /// one is not finite.
    double m_ScoreMagnitude = 0;
    /// Every movable cell's choice at one set of demand terms, and how far its chosen land system's
    /// value stands above the others' there (its margin, by class): as long as the terms spread
    /// apart by less than a cell's margin, less a bound of the rounding, its choice stands. The
    /// cells of the lowest classes are kept as candidates, their scores copied side by side and
    /// ordered by class, so that an iteration takes anew only the choices of the candidates whose
    /// class the terms' spread reaches.
    struct SettledChoices
    {
        bool valid = false;
        std::vector<float> terms;
        double termsMagnitude = 0; ///< the largest magnitude of `terms`
        std::vector<std::int64_t> counts;
        Buffer<std::uint8_t> choices; ///< per movable cell
        Buffer<std::uint8_t> classes; ///< per movable cell, of its margin
        std::vector<std::size_t> classSizes;
        /// The parts that the cells were settled in: where each begins (the last entry is where the
        /// last one ends), and the number of its cells in each class, 256 classes for each of the four
        /// places of a block.
        std::vector<std::size_t> partBegins;
        std::vector<std::vector<std::size_t>> partClassSizes;
        int lastClass = -1;                    ///< the candidates are the cells of classes up to this
        std::vector<std::size_t> classEnds;    ///< per class up to `lastClass`: its candidates end here
        Buffer<std::uint32_t> candidates;      ///< movable cells, by class
        Buffer<std::uint8_t> candidateChoices; ///< their choices at `terms`
        Buffer<float> candidateScores;         ///< their scores, N each, in blocks as `m_Scores`
    };
    SettledChoices m_Settled;
};

} // namespace ParceliaProgram
