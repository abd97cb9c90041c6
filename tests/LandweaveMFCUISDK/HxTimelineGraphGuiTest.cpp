// The time-line graph window as the user-interface hub opens it from its button, and its refresh
// after each pass.

#include "HxDialogGuiSupport.h"
#include "HxTimelineTestHost.h"
#include "LayerViewer/HxFactoryTestBlocks.h"

#include "LandweaveMFCUISDK/HxTimelineDataAccumulator.h"
#include "LandweaveMFCUISDK/HxTimelineGraph.h"
#include "LandweaveMFCUISDK/HxUIManager.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveSDK/HxModelController.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/mdi.h>
#include <wx/panel.h>

#include <memory>
#include <string>

namespace HxTimelineGraphGuiTests
{
using namespace LandweaveDialogTest;
using FactoryTest::OutputPort;
using FactoryTest::PortBlock;
using TimelineTest::TimelineHost;
using TimelineTest::Year;

namespace
{
// Opens up the hub's collector, so that a test can paint its own chart from the very line an open
// window shows.
class Manager : public HxUIManager
{
public:
    using HxUIManager::GetTimelineDataAccumulator;
};

/// A frame, a hub over a controller, and a model output that grows every year; the host's current
/// time is 2000 of a run from 2000 to 2010.
struct Fixture
{
    Fixture()
    {
        parent = new wxMDIParentFrame(nullptr, wxID_ANY, "Landweave", wxPoint(0, 0), wxSize(700, 500));
        parent->Show();
        manager.SetMDIFrameWnd(parent);
        manager.SetModelController(&controller);
        Settle();
    }
    // The hub cleans up while the frame still exists, then the frame goes. The members follow in
    // reverse order of declaration, so the hub is gone before the controller, the port, the block
    // and the host.
    ~Fixture()
    {
        manager.Cleanup();
        parent->Destroy();
        Settle();
    }

    /// A pass as the engine and the host report it: on the worker signal, then the window one.
    void Pass(int year)
    {
        // 10 for 2000, 20 for 2001, 60 for 2005: each year has its own value, so a number
        // identifies its pass.
        area.value = 10.0 * (year - 1999);
        // Set before the signals, so a handler that asks the host for the current time gets the
        // year of this pass.
        host.times[1] = Year(year);
        controller.m_StepDone(Year(year), HxModelController::EStep);
        controller.m_UIStepDone(Year(year), HxModelController::EStep);
    }

    // Null when no window has this name and index, or when the window found is of another type.
    HxTimelineGraphWindow* Graph(const std::string& name, int index)
    {
        return dynamic_cast<HxTimelineGraphWindow*>(
            manager.GetWindow(HxUIManager::GetTimelineGraphWindowName(name, index)));
    }

