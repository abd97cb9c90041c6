// The workbook output across threads: passes on a worker while the window thread saves settings and
// stops, and the workbook handed to the desktop's viewer, a child process.

#include "HxLinkToExcel.h"

#include "LandweaveTestSupport.h"

#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxLandweaveProject.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace HxLinkToExcelThreadTests
{

using boost::posix_time::ptime;

namespace
{
ptime WorkbookYear(int year)
{
    return ptime(boost::gregorian::date(static_cast<unsigned short>(year), 1, 1));
}

// One header name, three header rows of one label each and three values: the block's text output
// is the column a, b, c holding 1, 2, 3. The counts belong together, so a new row needs both a
// label and a value.
class WorkbookRowsBlock : public HxElementaryModelBlock
{
public:
    explicit WorkbookRowsBlock(const std::string& id) : HxElementaryModelBlock(id, Yearly) {}
    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "WorkbookRowsBlock"; }
    const char* GetLibraryName() const override { return "HostTestModel.dll"; }
    bool HasTextOutput() const override { return true; }
    std::vector<std::string> GetTextOutputHeaderNames() const override { return {"Row"}; }
    std::vector<std::vector<std::string>> GetTextOutputHeaders() const override
    {
        return {{"a"}, {"b"}, {"c"}};
    }
    std::vector<double> GetTextOutputData() const override { return {1, 2, 3}; }
};
} // namespace

TEST(LinkToExcelThreads, SettingsSavedAndAStopWhilePassesRunOnTheWorker)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxLandweaveProject project;
    HxModelController& controller = project.GetModelController();
    controller.AddModelBlock(*new WorkbookRowsBlock("Block"));
    HxLogTextOutputBase::HxSettings settings;
    // The first string must equal the id given to the block above; the second is the sheet name.
    settings.m_ModelBlocks = {{"Block", "Sheet"}};
    settings.m_LogMoments = {WorkbookYear(2000)};

    HxLinkToExcel writer(project);
    writer.SetSettings(settings);
    // A fatal check is fine here because no thread exists yet. Once the worker runs, only EXPECT
    // checks are used: an early return would destroy a joinable std::thread, which ends the whole
    // process.
    ASSERT_TRUE(writer.StartWriting(controller, controller.m_StepDone));
    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    std::thread worker(
        [&]
        {
            for (int i = 0; !stop; ++i)
            {
                // The year cycles through 2000 to 2003, so pass 5 is at 2001. Both moment sets
                // saved below are hit in every four passes, while 2000 is in neither.
                controller.m_StepDone.emit(WorkbookYear(2000 + i % 4), HxModelController::EStep);
                ++passes;
            }
        });
    // Each saved set of moments is taken whole by a pass: a pass writes either moment set.
    for (int i = 0; i < 200; ++i)
    {
        settings.m_LogMoments = i % 2 == 0 ? std::vector<ptime>{WorkbookYear(2001), WorkbookYear(2002)}
                                           : std::vector<ptime>{WorkbookYear(2003)};
        writer.SetSettings(settings);
        EXPECT_TRUE(writer.IsWriting());
        EXPECT_EQ(writer.GetSettings().m_LogMoments, settings.m_LogMoments);
    }
    // Saving 200 times may take less time than a few passes, so the test waits until the worker
    // has really overlapped with it before stopping.
    while (passes < 400)
        std::this_thread::yield();
    // Stopping while passes go on: later passes write nothing, and the workbook closes unsaved.
    writer.StopWriting(false);
    EXPECT_FALSE(writer.IsWriting());
    // At most one pass was already under way when the count was read, so of the 50 awaited at
    // least 49 start after StopWriting returned.
    const int after = passes;
    while (passes < after + 50)
        std::this_thread::yield();
    // The flag is set only after the wait above, which would spin forever without a running
    // worker. The join comes before the writer's columns are read, so no pass can still touch
    // them.
    stop = true;
    worker.join();
    EXPECT_TRUE(writer.GetNextColumns().empty());
    EXPECT_FALSE(writer.GetLink().IsWorkbookActive());
    EXPECT_TRUE(boxes.filePrompts.empty());
}

TEST(LinkToExcelThreads, StopAndShowHandsTheWorkbookToTheViewer)
{
    LandweaveTest::TempDir dir;
    const std::string viewer = dir.File("bin/xdg-open");
    // The script takes the viewer's name, copies the workbook it is given to shown.xlsx and
    // deletes the original.
    LandweaveTest::WriteTextFile(viewer,
                                 "#!/bin/sh\ncp \"$1\" '" + dir.File("shown.xlsx") + "'\nrm -f \"$1\"\n");
    // A file written as text has no execute permission, and without it the script could not be
    // started by name.
    boost::filesystem::permissions(viewer, boost::filesystem::owner_all);
    const char* oldPath = std::getenv("PATH");
    // The value is copied because the pointer from getenv may no longer be valid after setenv.
    const std::string savedPath = oldPath != nullptr ? oldPath : "";

    LandweaveTest::ScriptedMessageBoxes boxes;
    HxLandweaveProject project;
    HxModelController& controller = project.GetModelController();
    controller.AddModelBlock(*new WorkbookRowsBlock("Block"));
    HxLogTextOutputBase::HxSettings settings;
    settings.m_ModelBlocks = {{"Block", "Sheet"}};
    settings.m_LogMoments = {WorkbookYear(2000)};
    HxLinkToExcel writer(project);
    writer.SetSettings(settings);
    ASSERT_TRUE(writer.StartWriting(controller, controller.m_StepDone));
    controller.m_StepDone.emit(WorkbookYear(2000), HxModelController::EStep);
    // The test's folder comes first so that its xdg-open is found before an installed one; the
    // system folders stay so that the script finds cp and rm.
    setenv("PATH", (dir.File("bin") + ":/usr/bin:/bin").c_str(), 1);
    writer.StopAndShowWorkbook();
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_FALSE(writer.IsWriting());
    EXPECT_FALSE(writer.GetLink().IsWorkbookActive());
    EXPECT_TRUE(boxes.filePrompts.empty());

    // The viewer runs detached; wait for it a while.
    for (int i = 0; i < 500 && !boost::filesystem::exists(dir.File("shown.xlsx")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The file exists as soon as cp creates it, before its content is complete, hence a further
    // pause after the wait of at most about five seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string shown = LandweaveTest::ReadTextFile(dir.File("shown.xlsx"));
    // An xlsx workbook is a zip archive, which starts with the bytes PK.
    EXPECT_EQ(shown.substr(0, 2), "PK");
}

} // namespace HxLinkToExcelThreadTests
