#include "HxLogisticRegression.h"

#include "LandweaveLib/HxLiveThreads.h"
#include "LandweaveLib/HxProcessors.h"
#include "LandweaveLib/HxVectorWidth.h"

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
#include <utility>

#include <immintrin.h>

// The vector forms of exp and log of the C library's vector math library (four doubles each).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
extern "C" __attribute__((target("avx2"))) __m256d _ZGVdN4v_exp(__m256d x);
extern "C" __attribute__((target("avx2"))) __m256d _ZGVdN4v_log(__m256d x);
#pragma GCC diagnostic pop

// Every sum below is formed in sample order within a chunk of samples and the chunks' sums are added
// in chunk order, so that a fit gives the same bits on any number of threads. The fast forms keep
// that order and every operation of the plain loops that state the method: they form several
// independent sums side by side instead of one after the other, and four values with one
// instruction where the processor can, but never add the terms of one sum in another order.

namespace Parcelia
{

namespace
{

using LandweaveLib::RunWide;
using LandweaveLib::VectorWidth;

double NaN()
{
    const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Samples per chunk of an evaluation: partial sums are formed per chunk and added in chunk order.
constexpr std::size_t ChunkSize = 4096;
// Chunks whose sums one thread forms side by side in the line search's trials.
constexpr std::size_t RunOfChunks = 4;
// Parameters (the intercept's among them) up to which the gradient and the Hessian are summed four
// pairs of columns at a time.
constexpr std::size_t SmallModel = 8;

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

// e^eta and ln(e^eta + 1) of every entry. Four at a time where the process uses AVX2, which is most
// of an evaluation's work; the result of an entry depends only on the entry and its place in the
// chunk, never on the thread that computes it.
void ExpAndLogOnePlus(const double* eta, double* e, double* logOnePlus, std::size_t count)
{
    RunWide(
        [&](auto width) LANDWEAVE_VECTOR_PASS
        {
            if constexpr (decltype(width)::value >= VectorWidth::Avx2)
                ExpAndLogOnePlusVector(eta, e, logOnePlus, count);
            else
                for (std::size_t i = 0; i < count; ++i)
                {
                    e[i] = std::exp(eta[i]);
                    logOnePlus[i] = std::log(e[i] + 1.0);
                }
        });
}

void TermsAlongPlain(const double* eta0, const double* delta, const double* y, double t, std::size_t count,
                     double* likelihood, double* slope)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        const double eta = eta0[i] + t * delta[i];
        const double e = std::exp(eta);
        likelihood[i] = y[i] * eta - std::log(e + 1.0);
        slope[i] = (1.0 / (e + 1.0) - (1.0 - y[i])) * delta[i];
    }
}

// The terms of the log-likelihood and of its slope along the line search's direction at step `t`,
// per sample: y η − ln(e^η + 1) and (1 / (e^η + 1) − (1 − y)) δ with η = η0 + t δ. Four samples at
// a time with the vector exp and log, the last few one at a time, as ExpAndLogOnePlus does.
__attribute__((target("avx2"))) void TermsAlongVector(const double* eta0, const double* delta,
                                                      const double* y, double t, std::size_t count,
                                                      double* likelihood, double* slope)
{
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d step = _mm256_set1_pd(t);
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m256d d = _mm256_loadu_pd(delta + i);
        const __m256d eta = _mm256_add_pd(_mm256_loadu_pd(eta0 + i), _mm256_mul_pd(step, d));
        const __m256d onePlus = _mm256_add_pd(_ZGVdN4v_exp(eta), one);
        const __m256d response = _mm256_loadu_pd(y + i);
        _mm256_storeu_pd(likelihood + i, _mm256_sub_pd(_mm256_mul_pd(response, eta), _ZGVdN4v_log(onePlus)));
        _mm256_storeu_pd(
            slope + i,
            _mm256_mul_pd(_mm256_sub_pd(_mm256_div_pd(one, onePlus), _mm256_sub_pd(one, response)), d));
    }
    TermsAlongPlain(eta0 + i, delta + i, y + i, t, count - i, likelihood + i, slope + i);
}

