/*
 * Exercises HxLegendDataAnalyser, which draws its values from a provider when it is constructed,
 * divides an interval into classes and rates the result. The usual path is SetNumberOfClasses,
 * then ComputeClassBounds with an interval and a method code from 0 to 8, then GetBounds or
 * GetIntervals; ComputeFit and GetFit rate the bounds last computed. Small hand-worked cases fix
 * the numbers of the methods and the failure codes, while WalkedFit, a plain second implementation
 * of the rating, is compared with the analyser over many combinations. The last tests cover which
 * values the analyser keeps: no NaN, ascending order, and a capped sample for large data.
 */
#include "../HxRasterTestMaps.h"
#include "HxLegendTestProvider.h"

#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataAnalyser.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapDataProvider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace HxLegendDataAnalyserTests
{
using LegendTest::ListProvider;
using LegendTest::Range;

namespace
{
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Drops the first and last bound, which are the ends of the interval. The bounds must hold at
// least two entries: with no classes there is just one, and the iterator range would run
// backwards.
std::vector<double> Inner(const HxLegendDataAnalyser& analyser)
{
    const std::vector<double>& b = analyser.GetBounds();
    return std::vector<double>(b.begin() + 1, b.end() - 1);
}

// Compares sizes first, so a wrong class count is not read past the end. ASSERT_EQ leaves just
// this helper; the calling test goes on. The number in the message is the index within GetBounds
// when the argument comes from Inner.
void ExpectNear(const std::vector<double>& expected, const std::vector<double>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-9) << "bound " << i + 1;
}
} // namespace

