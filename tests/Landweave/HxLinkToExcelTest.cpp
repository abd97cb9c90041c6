// The workbook output of a run: the "Information" sheet and the block sheets as saved to .xlsx and
// read back, overflow sheets, write moments, settings saved while writing, refused starts and stops.

#include "HxLinkToExcel.h"
#include "SimulationTestSupport.h"
#include "XlsxReadBack.h"

#include "LandweaveTestSupport.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveSDK/HxLandweaveProject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace HxLinkToExcelTests
{

using boost::posix_time::ptime;
using LandweaveTest::SavedWorkbook;
using SimulationTest::Year;

namespace
{
/// A block whose text output is given: header names, a header table and one value per header row.
class TextOutputBlock : public HxElementaryModelBlock
{
public:
    // The id is what the settings use to find the block in the model; it is not the name of its
    // sheet.
    explicit TextOutputBlock(const std::string& id) : HxElementaryModelBlock(id, Yearly) {}
    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "TextOutputBlock"; }
    const char* GetLibraryName() const override { return "HostTestModel.dll"; }
    bool HasTextOutput() const override { return true; }
    std::vector<std::string> GetTextOutputHeaderNames() const override { return names; }
    std::vector<std::vector<std::string>> GetTextOutputHeaders() const override { return headers; }
    std::vector<double> GetTextOutputData() const override { return values; }

    // One entry per header column. `headers` holds one inner list per row, with a text for each of
    // these columns, and `values` follows the order of those rows. The tests change all three
    // directly, even between two passes.
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> headers;
    std::vector<double> values;
};

// Reads the workbook that is still being written, without saving it, and gives the names in sheet
// order. Without an active workbook the check fails.
std::vector<std::string> WorkbookSheetNames(HxLinkToExcel& writer)
{
    HxWorkbook workbook;
    EXPECT_TRUE(writer.GetLink().GetWorkbook(workbook));
    std::vector<std::string> names;
    for (const HxWorkbook::Sheet& sheet : workbook.GetSheets())
        names.push_back(sheet.name);
    return names;
}

/// A project whose model holds the text-output blocks Land_use (two header columns, three rows)
/// and Water (one column, two rows), and a writer over it.
class LinkToExcelTest : public ::testing::Test
{
protected:
    LinkToExcelTest()
    {
        land->names = {"Class", "Region"};
        land->headers = {{"grass", "north"}, {"forest", "north"}, {"water", "south"}};
        land->values = {1.5, 2, 3};
        water->names = {"Lake"};
        water->headers = {{"deep"}, {"shallow"}};
        water->values = {10, 20};
        Controller().AddModelBlock(*land);
        Controller().AddModelBlock(*water);
        // Each pair is the block's id and the name of the sheet it is written to.
        settings.m_ModelBlocks = {{"Land_use", "Land use"}, {"Water", "Water sheet"}};
        // Deliberately not in time order: the columns follow the order of the passes, not the
        // order of this list.
        settings.m_LogMoments = {Year(2012), Year(2010)};
    }

    HxModelController& Controller() { return project.GetModelController(); }
    // Sends the signal a run gives after a step, so the writer can be driven through chosen times
    // without a simulation.
    void Pass(ptime time) { Controller().m_StepDone.emit(time, HxModelController::EStep); }

    LandweaveTest::TempDir dir;
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxLandweaveProject project;
    TextOutputBlock* land = new TextOutputBlock("Land_use");
    TextOutputBlock* water = new TextOutputBlock("Water");
    HxLogTextOutputBase::HxSettings settings;
};
} // namespace

