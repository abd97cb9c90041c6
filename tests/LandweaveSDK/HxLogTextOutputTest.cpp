#include "LandweaveSDK/HxLogTextOutput.h"
#include "LandweaveSDK/HxLandweaveProject.h"

#include "LandweaveTestSupport.h"
#include "SdkTestTypes.h"

#include <gtest/gtest.h>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_duration.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace HxLogTextOutputTests
{

namespace fs = boost::filesystem;
using boost::posix_time::ptime;
using LandweaveTest::ReadTextFile;
using LandweaveTest::TempDir;

namespace
{

ptime Year(int year)
{
    return ptime(boost::gregorian::date(static_cast<unsigned short>(year), 1, 1));
}

/// A block whose text output is the row it is given.
class RowBlock : public SdkTest::Block
{
public:
    explicit RowBlock(const std::string& id) : SdkTest::Block(id) {}
    std::vector<double> GetTextOutputData() const override
    {
        ++calls;
        return row;
    }
    std::vector<double> row;
    mutable int calls = 0;
};

struct ProgressCall
{
    std::string title;
    std::int32_t step;
    std::int32_t count;
    std::string detail;
    bool operator==(const ProgressCall& other) const
    {
        return title == other.title && step == other.step && count == other.count && detail == other.detail;
    }
};
std::vector<ProgressCall> g_Progress;
void RecordProgress(const std::string& title, std::int32_t step, std::int32_t count,
                    const std::string& detail)
{
    g_Progress.push_back({title, step, count, detail});
}

/// A project whose model holds the blocks B and C, and a CSV logger over it writing below a
/// temporary folder.
class LogTextOutputTest : public ::testing::Test
{
protected:
    LogTextOutputTest()
    {
        HxModelController& controller = project.GetModelController();
        controller.AddModelBlock(*b);
        controller.AddModelBlock(*c);
        controller.m_Progress.SetCallback(&RecordProgress);
        g_Progress.clear();
        settings.m_ModelBlocks = {{"B", "outB"}, {"C", "outC"}};
        settings.m_LogMoments = {Year(2012), Year(2010)};
        settings.m_OutputPath = dir.Path() / "logs" / "run";
    }

    HxModelController& Controller() { return project.GetModelController(); }
    void Step(ptime t, HxModelController::ComputationPhase phase = HxModelController::EStep)
    {
        Controller().m_StepDone.emit(t, phase);
    }
    std::string Log(const std::string& name) { return ReadTextFile((settings.m_OutputPath / name).string()); }

    TempDir dir;
    HxLandweaveProject project;
    RowBlock* b = new RowBlock("B");
    RowBlock* c = new RowBlock("C");
    HxLogTextOutputBase::HxSettings settings;
};

} // namespace

TEST_F(LogTextOutputTest, WritesOneLinePerLoggedMomentAndPass)
{
    b->row = {0.1, 2.0, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
              -0.0};
    c->row = {};
    HxLogTextOutputCsv logger(project);
    logger.SetSettings(settings);
    ASSERT_TRUE(logger.StartLogging(Controller(), Controller().m_StepDone));
    EXPECT_TRUE(logger.IsLogging());
    // Every block starts with an empty file, without a header.
    EXPECT_TRUE(fs::exists(settings.m_OutputPath / "outB.csv"));
    EXPECT_EQ("", Log("outB.csv"));

    Step(Year(2010));
    Step(Year(2011));
    Step(Year(2012), HxModelController::EUpdate);
    Step(Year(2012), HxModelController::EStep); // the same moment reported twice: logged twice
    Step(Year(2012) + boost::posix_time::seconds(1));
    const std::string row = "0.10000000000000001,2,-inf,nan,-0";
    EXPECT_EQ("2010-Jan-01," + row + "\n2012-Jan-01," + row + "\n2012-Jan-01," + row + "\n", Log("outB.csv"));
    EXPECT_EQ("2010-Jan-01\n2012-Jan-01\n2012-Jan-01\n", Log("outC.csv")); // an empty row: the date alone
    EXPECT_EQ(3, b->calls);

    // Progress on a copy of the controller's reporter: one sequence per logged moment.
    const std::vector<ProgressCall> cycle = {{"Logging text output", 0, 2, ""},
                                             {"Logging text output", 1, 2, "B"},
                                             {"Logging text output", 2, 2, "C"},
                                             {"Logging text output", 0, 0, ""}};
    ASSERT_EQ(12u, g_Progress.size());
    EXPECT_EQ(cycle, std::vector<ProgressCall>(g_Progress.begin(), g_Progress.begin() + 4));
    EXPECT_EQ("", Controller().m_Progress.GetTitle());
    EXPECT_EQ(0, Controller().m_Progress.GetCount());

    // Starting again truncates the files.
    ASSERT_TRUE(logger.StartLogging(Controller(), Controller().m_StepDone));
    EXPECT_EQ("", Log("outB.csv"));
    Step(Year(2010));
    // The second start replaced the first connection: still one line per pass.
    EXPECT_EQ("2010-Jan-01," + row + "\n", Log("outB.csv"));
}

TEST_F(LogTextOutputTest, BlocksNotFoundAndAMissingControllerAreSkipped)
{
    b->row = {1.0};
    // The entry after the unknown block is never looked up.
    settings.m_ModelBlocks = {{"B", "outB"}, {"Unknown", "outU"}, {"C", "outC"}};
    HxLogTextOutputCsv logger(project);
    logger.SetSettings(settings);
    EXPECT_FALSE(logger.StartLogging(Controller(), Controller().m_StepDone));
    EXPECT_TRUE(logger.IsLogging());                 // the connection stays
    EXPECT_FALSE(fs::exists(settings.m_OutputPath)); // nothing made after the failure
    fs::create_directories(settings.m_OutputPath);
    Step(Year(2010));
    EXPECT_EQ("2010-Jan-01,1\n", Log("outB.csv"));
    EXPECT_FALSE(fs::exists(settings.m_OutputPath / "outU.csv"));
    EXPECT_FALSE(fs::exists(settings.m_OutputPath / "outC.csv"));
    EXPECT_EQ(0, c->calls);

    // After the base's stop there is no controller: moments are skipped, the connection stays.
    logger.HxLogTextOutputBase::StopLogging();
    EXPECT_TRUE(logger.IsLogging());
    Step(Year(2012));
    EXPECT_EQ("2010-Jan-01,1\n", Log("outB.csv"));

    // `Clear` leaves nothing to log; the path stays.
    logger.Clear();
    EXPECT_TRUE(logger.GetSettings().m_ModelBlocks.empty());
    EXPECT_TRUE(logger.GetSettings().m_LogMoments.empty());
    EXPECT_EQ(settings.m_OutputPath, logger.GetSettings().m_OutputPath);
}

TEST_F(LogTextOutputTest, OutputNamesCannotLeaveTheOutputFolder)
{
    RowBlock* odd = new RowBlock("../x/B");
    Controller().AddModelBlock(*odd);
    odd->row = {3.0};
    settings.m_ModelBlocks = {{"B", "../escaped"}, {"C", "a/b\\c"}, {"../x/B", ".."}};
    settings.m_LogMoments = {Year(2010)};
    {
        HxLogTextOutputCsv logger(project);
        logger.SetSettings(settings);
        ASSERT_TRUE(logger.StartLogging(Controller(), Controller().m_StepDone));
        Step(Year(2010));
    }
    std::vector<std::string> names;
    for (fs::directory_iterator it(settings.m_OutputPath), end; it != end; ++it)
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"...csv", ".._escaped.csv", "a_b_c.csv"}), names);
    EXPECT_EQ("2010-Jan-01,3\n", Log("...csv"));
    // Nothing beside or above the output folder.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir.Path() / "logs"), fs::directory_iterator()));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()));

    // The logger is gone and so is its connection.
    Step(Year(2010));
    EXPECT_EQ("2010-Jan-01,3\n", Log("...csv"));
}

