// The regression analysis in the desktop from end to end on a copy of the land-system sample: the
// Sampling page of the land-system user interface takes a sample of both suitability maps under the
// working box, saves it and fills the correlation grid; the Parameter-selection page fits land use 1
// on both maps and writes the coefficients into the model, whose run hands them to the allocation
// program and completes.
//
// The plug-in's pages are reached as the user reaches them, through the main window's navigation,
// and driven through their controls only: the plug-in's own classes live in its module.

#include "DesktopSampleTestSupport.h"

#include "HxDesktopParts.h"
#include "HxLandweaveHost.h"
#include "HxMainFrame.h"
#include "HxMainToolbar.h"
#include "HxSimulationControl.h"
#include "HxSimulationProgressDlg.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxIconList.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxParamInterfacePort.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveTestSupport.h"

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/grid.h>
#include <wx/mdi.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <tuple>

namespace HxRegressionEndToEndGuiTests
{

namespace fs = std::filesystem;

using namespace HostTest;

namespace
{
using Rows = std::vector<std::vector<double>>;



/// Presses button `id` of `page` as a click does: its command event.
void Press(wxWindow& page, int id)
{
    wxWindow* button = page.FindWindow(id);
    ASSERT_NE(nullptr, button) << id;
    ASSERT_TRUE(button->IsEnabled()) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    Settle();
}

/// Ticks the box of `row` in a page's grid as an edit of the cell does.
void Tick(wxGrid& grid, int row, bool on)
{
    grid.GetTable()->SetValueAsBool(row, 0, on);
    wxGridEvent changed(grid.GetId(), wxEVT_GRID_CELL_CHANGED, &grid, row, 0);
    grid.GetEventHandler()->ProcessEvent(changed);
    Settle();
}

/// The display as it is now, as `<LANDWEAVE_SCREENSHOT_DIR>/<name>.png` when asked for. An outside
/// program grabs it, since the toolkit's screen context shows the display only once a process.
void Screenshot(const std::string& name)
{
    const char* folder = std::getenv("LANDWEAVE_SCREENSHOT_DIR");
    if (folder == nullptr)
        return;
    Settle();
    const std::string command = "import -window root '" + std::string(folder) + "/" + name + ".png'";
    EXPECT_EQ(0, std::system(command.c_str())) << command;
}

/// The rows of numbers of a comma-separated file.
Rows ReadCsv(const fs::path& file)
{
    Rows rows;
    std::istringstream in(LandweaveTest::ReadTextFile(file.string()));
    for (std::string line; std::getline(in, line);)
    {
        std::vector<double> row;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');)
            row.push_back(std::stod(field));
        rows.push_back(row);
    }
    return rows;
}

/// The cells of an Arc/Info ASCII grid, row by row, without its six header lines.
std::vector<double> ReadAsciiCells(const fs::path& file)
{
    std::istringstream in(LandweaveTest::ReadTextFile(file.string()));
    std::string key;
    std::string value;
    for (int i = 0; i < 6; ++i)
        in >> key >> value;
    std::vector<double> cells;
    for (double cell = 0; in >> cell;)
        cells.push_back(cell);
    return cells;
}

/// The constant and coefficients of land use `landUse` in the allocation program's regression file,
/// the factors by number.
std::map<std::string, double> ReadRegression(const fs::path& file, int landUse)
{
    std::map<std::string, double> terms;
    std::istringstream in(LandweaveTest::ReadTextFile(file.string()));
    bool inside = false;
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "LU_ID")
        {
            int id = -1;
            words >> id;
            inside = id == landUse;
        }
        else if (inside && word == "CONSTANT")
            words >> terms["constant"];
        else if (inside && word == "COEFFICIENT")
        {
            double coefficient = 0;
            std::string factor;
            int number = -1;
            words >> coefficient >> factor >> number;
            terms["factor " + std::to_string(number)] = coefficient;
        }
    }
    return terms;
}

/// Remembers the titles of the dialogs shown while it lives.
class ShownDialogs : public wxEventFilter
{
public:
    ShownDialogs() { wxEvtHandler::AddFilter(this); }
    ~ShownDialogs() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_SHOW && static_cast<wxShowEvent&>(event).IsShown())
            if (auto* dialog = dynamic_cast<wxDialog*>(event.GetEventObject()))
                titles.push_back(dialog->GetTitle().utf8_string());
        return Event_Skip;
    }

    std::vector<std::string> titles;
};

class RegressionEndToEndTest : public DesktopSampleTest
{
protected:
    /// The model's regression parameters, one row per land use.
    Rows RegressionParameters()
    {
        auto* port = dynamic_cast<HxParamInterfacePort<Rows>*>(
            host->GetProject()->GetModelController().FindInterfacePort("SuitabilityRegressionParameters",
                                                                       "Parcelia"));
        EXPECT_NE(nullptr, port);
        return port != nullptr ? port->GetValue() : Rows();
    }

};

