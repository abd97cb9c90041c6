#include "ParceliaAllocation.h"

#include "ParceliaError.h"
#include "ParceliaGrid.h"

#include "LandweaveLib/HxVectorWidth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace ParceliaProgram
{

namespace
{

using LandweaveLib::RunWide;
using LandweaveLib::VectorWidth;

/// A pass over the cells whose call operator the compiler must put inline where it is called: a pass
/// that `RunWide` runs is built for the vector width the process uses only so.
#define PARCELIA_INLINE LANDWEAVE_VECTOR_PASS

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

/// What the generator adds to its state for each draw.
constexpr std::uint64_t RandomIncrement = 0x9E3779B97F4A7C15ull;

/// The draw of the generator `steps` draws after `start` as a tie-breaking addition: its top 24
/// bits as a fraction of 1, times `TieBreak`.
inline float Tie(std::uint64_t start, std::uint64_t steps)
{
    std::uint64_t z = start + steps * RandomIncrement;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // 24 bits: exact as an int32 and as a float.
    return TieBreak * (static_cast<float>(static_cast<std::int32_t>(z >> 40)) * (1.0f / 16777216.0f));
}

using Word8 = std::uint64_t __attribute__((vector_size(64)));
using Int8 = std::int32_t __attribute__((vector_size(32)));
using Float8 = float __attribute__((vector_size(32)));

/// The draws `Tie(start, 1)` … `Tie(start, count)` into `ties`, eight at a time where the processor
/// multiplies 64-bit words side by side (`Width` AVX-512; the draws hold no sum that its build could
/// fuse). A pass calls it with its arguments, which so stay in registers: the stores of the draws
/// might otherwise stand for stores to what the pass captured, and have it read again at every step.
template <VectorWidth Width> inline PARCELIA_INLINE void DrawTiesOf(std::uint64_t start, float* ties, std::size_t count)
{
    std::size_t j = 0;
    if constexpr (Width == VectorWidth::Avx512)
    {
        const Word8 steps = {1, 2, 3, 4, 5, 6, 7, 8};
        for (; j + 8 <= count; j += 8)
        {
            Word8 z = start + (j + steps) * RandomIncrement;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            // The last step of `Tie`, z ^= z >> 31, leaves the top 24 bits as they are.
            const Float8 top = __builtin_convertvector(__builtin_convertvector(z >> 40, Int8), Float8);
            const Float8 drawn = TieBreak * (top * (1.0f / 16777216.0f));
            std::memcpy(ties + j, &drawn, sizeof drawn);
        }
    }
    for (; j < count; ++j)
        ties[j] = Tie(start, j + 1);
}

/// The generator's next `count` draws as tie-breaking additions (`Tie`). The draws do not depend on
/// one another, so that they are made side by side.
void DrawTies(std::uint64_t& state, float* ties, std::size_t count)
{
    const std::uint64_t start = state;
    RunWide<VectorWidth::Avx512>([&](auto width) PARCELIA_INLINE
                                 { DrawTiesOf<decltype(width)::value>(start, ties, count); });
    state = start + count * RandomIncrement;
}

/// Tie-breaking draws made at once for a run of cells.
constexpr std::size_t TieRun = 1024;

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
/// each value whether it is one of eight side by side or not (never fused into one operation). A pass
/// calls it with its arguments, as `DrawTiesOf`.
inline PARCELIA_INLINE void AddScaledOf(float* target, const float* source, float weight, std::size_t count)
{
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        Float8 sum, added;
        std::memcpy(&sum, target + i, sizeof sum);
        std::memcpy(&added, source + i, sizeof added);
        sum += weight * added;
        std::memcpy(target + i, &sum, sizeof sum);
    }
    for (; i < count; ++i)
        target[i] += weight * source[i];
}

/// `AddScaledOf` with the wider registers where the process uses them.
void AddScaled(float* target, const float* source, float weight, std::size_t count)
{
    RunWide([&](auto) PARCELIA_INLINE { AddScaledOf(target, source, weight, count); });
}

inline Int4 Splat(std::size_t k)
{
    const std::int32_t value = static_cast<std::int32_t>(k);
    return Int4{value, value, value, value};
}

/// `value > other ? value : other` for each lane, in one instruction: a NaN on either side gives `other`.
inline Float4 Higher(Float4 value, Float4 other)
{
    return __builtin_ia32_maxps(value, other);
}

/// `Choose` for the `Lanes` cells of one block of scores; `best` gets the chosen values.
inline Int4 ChooseBlock(const float* block, const float* terms, std::size_t n, Float4& best)
{
    best = Load4(block) + terms[0];
    Int4 choice = Splat(0);
#pragma GCC unroll 8
    for (std::size_t k = 1; k < n; ++k)
    {
        const Float4 value = Load4(block + k * Lanes) + terms[k];
        choice = Select(value > best, Splat(k), choice);
        best = Higher(value, best);
    }
    return choice;
}

inline Int4 ChooseBlock(const float* block, const float* terms, std::size_t n)
{
    Float4 best;
    return ChooseBlock(block, terms, n, best);
}

/// Runs `pass(landSystems)`, `landSystems` the number of land systems `n` as a compile-time constant
/// (a `std::integral_constant`) when it is a small one, so that the loops over land systems unroll and
/// the lane counts stay in registers, and 0 for any other number, which the pass then takes from `n`.
/// The pass (marked `PARCELIA_INLINE`) is built for the vector width the process uses (`RunWide`).
template <class Pass> void RunPass(std::size_t n, const Pass& pass)
{
    const auto wide = [&](auto landSystems) { RunWide([&](auto) PARCELIA_INLINE { pass(landSystems); }); };
    switch (n)
    {
    case 2:
        return wide(std::integral_constant<std::size_t, 2>());
    case 3:
        return wide(std::integral_constant<std::size_t, 3>());
    case 4:
        return wide(std::integral_constant<std::size_t, 4>());
    case 5:
        return wide(std::integral_constant<std::size_t, 5>());
    case 6:
        return wide(std::integral_constant<std::size_t, 6>());
    case 7:
        return wide(std::integral_constant<std::size_t, 7>());
    case 8:
        return wide(std::integral_constant<std::size_t, 8>());
    default:
        return wide(std::integral_constant<std::size_t, 0>());
    }
}

/// Per land system, a count in each lane, for `N` land systems known when compiled (0: `n`, given to the
/// constructor). A lane changes by at most one per block; the lanes are added up before a count could
/// outgrow its 32 bits. With `N` known the counts are plain values that stay in registers while a pass
/// runs.
template <std::size_t N> class LaneCounts
{
public:
    explicit LaneCounts(std::size_t n)
    {
        if constexpr (N == 0)
            m_Lanes.resize(n);
        for (Int4& lane : m_Lanes)
            lane = Splat(0);
    }

    Int4& operator[](std::size_t k) { return m_Lanes[k]; }

    /// Call after each block.
    void Next(std::size_t block, std::int64_t* counts)
    {
        if ((block + 1) % FlushBlocks == 0)
            Flush(counts);
    }

    void Flush(std::int64_t* counts)
    {
        const std::size_t n = m_Lanes.size();
#pragma GCC unroll 8
        for (std::size_t k = 0; k < n; ++k)
        {
            for (std::size_t lane = 0; lane < Lanes; ++lane)
                counts[k] += m_Lanes[k][lane];
            m_Lanes[k] = Splat(0);
        }
    }

private:
    static constexpr std::size_t FlushBlocks = std::size_t(1) << 24;
    std::conditional_t<N != 0, std::array<Int4, N>, std::vector<Int4>> m_Lanes;
};

/// Margin classes. Class 0 holds the cells whose choice is taken anew at every iteration: a margin of
/// 0 or less, or values that are not all finite or minus infinity. Classes 1 to `HighestClass` order
/// positive margins by the exponent and the three leading bits of their float, eight classes an
/// octave from 2^-24 up; `NeverClass` holds the cells whose other land systems are all excluded.
constexpr int HighestClass = 254;
constexpr std::uint8_t NeverClass = 255;
constexpr std::int32_t LowestMarginBits = 0x33800000 >> 20; // the leading bits of 2^-24

/// The class of a margin; a larger margin never has a lower class.
inline std::uint8_t MarginClass(float margin)
{
    if (!(margin > 0.0f))
        return 0;
    if (margin == std::numeric_limits<float>::infinity())
        return NeverClass;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &margin, sizeof bits);
    const std::int32_t margins = 1 + static_cast<std::int32_t>(bits >> 20) - LowestMarginBits;
    return static_cast<std::uint8_t>(std::clamp(margins, 1, HighestClass));
}

