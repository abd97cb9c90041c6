/*
 * Drives the Gridsift dialog and the program's start sequence through scripted file prompts and
 * message boxes, so that no test waits for a user. The fixture shows a new dialog for each test
 * and gives it a temporary folder for grids and samples. Tests either call a handler directly and
 * look at the result on return, or queue a button press and pump events until the dialog's state
 * shows that it was handled. A run has to be awaited by pumping too, since Calculate returns while
 * it is still going. The last test needs no fixture: it replaces the steps of the program's start
 * by ones that record their order.
 */
#include "../LandweaveMFCUISDK/HxDialogGuiSupport.h"
#include "GridsiftTestSupport.h"
#include "HxGridsiftDlg.h"
#include "HxGridsiftProgram.h"
#include "LandweaveTestSupport.h"

#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveMFCUISDK/HxFileBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxPathText.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <stdexcept>

namespace HxGridsiftDlgGuiTests
{

using Gridsift::HxGridsiftDlg;
using LandweaveDialogTest::PumpUntil;
using LandweaveDialogTest::Settle;
namespace fs = boost::filesystem;

namespace
{

// The scripted boxes and the folder are members, so they exist before SetUp() makes the dialog and
// outlast TearDown(), which destroys it. The dialog can therefore use both for its whole life.
class GridsiftDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The raster drivers come before the dialog, in the order that the program's own start
        // follows. This happens again for each test of the fixture.
        LandweaveLib::MapData::HxSupportedDrivers::Init();
        dialog = new HxGridsiftDlg;
        // Shown without a modal loop, so the test body goes on and pumps the events itself.
        dialog->Show();
        Settle();
    }
    void TearDown() override
    {
        // The dialog is made with new and never deleted here: Destroy() puts a top-level wx window
        // aside to be deleted once events are processed, hence the Settle() after it.
        dialog->Destroy();
        Settle();
    }

    // The casts in these three helpers are unchecked: the id must belong to a control of that very
    // class. FindWindow() answers null for an id that the dialog does not have.
    wxTextCtrl* Edit(int id) const { return static_cast<wxTextCtrl*>(dialog->FindWindow(id)); }
    wxButton* Button(int id) const { return static_cast<wxButton*>(dialog->FindWindow(id)); }
    wxCheckBox* Box(int id) const { return static_cast<wxCheckBox*>(dialog->FindWindow(id)); }
    // Turns the entries back into path strings with PathFromWx, so that they can be compared with
    // the names that the test gave, including names that are not UTF-8.
    std::vector<std::string> ListEntries() const
    {
        std::vector<std::string> entries;
        for (unsigned k = 0; k < dialog->m_MapList->GetCount(); ++k)
            entries.push_back(LandweaveMFCUISDK::PathFromWx(dialog->m_MapList->GetString(k)));
        return entries;
    }
    /// Presses "Calculate" and waits for the end of the run it starts, however quickly it ends.
    void CalculateAndWait()
    {
        // The count is taken before the press. A quick run can start and end between two looks at
        // the dialog, and IsRunning() would then be false both times, while the count has still
        // gone up by one.
        const unsigned finished = dialog->RunsFinished();
        LandweaveDialogTest::QueueButton(*dialog, wxID_OK);
        // A failed ASSERT leaves this helper but not the test that called it; a caller that has to
        // stop as well wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(PumpUntil([&] { return dialog->RunsFinished() == finished + 1; }));
        EXPECT_FALSE(dialog->IsRunning());
        EXPECT_EQ(dialog->m_CalculateButton->GetLabel(), "Calculate");
        Settle();
    }
    // The cells take the values 0 to 3, shifted from row to row: row 0 starts 0 1 2 3, row 1
    // starts 3 0 1 2. A grid of 12 by 12 holds each value 36 times, and the tests that sample one
    // expect four samples.
    std::string Grid(const std::string& name, uint32_t rows, uint32_t cols)
    {
        return GridsiftTest::WriteGrid(folder.File(name), rows, cols,
                                       [](uint32_t r, uint32_t c) { return double((r * 3 + c) % 4); });
    }

    // Holds the answers queued for file prompts and records the prompts and messages shown. The
    // records grow until a test clears them, so a count covers everything since the last clear.
    LandweaveTest::ScriptedMessageBoxes boxes;
    LandweaveTest::TempDir folder;
    HxGridsiftDlg* dialog = nullptr;
};

} // namespace

