// Numbers typed into the tables of the land-system pages, key by key through the grid's own editor:
// each table takes what its page takes, tells the user why it refuses anything else and keeps the
// value it had; the project then saves only what was taken.

#include "HxBCGPGridCtrl.h"
#include "HxLandSystemTableDialog.h"
#include "HxParceliaUIManager.h"
#include "HxScenarioParametersDialog.h"
#include "LandweaveTestSupport.h"
#include "ParceliaUITestBlock.h"

#include "../LandweaveMFCUISDK/HxDialogGuiSupport.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace HxGridEntryGuiTests
{

using LandweaveDialogTest::Settle;
using Parcelia::HxBCGPGridCtrl;
using Parcelia::HxGridValue;
using Rows = std::vector<std::vector<double>>;
using IntRows = std::vector<std::vector<int>>;

namespace
{

const std::string NoNumber = "Please enter a number.";
const std::string NoInteger = "Please enter an integer.";

/// A text typed into a cell: the value the cell takes, or the message that refuses it.
struct Entry
{
    std::string text;
    std::optional<double> taken;
    std::string message;
};

/// A table's numbers: whole or real, from `min` up to `max`, refused with `range`.
struct Numbers
{
    bool integers;
    double min, max;
    std::string range;
};

/// The entries every table is tried with, and what `numbers` makes of them; `outside` lies just
/// outside the range.
std::vector<Entry> Entries(const Numbers& numbers, const std::string& outside)
{
    struct Typed
    {
        std::string text;
        std::optional<double> number;
    };
    const std::vector<Typed> typed = {{"1,5", std::nullopt},
                                      {"1.5", 1.5},
                                      {"abc", std::nullopt},
                                      {"", std::nullopt},
                                      {"-500", -500},
                                      {"1e400", std::nullopt},
                                      {" 2 ", 2},
                                      {outside, std::stod(outside)},
                                      {"1", 1}};
    std::vector<Entry> entries;
    for (const Typed& t : typed)
    {
        if (!t.number || (numbers.integers && *t.number != std::floor(*t.number)))
            entries.push_back({t.text, std::nullopt, numbers.integers ? NoInteger : NoNumber});
        else if (*t.number < numbers.min || *t.number > numbers.max)
            entries.push_back({t.text, std::nullopt, numbers.range});
        else
            entries.push_back({t.text, t.number, ""});
    }
    return entries;
}

std::optional<double> NumberOf(const HxGridValue& value)
{
    if (const auto* real = std::get_if<double>(&value))
        return *real;
    if (const auto* integer = std::get_if<long>(&value))
        return static_cast<double>(*integer);
    return std::nullopt;
}

/// One page of the pages' project in a frame of its own.
template <class Page> struct PageFrame
{
    PageFrame(Parcelia::HxParceliaUIManager& manager, wxPoint at)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Page", at, wxSize(620, 360));
        page = new Page(frame, &manager);
        frame->Show();
        frame->Raise();
        Settle();
    }
    ~PageFrame()
    {
        frame->Destroy();
        Settle();
    }

    wxFrame* frame;
    Page* page;
};

/// Makes cell (`row`, `col`) of `grid` the current one, with the keyboard's focus, as a click does.
void MakeCurrent(wxFrame& frame, HxBCGPGridCtrl& grid, int row, int col)
{
    frame.Raise();
    grid.ClearSelection();
    grid.SetGridCursor(row, col);
    grid.MakeCellVisible(row, col);
    grid.GetGridWindow()->SetFocus();
    Settle();
}

/// Types `text` into cell (`row`, `col`) of `grid` as the user does: the cell made current, the
/// characters typed on the keyboard (an empty text: a character typed and taken back), then Enter.
void Type(wxFrame& frame, HxBCGPGridCtrl& grid, int row, int col, const std::string& text)
{
    MakeCurrent(frame, grid, row, col);
    wxUIActionSimulator keys;
    if (text.empty())
    {
        keys.Char('x');
        keys.Char(WXK_BACK);
    }
    for (const char c : text)
        keys.Char(c == ' ' ? int(WXK_SPACE) : int(c));
    keys.Char(WXK_RETURN);
    Settle();
}

std::vector<std::string> Texts(const LandweaveTest::ScriptedMessageBoxes& boxes)
{
    std::vector<std::string> texts;
    for (const auto& box : boxes.boxes)
        texts.push_back(box.text);
    return texts;
}

/// Types every entry into cell (`row`, `col`) of `grid`; after each, the cell and the page's
/// parameter (`stored`) hold the last value taken, and a refused text gave exactly its message.
void TypeEntries(wxFrame& frame, HxBCGPGridCtrl& grid, int row, int col, const std::vector<Entry>& entries,
                 const std::function<double()>& stored)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    std::optional<double> held = NumberOf(grid.GetItemValue(row, col));
    ASSERT_TRUE(held);
    for (const Entry& entry : entries)
    {
        boxes.boxes.clear();
        Type(frame, grid, row, col, entry.text);
        if (entry.taken)
            held = entry.taken;
        EXPECT_EQ(Texts(boxes),
                  entry.message.empty() ? std::vector<std::string>() : std::vector{entry.message})
            << "'" << entry.text << "'";
        EXPECT_EQ(NumberOf(grid.GetItemValue(row, col)), held) << "'" << entry.text << "'";
        EXPECT_EQ(stored(), *held) << "'" << entry.text << "'";
    }
}