// Computes one small example per method variant and compares the inner bounds with values worked
// out by hand. The ends are compared exactly, because they have to be the entered interval and not
// a rounded result of the method.
TEST(HxLegendDataAnalyser, MethodsGiveTheirInnerBounds)
{
    struct Case
    {
        const char* name;
        // Left empty for methods 0 to 4, which need nothing but the interval; the rows for 5, 6
        // and 7 depend on the data.
        std::vector<double> values;
        int method;
        int classes;
        double lower;
        double upper;
        // The bounds between the two ends, so one fewer than the number of classes.
        std::vector<double> inner;
    };
    const double e = 11.0; // the shifted end of [0, 10]
    // Arithmetic widths grow as 1, 2, 3, 4, giving 1, 3, 6 over [0, 10]. A lower end of 0 is
    // shifted to 1 for methods 2 to 4 and shifted back afterwards, hence the "- 1". Harmonic
    // halves the reciprocals: between 1 and 1/3 lies 2/3, so the bound is 1.5. Quantiles of 1 to
    // 100 start at rank 0, so the first class is [1, 1]. Bertin even splits each side of the mean
    // equally: 0, 1, 2 and 2, 6, 10.
    const Case cases[] = {
        {"linear", {}, 0, 4, 0, 1, {0.25, 0.5, 0.75}},
        {"arithmetic", {}, 1, 4, 0, 10, {1, 3, 6}},
        {"geometric shifted", {}, 2, 2, 0, 10, {std::sqrt(e) - 1}},
        {"geometric", {}, 2, 2, 1, 100, {10}},
        {"over-geometric shifted",
         {},
         3,
         3,
         0,
         10,
         {std::pow(e, 1.0 / 6) - 1, std::pow(e, 1.0 / 6) * std::pow(e, 2.0 / 6) - 1}},
        {"over-geometric", {}, 3, 2, 1, 1000, {std::pow(1000.0, 1.0 / 3)}},
        {"harmonic shifted", {}, 4, 2, 0, 10, {1 / (1 - (1 - 1 / e) / 2) - 1}},
        {"harmonic", {}, 4, 2, 1, 3, {1 / (1 - (1 - 1.0 / 3) / 2)}},
        {"quantiles", Range(1, 100), 5, 4, 1, 100, {1, 26, 51}},
        // Mean 2 over [0, 10].
        {"Bertin even", {0, 0, 0, 0, 10}, 7, 4, 0, 10, {1, 2, 6}},
        {"Bertin odd", {0, 0, 0, 0, 10}, 7, 3, 0, 10, {4.0 / 3, 4.0 / 3 + (16.0 / 3 + 4.0 / 3) / 2}},
        // Mean 5, deviation 5: the outer bounds -5 and 15 are pinned to the interval's ends.
        {"standardised pinned", {0, 10}, 6, 6, 0, 10, {0, 0, 5, 10, 10}},
        {"standardised inside", {4, 6}, 6, 2, 0, 10, {5}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        ListProvider provider(test.values);
        HxLegendDataAnalyser analyser(&provider);
        analyser.SetNumberOfClasses(test.classes);
        // Has to be an ASSERT: after a failure there may be no bounds, and front(), back() and
        // Inner below would read an empty vector.
        ASSERT_EQ(HxLegendDataAnalyser::Success,
                  analyser.ComputeClassBounds(test.lower, test.upper, test.method));
        EXPECT_TRUE(analyser.AreBoundsValid());
        EXPECT_EQ(test.lower, analyser.GetBounds().front());
        EXPECT_EQ(test.upper, analyser.GetBounds().back());
        ExpectNear(test.inner, Inner(analyser));
    }
}

// Covers the two smallest class counts for every method. No classes still succeeds but leaves a
// single bound and no interval; one class gives back exactly the entered interval, whatever the
// method and the data.
TEST(HxLegendDataAnalyser, NoneAndOneClassKeepTheInterval)
{
    ListProvider provider(Range(0, 20));
    HxLegendDataAnalyser analyser(&provider);
    for (int method = 0; method < HxLegendDataAnalyser::NumberOfMethods; ++method)
    {
        SCOPED_TRACE(method);
        // Starts with a stale element, so the check for empty vectors proves that GetIntervals
        // clears its outputs.
        std::vector<double> lower{7};
        std::vector<double> upper{7};
        analyser.SetNumberOfClasses(0);
        ASSERT_EQ(1, analyser.ComputeClassBounds(2, 18, method));
        EXPECT_EQ(1u, analyser.GetBounds().size());
        EXPECT_EQ(0, analyser.GetIntervals(lower, upper));
        EXPECT_TRUE(lower.empty() && upper.empty());

        // The same analyser goes from no classes to one, so results of the previous call must not
        // linger.
        analyser.SetNumberOfClasses(1);
        ASSERT_EQ(1, analyser.ComputeClassBounds(2, 18, method));
        ASSERT_EQ(1, analyser.GetIntervals(lower, upper));
        EXPECT_EQ(2, lower[0]);
        EXPECT_EQ(18, upper[0]);
    }
}

// Fixes the return codes other than success: 3 for an empty or inverted interval when there are no
// values to take a range from, 0 when the method cannot compute bounds, and 4 for an unknown
// method.
TEST(HxLegendDataAnalyser, FailuresAnswerTheirCodes)
{
    ListProvider none({});
    HxLegendDataAnalyser empty(&none);
    empty.SetNumberOfClasses(3);
    EXPECT_EQ(3, empty.ComputeClassBounds(5, 1, 0)) << "an inverted interval without values";
    EXPECT_EQ(3, empty.ComputeClassBounds(1, 1, 0));
    // Methods 5 to 8 work on the values, so a valid interval alone is not enough for them.
    for (int method = 5; method < 9; ++method)
        EXPECT_EQ(0, empty.ComputeClassBounds(0, 1, method)) << method;

    ListProvider some(Range(1, 10));
    HxLegendDataAnalyser analyser(&some);
    analyser.SetNumberOfClasses(3);
    // 9 and -1 lie just outside the valid codes 0 to 8 on either side.
    EXPECT_EQ(4, analyser.ComputeClassBounds(0, 1, 9));
    EXPECT_EQ(4, analyser.ComputeClassBounds(0, 1, -1));
    EXPECT_FALSE(analyser.AreBoundsValid());
    for (int method = 5; method < 9; ++method)
    {
        // The values run from 1 to 10, so none is left after cutting to the interval. The range of
        // the data does not step in here, because [20, 30] is itself a proper interval.
        EXPECT_EQ(0, analyser.ComputeClassBounds(20, 30, method))
            << "no value in [20, 30], method " << method;
        EXPECT_FALSE(analyser.AreBoundsValid());
    }
    // Five values cannot carry six coefficients: a failed computation, not an exception.
    EXPECT_EQ(0, analyser.ComputeClassBounds(1, 5, 8));
    EXPECT_FALSE(analyser.AreBoundsValid());
}

// When the upper end is not above the lower one, the range of the values replaces the interval.
// Here that is [3, 9], which two linear classes split at 6.
TEST(HxLegendDataAnalyser, AnEmptyIntervalTakesTheRangeOfTheValues)
{
    ListProvider provider({3, 4, 4, 4, 9});
    HxLegendDataAnalyser analyser(&provider);
    analyser.SetNumberOfClasses(2);
    ASSERT_EQ(1, analyser.ComputeClassBounds(4, 4, 0));
    ExpectNear({3, 6, 9}, analyser.GetBounds());
    // The rating keeps to the entered interval: the three fours only, all in one class.
    analyser.ComputeFit(0, 4, 4);
    // Three equal values have no variance to explain, so the rating is 0 and not a division by
    // zero.
    EXPECT_EQ(0.0, analyser.GetFit());
    ASSERT_EQ(1, analyser.ComputeClassBounds(8, 2, 5));
    EXPECT_EQ(3, analyser.GetBounds().front());
    // A NaN end does not count as an empty interval.
    EXPECT_EQ(1, analyser.ComputeClassBounds(NaN, 9, 0));
    // The NaN end is carried into the bounds, and the call still reports success.
    EXPECT_TRUE(std::isnan(analyser.GetBounds().front()));
}

// Method 8 fits a polynomial that may dip or overshoot between the data, yet class bounds have to
// ascend and stay inside the interval. Equal neighbours are allowed, which gives classes of no
// width.
TEST(HxLegendDataAnalyser, FifthOrderBoundsNeverDecrease)
{
    // Steps that a fifth-order curve overshoots: the fitted bounds wiggle and are held level.
    std::vector<double> values;
    for (int i = 0; i < 40; ++i)
        values.push_back(i < 20 ? 0 : i < 21 ? 50 : 100);
    ListProvider provider(values);
    HxLegendDataAnalyser analyser(&provider);
    analyser.SetNumberOfClasses(12);
    ASSERT_EQ(1, analyser.ComputeClassBounds(0, 100, 8));
    const std::vector<double>& b = analyser.GetBounds();
    for (std::size_t k = 1; k < b.size(); ++k)
    {
        EXPECT_GE(b[k], b[k - 1]) << k;
        EXPECT_GE(b[k], 0);
        EXPECT_LE(b[k], 100);
    }
    // A straight line is fitted exactly: the bounds are its values at the rank positions.
    ListProvider line(Range(0, 99));
    HxLegendDataAnalyser straight(&line);
    straight.SetNumberOfClasses(4);
    ASSERT_EQ(1, straight.ComputeClassBounds(0, 99, 8));
    // In this data the value at rank r is r itself, so four classes over 100 values meet at 25, 50
    // and 75. The tolerance is wider than in ExpectNear, as the fit solves for six coefficients.
    for (int k = 1; k < 4; ++k)
        EXPECT_NEAR(25.0 * k, straight.GetBounds()[k], 1e-6);
}

// Follows the rating from its zero cases to a worked value. Linear bounds 0, 5, 10 put {0, 0} and
// {10, 10} in classes of their own, so nothing varies within a class and the fit is 1.
TEST(HxLegendDataAnalyser, RatesTheGoodnessOfVarianceFit)
{
    ListProvider split({0, 0, 10, 10});
    HxLegendDataAnalyser analyser(&split);
    analyser.SetNumberOfClasses(2);
    analyser.ComputeFit(0, 0, 10);
    EXPECT_EQ(0.0, analyser.GetFit()) << "no bounds computed yet";
    ASSERT_EQ(1, analyser.ComputeClassBounds(0, 10, 0));
    analyser.ComputeFit(0, 0, 10);
    EXPECT_DOUBLE_EQ(1.0, analyser.GetFit()) << "a perfect split";
    // ComputeFit takes its own interval, independent of the one the bounds were computed for, and
    // replaces the earlier rating of 1 with 0.
    analyser.ComputeFit(0, 11, 20);
    EXPECT_EQ(0.0, analyser.GetFit()) << "no values in the interval";
    analyser.ComputeFit(0, 10, 0);
    EXPECT_EQ(0.0, analyser.GetFit()) << "an inverted interval";

    // {0, 1, 2 | 9}: class means 1 and 9, within (0+1+0+1... ) = 2 over N - n = 2, total over 3.
    ListProvider uneven({0, 1, 2, 9});
    HxLegendDataAnalyser rated(&uneven);
    rated.SetNumberOfClasses(2);
    ASSERT_EQ(1, rated.ComputeClassBounds(0, 10, 0));
    rated.ComputeFit(0, 0, 10);
    // The grand mean is 12 / 4 = 3, so the squared deviations are 9, 4, 1 and 36. The total
    // variance is 50 / 3, and the fit is 1 - 1 / (50 / 3) = 0.94.
    const double total = (9 + 4 + 1 + 36) / 3.0;
    EXPECT_DOUBLE_EQ(1 - (2.0 / 2) / total, rated.GetFit());

    ListProvider none({});
    HxLegendDataAnalyser empty(&none);
    empty.SetNumberOfClasses(2);
    // Linear bounds need no values, so they succeed here and the rating is reached with nothing to
    // rate.
    ASSERT_EQ(1, empty.ComputeClassBounds(0, 10, 0));
    empty.ComputeFit(0, 0, 10);
    EXPECT_EQ(0.0, empty.GetFit());
}

/// The goodness of variance fit as a walk over the values in order computes it, each value moving
/// its class up past every bound it lies above.
double WalkedFit(const HxLegendDataAnalyser& analyser, int transform, double lower, double upper)
{
    const int n = analyser.GetNumberOfClasses();
    const std::vector<double>& b = analyser.GetBounds();
    std::vector<double> values;
    std::vector<double> transformed;
    for (double v : analyser.GetValues())
    {
        if (v >= lower && v <= upper)
        {
            // The two lists stay parallel: the untransformed value picks the class, because the
            // bounds are untransformed, while the transformed one enters the means and variances.
            values.push_back(v);
            transformed.push_back(transform >= 1 && transform <= 4
                                      ? HxLegendDataAnalyser::Transform(transform, v, lower)
                                      : v);
        }
    }
    if (values.empty() || n < 1 || !analyser.AreBoundsValid())
        return 0.0;
    // Moves class l up to the one that holds v, never down, so calls have to follow ascending
    // values and start again from 0 on each pass. A value on a bound stays in the lower class:
    // with bounds 0, 5, 10, 5 gives class 0 and 5.1 gives class 1. The last class takes whatever
    // lies above.
    const auto classOf = [&](double v, int l)
    {
        while (v > b[static_cast<std::size_t>(l) + 1] && l < n - 1)
            ++l;
        return l;
    };
    std::vector<double> means(static_cast<std::size_t>(n), 0.0);
    std::vector<std::size_t> counts(static_cast<std::size_t>(n), 0);
    double grandSum = 0.0;
    int l = 0;
    // The sums run in ascending order of the values. Floating-point addition depends on order, so
    // regrouping them could change the last bit and break the exact comparison in the test below.
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        l = classOf(values[i], l);
        means[static_cast<std::size_t>(l)] += transformed[i];
        grandSum += transformed[i];
        ++counts[static_cast<std::size_t>(l)];
    }
    // An empty class gets its midpoint in place of 0 / 0. The second pass sorts the values into
    // the same classes, so that mean is not read.
    for (std::size_t c = 0; c < means.size(); ++c)
        means[c] = counts[c] > 0 ? means[c] / static_cast<double>(counts[c]) : (b[c] + b[c + 1]) * 0.5;
    const double grandMean = grandSum / static_cast<double>(values.size());
    double within = 0.0;
    double total = 0.0;
    l = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        l = classOf(values[i], l);
        within += (transformed[i] - means[static_cast<std::size_t>(l)]) *
                  (transformed[i] - means[static_cast<std::size_t>(l)]);
        total += (transformed[i] - grandMean) * (transformed[i] - grandMean);
    }
    const std::size_t count = values.size();
    // Divides by N - n only when there are more values than classes; otherwise the unsigned
    // difference would be zero or wrap around.
    if (count > static_cast<std::size_t>(n))
        within /= static_cast<double>(count - static_cast<std::size_t>(n));
    if (count > 1)
        total /= static_cast<double>(count - 1);
    // Without variation, or when the classes explain none of it, the rating is 0, so it does not
    // turn negative.
    return total > 0.0 && total > within ? 1.0 - within / total : 0.0;
}

