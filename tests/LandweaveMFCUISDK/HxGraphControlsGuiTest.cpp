// The graph control base and the system diagram on the display. Only the first grab of a process
// shows the display as it is, so both controls are shown in one frame and grabbed once; this program
// holds no other grab.

#include "HxDialogGuiSupport.h"

#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxGraphCtrlBase.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxSystemDiagramCtrl.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <string>
#include <vector>

namespace HxGraphControlsGuiTests
{
using LandweaveDialogTest::Settle;
using LandweaveMFCUISDK::Controls::HxSystemDiagramCtrl;

namespace
{
/// A graph that draws one red data point at the centre of its graph area.
class OnePointGraph : public HxGraphCtrlBase
{
public:
    wxPoint Centre() const
    {
        const HxPixelRect& g = GetGraphRect();
        return wxPoint((g.left + g.right) / 2, (g.top + g.bottom) / 2);
    }
    std::vector<unsigned> commands;

protected:
    void DrawBackLayer(HxCanvas& canvas) override
    {
        const HxPixelRect& g = GetGraphRect();
        canvas.FillRect(g, 0x00FFFFFFu);
    }
    void DrawMiddleLayer(HxCanvas&) override {}
    void DrawFrontLayer(HxCanvas& canvas) override
    {
        canvas.SetPen(0, 1, GetSelectedDataPointColor());
        canvas.SetBrush(GetSelectedDataPointColor());
        canvas.Ellipse(GetDataPointRect(Centre()));
    }
    void OnLButtonDown(unsigned, const wxPoint&) override {}
    void OnLButtonUp(unsigned, const wxPoint&) override {}
    void OnLButtonDblClk(unsigned, const wxPoint&) override {}
    void OnRButtonDown(unsigned, const wxPoint&) override {}
    void OnContextMenuCommand(unsigned id) override { commands.push_back(id); }
    void OnMouseMove(unsigned, const wxPoint&) override {}
    void OnKeyDown(unsigned, unsigned, unsigned) override {}
    bool OnToolTipNeedText(const wxPoint&, wxString&) override { return false; }
};

wxImage Grab(wxWindow& window)
{
    const wxRect rect = window.GetScreenRect();
    wxBitmap bitmap(rect.width, rect.height, 24);
    {
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    return bitmap.ConvertToImage();
}

std::vector<int> Pixel(const wxImage& image, const wxPoint& at)
{
    return {image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y), image.GetBlue(at.x, at.y)};
}
} // namespace

TEST(HxGraphControlsGui, GraphAndDiagramPaintTheirPixelsAndStoreOnlySettersDoNotRepaint)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Graph controls", wxPoint(20, 20), wxSize(520, 300));
    frame->SetBackgroundColour(*wxWHITE);
    auto* graph = new OnePointGraph();
    ASSERT_TRUE(graph->Create(frame, 0, wxRect(10, 10, 240, 200), wxID_ANY));
    // Both labels were empty at creation: the label bands are off and stay off.
    EXPECT_FALSE(graph->GetShowAxisLabels());
    graph->m_XAxis.SetLabel("Distance");
    graph->m_XAxis.SetUnit("m");
    graph->m_YAxis.SetLabel("Weight");
    EXPECT_FALSE(graph->GetShowAxisLabels());
    EXPECT_EQ(graph->GetLayout().xLabelBand.Height(), 0);
    graph->SetShowAxisLabels(true);
    EXPECT_GT(graph->GetLayout().xLabelBand.Height(), 0);

