#pragma once

#include <cstddef>
#include <vector>

class HxLegendDataProvider;

/// Class bounds of a numeric legend derived from a layer's values, and how well a set of bounds fits
/// them. Holds a sorted copy of the provider's values (a random sample of 100000 for larger data
/// sets), taken once at construction; NaN values are left out. The provider is not owned and must
/// outlive the analyser. Window thread.
///
/// Methods by number: 0 linear, 1 arithmetic, 2 geometric, 3 over-geometric, 4 harmonic (these need
/// no values), 5 quantiles, 6 standardised discretisation, 7 method of Bertin, 8 fifth-order
/// polynomial (these work on the values inside the interval).
class HxLegendDataAnalyser
{
public:
    /// The largest number of values kept.
    static constexpr unsigned MaxValues = 100000;
    /// The number of methods.
    static constexpr int NumberOfMethods = 9;
    /// The first method that needs values.
    static constexpr int FirstDataMethod = 5;

    /// Results of `ComputeClassBounds`.
    enum Result
    {
        NoValuesInInterval = 0,
        Success = 1,
        EmptyInterval = 3,
        UnknownMethod = 4
    };

    explicit HxLegendDataAnalyser(HxLegendDataProvider* provider);
    virtual ~HxLegendDataAnalyser();

    /// The values, sorted ascending; empty when the provider has none.
    const std::vector<double>& GetValues() const { return m_Values; }

    /// Stores max(n, 0) and resizes the bounds to that number plus one (new bounds 0).
    void SetNumberOfClasses(int n);
    int GetNumberOfClasses() const { return m_NumberOfClasses; }

    /// Fills the bounds by `method` for the interval [lower, upper]; an interval whose lower end is
    /// not below its upper end is replaced by the range of the values. Answers a `Result`; the bounds
    /// count only after `Success`. A fifth-order fit that cannot be solved (fewer than six values
    /// in the interval) answers `NoValuesInInterval`.
    int ComputeClassBounds(double lower, double upper, int method);

    /// Rates the current bounds over the values inside [lower, upper], after `transform` (0 none, 1
    /// square root, 2 and 4 logarithm, 3 square root of a logarithm difference), by the goodness of
    /// variance fit, and stores the figure; 0 when it cannot be computed.
    void ComputeFit(int transform, double lower, double upper);
    double GetFit() const { return m_Fit; }
    bool AreBoundsValid() const { return m_BoundsValid; }
    const std::vector<double>& GetBounds() const { return m_Bounds; }

    /// Sets both vectors to the number of classes: interval i runs from bound i to bound i + 1.
    /// Answers that number.
    int GetIntervals(std::vector<double>& lowerBounds, std::vector<double>& upperBounds) const;

    /// The value `v` after `transform`, for the interval starting at `lower`.
    static double Transform(int transform, double v, double lower);

private:
    /// The run of values inside [lower, upper]: first index and count (0 when none).
    void FindRun(double lower, double upper, std::size_t& first, std::size_t& count) const;
    bool FitPolynomial(std::size_t first, std::size_t count, double lower, double upper);
    /// The values of the run after `transform`: the values themselves without one.
    const double* Transformed(int transform, double lower, std::size_t first, std::size_t count);

    HxLegendDataProvider* m_Provider;
    std::vector<double> m_Values;
    int m_NumberOfClasses = 0;
    std::vector<double> m_Bounds = std::vector<double>(1, 0.0);
    bool m_BoundsValid = false;
    double m_Fit = 0.0;

    // Working storage of the rating, kept between ratings.
    struct TransformCache
    {
        int transform = 0;
        double lower = 0.0;
        std::size_t first = 0;
        std::vector<double> values;
    };
    TransformCache m_Cache;
    std::vector<double> m_Sums;
    std::vector<std::size_t> m_Counts;
    // Where the run of values of each class starts, and behind the last the run's end.
    std::vector<std::size_t> m_Runs;
};
