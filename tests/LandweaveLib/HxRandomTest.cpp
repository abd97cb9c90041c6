/*
 * Tests a 15-bit random generator and the normal deviates built on it. The functions share one
 * hidden state: Srand(seed) sets it, Srand() reads it and Rand() advances it by one step. The
 * tests reseed to replay a sequence, and they find how many draws a deviate took by comparing
 * states afterwards. The seeds are fixed, so the statistical checks give the same result on each
 * run.
 */
#include "LandweaveLib/HxRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace HxRandomTests
{

namespace
{
std::vector<long> Draws(unsigned long seed, int count)
{
    Srand(seed);
    std::vector<long> draws;
    for (int i = 0; i < count; ++i)
        draws.push_back(Rand());
    return draws;
}
} // namespace

TEST(HxRandom, SequenceAfterSeedOne)
{
    Srand(1);
    EXPECT_EQ(41, Rand());
    EXPECT_EQ(18467, Rand());
    EXPECT_EQ(6334, Rand());
    // The state wraps modulo 2^32 as a 32-bit word, also where long is 64 bits wide.
    uint32_t state = 1;
    // Three steps for the three draws above. The first gives 214013 + 2531011 = 2745024, and
    // 2745024 >> 16 is 41, the first expected draw.
    for (int i = 0; i < 3; ++i)
        state = state * 214013u + 2531011u;
    EXPECT_EQ(state, Srand());
    EXPECT_LE(Srand(), 0xFFFFFFFFul);
}

TEST(HxRandom, StateCanBeTakenAndResumed)
{
    Srand(12345);
    EXPECT_EQ(12345ul, Srand());
    Rand();
    Rand();
    const unsigned long state = Srand();
    const long next = Rand();
    const long afterNext = Rand();
    Srand(state);
    EXPECT_EQ(next, Rand());
    EXPECT_EQ(afterNext, Rand());

    // Only 32 bits of a seed count.
    Srand(0x100000001ul);
    EXPECT_EQ(1ul, Srand());
    EXPECT_EQ(41, Rand());
}

TEST(HxRandom, DrawsStayWithinFifteenBits)
{
    Srand(7);
    for (int i = 0; i < 100000; ++i)
    {
        const long draw = Rand();
        ASSERT_GE(draw, 0);
        ASSERT_LE(draw, 32767);
    }
}

TEST(HxRandom, SumFormsStayWithinTheirBoundsAndAdvanceByTheirDraws)
{
    // The bounds are those of n uniform draws summed, centred and scaled to unit variance: (n / 2)
    // / sqrt(n / 12) = sqrt(3n), so 12 draws reach 6 and 48 reach 12.
    const struct
    {
        std::function<float(float, float)> form;
        int draws;
        float bound;
    } cases[] = {
        {normrand3, 3, 3.0f},
        {normrand12, 12, 6.0f},
        {normrand48, 48, 12.0f},
        {normrand108, 108, 18.0f},
    };
    for (const auto& c : cases)
    {
        Srand(99);
        double sum = 0.0;
        const int count = 2000;
        for (int i = 0; i < count; ++i)
        {
            const float value = c.form(0.0f, 1.0f);
            ASSERT_GE(value, -c.bound);
            ASSERT_LE(value, c.bound);
            sum += value;
        }
        // The mean of 2000 unit deviates has a standard error near 0.022, so 0.1 leaves more than
        // four of them.
        EXPECT_NEAR(0.0, sum / count, 0.1) << c.draws;

        Srand(5);
        c.form(1.0f, 1.0f);
        const unsigned long after = Srand();
        Srand(5);
        for (int i = 0; i < c.draws; ++i)
            Rand();
        EXPECT_EQ(Srand(), after) << c.draws;
    }
}

TEST(HxRandom, NormRand12FollowsItsFormula)
{
    for (unsigned long seed : {1ul, 42ul, 4000000000ul})
    {
        long sum = 0;
        for (long draw : Draws(seed, 12))
            sum += draw;
        // The sum is at most 12 * 32767 = 393204, which a float holds exactly. With every draw at
        // 32767 the result would be 5 + 2 * (12 - 6) = 17.
        const float expected = 5.0f + 2.0f * (static_cast<float>(sum) / 32767.0f - 6.0f);
        Srand(seed);
        EXPECT_FLOAT_EQ(expected, normrand12(5.0f, 2.0f)) << seed;
    }
}

TEST(HxRandom, NormRandIsFiniteAndNormal)
{
    // Seeds whose first draw is 0 or 32767 would give an infinite deviate if those draws were used.
    unsigned long zeroSeed = 0;
    unsigned long topSeed = 0;
    // Zero can stand for "not found yet" because seed 0 is no match itself: 2531011 >> 16 is 38,
    // neither 0 nor 32767.
    for (unsigned long seed = 0; seed < 200000000ul && (zeroSeed == 0 || topSeed == 0); ++seed)
    {
        const uint32_t state = static_cast<uint32_t>(seed) * 214013u + 2531011u;
        const long draw = (state >> 16) & 0x7FFF;
        if (draw == 0 && zeroSeed == 0)
            zeroSeed = seed;
        if (draw == 32767 && topSeed == 0)
            topSeed = seed;
    }
    ASSERT_NE(0ul, zeroSeed);
    ASSERT_NE(0ul, topSeed);
    for (unsigned long seed : {zeroSeed, topSeed})
    {
        Srand(seed);
        const float value = normrand(0.0f, 1.0f);
        EXPECT_TRUE(std::isfinite(value));
        EXPECT_LT(std::fabs(value), 5.0f);
        // Exactly two draws were taken: the skipped one and the one used.
        Srand(seed);
        Rand();
        Rand();
        const unsigned long after = Srand();
        Srand(seed);
        normrand(0.0f, 1.0f);
        EXPECT_EQ(after, Srand());
    }

    // The three regions of the approximation meet the normal quantiles.
    Srand(3);
    double sum = 0.0;
    double squares = 0.0;
    int beyond = 0;
    const int count = 50000;
    for (int i = 0; i < count; ++i)
    {
        const double value = normrand(10.0f, 2.0f);
        ASSERT_TRUE(std::isfinite(value));
        sum += value;
        squares += value * value;
        // About 5 % of normal values lie more than 1.959964 deviations from the mean, here about
        // 2500 of the 50000.
        if (std::fabs(value - 10.0) > 2.0 * 1.959964)
            ++beyond;
    }
    const double mean = sum / count;
    EXPECT_NEAR(10.0, mean, 0.05);
    EXPECT_NEAR(2.0, std::sqrt(squares / count - mean * mean), 0.05);
    EXPECT_NEAR(0.05, static_cast<double>(beyond) / count, 0.006);

    Srand(3);
    const float first = normrand(0.0f, 1.0f);
    Srand(3);
    EXPECT_DOUBLE_EQ(first, RandomNormal());
}

} // namespace HxRandomTests
