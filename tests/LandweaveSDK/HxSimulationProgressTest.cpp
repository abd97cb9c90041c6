#include "LandweaveSDK/HxCallback.h"
#include "LandweaveSDK/HxSimulationProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HxSimulationProgressTests
{

using LandweaveSDK::HxCallback;
using LandweaveSDK::HxSimulationProgress;

namespace
{
std::vector<std::string> g_Reports;

void Record(const std::string& title, std::int32_t step, std::int32_t count, const std::string& detail)
{
    g_Reports.push_back(title + "|" + std::to_string(step) + "|" + std::to_string(count) + "|" + detail);
}
} // namespace

TEST(HxSimulationProgress, ReportsTheSequenceOfResetNextAndCompleted)
{
    g_Reports.clear();
    HxSimulationProgress progress;
    EXPECT_EQ(nullptr, progress.GetCallback());
    progress.SetCallback(&Record);
    progress.Reset("Computing variables", 3, "for 2010-Jan-01 00:00:00");
    progress.Next("A (update time lines)");
    progress.Next("A (accumulating)");
    progress.Completed();
    progress.Reset("Reading data", 5, "");
    progress.Completed();
    EXPECT_EQ((std::vector<std::string>{"Computing variables|0|3|for 2010-Jan-01 00:00:00",
                                        "Computing variables|1|3|A (update time lines)",
                                        "Computing variables|2|3|A (accumulating)", "Computing variables|0|0|",
                                        "Reading data|0|5|", "Reading data|0|0|"}),
              g_Reports);

    // A copy keeps the callback and the state.
    progress.Reset("Checking sizes and resizing", 4, "");
    progress.Next("x");
    HxSimulationProgress copy(progress);
    EXPECT_EQ("Checking sizes and resizing", copy.GetTitle());
    EXPECT_EQ(1, copy.GetStep());
    EXPECT_EQ(4, copy.GetCount());
    g_Reports.clear();
    copy.Next("y");
    EXPECT_EQ(std::vector<std::string>{"Checking sizes and resizing|2|4|y"}, g_Reports);
}

TEST(HxSimulationProgress, WithoutACallbackOnlyTheMembersChange)
{
    g_Reports.clear();
    HxSimulationProgress progress;
    EXPECT_EQ("", progress.GetTitle());
    progress.Reset("Reading data", 2, "");
    progress.Next("a");
    EXPECT_EQ("Reading data", progress.GetTitle());
    EXPECT_EQ(1, progress.GetStep());
    EXPECT_EQ(2, progress.GetCount());
    progress.Completed();
    EXPECT_EQ(0, progress.GetStep());
    EXPECT_EQ(0, progress.GetCount());
    EXPECT_TRUE(g_Reports.empty());
}

TEST(HxCallback, ReportsOnlyOnceTheHostHasSetTheFunction)
{
    HxCallback::m_ReportProgress = nullptr;
    HxCallback::ReportProgress("task", 1, 2, "message"); // nothing happens

    std::vector<std::string> reports;
    HxCallback::m_ReportProgress = [&reports](const std::string& text, std::int32_t step, std::int32_t count,
                                              const std::string& detail) {
        reports.push_back(text + "|" + std::to_string(step) + "|" + std::to_string(count) + "|" + detail);
    };
    HxCallback::ReportProgress("task", 1, 2, "message");
    HxCallback::m_ReportProgress = nullptr;
    EXPECT_EQ(std::vector<std::string>{"task|1|2|message"}, reports);
}

} // namespace HxSimulationProgressTests
