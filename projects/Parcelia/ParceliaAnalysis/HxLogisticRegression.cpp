#include "HxLogisticRegression.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <numeric>
#include <thread>

#include <immintrin.h>

// The vector forms of exp and log of the C library's vector math library (four doubles each).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
extern "C" __attribute__((target("avx2"))) __m256d _ZGVdN4v_exp(__m256d x);
extern "C" __attribute__((target("avx2"))) __m256d _ZGVdN4v_log(__m256d x);
#pragma GCC diagnostic pop

namespace Parcelia
{

namespace
{

double NaN()
{
    const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Samples per chunk of an evaluation: partial sums are formed per chunk and added in chunk order.
constexpr std::size_t ChunkSize = 4096;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
__attribute__((target("avx2"))) void ExpAndLogOnePlusVector(const double* eta, double* e, double* logOnePlus,
                                                            std::size_t count)
{
    std::size_t i = 0;
    const __m256d one = _mm256_set1_pd(1.0);
    for (; i + 4 <= count; i += 4)
    {
        const __m256d value = _ZGVdN4v_exp(_mm256_loadu_pd(eta + i));
        _mm256_storeu_pd(e + i, value);
        _mm256_storeu_pd(logOnePlus + i, _ZGVdN4v_log(_mm256_add_pd(value, one)));
    }
    for (; i < count; ++i)
    {
        e[i] = std::exp(eta[i]);
        logOnePlus[i] = std::log(e[i] + 1.0);
    }
}
#pragma GCC diagnostic pop

// e^eta and ln(e^eta + 1) of every entry. Four at a time where the processor can, which is most of
// an evaluation's work; the result of an entry depends only on the entry and its place in the
// chunk, never on the thread that computes it.
void ExpAndLogOnePlus(const double* eta, double* e, double* logOnePlus, std::size_t count)
{
    static const bool vector = __builtin_cpu_supports("avx2");
    if (vector)
    {
        ExpAndLogOnePlusVector(eta, e, logOnePlus, count);
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        e[i] = std::exp(eta[i]);
        logOnePlus[i] = std::log(e[i] + 1.0);
    }
}

} // namespace

/// Fixed chunks of the samples and the threads that work on them. `ForEach` hands every chunk to
/// one thread and returns when all are done; the caller's thread takes chunks too.
class HxLogisticRegression::Chunks
{
public:
    using Work = std::function<void(std::size_t chunk, std::size_t begin, std::size_t end)>;

    Chunks(std::size_t samples, unsigned threads)
        : m_Samples(samples), m_Count((samples + ChunkSize - 1) / ChunkSize)
    {
        if (threads == 0)
            threads = m_Count >= 8 ? std::min(8u, std::max(1u, std::thread::hardware_concurrency())) : 1;
        threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(m_Count, 1)));
        for (unsigned k = 1; k < threads; ++k)
            m_Threads.emplace_back([this] { Serve(); });
    }
    ~Chunks()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stop = true;
        }
        m_Start.notify_all();
        for (std::thread& thread : m_Threads)
            thread.join();
    }

    std::size_t Count() const { return m_Count; }

    void ForEach(const Work& work)
    {
        if (m_Threads.empty())
        {
            for (std::size_t chunk = 0; chunk < m_Count; ++chunk)
                Do(work, chunk);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Work = &work;
            m_Next = 0;
            m_Busy = m_Threads.size();
            ++m_Generation;
        }
        m_Start.notify_all();
        TakeChunks(work);
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Done.wait(lock, [this] { return m_Busy == 0; });
        m_Work = nullptr;
    }