// TermsAlongVector where the process uses AVX2, TermsAlongPlain otherwise.
void TermsAlong(const double* eta0, const double* delta, const double* y, double t, std::size_t count,
                double* likelihood, double* slope)
{
    RunWide(
        [&](auto width) LANDWEAVE_VECTOR_PASS
        {
            if constexpr (decltype(width)::value >= VectorWidth::Avx2)
                TermsAlongVector(eta0, delta, y, t, count, likelihood, slope);
            else
                TermsAlongPlain(eta0, delta, y, t, count, likelihood, slope);
        });
}

// Four doubles as the compiler's vector extension: one register where the processor has 256-bit
// registers, two halves where it has not; the same operations on each value either way. A scalar
// operand stands for four copies of itself. `Unaligned` reads and writes four doubles of an array.
typedef double Four __attribute__((vector_size(32)));
typedef double Unaligned __attribute__((vector_size(32), aligned(8), may_alias));

// eta[i] = start + x0[i] θ0 + x1[i] θ1 + … for every sample, the products added in column order.
inline __attribute__((always_inline)) void LinearPredictorBody(const double* const* x, const double* theta,
                                                               std::size_t columns, double start,
                                                               std::size_t count, double* eta)
{
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        Four sum = {start, start, start, start};
        for (std::size_t j = 0; j < columns; ++j)
            sum += *reinterpret_cast<const Unaligned*>(x[j] + i) * theta[j];
        *reinterpret_cast<Unaligned*>(eta + i) = sum;
    }
    for (; i < count; ++i)
    {
        double sum = start;
        for (std::size_t j = 0; j < columns; ++j)
            sum += x[j][i] * theta[j];
        eta[i] = sum;
    }
}

// LinearPredictorBody with the parameters θ0, θ1, …, start in that order, one column for each but the last.
void LinearPredictor(const double* const* x, const std::vector<double>& parameters, std::size_t count, double* eta)
{
    RunWide([&](auto) LANDWEAVE_VECTOR_PASS
            { LinearPredictorBody(x, parameters.data(), parameters.size() - 1, parameters.back(), count, eta); });
}

// The sums of a chunk for a model of at most SmallModel parameters, `x` holding their columns (the
// intercept's ones among them, zeros after the last): into sums[k] Σ (residual[i] × 1) x_k[i], into
// sums[SmallModel × (j + 1) + k] Σ (weight[i] x_j[i]) x_k[i] for k ≥ j (and what lanes give for
// k < j). One step takes a sample's values as two vectors and adds to four sums with each operation.
inline __attribute__((always_inline)) void SmallModelSumsBody(const double* const* x, const double* residual,
                                                              const double* weight, std::size_t count,
                                                              double* sums)
{
    Four g[2] = {};
    Four h[8][2] = {};
    for (std::size_t i = 0; i < count; ++i)
    {
        const Four lo = {x[0][i], x[1][i], x[2][i], x[3][i]};
        const Four hi = {x[4][i], x[5][i], x[6][i], x[7][i]};
        const double r = residual[i] * 1.0;
        g[0] += r * lo;
        g[1] += r * hi;
        const Four wlo = weight[i] * lo;
        const Four whi = weight[i] * hi;
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
        {
            h[j][0] += wlo[j] * lo;
            h[j][1] += wlo[j] * hi;
        }
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
            h[4 + j][1] += whi[j] * hi;
    }
    for (int k = 0; k < 4; ++k)
    {
        sums[k] = g[0][k];
        sums[4 + k] = g[1][k];
        for (int j = 0; j < 8; ++j)
        {
            sums[SmallModel * (j + 1) + k] = h[j][0][k];
            sums[SmallModel * (j + 1) + 4 + k] = h[j][1][k];
        }
    }
}

void SmallModelSums(const double* const* x, const double* residual, const double* weight, std::size_t count,
                    double* sums)
{
    RunWide([&](auto) LANDWEAVE_VECTOR_PASS { SmallModelSumsBody(x, residual, weight, count, sums); });
}

