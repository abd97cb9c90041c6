// The Sampling page on the display: taking a sample under the working box, the status text and its
// colour, saving the sample and the correlation grid.

#include "AnalysisTestSupport.h"
#include "GridHeaderChecks.h"
#include "HxBCGPGridCtrl.h"
#include "HxGridCells.h"
#include "HxLogisticRegression.h"
#include "HxParameterSelectionDialog.h"
#include "HxParceliaUIManager.h"
#include "HxSamplingDialog.h"
#include "LandweaveTestSupport.h"
#include "LogisticTestData.h"
#include "ParceliaUITestBlock.h"

#include "../LandweaveMFCUISDK/HxDialogGuiSupport.h"

#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveMFCUISDK/HxHelpButton.h"
#include "LandweaveMFCUISDK/HxHelpText.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace HxSamplingDialogGuiTests
{

using LandweaveDialogTest::Settle;
using LandweaveLib::File::HxFileName;
using Parcelia::HxSamplingDialog;

namespace
{

/// A project with the regression ports over a land-use map of three classes and two layers, and the
/// page in a frame of its own.
struct SamplingProject
{
    // The order matters: the drivers are initialised and the map files written before the page is
    // built, the block is in the controller before a port is looked up, and the manager gets the
    // controller and an empty sample before the page is created on it.
    SamplingProject()
    {
        LandweaveLib::MapData::HxSupportedDrivers::Init();
        const std::string landUse = folder.File("land_use.asc");
        // Integer division gives patches of 5 rows by 7 columns that cycle through the classes 0,
        // 1 and 2: row 5, column 7 gives (1 + 1) % 3 = 2, and row 10, column 7 gives (2 + 1) % 3 =
        // 0. All three classes occur, so the sample can have a set for each.
        LandweaveTest::WriteTextFile(
            landUse, ParceliaUITest::AsciiGrid(
                         60, 50, [](uint32_t r, uint32_t c) { return double((r / 5 + c / 7) % 3); }));
        std::vector<Parcelia::HxSuitabilityLayer> layers(2);
        const char* names[] = {"Slope", "Distance to roads"};
        // k shifts the phase of the wave and adds a trend along the rows, so the two layers are
        // not multiples of each other. In row 0 the first layer is 0 in all columns and the second
        // is sin(1) * (c + 1).
        for (int k = 0; k < 2; ++k)
        {
            layers[k].Name = names[k];
            layers[k].Filename = HxFileName(folder.File(std::string(names[k]) + ".asc"));
            LandweaveTest::WriteTextFile(
                layers[k].Filename.GetNative(),
                ParceliaUITest::AsciiGrid(
                    60, 50, [k](uint32_t r, uint32_t c) { return std::sin(r * 0.2 + k) * (c + 1) + k * r; }));
        }
        block = new ParceliaUITest::SamplingBlock(HxFileName(landUse));
        controller.AddModelBlock(*block);
        dynamic_cast<HxParamInterfacePort<std::vector<Parcelia::HxSuitabilityLayer>>*>(
            controller.FindInterfacePort("SuitabilityLayers", "Parcelia"))
            ->SetValue(layers);
        manager.SetModelController(&controller);
        // The manager is a shared instance that outlives this project, so a sample left by an
        // earlier test would change the initial state checked here.
        manager.m_CurrentSample.clear();
        frame = new wxFrame(nullptr, wxID_ANY, "Sampling", wxPoint(0, 0), wxSize(560, 480));
        page = new HxSamplingDialog(frame, &manager);
        frame->Show();
        Settle();
    }
    // Destroy only marks a top-level wxWidgets window for deletion, so Settle runs next to let the
    // page go before the sample is cleared and the drivers are shut down.
    ~SamplingProject()
    {
        frame->Destroy();
        Settle();
        manager.m_CurrentSample.clear();
        LandweaveLib::MapData::HxSupportedDrivers::Destroy();
    }

    wxStaticText& Status()
    {
        return *dynamic_cast<wxStaticText*>(page->FindWindow(HxSamplingDialog::IDC_STATUS));
    }
    // Sends the click event straight to the button's handler, without the mouse. The event can
    // travel up to the page as a real click would, but it does not depend on the button being
    // enabled, so the tests check IsEnabled separately.
    void Press(int id)
    {
        wxWindow* button = page->FindWindow(id);
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
        Settle();
    }

    LandweaveTest::TempDir folder;
    HxModelController controller;
    ParceliaUITest::SamplingBlock* block = nullptr;
    Parcelia::HxParceliaUIManager& manager = Parcelia::HxParceliaUIManager::Instance();
    // Owned by wxWidgets: the frame goes through Destroy and takes the page, its child, with it,
    // so neither is deleted here.
    wxFrame* frame = nullptr;
    HxSamplingDialog* page = nullptr;
};

/// Clicks the middle of cell (`row`, `col`) of `grid` with the mouse, as the user does.
void ClickCell(wxFrame& frame, wxGrid& grid, int row, int col)
{
    // The simulated mouse hits whatever window is on top at that point of the screen, so the frame
    // is raised and the cell scrolled into view first.
    frame.Raise();
    grid.MakeCellVisible(row, col);
    Settle();
    const wxRect cell = grid.CellToRect(row, col);
    // CellToRect gives unscrolled grid coordinates; they are turned into positions in the grid
    // window and then on the screen, because the simulator works in screen pixels.
    const wxPoint middle = grid.CalcScrolledPosition(cell.GetPosition() + cell.GetSize() / 2);
    wxUIActionSimulator mouse;
    mouse.MouseMove(grid.GetGridWindow()->ClientToScreen(middle));
    mouse.MouseClick();
    Settle();
}

} // namespace

TEST(HxSamplingDialogGuiTest, TakesSavesAndCorrelatesUnderTheWorkingBox)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    SamplingProject project;
    HxSamplingDialog& page = *project.page;
    Parcelia::HxBCGPGridCtrl& grid = page.GetGrid();

    // Initial state: the layers unchecked, "N/A" on and below the diagonal, the status in light red.
    ASSERT_EQ(grid.GetNumberRows(), 2);
    // A check box, the name, and one correlation column per layer, so layer k has column 2 + k.
    ASSERT_EQ(grid.GetNumberCols(), 4);
    EXPECT_EQ(grid.GetColLabelValue(2), "Slope");
    EXPECT_EQ(grid.GetColLabelValue(3), "Distance to roads");
    // Cell (1, 2) pairs the second layer with the first and lies below the diagonal; (0, 3) is the
    // same pair mirrored above it and stays empty.
    EXPECT_EQ(Parcelia::FormatGridValue(grid.GetItemValue(1, 2)), "N/A");
    EXPECT_EQ(Parcelia::FormatGridValue(grid.GetItemValue(0, 3)), "");
    EXPECT_EQ(project.Status().GetLabel(), "No sample taken yet");
    EXPECT_EQ(project.Status().GetForegroundColour(), wxColour(255, 128, 128));
    EXPECT_FALSE(page.FindWindow(HxSamplingDialog::IDC_SAVE_SAMPLE)->IsEnabled());

    // One click on a box turns it over, and the layer's choice with it, also on a row that is not
    // the current one.
    struct Click
    {
        int row;
        bool first, second;
    };
    // Starting from both unchecked, each step flips one box: row 1 on, row 0 on, row 1 off, row 1
    // on, row 0 off. The third and fourth clicks hit the same row, which covers a cell that is
    // already current.
    for (const Click& click : {Click{1, false, true}, Click{0, true, true}, Click{1, true, false},
                               Click{1, true, true}, Click{0, false, true}})
    {
        ClickCell(*project.frame, grid, click.row, 0);
        EXPECT_EQ(grid.GetItemValue(0, 0), Parcelia::HxGridValue(click.first)) << click.row;
        EXPECT_EQ(grid.GetItemValue(1, 0), Parcelia::HxGridValue(click.second)) << click.row;
        EXPECT_EQ(page.GetSampling().IsLayerChecked(0), click.first) << click.row;
        EXPECT_EQ(page.GetSampling().IsLayerChecked(1), click.second) << click.row;
    }
    ClickCell(*project.frame, grid, 0, 1); // a name: nothing to turn over
    EXPECT_FALSE(page.GetSampling().IsLayerChecked(0));
    EXPECT_TRUE(page.GetSampling().IsLayerChecked(1));

    // Checking both layers in the grid chooses them for the sample.
    for (int row = 0; row < 2; ++row)
    {
        // Row 1 is already checked here, so the event must store the cell's value and not flip the
        // choice; a flip would give {true, false}.
        grid.SetItemValue(row, 0, true);
        wxGridEvent changed(grid.GetId(), wxEVT_GRID_CELL_CHANGED, &grid, row, 0);
        grid.GetEventHandler()->ProcessEvent(changed);
    }
    EXPECT_EQ(page.GetSampling().GetSettings()->SuitabilityMaps, (std::vector<bool>{true, true}));

    project.Press(HxSamplingDialog::IDC_TAKE_SAMPLE);
    EXPECT_TRUE(boxes.boxes.empty());
    // One set for each land-use class, and in the set the land use followed by the two layers.
    ASSERT_EQ(project.manager.m_CurrentSample.size(), 3u);
    EXPECT_EQ(project.manager.m_CurrentSample[0].size(), 3u);
    EXPECT_EQ(project.Status().GetLabel(), "Sample OK");
    EXPECT_EQ(project.Status().GetForegroundColour(), wxColour(76, 216, 76));
    EXPECT_TRUE(page.FindWindow(HxSamplingDialog::IDC_SAVE_SAMPLE)->IsEnabled());

    // The files read back as the maps hold their cells: the land use as it is, the layers (single
    // precision reals in their files) as such.
    using Parcelia::HxSampleValueType;
    EXPECT_EQ(project.manager.m_CurrentSampleTypes,
              (std::vector<HxSampleValueType>{HxSampleValueType::Double, HxSampleValueType::Float,
                                              HxSampleValueType::Float}));
    // The chosen name serves as a pattern: the set's number goes before the extension, giving
    // saved_0.csv to saved_2.csv.
    boxes.ChooseFile(project.folder.File("saved.csv"));
    project.Press(HxSamplingDialog::IDC_SAVE_SAMPLE);
    for (int k = 0; k < 3; ++k)
    {
        const auto rows =
            ParceliaUITest::ReadNumberRows(project.folder.File("saved_" + std::to_string(k) + ".csv"));
        const auto& set = project.manager.m_CurrentSample[k];
        // The file has one row per observation while the sample is stored by column, so rows[r][c]
        // is compared with set[c][r].
        ASSERT_EQ(rows.size(), set[0].size()) << k;
        for (std::size_t r = 0; r < rows.size(); ++r)
        {
            EXPECT_EQ(rows[r][0], set[0][r]) << k;
            // Layer cells are single precision, so the number read from the text is narrowed to
            // float before the comparison; the land use in column 0 must match as a double.
            for (std::size_t c = 1; c < 3; ++c)
                EXPECT_EQ(double(float(rows[r][c])), set[c][r]) << k;
        }
    }

    // A sample that cannot be written is told, each file with its reason, in one box.
    boxes.ChooseFile(project.folder.File("gone/saved.csv"));
    project.Press(HxSamplingDialog::IDC_SAVE_SAMPLE);
    // The folder named gone was never created, so the three writes fail, yet they share one box.
    // The count also shows that the earlier successful save opened none.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    for (int k = 0; k < 3; ++k)
        EXPECT_NE(boxes.boxes[0].text.find("The sample file \"" +
                                           project.folder.File("gone/saved_" + std::to_string(k) + ".csv") +
                                           "\" cannot be written: No such file or directory."),
                  std::string::npos)
            << boxes.boxes[0].text;
    boxes.boxes.clear();

    project.Press(HxSamplingDialog::IDC_UPDATE_CORRELATION);
    const auto& r = page.GetSampling().GetCorrelations();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(std::get<double>(grid.GetItemValue(0, 2)), 1.0);
    // The grid shows the squared coefficient: r = -0.5 would appear as 0.25, so the sign is not
    // visible there.
    EXPECT_EQ(std::get<double>(grid.GetItemValue(1, 2)), r[1][0] * r[1][0]);
    EXPECT_EQ(std::get<double>(grid.GetItemValue(1, 3)), 1.0);
    EXPECT_EQ(Parcelia::FormatGridValue(grid.GetItemValue(0, 3)), "");
    EXPECT_TRUE(boxes.boxes.empty());
    LandweaveDialogTest::ScreenshotSettled(*project.frame, "sampling_page");
}

