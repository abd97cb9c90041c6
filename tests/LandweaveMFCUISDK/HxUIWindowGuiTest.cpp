/*
 * Creates real MDI child windows that host dialogs built from test resources, and checks their
 * size, scrolling, tabs and destruction. Each test sets up a parent frame, creates windows in it
 * and pumps events until the layout or the closing has taken effect, since both happen later than
 * the call that starts them. DestroyedLog listens to the windows' destroyed signals, which shows
 * when a window has gone without touching it. The dialog numbers are template arguments, and the
 * module they are looked up in is passed to the window.
 */
#include "LandweaveMFCUISDK/HxModelUIDialog.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxUIWindow.h"

#include "HxDialogGuiSupport.h"
#include "LandweaveLib/HxResourceManager.h"

#include <gtest/gtest.h>

#include <wx/listbox.h>
#include <wx/mdi.h>
#include <wx/textctrl.h>

#include <memory>
#include <vector>

namespace HxUIWindowGuiTests
{
// A function whose address is used to identify the module that holds the test resources.
extern "C" void HxDialogTestResourcesAnchor();

using LandweaveDialogTest::PumpUntil;
using LandweaveDialogTest::ScreenshotThen;
using LandweaveDialogTest::Settle;
using LandweaveMFCUISDK::MFCUtils::GetCurrentResourceModule;

namespace
{
/// The module of the test resources: dialogs 7201 (small), 7202 (large) and 7203 (tabbed).
const void* TestResources()
{
    return HxModuleOf(reinterpret_cast<const void*>(&HxDialogTestResourcesAnchor));
}

/// A model-UI dialog whose tabs the test adds.
class TabbedDialog : public HxModelUIDialog
{
public:
    using HxModelUIDialog::AddTab;
};

/// The parent frame of the child windows, destroyed at the end of a test.
struct ParentFrame
{
    // Showing the frame and settling first gives the child windows a parent with its real size.
    ParentFrame()
        : frame(new wxMDIParentFrame(nullptr, wxID_ANY, "Model windows", wxPoint(20, 20), wxSize(640, 480)))
    {
        frame->Show();
        Settle();
    }
    // Settles after Destroy so that the deferred deletion is finished before the next test starts.
    ~ParentFrame()
    {
        frame->Destroy();
        Settle();
    }
    wxMDIParentFrame* frame;
};

/// Counts the destroyed signals of windows.
struct DestroyedLog
{
    // Connect before Create: a window whose creation fails is destroyed without further notice.
    // The slot keeps a pointer to this log, so watched windows have to be gone before the log is.
    void Watch(HxUIWindowBase& window)
    {
        window.m_SignalDestroyed.connect([this](wxMDIChildFrame* gone) { windows.push_back(gone); });
    }
    // Addresses for counting and comparing; the windows behind them may already be deleted and
    // must not be used.
    std::vector<wxMDIChildFrame*> windows;
};
} // namespace

TEST(HxUIWindow, HostsItsDialogFromItsModuleAndSignalsOnceWhenClosed)
{
    ParentFrame parent;
    DestroyedLog log;
    // Remembered to show that creating the window puts back the resource module that was current.
    const void* before = GetCurrentResourceModule();

    // Created with new and not deleted by the test: closing the window destroys it.
    auto* window = new HxUIWindow<HxChildDialog, 7201>(TestResources());
    log.Watch(*window);
    ASSERT_TRUE(window->Create(parent.frame, wxID_ANY, "Small dialog"));
    EXPECT_EQ(before, GetCurrentResourceModule()) << "the module is current only while building";
    Settle();

    HxChildDialog& dialog = window->GetDialog();
    EXPECT_EQ(7201, dialog.GetId());
    EXPECT_EQ(window, dialog.GetParent());
    EXPECT_TRUE(dialog.IsShown());
    // Finding the control with its initial text shows that the contents were built from the
    // resource, not just an empty dialog.
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(7211));
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(wxString("value"), edit->GetValue());
    EXPECT_EQ(window->GetClientSize(), dialog.GetSize()) << "the dialog fills the window";
    EXPECT_EQ(wxPoint(0, 0), dialog.GetPosition());

    bool shown = false;
    // The picture is taken later, while events are handled. Waiting for the flag keeps the window
    // alive until then.
    ScreenshotThen(*parent.frame, "hosted-dialog-window", [&shown] { shown = true; });
    ASSERT_TRUE(PumpUntil([&] { return shown; }));

