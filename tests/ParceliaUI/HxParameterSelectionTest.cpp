/*
 * Drives the parameter-selection page without opening it: a fixture builds a small project whose
 * ports hold layers, sampling settings and a parameter matrix, plus a sample made by hand.
 * Calculating goes through the callback given to the page, which records what the fit was handed
 * and writes scripted results back, so no regression runs. The tests then read the page's rows,
 * constant and AUC text, the message boxes, and the matrix that UseTheseParameters changes. Port
 * changes arrive as posted messages, which one test passes to HandleMessage itself.
 */
#include "HxParameterSelection.h"
#include "HxCalculateRegressionParameters.h"
#include "LandweaveTestSupport.h"
#include "ParceliaUITestBlock.h"

#include <gtest/gtest.h>

namespace HxParameterSelectionTests
{

using Parcelia::HxMapSample;
using Parcelia::HxParameterSelection;
using Parcelia::HxSuitabilityLayer;
using Matrix = std::vector<std::vector<double>>;

namespace
{

// A posted message is stored and not dispatched, so a test decides when the page handles it; a
// sent one is dropped with result 0.
class KeptMessages : public LandweaveLib::HxHostWindow
{
public:
    std::intptr_t Send(LandweaveLib::HxWindowMessage&) override { return 0; }
    void Post(LandweaveLib::HxWindowMessage message) override { messages.push_back(std::move(message)); }
    std::vector<LandweaveLib::HxWindowMessage> messages;
};

/// A project with `layerCount` suitability layers, the first `sampled` of them sampled, and a sample
/// of three classes whose columns hold the column number in every cell; the fit is scripted.
struct Page
{
    // The controller can find a port only once the block is added, so AddModelBlock precedes the
    // first Interface call. Bind and OnShowPage come last, when ports and sample are filled.
    explicit Page(std::size_t layerCount = 3, std::vector<bool> sampled = {true, false, true})
    {
        block = new ParceliaUITest::SamplingBlock();
        controller.AddModelBlock(*block);
        std::vector<HxSuitabilityLayer> layers(layerCount);
        for (std::size_t f = 0; f < layerCount; ++f)
            layers[f].Name = "Layer " + std::to_string(f);
        Interface<std::vector<HxSuitabilityLayer>>("SuitabilityLayers").SetValue(layers);
        auto settings = ParceliaUITest::SamplingBlock::DefaultSettings();
        settings.SuitabilityMaps = sampled;
        Interface<Parcelia::HxSampleSettings>("SampleSettings").SetValue(settings);
        // One row per land use: the constant, then one value per layer. The fillers 9, 8 and 7
        // differ so that a write into the wrong row shows.
        Interface<Matrix>("SuitabilityRegressionParameters")
            .SetValue({Matrix::value_type(layerCount + 1, 9.0), Matrix::value_type(layerCount + 1, 8.0),
                       Matrix::value_type(layerCount + 1, 7.0)});
        // Column 0 is the land use and the sampled layers follow without gaps. With {true, false,
        // true} there are 3 columns, and layer 2 uses column 2 because layer 1 has none.
        const std::size_t columns = 1 + std::count(sampled.begin(), sampled.end(), true);
        for (int k = 0; k < 3; ++k)
        {
            Matrix set;
            for (std::size_t c = 0; c < columns; ++c)
                set.push_back({double(c), double(c), double(c) + 0.5});
            sample.push_back(set);
        }
        selection.Bind(&controller);
        selection.OnShowPage();
    }

    template <class T> HxParamInterfacePort<T>& Interface(const std::string& name)
    {
        return *dynamic_cast<HxParamInterfacePort<T>*>(controller.FindInterfacePort(name, "Parcelia"));
    }
    Matrix Parameters() { return Interface<Matrix>("SuitabilityRegressionParameters").GetValue(); }

    // Called by the page in place of running the worker. The inputs are copied because the worker
    // belongs to the caller and the tests read them later. It returns true even for a failed fit,
    // so the page has to learn of the failure from m_Failed.
    bool RunWorker(CThreadT<1>& worker, const std::string& message)
    {
        messages.push_back(message);
        auto& fit = dynamic_cast<Parcelia::HxCalculateRegressionParameters&>(worker);
        table = fit.m_SampleTable;
        landUse = fit.m_LandUse;
        fit.m_Failed = failed;
        fit.m_NearSingular = nearSingular;
        if (!failed)
        {
            // One coefficient and one p-value per table row, the constant first: three rows give
            // 0.5, 1.5, 2.5 and 0.01, 10.0, 0.03. Index 1 is the first layer in the fit.
            for (std::size_t j = 0; j < fit.m_SampleTable.size(); ++j)
            {
                fit.m_Coefficients.push_back(0.5 + j);
                fit.m_PValues.push_back(j == 1 ? 10.0 : 0.01 * (j + 1));
            }
            fit.m_Auc = 0.75;
        }
        return true;
    }

