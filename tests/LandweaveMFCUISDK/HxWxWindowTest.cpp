/*
 * Exercises the wx side of the window layer: host messages posted or sent from other threads,
 * message boxes, the file, folder and colour prompts, and the server settings dialog. WxBoxes
 * installs the wx handler for a scope, with a hook that is given each dialog shown. The hook reads
 * the dialog and ends it, directly or through queued work, because the call that opened it does
 * not return before then. A test therefore creates its WxBoxes first, calls the prompt, and checks
 * the answer and the caller's variables afterwards. Several prompts are also given names that are
 * not valid UTF-8, which must come back byte for byte.
 */
#include "LandweaveMFCUISDK/HxPathText.h"
#include "LandweaveMFCUISDK/HxServerSettingsDlg.h"
#include "LandweaveMFCUISDK/HxWxHostWindow.h"
#include "LandweaveMFCUISDK/HxWxMessageBoxHandler.h"

#include "../../LandweaveMFCUISDK/port/HxToolkitFileChooser.h"
#include "HxDialogGuiSupport.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <thread>

namespace HxWxWindowTests
{
using namespace LandweaveLib::UI;
using LandweaveLib::HxWindowMessage;
using LandweaveMFCUISDK::HxWxHostWindow;
using LandweaveMFCUISDK::HxWxMessageBoxHandler;

namespace
{
using namespace LandweaveDialogTest;

/// A frame that receives host messages: it keeps their numbers and shows the last one.
class MessageFrame : public wxFrame, public HxWxHostWindow
{
public:
    // wxFrame is the first base, so the frame part is already constructed when HxWxHostWindow is
    // given the pointer to it. Keep the bases in this order.
    MessageFrame() : wxFrame(nullptr, wxID_ANY, "Messages", wxPoint(40, 40), wxSize(420, 200)), HxWxHostWindow(this)
    {
        // HandleMessage needs both fields: field 0 takes the number and argument of a message,
        // field 1 its text payload.
        CreateStatusBar(2);
        Show();
    }

