/*
 * Checks the numbers that two analysis workers produce by calling Run on the test's own thread, so
 * each result can be read as soon as the call returns. The correlation tests write small ASCII
 * grids, hand them to the worker as layers and compare its samples and matrix with SelectedCells
 * and Pearson, which work both out again apart from the worker. This holds only while the helper
 * and the worker use the same seed, 7. The regression tests fill the sample table directly and
 * compare with a plain call of FitLogisticRegression or with an expected failure. Runs that fail
 * must also post exactly one completion message.
 */
#include "AnalysisTestSupport.h"
#include "HxAnalysisMessage.h"
#include "HxCalculateCorrelationMatrix.h"
#include "HxCalculateRegressionParameters.h"
#include "HxLogisticRegression.h"
#include "LandweaveTestSupport.h"
#include "LogisticTestData.h"

#include "LandweaveLib/HxSupportedDrivers.h"

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_real_distribution.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace HxAnalysisWorkersTests
{

using Parcelia::HxCalculateCorrelationMatrix;
using Parcelia::HxCalculateRegressionParameters;
using Parcelia::HxSuitabilityLayer;
using ParceliaUITest::PostedMessages;

namespace
{

using Cells = std::function<double(uint32_t, uint32_t)>;
using Matrix = std::vector<std::vector<double>>;

// Compared with the whole list of posted ids, so a second message or a different id fails as
// surely as a missing one.
const std::vector<unsigned int> OneCompletion{Parcelia::WM_ANALYSIS_FINISHED};

// The cells that the draw selects from `cells` cells with `seed`, in cell order.
std::vector<uint64_t> SelectedCells(uint64_t cells, uint32_t seed)
{
    // One output is drawn for each cell visited, selected or not. An extra or a skipped draw would
    // shift all later decisions away from the worker's.
    boost::random::mt19937 generator(seed);
    std::vector<uint64_t> selected;
    // The conversion drops the fraction: 300 cells give 10, 900 give 30, and 29 give 0, in which
    // case the loop below never runs.
    uint64_t wanted = static_cast<uint64_t>(cells / 30.0);
    for (uint64_t k = 0; wanted > 0; ++k)
    {
        // The 32-bit output divided by 2^32.
        const double u = generator() / 4294967296.0;
        // The chance is the number still wanted over the number of cells after this one. When the
        // two are equal the quotient is 1 and u, being below 1, always selects, so the loop needs
        // no bound on k. With 300 cells and 10 wanted, that happens at k = 289 at the latest if
        // nothing was drawn before.
        if (u < static_cast<double>(wanted) / static_cast<double>(cells - k - 1))
        {
            selected.push_back(k);
            --wanted;
        }
    }
    return selected;
}

// A two-pass Pearson correlation in long double.
double Pearson(const std::vector<double>& a, const std::vector<double>& b)
{
    // The means must be complete before the second pass takes deviations from them. Both vectors
    // need the same length, at least one element and some variation; a constant one would make the
    // quotient 0 / 0.
    long double meanA = 0, meanB = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        meanA += a[i];
        meanB += b[i];
    }
    meanA /= a.size();
    meanB /= b.size();
    long double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        ab += (a[i] - meanA) * (b[i] - meanB);
        aa += (a[i] - meanA) * (a[i] - meanA);
        bb += (b[i] - meanB) * (b[i] - meanB);
    }
    return static_cast<double>(ab / std::sqrt(aa * bb));
}

// Supplies correlation tests with layers backed by real grid files and with a repeatable run.
// GoogleTest builds a new fixture for each test, so files of different tests do not share a folder
// object.
class HxCalculateCorrelationMatrixTest : public ::testing::Test
{
protected:
    void SetUp() override { LandweaveLib::MapData::HxSupportedDrivers::Init(); }

    HxSuitabilityLayer Layer(const std::string& name, uint32_t rows, uint32_t cols, const Cells& cells,
                             std::optional<double> noData = std::nullopt)
    {
        // The name becomes the file name, so two layers of one test need different names or the
        // later grid replaces the earlier one.
        const std::string path = folder.File(name + ".asc");
        // Cells are written with 17 significant digits and so read back as the same double, but
        // the no-data value gets only six decimals. Use values such as -1 or 99 that survive this,
        // or cells would no longer equal it.
        LandweaveTest::WriteTextFile(path, ParceliaUITest::AsciiGrid(rows, cols, cells, noData));
        HxSuitabilityLayer layer;
        layer.Filename = LandweaveLib::File::HxFileName(path);
        layer.Name = name;
        return layer;
    }