TEST_F(LogTextOutputTest, AStartLooksTheBlocksUpInTheModelAsItIsNow)
{
    b->row = {1.0};
    c->row = {2.0};
    settings.m_ModelBlocks = {{"B", "outB"}};
    HxLogTextOutputCsv logger(project);
    logger.SetSettings(settings);
    ASSERT_TRUE(logger.StartLogging(Controller(), Controller().m_StepDone));

    // The model is replaced by one whose block B is another object; the first B is gone.
    Controller().Clear();
    b = nullptr;
    c = nullptr;
    auto* replacement = new RowBlock("B");
    replacement->row = {3.0};
    Controller().AddModelBlock(*replacement);
    ASSERT_TRUE(logger.StartLogging(Controller(), Controller().m_StepDone));
    Step(Year(2010));
    EXPECT_EQ(1, replacement->calls);
    EXPECT_EQ("2010-Jan-01,3\n", Log("outB.csv"));

    // A block that left the model is not found by the next start.
    Controller().Clear();
    EXPECT_FALSE(logger.StartLogging(Controller(), Controller().m_StepDone));
}

TEST_F(LogTextOutputTest, AFileThatCannotBeWrittenIsToldOncePerStartAndTheRunGoesOn)
{
    b->row = {1.0};
    c->row = {2.0};
    settings.m_LogMoments = {Year(2010), Year(2011)};
    // A folder in the place of B's file: no line can be appended to it.
    fs::create_directories(settings.m_OutputPath / "outB.csv");
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxLogTextOutputCsv logger(project);
    logger.SetSettings(settings);
    ASSERT_TRUE(logger.StartLogging(Controller(), Controller().m_StepDone));
    EXPECT_TRUE(boxes.boxes.empty()) << "the start leaves the report to the first line";

    Step(Year(2010));
    Step(Year(2011));
    const std::string path = (settings.m_OutputPath / "outB.csv").string();
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("The text output could not be written to '" + path + "': " + std::generic_category().message(EISDIR) +
                  "\nThe run goes on; the lines written before stay.",
              boxes.boxes[0].text);
    EXPECT_EQ("2010-Jan-01,2\n2011-Jan-01,2\n", Log("outC.csv")) << "the other blocks are logged";
    EXPECT_TRUE(fs::is_directory(path));

    // The next start is a new run: the file is named once more.
    ASSERT_TRUE(logger.StartLogging(Controller(), Controller().m_StepDone));
    Step(Year(2010));
    Step(Year(2011));
    EXPECT_EQ(2u, boxes.boxes.size());
}

} // namespace HxLogTextOutputTests