private:
    void Do(const Work& work, std::size_t chunk) const
    {
        const std::size_t begin = chunk * ChunkSize;
        work(chunk, begin, std::min(m_Samples, begin + ChunkSize));
    }
    void TakeChunks(const Work& work)
    {
        for (std::size_t chunk = m_Next++; chunk < m_Count; chunk = m_Next++)
            Do(work, chunk);
    }
    void Serve()
    {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            m_Start.wait(lock, [&] { return m_Stop || m_Generation != seen; });
            if (m_Stop)
                return;
            seen = m_Generation;
            const Work* work = m_Work;
            lock.unlock();
            TakeChunks(*work);
            lock.lock();
            if (--m_Busy == 0)
                m_Done.notify_one();
        }
    }

    const std::size_t m_Samples;
    const std::size_t m_Count;
    std::vector<std::thread> m_Threads;
    std::mutex m_Mutex;
    std::condition_variable m_Start;
    std::condition_variable m_Done;
    const Work* m_Work = nullptr;
    std::atomic<std::size_t> m_Next{0};
    std::size_t m_Busy = 0;
    uint64_t m_Generation = 0;
    bool m_Stop = false;
};

HxLogisticRegression::HxLogisticRegression(double tolerance, int maxIterations, std::vector<bool> response,
                                           std::vector<std::vector<double>> columns, unsigned threads)
    : m_Tolerance(tolerance), m_MaxIterations(maxIterations), m_Response(std::move(response)),
      m_Columns(std::move(columns)), m_Parameters(m_Columns.size() + 1, 0.0),
      m_ResponseValues(m_Response.begin(), m_Response.end()),
      m_Chunks(std::make_unique<Chunks>(m_Response.size(), threads))
{
}

HxLogisticRegression::~HxLogisticRegression() = default;

double HxLogisticRegression::Evaluate(const std::vector<double>& parameters, bool gradient, bool hessian)
{
    const std::size_t m = m_Columns.size();
    const std::size_t n = m + 1;
    // Per chunk: the log-likelihood, the gradient, then the Hessian's upper triangle by rows.
    const std::size_t gradientAt = 1;
    const std::size_t hessianAt = gradientAt + (gradient ? n : 0);
    const std::size_t width = hessianAt + (hessian ? n * (n + 1) / 2 : 0);
    std::vector<double> partial(m_Chunks->Count() * width, 0.0);

    m_Chunks->ForEach(
        [&](std::size_t chunk, std::size_t begin, std::size_t end)
        {
            const std::size_t count = end - begin;
            double eta[ChunkSize];
            double residual[ChunkSize];
            double weight[ChunkSize];
            std::fill(eta, eta + count, parameters[m]);
            for (std::size_t j = 0; j < m; ++j)
            {
                const double* x = m_Columns[j].data() + begin;
                const double theta = parameters[j];
                for (std::size_t i = 0; i < count; ++i)
                    eta[i] += x[i] * theta;
            }
            const double* y = m_ResponseValues.data() + begin;
            double exps[ChunkSize];
            double logs[ChunkSize];
            ExpAndLogOnePlus(eta, exps, logs, count);
            double logLikelihood = 0;
            for (std::size_t i = 0; i < count; ++i)
            {
                const double e = exps[i];
                const double inverse = 1.0 / (e + 1.0);
                logLikelihood += y[i] * eta[i] - logs[i];
                residual[i] = inverse - (1.0 - y[i]);
                const double p = 1.0 - inverse;
                weight[i] = (1.0 - p) * p;
            }

            double* out = partial.data() + chunk * width;
            out[0] = logLikelihood;
            // Column m stands for the intercept, a column of ones.
            auto column = [&](std::size_t j)
            {
                return j < m ? m_Columns[j].data() + begin : nullptr;
            };
            if (gradient)
                for (std::size_t j = 0; j < n; ++j)
                {
                    const double* x = column(j);
                    double sum = 0;
                    for (std::size_t i = 0; i < count; ++i)
                        sum += residual[i] * (x ? x[i] : 1.0);
                    out[gradientAt + j] = sum;
                }
            if (hessian)
            {
                std::size_t at = hessianAt;
                double weighted[ChunkSize];
                for (std::size_t j = 0; j < n; ++j)
                {
                    const double* xj = column(j);
                    for (std::size_t i = 0; i < count; ++i)
                        weighted[i] = weight[i] * (xj ? xj[i] : 1.0);
                    for (std::size_t k = j; k < n; ++k)
                    {
                        const double* xk = column(k);
                        double sum = 0;
                        if (xk)
                            for (std::size_t i = 0; i < count; ++i)
                                sum += weighted[i] * xk[i];
                        else
                            for (std::size_t i = 0; i < count; ++i)
                                sum += weighted[i];
                        out[at++] = -sum;
                    }
                }
            }
        });

    std::vector<double> total(width, 0.0);
    for (std::size_t chunk = 0; chunk < m_Chunks->Count(); ++chunk)
        for (std::size_t k = 0; k < width; ++k)
            total[k] += partial[chunk * width + k];
    if (gradient)
        m_Gradient.assign(total.begin() + gradientAt, total.begin() + gradientAt + n);
    if (hessian)
    {
        m_Hessian.assign(n * n, 0.0);
        std::size_t at = hessianAt;
        for (std::size_t j = 0; j < n; ++j)
            for (std::size_t k = j; k < n; ++k, ++at)
                m_Hessian[j * n + k] = m_Hessian[k * n + j] = total[at];
    }
    return total[0];
}