    // Has no lock. It relies on HandleMessage running on the window thread, which is also where
    // the tests read it.
    std::vector<std::intptr_t> received;
    // Compared with the number of messages received: equal counts mean that none was handled on
    // the thread that posted it.
    std::atomic<int> onWindowThread{0};

protected:
    std::intptr_t HandleMessage(HxWindowMessage& message) override
    {
        if (wxThread::IsMain())
            ++onWindowThread;
        received.push_back(message.m_WParam);
        SetStatusText(wxString::Format("Message %u, argument %ld", message.m_Id, static_cast<long>(message.m_WParam)),
                      0);
        // Given a pointer, any_cast returns null for an empty payload or one of another type
        // instead of throwing, so a message without a text leaves field 1 as it was.
        if (const auto* text = std::any_cast<std::string>(&message.m_Payload))
            SetStatusText(wxString::FromUTF8(*text), 1);
        // Twice the argument, so a sender can tell a real answer from a default one: 21 comes back
        // as 42.
        return message.m_WParam * 2;
    }
};

/// Installs the wx message boxes and a hook that ends each dialog, for one test.
class WxBoxes
{
public:
    // m_Handler must stay declared before m_Previous, so that it is constructed by the time its
    // address is installed here. SetMessageBoxHandler returns the handler it replaces, which is
    // kept for the destructor.
    explicit WxBoxes(std::function<void(wxDialog&)> hook) : m_Previous(SetMessageBoxHandler(&m_Handler))
    {
        HxWxMessageBoxHandler::SetShownHook(std::move(hook));
    }
    ~WxBoxes()
    {
        // The hook often refers to locals of the test, so it must not outlast this object, and the
        // previous handler has to be back before m_Handler is destroyed. The hook is emptied
        // rather than restored, so an outer WxBoxes would lose its hook to a nested one.
        HxWxMessageBoxHandler::SetShownHook({});
        SetMessageBoxHandler(m_Previous);
    }

private:
    HxWxMessageBoxHandler m_Handler;
    HxMessageBoxHandler* m_Previous;
};

/// Presses `id` of `dialog` as a click would: a queued command event.
} // namespace

TEST(HxWxHostWindow, PostsFromAWorkerReachTheFrameInOrder)
{
    auto* frame = new MessageFrame;
    std::thread worker([frame] {
        for (int i = 0; i < 200; ++i)
        {
            HxWindowMessage message;
            message.m_Id = LandweaveLib::WM_USER + 5;
            message.m_WParam = i;
            if (i == 199)
                message.m_Payload = std::string("Last text from the worker");
            frame->Post(std::move(message));
        }
    });
    // The window thread blocks here until all 200 posts are made, so Post must not wait for a
    // message to be handled. The messages are handled only in the pumping that follows.
    worker.join();
    // Has to stop the test when messages are missing, because the loop below indexes all 200.
    ASSERT_TRUE(PumpUntil([frame] { return frame->received.size() == 200; }));
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(i, frame->received[i]);
    EXPECT_EQ(200, frame->onWindowThread.load());
    EXPECT_TRUE(frame->HxWxHostWindow::IsEnabled());
    Settle();
    Screenshot(*frame, "host-frame");

    // A post that comes after the frame is gone is dropped with its payload.
    HxWindowMessage late;
    late.m_Payload = std::string("dropped");
    frame->Post(std::move(late));
    frame->Destroy();
    Settle();
}

TEST(HxWxHostWindow, ASendFromAWorkerIsAnsweredWhileTheWindowThreadRunsAModalBox)
{
    auto* frame = new MessageFrame;
    // -1 stands for no answer yet. The frame answers 21 with 42, so the two cannot be confused.
    std::atomic<std::intptr_t> answer{-1};
    std::thread worker;
    // Holds the strong references to the polls. A poll refers to itself only weakly, because a
    // function owning its own shared_ptr would never be freed; without this vector it would be
    // gone as soon as the hook returns.
    std::vector<std::shared_ptr<std::function<void()>>> polls;
    WxBoxes boxes([&](wxDialog& dialog) {
        // Started from the hook, so that the send is made while the box is already up. It blocks
        // the worker until the window thread, busy with the box, has handled the message.
        worker = std::thread([&answer, frame] {
            HxWindowMessage message;
            message.m_Id = LandweaveLib::WM_USER + 4;
            message.m_WParam = 21;
            answer = frame->Send(message);
        });
        // The modal loop answers the worker's send; the box ends once the answer is there.
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [&dialog, &answer, weak = std::weak_ptr<std::function<void()>>(poll)] {
            if (answer.load() == -1)
            {
                // Looks again through the event queue instead of looping here: a loop would keep
                // the window thread from handling the very message it waits for. The short sleep
                // stops the repeated looks from using up a processor.
                wxMilliSleep(1);
                dialog.CallAfter([weak] {
                    if (auto again = weak.lock())
                        (*again)();
                });
                return;
            }
            ScreenshotThen(dialog, "box-during-send", [&dialog] { dialog.EndModal(wxID_NO); });
        };
        polls.push_back(poll);
        (*poll)();
    });
    EXPECT_EQ(IDNO, ShowMessageBox("Save the changes to the project?", "Landweave", MB_YESNO | MB_ICONQUESTION));
    // Cannot hang: the box is ended only after the answer was stored, which is the last thing the
    // worker does.
    worker.join();
    EXPECT_EQ(42, answer.load());
    // Destroying a top-level window is put off until the event loop gets to it, so Settle runs the
    // loop before the next test starts.
    frame->Destroy();
    Settle();
}

TEST(HxWxMessageBoxHandler, EachButtonSetOpensAndAnswersThroughItsButtons)
{
    struct Case
    {
        unsigned style;
        const char* name;
        std::vector<std::pair<wxWindowID, int>> presses; // button pressed, answer expected
    };
    const Case cases[] = {
        {MB_OK | MB_ICONINFORMATION, "ok", {{wxID_OK, IDOK}}},
        {MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2, "okcancel", {{wxID_OK, IDOK}, {wxID_CANCEL, IDCANCEL}}},
        {MB_ABORTRETRYIGNORE | MB_ICONERROR,
         "abortretryignore",
         {{wxID_ABORT, IDABORT}, {wxID_RETRY, IDRETRY}, {wxID_IGNORE, IDIGNORE}}},
        {MB_YESNOCANCEL | MB_ICONQUESTION, "yesnocancel", {{wxID_YES, IDYES}, {wxID_NO, IDNO}, {wxID_CANCEL, IDCANCEL}}},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, "yesno", {{wxID_YES, IDYES}, {wxID_NO, IDNO}}},
        {MB_RETRYCANCEL | MB_ICONERROR, "retrycancel", {{wxID_RETRY, IDRETRY}, {wxID_CANCEL, IDCANCEL}}},
    };
    // A box can be answered only once, so it is opened anew for each of its buttons:
    // "abortretryignore" is shown three times.
    for (const Case& c : cases)
        for (std::size_t i = 0; i < c.presses.size(); ++i)
        {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(i));
            std::vector<wxWindowID> shown;
            WxBoxes boxes([&, i](wxDialog& dialog) {
                wxWindowList& children = dialog.GetChildren();
                for (wxWindow* child : children)
                    if (child->IsKindOf(wxCLASSINFO(wxButton)))
                        shown.push_back(child->GetId());
                const wxWindowID press = c.presses[i].first;
                // One picture for each button set is enough, so only the first round takes it; the
                // later rounds press their button straight away.
                if (i == 0)
                    ScreenshotThen(dialog, std::string("box-") + c.name, [&dialog, press] { EXPECT_TRUE(QueueButton(dialog, press)); });
                else
                    EXPECT_TRUE(QueueButton(dialog, press));
            });
            EXPECT_EQ(c.presses[i].second, ShowMessageBox("Cannot read the raster map 'landuse.asc'.\nTry again?",
                                                          "Landweave", c.style));
            // The presses double as the list of buttons expected. For "yesnocancel" the children
            // must be wxID_YES, wxID_NO and wxID_CANCEL in that order, with none missing or added,
            // whichever button this round presses.
            std::vector<wxWindowID> expected;
            for (const auto& press : c.presses)
                expected.push_back(press.first);
            EXPECT_EQ(expected, shown);
        }
}

