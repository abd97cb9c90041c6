#include "AnalysisTestSupport.h"
#include "HxAnalysisMessage.h"
#include "HxCalculateCorrelationMatrix.h"
#include "HxCalculateRegressionParameters.h"
#include "HxGridsift.h"
#include "HxLogisticRegression.h"
#include "LandweaveAffinity.h"
#include "LandweaveTestSupport.h"
#include "LogisticTestData.h"

#include "LandweaveLib/HxLiveThreads.h"
#include "LandweaveLib/HxProcessors.h"
#include "LandweaveLib/HxSupportedDrivers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>

namespace HxAnalysisThreadTests
{

using Parcelia::FitLogisticRegression;
using Parcelia::HxLogisticRegressionResult;

namespace
{

// Results as bit patterns, so that NaN compares equal to itself.
void ExpectIdentical(const HxLogisticRegressionResult& a, const HxLogisticRegressionResult& b)
{
    EXPECT_EQ(a.Coefficients, b.Coefficients);
    EXPECT_EQ(a.StandardErrors, b.StandardErrors);
    EXPECT_EQ(a.TestValues, b.TestValues);
    EXPECT_EQ(a.PValues, b.PValues);
    EXPECT_EQ(a.FittedProbabilities, b.FittedProbabilities);
    EXPECT_EQ(a.Auc, b.Auc);
    EXPECT_EQ(a.Status, b.Status);
    EXPECT_EQ(a.NearSingular, b.NearSingular);
}

/// Samples for a fit, `columns` layers of random values and a response drawn from them.
void MakeFitData(std::size_t samples, std::size_t columnCount, unsigned seed, std::vector<bool>& response,
                 std::vector<std::vector<double>>& columns)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> uniform;
    columns.assign(columnCount, {});
    response.clear();
    for (std::size_t i = 0; i < samples; ++i)
    {
        double eta = -0.4;
        for (std::size_t j = 0; j < columns.size(); ++j)
        {
            columns[j].push_back(normal(random) * (j % 4 + 1));
            eta += columns[j].back() * (0.3 - 0.2 * (j % 4)) / (1 + j / 4);
        }
        response.push_back(uniform(random) < 1 / (1 + std::exp(-eta)));
    }
}

} // namespace

// Many samples are summed in fixed chunks on several threads, in chunk order: every thread count
// gives the same bits, with few layers and with more than the paired sums of a small model take.
TEST(HxLogisticRegressionThreadTest, ResultDoesNotDependOnTheThreadCount)
{
    for (std::size_t layers : {4u, 9u})
    {
        std::vector<std::vector<double>> columns;
        std::vector<bool> response;
        MakeFitData(70001, layers, 17, response, columns);
        const HxLogisticRegressionResult single = FitLogisticRegression(response, columns, 1);
        EXPECT_EQ(single.Status, 0) << layers;
        ExpectIdentical(FitLogisticRegression(response, columns, 3), single);
        ExpectIdentical(FitLogisticRegression(response, columns, 8), single);
        ExpectIdentical(FitLogisticRegression(response, columns, 0), single);
    }
}

// Left to choose, the fit's pool takes as many threads as the processors the process may use:
// bound to one processor it starts no thread, bound to two it starts one, whatever the machine has.
TEST(HxLogisticRegressionThreadTest, PoolFollowsTheProcessorsTheProcessMayUse)
{
    const std::vector<int> allowed = LandweaveTest::AllowedProcessors();
    ASSERT_FALSE(allowed.empty());
    std::vector<std::vector<double>> columns;
    std::vector<bool> response;
    // Ten chunks of samples: enough for a pool.
    const std::size_t samples = 40000;
    MakeFitData(samples, 2, 5, response, columns);
    for (std::size_t processors : {1u, 2u})
    {
        if (allowed.size() < processors)
        {
            std::cout << "only " << allowed.size() << " processor(s) here: no case with " << processors
                      << "\n";
            continue;
        }
        LandweaveTest::AffinityScope scope(
            std::vector<int>(allowed.begin(), allowed.begin() + static_cast<long>(processors)));
        ASSERT_TRUE(scope.Set());
        if (LandweaveLib::UsableProcessors() < processors)
        {
            std::cout << "a CPU quota allows fewer than " << processors << " processors here\n";
            continue;
        }
        EXPECT_EQ(Parcelia::LogisticFitThreads(samples), processors);
        // The fits' own count of their threads, which no thread that a library or a sanitizer starts
        // enters: the pool's threads run while it lives and are joined when it goes.
        LandweaveLib::Thread::HxLiveThreads& live = Parcelia::HxLogisticRegression::LiveWorkerThreads();
        LandweaveTest::LingeringThreads lingering(live);
        EXPECT_EQ(live.Count(), 0u);
        {
            Parcelia::HxLogisticRegression optimiser(1e-8, 50, response, columns);
            EXPECT_EQ(optimiser.WorkerThreads(), processors - 1);
            EXPECT_EQ(live.Count(), processors - 1);
            optimiser.m_Parameters.assign(3, 0.0025);
            optimiser.Optimise();
            EXPECT_LT(optimiser.m_LogLikelihood, 0.0) << processors;
        }
        EXPECT_EQ(live.Count(), 0u);
    }
    // Few samples never pay for a thread.
    EXPECT_EQ(Parcelia::LogisticFitThreads(7 * 4096), 1u);
}