std::pair<double, double> HxLogisticRegression::EvaluateAlong(double t)
{
    std::vector<double> partial(m_Chunks->Count() * 2, 0.0);
    m_Chunks->ForEach(
        [&](std::size_t chunk, std::size_t begin, std::size_t end)
        {
            const double* eta0 = m_Eta.data() + begin;
            const double* delta = m_Delta.data() + begin;
            const double* y = m_ResponseValues.data() + begin;
            const std::size_t count = end - begin;
            double eta[ChunkSize] = {};
            double exps[ChunkSize];
            double logs[ChunkSize];
            for (std::size_t i = 0; i < count; ++i)
                eta[i] = eta0[i] + t * delta[i];
            ExpAndLogOnePlus(eta, exps, logs, count);
            double logLikelihood = 0;
            double slope = 0;
            for (std::size_t i = 0; i < count; ++i)
            {
                logLikelihood += y[i] * eta[i] - logs[i];
                slope += (1.0 / (exps[i] + 1.0) - (1.0 - y[i])) * delta[i];
            }
            partial[2 * chunk] = logLikelihood;
            partial[2 * chunk + 1] = slope;
        });
    double logLikelihood = 0;
    double slope = 0;
    for (std::size_t chunk = 0; chunk < m_Chunks->Count(); ++chunk)
    {
        logLikelihood += partial[2 * chunk];
        slope += partial[2 * chunk + 1];
    }
    return {logLikelihood, slope};
}

std::pair<double, double> HxLogisticRegression::LineSearch(const std::vector<double>& direction,
                                                           double maximumStep)
{
    const std::size_t m = m_Columns.size();
    const double f0 = m_LogLikelihood;
    // Trials move the linear predictor along the direction instead of forming it afresh.
    m_Eta.resize(m_Response.size());
    m_Delta.resize(m_Response.size());
    m_Chunks->ForEach(
        [&](std::size_t, std::size_t begin, std::size_t end)
        {
            double* eta = m_Eta.data() + begin;
            double* delta = m_Delta.data() + begin;
            std::fill(eta, eta + (end - begin), m_Parameters[m]);
            std::fill(delta, delta + (end - begin), direction[m]);
            for (std::size_t j = 0; j < m; ++j)
            {
                const double* x = m_Columns[j].data() + begin;
                const double theta = m_Parameters[j];
                const double d = direction[j];
                for (std::size_t i = 0; i < end - begin; ++i)
                {
                    eta[i] += x[i] * theta;
                    delta[i] += x[i] * d;
                }
            }
        });

    double t = std::min(1.0, maximumStep);
    auto [ft, slopeT] = EvaluateAlong(t);
    if (ft > f0)
        return {t, ft};
    double slope0 = 0;
    for (std::size_t j = 0; j <= m; ++j)
        slope0 += m_Gradient[j] * direction[j];
    if (slope0 <= 0)
        return {0.0, f0};

    double lo = 0, flo = f0, slopeLo = slope0;
    double hi = t, fhi = ft;
    double c = hi, fc = ft, slopeC = slopeT;
    for (int refinement = 0; refinement < 10; ++refinement)
    {
        if (fc >= f0 + 1e-4 * c * slope0 && slopeC <= 0.05 * slope0 && std::isfinite(fc))
            break;
        const double width = hi - lo;
        const double q = (fhi - flo - width * slopeLo) / (width * width);
        if (q <= 0 && std::isfinite(q))
            c = (lo + hi) / 2;
        else
        {
            c = lo - slopeLo / (2 * q);
            if (c < lo + 0.1 * width || !std::isfinite(c))
                c = lo + 0.1 * width;
            if (c > hi - 0.1 * width)
                c = hi - 0.1 * width;
        }
        std::tie(fc, slopeC) = EvaluateAlong(c);
        if (fc > f0 + 1e-4 * c * slope0)
        {
            lo = c;
            flo = fc;
            slopeLo = slopeC;
        }
        else
        {
            hi = c;
            fhi = fc;
        }
    }
    if (fc > f0 && std::isfinite(fc))
        return {c, fc};
    return {0.0, f0};
}