TEST(HxWxMessageBoxHandler, EscapeGivesCancelWhereTheBoxHasIt)
{
    // A box with only OK has no Cancel to give, so Escape answers IDOK there; the other two answer
    // IDCANCEL.
    const std::pair<unsigned, int> cases[] = {{MB_OK, IDOK}, {MB_YESNOCANCEL, IDCANCEL}, {MB_RETRYCANCEL, IDCANCEL}};
    for (const auto& c : cases)
    {
        WxBoxes boxes([](wxDialog& dialog) {
            // What Escape does: the dialog's escape id, as the toolkit's key handler uses it.
            const wxWindowID escape = dialog.GetEscapeId();
            // wxID_ANY is the default escape id, for which wx looks for a Cancel button. A box
            // that set an escape id of its own is ended with that one.
            dialog.EndModal(escape == wxID_ANY ? wxID_CANCEL : escape);
        });
        EXPECT_EQ(c.second, ShowMessageBox("text", "caption", c.first));
    }
}

TEST(HxWxMessageBoxHandler, ABoxWithoutCaptionShowsTheApplicationsName)
{
    // The name is shared by the whole process, so it is put back at the end for the tests that
    // follow.
    const std::string previous = GetApplicationName();
    SetApplicationName("Parcelia Desktop");
    const std::pair<const char*, const char*> cases[] = {{"", "Parcelia Desktop"}, {"Given", "Given"}};
    for (const auto& c : cases)
    {
        wxString shown;
        WxBoxes boxes([&shown](wxDialog& dialog) {
            shown = dialog.GetTitle();
            dialog.EndModal(wxID_OK);
        });
        ShowMessageBox("text", c.first, MB_OK);
        EXPECT_EQ(c.second, shown.utf8_string());
    }
    SetApplicationName(previous);
}

