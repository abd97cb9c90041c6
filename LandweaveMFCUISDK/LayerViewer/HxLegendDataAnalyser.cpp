/*
 * Keeps a sorted copy of a provider's values without NaNs, and derives class bounds and a measure
 * of their fit from it. The constructor loads the values, SetNumberOfClasses makes room for the
 * bounds, ComputeClassBounds fills them and GetIntervals hands them out in pairs. ComputeFit rates
 * the current bounds and leaves the fit at 0 unless the last computation succeeded, which
 * m_BoundsValid records. The binary searches and the walk over runs of values rely on the sorted
 * order.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataAnalyser.h"

#include "LandweaveLib/HxLfit.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataProvider.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>

namespace
{
// Fills p with the powers of x from 0 upwards: for x = 3 and six terms 1, 3, 9, 27, 81, 243.
void PolynomialBasis(double x, NRVec<double>& p)
{
    double power = 1.0;
    for (int j = 0; j < p.size(); ++j)
    {
        p[j] = power;
        power *= x;
    }
}

constexpr int PolynomialTerms = 6;
} // namespace

HxLegendDataAnalyser::HxLegendDataAnalyser(HxLegendDataProvider* provider) : m_Provider(provider)
{
    const uint64_t count = m_Provider->GetNumberOfValues();
    // Room for all values at once: growing the vector value by value copied it a score of times, and
    // each larger copy took fresh pages. A sample may overshoot its size by part of a row.
    m_Values.reserve(static_cast<std::size_t>(std::min<uint64_t>(count, MaxValues + MaxValues / 8)));
    if (count > MaxValues)
    {
        m_Provider->GetRandomSample(m_Values, MaxValues, static_cast<unsigned>(count));
        // A sample puts the data's minimum and maximum first and may overshoot its size: cutting the
        // tail keeps both ends of the range.
        if (m_Values.size() > MaxValues)
            m_Values.resize(MaxValues);
    }
    else
        m_Provider->GetValues(m_Values);
    // NaN cells are data to the providers, but they have no place in an order.
    m_Values.erase(std::remove_if(m_Values.begin(), m_Values.end(), [](double v) { return std::isnan(v); }),
                   m_Values.end());
    std::sort(m_Values.begin(), m_Values.end());
}

HxLegendDataAnalyser::~HxLegendDataAnalyser() = default;

// n classes need n + 1 bounds, as neighbours share one. A negative n counts as 0 and leaves a
// single bound.
void HxLegendDataAnalyser::SetNumberOfClasses(int n)
{
    m_NumberOfClasses = std::max(n, 0);
    m_Bounds.resize(static_cast<std::size_t>(m_NumberOfClasses) + 1, 0.0);
}

// Finds the values within the interval, both ends included: for 1, 2, 2, 5 and the interval 2 to
// 5, first is 1 and count is 3. An interval between two values gives count 0.
void HxLegendDataAnalyser::FindRun(double lower, double upper, std::size_t& first, std::size_t& count) const
{
    first = 0;
    count = 0;
    if (m_Values.empty())
        return;
    first = static_cast<std::size_t>(std::lower_bound(m_Values.begin(), m_Values.end(), lower) -
                                     m_Values.begin());
    const auto end = static_cast<std::size_t>(std::upper_bound(m_Values.begin(), m_Values.end(), upper) -
                                              m_Values.begin());
    count = end > first ? end - first : 0;
}

int HxLegendDataAnalyser::ComputeClassBounds(double lower, double upper, int method)
{
    // Cleared before anything can fail, so that each early return leaves the bounds marked as
    // unusable.
    m_BoundsValid = false;
    // An empty or reversed interval asks for the whole range of the data, which needs at least one
    // value.
    if (lower >= upper)
    {
        if (m_Values.empty())
            return EmptyInterval;
        lower = m_Values.front();
        upper = m_Values.back();
    }
    if (method < 0 || method >= NumberOfMethods)
        return UnknownMethod;

    const int n = m_NumberOfClasses;
    std::vector<double>& b = m_Bounds;
    b[0] = lower;
    b[static_cast<std::size_t>(n)] = upper;
    // The upper end after a shift that moves lower to 1, for methods that cannot take zero or
    // negative ends: -4 to 5 becomes 1 to 10.
    const double shiftedEnd = upper + 1.0 - lower;
    // The exponent and width sums grow with the square of the number of classes.
    const int64_t triangle = static_cast<int64_t>(n) * (n + 1) / 2;

    std::size_t first = 0;
    std::size_t count = 0;
    // Methods from FirstDataMethod on place their bounds by the values themselves; those before it
    // need just the two ends.
    if (method >= FirstDataMethod)
    {
        FindRun(lower, upper, first, count);
        if (count < 1)
            return NoValuesInInterval;
    }

    switch (method)
    {
    // Equal widths: 0 to 10 in 5 classes gives 2, 4, 6, 8.
    case 0:
        for (int k = 1; k < n; ++k)
            b[k] = (upper - lower) / n * k + lower;
        break;
    // Class k is k times as wide as the first: 0 to 10 in 4 classes has a triangle of 10 and w =
    // 1, hence 1, 3, 6.
    case 1:
    {
        const double w = (upper - lower) / static_cast<double>(triangle);
        for (int k = 1; k < n; ++k)
            b[k] = b[k - 1] + k * w;
        break;
    }
    // Equal ratios: 1 to 1000 in 3 classes has f = 10, hence 10 and 100. With lower at 0 or less
    // the same is done on the shifted interval and shifted back: 0 to 999 gives 9 and 99.
    case 2:
        if (lower <= 0.0)
        {
            const double f = std::pow(10.0, std::log10(shiftedEnd) / n);
            for (int k = 1; k < n; ++k)
                b[k] = std::pow(f, k) - (1.0 - lower);
        }
        else
        {
            const double f = std::pow(10.0, (std::log10(upper) - std::log10(lower)) / n);
            for (int k = 1; k < n; ++k)
                b[k] = b[k - 1] * f;
        }
        break;
    // The ratio itself grows, with step k multiplying by f to the power k: 1 to 1000000 in 3
    // classes has a triangle of 6 and f = 10, hence 10 and 1000. In the shifted branch the running
    // product is kept apart from the bounds, which are shifted back.
    case 3:
        if (lower <= 0.0)
        {
            const double f = std::pow(10.0, std::log10(shiftedEnd) / static_cast<double>(triangle));
            double shifted = f;
            for (int k = 1; k < n; ++k)
            {
                if (k >= 2)
                    shifted = std::pow(f, k) * shifted;
                b[k] = shifted - (1.0 - lower);
            }
        }
        else
        {
            const double f =
                std::pow(10.0, (std::log10(upper) - std::log10(lower)) / static_cast<double>(triangle));
            for (int k = 1; k < n; ++k)
                b[k] = std::pow(f, k) * b[k - 1];
        }
        break;
    // Equal steps between the reciprocals: 1 to 4 in 3 classes steps by 0.25 from 1 down to 0.25,
    // hence 1/0.75 and 1/0.5.
    case 4:
        for (int k = 1; k < n; ++k)
            b[k] = lower <= 0.0 ? 1.0 / (1.0 - (1.0 - 1.0 / shiftedEnd) / n * k) - 1.0 + lower
                                : 1.0 / (1.0 / lower - (1.0 / lower - 1.0 / upper) / n * k);
        break;
    case 5:
        if (n >= 2)
        {
            const auto last = static_cast<float>(first + count - 1);
            float p = static_cast<float>(first);
            const float s = static_cast<float>(count) / static_cast<float>(n);
            for (int k = 1; k < n; ++k)
            {
                b[k] = m_Values[static_cast<std::size_t>(p)];
                p += s;
                if (p > last)
                    p = last;
            }
        }
        break;
    // Bounds lie one standard deviation apart, centred on the mean: 4 classes give mean - d, mean
    // and mean + d. Clamping can make outer classes empty but keeps the bounds in order.
    case 6:
    {
        double sum = 0.0;
        double squares = 0.0;
        for (std::size_t i = first; i < first + count; ++i)
        {
            sum += m_Values[i];
            squares += m_Values[i] * m_Values[i];
        }
        const double mean = sum / static_cast<double>(count);
        // Rounding can push the difference slightly below zero when the values are nearly equal,
        // and the root would then be NaN.
        const double d = std::sqrt(std::max(0.0, squares / static_cast<double>(count) - mean * mean));
        for (int k = 1; k < n; ++k)
            b[k] = std::clamp((k - n * 0.5) * d + mean, lower, upper);
        break;
    }
    // Splits the stretches below and above the mean into equal widths of their own. For 0 to 10
    // with mean 2, 4 classes step by 1 and then by 4: 1, 2, 6. An odd count gets a middle class of
    // average width across the mean: 5 classes give 0.8, 1.6, 3.6, 6.8.
    case 7:
    {
        double sum = 0.0;
        for (std::size_t i = first; i < first + count; ++i)
            sum += m_Values[i];
        const double mean = sum / static_cast<double>(count);
        const double below = (mean - lower) * 2.0 / n;
        const double above = (upper - mean) * 2.0 / n;
        double x = lower;
        int j = 1;
        for (; (n + 1) * 0.5 > j; ++j)
            b[j] = x += below;
        if (n % 2 == 1)
            b[j++] = x += (above + below) * 0.5;
        for (; j < n; ++j)
            b[j] = x += above;
        break;
    }
    case 8:
        if (!FitPolynomial(first, count, lower, upper))
            return NoValuesInInterval;
        break;
    }
    m_BoundsValid = true;
    return Success;
}

// Fits the sorted values as a fifth-degree polynomial of their rank and reads the bounds off the
// curve at evenly spaced ranks: 25, 50 and 75 for 100 values in 4 classes. The caller must have
// set the first bound already.
bool HxLegendDataAnalyser::FitPolynomial(std::size_t first, std::size_t count, double lower, double upper)
{
    // Six coefficients need six distinct ranks; with fewer the normal equations are singular.
    if (count < PolynomialTerms)
        return false;
    const int size = static_cast<int>(count);
    NRVec<double> x(size);
    NRVec<double> y(size);
    for (int i = 0; i < size; ++i)
    {
        x[i] = i;
        y[i] = m_Values[first + static_cast<std::size_t>(i)];
    }
    // Equal sigmas give all values the same weight, and all six coefficients are fitted.
    const NRVec<double> sigma(1.0, size);
    NRVec<double> a(0.0, PolynomialTerms);
    const NRVec<bool> fitted(true, PolynomialTerms);
    NRMat<double> covariance(PolynomialTerms, PolynomialTerms);
    double chiSquare = 0.0;
    try
    {
        lfit(x, y, sigma, a, fitted, covariance, chiSquare, PolynomialBasis);
    }
    catch (const std::exception&)
    {
        return false;
    }
    const int n = m_NumberOfClasses;
    std::vector<double>& b = m_Bounds;
    for (int k = 1; k < n; ++k)
    {
        const float rank = static_cast<float>(k) * static_cast<float>(count) / static_cast<float>(n);
        double w = 0.0;
        for (int p = 0; p < PolynomialTerms; ++p)
            w += static_cast<double>(static_cast<float>(std::pow(static_cast<double>(rank), p))) * a[p];
        if (w > upper)
            w = upper;
        else if (w < lower)
            w = lower;
        // The fitted curve may dip between ranks; taking the previous bound as a floor keeps the
        // bounds from decreasing.
        b[k] = std::max(w, b[k - 1]);
    }
    return true;
}

double HxLegendDataAnalyser::Transform(int transform, double v, double lower)
{
    switch (transform)
    {
    case 1:
    {
        const double s = lower <= 0.0 ? 1.0 - lower : 0.0;
        return v > lower + s ? std::sqrt(v - lower) : 0.0;
    }
    // Shifts a lower end below 1 up to 1, so that the logarithm starts at 0: with lower -9, the
    // value 90 becomes 100 and gives 2.
    case 2:
    case 4:
    {
        const double a = v + (lower < 1.0 ? 1.0 - lower : 0.0);
        return a > 1.0 ? std::log10(a) : 0.0;
    }
    // The root of the logarithmic distance from lower: with lower 0, the value 9 is shifted to 10
    // and gives 1. Values at or below lower give 0, which keeps the root's argument from going
    // negative.
    case 3:
    {
        const double s = lower <= 0.0 ? 1.0 - lower : 0.0;
        return v > lower ? std::sqrt(std::log10(s + v) - std::log10(lower + s)) : 0.0;
    }
    default:
        return v;
    }
}

// Returns count values starting at the run's first one, either straight from m_Values or from the
// cache. A pointer into the cache holds only until a call with another key refills it.
const double* HxLegendDataAnalyser::Transformed(int transform, double lower, std::size_t first,
                                                std::size_t count)
{
    if (transform < 1 || transform > 4)
        return m_Values.data() + first;
    // The best-method search rates several methods over the same interval: the transformed values
    // are kept for the next rating.
    const int kind = transform == 4 ? 2 : transform;
    // The upper end needs no place in the key, since first and count already fix the run.
    if (!(m_Cache.transform == kind && m_Cache.lower == lower && m_Cache.first == first &&
          m_Cache.values.size() == count))
    {
        m_Cache.values.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            m_Cache.values[i] = Transform(kind, m_Values[first + i], lower);
        m_Cache.transform = kind;
        m_Cache.lower = lower;
        m_Cache.first = first;
    }
    return m_Cache.values.data();
}

// Rates the bounds as 1 minus the variance within the classes over the total variance, on
// transformed values. Membership is still decided on the untransformed values, as the bounds are
// in their units.
void HxLegendDataAnalyser::ComputeFit(int transform, double lower, double upper)
{
    m_Fit = 0.0;
    const int n = m_NumberOfClasses;
    std::size_t first = 0;
    std::size_t count = 0;
    FindRun(lower, upper, first, count);
    if (!m_BoundsValid || count < 1 || n < 1)
        return;

    const double* values = m_Values.data() + first;
    const double* transformed = Transformed(transform, lower, first, count);
    // The class of a value only moves up through the sorted values, past every bound the value lies
    // above: each class holds one run of values, found by its end. Sums run over the values in
    // order, so that each comes out as a value-by-value walk would have it.
    const auto classes = static_cast<std::size_t>(n);
    // Class c holds the values from m_Runs[c] up to m_Runs[c + 1]. Starting every later entry at
    // count leaves classes that are never reached empty. Values 1, 2, 9, 10 with bounds 0, 5, 10
    // give 0, 2, 4; a value equal to a bound stays in the lower class.
    m_Runs.assign(classes + 1, count);
    m_Runs[0] = 0;
    for (std::size_t i = 0, l = 0;;)
    {
        i = l + 1 == classes
                ? count
                : static_cast<std::size_t>(std::upper_bound(values + i, values + count, m_Bounds[l + 1]) - values);
        if (i == count)
            break;
        // Value i lies above the bound of class l and of every class it passes on.
        const std::size_t from = l;
        do
            ++l;
        while (l + 1 < classes && values[i] > m_Bounds[l + 1]);
        // Classes that were passed over start where the next one does, and so hold nothing.
        for (std::size_t k = from + 1; k <= l; ++k)
            m_Runs[k] = i;
    }
    m_Sums.assign(classes, 0.0);
    m_Counts.assign(classes, 0);
    double grandSum = 0.0;
    for (std::size_t c = 0; c < classes; ++c)
    {
        double sum = 0.0;
        for (std::size_t i = m_Runs[c]; i < m_Runs[c + 1]; ++i)
        {
            sum += transformed[i];
            grandSum += transformed[i];
        }
        m_Sums[c] = sum;
        m_Counts[c] = m_Runs[c + 1] - m_Runs[c];
    }
    // From here on m_Sums holds means. An empty class takes the middle of its bounds, which avoids
    // dividing by zero.
    for (std::size_t c = 0; c < m_Sums.size(); ++c)
        m_Sums[c] = m_Counts[c] > 0 ? m_Sums[c] / static_cast<double>(m_Counts[c])
                                    : (m_Bounds[c] + m_Bounds[c + 1]) * 0.5;
    const double grandMean = grandSum / static_cast<double>(count);
    double within = 0.0;
    double total = 0.0;
    for (std::size_t c = 0; c < classes; ++c)
    {
        const double mean = m_Sums[c];
        for (std::size_t i = m_Runs[c]; i < m_Runs[c + 1]; ++i)
        {
            const double d = transformed[i] - mean;
            within += d * d;
            const double g = transformed[i] - grandMean;
            total += g * g;
        }
    }
    // Dividing by the degrees of freedom needs more values than classes; otherwise the plain sum
    // stays, as the unsigned difference would be zero or wrap round.
    if (count > static_cast<std::size_t>(n))
        within /= static_cast<double>(count - static_cast<std::size_t>(n));
    if (count > 1)
        total /= static_cast<double>(count - 1);
    // For 1, 2, 9, 10 split after 2, within is 1 / 2 and total is 65 / 3, a fit of about 0.977.
    // Without any spread, or with classes no better than the whole, the fit stays 0.
    if (total > 0.0 && total > within)
        m_Fit = 1.0 - within / total;
}

// Neighbouring intervals share a bound: 0, 5, 10 becomes 0 to 5 and 5 to 10.
int HxLegendDataAnalyser::GetIntervals(std::vector<double>& lowerBounds,
                                       std::vector<double>& upperBounds) const
{
    const auto n = static_cast<std::size_t>(m_NumberOfClasses);
    lowerBounds.resize(n);
    upperBounds.resize(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        lowerBounds[i] = m_Bounds[i];
        upperBounds[i] = m_Bounds[i + 1];
    }
    return m_NumberOfClasses;
}
