/*
 * Drives the controls that show and edit model values through views: a value box, a check box, a
 * button that adds a time and a file box. Each test puts a control on a real frame, gives it a
 * view of a port and sends it the events a user would cause, then compares the shown text, the
 * port's value and the recorded message boxes. Refreshes reach the controls through the event
 * loop, so the tests pump events before they look. The controls own their views, which the tests
 * check by counting deletions; the ports must outlive the views on them.
 */
#include "LandweaveMFCUISDK/HxBoundControls.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/HxTimeDialogs.h"

#include "HxDialogGuiSupport.h"
#include "HxTestViews.h"
#include "HxTimesHost.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include <thread>

namespace HxBoundControlsGuiTests
{
using namespace ViewTest;
using LandweaveDialogTest::PumpUntil;
using LandweaveDialogTest::Screenshot;
using LandweaveDialogTest::Settle;
using LandweaveMFCUISDK::Controls::HxAddTimeButton;
using LandweaveMFCUISDK::Controls::HxCheckBox;
using LandweaveMFCUISDK::Controls::HxFileBrowseRasterMapCtrl;

namespace
{
/// A frame over a test block's ports, with every message box recorded.
struct ControlsFixture
{
    ControlsFixture()
        : frame(new wxFrame(nullptr, wxID_ANY, "Bound controls", wxPoint(40, 40), wxSize(420, 260)))
    {
        panel = new wxPanel(frame);
        frame->Show();
    }
    // Destroying a frame is put off until the event loop runs, so Settle is needed to delete the
    // controls and their views while the ports, declared as members, still exist. The frame is
    // null when a test has already destroyed it.
    ~ControlsFixture()
    {
        if (frame != nullptr)
            frame->Destroy();
        Settle();
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes.boxes)
            texts.push_back(box.text);
        return texts;
    }
    // Sends the focus event straight to the window's handlers. The real keyboard focus does not
    // move, so the result does not depend on the window manager.
    static void Focus(wxWindow& window, wxEventType type)
    {
        wxFocusEvent event(type, window.GetId());
        event.SetEventObject(&window);
        window.ProcessWindowEvent(event);
    }
    static std::string Text(const wxTextCtrl& box) { return box.GetValue().utf8_string(); }

    LandweaveTest::ScriptedMessageBoxes boxes;
    SdkTest::Block block{"Block"};
    ValuePort<double> number{block, "Number", 2.5};
    ValuePort<std::string> text{block, "Text", "1"};
    ValuePort<Line> line{block, "Line", Line{{Year(2000), 1.0}, {Year(2010), 2.0}}};
    HxModelController controller;
    std::atomic<double> output{0.25};
    // Goes up by one for each deleted view that was given this counter, which shows both leaks and
    // double deletions.
    std::atomic<int> deletions{0};
    wxFrame* frame;
    wxPanel* panel;
};

/// Runs `act` on the modal dialog `id` once it shows.
void WhenShown(int id, std::function<void(wxDialog&)> act, int patience = 1500)
{
    // Has to be called before the action that opens the dialog, because a modal dialog keeps its
    // caller waiting until it closes. Each try that finds no modal dialog queues the next one with
    // one less patience, so a dialog that never opens ends in a test failure.
    LandweaveDialogTest::Later(20,
                               [id, act = std::move(act), patience]() mutable
                               {
                                   // The cast gives null both when no window has the id and when
                                   // it is not a dialog; either way the search goes on.
                                   auto* dialog = wxDynamicCast(wxWindow::FindWindowById(id), wxDialog);
                                   if (dialog != nullptr && dialog->IsShown() && dialog->IsModal())
                                       act(*dialog);
                                   else if (patience > 0)
                                       WhenShown(id, std::move(act), patience - 1);
                                   else
                                       ADD_FAILURE() << "dialog " << id << " never showed";
                               });
}
} // namespace

