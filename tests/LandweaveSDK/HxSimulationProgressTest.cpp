/*
 * Checks two ways in which progress reaches a listener: a progress object that keeps a title, step
 * and count and passes its changes to a plain function, and the static hooks of HxCallback that a
 * host fills in. The first two tests gather reports in one shared list, so each clears it before
 * use. The HxCallback tests install lambdas that capture local vectors, so each sets its hook back
 * to null before the vector goes out of scope.
 */
#include "LandweaveSDK/HxCallback.h"
#include "LandweaveSDK/HxSimulationProgress.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace HxSimulationProgressTests
{

using LandweaveSDK::HxCallback;
using LandweaveSDK::HxSimulationProgress;

namespace
{
// Global because Record is passed as a plain function pointer and has no captures through which to
// reach a test's own vector.
std::vector<std::string> g_Reports;

void Record(const std::string& title, std::int32_t step, std::int32_t count, const std::string& detail)
{
    // Joins the four arguments with bars, so one string comparison checks them all: Next("A
    // (accumulating)") on step 2 of 3 gives "Computing variables|2|3|A (accumulating)".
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
    // Completed keeps the title but reports step 0, count 0 and an empty detail, even when fewer
    // steps were taken than announced: here 2 of 3, and below 0 of 5.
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
    // Drops the reports made while preparing the original, so what remains comes from the copy
    // alone: its step goes from 1 to 2 of 4.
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
    // Still empty after Reset, Next and Completed, which also shows that the callback set on
    // another object in the test above does not carry over to this one.
    EXPECT_TRUE(g_Reports.empty());
}

TEST(HxCallback, ReportsOnlyOnceTheHostHasSetTheFunction)
{
    // The hook is static and outlives a test, so the unset state has to be established here rather
    // than assumed.
    HxCallback::m_ReportProgress = nullptr;
    HxCallback::ReportProgress("task", 1, 2, "message"); // nothing happens

    std::vector<std::string> reports;
    HxCallback::m_ReportProgress = [&reports](const std::string& text, std::int32_t step, std::int32_t count,
                                              const std::string& detail) {
        reports.push_back(text + "|" + std::to_string(step) + "|" + std::to_string(count) + "|" + detail);
    };
    HxCallback::ReportProgress("task", 1, 2, "message");
    // Cleared before the check because the lambda refers to the local vector; a later report would
    // otherwise write to a destroyed object.
    HxCallback::m_ReportProgress = nullptr;
    EXPECT_EQ(std::vector<std::string>{"task|1|2|message"}, reports);
}

// A program's line and its source reach the host's message function escaped as quoted values are,
// wherever they come from (the program, a record of its run in the work folder): nothing in them acts
// on the terminal or the window that shows them, while the warning test reads them as written.
TEST(HxCallback, TellsAProgramsLinesWithTheirControlCharactersAndForeignBytesEscaped)
{
    std::vector<std::pair<std::string, std::string>> told;
    HxCallback::m_ReportMessage = [&told](const std::string& source, const std::string& line)
    {
        told.emplace_back(source, line);
    };
    const struct
    {
        // Raw bytes as a program might emit them. The text with a NUL is built with its length, 3
        // + 1 + 4 = 8, since a plain literal would end at the NUL; the C1 literal is split so that
        // "31" is not read as part of the hex escape.
        std::string line;
        std::string shown;
    } cases[] = {
        {"\x1b]0;pwned\x07title", R"(\x1b]0;pwned\x07title)"},
        {"demand NOT met\rYear 2011: demand met", R"(demand NOT met\rYear 2011: demand met)"},
        {std::string("nul\0byte", 8), R"(nul\x00byte)"},
        {"c1 \xc2\x9b"
         "31m red",
         R"(c1 \u009b31m red)"},
        {"latin-1 caf\xe9, lone \x9b", R"(latin-1 caf\xe9, lone \x9b)"},
        {"tab\tline\nfeed del\x7f", R"(tab\tline\nfeed del\x7f)"},
        {"UTF-8 caf\xc3\xa9 \xe2\x82\xac stays", "UTF-8 caf\xc3\xa9 \xe2\x82\xac stays"},
        {"Year 2013 (3 of 20): warning: demand not met", "Year 2013 (3 of 20): warning: demand not met"},
    };
    for (const auto& c : cases)
        HxCallback::ReportMessage("Parcelia\x1b[2J (last run)", c.line);
    // Done before the ASSERT below, which leaves the test on failure and would skip a later reset.
    HxCallback::m_ReportMessage = nullptr;
    // Must stop the test on a mismatch, as the loop uses the index of told to read cases.
    ASSERT_EQ(std::size(cases), told.size());
    for (std::size_t i = 0; i < told.size(); ++i)
    {
        EXPECT_EQ(R"(Parcelia\x1b[2J (last run))", told[i].first);
        EXPECT_EQ(cases[i].shown, told[i].second);
    }
    // The last case has nothing to escape, so the line told equals the line sent and is still
    // recognised as a warning.
    EXPECT_TRUE(HxCallback::IsWarning(told.back().second));
}

} // namespace HxSimulationProgressTests