/// Puts `text` on the clipboard, makes (`row`, `col`) current and presses Ctrl+V there, as the user
/// does.
void Paste(wxFrame& frame, HxBCGPGridCtrl& grid, int row, int col, const std::string& text)
{
    {
        wxClipboardLocker locker;
        ASSERT_FALSE(!locker);
        wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
    }
    MakeCurrent(frame, grid, row, col);
    wxUIActionSimulator keys;
    keys.Char('v', wxMOD_CONTROL);
    Settle();
}

} // namespace

TEST(HxGridEntryGuiTest, EveryTableTakesWhatItsPageTakesAndTheProjectSavesNothingElse)
{
    ParceliaUITest::PagesProject project;
    auto& manager = Parcelia::HxParceliaUIManager::Instance();
    manager.SetModelController(&project.controller);
    const wxPoint at(0, 0);
    const Numbers NonNegative = {false, 0, HUGE_VAL, "Please enter a number of 0 or more."};

    {
        PageFrame<Parcelia::HxScenarioParametersDialog> demand(manager, at);
        TypeEntries(*demand.frame, demand.page->GetGrid(), 1, 1, Entries(NonNegative, "-0.001"),
                    [&] { return project.Cached<Rows>("Demand")[1][1]; });
    }
    {
        PageFrame<Parcelia::HxLandSystemServicesDialog> services(manager, at);
        TypeEntries(*services.frame, services.page->GetGrid(), 2, 2, Entries(NonNegative, "-1e-300"),
                    [&] { return project.Cached<Rows>("LUSOrder")[2][1]; });
    }
    {
        PageFrame<Parcelia::HxElasticityParametersDialog> resistance(manager, at);
        TypeEntries(*resistance.frame, resistance.page->GetGrid(), 0, 1,
                    Entries({false, 0, 1, "Please enter a number between 0 and 1."}, "7"),
                    [&] { return project.Cached<std::vector<double>>("ElasticityParameters")[0]; });
    }
    {
        PageFrame<Parcelia::HxConversionMatrixDialog> matrix(manager, at);
        TypeEntries(
            *matrix.frame, matrix.page->GetGrid(), 1, 2,
            Entries({true, 0, 2147483647, "Please enter an integer between 0 and 2147483647."}, "2147483648"),
            [&] { return project.Cached<IntRows>("ConversionMatrix")[1][2]; });
    }
    {
        // The regression coefficients are shown, not edited: typing changes nothing.
        LandweaveTest::ScriptedMessageBoxes boxes;
        PageFrame<Parcelia::HxRegressionParametersDialog> regression(manager, at);
        HxBCGPGridCtrl& grid = regression.page->GetGrid();
        for (const std::string text : {"7", "abc", ""})
            Type(*regression.frame, grid, 1, 0, text);
        EXPECT_EQ(grid.GetItemValue(1, 0), HxGridValue(2.0));
        EXPECT_EQ(project.Cached<Rows>("SuitabilityRegressionParameters"), (Rows{{1}, {2}, {3}}));
        EXPECT_TRUE(boxes.boxes.empty());
    }

    // What is saved is what the tables took, and nothing else changed.
    project.controller.ProcessUIChanges();
    LandweaveTest::XmlDocument saved("Parcelia");
    project.block->OnWrite(saved.Root());
    ParceliaUITest::PagesBlock read;
    read.OnRead(saved.Root());
    EXPECT_EQ(read.demand.GetValue(), (Rows{{1, 2}, {3, 1}, {5, 6}}));
    EXPECT_EQ(read.lusOrder.GetValue(), (Rows{{1, 0}, {0, 2.5}, {0, 1}}));
    EXPECT_EQ(read.elasticity.GetValue(), (std::vector<double>{1, 0.25, 0.75}));
    EXPECT_EQ(read.conversionMatrix.GetValue(), (IntRows{{1, 0, 0}, {0, 1, 1}, {0, 0, 1}}));
    EXPECT_EQ(read.regression.GetValue(), (Rows{{1}, {2}, {3}}));
    manager.SetModelController(nullptr);
}

