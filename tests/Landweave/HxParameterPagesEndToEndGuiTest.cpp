// The land-system pages in the desktop on a copy of the land-system sample: every page of the
// groups "Application characteristics" and "Model parameters" shows the sample's values, edits of the
// conversion matrix and the scenario parameters come back after a save and a reopen, and a project
// closed right after opening asks nothing.
//
// The display's picture is grabbed once per process, so this program holds this one test.

#include "DesktopSampleTestSupport.h"

#include "HxDesktopParts.h"
#include "HxLandweaveHost.h"
#include "HxMainFrame.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxIconList.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxOutputPort.h"
#include "LandweaveSDK/HxParamInterfacePort.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveTestSupport.h"

#include "../LandweaveMFCUISDK/HxDialogGuiSupport.h"

#include "ParceliaModel/HxParceliaSettings.h"

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/mdi.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

namespace HxParameterPagesEndToEndGuiTests
{

namespace fs = std::filesystem;

using namespace HostTest;
using IntRows = std::vector<std::vector<int>>;
using Rows = std::vector<std::vector<double>>;

namespace
{



// Formats a port's number with five decimals, as the pages write it, so that cells can be compared
// as text: 0.5 becomes "0.50000".
std::string Real(double value)
{
    return wxString::Format("%.5f", value).ToStdString();
}

// The test compares two views of the same model: Cached and Output read values from the ports,
// while Page and GridOf find the windows that show them. Open serves both the first start and the
// later reopening in the same host.
class ParameterPagesEndToEndTest : public DesktopSampleTest
{
protected:
    /// Opens `file` (at start-up when no host runs yet) and waits until it is ready and idle.
    void Open(const std::string& file)
    {
        // The first call starts the program with the file on its command line; a later call opens
        // the file through the running frame. Both then go through the same waits.
        if (!host)
        {
            HxHostParts parts = DesktopTestParts(folders);
            // The file name is captured by value, so the callable has its own copy and does not
            // depend on the caller's string.
            parts.commandLine = [file]
            {
                return file;
            };
            host = std::make_unique<HxLandweaveHost>(parts);
            ASSERT_TRUE(host->InitInstance());
        }
        else
            Frame().GetLifeCycle().OpenProject(LandweaveLib::File::HxFileName(file));
        ASSERT_TRUE(PumpUntil([&] { return !Frame().GetLifeCycle().IsOpening(); }));
        // Checked before waiting for idle, so that a failed opening is reported with its message
        // rather than as a wait that ran out.
        ASSERT_TRUE(Frame().GetLifeCycle().IsReady()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
        ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
        Settle();
    }

    // Finds a child frame by its exact title, or gives null when there is none, which lets the
    // test use it as a condition to wait on.
    wxMDIChildFrame* ChildFrame(const std::string& title)
    {
        // Child frames are looked for under the main frame and under its client window, so the
        // search does not depend on which of the two is their parent.
        for (wxWindow* parent :
             {static_cast<wxWindow*>(&Frame()), static_cast<wxWindow*>(Frame().GetClientWindow())})
            if (parent != nullptr)
                for (wxWindow* child : parent->GetChildren())
                    if (auto* frame = dynamic_cast<wxMDIChildFrame*>(child);
                        frame != nullptr && frame->GetTitle() == wxString::FromUTF8(title))
                        return frame;
        return nullptr;
    }

    // Looks up a page by window name, at any depth, within the first child frame titled "Main
    // window". Null means that either the frame or the page was not found.
    wxWindow* Page(const std::string& name)
    {
        for (wxWindow* parent :
             {static_cast<wxWindow*>(&Frame()), static_cast<wxWindow*>(Frame().GetClientWindow())})
            if (parent != nullptr)
                for (wxWindow* child : parent->GetChildren())
                    if (auto* frame = dynamic_cast<wxMDIChildFrame*>(child);
                        frame != nullptr && frame->GetTitle() == "Main window")
                        return frame->FindWindow(wxString::FromUTF8(name));
        return nullptr;
    }
    wxGrid& GridOf(const std::string& page)
    {
        wxWindow* window = Page(page);
        EXPECT_NE(window, nullptr) << page;
        // The grid is found by its type below the page, so the test needs no control id for it.
        wxGrid* grid = window != nullptr ? FindBelow<wxGrid>(*window) : nullptr;
        EXPECT_NE(grid, nullptr) << page;
        return *grid;
    }

    // Reads a parameter port of the block "Parcelia". T must be the port's exact value type: a
    // port of another type fails the cast just as a null lookup does. Either is recorded as a
    // failure, and an empty T is returned so that the caller can go on.
    template <class T> T Cached(const std::string& port)
    {
        auto* typed = dynamic_cast<HxParamInterfacePort<T>*>(
            host->GetProject()->GetModelController().FindInterfacePort(port, "Parcelia"));
        EXPECT_NE(typed, nullptr) << port;
        return typed != nullptr ? typed->GetValue() : T();
    }
    // Does the same for an output port, which has its own lookup and its own port type.
    template <class T> T Output(const std::string& port)
    {
        auto* typed = dynamic_cast<HxOutputPort<T>*>(
            host->GetProject()->GetModelController().FindOutputPort(port, "Parcelia"));
        EXPECT_NE(typed, nullptr) << port;
        return typed != nullptr ? typed->GetValue() : T();
    }

    /// Every page of the two groups against the ports' values.
    void ExpectPagesShowTheParameters()
    {
        // The land systems and services come from the model's outputs. Their counts set the rows
        // and columns expected of most pages below.
        const auto landSystems = Output<std::vector<std::string>>("LandSystems");
        const auto services = Output<std::vector<Parcelia::HxLandSystemService>>("LandSystemServices");
        // Without land systems the loops below would run zero times and pass without comparing
        // anything.
        ASSERT_FALSE(landSystems.empty());

        const auto layers = Cached<std::vector<Parcelia::HxSuitabilityLayer>>("SuitabilityLayers");
        wxGrid& suitability = GridOf("SuitabilityLayersDialog");
        ASSERT_EQ(suitability.GetNumberRows(), static_cast<int>(layers.size()));
        for (std::size_t i = 0; i < layers.size(); ++i)
            EXPECT_EQ(suitability.GetCellValue(static_cast<int>(i), 1).utf8_string(), layers[i].Name);
        // This page has one row more than the port has layers, so even an empty list gives one
        // row. The area restrictions page below has no such extra row.
        EXPECT_EQ(
            GridOf("ExclusionLayersDialog").GetNumberRows(),
            1 + static_cast<int>(Cached<std::vector<Parcelia::HxExclusionLayer>>("ExclusionLayers").size()));
        EXPECT_EQ(GridOf("AreaRestrictionsLayersDialog").GetNumberRows(),
                  static_cast<int>(
                      Cached<std::vector<Parcelia::HxAreaRestrictionLayer>>("AreaRestrictionLayers").size()));

        // The port names read crosswise to the pages: the real amounts of "LUSOrder" belong to the
        // services page, the integers of "LUSConversion" to the order page.
        const Rows amounts = Cached<Rows>("LUSOrder");
        const IntRows order = Cached<IntRows>("LUSConversion");
        wxGrid& servicesGrid = GridOf("LandSystemServicesDialog");
        wxGrid& orderGrid = GridOf("LandSystemOrderDialog");
        ASSERT_EQ(servicesGrid.GetNumberRows(), static_cast<int>(landSystems.size()));
        ASSERT_EQ(servicesGrid.GetNumberCols(), 1 + static_cast<int>(services.size()));
        for (std::size_t l = 0; l < landSystems.size(); ++l)
        {
            const int row = static_cast<int>(l);
            EXPECT_EQ(servicesGrid.GetCellValue(row, 0).utf8_string(), landSystems[l]);
            for (std::size_t s = 0; s < services.size(); ++s)
            {
                // Column 0 holds the land system's name, so service s stands in column s + 1.
                EXPECT_EQ(servicesGrid.GetCellValue(row, static_cast<int>(s) + 1).ToStdString(),
                          Real(amounts.at(l).at(s)));
                EXPECT_EQ(orderGrid.GetCellValue(row, static_cast<int>(s) + 1).ToStdString(),
                          std::to_string(order.at(l).at(s)));
            }
        }

        const auto resistance = Cached<std::vector<double>>("ElasticityParameters");
        const IntRows matrix = Cached<IntRows>("ConversionMatrix");
        const Rows regression = Cached<Rows>("SuitabilityRegressionParameters");
        wxGrid& resistanceGrid = GridOf("ElasticityParametersDialog");
        wxGrid& matrixGrid = GridOf("ConversionMatrixDialog");
        wxGrid& regressionGrid = GridOf("RegressionParametersDialog");
        // The matrix has one column per land system and none for names, so here grid column and
        // matrix index are the same.
        ASSERT_EQ(matrixGrid.GetNumberCols(), static_cast<int>(landSystems.size()));
        ASSERT_EQ(regressionGrid.GetNumberCols(), 1 + static_cast<int>(layers.size()));
        for (std::size_t i = 0; i < landSystems.size(); ++i)
        {
            const int row = static_cast<int>(i);
            EXPECT_EQ(resistanceGrid.GetCellValue(row, 1).ToStdString(), Real(resistance.at(i)));
            for (std::size_t j = 0; j < landSystems.size(); ++j)
                EXPECT_EQ(matrixGrid.GetCellValue(row, static_cast<int>(j)).ToStdString(),
                          std::to_string(matrix.at(i).at(j)));
            // The bound is inclusive because each land system has one parameter more than there
            // are layers: three layers give the columns 0 to 3.
            for (std::size_t k = 0; k <= layers.size(); ++k)
                EXPECT_EQ(regressionGrid.GetCellValue(row, static_cast<int>(k)).ToStdString(),
                          Real(regression.at(i).at(k)));
        }

        const Rows neighborhoods = Cached<Rows>("Neighborhoods");
        wxWindow* neighborhoodsPage = Page("NeighborhoodsDialog");
        ASSERT_NE(neighborhoodsPage, nullptr);
        // The expected size is the length of the first neighborhood's row, shown both as text and
        // as the number of grid rows.
        EXPECT_EQ(dynamic_cast<wxTextCtrl*>(neighborhoodsPage->FindWindow(1029))->GetValue().ToStdString(),
                  std::to_string(neighborhoods.at(0).size()));
        EXPECT_EQ(GridOf("NeighborhoodsDialog").GetNumberRows(),
                  static_cast<int>(neighborhoods.at(0).size()));

        const auto settings = Cached<Parcelia::HxMainParceliaSettings>("MainSettings");
        // The duration is the difference of the two years, but the demand table has a row for the
        // first and the last year too: 2000 to 2010 would be 10 years and 11 rows.
        const int years = settings.EndYear - settings.StartYear;
        EXPECT_EQ(dynamic_cast<wxChoice*>(Page("ScenarioParametersDialog")->FindWindow(1052))
                      ->GetStringSelection()
                      .ToStdString(),
                  std::to_string(years));
        wxGrid& demand = GridOf("ScenarioParametersDialog");
        ASSERT_EQ(demand.GetNumberRows(), years + 1);
        const Rows demandRows = Cached<Rows>("Demand");
        for (int y = 0; y <= years; ++y)
            for (std::size_t s = 0; s < services.size(); ++s)
                EXPECT_EQ(demand.GetCellValue(y, static_cast<int>(s)).ToStdString(),
                          Real(demandRows.at(y).at(s)));
    }
};

TEST_F(ParameterPagesEndToEndTest, ThePagesShowTheSampleAndKeepEditsThroughASaveAndAReopen)
{
    WriteProfile(folders, "Landweave",
                 "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n");
    const std::string file = SampleCopy("pages");
    Open(file);
    ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    ExpectPagesShowTheParameters();
    // Opening the pages wrote nothing.
    EXPECT_FALSE(host->GetProject()->GetModelController().IsUserInterfaceModified());

    // "Show" of the first suitability layer opens its map in the layer window named after the layer.
    wxGrid& layers = GridOf("SuitabilityLayersDialog");
    const std::string layer = layers.GetCellValue(0, 1).utf8_string();
    // GetCellEditor hands out a counted reference, which the DecRef below gives back. The editor
    // acts on activation without opening an edit control, so TryActivate stands in for the user's
    // click.
    wxGridCellEditor* show = layers.GetCellEditor(0, 3);
    auto* activatable = dynamic_cast<wxGridCellActivatableEditor*>(show);
    ASSERT_NE(activatable, nullptr);
    activatable->TryActivate(0, 3, &layers, wxGridActivationSource::FromProgram());
    show->DecRef();
    // The window need not be there when the activation returns, so events are pumped until it
    // appears.
    ASSERT_TRUE(PumpUntil([&] { return ChildFrame("Suitability for " + layer) != nullptr; }, 30));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;

    // A matrix cell turned over and a duration two years longer.
    wxGrid& matrix = GridOf("ConversionMatrixDialog");
    const int before = Cached<IntRows>("ConversionMatrix").at(0).at(1);
    // The new value depends on the old one, so the edit is a real change whatever the sample
    // holds.
    const int after = before == 0 ? 1 : 0;
    matrix.SetCellValue(0, 1, std::to_string(after));
    // Setting a cell from code sends no change event, so the event a user's edit would cause is
    // sent by hand. Without it the page would not learn of the new value and the port would keep
    // the old one.
    wxGridEvent changed(matrix.GetId(), wxEVT_GRID_CELL_CHANGED, &matrix, 0, 1);
    matrix.GetEventHandler()->ProcessEvent(changed);
    auto* duration = dynamic_cast<wxChoice*>(Page("ScenarioParametersDialog")->FindWindow(1052));
    const auto settings = Cached<Parcelia::HxMainParceliaSettings>("MainSettings");
    const int years = settings.EndYear - settings.StartYear + 2;
    // The durations in the list start at one year, so a duration of n years is item n - 1: 12
    // years is item 11. The selected text is compared with the duration after the reopen.
    duration->SetSelection(years - 1);
    // SetSelection sends no event either, so the choice is announced by hand too, with the control
    // as its source.
    wxCommandEvent chosen(wxEVT_CHOICE, duration->GetId());
    chosen.SetEventObject(duration);
    duration->GetEventHandler()->ProcessEvent(chosen);
    Settle();
    // The edit is read back from the port, not from the grid, which shows that it reached the
    // model's parameters.
    EXPECT_EQ(Cached<IntRows>("ConversionMatrix").at(0).at(1), after);
    EXPECT_EQ(GridOf("ScenarioParametersDialog").GetNumberRows(), years + 1);
    // The navigation bar shows the matrix: group "Model parameters", its fourth icon.
    ChildFrame("Main window")->Activate();
    // The notebook is searched below the window three levels above the page, so this line depends
    // on how deeply the pages are nested.
    auto* navigation = FindBelow<wxNotebook>(*Page("ConversionMatrixDialog")->GetGrandParent()->GetParent());
    ASSERT_NE(navigation, nullptr);
    navigation->SetSelection(2);
    Settle();
    // Notebook pages and icons count from zero, so 2 is the third page and 3 the fourth icon. The
    // cast is to a reference and throws if that page is not an icon list.
    dynamic_cast<LandweaveMFCUISDK::HxIconList&>(*navigation->GetPage(2)).GetModel().SelectIcon(3);
    Settle();
    EXPECT_TRUE(Page("ConversionMatrixDialog")->IsShown());
    LandweaveDialogTest::ScreenshotSettled(Frame(), "desktop_conversion_matrix");

    // Save, close and open again: both edits are back.
    Frame().GetLifeCycle().OnSaveProject();
    // The project is closed only once the engine is idle again after the save.
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    Settle();
    ASSERT_TRUE(Frame().GetLifeCycle().CloseProject());
    Settle();
    // No box may have come up: after the save, closing has nothing left to ask.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    Open(file);
    // The port is checked first and the grid after it, so a failure tells whether the value was
    // lost in the file or only not shown.
    EXPECT_EQ(Cached<IntRows>("ConversionMatrix").at(0).at(1), after);
    EXPECT_EQ(GridOf("ConversionMatrixDialog").GetCellValue(0, 1).ToStdString(), std::to_string(after));
    EXPECT_EQ(duration = dynamic_cast<wxChoice*>(Page("ScenarioParametersDialog")->FindWindow(1052)),
              duration);
    EXPECT_EQ(duration->GetStringSelection().ToStdString(), std::to_string(years));
    // All expected values are taken from the ports, so the same comparison holds for the edited
    // project with its two additional demand rows.
    ExpectPagesShowTheParameters();

    // Closed right after opening: no save question.
    ASSERT_TRUE(Frame().GetLifeCycle().CloseProject());
    Settle();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
}

} // namespace

} // namespace HxParameterPagesEndToEndGuiTests