inline Float4 SplatFloat(float value)
{
    return Float4{value, value, value, value};
}

/// `MarginClass` of each lane.
inline Int4 MarginClasses(Float4 margin)
{
    Int4 classes =
        (reinterpret_cast<Int4>(margin) >> 20) - Splat(static_cast<std::size_t>(LowestMarginBits - 1));
    classes = Select(classes < Splat(1), Splat(1), classes);
    classes = Select(classes > Splat(HighestClass), Splat(HighestClass), classes);
    classes = Select(margin > SplatFloat(0.0f), classes, Splat(0));
    return Select(margin == SplatFloat(std::numeric_limits<float>::infinity()), Splat(NeverClass), classes);
}

/// Neighbourhoods with at most this many contributing land systems mark the contributing cells by
/// comparing four codes at once with each of them; others look every code up in a table.
constexpr std::size_t ComparedMembers = 8;

/// The most that `Settle` keeps candidates of: a larger spread of the terms costs a pass over every
/// cell anyway.
constexpr std::size_t CandidateShare = 4; // one cell in four

/// Scores and terms whose magnitudes add up to more than this are left to the pass over every cell,
/// so that no sum can overflow.
constexpr double LargestSettledMagnitude = 1e30;

/// `Choose`, and the cell's margin at `terms`: the least difference, in floats, between the chosen
/// land system's value and any other's. 0 when that value is not finite or a difference is NaN.
inline std::size_t SettleCell(const float* score, std::size_t stride, const float* terms, std::size_t n,
                              float& margin)
{
    const std::size_t best = Choose(score, stride, terms, n);
    const float bestValue = score[best * stride] + terms[best];
    bool trusted = std::isfinite(bestValue);
    float smallest = std::numeric_limits<float>::infinity();
    for (std::size_t k = 0; k < n; ++k)
    {
        if (k == best)
            continue;
        const float difference = bestValue - (score[k * stride] + terms[k]);
        if (difference != difference)
            trusted = false;
        else if (difference < smallest)
            smallest = difference;
    }
    margin = trusted ? smallest : 0.0f;
    return best;
}

inline Float4 SelectFloat(Int4 mask, Float4 whereSet, Float4 otherwise)
{
    return reinterpret_cast<Float4>(
        Select(mask, reinterpret_cast<Int4>(whereSet), reinterpret_cast<Int4>(otherwise)));
}

/// `SettleCell` for the `Lanes` cells of one block of scores, in one sweep over the land systems: the least
/// difference between the chosen value and another is the difference to the highest of the others, as a
/// float difference never grows when what is subtracted grows. A NaN anywhere, or a chosen value that is
/// not finite, gives a margin of 0.
inline Int4 SettleBlock(const float* block, const float* terms, std::size_t n, Float4& margin)
{
    Float4 best = Load4(block) + terms[0];
    Float4 second = SplatFloat(-std::numeric_limits<float>::infinity());
    Int4 choice = Splat(0);
    Int4 untrusted = best != best;
#pragma GCC unroll 8
    for (std::size_t k = 1; k < n; ++k)
    {
        const Float4 value = Load4(block + k * Lanes) + terms[k];
        untrusted |= value != value;
        const Int4 better = value > best;
        // The value that is not the highest so far: the highest before where this one is higher.
        second = Higher(SelectFloat(better, best, value), second);
        best = Higher(value, best);
        choice = Select(better, Splat(k), choice);
    }
    // Finite values, and only those, give 0 when subtracted from themselves.
    untrusted |= ~((best - best) == SplatFloat(0.0f));
    margin = SelectFloat(untrusted, SplatFloat(0.0f), best - second);
    return choice;
}

using Byte4 = std::uint8_t __attribute__((vector_size(4)));

inline Int4 LoadBytes(const std::uint8_t* bytes)
{
    Byte4 narrow;
    std::memcpy(&narrow, bytes, sizeof narrow);
    return __builtin_convertvector(narrow, Int4);
}

using Short8 = std::int16_t __attribute__((vector_size(16)));
using Byte16 = std::uint8_t __attribute__((vector_size(16)));

/// Stores the lanes of `first` to `firstBytes` and those of `second` to `secondBytes`, each lane a value
/// from 0 to 255, and gives the eight bytes as one word, `first`'s in the low half.
inline std::uint64_t StoreBytePairs(std::uint8_t* firstBytes, Int4 first, std::uint8_t* secondBytes, Int4 second)
{
    // Narrowed with saturation twice, which keeps values from 0 to 255 as they are.
    const Short8 shorts = __builtin_ia32_packssdw128(first, second);
    const Byte16 bytes = reinterpret_cast<Byte16>(__builtin_ia32_packuswb128(shorts, shorts));
    std::uint64_t word = 0;
    std::memcpy(&word, &bytes, sizeof word);
    std::memcpy(firstBytes, &word, 4);
    std::memcpy(secondBytes, reinterpret_cast<const char*>(&word) + 4, 4);
    return word;
}

/// Counts of cells by margin class, a table of `Classes` counts for each lane of a block: a run of cells of
/// one class adds to four counters in turn instead of waiting on one.
constexpr std::size_t Classes = 256;
using ClassTally = std::vector<std::size_t>; // Lanes x Classes

/// Adds the counts of `tally` to `classSizes` (`Classes` counts).
void AddClassSizes(const ClassTally& tally, std::vector<std::size_t>& classSizes)
{
    for (std::size_t lane = 0; lane < Lanes; ++lane)
        for (std::size_t c = 0; c < Classes; ++c)
            classSizes[c] += tally[lane * Classes + c];
}

/// `SettleCell` for every cell of `blocks` whole blocks of `N` land systems (0: `n`): their choices and
/// margin classes, the number of cells in each class added to `classSizes` (a `ClassTally`) and those of
/// each choice to `counts`. A margin of 0 or less counts as none (class 0).
template <std::size_t N>
inline PARCELIA_INLINE void SettleBlocksOf(const float* scores, std::size_t blocks, std::size_t n, const float* terms,
                    std::uint8_t* choices, std::uint8_t* classes, std::size_t* classSizes, std::int64_t* counts)
{
    const std::size_t count = N != 0 ? N : n;
    LaneCounts<N> lanes(count);
    for (std::size_t b = 0; b < blocks; ++b)
    {
        Float4 margin;
        const Int4 choice = SettleBlock(scores + b * Lanes * count, terms, count, margin);
        const std::uint64_t bytes =
            StoreBytePairs(choices + b * Lanes, choice, classes + b * Lanes, MarginClasses(margin));
        for (std::size_t lane = 0; lane < Lanes; ++lane)
            ++classSizes[lane * Classes + ((bytes >> (32 + 8 * lane)) & 0xFF)];
#pragma GCC unroll 8
        for (std::size_t k = 0; k < count; ++k)
            lanes[k] -= choice == Splat(k);
        lanes.Next(b, counts);
    }
    lanes.Flush(counts);
}

void SettleBlocks(const float* scores, std::size_t blocks, std::size_t n, const float* terms,
                  std::uint8_t* choices, std::uint8_t* classes, std::size_t* classSizes, std::int64_t* counts)
{
    RunPass(n,
            [&](auto landSystems) PARCELIA_INLINE {
                SettleBlocksOf<decltype(landSystems)::value>(scores, blocks, n, terms, choices, classes, classSizes,
                                                             counts);
            });
}

/// Copies the cells from `begin` to `end` whose class is at most `last` to the candidates: cell i of class
/// m goes to place `next[m]`, which moves on by one. Blocks of cells without a candidate are passed
/// over. A cell after the last whole block whose class is higher goes to the place that `next` gives
/// for its class without moving it on, a place beyond the candidates that takes whatever it writes.
template <std::size_t N>
inline PARCELIA_INLINE void GatherCandidatesOf(std::size_t begin, std::size_t end, std::size_t n, const std::uint8_t* classes,
                        const std::uint8_t* choices, const float* scores, std::uint8_t last, std::size_t* next,
                        std::uint32_t* candidates, std::uint8_t* candidateChoices, float* candidateScores)
{
    const std::size_t count = N != 0 ? N : n;
    auto gather = [&](std::size_t i, std::uint8_t margins, const float* score) PARCELIA_INLINE
    {
        const std::size_t at = next[margins];
        next[margins] = at + (margins <= last ? 1 : 0);
        candidates[at] = static_cast<std::uint32_t>(i);
        candidateChoices[at] = choices[i];
        float* copy = candidateScores + ScoreOffset(at, count);
#pragma GCC unroll 8
        for (std::size_t k = 0; k < count; ++k)
            copy[k * Lanes] = score[k * Lanes];
    };
    // Whole blocks first: the parts begin at whole blocks.
    std::size_t i = begin;
    for (; i + Lanes <= end; i += Lanes)
    {
        std::uint8_t margins[Lanes];
        std::memcpy(margins, classes + i, Lanes);
        if (std::min(std::min(margins[0], margins[1]), std::min(margins[2], margins[3])) > last)
            continue;
        const float* block = scores + i * count;
        for (std::size_t lane = 0; lane < Lanes; ++lane)
            if (margins[lane] <= last)
                gather(i + lane, margins[lane], block + lane);
    }
    for (; i < end; ++i)
        gather(i, classes[i], scores + ScoreOffset(i, count));
}