TEST_F(LinkToExcelTest, TheSavedWorkbookHoldsTheInformationAndOneColumnPerWriteMoment)
{
    HxLinkToExcel writer(project);
    writer.SetSettings(settings);
    ASSERT_TRUE(writer.StartWriting(Controller(), Controller().m_StepDone));
    EXPECT_TRUE(writer.IsWriting());
    // Columns count from 1 and the header columns come first, so values start in column 3 behind
    // two header columns and in column 2 behind one.
    EXPECT_EQ((std::map<std::string, int>{{"Land use", 3}, {"Water sheet", 2}}), writer.GetNextColumns());

    Pass(Year(2010));
    land->values = {4, 5, 6};
    Pass(Year(2011)); // not a write moment
    // A moment has to match exactly: one second past the start of 2012 writes nothing. Of the four
    // passes two count, so each counter goes up by two, from 3 to 5 and from 2 to 4.
    Pass(Year(2012) + boost::posix_time::seconds(1));
    Pass(Year(2012));
    EXPECT_EQ((std::map<std::string, int>{{"Land use", 5}, {"Water sheet", 4}}), writer.GetNextColumns());

    // The answer to the file prompt has to be ready before the stop, because StopWriting(true)
    // asks for the name while it runs.
    boxes.ChooseFile(dir.File("run.xlsx"));
    writer.StopWriting(true);
    EXPECT_FALSE(writer.IsWriting());
    EXPECT_FALSE(writer.IsLogging());
    ASSERT_EQ(1u, boxes.filePrompts.size());
    EXPECT_FALSE(writer.GetLink().IsWorkbookActive());

    const SavedWorkbook book(dir.File("run.xlsx"));
    // Each block sheet went in front of the sheets there: reverse settings order, then the information.
    EXPECT_EQ((std::vector<std::string>{"Water sheet", "Land use", "Information"}), book.names);
    EXPECT_EQ("Landweave 'write to Excel' output file", book.At("Information", "A1"));
    EXPECT_EQ("Simulation file name", book.At("Information", "A2"));
    // The project was never loaded from or saved to a file, so a dash stands in place of the name.
    EXPECT_EQ("-", book.At("Information", "B2"));
    EXPECT_EQ("Excel writing started on", book.At("Information", "A3"));
    EXPECT_EQ("Excel writing stopped on", book.At("Information", "A4"));
    // A1 stands alone and rows 2 to 4 have two cells each, 1 + 3 * 2 = 7, so nothing else may be
    // on the sheet.
    EXPECT_EQ(7u, book.cells.at("Information").size());
    for (const char* cell : {"B3", "B4"})
    {
        // A local time to the second in the date-time library's text form.
        const std::string text = book.At("Information", cell);
        const ptime read = boost::posix_time::time_from_string(text);
        EXPECT_FALSE(read.is_not_a_date_time()) << text;
        // Reading the text and writing it again has to give the same text, which pins the format.
        // The two minutes allowed below leave room for a slow run.
        EXPECT_EQ(boost::posix_time::to_simple_string(read), text);
        EXPECT_LT(std::abs((read - boost::posix_time::second_clock::local_time()).total_seconds()), 120)
            << text;
    }

    // A "#" marks a cell stored as a number, so a value saved as text would fail. Column D holds
    // 4, 5 and 6, set before the 2011 pass but written only in 2012. The map hides the fixture's
    // member of the same name from here on.
    const std::map<std::string, std::string> land{{"A1", "Class"},
                                                  {"B1", "Region"},
                                                  {"C1", "2010-Jan-01 00:00:00"},
                                                  {"D1", "2012-Jan-01 00:00:00"},
                                                  {"A2", "grass"},
                                                  {"B2", "north"},
                                                  {"C2", "#1.5"},
                                                  {"D2", "#4"},
                                                  {"A3", "forest"},
                                                  {"B3", "north"},
                                                  {"C3", "#2"},
                                                  {"D3", "#5"},
                                                  {"A4", "water"},
                                                  {"B4", "south"},
                                                  {"C4", "#3"},
                                                  {"D4", "#6"}};
    EXPECT_EQ(land, book.cells.at("Land use"));
    // Water's values never changed, so its two columns are alike.
    const std::map<std::string, std::string> water{{"A1", "Lake"},
                                                   {"B1", "2010-Jan-01 00:00:00"},
                                                   {"C1", "2012-Jan-01 00:00:00"},
                                                   {"A2", "deep"},
                                                   {"B2", "#10"},
                                                   {"C2", "#10"},
                                                   {"A3", "shallow"},
                                                   {"B3", "#20"},
                                                   {"C3", "#20"}};
    EXPECT_EQ(water, book.cells.at("Water sheet"));

    // Not writing: passes add nothing, and a stop has nothing to save.
    Pass(Year(2010));
    writer.StopWriting(true);
    EXPECT_EQ(1u, boxes.filePrompts.size());
}

