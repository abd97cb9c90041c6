/*
 * Drives the error, about and wait dialogs, the browse controls and the template builder as a user
 * would, and checks what they show and return. A modal call blocks its test, so the checks are
 * usually scheduled with Later beforehand and run inside the dialog's own event loop. There they
 * find controls by id, queue clicks, pump events until the effect shows, and close the dialog so
 * that the blocked call returns. A failed ASSERT inside such a callback leaves only the callback,
 * so a flag set at its end and tested afterwards proves that it ran through. Tests end with Settle
 * so that destroyed windows and spent timers are gone before the next one looks up ids.
 */
#include "LandweaveMFCUISDK/CDlgTempl.h"
#include "LandweaveMFCUISDK/HxDialogTemplateBuilder.h"
#include "LandweaveMFCUISDK/HxDirectoryBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxErrorMessageDlg.h"
#include "LandweaveMFCUISDK/HxFileBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxStandardAboutBox.h"
#include "LandweaveMFCUISDK/HxWaitDlg.h"

#include "HxDialogGuiSupport.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

namespace HxDialogsGuiTests
{
// C linkage makes this the same function as the global one defined by the resource library,
// although it is declared inside a namespace here.
extern "C" void HxDialogTestResourcesAnchor();

using LandweaveDialogTest::Later;
using LandweaveDialogTest::PumpUntil;
using LandweaveDialogTest::ScreenshotThen;
using LandweaveDialogTest::Settle;
using LandweaveMFCUISDK::Controls::HxDirectoryBrowseCtrl;
using LandweaveMFCUISDK::Controls::HxFileBrowseCtrl;
using LandweaveTest::ScriptedMessageBoxes;

namespace
{
/// Clicks `button` as the user would: a queued button event.
void Click(wxButton& button)
{
    // The event must come from the heap, because wxQueueEvent takes ownership of it. The handler
    // runs only when events are next processed, so callers have to pump before they check any
    // effect.
    auto* event = new wxCommandEvent(wxEVT_BUTTON, button.GetId());
    event->SetEventObject(&button);
    wxQueueEvent(button.GetEventHandler(), event);
}

/// The module of the test resources (pictures 7101 and 7102, the test dialogs).
const void* TestResources()
{
    // The address of a function inside the library is enough to identify its module; the function
    // itself is not called.
    return HxModuleOf(reinterpret_cast<const void*>(&HxDialogTestResourcesAnchor));
}

// Searches all windows of the process, not one dialog, so an id has to be unique among the windows
// that are open. The result is null both when there is no such window and when it has another
// type.
template <class T> T* FindById(int id)
{
    return dynamic_cast<T*>(wxWindow::FindWindowById(id));
}
} // namespace

TEST(HxBrowseCtrls, TheBrowseButtonsAskThroughTheSeamAndFillTheirEditBoxes)
{
    // Takes the place of the real prompts while it lives: it records each request and answers with
    // the choice scripted beforehand. A prompt without a scripted choice counts as cancelled.
    ScriptedMessageBoxes boxes;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Browse controls", wxPoint(40, 40), wxSize(460, 120));
    auto* file = new HxFileBrowseCtrl("Open a legend", HxFileBrowseCtrl::OpenFile, 0x08 | 0x01);
    ASSERT_TRUE(file->Create(frame, 1201));
    auto* folder = new HxDirectoryBrowseCtrl("Output folder");
    ASSERT_TRUE(folder->Create(frame, 1202));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(file, 0, wxEXPAND | wxALL, 8);
    column->Add(folder, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    frame->SetSizer(column);
    frame->Show();
    frame->Layout();
    Settle();
    EXPECT_EQ(1201, file->GetId());
    EXPECT_GT(file->GetEdit()->GetSize().x, file->GetBrowseButton()->GetSize().x)
        << "the edit box takes the room";
    EXPECT_EQ(wxString("..."), file->GetBrowseButton()->GetLabel());

    // The signals are connected before the setters below run, yet the file count is still 0 after
    // the first prompt and both counts are exactly 1 after one choice each. Setting a value from
    // code must therefore not raise the signal.
    int fileChanges = 0;
    int folderChanges = 0;
    file->m_SignalChanged.connect([&fileChanges] { ++fileChanges; });
    folder->m_SignalChanged.connect([&folderChanges] { ++folderChanges; });

    // An empty file name is displayed as "-", and reading the control back turns that into "no
    // file" again rather than a file called "-".
    file->SetFileName(LandweaveLib::File::HxFileName());
    EXPECT_EQ(wxString("-"), file->GetEdit()->GetValue());
    EXPECT_TRUE(file->GetFileName().IsNoFile());
    folder->SetDirectory("/var/maps");

    // The callback below uses the test's locals by reference and may run from a timer, so the test
    // waits for this flag before it leaves.
    bool shown = false;
    ScreenshotThen(*frame, "browse-controls",
                   [&]
                   {
                       // A cancelled choice changes nothing.
                       Click(*file->GetBrowseButton());
                       ASSERT_TRUE(PumpUntil([&] { return boxes.filePrompts.size() == 1; }));
                       // Showing that nothing happens takes time: the prompt has been counted, and
                       // a wrong change after it gets a chance to appear here.
                       Settle();
                       EXPECT_EQ(wxString("-"), file->GetEdit()->GetValue());
                       EXPECT_EQ(0, fileChanges);
                       // The filter is a list of description and pattern pairs separated by bars,
                       // closed by a double bar, as MFC file dialogs take it.
                       EXPECT_EQ("Landweave legend files (*.txt)|*.txt|All files (*.*)|*.*||",
                                 boxes.filePrompts[0].filter);

                       // Each answer is scripted before its click is queued, since the prompt is
                       // raised only when the pump below handles the click.
                       boxes.ChooseFile("/legends/land use.txt");
                       Click(*file->GetBrowseButton());
                       boxes.ChooseFolder("/srv/runs");
                       Click(*folder->GetBrowseButton());
                       ASSERT_TRUE(PumpUntil([&] { return fileChanges == 1 && folderChanges == 1; }));
                       EXPECT_EQ(wxString("/legends/land use.txt"), file->GetEdit()->GetValue());
                       EXPECT_EQ("/legends/land use.txt", file->GetFileName().GetString());
                       EXPECT_EQ(wxString("/srv/runs"), folder->GetEdit()->GetValue());
                       EXPECT_EQ("/srv/runs", folder->GetDirectory().string());
                       shown = true;
                   });
    EXPECT_TRUE(PumpUntil([&] { return shown; }));
    // Destroying a frame is deferred to the event loop, so the Settle after it is what really
    // removes the frame and its controls.
    frame->Destroy();
    Settle();
}

TEST(HxErrorMessageDlg, ShowsTheMessageCappedAndTogglesTheDetailsThatHoldEveryLine)
{
    std::string message;
    for (int i = 0; i < 30; ++i)
        message +=
            "Line " + std::to_string(i + 10) + " " + std::string(92, 'x') + (i % 2 == 0 ? "\n\n" : "\n");
    const HxException error("LandweaveSDK", "HxModelBlock.cpp", 77, 31, message);

    bool checked = false;
    // Scheduled before the dialog exists: the timer fires in the modal loop that
    // DisplayErrorMessageDlg starts further down.
    Later(200,
          [&]
          {
              auto* dialog = FindById<wxDialog>(HxErrorMessageDlg::IDD);
              ASSERT_NE(nullptr, dialog);
              EXPECT_EQ(wxString("Citylume"), dialog->GetTitle());
              auto* text = FindById<wxStaticText>(HxErrorMessageDlg::IDC_MESSAGE);
              auto* more = FindById<wxButton>(HxErrorMessageDlg::IDC_MORE);
              auto* details = FindById<wxTextCtrl>(HxErrorMessageDlg::IDC_DETAILS);
              ASSERT_TRUE(text != nullptr && more != nullptr && details != nullptr);
              ASSERT_NE(nullptr, FindById<wxStaticBitmap>(HxErrorMessageDlg::IDC_ICON));
              // The message is held within 500 by 500 pixels, and the lower bound on its height
              // rules out a text that collapsed to a line or two.
              EXPECT_LE(text->GetSize().y, 500);
              EXPECT_LE(text->GetSize().x, 500);
              EXPECT_GT(text->GetSize().y, 100);
              EXPECT_EQ(wxString("More >>"), more->GetLabel());
              EXPECT_FALSE(details->IsShown());
              const wxString all = details->GetValue();
              EXPECT_TRUE(all.StartsWith(
                  "Error:\tLandweaveSDK - 31\nFile:\tHxModelBlock.cpp\nLine:\t77\nMessage:\n"));
              // The details have to hold all thirty lines, including those the capped message has
              // no room for.
              for (int i = 0; i < 30; ++i)
                  EXPECT_NE(wxNOT_FOUND, all.Find("Line " + std::to_string(i + 10) + " x")) << i;
              EXPECT_EQ(wxNOT_FOUND, all.Find("\n\n")) << "blank lines are dropped";
              // Kept to check that opening the details makes the dialog taller and that closing
              // them brings back exactly this height.
              const int closedHeight = dialog->GetClientSize().y;

              Click(*more);
              // The click is only queued, so events are pumped here, nested in the timer callback
              // that the modal loop is running.
              ASSERT_TRUE(PumpUntil([&] { return details->IsShown(); }));
              EXPECT_EQ(wxString("<< Less"), more->GetLabel());
              EXPECT_GT(dialog->GetClientSize().y, closedHeight);
              wxWindow* ok = dialog->FindWindow(wxID_OK);
              ASSERT_NE(nullptr, ok);
              EXPECT_GT(ok->GetPosition().y, details->GetRect().GetBottom()) << "OK below the details";
              EXPECT_LE(details->GetRect().GetBottom(), dialog->GetClientSize().y);

              // When a screenshot is wanted, the inner callback runs after this one has returned.
              // The pointers and the height are therefore captured by value, while `checked`
              // belongs to the test body and can be captured by reference.
              ScreenshotThen(*dialog, "error-dialog",
                             [&, dialog, more, details, closedHeight]
                             {
                                 Click(*more);
                                 ASSERT_TRUE(PumpUntil([&] { return !details->IsShown(); }));
                                 EXPECT_EQ(wxString("More >>"), more->GetLabel());
                                 EXPECT_EQ(closedHeight, dialog->GetClientSize().y);
                                 checked = true;
                                 // Pressing OK comes last, since it ends the modal loop and with
                                 // it the dialog whose controls are used above.
                                 LandweaveDialogTest::QueueButton(*dialog, wxID_OK);
                             });
          });
    DisplayErrorMessageDlg(error, nullptr);
    EXPECT_TRUE(checked);
    // No events have been pumped since the call returned, so the dialog must be gone by the time
    // it hands back control.
    EXPECT_EQ(nullptr, wxWindow::FindWindowById(HxErrorMessageDlg::IDD)) << "closed and gone";
    Settle();
}

// Paths have no spaces: each starts a line of its own where it does not fit beside the words before
// it, and the message keeps room for every wrapped line, down to the reason at its end.
TEST(HxErrorMessageDlg, AMessageWithLongPathsShowsEveryWrappedLine)
{
    // This folder is 69 characters without a blank and occurs three times in the message, so the
    // text cannot be broken at words alone.
    const std::string folder = "/tmp/landweave-test-c413-eb8d-b7a7/scratch/export/some/deeper/folders";
    const std::string message =
        "Cannot change file names in model block 'Parcelia'.\nCannot copy raster map from '" + folder +
        "/maps/landsystems.asc' to '" + folder + "/blocked/landsystems.asc': '" + folder +
        "/blocked' is not a folder.";
    const HxException error("LandweaveSDK", "ParameterValueSpecialisations", 151, 1009, message);
    bool checked = false;
    Later(200,
          [&]
          {
              auto* dialog = FindById<wxDialog>(HxErrorMessageDlg::IDD);
              ASSERT_NE(nullptr, dialog);
              auto* text = FindById<wxStaticText>(HxErrorMessageDlg::IDC_MESSAGE);
              ASSERT_NE(nullptr, text);
              EXPECT_NE(wxNOT_FOUND, text->GetLabel().Find("is not a folder."));
              // Every line fits the message's width, and the message has room for all of them.
              const wxArrayString lines = wxSplit(text->GetLabel(), '\n', '\0');
              // The message contains a single line break, which makes two lines. More than four in
              // the label means that the dialog put in breaks of its own.
              EXPECT_GT(lines.size(), 4u);
              for (const wxString& line : lines)
                  EXPECT_LE(text->GetTextExtent(line).x, text->GetSize().x) << line;
              // Compares the label's height with the number of lines times the height of one: six
              // lines of 17 pixels would need at least 102. A label sized for the unwrapped text
              // would cut off the end.
              EXPECT_GE(text->GetSize().y, static_cast<int>(lines.size()) * text->GetTextExtent("Ag").y);
              EXPECT_LE(text->GetRect().GetBottom(), dialog->GetClientSize().y);
              ScreenshotThen(*dialog, "error-dialog-long-paths",
                             [&, dialog]
                             {
                                 checked = true;
                                 LandweaveDialogTest::QueueButton(*dialog, wxID_OK);
                             });
          });
    DisplayErrorMessageDlg(error, nullptr);
    EXPECT_TRUE(checked);
    Settle();
}

// The details under More >> wrap within the box: a sentence at its blanks, a path without blanks
// inside it. Every character lies inside the box's width, and the text can still be selected whole.
TEST(HxErrorMessageDlg, TheDetailsWrapLongLinesWithinTheBoxAndStaySelectable)
{
    const std::string path = "/tmp/landweave-test-c413-eb8d-b7a7/scratch/export/some/deeper/folders/and/"
                             "further/down/below/the/project/maps/landsystems.asc";
    // The message has no line break at all, so any second line seen in the details comes from
    // wrapping.
    const std::string message =
        "Cannot copy raster map from '" + path +
        "' to the export folder, since the folder named for it does not exist and cannot be made.";
    const HxException error("LandweaveSDK", "ParameterValueSpecialisations", 151, 1009, message);
    bool checked = false;
    Later(200,
          [&]
          {
              auto* dialog = FindById<wxDialog>(HxErrorMessageDlg::IDD);
              auto* more = FindById<wxButton>(HxErrorMessageDlg::IDC_MORE);
              auto* details = FindById<wxTextCtrl>(HxErrorMessageDlg::IDC_DETAILS);
              ASSERT_TRUE(dialog != nullptr && more != nullptr && details != nullptr);
              Click(*more);
              ASSERT_TRUE(PumpUntil([&] { return details->IsShown(); }));
              // The box gets its final size and wrapping only once it is laid out after being
              // shown, so widths and positions are read after this.
              Settle();
              const wxString text = details->GetValue();
              const int width = details->GetClientSize().x;
              // Without this precondition the check for overlong lines could pass although nothing
              // had to be wrapped.
              ASSERT_GT(details->GetTextExtent(wxString::FromUTF8(path)).x, width)
                  << "a path wider than the box";
              // The characters of the message: where they are drawn, relative to the box's text area.
              const long first = text.Find("Cannot copy");
              ASSERT_NE(wxNOT_FOUND, first);
              int lowest = 0;
              long beyond = -1;
              // Walks from the message's first character to the end of the text. It notes the
              // first position drawn at or beyond the right edge, for the failure text, and the
              // lowest vertical coordinate reached.
              for (long position = first; position <= details->GetLastPosition(); ++position)
              {
                  const wxPoint at = details->PositionToCoords(position);
                  ASSERT_NE(wxDefaultPosition, at) << position;
                  if (at.x >= width && beyond < 0)
                      beyond = position;
                  lowest = std::max(lowest, at.y);
              }
              EXPECT_EQ(-1, beyond) << "drawn beyond the edge from: " << text.Mid(beyond);
              const int lineHeight = details->GetTextExtent("Ag").y;
              // The last characters must lie at least one line height below the first, which is
              // possible only if the single line was wrapped.
              EXPECT_GE(lowest - details->PositionToCoords(first).y, lineHeight)
                  << "the message's one line is shown as several";
              // Read-only, and selectable and copyable as a whole.
              EXPECT_FALSE(details->IsEditable());
              details->SelectAll();
              EXPECT_EQ(text, details->GetStringSelection());
              EXPECT_TRUE(details->CanCopy());
              ScreenshotThen(*dialog, "error-dialog-wrapped-details",
                             [&, dialog]
                             {
                                 checked = true;
                                 LandweaveDialogTest::QueueButton(*dialog, wxID_OK);
                             });
          });
    DisplayErrorMessageDlg(error, nullptr);
    EXPECT_TRUE(checked);
    Settle();
}

// A message quoting a text in another encoding (a map header written in Latin-1) shows the bytes that
// belong to no UTF-8 sequence as their values, in the message and in the details: the toolkit shows
// a text that is not UTF-8 as nothing at all.
TEST(HxErrorMessageDlg, AMessageThatIsNoUtf8ShowsItsOtherBytesAsValuesAlsoInTheDetails)
{
    // In UTF-8 the byte E9 opens a three-byte sequence, but here it is followed by a full stop or
    // a quote, neither of which can continue one. The same characters also end the hex escapes in
    // the literals, since they are not hex digits.
    const HxException error("LandweaveLib", "HxAsciiGrid.cpp", 12, 1000,
                            "Error while computing model block 'Parcelia'.\nOutput to stderr:\n"
                            "caf\xe9.asc: the header line 'ncols 100\xe9' needs a whole number above 0.");
    // The shown texts are copied out and checked after the dialog has closed. They stay empty if
    // the callback does not get that far, so the searches below fail and no separate flag is
    // needed.
    std::string message, details;
    Later(200,
          [&]
          {
              auto* dialog = FindById<wxDialog>(HxErrorMessageDlg::IDD);
              auto* text = FindById<wxStaticText>(HxErrorMessageDlg::IDC_MESSAGE);
              auto* more = FindById<wxButton>(HxErrorMessageDlg::IDC_MORE);
              auto* shownDetails = FindById<wxTextCtrl>(HxErrorMessageDlg::IDC_DETAILS);
              ASSERT_TRUE(dialog != nullptr && text != nullptr && more != nullptr && shownDetails != nullptr);
              message = text->GetLabelText().utf8_string();
              Click(*more);
              ASSERT_TRUE(PumpUntil([&] { return shownDetails->IsShown(); }));
              details = shownDetails->GetValue().utf8_string();
              ScreenshotThen(*dialog, "error-dialog-latin1",
                             [dialog] { LandweaveDialogTest::QueueButton(*dialog, wxID_OK); });
          });
    DisplayErrorMessageDlg(error, nullptr);
    for (const std::string& shown : {message, details})
    {
        EXPECT_NE(std::string::npos, shown.find("Error while computing model block 'Parcelia'.")) << shown;
        // The doubled backslash stands for one: the user sees the four characters \xe9 in place of
        // the single byte.
        EXPECT_NE(std::string::npos,
                  shown.find("caf\\xe9.asc: the header line 'ncols 100\\xe9' needs a whole number above 0."))
            << shown;
    }
    EXPECT_NE(std::string::npos, details.find("Message:\n")) << details;
    Settle();
}

TEST(HxErrorMessageDlg, OffTheWindowThreadTheErrorGoesToAMessageBox)
{
    ScriptedMessageBoxes boxes;
    // The window thread waits in join and handles no events meanwhile, so the call has to finish
    // without its help. Anything that waited for the window thread would hang here.
    std::thread worker(
        [] { DisplayErrorMessageDlg(HxException("Lib", "f.cpp", 3, 40, "Broken\n\nreally"), nullptr); });
    worker.join();
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Citylume", boxes.boxes[0].caption);
    // The box shows the message first, then an empty line and the full details. The blank line
    // inside the message is dropped in both places, and line ends become CR LF.
    EXPECT_EQ("Broken\r\nreally\r\n\r\nError:\tLib - "
              "40\r\nFile:\tf.cpp\r\nLine:\t3\r\nMessage:\r\nBroken\r\nreally",
              boxes.boxes[0].text);
}

TEST(HxStandardAboutBox, WithoutPicturesIsFourHundredByTwoHundredFiftyAndShowsItsTexts)
{
    HxStandardAboutBox about(nullptr);
    about.SetApplicationName("Land use model");
    about.SetVersion("4.2");
    bool checked = false;
    Later(200,
          [&]
          {
              // The box is reached through its information text, whose parent is the dialog
              // itself.
              auto* info = FindById<wxTextCtrl>(HxStandardAboutBox::IDC_INFO);
              ASSERT_NE(nullptr, info);
              auto* dialog = dynamic_cast<wxDialog*>(info->GetParent());
              ASSERT_NE(nullptr, dialog);
              EXPECT_EQ(wxSize(400, 250), dialog->GetClientSize());
              EXPECT_EQ(wxString("About Land use model"), dialog->GetTitle());
              EXPECT_EQ(wxString("This is a standard Landweave 'About' dialog."), info->GetValue());
              bool versionShown = false;
              // The version label is recognised by its text among the dialog's children, as the
              // name and version set above must be joined into one sentence.
              for (wxWindow* child : dialog->GetChildren())
                  if (auto* label = dynamic_cast<wxStaticText*>(child))
                      versionShown = versionShown || label->GetLabel() == "Land use model version 4.2";
              EXPECT_TRUE(versionShown);
              wxWindow* ok = dialog->FindWindow(wxID_OK);
              ASSERT_NE(nullptr, ok);
              EXPECT_LE(ok->GetRect().GetRight(), 400);
              EXPECT_LE(ok->GetRect().GetBottom(), 250);
              EXPECT_GT(ok->GetPosition().x, 200) << "pushed to the right";
              ScreenshotThen(*dialog, "about-box",
                             [&checked, dialog]
                             {
                                 checked = true;
                                 // Ends the dialog with the cancel code on purpose: DoModal must
                                 // still answer 1, just as it does after OK in the next test.
                                 dialog->EndModal(wxID_CANCEL);
                             });
          });
    EXPECT_EQ(1, about.DoModal()) << "whichever way it closes";
    EXPECT_TRUE(checked);
    Settle();
}

TEST(HxStandardAboutBox, PicturesComeFromTheCurrentResourcesAndSizeTheBox)
{
    // The test pictures are 300 x 50 (7101) and 120 x 40 (7102). The header's width sets the width
    // of the box, with 400 when there is none, and each picture adds its height to the basic 250.
    // The partner picture alone thus gives 400 x 290, and both together 300 x 340.
    const struct
    {
        unsigned header, partner;
        wxSize client;
    } cases[] = {
        {7101, 7102, wxSize(300, 50 + 40 + 250)},
        {7101, 0, wxSize(300, 300)},
        {0, 7102, wxSize(400, 290)},
        {7999, 7998, wxSize(400, 250)}, // numbers that name no picture give none
    };
    // Makes the test library the current resource module for as long as this object lives. It
    // stands outside the loop so that the pictures can be found in each pass.
    LandweaveMFCUISDK::MFCUtils::HxResourceHandle resources(TestResources());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.header);
        HxStandardAboutBox about(nullptr);
        about.SetHeaderGraphicResourceID(c.header);
        about.SetProjectPartnerGraphicResourceID(c.partner);
        about.SetInfoText("Made by\nthe land use group");
        bool checked = false;
        Later(200,
              [&]
              {
                  auto* info = FindById<wxTextCtrl>(HxStandardAboutBox::IDC_INFO);
                  ASSERT_NE(nullptr, info);
                  auto* dialog = dynamic_cast<wxDialog*>(info->GetParent());
                  EXPECT_EQ(c.client, dialog->GetClientSize());
                  EXPECT_EQ(wxString("Made by\nthe land use group"), info->GetValue());
                  EXPECT_GT(info->GetSize().y, 100) << "the text takes the spare height";
                  ScreenshotThen(*dialog,
                                 "about-box-pictures-" + std::to_string(c.header) + "-" +
                                     std::to_string(c.partner),
                                 [&checked, dialog]
                                 {
                                     checked = true;
                                     LandweaveDialogTest::QueueButton(*dialog, wxID_OK);
                                 });
              });
        EXPECT_EQ(1, about.DoModal());
        EXPECT_TRUE(checked);
        Settle();
    }
}