#pragma GCC diagnostic pop

// Sums (w[i] × xj[i]) × xk[i] over the samples of a chunk for K columns xk at once, each sum in
// sample order from 0: the K sums are independent, so the processor works on all of them in each
// step instead of waiting for one.
template <std::size_t K>
void ProductSumsOf(const double* w, const double* xj, const double* const* xk, std::size_t count,
                   double* sums)
{
    double sum[K] = {};
    for (std::size_t i = 0; i < count; ++i)
    {
        const double a = w[i] * xj[i];
#pragma GCC unroll 8
        for (std::size_t k = 0; k < K; ++k)
            sum[k] += a * xk[k][i];
    }
    for (std::size_t k = 0; k < K; ++k)
        sums[k] = sum[k];
}

// ProductSumsOf for any number of columns, eight at a time.
void ProductSums(const double* w, const double* xj, const double* const* xk, std::size_t columns,
                 std::size_t count, double* sums)
{
    for (; columns >= 8; columns -= 8, xk += 8, sums += 8)
        ProductSumsOf<8>(w, xj, xk, count, sums);
    switch (columns)
    {
    case 7:
        ProductSumsOf<7>(w, xj, xk, count, sums);
        break;
    case 6:
        ProductSumsOf<6>(w, xj, xk, count, sums);
        break;
    case 5:
        ProductSumsOf<5>(w, xj, xk, count, sums);
        break;
    case 4:
        ProductSumsOf<4>(w, xj, xk, count, sums);
        break;
    case 3:
        ProductSumsOf<3>(w, xj, xk, count, sums);
        break;
    case 2:
        ProductSumsOf<2>(w, xj, xk, count, sums);
        break;
    case 1:
        ProductSumsOf<1>(w, xj, xk, count, sums);
        break;
    default:
        break;
    }
}

// Adds up the terms of `count` chunks of a run (per chunk, `sizes[c]` terms of the log-likelihood,
// then as many of the slope, each list ChunkSize long), each sum in sample order from 0, into
// `sums` (two per chunk). A full run forms its eight sums side by side.
void AddUpTerms(const double* terms, const std::size_t* sizes, std::size_t count, double* sums)
{
    double sum[2 * RunOfChunks] = {};
    std::size_t common = 0;
    if (count == RunOfChunks)
    {
        common = *std::min_element(sizes, sizes + count);
        for (std::size_t i = 0; i < common; ++i)
        {
#pragma GCC unroll 8
            for (std::size_t k = 0; k < 2 * RunOfChunks; ++k)
                sum[k] += terms[k * ChunkSize + i];
        }
    }
    for (std::size_t k = 0; k < 2 * count; ++k)
    {
        const double* term = terms + k * ChunkSize;
        for (std::size_t i = common; i < sizes[k / 2]; ++i)
            sum[k] += term[i];
        sums[k] = sum[k];
    }
}

// A column of ones, standing for the intercept's: x × 1 is x, so sums over it are those of the
// intercept's terms.
const double* Ones()
{
    static const std::vector<double> ones(ChunkSize, 1.0);
    return ones.data();
}

// A column of zeros, filling a small model's columns up to SmallModel.
const double* Zeros()
{
    static const std::vector<double> zeros(ChunkSize, 0.0);
    return zeros.data();
}

} // namespace

unsigned LogisticFitThreads(std::size_t samples)
{
    // Below eight chunks the threads cost more than they save.
    if ((samples + ChunkSize - 1) / ChunkSize < 8)
        return 1;
    return std::min(8u, LandweaveLib::UsableProcessors());
}

namespace
{
LandweaveLib::Thread::HxLiveThreads g_Threads;
} // namespace

/// Fixed chunks of the samples and the threads that work on them. `ForEach` hands out the chunks
/// in runs of a given length, each run to one thread, and returns when all are done; the caller's
/// thread takes runs too.
class HxLogisticRegression::Chunks
{
public:
    /// Works on the chunks `first` … `first + count - 1`; `thread` is 0 on the caller's thread, 1 …
    /// Workers() on the pool's.
    using Work = std::function<void(std::size_t first, std::size_t count, std::size_t thread)>;