TEST_F(LinkToExcelTest, ABlockWithMoreHeaderRowsThanASheetHoldsSpreadsOverNumberedSheets)
{
    // A sheet takes 65536 rows, one of them for the header, which leaves 65535 for values. So S_1
    // takes c0 to c65534 and S_2 the remaining 4465, in rows 2 to 4466.
    const std::size_t rows = 70000;
    land->names = {"Cell"};
    land->headers.clear();
    land->values.clear();
    for (std::size_t i = 0; i < rows; ++i)
    {
        land->headers.push_back({"c" + std::to_string(i)});
        land->values.push_back(static_cast<double>(i));
    }
    settings.m_ModelBlocks = {{"Land_use", "S"}};
    HxLinkToExcel writer(project);
    writer.SetSettings(settings);
    ASSERT_TRUE(writer.StartWriting(Controller(), Controller().m_StepDone));
    Pass(Year(2010));

    HxWorkbook workbook;
    ASSERT_TRUE(writer.GetLink().GetWorkbook(workbook));
    EXPECT_EQ((std::vector<std::string>{"S_2", "S_1", "Information"}), WorkbookSheetNames(writer));
    // Once a block needs several sheets all of them are numbered, and none keeps the plain name.
    EXPECT_EQ(nullptr, workbook.FindSheet("S"));
    // Tells a missing sheet, an empty cell, a number (with "#") and a text apart, so that one
    // table can check them all.
    const auto cell = [&](const char* sheet, int row, int column)
    {
        const HxWorkbook::Sheet* found = workbook.FindSheet(sheet);
        if (found == nullptr)
            return std::string("<no sheet>");
        const auto at = found->cells.find({row, column});
        if (at == found->cells.end())
            return std::string();
        // The cast drops the decimals that std::to_string would add to a double, giving "#65535"
        // and not "#65535.000000".
        return at->second.isNumber ? "#" + std::to_string(static_cast<long>(at->second.number))
                                   : at->second.text;
    };
    struct Case
    {
        const char* sheet;
        int row;
        int column;
        std::string text;
    };
    const std::vector<Case> cases{{"S_1", 1, 1, "Cell"},
                                  {"S_1", 1, 2, "2010-Jan-01 00:00:00"},
                                  {"S_1", 2, 1, "c0"},
                                  {"S_1", 2, 2, "#0"},
                                  {"S_1", 65536, 1, "c65534"},
                                  {"S_1", 65536, 2, "#65534"},
                                  {"S_1", 65537, 1, ""},
                                  {"S_2", 1, 1, "Cell"},
                                  {"S_2", 1, 2, "2010-Jan-01 00:00:00"},
                                  {"S_2", 2, 1, "c65535"},
                                  {"S_2", 2, 2, "#65535"},
                                  {"S_2", 4466, 1, "c69999"},
                                  {"S_2", 4466, 2, "#69999"},
                                  {"S_2", 4467, 1, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(c.text, cell(c.sheet, c.row, c.column)) << c.sheet << " " << c.row << " " << c.column;
    // Two cells are filled in every row, the header and one value column, so half the cells is the
    // number of rows.
    EXPECT_EQ(65536u, workbook.FindSheet("S_1")->cells.size() / 2);
    EXPECT_EQ(4466u, workbook.FindSheet("S_2")->cells.size() / 2);
    // One column counter for both sheets.
    EXPECT_EQ((std::map<std::string, int>{{"S", 3}}), writer.GetNextColumns());
    writer.StopWriting(false);
}

TEST_F(LinkToExcelTest, ValuesBeyondTheNumberedSheetsAreToldOnceAWritingAndTheValuesThatFitAreWritten)
{
    // Two sheets made for 70000 header rows hold 131070 values; the block gives 140000.
    land->names = {"Cell"};
    land->headers.clear();
    land->values.clear();
    for (std::size_t i = 0; i < 70000; ++i)
        land->headers.push_back({"c" + std::to_string(i)});
    // Twice as many values as header rows. The sheets are laid out from the header rows when
    // writing starts, so the surplus shows only when a pass delivers the values.
    for (std::size_t i = 0; i < 140000; ++i)
        land->values.push_back(static_cast<double>(i));
    settings.m_ModelBlocks = {{"Land_use", "S"}, {"Water", "Water sheet"}};
    settings.m_LogMoments = {Year(2010), Year(2011), Year(2012)};
    HxLinkToExcel writer(project);
    writer.SetSettings(settings);
    ASSERT_TRUE(writer.StartWriting(Controller(), Controller().m_StepDone));
    Pass(Year(2010));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The message calls the block 'Land use', although its id is Land_use and its sheet name is S.
    // The 131070 rows are 2 * 65535.
    EXPECT_EQ(boxes.boxes[0].text, "These blocks have more values than their sheets hold:\n"
                                   "'Land use': 140000 values, its sheets 'S_1' to 'S_2' hold 131070 rows\n"
                                   "The run goes on; the values past those rows are not written, and the "
                                   "cells written before stay.");
    EXPECT_EQ(boxes.boxes[0].style, LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
    // Once a writing: the next moment writes what fits and says nothing; the other block goes on.
    Pass(Year(2011));
    EXPECT_EQ(boxes.boxes.size(), 1u);
    HxWorkbook workbook;
    ASSERT_TRUE(writer.GetLink().GetWorkbook(workbook));
    // Column 2 is the 2010 pass, with its message, and column 3 the 2011 pass, without one.
    for (int column : {2, 3})
    {
        const auto& s2 = workbook.FindSheet("S_2")->cells;
        ASSERT_EQ(s2.count({65536, column}), 1u) << column;
        // Row 2 of S_2 holds value 65535, so its last row, 65536, holds 65535 + 65534 = 131069,
        // and the row after it has to stay empty.
        EXPECT_EQ(s2.at({65536, column}).number, 131069.0) << column;
        EXPECT_EQ(s2.count({65537, column}), 0u) << column;
        EXPECT_EQ(workbook.FindSheet("Water sheet")->cells.at({3, column}).number, 20.0) << column;
    }
    // Writing started again tells again.
    writer.StopWriting(false);
    // A new start clears the memory of having told, so the count reaches two: one box for each
    // writing.
    ASSERT_TRUE(writer.StartWriting(Controller(), Controller().m_StepDone));
    Pass(Year(2012));
    EXPECT_EQ(boxes.boxes.size(), 2u);
    writer.StopWriting(false);
}

TEST_F(LinkToExcelTest, MomentsSavedWhileWritingTakeEffectAtTheNextPass)
{
    HxLinkToExcel writer(project);
    writer.SetSettings(settings);
    ASSERT_TRUE(writer.StartWriting(Controller(), Controller().m_StepDone));
    // 2011 is not yet a write moment, so the counter stays where the two header columns left it.
    Pass(Year(2011));
    EXPECT_EQ(3, writer.GetNextColumns().at("Land use"));

    HxLogTextOutputBase::HxSettings saved = writer.GetSettings();
    saved.m_LogMoments = {Year(2011)};
    // Blocks cannot change while writing: the workbook keeps the sheets it was made with.
    saved.m_ModelBlocks = {{"Water", "Other"}};
    writer.SetSettings(saved);
    // 2010 was a moment before the settings were saved and no longer is, so nothing is written;
    // 2011 has become one and adds a column to both of the original sheets. No sheet "Other"
    // appears.
    Pass(Year(2010));
    EXPECT_EQ(3, writer.GetNextColumns().at("Land use"));
    Pass(Year(2011));
    EXPECT_EQ((std::map<std::string, int>{{"Land use", 4}, {"Water sheet", 3}}), writer.GetNextColumns());
    // Stopping with false throws the workbook away without asking for a file name.
    writer.StopWriting(false);
    EXPECT_TRUE(boxes.filePrompts.empty());
}

TEST_F(LinkToExcelTest, AStartThatCannotMakeItsWorkbookWritesNothing)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> blocks;
    };
    // Sheet names are held to Excel's rules: upper and lower case count as the same, so
    // "information" collides with the "Information" sheet and "OUT" with "Out"; square brackets
    // are not allowed; and 31 characters are the limit, which 32 just passes.
    const std::vector<Case> cases{
        {"no block", {}},
        {"a block missing from the model", {{"Land_use", "Land use"}, {"Gone", "Gone"}}},
        {"a sheet named as the information sheet", {{"Land_use", "information"}}},
        {"two sheets differing in case", {{"Land_use", "Out"}, {"Water", "OUT"}}},
        {"an illegal character", {{"Land_use", "a[1]"}}},
        {"a name longer than a sheet's", {{"Land_use", std::string(32, 'x')}}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new writer for each case, so that no refused start can influence the next one.
        HxLinkToExcel writer(project);
        settings.m_ModelBlocks = c.blocks;
        writer.SetSettings(settings);
        EXPECT_FALSE(writer.StartWriting(Controller(), Controller().m_StepDone));
        EXPECT_FALSE(writer.IsWriting());
        EXPECT_FALSE(writer.IsLogging());
        EXPECT_FALSE(writer.GetLink().IsWorkbookActive());
        // A refused start must not stay connected to the signal; this pass would otherwise reach a
        // writer without a workbook.
        Pass(Year(2010));
        EXPECT_TRUE(writer.GetNextColumns().empty());
    }
}

TEST_F(LinkToExcelTest, StartingAgainSavesTheEarlierWorkbookAndClearForgetsTheSettings)
{
    HxLinkToExcel writer(project);
    writer.SetSettings(settings);
    ASSERT_TRUE(writer.StartWriting(Controller(), Controller().m_StepDone));
    Pass(Year(2010));
    // The second start stops the first writing and saves its workbook, so the file name has to be
    // ready before that call.
    boxes.ChooseFile(dir.File("first.xlsx"));
    ASSERT_TRUE(writer.StartWriting(Controller(), Controller().m_StepDone));
    EXPECT_EQ(1u, boxes.filePrompts.size());
    EXPECT_EQ("2010-Jan-01 00:00:00", SavedWorkbook(dir.File("first.xlsx")).At("Land use", "C1"));
    // The new workbook starts afresh, and one pass writes one column (a single connection).
    Pass(Year(2010));
    // Two header columns and one written column make the next one 4. A connection left over from
    // the first start would write the pass twice and give 5.
    EXPECT_EQ(4, writer.GetNextColumns().at("Land use"));

    // Clear stops the running writing without saving it, so the count of file prompts stays at the
    // one from the restart.
    writer.Clear();
    EXPECT_FALSE(writer.IsWriting());
    EXPECT_FALSE(writer.GetLink().IsWorkbookActive());
    EXPECT_EQ(1u, boxes.filePrompts.size());
    EXPECT_TRUE(writer.GetSettings().m_ModelBlocks.empty());
    EXPECT_TRUE(writer.GetSettings().m_LogMoments.empty());
}

} // namespace HxLinkToExcelTests
