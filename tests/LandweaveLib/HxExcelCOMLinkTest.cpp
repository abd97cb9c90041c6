/*
 * Tests the Excel link from three sides: the in-memory workbook and its cell table, the queue that
 * carries writes to a worker, and the .xlsx files that saving produces. A typical test calls
 * NewWorkbook, queues writes and reads the state back through GetWorkbook, which waits for the
 * tasks queued before it, so the result is settled without a pause. Saved files are unpacked into
 * their XML parts and searched as text. Dialog answers are scripted before SaveAs runs and must
 * match the order in which it asks. Some helpers change the state of the thread or process and put
 * it back in their destructors, so their scopes matter.
 */
#include "LandweaveLib/HxExcelCOMLink.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveTestSupport.h"
#include "XlsxReadBack.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace HxExcelCOMLinkTests
{

namespace
{
using Cell = HxWorkbook::Cell;
using LandweaveTest::ScriptedMessageBoxes;
using LandweaveTest::TempDir;

/// A link that counts what it queues and reaches the shared worker directly.
class CountingLink : public HxExcelCOMLink
{
public:
    using HxExcelCOMLink::HxExcelCOMLink;
    using HxExcelCOMLinkBase::ConvertToA1Index;
    using HxExcelCOMLinkBase::GetQueue;
    using HxExcelCOMLinkBase::OpenFile;
    using HxExcelCOMLinkBase::SaveFile;
    using HxExcelCOMLinkBase::WaitForTask;

    // Counts a task at the moment the link hands it over. A count that stays at zero therefore
    // shows that a call was refused before it reached the queue, not that the worker ignored it.
    void AddTaskToQueue(const boost::function<void()>& task) override
    {
        ++queued;
        HxExcelCOMLink::AddTaskToQueue(task);
    }
    /// Queues `task` as a link does, bypassing the open-workbook check.
    void QueueRaw(const boost::function<void()>& task) { HxExcelCOMLink::AddTaskToQueue(task); }

    // Tests set this back to 0 after their setup, so that it covers just the calls under test.
    int queued = 0;
};

std::vector<std::string> SheetNames(const HxWorkbook& workbook)
{
    std::vector<std::string> names;
    for (const HxWorkbook::Sheet& sheet : workbook.GetSheets())
        names.push_back(sheet.name);
    return names;
}

/// The cells of a sheet as "B3=text" or "B5=#1.5", in row and column order.
std::vector<std::string> Cells(const HxWorkbook& workbook, const std::string& sheet)
{
    std::vector<std::string> cells;
    for (const HxWorkbook::Sheet& candidate : workbook.GetSheets())
    {
        // This comparison is exact, while the link finds sheets ignoring case. A name that matches
        // no sheet gives an empty list, not an error.
        if (candidate.name != sheet)
            continue;
        for (const auto& entry : candidate.cells)
        {
            // Default stream formatting keeps six significant digits, which is enough for the
            // short numbers compared here: 2.0 gives "2" and 1.5 gives "1.5".
            std::ostringstream value;
            if (entry.second.isNumber)
                value << "#" << entry.second.number;
            else
                value << entry.second.text;
            // The key is the pair of row and column, in that order: {3, 2} becomes "B3".
            cells.push_back(HxExcelCOMLinkBase::ConvertToA1Index(entry.first.first, entry.first.second) +
                            "=" + value.str());
        }
    }
    return cells;
}

// Asks the link for its workbook and so waits for the writes queued earlier. A refusal is recorded
// as a failure, but the calling test goes on with the workbook declared here.
HxWorkbook Snapshot(HxExcelCOMLink& link)
{
    HxWorkbook workbook;
    EXPECT_TRUE(link.GetWorkbook(workbook));
    return workbook;
}

/// The texts of the shared-string table, by index.
std::vector<std::string> SharedStrings(const std::string& xml)
{
    std::vector<std::string> strings;
    for (std::size_t at = xml.find("<si>"); at != std::string::npos; at = xml.find("<si>", at + 1))
    {
        // Searching for "<t" and then for the next ">" also accepts a text element with
        // attributes, such as one that preserves spaces. The text is returned as it stands in the
        // XML, without decoding entities, and for an entry with several text runs it is just the
        // first.
        const std::size_t start = xml.find('>', xml.find("<t", at)) + 1;
        strings.push_back(xml.substr(start, xml.find("</t>", start) - start));
    }
    return strings;
}

/// What cell `name` of a sheet's XML shows: "text:" and its shared string, or "number:" and its
/// value as written; empty when the sheet has no such cell.
std::string CellValue(const std::string& sheet, const std::vector<std::string>& strings,
                      const std::string& name)
{
    // The closing quote belongs to the pattern: without it, a search for A1 could stop at A10.
    const std::size_t at = sheet.find("<c r=\"" + name + "\"");
    if (at == std::string::npos)
        return std::string();
    // Cutting the cell out first keeps the searches below from running into a neighbouring cell.
    const std::string cell = sheet.substr(at, sheet.find("</c>", at) - at);
    const std::size_t start = cell.find("<v>") + 3;
    const std::string value = cell.substr(start, cell.find("</v>", start) - start);
    // The attribute t="s" marks the value as an index into the shared strings. A cell B1 with
    // t="s" and the value 0 gives "text:" and strings[0]; without the attribute, 1.5 gives
    // "number:1.5".
    if (cell.find(" t=\"s\"") == std::string::npos)
        return "number:" + value;
    const std::size_t index = std::stoul(value);
    // An index beyond the table gives a text that no test expects, so the comparison fails instead
    // of reading past the vector.
    return index < strings.size() ? "text:" + strings[index] : "text out of range";
}

/// The names in `folder`, sorted.
std::vector<std::string> FolderNames(const boost::filesystem::path& folder)
{
    std::vector<std::string> names;
    // A default-constructed iterator marks the end. The walk does not enter subfolders, and its
    // order is unspecified, hence the sort below.
    for (boost::filesystem::directory_iterator it(folder), end; it != end; ++it)
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// Exposes the static workbook operations.
struct WorkbookFiles : HxExcelCOMLinkBase
{
    using HxExcelCOMLinkBase::SaveFile;
};

/// While it lives, files that the calling thread opens are checked as for an unprivileged user, so
/// that permission bits hold when the tests run as root.
class UnprivilegedFileAccess
{
public:
    // Only a process whose effective user is root changes its ids; for another user the permission
    // bits already hold.
    UnprivilegedFileAccess() : m_Changed(::geteuid() == 0)
    {
        // Linux keeps the filesystem ids per thread, and moving the user id away from 0 takes away
        // root's power to override permission bits. The effective user stays root, which is what
        // lets the destructor set the ids back. The code under test must therefore open its files
        // on this thread, not on the link's worker.
        if (m_Changed)
        {
            ::setfsgid(65534);
            ::setfsuid(65534);
        }
    }
    ~UnprivilegedFileAccess()
    {
        if (m_Changed)
        {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    // A copy would restore root's ids when it is destroyed, while the first object still counts on
    // the lowered ones.
    UnprivilegedFileAccess(const UnprivilegedFileAccess&) = delete;
    UnprivilegedFileAccess& operator=(const UnprivilegedFileAccess&) = delete;

private:
    // Remembers whether the constructor changed the ids, so that the destructor does not touch
    // those of an ordinary user.
    bool m_Changed;
};

/// While it lives, no file of the process grows beyond `bytes`: a write past it fails as on a
/// full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The default action of SIGXFSZ ends the process. Ignored, the signal lets the write
        // return an error instead, so this has to come before the limit is lowered.
        m_Signal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_Previous);
        // Starting from the previous limits keeps the hard limit as it was. Lowering just the soft
        // one lets a process without privileges raise it again in the destructor.
        rlimit limit = m_Previous;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse order: the old limit returns first, so at no moment is the
    // lowered limit in force with the old signal handling.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_Previous);
        std::signal(SIGXFSZ, m_Signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_Previous;
    // The handler that was installed before, as std::signal returned it.
    void (*m_Signal)(int);
};

TEST(HxWorkbook, ASheetsCellsBehaveAsAMapOrderedByRowAndColumn)
{
    // Random sets and removals, in any order, against an ordered map of the same cells: the same
    // look-ups, the same count and the same cells in the same order after every step.
    std::mt19937 generator(11);
    // Twelve rows by twelve columns give 144 possible cells, so 3000 steps hit the same keys again
    // and again: overwriting, removing and inserting anew. The fixed seed repeats the same
    // sequence on every run with the same library.
    std::uniform_int_distribution<int> coordinate(1, 12);
    // Four equally likely values, of which 0 removes: about one step in four is a removal, and the
    // table still fills up.
    std::uniform_int_distribution<int> action(0, 3);
    HxWorkbook::CellTable table;
    std::map<std::pair<int, int>, Cell> model;
    for (int step = 0; step < 3000; ++step)
    {
        const std::pair<int, int> key{coordinate(generator), coordinate(generator)};
        if (action(generator) == 0)
        {
            // Both calls return how many entries they removed, 0 or 1, so removing an absent key
            // is checked as well.
            EXPECT_EQ(table.erase(key), model.erase(key)) << step;
        }
        else
        {
            // The step number as the value makes each write distinct, so an old value left behind
            // by an overwrite shows up in the look-ups.
            const Cell cell{true, static_cast<double>(step), ""};
            table[key] = cell;
            model[key] = cell;
        }
        // These checks stop the test at the first difference, since later steps would only repeat
        // its consequences.
        ASSERT_EQ(table.size(), model.size()) << step;
        ASSERT_EQ(table.empty(), model.empty()) << step;
        // A second random key, which may or may not be present, tests both outcomes of a look-up.
        // For an absent key, at() must throw as std::map does.
        const std::pair<int, int> probe{coordinate(generator), coordinate(generator)};
        ASSERT_EQ(table.count(probe), model.count(probe)) << step;
        if (model.count(probe) != 0)
            ASSERT_EQ(table.at(probe).number, model.at(probe).number) << step;
        else
            ASSERT_THROW(table.at(probe), std::out_of_range) << step;
    }
    // Walks both containers in step. The check inside the loop stops before the end iterator of a
    // shorter table is dereferenced, and the one after the loop catches a longer table.
    auto cell = table.begin();
    for (const auto& entry : model)
    {
        ASSERT_NE(cell, table.end());
        EXPECT_EQ(cell->first, entry.first);
        EXPECT_EQ(cell->second.number, entry.second.number);
        ++cell;
    }
    EXPECT_EQ(cell, table.end());
    // Taken before the clear: if the copy shared its cells with the table, the last check would
    // find the two equal.
    const HxWorkbook::CellTable copy = table;
    EXPECT_TRUE(copy == table);
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.begin(), table.end());
    EXPECT_FALSE(copy == table);
}

TEST(HxExcelCOMLink, CellNamesBothWays)
{
    struct Case
    {
        int row;
        int column;
        const char* name;
    };
    // Column letters count in base 26 without a zero: 27 is 1*26+1, so AA; 702 is 26*26+26, so ZZ;
    // 703 is 676+26+1, so AAA. The last two cases are the largest column, 16384, and the largest
    // row, 1048576.
    const Case cases[] = {{1, 1, "A1"},     {7, 26, "Z7"},      {10, 27, "AA10"},        {2, 702, "ZZ2"},
                          {5, 703, "AAA5"}, {1, 16384, "XFD1"}, {1048576, 1, "A1048576"}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.name, HxExcelCOMLinkBase::ConvertToA1Index(c.row, c.column));
        EXPECT_EQ(std::make_pair(c.row, c.column), HxExcelCOMLinkBase::ConvertToR1C1Index(c.name)) << c.name;
    }
    // Lower-case letters are accepted, and the pair holds the row first: b12 is row 12, column 2.
    EXPECT_EQ(std::make_pair(12, 2), HxExcelCOMLinkBase::ConvertToR1C1Index("b12"));
    // Rows and columns count from 1, so a zero in either place has no name and gives an empty
    // string.
    EXPECT_EQ("", HxExcelCOMLinkBase::ConvertToA1Index(0, 1));
    EXPECT_EQ("", HxExcelCOMLinkBase::ConvertToA1Index(1, 0));
    // In turn: nothing at all, no letters, no row, trailing text, one column past XFD, one row
    // past the last, and row zero written in two ways. The answer (0, 0) cannot be mistaken for a
    // cell, because neither index is ever 0 in a valid one.
    for (const char* bad : {"", "12", "B", "B1x", "XFE1", "A1048577", "A0", "B00"})
        EXPECT_EQ(std::make_pair(0, 0), HxExcelCOMLinkBase::ConvertToR1C1Index(bad)) << bad;
}

TEST(HxExcelCOMLink, SheetsFollowTheSpreadsheetRules)
{
    HxExcelCOMLink link;
    ASSERT_TRUE(link.NewWorkbook());
    EXPECT_TRUE(link.IsExcelActive());
    EXPECT_TRUE(link.IsWorkbookActive());
    EXPECT_EQ(1, link.GetSheetCount());
    // Each new sheet goes to the front, so adding a and then b gives the order b, a, Sheet1.
    link.AddSheet("a");
    link.AddSheet("b");
    EXPECT_EQ(3, link.GetSheetCount());
    HxWorkbook workbook = Snapshot(link);
    EXPECT_EQ((std::vector<std::string>{"b", "a", "Sheet1"}), SheetNames(workbook));
    EXPECT_EQ(1, workbook.GetActiveSheet());

    // Names the rules refuse fail on the worker and change nothing; the caller's count goes on.
    EXPECT_TRUE(link.NameSheet("A", 1));                  // taken, ignoring case
    EXPECT_TRUE(link.NameSheet("way/too:long", 2));       // forbidden characters
    EXPECT_TRUE(link.NameSheet(std::string(32, 'x'), 3)); // too long
    // Exactly 31 characters is the longest name allowed. Position 3 still holds Sheet1 here, so of
    // the four renames this is the one that shows in the list below.
    EXPECT_TRUE(link.NameSheet(std::string(31, 'x'), 3));
    EXPECT_EQ((std::vector<std::string>{"b", "a", std::string(31, 'x')}), SheetNames(Snapshot(link)));

    // Removing the second sheet moves the later ones up: the long name goes from position 3 to 2.
    EXPECT_TRUE(link.DeleteSheet(2));
    EXPECT_EQ(2, link.GetSheetCount());
    EXPECT_EQ((std::vector<std::string>{"b", std::string(31, 'x')}), SheetNames(Snapshot(link)));

    // Clearing does not leave the workbook without sheets; it goes back to one empty Sheet1.
    link.Clear();
    EXPECT_EQ(1, link.GetSheetCount());
    workbook = Snapshot(link);
    EXPECT_EQ((std::vector<std::string>{"Sheet1"}), SheetNames(workbook));
    EXPECT_TRUE(workbook.GetSheets()[0].cells.empty());

    // The last sheet cannot go.
    HxWorkbook alone;
    EXPECT_FALSE(alone.DeleteSheet(1));
    // The workbook's own NameSheet takes the index first, while the link's takes the name first.
    // Apostrophes around the name are refused.
    EXPECT_FALSE(alone.NameSheet(1, "'quoted'"));
    // The length counts characters, not bytes.
    std::string accented;
    // Each step adds one character of two bytes, giving 31 characters in 62 bytes. The extra "e"
    // below makes 32 characters and is refused.
    for (int i = 0; i < 31; ++i)
        accented += "\xC3\xA9";
    EXPECT_TRUE(alone.NameSheet(1, accented));
    EXPECT_FALSE(alone.NameSheet(1, accented + "e"));
}

TEST(HxExcelCOMLink, SheetIndicesOutsideTheCallersCountQueueNothing)
{
    CountingLink link;
    ASSERT_TRUE(link.NewWorkbook());
    link.AddSheet("a");
    // Drops the tasks of the setup from the count.
    link.queued = 0;
    // The workbook has two sheets, so 0 and 3 lie just outside the valid range on either side. The
    // refusal comes from the count kept on the caller's side, without asking the worker.
    EXPECT_FALSE(link.DeleteSheet(0));
    EXPECT_FALSE(link.DeleteSheet(3));
    EXPECT_FALSE(link.NameSheet("x", 0));
    EXPECT_FALSE(link.NameSheet("x", 3));
    EXPECT_EQ(0, link.queued);
    EXPECT_EQ(2, link.GetSheetCount());
    EXPECT_TRUE(link.NameSheet("x", 2));
    EXPECT_EQ(1, link.queued);
}

TEST(HxExcelCOMLink, RowsColumnsAndTablesGoToTheirRanges)
{
    HxExcelCOMLink link;
    ASSERT_TRUE(link.NewWorkbook());
    // The number before the values is the row for WriteRow but the column for WriteColumn, and the
    // last number is where the values start. This call fills B3 to D3; the next one fills B5 to B8
    // and finds its sheet in spite of the lower-case name.
    link.WriteRow("Sheet1", 3, {"x", "y", "z"}, 2);
    link.WriteColumn("sheet1", 2, std::vector<double>{1.5, 2, 3, 4}, 5);
    link.WriteTable("Sheet1", {{"a", "b", "c"}, {"d", "e", "f"}}, 1, 1);
    // A text that reads as a number is stored as a number, so D10 is expected as #12.5. The
    // leading space of the next value keeps it a text.
    link.WriteData("Sheet1", 10, 4, "12.5");
    link.WriteData("Sheet1", 10, 5, " 7");
    // An unknown sheet name must not send the value to some other sheet: A1 still holds "a" below.
    link.WriteData("Nowhere", 1, 1, "lost");
    EXPECT_EQ((std::vector<std::string>{"A1=a", "B1=b", "C1=c", "A2=d", "B2=e", "C2=f", "B3=x", "C3=y",
                                        "D3=z", "B5=#1.5", "B6=#2", "B7=#3", "B8=#4", "D10=#12.5", "E10= 7"}),
              Cells(Snapshot(link), "Sheet1"));

    // Rows shorter than the first are padded with empty cells (an empty cell clears), longer ones cut.
    link.WriteTable("Sheet1", {{"1", "2", "3"}, {"4"}, {"5", "6", "7", "8"}}, 20, 1);
    // Starting at the second element writes 8 and 7 to F1 and F2, which tells a range of iterators
    // from a write of the whole vector.
    const std::vector<double> values{9, 8, 7};
    link.WriteColumn("Sheet1", 6, values.begin() + 1, values.end(), 1);
    link.WriteColumn("Sheet1", 7, std::vector<std::string>{"p", "q"}, 1);
    std::vector<std::string> cells = Cells(Snapshot(link), "Sheet1");
    // The first row sets the width to 3. The row with just "4" therefore leaves no cells in B21
    // and C21, and the "8" that would go to D22 is dropped.
    const std::vector<std::string> expectedTail{"A20=#1", "B20=#2", "C20=#3", "A21=#4",
                                                "A22=#5", "B22=#6", "C22=#7"};
    // Cells come in row order, so the seven cells of rows 20 to 22 are the last ones, whatever the
    // columns F and G add to rows 1 and 2.
    EXPECT_EQ(expectedTail, std::vector<std::string>(cells.end() - 7, cells.end()));
    EXPECT_NE(cells.end(), std::find(cells.begin(), cells.end(), "F1=#8"));
    EXPECT_NE(cells.end(), std::find(cells.begin(), cells.end(), "F2=#7"));
    EXPECT_NE(cells.end(), std::find(cells.begin(), cells.end(), "G2=q"));
}

TEST(HxExcelCOMLink, WritesQueuedBeforeAWaitedOperationRunFirst)
{
    CountingLink link;
    ASSERT_TRUE(link.NewWorkbook());
    // Hold the worker so that the writes are still queued when the waited operation is asked.
    std::atomic<bool> release{false};
    // This task uses a local flag by reference. That holds because GetWorkbook below does not
    // return until the worker has got past it.
    link.QueueRaw(
        [&release]
        {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    for (int row = 1; row <= 50; ++row)
        link.WriteData("Sheet1", row, 1, std::to_string(row));
    // The release has to come from another thread, because this one blocks in GetWorkbook until
    // the worker reaches its request. The short delay lets that call begin while the writes are
    // still waiting.
    std::thread releaser(
        [&release]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            release = true;
        });
    HxWorkbook workbook;
    EXPECT_TRUE(link.GetWorkbook(workbook));
    releaser.join();
    // The 50 writes went to 50 different rows, so a smaller count means that the snapshot overtook
    // some of them.
    EXPECT_EQ(50u, workbook.GetSheets()[0].cells.size());
}

TEST(HxExcelCOMLink, WithoutAnOpenWorkbookWritesAndSheetOperationsAreDropped)
{
    CountingLink link;
    // No workbook has been opened yet, so each of these calls must give up before it queues
    // anything.
    link.AddSheet("a");
    link.WriteData("Sheet1", 1, 1, "x");
    link.WriteRow("Sheet1", 1, {"x"}, 1);
    link.Clear();
    EXPECT_FALSE(link.DeleteSheet(1));
    EXPECT_FALSE(link.NameSheet("b", 1));
    EXPECT_EQ(0, link.queued);
    EXPECT_EQ(0, link.GetSheetCount());
    HxWorkbook workbook;
    EXPECT_FALSE(link.GetWorkbook(workbook));

    ASSERT_TRUE(link.NewWorkbook());
    link.Deactivate();
    EXPECT_FALSE(link.IsWorkbookActive());
    EXPECT_FALSE(link.IsExcelActive());
    // Clears what the calls above may have queued, so that the last check covers just the write
    // after Deactivate.
    link.queued = 0;
    link.WriteData("Sheet1", 1, 1, "x");
    EXPECT_EQ(0, link.queued);
}

TEST(HxExcelCOMLink, AWaitedOperationAnswersFalseOnceTheWorkerHasEnded)
{
    CountingLink link;
    // With the worker gone nobody would run the task, so a waited call has to answer false instead
    // of blocking.
    link.GetQueue().Stop(true);
    EXPECT_FALSE(link.NewWorkbook());
    EXPECT_FALSE(link.WaitForTask([] { return true; }));
    // A stopped queue can be started again, and a waited task then gives its own result back.
    link.GetQueue().Start();
    EXPECT_TRUE(link.WaitForTask([] { return true; }));
}

TEST(HxExcelCOMLink, DestroyingTheLastLinkDiscardsPendingTasksAndJoinsTheWorker)
{
    // The tasks hold the flags through shared pointers captured by value, so a task never refers
    // to a flag that is gone, even after the link's block has ended.
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto first = std::make_shared<std::atomic<bool>>(false);
    auto second = std::make_shared<std::atomic<bool>>(false);
    {
        CountingLink link;
        link.QueueRaw(
            [started, first]
            {
                *started = true;
                // Keeps the first task busy while the link is destroyed, so that the second one is
                // still waiting at that moment.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                *first = true;
            });
        link.QueueRaw([second] { *second = true; });
        // Without this wait the link could be destroyed before the first task starts; that task
        // would then be discarded as well, and its flag would stay false.
        while (!*started)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The running task finished before the worker was joined; the waiting one never ran.
    EXPECT_TRUE(*first);
    EXPECT_FALSE(*second);
    // A new link gets a running worker again. The waited task below would run after anything left
    // in the queue, so the last check proves that the discarded task was not carried over.
    CountingLink later;
    EXPECT_TRUE(later.GetQueue().IsRunning());
    EXPECT_TRUE(later.WaitForTask([] { return true; }));
    EXPECT_FALSE(*second);
}

TEST(HxExcelCOMLink, SaveAsAsksUntilSavedOrGivenUp)
{
    using namespace LandweaveLib::UI;
    TempDir dir;
    HxExcelCOMLink link;
    ASSERT_TRUE(link.NewWorkbook());
    const std::string question = "Do you want to loose the data written to the Excel worksheet?";
    const std::string cannotSave = "Cannot save file. Please try another file name.";
    {
        SCOPED_TRACE("cancel, No, then a name");
        ScriptedMessageBoxes boxes;
        // The cancelled prompt leads to the question, and No leads back to the prompt: two file
        // prompts and one message box before the save succeeds.
        boxes.CancelFile();
        boxes.Answer(IDNO);
        boxes.ChooseFile(dir.File("out.xlsx"));
        EXPECT_TRUE(link.SaveAs());
        ASSERT_EQ(2u, boxes.filePrompts.size());
        ASSERT_EQ(1u, boxes.boxes.size());
        EXPECT_EQ(question, boxes.boxes[0].text);
        EXPECT_EQ(MB_YESNO, boxes.boxes[0].style);
        const HxFilePrompt& prompt = boxes.filePrompts[0];
        EXPECT_FALSE(prompt.open);
        EXPECT_EQ("Save Excel file", prompt.title);
        EXPECT_EQ("Excel files (*.xlsx)|*.xlsx|All files (*.*)|*.*||", prompt.filter);
        EXPECT_EQ(1, prompt.filterIndex);
        EXPECT_EQ("xlsx", prompt.defaultExtension);
        EXPECT_EQ("", prompt.initialName);
        EXPECT_EQ(8390658u, prompt.flags);
        EXPECT_TRUE(boost::filesystem::exists(dir.File("out.xlsx")));
    }
    {
        SCOPED_TRACE("cancel, Yes");
        ScriptedMessageBoxes boxes;
        boxes.CancelFile();
        // Yes accepts the loss of the data, so SaveAs returns false without prompting again.
        boxes.Answer(IDYES);
        EXPECT_FALSE(link.SaveAs());
        EXPECT_EQ(1u, boxes.filePrompts.size());
        EXPECT_EQ(1u, boxes.boxes.size());
    }
    {
        SCOPED_TRACE("a failed save, then cancel and Yes");
        ScriptedMessageBoxes boxes;
        // The folder does not exist and the save does not create it. The failure is reported in a
        // box with just an OK button, and then the file prompt comes again.
        boxes.ChooseFile(dir.File("missing/folder/out.xlsx"));
        boxes.Answer(IDOK);
        boxes.CancelFile();
        boxes.Answer(IDYES);
        EXPECT_FALSE(link.SaveAs());
        EXPECT_EQ(2u, boxes.filePrompts.size());
        ASSERT_EQ(2u, boxes.boxes.size());
        EXPECT_EQ(cannotSave, boxes.boxes[0].text);
        EXPECT_EQ(MB_OK, boxes.boxes[0].style);
        EXPECT_EQ(question, boxes.boxes[1].text);
        EXPECT_FALSE(boost::filesystem::exists(dir.File("missing/folder/out.xlsx")));
    }
    {
        SCOPED_TRACE("nobody to answer");
        ScriptedMessageBoxes boxes;
        // With nobody to answer, SaveAs has to return false at once, without showing a prompt or a
        // box.
        boxes.SetInteractive(false);
        EXPECT_FALSE(link.SaveAs());
        EXPECT_TRUE(boxes.filePrompts.empty());
        EXPECT_TRUE(boxes.boxes.empty());
    }
    // The headless seam cancels a file prompt.
    HxHeadlessMessageBoxHandler headless;
    // The handler takes the name and the index by reference. Recognisable starting values show
    // that a cancelled prompt leaves both alone.
    std::string name = "unchanged";
    int index = 5;
    EXPECT_FALSE(headless.PromptForFile(HxFilePrompt(), name, index));
    EXPECT_EQ("unchanged", name);
    EXPECT_EQ(5, index);
}

TEST(HxExcelCOMLink, ASavedWorkbookReadsBackWithItsSheetsAndCells)
{
    TempDir dir;
    HxExcelCOMLink link;
    ASSERT_TRUE(link.NewWorkbook());
    link.AddSheet("a");
    link.AddSheet("b");
    link.WriteRow("a", 3, {"x", "y", "z"}, 2);
    link.WriteColumn("b", 2, std::vector<double>{1.5, 2, 3, 4}, 5);
    {
        ScriptedMessageBoxes boxes;
        boxes.ChooseFile(dir.File("model output.xlsx"));
        ASSERT_TRUE(link.SaveAs());
    }
    const std::map<std::string, std::string> parts = LandweaveTest::XlsxParts(dir.File("model output.xlsx"));
    ASSERT_EQ(1u, parts.count("xl/workbook.xml"));
    const std::string& book = parts.at("xl/workbook.xml");
    const std::size_t b = book.find("<sheet name=\"b\"");
    const std::size_t a = book.find("<sheet name=\"a\"");
    const std::size_t first = book.find("<sheet name=\"Sheet1\"");
    ASSERT_NE(std::string::npos, b) << book;
    // The order of the sheet elements in the workbook part is the order of the tabs.
    EXPECT_LT(b, a);
    EXPECT_LT(a, first);
    // Needed besides the comparison above: npos is the largest value, so a missing Sheet1 would
    // satisfy "a before first".
    EXPECT_NE(std::string::npos, first);

    // Sheet 1 is b with the numbers, sheet 2 is a with the texts (kept in the shared strings).
    const std::string& sheetB = parts.at("xl/worksheets/sheet1.xml");
    EXPECT_NE(std::string::npos, sheetB.find("<c r=\"B5\"><v>1.5</v></c>")) << sheetB;
    EXPECT_NE(std::string::npos, sheetB.find("<c r=\"B8\"><v>4</v></c>")) << sheetB;
    const std::string& sheetA = parts.at("xl/worksheets/sheet2.xml");
    for (const char* cell : {"r=\"B3\"", "r=\"C3\"", "r=\"D3\""})
        EXPECT_NE(std::string::npos, sheetA.find(cell)) << cell;
    const std::string& strings = parts.at("xl/sharedStrings.xml");
    for (const char* text : {"<t>x</t>", "<t>y</t>", "<t>z</t>"})
        EXPECT_NE(std::string::npos, strings.find(text)) << text;

    // A password is refused rather than saved without protection; reading workbooks is not there.
    CountingLink statics;
    EXPECT_FALSE(statics.SaveFile(HxWorkbook(), dir.File("protected.xlsx"), "secret"));
    EXPECT_FALSE(boost::filesystem::exists(dir.File("protected.xlsx")));
    EXPECT_TRUE(statics.SaveFile(HxWorkbook(), dir.File("plain.xlsx")));
    HxWorkbook read;
    EXPECT_FALSE(statics.OpenFile(read, dir.File("plain.xlsx"), true));
}

TEST(HxExcelCOMLink, DisplayExcelSavesAndOpensTheWorkbookInTheDesktopViewer)
{
    TempDir dir;
    const std::string viewer = dir.File("bin/xdg-open");
    // Stands in for the desktop opener: it copies the file it is given to a place the test knows
    // and then removes the original.
    LandweaveTest::WriteTextFile(viewer,
                                 "#!/bin/sh\ncp \"$1\" '" + dir.File("shown.xlsx") + "'\nrm -f \"$1\"\n");
    // Without the execute permission the search through PATH would pass over the script.
    boost::filesystem::permissions(viewer, boost::filesystem::owner_all);
    const char* oldPath = std::getenv("PATH");
    // Copied into a string, because the setenv below may invalidate the pointer that getenv
    // returned.
    const std::string savedPath = oldPath != nullptr ? oldPath : "";
    // The test's folder comes first so that its script is found before an installed opener. The
    // system folders remain for the cp and rm that the script calls.
    setenv("PATH", (dir.File("bin") + ":/usr/bin:/bin").c_str(), 1);

    HxExcelCOMLink link(false);
    ASSERT_TRUE(link.NewWorkbook());
    link.AddSheet("shown");
    link.WriteData("shown", 1, 1, "hello");
    link.DisplayExcel();
    setenv("PATH", savedPath.c_str(), 1);
    // Displaying hands the workbook over to the viewer, so the link has none afterwards and its
    // sheet count is 0.
    EXPECT_FALSE(link.IsWorkbookActive());
    EXPECT_FALSE(link.IsExcelActive());
    EXPECT_EQ(0, link.GetSheetCount());

    // The viewer runs detached; wait for it a while.
    for (int i = 0; i < 500 && !boost::filesystem::exists(dir.File("shown.xlsx")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The file exists as soon as cp creates it, which can be before its contents are complete;
    // this pause gives the copy time to finish. The loop above waits at most 500 times 10 ms,
    // about five seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::map<std::string, std::string> parts = LandweaveTest::XlsxParts(dir.File("shown.xlsx"));
    ASSERT_EQ(1u, parts.count("xl/workbook.xml"));
    EXPECT_NE(std::string::npos, parts.at("xl/workbook.xml").find("<sheet name=\"shown\""));
}

// A save that fails leaves the file it would have replaced as it was, and no other file.
TEST(HxExcelCOMLink, AFailedSaveLeavesTheFormerFileByteForByte)
{
    // Random numbers, which pack badly, give a workbook of about 160 KB.
    HxWorkbook large;
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> uniform(0, 1);
    for (int row = 1; row <= 10000; ++row)
        large.SetCell("Sheet1", row, 1, Cell{true, uniform(generator), ""});
    HxWorkbook badCell;
    badCell.SetCell("Sheet1", 1, 1, Cell{false, 0, "kept?"});
    // The sheet's cells can be reached past the workbook's checks.
    badCell.FindSheet("Sheet1")->cells[{HxWorkbook::MaxRows + 1, 1}] = Cell{true, 1, ""};

    struct Case
    {
        const char* name;
        /// Saves into `folder`, in the way that makes the save fail.
        std::function<bool(const boost::filesystem::path& folder, const std::string& target)> save;
    };
    const Case cases[] = {
        {"a cell that cannot be written",
         [&](const boost::filesystem::path&, const std::string& target)
         {
             return WorkbookFiles::SaveFile(badCell, target);
         }},
        // Every file stops growing at 4 KB, the workbook's own as well.
        {"a full disk",
         [&](const boost::filesystem::path&, const std::string& target)
         {
             // The limit ends with this function, so the later reads and the final save run
             // without it.
             FileSizeLimit limit(4096);
             return WorkbookFiles::SaveFile(large, target);
         }},
        {"a folder that may not be written",
         [&](const boost::filesystem::path& folder, const std::string& target)
         {
             // The target itself may be written by anyone. What makes this save fail is therefore
             // the folder, in which mode 0555 lets nobody without privileges create, rename or
             // remove a file.
             boost::filesystem::permissions(target, boost::filesystem::perms(0666));
             boost::filesystem::permissions(folder, boost::filesystem::perms(0555));
             bool saved = false;
             {
                 // The inner block gives the thread its own ids back before the folder's mode is
                 // reset; the lowered user would not own the folder and could not change it.
                 UnprivilegedFileAccess unprivileged;
                 saved = WorkbookFiles::SaveFile(large, target);
             }
             // The folder must be writable again for the last save of the loop and for the removal
             // of the temporary folder.
             boost::filesystem::permissions(folder, boost::filesystem::perms(0755));
             return saved;
         }},
    };
    TempDir dir;
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so that a file left behind by one cannot show up in the
        // listing of another.
        const boost::filesystem::path folder = dir.Path() / ("case" + std::to_string(number++));
        boost::filesystem::create_directories(folder);
        const std::string target = (folder / "output.xlsx").string();
        HxWorkbook former;
        former.SetCell("Sheet1", 1, 1, Cell{false, 0, "former"});
        ASSERT_TRUE(WorkbookFiles::SaveFile(former, target));
        const std::string before = LandweaveTest::ReadTextFile(target);

        EXPECT_FALSE(c.save(folder, target));
        EXPECT_EQ(before, LandweaveTest::ReadTextFile(target));
        // The one name in the list also shows that a failed save cleans up any file it wrote
        // beside the target.
        EXPECT_EQ(std::vector<std::string>{"output.xlsx"}, FolderNames(folder));
        // Nothing else stopped the save.
        EXPECT_TRUE(WorkbookFiles::SaveFile(large, target));
    }
}

// No spreadsheet cell holds a number without a value: such numbers become texts that say what they were.
TEST(HxExcelCOMLink, NumbersWithoutAValueAreSavedAsTexts)
{
    TempDir dir;
    HxExcelCOMLink link;
    ASSERT_TRUE(link.NewWorkbook());
    const double inf = std::numeric_limits<double>::infinity();
    // Fills B1 to B5: the three numbers without a value, then two ordinary ones that must stay
    // numbers.
    link.WriteColumn("Sheet1", 2, std::vector<double>{std::nan(""), inf, -inf, 1.5, -0.25}, 1);
    {
        ScriptedMessageBoxes boxes;
        boxes.ChooseFile(dir.File("values.xlsx"));
        ASSERT_TRUE(link.SaveAs());
    }
    const std::map<std::string, std::string> parts = LandweaveTest::XlsxParts(dir.File("values.xlsx"));
    ASSERT_EQ(1u, parts.count("xl/worksheets/sheet1.xml"));
    const std::string& sheet = parts.at("xl/worksheets/sheet1.xml");
    // If the part is missing, an empty table makes the look-ups below report a mismatch, where
    // at() would throw.
    const std::vector<std::string> strings = parts.count("xl/sharedStrings.xml")
                                                 ? SharedStrings(parts.at("xl/sharedStrings.xml"))
                                                 : std::vector<std::string>();
    EXPECT_EQ("text:NaN", CellValue(sheet, strings, "B1")) << sheet;
    EXPECT_EQ("text:Infinity", CellValue(sheet, strings, "B2")) << sheet;
    EXPECT_EQ("text:-Infinity", CellValue(sheet, strings, "B3")) << sheet;
    EXPECT_EQ("number:1.5", CellValue(sheet, strings, "B4")) << sheet;
    EXPECT_EQ("number:-0.25", CellValue(sheet, strings, "B5")) << sheet;
    for (const char* bad : {"NAN", "INF", "nan", "inf"})
        EXPECT_EQ(std::string::npos, sheet.find(std::string("<v>") + bad)) << bad;
    // The workbook itself keeps the numbers.
    HxWorkbook workbook = Snapshot(link);
    // The key is row 1, column 2, so cell B1. The check needs isnan because a NaN does not compare
    // equal even to itself.
    EXPECT_TRUE(std::isnan(workbook.GetSheets()[0].cells.at({1, 2}).number));
}

// A cell holds 32,767 characters as the spreadsheet program counts them (UTF-16 units): a longer
// text is cut before the first character beyond, the workbook is saved, and the cuts are reported
// once for the save.
TEST(HxExcelCOMLink, TextsBeyondTheCellLimitAreCutAtACharacterAndReportedOnce)
{
    const auto repeat = [](const std::string& piece, std::size_t count)
    {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += piece;
        return text;
    };
    // Two bytes in UTF-8 but one UTF-16 unit, so a limit that counted bytes would cut too early.
    const std::string eAcute = "\xC3\xA9";
    const std::string smile = "\xF0\x9F\x98\x80"; // two UTF-16 units
    struct Case
    {
        const char* cell;
        std::string text;
        std::string saved;
    };
    // A1 fits exactly. In A4, 32766 units and the accented letter make 32767, so just the y goes.
    // In A5 the last character needs two units and would reach 32768, so it is dropped whole and
    // 32766 remain. In A6, 1 + 2*16383 is 32767, so again just the y goes.
    const Case cases[] = {
        {"A1", repeat("x", 32767), repeat("x", 32767)},
        {"A2", repeat("x", 32768), repeat("x", 32767)},
        {"A3", repeat(eAcute, 40000), repeat(eAcute, 32767)},
        {"A4", repeat("x", 32766) + eAcute + "y", repeat("x", 32766) + eAcute},
        {"A5", repeat("x", 32766) + smile, repeat("x", 32766)},
        {"A6", "x" + repeat(smile, 16383) + "y", "x" + repeat(smile, 16383)},
    };
    HxWorkbook workbook;
    for (const Case& c : cases)
    {
        const std::pair<int, int> at = HxExcelCOMLinkBase::ConvertToR1C1Index(c.cell);
        workbook.SetCell("Sheet1", at.first, at.second, Cell{false, 0, c.text});
    }
    // An ordinary cell after the long ones shows that the save went on past the cuts.
    workbook.SetCell("Sheet1", 7, 1, Cell{false, 0, "the rest"});
    TempDir dir;
    // Has to exist before the save, so that the report is caught.
    LandweaveTest::DebugOutputCapture debug;
    ASSERT_TRUE(WorkbookFiles::SaveFile(workbook, dir.File("long.xlsx")));
    const std::map<std::string, std::string> parts = LandweaveTest::XlsxParts(dir.File("long.xlsx"));
    ASSERT_EQ(1u, parts.count("xl/sharedStrings.xml"));
    const std::string& sheet = parts.at("xl/worksheets/sheet1.xml");
    const std::vector<std::string> strings = SharedStrings(parts.at("xl/sharedStrings.xml"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cell);
        const std::string value = CellValue(sheet, strings, c.cell);
        // The 5 is the length of "text:". Comparing the sizes first gives a short message on
        // failure, and the plain true-or-false check below avoids printing texts of thousands of
        // characters.
        EXPECT_EQ(5 + c.saved.size(), value.size());
        EXPECT_TRUE(value == "text:" + c.saved);
    }
    EXPECT_EQ("text:the rest", CellValue(sheet, strings, "A7"));
    const std::vector<std::string> lines = debug.Lines();
    // One line stands for the whole save: A2 to A6 were cut, which makes five, and A2 is the first
    // of them.
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("Workbook '" + dir.File("long.xlsx") +
                  "': 5 texts longer than 32767 characters were cut to that length, the first in cell "
                  "'Sheet1'!A2.",
              lines[0]);
}

} // namespace

} // namespace HxExcelCOMLinkTests