// A paste takes what the cells take, leaves the cells that refuse their text as they were, and then
// tells in one message which cells refused what, with the reasons that typing gives.
TEST(HxGridEntryGuiTest, APasteTellsInOneMessageWhichCellsKeptTheirValuesAndWhy)
{
    ParceliaUITest::PagesProject project;
    auto& manager = Parcelia::HxParceliaUIManager::Instance();
    manager.SetModelController(&project.controller);
    const wxPoint at(0, 0);
    LandweaveTest::ScriptedMessageBoxes boxes;

    {
        // The demand: one refused cell among accepted ones, named by its year and its service.
        PageFrame<Parcelia::HxScenarioParametersDialog> demand(manager, at);
        HxBCGPGridCtrl& grid = demand.page->GetGrid();
        Paste(*demand.frame, grid, 0, 0, "7\t-500\n8,9");
        EXPECT_EQ(Texts(boxes), std::vector<std::string>{"One cell did not take the pasted text and keeps its "
                                                         "value:\n2010, Wood (\"-500\"): Please enter a number "
                                                         "of 0 or more."});
        EXPECT_EQ(project.Cached<Rows>("Demand"), (Rows{{7, 2}, {8, 9}, {5, 6}}));
        EXPECT_EQ(grid.GetItemValue(0, 1), HxGridValue(2.0));
        LandweaveDialogTest::ScreenshotSettled(*demand.frame, "paste-demand-grid");

        // All taken: nothing to tell.
        boxes.boxes.clear();
        Paste(*demand.frame, grid, 2, 0, "10,11");
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
        EXPECT_EQ(project.Cached<Rows>("Demand"), (Rows{{7, 2}, {8, 9}, {10, 11}}));
    }
    {
        // The services: rows go by the land use in their first column.
        boxes.boxes.clear();
        PageFrame<Parcelia::HxLandSystemServicesDialog> services(manager, at);
        Paste(*services.frame, services.page->GetGrid(), 1, 1, "abc,4\n-1,0.5");
        EXPECT_EQ(Texts(boxes),
                  std::vector<std::string>{"Some cells did not take the pasted text and keep their values:\n"
                                           "Cropland, Food (\"abc\"): Please enter a number.\n"
                                           "Urban, Food (\"-1\"): Please enter a number of 0 or more."});
        EXPECT_EQ(project.Cached<Rows>("LUSOrder"), (Rows{{1, 0}, {0, 4}, {0, 0.5}}));
    }
    manager.SetModelController(nullptr);
}

} // namespace HxGridEntryGuiTests