// The sample of the Sampling page feeds the Parameter-selection page: the fit of land use 1 on both
// layers, written into row 1 of the regression parameters.
TEST(HxSamplingDialogGuiTest, ParameterSelectionFitsTheSampleAndWritesTheCoefficients)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    SamplingProject project;
    project.page->GetSampling().SetLayerChecked(0, true);
    project.page->GetSampling().SetLayerChecked(1, true);
    project.Press(HxSamplingDialog::IDC_TAKE_SAMPLE);
    ASSERT_EQ(project.manager.m_CurrentSample.size(), 3u);
    dynamic_cast<HxParamInterfacePort<std::vector<std::vector<double>>>*>(
        project.controller.FindInterfacePort("SuitabilityRegressionParameters", "Parcelia"))
        ->SetValue({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});

    auto* frame = new wxFrame(nullptr, wxID_ANY, "Parameter selection", wxPoint(600, 0), wxSize(480, 320));
    // This page uses the sample that the other page left in the shared manager, so it is built
    // after the sample is taken.
    auto* page = new Parcelia::HxParameterSelectionDialog(frame, &project.manager);
    frame->Show();
    Settle();
    Parcelia::HxBCGPGridCtrl& grid = page->GetGrid();
    // The constant takes row 0, so layer k is in row k + 1; the coefficients are in column 2.
    ASSERT_EQ(grid.GetNumberRows(), 3);
    EXPECT_EQ(Parcelia::FormatGridValue(grid.GetItemValue(0, 1)), "Constant");
    EXPECT_EQ(Parcelia::FormatGridValue(grid.GetItemValue(1, 3)), "N/A");

    auto* choice =
        dynamic_cast<wxChoice*>(page->FindWindow(Parcelia::HxParameterSelectionDialog::IDC_LAND_USE));
    // wxChoice::SetSelection sends no event, so the page would not learn of land use 1 without the
    // one built below.
    choice->SetSelection(1);
    wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
    chosen.SetInt(1);
    choice->GetEventHandler()->ProcessEvent(chosen);
    page->GetSelection().SetLayerChecked(0, true);
    page->GetSelection().SetLayerChecked(1, true);
    auto press = [page](int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(page->FindWindow(id));
        page->GetEventHandler()->ProcessEvent(click);
        Settle();
    };
    press(Parcelia::HxParameterSelectionDialog::IDC_CALCULATE_COEFFICIENTS);
    EXPECT_TRUE(boxes.boxes.empty());

    // The expected figures come from the fit function itself, fed with the same set, so the test
    // checks how the page passes data on and shows results, not the accuracy of the regression.
    const auto& set = project.manager.m_CurrentSample[1];
    std::vector<bool> response;
    // The response is whether an observation has land use 1: 1.0 gives true, 0.0 and 2.0 give
    // false.
    for (double value : set[0])
        response.push_back(std::trunc(value) == 1.0);
    const auto expected = Parcelia::FitLogisticRegression(response, {set[1], set[2]});
    EXPECT_EQ(std::get<double>(grid.GetItemValue(0, 2)), expected.Coefficients[0]);
    EXPECT_EQ(std::get<double>(grid.GetItemValue(1, 2)), expected.Coefficients[1]);
    EXPECT_EQ(std::get<double>(grid.GetItemValue(2, 2)), expected.Coefficients[2]);
    char auc[64];
    // The format prints six decimals, so an AUC of 0.75 would read "AUC: 0.750000".
    std::snprintf(auc, sizeof auc, "AUC: %lf", expected.Auc);
    EXPECT_EQ(dynamic_cast<wxStaticText*>(page->FindWindow(Parcelia::HxParameterSelectionDialog::IDC_AUC))
                  ->GetLabel(),
              auc);

    press(Parcelia::HxParameterSelectionDialog::IDC_USE_PARAMETERS);
    const auto parameters =
        dynamic_cast<HxParamInterfacePort<std::vector<std::vector<double>>>*>(
            project.controller.FindInterfacePort("SuitabilityRegressionParameters", "Parcelia"))
            ->GetValue();
    EXPECT_EQ(parameters[0], (std::vector<double>{1, 1, 1}));
    // The row is replaced as a whole, constant first, while its neighbours keep their values.
    EXPECT_EQ(parameters[1], expected.Coefficients);
    EXPECT_EQ(parameters[2], (std::vector<double>{3, 3, 3}));
    LandweaveDialogTest::ScreenshotSettled(*frame, "parameter_selection_page");
    frame->Destroy();
    Settle();
}