// The committed script makes the same reference files that the fitter's tests read.
TEST(HxLogisticRegressionThreadTest, ReferenceFilesComeFromTheCommittedScript)
{
    if (std::system("Rscript --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "Rscript is not installed";
    LandweaveTest::TempDir folder;
    const std::string data = LANDWEAVE_TEST_DATA_DIR "/logistic";
    const std::string command =
        "Rscript '" + data + "/make_golden.R' '" + folder.Path().string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : {"two_layers", "three_layers", "four_layers"})
    {
        const ParceliaUITest::LogisticData pinned = ParceliaUITest::ReadLogisticData(data, name);
        const ParceliaUITest::LogisticData made =
            ParceliaUITest::ReadLogisticData(folder.Path().string(), name);
        EXPECT_EQ(made.response, pinned.response) << name;
        EXPECT_EQ(made.columns, pinned.columns) << name;
        ASSERT_EQ(made.coefficients.size(), pinned.coefficients.size()) << name;
        for (std::size_t k = 0; k < made.coefficients.size(); ++k)
            for (std::size_t c = 0; c < 4; ++c)
                EXPECT_NEAR(made.coefficients[k][c], pinned.coefficients[k][c],
                            1e-10 * std::abs(pinned.coefficients[k][c]) + 1e-300)
                    << name << k << c;
        ASSERT_EQ(made.fitted.size(), pinned.fitted.size()) << name;
        for (std::size_t i = 0; i < made.fitted.size(); ++i)
            EXPECT_NEAR(made.fitted[i], pinned.fitted[i], 1e-12) << name << i;
        EXPECT_NEAR(made.auc, pinned.auc, 1e-14) << name;
    }
}

// The correlations agree with R's cor() over the cells the worker used.
TEST(HxCalculateCorrelationMatrixThreadTest, CorrelationsAgreeWithRsCor)
{
    if (std::system("Rscript --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "Rscript is not installed";
    LandweaveLib::MapData::HxSupportedDrivers::Init();
    LandweaveTest::TempDir folder;
    std::vector<Parcelia::HxSuitabilityLayer> layers(3);
    for (int k = 0; k < 3; ++k)
    {
        layers[k].Filename = LandweaveLib::File::HxFileName(folder.File("l" + std::to_string(k) + ".asc"));
        LandweaveTest::WriteTextFile(layers[k].Filename.GetNative(),
                                     ParceliaUITest::AsciiGrid(90, 70,
                                                               [k](uint32_t r, uint32_t c) {
                                                                   return std::sin(r * 0.05 * (k + 1)) +
                                                                          std::cos(c * 0.3) * k + r * c % 7;
                                                               }));
    }
    Parcelia::HxCalculateCorrelationMatrix worker(layers);
    worker.m_Seed = []
    {
        return 12345u;
    };
    worker.Run();
    ASSERT_EQ(worker.m_LayerValues.size(), 3u);
    std::string csv;
    char field[40];
    for (std::size_t i = 0; i < worker.m_LayerValues[0].size(); ++i)
    {
        for (std::size_t k = 0; k < 3; ++k)
        {
            std::snprintf(field, sizeof field, k ? ",%.17g" : "%.17g", worker.m_LayerValues[k][i]);
            csv += field;
        }
        csv += "\n";
    }
    LandweaveTest::WriteTextFile(folder.File("values.csv"), csv);
    const std::string command =
        "Rscript -e \"d <- read.csv('" + folder.File("values.csv") +
        "', header = FALSE); m <- cor(d); cat(sprintf('%.17g', c(m[2, 1], m[3, 1], m[3, 2])))\" > '" +
        folder.File("r.txt") + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::istringstream values(LandweaveTest::ReadTextFile(folder.File("r.txt")));
    values.imbue(std::locale::classic());
    double expected[3];
    values >> expected[0] >> expected[1] >> expected[2];
    const double found[3] = {worker.m_Matrix[1][0], worker.m_Matrix[2][0], worker.m_Matrix[2][1]};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(found[k], expected[k], 1e-12 * std::abs(expected[k])) << k;
}

// Each worker runs on its own thread, posts the completion message once from there and is deleted
// after it; deleting waits for the thread.
TEST(HxAnalysisWorkerThreadTest, WorkersPostFromTheirThreadAndAreDeletedAfterwards)
{
    LandweaveLib::MapData::HxSupportedDrivers::Init();
    LandweaveTest::TempDir folder;
    const std::string landUse = folder.File("land_use.asc");
    const std::string layer = folder.File("layer.asc");
    LandweaveTest::WriteTextFile(
        landUse,
        ParceliaUITest::AsciiGrid(40, 30, [](uint32_t r, uint32_t c) { return double((r + c) % 3); }));
    LandweaveTest::WriteTextFile(
        layer,
        ParceliaUITest::AsciiGrid(40, 30, [](uint32_t r, uint32_t c) { return std::sin(r * 0.3) * c; }));
    const std::vector<unsigned int> completion{Parcelia::WM_ANALYSIS_FINISHED};

    for (bool failing : {false, true})
    {
        ParceliaUITest::PostedMessages window;
        auto sampler = std::make_unique<Parcelia::HxGridsift>();
        sampler->m_Fraction = 0.5;
        sampler->m_MapFiles = {landUse, failing ? folder.File("missing.asc") : layer};
        sampler->m_NotifyWindow = &window;
        ASSERT_NE(sampler->Start(), 0);
        ASSERT_TRUE(window.WaitFor(1));
        sampler.reset();
        EXPECT_EQ(window.Ids(), completion);
    }
    {
        Parcelia::HxSuitabilityLayer first, second;
        first.Filename = LandweaveLib::File::HxFileName(landUse);
        second.Filename = LandweaveLib::File::HxFileName(layer);
        ParceliaUITest::PostedMessages window;
        auto worker = std::make_unique<Parcelia::HxCalculateCorrelationMatrix>(
            std::vector<Parcelia::HxSuitabilityLayer>{first, second});
        worker->m_NotifyWindow = &window;
        ASSERT_NE(worker->Start(), 0);
        ASSERT_TRUE(window.WaitFor(1));
        EXPECT_EQ(worker->m_Matrix.size(), 2u);
        worker.reset();
        EXPECT_EQ(window.Ids(), completion);
    }
    {
        ParceliaUITest::PostedMessages window;
        auto worker = std::make_unique<Parcelia::HxCalculateRegressionParameters>();
        worker->m_LandUse = 1;
        worker->m_SampleTable = {{1, 0, 1, 0, 0, 1, 1, 0}, {0.5, 0.7, 0.1, 0.9, 0.2, 0.3, 0.8, 0.4}};
        worker->m_NotifyWindow = &window;
        ASSERT_NE(worker->Start(), 0);
        ASSERT_TRUE(window.WaitFor(1));
        EXPECT_FALSE(worker->m_Failed);
        EXPECT_EQ(worker->m_Coefficients.size(), 2u);
        worker.reset();
        EXPECT_EQ(window.Ids(), completion);
    }
}

// A stop request while the sampler's thread loads its maps ends the run early: the completion message
// comes once, and the tables are either the whole sample or the former ones, never a part.
TEST(HxAnalysisWorkerThreadTest, SamplerStoppedOnItsThreadPostsOnceAndKeepsNoPartialSample)
{
    LandweaveLib::MapData::HxSupportedDrivers::Init();
    LandweaveTest::TempDir folder;
    const std::string map = folder.File("lu.asc");
    LandweaveTest::WriteTextFile(
        map, ParceliaUITest::AsciiGrid(200, 200, [](uint32_t r, uint32_t c) { return double((r + c) % 3); }));
    ParceliaUITest::PostedMessages window;
    Parcelia::HxGridsift sampler;
    sampler.m_Fraction = 0.5;
    sampler.m_NotifyWindow = &window;
    sampler.m_MapFiles.assign(40, map);
    ASSERT_NE(sampler.Start(), 0);
    sampler.SignalStop();
    ASSERT_TRUE(window.WaitFor(1));
    sampler.Stop();
    EXPECT_EQ(window.Ids(), std::vector<unsigned int>{Parcelia::WM_ANALYSIS_FINISHED});
    if (!sampler.m_Samples.empty())
    {
        ASSERT_EQ(sampler.m_Samples.size(), 3u);
        for (const auto& table : sampler.m_Samples)
            EXPECT_EQ(table.size(), 40u);
    }

    // The next start clears the request and draws the whole sample.
    sampler.m_MapFiles.assign(2, map);
    ASSERT_NE(sampler.Start(), 0);
    ASSERT_TRUE(window.WaitFor(2));
    sampler.Stop();
    ASSERT_EQ(sampler.m_Samples.size(), 3u);
    EXPECT_EQ(sampler.m_Samples[0].size(), 2u);
    EXPECT_FALSE(sampler.m_Samples[0][0].empty());
}

} // namespace HxAnalysisThreadTests