void GatherCandidates(std::size_t begin, std::size_t end, std::size_t n, const std::uint8_t* classes,
                      const std::uint8_t* choices, const float* scores, std::uint8_t last, std::size_t* next,
                      std::uint32_t* candidates, std::uint8_t* candidateChoices, float* candidateScores)
{
    RunPass(n,
            [&](auto landSystems) PARCELIA_INLINE {
                GatherCandidatesOf<decltype(landSystems)::value>(begin, end, n, classes, choices, scores, last, next,
                                                                 candidates, candidateChoices, candidateScores);
            });
}

/// Adds the choices at `terms` of the cells of `blocks` whole blocks to `counts`; given `before`, the
/// cells' choices before, adds how the choices differ from those instead.
void CountBlocks(const float* scores, const std::uint8_t* before, std::size_t blocks, std::size_t n,
                 const float* terms, std::int64_t* counts)
{
    RunPass(n,
            [&](auto landSystems) PARCELIA_INLINE
            {
                constexpr std::size_t N = decltype(landSystems)::value;
                const std::size_t count = N != 0 ? N : n;
                auto countBlocks = [&](auto recount) PARCELIA_INLINE
                {
                    LaneCounts<N> lanes(count);
                    for (std::size_t b = 0; b < blocks; ++b)
                    {
                        const Int4 choice = ChooseBlock(scores + b * Lanes * count, terms, count);
                        if constexpr (decltype(recount)::value)
                        {
                            const Int4 was = LoadBytes(before + b * Lanes);
#pragma GCC unroll 8
                            for (std::size_t k = 0; k < count; ++k)
                                lanes[k] += (was == Splat(k)) - (choice == Splat(k));
                        }
                        else
                        {
#pragma GCC unroll 8
                            for (std::size_t k = 0; k < count; ++k)
                                lanes[k] -= choice == Splat(k);
                        }
                        lanes.Next(b, counts);
                    }
                    lanes.Flush(counts);
                };
                if (before == nullptr)
                    countBlocks(std::false_type());
                else
                    countBlocks(std::true_type());
            });
}

/// The scores of one cell of land system `current`: its suitability, plus its tie-breaking draw, plus
/// the elasticity for its own land system, plus its neighbourhood term when there is one (`neighbourhood`,
/// N values `Lanes` apart), taken without a branch that depends on the cell. Its draws start at `ties`, and
/// `drawIndex[to]` is the place of land system to's draw among them, or -1 when the cell may not turn
/// into `to`: that score is minus infinity. A cell never has to leave its land system.
inline void ScoreOneCell(const float* suitability, const float* neighbourhood, std::size_t current,
                         const float* ties, const std::int32_t* drawIndex, const float* elasticities,
                         std::size_t n, float* score)
{
#pragma GCC unroll 8
    for (std::size_t k = 0; k < n; ++k)
    {
        const std::int32_t at = drawIndex[k];
        float value = suitability[k * Lanes] + ties[at < 0 ? 0 : at];
        value = k == current ? value + elasticities[k] : value;
        if (neighbourhood != nullptr)
            value += neighbourhood[k * Lanes];
        score[k * Lanes] = at < 0 ? -std::numeric_limits<float>::infinity() : value;
    }
}

/// `ScoreOneCell` for the `Lanes` cells of one block side by side, cell l of land system `current[l]`
/// with its draws at `ties[l]` and its row of the draw index at `drawIndex[l]`; `neighbourhood` holds
/// the block's terms as the scores do.
inline void ScoreBlock(const float* suitability, const float* neighbourhood, const std::size_t* current,
                       const float* const* ties, const std::int32_t* const* drawIndex, const float* elasticities,
                       std::size_t n, float* score)
{
    const Int4 cellSystems = Int4{static_cast<std::int32_t>(current[0]), static_cast<std::int32_t>(current[1]),
                                  static_cast<std::int32_t>(current[2]), static_cast<std::int32_t>(current[3])};
#pragma GCC unroll 8
    for (std::size_t k = 0; k < n; ++k)
    {
        const std::int32_t at0 = drawIndex[0][k], at1 = drawIndex[1][k], at2 = drawIndex[2][k],
                           at3 = drawIndex[3][k];
        const Float4 tie = Float4{ties[0][at0 < 0 ? 0 : at0], ties[1][at1 < 0 ? 0 : at1],
                                  ties[2][at2 < 0 ? 0 : at2], ties[3][at3 < 0 ? 0 : at3]};
        const Int4 open = Int4{at0, at1, at2, at3} >= Splat(0);
        // A suitability and a draw add up to +0 or more, or NaN: adding +0 where the cell has another land
        // system leaves the value as it is.
        Float4 value = Load4(suitability + k * Lanes) + tie;
        value += reinterpret_cast<Float4>((cellSystems == Splat(k)) & reinterpret_cast<Int4>(SplatFloat(elasticities[k])));
        if (neighbourhood != nullptr)
            value += Load4(neighbourhood + k * Lanes);
        value = reinterpret_cast<Float4>(
            Select(open, reinterpret_cast<Int4>(value),
                   reinterpret_cast<Int4>(SplatFloat(-std::numeric_limits<float>::infinity()))));
        Store4(score + k * Lanes, value);
    }
}


} // namespace

SuitabilityBuilder::SuitabilityBuilder(std::size_t cells, int landSystems,
                                       const std::vector<Regression>& regressions, unsigned threads)
    : SuitabilityBuilder(cells, landSystems, regressions, std::make_unique<Workers>(threads))
{
}

SuitabilityBuilder::SuitabilityBuilder(std::size_t cells, int landSystems,
                                       const std::vector<Regression>& regressions, std::unique_ptr<Workers> workers)
    : m_Cells(cells), m_LandSystems(landSystems), m_Regressions(regressions), m_Workers(std::move(workers))
{
    m_Regressions.resize(static_cast<std::size_t>(landSystems));
    // `m_Linear` starts without values: each sum gets its constant with the first factor added, or at
    // the end when no factor is.
    m_Linear.resize(cells * static_cast<std::size_t>(landSystems));
}

void SuitabilityBuilder::SetConstants()
{
    if (m_HasConstants)
        return;
    const std::size_t n = static_cast<std::size_t>(m_LandSystems);
    const Parts parts(m_Cells, 16, *m_Workers, Workers::LeastCells);
    m_Workers->Run(parts.Count(),
                   [&](std::size_t part)
                   {
                       for (std::size_t c = parts.Begin(part), partEnd = parts.Begin(part + 1); c < partEnd; ++c)
                           for (std::size_t k = 0; k < n; ++k)
                               m_Linear[c * n + k] = m_Regressions[k].constant;
                   });
    m_HasConstants = true;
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
    // The factor's terms, land system by land system in the order read, all added to a cell while
    // its values are at hand: each sum takes its terms in the same order as term by term.
    std::vector<std::pair<std::size_t, double>> terms;
    for (std::size_t k = 0; k < n; ++k)
        for (const auto& term : m_Regressions[k].terms)
            if (term.first == factor)
                terms.emplace_back(k, term.second);
    // Each cell's sums are its own: the cells are shared out in parts.
    const Parts parts(m_Cells, 16, *m_Workers, Workers::LeastCells);
    if (!m_HasConstants)
    {
        // The first factor's pass gives every sum its constant as well.
        m_Workers->Run(parts.Count(),
                       [&](std::size_t part)
                       {
                           for (std::size_t c = parts.Begin(part), partEnd = parts.Begin(part + 1); c < partEnd; ++c)
                           {
                               double* linear = &m_Linear[c * n];
                               for (std::size_t k = 0; k < n; ++k)
                                   linear[k] = m_Regressions[k].constant;
                               const double value = values[c];
                               if (std::isnan(value))
                               {
                                   movable[c] = 0;
                                   continue;
                               }
                               for (const auto& term : terms)
                                   linear[term.first] += term.second * value;
                           }
                       });
        m_HasConstants = true;
        return;
    }
    m_Workers->Run(parts.Count(),
                   [&](std::size_t part)
                   {
                       for (std::size_t c = parts.Begin(part), partEnd = parts.Begin(part + 1); c < partEnd; ++c)
                       {
                           const double value = values[c];
                           if (std::isnan(value))
                           {
                               movable[c] = 0;
                               continue;
                           }
                           double* linear = &m_Linear[c * n];
                           for (const auto& term : terms)
                               linear[term.first] += term.second * value;
                       }
                   });
}