void HxLogisticRegression::Optimise()
{
    const std::size_t samples = m_Response.size();
    if (samples == 0 || m_Tolerance < 0 || m_MaxIterations < 0)
        return;
    for (const std::vector<double>& column : m_Columns)
        if (column.size() != samples)
            return;
    const std::size_t n = m_Columns.size() + 1;
    m_LogLikelihood = Evaluate(m_Parameters, true, true);
    if (m_MaxIterations == 0)
        return;

    double largest = 0;
    for (std::size_t j = 0; j < n; ++j)
        largest = std::max(largest, std::abs(m_Hessian[j * n + j]));
    double mu = std::max(1.0, 1e-4 * largest);
    double nu = 2;
    int accepted = 0;
    int failures = 0;
    // Near-singular inversions do not end the loop by themselves; the cap on all passes does.
    const long passLimit = 10L * m_MaxIterations;
    std::vector<double> damped;
    std::vector<double> inverse;
    std::vector<double> direction(n);
    std::vector<double> step(n);
    for (long pass = 0; accepted < m_MaxIterations && pass < passLimit; ++pass)
    {
        damped = m_Hessian;
        for (std::size_t j = 0; j < n; ++j)
            damped[j * n + j] -= mu;
        if (InvertMatrix(damped, inverse) == 2)
        {
            mu *= nu;
            nu *= 2;
            ++failures;
            continue;
        }
        for (std::size_t j = 0; j < n; ++j)
        {
            double sum = 0;
            for (std::size_t k = 0; k < n; ++k)
                sum += inverse[j * n + k] * m_Gradient[k];
            direction[j] = -sum;
        }
        const auto [t, reached] = LineSearch(direction, 10.0);
        for (std::size_t j = 0; j < n; ++j)
            step[j] = t * direction[j];
        const bool better =
            reached > m_LogLikelihood || (!std::isfinite(m_LogLikelihood) && std::isfinite(reached));
        if (!better)
        {
            if (failures == 5)
                break;
            mu *= nu;
            nu *= 2;
            ++failures;
            continue;
        }

        ++accepted;
        failures = 0;
        double predicted = 0;
        for (std::size_t j = 0; j < n; ++j)
            predicted += (m_Gradient[j] * (2 - t) + mu * step[j]) * step[j];
        const double ratio = 2 * (reached - m_LogLikelihood) / predicted;
        for (std::size_t j = 0; j < n; ++j)
            m_Parameters[j] += step[j];
        m_LogLikelihood = Evaluate(m_Parameters, true, true);

        double squares = 0;
        for (double g : m_Gradient)
            squares += g * g;
        double curvature = 0;
        for (std::size_t j = 0; j < n; ++j)
            for (std::size_t k = 0; k < n; ++k)
                curvature += step[j] * m_Hessian[j * n + k] * step[k];
        const double measure = std::max(1e6 * std::sqrt(squares / static_cast<double>(n)),
                                        std::sqrt(std::abs(curvature) / static_cast<double>(n)));
        if (measure <= m_Tolerance)
            break;

        nu = 2;
        const double change = 1 - std::pow(2 * ratio - 1, 3);
        mu = change > 1.0 / 3 ? mu * change : mu / 3;
    }
}

