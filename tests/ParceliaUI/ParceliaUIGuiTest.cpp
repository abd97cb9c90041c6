// The plug-in's main window on the display, opened through the plug-in's exports in a host-like
// MDI frame.

#include "HxLandUseMapsDialog.h"
#include "HxMainWindow.h"
#include "HxParceliaUIManager.h"
#include "ParceliaUIExports.h"

#include "LandweaveMFCUISDK/HxHelpButton.h"
#include "LandweaveMFCUISDK/HxSettings.h"
#include "LandweaveTestSupport.h"
#include "ParceliaUITestBlock.h"

#include "../LandweaveMFCUISDK/HxDialogGuiSupport.h"
#include "../LandweaveMFCUISDK/HxToolkitLog.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/mdi.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace ParceliaUIGuiTests
{

using Parcelia::HxMainWindow;
using Parcelia::HxParceliaUIManager;

using LandweaveDialogTest::Settle;

namespace
{

/// Clicks into `window` at (x, y) through its handlers.
void Click(wxWindow& window, int x, int y)
{
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP})
    {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.SetEventObject(&window);
        window.GetEventHandler()->ProcessEvent(event);
    }
}

/// The names of the content view's shown pages.
std::vector<std::string> ShownPages(HxMainWindow& window)
{
    std::vector<std::string> shown;
    for (const auto& page : Parcelia::GetMainWindowPages())
        if (window.GetContentView().GetPage(page.name)->IsShown())
            shown.push_back(page.name);
    return shown;
}

} // namespace

TEST(ParceliaUIMainWindow, ConstructShowsFourGroupsOfThirteenPagesAndIconsSwitchPages)
{
    auto* frame = new wxMDIParentFrame(nullptr, wxID_ANY, "Landweave", wxPoint(0, 0), wxSize(1200, 760));
    frame->Show();
    Settle();
    HxModelController controller;
    controller.AddModelBlock(*new ParceliaUITest::PortBlock);
    HxSettings settings;

    LandweaveMFCUISDK::Controls::HxHelpButton::SetCacheExternalString(true);
    Construct(frame, &controller, &settings);
    EXPECT_FALSE(LandweaveMFCUISDK::Controls::HxHelpButton::GetCacheExternalString())
        << "the plug-in's help texts are looked up one at a time";
    auto* window = dynamic_cast<HxMainWindow*>(HxParceliaUIManager::Instance().GetWindow("MainWindow"));
    ASSERT_NE(nullptr, window);
    Settle();
    EXPECT_EQ("Main window", window->GetTitle());
    EXPECT_FALSE(window->HasFlag(wxCLOSE_BOX));

    auto& bar = window->GetNavigationBar();
    ASSERT_EQ(4u, bar.GetPageCount());
    for (std::size_t group = 0; group < 4; ++group)
        EXPECT_EQ(Parcelia::GetNavigationGroups()[group], bar.GetPageText(group));
    EXPECT_EQ(0, bar.GetSelection());
    EXPECT_EQ(0, bar.GetIconList(0).GetSelectedIconIndex());
    EXPECT_EQ(std::vector<std::string>{"SuitabilityLayersDialog"}, ShownPages(*window));
    LandweaveDialogTest::ScreenshotSettled(*frame, "parcelia-main-window");

    // The third icon of the first group: its row is the third one.
    Click(bar.GetIconList(0), 60, 2 * 88 + 40);
    EXPECT_EQ(std::vector<std::string>{"ExclusionLayersDialog"}, ShownPages(*window));
    // The last group through its tab: its only icon gets selected.
    bar.SetSelection(3);
    Settle();
    EXPECT_EQ(std::vector<std::string>{"LandUseMapsDialog"}, ShownPages(*window));
    auto* maps = dynamic_cast<Parcelia::HxLandUseMapsDialog*>(window->GetContentView().GetPage("LandUseMapsDialog"));
    ASSERT_NE(nullptr, maps);
    EXPECT_TRUE(maps->GetMaps().GetFinalMapPort()); // bound through the plug-in's manager
    Click(bar.GetIconList(3), 60, 40); // the selected icon again: nothing changes
    EXPECT_EQ(std::vector<std::string>{"LandUseMapsDialog"}, ShownPages(*window));
    LandweaveDialogTest::ScreenshotSettled(*frame, "parcelia-land-use-maps");

    // Closing the project and opening the next one makes a new main window.
    Destruct();
    Settle();
    EXPECT_EQ(nullptr, HxParceliaUIManager::Instance().GetWindow("MainWindow"));
    Construct(frame, &controller, &settings);
    Settle();
    auto* next = dynamic_cast<HxMainWindow*>(HxParceliaUIManager::Instance().GetWindow("MainWindow"));
    ASSERT_NE(nullptr, next);
    EXPECT_EQ(std::vector<std::string>{"SuitabilityLayersDialog"}, ShownPages(*next));
    Destruct();
    Settle();
    frame->Destroy();
    Settle();
}

// The desktop opens a project in its frame of 1024 x 768 and redraws the frame at once, before the
// toolkit has laid out the new main window: its group tabs must have their size by then.
TEST(ParceliaUIMainWindow, OpensInTheDesktopsFrameAndDrawsAtOnceWithoutToolkitWarnings)
{
    auto* frame = new wxMDIParentFrame(nullptr, wxID_ANY, "Landweave", wxPoint(0, 0), wxSize(1024, 768));
    frame->CreateStatusBar();
    frame->Show();
    Settle();
    HxModelController controller;
    controller.AddModelBlock(*new ParceliaUITest::PortBlock);
    HxSettings settings;

    LandweaveDialogTest::ToolkitWarnings warnings;
    Construct(frame, &controller, &settings);
    frame->Refresh(true);
    frame->Update();
    Settle();
    EXPECT_EQ(std::vector<std::string>{}, warnings.Messages());
    auto* window = dynamic_cast<HxMainWindow*>(HxParceliaUIManager::Instance().GetWindow("MainWindow"));
    ASSERT_NE(nullptr, window);
    const wxSize tabs = window->GetNavigationBar().GetSize();
    EXPECT_GT(tabs.x, 100);
    EXPECT_GT(tabs.y, 300);
    LandweaveDialogTest::ScreenshotSettled(*frame, "parcelia-main-window-1024");

    Destruct();
    Settle();
    frame->Destroy();
    Settle();
}

} // namespace ParceliaUIGuiTests
