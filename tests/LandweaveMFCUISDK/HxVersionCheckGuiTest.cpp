/*
 * Runs the version-check dialogs through their modal loops and checks what they show, which
 * setting they leave behind and whom they tell. A test posts WM_LANDWEAVE_VERSION_CHECKED with a
 * comparison as payload; work queued beforehand then finds the open dialog, reads or clicks its
 * controls by window id and ends it. RecordingWindow collects the notification that shows a result
 * has been dealt with, and ScriptedMessageBoxes keeps the texts of plain message boxes. Whatever
 * is to answer a dialog has to be set up before the dialog opens, because a modal run does not
 * return to the test until something ends it.
 */
#include "LandweaveMFCUISDK/HxVersionCheckDialogs.h"

#include "HxDialogGuiSupport.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>

#include <functional>
#include <vector>

namespace HxVersionCheckGuiTests
{
using LandweaveDialogTest::Later;
using LandweaveDialogTest::PumpUntil;
using LandweaveDialogTest::ScreenshotThen;
using LandweaveDialogTest::Settle;
using LandweaveLib::HxWindowMessage;
using LandweaveLib::WM_LANDWEAVE_VERSION_CHECKED;
using LandweaveTest::ScriptedMessageBoxes;

namespace
{
/// A window to notify that records what it receives.
class RecordingWindow : public LandweaveMFCUISDK::HxWxHostWindow
{
public:
    // Deliver waits for this to become non-empty; several tests then check its size, to show that
    // one check gives one notification.
    std::vector<HxWindowMessage> received;

protected:
    std::intptr_t HandleMessage(HxWindowMessage& message) override
    {
        received.push_back(message);
        return 1;
    }
};

// Builds the payload of a check that got an answer: m_Error stays as constructed. The tests for a
// failed check fill in m_Error themselves and leave the versions alone.
HxCheckVersionOnline::HxVersionComparisonInfo Comparison(const char* current, const char* latest)
{
    HxCheckVersionOnline::HxVersionComparisonInfo info;
    // A text that does not parse leaves the version unknown, which some cases are about.
    static_cast<void>(info.m_CurrentVersion.ParseString(current));
    static_cast<void>(info.m_LatestVersion.ParseString(latest));
    return info;
}

/// The modal dialog shown now, or null.
wxDialog* ModalDialog()
{
    // The creator opens its dialog itself and hands the test no pointer, so the dialog is looked
    // up among the top-level windows. IsModal skips a dialog that exists but is not in a modal
    // run, which EndModal could not end.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal())
            return dialog;
    return nullptr;
}

/// Answers the next modal dialog with `answer` once it is shown; notes that one was shown.
struct ModalAnswer
{
    // Polling starts at once, so this object must exist before the call that opens the dialog.
    // That call blocks the test, and only work already queued can still run, inside the modal
    // loop.
    explicit ModalAnswer(std::function<void(wxDialog&)> answer) : m_Answer(std::move(answer)) { Poll(); }
    void Poll()
    {
        // Each round schedules a single look. A look that finds no dialog schedules the next one,
        // a look that finds a dialog does not, so one ModalAnswer answers at most one dialog.
        Later(20,
              [this]
              {
                  if (wxDialog* dialog = ModalDialog())
                  {
                      ++shown;
                      m_Answer(*dialog);
                  }
                  else if (!m_Stop)
                      Poll();
              });
    }
    ~ModalAnswer()
    {
        // A pending look holds `this`. With the flag set, a look that finds no dialog does not
        // schedule another, so the chain ends; Settle then runs the window thread while the
        // members still exist.
        m_Stop = true;
        Settle();
    }
    // Read as proof both ways: 1 where the dialog had to open, 0 where the result had to pass
    // without one.
    int shown = 0;

private:
    std::function<void(wxDialog&)> m_Answer;
    bool m_Stop = false;
};

/// Posts `info` to a new creator and runs the window thread until the window to notify heard of it.
void Deliver(HxNewVersionDialogCreator* creator, RecordingWindow& notified,
             const HxCheckVersionOnline::HxVersionComparisonInfo& info)
{
    // Set before the post, because the notification is the only thing the wait below looks for.
    creator->SetWindowToNotify(&notified);
    HxWindowMessage message;
    message.m_Id = WM_LANDWEAVE_VERSION_CHECKED;
    message.m_Payload = info;
    creator->Post(std::move(message));
    EXPECT_TRUE(PumpUntil([&notified] { return !notified.received.empty(); }));
    // Gives work still queued behind the notification a chance to run, so that the callers check
    // the settings and counts after it, and a second notification would be noticed.
    Settle();
}
} // namespace

TEST(HxNewVersionDialogCreator, ANewerVersionIsAnnouncedAndTheChoiceKept)
{
    struct Case
    {
        const char* what;
        HxSettings::ECheckOnline before;
        bool tick;
        HxSettings::ECheckOnline after;
    };
    // OK with the box left alone turns AlwaysAsk into DoCheck, but it does not overturn a NoCheck
    // that was already stored. Ticking the box gives NoCheck.
    const Case cases[] = {
        {"always ask, box left alone", HxSettings::AlwaysAsk, false, HxSettings::DoCheck},
        {"always ask, box ticked", HxSettings::AlwaysAsk, true, HxSettings::NoCheck},
        {"no check, box left alone", HxSettings::NoCheck, false, HxSettings::NoCheck},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HxSettings settings;
        settings.CheckVersionOnline = c.before;
        RecordingWindow notified;
        // Made with new, and not used by the test once Deliver has returned, so nothing here
        // relies on the creator still existing by then.
        auto* creator = new HxNewVersionDialogCreator;
        creator->Create();
        creator->SetSettings(&settings);
        creator->SetApplicationName("Landweave");
        creator->SetURL("https://www.landweave.org/download");
        // Filled while the dialog is open, because its controls cannot be relied on after the
        // modal run.
        std::string heading, current, latest, url;
        bool boxShown = false;
        ModalAnswer answer(
            [&](wxDialog& dialog)
            {
                heading = dialog.FindWindow(8243)->GetLabel().utf8_string();
                current = dialog.FindWindow(11340)->GetLabel().utf8_string();
                latest = dialog.FindWindow(11339)->GetLabel().utf8_string();
                url = static_cast<wxHyperlinkCtrl*>(dialog.FindWindow(1234))->GetURL().utf8_string();
                auto* box = static_cast<wxCheckBox*>(dialog.FindWindow(11341));
                boxShown = box->IsShown();
                // The step below may run after this callback has returned, so it takes the tick
                // and the box pointer by value. The dialog itself stays until EndModal.
                const bool tick = c.tick;
                ScreenshotThen(dialog, "new-version-dialog",
                               [&dialog, box, tick]
                               {
                                   if (tick)
                                   {
                                       // SetValue changes a wxCheckBox without sending an event,
                                       // so the event that a click would cause is built and sent
                                       // by hand. Without it a handler bound to the box would not
                                       // hear of the tick.
                                       box->SetValue(true);
                                       wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
                                       event.SetEventObject(box);
                                       event.SetInt(1);
                                       box->ProcessWindowEvent(event);
                                   }
                                   dialog.EndModal(wxID_OK);
                               });
            });
        // 1.3.0 is newer than 1.2.3 by its second number, although its third number is smaller.
        Deliver(creator, notified, Comparison("1.2.3", "1.3.0"));
        EXPECT_EQ(1, answer.shown);
        EXPECT_EQ("A new version of Landweave is available!", heading);
        EXPECT_EQ("You are currently using version 1.2.3.", current);
        EXPECT_EQ("The latest version is 1.3.0.", latest);
        EXPECT_EQ("https://www.landweave.org/download", url);
        EXPECT_TRUE(boxShown) << "offered where there are settings to keep the choice";
        EXPECT_EQ(c.after, settings.CheckVersionOnline);
        ASSERT_EQ(1u, notified.received.size());
        // The notification says only that the check is over: the argument is 0 and the comparison
        // is not passed on.
        EXPECT_EQ(0, notified.received[0].m_WParam);
        EXPECT_FALSE(notified.received[0].m_Payload.has_value());
    }
}

TEST(HxNewVersionDialogCreator, NoNewerVersionShowsNoDialogAndStillNotifies)
{
    struct Case
    {
        const char* what;
        const char* current;
        const char* latest;
        bool askedForMessage;
    };
    // None of these pairs may open the dialog. 2.1.0 against 2.0.9 is decided by the second
    // number, although 9 is above 0. "2.1" does not parse, and without a known current version not
    // even 9.0.0 is announced.
    const Case cases[] = {
        {"equal, message asked for", "2.0.1", "2.0.1", true},
        {"equal, no message", "2.0.1", "2.0.1", false},
        {"application newer", "2.1.0", "2.0.9", true},
        {"application version unknown", "2.1", "9.0.0", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptedMessageBoxes boxes;
        HxSettings settings;
        RecordingWindow notified;
        auto* creator = new HxNewVersionDialogCreator;
        creator->SetSettings(&settings);
        creator->SetShowNoNewerVersionAvailableMessage(c.askedForMessage);
        // No dialog is expected. Should one open all the same, this ends it and the count below
        // fails, instead of the modal run holding up the test.
        ModalAnswer answer([](wxDialog& dialog) { dialog.EndModal(wxID_OK); });
        Deliver(creator, notified, Comparison(c.current, c.latest));
        EXPECT_EQ(0, answer.shown);
        // Without the dialog the user made no choice, so the setting keeps the value it was
        // constructed with.
        EXPECT_EQ(HxSettings::AlwaysAsk, settings.CheckVersionOnline);
        // Has to stop the test on a mismatch, because boxes[0] is read next.
        ASSERT_EQ(c.askedForMessage ? 1u : 0u, boxes.boxes.size());
        if (c.askedForMessage)
        {
            EXPECT_EQ("No newer version available", boxes.boxes[0].text);
        }
        EXPECT_EQ(1u, notified.received.size());
    }
}

TEST(HxNewVersionDialogCreator, AFailedCheckIsToldWithItsReasonOnlyWhenTheUserAskedForIt)
{
    for (bool asked : {true, false})
    {
        SCOPED_TRACE(asked ? "asked for" : "at start-up");
        ScriptedMessageBoxes boxes;
        HxSettings settings;
        RecordingWindow notified;
        auto* creator = new HxNewVersionDialogCreator;
        creator->SetSettings(&settings);
        creator->SetShowNoNewerVersionAvailableMessage(asked);
        ModalAnswer answer([](wxDialog& dialog) { dialog.EndModal(wxID_OK); });
        HxCheckVersionOnline::HxVersionComparisonInfo failed;
        // The box shows this text below a fixed first line, as the expected string further down
        // spells out.
        failed.m_Error = "The version service http://h/v gave no answer: Timeout was reached.";
        Deliver(creator, notified, failed);
        EXPECT_EQ(0, answer.shown);
        EXPECT_EQ(HxSettings::AlwaysAsk, settings.CheckVersionOnline);
        // Holds in both rounds: the window to notify hears that the check is over even when the
        // user is told nothing.
        EXPECT_EQ(1u, notified.received.size());
        if (asked)
        {
            ASSERT_EQ(1u, boxes.boxes.size());
            EXPECT_EQ(
                "Checking for updates failed.\nThe version service http://h/v gave no answer: Timeout was "
                "reached.",
                boxes.boxes[0].text);
        }
        else
        {
            EXPECT_TRUE(boxes.boxes.empty());
        }
    }
}

TEST(HxNewVersionDialogCreator, TheAnswerToACheckFromTheMenuComesOnceTheWaitBoxHasGone)
{
    // Told within the box's modal run, the answer stood below the box when a window manager mapped
    // the hidden box late.
    HxCheckVersionOnline::HxVersionComparisonInfo failed;
    failed.m_Error = "The version service http://h/v gave no answer: Couldn't connect to server.";
    const struct
    {
        const char* what;
        HxCheckVersionOnline::HxVersionComparisonInfo info;
        const char* told;
    } cases[] = {
        {"failed", failed,
         "Checking for updates failed.\nThe version service http://h/v gave no answer: Couldn't connect "
         "to server."},
        {"no newer version", Comparison("2.1.0", "2.1.0"), "No newer version available"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptedMessageBoxes boxes;
        HxSettings settings;
        RecordingWindow notified;
        bool boxGone = false;
        {
            // The box lives only inside this block. The checks within it show that nothing was
            // told during the modal run; those after it look for the answer once the box is gone.
            HxCheckForUpdatesDlg box(nullptr);
            auto* creator = new HxNewVersionDialogCreator;
            creator->SetSettings(&settings);
            creator->SetShowNoNewerVersionAvailableMessage(true);
            creator->SetWindowToNotify(&notified);
            creator->SetWaitBox(box);
            box.m_SignalClosed.connect([&boxGone] { boxGone = true; });
            // The signal fires during ShowModal, so the result arrives while the box is up.
            // Nothing here ends the box: the creator, which got it through SetWaitBox, makes
            // ShowModal return wxID_OK when it handles the result.
            box.m_SignalInitialised.connect(
                [creator, &c](wxWindow*)
                {
                    HxWindowMessage message;
                    message.m_Id = WM_LANDWEAVE_VERSION_CHECKED;
                    message.m_Payload = c.info;
                    creator->Post(std::move(message));
                });
            EXPECT_EQ(wxID_OK, box.ShowModal());
            EXPECT_TRUE(boxes.boxes.empty()) << "told while the box's modal run was still under way";
            // The window to notify has heard of the result already, although the user has not been
            // told yet.
            EXPECT_EQ(1u, notified.received.size());
        }
        EXPECT_TRUE(boxGone);
        EXPECT_TRUE(PumpUntil([&boxes] { return !boxes.boxes.empty(); }));
        Settle();
        ASSERT_EQ(1u, boxes.boxes.size());
        EXPECT_EQ(c.told, boxes.boxes[0].text);
    }
}

TEST(HxNewVersionDialogCreator, WithoutSettingsTheDontShowBoxIsNotOffered)
{
    RecordingWindow notified;
    auto* creator = new HxNewVersionDialogCreator;
    // Starts as the opposite of what is expected, so the check below cannot pass if the callback
    // never ran.
    bool boxShown = true;
    std::string url;
    ModalAnswer answer(
        [&boxShown, &url](wxDialog& dialog)
        {
            boxShown = dialog.FindWindow(11341)->IsShown();
            url = static_cast<wxHyperlinkCtrl*>(dialog.FindWindow(1234))->GetURL().utf8_string();
            dialog.EndModal(wxID_OK);
        });
    Deliver(creator, notified, Comparison("1.0.0", "1.0.1"));
    EXPECT_EQ(1, answer.shown);
    EXPECT_FALSE(boxShown);
    // SetURL was not called, so the link falls back on the dialog's own default.
    EXPECT_EQ(HxNewVersionAvailableDlg::DefaultURL, url);
}

TEST(HxConfirmOnlineVersionCheckDialog, TheAnswerCountsOnlyWithAlwaysTicked)
{
    struct Case
    {
        int button;
        bool always;
        HxSettings::ECheckOnline result;
    };
    // With the box ticked, 8247 gives DoCheck and 8246 gives NoCheck. Without the tick both leave
    // AlwaysAsk, and Cancel leaves it even with the tick.
    const Case cases[] = {
        {8247, false, HxSettings::AlwaysAsk},       {8247, true, HxSettings::DoCheck},
        {8246, true, HxSettings::NoCheck},          {8246, false, HxSettings::AlwaysAsk},
        {wxID_CANCEL, true, HxSettings::AlwaysAsk},
    };
    for (const Case& c : cases)
    {
        HxConfirmOnlineVersionCheckDialog dialog(nullptr);
        ModalAnswer answer(
            [&c](wxDialog& shown)
            {
                // No checkbox event is sent here, so the dialog has to read the box itself when a
                // button is pressed.
                static_cast<wxCheckBox*>(shown.FindWindow(8248))->SetValue(c.always);
                const int button = c.button;
                ScreenshotThen(shown, "confirm-version-check",
                               [&shown, button]
                               {
                                   if (button == wxID_CANCEL)
                                   {
                                       shown.EndModal(wxID_CANCEL);
                                       return;
                                   }
                                   // Handled at once rather than queued. A command event not
                                   // consumed by the button travels up to its parent, where the
                                   // dialog can handle it, set its result and end the modal run.
                                   wxCommandEvent click(wxEVT_BUTTON, button);
                                   click.SetEventObject(shown.FindWindow(button));
                                   shown.FindWindow(button)->ProcessWindowEvent(click);
                               });
            });
        dialog.ShowModal();
        EXPECT_EQ(c.result, dialog.GetResult()) << c.button << " " << c.always;
    }
}

TEST(HxCheckForUpdatesDlg, SignalsWhenShownAndClosesOnTheResult)
{
    HxCheckForUpdatesDlg dialog(nullptr);
    wxWindow* signalled = nullptr;
    dialog.m_SignalInitialised.connect(
        [&dialog, &signalled](wxWindow* window)
        {
            signalled = window;
            // What the checker does from its thread once it has an answer.
            HxWindowMessage message;
            message.m_Id = WM_LANDWEAVE_VERSION_CHECKED;
            message.m_Payload = Comparison("1.0.0", "1.0.0");
            // Nothing in the test calls EndModal, so wxID_OK from ShowModal shows that the dialog
            // closed itself on this message.
            dialog.GetHostWindow().Post(std::move(message));
        });
    EXPECT_EQ(wxID_OK, dialog.ShowModal());
    EXPECT_EQ(&dialog, signalled);
}

} // namespace HxVersionCheckGuiTests