std::vector<float> SuitabilityBuilder::Finish()
{
    // Each value is appended once, without a pass that zeroes the memory first.
    SetConstants();
    std::vector<float> suitability;
    suitability.reserve(m_Linear.size());
    AdviseHugePages(suitability.data(), suitability.capacity() * sizeof(float));
    for (const double linear : m_Linear)
        suitability.push_back(static_cast<float>(1.0 / (1.0 + std::exp(-linear))));
    Buffer<double>().swap(m_Linear);
    return suitability;
}

Buffer<float> SuitabilityBuilder::FinishInBlocks(const Buffer<std::size_t>& cells, std::size_t blockCells,
                                                 float& largest, bool& finite)
{
    const std::size_t n = static_cast<std::size_t>(m_LandSystems);
    const std::size_t blocks = (cells.size() + blockCells - 1) / blockCells;
    // Each value is written once, without a pass that zeroes the memory first.
    Buffer<float> suitability;
    suitability.resize(blocks * blockCells * n);
    SetConstants();
    // The blocks are shared out in parts, each with its own largest magnitude and finiteness.
    const Parts parts(blocks, 1, *m_Workers, Workers::LeastCells / Lanes);
    std::vector<float> partLargest(parts.Count(), 0.0f);
    std::vector<std::uint8_t> partFinite(parts.Count(), 1);
    m_Workers->Run(parts.Count(),
                   [&](std::size_t part)
                   {
                       float largestOfPart = 0;
                       bool finiteOfPart = true;
                       float* out = suitability.data() + parts.Begin(part) * blockCells * n;
                       for (std::size_t b = parts.Begin(part), partEnd = parts.Begin(part + 1); b < partEnd; ++b)
                           for (std::size_t k = 0; k < n; ++k)
                               for (std::size_t i = b * blockCells; i < (b + 1) * blockCells; ++i)
                               {
                                   if (i >= cells.size())
                                   {
                                       *out++ = 0.0f;
                                       continue;
                                   }
                                   const float value =
                                       static_cast<float>(1.0 / (1.0 + std::exp(-m_Linear[cells[i] * n + k])));
                                   largestOfPart = std::max(largestOfPart, std::fabs(value));
                                   finiteOfPart = finiteOfPart && std::isfinite(value);
                                   *out++ = value;
                               }
                       partLargest[part] = largestOfPart;
                       partFinite[part] = finiteOfPart;
                   });
    largest = 0;
    finite = true;
    for (std::size_t part = 0; part < parts.Count(); ++part)
    {
        largest = std::max(largest, partLargest[part]);
        finite = finite && partFinite[part] != 0;
    }
    Buffer<double>().swap(m_Linear);
    return suitability;
}

LandSystemAllocation::LandSystemAllocation(AllocationModel model, int rows, int cols,
                                           const std::vector<std::uint8_t>& movable)
    : m_Model(std::move(model)), m_Rows(rows), m_Cols(cols),
      m_Lambda(static_cast<std::size_t>(m_Model.services), 0.0)
{
    const std::size_t fixed = static_cast<std::size_t>(std::count(movable.begin(), movable.end(), 0));
    m_MovableCells.reserve(movable.size() - fixed);
    m_FixedCells.reserve(fixed);
    for (std::size_t c = 0; c < movable.size(); ++c)
        (movable[c] ? m_MovableCells : m_FixedCells).push_back(c);
    m_Random = static_cast<std::uint64_t>(m_Model.seed) ^ 0x5DEECE66Dull;

    const std::size_t n = static_cast<std::size_t>(m_Model.landSystems);
    m_Elasticities.resize(n);
    m_Draws.assign(n, 0);
    m_DrawIndex.assign(n * n, -1);
    for (std::size_t k = 0; k < n; ++k)
    {
        m_Elasticities[k] = static_cast<float>(m_Model.elasticities[k]);
        m_ElasticityMagnitude =
            std::max(m_ElasticityMagnitude, static_cast<double>(std::fabs(m_Elasticities[k])));
        if (!std::isfinite(m_Elasticities[k]))
            m_ElasticityMagnitude = std::numeric_limits<double>::infinity();
        for (std::size_t to = 0; to < n; ++to)
            if (to == k || m_Model.allowed[k * n + to])
                m_DrawIndex[k * n + to] = static_cast<std::int32_t>(m_Draws[k]++);
    }
}

LandSystemAllocation::LandSystemAllocation(AllocationModel model, int rows, int cols,
                                           std::vector<std::uint8_t> movable, SuitabilityBuilder& suitability)
    : LandSystemAllocation(std::move(model), rows, cols, movable)
{
    float largest = 0;
    bool finite = true;
    m_Suitability = suitability.FinishInBlocks(m_MovableCells, Lanes, largest, finite);
    m_Workers = suitability.TakeWorkers();
    m_SuitabilityMagnitude = finite ? largest : std::numeric_limits<double>::infinity();
}

LandSystemAllocation::LandSystemAllocation(AllocationModel model, int rows, int cols,
                                           std::vector<std::uint8_t> movable, std::vector<float> suitability)
    : LandSystemAllocation(std::move(model), rows, cols, movable)
{
    m_Workers = std::make_unique<Workers>(m_Model.threads);
    m_Suitability.assign(suitability.begin(), suitability.end());
    std::vector<float>().swap(suitability);
    const std::size_t n = static_cast<std::size_t>(m_Model.landSystems);
    // The suitabilities of the movable cells, in blocks as the scores, moved within their own memory: a
    // block's values come from cells at or after its own place, so that nothing is overwritten before
    // it is read.
    const std::size_t cells = m_MovableCells.size();
    const std::size_t blocks = (cells + Lanes - 1) / Lanes;
    if (m_Suitability.size() < blocks * Lanes * n)
        m_Suitability.resize(blocks * Lanes * n);
    std::vector<float> block(Lanes * n);
    float largest = 0;
    bool finite = true;
    for (std::size_t b = 0; b < blocks; ++b)
    {
        std::fill(block.begin(), block.end(), 0.0f);
        for (std::size_t i = b * Lanes; i < std::min(cells, (b + 1) * Lanes); ++i)
            for (std::size_t k = 0; k < n; ++k)
            {
                const float value = m_Suitability[m_MovableCells[i] * n + k];
                block[k * Lanes + i % Lanes] = value;
                largest = std::max(largest, std::fabs(value));
                finite = finite && std::isfinite(value);
            }
        std::copy(block.begin(), block.end(),
                  m_Suitability.begin() + static_cast<std::ptrdiff_t>(b * Lanes * n));
    }
    m_Suitability.resize(blocks * Lanes * n);
    m_SuitabilityMagnitude = finite ? largest : std::numeric_limits<double>::infinity();
}

void LandSystemAllocation::SetNeighbourhoods(NeighbourhoodModel neighbourhoods)
{
    m_Neighbourhoods = std::move(neighbourhoods);
    m_Neighbourhoods.regressions.resize(static_cast<std::size_t>(m_Model.landSystems));
    m_HasNeighbourhoods = true;
}

std::vector<double> LandSystemAllocation::Supply(const Buffer<std::int32_t>& map) const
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
    // The kernel is applied one offset at a time over a whole row, so the inner loop is a plain
    // multiply-add over contiguous cells; a row takes every offset while it is in the cache. Each
    // cell adds its neighbours in the kernel's order.
    struct Offset
    {
        int dy, dx;
        float weight;
    };
    const int r = neighbourhood.radius;
    const int side = 2 * r + 1;
    std::vector<Offset> offsets;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
        {
            const float weight =
                static_cast<float>(neighbourhood.kernel[static_cast<std::size_t>((dy + r) * side + dx + r)]);
            if (weight != 0.0f)
                offsets.push_back({dy, dx, weight});
        }
    // Each row is written from the source alone: the rows are shared out in parts.
    const Parts parts(static_cast<std::size_t>(m_Rows), 1, *m_Workers, Workers::LeastCells / static_cast<std::size_t>(m_Cols));
    m_Workers->Run(
        parts.Count(),
        [&](std::size_t part)
        {
            for (int row = static_cast<int>(parts.Begin(part)), partEnd = static_cast<int>(parts.Begin(part + 1)); row < partEnd; ++row)
            {
                float* out = target.data() + static_cast<std::size_t>(row) * m_Cols;
                std::fill(out, out + m_Cols, 0.0f);
                for (const Offset& offset : offsets)
                {
                    if (row + offset.dy < 0 || row + offset.dy >= m_Rows)
                        continue;
                    const int colBegin = std::max(0, -offset.dx), colEnd = std::min(m_Cols, m_Cols - offset.dx);
                    if (colEnd <= colBegin)
                        continue;
                    const std::size_t from =
                        static_cast<std::size_t>(row + offset.dy) * m_Cols + offset.dx + colBegin;
                    AddScaled(out + colBegin, source.data() + from, offset.weight,
                              static_cast<std::size_t>(colEnd - colBegin));
                }
            }
        });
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