    Chunks(std::size_t samples, unsigned threads)
        : m_Samples(samples), m_Count((samples + ChunkSize - 1) / ChunkSize)
    {
        if (threads == 0)
            threads = LogisticFitThreads(samples);
        threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(m_Count, 1)));
        m_Threads.reserve(threads - 1);
        for (unsigned k = 1; k < threads; ++k)
            m_Threads.push_back(g_Threads.Start([this, k] { Serve(k); }));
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
    std::size_t Workers() const { return m_Threads.size(); }
    std::size_t Begin(std::size_t chunk) const { return chunk * ChunkSize; }
    std::size_t Size(std::size_t chunk) const
    {
        return std::min(m_Samples, (chunk + 1) * ChunkSize) - Begin(chunk);
    }

    void ForEach(const Work& work, std::size_t run = 1)
    {
        if (m_Threads.empty())
        {
            for (std::size_t first = 0; first < m_Count; first += run)
                work(first, std::min(run, m_Count - first), 0);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Work = &work;
            m_Run = run;
            m_Next = 0;
            m_Busy = m_Threads.size();
            ++m_Generation;
        }
        m_Start.notify_all();
        TakeRuns(work, 0);
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Done.wait(lock, [this] { return m_Busy == 0; });
        m_Work = nullptr;
    }

private:
    void TakeRuns(const Work& work, std::size_t thread)
    {
        for (std::size_t first = m_Run * m_Next++; first < m_Count; first = m_Run * m_Next++)
            work(first, std::min(m_Run, m_Count - first), thread);
    }
    void Serve(std::size_t thread)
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
            TakeRuns(*work, thread);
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
    // Chunks per run of the current ForEach.
    std::size_t m_Run = 1;
    std::atomic<std::size_t> m_Next{0};
    std::size_t m_Busy = 0;
    uint64_t m_Generation = 0;
    bool m_Stop = false;
};

HxLogisticRegression::HxLogisticRegression(double tolerance, int maxIterations,
                                           const std::vector<bool>& response,
                                           const std::vector<std::vector<double>>& columns, unsigned threads)
    : m_Tolerance(tolerance), m_MaxIterations(maxIterations), m_Response(response), m_Columns(columns),
      m_Parameters(m_Columns.size() + 1, 0.0), m_ResponseValues(m_Response.begin(), m_Response.end()),
      m_Chunks(std::make_unique<Chunks>(m_Response.size(), threads))
{
}

HxLogisticRegression::~HxLogisticRegression() = default;

std::size_t HxLogisticRegression::WorkerThreads() const
{
    return m_Chunks->Workers();
}

LandweaveLib::Thread::HxLiveThreads& HxLogisticRegression::LiveWorkerThreads()
{
    return g_Threads;
}

std::vector<const double*> HxLogisticRegression::ChunkColumns(std::size_t chunk) const
{
    const std::size_t m = m_Columns.size();
    const std::size_t begin = m_Chunks->Begin(chunk);
    std::vector<const double*> x(std::max(m + 1, SmallModel), Zeros());
    for (std::size_t j = 0; j < m; ++j)
        x[j] = m_Columns[j].data() + begin;
    x[m] = Ones();
    return x;
}

