// Timing shared by the benchmarks: the best of several runs, so that one disturbed run does not
// decide a figure.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>

/// The shortest of `repeats` timings of `work`, each after an untimed `prepare`, in seconds.
inline double BestSeconds(int repeats, const std::function<void()>& prepare, const std::function<void()>& work)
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
    return BestSeconds(repeats, [] {}, work);
}