void LandSystemAllocation::NeighbourhoodTerms(const Buffer<std::int32_t>& map)
{
    const std::size_t n = static_cast<std::size_t>(m_Model.landSystems);
    const std::size_t cells = map.size();
    const NeighbourhoodSettings& settings = m_Neighbourhoods.settings;
    Buffer<float>& indicator = m_Indicator;
    indicator.resize(cells);

    // The kernel sums of the cells with data depend on the cells without data only, which the
    // allocation never changes: they are kept from year to year while those cells stay the same.
    const bool sameSize = m_Valid.size() == cells;
    m_Valid.resize(cells);
    const Parts parts(cells, 16, *m_Workers, Workers::LeastCells);
    std::vector<std::uint8_t> partsSame(parts.Count(), 1);
    m_Workers->Run(parts.Count(),
                   [&](std::size_t part)
                   {
                       bool same = sameSize;
                       for (std::size_t c = parts.Begin(part), partEnd = parts.Begin(part + 1); c < partEnd; ++c)
                       {
                           const float valid = map[c] == NoDataCode ? 0.0f : 1.0f;
                           same = same && m_Valid[c] == valid;
                           m_Valid[c] = valid;
                       }
                       partsSame[part] = same;
                   });
    const bool sameCellsWithData =
        std::find(partsSame.begin(), partsSame.end(), std::uint8_t(0)) == partsSame.end();
    if (!sameCellsWithData)
        m_Denominators.clear();

    m_NeighbourhoodConstants.assign(n, 0.0f);
    for (std::size_t k = 0; k < n; ++k)
        m_NeighbourhoodConstants[k] = static_cast<float>(m_Neighbourhoods.regressions[k].constant);
    m_NeighbourhoodPasses.clear();
    std::vector<std::size_t> denominators;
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
        // With finite weights whose magnitudes add up to a finite float, every share is finite and a
        // factor of 0 adds a zero to a term that is never -0: the term stays as it is.
        double weights = 0;
        for (const double weight : neighbourhood.kernel)
            weights += std::fabs(static_cast<double>(static_cast<float>(weight)));
        if (weights < 1e30)
            factors.erase(std::remove_if(factors.begin(), factors.end(),
                                         [](const std::pair<std::size_t, float>& factor)
                                         { return factor.second == 0.0f; }),
                          factors.end());
        if (factors.empty())
            continue;
        Denominator(neighbourhood);
        for (std::size_t d = 0; d < m_Denominators.size(); ++d)
            if (m_Denominators[d].radius == neighbourhood.radius && m_Denominators[d].kernel == neighbourhood.kernel)
            {
                denominators.push_back(d);
                break;
            }
        std::vector<float> contributes(n, 0.0f);
        for (int code : neighbourhood.contributing)
            contributes[static_cast<std::size_t>(code)] = 1.0f;
        const std::int32_t* codes = map.data();
        float* indicators = indicator.data();
        // A few contributing land systems are compared with four cells at once; codes outside 0 to N-1
        // (no data among them) turn into large unsigned numbers, which the table does not hold.
        std::vector<std::int32_t> members;
        for (std::size_t k = 0; k < n; ++k)
            if (contributes[k] != 0.0f)
                members.push_back(static_cast<std::int32_t>(k));
        const bool compare = members.size() <= ComparedMembers;
        m_Workers->Run(parts.Count(),
                       [&, codes, indicators](std::size_t part)
                       {
                           std::size_t c = parts.Begin(part);
                           const std::size_t partEnd = parts.Begin(part + 1);
                           if (compare)
                               for (; c + Lanes <= partEnd; c += Lanes)
                               {
                                   Int4 code;
                                   std::memcpy(&code, codes + c, sizeof code);
                                   Int4 in = Splat(0);
                                   for (const std::int32_t member : members)
                                       in |= code == Int4{member, member, member, member};
                                   Store4(indicators + c,
                                          reinterpret_cast<Float4>(in & reinterpret_cast<Int4>(SplatFloat(1.0f))));
                               }
                           for (; c < partEnd; ++c)
                           {
                               const std::uint32_t code = static_cast<std::uint32_t>(codes[c]);
                               indicators[c] = code < n ? contributes[code] : 0.0f;
                           }
                       });
        const std::size_t pass = m_NeighbourhoodPasses.size();
        if (m_Numerators.size() <= pass)
            m_Numerators.emplace_back();
        m_Numerators[pass].resize(cells);
        ApplyKernel(neighbourhood, indicator, m_Numerators[pass]);
        NeighbourhoodPass added;
        added.numerator = m_Numerators[pass].data();
        added.factors = factors;
        m_NeighbourhoodPasses.push_back(std::move(added));
    }
    for (std::size_t pass = 0; pass < m_NeighbourhoodPasses.size(); ++pass)
        m_NeighbourhoodPasses[pass].denominator = m_Denominators[denominators[pass]].values.data();
}