// The other tests set only the fields that matter to them, so these defaults are also the inputs
// of their runs. Save is disabled because no run has left a sample yet.
TEST_F(GridsiftDlgTest, OpensWithItsDefaults)
{
    EXPECT_EQ(dialog->GetTitle(), "Gridsift");
    EXPECT_EQ(Edit(HxGridsiftDlg::IDC_PCT_OBSERVATIONS)->GetValue(), "20");
    EXPECT_EQ(Edit(HxGridsiftDlg::IDC_MINIMUM_DISTANCE)->GetValue(), "1");
    EXPECT_EQ(Edit(HxGridsiftDlg::IDC_LAND_USE_TO_BALANCE)->GetValue(), "0");
    EXPECT_TRUE(Box(HxGridsiftDlg::IDC_BALANCED_SAMPLE)->GetValue());
    EXPECT_TRUE(Box(HxGridsiftDlg::IDC_EXCLUDE_NODATA)->GetValue());
    EXPECT_EQ(Box(HxGridsiftDlg::IDC_EXCLUDE_NODATA)->GetLabel(), "Exclude nodata values");
    EXPECT_FALSE(dialog->m_SaveButton->IsEnabled());
    EXPECT_TRUE(dialog->m_CalculateButton->IsEnabled());
    EXPECT_EQ(dialog->m_CalculateButton->GetLabel(), "Calculate");
    EXPECT_EQ(Button(wxID_CANCEL)->GetLabel(), "Close");
    EXPECT_EQ(dialog->m_LandUseMap->GetEdit()->GetValue(), "");
    EXPECT_EQ(dialog->m_LandUseMap->GetTitle(), "Select land use map");
    EXPECT_EQ(dialog->m_MapList->GetCount(), 0u);
    EXPECT_TRUE(dialog->GetIcon().IsOk());
    EXPECT_FALSE(dialog->FindWindow(HxGridsiftDlg::IDC_PROGRESS)->IsShown());
    LandweaveDialogTest::ScreenshotSettled(*dialog, "gridsift-dialog");
}

TEST_F(GridsiftDlgTest, AddAndRemoveEditTheList)
{
    boxes.ChooseFile(folder.File("a.asc"));
    boxes.ChooseFile(folder.File("b.asc"));
    boxes.CancelFile();
    boxes.ChooseFile(folder.File("a.asc"));
    // The four calls use up the queued answers in order: a, b, a cancelled prompt and a again. The
    // cancelled one adds nothing and the second a.asc is kept as a duplicate, so four prompts
    // leave three entries.
    for (int k = 0; k < 4; ++k)
        dialog->OnAdd();
    EXPECT_EQ(ListEntries(),
              (std::vector<std::string>{folder.File("a.asc"), folder.File("b.asc"), folder.File("a.asc")}));
    ASSERT_EQ(boxes.filePrompts.size(), 4u);
    EXPECT_TRUE(boxes.filePrompts[0].open);
    EXPECT_EQ(boxes.filePrompts[0].title, "Add map to sample");
    EXPECT_EQ(boxes.filePrompts[0].filter, "");
    EXPECT_EQ(boxes.filePrompts[0].defaultExtension, "asc");
    // The first prompt starts where the process chose, the later ones in the folder of the last map.
    EXPECT_EQ(boxes.filePrompts[0].initialName, "");
    // The slash at the end makes this a folder without a file name.
    EXPECT_EQ(boxes.filePrompts[1].initialName, folder.Path().string() + "/");

    // With nothing selected, Remove has to leave all three entries.
    dialog->m_MapList->SetSelection(wxNOT_FOUND);
    dialog->OnRemove();
    EXPECT_EQ(dialog->m_MapList->GetCount(), 3u);
    dialog->m_MapList->SetSelection(1);
    // Pressed through the event queue, unlike the direct call above, so the button's connection to
    // its handler is tested too. Entry 1 is b.asc, which leaves the two equal names.
    LandweaveDialogTest::QueueButton(*dialog, HxGridsiftDlg::IDC_REMOVE);
    ASSERT_TRUE(PumpUntil([this] { return dialog->m_MapList->GetCount() == 2u; }));
    EXPECT_EQ(ListEntries(), (std::vector<std::string>{folder.File("a.asc"), folder.File("a.asc")}));
}

