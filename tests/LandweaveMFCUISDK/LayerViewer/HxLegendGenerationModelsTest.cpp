/*
 * Checks the two dialog models that generate class bounds and class labels for a legend, without
 * showing a dialog. The tests fill a small legend, open a model on it, edit `values` as a user
 * would and apply a method or generate labels, then read back the legend, the fit text and the
 * recorded messages. Edits come after Open, because Open itself fills `values` from the legend or
 * the remembered settings. Those settings outlive a model, so the fixture resets them. Without an
 * analyser the bounds model still works, with a shorter list of methods.
 */
#include "HxLegendTestProvider.h"
#include "LandweaveTestSupport.h"

#include "LandweaveMFCUISDK/LayerViewer/HxGenerateClassBoundsModel.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateLabelsModel.h"

#include <gtest/gtest.h>

namespace HxLegendGenerationModelsTests
{
using LegendTest::ListProvider;
using LegendTest::Range;
using Settings = HxGenerateClassBoundsModel::Settings;

namespace
{
/// Restores the remembered settings of both dialogs around a test.
class LegendGeneration : public ::testing::Test
{
protected:
    // The remembered settings are reached through static functions and shared between models, so
    // an Accept or Generate in one test would otherwise show up in the next Open.
    void SetUp() override
    {
        HxGenerateClassBoundsModel::Remembered() = Settings();
        HxGenerateLabelsModel::Remembered() = HxGenerateLabelsModel::Settings();
    }
    void TearDown() override { SetUp(); }

    /// `classes` classes [i, i + 1], the lowest first.
    static HxMapLegend Numeric(int classes)
    {
        HxMapLegend legend;
        legend.SetNClasses(classes);
        legend.SetStateMinValueUp(true);
        for (int i = 0; i < classes; ++i)
            legend.SetInterval(i, i, i + 1);
        return legend;
    }

    /// Opens `model` over `analyser` (null: the dialog's own) with a legend of `classes` classes.
    static void Open(HxGenerateClassBoundsModel& model, HxLegendDataAnalyser* analyser, int classes)
    {
        // Set before Open, which already depends on whether there are values: a remembered method
        // 7 is kept with data and becomes 0 without. The model holds a plain pointer, so the tests
        // declare the analyser ahead of the model to let it live longer.
        model.analyser = analyser;
        model.SetLegend(Numeric(classes));
        model.Open();
    }