void LandSystemAllocation::BuildScores(const Buffer<std::int32_t>& map, const std::vector<float>* terms)
{
    const std::size_t n = static_cast<std::size_t>(m_Model.landSystems);
    if (m_HasNeighbourhoods)
        NeighbourhoodTerms(map);
    m_Settled.valid = false;
    // Every score is written below: the buffer keeps its memory from year to year.
    const std::size_t cells = m_MovableCells.size();
    m_Scores.resize((cells + Lanes - 1) / Lanes * Lanes * n);

    // The neighbourhood passes as flat tables.
    const std::size_t passes = m_NeighbourhoodPasses.size();
    std::vector<const float*> passNumerators, passDenominators;
    std::vector<std::size_t> factorEnds, factorLandSystems, constantLandSystems;
    std::vector<float> factorValues, constantValues;
    for (const NeighbourhoodPass& pass : m_NeighbourhoodPasses)
    {
        passNumerators.push_back(pass.numerator);
        passDenominators.push_back(pass.denominator);
        for (const auto& factor : pass.factors)
        {
            factorLandSystems.push_back(factor.first);
            factorValues.push_back(factor.second);
        }
        factorEnds.push_back(factorValues.size());
    }
    for (std::size_t k = 0; k < m_NeighbourhoodConstants.size(); ++k)
        if (m_NeighbourhoodConstants[k] != 0.0f)
        {
            constantLandSystems.push_back(k);
            constantValues.push_back(m_NeighbourhoodConstants[k]);
        }

    // What a run of cells adds up besides its scores: the largest magnitude of the neighbourhood terms
    // and whether all of those are finite, the counts of choices, margin classes and land systems. The
    // runs are merged by sums and maxima, which do not depend on the order.
    struct RunTally
    {
        float largestTerm = 0;
        bool finiteTerms = true;
        Float4 largestTerms = SplatFloat(0.0f);
        Int4 finiteLanes = Splat(0) == Splat(0);
        std::vector<float> blockTerms;
        std::vector<std::int64_t> counts;
    };
    // A cell's neighbourhood terms go to `blockTerms` at `lane`, N values `Lanes` apart: they add up
    // from 0, pass by pass and factor by factor in the order read, then the constants.
    auto cellTerms = [&](RunTally& tally, std::size_t i, std::size_t lane) PARCELIA_INLINE
    {
        float* terms = tally.blockTerms.data() + lane;
        const std::size_t cell = m_MovableCells[i];
        for (std::size_t k = 0; k < n; ++k)
            terms[k * Lanes] = 0.0f;
        std::size_t factor = 0;
        for (std::size_t pass = 0; pass < passes; ++pass)
        {
            const float share = passDenominators[pass][cell];
            if (share == 0.0f)
            {
                factor = factorEnds[pass];
                continue;
            }
            const float within = passNumerators[pass][cell];
            for (; factor < factorEnds[pass]; ++factor)
                terms[factorLandSystems[factor] * Lanes] += factorValues[factor] * within / share;
        }
        for (std::size_t c = 0; c < constantValues.size(); ++c)
            terms[constantLandSystems[c] * Lanes] += constantValues[c];
        for (std::size_t k = 0; k < n; ++k)
        {
            tally.largestTerm = std::max(tally.largestTerm, std::fabs(terms[k * Lanes]));
            tally.finiteTerms = tally.finiteTerms && std::isfinite(terms[k * Lanes]);
        }
    };
    // The terms of the cells of whole block `b`: four side by side when the cells are four neighbours
    // in a row, with the same operations for each cell as `cellTerms`.
    auto neighbourhoodTerms = [&](RunTally& tally, std::size_t b, auto landSystems) PARCELIA_INLINE -> const float*
    {
        if (!m_HasNeighbourhoods)
            return nullptr;
        constexpr std::size_t N = decltype(landSystems)::value;
        const std::size_t count = N != 0 ? N : n;
        const std::size_t first = m_MovableCells[b * Lanes];
        if (N == 0 || m_MovableCells[b * Lanes + Lanes - 1] != first + Lanes - 1)
        {
            for (std::size_t lane = 0; lane < Lanes; ++lane)
                cellTerms(tally, b * Lanes + lane, lane);
            return tally.blockTerms.data();
        }
        // The sums stay in registers: each factor's land system is found by comparing it with every
        // land system in turn, which takes the same branches at every block.
        Float4 sums[N != 0 ? N : 1];
#pragma GCC unroll 8
        for (std::size_t k = 0; k < count; ++k)
            sums[k] = SplatFloat(0.0f);
        std::size_t factor = 0;
        for (std::size_t pass = 0; pass < passes; ++pass)
        {
            const Float4 share = Load4(passDenominators[pass] + first);
            const Int4 none = share == SplatFloat(0.0f);
            const Float4 within = Load4(passNumerators[pass] + first);
            for (const std::size_t end = factorEnds[pass]; factor < end; ++factor)
            {
                const std::size_t to = factorLandSystems[factor];
                const Float4 added = factorValues[factor] * within / share;
#pragma GCC unroll 8
                for (std::size_t k = 0; k < count; ++k)
                    if (k == to)
                        sums[k] = SelectFloat(none, sums[k], sums[k] + added);
            }
        }
        for (std::size_t c = 0; c < constantValues.size(); ++c)
        {
            const std::size_t to = constantLandSystems[c];
#pragma GCC unroll 8
            for (std::size_t k = 0; k < count; ++k)
                if (k == to)
                    sums[k] += constantValues[c];
        }
        for (std::size_t k = 0; k < count; ++k)
        {
            const Float4 magnitude =
                reinterpret_cast<Float4>(reinterpret_cast<Int4>(sums[k]) & Splat(0x7FFFFFFF));
            tally.largestTerms = Higher(magnitude, tally.largestTerms);
            tally.finiteLanes &= (sums[k] - sums[k]) == SplatFloat(0.0f);
            Store4(tally.blockTerms.data() + k * Lanes, sums[k]);
        }
        return tally.blockTerms.data();
    };
    SettledChoices& settled = m_Settled;
    const std::size_t blocks = cells / Lanes;
    const std::size_t* movableCells = m_MovableCells.data();
    const std::int32_t* codes = map.data();
    const float* suitability = m_Suitability.data();
    float* scores = m_Scores.data();
    const std::int32_t* drawIndex = m_DrawIndex.data();
    const float* elasticities = m_Elasticities.data();
    const std::size_t* draws = m_Draws.data();

    // The cells take their tie-breaking draws in turn, so a run of blocks starts its draws where the
    // runs before it end: the generator's draws depend only on their place in its sequence.
    const Parts parts(blocks, 1, *m_Workers, Workers::LeastCells / Lanes);
    if (terms != nullptr)
        StartSettling(parts);
    std::vector<RunTally> tallies(parts.Count() + 1);
    std::vector<std::uint64_t> drawsBefore(parts.Count() + 1, 0);
    for (RunTally& tally : tallies)
    {
        tally.blockTerms.resize(m_HasNeighbourhoods ? n * Lanes : 0);
        tally.counts.assign(n, 0);
    }
    m_Workers->Run(parts.Count(),
                   [&](std::size_t part)
                   {
                       std::uint64_t runDraws = 0;
                       for (std::size_t i = parts.Begin(part) * Lanes, end = parts.Begin(part + 1) * Lanes; i < end;
                            ++i)
                           runDraws += draws[static_cast<std::size_t>(codes[movableCells[i]])];
                       drawsBefore[part + 1] = runDraws;
                   });
    for (std::size_t part = 0; part < parts.Count(); ++part)
        drawsBefore[part + 1] += drawsBefore[part];
    if (m_PartTies.size() < parts.Count())
        m_PartTies.resize(parts.Count());

    // Every score with its tie-breaking draws; the draws of a run of whole blocks are made at once. The
    // choices at `terms` are settled run by run, while the run's scores are still in the nearest cache.
    m_Workers->Run(
        parts.Count(),
        [&](std::size_t part)
        {
            RunPass(
                n,
                [&](auto landSystems) PARCELIA_INLINE
                {
                    constexpr std::size_t N = decltype(landSystems)::value;
                    const std::size_t count = N != 0 ? N : n;
                    RunTally& tally = tallies[part];
                    Buffer<float>& ties = m_PartTies[part];
                    std::uint64_t random = m_Random + drawsBefore[part] * RandomIncrement;
                    const std::size_t end = parts.Begin(part + 1);
                    for (std::size_t b = parts.Begin(part); b < end;)
                    {
                        const std::size_t runBegin = b;
                        std::size_t last = b, runDraws = 0;
                        do
                        {
                            for (std::size_t lane = 0; lane < Lanes; ++lane)
                                runDraws += draws[static_cast<std::size_t>(codes[movableCells[last * Lanes + lane]])];
                            ++last;
                        } while (last < end && runDraws < TieRun);
                        ties.resize(runDraws);
                        DrawTies(random, ties.data(), runDraws);
                        const float* tie = ties.data();
                        for (; b < last; ++b)
                        {
                            const std::size_t offset = b * Lanes * count;
                            const float* neighbourhood = neighbourhoodTerms(tally, b, landSystems);
                            std::size_t current[Lanes];
                            const float* cellTies[Lanes];
                            const std::int32_t* cellIndex[Lanes];
                            for (std::size_t lane = 0; lane < Lanes; ++lane)
                            {
                                current[lane] = static_cast<std::size_t>(codes[movableCells[b * Lanes + lane]]);
                                cellTies[lane] = tie;
                                cellIndex[lane] = drawIndex + current[lane] * count;
                                tie += draws[current[lane]];
                            }
                            ScoreBlock(suitability + offset, neighbourhood, current, cellTies, cellIndex,
                                       elasticities, count, scores + offset);
                        }
                        if (terms != nullptr)
                            SettleBlocksOf<N>(scores + runBegin * Lanes * count, last - runBegin, count,
                                              terms->data(), settled.choices.data() + runBegin * Lanes,
                                              settled.classes.data() + runBegin * Lanes,
                                              settled.partClassSizes[part].data(), tally.counts.data());
                    }
                });
        });
    m_Random += drawsBefore[parts.Count()] * RandomIncrement;

    RunTally& rest = tallies[parts.Count()];
    if (blocks * Lanes < cells)
    {
        const std::size_t first = blocks * Lanes;
        std::size_t runDraws = 0;
        for (std::size_t i = first; i < cells; ++i)
            runDraws += draws[static_cast<std::size_t>(codes[movableCells[i]])];
        Buffer<float>& ties = m_Ties;
        ties.resize(runDraws);
        DrawTies(m_Random, ties.data(), runDraws);
        const float* tie = ties.data();
        for (std::size_t i = first; i < cells; ++i)
        {
            const std::size_t current = static_cast<std::size_t>(codes[movableCells[i]]);
            const std::size_t offset = ScoreOffset(i, n);
            const float* neighbourhood = nullptr;
            if (m_HasNeighbourhoods)
            {
                cellTerms(rest, i, 0);
                neighbourhood = rest.blockTerms.data();
            }
            ScoreOneCell(suitability + offset, neighbourhood, current, tie, drawIndex + current * n, elasticities,
                         n, scores + offset);
            tie += draws[current];
        }
        if (terms != nullptr)
            for (std::size_t i = first; i < cells; ++i)
            {
                float margin = 0;
                const std::size_t chosen = SettleCell(scores + ScoreOffset(i, n), Lanes, terms->data(), n, margin);
                settled.choices[i] = static_cast<std::uint8_t>(chosen);
                ++rest.counts[chosen];
                const std::uint8_t margins = MarginClass(margin);
                settled.classes[i] = margins;
                ++settled.partClassSizes[parts.Count()][margins];
            }
    }

    // The largest magnitude of what adds up to a score, and whether all of it is finite.
    float largestTerm = 0;
    bool finiteTerms = true;
    std::vector<std::int64_t> counts(n, 0);
    for (const RunTally& tally : tallies)
    {
        largestTerm = std::max(largestTerm, tally.largestTerm);
        finiteTerms = finiteTerms && tally.finiteTerms;
        for (std::size_t lane = 0; lane < Lanes; ++lane)
        {
            largestTerm = std::max(largestTerm, tally.largestTerms[lane]);
            finiteTerms = finiteTerms && tally.finiteLanes[lane] != 0;
        }
        for (std::size_t k = 0; k < n; ++k)
            counts[k] += tally.counts[k];
    }
    double magnitude = m_SuitabilityMagnitude + m_ElasticityMagnitude + TieBreak;
    if (m_HasNeighbourhoods)
        magnitude += finiteTerms ? largestTerm : std::numeric_limits<double>::infinity();
    m_ScoreMagnitude = magnitude;
    if (terms != nullptr)
        Settled(*terms, counts);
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
    const Parts parts(blocks, 1, *m_Workers, Workers::LeastCells / Lanes);
    std::vector<std::int64_t> partCounts(parts.Count() * n, 0);
    m_Workers->Run(parts.Count(),
                   [&](std::size_t part)
                   {
                       const std::size_t begin = parts.Begin(part);
                       CountBlocks(scores + begin * Lanes * n, nullptr, parts.Begin(part + 1) - begin, n, terms.data(),
                                   partCounts.data() + part * n);
                   });
    for (std::size_t part = 0; part < parts.Count(); ++part)
        for (std::size_t k = 0; k < n; ++k)
            counts[k] += partCounts[part * n + k];
    for (std::size_t i = blocks * Lanes; i < cells; ++i)
        ++counts[Choose(scores + ScoreOffset(i, n), Lanes, terms.data(), n)];
}