int InvertMatrix(const std::vector<double>& matrix, std::vector<double>& inverse)
{
    inverse.clear();
    const std::size_t n =
        static_cast<std::size_t>(std::llround(std::sqrt(static_cast<double>(matrix.size()))));
    if (matrix.empty() || n * n != matrix.size())
        return 1;

    std::vector<double> lu = matrix;
    std::vector<std::size_t> pivots(n);
    int outcome = 0;
    for (std::size_t k = 0; k < n; ++k)
    {
        std::size_t pivot = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::abs(lu[i * n + k]) > std::abs(lu[pivot * n + k]))
                pivot = i;
        const double value = lu[pivot * n + k];
        if (value == 0 || std::isnan(value))
        {
            inverse.assign(n * n, NaN());
            return 3;
        }
        if (std::abs(value) < 1e-10)
            outcome = 2;
        pivots[k] = pivot;
        if (pivot != k)
            for (std::size_t j = 0; j < n; ++j)
                std::swap(lu[k * n + j], lu[pivot * n + j]);
        for (std::size_t i = k + 1; i < n; ++i)
        {
            const double factor = lu[i * n + k] / lu[k * n + k];
            lu[i * n + k] = factor;
            for (std::size_t j = k + 1; j < n; ++j)
                lu[i * n + j] -= factor * lu[k * n + j];
        }
    }

    // Solve L U x = e_j for every unit vector, then undo the row interchanges as column
    // interchanges in reverse order.
    inverse.assign(n * n, 0.0);
    std::vector<double> x(n);
    for (std::size_t col = 0; col < n; ++col)
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            double sum = i == col ? 1.0 : 0.0;
            for (std::size_t j = 0; j < i; ++j)
                sum -= lu[i * n + j] * x[j];
            x[i] = sum;
        }
        for (std::size_t i = n; i-- > 0;)
        {
            double sum = x[i];
            for (std::size_t j = i + 1; j < n; ++j)
                sum -= lu[i * n + j] * x[j];
            x[i] = sum / lu[i * n + i];
        }
        for (std::size_t i = 0; i < n; ++i)
            inverse[i * n + col] = x[i];
    }
    for (std::size_t k = n; k-- > 0;)
        if (pivots[k] != k)
            for (std::size_t i = 0; i < n; ++i)
                std::swap(inverse[i * n + k], inverse[i * n + pivots[k]]);
    return outcome;
}

double LogGamma(double a)
{
    if (!(a > 0))
        return NaN();
    double s = 0;
    while (a < 12)
    {
        s -= std::log(a);
        a += 1;
    }
    const double b = 1 / (a * a);
    const double series =
        ((((((0.00641025641025641 * b - 0.0019175269175269176) * b + 0.0008417508417508417) * b -
            0.0005952380952380953) *
               b +
           0.0007936507936507937) *
              b -
          0.002777777777777778) *
             b +
         0.08333333333333333);
    return (a - 0.5) * std::log(a) + (series / a - a + 0.9189385332046728) + s;
}

double IncompleteGammaP(double x, double a, double scale, double eps)
{
    if (eps <= 0 || scale < eps || a < eps || x < -eps)
        return NaN();
    x /= scale;
    if (x == 0)
        return 0;
    const double front = a * std::log(x) - x - LogGamma(a);
    if (x < a + 1)
    {
        double term = 1 / a;
        double sum = term;
        if (std::abs(1 / a) > eps)
        {
            double ap = a;
            for (;;)
            {
                ap += 1;
                term *= x / ap;
                const double next = sum + term;
                const bool done = std::abs(next - sum) <= eps;
                sum = next;
                if (done)
                    break;
            }
        }
        return std::exp(front) * sum;
    }
    double a0 = 1, b0 = 0, a1 = x, b1 = 1, factor = 1;
    double g = 1 / x, previous = 0;
    for (double k = 0; std::abs(g - previous) > eps;)
    {
        k += 1;
        a0 = (a1 + a0 * (k - a)) * factor;
        b0 = (b1 + b0 * (k - a)) * factor;
        a1 = x * a0 + k * factor * a1;
        b1 = x * b0 + k * factor * b1;
        if (std::abs(a1) > 1e-13)
        {
            factor = 1 / a1;
            previous = g;
            g = b1 * factor;
        }
    }
    return 1 - std::exp(front) * g;
}