TEST(HxSingleValueCtrl, ShowsEditsAndRefusesThroughItsView)
{
    ControlsFixture fixture;
    auto* box = new HxSingleValueCtrl;
    ASSERT_TRUE(box->Create(fixture.panel, wxID_ANY, wxPoint(10, 10), wxSize(150, -1), wxTE_CENTRE));
    EXPECT_FALSE(box->IsEnabled()) << "disabled without a view";
    EXPECT_EQ("", fixture.Text(*box));
    // The box was created with wxTE_CENTRE and still has the right-aligned style, which it sets
    // itself.
    EXPECT_TRUE(box->HasFlag(wxTE_RIGHT));

    box->SetParameterInterface(new NumberView(fixture.number, &fixture.deletions));
    EXPECT_TRUE(box->IsEnabled());
    EXPECT_TRUE(box->IsEditable());
    EXPECT_EQ("2.50", fixture.Text(*box)) << "the display text";

    fixture.Focus(*box, wxEVT_SET_FOCUS);
    EXPECT_EQ("2.5", fixture.Text(*box)) << "the editing text while it has the focus";
    // ChangeValue sends no text event, so nothing is written until the focus leaves.
    box->ChangeValue("abc");
    fixture.Focus(*box, wxEVT_KILL_FOCUS);
    EXPECT_EQ((std::vector<std::string>{"Please enter a number."}), fixture.Texts());
    EXPECT_EQ("2.50", fixture.Text(*box)) << "a refused text gives way to the value";
    EXPECT_FALSE(fixture.number.pending);

    fixture.Focus(*box, wxEVT_SET_FOCUS);
    box->ChangeValue("3.14159");
    fixture.Focus(*box, wxEVT_KILL_FOCUS);
    // The port gets the full number typed, not the two decimals the box shows. Only this accepted
    // write sets pending; the refused one above left it unset.
    EXPECT_EQ(3.14159, fixture.number.Copy());
    EXPECT_TRUE(fixture.number.pending);
    EXPECT_EQ("3.14", fixture.Text(*box));
    // Still the one message from the refused text.
    EXPECT_EQ(1u, fixture.boxes.boxes.size());

    // An output view makes it read-only; with both, the output's text stays after a refresh.
    box->SetOutputInterface(new NumberOutput(fixture.output, fixture.controller, &fixture.deletions));
    box->UpdateFromInterface();
    // The text now comes from the output, 0.25 with three decimals, and no longer from the
    // parameter's 3.14.
    EXPECT_EQ("0.250", fixture.Text(*box));
    EXPECT_FALSE(box->IsEditable());

    // A null parameter view on a box without output view empties and disables it.
    auto* second = new HxSingleValueCtrl(new NumberView(fixture.number, &fixture.deletions));
    ASSERT_TRUE(second->Create(fixture.panel, wxID_ANY, wxPoint(10, 50)));
    EXPECT_EQ("3.14", fixture.Text(*second)) << "a view set before creation shows at once";
    second->SetParameterInterface(nullptr);
    // Setting a null view deletes the one it replaces.
    EXPECT_EQ(1, fixture.deletions.load());
    EXPECT_EQ("", fixture.Text(*second));
    EXPECT_FALSE(second->IsEnabled());

    auto* third =
        new HxSingleValueCtrl(new NumberOutput(fixture.output, fixture.controller, &fixture.deletions));
    ASSERT_TRUE(third->Create(fixture.panel, wxID_ANY, wxPoint(10, 90)));
    EXPECT_EQ("0.250", fixture.Text(*third));
    EXPECT_FALSE(third->IsEditable());
    // Read-only but not disabled: an output view alone is enough to enable the box.
    EXPECT_TRUE(third->IsEnabled());
    // A step of the model refreshes the output boxes on the window thread.
    fixture.output = 0.5;
    fixture.controller.m_UIStepDone.emit(Year(2001), HxModelController::EStep);
    // The step only queues the refresh, so the new text appears once events are pumped.
    EXPECT_TRUE(PumpUntil([&] { return fixture.Text(*third) == "0.500"; }));
    EXPECT_EQ("0.500", fixture.Text(*box));
    LandweaveDialogTest::ScreenshotSettled(*fixture.frame, "single-value-ctrl");

    fixture.frame->Destroy();
    // Keeps the fixture's destructor from destroying the frame a second time.
    fixture.frame = nullptr;
    Settle();
    // One view was deleted with the null call on the second box; the first box still had two and
    // the third had one, which makes four.
    EXPECT_EQ(4, fixture.deletions.load()) << "destroying the boxes deletes their views once";
}