TEST(HxLegendDataAnalyser, RatingsEqualAWalkOverTheValuesToTheLastBit)
{
    // Values with ties, values on the bounds, gaps that leave classes empty, and intervals that cut
    // the values; every method, several class counts and every transform.
    std::vector<double> values = {-3, -3, 0, 0, 0, 1, 2, 2, 2, 2, 7.5, 8, 8, 40, 41, 41, 41, 42, 300, 1000};
    // 37 and 101 share no factor, so the remainders visit all of 0 to 100 in scattered order. This
    // adds quarter steps from 3 to 28, most of them twice, which makes many ties.
    for (int i = 0; i < 200; ++i)
        values.push_back(static_cast<double>((i * 37) % 101) * 0.25 + 3.0);
    ListProvider provider(values);
    HxLegendDataAnalyser analyser(&provider);
    struct Interval
    {
        double lower;
        double upper;
    };
    for (const Interval interval : {Interval{-3, 1000}, Interval{0, 41}, Interval{2, 8}, Interval{5, 300}})
    {
        for (int classes : {1, 2, 3, 7, 12, 40})
        {
            analyser.SetNumberOfClasses(classes);
            for (int method = 0; method < HxLegendDataAnalyser::NumberOfMethods; ++method)
            {
                // A method that cannot divide this interval leaves no bounds to rate, so the
                // combination is passed over.
                if (analyser.ComputeClassBounds(interval.lower, interval.upper, method) !=
                    HxLegendDataAnalyser::Success)
                    continue;
                for (int transform = 0; transform <= 4; ++transform)
                {
                    analyser.ComputeFit(transform, interval.lower, interval.upper);
                    // Compared with EXPECT_EQ on purpose: the two ways of computing have to agree
                    // bit for bit, not merely within a tolerance.
                    EXPECT_EQ(WalkedFit(analyser, transform, interval.lower, interval.upper), analyser.GetFit())
                        << "interval " << interval.lower << ".." << interval.upper << ", " << classes
                        << " classes, method " << method << ", transform " << transform;
                }
            }
        }
    }
}