TEST(HxWxMessageBoxHandler, ATextAndCaptionThatAreNoUtf8ShowTheirOtherBytesAsValues)
{
    wxString title, text;
    WxBoxes boxes(
        [&](wxDialog& dialog)
        {
            title = dialog.GetTitle();
            for (wxWindow* child : dialog.GetChildren())
                if (auto* label = dynamic_cast<wxStaticText*>(child))
                    text += label->GetLabelText();
            dialog.EndModal(wxID_OK);
        });
    // The bytes ea, e0 and e9 each open a three-byte UTF-8 sequence that does not follow here, so
    // each must appear as a backslash, an x and two hex digits. The bytes e4 b8 ad form one
    // complete character and must come through unchanged.
    ShowMessageBox("Legend 'For\xeat.txt':\nclass 'Prairie \xe0 foin' \xe4\xb8\xad", "Caf\xe9", MB_OK);
    EXPECT_EQ("Caf\\xe9", title.utf8_string());
    // The toolkit's label wraps at blanks; the line break of the text stays.
    text.Replace("\n", " ");
    EXPECT_EQ("Legend 'For\\xeat.txt': class 'Prairie \\xe0 foin' \xe4\xb8\xad", text.utf8_string());
}

TEST(HxWxMessageBoxHandler, TheFolderPromptIsADirectoryDialog)
{
    LandweaveTest::TempDir dir;
    bool wasDirDialog = false;
    {
        WxBoxes boxes([&](wxDialog& dialog) {
            wasDirDialog = dynamic_cast<wxDirDialog*>(&dialog) != nullptr;
            ScreenshotThen(dialog, "folder-prompt", [&dialog] { dialog.EndModal(wxID_CANCEL); });
        });
        std::string folder = dir.Path().string();
        EXPECT_FALSE(GetMessageBoxHandler().BrowseForFolder("Select the legends folder", folder));
        // A cancelled prompt answers false and leaves the caller's folder as it was.
        EXPECT_EQ(dir.Path().string(), folder);
    }
    EXPECT_TRUE(wasDirDialog);
    EXPECT_TRUE(GetMessageBoxHandler().IsInteractive() == false) << "the headless handler is back";
    HxWxMessageBoxHandler handler;
    EXPECT_TRUE(handler.IsInteractive());
}