TEST(HxDialogTemplateBuilder, BuildsTheTemplatesSizeCaptionAndControlsWithTheirIdsAndStyles)
{
    // These are the Win32 window style bits that the templates below combine with the styles of
    // each control class.
    constexpr std::uint32_t child = 0x40000000u, visible = 0x10000000u, disabled = 0x08000000u;
    CDlgTempl templ;
    templ.SetFontInfoA(8, "MS Sans Serif");
    // Position and size are in dialog units, which depend on the font; the expected pixel values
    // below are therefore converted by the built dialog itself.
    templ.SetDlgTemplate(0x80C000C0u, 0, 0, 0, 200, 100);
    templ.SetCaptionA("Built from bytes");
    // The arguments are x, y, width, height, id, style, class and text. The class is either one of
    // the predefined Win32 numbers, with 0x80 a button, 0x81 an edit box, 0x82 a static text and
    // 0x85 a combo box, or a name as in the last two items.
    ASSERT_EQ(1, templ.AddControl(140, 80, 50, 14, 1, child | visible | 0x1, 0x80, u"OK"));
    ASSERT_EQ(1, templ.AddControl(7, 7, 120, 40, 1001, child | visible | 0x4 | 0x800, 0x81, u"Line one"));
    // The visible bit is left out, so this label must be created hidden.
    ASSERT_EQ(1, templ.AddControl(7, 50, 60, 8, 1002, child | 0x1, 0x82, u"Hidden & centred"));
    ASSERT_EQ(1, templ.AddControl(7, 62, 60, 40, 1003, child | visible | disabled | 0x3, 0x85, u""));
    ASSERT_EQ(1, templ.AddControl(130, 7, 60, 40, 1004, child | visible, u"ListBox", u""));
    // The same class as the OK button, this time by name; the low style bits make it a check box
    // instead of a push button.
    ASSERT_EQ(1, templ.AddControl(70, 62, 60, 10, 1005, child | visible | 0x3, u"BUTTON", u"Check"));

    auto* dialog = new wxDialog(nullptr, wxID_ANY, "", wxPoint(60, 60));
    ASSERT_TRUE(LandweaveMFCUISDK::HxBuildWindowFromTemplate(templ, *dialog));
    EXPECT_EQ(wxString("Built from bytes"), dialog->GetTitle());
    EXPECT_EQ(dialog->ConvertDialogToPixels(wxSize(200, 100)), dialog->GetClientSize());
    EXPECT_NE(wxString("MS Sans Serif"), dialog->GetFont().GetFaceName()) << "the toolkit's font stays";

    // The template gives this button id 1, and it must be found as wxID_OK so that the toolkit
    // treats it as the dialog's OK button.
    auto* ok = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_OK));
    ASSERT_NE(nullptr, ok);
    EXPECT_EQ(wxString("OK"), ok->GetLabel());
    EXPECT_EQ(dialog->ConvertDialogToPixels(wxPoint(140, 80)), ok->GetPosition());
    EXPECT_EQ(dialog->ConvertDialogToPixels(wxSize(50, 14)), ok->GetSize());
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(1001));
    ASSERT_NE(nullptr, edit);
    // Multi-line and read-only come from the style bits 0x4 and 0x800 of the edit item.
    EXPECT_TRUE(edit->IsMultiLine());
    EXPECT_FALSE(edit->IsEditable());
    EXPECT_EQ(wxString("Line one"), edit->GetValue());
    auto* label = dynamic_cast<wxStaticText*>(dialog->FindWindow(1002));
    ASSERT_NE(nullptr, label);
    EXPECT_FALSE(label->IsShown());
    // GetLabelText removes mnemonic marks, so the ampersand is still there only if the builder
    // passed it on as a literal character.
    EXPECT_EQ(wxString("Hidden & centred"), label->GetLabelText());
    auto* choice = dynamic_cast<wxChoice*>(dialog->FindWindow(1003));
    ASSERT_NE(nullptr, choice);
    EXPECT_FALSE(choice->IsEnabled());
    EXPECT_NE(nullptr, dynamic_cast<wxListBox*>(dialog->FindWindow(1004)));
    EXPECT_NE(nullptr, dynamic_cast<wxCheckBox*>(dialog->FindWindow(1005)));

    bool shown = false;
    dialog->Show();
    ScreenshotThen(*dialog, "dialog-from-template", [&shown] { shown = true; });
    EXPECT_TRUE(PumpUntil([&] { return shown; }));
    dialog->Destroy();

    // A child template places a panel; an item of an unknown class fails the build.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Child", wxPoint(40, 40), wxSize(400, 300));
    auto* panel = new wxPanel(frame, wxID_ANY);
    CDlgTempl childTempl;
    // For a child window the template's position counts as well: the panel has to move to (10, 5)
    // in dialog units inside its frame.
    childTempl.SetDlgTemplate(child, 0, 10, 5, 50, 50);
    ASSERT_TRUE(LandweaveMFCUISDK::HxBuildWindowFromTemplate(childTempl, *panel));
    EXPECT_EQ(panel->ConvertDialogToPixels(wxPoint(10, 5)), panel->GetPosition());
    EXPECT_EQ(panel->ConvertDialogToPixels(wxSize(50, 50)), panel->GetClientSize());
    // The template that has just been built successfully gets one item of an unknown class, so
    // that item alone must be what makes the second build fail.
    childTempl.AddControl(0, 0, 10, 10, 5, child | visible, u"SysTreeView32", u"");
    EXPECT_FALSE(LandweaveMFCUISDK::HxBuildWindowFromTemplate(childTempl, *panel));
    frame->Destroy();
    Settle();
}