    // Runs the worker on this thread with seed 7 and checks its one completion message.
    void Compute(HxCalculateCorrelationMatrix& worker)
    {
        // A new window for each call starts with an empty list, so the check below counts this
        // run's messages alone.
        PostedMessages window;
        worker.m_NotifyWindow = &window;
        worker.m_Seed = []
        {
            return 7u;
        };
        // A return value of 1 is expected of failed runs too; only m_Failed tells them apart.
        EXPECT_EQ(worker.Run(), 1u);
        EXPECT_EQ(window.Ids(), OneCompletion);
    }

    LandweaveTest::TempDir folder;
};

} // namespace

TEST_F(HxCalculateCorrelationMatrixTest, SelectsAThirtiethOfTheCellsInCellOrder)
{
    // Each cell holds its own number in row order, row 2 and column 5 giving 45, so the sampled
    // values show directly which cells were taken.
    const Cells number = [](uint32_t r, uint32_t c)
    {
        return r * 20.0 + c;
    };
    HxCalculateCorrelationMatrix worker(
        {Layer("a", 15, 20, number),
         Layer("b", 15, 20, [](uint32_t r, uint32_t c) { return std::cos(r + 3.0 * c); })});
    Compute(worker);
    EXPECT_FALSE(worker.m_Failed);
    ASSERT_EQ(worker.m_LayerValues.size(), 2u);
    std::vector<double> expected;
    for (uint64_t cell : SelectedCells(300, 7))
        expected.push_back(static_cast<double>(cell));
    // Makes sure that the comparison below is not between two empty lists: 300 / 30 = 10.
    EXPECT_EQ(expected.size(), 10u);
    EXPECT_EQ(worker.m_LayerValues[0], expected);
    ASSERT_EQ(worker.m_Matrix.size(), 2u);
    EXPECT_NEAR(worker.m_Matrix[1][0], Pearson(worker.m_LayerValues[0], worker.m_LayerValues[1]), 1e-12);
    // Only the part below the diagonal carries correlations, with the later layer as the row; the
    // mirrored entry stays 0.
    EXPECT_EQ(worker.m_Matrix[0][1], 0.0);
    EXPECT_EQ(worker.m_Matrix[0][0], 1.0);
    EXPECT_EQ(worker.m_Matrix[1][1], 1.0);
}

TEST_F(HxCalculateCorrelationMatrixTest, MatrixIdentities)
{
    const Cells wave = [](uint32_t r, uint32_t c)
    {
        return std::sin(r * 0.7) + c * 0.01;
    };
    const Cells other = [](uint32_t r, uint32_t c)
    {
        return (r * 31 + c * 17) % 13 - 2.5 * r;
    };

    // 29 cells: a target of 0 cells, so only the diagonal is 1.
    HxCalculateCorrelationMatrix tiny(
        {Layer("t1", 1, 29, wave), Layer("t2", 1, 29, other), Layer("t3", 1, 29, wave)});
    Compute(tiny);
    // The first and third layers are identical, yet their entry is 0 and not 1, because no cell
    // was sampled to correlate.
    EXPECT_EQ(tiny.m_Matrix, (Matrix{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));

    // Identical layers give 1 below the diagonal, a constant layer 0, and nothing is above it.
    HxCalculateCorrelationMatrix worker({Layer("w", 40, 30, wave), Layer("same", 40, 30, wave),
                                         Layer("flat", 40, 30, [](uint32_t, uint32_t) { return 4.25; }),
                                         Layer("o", 40, 30, other)});
    Compute(worker);
    ASSERT_EQ(worker.m_Matrix.size(), 4u);
    // 40 × 30 = 1200 cells, a thirtieth of which is 40; no layer declares a no-data value, so none
    // is left out.
    EXPECT_EQ(worker.m_LayerValues[0].size(), 40u);
    EXPECT_NEAR(worker.m_Matrix[1][0], 1.0, 1e-12);
    // A constant layer has no variance, and the plain formula would divide zero by zero. The
    // worker must answer 0 in the flat layer's row and, for the layer after it, in its column.
    EXPECT_EQ(worker.m_Matrix[2][0], 0.0);
    EXPECT_EQ(worker.m_Matrix[2][1], 0.0);
    EXPECT_EQ(worker.m_Matrix[3][2], 0.0);
    EXPECT_NEAR(worker.m_Matrix[3][0], Pearson(worker.m_LayerValues[0], worker.m_LayerValues[3]), 1e-12);
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(worker.m_Matrix[i][i], 1.0);
        for (std::size_t j = i + 1; j < 4; ++j)
            EXPECT_EQ(worker.m_Matrix[i][j], 0.0);
    }
}