TEST(HxWxMessageBoxHandler, TheFilePromptIsAFileDialogThatAddsTheDefaultExtension)
{
    LandweaveTest::TempDir dir;
    HxFilePrompt prompt;
    prompt.open = false;
    prompt.title = "Save workbook";
    // Pairs of label and pattern, closed by a double bar. wx takes the same pairs without that
    // ending, so the wildcard compared below lacks the last two bars.
    prompt.filter = "Excel files (*.xlsx)|*.xlsx|All files (*.*)|*.*||";
    prompt.defaultExtension = "xlsx";
    prompt.initialName = (dir.Path() / "results.xlsx").string();
    prompt.flags = OFN_OVERWRITEPROMPT;
    bool wasSaveDialog = false;
    wxString wildcard;
    {
        WxBoxes boxes([&](wxDialog& dialog) {
            auto* files = dynamic_cast<wxFileDialog*>(&dialog);
            wasSaveDialog = files != nullptr && files->HasFlag(wxFD_SAVE) && files->HasFlag(wxFD_OVERWRITE_PROMPT);
            if (files != nullptr)
                wildcard = files->GetWildcard();
            ScreenshotThen(dialog, "file-prompt", [&dialog, &dir] {
                // Gives a name without an extension, so that the prompt has to add the default
                // one: "typed" comes back as "typed.xlsx".
                if (auto* files = dynamic_cast<wxFileDialog*>(&dialog))
                    files->SetPath(wxString::FromUTF8((dir.Path() / "typed").string()));
                dialog.EndModal(wxID_OK);
            });
        });
        std::string fileName;
        int filterIndex = 0;
        ASSERT_TRUE(GetMessageBoxHandler().PromptForFile(prompt, fileName, filterIndex));
        EXPECT_EQ((dir.Path() / "typed.xlsx").string(), fileName);
        // Filters are counted from 1 for the caller, while wx counts from 0, so the first filter
        // is reported as 1.
        EXPECT_EQ(1, filterIndex);
    }
    EXPECT_TRUE(wasSaveDialog);
    EXPECT_EQ("Excel files (*.xlsx)|*.xlsx|All files (*.*)|*.*", wildcard.utf8_string());

    // Cancel leaves the caller's name alone.
    WxBoxes boxes([](wxDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
    prompt.open = true;
    prompt.flags = OFN_FILEMUSTEXIST;
    std::string fileName = "kept";
    int filterIndex = 7;
    EXPECT_FALSE(GetMessageBoxHandler().PromptForFile(prompt, fileName, filterIndex));
    EXPECT_EQ("kept", fileName);
    EXPECT_EQ(7, filterIndex);
}

namespace
{
/// The text of a box's label without the line breaks that wrapping it put in.
std::string Unwrapped(const wxStaticText& label)
{
    std::string text = label.GetLabel().utf8_string();
    // A break that belongs to the text itself also becomes a blank, so a result has to be compared
    // with a text written on one line.
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}
} // namespace

// The file chooser matches a filter's patterns against the name it shows, which for a name that is
// not UTF-8 ends in " (invalid encoding)"; the dialogs' filters match the name's bytes as well, so
// that such a map is listed under "Supported raster maps", not only under "All files". Asked of the
// chooser's own filters as it asks them for every file it lists.
TEST(HxWxMessageBoxHandler, TheFiltersOfAFileDialogListANameByItsBytes)
{
    // `file` holds the bytes of the name, `shown` what the chooser displays, and `supported`
    // whether the first filter must list it. SLOPE.TIF has to match *.tif despite its case. In
    // "lit\\xe9.tif" the backslash, x, e and 9 are four ordinary characters, so the name is valid
    // and must not be mistaken for one holding the byte e9.
    const struct
    {
        const char* file;
        const char* shown;
        bool supported;
    } files[] = {
        {"slope.asc", "slope.asc", true},
        {"SLOPE.TIF", "SLOPE.TIF", true},
        {"caf\xe9.asc", "caf\xef\xbf\xbd.asc (invalid encoding)", true},
        {"lit\\xe9.tif", "lit\\xe9.tif", true},
        {"\xe5\x9c\xb0\xe5\x9b\xb3.asc", "\xe5\x9c\xb0\xe5\x9b\xb3.asc", true},
        {"notes\xe9.txt", "notes\xef\xbf\xbd.txt (invalid encoding)", false},
    };
    std::vector<std::pair<std::string, std::vector<int>>> answers;
    {
        WxBoxes boxes(
            [&](wxDialog& dialog)
            {
                for (const auto& f : files)
                {
                    // The test creates no such folder: the filters are asked about names alone.
                    const std::string path = std::string("/maps/") + f.file;
                    answers.emplace_back(f.file, std::vector<int>{HxChooserFilterLists(dialog, 0, path, f.shown),
                                                                  HxChooserFilterLists(dialog, 1, path, f.shown)});
                }
                dialog.EndModal(wxID_CANCEL);
            });
        HxFilePrompt prompt;
        prompt.title = "Open map";
        prompt.filter = "Supported raster maps (*.asc, *.tif)|*.asc;*.tif|All files (*.*)|*.*||";
        std::string fileName;
        int filterIndex = 0;
        EXPECT_FALSE(GetMessageBoxHandler().PromptForFile(prompt, fileName, filterIndex));
    }
    ASSERT_EQ(answers.size(), std::size(files));
    // Each pair holds the answers of the first and second filter: {1, 1} for slope.asc, {0, 1} for
    // the notes file, which only "All files" lists.
    for (std::size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i].second, (std::vector<int>{files[i].supported ? 1 : 0, 1})) << answers[i].first;
}

// Linux names need not be UTF-8: a Latin-1 folder "caf\xe9" from an old archive. The toolkit's own
// path of such a name is empty; the seam answers its bytes.
TEST(HxWxMessageBoxHandler, TheDialogsAnswerANameThatIsNotUtf8AsItsBytes)
{
    using LandweaveMFCUISDK::PathToWx;
    LandweaveTest::TempDir dir;
    const std::string folder = dir.File("caf\xe9");
    boost::filesystem::create_directory(folder);
    // Also decides the saving cases further down: "p\xe9.csv" exists and brings up the replace
    // question, while the names with q are free.
    const std::string existing = folder + "/p\xe9.csv";
    LandweaveTest::WriteTextFile(existing, "1\n");
    // The toolkit's conversion for file names is the seam's: its checks find the file.
    EXPECT_TRUE(wxFileName(PathToWx(existing)).FileExists());
    // Checks the way back: a wxString made with the toolkit's file name conversion must give the
    // original bytes again.
    EXPECT_EQ(existing, LandweaveMFCUISDK::PathFromWx(wxString(existing.c_str(), *wxConvFileName)));

    {
        WxBoxes boxes(
            [](wxDialog& dialog)
            { ScreenshotThen(dialog, "folder-prompt-latin1", [&dialog] { dialog.EndModal(wxID_OK); }); });
        std::string chosen = folder;
        ASSERT_TRUE(GetMessageBoxHandler().BrowseForFolder("Select the legends folder", chosen));
        EXPECT_EQ(folder, chosen);
    }
    {
        // The dialog starts at the file given, which its chooser selects once it has read the folder;
        // OK takes it.
        WxBoxes boxes(
            [&](wxDialog& dialog)
            {
                WhenReady(
                    [&dialog]
                    {
                        // OK must wait for a name that is not empty. Pressed too early, it would
                        // leave the dialog with no name to give, which is the case tested in
                        // AnOkWithoutANameIsSaid.
                        std::string held;
                        return HxChooserFileName(dialog, held) && !held.empty();
                    },
                    [&dialog] { dialog.EndModal(wxID_OK); });
            });
        HxFilePrompt prompt;
        prompt.title = "Open table";
        prompt.initialName = existing;
        prompt.flags = OFN_FILEMUSTEXIST;
        std::string fileName;
        int filterIndex = 0;
        ASSERT_TRUE(GetMessageBoxHandler().PromptForFile(prompt, fileName, filterIndex));
        EXPECT_EQ(existing, fileName);
    }

    // Saving: the name field is text, so a name given that is not UTF-8 goes in as the characters
    // that stand for its bytes and comes back as them; the dialog's own overwrite question asked
    // about the name of those characters, so the seam asks about the one they stand for.
    HxFilePrompt save;
    save.open = false;
    save.title = "Save table";
    save.defaultExtension = "csv";
    save.flags = OFN_OVERWRITEPROMPT;
    const struct
    {
        const char* name;
        int answer; // to the replace question; 0: none asked
        bool saved;
    } cases[] = {
        {"q\xe9.csv", 0, true}, {"q\xe9", 0, true}, {"p\xe9.csv", IDYES, true}, {"p\xe9.csv", IDNO, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.answer));
        std::vector<std::string> boxTexts;
        WxBoxes boxes(
            [&](wxDialog& dialog)
            {
                // The hook gets two kinds of dialog in turn: the file dialog, which is ended with
                // OK, and then, for a file that exists, the replace question, whose text is kept
                // before it is answered.
                if (dynamic_cast<wxFileDialog*>(&dialog) != nullptr)
                {
                    ScreenshotThen(dialog, "save-prompt-latin1", [&dialog] { dialog.EndModal(wxID_OK); });
                    return;
                }
                for (wxWindow* child : dialog.GetChildren())
                    if (auto* label = dynamic_cast<wxStaticText*>(child))
                        boxTexts.push_back(Unwrapped(*label));
                dialog.EndModal(c.answer == IDYES ? wxID_YES : wxID_NO);
            });
        save.initialName = folder + "/" + c.name;
        std::string fileName = "kept";
        int filterIndex = 0;
        EXPECT_EQ(c.saved, GetMessageBoxHandler().PromptForFile(save, fileName, filterIndex));
        // A name without a dot gains the default extension, so "q\xe9" is saved as "q\xe9.csv".
        // Answering No to the replace question makes the whole prompt answer false and leaves
        // "kept" in place.
        EXPECT_EQ(c.saved
                      ? folder + "/" +
                            (std::string(c.name).find('.') == std::string::npos ? std::string(c.name) + ".csv"
                                                                                : std::string(c.name))
                      : std::string("kept"),
                  fileName);
        // One question for the file that exists and none for a free name.
        EXPECT_EQ(c.answer != 0 ? 1u : 0u, boxTexts.size());
    }
}