namespace
{
/// The help buttons below `parent`, depth first.
void CollectHelpButtons(wxWindow& parent, std::vector<LandweaveMFCUISDK::Controls::HxHelpButton*>& buttons)
{
    // A button is added before its own children are searched, and children come in the order of
    // the window's list; the test pairs the result with its ids by position.
    for (wxWindow* child : parent.GetChildren())
    {
        if (auto* button = dynamic_cast<LandweaveMFCUISDK::Controls::HxHelpButton*>(child))
            buttons.push_back(button);
        CollectHelpButtons(*child, buttons);
    }
}
} // namespace

TEST(HxSamplingDialogGuiTest, TheRegressionPagesExplainTheirFieldsThroughHelpButtons)
{
    LandweaveTest::EnsureXmlPlatform();
    SamplingProject project;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Parameter selection", wxPoint(600, 0), wxSize(480, 320));
    auto* selection = new Parcelia::HxParameterSelectionDialog(frame, &project.manager);
    frame->Show();
    Settle();
    struct Case
    {
        wxWindow* page;
        std::vector<std::string> ids;
        std::vector<int> besides; // the control on each button's row; 0: none checked
    };
    const Case cases[] = {
        {project.page,
         {"correlation_matrix", "pct_observations", "sample_distance", "exclude_nodata", "balanced_sample"},
         {HxSamplingDialog::IDC_UPDATE_CORRELATION, HxSamplingDialog::IDC_PCT, HxSamplingDialog::IDC_DISTANCE,
          HxSamplingDialog::IDC_EXCLUDE_NODATA, HxSamplingDialog::IDC_BALANCED}},
        {selection, {"parameter_selection"}, {Parcelia::HxParameterSelectionDialog::IDC_LAND_USE}},
    };
    for (const Case& c : cases)
    {
        std::vector<LandweaveMFCUISDK::Controls::HxHelpButton*> buttons;
        CollectHelpButtons(*c.page, buttons);
        // Stops here on a different count, since the loop uses the button's index for the ids as
        // well.
        ASSERT_EQ(c.ids.size(), buttons.size());
        for (std::size_t i = 0; i < buttons.size(); ++i)
        {
            SCOPED_TRACE(c.ids[i]);
            EXPECT_EQ(c.ids[i], buttons[i]->GetHelpStringId());
            EXPECT_EQ(StdAppExecutableDir() + "/parcelia.xml", buttons[i]->GetHelpStringFile());
            const std::string text =
                LandweaveMFCUISDK::Controls::HxHelpText::LoadSingleString(PARCELIA_HELP_FILE, c.ids[i]);
            EXPECT_EQ(text.rfind("Unknown id", 0), std::string::npos);
            EXPECT_EQ(buttons[i]->GetTipText(), text);
            EXPECT_EQ(1234, buttons[i]->GetId());
            EXPECT_EQ(wxSize(16, 16), buttons[i]->GetSize());
            const wxRect field = c.page->FindWindow(c.besides[i])->GetScreenRect();
            const wxRect help = buttons[i]->GetScreenRect();
            // GetRight is the last pixel column inside the field, so a field at x = 100 with width
            // 50 gives 149 and a help button at 150 passes.
            EXPECT_GE(help.x, field.GetRight()) << "right of its field";
            // The centres may differ by less than the field's height: a field at y = 100, 24 high,
            // and a button at y = 104, 16 high, both centre on 112.
            EXPECT_LT(std::abs((help.y + help.height / 2) - (field.y + field.height / 2)), field.height)
                << "on its field's row";
        }
    }
    frame->Destroy();
    Settle();
}