// A cell is left out when a layer's value is that layer's declared no-data value; the first layer's
// value means nothing to a layer that declares none.
TEST_F(HxCalculateCorrelationMatrixTest, CellsWithALayersNoDataValueAreLeftOut)
{
    const Cells number = [](uint32_t r, uint32_t c)
    {
        return r * 30.0 + c;
    };
    const std::vector<uint64_t> selected = SelectedCells(900, 7);
    // Both cells are picked from the selection, since a gap in an unselected cell would change
    // nothing. The 900 cells give 30 selected ones, so the indexes 3 and 5 exist.
    const uint64_t gap = selected[3];
    const uint64_t hole = selected[5];
    // The second layer holds -1 in its odd columns, which is the first layer's no-data value. Were
    // that value applied to all layers, selected cells in odd columns would vanish and the
    // comparison would fail. The last layer holds the cell numbers and has no gap itself, so it
    // shows that a gap in one layer removes the cell from the others too.
    HxCalculateCorrelationMatrix worker(
        {Layer(
             "first", 30, 30,
             [gap](uint32_t r, uint32_t c) { return r * 30 + c == gap ? -1.0 : r * 30.0 + c; }, -1.0),
         Layer("undeclared", 30, 30, [](uint32_t, uint32_t c) { return c % 2 ? -1.0 : c; }),
         Layer(
             "declared", 30, 30,
             [hole](uint32_t r, uint32_t c) { return r * 30 + c == hole ? 99.0 : -(r + c); }, 99.0),
         Layer("cells", 30, 30, number)});
    Compute(worker);
    // The two cells left out are not replaced by others: 30 selected cells leave 28 values, still
    // in cell order.
    std::vector<double> expected;
    for (uint64_t cell : selected)
        if (cell != gap && cell != hole)
            expected.push_back(static_cast<double>(cell));
    EXPECT_EQ(worker.m_LayerValues[3], expected);
}

TEST_F(HxCalculateCorrelationMatrixTest, MissingMapOrMapOfAnotherSizeFailsButPosts)
{
    const Cells ones = [](uint32_t r, uint32_t c)
    {
        return r + c;
    };
    HxSuitabilityLayer missing;
    missing.Filename = LandweaveLib::File::HxFileName(folder.File("missing.asc"));
    // The unreadable map comes once after and once before a good one, as failure must not depend
    // on its place. The last pair differs by a single column, 30 against 31, with equal rows.
    const std::vector<std::vector<HxSuitabilityLayer>> cases = {
        {Layer("a", 30, 30, ones), missing},
        {missing, Layer("b", 30, 30, ones)},
        {Layer("c", 30, 30, ones), Layer("wide", 30, 31, ones)},
    };
    for (const auto& layers : cases)
    {
        HxCalculateCorrelationMatrix worker(layers);
        Compute(worker);
        EXPECT_TRUE(worker.m_Failed);
        EXPECT_TRUE(worker.m_Matrix.empty());
    }
}

namespace
{

// Runs the fit on this thread and checks its one message. The caller supplies the window, which
// has to be unused so far, and sets the land use and the sample table beforehand.
HxCalculateRegressionParameters& Fit(HxCalculateRegressionParameters& worker, PostedMessages& window)
{
    worker.m_NotifyWindow = &window;
    EXPECT_EQ(worker.Run(), 1u);
    EXPECT_EQ(window.Ids(), OneCompletion);
    return worker;
}

} // namespace

