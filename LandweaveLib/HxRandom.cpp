/*
 * Produces uniform draws from 0 to 32767 with a linear congruential generator, and shapes them
 * into normal deviates either through the inverse distribution function or by summing many draws.
 * All callers share one state word, so each draw moves the sequence for everyone. The value
 * `Srand()` returns can be passed to `Srand(seed)` later to resume from the same point.
 */
#include "LandweaveLib/HxRandom.h"

#include <atomic>
#include <cmath>
#include <cstdint>

namespace
{
// Plain loads and stores rather than a read-modify-write: concurrent callers may lose updates, as they
// may with any unlocked generator, but never tear or race on the word itself.
std::atomic<uint32_t> g_RandomState{1};

long SumOfDraws(int count)
{
    long sum = 0;
    for (int i = 0; i < count; ++i)
        sum += Rand();
    return sum;
}

// Acklam's rational approximation of the inverse of the standard normal distribution function, for
// 0 < p < 1, in single precision.
float InverseNormal(float p)
{
    static const float a[] = {-3.969683028665376e+01f, 2.209460984245205e+02f,  -2.759285104469687e+02f,
                              1.383577518672690e+02f,  -3.066479806614716e+01f, 2.506628277459239e+00f};
    static const float b[] = {-5.447609879822406e+01f, 1.615858368580409e+02f, -1.556989798598866e+02f,
                              6.680131188771972e+01f, -1.328068155288572e+01f};
    static const float c[] = {-7.784894002430293e-03f, -3.223964580411365e-01f, -2.400758277161838e+00f,
                              -2.549732539343734e+00f, 4.374664141464968e+00f,  2.938163982698783e+00f};
    static const float d[] = {7.784695709041462e-03f, 3.224671290700398e-01f, 2.445134137142996e+00f,
                              3.754408661907416e+00f};
    const float low = 0.02425f;
    const float high = 1.0f - low;

    // Gives the lower tail, a negative result. The upper tail uses symmetry: p = 0.98 is computed
    // as 0.02 and negated.
    auto tail = [&](float q)
    {
        return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
               ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0f);
    };
    if (p < low)
        return tail(std::sqrt(-2.0f * std::log(p)));
    if (p > high)
        return -tail(std::sqrt(-2.0f * std::log(1.0f - p)));
    // The central part is odd in q, so p = 0.5 gives exactly 0.
    const float q = p - 0.5f;
    const float r = q * q;
    return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
           (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0f);
}
} // namespace

long Rand()
{
    // Unsigned arithmetic wraps modulo 2^32 by design. From state 1 the new state is 2745024, and
    // its upper bits give 41. The low 16 bits are dropped because they repeat with short periods.
    const uint32_t state = g_RandomState.load(std::memory_order_relaxed) * 214013u + 2531011u;
    g_RandomState.store(state, std::memory_order_relaxed);
    return static_cast<long>((state >> 16) & 0x7FFF);
}

void Srand(unsigned long seed)
{
    g_RandomState.store(static_cast<uint32_t>(seed), std::memory_order_relaxed);
}

unsigned long Srand()
{
    return g_RandomState.load(std::memory_order_relaxed);
}

double RandomNormal()
{
    return normrand(0.0f, 1.0f);
}

float normrand(float mean, float sd)
{
    long draw;
    // The end values would make u 0 or 1, where the logarithm is infinite. The remaining range
    // limits results to about four `sd` either side of `mean`.
    do
        draw = Rand();
    while (draw == 0 || draw == 32767);
    const float u = static_cast<float>(draw) / 32767.0f;
    return InverseNormal(u) * sd + mean;
}

float normrand3(float mean, float sd)
{
    // A uniform draw on 0 to 1 has variance 1/12, so three sum to mean 1.5 and deviation 0.5.
    // Doubling and subtracting 3 gives mean 0 and deviation 1, bounded by ±3.
    return mean + sd * (2.0f * static_cast<float>(SumOfDraws(3)) / 32767.0f - 3.0f);
}

float normrand12(float mean, float sd)
{
    // Twelve draws have mean 6 and variance 1, so no scaling is needed; the bound is ±6.
    return mean + sd * (static_cast<float>(SumOfDraws(12)) / 32767.0f - 6.0f);
}

float normrand48(float mean, float sd)
{
    // Deviation 2 and mean 24, halved; the bound is ±12.
    return mean + sd * (static_cast<float>(SumOfDraws(48)) / 32767.0f * 0.5f - 12.0f);
}

float normrand108(float mean, float sd)
{
    // Deviation 3 and mean 54, divided by 3; the bound is ±18.
    return mean + sd * (static_cast<float>(SumOfDraws(108)) / 32767.0f / 3.0f - 18.0f);
}
