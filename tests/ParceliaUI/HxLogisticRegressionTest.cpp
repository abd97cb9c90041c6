#include "HxLogisticRegression.h"
#include "LogisticTestData.h"

#include "LandweaveTestSupport.h"
#include "LandweaveVectorSwitch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace HxLogisticRegressionTests
{

using Parcelia::FitLogisticRegression;
using Parcelia::HxLogisticRegression;
using Parcelia::HxLogisticRegressionResult;
using Parcelia::IncompleteGammaP;
using Parcelia::InvertMatrix;
using Parcelia::LogGamma;
using Parcelia::NormalTestPValue;
using Parcelia::RocArea;
using ParceliaUITest::LogisticData;

namespace
{

uint64_t Bits(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void ExpectNaNList(const std::vector<double>& values, std::size_t size)
{
    ASSERT_EQ(values.size(), size);
    for (double value : values)
        EXPECT_EQ(Bits(value), 0x7FFFFFFFFFFFFFFFull);
}

/// `samples` samples of `m` normal columns of growing spread and a response drawn from a logistic
/// model of them.
LogisticData SyntheticData(std::size_t m, std::size_t samples, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> uniform;
    LogisticData data;
    data.columns.resize(m);
    for (std::size_t i = 0; i < samples; ++i)
    {
        double eta = 0.3;
        for (std::size_t j = 0; j < m; ++j)
        {
            data.columns[j].push_back(normal(random) * static_cast<double>(1 + j) + 0.2 * static_cast<double>(j));
            eta += data.columns[j].back() * 0.4 / static_cast<double>(1 + j);
        }
        data.response.push_back(uniform(random) < 1 / (1 + std::exp(-eta)));
    }
    return data;
}

} // namespace

class HxLogisticRegressionGoldenTest : public ::testing::TestWithParam<const char*>
{
};

// The fit agrees with R's glm() on the same data: coefficients, standard errors, test values,
// p-values and fitted probabilities, the intercept first; the ROC area agrees with R's rank formula.
TEST_P(HxLogisticRegressionGoldenTest, AgreesWithGlm)
{
    const LogisticData data =
        ParceliaUITest::ReadLogisticData(LANDWEAVE_TEST_DATA_DIR "/logistic", GetParam());
    ASSERT_FALSE(data.response.empty());
    const HxLogisticRegressionResult fit = FitLogisticRegression(data.response, data.columns, 1);
    EXPECT_EQ(fit.Status, 0);
    EXPECT_FALSE(fit.NearSingular);
    const std::size_t n = data.columns.size() + 1;
    ASSERT_EQ(data.coefficients.size(), n);
    ASSERT_EQ(fit.Coefficients.size(), n);
    ASSERT_EQ(fit.StandardErrors.size(), n);
    ASSERT_EQ(fit.TestValues.size(), n);
    ASSERT_EQ(fit.PValues.size(), n);
    for (std::size_t k = 0; k < n; ++k)
    {
        const auto& expected = data.coefficients[k];
        EXPECT_NEAR(fit.Coefficients[k], expected[0], std::max(1e-6 * std::abs(expected[0]), 1e-9)) << k;
        EXPECT_NEAR(fit.StandardErrors[k], expected[1], 1e-5 * std::abs(expected[1])) << k;
        EXPECT_NEAR(fit.TestValues[k], expected[2], 1e-5 * std::abs(expected[2])) << k;
        EXPECT_NEAR(fit.PValues[k], expected[3], 1e-7) << k;
    }
    ASSERT_EQ(fit.FittedProbabilities.size(), data.fitted.size());
    for (std::size_t i = 0; i < data.fitted.size(); ++i)
        EXPECT_NEAR(fit.FittedProbabilities[i], data.fitted[i], 1e-8) << i;
    EXPECT_NEAR(fit.Auc, data.auc, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(DataSets, HxLogisticRegressionGoldenTest,
                         ::testing::Values("two_layers", "three_layers", "four_layers"));

TEST(HxLogisticRegressionTest, UnusableInputsGiveTheirStatus)
{
    // Columns of another length than the response: status 2, nothing else.
    const HxLogisticRegressionResult mismatch =
        FitLogisticRegression({true, false, true}, {{1, 2, 3}, {1, 2}});
    EXPECT_EQ(mismatch.Status, 2);
    EXPECT_TRUE(mismatch.Coefficients.empty());
    EXPECT_TRUE(mismatch.StandardErrors.empty());
    EXPECT_TRUE(mismatch.TestValues.empty());
    EXPECT_TRUE(mismatch.PValues.empty());
    EXPECT_TRUE(mismatch.FittedProbabilities.empty());
    EXPECT_EQ(mismatch.Auc, 0.0);

    // No samples: the optimiser does nothing, the start values stand, status 3.
    const HxLogisticRegressionResult empty = FitLogisticRegression({}, {{}, {}});
    EXPECT_EQ(empty.Status, 3);
    EXPECT_EQ(empty.Coefficients, (std::vector<double>{-0.005, 0.0025, 0.0025}));
    ExpectNaNList(empty.StandardErrors, 3);
    ExpectNaNList(empty.TestValues, 3);
    ExpectNaNList(empty.PValues, 3);
    EXPECT_TRUE(empty.FittedProbabilities.empty());
}

TEST(HxLogisticRegressionTest, SeparatingLayerHasNoStableSolution)
{
    std::vector<bool> response;
    std::vector<double> layer;
    std::vector<double> noise;
    std::mt19937 random(5);
    std::normal_distribution<double> normal;
    for (int i = 0; i < 200; ++i)
    {
        // Present cells lie above 1, absent ones below -1.
        const bool present = i % 3 == 0;
        layer.push_back((present ? 1.0 : -1.0) + (present ? 1 : -1) * std::abs(normal(random)));
        noise.push_back(normal(random));
        response.push_back(present);
    }
    const HxLogisticRegressionResult fit = FitLogisticRegression(response, {layer, noise});
    EXPECT_EQ(fit.Status, 3);
    ExpectNaNList(fit.StandardErrors, 3);
    ExpectNaNList(fit.TestValues, 3);
    ExpectNaNList(fit.PValues, 3);
    // The fitted values stand, and they rank perfectly.
    ASSERT_EQ(fit.Coefficients.size(), 3u);
    EXPECT_GT(fit.Coefficients[1], 1.0);
    ASSERT_EQ(fit.FittedProbabilities.size(), 200u);
    EXPECT_EQ(fit.Auc, 1.0);
}

TEST(HxLogisticRegressionTest, ConstantLayerIsNearSingularOrUnstable)
{
    const LogisticData data =
        ParceliaUITest::ReadLogisticData(LANDWEAVE_TEST_DATA_DIR "/logistic", "two_layers");
    std::vector<std::vector<double>> columns = data.columns;
    columns.emplace_back(data.response.size(), 3.0);
    const HxLogisticRegressionResult fit = FitLogisticRegression(data.response, columns);
    EXPECT_TRUE(fit.NearSingular || fit.Status == 3) << fit.Status;
    EXPECT_EQ(fit.Coefficients.size(), 4u);
}

// Evaluate's log-likelihood, gradient and Hessian, formed over chunks of samples, agree with their
// definitions summed directly in long double: for small models, whose sums are formed four pairs of
// columns at a time, and for a larger one; the Hessian is symmetric to the bit.
TEST(HxLogisticRegressionTest, EvaluateGivesTheLikelihoodAndItsDerivatives)
{
    for (std::size_t m : {2u, 7u, 9u})
    {
        // Two full chunks and part of a third.
        const std::size_t samples = 9001;
        const LogisticData data = SyntheticData(m, samples, static_cast<unsigned>(11 + m));
        const std::vector<std::vector<double>>& columns = data.columns;
        const std::vector<bool>& response = data.response;
        const std::size_t n = m + 1;
        std::vector<double> parameters(n);
        for (std::size_t j = 0; j < m; ++j)
            parameters[j] = 0.05 * (static_cast<double>(j % 3) - 1);
        parameters[m] = -0.2;

        HxLogisticRegression optimiser(1e-8, 50, response, columns, 1);
        const double logLikelihood = optimiser.Evaluate(parameters, true, true);
        ASSERT_EQ(optimiser.m_Gradient.size(), n);
        ASSERT_EQ(optimiser.m_Hessian.size(), n * n);

        // The sums by their definitions, and the sums of their terms' magnitudes for the tolerance.
        long double expectedLikelihood = 0, likelihoodScale = 0;
        std::vector<long double> gradient(n), gradientScale(n), hessian(n * n), hessianScale(n * n);
        for (std::size_t i = 0; i < samples; ++i)
        {
            long double eta = parameters[m];
            for (std::size_t j = 0; j < m; ++j)
                eta += static_cast<long double>(columns[j][i]) * parameters[j];
            const long double e = std::exp(eta);
            const long double p = 1 - 1 / (e + 1);
            const long double y = response[i] ? 1 : 0;
            expectedLikelihood += y * eta - std::log(e + 1);
            likelihoodScale += std::abs(y * eta) + std::log(e + 1);
            auto x = [&](std::size_t j)
            {
                return j < m ? static_cast<long double>(columns[j][i]) : 1.0L;
            };
            for (std::size_t j = 0; j < n; ++j)
            {
                gradient[j] += (1 / (e + 1) - (1 - y)) * x(j);
                gradientScale[j] += std::abs((1 / (e + 1) - (1 - y)) * x(j));
                for (std::size_t k = 0; k < n; ++k)
                {
                    hessian[j * n + k] -= (1 - p) * p * x(j) * x(k);
                    hessianScale[j * n + k] += std::abs((1 - p) * p * x(j) * x(k));
                }
            }
        }
        EXPECT_NEAR(logLikelihood, static_cast<double>(expectedLikelihood),
                    1e-12 * static_cast<double>(likelihoodScale))
            << m;
        for (std::size_t j = 0; j < n; ++j)
        {
            EXPECT_NEAR(optimiser.m_Gradient[j], static_cast<double>(gradient[j]),
                        1e-12 * static_cast<double>(gradientScale[j]))
                << m << ' ' << j;
            for (std::size_t k = 0; k < n; ++k)
            {
                EXPECT_NEAR(optimiser.m_Hessian[j * n + k], static_cast<double>(hessian[j * n + k]),
                            1e-12 * static_cast<double>(hessianScale[j * n + k]))
                    << m << ' ' << j << ' ' << k;
                EXPECT_EQ(optimiser.m_Hessian[j * n + k], optimiser.m_Hessian[k * n + j]);
            }
        }
    }
}

TEST(HxLogisticRegressionTest, PValuesOfTestValues)
{
    EXPECT_EQ(NormalTestPValue(0.0), 1.0);
    EXPECT_NEAR(NormalTestPValue(1.959964), 0.05, 1e-6);
    EXPECT_NEAR(NormalTestPValue(-1.959964), 0.05, 1e-6);
    for (double z : {0.1, 0.5, 1.0, 2.5, 4.0, 7.0})
        EXPECT_NEAR(NormalTestPValue(z), std::erfc(z / std::sqrt(2.0)),
                    1e-12 + 1e-9 * std::erfc(z / std::sqrt(2.0)))
            << z;
}

TEST(HxLogisticRegressionTest, SpecialFunctions)
{
    EXPECT_NEAR(LogGamma(0.5), 0.5723649429247001, 1e-14);
    for (double a : {0.1, 1.0, 2.5, 7.0, 12.0, 40.0, 300.0})
        EXPECT_NEAR(LogGamma(a), std::lgamma(a), 1e-12 * std::max(1.0, std::abs(std::lgamma(a)))) << a;
    EXPECT_TRUE(std::isnan(LogGamma(0.0)));
    EXPECT_TRUE(std::isnan(LogGamma(-1.5)));

    // Both branches: the series below a + 1, the continued fraction above.
    for (double x : {0.0, 1e-8, 0.01, 0.3, 1.0, 1.4999, 1.5, 2.0, 4.0, 9.0, 25.0})
        EXPECT_NEAR(IncompleteGammaP(x, 0.5, 1, 1e-13), std::erf(std::sqrt(x)), 1e-12) << x;
    EXPECT_NEAR(IncompleteGammaP(6.0, 0.5, 2, 1e-13), std::erf(std::sqrt(3.0)), 1e-12);
    EXPECT_TRUE(std::isnan(IncompleteGammaP(1, 0.5, 1, 0)));
    EXPECT_TRUE(std::isnan(IncompleteGammaP(1, 0.5, 1e-14, 1e-13)));
    EXPECT_TRUE(std::isnan(IncompleteGammaP(1, 0, 1, 1e-13)));
    EXPECT_TRUE(std::isnan(IncompleteGammaP(-1, 0.5, 1, 1e-13)));
}

TEST(HxLogisticRegressionTest, InvertMatrixOutcomes)
{
    std::vector<double> inverse;
    EXPECT_EQ(InvertMatrix({4, 7, 2, 6}, inverse), 0);
    const std::vector<double> expected{0.6, -0.7, -0.2, 0.4};
    ASSERT_EQ(inverse.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(inverse[k], expected[k], 1e-15);

    // Row interchanges come back as column interchanges: A times its inverse is the identity.
    const std::vector<double> a{0, 2, 1, 1, 0, 3, 4, 1, 0};
    EXPECT_EQ(InvertMatrix(a, inverse), 0);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
        {
            double sum = 0;
            for (std::size_t k = 0; k < 3; ++k)
                sum += a[i * 3 + k] * inverse[k * 3 + j];
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-14) << i << j;
        }

    EXPECT_EQ(InvertMatrix({}, inverse), 1);
    EXPECT_TRUE(inverse.empty());
    EXPECT_EQ(InvertMatrix({1, 2, 3}, inverse), 1);

    EXPECT_EQ(InvertMatrix({1e-11, 0, 0, 1}, inverse), 2);
    EXPECT_NEAR(inverse[0], 1e11, 1);
    EXPECT_EQ(inverse[3], 1.0);

    EXPECT_EQ(InvertMatrix({1, 2, 2, 4}, inverse), 3);
    ExpectNaNList(inverse, 4);
}

TEST(HxLogisticRegressionTest, RocAreaIsTheStandardArea)
{
    // A perfect ranking of three present and three absent samples gives 1, a reversed one 0.
    EXPECT_EQ(RocArea({0.9, 0.8, 0.7, 0.3, 0.2, 0.1}, {true, true, true, false, false, false}), 1.0);
    EXPECT_EQ(RocArea({0.9, 0.8, 0.7, 0.3, 0.2, 0.1}, {false, false, false, true, true, true}), 0.0);
    // Equal probabilities form one step: ties count one half.
    EXPECT_EQ(RocArea({0.4, 0.4}, {true, false}), 0.5);
    EXPECT_EQ(RocArea({0.9, 0.5, 0.5, 0.1}, {true, true, false, false}), 0.875);
    // Only one kind of sample: no curve.
    EXPECT_EQ(RocArea({0.9, 0.5}, {true, true}), 0.0);
    EXPECT_EQ(RocArea({0.9, 0.5}, {false, false}), 0.0);
    EXPECT_EQ(RocArea({}, {}), 0.0);

    // Random data with ties: the share of (present, absent) pairs ranked right, ties one half.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> level(0, 20);
    std::bernoulli_distribution coin(0.4);
    std::vector<double> p;
    std::vector<bool> y;
    for (int i = 0; i < 400; ++i)
    {
        p.push_back(level(random) / 20.0);
        y.push_back(coin(random));
    }
    double pairs = 0, right = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
        for (std::size_t j = 0; j < p.size(); ++j)
            if (y[i] && !y[j])
            {
                pairs += 1;
                right += p[i] > p[j] ? 1.0 : p[i] == p[j] ? 0.5 : 0.0;
            }
    EXPECT_NEAR(RocArea(p, y), right / pairs, 1e-14);
}

namespace
{

/// Names the file to which a run of this program with the plain vector kernels forced writes its
/// coefficients.
constexpr const char* FitFileVariable = "PARCELIA_TEST_FIT_FILE";

/// The coefficients of fits that reach every kernel: R's data sets, and models small and large (the
/// sums of small models are formed four pairs of columns at a time) on many chunks and threads.
std::vector<double> KernelFits()
{
    std::vector<double> coefficients;
    auto add = [&](const LogisticData& data, unsigned threads)
    {
        const HxLogisticRegressionResult fit = FitLogisticRegression(data.response, data.columns, threads);
        EXPECT_EQ(fit.Status, 0);
        coefficients.insert(coefficients.end(), fit.Coefficients.begin(), fit.Coefficients.end());
    };
    for (const char* name : {"two_layers", "three_layers", "four_layers"})
        add(ParceliaUITest::ReadLogisticData(LANDWEAVE_TEST_DATA_DIR "/logistic", name), 1);
    for (std::size_t m : {3u, 10u})
        add(SyntheticData(m, 40001, static_cast<unsigned>(31 + m)), 4);
    return coefficients;
}

/// Runs the test `test` of this program again in a child process, with the plain vector kernels
/// forced and `FitFileVariable` naming `file`; its exit status, or -1 when it did not start.
int RunPlain(const std::string& test, const std::string& file)
{
    std::vector<std::string> environment =
        LandweaveTest::VectorEnvironment(true, {std::string(FitFileVariable) + "=" + file});
    std::vector<std::string> arguments{"/proc/self/exe", "--gtest_filter=" + test};
    pid_t pid = 0;
    if (posix_spawn(&pid, arguments[0].c_str(), nullptr, nullptr, LandweaveTest::NullEnded(arguments).data(),
                    LandweaveTest::NullEnded(environment).data()) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// A processor without AVX2 fits as this one: the plain kernels, forced in a child process (the process
// chooses its kernels once), give coefficients that agree with the wide ones to 1e-7 of their magnitude
// (at least 1). The vector exp and log round a few values otherwise than the plain ones, and a fit ends
// where the log-likelihood no longer rises by more than its rounding, which leaves the digits of the
// coefficients beyond about 1e-8 to those roundings; R's coefficients are matched to 1e-6. The kernels
// themselves agree far closer: the likelihood and its derivatives are checked on both (the cases run
// again with the plain kernels forced).
TEST(HxLogisticRegressionTest, PlainKernelsFitAsTheWideOnes)
{
    const std::vector<double> coefficients = KernelFits();
    if (const char* file = std::getenv(FitFileVariable))
    {
        std::ofstream out(file);
        for (double coefficient : coefficients)
            out << Bits(coefficient) << '\n';
        return;
    }
    LandweaveTest::TempDir dir;
    const std::string file = dir.File("plain.txt");
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_EQ(RunPlain(std::string(test->test_suite_name()) + "." + test->name(), file), 0);
    std::ifstream in(file);
    std::vector<double> plain;
    for (uint64_t bits; in >> bits;)
    {
        double value;
        std::memcpy(&value, &bits, sizeof value);
        plain.push_back(value);
    }
    ASSERT_EQ(plain.size(), coefficients.size());
    double largest = 0;
    for (std::size_t k = 0; k < plain.size(); ++k)
    {
        const double difference = std::abs(plain[k] - coefficients[k]) / std::max(1.0, std::abs(coefficients[k]));
        EXPECT_LE(difference, 1e-7) << k << ": " << coefficients[k] << " and plain " << plain[k];
        largest = std::max(largest, difference);
    }
    std::ostringstream text;
    text << largest;
    RecordProperty("LargestDifference", text.str());
}

} // namespace HxLogisticRegressionTests