TEST_F(GridsiftDlgTest, EnlargingWidensTheFieldAndTheListAndMovesTheRightButtons)
{
    const wxSize minimum = dialog->GetMinSize();
    EXPECT_EQ(dialog->GetSize(), minimum);
    // Takes the position and size of the controls by id, so that the layouts before and after the
    // change can be compared.
    const auto rects = [this]
    {
        std::map<int, wxRect> r;
        for (int id : {HxGridsiftDlg::IDC_LAND_USE_MAP, HxGridsiftDlg::IDC_MAP_LIST, HxGridsiftDlg::IDC_ADD,
                       HxGridsiftDlg::IDC_PCT_OBSERVATIONS, HxGridsiftDlg::IDC_BALANCED_SAMPLE,
                       HxGridsiftDlg::IDC_SAVE, int(wxID_OK), int(wxID_CANCEL),
                       HxGridsiftDlg::IDC_LAND_USE_TO_BALANCE})
            r[id] = dialog->FindWindow(id)->GetRect();
        return r;
    };
    const auto before = rects();
    // The dialog opened at its minimum size, so the differences below are exactly the 200 by 150
    // added here. The field takes up the width alone, the list both.
    dialog->SetSize(minimum + wxSize(200, 150));
    Settle();
    const auto after = rects();
    EXPECT_EQ(after.at(HxGridsiftDlg::IDC_LAND_USE_MAP).width,
              before.at(HxGridsiftDlg::IDC_LAND_USE_MAP).width + 200);
    EXPECT_EQ(after.at(HxGridsiftDlg::IDC_LAND_USE_MAP).height,
              before.at(HxGridsiftDlg::IDC_LAND_USE_MAP).height);
    EXPECT_EQ(after.at(HxGridsiftDlg::IDC_MAP_LIST).GetSize(),
              before.at(HxGridsiftDlg::IDC_MAP_LIST).GetSize() + wxSize(200, 150));
    // These two keep their distance to the lower right corner, so they move both ways; Add stays
    // beside the top of the list and moves to the right only.
    for (int id : {int(wxID_OK), int(wxID_CANCEL)})
        EXPECT_EQ(after.at(id).GetPosition(), before.at(id).GetPosition() + wxPoint(200, 150)) << id;
    EXPECT_EQ(after.at(HxGridsiftDlg::IDC_ADD).GetPosition(),
              before.at(HxGridsiftDlg::IDC_ADD).GetPosition() + wxPoint(200, 0));
    // Size and left edge must stay; the vertical position is not compared, so a control of this
    // group may move down with the taller list.
    for (int id : {HxGridsiftDlg::IDC_PCT_OBSERVATIONS, HxGridsiftDlg::IDC_BALANCED_SAMPLE,
                   HxGridsiftDlg::IDC_SAVE, HxGridsiftDlg::IDC_LAND_USE_TO_BALANCE})
    {
        EXPECT_EQ(after.at(id).GetSize(), before.at(id).GetSize()) << id;
        EXPECT_EQ(after.at(id).x, before.at(id).x) << id;
    }
    LandweaveDialogTest::ScreenshotSettled(*dialog, "gridsift-enlarged");
    // Asks for 100 less than the minimum in both directions; the dialog has to end at the minimum.
    dialog->SetSize(minimum - wxSize(100, 100));
    Settle();
    EXPECT_EQ(dialog->GetSize(), minimum);
}