// The correlation grid's layer names and the parameter selection's headers show whole, broken onto
// lines where the pages are narrow.
TEST(HxSamplingDialogGuiTest, TheRegressionPagesShowTheirColumnHeadersWhole)
{
    SamplingProject project;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Parameter selection", wxPoint(600, 0), wxSize(480, 320));
    auto* selection = new Parcelia::HxParameterSelectionDialog(frame, &project.manager);
    frame->Show();
    Settle();
    for (const int width : {560, 240})
    {
        project.frame->SetSize(width, 480);
        frame->SetSize(width, 320);
        Settle();
        const std::string where = std::to_string(width) + " wide";
        const std::size_t correlation =
            ParceliaUITest::ExpectWholeColumnHeaders(project.page->GetGrid(), "correlations " + where);
        // At 560 the long name fits on one line; at 240 it needs a second, which the returned
        // count has to show.
        EXPECT_EQ(correlation, width == 560 ? 1u : 2u) << "\"Distance to roads\" " << where;
        ParceliaUITest::ExpectWholeColumnHeaders(selection->GetGrid(), "parameter selection " + where);
    }
    LandweaveDialogTest::ScreenshotSettled(*project.frame, "correlation_grid_narrow");
    frame->Destroy();
    Settle();
}

} // namespace HxSamplingDialogGuiTests
