/*
 * Runs the main window in an MDI parent frame and checks that bar tabs, icon lists and content
 * pages, which share the same tab and icon indices, stay in step. A click on an icon, a change of
 * tab or a call of `ShowPage` leads to the content view, which shows the chosen page and hides the
 * one before. A tab has to exist before pages are added to it. Layout, tab events and deletion are
 * given time by `Settle` before their results are read. Further tests cover scrolling, closing and
 * the analysis page with its button and link.
 */
#include "LandweaveMFCUISDK/HxMainWindow.h"
#include "LandweaveMFCUISDK/HxMainWindowPages.h"
#include "LandweaveMFCUISDK/HxModelUIDialog.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"

#include "HxDialogGuiSupport.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxSettings.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/mdi.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

#include <stdexcept>
#include <vector>

namespace HxMainWindowGuiTests
{
// Not called here: its address tells `HxModuleOf` which module holds the test dialogs.
extern "C" void HxDialogTestResourcesAnchor();

using LandweaveDialogTest::Screenshot;
using LandweaveDialogTest::Settle;
using LandweaveMFCUISDK::HxIconList;
using LandweaveTest::ScriptedMessageBoxes;

namespace
{
/// The module of the test resources: dialogs 7201 (small) and 7202 (at least 700 x 600).
const void* TestResources()
{
    return HxModuleOf(reinterpret_cast<const void*>(&HxDialogTestResourcesAnchor));
}

/// A 48 x 48 icon of one colour with a dark frame, as a page's icon is.
wxBitmap Icon(const wxColour& colour)
{
    wxImage image(48, 48);
    // The whole square is painted dark first and the colour is laid inside it, which leaves a
    // frame 2 pixels wide: 48 - 2 * 2 = 44.
    image.SetRGB(wxRect(0, 0, 48, 48), 0x30, 0x30, 0x30);
    image.SetRGB(wxRect(2, 2, 44, 44), colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

/// Counts the pages and icon lists that are gone.
struct GoneLog
{
    // Destroy events travel up from child windows, so the handler compares the event's object with
    // `window`; otherwise every child that goes would be counted as well. `Skip` lets other
    // handlers see the event. The handler keeps a pointer to this log, which therefore has to live
    // until the watched windows are gone.
    void Watch(wxWindow& window)
    {
        window.Bind(wxEVT_DESTROY,
                    [this, &window](wxWindowDestroyEvent& event)
                    {
                        event.Skip();
                        if (event.GetEventObject() == &window)
                            ++gone;
                    });
    }
    int gone = 0;
};

/// A main window in a parent frame, both destroyed at the end of a test unless the test closed it.
struct MainWindowFixture
{
    MainWindowFixture()
        : frame(new wxMDIParentFrame(nullptr, wxID_ANY, "Model", wxPoint(20, 20), wxSize(800, 560))),
          window(new HxMainWindow)
    {
        frame->Show();
        EXPECT_TRUE(window->Create(frame, wxID_ANY, "Main window"));
        // Counts into the fixture, so a test can still read the number after the window itself has
        // been deleted.
        window->m_SignalDestroyed.connect([this](wxMDIChildFrame*) { ++destroyed; });
        Settle();
    }
    // Destroying the frame works in both cases, as its child window goes with it unless a test has
    // closed that already. `Settle` lets the deletion happen while `destroyed`, which the signal's
    // handler writes to, still exists.
    ~MainWindowFixture()
    {
        frame->Destroy();
        Settle();
    }

    /// A plain page that has its window already, named for the assertions.
    wxPanel* MakePage(const std::string& name)
    {
        auto* page = new wxPanel(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                 wxString::FromUTF8(name));
        return page;
    }
    int AddNamedPage(int tab, const std::string& name, int position = -1)
    {
        // A new bitmap for each page, because adding a page takes the picture out of the bitmap it
        // is given.
        wxBitmap icon = Icon(wxColour(0x4C, 0x9A, 0x3C));
        // The 0 stands where a dialog page passes its resource id; these pages have their window
        // already. The result is the page's index within its tab.
        return window->AddPage(tab, icon, name, MakePage(name), 0, position);
    }
    wxWindow* Current() { return window->GetContentView().GetCurrentPage(); }
    std::string CurrentName() { return Current() == nullptr ? "" : Current()->GetName().utf8_string(); }

    /// A click on icon `index` of `list`, as the pointer gives it.
    static void ClickIcon(HxIconList& list, int index)
    {
        // Lets pending layout finish first, since the click position is taken from the icon's row
        // in the layout. Press and release go directly to the list's model at the middle of that
        // row, without a mouse event. An icon that has no row fails the test instead of being
        // skipped silently.
        Settle();
        for (const auto& layout : list.GetModel().GetLayout())
            if (layout.index == index)
            {
                const int x = (layout.row.left + layout.row.right) / 2;
                const int y = (layout.row.top + layout.row.bottom) / 2;
                list.GetModel().OnLButtonDown(x, y);
                list.GetModel().OnLButtonUp(x, y);
                return;
            }
        ADD_FAILURE() << "icon " << index << " is not shown";
    }

    // Both windows belong to the toolkit, so these are plain pointers; `window` must not be used
    // once a test has closed it.
    wxMDIParentFrame* frame;
    HxMainWindow* window;
    int destroyed = 0;
};
} // namespace

TEST(HxMainWindow, TabsAndPagesAreAddedInStepWithTheirBarTabs)
{
    MainWindowFixture fixture;
    HxMainWindow& window = *fixture.window;
    EXPECT_EQ(0, window.AddTab("Second", -1));
    EXPECT_EQ(1, window.AddTab("Third", -1));
    // Inserted before the others: the bar, the icon lists and the page lists all move up by one.
    EXPECT_EQ(0, window.AddTab("First", 0));
    // A position past the end appends: 99 with three tabs present gives index 3.
    EXPECT_EQ(3, window.AddTab("Last", 99));

    HxMainWindowNavigationBarView& bar = window.GetNavigationBar();
    ASSERT_EQ(4u, bar.GetPageCount());
    const char* labels[] = {"First", "Second", "Third", "Last"};
    for (int tab = 0; tab < 4; ++tab)
    {
        EXPECT_EQ(labels[tab], bar.GetPageText(tab));
        EXPECT_EQ(&bar.GetIconList(tab), bar.GetPage(tab)) << "tab " << tab;
    }

    // "Second b" is added at index 0 and moves to 1 when "Second a" is inserted before it, which
    // is why the click on icon 1 below has to find "Second b".
    EXPECT_EQ(0, fixture.AddNamedPage(1, "Second b"));
    EXPECT_EQ(0, fixture.AddNamedPage(1, "Second a", 0)) << "a position inserts";
    EXPECT_EQ(2, fixture.AddNamedPage(1, "Second c", -1)) << "-1 appends";
    EXPECT_EQ(0, fixture.AddNamedPage(0, "First a"));
    EXPECT_EQ(3, bar.GetIconList(1).GetSize());
    EXPECT_EQ("Second a", bar.GetIconList(1).GetModel().GetCaption(0));

    // Every page starts hidden until it is shown.
    EXPECT_FALSE(window.GetContentView().GetPage(1, 0)->IsShown());

    // `ChangeSelection` switches the tab without sending the notebook's events, so the page that
    // appears comes from the click alone.
    bar.ChangeSelection(1);
    fixture.ClickIcon(bar.GetIconList(1), 1);
    EXPECT_EQ("Second b", fixture.CurrentName());
    bar.ChangeSelection(0);
    fixture.ClickIcon(bar.GetIconList(0), 0);
    EXPECT_EQ("First a", fixture.CurrentName());

    wxBitmap icon = Icon(wxColour(0xD8, 0xB8, 0x4C));
    // There are four tabs, so 7 is out of range; the icon list of tab 1 must still hold its three
    // icons after the throw.
    EXPECT_THROW(window.AddPage(7, icon, "None", fixture.MakePage("x"), 0), std::out_of_range);
    EXPECT_EQ(3, bar.GetIconList(1).GetSize());
}

TEST(HxMainWindow, AClickShowsItsPageAndTheSelectedIconChangesNothing)
{
    MainWindowFixture fixture;
    HxMainWindow& window = *fixture.window;
    window.AddTab("Pages");
    fixture.AddNamedPage(0, "One");
    fixture.AddNamedPage(0, "Two");
    HxIconList& list = window.GetNavigationBar().GetIconList(0);

    wxWindow* one = window.ShowPage(0, 0);
    EXPECT_EQ("One", one->GetName());
    EXPECT_TRUE(one->IsShown());
    EXPECT_EQ(0, list.GetSelectedIconIndex());

    fixture.ClickIcon(list, 1);
    EXPECT_EQ("Two", fixture.CurrentName());
    EXPECT_TRUE(fixture.Current()->IsShown());
    EXPECT_FALSE(one->IsShown()) << "the previous page is hidden";

    // The selected icon again: no selection change, so the page stays as it is even when hidden.
    fixture.Current()->Hide();
    fixture.ClickIcon(list, 1);
    EXPECT_EQ("Two", fixture.CurrentName());
    EXPECT_FALSE(fixture.Current()->IsShown());
}

TEST(HxMainWindow, ShowPageOutsideTheTabsOrPagesIsRefusedAndChangesNothing)
{
    MainWindowFixture fixture;
    HxMainWindow& window = *fixture.window;
    window.AddTab("A");
    window.AddTab("B");
    fixture.AddNamedPage(0, "A0");
    fixture.AddNamedPage(1, "B0");
    window.ShowPage(0, 0);

    // There are two tabs with one page each, so tab 2 and icon 1 are the first indices past the
    // end; the other pairs are negative or far too large.
    const std::pair<int, int> outside[] = {{-1, 0}, {2, 0}, {0, 1}, {1, -1}, {1, 5}};
    for (const auto& [tab, icon] : outside)
    {
        EXPECT_THROW(window.ShowPage(tab, icon), std::out_of_range) << tab << ", " << icon;
        EXPECT_EQ("A0", fixture.CurrentName());
        EXPECT_EQ(0, window.GetNavigationBar().GetSelection());
        // Nothing in tab 1 has been shown yet, so its list has no selection, which is -1. A call
        // that selected the icon before checking its indices would leave a trace here.
        EXPECT_EQ(-1, window.GetNavigationBar().GetIconList(1).GetSelectedIconIndex());
    }
}

TEST(HxMainWindow, ChangingToATabWithoutSelectionShowsItsFirstPage)
{
    MainWindowFixture fixture;
    HxMainWindow& window = *fixture.window;
    window.AddTab("A");
    window.AddTab("B");
    window.AddTab("Empty");
    fixture.AddNamedPage(0, "A0");
    fixture.AddNamedPage(1, "B0");
    fixture.AddNamedPage(1, "B1");
    window.ShowPage(0, 0);
    Settle();

    // As the user does it: the notebook tells of the new tab.
    window.GetNavigationBar().SetSelection(1);
    Settle();
    EXPECT_EQ(1, window.GetNavigationBar().GetSelection());
    EXPECT_EQ(0, window.GetNavigationBar().GetIconList(1).GetSelectedIconIndex());
    EXPECT_EQ("B0", fixture.CurrentName());
    EXPECT_TRUE(fixture.Current()->IsShown());

    // A tab without pages has nothing to show: the page stays.
    window.GetNavigationBar().SetSelection(2);
    Settle();
    EXPECT_EQ("B0", fixture.CurrentName());
}

TEST(HxMainWindow, ASmallPageFillsTheContentAreaAndALargeOneScrolls)
{
    MainWindowFixture fixture;
    HxMainWindow& window = *fixture.window;
    window.AddTab("Dialogs");
    wxBitmap small = Icon(wxColour(0x4C, 0x9A, 0x3C)), large = Icon(wxColour(0x3C, 0x6E, 0xB4));
    {
        // Dialogs 7201 and 7202 are found through the current resource module, so both pages are
        // added while this handle is in scope.
        LandweaveMFCUISDK::MFCUtils::HxResourceHandle current(TestResources());
        window.AddPage(0, small, "Small", new HxChildDialog, 7201);
        window.AddPage(0, large, "Large", new HxModelUIDialog, 7202);
    }
    EXPECT_FALSE(small.IsOk()) << "the icon list takes the picture over";
    Settle();
    HxMainWindowContentView& view = window.GetContentView();

    wxWindow* page = window.ShowPage(0, 0);
    Settle();
    EXPECT_EQ(7201, page->GetId());
    EXPECT_EQ(view.GetClientSize(), page->GetSize());
    EXPECT_EQ(wxPoint(0, 0), page->GetPosition());
    EXPECT_EQ(view.GetClientSize(), view.GetVirtualSize()) << "nothing to scroll";

    page = window.ShowPage(0, 1);
    Settle();
    // The frame is 800 wide and the bar takes 200 of it, so a page at least 700 wide cannot fit:
    // it has to keep its minimum size and the view has to scroll.
    const wxSize minimum = page->GetSizer()->GetMinSize();
    EXPECT_GE(minimum.x, 700);
    EXPECT_EQ(minimum.x, page->GetSize().x) << "the page keeps its minimum size";
    EXPECT_EQ(minimum.y, page->GetSize().y);
    EXPECT_EQ(minimum, view.GetVirtualSize());
    Screenshot(window, "main-window-large-page");

    // `Scroll` counts in scroll units. The page moving by 40 pixels for 40 units shows that a
    // vertical unit is one pixel.
    view.Scroll(0, 40);
    Settle();
    EXPECT_EQ(-40, page->GetPosition().y) << "the page moves with the scroll position";
    // A size event lays the page out again at the scroll position.
    view.SendSizeEvent();
    Settle();
    EXPECT_EQ(-40, page->GetPosition().y);
    EXPECT_EQ(minimum, page->GetSize());

    window.ShowPage(0, 0);
    Settle();
    Screenshot(window, "main-window-small-page");
}

TEST(HxMainWindow, ClosingSignalsOnceAndFreesPagesAndIconLists)
{
    MainWindowFixture fixture;
    HxMainWindow& window = *fixture.window;
    GoneLog log;
    for (int tab = 0; tab < 2; ++tab)
    {
        window.AddTab("Tab");
        log.Watch(window.GetNavigationBar().GetIconList(tab));
        for (int i = 0; i < 2; ++i)
        {
            fixture.AddNamedPage(tab, "page");
            log.Watch(*window.GetContentView().GetPage(tab, i));
        }
    }
    window.ShowPage(1, 1);
    Settle();
    EXPECT_EQ(200, window.GetSplitter().GetSashPosition()) << "the bar starts 200 wide";
    // With a minimum above zero, dragging the sash to the edge cannot remove a pane.
    EXPECT_EQ(1, window.GetSplitter().GetMinimumPaneSize());

    // `true` means the close cannot be vetoed. The window is deleted by the time `Settle` returns,
    // so the checks after it read the fixture and the log, not `window`.
    window.Close(true);
    Settle();
    EXPECT_EQ(1, fixture.destroyed);
    // Two tabs with one icon list and two pages each: 2 * (1 + 2) = 6.
    EXPECT_EQ(6, log.gone);
}

TEST(HxMainWindowPages, TheAnalysisPageOffersTheStartButtonAndTheDownloadLink)
{
    MainWindowFixture fixture;
    HxMainWindow& window = *fixture.window;
    window.AddTab("Analysis");
    HxSettings settings;
    settings.XvcDownloadUrl = "https://mirror.example.org/xvc";
    // A directory that does not exist keeps the result independent of what is installed on the
    // machine running the test.
    settings.ProgramsDirectory = "/nonexistent-programs";
    auto* page = new HxMainWindowContentAnalysisBase(settings);
    wxBitmap icon = Icon(wxColour(0xD8, 0xB8, 0x4C));
    window.AddPage(0, icon, "Analysis", page, 0);
    window.ShowPage(0, 0);
    Settle();
    Screenshot(window, "main-window-analysis-page");

    wxButton* start = page->GetStartButton();
    ASSERT_NE(nullptr, start);
    EXPECT_EQ(1000, start->GetId());
    EXPECT_EQ("Start XVC", start->GetLabel());
    // 65 x 22 is in dialog units, which depend on the font, so the page itself converts the
    // expected size to pixels.
    EXPECT_EQ(page->ConvertDialogToPixels(wxSize(65, 22)), start->GetSize());
    wxHyperlinkCtrl* link = page->GetDownloadLink();
    ASSERT_NE(nullptr, link);
    EXPECT_EQ(1234, link->GetId());
    EXPECT_EQ("https://mirror.example.org/xvc", link->GetURL());
    EXPECT_EQ("Don't have the Vergleon installed? Download it for free here.", link->GetLabel());
    EXPECT_GE(link->GetPosition().y - start->GetRect().GetBottom(), 50) << "a gap of 50 between them";
    EXPECT_EQ(window.GetContentView().GetClientSize(), page->GetSize());

    // Nothing to find: the question (declined) and the download message.
    ScriptedMessageBoxes boxes;
    wxCommandEvent click(wxEVT_BUTTON, start->GetId());
    click.SetEventObject(start);
    start->ProcessWindowEvent(click);
    // The event is processed before `ProcessWindowEvent` returns, so both boxes are recorded by
    // now: the question at index 0 and the message with the download address at 1.
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_NE(std::string::npos, boxes.boxes[1].text.find("https://mirror.example.org/xvc"));
    // Declining the question must not store a program path in the settings.
    EXPECT_TRUE(settings.XvcExePath.IsNoFile());
}

} // namespace HxMainWindowGuiTests