TEST_F(GridsiftDlgTest, CalculateRunsSaveWritesAndTheDialogComesBackReady)
{
    dialog->m_LandUseMap->SetFileName(Grid("lu.asc", 12, 12));
    dialog->m_MapList->Append(Grid("layer.asc", 12, 12));
    Edit(HxGridsiftDlg::IDC_MINIMUM_DISTANCE)->SetValue("0");

    LandweaveDialogTest::QueueButton(*dialog, wxID_OK);
    // Waits for either sign, since a run on so small a grid may be over before it is seen running.
    // The labels of a running dialog are then checked only if it still runs.
    ASSERT_TRUE(PumpUntil([this] { return dialog->IsRunning() || dialog->m_SaveButton->IsEnabled(); }));
    if (dialog->IsRunning())
    {
        EXPECT_EQ(dialog->m_CalculateButton->GetLabel(), "Calculating...");
        EXPECT_FALSE(dialog->m_CalculateButton->IsEnabled());
        EXPECT_FALSE(dialog->m_SaveButton->IsEnabled());
    }
    ASSERT_TRUE(PumpUntil([this] { return !dialog->IsRunning(); }));
    EXPECT_EQ(dialog->m_CalculateButton->GetLabel(), "Calculate");
    EXPECT_TRUE(dialog->m_CalculateButton->IsEnabled());
    EXPECT_TRUE(dialog->m_SaveButton->IsEnabled());
    EXPECT_EQ(Button(wxID_CANCEL)->GetLabel(), "Close");
    ASSERT_EQ(dialog->m_Sampler.m_Samples.size(), 4u);
    // The land-use map counts as well: one, plus the one layer in the list.
    EXPECT_EQ(dialog->m_Sampler.m_MapFiles.size(), 2u);
    EXPECT_EQ(dialog->m_Sampler.m_MinimumDistance, 0);
    EXPECT_TRUE(boxes.boxes.empty());

    boxes.ChooseFile(folder.File("out/samples.csv"));
    fs::create_directory(folder.File("out"));
    LandweaveDialogTest::QueueButton(*dialog, HxGridsiftDlg::IDC_SAVE);
    // Four samples are numbered from 0, so samples_3.csv is the file with the highest number.
    ASSERT_TRUE(PumpUntil([this] { return fs::exists(folder.File("out/samples_3.csv")); }));
    ASSERT_EQ(boxes.filePrompts.size(), 1u);
    EXPECT_FALSE(boxes.filePrompts[0].open);
    EXPECT_EQ(boxes.filePrompts[0].filter, "Comma Separated Values (*.csv)|*.csv||");
    EXPECT_EQ(boxes.filePrompts[0].title, "Save sample");
    EXPECT_EQ(boxes.filePrompts[0].initialName, folder.File("map_samples.csv")); // beside the land-use map
    EXPECT_EQ(boxes.filePrompts[0].defaultExtension, "csv");
    // The chosen name serves only as a stem: out/samples.csv gives out/samples_3.csv and is not
    // written itself. A question about overwriting the chosen name would therefore concern a file
    // that the save leaves alone.
    EXPECT_EQ(boxes.filePrompts[0].flags & LandweaveLib::UI::OFN_OVERWRITEPROMPT, 0u);
    EXPECT_FALSE(fs::exists(folder.File("out/samples.csv")));
    EXPECT_TRUE(boxes.boxes.empty());

    // A cancelled prompt writes nothing and says nothing.
    boxes.CancelFile();
    EXPECT_FALSE(dialog->OnSave());
    EXPECT_TRUE(boxes.boxes.empty());
}

// Maps and samples in a folder whose name is not UTF-8 (Latin-1 "caf\xe9" from an old archive): the
// land-use map's "..." and Add... take the names chosen, the run samples them, and Save... writes the
// sample files under the name chosen in that folder, nowhere else.
TEST_F(GridsiftDlgTest, MapsAndSamplesInAFolderOfANameThatIsNotUtf8)
{
    // The byte e9 on its own is not valid UTF-8. A hex escape in C++ takes in all hex digits that
    // follow it, so in these names the next character must not be a digit or a letter from a to f;
    // here it is a slash, a dot, an underscore or the end.
    const std::string latin1 = folder.File("caf\xe9");
    fs::create_directory(latin1);
    const std::string landUse = Grid("caf\xe9/land use \xe9.asc", 12, 12);
    const std::string layer = Grid("caf\xe9/layer \xe9.asc", 12, 12);
    boxes.ChooseFile(landUse);
    dialog->m_LandUseMap->OnBrowse();
    boxes.ChooseFile(layer);
    dialog->OnAdd();
    EXPECT_EQ(dialog->GetFields().landUseMap, landUse);
    EXPECT_EQ(ListEntries(), std::vector<std::string>{layer});
    ASSERT_EQ(boxes.filePrompts.size(), 2u);
    // No map is in the list yet, so the prompt of Add starts in the folder of the land-use map,
    // cut here after its last slash.
    EXPECT_EQ(boxes.filePrompts[1].initialName, landUse.substr(0, landUse.rfind('/') + 1));

    Edit(HxGridsiftDlg::IDC_MINIMUM_DISTANCE)->SetValue("0");
    ASSERT_NO_FATAL_FAILURE(CalculateAndWait());
    // The text is read only when the expectation fails, and then there is a first box to read.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    ASSERT_EQ(dialog->m_Sampler.m_Samples.size(), 4u);

    boxes.ChooseFile(latin1 + "/samples \xe9.csv");
    EXPECT_TRUE(dialog->OnSave());
    EXPECT_EQ(boxes.filePrompts.back().initialName, latin1 + "/map_samples.csv");
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(fs::exists(latin1 + "/samples \xe9_" + std::to_string(k) + ".csv")) << k;
    // A name lost in a conversion would be empty, and the files numbered from it would be called
    // _0.csv; neither folder may hold one.
    EXPECT_FALSE(fs::exists(folder.File("_0.csv")));
    EXPECT_FALSE(fs::exists(latin1 + "/_0.csv"));
    EXPECT_TRUE(boxes.boxes.empty());
}