// A box shows a text that is not UTF-8 with its bytes escaped ("\xe9"); a user who only passes
// through it writes the value back with its bytes, not the characters shown. An edited box gives
// what it shows.
TEST(HxSingleValueCtrl, AnUntouchedBoxKeepsTheBytesOfItsValueAndAnEditedOneGivesItsText)
{
    ControlsFixture fixture;
    // Plain text, a byte that is not UTF-8, the same escape written out as ordinary characters,
    // and valid multi-byte text. The third makes sure that writing back does not turn a typed
    // escape into a byte.
    const char* const values[] = {"plain", "caf\xe9", "lit\\xe9", "\xe5\x9c\xb0\xe5\x9b\xb3"};
    int y = 10;
    for (const std::string value : values)
    {
        SCOPED_TRACE(value);
        ValuePort<std::string> port{fixture.block, "Name " + value, value};
        auto* box = new HxSingleValueCtrl(new TextView(port));
        ASSERT_TRUE(box->Create(fixture.panel, wxID_ANY, wxPoint(10, y)));
        y += 30;
        const std::string shown = LandweaveMFCUISDK::ShownText(value).utf8_string();
        EXPECT_EQ(shown, fixture.Text(*box));
        // Entering and leaving without a change must leave the port's bytes as they were.
        fixture.Focus(*box, wxEVT_SET_FOCUS);
        fixture.Focus(*box, wxEVT_KILL_FOCUS);
        EXPECT_EQ(value, port.Copy());
        EXPECT_EQ(shown, fixture.Text(*box));

        fixture.Focus(*box, wxEVT_SET_FOCUS);
        // Once edited, the text counts as typed: for the second value the port then holds the
        // backslash, the x and the digits as characters, followed by the s.
        box->ChangeValue(wxString::FromUTF8(shown + "s"));
        fixture.Focus(*box, wxEVT_KILL_FOCUS);
        EXPECT_EQ(shown + "s", port.Copy());
        // The port lives for one pass of the loop but the box stays on the panel until the end, so
        // the view must go before the port does.
        box->SetParameterInterface(nullptr);
    }
    EXPECT_TRUE(fixture.boxes.boxes.empty());
}

TEST(HxSingleValueCtrl, APortRefreshOnAWorkerUpdatesTheBoxOnTheWindowThread)
{
    ControlsFixture fixture;
    auto* box = new HxSingleValueCtrl(new NumberView(fixture.number));
    ASSERT_TRUE(box->Create(fixture.panel, wxID_ANY));
    std::thread worker([&] { fixture.number.Refresh(7.0); });
    // After the join the refresh has surely happened, so the old text below shows that the box
    // waits for the window thread instead of being changed by the worker.
    worker.join();
    EXPECT_EQ("2.50", fixture.Text(*box)) << "not touched from the worker";
    EXPECT_TRUE(PumpUntil([&] { return fixture.Text(*box) == "7.00"; }));
}