    // A picture of 200 × 120: green, its right half half-transparent; shown at half size.
    wxImage picture(200, 120);
    picture.SetRGB(wxRect(0, 0, 200, 120), 0, 160, 0);
    picture.SetAlpha();
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x)
            picture.SetAlpha(x, y, x < 100 ? 255 : 128);
    auto* diagram = new HxSystemDiagramCtrl(frame, wxID_ANY, wxPoint(270, 10), wxSize(30, 30));
    diagram->SetBackgroundColour(*wxWHITE);
    diagram->SetScalingFactor(0.5);
    diagram->SetBackgroundImage(&picture);
    std::vector<std::string> clicked;
    diagram->AddHotArea("Land use", 0, 0, 80, 80, [&] { clicked.push_back("Land use"); });
    diagram->AddHotArea("Water", 120, 0, 200, 80, [&] { clicked.push_back("Water"); });
    EXPECT_EQ(diagram->GetOptimalSize(), wxSize(100, 60));

    frame->Show();
    Settle();
    // The diagram takes its scaled size once it has been painted.
    EXPECT_TRUE(LandweaveDialogTest::PumpUntil([&] { return diagram->GetClientSize() == wxSize(100, 60); }));
    diagram->MouseMovedTo(wxPoint(10, 10));
    graph->Refresh();
    Settle();

    const wxImage shot = Grab(*frame);
    const wxPoint graphAt = graph->GetScreenPosition() - frame->GetScreenPosition() + graph->Centre();
    EXPECT_EQ(Pixel(shot, graphAt), (std::vector<int>{255, 0, 0}));
    const wxPoint diagramAt = diagram->GetScreenPosition() - frame->GetScreenPosition();
    // Inside the highlighted area the opaque green is inverted; outside it stays green.
    EXPECT_EQ(Pixel(shot, diagramAt + wxPoint(20, 20)), (std::vector<int>{255, 95, 255}));
    EXPECT_EQ(Pixel(shot, diagramAt + wxPoint(45, 50)), (std::vector<int>{0, 160, 0}));
    // The half-transparent half is blended over the white window.
    const std::vector<int> blended = Pixel(shot, diagramAt + wxPoint(90, 50));
    EXPECT_NEAR(blended[0], 127, 2);
    EXPECT_NEAR(blended[1], 207, 2);
    if (LandweaveDialogTest::WantsScreenshot("graph_controls"))
        shot.SaveFile(
            wxString::FromUTF8(std::string(std::getenv("LANDWEAVE_SCREENSHOT_DIR")) + "/graph_controls.png"),
            wxBITMAP_TYPE_PNG);

    // The store-only setters do not repaint; Invalidate does.
    Settle();
    const int paints = graph->GetPaintCount();
    graph->SetDataPointRadius(4);
    graph->SetLineWidth(3);
    graph->SetNormalDataPointColor(0x00123456u);
    graph->SetSelectedDataPointColor(0x00654321u);
    graph->SetDisabledDataPointColor(0x00111111u);
    graph->SetEditable(false);
    Settle();
    EXPECT_EQ(graph->GetPaintCount(), paints);
    graph->Invalidate(true);
    EXPECT_TRUE(LandweaveDialogTest::PumpUntil([&] { return graph->GetPaintCount() > paints; }));

    // Menu commands of the right-click range reach the derived control.
    wxCommandEvent command(wxEVT_MENU, HxGraphCtrlResourceIds::IDR_GRAPHCTRL_RCLICK_MENU_DELETE_);
    graph->GetEventHandler()->ProcessEvent(command);
    EXPECT_EQ(graph->commands, (std::vector<unsigned>{32779}));

    // A click where the pointer is emits the area under it.
    diagram->ClickedAt(wxPoint(70, 5));
    EXPECT_EQ(clicked, (std::vector<std::string>{"Water"}));
    frame->Destroy();
    Settle();
}

TEST(HxGraphControlsGui, TheLibraryBuildsTheGraphDialogsWithTheirIdsAndTexts)
{
    const LandweaveMFCUISDK::MFCUtils::HxResourceHandle library;
    for (int id : {8022, 8023, 8024})
    {
        const auto* resource = static_cast<const HxDialogResource*>(
            LandweaveMFCUISDK::MFCUtils::FindResource(HxResourceDialog, id));
        ASSERT_NE(resource, nullptr) << id;
    }
    const auto build = [](wxDialog& dialog, int id)
    {
        static_cast<const HxDialogResource*>(LandweaveMFCUISDK::MFCUtils::FindResource(HxResourceDialog, id))
            ->build(&dialog);
    };
    wxDialog options(nullptr, 8022, "");
    build(options, 8022);
    EXPECT_EQ(options.GetTitle(), "Display options");
    EXPECT_EQ(options.FindWindow(HxGraphCtrlOptionsDlgResourceIds::IDC_MAX_Y_STATIC_)->GetLabel(), "Max Y:");
    EXPECT_EQ(options.FindWindow(HxGraphCtrlOptionsDlgResourceIds::IDC_MAX_X_STATIC_)->GetLabel(), "Max X:");
    for (int edit : {8225, 8230, 8231, 8232})
        EXPECT_FALSE(options.FindWindow(edit)->IsShown()) << edit;
    wxDialog value(nullptr, 8023, "");
    build(value, 8023);
    EXPECT_EQ(value.GetTitle(), "Data point value");
    EXPECT_EQ(value.FindWindow(HxGraphCtrlValueDlgResourceIds::IDC_SERIES_STATIC_)->GetLabel(),
              "Data series:");
    wxDialog host(nullptr, 8024, "");
    build(host, 8024);
    EXPECT_EQ(host.GetTitle(), "Dialog");
    EXPECT_EQ(host.FindWindow(HxHxGraphCtrlDlgResourceIds::IDC_BTN_DISPLAY_OPTIONS_)->GetLabel(),
              "Display options");
}

} // namespace HxGraphControlsGuiTests