// A sample can be saved only for the inputs it was drawn from: a Calculate that does not run, for a
// land-use map that is not there or a field that is no number, leaves nothing to save.
TEST_F(GridsiftDlgTest, ACalculateThatDoesNotRunLeavesNoSampleToSave)
{
    struct Case
    {
        std::string landUse, pct, message;
    };
    // An empty landUse keeps the good map of the first run, so that the second case fails for its
    // percentage alone.
    const std::vector<Case> cases = {
        {folder.File("gone.asc"), "20",
         "The land use map \"" + folder.File("gone.asc") + "\" cannot be read as a raster map."},
        {"", "abc", "Please enter an integer."},
    };
    for (const Case& c : cases)
    {
        // Each case first makes a good run, so that there is a sample to lose. The percentage is
        // set back too, as an earlier case may have left it invalid.
        dialog->m_LandUseMap->SetFileName(Grid("lu.asc", 12, 12));
        Edit(HxGridsiftDlg::IDC_PCT_OBSERVATIONS)->SetValue("20");
        CalculateAndWait();
        ASSERT_TRUE(dialog->m_SaveButton->IsEnabled());
        ASSERT_FALSE(dialog->m_Sampler.m_Samples.empty());

        boxes.boxes.clear();
        if (!c.landUse.empty())
            dialog->m_LandUseMap->SetFileName(c.landUse);
        Edit(HxGridsiftDlg::IDC_PCT_OBSERVATIONS)->SetValue(c.pct);
        dialog->OnCalculate();
        EXPECT_FALSE(dialog->IsRunning());
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, c.message);
        EXPECT_FALSE(dialog->m_SaveButton->IsEnabled()) << c.message;

        boxes.boxes.clear();
        // The save asks for a file name before it finds that there is nothing to write, so an
        // answer has to be waiting.
        boxes.ChooseFile(folder.File("new.csv"));
        EXPECT_FALSE(dialog->OnSave());
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "There are no samples to save.");
        EXPECT_FALSE(fs::exists(folder.File("new_0.csv"))) << c.message;
    }
}

// A run goes on its own thread: the dialog answers meanwhile, its inputs can change, "Close"
// stops the run instead of closing, and the dialog comes back ready.
TEST_F(GridsiftDlgTest, CloseDuringARunStopsItAndEditsAreSafe)
{
    // The 640,000 cells, read as the land-use map and as two layers, give the run enough work to
    // be still going while the checks below are made.
    dialog->m_LandUseMap->SetFileName(Grid("big.asc", 800, 800));
    dialog->m_MapList->Append(folder.File("big.asc"));
    dialog->m_MapList->Append(folder.File("big.asc"));
    dialog->OnCalculate();
    ASSERT_TRUE(dialog->IsRunning());
    EXPECT_EQ(Button(wxID_CANCEL)->GetLabel(), "Cancel");
    EXPECT_TRUE(dialog->FindWindow(HxGridsiftDlg::IDC_PROGRESS)->IsShown());
    LandweaveDialogTest::ScreenshotSettled(*dialog, "gridsift-running");
    // Commands while the run goes on: a second run and a save are refused, list edits are harmless.
    dialog->OnCalculate();
    EXPECT_FALSE(dialog->OnSave());
    dialog->m_MapList->SetSelection(0);
    dialog->OnRemove();
    dialog->OnClose();
    ASSERT_TRUE(PumpUntil([this] { return !dialog->IsRunning(); }));
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(Button(wxID_CANCEL)->GetLabel(), "Close");
    EXPECT_EQ(dialog->m_CalculateButton->GetLabel(), "Calculate");
    // The land-use map and the two entries listed at the start make three, although one entry was
    // removed meanwhile: the edit has not reached the inputs of the run.
    EXPECT_EQ(dialog->m_Sampler.m_MapFiles.size(), 3u);
    // The save refused during the run did not even ask for a name, unlike a save that finds no
    // samples once the run is over.
    EXPECT_TRUE(boxes.filePrompts.empty());

    // A save after a stopped run finds nothing.
    if (dialog->m_Sampler.m_Samples.empty())
    {
        // Reached only if the stop came before any sample was kept; a run that got that far has
        // samples, and this check does not apply.
        boxes.ChooseFile(folder.File("s.csv"));
        EXPECT_FALSE(dialog->OnSave());
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "There are no samples to save.");
    }
}

