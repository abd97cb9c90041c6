// The parameter pages on the display: the layer lists, the land-system tables, the regression
// parameters, the neighbourhoods and the scenario parameters, each over a block with every port of
// the land-system block.

#include "GridHeaderChecks.h"
#include "HxBCGPGridCtrl.h"
#include "HxBCGPGridItems.h"
#include "HxLandSystemTableDialog.h"
#include "HxLayerListDialog.h"
#include "HxNeighborhoodsDialog.h"
#include "HxPageGrid.h"
#include "HxPageTable.h"
#include "HxParceliaUIManager.h"
#include "HxScenarioParametersDialog.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveMFCUISDK/HxHelpButton.h"
#include "LandweaveMFCUISDK/HxHelpText.h"
#include "LandweaveTestSupport.h"
#include "ParceliaUITestBlock.h"

#include "../LandweaveMFCUISDK/HxDialogGuiSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <thread>

namespace HxParameterPagesGuiTests
{

using LandweaveDialogTest::Settle;
using LandweaveLib::File::HxFileName;
using Rows = std::vector<std::vector<double>>;
using IntRows = std::vector<std::vector<int>>;

namespace
{

/// A project of the pages' block and one page of type `Page` in a frame of its own.
template <class Page> struct PageProject : ParceliaUITest::PagesProject
{
    // The manager gets its controller, or null, before the page is made, so the page already finds
    // it there while it is constructed and shown. Settle then lets the pending window work finish
    // before a test reads a control.
    explicit PageProject(bool withController = true, wxSize size = wxSize(640, 420))
    {
        manager.SetModelController(withController ? &controller : nullptr);
        frame = new wxFrame(nullptr, wxID_ANY, "Page", wxPoint(0, 0), size);
        page = new Page(frame, &manager);
        frame->Show();
        Settle();
    }
    // A frame's Destroy only schedules its deletion, so Settle must run before the manager loses
    // the controller. The controller belongs to the base struct, which is destroyed after this
    // body, and so it outlives the page.
    ~PageProject()
    {
        frame->Destroy();
        Settle();
        manager.SetModelController(nullptr);
    }

    // Sends the click straight to the button's handler, from where a command event travels up to
    // the page. It does not look at whether the button is enabled. A missing button ends only this
    // helper; the calling test goes on with a recorded failure.
    void Press(int id)
    {
        wxWindow* button = page->FindWindow(id);
        ASSERT_NE(button, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
        Settle();
    }

    // The one instance that all the tests share, which is why the destructor sets its controller
    // back to null.
    Parcelia::HxParceliaUIManager& manager = Parcelia::HxParceliaUIManager::Instance();
    // Both windows belong to wxWidgets: the frame goes through Destroy and takes the page, its
    // child, with it. Neither may be deleted here.
    wxFrame* frame = nullptr;
    Page* page = nullptr;
};

/// Sets a cell as an edit does and tells the page.
void EditCell(Parcelia::HxBCGPGridCtrl& grid, int row, int col, const Parcelia::HxGridValue& value)
{
    // Callers give the value in the type of the table's cells: 0L for an integer matrix, 0.125 for
    // a table of doubles, true for a check box.
    grid.SetCell(row, col, value, true);
    Settle();
}

// Highlight is the background of cells that are not zero, White that of a cell set back to zero by
// an edit. Cells that were zero from the start are only checked not to have Highlight.
const wxColour Highlight(136, 227, 247);
const wxColour White(255, 255, 255);

} // namespace

// Goes through the life of a layer on one page: import, display, removal. The grid and the
// controller's cached values are both checked, because a change has to reach the two of them.
TEST(HxParameterPagesGuiTest, LayerListPagesAddCheckRemoveAndChooseLayers)
{
    PageProject<Parcelia::HxSuitabilityLayersDialog> project;
    auto& page = *project.page;
    auto& grid = page.GetGrid();
    EXPECT_EQ(dynamic_cast<wxStaticText*>(page.FindWindow(1002))->GetLabel(), "Suitability layers:");
    EXPECT_EQ(grid.GetNumberRows(), 0);
    ASSERT_EQ(grid.GetNumberCols(), 4);
    EXPECT_EQ(grid.GetColLabelValue(1), "Layer name");

    // A cancelled import changes nothing; two accepted ones add two rows.
    int imports = 0;
    // Stands in for the import dialog, so no window waits for input. The first call returns no
    // record, as a cancelled dialog does, the second gives "Slope" and later ones "Distance to
    // roads".
    page.m_ImportLayer = [&imports]() -> std::optional<Parcelia::HxLayerRecord>
    {
        ++imports;
        if (imports == 1)
            return std::nullopt;
        const std::string name = imports == 2 ? "Slope" : "Distance to roads";
        return Parcelia::HxLayerRecord{name, HxFileName("/maps/" + name + ".asc"), HxFileName("no_file")};
    };
    // The reference keeps counting after this line, so it can be read again after each press.
    int& changes = project.CountChanges("SuitabilityLayers");
    project.Press(1001);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(grid.GetNumberRows(), 0);
    project.Press(1001);
    project.Press(1001);
    ASSERT_EQ(grid.GetNumberRows(), 2);
    EXPECT_EQ(grid.GetCellValue(1, 1), "Distance to roads");
    EXPECT_EQ(grid.GetCellValue(1, 3), "Show");
    EXPECT_TRUE(grid.IsReadOnly(1, 1));
    // Adding a layer also widens the regression parameters: each of the three land systems keeps
    // its constant in front and gets one 0 per added layer, so two layers make rows of three
    // numbers.
    EXPECT_EQ(project.Cached<Rows>("SuitabilityRegressionParameters"),
              (Rows{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));

    LandweaveDialogTest::ScreenshotSettled(*project.frame, "suitability_layers_page");

    // The first row's box checked: "Remove selected" removes that layer.
    EditCell(grid, 0, 0, true);
    // The button goes by the check boxes in column 0: row 0, "Slope", is checked and goes, and the
    // other layer moves up to row 0.
    project.Press(1003);
    ASSERT_EQ(grid.GetNumberRows(), 1);
    EXPECT_EQ(grid.GetCellValue(0, 1), "Distance to roads");
    EXPECT_EQ(project.Cached<std::vector<Parcelia::HxSuitabilityLayer>>("SuitabilityLayers").size(), 1u);
}

TEST(HxParameterPagesGuiTest, TheExclusionPageChoosesWithItsRadioItems)
{
    PageProject<Parcelia::HxExclusionLayersDialog> project;
    // Row 0 of this grid stands for no exclusions, so layer i is shown in row i + 1 and two layers
    // make three rows.
    std::vector<Parcelia::HxExclusionLayer> layers(2);
    layers[0].Name = "Parks";
    layers[1].Name = "Water";
    project.Interface<std::vector<Parcelia::HxExclusionLayer>>("ExclusionLayers").SetValue(layers);
    auto& page = *project.page;
    auto& grid = page.GetGrid();
    // The layers were set after the page had been made and shown, so the grid is filled again here
    // before its rows are read.
    page.FillGrid();
    ASSERT_EQ(grid.GetNumberRows(), 3);
    EXPECT_EQ(grid.GetCellValue(0, 1), "Normal region map (no exclusions)");
    EXPECT_EQ(grid.GetItemValue(0, 0), Parcelia::HxGridValue(true));

    // A click on the radio item of row 2 chooses layer 1; row 0 chooses none.
    auto click = [&grid](int row)
    {
        // GetCellEditor hands out a counted reference, which DecRef below gives back; without it
        // the editor would leak. The cast to a reference throws if the cell holds anything but a
        // radio item.
        wxGridCellEditor* editor = grid.GetCellEditor(row, 0);
        dynamic_cast<Parcelia::HxBCGPGridRadioItem&>(*editor).OnClickValue(grid, row, 0);
        editor->DecRef();
        Settle();
    };
    click(2);
    // Row 2 less the row without exclusions gives layer 1. The first row's item must go off at the
    // same time, since only one choice holds.
    EXPECT_EQ(project.Cached<int>("SelectedExclusionLayer"), 1);
    EXPECT_EQ(grid.GetItemValue(0, 0), Parcelia::HxGridValue(false));
    EXPECT_EQ(grid.GetItemValue(2, 0), Parcelia::HxGridValue(true));
    LandweaveDialogTest::ScreenshotSettled(*project.frame, "exclusion_layers_page");

    // "Remove selected" on the row without exclusions removes nothing; on the chosen row the layer
    // goes and the choice becomes none.
    grid.SetGridCursor(0, 1);
    // Layer 1 is still the chosen one at this point. That nothing goes shows that the button
    // follows the grid's cursor and not the radio item.
    project.Press(1005);
    EXPECT_EQ(grid.GetNumberRows(), 3);
    grid.SetGridCursor(2, 1);
    project.Press(1005);
    EXPECT_EQ(grid.GetNumberRows(), 2);
    // The value -1 means that no layer is chosen. Keeping 1 would point past the end of the list,
    // which now holds a single layer at index 0.
    EXPECT_EQ(project.Cached<int>("SelectedExclusionLayer"), -1);
    EXPECT_EQ(grid.GetItemValue(0, 0), Parcelia::HxGridValue(true));
    click(0);
    EXPECT_EQ(project.Cached<int>("SelectedExclusionLayer"), -1);
}

TEST(HxParameterPagesGuiTest, WithoutAControllerTheLayerPagesAreEmptyAndDisabled)
{
    // Passing false gives the manager a null controller, so the page has to be built, shown and
    // destroyed with no model behind it.
    PageProject<Parcelia::HxAreaRestrictionsLayersDialog> project(false);
    EXPECT_EQ(project.page->GetGrid().GetNumberRows(), 0);
    EXPECT_FALSE(project.page->FindWindow(1060)->IsEnabled());
    EXPECT_FALSE(project.page->FindWindow(1061)->IsEnabled());
}

TEST(HxParameterPagesGuiTest, TheConversionMatrixHighlightsWhatAnEditLeavesNonZero)
{
    PageProject<Parcelia::HxConversionMatrixDialog> project;
    auto& grid = project.page->GetGrid();
    ASSERT_EQ(grid.GetNumberRows(), 3);
    ASSERT_EQ(grid.GetNumberCols(), 3);
    // This is the usual width of the row headers; twice this, 300, is the limit that the test of
    // long names meets.
    EXPECT_EQ(grid.GetRowLabelSize(), 150);
    EXPECT_EQ(grid.GetRowHeaderText(1), "Cropland");
    EXPECT_EQ(grid.GetColLabelValue(2), "Urban");
    EXPECT_EQ(grid.GetCellBackgroundColour(1, 1), Highlight);
    EXPECT_NE(grid.GetCellBackgroundColour(1, 0), Highlight);

    // Each edit must be written exactly once, so two edits make two changes. The matrix starts
    // with ones on its diagonal; clearing (1, 1) and setting (0, 2) to 2 gives the rows compared
    // below.
    int& changes = project.CountChanges("ConversionMatrix");
    EditCell(grid, 1, 1, 0L);
    EXPECT_EQ(grid.GetCellBackgroundColour(1, 1), White);
    EditCell(grid, 0, 2, 2L);
    EXPECT_EQ(grid.GetCellBackgroundColour(0, 2), Highlight);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(project.Cached<IntRows>("ConversionMatrix"), (IntRows{{1, 0, 2}, {0, 0, 0}, {0, 0, 1}}));
    LandweaveDialogTest::ScreenshotSettled(*project.frame, "conversion_matrix_page");
}

namespace
{
/// Whether the row headers of `grid` show every text whole: each fits between the 3-pixel insets.
void ExpectWholeRowHeaders(Parcelia::HxBCGPGridCtrl& grid, const std::vector<std::string>& names)
{
    // The texts have to be measured in the font that the headers are drawn in; another font would
    // give other widths.
    const wxFont font = grid.GetLabelFont();
    ASSERT_EQ(grid.GetNumberRows(), static_cast<int>(names.size()));
    for (std::size_t row = 0; row < names.size(); ++row)
    {
        int width = 0;
        int height = 0;
        grid.GetTextExtent(names[row], &width, &height, nullptr, nullptr, &font);
        EXPECT_EQ(grid.GetRowHeaderText(static_cast<int>(row)), names[row]);
        // The two insets of 3 pixels take 6 from the header: a name 120 pixels wide needs a header
        // of at least 126.
        EXPECT_GE(grid.GetRowLabelSize() - 6, width) << names[row];
    }
}
} // namespace

// Row headers named after land systems are as wide as the longest name needs, and no wider than
// twice their usual width however long a name is.
TEST(HxParameterPagesGuiTest, RowHeadersShowTheLandSystemNamesWhole)
{
    const std::vector<std::string> names = {"Forest", "Grassland mosaic", "Extensive cropland"};
    ParceliaUITest::PagesProject project;
    // The names are put straight into the block's value before any page exists, so the pages meet
    // them when they are first filled.
    project.block->landSystems.GetValue() = names;
    auto& manager = Parcelia::HxParceliaUIManager::Instance();
    manager.SetModelController(&project.controller);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Pages", wxPoint(0, 0), wxSize(1000, 700));
    auto* matrix = new Parcelia::HxConversionMatrixDialog(frame, &manager);
    auto* regression = new Parcelia::HxRegressionParametersDialog(frame, &manager);
    auto* neighborhoods = new Parcelia::HxNeighborhoodsDialog(frame, &manager);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // The three pages share the frame's 1000 pixels in equal parts, so the headers must hold their
    // names even though each page has only about a third of the width.
    for (wxWindow* page : std::initializer_list<wxWindow*>{matrix, regression, neighborhoods})
        sizer->Add(page, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    Settle();
    ExpectWholeRowHeaders(matrix->GetGrid(), names);
    ExpectWholeRowHeaders(regression->GetGrid(), names);
    ExpectWholeRowHeaders(neighborhoods->GetContributingGrid(), names);
    // Staying below 300 shows that the width came from the longest name and not from the upper
    // limit, where a name could be cut.
    EXPECT_LT(matrix->GetGrid().GetRowLabelSize(), 300);
    ParceliaUITest::ExpectWholeColumnHeaders(matrix->GetGrid(), "conversion matrix");
    ParceliaUITest::ExpectWholeColumnHeaders(neighborhoods->GetContributingGrid(), "neighborhoods");

    // A name of 200 wide letters needs far more than 300 pixels. The value is changed in place, so
    // FillGrid is called by hand to work out the width again, and it stops at twice 150.
    project.block->landSystems.GetValue()[0] = std::string(200, 'W');
    regression->FillGrid();
    EXPECT_EQ(regression->GetGrid().GetRowLabelSize(), 300);
    frame->Destroy();
    Settle();
    manager.SetModelController(nullptr);
}

namespace
{

/// The land systems, services and layers of the sample valley, with every table sized to them.
void FillAsTheSample(ParceliaUITest::PagesProject& project)
{
    // Four land systems, three services and two layers fix the sizes of all the tables below.
    // Those by land system have four rows; a regression row has three numbers, the constant and
    // one per layer; Demand has one row for each of three years and one column per service. When a
    // list here grows, the tables that depend on it must grow with it.
    project.block->landSystems.GetValue() = {"Forest", "Grassland mosaic", "Extensive cropland",
                                             "Intensive cropland"};
    project.block->services.GetValue() = {Parcelia::HxLandSystemService("Crop production"),
                                          Parcelia::HxLandSystemService("Livestock"),
                                          Parcelia::HxLandSystemService("Timber")};
    std::vector<Parcelia::HxSuitabilityLayer> layers(2);
    layers[0].Name = "Elevation";
    layers[0].Filename = HxFileName("/maps/elevation.asc");
    layers[1].Name = "Distance to road";
    layers[1].Filename = HxFileName("/maps/road_distance.asc");
    project.Interface<std::vector<Parcelia::HxSuitabilityLayer>>("SuitabilityLayers").SetValue(layers);
    project.Interface<Rows>("LUSOrder").SetValue(Rows(4, std::vector<double>(3, 1.0)));
    project.Interface<IntRows>("LUSConversion").SetValue(IntRows(4, std::vector<int>(3, 0)));
    project.Interface<std::vector<double>>("ElasticityParameters").SetValue({0.6, 0.3, 0.4, 0.8});
    project.Interface<IntRows>("ConversionMatrix").SetValue(IntRows(4, std::vector<int>(4, 1)));
    project.Interface<std::vector<double>>("NeighborhoodWeights").SetValue({0.3, 0.3, 0.3, 0.3});
    // Each list belongs to one land system and holds the indexes of those that contribute to it;
    // here each has only itself.
    project.Interface<IntRows>("ContributingLUs").SetValue({{0}, {1}, {2}, {3}});
    // Two weights in a row mean a radius of 2, because the number of weights is the radius.
    project.Interface<Rows>("Neighborhoods").SetValue(Rows(4, std::vector<double>{0.6, 0.3}));
    project.Interface<Rows>("SuitabilityRegressionParameters").SetValue(Rows(4, std::vector<double>(3, 0.5)));
    project.Interface<Rows>("Demand").SetValue(Rows(3, std::vector<double>(3, 30000.0)));
}

struct PageMaker
{
    // Used in the failure messages, and also compared with literal texts to pick out the pages
    // with extra checks. A changed name would switch those checks off without any failure.
    const char* name;
    std::function<wxWindow*(wxWindow*, Parcelia::HxParceliaUIManager*)> make;
};

// Hides the page's class behind one function type, so that pages of different classes fit in one
// array. The name is kept as a pointer and must outlive the maker, as a string literal does. The
// new page belongs to the parent it is given.
template <class Page> PageMaker MakerOf(const char* name)
{
    return {name, [](wxWindow* parent, Parcelia::HxParceliaUIManager* manager)
            {
                return new Page(parent, manager);
            }};
}

} // namespace

// Every header of every grid of the pages shows its text whole, on one line in the page area of a
// 1024 × 768 and of a 1600 × 1000 screen, broken at its spaces onto more lines where the page is
// narrower, and with every word whole where the columns then need more than the page's width.
TEST(HxParameterPagesGuiTest, ColumnHeadersShowTheirTextsWholeAtEveryWidth)
{
    ParceliaUITest::PagesProject project({Parcelia::HxLandSystemService("Crop production")});
    FillAsTheSample(project);
    auto& manager = Parcelia::HxParceliaUIManager::Instance();
    manager.SetModelController(&project.controller);
    const PageMaker pages[] = {
        MakerOf<Parcelia::HxSuitabilityLayersDialog>("suitability layers"),
        MakerOf<Parcelia::HxExclusionLayersDialog>("exclusion layers"),
        MakerOf<Parcelia::HxAreaRestrictionsLayersDialog>("area restriction layers"),
        MakerOf<Parcelia::HxLandSystemServicesDialog>("land use services"),
        MakerOf<Parcelia::HxLandSystemOrderDialog>("conversion order"),
        MakerOf<Parcelia::HxElasticityParametersDialog>("conversion resistance"),
        MakerOf<Parcelia::HxConversionMatrixDialog>("conversion matrix"),
        MakerOf<Parcelia::HxRegressionParametersDialog>("regression parameters"),
        MakerOf<Parcelia::HxNeighborhoodsDialog>("neighborhoods"),
        MakerOf<Parcelia::HxScenarioParametersDialog>("scenario parameters"),
    };
    // The page area of the desktop on the two screens, then narrower pages.
    const int widths[] = {758, 1335, 520, 300};
    // Four widths and ten pages make forty frames. Each page is built anew at its width, so no
    // column size is left over from another width.
    for (const int width : widths)
        for (const PageMaker& maker : pages)
        {
            const std::string where = std::string(maker.name) + " " + std::to_string(width) + " wide";
            auto* frame = new wxFrame(nullptr, wxID_ANY, "Page", wxPoint(0, 0), wxSize(width, 560));
            wxWindow* page = maker.make(frame, &manager);
            frame->Show();
            Settle();
            // A page can have more than one grid, as the neighborhoods page does with its weights
            // and its contributing land uses. A page on which none is found must fail, or the loop
            // below would check nothing.
            const std::vector<Parcelia::HxBCGPGridCtrl*> grids = ParceliaUITest::GridsOf(*page);
            ASSERT_FALSE(grids.empty()) << where;
            for (Parcelia::HxBCGPGridCtrl* grid : grids)
            {
                // Checks the headers and also returns the number of lines they take, which the
                // width rules below build on.
                const std::size_t lines = ParceliaUITest::ExpectWholeColumnHeaders(*grid, where);
                if (width >= 758)
                {
                    EXPECT_LE(lines, 1u) << where;
                }
                const std::string name = maker.name;
                // Picks the grids with one column for each of the four land systems. The name is
                // needed too, since the suitability layers page also has four columns; the column
                // count leaves out the weights grid of the neighborhoods page.
                const bool landSystemColumns = grid->GetNumberCols() == 4 && grid->GetRowLabelSize() > 0 &&
                                               (name == "conversion matrix" || name == "neighborhoods");
                if (width != 520 || !landSystemColumns)
                    continue;
                // The land systems' names take two lines, and the columns still share the grid's
                // width without scrolling.
                EXPECT_EQ(lines, 2u) << where;
                // The widths of the columns must add up to what the row headers leave free: with a
                // client width of 500 and headers of 150, to 350. More would bring a scroll bar,
                // less would leave a gap.
                int columns = 0;
                for (int col = 0; col < grid->GetNumberCols(); ++col)
                    columns += grid->GetColSize(col);
                EXPECT_EQ(columns, grid->GetClientSize().x - grid->GetRowLabelSize()) << where;
            }
            if (width == 520 && std::string(maker.name) == "conversion matrix")
                LandweaveDialogTest::ScreenshotSettled(*frame, "conversion_matrix_narrow");
            frame->Destroy();
            Settle();
        }
    manager.SetModelController(nullptr);
}

TEST(HxParameterPagesGuiTest, TheServicesOrderAndResistancePagesWriteTheirCells)
{
    {
        // Each block ends its project before the next one begins. Two at once would share the
        // manager, and the end of the first would take the controller away from the other.
        PageProject<Parcelia::HxLandSystemServicesDialog> project;
        auto& grid = project.page->GetGrid();
        ASSERT_EQ(grid.GetNumberCols(), 3);
        EXPECT_EQ(grid.GetColLabelValue(1), "Food");
        // At least the given 50 pixels, wider where the numbers need it.
        EXPECT_GE(grid.GetColSize(1), 50);
        EXPECT_EQ(grid.GetCellValue(1, 2), "2.50000");
        EXPECT_EQ(grid.GetCellBackgroundColour(1, 2), Highlight);
        EditCell(grid, 1, 2, 0.0);
        EXPECT_EQ(grid.GetCellBackgroundColour(1, 2), White);
        // Column 0 of the grid is not part of the table, so grid column 2 is index 1 of the row.
        EXPECT_EQ(project.Cached<Rows>("LUSOrder")[1][1], 0.0);
        LandweaveDialogTest::ScreenshotSettled(*project.frame, "land_use_services_page");
    }
    {
        PageProject<Parcelia::HxElasticityParametersDialog> project;
        auto& grid = project.page->GetGrid();
        EXPECT_EQ(dynamic_cast<wxStaticText*>(project.page->FindWindow(1023))->GetLabel(),
                  "Conversion resistance:");
        EXPECT_TRUE(grid.IsReadOnly(0, 0));
        // The number 0.125 is exact in binary, so the cached values can be compared with == and
        // need no tolerance.
        EditCell(grid, 2, 1, 0.125);
        EXPECT_EQ(project.Cached<std::vector<double>>("ElasticityParameters"),
                  (std::vector<double>{0.5, 0.25, 0.125}));
        LandweaveDialogTest::ScreenshotSettled(*project.frame, "conversion_resistance_page");
    }
    {
        // This page edits LUSConversion, a table of integers, while LUSOrder belongs to the
        // services page above. Its cells show no decimals, and again grid column 2 is index 1.
        PageProject<Parcelia::HxLandSystemOrderDialog> project;
        auto& grid = project.page->GetGrid();
        EXPECT_EQ(grid.GetCellValue(2, 2), "6");
        EditCell(grid, 2, 2, 9L);
        EXPECT_EQ(project.Cached<IntRows>("LUSConversion")[2][1], 9);
    }
}

TEST(HxParameterPagesGuiTest, TheRegressionParametersFollowTheLayersAndTheShowing)
{
    PageProject<Parcelia::HxRegressionParametersDialog> project;
    auto& page = *project.page;
    auto& grid = page.GetGrid();
    // FindWindow also finds hidden windows, so these two controls must exist on the page and must
    // not be shown.
    EXPECT_FALSE(page.FindWindow(Parcelia::HxRegressionParametersDialog::IDC_MANUAL)->IsShown());
    EXPECT_FALSE(page.FindWindow(Parcelia::HxRegressionParametersDialog::IDC_LOAD)->IsShown());
    // Without layers only the constant is left; each layer then adds a column, with layer i in
    // column i + 1.
    ASSERT_EQ(grid.GetNumberCols(), 1);
    EXPECT_EQ(grid.GetColLabelValue(0), "Constant");
    EXPECT_EQ(grid.GetRowHeaderText(2), "Urban");
    EXPECT_FALSE(grid.IsEditable());

    // Written through the port as the Parameter-selection page does: shows at the next showing.
    project.Interface<Rows>("SuitabilityRegressionParameters").SetValue({{0}, {2}, {0}});
    // Hiding first is needed: Show does nothing on a window that is already visible, and the page
    // would not be told to read the port again.
    page.Hide();
    page.Show();
    Settle();
    EXPECT_EQ(grid.GetCellBackgroundColour(1, 0), Highlight);
    EXPECT_NE(grid.GetCellBackgroundColour(0, 0), Highlight);

    // A layer added on the simulation thread: the page gets a column on the window thread.
    std::vector<Parcelia::HxSuitabilityLayer> layers(1);
    layers[0].Name = "Slope";
    std::thread worker(
        [&project, &layers] {
            project.Interface<std::vector<Parcelia::HxSuitabilityLayer>>("SuitabilityLayers")
                .SetValue(layers);
        });
    // The worker is joined before anything is checked, so the new layer has certainly been set.
    // The grid still has one column after that, because the page only queues the update; Settle
    // then carries it out on this thread, the one that may touch windows.
    worker.join();
    EXPECT_EQ(grid.GetNumberCols(), 1);
    Settle();
    ASSERT_EQ(grid.GetNumberCols(), 2);
    EXPECT_EQ(grid.GetColLabelValue(1), "Slope");
    LandweaveDialogTest::ScreenshotSettled(*project.frame, "regression_parameters_page");
}

TEST(HxParameterPagesGuiTest, TheScenarioParametersChooseTheDurationAndEditTheDemand)
{
    PageProject<Parcelia::HxScenarioParametersDialog> project;
    auto& page = *project.page;
    auto& grid = page.GetGrid();
    wxChoice& duration = page.GetDurationList();
    // The list offers 1 to 30 years, so index i means i + 1 years: "2" is index 1. The demand has
    // one row more than the duration, as the first year counts too: 2010 to 2012 makes three rows.
    ASSERT_EQ(duration.GetCount(), 30u);
    EXPECT_EQ(duration.GetStringSelection(), "2");
    ASSERT_EQ(grid.GetNumberRows(), 3);
    EXPECT_EQ(grid.GetRowHeaderText(2), "2012");
    EXPECT_EQ(grid.GetColLabelValue(0), "Food");

    // SetSelection sends no event, so the choice has to be reported by hand. Index 4 means five
    // years, which gives six rows and the end year 2010 + 5 = 2015.
    duration.SetSelection(4);
    wxCommandEvent chosen(wxEVT_CHOICE, duration.GetId());
    chosen.SetEventObject(&duration);
    duration.GetEventHandler()->ProcessEvent(chosen);
    Settle();
    ASSERT_EQ(grid.GetNumberRows(), 6);
    EXPECT_EQ(grid.GetRowHeaderText(5), "2015");
    EXPECT_EQ(grid.GetCellValue(5, 1), "1.00000");
    EXPECT_EQ(project.Cached<Parcelia::HxMainParceliaSettings>("MainSettings").EndYear, 2015);

    // The years are in the row headers here, not in a column of the grid, so grid cell (1, 1) is
    // Demand[1][1] without any shift.
    EditCell(grid, 1, 1, 8.25);
    EXPECT_EQ(project.Cached<Rows>("Demand")[1], (std::vector<double>{3, 8.25}));
    LandweaveDialogTest::ScreenshotSettled(*project.frame, "scenario_parameters_page");
}

TEST(HxParameterPagesGuiTest, TheNeighborhoodsPageEditsRadiusWeightsAndContributingLandUses)
{
    // Records the message boxes so that none waits for an answer. It is declared before the
    // project and so is still there when the page goes.
    LandweaveTest::ScriptedMessageBoxes boxes;
    PageProject<Parcelia::HxNeighborhoodsDialog> project(true, wxSize(560, 640));
    using Page = Parcelia::HxNeighborhoodsDialog;
    auto& page = *project.page;
    // Opening the page wrote nothing.
    EXPECT_FALSE(project.controller.IsUserInterfaceModified());
    auto* radius = dynamic_cast<wxTextCtrl*>(page.FindWindow(Page::IDC_RADIUS));
    auto* weight = dynamic_cast<wxTextCtrl*>(page.FindWindow(Page::IDC_WEIGHT));
    auto* spin = dynamic_cast<wxSpinButton*>(page.FindWindow(Page::IDC_RADIUS_SPIN));
    auto* landUse = dynamic_cast<wxChoice*>(page.FindWindow(Page::IDC_LAND_USE));
    auto* use = dynamic_cast<wxCheckBox*>(page.FindWindow(Page::IDC_USE_NEIGHBORHOOD));
    // The casts give null both for a missing control and for one of another class, so this one
    // check covers the two before the pointers are used.
    ASSERT_TRUE(radius && weight && spin && landUse && use);
    EXPECT_EQ(radius->GetValue(), "3");
    EXPECT_EQ(weight->GetValue(), "10");
    EXPECT_EQ(spin->GetMax(), 10);
    EXPECT_TRUE(use->GetValue());
    EXPECT_EQ(page.GetWeightsGrid().GetNumberRows(), 3);
    EXPECT_EQ(page.GetWeightsGrid().GetCellValue(2, 0), "Weight at distance 3");
    // Row 1 is a land system and column 0 one that contributes to it: the box is checked because
    // the list of land system 1 contains 0.
    EXPECT_EQ(page.GetContributingGrid().GetItemValue(1, 0), Parcelia::HxGridValue(true));

    // The spin arrows set the box's text, which resizes the weights.
    wxSpinEvent up(wxEVT_SPIN, spin->GetId());
    // The event carries the new position, 5, and the page copies it into the box. Growing the
    // radius from 3 to 5 keeps the three weights and adds two zeros.
    up.SetPosition(5);
    up.SetEventObject(spin);
    spin->GetEventHandler()->ProcessEvent(up);
    Settle();
    EXPECT_EQ(radius->GetValue(), "5");
    EXPECT_EQ(project.Cached<Rows>("Neighborhoods")[0], (std::vector<double>{1, 0.5, 0.25, 0, 0}));
    EXPECT_EQ(page.GetWeightsGrid().GetNumberRows(), 5);

    // A radius or weight out of range is refused with the framework's texts.
    radius->SetValue("12");
    weight->SetValue("150");
    Settle();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Please enter an integer between 0 and 10.");
    EXPECT_EQ(boxes.boxes[1].text, "Please enter a number between 0 and 100.");
    EXPECT_EQ(project.Cached<Rows>("Neighborhoods")[0].size(), 5u);
    EXPECT_EQ(project.Cached<std::vector<double>>("NeighborhoodWeights")[0], 10.0);
    // No Settle is needed before the check, because the text event is handled within SetValue.
    weight->SetValue("55");
    EXPECT_EQ(project.Cached<std::vector<double>>("NeighborhoodWeights")[0], 55.0);

    // Another land use shows its own values, writing nothing.
    int& changes = project.CountChanges("Neighborhoods");
    landUse->SetSelection(1);
    wxCommandEvent chosen(wxEVT_CHOICE, landUse->GetId());
    chosen.SetEventObject(landUse);
    landUse->GetEventHandler()->ProcessEvent(chosen);
    Settle();
    EXPECT_EQ(radius->GetValue(), "1");
    EXPECT_EQ(weight->GetValue(), "20");
    EXPECT_EQ(page.GetWeightsGrid().GetNumberRows(), 1);
    // Showing the other land use puts new texts into the boxes. If these were taken for edits,
    // they would be written back to the neighborhoods and counted here.
    EXPECT_EQ(changes, 0);
    // Row 0 holds the weight at distance 1 and column 1 the number, column 0 being its text. With
    // land use 1 chosen the edit must land in Neighborhoods[1][0].
    EditCell(page.GetWeightsGrid(), 0, 1, 0.125);
    EXPECT_EQ(project.Cached<Rows>("Neighborhoods")[1], (std::vector<double>{0.125}));

    // Row 2, column 0 of the contributing grid.
    EditCell(page.GetContributingGrid(), 2, 0, true);
    EXPECT_EQ(project.Cached<IntRows>("ContributingLUs"), (IntRows{{0}, {0, 1}, {0}}));
    LandweaveDialogTest::ScreenshotSettled(*project.frame, "neighborhoods_page");

    // "Use neighborhood" off disables the editing controls and writes 0; on again writes 1.
    use->SetValue(false);
    page.OnUseNeighborhood();
    for (int id : {Page::IDC_LAND_USE, Page::IDC_RADIUS, Page::IDC_RADIUS_SPIN, Page::IDC_WEIGHT})
        EXPECT_FALSE(page.FindWindow(id)->IsEnabled()) << id;
    EXPECT_FALSE(page.GetWeightsGrid().IsEnabled());
    EXPECT_FALSE(page.GetContributingGrid().IsEnabled());
    // The box itself must stay usable, or the neighborhoods could not be switched on again.
    EXPECT_TRUE(use->IsEnabled());
    EXPECT_EQ(project.Cached<Parcelia::HxMainParceliaSettings>("MainSettings").NeighbourhoodFunctionsEnabled,
              0);
    use->SetValue(true);
    page.OnUseNeighborhood();
    EXPECT_TRUE(page.FindWindow(Page::IDC_RADIUS)->IsEnabled());
    EXPECT_EQ(project.Cached<Parcelia::HxMainParceliaSettings>("MainSettings").NeighbourhoodFunctionsEnabled,
              1);
}

namespace
{

/// The help buttons below `parent`, depth first.
void FindHelpButtons(wxWindow& parent, std::vector<LandweaveMFCUISDK::Controls::HxHelpButton*>& buttons)
{
    // A button is added before the search goes down into its own children, and siblings keep the
    // order in which the parent lists them. The test pairs the buttons with the expected ids by
    // this order, so moving a control on a page can change the result.
    for (wxWindow* child : parent.GetChildren())
    {
        if (auto* button = dynamic_cast<LandweaveMFCUISDK::Controls::HxHelpButton*>(child))
            buttons.push_back(button);
        FindHelpButtons(*child, buttons);
    }
}

/// The parameter pages as the main window makes them, by their registered names.
wxWindow* MakeParameterPage(const std::string& name, wxWindow* parent, HxUIManager* manager)
{
    using namespace Parcelia;
    // The comparison is exact, and a name that is not listed gives null, which the test checks
    // before it uses the page. A new page belongs to its parent.
    if (name == "SuitabilityLayersDialog")
        return new HxSuitabilityLayersDialog(parent, manager);
    if (name == "ExclusionLayersDialog")
        return new HxExclusionLayersDialog(parent, manager);
    if (name == "AreaRestrictionsLayersDialog")
        return new HxAreaRestrictionsLayersDialog(parent, manager);
    if (name == "RegressionParametersDialog")
        return new HxRegressionParametersDialog(parent, manager);
    if (name == "LandSystemServicesDialog")
        return new HxLandSystemServicesDialog(parent, manager);
    if (name == "LandSystemOrderDialog")
        return new HxLandSystemOrderDialog(parent, manager);
    if (name == "ElasticityParametersDialog")
        return new HxElasticityParametersDialog(parent, manager);
    if (name == "ConversionMatrixDialog")
        return new HxConversionMatrixDialog(parent, manager);
    if (name == "NeighborhoodsDialog")
        return new HxNeighborhoodsDialog(parent, manager);
    if (name == "ScenarioParametersDialog")
        return new HxScenarioParametersDialog(parent, manager);
    return nullptr;
}

} // namespace

TEST(HxParameterPagesGuiTest, EveryPageExplainsItsFieldsThroughTheHelpButtonsOfItsTable)
{
    using LandweaveMFCUISDK::Controls::HxHelpButton;
    namespace HelpText = LandweaveMFCUISDK::Controls::HxHelpText;
    // The host starts the XML platform before any page shows; the tips read their file through it.
    LandweaveTest::EnsureXmlPlatform();
    // One project serves all the pages of this test, which only looks at them and edits nothing,
    // so no page depends on what an earlier one did.
    ParceliaUITest::PagesProject project;
    auto& manager = Parcelia::HxParceliaUIManager::Instance();
    manager.SetModelController(&project.controller);
    // The control each row's button follows; a page's only button sits at the right of its label.
    struct Case
    {
        const char* page;
        // The ids and the controls in rowOf go together by position and must be equally many,
        // because the loop over the buttons reads both with the same index.
        std::vector<std::string> ids;
        std::vector<int> rowOf;
    };
    const Case cases[] = {
        {"SuitabilityLayersDialog", {"suitability_layers"}, {Parcelia::HxLayerListDialog::LabelId}},
        {"ExclusionLayersDialog", {"exclusion_layers"}, {Parcelia::HxLayerListDialog::LabelId}},
        {"AreaRestrictionsLayersDialog", {"area_restriction"}, {Parcelia::HxLayerListDialog::LabelId}},
        {"RegressionParametersDialog",
         {"regression_parameters"},
         {Parcelia::HxRegressionParametersDialog::IDC_SUITABILITY_LABEL}},
        {"LandSystemServicesDialog", {}, {}},
        {"LandSystemOrderDialog",
         {"land_systems_order"},
         {Parcelia::GetLandSystemTableInfo(Parcelia::HxLandSystemTableKind::Order).labelId}},
        {"ElasticityParametersDialog",
         {"elasticity_parameters"},
         {Parcelia::GetLandSystemTableInfo(Parcelia::HxLandSystemTableKind::Resistance).labelId}},
        {"ConversionMatrixDialog",
         {"conversion_matrix"},
         {Parcelia::GetLandSystemTableInfo(Parcelia::HxLandSystemTableKind::Matrix).labelId}},
        {"NeighborhoodsDialog",
         {"neighborhoods_use_neighborhood", "neighborhoods_land_system", "neighborhoods_radius", "lu_weight",
          "neighborhoods_weight"},
         {1062, 1025, 1026, 1032, 1030}},
        {"ScenarioParametersDialog",
         {"scenario_parameters_duration", "scenario_parameters_demand"},
         {1034, 1037}},
    };
    // The buttons name the file beside the executable, while the expected texts are read from
    // PARCELIA_HELP_FILE. The tips can match only if both hold the same texts.
    const std::string helpFile = StdAppExecutableDir() + "/parcelia.xml";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(Parcelia::GetPageHelpIds(c.page), c.ids);
        auto* frame = new wxFrame(nullptr, wxID_ANY, c.page, wxPoint(0, 0), wxSize(640, 520));
        wxWindow* page = MakeParameterPage(c.page, frame, &manager);
        ASSERT_NE(page, nullptr);
        frame->Show();
        Settle();
        std::vector<HxHelpButton*> buttons;
        FindHelpButtons(*page, buttons);
        // The sizes must agree before the loop, since it reads the ids by the button's index. For
        // the services page both are 0 and the loop does not run.
        ASSERT_EQ(buttons.size(), c.ids.size());
        for (std::size_t i = 0; i < buttons.size(); ++i)
        {
            SCOPED_TRACE(c.ids[i]);
            HxHelpButton& button = *buttons[i];
            EXPECT_EQ(button.GetHelpStringId(), c.ids[i]);
            EXPECT_EQ(button.GetHelpStringFile(), helpFile);
            EXPECT_EQ(button.GetId(), 1234);
            EXPECT_EQ(button.GetSize(), wxSize(16, 16));
            const std::string text = HelpText::LoadSingleString(PARCELIA_HELP_FILE, c.ids[i]);
            // Searching backwards from position 0 tests only whether the text begins with these
            // words. Without this check a missing id could pass, since the button's tip might hold
            // the very same message.
            ASSERT_EQ(text.rfind("Unknown id", 0), std::string::npos);
            EXPECT_EQ(button.GetTipText(), text);

            // The pointer over the button shows the text.
            wxMouseEvent move(wxEVT_MOTION);
            // The point (8, 8) is the middle of the button, whose size was checked to be 16 by 16.
            move.SetPosition(wxPoint(8, 8));
            button.GetEventHandler()->ProcessEvent(move);
            ASSERT_NE(button.GetToolTip(), nullptr);
            EXPECT_TRUE(button.GetToolTip()->IsShown());
            EXPECT_EQ(button.GetToolTip()->GetText(), text);
            if (std::string(c.page) == "NeighborhoodsDialog" && i == 2)
                LandweaveDialogTest::ScreenshotSettled(*frame, "neighborhoods_help_tip");
            // Closes the tip before the next button is tried, so that it is not left open over the
            // page or when the frame goes.
            button.GetToolTip()->HideTip();

            wxWindow* field = page->FindWindow(c.rowOf[i]);
            ASSERT_NE(field, nullptr);
            // Screen coordinates are used because the button and the field need not have the same
            // parent. They are on one row when their middles differ by less than the taller one's
            // height: a field at y 100, 24 high, and a button at y 104, 16 high, both have their
            // middle at 112.
            const wxRect fieldRect = field->GetScreenRect();
            const wxRect help = button.GetScreenRect();
            EXPECT_GE(help.x, fieldRect.GetRight()) << "right of its row's first control";
            EXPECT_LT(std::abs((help.y + help.height / 2) - (fieldRect.y + fieldRect.height / 2)),
                      std::max(fieldRect.height, help.height))
                << "on its row";
        }
        // The page goes while the manager still has its controller; only after the last case is
        // that set back to null.
        frame->Destroy();
        Settle();
    }
    manager.SetModelController(nullptr);
}

} // namespace HxParameterPagesGuiTests
