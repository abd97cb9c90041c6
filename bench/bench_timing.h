// Timing shared by the benchmarks: the best of several runs, so that one disturbed run does not
// decide a figure.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

/// The shortest of `repeats` timings of `work`, each after an untimed `prepare`, in seconds.
inline double BestSeconds(int repeats, const std::function<void()>& prepare,
                          const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i)
    {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

/// The shortest of `repeats` timings of `work`, in seconds.
inline double BestSeconds(int repeats, const std::function<void()>& work)
{
    return BestSeconds(
        repeats, [] {}, work);
}

/// Prints a figure next to its peer's, their ratio and whether the ratio meets `goal`.
inline void PrintRatio(const char* name, double seconds, double peerSeconds, double goal)
{
    const double ratio = seconds / peerSeconds;
    std::printf("%-44s %9.1f ms  peer %9.1f ms  ratio %5.2f  (goal <= %.1f: %s)\n", name, seconds * 1e3,
                peerSeconds * 1e3, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

/// The least, the median and the largest of a list of figures.
struct Spread
{
    double least = 0, median = 0, largest = 0;
};

/// The spread of `values`; the median of an even count is the mean of the middle two. All zero when
/// there are none.
inline Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    Spread spread;
    if (values.empty())
        return spread;
    const std::size_t middle = values.size() / 2;
    spread.least = values.front();
    spread.largest = values.back();
    spread.median = values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
    return spread;
}