bool LandSystemAllocation::MaySettle() const
{
    return !m_Model.recountEveryCell && m_Model.landSystems <= 256 &&
           m_MovableCells.size() <= std::numeric_limits<std::uint32_t>::max();
}

double LandSystemAllocation::RoundingReach(double termsMagnitude) const
{
    // A float sum is off by at most 2^-24 of its magnitude; a choice compares sums of sums. Sixteen
    // times that of the largest possible value covers every rounding with room to spare, and 2^-100
    // those of values too small for full precision.
    const double magnitude = m_ScoreMagnitude + termsMagnitude;
    const double reach = 16 * std::ldexp(magnitude, -24) + std::ldexp(1.0, -100);
    return magnitude <= LargestSettledMagnitude ? reach : std::numeric_limits<double>::infinity();
}

void LandSystemAllocation::Settle(const std::vector<float>& terms, std::vector<std::int64_t>& counts)
{
    const std::size_t n = static_cast<std::size_t>(m_Model.landSystems);
    const std::size_t cells = m_MovableCells.size();
    SettledChoices& settled = m_Settled;
    std::fill(counts.begin(), counts.end(), 0);
    const float* scores = m_Scores.data();
    const std::size_t blocks = cells / Lanes;
    const Parts parts(blocks, 1, *m_Workers, Workers::LeastCells / Lanes);
    StartSettling(parts);
    std::vector<std::int64_t> partCounts(parts.Count() * n, 0);
    m_Workers->Run(parts.Count(),
                   [&](std::size_t part)
                   {
                       const std::size_t begin = parts.Begin(part);
                       SettleBlocks(scores + begin * Lanes * n, parts.Begin(part + 1) - begin, n, terms.data(),
                                    settled.choices.data() + begin * Lanes, settled.classes.data() + begin * Lanes,
                                    settled.partClassSizes[part].data(), partCounts.data() + part * n);
                   });
    for (std::size_t part = 0; part < parts.Count(); ++part)
        for (std::size_t k = 0; k < n; ++k)
            counts[k] += partCounts[part * n + k];
    std::size_t* tail = settled.partClassSizes[parts.Count()].data();
    for (std::size_t i = blocks * Lanes; i < cells; ++i)
    {
        float margin = 0;
        const std::size_t chosen = SettleCell(scores + ScoreOffset(i, n), Lanes, terms.data(), n, margin);
        settled.choices[i] = static_cast<std::uint8_t>(chosen);
        ++counts[chosen];
        const std::uint8_t margins = MarginClass(margin);
        settled.classes[i] = margins;
        ++tail[margins];
    }
    Settled(terms, counts);
}

void LandSystemAllocation::StartSettling(const Parts& parts)
{
    const std::size_t cells = m_MovableCells.size();
    SettledChoices& settled = m_Settled;
    settled.choices.resize(cells);
    settled.classes.resize(cells);
    // The parts of whole blocks, then the cells after the last whole block.
    settled.partBegins.resize(parts.Count() + 2);
    for (std::size_t part = 0; part <= parts.Count(); ++part)
        settled.partBegins[part] = parts.Begin(part) * Lanes;
    settled.partBegins[parts.Count() + 1] = cells;
    settled.partClassSizes.resize(parts.Count() + 1);
    for (ClassTally& tally : settled.partClassSizes)
        tally.assign(Lanes * Classes, 0);
}

void LandSystemAllocation::Settled(const std::vector<float>& terms, const std::vector<std::int64_t>& counts)
{
    SettledChoices& settled = m_Settled;
    settled.terms = terms;
    settled.termsMagnitude = 0;
    for (const float term : terms)
        settled.termsMagnitude = std::isfinite(term)
                                     ? std::max(settled.termsMagnitude, static_cast<double>(std::fabs(term)))
                                     : std::numeric_limits<double>::infinity();
    const double reach = RoundingReach(settled.termsMagnitude);
    settled.counts = counts;
    settled.classSizes.assign(Classes, 0);
    for (const ClassTally& tally : settled.partClassSizes)
        AddClassSizes(tally, settled.classSizes);
    settled.valid = reach < std::numeric_limits<double>::infinity();
    if (settled.valid)
        CollectCandidates();
}

void LandSystemAllocation::CollectCandidates()
{
    const std::size_t n = static_cast<std::size_t>(m_Model.landSystems);
    const std::size_t cells = m_MovableCells.size();
    SettledChoices& settled = m_Settled;
    // Class 0 always; then whole classes while they fit within the share.
    std::size_t total = settled.classSizes[0];
    int last = 0;
    while (last < HighestClass &&
           total + settled.classSizes[static_cast<std::size_t>(last) + 1] <= cells / CandidateShare)
        total += settled.classSizes[static_cast<std::size_t>(++last)];
    settled.lastClass = last;
    const std::size_t classes = static_cast<std::size_t>(last) + 1;
    settled.classEnds.resize(classes);
    // The candidates of each class in the order of the parts in which the cells were settled: a part
    // puts its candidates of a class after those of the parts before it. The cells of the classes
    // above the last go to a place of the part's own after the candidates, which takes whatever they
    // write: a pass without a branch that depends on the cell.
    const std::size_t parts = settled.partClassSizes.size();
    std::vector<std::size_t> next(parts * Classes, 0);
    std::size_t end = 0;
    for (std::size_t c = 0; c < classes; ++c)
    {
        for (std::size_t part = 0; part < parts; ++part)
        {
            next[part * Classes + c] = end;
            for (std::size_t lane = 0; lane < Lanes; ++lane)
                end += settled.partClassSizes[part][lane * Classes + c];
        }
        settled.classEnds[c] = end;
    }
    for (std::size_t part = 0; part < parts; ++part)
        std::fill(next.begin() + static_cast<std::ptrdiff_t>(part * Classes + classes),
                  next.begin() + static_cast<std::ptrdiff_t>((part + 1) * Classes), total + part);
    settled.candidates.resize(total + parts);
    settled.candidateChoices.resize(total + parts);
    settled.candidateScores.resize((total + parts + Lanes - 1) / Lanes * Lanes * n);
    m_Workers->Run(parts,
                   [&](std::size_t part)
                   {
                       GatherCandidates(settled.partBegins[part], settled.partBegins[part + 1], n,
                                        settled.classes.data(), settled.choices.data(), m_Scores.data(),
                                        static_cast<std::uint8_t>(last), next.data() + part * Classes,
                                        settled.candidates.data(), settled.candidateChoices.data(),
                                        settled.candidateScores.data());
                   });
    settled.candidates.resize(total);
    settled.candidateChoices.resize(total);
}

