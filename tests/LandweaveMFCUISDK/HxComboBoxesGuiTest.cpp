/*
 * Checks that an enum choice box follows the parameter view bound to it, in both directions and
 * across threads, and that a pen style box returns the style of each item. A pick goes from the
 * box through the view to the port's cached value; a changed variable comes back the other way
 * once RefreshCachedValue is called. ComboFixture supplies the port, a panel that counts selection
 * events, and a deletion counter handed to the views, which shows when the box gives up a view it
 * owns.
 */
#include "LandweaveMFCUISDK/HxComboBoxes.h"

#include "HxDialogGuiSupport.h"
#include "HxTestEnumParameter.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <thread>

namespace HxComboBoxesGuiTests
{
using LandweaveDialogTest::PumpUntil;
using LandweaveDialogTest::Screenshot;
using LandweaveDialogTest::Settle;

namespace
{
/// A frame with a panel that notes the selection events it sees.
struct ComboFixture
{
    ComboFixture() : frame(new wxFrame(nullptr, wxID_ANY, "Choices", wxPoint(50, 50), wxSize(320, 160)))
    {
        panel = new wxPanel(frame);
        // Command events climb to the parent only if the box lets them through, so this count
        // shows that the box does not swallow its own selection event.
        panel->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ++parentEvents; });
        frame->Show();
    }
    ~ComboFixture()
    {
        // The frame goes in the destructor's body, while the port and the deletion counter still
        // exist; a box that holds a view deletes it with itself and needs both.
        frame->Destroy();
        Settle();
    }
    std::vector<std::string> Items(const wxChoice& box) const
    {
        std::vector<std::string> items;
        for (unsigned i = 0; i < box.GetCount(); ++i)
            items.push_back(box.GetString(i).utf8_string());
        return items;
    }
    /// The user picks `index`, as the toolkit reports it.
    static void Choose(wxChoice& box, int index)
    {
        // Setting the selection from code raises no event, so the one a user's pick would cause is
        // built and sent by hand.
        box.SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, box.GetId());
        event.SetEventObject(&box);
        event.SetInt(index);
        box.ProcessWindowEvent(event);
    }

    SdkTest::Block block{"Block"};
    SdkTest::IntVar variable{"Choice", Parameter, 1};
    // The port is built from the block and the variable, so it must be declared after them.
    SdkTest::IntInterfacePort port{block, variable};
    std::atomic<int> deletions{0};
    wxFrame* frame;
    wxPanel* panel;
    int parentEvents = 0;
};
} // namespace

TEST(HxEnumComboBox, ListsTheOptionsUnsortedAndWritesTheChoiceBack)
{
    ComboFixture fixture;
    auto* box = new HxEnumComboBox;
    ASSERT_TRUE(box->Create(fixture.panel, 700, wxPoint(10, 10), wxSize(200, -1), wxCB_SORT));
    EXPECT_FALSE(box->IsEnabled()) << "disabled without a view";
    box->SetParameter(new HxTestEnumParameter(fixture.port, {"C", "A", "B"}, &fixture.deletions));
    Settle();
    Screenshot(*fixture.frame, "enum-combo-box");
    // The order survives wxCB_SORT. The index stands for the parameter's value, so sorting to A,
    // B, C would make index 1 mean B instead of A.
    EXPECT_EQ((std::vector<std::string>{"C", "A", "B"}), fixture.Items(*box));
    // The variable starts at 1, and that is the index selected.
    EXPECT_EQ(1, box->GetSelection());
    EXPECT_TRUE(box->IsEnabled());

    fixture.Choose(*box, 2);
    EXPECT_EQ(2, fixture.port.cached);
    EXPECT_TRUE(fixture.port.pending);
    EXPECT_EQ(1, fixture.parentEvents) << "the parent sees the selection too";

    // Binding null empties and disables the box, and deletes the view once.
    box->SetParameter(nullptr);
    EXPECT_EQ(0u, box->GetCount());
    EXPECT_FALSE(box->IsEnabled());
    EXPECT_EQ(1, fixture.deletions.load());
}