    // Declared first: the host is registered before the other members are built and stays so until
    // they are destroyed.
    TimelineHost host{Year(2000), Year(2000), Year(2010)};
    PortBlock block;
    OutputPort<double> area{block, "area", 10.0};
    HxModelController controller;
    Manager manager;
    wxMDIParentFrame* parent = nullptr;
};
} // namespace

TEST(HxTimelineGraphGui, TheButtonOpensTheGraphOfAGrowingOutputAndPassesRefreshIt)
{
    Fixture f;
    // The port is a scalar, so index 2 does not select a value; it only becomes part of the
    // window's name.
    ASSERT_TRUE(f.manager.AddTimelineGraphWindow("Total area", f.area.port.get(), 2));
    for (int year = 2001; year <= 2005; ++year)
        f.Pass(year);

    auto* panel = new wxPanel(f.parent, wxID_ANY, wxPoint(0, 0), wxSize(100, 40));
    int parentClicks = 0;
    // A button event that the button does not consume travels up to its parent, so this count
    // tells whether a click was handled.
    panel->Bind(wxEVT_BUTTON, [&parentClicks](wxCommandEvent&) { ++parentClicks; });
    auto* button = new HxTimeLineGraphButton(panel, 77);
    const struct
    {
        const char* what;
        bool hub;
        const char* name;
        // Running total, not a count per case: the clicks without a hub or without a name pass
        // through to the parent, and the complete one is consumed, so the total stays at 2.
        int parentClicks;
    } clicks[] = {{"no hub", false, "Total area", 1},
                  {"no name", true, "", 2},
                  {"hub and name", true, "Total area", 2}};
    for (const auto& c : clicks)
    {
        SCOPED_TRACE(c.what);
        button->SetUIManager(c.hub ? &f.manager : nullptr);
        button->SetWindowId(c.name, 2);
        ASSERT_TRUE(QueueButton(*panel, 77));
        Settle();
        EXPECT_EQ(c.parentClicks, parentClicks);
    }
    HxTimelineGraphWindow* window = f.Graph("Total area", 2);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ("TimelineGraphWindow" + std::string("Total area") + '\x1F' + "2",
              HxUIManager::GetTimelineGraphWindowName("Total area", 2));
    EXPECT_EQ("Total area", window->GetTitle());
    HxTimelineGraph& graph = window->GetControl();
    // One point from adding the line at 2000 and one for each pass from 2001 to 2005.
    EXPECT_EQ(6u, graph.GetNumGraphPoints());
    // The largest value is 60, from 2005, and the axis is expected to end above it, at 70.
    PumpUntil([&] { return graph.GetChart().GetValueRange().maximum == 70.0; });
    // The time axis covers the host's whole run, although the data stops at 2005.
    EXPECT_EQ(Year(2000), graph.GetChart().GetXMinimum());
    EXPECT_EQ(Year(2010), graph.GetChart().GetXMaximum());
    ScreenshotSettled(*window, "timeline-graph");

    // The red line, where the window draws it.
    const wxSize client = graph.GetClientSize();
    ASSERT_GT(client.x, 100);
    // As large as the graph's client area, so that offsets asked from the window are also valid
    // pixel positions in this picture.
    HxDrawingSurface surface(client.x, client.y);
    {
        // The inner block ends the canvas before pixel access begins, so drawing is over when the
        // colours are read.
        HxCanvas canvas(surface);
        HxTimelineChart chart;
        // The same limits as in the window; with others the scales would differ and the line would
        // not lie at the window's offsets.
        chart.SetMinimalMinimum(Year(2000));
        chart.SetMaximalMaximum(Year(2010));
        chart.AddTimeline(f.manager.GetTimelineDataAccumulator().GetPortData(f.area.port.get(), 2));
        chart.Refresh();
        chart.Paint(canvas, client.x, client.y);
    }
    surface.BeginPixelAccess();
    // A column halfway between 2003, with 40, and 2004, with 50: the line crosses it near 45. The
    // rows are searched from 50 down to 40, since y grows downwards, with two pixels to spare at
    // either end.
    const int x = (graph.GetXOffsetForValue(Year(2003)) + graph.GetXOffsetForValue(Year(2004))) / 2;
    bool red = false;
    for (int y = graph.GetYOffsetForValue(50.0) - 2; y <= graph.GetYOffsetForValue(40.0) + 2; ++y)
        red = red || surface.GetColour(x, y) == HxTimelineChart::LineColour;
    EXPECT_TRUE(red);

    // A further pass reaches the open graph.
    f.Pass(2006);
    // 2006 brings 70, which moves the upper end from 70 to 80.
    EXPECT_TRUE(PumpUntil([&] { return graph.GetChart().GetValueRange().maximum == 80.0; }));
}

TEST(HxTimelineGraphGui, GraphWindowsAreKeptApartByNameAndIndexAndShowTheLineLastAdded)
{
    Fixture f;
    // Stays at 5 while the other port starts at 10 and grows, so the exported text shows which
    // port a window draws.
    OutputPort<double> other(f.block, "other", 5.0);
    ASSERT_TRUE(f.manager.AddTimelineGraphWindow("Total area", f.area.port.get(), 2));
    // Differs from the first name by the blank only, so a window name that dropped blanks would
    // merge the two.
    ASSERT_TRUE(f.manager.AddTimelineGraphWindow("Totalarea", other.port.get(), 2));
    ASSERT_TRUE(f.manager.AddTimelineGraphWindow("Total area", other.port.get(), -1));
    EXPECT_EQ("TimelineGraphWindowTotal area", HxUIManager::GetTimelineGraphWindowName("Total area", -1));

    wxMDIChildFrame* first = f.manager.ShowTimelineGraphWindow("Total area", 2);
    wxMDIChildFrame* joined = f.manager.ShowTimelineGraphWindow("Totalarea", 2);
    wxMDIChildFrame* plain = f.manager.ShowTimelineGraphWindow("Total area", -1);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, joined);
    ASSERT_NE(nullptr, plain);
    EXPECT_NE(first, joined);
    EXPECT_NE(first, plain);
    // No pass has run, so the text holds just the point from adding: year, tab, value with six
    // decimals, then an empty line.
    EXPECT_EQ("2000\t10.000000\r\n\r\n",
              f.Graph("Total area", 2)->GetControl().GetChart().FormatClipboardData());
    EXPECT_EQ("2000\t5.000000\r\n\r\n",
              f.Graph("Totalarea", 2)->GetControl().GetChart().FormatClipboardData());

    // A second add of a name and index: refused, the open window keeps its line, a window made
    // afterwards shows the new one.
    const std::string before = f.Graph("Total area", 2)->GetControl().GetChart().FormatClipboardData();
    EXPECT_FALSE(f.manager.AddTimelineGraphWindow("Total area", other.port.get(), 2));
    EXPECT_EQ(before, f.Graph("Total area", 2)->GetControl().GetChart().FormatClipboardData());
    first->Destroy();
    Settle();
    EXPECT_EQ(nullptr, f.manager.GetWindow(HxUIManager::GetTimelineGraphWindowName("Total area", 2)));
    // The pass refreshes only the graphs of live windows.
    f.Pass(2001);
    Settle();
    // The new window draws the constant port, so 5.000000 must appear, and 10.000000, the replaced
    // line's value for 2000, must not.
    ASSERT_NE(nullptr, f.manager.ShowTimelineGraphWindow("Total area", 2));
    EXPECT_NE(std::string::npos,
              f.Graph("Total area", 2)->GetControl().GetChart().FormatClipboardData().find("5.000000"));
    EXPECT_EQ(std::string::npos,
              f.Graph("Total area", 2)->GetControl().GetChart().FormatClipboardData().find("10.000000"));
}

TEST(HxTimelineGraphGui, ClosingTheProjectUnderAnOpenGraphLeavesNothingDangling)
{
    // On the heap so that the fixture can be torn down inside the test. Its destructor calls the
    // hub's cleanup a second time, which has to be harmless.
    auto f = std::make_unique<Fixture>();
    ASSERT_TRUE(f->manager.AddTimelineGraphWindow("Total area", f->area.port.get(), -1));
    ASSERT_NE(nullptr, f->manager.ShowTimelineGraphWindow("Total area", -1));
    f->Pass(2001);
    Settle();
    // As the host closes a project: the hub cleans up, then the model goes.
    f->manager.Cleanup();
    // Destroys the port only; the value that the next pass writes belongs to the fixture's member
    // and still exists.
    f->area.port.reset();
    // Both signals still fire after the close. A connection left behind would run here, with the
    // port already destroyed.
    f->Pass(2002);
    Settle();
    f.reset();
}

} // namespace HxTimelineGraphGuiTests