namespace
{
/// Sends `key` to `dialog` as a key press would reach it first.
void PressKey(wxWindow& dialog, int key)
{
    // wxWidgets sends this event ahead of the ordinary key events, and it is what dialogs use for
    // Escape and Enter. ProcessEvent handles it before returning, so there is nothing to pump.
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = key;
    event.SetEventObject(&dialog);
    dialog.GetEventHandler()->ProcessEvent(event);
}
} // namespace

TEST(HxWaitDlg, StaysUntilTheFunctionReturnsWhateverKeysArePressed)
{
    // The function waits for `release`, which is set from a callback in the dialog's event loop.
    // The two must therefore run on different threads, and flags shared between them have to be
    // atomic.
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    HxWaitDlg wait(nullptr);
    wait.m_Title = "Reading maps";
    wait.m_Message = "Please wait while the maps are read.";
    wait.m_Function = [&]
    {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        finished = true;
    };
    bool checked = false;
    Later(200,
          [&]
          {
              EXPECT_TRUE(wait.IsModal());
              EXPECT_EQ(wxString("Reading maps"), wait.GetTitle());
              auto* text = dynamic_cast<wxStaticText*>(wait.FindWindow(HxWaitDlg::IDC_MESSAGE));
              ASSERT_NE(nullptr, text);
              EXPECT_EQ(wxString("Please wait while the maps are read."), text->GetLabelText());
              EXPECT_NE(nullptr, wait.FindWindow(HxWaitDlg::IDC_ICON));
              // Escape and Enter would normally close a dialog, so these are the keys the wait box
              // has to swallow.
              for (int key : {WXK_ESCAPE, WXK_RETURN, WXK_NUMPAD_ENTER})
                  PressKey(wait, key);
              EXPECT_FALSE(wait.Close()) << "closing is refused";
              // Looks again after a further delay, so that a close which was wrongly accepted has
              // had time to take effect.
              Later(150,
                    [&]
                    {
                        EXPECT_TRUE(wait.IsModal()) << "keys and closing leave it open";
                        ScreenshotThen(wait, "wait-dialog",
                                       [&]
                                       {
                                           // Set before `release`, because from then on the
                                           // function can end and the box can close.
                                           checked = true;
                                           release = true;
                                       });
                    });
          });
    // DoModal answers 2 here and in the next test too, whether the function returns, throws or was
    // not set.
    EXPECT_EQ(2, wait.DoModal());
    EXPECT_TRUE(checked);
    // The box must not close before the function has run to its end.
    EXPECT_TRUE(finished);
    Settle();
}