double HxLogisticRegression::Evaluate(const std::vector<double>& parameters, bool gradient, bool hessian)
{
    const std::size_t m = m_Columns.size();
    const std::size_t n = m + 1;
    // Per chunk: the log-likelihood, the gradient, then the Hessian's upper triangle by rows.
    const std::size_t gradientAt = 1;
    const std::size_t hessianAt = gradientAt + (gradient ? n : 0);
    const std::size_t width = hessianAt + (hessian ? n * (n + 1) / 2 : 0);
    std::vector<double> partial(m_Chunks->Count() * width, 0.0);
    // The linear predictor stays for the line search from these parameters.
    m_Eta.resize(m_Response.size());
    m_EtaParameters.clear();

    m_Chunks->ForEach(
        [&](std::size_t chunk, std::size_t, std::size_t)
        {
            const std::size_t begin = m_Chunks->Begin(chunk);
            const std::size_t count = m_Chunks->Size(chunk);
            double* eta = m_Eta.data() + begin;
            const std::vector<const double*> x = ChunkColumns(chunk);
            LinearPredictor(x.data(), parameters, count, eta);
            double exps[ChunkSize];
            double logs[ChunkSize];
            ExpAndLogOnePlus(eta, exps, logs, count);
            const double* y = m_ResponseValues.data() + begin;
            double residual[ChunkSize];
            double weight[ChunkSize];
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
            if (n <= SmallModel)
            {
                double sums[SmallModel * (SmallModel + 1)];
                SmallModelSums(x.data(), residual, weight, count, sums);
                if (gradient)
                    std::copy(sums, sums + n, out + gradientAt);
                std::size_t at = hessianAt;
                if (hessian)
                    for (std::size_t j = 0; j < n; ++j)
                        for (std::size_t k = j; k < n; ++k)
                            out[at++] = -sums[SmallModel * (j + 1) + k];
                return;
            }
            if (gradient)
                ProductSums(residual, Ones(), x.data(), n, count, out + gradientAt);
            if (hessian)
            {
                std::size_t at = hessianAt;
                for (std::size_t j = 0; j < n; ++j)
                {
                    ProductSums(weight, x[j], x.data() + j, n - j, count, out + at);
                    for (std::size_t k = j; k < n; ++k, ++at)
                        out[at] = -out[at];
                }
            }
        });
    m_EtaParameters = parameters;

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

std::pair<double, double> HxLogisticRegression::EvaluateAlong(double t, const std::vector<double>* direction)
{
    m_AlongPartial.assign(m_Chunks->Count() * 2, 0.0);
    // The linear predictor at the current parameters is usually the last evaluation's.
    const bool formEta = direction && m_EtaParameters != m_Parameters;
    m_Terms.resize(m_Chunks->Workers() + 1);
    m_Chunks->ForEach(
        [&](std::size_t first, std::size_t count, std::size_t thread)
        {
            // Per chunk of the run: the terms of the log-likelihood, then those of the slope.
            std::vector<double>& terms = m_Terms[thread];
            terms.resize(2 * RunOfChunks * ChunkSize);
            std::size_t sizes[RunOfChunks];
            for (std::size_t c = 0; c < count; ++c)
            {
                const std::size_t chunk = first + c;
                const std::size_t begin = m_Chunks->Begin(chunk);
                sizes[c] = m_Chunks->Size(chunk);
                double* eta0 = m_Eta.data() + begin;
                double* delta = m_Delta.data() + begin;
                if (formEta || direction)
                {
                    const std::vector<const double*> x = ChunkColumns(chunk);
                    if (formEta)
                        LinearPredictor(x.data(), m_Parameters, sizes[c], eta0);
                    if (direction)
                        LinearPredictor(x.data(), *direction, sizes[c], delta);
                }
                double* likelihood = terms.data() + 2 * c * ChunkSize;
                double* slope = likelihood + ChunkSize;
                const double* y = m_ResponseValues.data() + begin;
                TermsAlong(eta0, delta, y, t, sizes[c], likelihood, slope);
            }
            AddUpTerms(terms.data(), sizes, count, m_AlongPartial.data() + 2 * first);
        },
        RunOfChunks);
    if (formEta)
        m_EtaParameters = m_Parameters;
    double logLikelihood = 0;
    double slope = 0;
    for (std::size_t chunk = 0; chunk < m_Chunks->Count(); ++chunk)
    {
        logLikelihood += m_AlongPartial[2 * chunk];
        slope += m_AlongPartial[2 * chunk + 1];
    }
    return {logLikelihood, slope};
}

std::pair<double, double> HxLogisticRegression::LineSearch(const std::vector<double>& direction,
                                                           double maximumStep)
{
    const std::size_t n = m_Parameters.size();
    const double f0 = m_LogLikelihood;
    // Trials move the linear predictor along the direction instead of forming it afresh; the first
    // trial forms the direction's change of it on the way.
    m_Eta.resize(m_Response.size());
    m_Delta.resize(m_Response.size());

    double t = std::min(1.0, maximumStep);
    auto [ft, slopeT] = EvaluateAlong(t, &direction);
    if (ft > f0)
        return {t, ft};
    double slope0 = 0;
    for (std::size_t j = 0; j < n; ++j)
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
        std::tie(fc, slopeC) = EvaluateAlong(c, nullptr);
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

namespace
{

// A key whose ascending order is the descending order of the probabilities; equal keys for equal
// probabilities (−0 and +0 alike), NaN as −∞, after every number.
uint64_t DescendingKey(double probability)
{
    if (std::isnan(probability))
        probability = -std::numeric_limits<double>::infinity();
    if (probability == 0)
        probability = 0;
    uint64_t bits;
    std::memcpy(&bits, &probability, sizeof bits);
    // The bits of a double order its magnitude; negative numbers count down.
    const uint64_t ascending = bits >> 63 ? ~bits : bits | (uint64_t{1} << 63);
    return ~ascending;
}

// Sorts `keys` eleven bits at a time from the lowest (the counts stay in the fastest cache), with
// `other` as room of the same size; skips the digits all keys share.
void SortKeys(std::vector<uint64_t>& keys, std::vector<uint64_t>& other)
{
    constexpr int Bits = 11;
    constexpr uint64_t Mask = (uint64_t{1} << Bits) - 1;
    std::size_t counts[std::size_t{1} << Bits];
    for (int shift = 0; shift < 64; shift += Bits)
    {
        std::fill(std::begin(counts), std::end(counts), 0);
        for (uint64_t key : keys)
            ++counts[(key >> shift) & Mask];
        if (std::find(std::begin(counts), std::end(counts), keys.size()) != std::end(counts))
            continue;
        std::size_t at = 0;
        for (std::size_t& count : counts)
            at += std::exchange(count, at);
        other.resize(keys.size());
        for (uint64_t key : keys)
            other[counts[(key >> shift) & Mask]++] = key;
        keys.swap(other);
    }
}

} // namespace

double RocArea(const std::vector<double>& probabilities, const std::vector<bool>& response)
{
    const std::size_t count = std::min(probabilities.size(), response.size());
    std::size_t present = 0;
    for (std::size_t i = 0; i < count; ++i)
        present += response[i] ? 1 : 0;
    const std::size_t absent = count - present;
    if (present == 0 || absent == 0)
        return 0;

    // The keys of the present and of the absent samples, each sorted highest probability first (a
    // NaN last, so the order stays strict), then walked together.
    std::vector<uint64_t> keys[2];
    keys[0].reserve(absent);
    keys[1].reserve(present);
    for (std::size_t i = 0; i < count; ++i)
        keys[response[i] ? 1 : 0].push_back(DescendingKey(probabilities[i]));
    std::vector<uint64_t> room;
    SortKeys(keys[0], room);
    SortKeys(keys[1], room);

    double area = 0;
    double truePositives = 0;
    std::size_t next[2] = {0, 0};
    while (next[0] < absent || next[1] < present)
    {
        const uint64_t key =
            std::min(next[0] < absent ? keys[0][next[0]] : std::numeric_limits<uint64_t>::max(),
                     next[1] < present ? keys[1][next[1]] : std::numeric_limits<uint64_t>::max());
        double group[2] = {0, 0};
        for (int kind = 0; kind < 2; ++kind)
            for (; next[kind] < keys[kind].size() && keys[kind][next[kind]] == key; ++next[kind])
                group[kind] += 1;
        // A group of equal probabilities is one step of the curve: its trapezoid counts ties one half.
        area += group[0] * (truePositives + group[1] / 2);
        truePositives += group[1];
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