TEST(HxLegendDataAnalyser, TransformsTheValuesForTheRating)
{
    struct Case
    {
        int transform;
        double v;
        double lower;
        double expected;
    };
    // Code 1 is the square root of the distance from the lower end, as in sqrt(11 - 2) = 3. Codes
    // 2 and 4 take log10, and 3 the root of a difference of logarithms. Other codes return the
    // value unchanged. Values at or below the shifted lower end give 0.
    const Case cases[] = {
        {0, -7.5, 0, -7.5},
        {1, 9, 0, 3},   // shifted by 1: 9 > 1
        {1, 0.5, 0, 0}, // not above lower + shift
        {1, 11, 2, 3},  // no shift above 0
        {2, 99, 0, 2},  // log10(99 + 1)
        {4, 99, 0, 2},
        {2, 0, 0, 0},                   // log10(1) is not taken
        {2, 100, 5, 2},                 // no shift from 1 up
        {3, 99, 0, 1.4142135623730951}, // sqrt(log10(100) - log10(1))
        {3, 0, 0, 0},
        {7, 3.25, 0, 3.25},
    };
    for (const Case& test : cases)
        EXPECT_NEAR(test.expected, HxLegendDataAnalyser::Transform(test.transform, test.v, test.lower), 1e-12)
            << "transform " << test.transform << " of " << test.v;
}