// Every refused input: its message, no run, nothing written and the fields as they were.
TEST_F(GridsiftDlgTest, BadInputGivesItsMessageAndNoRun)
{
    // The grids have the same number of rows and differ by one column, which is enough for the
    // second to be refused as a layer.
    const std::string good = Grid("good.asc", 6, 6);
    const std::string wide = Grid("wide.asc", 6, 7);
    struct Case
    {
        std::string landUse, pct, distance, balance, map, message;
    };
    // Each case has one wrong input among good ones, so its message can come from that input
    // alone. The number 101 is the first above the upper limit, and -1 the first below the lower
    // one.
    const std::vector<Case> cases = {
        {good, "abc", "1", "0", "", "Please enter an integer."},
        {good, "101", "1", "0", "", "Please enter an integer between 0 and 100."},
        {good, "20", "-1", "0", "", "Please enter an integer between 0 and 2147483646."},
        {good, "20", "1", "1.5", "", "Please enter an integer."},
        {"", "20", "1", "0", "", "Please choose a land use map."},
        {folder.File("none.asc"), "20", "1", "0", "",
         "The land use map \"" + folder.File("none.asc") + "\" cannot be read as a raster map."},
        {good, "20", "1", "0", wide,
         "The map \"" + wide + "\" has 6 rows and 7 columns, the land use map 6 rows and 6 columns."},
    };
    for (const Case& c : cases)
    {
        // All inputs and the recorded messages are set anew in each round, so that nothing of the
        // previous case can cause or hide a message.
        boxes.boxes.clear();
        dialog->m_LandUseMap->SetFileName(c.landUse);
        dialog->m_MapList->Clear();
        if (!c.map.empty())
            dialog->m_MapList->Append(c.map);
        Edit(HxGridsiftDlg::IDC_PCT_OBSERVATIONS)->SetValue(c.pct);
        Edit(HxGridsiftDlg::IDC_MINIMUM_DISTANCE)->SetValue(c.distance);
        Edit(HxGridsiftDlg::IDC_LAND_USE_TO_BALANCE)->SetValue(c.balance);
        dialog->OnCalculate();
        EXPECT_FALSE(dialog->IsRunning()) << c.message;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.message;
        EXPECT_EQ(boxes.boxes[0].text, c.message);
        EXPECT_EQ(Edit(HxGridsiftDlg::IDC_PCT_OBSERVATIONS)->GetValue(), c.pct);
        // No run has started in this dialog so far, so the sampler has not been given a single
        // file.
        EXPECT_TRUE(dialog->m_Sampler.m_MapFiles.empty());
        EXPECT_FALSE(dialog->m_SaveButton->IsEnabled());
    }
    // Lets waiting events be handled first, so that a run started by mistake could still show in
    // the checks that follow.
    Settle();
    EXPECT_FALSE(dialog->m_SaveButton->IsEnabled());
    EXPECT_EQ(dialog->RunsFinished(), 0u);

    // A land-use map without a class: the run ends with nothing to save.
    boxes.boxes.clear();
    Edit(HxGridsiftDlg::IDC_PCT_OBSERVATIONS)->SetValue("20");
    Edit(HxGridsiftDlg::IDC_MINIMUM_DISTANCE)->SetValue("1");
    Edit(HxGridsiftDlg::IDC_LAND_USE_TO_BALANCE)->SetValue("0");
    dialog->m_MapList->Clear();
    // All nine cells hold the no-data value. It is written as -5.000000 in the header and as -5 in
    // the cells, which is the same number.
    dialog->m_LandUseMap->SetFileName(GridsiftTest::WriteGrid(
        folder.File("nodata.asc"), 3, 3, [](uint32_t, uint32_t) { return -5.0; }, -5.0));
    CalculateAndWait();
    EXPECT_TRUE(boxes.boxes.empty());
    boxes.ChooseFile(folder.File("s.csv"));
    EXPECT_FALSE(dialog->OnSave());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "There are no samples to save.");
    // The one prompt of this test belongs to the save just made: it asked for a name and then
    // found nothing to write.
    EXPECT_EQ(boxes.filePrompts.size(), 1u);
    EXPECT_FALSE(fs::exists(folder.File("s_0.csv")));
}

