// The desktop from end to end on a copy of the land-system sample: the program opens the project
// from its command line with the land-system user interface, runs it from the tool bar with the busy
// box and progress lines, tells the user the run is complete, and the land-use maps page opens the
// final land-use map, which the display shows in its legend's colours cell by cell. The headless
// runner gives the same map; leaving without saving changes nothing outside the test's folders.
//
// The display's picture is grabbed once (later grabs of a process repeat the first), so this program
// holds this one test.

#include "DesktopSampleTestSupport.h"

#include "HxDesktopParts.h"
#include "HxLandweaveHost.h"
#include "HxMainFrame.h"
#include "HxMainToolbar.h"
#include "HxSimulationControl.h"
#include "HxSimulationProgressDlg.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxRedirect.h"
#include "LandweaveMFCUISDK/HxUIManager.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingBuffer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerView.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerViewPresenter.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxOutputPort.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveTestSupport.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/mdi.h>
#include <wx/notebook.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

namespace HxDesktopEndToEndGuiTests
{

namespace fs = std::filesystem;

using namespace HostTest;

namespace
{
/// Whether `line` reads "hh:mm:ss<tab>" followed by some text, as a progress line does.
bool IsProgressLine(const std::string& line)
{
    if (line.size() < 10 || line[2] != ':' || line[5] != ':' || line[8] != '\t')
        return false;
    for (std::size_t i : {0, 1, 3, 4, 6, 7})
        if (!std::isdigit(static_cast<unsigned char>(line[i])))
            return false;
    return true;
}




/// Presses `button` as a click does: its command event.
void Press(wxWindow& button)
{
    wxCommandEvent click(wxEVT_BUTTON, button.GetId());
    click.SetEventObject(&button);
    button.GetEventHandler()->ProcessEvent(click);
}

/// An Arc/Info ASCII grid: its header values and its cells as written.
struct AsciiGrid
{
    int cols = 0;
    int rows = 0;
    double xll = 0;
    double yll = 0;
    double cellSize = 0;
    std::string noData;
    std::vector<std::string> cells;

    static AsciiGrid Read(const std::string& file)
    {
        AsciiGrid grid;
        std::istringstream in(LandweaveTest::ReadTextFile(file));
        std::string key;
        for (int i = 0; i < 6 && in >> key; ++i)
        {
            if (key == "ncols")
                in >> grid.cols;
            else if (key == "nrows")
                in >> grid.rows;
            else if (key == "xllcorner")
                in >> grid.xll;
            else if (key == "yllcorner")
                in >> grid.yll;
            else if (key == "cellsize")
                in >> grid.cellSize;
            else
                in >> grid.noData;
        }
        for (std::string cell; in >> cell;)
            grid.cells.push_back(cell);
        return grid;
    }

    const std::string& At(int row, int col) const
    {
        return cells.at(static_cast<std::size_t>(row * cols + col));
    }
    bool IsNoData(int row, int col) const { return std::stod(At(row, col)) == std::stod(noData); }
};

std::string Html(std::uint32_t bgr)
{
    return wxColour(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF)
        .GetAsString(wxC2S_HTML_SYNTAX)
        .ToStdString();
}

std::string PixelAt(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y))
        .GetAsString(wxC2S_HTML_SYNTAX)
        .ToStdString();
}

class DesktopEndToEndTest : public DesktopSampleTest
{
protected:
    HxSimulationProgressDlg& Box() { return Frame().GetProgressBox(); }
};