TEST(HxEnumComboBox, AViewBoundBeforeTheWindowFillsItAtCreation)
{
    ComboFixture fixture;
    auto* box =
        new HxEnumComboBox(new HxTestEnumParameter(fixture.port, {"A", "B", "C"}, &fixture.deletions));
    ASSERT_TRUE(box->Create(fixture.panel, wxID_ANY));
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), fixture.Items(*box));
    EXPECT_EQ(1, box->GetSelection());
    EXPECT_TRUE(box->IsEnabled());

    // Replacing the view deletes the old one once; binding the same one again keeps it.
    auto* second = new HxTestEnumParameter(fixture.port, {"X", "Y"}, &fixture.deletions);
    box->SetParameter(second);
    box->SetParameter(second);
    // Only the first view is gone: binding the second one twice must not delete it while the box
    // still uses it.
    EXPECT_EQ(1, fixture.deletions.load());
    EXPECT_EQ((std::vector<std::string>{"X", "Y"}), fixture.Items(*box));
    box->Destroy();
    Settle();
    EXPECT_EQ(2, fixture.deletions.load()) << "the box deletes the view it holds";
}

TEST(HxEnumComboBox, AChangeFromAWorkerRefreshesTheBoxOnTheWindowThread)
{
    ComboFixture fixture;
    auto* box = new HxEnumComboBox;
    ASSERT_TRUE(box->Create(fixture.panel, wxID_ANY));
    auto* view = new HxTestEnumParameter(fixture.port, {"A", "B", "C"}, &fixture.deletions);
    box->SetParameter(view);
    Settle();

    const std::thread::id windowThread = std::this_thread::get_id();
    std::atomic<bool> refreshedElsewhere{false};
    box->Bind(wxEVT_IDLE,
              [&](wxIdleEvent& event)
              {
                  // Skipping lets the box's other idle handling run as usual.
                  event.Skip();
                  refreshedElsewhere = refreshedElsewhere || std::this_thread::get_id() != windowThread;
              });
    // The simulation worker takes a new value over and tells the port's views.
    std::thread worker(
        [&fixture]
        {
            fixture.variable.value = 2;
            fixture.port.RefreshCachedValue();
        });
    worker.join();
    // The worker has been joined, so its notification is over, yet the box still shows the old
    // value. The new one appears only when this thread pumps events.
    EXPECT_EQ(1, box->GetSelection()) << "nothing touched the box on the worker";
    EXPECT_TRUE(PumpUntil([box] { return box->GetSelection() == 2; }));
    EXPECT_FALSE(refreshedElsewhere.load());

    // After the box is gone a notification reaches nothing.
    box->Destroy();
    Settle();
    std::thread late(
        [&fixture]
        {
            fixture.variable.value = 0;
            fixture.port.RefreshCachedValue();
        });
    late.join();
    Settle();
    // The one view was deleted with the box, and the late notification adds no second deletion.
    EXPECT_EQ(1, fixture.deletions.load());
}

TEST(HxPenStyleComboBox, ItemsAreDrawnAsTheirLineStyles)
{
    ComboFixture fixture;
    auto* box = new HxPenStyleComboBox(fixture.panel, wxID_ANY, wxEmptyString, wxPoint(10, 60),
                                       wxSize(160, -1), 0, nullptr, wxCB_READONLY);
    for (int style = 0; style <= 4; ++style)
        box->AppendStyle(style);
    box->SetSelection(1);
    EXPECT_EQ(1, box->GetItemStyle(1));
    EXPECT_EQ(4, box->GetItemStyle(4));
    EXPECT_EQ(-1, box->GetItemStyle(5));
    EXPECT_EQ(-1, box->GetItemStyle(-1));
    Settle();
    Screenshot(*fixture.frame, "pen-style-combo-box");
}

} // namespace HxComboBoxesGuiTests