    HxModelController controller;
    ParceliaUITest::SamplingBlock* block = nullptr;
    KeptMessages window;
    HxMapSample sample;
    std::vector<std::string> messages;
    Matrix table;
    int landUse = -1;
    bool failed = false;
    bool nearSingular = false;
    // Declared last because it is built from window and sample; it is also destroyed first, while
    // the controller it is bound to still exists.
    HxParameterSelection selection{window, sample,
                                   [this](CThreadT<1>& worker, const std::string& message)
                                   {
                                       return RunWorker(worker, message);
                                   }};
};

std::vector<std::string> Texts(const LandweaveTest::ScriptedMessageBoxes& boxes)
{
    std::vector<std::string> texts;
    for (const auto& box : boxes.boxes)
        texts.push_back(box.text);
    return texts;
}

} // namespace

TEST(HxParameterSelectionTest, FitsTheCheckedSampledLayersAndShowsTheirResultsInTheirRows)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    Page page;
    EXPECT_EQ(page.selection.GetLandSystems(), (std::vector<std::string>{"Forest", "Cropland", "Urban"}));
    // A new choice of sampled layers leaves every box unchecked.
    auto rows = page.selection.GetRows();
    ASSERT_EQ(rows.size(), 2u);
    // Rows count sampled layers only, so row 1 stands for layer 2 and the unsampled layer 1 has no
    // row.
    EXPECT_EQ(rows[1].layer, 2u);
    EXPECT_FALSE(rows[0].checked);
    EXPECT_FALSE(page.selection.CalculateCoefficients());
    EXPECT_EQ(Texts(boxes),
              std::vector<std::string>{"Please select at least one layer to perform regression on."});
    EXPECT_TRUE(page.messages.empty());

    // Only the second sampled layer: the land-use column and sample column 2.
    page.selection.SetLayerChecked(1, true);
    page.selection.SetLandUseIndex(2);
    EXPECT_TRUE(page.selection.CalculateCoefficients());
    EXPECT_EQ(page.messages, std::vector<std::string>{"Calculating regression parameters..."});
    EXPECT_EQ(page.table, (Matrix{{0, 0, 0.5}, {2, 2, 2.5}}));
    EXPECT_EQ(page.landUse, 2);
    EXPECT_EQ(page.selection.GetConstant(), 0.5);
    EXPECT_EQ(page.selection.GetConstantSignificance(), 0.01);
    rows = page.selection.GetRows();
    EXPECT_EQ(rows[0].coefficient, 0.0);
    EXPECT_EQ(rows[0].significance, std::nullopt);
    EXPECT_EQ(rows[1].coefficient, 1.5);
    // A significance of 10.0 shows "N/A".
    EXPECT_EQ(rows[1].significance, std::nullopt);
    EXPECT_EQ(page.selection.GetAucText(), "AUC: 0.750000");

    // "Use these parameters" writes only row 2: the constant, the checked layer, 0.0 elsewhere.
    EXPECT_TRUE(page.selection.UseTheseParameters());
    // A layer's coefficient sits at its index plus one: layer 2 goes to position 3, although it
    // was the second value of the fit.
    EXPECT_EQ(page.Parameters(), (Matrix{{9, 9, 9, 9}, {8, 8, 8, 8}, {0.5, 0, 0, 1.5}}));

    // Toggling a box clears the results, as another land use does.
    page.selection.SetLayerChecked(0, true);
    EXPECT_EQ(page.selection.GetConstant(), 0.0);
    EXPECT_EQ(page.selection.GetRows()[1].coefficient, 0.0);
    EXPECT_EQ(page.selection.GetAucText(), "AUC: N/A");
}