// The land-use value's integer part towards zero decides presence: 2.9 is land use 2, -0.5 land use 0.
TEST(HxCalculateRegressionParametersTest, PresenceTruncatesTheLandUseValue)
{
    const ParceliaUITest::LogisticData data =
        ParceliaUITest::ReadLogisticData(LANDWEAVE_TEST_DATA_DIR "/logistic", "two_layers");
    struct Case
    {
        int landUse;
        double present[2];
        double absent[2];
    };
    // The values tell truncation from other roundings. Rounding to nearest would turn 2.9 into 3
    // and 1.9 into 2, swapping absence and presence; rounding down would turn -0.5 into -1 and
    // lose a presence of land use 0.
    for (const Case& c : {Case{2, {2.9, 2.0}, {3.0, 1.9}}, Case{0, {-0.5, 0.7}, {-1.0, 1.0}}})
    {
        HxCalculateRegressionParameters worker;
        worker.m_LandUse = c.landUse;
        worker.m_SampleTable.resize(3);
        // Column 0 of the table is the land use and the others are the layers, sample by sample.
        // Alternating on i % 2 brings both values of each pair into the same fit.
        for (std::size_t i = 0; i < data.response.size(); ++i)
            worker.m_SampleTable[0].push_back(data.response[i] ? c.present[i % 2] : c.absent[i % 2]);
        worker.m_SampleTable[1] = data.columns[0];
        worker.m_SampleTable[2] = data.columns[1];
        PostedMessages window;
        Fit(worker, window);

        // The reference fit gets the presences as plain booleans. Only their encoding differs
        // between the two fits, so the results are compared exactly and not within a tolerance.
        const Parcelia::HxLogisticRegressionResult expected =
            Parcelia::FitLogisticRegression(data.response, data.columns);
        EXPECT_FALSE(worker.m_Failed);
        EXPECT_FALSE(worker.m_NearSingular);
        EXPECT_EQ(worker.m_Coefficients, expected.Coefficients) << c.landUse;
        EXPECT_EQ(worker.m_StandardErrors, expected.StandardErrors);
        EXPECT_EQ(worker.m_TestValues, expected.TestValues);
        EXPECT_EQ(worker.m_PValues, expected.PValues);
        EXPECT_EQ(worker.m_FittedProbabilities, expected.FittedProbabilities);
        EXPECT_EQ(worker.m_Auc, expected.Auc);
        // Two layers: the intercept first and one entry each.
        EXPECT_EQ(worker.m_Coefficients.size(), 3u);
        // Guards against both fits being wrong in the same way, by comparing the intercept with
        // the stored reference value to a relative 1e-6.
        EXPECT_NEAR(worker.m_Coefficients[0], data.coefficients[0][0],
                    1e-6 * std::abs(data.coefficients[0][0]));
    }
}

TEST(HxCalculateRegressionParametersTest, FailedFitSetsTheFlagAndCopiesNothing)
{
    // A separating layer, a table without samples, and none at all: no usable solution.
    std::vector<Matrix> tables = {{{1, 1, 0, 0, 1, 0}, {5, 6, -5, -6, 7, -7}}, {{}, {}}, {}};
    // In the first table the layer is positive exactly where the land use is 1, so a steeper curve
    // always fits better and the coefficients have no finite optimum.
    for (const Matrix& table : tables)
    {
        HxCalculateRegressionParameters worker;
        worker.m_LandUse = 1;
        worker.m_SampleTable = table;
        PostedMessages window;
        Fit(worker, window);
        EXPECT_TRUE(worker.m_Failed);
        EXPECT_TRUE(worker.m_Coefficients.empty());
        EXPECT_TRUE(worker.m_StandardErrors.empty());
        EXPECT_TRUE(worker.m_TestValues.empty());
        EXPECT_TRUE(worker.m_PValues.empty());
        EXPECT_TRUE(worker.m_FittedProbabilities.empty());
        EXPECT_EQ(worker.m_Auc, 0.0);
        EXPECT_FALSE(worker.m_NearSingular);
    }
}

} // namespace HxAnalysisWorkersTests
