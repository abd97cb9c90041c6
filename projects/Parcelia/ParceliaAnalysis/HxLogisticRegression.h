#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace LandweaveLib::Thread
{
class HxLiveThreads;
} // namespace LandweaveLib::Thread

namespace Parcelia
{

/// What a logistic fit gives: every list of coefficients has the intercept first, then one entry per
/// explanatory column in column order.
struct HxLogisticRegressionResult
{
    std::vector<double> Coefficients;
    std::vector<double> StandardErrors;
    /// Coefficient divided by its standard error (z values).
    std::vector<double> TestValues;
    /// Two-sided p-values of the test values.
    std::vector<double> PValues;
    /// One per sample, in sample order.
    std::vector<double> FittedProbabilities;
    /// Area under the ROC curve of the fitted probabilities; 0 when not computed.
    double Auc = 0;
    /// 0 success; 2 a column's length differs from the response's; 3 no stable solution.
    int Status = 0;
    /// The covariance inversion met a pivot smaller than 1e-10.
    bool NearSingular = false;
};

/// The maximum-likelihood optimiser of a binary logistic regression: a damped Newton method with a
/// Levenberg-Marquardt damping update and a one-dimensional line search. One object per fit, on
/// one thread; for many samples it sums over fixed chunks of samples on several threads of its own,
/// always in chunk order, so results never depend on the number of threads.
///
/// Parameters are kept with the intercept last: one per column in column order, then the intercept.
class HxLogisticRegression
{
public:
    /// Reads `response` and `columns` where they are, without a copy: the caller keeps them, unchanged,
    /// for as long as the object lives. `threads` 0 chooses by the processors the process may use and
    /// the number of samples (LogisticFitThreads); 1 never starts a thread.
    HxLogisticRegression(double tolerance, int maxIterations, const std::vector<bool>& response,
                         const std::vector<std::vector<double>>& columns, unsigned threads = 0);
    /// Temporaries would be gone before the object reads them.
    HxLogisticRegression(double, int, std::vector<bool>&&, const std::vector<std::vector<double>>&,
                         unsigned = 0) = delete;
    HxLogisticRegression(double, int, const std::vector<bool>&, std::vector<std::vector<double>>&&,
                         unsigned = 0) = delete;
    ~HxLogisticRegression();
    HxLogisticRegression(const HxLogisticRegression&) = delete;
    HxLogisticRegression& operator=(const HxLogisticRegression&) = delete;

    /// The log-likelihood at `parameters`; fills `m_Gradient` and `m_Hessian` when asked for. The
    /// columns must be as long as the response.
    double Evaluate(const std::vector<double>& parameters, bool gradient, bool hessian);
    /// Searches along `direction` from `m_Parameters` (log-likelihood `m_LogLikelihood`, gradient
    /// `m_Gradient`); answers the step factor and the log-likelihood there, or 0 and the
    /// log-likelihood at `m_Parameters` when no step improves it.
    std::pair<double, double> LineSearch(const std::vector<double>& direction, double maximumStep);
    /// Maximises the log-likelihood from `m_Parameters`; does nothing without samples, with columns
    /// of another length than the response, or with a negative tolerance or iteration limit.
    void Optimise();

    /// The threads the object started besides the caller's.
    std::size_t WorkerThreads() const;
    /// The threads that the fits of this process have started and that have not yet ended; every
    /// object that went has joined its own.
    static LandweaveLib::Thread::HxLiveThreads& LiveWorkerThreads();

    double m_Tolerance;
    /// Limit on accepted steps.
    int m_MaxIterations;
    const std::vector<bool>& m_Response;
    const std::vector<std::vector<double>>& m_Columns;
    std::vector<double> m_Parameters;
    double m_LogLikelihood = 0;
    std::vector<double> m_Gradient;
    /// Row-major, (columns + 1) squared entries.
    std::vector<double> m_Hessian;

private:
    class Chunks;
    // The columns of a chunk, each from the chunk's first sample: the layers in order, then the
    // intercept's column of ones, then columns of zeros up to the size that the sums of a small model
    // take.
    std::vector<const double*> ChunkColumns(std::size_t chunk) const;
    // The log-likelihood and the slope along the line search's direction at step `t`; with the
    // direction given (the search's first trial), first forms `m_Delta` for it, and `m_Eta` when it
    // does not hold the linear predictor at `m_Parameters`.
    std::pair<double, double> EvaluateAlong(double t, const std::vector<double>* direction);

    std::vector<double> m_ResponseValues;
    std::unique_ptr<Chunks> m_Chunks;
    // The linear predictor at `m_EtaParameters` (empty when it holds none yet): left by Evaluate
    // for the line search from those parameters.
    std::vector<double> m_Eta;
    std::vector<double> m_EtaParameters;
    // The linear predictor's change per unit step of the line search.
    std::vector<double> m_Delta;
    // Per chunk, the line search's partial sums; per thread, room for the terms of a run of chunks.
    std::vector<double> m_AlongPartial;
    std::vector<std::vector<double>> m_Terms;
};

/// The threads a fit of `samples` samples works on when not told: one below eight chunks of 4096
/// samples, otherwise as many as the process may use (LandweaveLib::UsableProcessors), at most eight.
unsigned LogisticFitThreads(std::size_t samples);

/// Fits the logistic regression of `response` on `columns` with tolerance 1e-8 and at most 50
/// accepted steps; see `HxLogisticRegressionResult`. A pure function of its inputs; `threads` as
/// for `HxLogisticRegression`.
HxLogisticRegressionResult FitLogisticRegression(const std::vector<bool>& response,
                                                 const std::vector<std::vector<double>>& columns,
                                                 unsigned threads = 0);

/// Inverts the square matrix `matrix` (row-major) by Gaussian elimination with partial pivoting
/// into `inverse`. Answers 0 when inverted; 1 when `matrix` is empty or not square (`inverse`
/// empty); 2 when inverted although a pivot was smaller than 1e-10 in magnitude; 3 when a pivot
/// was exactly 0 (every entry of `inverse` NaN).
int InvertMatrix(const std::vector<double>& matrix, std::vector<double>& inverse);

/// The regularised lower incomplete gamma function P(a, x / scale), to within `eps`; NaN when `eps`
/// is not positive, `scale` or `a` below `eps` or `x` below -`eps`.
double IncompleteGammaP(double x, double a, double scale, double eps);

/// ln Γ(a); NaN for a not above 0.
double LogGamma(double a);

/// The two-sided p-value of the test value `z` under the standard normal distribution: 1 for z = 0.
double NormalTestPValue(double z);

/// The area under the ROC curve of `probabilities` against `response`, ties counting one half: 1 for
/// a perfect ranking, 0.5 for a random one; 0 when only present or only absent samples exist.
double RocArea(const std::vector<double>& probabilities, const std::vector<bool>& response);

} // namespace Parcelia
