/*
 * Works out class bounds for a map legend from a value range, a method and an order. Open fills
 * the settings from the last accepted ones and from the legend, Apply lets the analyser compute
 * the intervals and writes them into the legend, and Accept remembers the settings for the next
 * time. FindBestMethod tries the methods on offer and applies the one with the highest fit. The
 * analyser keeps state between calls: the number of classes has to be set before bounds are
 * computed, and bounds before a fit is rated.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateClassBoundsModel.h"

#include "LandweaveLib/HxMessageBox.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
void Tell(const char* text)
{
    LandweaveLib::UI::ShowMessageBox(text, std::string(),
                                     LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
}
} // namespace

HxGenerateClassBoundsModel::HxGenerateClassBoundsModel() : m_OwnAnalyser(&m_EmptyProvider) {}

HxGenerateClassBoundsModel::Settings& HxGenerateClassBoundsModel::Remembered()
{
    // One instance for the whole program, so that a later model starts from what was last
    // accepted.
    static Settings settings;
    return settings;
}

const std::vector<std::string>& HxGenerateClassBoundsModel::MethodNames()
{
    static const std::vector<std::string> names = {"Linear",
                                                   "Arithmetic",
                                                   "Geometric",
                                                   "Over-Geometric",
                                                   "Harmonic",
                                                   "Quantiles",
                                                   "Standardised discretisation",
                                                   "Method of Bertin",
                                                   "Fifth-order polynomial"};
    return names;
}

void HxGenerateClassBoundsModel::SetLegend(const HxMapLegend& legend)
{
    m_Legend = legend;
    // A legend with classes keeps the order they have.
    if (m_Legend.GetNClasses() > 0)
        values.order = m_Legend.GetStateMinValueUp() ? 0 : 1;
    ApplyOrder();
}

void HxGenerateClassBoundsModel::ApplyOrder()
{
    m_Legend.SetStateMinValueUp(values.order == 0);
}

bool HxGenerateClassBoundsModel::HasValues() const
{
    return analyser != nullptr && !analyser->GetValues().empty();
}

int HxGenerateClassBoundsModel::GetMethodCount() const
{
    // Without data values only the methods below FirstDataMethod are on offer.
    return HasValues() ? HxLegendDataAnalyser::NumberOfMethods : HxLegendDataAnalyser::FirstDataMethod;
}

void HxGenerateClassBoundsModel::Open()
{
    // Without an analyser from outside, the model's own one stands in, which works on the empty
    // provider.
    if (analyser == nullptr)
        analyser = &m_OwnAnalyser;
    values = Remembered();
    if (m_Legend.GetNClasses() > 0)
    {
        values.order = m_Legend.GetStateMinValueUp() ? 0 : 1;
        // Starting from an inverted range, lower stays above upper if no finite bound turns up,
        // and the remembered range is then kept.
        double lower = std::numeric_limits<double>::infinity();
        double upper = -std::numeric_limits<double>::infinity();
        for (int i = 0; i < m_Legend.GetNClasses(); ++i)
            for (const double bound : {m_Legend.GetLo(i), m_Legend.GetHi(i)})
                if (std::isfinite(bound))
                {
                    // Open-ended classes do not count: bounds of -inf to 10, 10 to 20 and 20 to
                    // inf give the range 10 to 20.
                    lower = std::min(lower, bound);
                    upper = std::max(upper, bound);
                }
        if (lower <= upper)
        {
            values.lower = lower;
            values.upper = upper;
        }
    }
    ApplyOrder();
    if (!HasValues())
    {
        values.useDataRange = 0;
        // The remembered method may come from a legend that had data and be out of reach here.
        if (values.method >= GetMethodCount())
            values.method = 0;
    }
}

int HxGenerateClassBoundsModel::PrepareClasses()
{
    if (analyser == nullptr)
        analyser = &m_OwnAnalyser;
    const int n = std::max(m_Legend.GetNClasses(), 0);
    analyser->SetNumberOfClasses(n);
    return n;
}

// Rates the bounds the analyser computed last, so ComputeClassBounds has to come first. A data
// method has no fit of its own: it gets the better of the fits against methods 0 and 2, linear and
// geometric.
double HxGenerateClassBoundsModel::Rate(int method)
{
    if (method < HxLegendDataAnalyser::FirstDataMethod)
    {
        analyser->ComputeFit(method, values.lower, values.upper);
        return analyser->GetFit();
    }
    analyser->ComputeFit(0, values.lower, values.upper);
    const double plain = analyser->GetFit();
    analyser->ComputeFit(2, values.lower, values.upper);
    return std::max(plain, analyser->GetFit());
}

bool HxGenerateClassBoundsModel::Apply(int method)
{
    const int n = PrepareClasses();
    // A failure leaves the legend and the fit text as they were.
    if (analyser->ComputeClassBounds(values.lower, values.upper, method) != HxLegendDataAnalyser::Success)
    {
        Tell(NotEnoughData);
        return false;
    }
    if (!HasValues())
        m_FitText = "n.a.";
    else
    {
        char buffer[64];
        // The fit is a fraction shown with five significant digits: 0.987654 becomes "98.765 %".
        std::snprintf(buffer, sizeof buffer, "%.5lg %%", Rate(method) * 100.0);
        m_FitText = buffer;
    }
    std::vector<double> lower;
    std::vector<double> upper;
    analyser->GetIntervals(lower, upper);
    // The analyser's intervals are turned round for the other order: with five classes and order
    // 1, interval 0 goes to class 4.
    for (int i = 0; i < n; ++i)
        m_Legend.SetInterval(values.order == 0 ? i : n - 1 - i, lower[static_cast<std::size_t>(i)],
                             upper[static_cast<std::size_t>(i)]);
    return true;
}

bool HxGenerateClassBoundsModel::ApplyWithFallback(int previousMethod)
{
    if (Apply(values.method))
        return true;
    // The method setting goes back as well, so that it agrees with the bounds shown. If this
    // attempt fails too, the user gets a second message.
    values.method = previousMethod;
    return Apply(values.method);
}

void HxGenerateClassBoundsModel::TakeDataRange()
{
    if (!HasValues())
        return;
    // Taking the first and last value as the range relies on the values being sorted in ascending
    // order.
    values.lower = analyser->GetValues().front();
    values.upper = analyser->GetValues().back();
}

void HxGenerateClassBoundsModel::FindBestMethod(int previousMethod)
{
    PrepareClasses();
    const int count = GetMethodCount();
    int best = -1;
    double bestFit = 0.0;
    for (int method = 0; method < count; ++method)
    {
        if (analyser->ComputeClassBounds(values.lower, values.upper, method) != HxLegendDataAnalyser::Success)
            break;
        const double fit = Rate(method);
        // The first method is taken whatever its fit; on a tie the earlier method stays.
        if (best < 0 || fit > bestFit)
        {
            best = method;
            bestFit = fit;
        }
    }
    if (best < 0)
        Tell(AnalysisFailed);
    else
        values.method = best;
    // Computes the bounds again, because the analyser still holds those of the last method tried.
    ApplyWithFallback(previousMethod);
}

namespace
{
/// The shortest text that reads back as `value`, written without an exponent where that stays
/// short (1000000, not 1e+06).
template <class Real> std::string Shortest(Real value)
{
    char buffer[400];
    const Real magnitude = std::abs(value);
    // NaN and infinity fail these comparisons and take the general format.
    const std::chars_format format = value == 0 || (magnitude >= Real(1e-5) && magnitude < Real(1e15))
                                         ? std::chars_format::fixed
                                         : std::chars_format::general;
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    return std::string(buffer, result.ptr);
}
} // namespace

std::string HxGenerateClassBoundsModel::FormatBound(double value)
{
    // A value that survives the trip through float is written as a float. The float nearest 0.1 is
    // 0.10000000149011612 as a double, but shows as "0.1".
    if (std::isfinite(value) && static_cast<double>(static_cast<float>(value)) == value)
        return Shortest(static_cast<float>(value));
    return Shortest(value);
}

void HxGenerateClassBoundsModel::Accept()
{
    Remembered() = values;
}
