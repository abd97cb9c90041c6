// The working box with each analysis worker: it starts the worker and ends by itself on the worker's
// completion message, also after a failure; another kind of worker ends it at once.

#include "HxCalculateCorrelationMatrix.h"
#include "HxCalculateRegressionParameters.h"
#include "HxGridsift.h"
#include "HxWorkingDialog.h"
#include "LandweaveTestSupport.h"

#include "../LandweaveMFCUISDK/HxDialogGuiSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>

#include <atomic>
#include <cmath>
#include <memory>

namespace HxWorkingDialogGuiTests
{

using Parcelia::HxWorkingDialog;

namespace
{

/// A thread owner of no analysis kind.
class OtherWorker : public CThreadImpl<OtherWorker>
{
public:
    ~OtherWorker() override { Stop(); }
    unsigned long Run()
    {
        ran = true;
        return 1;
    }
    std::atomic<bool> ran{false};
};

// Runs `worker` under a new box with `message`; answers the box's result and checks its caption.
int RunBox(CThreadT<1>& worker, const std::string& message, const std::string& caption)
{
    HxWorkingDialog box;
    box.m_Worker = &worker;
    box.m_Message = message;
    const int result = box.DoModal();
    if (result == wxID_OK)
    {
        EXPECT_EQ(box.GetTitle().ToStdString(), caption);
    }
    return result;
}

} // namespace

TEST(HxWorkingDialogGuiTest, EndsOnTheCompletionMessageOfEveryWorker)
{
    LandweaveTest::TempDir folder;

    // Failing runs post too: missing maps, an empty table.
    auto sampler = std::make_unique<Parcelia::HxGridsift>();
    sampler->m_MapFiles = {folder.File("missing.asc")};
    EXPECT_EQ(RunBox(*sampler, "Taking samples...", "Taking samples..."), wxID_OK);
    sampler.reset();

    Parcelia::HxSuitabilityLayer layer;
    layer.Filename = LandweaveLib::File::HxFileName(folder.File("missing.asc"));
    auto correlation = std::make_unique<Parcelia::HxCalculateCorrelationMatrix>(
        std::vector<Parcelia::HxSuitabilityLayer>{layer});
    EXPECT_EQ(RunBox(*correlation, "", "Working..."), wxID_OK);
    EXPECT_TRUE(correlation->m_Failed);
    correlation.reset();

    auto regression = std::make_unique<Parcelia::HxCalculateRegressionParameters>();
    regression->m_LandUse = 1;
    regression->m_SampleTable = {{1, 0, 1, 0, 0, 1, 1, 0}, {0.5, 0.7, 0.1, 0.9, 0.2, 0.3, 0.8, 0.4}};
    EXPECT_EQ(
        RunBox(*regression, "Calculating regression parameters...", "Calculating regression parameters..."),
        wxID_OK);
    EXPECT_FALSE(regression->m_Failed);
    EXPECT_EQ(regression->m_Coefficients.size(), 2u);
    regression.reset();
}

TEST(HxWorkingDialogGuiTest, OtherWorkerEndsTheBoxWithCancelAtOnceAndNeverStarts)
{
    OtherWorker worker;
    EXPECT_EQ(RunBox(worker, "Working on it", ""), wxID_CANCEL);
    EXPECT_FALSE(worker.ran);
    EXPECT_FALSE(worker.IsRunning());
}

// The box on the display while a long fit runs, grabbed when a screenshot is asked for.
TEST(HxWorkingDialogGuiTest, ShowsItsMessageWhileTheWorkerRuns)
{
    if (!LandweaveDialogTest::WantsScreenshot("working_box"))
        GTEST_SKIP() << "only for the screenshot";
    auto regression = std::make_unique<Parcelia::HxCalculateRegressionParameters>();
    regression->m_LandUse = 1;
    regression->m_SampleTable.assign(4, {});
    for (int i = 0; i < 600000; ++i)
    {
        regression->m_SampleTable[0].push_back(i % 3 == 0 ? 1 : 2);
        regression->m_SampleTable[1].push_back(std::sin(i * 0.37) + (i % 3 == 0 ? 0.4 : 0));
        regression->m_SampleTable[2].push_back(std::cos(i * 0.11));
        regression->m_SampleTable[3].push_back((i * 7919) % 1000 / 1000.0);
    }
    HxWorkingDialog box;
    box.m_Worker = regression.get();
    box.m_Message = "Calculating regression parameters...";
    LandweaveDialogTest::Later(400, [&box] { LandweaveDialogTest::Screenshot(box, "working_box"); });
    EXPECT_EQ(box.DoModal(), wxID_OK);
}

} // namespace HxWorkingDialogGuiTests
