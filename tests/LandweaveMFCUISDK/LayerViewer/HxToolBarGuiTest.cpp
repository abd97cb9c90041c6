/*
 * Drives a real tool bar docked in a frame and checks what the user would see: captions, enabled
 * buttons, and open or closed panels. Each test loads the language resources before it builds a
 * frame, because the expected captions are English texts. It then changes sections through the
 * tool bar or a simulated click, lets events run, and reads the result back through the frame's
 * lookups. Sections have fixed numbers while page indices shift as pages come and go, so the
 * lookups translate between them. The frames live on the heap and are ended with Destroy followed
 * by another round of events.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxRollupCtrl.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolBar.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolsDlgBase.h"

#include "LandweaveLib/HxResourceManager.h"

#include "../HxDialogGuiSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/tglbtn.h>
#include <wx/utils.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace HxToolBarGuiTests
{
using Sections = HxToolBar::Sections;

namespace
{
using namespace LandweaveDialogTest;

// The resource manager is a singleton, so the first call loads the module and later ones return
// early. A failing ASSERT leaves only this helper; the calling test goes on.
void LoadLanguageResources()
{
    HxResourceManager& resources = HxResourceManagerSingleton::Instance();
    if (resources.GetModule() != nullptr)
        return;
    resources.SetBaseName("veviv");
    ASSERT_TRUE(resources.SetLanguage("EN"));
}

/// A panel that counts how often it re-read the window's state.
class CountingPanel : public HxToolsDlgBase
{
public:
    // The fixed height of 40 gives an expanded page something to show; the width of -1 sets no
    // minimum.
    explicit CountingPanel(wxWindow* parent) : HxToolsDlgBase(parent) { SetMinSize(wxSize(-1, 40)); }
    void UpdateState() override { ++updates; }
    int updates = 0;
};

/// A frame whose AUI manager docks the tool bar on the right of an empty centre, as a layer window
/// does.
class ToolBarFrame : public wxFrame
{
public:
    // With an empty factory the tool bar makes its own panels; a test passes a factory to supply
    // or refuse them.
    explicit ToolBarFrame(HxToolBar::PanelFactory factory = {})
        : wxFrame(nullptr, wxID_ANY, "Tool bar", wxPoint(30, 30), wxSize(520, 560))
    {
        // The manager needs its window before panes are added, and the panes take their places
        // only on Update.
        m_Manager.SetManagedWindow(this);
        auto* centre = new wxPanel(this);
        centre->SetBackgroundColour(*wxWHITE);
        toolBar = new HxToolBar(this, std::move(factory));
        m_Manager.AddPane(centre, wxAuiPaneInfo().CenterPane());
        m_Manager.AddPane(toolBar,
                          wxAuiPaneInfo().Right().Caption("Tools").BestSize(220, 500).CloseButton(false));
        m_Manager.Update();
        Show();
        Settle();
    }
    // The manager hooks into the frame's event handling, so it must be detached while the frame
    // still exists.
    ~ToolBarFrame() override { m_Manager.UnInit(); }

    /// The caption texts of the roll-up control's pages, in page order.
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> captions;
        HxRollupCtrl& rollup = toolBar->GetRollupCtrl();
        for (int i = 0; i < rollup.GetPageCount(); ++i)
            captions.push_back(rollup.GetCaptionButton(i)->GetLabel().utf8_string());
        return captions;
    }
    // Gives null for a section that is hidden or whose panel could not be made.
    wxWindow* PanelOf(int section) const { return toolBar->GetSectionPanel(section); }
    // Looks the button up by the section's current page index, so the section must have a page.
    wxToggleButton* CaptionOf(int section) const
    {
        return toolBar->GetRollupCtrl().GetCaptionButton(
            toolBar->GetSections().GetSection(section).pageIndex);
    }
    /// A click on a section's caption button, as the toolkit delivers it.
    void ClickCaption(int section)
    {
        // A real click flips the button before its event is sent, while SetValue sends none, so
        // both steps are done by hand. ProcessEvent does not look at the button's enabled state,
        // so a click on a disabled caption still reaches the handlers.
        wxToggleButton* button = CaptionOf(section);
        button->SetValue(!button->GetValue());
        wxCommandEvent event(wxEVT_TOGGLEBUTTON, button->GetId());
        event.SetEventObject(button);
        event.SetInt(button->GetValue());
        button->GetEventHandler()->ProcessEvent(event);
        Settle();
    }

    // A child window of the frame, which destroys it; tests must not delete it.
    HxToolBar* toolBar;

private:
    wxAuiManager m_Manager;
};

using Texts = std::vector<std::string>;

} // namespace

TEST(HxToolBar, ShowsTheCaptionsAndExpandsAndCollapsesPagesAsTheSectionsSay)
{
    LoadLanguageResources();
    auto* frame = new ToolBarFrame();
    EXPECT_EQ((Texts{"Zoom", "Grid", "Network", "Triangles", "Polygons", "Commands", "Files", "Print",
                     "Animation"}),
              frame->Captions());
    for (int s = 0; s < Sections::SectionCount; ++s)
    {
        ASSERT_NE(nullptr, frame->PanelOf(s)) << s;
        EXPECT_FALSE(frame->PanelOf(s)->IsShown()) << "every page starts collapsed: " << s;
        EXPECT_TRUE(frame->CaptionOf(s)->IsEnabled()) << s;
        // The cast relies on every panel of the bar deriving from HxToolsDlgBase.
        EXPECT_EQ(frame->toolBar, static_cast<HxToolsDlgBase*>(frame->PanelOf(s))->GetBar())
            << "a panel reaches its bar through its parent's parent";
    }

    // What a new layer window does: print, files and animation go.
    frame->toolBar->SetSectionState(Sections::PrintSection, Sections::Hidden);
    frame->toolBar->SetSectionState(Sections::FileExplorerSection, Sections::Hidden);
    frame->toolBar->SetSectionState(Sections::AnimationSection, Sections::Hidden);
    Settle();
    EXPECT_EQ((Texts{"Zoom", "Grid", "Network", "Triangles", "Polygons", "Commands"}), frame->Captions());
    EXPECT_EQ(nullptr, frame->PanelOf(Sections::PrintSection));

    frame->toolBar->SetSectionState(Sections::ZoomSection, Sections::ShownExpanded);
    frame->toolBar->SetSectionState(Sections::GridLayerSection, Sections::ShownExpanded);
    // The grid page is open at this point, so the call has to close it as well as disable it. The
    // polygon page becomes available but is not opened.
    frame->toolBar->ExpandToolsForLayerType("HxPolygonLayer");
    Settle();
    EXPECT_TRUE(frame->PanelOf(Sections::ZoomSection)->IsShown());
    EXPECT_TRUE(frame->CaptionOf(Sections::ZoomSection)->GetValue());
    EXPECT_FALSE(frame->PanelOf(Sections::GridLayerSection)->IsShown()) << "collapsed for the polygon layer";
    for (int s : {Sections::GridLayerSection, Sections::NetworkLayerSection, Sections::TINLayerSection})
        EXPECT_FALSE(frame->CaptionOf(s)->IsEnabled()) << s;
    EXPECT_TRUE(frame->CaptionOf(Sections::PolygonLayerSection)->IsEnabled());
    EXPECT_FALSE(frame->PanelOf(Sections::PolygonLayerSection)->IsShown());

    // The user opens the polygon page by its caption; the zoom panel lies above it.
    frame->ClickCaption(Sections::PolygonLayerSection);
    EXPECT_TRUE(frame->PanelOf(Sections::PolygonLayerSection)->IsShown());
    // GetPage takes a page index. The section number works here because only sections 6 to 8 were
    // hidden, so the first six still sit at the pages of their own number.
    EXPECT_TRUE(frame->toolBar->GetRollupCtrl().GetPage(Sections::PolygonLayerSection)->expanded);
    // Positions grow downwards, so the order from the top is zoom panel, polygon caption, polygon
    // panel.
    EXPECT_LT(frame->PanelOf(Sections::ZoomSection)->GetPosition().y,
              frame->CaptionOf(Sections::PolygonLayerSection)->GetPosition().y);
    EXPECT_LT(frame->CaptionOf(Sections::PolygonLayerSection)->GetPosition().y,
              frame->PanelOf(Sections::PolygonLayerSection)->GetPosition().y);
    Settle();
    Screenshot(*frame, "toolbar");

    // The zoom page is open, so this click closes it.
    frame->ClickCaption(Sections::ZoomSection);
    EXPECT_FALSE(frame->PanelOf(Sections::ZoomSection)->IsShown());
    frame->ClickCaption(Sections::GridLayerSection);
    EXPECT_FALSE(frame->toolBar->GetRollupCtrl().GetPage(Sections::GridLayerSection)->expanded)
        << "a disabled page does not open";

    // Showing a hidden section again appends its page at the end.
    frame->toolBar->SetSectionState(Sections::PrintSection, Sections::ShownCollapsed);
    Settle();
    EXPECT_EQ("Print", frame->Captions().back());
    // Pages 0 to 5 remained, so the new page gets index 6 although the section's number is 7.
    EXPECT_EQ(6, frame->toolBar->GetSections().GetSection(Sections::PrintSection).pageIndex);
    frame->Destroy();
    Settle();
}

TEST(HxToolBar, UpdateReachesTheExistingPanelsAndAMissingPanelIsMadeOnTheNextShow)
{
    LoadLanguageResources();
    // The factory captures this set by reference, so clearing it later lets the next attempt
    // succeed.
    std::set<int> failing = {Sections::CommandsSection};
    // Plain pointers for looking at the panels; the tool bar's windows own them.
    std::vector<CountingPanel*> made(Sections::SectionCount, nullptr);
    auto* frame = new ToolBarFrame(
        [&](int section, wxWindow* parent, std::uint32_t) -> HxToolsDlgBase*
        {
            if (failing.count(section) != 0)
                return nullptr;
            return made[static_cast<std::size_t>(section)] = new CountingPanel(parent);
        });
    // Nine sections less the one whose panel was refused.
    EXPECT_EQ(8u, frame->Captions().size());
    EXPECT_EQ(nullptr, frame->PanelOf(Sections::CommandsSection));

    frame->toolBar->SetSectionState(Sections::GridLayerSection, Sections::Hidden);
    frame->toolBar->UpdateState();
    // Section 1 is hidden and section 5 never got a panel, so neither entry of made is read. A
    // count of exactly 1 also shows that making and showing the panels does not update them.
    for (int s : {0, 2, 3, 4, 6, 7, 8})
        EXPECT_EQ(1, made[static_cast<std::size_t>(s)]->updates) << s;

    failing.clear();
    frame->toolBar->SetSectionState(Sections::CommandsSection, Sections::ShownExpanded);
    Settle();
    ASSERT_NE(nullptr, frame->PanelOf(Sections::CommandsSection));
    EXPECT_TRUE(frame->PanelOf(Sections::CommandsSection)->IsShown());
    // The late page goes to the end, not to the place its section number suggests.
    EXPECT_EQ("Commands", frame->Captions().back());
    frame->Destroy();
    Settle();
}

} // namespace HxToolBarGuiTests