    window->Close();
    // Close takes effect through the event loop. Settling once more after the first signal gives a
    // second one the chance to arrive, which the count of 1 would then expose.
    ASSERT_TRUE(PumpUntil([&] { return !log.windows.empty(); }));
    Settle();
    ASSERT_EQ(1u, log.windows.size());
    EXPECT_EQ(static_cast<wxMDIChildFrame*>(window), log.windows[0]);
}

TEST(HxUIWindow, ADialogThatCannotBeBuiltFailsTheCreation)
{
    ParentFrame parent;
    const struct
    {
        const char* name;
        // Lambdas without captures fit this function pointer. Each case needs a function of its
        // own because the dialog class and number are part of the window's type.
        bool (*create)(wxMDIParentFrame*, DestroyedLog&);
    } cases[] = {
        {"a number no module has",
         [](wxMDIParentFrame* frame, DestroyedLog& log)
         {
             auto* window = new HxUIWindow<HxChildDialog, 7999>(TestResources());
             log.Watch(*window);
             return window->Create(frame, wxID_ANY, "Missing");
         }},
        {"a dialog of another module than the window's",
         [](wxMDIParentFrame* frame, DestroyedLog& log)
         {
             // 7201 exists in the test resources, but no module is named here, so the number alone
             // must not be enough to find it.
             auto* window = new HxUIWindow<HxChildDialog, 7201>(nullptr);
             log.Watch(*window);
             return window->Create(frame, wxID_ANY, "Elsewhere");
         }},
        {"a model-UI dialog",
         [](wxMDIParentFrame* frame, DestroyedLog& log)
         {
             auto* window = new HxUIWindow<HxModelUIDialog, 7998>(TestResources());
             log.Watch(*window);
             return window->Create(frame, wxID_ANY, "Missing");
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A log for each case, so that the count of 1 belongs to the window of that case.
        DestroyedLog log;
        // The window pointer stays inside the lambda because a failed Create leads to the window's
        // destruction, and the caller must not touch it.
        EXPECT_FALSE(c.create(parent.frame, log));
        Settle();
        EXPECT_EQ(1u, log.windows.size()) << "the failed window is gone";
    }
    // No child is left behind in the frame by the three failures.
    EXPECT_EQ(nullptr, parent.frame->GetActiveChild());
}

TEST(HxUIWindow, AModelUIDialogScrollsOverItsWholeLayout)
{
    ParentFrame parent;
    auto* window = new HxUIWindow<HxModelUIDialog, 7202>(TestResources());
    ASSERT_TRUE(window->Create(parent.frame, wxID_ANY, "Large dialog"));
    Settle();
    HxModelUIDialog& dialog = window->GetDialog();
    // The smallest size that holds all controls. The scrolled area has to match it, or parts of
    // the dialog could not be reached.
    const wxSize layout = dialog.GetLayoutMinSize();
    EXPECT_GE(layout.x, 700);
    EXPECT_GE(layout.y, 600);
    EXPECT_EQ(layout, dialog.GetScrollHelper().GetDisplaySize());
    // At least the layout and not exactly it, since the virtual size also grows with a client area
    // that is larger.
    EXPECT_GE(dialog.GetVirtualSize().x, layout.x);
    EXPECT_GE(dialog.GetVirtualSize().y, layout.y);
    // Makes sure there is something to scroll; otherwise the check of the bottom text would pass
    // without any scrolling.
    EXPECT_LT(dialog.GetClientSize().y, layout.y) << "the window is smaller than the layout";

    // Scrolled to the end, the bottom text comes into view.
    dialog.Scroll(0, dialog.GetVirtualSize().y);
    Settle();
    wxWindow* bottom = dialog.FindWindow(7221);
    ASSERT_NE(nullptr, bottom);
    // The position of a child moves with the scrolling, so a value below the client height means
    // that the text's upper edge is above the lower border.
    EXPECT_LT(bottom->GetPosition().y, dialog.GetClientSize().y);
    window->Close();
    Settle();
}

TEST(HxUIWindowWithSingleControl, KeepsItsPanelAndControlAsLargeAsTheClientArea)
{
    ParentFrame parent;
    DestroyedLog log;
    auto* window = new HxUIWindowWithSingleControl<wxListBox>();
    log.Watch(*window);
    ASSERT_TRUE(window->Create(parent.frame, wxID_ANY, "Single control"));
    window->GetControl().Append("first");
    Settle();
    EXPECT_EQ(1234, window->GetControl().GetId());
    EXPECT_EQ(&window->GetHostDialog(), window->GetControl().GetParent());

    // One size larger and one smaller than the frame's first 640 by 480, so that both growing and
    // shrinking are followed.
    for (const wxSize& size : {wxSize(800, 600), wxSize(500, 380)})
    {
        SCOPED_TRACE(size.x);
        parent.frame->SetSize(size);
        // The new size reaches the children through events, so the test waits for the panel before
        // it compares the control.
        ASSERT_TRUE(PumpUntil([&] { return window->GetHostDialog().GetSize() == window->GetClientSize(); }));
        Settle();
        const wxSize client = window->GetClientSize();
        EXPECT_EQ(client, window->GetHostDialog().GetSize());
        EXPECT_EQ(client, window->GetControl().GetSize());
        EXPECT_EQ(wxPoint(0, 0), window->GetControl().GetPosition());
    }
    window->Close();
    ASSERT_TRUE(PumpUntil([&] { return log.windows.size() == 1; }));
}

TEST(HxModelUIDialog, TabsGoWhereTheProcessWideCounterSaysOrLastWhenItIsPastTheEnd)
{
    ParentFrame parent;
    auto* first = new HxUIWindow<TabbedDialog, 7203>(TestResources());
    ASSERT_TRUE(first->Create(parent.frame, wxID_ANY, "Tabs"));
    wxNotebook& tabs = first->GetDialog().GetTabControl();
    // The counter is shared by the whole process and may already have moved in other tests, so all
    // expectations are relative to it. Starting from 0, the dialog gets 3 own pages, the new tab
    // goes to position 0, the page count becomes 4 and the counter 1.
    const int counter = HxModelUIDialog::GetTabCounter();

    // With more own pages than the counter, the page goes at the counter's position.
    for (int i = 0; i < counter + 3; ++i)
        tabs.AddPage(new wxPanel(&tabs), wxString::Format("Own %d", i));
    // Keeps the test resources current for the AddTab calls below, which pass a dialog number but
    // no module.
    LandweaveMFCUISDK::MFCUtils::HxResourceHandle resources(TestResources());
    auto* inserted = new HxModelUIDialog();
    ASSERT_TRUE(first->GetDialog().AddTab(inserted, 7202, "Inserted"));
    EXPECT_EQ(counter + 1, HxModelUIDialog::GetTabCounter());
    ASSERT_EQ(static_cast<size_t>(counter + 4), tabs.GetPageCount());
    EXPECT_EQ(wxString("Inserted"), tabs.GetPageText(static_cast<size_t>(counter)));
    EXPECT_EQ(inserted, tabs.GetPage(static_cast<size_t>(counter)));
    // A tab gets its scrolled area from its layout, just as a dialog in its own window does.
    EXPECT_EQ(inserted->GetLayoutMinSize(), inserted->GetScrollHelper().GetDisplaySize());
    EXPECT_GE(inserted->GetScrollHelper().GetDisplaySize().y, 600);

    // A dialog with fewer tabs than the counter gets them appended, in order.
    auto* second = new HxUIWindow<TabbedDialog, 7203>(TestResources());
    ASSERT_TRUE(second->Create(parent.frame, wxID_ANY, "More tabs"));
    auto* child = new HxChildDialog();
    ASSERT_TRUE(second->GetDialog().AddTab(child, 7201, "A"));
    ASSERT_TRUE(second->GetDialog().AddTab(new HxModelUIDialog(), 7201, "B"));
    // A tab that cannot be built adds no page and does not advance the counter.
    EXPECT_FALSE(second->GetDialog().AddTab(new HxChildDialog(), 7999, "Missing"));
    wxNotebook& moreTabs = second->GetDialog().GetTabControl();
    ASSERT_EQ(2u, moreTabs.GetPageCount());
    EXPECT_EQ(wxString("A"), moreTabs.GetPageText(0));
    EXPECT_EQ(wxString("B"), moreTabs.GetPageText(1));
    EXPECT_NE(nullptr, child->FindWindow(7211));
    // One tab in the first dialog and two in the second; the failed one is not counted.
    EXPECT_EQ(counter + 3, HxModelUIDialog::GetTabCounter());

    bool shown = false;
    ScreenshotThen(*parent.frame, "tabbed-model-dialog", [&shown] { shown = true; });
    ASSERT_TRUE(PumpUntil([&] { return shown; }));
    first->Close();
    second->Close();
    Settle();
}

} // namespace HxUIWindowGuiTests