// An OK that leaves the dialog with no name to give is said, never taken as a name or as a cancel.
TEST(HxWxMessageBoxHandler, AnOkWithoutANameIsSaid)
{
    LandweaveTest::TempDir dir;
    std::vector<std::string> boxTexts;
    WxBoxes boxes(
        [&](wxDialog& dialog)
        {
            // Both the file dialog and the box that follows it are ended with OK, but only the box
            // has its text recorded.
            if (dynamic_cast<wxFileDialog*>(&dialog) == nullptr)
            {
                for (wxWindow* child : dialog.GetChildren())
                    if (auto* label = dynamic_cast<wxStaticText*>(child))
                        boxTexts.push_back(Unwrapped(*label));
            }
            dialog.EndModal(wxID_OK);
        });
    HxFilePrompt prompt;
    prompt.title = "Open table";
    // The trailing slash makes this a folder without a file name, so OK finds nothing to give
    // back.
    prompt.initialName = dir.Path().string() + "/";
    std::string fileName = "kept";
    int filterIndex = 0;
    EXPECT_FALSE(GetMessageBoxHandler().PromptForFile(prompt, fileName, filterIndex));
    EXPECT_EQ("kept", fileName);
    // The prompt answers false as a cancel does; this one box is what tells the user that the OK
    // was not taken.
    ASSERT_EQ(1u, boxTexts.size());
    EXPECT_EQ("The name chosen cannot be used: the dialog gave no local file name for it.", boxTexts[0]);
}