std::size_t LandSystemAllocation::Unsettled(const std::vector<float>& terms)
{
    SettledChoices& settled = m_Settled;
    if (!settled.valid)
        return NotSettled;
    // With real numbers, a choice stands while the terms spread apart by less than its margin: a
    // change that adds the same to every term changes no choice. The rounding of floats adds at most
    // `RoundingReach`.
    double lowest = 0, highest = 0, magnitude = settled.termsMagnitude;
    for (std::size_t k = 0; k < terms.size(); ++k)
    {
        if (!std::isfinite(terms[k]))
            return NotSettled;
        const double change = static_cast<double>(terms[k]) - static_cast<double>(settled.terms[k]);
        lowest = std::min(lowest, change);
        highest = std::max(highest, change);
        magnitude = std::max(magnitude, static_cast<double>(std::fabs(terms[k])));
    }
    const double reach = (highest - lowest) * (1 + std::ldexp(1.0, -40)) + RoundingReach(magnitude);
    if (!(reach < std::numeric_limits<float>::max()))
        return NotSettled;
    float bound = static_cast<float>(reach);
    if (static_cast<double>(bound) < reach)
        bound = std::nextafter(bound, std::numeric_limits<float>::infinity());
    const int reached = MarginClass(bound);
    if (reached > settled.lastClass)
        return NotSettled;
    return settled.classEnds[static_cast<std::size_t>(reached)];
}

bool LandSystemAllocation::CountSettled(const std::vector<float>& terms, std::vector<std::int64_t>& counts)
{
    const std::size_t unsettled = Unsettled(terms);
    if (unsettled == NotSettled)
        return false;
    const std::size_t n = static_cast<std::size_t>(m_Model.landSystems);
    const SettledChoices& settled = m_Settled;
    counts = settled.counts;
    const float* scores = settled.candidateScores.data();
    const std::size_t blocks = unsettled / Lanes;
    const Parts parts(blocks, 1, *m_Workers, Workers::LeastCells / Lanes);
    std::vector<std::int64_t> partCounts(parts.Count() * n, 0);
    m_Workers->Run(parts.Count(),
                   [&](std::size_t part)
                   {
                       const std::size_t begin = parts.Begin(part);
                       CountBlocks(scores + begin * Lanes * n, settled.candidateChoices.data() + begin * Lanes,
                                   parts.Begin(part + 1) - begin, n, terms.data(), partCounts.data() + part * n);
                   });
    for (std::size_t part = 0; part < parts.Count(); ++part)
        for (std::size_t k = 0; k < n; ++k)
            counts[k] += partCounts[part * n + k];
    for (std::size_t at = blocks * Lanes; at < unsettled; ++at)
    {
        const std::size_t chosen = Choose(scores + ScoreOffset(at, n), Lanes, terms.data(), n);
        const std::size_t before = settled.candidateChoices[at];
        if (chosen != before)
        {
            ++counts[chosen];
            --counts[before];
        }
    }
    return true;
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

YearResult LandSystemAllocation::AllocateYear(Buffer<std::int32_t>& map,
                                              const std::vector<double>& demand)
{
    const std::size_t n = static_cast<std::size_t>(m_Model.landSystems);
    const std::size_t s = static_cast<std::size_t>(m_Model.services);
    if (demand.size() != s)
        throw ParceliaError(InternalError, "A demand of " + std::to_string(demand.size()) + " services for " +
                                               std::to_string(s) + " services.");
    // The first iteration's choices are settled while the scores are built.
    const bool maySettle = MaySettle();
    std::vector<float> terms(n);
    DemandTerms(m_Lambda, terms);
    BuildScores(map, maySettle ? &terms : nullptr);

    // What the cells that do not change supply: the land systems of the cells that may not change, which
    // the caller may have changed since the year before.
    std::vector<std::int64_t> fixedCounts(n, 0);
    {
        // Four tallies a part taken in turn, so that a run of cells of one land system does not wait on
        // one counter; codes outside 0 to N-1 go to a tally of their own, N.
        const Parts parts(m_FixedCells.size(), 4, *m_Workers, Workers::LeastCells);
        const std::size_t width = 4 * (n + 1);
        std::vector<std::int64_t> tallies(parts.Count() * width, 0);
        const std::int32_t* codes = map.data();
        const std::size_t* fixedCells = m_FixedCells.data();
        const auto tally = [n](std::int32_t code)
        { return std::min(static_cast<std::size_t>(static_cast<std::uint32_t>(code)), n); };
        m_Workers->Run(parts.Count(),
                       [&](std::size_t part)
                       {
                           std::int64_t* partTallies = tallies.data() + part * width;
                           const std::size_t end = parts.Begin(part + 1);
                           std::size_t i = parts.Begin(part);
                           for (; i + 4 <= end; i += 4)
                               for (std::size_t t = 0; t < 4; ++t)
                                   ++partTallies[t * (n + 1) + tally(codes[fixedCells[i + t]])];
                           for (; i < end; ++i)
                               ++partTallies[tally(codes[fixedCells[i]])];
                       });
        for (std::size_t k = 0; k < n; ++k)
            for (std::size_t part = 0; part < parts.Count(); ++part)
                for (std::size_t t = 0; t < 4; ++t)
                    fixedCounts[k] += tallies[part * width + t * (n + 1) + k];
    }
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
    std::vector<std::int64_t> counts(n), previousCounts;
    std::vector<double> supply(s);
    int unchanged = 0;
    int lastImprovement = 0;
    const int maxIterations = std::max(1, m_Model.maxIterations);
    // The choices are taken from those settled at the year's first terms while the terms stay
    // close to them, and settled anew when they do not; when settling anew does not pay (the terms
    // run away), a pass counts every cell, and settling is tried again after twice as many passes
    // as the last time.
    std::vector<float> previousTerms;
    int servedBySettled = 0, passesSinceSettled = 0, passesBeforeSettling = 1;
    for (int iteration = 1; iteration <= maxIterations; ++iteration)
    {
        DemandTerms(lambda, terms);
        if (!maySettle)
            CountChoices(terms, counts);
        else if (iteration > 1 && terms == previousTerms)
        {
            // The same terms make the same choices: the counts stand.
        }
        else if (iteration > 1 && CountSettled(terms, counts))
            ++servedBySettled;
        else if (iteration == 1)
            counts = m_Settled.counts;
        else if (servedBySettled > 0 || passesSinceSettled >= passesBeforeSettling)
        {
            passesBeforeSettling = servedBySettled > 0 ? 1 : 2 * passesBeforeSettling;
            Settle(terms, counts);
            servedBySettled = 0;
            passesSinceSettled = 0;
        }
        else
        {
            CountChoices(terms, counts);
            ++passesSinceSettled;
        }
        previousTerms = terms;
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
    const std::size_t unsettled = maySettle ? Unsettled(terms) : NotSettled;
    const Parts parts(cells, Lanes, *m_Workers, Workers::LeastCells);
    std::int32_t* codes = map.data();
    const std::size_t* movableCells = m_MovableCells.data();
    if (unsettled == NotSettled)
    {
        m_Workers->Run(parts.Count(),
                       [&](std::size_t part)
                       {
                           for (std::size_t i = parts.Begin(part), partEnd = parts.Begin(part + 1); i < partEnd; ++i)
                               codes[movableCells[i]] = static_cast<std::int32_t>(
                                   Choose(m_Scores.data() + ScoreOffset(i, n), Lanes, terms.data(), n));
                       });
        return result;
    }
    // The candidates' choices go to the settled choices first, a byte per cell, and those to the map
    // in one pass; the settled choices are settled anew at the next year.
    std::uint8_t* choices = m_Settled.choices.data();
    const Parts candidateParts(unsettled, Lanes, *m_Workers, Workers::LeastCells);
    m_Workers->Run(candidateParts.Count(),
                   [&](std::size_t part)
                   {
                       for (std::size_t at = candidateParts.Begin(part), partEnd = candidateParts.Begin(part + 1); at < partEnd; ++at)
                           choices[m_Settled.candidates[at]] = static_cast<std::uint8_t>(
                               Choose(&m_Settled.candidateScores[ScoreOffset(at, n)], Lanes, terms.data(), n));
                   });
    m_Settled.valid = false;
    m_Workers->Run(parts.Count(),
                   [&](std::size_t part)
                   {
                       for (std::size_t i = parts.Begin(part), partEnd = parts.Begin(part + 1); i < partEnd; ++i)
                           codes[movableCells[i]] = choices[i];
                   });
    return result;
}

} // namespace ParceliaProgram

// The pass marker is this source's own: a source after it in a unity batch must not see it.
#undef PARCELIA_INLINE