TEST(HxCheckBox, ChecksExactlyForOneAndWritesClicks)
{
    ControlsFixture fixture;
    auto* box = new HxCheckBox;
    ASSERT_TRUE(box->Create(fixture.panel, wxID_ANY, "Flag", wxPoint(10, 10)));
    EXPECT_FALSE(box->IsEnabled()) << "disabled until a view is set";
    auto* view = new TextView(fixture.text, &fixture.deletions);
    box->SetParameterInterface(view);
    EXPECT_TRUE(box->IsEnabled());
    const struct
    {
        const char* text;
        // Only the exact text "1" checks the box; neither spaces around it nor another word for
        // true will do.
        bool checked;
    } cases[] = {{"1", true}, {"1 ", false}, {"true", false}, {"0", false}, {"", false}, {" 1", false}};
    for (const auto& c : cases)
    {
        fixture.text.Refresh(c.text);
        EXPECT_TRUE(PumpUntil([&] { return box->GetValue() == c.checked; })) << '"' << c.text << '"';
    }

    // SetValue changes the mark without sending an event, so the click event is built and sent by
    // hand, as the toolkit would do after a real click.
    auto click = [box](bool checked)
    {
        box->SetValue(checked);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(checked ? 1 : 0);
        box->ProcessWindowEvent(event);
    };
    int parentClicks = 0;
    // A command event goes on to the parent only if the control's own handler skips it, which this
    // counter checks.
    fixture.panel->Bind(wxEVT_CHECKBOX, [&parentClicks](wxCommandEvent&) { ++parentClicks; });
    click(true);
    EXPECT_EQ("1", fixture.text.Copy());
    click(false);
    EXPECT_EQ("0", fixture.text.Copy());
    EXPECT_EQ(2, parentClicks) << "the parent sees the click too";

    // A refused write is reported and the box shows the view's value again.
    view->refuseAll = true;
    click(true);
    EXPECT_EQ((std::vector<std::string>{"Not a valid value."}), fixture.Texts());
    // The port still holds "0", so the mark set by the click is taken back.
    EXPECT_FALSE(box->GetValue());
    EXPECT_EQ("0", fixture.text.Copy());

    box->SetParameterInterface(nullptr);
    EXPECT_FALSE(box->IsEnabled());
    EXPECT_EQ(1, fixture.deletions.load());
}

TEST(HxAddTimeButton, AddsTheAskedMomentStartingAtTheSimulationTime)
{
    ControlsFixture fixture;
    // The simulation time is the middle date, 2003, and differs from both ends so that the
    // dialog's starting text shows which one was used.
    TimesHost host(Year(2000), Year(2003), Year(2010));
    auto* button = new HxAddTimeButton;
    ASSERT_TRUE(button->Create(fixture.panel, wxID_ANY, "Add time...", wxPoint(10, 10)));
    EXPECT_FALSE(button->IsEnabled());
    button->SetParameter(new TimeLineView(fixture.line, &fixture.deletions));
    EXPECT_TRUE(button->IsEnabled());
    int parentClicks = 0;
    fixture.panel->Bind(wxEVT_BUTTON, [&parentClicks](wxCommandEvent&) { ++parentClicks; });
    auto click = [button]
    {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    };

    std::string started;
    // The answer is queued first because the click returns only after the dialog has closed. For
    // the same reason the reference to started is still valid when the dialog shows.
    WhenShown(HxEditTimeDlg::IDD,
              [&started](wxDialog& dialog)
              {
                  started = wxDynamicCast(dialog.FindWindow(HxEditTimeDlg::IDC_TIME), wxTextCtrl)
                                ->GetValue()
                                .utf8_string();
                  LandweaveDialogTest::QueueButton(dialog, wxID_OK);
              });
    click();
    EXPECT_EQ("2003-Jan-01 00:00:00", started);
    // The line began with values at 2000 and 2010, and 2003 is the third.
    EXPECT_EQ(3u, fixture.line.Copy().size());
    EXPECT_EQ(1u, fixture.line.Copy().count(Year(2003)));
    EXPECT_TRUE(fixture.boxes.boxes.empty());

    // The same moment again: refused with the message, nothing added.
    WhenShown(HxEditTimeDlg::IDD,
              [](wxDialog& dialog) { LandweaveDialogTest::QueueButton(dialog, wxID_OK); });
    click();
    EXPECT_EQ((std::vector<std::string>{"A value is already specified for that time."}), fixture.Texts());
    EXPECT_EQ(3u, fixture.line.Copy().size());

    // Cancelling adds nothing.
    WhenShown(HxEditTimeDlg::IDD,
              [](wxDialog& dialog)
              {
                  // 2005 is not in the line yet and OK would add it, so an unchanged count can
                  // only come from the cancelling.
                  wxDynamicCast(dialog.FindWindow(HxEditTimeDlg::IDC_TIME), wxTextCtrl)
                      ->ChangeValue("2005-Jan-01 00:00:00");
                  LandweaveDialogTest::QueueButton(dialog, wxID_CANCEL);
              });
    click();
    EXPECT_EQ(3u, fixture.line.Copy().size());
    // The one message is still that of the repeated moment; cancelling reports nothing.
    EXPECT_EQ(1u, fixture.boxes.boxes.size());
    EXPECT_EQ(0, parentClicks) << "the click does not reach the parent";

    button->SetParameter(nullptr);
    EXPECT_FALSE(button->IsEnabled());
    EXPECT_EQ(1, fixture.deletions.load());
}