TEST(HxWxMessageBoxHandler, TheColourPromptIsAColourDialogStartingAtTheGivenColour)
{
    wxColour initial;
    {
        WxBoxes boxes([&](wxDialog& dialog) {
            if (auto* colours = wxDynamicCast(&dialog, wxColourDialog))
                initial = colours->GetColourData().GetColour();
            dialog.EndModal(wxID_OK);
        });
        // OK on the native dialog confirms the colour it shows.
        uint32_t colour = 0x0000FF;
        ASSERT_TRUE(GetMessageBoxHandler().PromptForColour(colour));
        EXPECT_EQ(0x0000FFu, colour);
    }
    EXPECT_EQ(wxColour(255, 0, 0), initial);

    WxBoxes boxes([](wxDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
    uint32_t colour = 0x123456;
    EXPECT_FALSE(GetMessageBoxHandler().PromptForColour(colour));
    EXPECT_EQ(0x123456u, colour);
    // The headless handler also answers false and leaves the colour alone, so a caller can treat
    // it like a cancel.
    HxHeadlessMessageBoxHandler headless;
    EXPECT_FALSE(headless.PromptForColour(colour));
    EXPECT_EQ(0x123456u, colour);
}

TEST(HxWxMessageBoxHandler, ABoxAskedFromAWorkerIsShownOnTheWindowThread)
{
    std::atomic<bool> shownOnWindowThread{false};
    WxBoxes boxes([&](wxDialog& dialog) {
        shownOnWindowThread = wxThread::IsMain();
        ScreenshotThen(dialog, "box-from-worker", [&dialog] { EXPECT_TRUE(QueueButton(dialog, wxID_RETRY)); });
    });
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        answer = ShowMessageBox("Not enough memory to finish the step.", "Landweave", MB_RETRYCANCEL | MB_ICONERROR);
        // Set after the answer is stored, so whoever sees done also finds the answer.
        done = true;
    });
    // The window thread has to pump before it joins. The worker is blocked in ShowMessageBox until
    // the box is answered, and the box can only be shown and answered by this thread.
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(shownOnWindowThread);
    EXPECT_EQ(IDRETRY, answer.load());
}