double NormalTestPValue(double z)
{
    const double sign = z == 0 ? 0.0 : 1.0;
    return (1 - (sign * IncompleteGammaP(z * z / 2, 0.5, 1.0, 1e-13) + 1) * 0.5) * 2;
}

double RocArea(const std::vector<double>& probabilities, const std::vector<bool>& response)
{
    const std::size_t count = std::min(probabilities.size(), response.size());
    std::size_t present = 0;
    for (std::size_t i = 0; i < count; ++i)
        present += response[i] ? 1 : 0;
    const std::size_t absent = count - present;
    if (present == 0 || absent == 0)
        return 0;

    // Highest probability first; a NaN sorts last, so the order stays strict.
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    auto key = [&](std::size_t i)
    {
        return std::isnan(probabilities[i]) ? -std::numeric_limits<double>::infinity() : probabilities[i];
    };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) > key(b); });

    double area = 0;
    double truePositives = 0;
    for (std::size_t g = 0; g < count;)
    {
        double groupPresent = 0, groupAbsent = 0;
        std::size_t end = g;
        for (; end < count && key(order[end]) == key(order[g]); ++end)
            (response[order[end]] ? groupPresent : groupAbsent) += 1;
        // A group of equal probabilities is one step of the curve: its trapezoid counts ties one half.
        area += groupAbsent * (truePositives + groupPresent / 2);
        truePositives += groupPresent;
        g = end;
    }
    return area / (static_cast<double>(present) * static_cast<double>(absent));
}

HxLogisticRegressionResult FitLogisticRegression(const std::vector<bool>& response,
                                                 const std::vector<std::vector<double>>& columns,
                                                 unsigned threads)
{
    HxLogisticRegressionResult result;
    const std::size_t m = columns.size();
    for (const std::vector<double>& column : columns)
        if (column.size() != response.size())
        {
            result.Status = 2;
            return result;
        }

    HxLogisticRegression optimiser(1e-8, 50, response, columns, threads);
    std::fill(optimiser.m_Parameters.begin(), optimiser.m_Parameters.end() - 1, 0.0025);
    optimiser.m_Parameters.back() = -static_cast<double>(m) * 0.0025;
    optimiser.Optimise();
    const std::vector<double>& theta = optimiser.m_Parameters;

    result.Coefficients.push_back(theta[m]);
    result.Coefficients.insert(result.Coefficients.end(), theta.begin(),
                               theta.begin() + static_cast<std::ptrdiff_t>(m));

    std::vector<double> covariance;
    const int outcome = InvertMatrix(optimiser.m_Hessian, covariance);
    if (optimiser.m_LogLikelihood > -1e-8 || outcome == 1 || outcome == 3)
    {
        result.Status = 3;
        result.StandardErrors.assign(m + 1, NaN());
        result.TestValues.assign(m + 1, NaN());
        result.PValues.assign(m + 1, NaN());
    }
    else
    {
        result.NearSingular = outcome == 2;
        const std::size_t n = m + 1;
        for (std::size_t k = 0; k < n; ++k)
        {
            // The intercept comes first in the result and last in the optimiser.
            const std::size_t j = k == 0 ? m : k - 1;
            const double error = std::sqrt(std::abs(covariance[j * n + j]));
            const double z = result.Coefficients[k] / error;
            const double p = NormalTestPValue(z);
            result.StandardErrors.push_back(error);
            result.TestValues.push_back(z);
            result.PValues.push_back(p);
        }
    }

    result.FittedProbabilities.reserve(response.size());
    for (std::size_t i = 0; i < response.size(); ++i)
    {
        double eta = theta[m];
        for (std::size_t j = 0; j < m; ++j)
            eta += columns[j][i] * theta[j];
        result.FittedProbabilities.push_back(1 - 1 / (std::exp(eta) + 1));
    }
    result.Auc = RocArea(result.FittedProbabilities, response);
    return result;
}

} // namespace Parcelia