TEST(HxLegendDataAnalyser, LeavesNaNValuesOut)
{
    ListProvider provider({5, NaN, 1, NaN, 3});
    HxLegendDataAnalyser analyser(&provider);
    // The values come back ascending. The walk in WalkedFit and the front() and back() checks on
    // the sample depend on that order.
    EXPECT_EQ((std::vector<double>{1, 3, 5}), analyser.GetValues());
}

TEST(HxLegendDataAnalyser, SamplesLargeDataKeepingItsRange)
{
    using namespace RasterTest;
    using LandweaveLib::MapData::HxInMemoryRasterMapData;
    // 160000 cells exceed the limit of 100000 values, so the analyser has to sample.
    std::vector<double> cells(400 * 400);
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<double>((i * 7919) % 1000) + 0.5;
    // The other cells lie between 0.5 and 999.5, so these two single cells are the extremes. A
    // plain random sample could miss either, and finding both shows that the range is added on
    // purpose.
    cells[123] = -40;
    cells[4567] = 5000;
    auto map = MakeMap<float>(EInMemory, 400, 400, cells);
    HxRasterMapDataProvider<HxInMemoryRasterMapData<float>> provider(
        static_cast<const HxInMemoryRasterMapData<float>*>(map->GetData()));
    // Has to come before the analyser is built, since its constructor already draws the sample. A
    // fixed seed makes the run repeatable.
    provider.SetSeed(7);
    HxLegendDataAnalyser analyser(&provider);
    EXPECT_EQ(HxLegendDataAnalyser::MaxValues, analyser.GetValues().size());
    EXPECT_EQ(-40, analyser.GetValues().front());
    EXPECT_EQ(5000, analyser.GetValues().back());

    ListProvider small(Range(1, 100000));
    HxLegendDataAnalyser all(&small);
    // No accessor has been called yet, so this count shows that the constructor fetches the
    // values, once.
    EXPECT_EQ(1, small.valueCalls);
    EXPECT_EQ(0, small.sampleCalls) << "100000 values are taken whole";
    ListProvider large(Range(1, 100001));
    HxLegendDataAnalyser sampled(&large);
    EXPECT_EQ(1, large.sampleCalls);
    // One value above the limit is enough to switch to sampling: the provider is asked for 100000
    // out of 100001.
    EXPECT_EQ(100000u, large.askedSize);
    EXPECT_EQ(100001u, large.askedCount);
    EXPECT_EQ(100000u, sampled.GetValues().size());
}

} // namespace HxLegendDataAnalyserTests