TEST(HxFileBrowseRasterMapCtrl, ShowsWritesAndRefusesThroughItsView)
{
    ControlsFixture fixture;
    fixture.text.Refresh("land.asc");
    auto* view = new TextView(fixture.text, &fixture.deletions);
    auto* control = new HxFileBrowseRasterMapCtrl("Land use", view);
    ASSERT_TRUE(control->Create(fixture.panel, wxID_ANY, wxPoint(10, 10), wxSize(300, -1)));
    // A second window to hold the focus, so that its return to the file box can be seen.
    auto* other = new wxTextCtrl(fixture.panel, wxID_ANY, "", wxPoint(10, 60));
    Settle();
    EXPECT_EQ("land.asc", fixture.Text(*control->GetEdit()));
    // The raster formats and all files: the toolkit's dialog matches its patterns against the names it
    // shows, which for a name that is not UTF-8 ends in "(invalid encoding)".
    EXPECT_EQ(LandweaveMFCUISDK::Controls::HxFileBrowseCtrl::RasterMapFiles |
                  LandweaveMFCUISDK::Controls::HxFileBrowseCtrl::AllFiles,
              control->GetFileType());

    // A browse writes the chosen name.
    fixture.boxes.ChooseFile("/data/soil.asc");
    control->OnBrowse();
    EXPECT_EQ("/data/soil.asc", fixture.text.Copy());
    ASSERT_EQ(1u, fixture.boxes.filePrompts.size());
    EXPECT_EQ("Land use", fixture.boxes.filePrompts[0].title);

    // Leaving the box writes the typed text.
    other->SetFocus();
    control->GetEdit()->ChangeValue("roads.asc");
    fixture.Focus(*control->GetEdit(), wxEVT_KILL_FOCUS);
    EXPECT_EQ("roads.asc", fixture.text.Copy());
    Settle();

    // A refused text is reported; it stays, and the box gets the focus back.
    control->GetEdit()->ChangeValue("!bad");
    fixture.Focus(*control->GetEdit(), wxEVT_KILL_FOCUS);
    EXPECT_EQ((std::vector<std::string>{"Not a valid value."}), fixture.Texts());
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == control->GetEdit(); }));
    // The value box puts the old value back after a refusal; this one keeps the typed text so that
    // the user can correct it.
    EXPECT_EQ("!bad", fixture.Text(*control->GetEdit()));
    EXPECT_EQ("roads.asc", fixture.text.Copy());
    LandweaveDialogTest::ScreenshotSettled(*fixture.frame, "raster-map-browse");

    // A change of the port shows.
    {
        // The writes above have left the port pending. The flag is cleared under the mutex that
        // all ports share, and the block ends before Refresh so that the lock is no longer held
        // there.
        std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
        fixture.text.pending = false;
    }
    fixture.text.Refresh("rivers.asc");
    EXPECT_TRUE(PumpUntil([&] { return fixture.Text(*control->GetEdit()) == "rivers.asc"; }));

    // Without a view the control deletes the old one, empties its box and is disabled.
    control->SetParameter(nullptr);
    EXPECT_EQ(1, fixture.deletions.load());
    EXPECT_FALSE(control->IsEnabled());
    EXPECT_EQ("", fixture.Text(*control->GetEdit()));
}

} // namespace HxBoundControlsGuiTests