TEST_F(DesktopEndToEndTest, RunsTheSampleFromTheToolBarAndShowsTheFinalLandUseMapOfTheRun)
{
    WriteProfile(folders, "Landweave",
                 "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n");
    const std::set<std::string> checkoutBefore = Listing(Checkout());
    const std::string file = SampleCopy("desktop");
    const fs::path copy = fs::path(file).parent_path();
    const std::string projectBefore = LandweaveTest::ReadTextFile(file);

    // Start-up opens the command line's project with the land-system user interface.
    host = std::make_unique<HxLandweaveHost>(Parts(file));
    ASSERT_TRUE(host->InitInstance());
    ASSERT_TRUE(PumpUntil([&] { return !Frame().GetLifeCycle().IsOpening(); }, 60));
    ASSERT_TRUE(Frame().GetLifeCycle().IsReady())
        << (boxes.boxes.empty() ? std::string() : boxes.boxes[0].text);
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }, 60)); // the update after opening
    ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    wxMDIChildFrame* mainWindow = ChildFrame("Main window");
    ASSERT_NE(nullptr, mainWindow);

    // The model is static: the tool bar offers the run of mode 1.
    Settle();
    wxWindow* run = Frame().GetToolbar().FindWindow(HxSimulationControl::ToolRunOfMode1);
    ASSERT_NE(nullptr, run);
    EXPECT_TRUE(run->IsShown());
    EXPECT_FALSE(Frame().GetToolbar().FindWindow(HxSimulationControl::ToolRun)->IsShown());

    // Before the run the page's final map button is disabled.
    wxWindow* page = mainWindow->FindWindow("LandUseMapsDialog");
    ASSERT_NE(nullptr, page);
    wxWindow* finalButton = page->FindWindow(1056);
    ASSERT_NE(nullptr, finalButton);
    EXPECT_FALSE(finalButton->IsEnabled());
    EXPECT_TRUE(page->FindWindow(1055)->IsEnabled());

    // Run: from the start to the end time, each pass running the allocation program over the whole
    // period or, when its inputs are those of the last run, keeping that run's maps, under the busy
    // box with the main window disabled.
    Press(*run);
    ASSERT_TRUE(PumpUntil([&] { return Box().IsShown() || Idle(); }));
    EXPECT_TRUE(Box().IsShown());
    EXPECT_EQ(1, Box().GetMode());
    EXPECT_EQ("Simulation in progress, please wait...",
              Box().FindWindow(HxSimulationProgressDlg::IDC_MESSAGE)->GetLabel().ToStdString(wxConvUTF8));
    EXPECT_FALSE(Frame().wxWindow::IsEnabled());
    ASSERT_TRUE(PumpUntil([&] { return Idle() && !Box().IsShown() && Frame().wxWindow::IsEnabled(); }, 300));
    Settle();

    // The progress lines of the run reached the box's details: "hh:mm:ss<tab>task ...".
    const std::string details = Box().GetDetailsText();
    std::istringstream lines(details);
    int progressLines = 0;
    for (std::string line; std::getline(lines, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        EXPECT_TRUE(IsProgressLine(line)) << line;
        ++progressLines;
    }
    EXPECT_GT(progressLines, 0) << details;

    // One box tells the user where the results are.
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Model run complete; model results are stored in the project's working directory.",
              boxes.boxes[0].text);

    // The final map is the one the block names.
    using FilePort = HxOutputPort<LandweaveLib::File::HxFileName>;
    auto* port = dynamic_cast<FilePort*>(
        host->GetProject()->GetModelController().FindOutputPort("FinalLandUseMapFilename", "Parcelia"));
    ASSERT_NE(nullptr, port);
    const std::string finalMap = port->GetValue().GetPath().string();
    EXPECT_EQ(fs::path(finalMap).lexically_normal(), (copy / "work" / "cov_all.10.asc").lexically_normal());
    ASSERT_TRUE(fs::exists(finalMap));

    // The page "3,0" opens it in the window "Final land use map".
    auto* navigation = FindBelow<wxNotebook>(*mainWindow);
    ASSERT_NE(nullptr, navigation);
    navigation->SetSelection(3);
    Settle();
    ASSERT_TRUE(page->IsShown());
    ASSERT_TRUE(PumpUntil([&] { return finalButton->IsEnabled(); }));
    Press(*finalButton);
    Settle();
    HxUIManager* manager = host->GetProject()->GetUIManager();
    ASSERT_NE(nullptr, manager);
    auto* layerWindow = dynamic_cast<HxLayerWindow*>(manager->GetWindow("LayerWindowfuture_land_use_map"));
    ASSERT_NE(nullptr, layerWindow);
    EXPECT_EQ("Final land use map", layerWindow->GetWindowTitle());

    // The display shows every cell in the colour that land_use.txt gives its value, no data white.
    HxLayerView* view = layerWindow->GetView();
    ASSERT_NE(nullptr, view);
    const std::shared_ptr<HxDrawingBuffer> buffer = view->GetPresenter().GetBuffer();
    ASSERT_TRUE(PumpUntil([&] { return buffer->GetImage() != nullptr && !buffer->IsBusy(); }, 60));
    view->Refresh();
    Settle();
    Settle();
    const wxRect rect = view->GetScreenRect();
    wxBitmap grabbed(rect.width, rect.height, 24);
    {
        wxScreenDC screen;
        wxMemoryDC memory(grabbed);
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    const wxImage shown = grabbed.ConvertToImage();
    if (const char* folder = std::getenv("LANDWEAVE_SCREENSHOT_DIR"))
        shown.SaveFile(wxString::FromUTF8(std::string(folder) + "/desktop-final-land-use-map.png"),
                       wxBITMAP_TYPE_PNG);

    const AsciiGrid map = AsciiGrid::Read(finalMap);
    ASSERT_GT(map.rows, 0);
    ASSERT_EQ(static_cast<std::size_t>(map.rows * map.cols), map.cells.size());
    HxMapLegend legend;
    ASSERT_TRUE(legend.Read((copy / "Legends" / "land_use.txt").string().c_str()));
    const HxPixel2WorldCoorConv& conversion = view->GetPresenter().GetConversion();
    const HxPixelRect client = view->GetPresenter().GetGeometry().GetClientRect();
    int checked = 0;
    int noData = 0;
    for (int r = 0; r < map.rows; ++r)
        for (int c = 0; c < map.cols; ++c)
        {
            const double left = map.xll + c * map.cellSize;
            const double top = map.yll + (map.rows - r) * map.cellSize;
            const HxPixelPoint topLeft = conversion.World2Pixel(HxWorldPoint(left, top));
            const HxPixelPoint bottomRight =
                conversion.World2Pixel(HxWorldPoint(left + map.cellSize, top - map.cellSize));
            const HxPixelPoint centre =
                conversion.World2Pixel(HxWorldPoint(left + map.cellSize / 2, top - map.cellSize / 2));
            // Only a centre at least one pixel inside the cell's pixels, on the view, tells its colour.
            if (centre.x - topLeft.x < 1 || bottomRight.x - 1 - centre.x < 1 || centre.y - topLeft.y < 1 ||
                bottomRight.y - 1 - centre.y < 1 || centre.x < client.left || centre.y < client.top ||
                centre.x >= std::min(client.right, shown.GetWidth()) ||
                centre.y >= std::min(client.bottom, shown.GetHeight()))
                continue;
            const bool empty = map.IsNoData(r, c);
            noData += empty ? 1 : 0;
            const std::string expected = empty ? "#FFFFFF" : Html(legend.GetColor(std::stod(map.At(r, c))));
            EXPECT_EQ(expected, PixelAt(shown, centre.x, centre.y))
                << "cell " << r << "," << c << " = " << map.At(r, c);
            ++checked;
        }
    EXPECT_GT(checked, map.rows * map.cols / 2);
    EXPECT_GT(noData, 0); // the cells outside the study area are among them

    // Run again: the model goes back to its start and runs a pass a year to 2020, each running the
    // allocation program or keeping the maps of the last run, and one box once the run has ended.
    // The open window of the final map is made anew over the run's result.
    bool oldWindowGone = false;
    layerWindow->SignalDestroyed().connect([&](HxLayerWindow*) { oldWindowGone = true; });
    int passes = 0;
    host->GetProject()->GetModelController().m_UIStepDone.connect(
        [&](boost::posix_time::ptime, HxModelController::ComputationPhase phase)
        { passes += phase == HxModelController::EStep ? 1 : 0; });
    Press(*run);
    ASSERT_TRUE(PumpUntil([&] { return Idle() && !Box().IsShown() && Frame().wxWindow::IsEnabled(); }, 300));
    ASSERT_TRUE(
        PumpUntil([&] { return oldWindowGone && manager->GetWindow("LayerWindowfuture_land_use_map"); }));
    EXPECT_EQ(10, passes);
    EXPECT_EQ(Engine().GetSimulationTime(), boost::posix_time::ptime(boost::gregorian::date(2020, 1, 1)));
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ("Model run complete; model results are stored in the project's working directory.",
              boxes.boxes[1].text);
    auto* renewed = dynamic_cast<HxLayerWindow*>(manager->GetWindow("LayerWindowfuture_land_use_map"));
    ASSERT_NE(nullptr, renewed);
    EXPECT_EQ("Final land use map", renewed->GetWindowTitle());
    const auto* layer = dynamic_cast<HxRasterMapLayer*>(renewed->GetActiveLayer());
    ASSERT_NE(nullptr, layer);
    const AsciiGrid again = AsciiGrid::Read(finalMap);
    ASSERT_EQ(static_cast<std::uint32_t>(again.rows), layer->GetImpl().NRows());
    ASSERT_EQ(static_cast<std::uint32_t>(again.cols), layer->GetImpl().NCols());
    for (int r = 0; r < again.rows; ++r)
        for (int c = 0; c < again.cols; ++c)
        {
            double value = 0;
            // A cell without data has no value.
            if (layer->GetImpl().GetValue(value, static_cast<std::uint32_t>(r),
                                          static_cast<std::uint32_t>(c)))
                EXPECT_EQ(std::stod(again.At(r, c)), value) << "cell " << r << "," << c;
            else
                EXPECT_TRUE(again.IsNoData(r, c)) << "cell " << r << "," << c;
        }

    // The headless runner on another copy computes the same map cell by cell.
    const std::string other = SampleCopy("headless");
    LandweaveLib::HxRedirect child(true);
    ASSERT_NE(0, child.StartChildProcess(BuiltFile("landweave-run"), {other},
                                         fs::path(other).parent_path().string()));
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (child.IsChildRunning() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(0u, child.GetExitCode()) << child.GetStdErrOutput();
    const AsciiGrid headless =
        AsciiGrid::Read((fs::path(other).parent_path() / "work" / "cov_all.10.asc").string());
    ASSERT_EQ(map.rows, headless.rows);
    ASSERT_EQ(map.cols, headless.cols);
    int differing = 0;
    for (std::size_t i = 0; i < map.cells.size(); ++i)
        differing += std::stod(map.cells[i]) != std::stod(headless.cells[i]) ? 1 : 0;
    EXPECT_EQ(0, differing);

    // Leaving: No to the save question; the program exits with 0 and the project stays as it was.
    boxes.Answer(LandweaveLib::UI::IDNO);
    Frame().Close();
    Settle();
    EXPECT_EQ(nullptr, host->GetFrame());
    EXPECT_LE(boxes.boxes.size(), 3u); // the completion messages and at most the save question
    EXPECT_EQ(0, host->ExitInstance());
    host.reset();
    EXPECT_EQ(projectBefore, LandweaveTest::ReadTextFile(file));
    EXPECT_EQ(checkoutBefore, Listing(Checkout()));
}

} // namespace

} // namespace HxDesktopEndToEndGuiTests