TEST(HxWaitDlg, AFunctionThatThrowsClosesTheBoxAndItsErrorIsShown)
{
    {
        // A function that returns at once closes the box as well.
        HxWaitDlg quick(nullptr);
        quick.m_Function = [] {
        };
        EXPECT_EQ(2, quick.DoModal());
        // With no function set there is nothing to wait for, and the box must close by itself.
        HxWaitDlg none(nullptr);
        EXPECT_EQ(2, none.DoModal());
    }
    {
        // A standard exception must not escape from DoModal: its text goes to a plain message box
        // that has the wait box's title as caption.
        ScriptedMessageBoxes boxes;
        HxWaitDlg wait(nullptr);
        wait.m_Title = "Export";
        wait.m_Function = []
        {
            throw std::runtime_error("The disk is full.");
        };
        EXPECT_EQ(2, wait.DoModal());
        ASSERT_EQ(1u, boxes.boxes.size());
        EXPECT_EQ("The disk is full.", boxes.boxes[0].text);
        EXPECT_EQ("Export", boxes.boxes[0].caption);
    }
    HxWaitDlg wait(nullptr);
    // An HxException, in contrast, is shown in the error dialog, which has to be closed before
    // DoModal can return.
    wait.m_Function = []
    {
        throw HxException("LandweaveSDK", "HxRun.cpp", 9, 50, "The run failed.");
    };
    bool shown = false;
    // The error dialog appears at some moment after the function has thrown, so this looks for it
    // and schedules itself again every 50 ms until it is there. It is a named std::function so
    // that it can refer to itself, and it must outlive the timers that call it, which holds
    // because DoModal returns only after the dialog is closed.
    std::function<void()> closeErrorDialog = [&]
    {
        auto* dialog = FindById<wxDialog>(HxErrorMessageDlg::IDD);
        if (dialog == nullptr)
        {
            Later(50, closeErrorDialog);
            return;
        }
        auto* text = FindById<wxStaticText>(HxErrorMessageDlg::IDC_MESSAGE);
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(wxString("The run failed."), text->GetLabelText());
        shown = true;
        LandweaveDialogTest::QueueButton(*dialog, wxID_OK);
    };
    Later(100, closeErrorDialog);
    EXPECT_EQ(2, wait.DoModal());
    EXPECT_TRUE(shown);
    Settle();
}

} // namespace HxDialogsGuiTests