TEST(GridsiftProgramTest, XmlFailureShowsItsMessageAndTearsDown)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    std::vector<std::string> steps;
    // Starts from the program's real parts and replaces those below. The replacements hold
    // references to steps and the boxes' neighbours in this test, so they must not be used after
    // it ends.
    Gridsift::HxGridsiftParts parts = Gridsift::SystemGridsiftParts();
    parts.initialiseXml = [&](std::string& error)
    {
        error = "no memory for the parser";
        steps.push_back("xml");
        return false;
    };
    parts.terminateXml = [&]
    {
        steps.push_back("terminate xml");
    };
    parts.initialiseDrivers = [&]
    {
        steps.push_back("drivers");
    };
    parts.destroyDrivers = [&]
    {
        steps.push_back("destroy drivers");
    };
    parts.rasterMapFileFilters = [&]
    {
        steps.push_back("filters");
        return std::make_pair(std::string("Grids (*.asc)|*.asc||"), std::string("Grids (*.asc)|*.asc||"));
    };
    parts.showDialog = [&]
    {
        steps.push_back("dialog");
    };
    EXPECT_EQ(Gridsift::RunGridsift(parts), 1);
    // The whole teardown runs although the drivers were never started, so both teardown steps have
    // to cope with that. The drivers go before the XML parser, the reverse of the order in which
    // they start.
    EXPECT_EQ(steps, (std::vector<std::string>{"xml", "destroy drivers", "terminate xml"}));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "Error during Xerces-c initialisation.\nException message: no memory for the parser");

    // A good start shows the dialog (here one that the scripted close ends) and tears down after it.
    steps.clear();
    parts.initialiseXml = [&](std::string&)
    {
        steps.push_back("xml");
        return true;
    };
    parts.showDialog = [&]
    {
        steps.push_back("dialog");
        HxGridsiftDlg dialog;
        // The closing press is arranged before ShowModal(), which does not return until the dialog
        // ends; arranged after it, the press would never come.
        LandweaveDialogTest::Later(200, [&dialog] { LandweaveDialogTest::QueueButton(dialog, wxID_CANCEL); });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    };
    EXPECT_EQ(Gridsift::RunGridsift(parts), 0);
    EXPECT_EQ(steps, (std::vector<std::string>{"xml", "drivers", "filters", "dialog", "destroy drivers",
                                               "terminate xml"}));

    // Drivers that cannot start (the raster file layer missing) end the program with their reason.
    steps.clear();
    // The message of the failed first start is still recorded and would be counted with the one
    // expected here.
    boxes.boxes.clear();
    parts.initialiseDrivers = [&]
    {
        steps.push_back("drivers");
        // The exception must not leave RunGridsift: it becomes a message with "Exiting." on a line
        // of its own and the exit code 1. The filters and the dialog are skipped, while the
        // teardown still runs in full.
        throw std::runtime_error("Cannot load the raster file support '/opt/x/libLandweaveGdal.so': gone");
    };
    EXPECT_EQ(Gridsift::RunGridsift(parts), 1);
    EXPECT_EQ(steps, (std::vector<std::string>{"xml", "drivers", "destroy drivers", "terminate xml"}));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Cannot load the raster file support '/opt/x/libLandweaveGdal.so': gone\nExiting.");
}

} // namespace HxGridsiftDlgGuiTests
