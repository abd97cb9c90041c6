// The workbook output's settings dialog without its window: the grid's rows, the write moments, the
// checks of the sheet names in their order with their texts, and what is stored.

#include "HxExcelSettingsPresenter.h"
#include "HxLinkToExcel.h"

#include "LandweaveTestSupport.h"

#include "LandweaveLib/HxExcelCOMLink.h"
#include "LandweaveLib/HxMessageBox.h"

#include <boost/date_time/gregorian/gregorian.hpp>

#include <gtest/gtest.h>

namespace HxExcelSettingsPresenterTests
{

using boost::posix_time::ptime;
using ExcelP = HxExcelSettingsPresenter;

namespace
{
// Gives midnight on 1 January of the year, since a ptime built from a date alone has a zero time
// of day. That is why the expected lines end in 00:00:00.
ptime ExcelYear(int year)
{
    return ptime(boost::gregorian::date(static_cast<unsigned short>(year), 1, 1));
}

// The order here is the row order of the grid: the sheet lists passed to PressOk and the stored
// names in the cases are matched to these blocks by position.
const std::vector<std::string> ExcelBlocks{"Land_use_model", "Water", "Region"};

// Builds a new value on every call, so a second call serves as the untouched reference when a test
// checks that nothing was stored. The moments are out of order, 2012 before 2010, which makes the
// presenter's sorting visible.
HxLogTextOutputBase::HxSettings ExcelSettings()
{
    HxLogTextOutputBase::HxSettings settings;
    settings.m_ModelBlocks = {{"Water", "Lakes"}};
    settings.m_LogMoments = {ExcelYear(2012), ExcelYear(2010)};
    return settings;
}
} // namespace

TEST(ExcelSettingsPresenter, TheGridAndButtonsFollowWhetherWritingIsOn)
{
    HxLogTextOutputBase::HxSettings settings = ExcelSettings();
    const ExcelP off(settings, false, ExcelBlocks);
    EXPECT_EQ(ExcelP::StartWriting, off.GetAction());
    EXPECT_EQ("&Start writing", off.GetDefaultButtonLabel());
    EXPECT_FALSE(off.IsOpenWorkbookEnabled());
    EXPECT_TRUE(off.AreSheetsEditable());
    // One row per block, in the order of ExcelBlocks, whether or not a sheet is stored for it.
    // Only Water has a stored pair, so row 0 has an empty sheet name and row 1 shows "Lakes".
    ASSERT_EQ(3u, off.GetRows().size());
    EXPECT_EQ("Land use model", off.GetRows()[0].shown);
    EXPECT_EQ("Land_use_model", off.GetRows()[0].block);
    EXPECT_EQ("", off.GetRows()[0].sheet);
    EXPECT_EQ("Lakes", off.GetRows()[1].sheet);
    // The settings hold 2012 before 2010; the lines come out ascending.
    EXPECT_EQ((std::vector<std::string>{"2010-Jan-01 00:00:00", "2012-Jan-01 00:00:00"}),
              off.GetMomentLines());

    // The same settings and blocks as above with only the writing flag changed, so the differences
    // below come from that flag alone.
    const ExcelP on(settings, true, ExcelBlocks);
    EXPECT_EQ(ExcelP::SaveSettings, on.GetAction());
    EXPECT_EQ("&Save settings", on.GetDefaultButtonLabel());
    EXPECT_TRUE(on.IsOpenWorkbookEnabled());
    EXPECT_FALSE(on.AreSheetsEditable());
}

TEST(ExcelSettingsPresenter, MomentsAreAddedDeletedAndResetAsAnOrderedSet)
{
    HxLogTextOutputBase::HxSettings settings = ExcelSettings();
    ExcelP presenter(settings, false, ExcelBlocks);
    // Of the three only 2011 is new: 2010 is already there, and a default ptime is
    // not_a_date_time, which is left out. Two moments plus one gives three.
    presenter.AddMoments({ExcelYear(2011), ExcelYear(2010), ptime()});
    EXPECT_EQ(3u, presenter.GetMoments().size());
    // The numbers are positions in the sorted list 2010, 2011, 2012. Positions 2 and 0 take out
    // 2012 and 2010, and 7 lies past the end and is ignored, leaving 2011.
    presenter.DeleteMoments({2, 0, 7});
    EXPECT_EQ((std::vector<std::string>{"2011-Jan-01 00:00:00"}), presenter.GetMomentLines());
    presenter.ResetMoments();
    EXPECT_EQ(2u, presenter.GetMoments().size());
    // Nothing reaches the settings before OK.
    EXPECT_EQ(2u, settings.m_LogMoments.size());
}

TEST(ExcelSettingsPresenter, OkChecksTheSheetNamesInOrder)
{
    using namespace LandweaveLib::UI;
    // Both names have 29 characters, one over the limit of 28, and differ only in the last. Cut to
    // 28 they become the same "Land use model results by re".
    const std::string name30 = "Land use model results by reg";
    const std::string name30b = "Land use model results by reh";
    ASSERT_EQ(29u, name30.size());
    const std::string thirty = name30 + "X";
    const std::string cutThirty = thirty.substr(0, 28);
    const std::string invalid = "Sheet name for model block 'Land use model' is not valid.\nIllegal "
                                "characters are: : \\ / ? * [ and ]";
    const std::string unique = "Please enter a unique sheet name for each model block to write to Excel.";
    const std::string adjust =
        "Some sheet names are longer than 28 characters.\nPlease adjust the sheet names.";
    const std::string shortened =
        "Sheet names longer than 28 characters have been shortened.\nPress OK to continue "
        "or Cancel to adjust the sheet names manually.";
    const std::string noBlocks =
        "You have specified no model blocks to be written.\nWriting to Excel will be turned off.";
    // One press of OK. The action is compared only where the dialog ends, and the stored sheets
    // only where it ends with StartWriting, so in the other rows those values have no effect.
    struct Case
    {
        const char* what;
        std::vector<std::string> sheets;
        int answer; // for a question; 0 for none
        bool ends;
        int action;
        std::string text;                // the one box shown; empty for none
        std::vector<std::string> stored; // the sheets stored when the dialog ends writing
    };
    // The rows also fix which check wins. "a*" beside empty names gets the illegal character text.
    // "Out" with "out_2" is refused because the second, ignoring case, is an overflow name of the
    // first, while "Out_0" and "Out_x" are not. A name that is too long brings the question about
    // shortening only if the cut names stay unique; otherwise the text asks for adjusting, as when
    // "LAND..." has exactly 28 characters and equals the cut name but for case.
    const std::vector<Case> cases{
        {"accepted", {"Land", "", "Regions"}, 0, true, ExcelP::StartWriting, "", {"Land", "", "Regions"}},
        {"'[' refused, the block name shown with blanks",
         {"a[1]", "", ""},
         0,
         false,
         ExcelP::StartWriting,
         invalid,
         {}},
        {"':' refused", {"a:b", "x", ""}, 0, false, ExcelP::StartWriting, invalid, {}},
        {"an illegal name is found before a missing one",
         {"a*", "", ""},
         0,
         false,
         ExcelP::StartWriting,
         invalid,
         {}},
        {"a leading apostrophe refused",
         {"'quoted", "", ""},
         0,
         false,
         ExcelP::StartWriting,
         "Sheet name for model block 'Land use model' is not valid.\nA sheet name cannot begin or end with "
         "an "
         "apostrophe.",
         {}},
        {"no sheet, OK", {"", "", ""}, IDOK, true, ExcelP::WritingOff, noBlocks, {}},
        {"no sheet, Cancel", {"", "", ""}, IDCANCEL, false, ExcelP::StartWriting, noBlocks, {}},
        {"a duplicate", {"Out", "Out", ""}, 0, false, ExcelP::StartWriting, unique, {}},
        {"duplicates differing only in case", {"Out", "oUT", ""}, 0, false, ExcelP::StartWriting, unique, {}},
        {"the information sheet's name", {"Information", "", ""}, 0, false, ExcelP::StartWriting, unique, {}},
        {"the information sheet's name in capitals",
         {"INFORMATION", "", ""},
         0,
         false,
         ExcelP::StartWriting,
         unique,
         {}},
        {"another sheet's overflow name", {"Out", "out_2", ""}, 0, false, ExcelP::StartWriting, unique, {}},
        {"names that are no overflow names",
         {"Out", "Out_0", "Out_x"},
         0,
         true,
         ExcelP::StartWriting,
         "",
         {"Out", "Out_0", "Out_x"}},
        {"30 characters cut, OK",
         {thirty, "", ""},
         IDOK,
         true,
         ExcelP::StartWriting,
         shortened,
         {cutThirty, "", ""}},
        {"30 characters cut, Cancel", {thirty, "", ""}, IDCANCEL, false, ExcelP::StartWriting, shortened, {}},
        {"two names equal in 28 characters",
         {name30, name30b, ""},
         0,
         false,
         ExcelP::StartWriting,
         adjust,
         {}},
        {"a cut name equal to another's in case",
         {thirty, "", "LAND" + cutThirty.substr(4)},
         0,
         false,
         ExcelP::StartWriting,
         adjust,
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HxLogTextOutputBase::HxSettings settings = ExcelSettings();
        ExcelP presenter(settings, false, ExcelBlocks);
        LandweaveTest::ScriptedMessageBoxes boxes;
        if (c.answer != 0)
            boxes.Answer(c.answer);
        // PressOk may write shortened names back into the list it is given, so it gets a copy and
        // c.sheets stays as the reference for the refusals.
        std::vector<std::string> sheets = c.sheets;
        EXPECT_EQ(c.ends, presenter.PressOk(sheets));
        if (c.ends)
        {
            EXPECT_EQ(c.action, presenter.GetAction());
        }
        if (c.text.empty())
            EXPECT_TRUE(boxes.boxes.empty());
        else
        {
            // An assertion rather than an expectation, because the next line indexes the first
            // box.
            ASSERT_EQ(1u, boxes.boxes.size());
            EXPECT_EQ(c.text, boxes.boxes[0].text);
        }
        if (c.ends && c.action == ExcelP::StartWriting)
        {
            // The cut names went back into the grid and into the settings, in row order.
            EXPECT_EQ(c.stored, sheets);
            // Blocks without a sheet name are not stored. For "Land", "", "Regions" the pairs are
            // Land_use_model with Land and Region with Regions, and the earlier pair of Water and
            // Lakes is gone.
            std::vector<std::pair<std::string, std::string>> expected;
            for (std::size_t i = 0; i < c.stored.size(); ++i)
            {
                if (!c.stored[i].empty())
                    expected.emplace_back(ExcelBlocks[i], c.stored[i]);
            }
            EXPECT_EQ(expected, settings.m_ModelBlocks);
            // The moments were not edited, yet OK stores them in sorted order in place of the
            // original 2012, 2010.
            EXPECT_EQ((std::vector<ptime>{ExcelYear(2010), ExcelYear(2012)}), settings.m_LogMoments);

            // What the dialog accepts, the workbook takes, overflow sheets included.
            HxWorkbook workbook;
            // The information sheet's name is taken first, so the block sheets have to get along
            // with it in the same workbook.
            ASSERT_TRUE(workbook.NameSheet(1, HxLogTextOutputBase::m_sInfoBlockName));
            for (const auto& entry : expected)
            {
                for (const std::string& name : HxLinkToExcel::SheetNamesFor(entry.second, 70000))
                {
                    workbook.AddSheet();
                    EXPECT_TRUE(workbook.NameSheet(1, name)) << name;
                }
            }
        }
        else
        {
            // Nothing stored; a refusal leaves the grid's names as they were.
            EXPECT_EQ(ExcelSettings().m_ModelBlocks, settings.m_ModelBlocks);
            EXPECT_EQ(ExcelSettings().m_LogMoments, settings.m_LogMoments);
            // Ending with WritingOff also comes through this branch; there only the settings are
            // checked, not the grid's names.
            if (!c.ends)
            {
                EXPECT_EQ(c.sheets, sheets);
            }
        }
    }
}

TEST(ExcelSettingsPresenter, WithoutMomentsOkTurnsWritingOffAndWhileWritingOnlyMomentsAreStored)
{
    using namespace LandweaveLib::UI;
    const std::string noMoments = "You have selected no write moments.\nWriting to Excel will be turned off.";
    for (const bool writing : {false, true})
    {
        SCOPED_TRACE(writing ? "writing" : "not writing");
        HxLogTextOutputBase::HxSettings settings = ExcelSettings();
        ExcelP presenter(settings, writing, ExcelBlocks);
        // Positions 0 and 1 are the only two moments, so the list is now empty.
        presenter.DeleteMoments({0, 1});
        LandweaveTest::ScriptedMessageBoxes boxes;
        // Answers are used in order: Cancel keeps the dialog open on the first press, and OK lets
        // the second one end it.
        boxes.Answer(IDCANCEL);
        boxes.Answer(IDOK);
        // "[bad" would be refused if the names were checked. The box shown is the one about
        // moments, so with writing off that question comes before the name checks.
        std::vector<std::string> sheets{"", "[bad", ""};
        EXPECT_FALSE(presenter.PressOk(sheets));
        EXPECT_TRUE(presenter.PressOk(sheets));
        EXPECT_EQ(ExcelP::WritingOff, presenter.GetAction());
        ASSERT_EQ(2u, boxes.boxes.size());
        EXPECT_EQ(noMoments, boxes.boxes[1].text);
        EXPECT_EQ(MB_OKCANCEL | MB_ICONINFORMATION, boxes.boxes[1].style);
        // Turning writing off does not store the emptied list: the settings keep both moments,
        // still in their original order.
        EXPECT_EQ(ExcelSettings().m_LogMoments, settings.m_LogMoments);
    }

    // While writing the sheet names are not looked at; the moments are stored, the blocks kept.
    HxLogTextOutputBase::HxSettings settings = ExcelSettings();
    ExcelP presenter(settings, true, ExcelBlocks);
    presenter.AddMoments({ExcelYear(2011)});
    LandweaveTest::ScriptedMessageBoxes boxes;
    // Neither the illegal "[bad" nor "Lakes" in the Region row has any effect: no box appears, and
    // the stored pair remains Water with Lakes.
    std::vector<std::string> sheets{"[bad", "", "Lakes"};
    EXPECT_TRUE(presenter.PressOk(sheets));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(ExcelP::SaveSettings, presenter.GetAction());
    EXPECT_EQ(ExcelSettings().m_ModelBlocks, settings.m_ModelBlocks);
    // The added 2011 is stored in its place between the two existing moments.
    EXPECT_EQ((std::vector<ptime>{ExcelYear(2010), ExcelYear(2011), ExcelYear(2012)}), settings.m_LogMoments);
}

TEST(ExcelSettingsPresenter, OpeningTheWorkbookAsksFirst)
{
    using namespace LandweaveLib::UI;
    HxLogTextOutputBase::HxSettings settings = ExcelSettings();
    ExcelP presenter(settings, true, ExcelBlocks);
    LandweaveTest::ScriptedMessageBoxes boxes;
    boxes.Answer(IDCANCEL);
    boxes.Answer(IDOK);
    EXPECT_FALSE(presenter.PressOpenWorkbook());
    // Cancel leaves the action as it was when the dialog opened with writing on; only the
    // confirmed press changes it to StopAndShow.
    EXPECT_EQ(ExcelP::SaveSettings, presenter.GetAction());
    EXPECT_TRUE(presenter.PressOpenWorkbook());
    EXPECT_EQ(ExcelP::StopAndShow, presenter.GetAction());
    // The question is put again on the second press, so two presses give two boxes.
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ("This will stop the application from writing to Excel", boxes.boxes[0].text);
    EXPECT_EQ(MB_OKCANCEL | MB_ICONINFORMATION, boxes.boxes[0].style);
}

} // namespace HxExcelSettingsPresenterTests