    LandweaveTest::ScriptedMessageBoxes boxes;
};
} // namespace

TEST_F(LegendGeneration, TheLegendGivesTheOrderAndTheIntervalAndDescendingPutsTheHighestFirst)
{
    for (int order : {0, 1})
    {
        SCOPED_TRACE(order);
        HxGenerateClassBoundsModel model;
        // The remembered settings say otherwise: the legend's own order and range count.
        HxGenerateClassBoundsModel::Remembered().order = 1 - order;
        HxGenerateClassBoundsModel::Remembered().upper = 1;
        HxMapLegend given;
        given.SetNClasses(4);
        given.SetStateMinValueUp(order == 0);
        for (int i = 0; i < 4; ++i)
        {
            // Descending runs the steps 3, 2, 1, 0, so class 0 is [7.5, 10] and class 3 is [0,
            // 2.5]. Both orders span 0 to 10, which Open must report as lower and upper.
            const int step = order == 0 ? i : 3 - i;
            given.SetInterval(i, 2.5 * step, 2.5 * (step + 1));
        }
        model.SetLegend(given);
        model.Open();
        EXPECT_EQ(order, model.values.order);
        EXPECT_EQ(0.0, model.values.lower);
        EXPECT_EQ(10.0, model.values.upper);
        EXPECT_EQ(order == 0, model.GetLegend().GetStateMinValueUp());
        ASSERT_TRUE(model.ApplyWithFallback(0));
        const HxMapLegend& legend = model.GetLegend();
        EXPECT_EQ(order == 0 ? 0.0 : 7.5, legend.GetLo(0));
        EXPECT_EQ(order == 0 ? 2.5 : 10.0, legend.GetHi(0));
        EXPECT_EQ(order == 0 ? 7.5 : 0.0, legend.GetLo(3));
        EXPECT_EQ("n.a.", model.GetFitText());
    }
}

TEST_F(LegendGeneration, WithoutValuesOnlyTheFiveMethodsAreOffered)
{
    // The fields are order, data range, method, lower and upper. Method 7 lies past the five
    // offered without values but within the nine offered with them, so the same settings end as 0
    // in the first model and 7 in the second.
    HxGenerateClassBoundsModel::Remembered() = {1, 1, 7, 0.0, 1.0};
    HxGenerateClassBoundsModel model;
    Open(model, nullptr, 3);
    EXPECT_FALSE(model.HasValues());
    EXPECT_EQ(5, model.GetMethodCount());
    EXPECT_EQ(0, model.values.method) << "a remembered method beyond the list";
    EXPECT_EQ(0, model.values.useDataRange);
    EXPECT_EQ(0, model.values.order) << "the legend's order, not the remembered one";

    ListProvider provider(Range(1, 10));
    HxLegendDataAnalyser analyser(&provider);
    HxGenerateClassBoundsModel withData;
    withData.analyser = &analyser;
    withData.Open();
    EXPECT_EQ(9, withData.GetMethodCount());
    EXPECT_EQ(7, withData.values.method);
    EXPECT_EQ(1, withData.values.useDataRange);
}

TEST_F(LegendGeneration, ShowsTheFitAsAPercentage)
{
    ListProvider provider({0, 0, 10, 10, 1});
    HxLegendDataAnalyser analyser(&provider);
    HxGenerateClassBoundsModel model;
    Open(model, &analyser, 2);
    // The legend spans 0 to 2; widening it to 10 puts the linear bound at 5, between the value 1
    // and the two tens.
    model.values.upper = 10;
    ASSERT_TRUE(model.Apply(0));
    // Classes {0, 0, 1} and {10, 10}: within 2/3 over N - n = 3, total 112.8 over N - 1 = 4.
    char expected[64];
    // The lower class has mean 1/3, giving 1/9 + 1/9 + 4/9 = 2/3, and the upper one adds nothing.
    // The fit is 1 - 0.2222 / 28.2 = 0.99212, shown with five significant digits.
    std::snprintf(expected, sizeof expected, "%.5lg %%", (1 - (2.0 / 3 / 3) / (112.8 / 4)) * 100);
    EXPECT_EQ(expected, model.GetFitText());
    EXPECT_EQ(std::string("99.212 %"), model.GetFitText());
}

TEST_F(LegendGeneration, AFailedMethodFallsBackToThePreviousOne)
{
    ListProvider provider(Range(1, 10));
    HxLegendDataAnalyser analyser(&provider);
    HxGenerateClassBoundsModel model;
    Open(model, &analyser, 2);
    model.values.lower = 0;
    model.values.upper = 10;
    ASSERT_TRUE(model.ApplyWithFallback(0));

    // No value lies in [20, 30]; the quantiles fail and linear is applied instead.
    model.values.lower = 20;
    model.values.upper = 30;
    model.values.method = 5;
    // The argument is the method to fall back to. Linear needs no values, so it still splits [20,
    // 30] at 25 and the call succeeds although a message was shown.
    EXPECT_TRUE(model.ApplyWithFallback(0));
    EXPECT_EQ(0, model.values.method);
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(HxGenerateClassBoundsModel::NotEnoughData, boxes.boxes[0].text);
    EXPECT_EQ(25, model.GetLegend().GetHi(0));
    EXPECT_EQ("0 %", model.GetFitText()) << "the entered interval holds no value";

    // Both fail: the message twice and the legend untouched.
    model.values.method = 6;
    EXPECT_FALSE(model.ApplyWithFallback(5));
    EXPECT_EQ(3u, boxes.boxes.size());
    EXPECT_EQ(25, model.GetLegend().GetHi(0));
}

TEST_F(LegendGeneration, AnInvertedIntervalWithoutValuesIsRefused)
{
    HxGenerateClassBoundsModel model;
    Open(model, nullptr, 2);
    model.values.lower = 5;
    model.values.upper = 1;
    const double before = model.GetLegend().GetHi(0);
    EXPECT_FALSE(model.Apply(0));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(HxGenerateClassBoundsModel::NotEnoughData, boxes.boxes[0].text);
    EXPECT_EQ(before, model.GetLegend().GetHi(0));
}

TEST_F(LegendGeneration, TheBestMethodKeepsTheEarlierOfEqualFits)
{
    // Equal values spread nothing: every method rates 0, and the first one in the list stays best.
    ListProvider provider(std::vector<double>(8, 5.0));
    HxLegendDataAnalyser analyser(&provider);
    HxGenerateClassBoundsModel model;
    Open(model, &analyser, 2);
    model.values.upper = 10;
    model.values.method = 3;
    // Starting from method 3 makes the final 0 proof of a choice: a tie does not keep the old
    // selection.
    model.FindBestMethod(3);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(0, model.values.method);

    // A clear winner: two clusters that only the quantiles split in the middle.
    ListProvider clusters({0, 0, 0, 0, 0, 1, 1, 1, 1, 1});
    HxLegendDataAnalyser clustered(&clusters);
    HxGenerateClassBoundsModel best;
    Open(best, &clustered, 2);
    best.values.lower = 0;
    // Between 0 and 100 the linear bound is 50, so all ten values share one class and nothing is
    // separated, which leaves room for another method to win.
    best.values.upper = 100;
    best.FindBestMethod(0);
    std::vector<double> fits;
    for (int method = 0; method < 9; ++method)
    {
        clustered.SetNumberOfClasses(2);
        ASSERT_EQ(1, clustered.ComputeClassBounds(0, 100, method));
        fits.push_back(best.Rate(method));
    }
    // max_element returns the first of equal maxima, the same rule the model follows, so a tie
    // cannot make the two disagree.
    const auto winner = std::max_element(fits.begin(), fits.end()) - fits.begin();
    EXPECT_EQ(winner, best.values.method);
    EXPECT_GT(fits[static_cast<std::size_t>(winner)], fits[0]);
}

TEST_F(LegendGeneration, FindingTheBestMethodWithoutRatedMethodsSaysSo)
{
    // Without values an empty interval cannot be replaced by their range: the first method fails.
    HxGenerateClassBoundsModel model;
    Open(model, nullptr, 2);
    model.values.lower = 3;
    model.values.upper = 3;
    model.values.method = 2;
    model.FindBestMethod(2);
    ASSERT_GE(boxes.boxes.size(), 1u);
    EXPECT_EQ(HxGenerateClassBoundsModel::AnalysisFailed, boxes.boxes[0].text);
    EXPECT_EQ(2, model.values.method) << "the selection stays";
}

TEST_F(LegendGeneration, RemembersTheSettingsOfTheLastOk)
{
    {
        HxGenerateClassBoundsModel model;
        model.Open();
        model.values = {1, 0, 3, -2.0, 8.5};
        // Accept is what stores the values. The next model is edited and dropped without it, so
        // its method 1 must not turn up on reopening.
        model.Accept();
    }
    {
        HxGenerateClassBoundsModel cancelled;
        cancelled.Open();
        cancelled.values.method = 1;
    }
    HxGenerateClassBoundsModel reopened;
    reopened.Open();
    EXPECT_EQ(1, reopened.values.order);
    EXPECT_EQ(3, reopened.values.method);
    EXPECT_EQ(-2.0, reopened.values.lower);
    EXPECT_EQ(8.5, reopened.values.upper);
}

TEST_F(LegendGeneration, TakesTheIntervalFromTheData)
{
    ListProvider provider({-4, 2, 17});
    HxLegendDataAnalyser analyser(&provider);
    HxGenerateClassBoundsModel model;
    model.analyser = &analyser;
    model.Open();
    model.TakeDataRange();
    EXPECT_EQ(-4, model.values.lower);
    EXPECT_EQ(17, model.values.upper);
}

TEST_F(LegendGeneration, LabelsFollowThePatternAndTheUnit)
{
    struct Case
    {
        int pattern;
        int showUnit;
        const char* unit;
        const char* suffix;
        HxMapLegend::HxLabel mode;
    };
    // The unit appears in brackets when it is both switched on and not empty: the second row has
    // the switch on with no unit, the third a unit with the switch off.
    const Case cases[] = {
        {2, 1, "m", " [m] or lower", HxMapLegend::ELabelHigh},
        {2, 1, "", " or lower", HxMapLegend::ELabelHigh},
        {1, 0, "m", " or higher", HxMapLegend::ELabelLow},
        {0, 1, "km", " [km]", HxMapLegend::ELabelRange},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.suffix);
        // The expected text comes from a legend with the same bounds, decimals and label state, so
        // the test does not depend on how numbers are formatted.
        HxMapLegend plain = Numeric(3);
        plain.SetInterval(0, 0.25, 1.5);
        plain.SetDecimals(2);
        plain.SetStateLabel(test.mode);
        HxGenerateLabelsModel model;
        model.legend = Numeric(3);
        model.legend.SetInterval(0, 0.25, 1.5);
        model.Open();
        model.values = {test.pattern, 2, test.showUnit, test.unit};
        model.Generate();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(plain.GetNameItems()[i] + test.suffix, model.legend.GetNameItems()[i]);
        EXPECT_EQ(2, model.legend.GetDecimals());
    }
    // Generate stores its settings itself, without an Accept, so the last row is the one
    // remembered.
    EXPECT_EQ("km", HxGenerateLabelsModel::Remembered().unit);
    EXPECT_EQ(0, HxGenerateLabelsModel::Remembered().pattern);
}

TEST(HxGenerateClassBoundsModel, BoundsShowInTheirShortestForm)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // A value that came from a float shows the digits that identify the float: 1157.7 widens to
    // 1157.699951171875 yet reads 1157.7. Values a float cannot hold, such as 1.0 / 3 or
    // 123456789.125, keep the digits of the double.
    const Case cases[] = {
        {static_cast<float>(1157.7), "1157.7"}, {1157.7, "1157.7"}, {1.0 / 3, "0.3333333333333333"},
        {1e6, "1000000"}, {0.0, "0"}, {-2.5, "-2.5"}, {1e20, "1e+20"}, {static_cast<float>(1e-7), "1e-07"},
        {123456789.125, "123456789.125"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.text, HxGenerateClassBoundsModel::FormatBound(test.value)) << test.value;
}

} // namespace HxLegendGenerationModelsTests