TEST_F(RegressionEndToEndTest, SamplesFitsAndRunsTheModelWithTheNewCoefficients)
{
    WriteProfile(folders, "Landweave",
                 "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n");
    const std::set<std::string> checkoutBefore = Listing(Checkout());
    const std::string file = SampleCopy("regression");
    const fs::path copy = fs::path(file).parent_path();

    const std::string projectBefore = LandweaveTest::ReadTextFile(file);
    HxHostParts parts = DesktopTestParts(folders);
    parts.commandLine = [file]
    {
        return file;
    };
    host = std::make_unique<HxLandweaveHost>(parts);
    ASSERT_TRUE(host->InitInstance());
    ASSERT_TRUE(PumpUntil([&] { return !Frame().GetLifeCycle().IsOpening(); }, 60));
    ASSERT_TRUE(Frame().GetLifeCycle().IsReady())
        << (boxes.boxes.empty() ? std::string() : boxes.boxes[0].text);
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }, 60));
    ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    wxMDIChildFrame* mainWindow = ChildFrame("Main window");
    ASSERT_NE(nullptr, mainWindow);
    mainWindow->Maximize();
    const Rows parametersBefore = RegressionParameters();
    ASSERT_EQ(4u, parametersBefore.size());

    // "Regression analysis" opens on its first page, "Sampling", with both maps ticked as the project
    // stores them and no sample yet.
    auto* navigation = FindBelow<wxNotebook>(*mainWindow);
    ASSERT_NE(nullptr, navigation);
    navigation->SetSelection(1);
    Settle();
    wxWindow* sampling = mainWindow->FindWindow("SamplingDialog");
    ASSERT_NE(nullptr, sampling);
    ASSERT_TRUE(sampling->IsShown());
    auto* samplingGrid = FindBelow<wxGrid>(*sampling);
    ASSERT_NE(nullptr, samplingGrid);
    ASSERT_EQ(2, samplingGrid->GetNumberRows());
    EXPECT_EQ("Elevation", samplingGrid->GetColLabelValue(2));
    EXPECT_EQ("Distance to road", samplingGrid->GetColLabelValue(3));
    EXPECT_TRUE(samplingGrid->GetTable()->GetValueAsBool(0, 0));
    EXPECT_TRUE(samplingGrid->GetTable()->GetValueAsBool(1, 0));
    auto* status = dynamic_cast<wxStaticText*>(sampling->FindWindow(1050));
    ASSERT_NE(nullptr, status);
    EXPECT_EQ("No sample taken yet", status->GetLabel());

    // "Take sample" works under the working box, which closes by itself.
    {
        ShownDialogs shown;
        Press(*sampling, 1046);
        EXPECT_EQ(std::vector<std::string>{"Taking samples..."}, shown.titles);
    }
    ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    EXPECT_EQ("Sample OK", status->GetLabel());
    EXPECT_EQ(wxColour(76, 216, 76), status->GetForegroundColour());

    // "Save sample" writes one file per land use: the land use, then the two maps' values of one
    // sampled cell a line.
    const fs::path saved = copy / "samples" / "valley.csv";
    fs::create_directories(saved.parent_path());
    boxes.ChooseFile(saved.string());
    Press(*sampling, 1047);
    ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    const std::vector<double> landUse = ReadAsciiCells(copy / "maps" / "landsystems.asc");
    const std::vector<double> elevation = ReadAsciiCells(copy / "maps" / "elevation.asc");
    const std::vector<double> road = ReadAsciiCells(copy / "maps" / "road_distance.asc");
    ASSERT_EQ(landUse.size(), elevation.size());
    ASSERT_EQ(landUse.size(), road.size());
    std::set<std::tuple<double, double, double>> cells;
    // The grid driver holds the maps' decimals in single precision: the sample has them so.
    for (std::size_t i = 0; i < landUse.size(); ++i)
        cells.emplace(landUse[i], static_cast<float>(elevation[i]), static_cast<float>(road[i]));
    for (int k = 0; k < 4; ++k)
    {
        const fs::path classFile = copy / "samples" / ("valley_" + std::to_string(k) + ".csv");
        ASSERT_TRUE(fs::exists(classFile)) << classFile;
        const Rows rows = ReadCsv(classFile);
        EXPECT_GT(rows.size(), 10u) << k;
        int present = 0;
        for (const std::vector<double>& row : rows)
        {
            ASSERT_EQ(3u, row.size()) << k;
            // Every line is one cell of the maps: its land use with its own elevation and distance,
            // each written as its map holds it.
            EXPECT_EQ(1u, cells.count({row[0], static_cast<float>(row[1]), static_cast<float>(row[2])}))
                << k << ": " << row[0] << "," << row[1] << "," << row[2];
            present += row[0] == k ? 1 : 0;
        }
        EXPECT_GT(present, 0) << k;
        EXPECT_LT(present, static_cast<int>(rows.size())) << k;
    }

    // "Update correlation matrix": r² of the two maps on and below the diagonal, nothing above.
    {
        ShownDialogs shown;
        Press(*sampling, 1045);
        EXPECT_EQ(std::vector<std::string>{"Calculating correlation matrix..."}, shown.titles);
    }
    ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    EXPECT_EQ(1.0, samplingGrid->GetTable()->GetValueAsDouble(0, 2));
    EXPECT_EQ(1.0, samplingGrid->GetTable()->GetValueAsDouble(1, 3));
    const double squared = samplingGrid->GetTable()->GetValueAsDouble(1, 2);
    EXPECT_GE(squared, 0.0);
    EXPECT_LT(squared, 1.0);
    EXPECT_NE("N/A", samplingGrid->GetCellValue(1, 2));
    EXPECT_EQ("", samplingGrid->GetCellValue(0, 3));
    // The grid's columns fill its width; the page still fits the main window, so the user sees the
    // whole grid without scrolling.
    EXPECT_LE(sampling->GetBestSize().x, sampling->GetParent()->GetClientSize().x);
    EXPECT_LE(samplingGrid->GetScreenRect().GetRight(), sampling->GetParent()->GetScreenRect().GetRight());
    Screenshot("regression-sampling-page");

    // "Parameter selection", the group's second page: land use 1 on both maps.
    auto* pages = dynamic_cast<LandweaveMFCUISDK::HxIconList*>(navigation->GetPage(1));
    ASSERT_NE(nullptr, pages);
    pages->SelectIcon(1);
    Settle();
    wxWindow* selection = mainWindow->FindWindow("ParameterSelectionDialog");
    ASSERT_NE(nullptr, selection);
    ASSERT_TRUE(selection->IsShown());
    EXPECT_FALSE(sampling->IsShown());
    auto* choice = dynamic_cast<wxChoice*>(selection->FindWindow(1025));
    ASSERT_NE(nullptr, choice);
    ASSERT_EQ(4u, choice->GetCount());
    choice->SetSelection(1);
    wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
    chosen.SetEventObject(choice);
    chosen.SetInt(1);
    choice->GetEventHandler()->ProcessEvent(chosen);
    Settle();
    auto* selectionGrid = FindBelow<wxGrid>(*selection);
    ASSERT_NE(nullptr, selectionGrid);
    ASSERT_EQ(3, selectionGrid->GetNumberRows());
    EXPECT_EQ("Constant", selectionGrid->GetCellValue(0, 1));
    EXPECT_EQ("Elevation", selectionGrid->GetCellValue(1, 1));
    EXPECT_EQ("Distance to road", selectionGrid->GetCellValue(2, 1));
    for (int row : {1, 2})
        if (!selectionGrid->GetTable()->GetValueAsBool(row, 0))
            Tick(*selectionGrid, row, true);
    ASSERT_TRUE(selectionGrid->GetTable()->GetValueAsBool(1, 0));
    ASSERT_TRUE(selectionGrid->GetTable()->GetValueAsBool(2, 0));

    {
        ShownDialogs shown;
        Press(*selection, 1048);
        EXPECT_EQ(std::vector<std::string>{"Calculating regression parameters..."}, shown.titles);
    }
    ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    std::vector<double> coefficients;
    for (int row = 0; row < 3; ++row)
        coefficients.push_back(selectionGrid->GetTable()->GetValueAsDouble(row, 2));
    for (double coefficient : coefficients)
        EXPECT_TRUE(std::isfinite(coefficient) && coefficient != 0.0) << coefficient;
    const std::string auc =
        dynamic_cast<wxStaticText*>(selection->FindWindow(1047))->GetLabel().utf8_string();
    EXPECT_EQ(0u, auc.rfind("AUC: 0.", 0)) << auc;
    EXPECT_LE(selection->GetBestSize().x, selection->GetParent()->GetClientSize().x);
    Screenshot("regression-parameter-selection-page");

    // The fit is R's glm on the saved sample of land use 1.
    if (std::system("Rscript --version > /dev/null 2>&1") == 0)
    {
        const fs::path script = copy / "glm.R";
        const fs::path result = copy / "glm.txt";
        std::ofstream(script) << "d <- read.csv('" << (copy / "samples" / "valley_1.csv").string()
                              << "', header = FALSE)\n"
                                 "f <- glm(I(trunc(V1) == 1) ~ V2 + V3, data = d, family = binomial())\n"
                                 "writeLines(sprintf('%.17g', coef(f)), '"
                              << result.string() << "')\n";
        ASSERT_EQ(0, std::system(("Rscript '" + script.string() + "' > /dev/null 2>&1").c_str()));
        std::istringstream in(LandweaveTest::ReadTextFile(result.string()));
        for (std::size_t i = 0; i < coefficients.size(); ++i)
        {
            double expected = 0;
            ASSERT_TRUE(in >> expected) << i;
            EXPECT_NEAR(coefficients[i], expected, std::max(1e-9, 1e-6 * std::fabs(expected))) << i;
        }
    }

    // "Use these parameters" writes the fit into row 1 of the model's regression parameters only.
    Press(*selection, 1046);
    ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    const Rows parameters = RegressionParameters();
    ASSERT_EQ(4u, parameters.size());
    EXPECT_EQ(coefficients, parameters[1]);
    for (std::size_t k : {0u, 2u, 3u})
        EXPECT_EQ(parametersBefore[k], parameters[k]) << k;

    // The "Regression parameters" page (third group, first icon) shows the new row, its non-zero
    // coefficients highlighted as every non-zero coefficient is.
    navigation->SetSelection(2);
    Settle();
    auto* parameterPages = dynamic_cast<LandweaveMFCUISDK::HxIconList*>(navigation->GetPage(2));
    ASSERT_NE(nullptr, parameterPages);
    parameterPages->SelectIcon(0);
    Settle();
    wxWindow* regressionPage = mainWindow->FindWindow("RegressionParametersDialog");
    ASSERT_NE(nullptr, regressionPage);
    ASSERT_TRUE(regressionPage->IsShown());
    auto* regressionGrid = FindBelow<wxGrid>(*regressionPage);
    ASSERT_NE(nullptr, regressionGrid);
    ASSERT_EQ(4, regressionGrid->GetNumberRows());
    ASSERT_EQ(3, regressionGrid->GetNumberCols());
    const wxColour highlighted = regressionGrid->GetCellBackgroundColour(1, 0);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(wxString::Format("%.5f", coefficients[k]), regressionGrid->GetCellValue(1, k)) << k;
        EXPECT_EQ(highlighted, regressionGrid->GetCellBackgroundColour(1, k)) << k;
    }
    for (int row : {0, 2, 3})
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(parametersBefore[row][k] != 0.0,
                      regressionGrid->GetCellBackgroundColour(row, k) == highlighted)
                << row << "," << k;
    Screenshot("regression-parameters-page");

    // Run: the model's pass writes the new coefficients into the allocation program's regression
    // file, and the run completes.
    Settle();
    wxWindow* run = Frame().GetToolbar().FindWindow(HxSimulationControl::ToolRunOfMode1);
    ASSERT_NE(nullptr, run);
    wxCommandEvent click(wxEVT_BUTTON, run->GetId());
    click.SetEventObject(run);
    run->GetEventHandler()->ProcessEvent(click);
    ASSERT_TRUE(PumpUntil([&] { return Frame().GetProgressBox().IsShown() || !Idle(); }));
    ASSERT_TRUE(PumpUntil(
        [&] { return Idle() && !Frame().GetProgressBox().IsShown() && Frame().wxWindow::IsEnabled(); }, 300));
    Settle();
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Model run complete; model results are stored in the project's working directory.",
              boxes.boxes[0].text);
    EXPECT_TRUE(fs::exists(copy / "work" / "cov_all.10.asc"));
    const std::map<std::string, double> written = ReadRegression(copy / "work" / "alloc1.reg", 1);
    const std::map<std::string, double> expected = {
        {"constant", coefficients[0]}, {"factor 0", coefficients[1]}, {"factor 1", coefficients[2]}};
    EXPECT_EQ(expected, written);
    const std::map<std::string, double> other = ReadRegression(copy / "work" / "alloc1.reg", 2);
    EXPECT_EQ((std::map<std::string, double>{{"constant", parametersBefore[2][0]},
                                             {"factor 0", parametersBefore[2][1]},
                                             {"factor 1", parametersBefore[2][2]}}),
              other);
    Screenshot("regression-after-run");

    // Leaving without saving keeps the project file and the checkout as they were.
    boxes.Answer(LandweaveLib::UI::IDNO);
    Frame().Close();
    Settle();
    EXPECT_EQ(0, host->ExitInstance());
    host.reset();
    EXPECT_EQ(projectBefore, LandweaveTest::ReadTextFile(file));
    EXPECT_EQ(checkoutBefore, Listing(Checkout()));
}

} // namespace

} // namespace HxRegressionEndToEndGuiTests