TEST(HxParameterSelectionTest, FitOutcomesAndMissingSamples)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    Page page;
    page.selection.SetLayerChecked(0, true);

    page.failed = true;
    EXPECT_FALSE(page.selection.CalculateCoefficients());
    EXPECT_EQ(page.selection.GetAucText(), "AUC: N/A");

    page.failed = false;
    // A near-singular fit is reported but still counts as a result: the coefficients stay and the
    // call returns true.
    page.nearSingular = true;
    EXPECT_TRUE(page.selection.CalculateCoefficients());
    EXPECT_EQ(page.selection.GetConstant(), 0.5);

    // A land use beyond the sample sets, and no sample at all.
    page.selection.SetLandUseIndex(3);
    EXPECT_FALSE(page.selection.CalculateCoefficients());
    // The page sees this change because it works on the fixture's sample and not on a copy.
    page.sample.clear();
    page.selection.SetLandUseIndex(0);
    EXPECT_FALSE(page.selection.CalculateCoefficients());
    EXPECT_EQ(Texts(boxes),
              (std::vector<std::string>{
                  "Error while calculating regression parameters.",
                  "Could not find stable solution. Check parameters.",
                  "No samples found. Please sample the maps first from the 'Sampling' dialog.",
                  "No samples found. Please sample the maps first from the 'Sampling' dialog."}));
    EXPECT_EQ(page.messages.size(), 2u);
}

TEST(HxParameterSelectionTest, AtMostSevenCheckedSampledLayersAreWritten)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    // Seven is the last accepted count and eight the first refused. The boxes object outlives the
    // rounds, so the single message expected at the end comes from the round with eight.
    for (std::size_t checked : {7u, 8u})
    {
        // Nine layers, all sampled but the last; boxes beyond the sampled rows do not count.
        Page page(9, std::vector<bool>(9, true));
        page.Interface<Parcelia::HxSampleSettings>("SampleSettings")
            .SetValue(
                []
                {
                    auto settings = ParceliaUITest::SamplingBlock::DefaultSettings();
                    settings.SuitabilityMaps = std::vector<bool>(9, true);
                    settings.SuitabilityMaps[8] = false;
                    return settings;
                }());
        // Shown again so that the page takes up the new settings, which leave eight rows, 0 to 7.
        page.selection.OnShowPage();
        for (std::size_t row = 0; row < checked; ++row)
            page.selection.SetLayerChecked(row, true);
        page.selection.SetLayerChecked(8, true);
        const Matrix before = page.Parameters();
        EXPECT_EQ(page.selection.UseTheseParameters(), checked == 7) << checked;
        // No fit was run, so an accepted write stores zeros: the constant and nine layers make ten
        // values, in row 0 as no land use was chosen.
        if (checked == 8)
            EXPECT_EQ(page.Parameters(), before);
        else
            EXPECT_EQ(page.Parameters()[0], std::vector<double>(10, 0.0));
    }
    EXPECT_EQ(Texts(boxes),
              std::vector<std::string>{"Please select at most seven layers to perform regression on."});
}

TEST(HxParameterSelectionTest, ShortRowsArePaddedAndMissingRowsAreNotWritten)
{
    Page page;
    // Row 0 is short but not selected and stays {1}; row 1 grows from two cells to four, the
    // constant plus three layers; row 2 is absent.
    page.Interface<Matrix>("SuitabilityRegressionParameters").SetValue({{1}, {2, 2}});
    page.selection.SetLayerChecked(1, true);
    page.selection.SetLandUseIndex(1);
    ASSERT_TRUE(page.selection.CalculateCoefficients());
    EXPECT_TRUE(page.selection.UseTheseParameters());
    EXPECT_EQ(page.Parameters(), (Matrix{{1}, {0.5, 0, 0, 1.5}}));

    page.selection.SetLandUseIndex(2);
    page.sample.resize(3);
    EXPECT_FALSE(page.selection.UseTheseParameters());
    EXPECT_EQ(page.Parameters(), (Matrix{{1}, {0.5, 0, 0, 1.5}}));
}

TEST(HxParameterSelectionTest, NewLayerListClearsChecksAndResults)
{
    Page page;
    page.selection.SetLayerChecked(0, true);
    ASSERT_TRUE(page.selection.CalculateCoefficients());
    // Messages posted while the page was set up and used are dropped, so the one counted below
    // belongs to the new layer list.
    page.window.messages.clear();
    std::vector<HxSuitabilityLayer> layers(4);
    page.Interface<std::vector<HxSuitabilityLayer>>("SuitabilityLayers").SetValue(layers);
    ASSERT_EQ(page.window.messages.size(), 1u);
    EXPECT_TRUE(page.selection.HandleMessage(page.window.messages[0]));
    EXPECT_EQ(page.selection.GetConstant(), 0.0);
    EXPECT_FALSE(page.selection.GetRows()[0].checked);
}

} // namespace HxParameterSelectionTests