TEST(HxServerSettingsDlg, ShowsTheValuesRefusesAPortThatIsNoNumberAndGivesThemBack)
{
    // The refusal's box goes through the seam, which the test answers.
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxServerSettingsDlg dialog(nullptr);
    dialog.SetUrl("https://data.example.org/projects");
    dialog.SetPort(8080);
    dialog.SetUsername("anna");
    dialog.SetPassword("secret");
    EXPECT_EQ(226, dialog.GetId());
    EXPECT_EQ("Server settings", dialog.GetTitle());

    // Step 0 enters a port that must be refused and presses OK; step 1 waits for the refusal,
    // enters valid values and presses OK again.
    int step = 0;
    // Runs as queued calls inside the modal loop and queues itself again by name. It refers to
    // locals of the test, itself included, which all outlive ShowModal.
    std::function<void()> drive = [&] {
        auto* port = wxDynamicCast(dialog.FindWindow(HxServerSettingsDlg::IDC_PORT), wxTextCtrl);
        auto* user = wxDynamicCast(dialog.FindWindow(HxServerSettingsDlg::IDC_USERNAME), wxTextCtrl);
        auto* password = wxDynamicCast(dialog.FindWindow(HxServerSettingsDlg::IDC_PASSWORD), wxTextCtrl);
        ASSERT_NE(nullptr, port);
        ASSERT_NE(nullptr, user);
        ASSERT_NE(nullptr, password);
        if (step == 0)
        {
            EXPECT_EQ("8080", port->GetValue());
            EXPECT_EQ("anna", user->GetValue());
            EXPECT_TRUE(password->HasFlag(wxTE_PASSWORD));
            ScreenshotThen(dialog, "server-settings", [&dialog, &step, &drive, port] {
                // Begins with digits on purpose: a conversion that stopped at the first letter
                // would accept it as 80. ChangeValue sets the text without sending a text event.
                port->ChangeValue("80a");
                QueueButton(dialog, wxID_OK);
                ++step;
                dialog.CallAfter(drive);
            });
        }
        else if (step == 1)
        {
            // The refusal's box has come and gone; the dialog is still open.
            if (boxes.boxes.empty())
            {
                // The queued click may not have been handled yet, so the look is repeated after
                // other queued work has had its turn.
                dialog.CallAfter(drive);
                return;
            }
            EXPECT_TRUE(dialog.IsModal());
            port->ChangeValue("8443");
            user->ChangeValue("bert");
            QueueButton(dialog, wxID_OK);
            ++step;
        }
    };
    // Queued before ShowModal, which blocks until the dialog ends; the modal loop then makes the
    // first call.
    dialog.CallAfter(drive);
    EXPECT_EQ(wxID_OK, dialog.ShowModal());
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Please enter an integer.", boxes.boxes[0].text);
    // MB_OK is zero, so the icon flag alone means a box with just an OK button.
    EXPECT_EQ(MB_ICONEXCLAMATION, boxes.boxes[0].style);
    // Port and user name carry the values of the accepted OK; password and URL were not edited and
    // must come back as they were set.
    EXPECT_EQ(8443, dialog.GetPort());
    EXPECT_EQ("bert", dialog.GetUsername());
    EXPECT_EQ("secret", dialog.GetPassword());
    EXPECT_EQ("https://data.example.org/projects", dialog.GetUrl());
}

} // namespace HxWxWindowTests
