/*
 * Runs the legend dialogs as real modal windows and drives them from queued callbacks. ShowModal
 * blocks the test body, so each test queues its steps with Later first; these run inside the modal
 * loop, act on controls found by id, check them and press OK or Cancel. After that the body checks
 * the returned legend or gradient. The class bounds, colours and labels dialogs keep their last
 * settings in a shared Remembered() object, which their tests reset before and after use.
 * ScriptedMessageBoxes records message boxes so that refused input can be checked without a user.
 */
#include "../HxDialogGuiSupport.h"
#include "../HxRasterTestMaps.h"
#include "HxLegendTestProvider.h"
#include "LandweaveTestSupport.h"

#include "LandweaveMFCUISDK/LayerViewer/HxGenerateClassBoundsDlg.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateColorsDlg.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateLabelsDlg.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGradientEditorCtrl.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGradientListBox.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendEditorDlg.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapDataProvider.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

namespace HxLegendDialogsGuiTests
{
using LandweaveDialogTest::Later;
using LandweaveDialogTest::QueueButton;
using LandweaveDialogTest::ScreenshotSettled;
using LandweaveDialogTest::Settle;
using LandweaveDialogTest::WhenReady;
using LegendTest::ListProvider;
using LegendTest::Range;

namespace
{
// Searches all top-level windows, so the id must be unique among the windows open at that moment.
// The result is null both when no such window exists and when it has another type.
template <class T> T* FindById(int id)
{
    return dynamic_cast<T*>(wxWindow::FindWindowById(id));
}

/// `classes` equal classes over [0, 1], the lowest first.
HxMapLegend Numeric(int classes)
{
    HxMapLegend legend;
    legend.SetNClasses(classes);
    legend.SetStateMinValueUp(true);
    // Converted to double before dividing, as integer division would give 0 for nearly every
    // bound. Neighbouring classes use the same quotient and so meet exactly: four classes give 0
    // to 0.25, 0.25 to 0.5 and so on.
    for (int i = 0; i < classes; ++i)
        legend.SetInterval(i, static_cast<double>(i) / classes, static_cast<double>(i + 1) / classes);
    return legend;
}
} // namespace

// With an analyser attached, the dialog offers the methods that need data and can take its range
// from the data. The test switches on the data range, picks quantiles and confirms with OK.
TEST(HxGenerateClassBoundsDlg, RunsTheMethodsOverTheDataAndReturnsTheIntervals)
{
    // These settings outlive a dialog, so leftovers of another test would change the fields shown
    // at the start.
    HxGenerateClassBoundsModel::Remembered() = HxGenerateClassBoundsModel::Settings();
    LandweaveTest::ScriptedMessageBoxes boxes;
    ListProvider provider(Range(1, 100));
    HxLegendDataAnalyser analyser(&provider);
    HxGenerateClassBoundsDlg dialog(nullptr);
    dialog.SetLegend(Numeric(4));
    dialog.SetAnalyser(&analyser);
    // A failing ASSERT inside the callback returns from the callback alone. This flag tells the
    // test body whether the checks were reached to the end.
    bool checked = false;
    // Queued before ShowModal, which does not return until the dialog closes.
    Later(200,
          [&]
          {
              auto* method = FindById<wxChoice>(HxGenerateClassBoundsDlg::IDC_METHOD);
              auto* order = FindById<wxChoice>(HxGenerateClassBoundsDlg::IDC_ORDER);
              auto* range = FindById<wxCheckBox>(HxGenerateClassBoundsDlg::IDC_USE_DATA_RANGE);
              auto* fit = FindById<wxTextCtrl>(HxGenerateClassBoundsDlg::IDC_FIT);
              ASSERT_TRUE(method != nullptr && order != nullptr && range != nullptr && fit != nullptr);
              EXPECT_EQ(9u, method->GetCount());
              EXPECT_EQ(wxString("Fifth-order polynomial"), method->GetString(8));
              EXPECT_GE(method->GetSize().x, method->GetBestSize().x) << "the longest method shows whole";
              EXPECT_EQ(2u, order->GetCount());
              EXPECT_TRUE(range->IsEnabled());
              EXPECT_EQ(wxString("0 %"), fit->GetValue()) << "linear over [0, 1] holds only the value 1";
              EXPECT_EQ(wxString("0"), FindById<wxTextCtrl>(HxGenerateClassBoundsDlg::IDC_LOWER)->GetValue())
                  << "the legend's range";
              EXPECT_EQ(wxString("1"), FindById<wxTextCtrl>(HxGenerateClassBoundsDlg::IDC_UPPER)->GetValue());

              range->SetValue(true);
              // SetValue changes the box without sending an event, so the click is sent by hand
              // for the dialog to react.
              wxCommandEvent click(wxEVT_CHECKBOX, HxGenerateClassBoundsDlg::IDC_USE_DATA_RANGE);
              click.SetInt(1);
              range->GetEventHandler()->ProcessEvent(click);
              // With the data range in use, the fields turn read-only and show the ends of the
              // data, 1 and 100, in place of the legend's 0 and 1.
              EXPECT_FALSE(FindById<wxTextCtrl>(HxGenerateClassBoundsDlg::IDC_LOWER)->IsEnabled());
              EXPECT_EQ(wxString("1"), FindById<wxTextCtrl>(HxGenerateClassBoundsDlg::IDC_LOWER)->GetValue());
              EXPECT_EQ(wxString("100"),
                        FindById<wxTextCtrl>(HxGenerateClassBoundsDlg::IDC_UPPER)->GetValue());

              method->SetSelection(5);
              // SetSelection sends no event either. Entry 5 of the list is method code 5,
              // quantiles.
              wxCommandEvent pick(wxEVT_CHOICE, HxGenerateClassBoundsDlg::IDC_METHOD);
              pick.SetInt(5);
              method->GetEventHandler()->ProcessEvent(pick);
              EXPECT_TRUE(fit->GetValue().EndsWith(" %"));
              EXPECT_NE(wxString("0 %"), fit->GetValue());
              ScreenshotSettled(dialog, "class-bounds-dialog");
              checked = true;
              QueueButton(dialog, wxID_OK);
          });
    ASSERT_EQ(wxID_OK, dialog.ShowModal());
    EXPECT_TRUE(checked);
    EXPECT_TRUE(boxes.boxes.empty());
    const HxMapLegend& legend = dialog.GetLegend();
    // Quantiles of 1 to 100 in four classes have the bounds 1, 1, 26, 51 and 100, so class 2
    // starts at 26 and class 3 at 51.
    EXPECT_EQ(1, legend.GetLo(0));
    EXPECT_EQ(26, legend.GetLo(2));
    EXPECT_EQ(51, legend.GetLo(3));
    EXPECT_EQ(100, legend.GetHi(3));
    // OK stores the choices for the next time the dialog is opened.
    EXPECT_EQ(5, HxGenerateClassBoundsModel::Remembered().method);
    EXPECT_EQ(1, HxGenerateClassBoundsModel::Remembered().useDataRange);
    HxGenerateClassBoundsModel::Remembered() = HxGenerateClassBoundsModel::Settings();
    Settle();
}

// Without an analyser, the parts that need data are switched off. Text that is not a number brings
// up a message on OK and leaves the dialog open, after which Cancel discards the entries.
TEST(HxGenerateClassBoundsDlg, ABoundThatDoesNotReadIsRefusedAndChangesNothing)
{
    HxGenerateClassBoundsModel::Remembered() = HxGenerateClassBoundsModel::Settings();
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxGenerateClassBoundsDlg dialog(nullptr);
    dialog.SetLegend(Numeric(2));
    Later(200,
          [&]
          {
              EXPECT_FALSE(FindById<wxWindow>(HxGenerateClassBoundsDlg::IDC_USE_DATA_RANGE)->IsEnabled());
              EXPECT_FALSE(FindById<wxWindow>(HxGenerateClassBoundsDlg::IDC_BEST)->IsEnabled());
              // Just the five methods that work from the interval alone remain, codes 0 to 4.
              EXPECT_EQ(5u, FindById<wxChoice>(HxGenerateClassBoundsDlg::IDC_METHOD)->GetCount());
              EXPECT_EQ(wxString("n.a."),
                        FindById<wxTextCtrl>(HxGenerateClassBoundsDlg::IDC_FIT)->GetValue());
              // ChangeValue sends no text event, so the bad entry is left for OK to find.
              FindById<wxTextCtrl>(HxGenerateClassBoundsDlg::IDC_UPPER)->ChangeValue("ten");
              QueueButton(dialog, wxID_OK);
              // Waits for the recorded message and not for a fixed time, then confirms that the
              // dialog survived the refusal. The callback may capture locals by reference because
              // the test body is still inside ShowModal.
              WhenReady([&] { return !boxes.boxes.empty(); },
                        [&]
                        {
                            ASSERT_EQ(1u, boxes.boxes.size());
                            EXPECT_EQ("Please enter a number.", boxes.boxes[0].text);
                            EXPECT_TRUE(dialog.IsShown());
                            QueueButton(dialog, wxID_CANCEL);
                        });
          });
    EXPECT_EQ(wxID_CANCEL, dialog.ShowModal());
    // 1.0 is the default put back at the start of the test.
    EXPECT_EQ(1.0, HxGenerateClassBoundsModel::Remembered().upper) << "Cancel keeps the remembered settings";
    Settle();
}

// The fields show short texts while the dialog goes on working with the exact numbers behind them.
// Parsing the texts again would shift the outer bounds away from the lowest and highest cell.
TEST(HxGenerateClassBoundsDlg, ShowsTheDataRangeInItsShortestFormAndKeepsItsExactValues)
{
    HxGenerateClassBoundsModel::Remembered() = HxGenerateClassBoundsModel::Settings();
    LandweaveTest::ScriptedMessageBoxes boxes;
    // Values of a single-precision map, as its provider hands them out.
    const double lowest = static_cast<float>(12.3);
    // The nearest single-precision number is 1157.699951171875, so reading the displayed "1157.7"
    // back as a double would not give this value.
    const double highest = static_cast<float>(1157.7);
    ListProvider provider({lowest, static_cast<float>(640.1), highest});
    HxLegendDataAnalyser analyser(&provider);
    HxMapLegend given;
    given.SetNClasses(3);
    given.SetStateMinValueUp(true);
    // The legend has no intervals set, so the dialog's first range, 0 and 1000, comes from these
    // display limits.
    given.SetDisplayMin(0);
    given.SetDisplayMax(1000);
    HxGenerateClassBoundsDlg dialog(nullptr);
    dialog.SetLegend(given);
    dialog.SetAnalyser(&analyser);
    // Collects lower and upper twice, before and after the data range is switched on, which makes
    // four texts in that order.
    std::vector<std::string> shown;
    Later(200,
          [&]
          {
              auto* lower = FindById<wxTextCtrl>(HxGenerateClassBoundsDlg::IDC_LOWER);
              auto* upper = FindById<wxTextCtrl>(HxGenerateClassBoundsDlg::IDC_UPPER);
              shown.push_back(lower->GetValue().utf8_string());
              shown.push_back(upper->GetValue().utf8_string());
              auto* range = FindById<wxCheckBox>(HxGenerateClassBoundsDlg::IDC_USE_DATA_RANGE);
              range->SetValue(true);
              wxCommandEvent click(wxEVT_CHECKBOX, HxGenerateClassBoundsDlg::IDC_USE_DATA_RANGE);
              click.SetInt(1);
              range->GetEventHandler()->ProcessEvent(click);
              shown.push_back(lower->GetValue().utf8_string());
              shown.push_back(upper->GetValue().utf8_string());
              // Another method reads the fields again: the texts left as shown keep their values.
              auto* method = FindById<wxChoice>(HxGenerateClassBoundsDlg::IDC_METHOD);
              method->SetSelection(1);
              wxCommandEvent pick(wxEVT_CHOICE, HxGenerateClassBoundsDlg::IDC_METHOD);
              pick.SetInt(1);
              method->GetEventHandler()->ProcessEvent(pick);
              ScreenshotSettled(dialog, "class-bounds-data-range");
              QueueButton(dialog, wxID_OK);
          });
    ASSERT_EQ(wxID_OK, dialog.ShowModal());
    EXPECT_EQ((std::vector<std::string>{"0", "1000", "12.3", "1157.7"}), shown);
    EXPECT_TRUE(boxes.boxes.empty());
    const HxMapLegend& legend = dialog.GetLegend();
    // Compared exactly: the bounds have to be the cell values themselves and not their rounded
    // display.
    EXPECT_EQ(lowest, legend.GetLo(0)) << "the lowest cell lies in the first class";
    EXPECT_EQ(highest, legend.GetHi(2)) << "the highest cell lies in the last class";
    EXPECT_EQ(highest, HxGenerateClassBoundsModel::Remembered().upper);
    HxGenerateClassBoundsModel::Remembered() = HxGenerateClassBoundsModel::Settings();
    Settle();
}

// Walks through one refusal and one success in the same dialog: 16 decimals are rejected, 1 is
// accepted, and the labels then combine the number, the unit in brackets and the chosen wording.
TEST(HxGenerateLabelsDlg, RefusesDecimalsOutsideTheRangeAndWritesTheLabels)
{
    HxGenerateLabelsModel::Remembered() = HxGenerateLabelsModel::Settings();
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxGenerateLabelsDlg dialog(nullptr);
    dialog.Legend() = Numeric(2);
    Later(200,
          [&]
          {
              auto* pattern = FindById<wxChoice>(HxGenerateLabelsDlg::IDC_PATTERN);
              auto* unit = FindById<wxTextCtrl>(HxGenerateLabelsDlg::IDC_UNIT);
              auto* show = FindById<wxCheckBox>(HxGenerateLabelsDlg::IDC_SHOW_UNIT);
              ASSERT_TRUE(pattern != nullptr && unit != nullptr && show != nullptr);
              EXPECT_EQ(wxString("<upper bound> or lower"), pattern->GetString(2));
              // The unit field follows the check box next to it and opens for input when the box
              // is ticked below.
              EXPECT_FALSE(unit->IsEnabled());
              EXPECT_GE(pattern->GetSize().x, pattern->GetBestSize().x) << "the longest pattern shows whole";
              ScreenshotSettled(dialog, "labels-dialog-start");
              show->SetValue(true);
              wxCommandEvent click(wxEVT_CHECKBOX, HxGenerateLabelsDlg::IDC_SHOW_UNIT);
              show->GetEventHandler()->ProcessEvent(click);
              EXPECT_TRUE(unit->IsEnabled());
              unit->ChangeValue("m");
              pattern->SetSelection(2);
              // 16 is the first integer above the accepted range of 0 to 15.
              FindById<wxTextCtrl>(HxGenerateLabelsDlg::IDC_DECIMALS)->ChangeValue("16");
              ScreenshotSettled(dialog, "labels-dialog");
              QueueButton(dialog, wxID_OK);
              WhenReady([&] { return !boxes.boxes.empty(); },
                        [&]
                        {
                            ASSERT_EQ(1u, boxes.boxes.size());
                            EXPECT_EQ("Please enter an integer between 0 and 15.", boxes.boxes[0].text);
                            // The earlier entries are still in place after the refusal, so
                            // correcting this one field is enough for the second OK.
                            FindById<wxTextCtrl>(HxGenerateLabelsDlg::IDC_DECIMALS)->ChangeValue("1");
                            QueueButton(dialog, wxID_OK);
                        });
          });
    ASSERT_EQ(wxID_OK, dialog.ShowModal());
    // Lets a legend write its own upper-bound label with one decimal, so the test adds just the
    // unit and the suffix and does not repeat the number format.
    HxMapLegend expected = Numeric(2);
    expected.SetDecimals(1);
    expected.SetStateLabel(HxMapLegend::ELabelHigh);
    EXPECT_EQ(expected.GetNameItems()[1] + " [m] or lower", dialog.Legend().GetNameItems()[1]);
    EXPECT_EQ("m", HxGenerateLabelsModel::Remembered().unit);
    HxGenerateLabelsModel::Remembered() = HxGenerateLabelsModel::Settings();
    Settle();
}

// A unit that another program wrote in Latin-1 shows decoded, and OK without an edit keeps its bytes.
TEST(HxGenerateLabelsDlg, AUnitInLatin1ShowsDecodedAndKeepsItsBytes)
{
    HxGenerateLabelsModel::Remembered() = HxGenerateLabelsModel::Settings();
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxGenerateLabelsDlg dialog(nullptr);
    dialog.Legend() = Numeric(2);
    // Byte B2 is a superscript two in Latin-1 but cannot stand alone in UTF-8, so the dialog has
    // to recognise the encoding to show it.
    dialog.Legend().SetUnits("m\xb2");
    std::string shown;
    Later(200,
          [&]
          {
              shown = FindById<wxTextCtrl>(HxGenerateLabelsDlg::IDC_UNIT)->GetValue().utf8_string();
              QueueButton(dialog, wxID_OK);
          });
    ASSERT_EQ(wxID_OK, dialog.ShowModal());
    // The same character in UTF-8 takes the two bytes C2 B2. The legend itself still has to hold
    // the single byte, since the field was not edited.
    EXPECT_EQ("m\xc2\xb2", shown);
    EXPECT_EQ("m\xb2", dialog.Legend().GetUnits());
    HxGenerateLabelsModel::Remembered() = HxGenerateLabelsModel::Settings();
    Settle();
}

namespace
{
// Hands a mouse event straight to the window's handlers, in client coordinates. ProcessEvent runs
// them before it returns, so the effect can be checked on the next line.
void Mouse(wxWindow& window, wxEventType type, int x, int y)
{
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    event.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(event);
}
} // namespace

// Opens the dialog twice. The first run builds a gradient in the editor and chooses it; the second
// expects it back, then moves to the list and gets a predefined gradient instead.
TEST(HxGenerateColorsDlg, EditsAGradientChoosesItAndShowsItAgainWhenReopened)
{
    HxGenerateColorsModel::Remembered() = HxGenerateColorsModel::Settings();
    // Lives outside the loop because the second run compares against the gradient made in the
    // first.
    HxGradient chosen;
    // The remembered settings are deliberately left alone between the runs; they are what carries
    // the edited gradient over.
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        HxGenerateColorsDlg dialog(5, nullptr);
        bool checked = false;
        Later(300,
              [&]
              {
                  HxGradientListBox* list = dialog.GetList();
                  HxGradientEditorCtrl* editor = dialog.GetEditor();
                  ASSERT_TRUE(list != nullptr && editor != nullptr);
                  EXPECT_EQ(HxGenerateColorsDlg::IDC_EDITOR, editor->GetId());
                  EXPECT_EQ(8u, list->GetCount());
                  auto* edited = FindById<wxRadioButton>(HxGenerateColorsDlg::IDC_SOURCE_EDITED);
                  ASSERT_NE(nullptr, edited);
                  // The clicks below are aimed with positions from the model, which has them only
                  // once the control has been laid out.
                  ASSERT_TRUE(LandweaveDialogTest::PumpUntil([&] { return editor->GetModel().IsLaidOut(); }));
                  if (run == 1)
                  {
                      EXPECT_EQ(chosen, editor->GetGradient()) << "the edited gradient comes back";
                      EXPECT_TRUE(edited->GetValue());
                      EXPECT_EQ(3, list->GetSelection());
                      // Imitates the list receiving the keyboard focus, which selects the list as
                      // the source even though its selection stays the same.
                      wxFocusEvent focus(wxEVT_SET_FOCUS, list->GetId());
                      list->GetEventHandler()->ProcessEvent(focus);
                      EXPECT_FALSE(edited->GetValue()) << "the list taking the focus chooses it";
                      QueueButton(dialog, wxID_OK);
                      checked = true;
                      return;
                  }
                  list->SetSelection(3);
                  // With no marker selected there is no colour to edit, so the button starts
                  // disabled.
                  EXPECT_FALSE(editor->GetColourButton()->IsEnabled());
                  const HxPixelRect bar = editor->GetModel().GetBar();
                  const int x = editor->GetModel().XOf(0.5);
                  // Press and release at the same point inside the bar add a stop there. The new
                  // stop is selected at once, which enables the colour button.
                  Mouse(*editor, wxEVT_LEFT_DOWN, x, (bar.top + bar.bottom) / 2);
                  Mouse(*editor, wxEVT_LEFT_UP, x, (bar.top + bar.bottom) / 2);
                  ASSERT_EQ(1u, editor->GetGradient().stops.size());
                  EXPECT_TRUE(editor->GetColourButton()->IsEnabled());
                  EXPECT_EQ(0, editor->GetModel().GetSelected());

                  // Sent by hand, so that no system colour dialog has to open.
                  wxColourPickerEvent pick(editor->GetColourButton(), HxGradientEditorCtrl::IDC_COLOUR,
                                           *wxRED);
                  pick.SetEventType(wxEVT_COLOURPICKER_CHANGED);
                  editor->GetColourButton()->GetEventHandler()->ProcessEvent(pick);
                  // Colours are packed with red in the lowest byte, so pure red is 0x0000FF.
                  EXPECT_EQ(0x0000FFu, editor->GetGradient().stops[0].colour);
                  EXPECT_TRUE(edited->GetValue()) << "the editor's notice chooses the edited gradient";
                  ScreenshotSettled(dialog, "colours-dialog");
                  chosen = editor->GetGradient();
                  checked = true;
                  QueueButton(dialog, wxID_OK);
              });
        ASSERT_EQ(wxID_OK, dialog.ShowModal());
        EXPECT_TRUE(checked);
        // The dialog returns the gradient of the source chosen last: the editor in the first run,
        // entry 3 of the list in the second.
        if (run == 0)
            EXPECT_EQ(chosen, dialog.GetChosenGradient());
        else
            EXPECT_EQ(PredefinedGradients()[3].gradient, dialog.GetChosenGradient());
        Settle();
    }
    HxGenerateColorsModel::Remembered() = HxGenerateColorsModel::Settings();
}

// Drives the editor outside its dialog, inside a plain frame that counts its notices. A colour
// change has to notify the parent while a stop is selected, and must do nothing after that stop is
// deleted.
TEST(HxGradientEditorCtrl, DeletingTheSelectedStopEmptiesAndDisablesTheColourButton)
{
    wxDialog frame(nullptr, wxID_ANY, "editor", wxDefaultPosition, wxSize(400, 160));
    // Allocated with new and not deleted here, because the parent window destroys its children.
    auto* editor = new HxGradientEditorCtrl(&frame, 1144, wxPoint(0, 0), wxSize(380, 120), 3);
    HxGradient gradient;
    gradient.AddStop({0x00FF00, 0.4});
    editor->SetGradient(gradient);
    frame.Show();
    ASSERT_TRUE(LandweaveDialogTest::PumpUntil([&] { return editor->GetModel().IsLaidOut(); }));
    int notices = 0;
    // Counts just the events with code 1024, the one for a changed colour; the comparison adds 1
    // or 0.
    frame.Bind(HX_EVT_GRADIENT_EDITOR, [&](wxCommandEvent& event) { notices += event.GetInt() == 1024; });
    const int x = editor->GetModel().XOf(0.4);
    // Aims at the marker below the bar at position 0.4, not into the bar, so the existing stop is
    // selected and no second one appears.
    Mouse(*editor, wxEVT_LEFT_DOWN, x, editor->GetModel().GetBar().bottom + 15);
    Mouse(*editor, wxEVT_LEFT_UP, x, editor->GetModel().GetBar().bottom + 15);
    EXPECT_EQ(0, editor->GetModel().GetSelected());
    EXPECT_TRUE(editor->GetColourButton()->IsEnabled());
    EXPECT_EQ(wxColour(0, 255, 0), editor->GetColourButton()->GetColour());
    ScreenshotSettled(frame, "gradient-editor");
    {
        wxColourPickerEvent blue(editor->GetColourButton(), HxGradientEditorCtrl::IDC_COLOUR, *wxBLUE);
        blue.SetEventType(wxEVT_COLOURPICKER_CHANGED);
        // Selecting the stop may already have sent notices, so the check compares with the count
        // just before the change.
        const int before = notices;
        editor->GetColourButton()->GetEventHandler()->ProcessEvent(blue);
        EXPECT_EQ(before + 1, notices) << "a colour change tells the parent with code 1024";
        EXPECT_EQ(0xFF0000u, editor->GetGradient().stops[0].colour);
    }
    // Removing the selected stop also clears the selection; otherwise it would point past the end
    // of the now empty list.
    editor->DeleteStop(0);
    EXPECT_TRUE(editor->GetGradient().stops.empty());
    EXPECT_EQ(HxGradientEditorModel::NoMarker, editor->GetModel().GetSelected());
    EXPECT_FALSE(editor->GetColourButton()->IsEnabled());
    wxColourPickerEvent pick(editor->GetColourButton(), HxGradientEditorCtrl::IDC_COLOUR, *wxRED);
    pick.SetEventType(wxEVT_COLOURPICKER_CHANGED);
    const int before = notices;
    // Passed directly to the handlers, so it arrives although the button is disabled. The editor
    // itself has to ignore it.
    editor->GetColourButton()->GetEventHandler()->ProcessEvent(pick);
    EXPECT_EQ(before, notices) << "no marker, no notice";
    frame.Hide();
    Settle();
}

namespace
{
/// Opens the dialog `id` that `button` of `window` starts, then runs `inside` with it once it is up.
void ClickThenInside(wxWindow& window, int button, int id, std::function<void(wxDialog&)> inside,
                     std::function<void()> after)
{
    // Returns at once; the rest runs later from the event loop. The two callbacks are therefore
    // moved into the waiting lambda, and whatever they capture by reference has to live until the
    // outer ShowModal returns.
    QueueButton(window, button);
    // A sanitized build may take longer to open or close the dialog than a fixed wait allows.
    WhenReady([id] { return wxWindow::FindWindowById(id) != nullptr; },
              [id, inside = std::move(inside), after = std::move(after)]
              {
                  auto* dialog = FindById<wxDialog>(id);
                  ASSERT_NE(nullptr, dialog) << "dialog " << id;
                  inside(*dialog);
                  // `inside` has to close the dialog. Waiting for its window to vanish before
                  // running `after` lets calls be chained without one dialog opening over another.
                  WhenReady([id] { return wxWindow::FindWindowById(id) == nullptr; }, after);
              });
}

// Addresses the cell by row and column, so the test does not depend on scrolling or cell sizes.
void SendCellClick(wxGrid& grid, int row, int col)
{
    wxGridEvent click(grid.GetId(), wxEVT_GRID_CELL_LEFT_CLICK, &grid, row, col);
    grid.GetEventHandler()->ProcessEvent(click);
}

// Builds a legend with the labels c0, c1 and so on, one colour for all classes and a file name.
// The uniform start makes generated colours and labels easy to tell from the given ones.
HxMapLegend CategoricLegend(int classes)
{
    std::vector<std::string> names;
    std::vector<uint32_t> colours;
    for (int i = 0; i < classes; ++i)
    {
        names.push_back("c" + std::to_string(i));
        colours.push_back(0x102030);
    }
    HxMapLegend legend;
    legend.CreateLegend(names, colours);
    legend.SetFileName("/data/legends/heights.txt");
    return legend;
}
} // namespace

// Takes a three-class categoric legend through the whole editor: classes from the data, a change
// to numeric, then the bounds, colours and labels dialogs, each confirmed unchanged. The result
// has to reflect all these steps and still carry the file name.
TEST(HxLegendEditorDlg, RunsTheGenerationDialogsOverARasterMapAndReturnsTheBuiltLegend)
{
    using namespace RasterTest;
    using LandweaveLib::MapData::HxInMemoryRasterMapData;
    // Presets linear classes with the data range switched on, so that a bare OK in the bounds
    // dialog already spreads the classes over the map's values.
    HxGenerateClassBoundsModel::Remembered() = {0, 1, 0, 0.0, 1.0};
    HxGenerateColorsModel::Remembered() = HxGenerateColorsModel::Settings();
    HxGenerateLabelsModel::Remembered() = HxGenerateLabelsModel::Settings();
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxResourceManager& resources = HxResourceManagerSingleton::Instance();
    resources.SetBaseName("veviv");
    // Loaded before the editor is constructed, as its icon comes from these resources.
    ASSERT_TRUE(resources.SetLanguage("EN"));
    auto map = MakeMap<float>(EInMemory, 3, 4, {0, 1, 2, 3, 4, 5.5, 1, 2, 3, 4, 5, 0});
    HxLegendEditorDlg editor(CategoricLegend(3), nullptr);
    // The provider is handed over and the test keeps no pointer to it. It reads the map through a
    // raw pointer, so the map, declared first, outlives the editor.
    editor.SetDataProvider(new HxRasterMapDataProvider<HxInMemoryRasterMapData<float>>(
        static_cast<const HxInMemoryRasterMapData<float>*>(map->GetData())));
    std::vector<std::string> seen;
    Later(300,
          [&]
          {
              EXPECT_EQ(wxString("/data/legends/heights.txt"),
                        FindById<wxTextCtrl>(HxLegendEditorDlg::IDC_FILE)->GetValue());
              EXPECT_TRUE(FindById<wxWindow>(HxLegendEditorDlg::IDC_FROM_DATA)->IsEnabled());
              EXPECT_EQ(1u, editor.GetIcons().GetIconCount()) << "the small icon of the language resources";
              // A categoric legend has no intervals, so the bounds dialog stays out of reach until
              // the kind changes.
              EXPECT_FALSE(FindById<wxWindow>(HxLegendEditorDlg::IDC_BOUNDS)->IsEnabled());
              EXPECT_EQ(3, editor.GetGrid()->GetNumberCols());
              EXPECT_EQ(wxString("Value"), editor.GetGrid()->GetColLabelValue(2));
              QueueButton(editor, HxLegendEditorDlg::IDC_FROM_DATA);
              // The legend starts with three rows, so any other count means that it has been
              // rebuilt from the data.
              WhenReady([&] { return editor.GetGrid()->GetNumberRows() != 3; },
                    [&]
                    {
                        EXPECT_EQ(6, editor.GetGrid()->GetNumberRows()) << "largest value 5.5";
                        EXPECT_EQ(wxString("6"),
                                  FindById<wxTextCtrl>(HxLegendEditorDlg::IDC_CLASSES)->GetValue());
                        auto* kind = FindById<wxChoice>(HxLegendEditorDlg::IDC_KIND);
                        kind->SetSelection(1);
                        wxCommandEvent pick(wxEVT_CHOICE, HxLegendEditorDlg::IDC_KIND);
                        kind->GetEventHandler()->ProcessEvent(pick);
                        // A numeric legend shows two bound columns where a categoric one has a
                        // single value column, hence four columns and not three.
                        EXPECT_EQ(4, editor.GetGrid()->GetNumberCols());
                        EXPECT_EQ(wxString("5"), editor.GetGrid()->GetCellValue(5, 3));
                        EXPECT_FALSE(FindById<wxWindow>(HxLegendEditorDlg::IDC_FROM_DATA)->IsShown());
                        // Each dialog starts from the `after` callback of the one before. The
                        // order matters: the labels are written from the bounds, so the bounds
                        // have to be settled first.
                        ClickThenInside(
                            editor, HxLegendEditorDlg::IDC_BOUNDS, HxGenerateClassBoundsDlg::IDD,
                            [&](wxDialog& dialog)
                            {
                                seen.push_back("bounds");
                                QueueButton(dialog, wxID_OK);
                            },
                            [&]
                            {
                                ClickThenInside(
                                    editor, HxLegendEditorDlg::IDC_COLOURS, HxGenerateColorsDlg::IDD,
                                    [&](wxDialog& dialog)
                                    {
                                        seen.push_back("colours");
                                        QueueButton(dialog, wxID_OK);
                                    },
                                    [&]
                                    {
                                        ClickThenInside(
                                            editor, HxLegendEditorDlg::IDC_LABELS, HxGenerateLabelsDlg::IDD,
                                            [&](wxDialog& dialog)
                                            {
                                                seen.push_back("labels");
                                                QueueButton(dialog, wxID_OK);
                                            },
                                            [&]
                                            {
                                                ScreenshotSettled(editor, "legend-editor");
                                                QueueButton(editor, wxID_OK);
                                            });
                                    });
                            });
                    });
          });
    ASSERT_EQ(wxID_OK, editor.ShowModal());
    EXPECT_EQ((std::vector<std::string>{"bounds", "colours", "labels"}), seen);
    EXPECT_TRUE(boxes.boxes.empty());
    const HxMapLegend& legend = editor.GetLegend();
    ASSERT_EQ(6, legend.GetNClasses());
    EXPECT_TRUE(legend.IsNumeric());
    EXPECT_DOUBLE_EQ(0.0, legend.GetLo(0));
    // Six linear classes over 0 to 5.5 are each 5.5 / 6 wide, about 0.917.
    EXPECT_DOUBLE_EQ(5.5 / 6, legend.GetHi(0));
    EXPECT_DOUBLE_EQ(5.5, legend.GetHi(5));
    EXPECT_EQ(0xFFFFFFu, legend.GetColorItems()[0]) << "White-Black from white";
    EXPECT_EQ(0x000000u, legend.GetColorItems()[5]);
    EXPECT_EQ("/data/legends/heights.txt", legend.GetFileName());
    EXPECT_NE("c0", legend.GetNameItems()[0]) << "labels made from the bounds";
    HxGenerateClassBoundsModel::Remembered() = HxGenerateClassBoundsModel::Settings();
    HxGenerateColorsModel::Remembered() = HxGenerateColorsModel::Settings();
    HxGenerateLabelsModel::Remembered() = HxGenerateLabelsModel::Settings();
    Settle();
}

// Edits cells directly in the grid. A lower bound above the upper one marks its row invalid and
// makes OK refuse; a valid edit clears the mark, and Cancel still drops everything.
TEST(HxLegendEditorDlg, CellsEditColoursAndBoundsAndInvalidRowsKeepTheDialogOpen)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxMapLegend given;
    given.SetNClasses(2);
    given.SetInterval(0, 0, 1);
    given.SetInterval(1, 1, 2);
    HxLegendEditorDlg editor(given, nullptr);
    Later(300,
          [&]
          {
              wxGrid& grid = *editor.GetGrid();
              // The answer has to be scripted before the click, because the click asks for the
              // colour right away.
              boxes.ChooseColour(0x0000FF);
              SendCellClick(grid, 1, 0);
              ASSERT_EQ(1u, boxes.colourPrompts.size());
              // The colour prompt opens with the colour the cell has at present.
              EXPECT_EQ(given.GetColorItems()[1], boxes.colourPrompts[0]);
              EXPECT_EQ(wxString("255 0 0"), grid.GetCellValue(1, 0));
              // Column 2 holds the lower bound. 7 exceeds the upper bound of 1, so the row becomes
              // invalid.
              grid.SetCellValue(0, 2, "7");
              EXPECT_TRUE(editor.GetModel().IsRowInvalid(0));
              QueueButton(editor, wxID_OK);
              WhenReady([&] { return !boxes.boxes.empty(); },
                        [&]
                        {
                            ASSERT_EQ(1u, boxes.boxes.size());
                            EXPECT_EQ(HxLegendEditorModel::InvalidBounds, boxes.boxes[0].text);
                            EXPECT_TRUE(editor.IsShown());
                            ScreenshotSettled(editor, "legend-editor-invalid");
                            // OK while a cell is edited commits the edit and stays.
                            grid.SetGridCursor(0, 3);
                            grid.EnableCellEditControl();
                            ASSERT_TRUE(grid.IsCellEditControlShown());
                            wxGridCellEditor* cellEditor = grid.GetCellEditor(0, 3);
                            if (auto* text = wxDynamicCast(cellEditor->GetControl(), wxTextCtrl))
                                text->SetValue("9");
                            // GetCellEditor hands out a counted reference, which the caller has to
                            // release.
                            cellEditor->DecRef();
                            QueueButton(editor, wxID_OK);
                            Later(200,
                                  [&]
                                  {
                                      EXPECT_FALSE(grid.IsCellEditControlShown());
                                      EXPECT_TRUE(editor.IsShown());
                                      // The typed 9 has reached the model, so the row now reads 7
                                      // to 9 and is valid again. The dialog is still open because
                                      // this OK went into finishing the edit.
                                      EXPECT_EQ(9, editor.GetModel().upperBounds[0]);
                                      EXPECT_FALSE(editor.GetModel().IsRowInvalid(0));
                                      QueueButton(editor, wxID_CANCEL);
                                  });
                        });
          });
    EXPECT_EQ(wxID_CANCEL, editor.ShowModal());
    EXPECT_EQ(1, editor.GetLegend().GetHi(0)) << "Cancel leaves the legend as given";
    EXPECT_EQ(1, given.GetHi(0));
    Settle();
}

// A legend can hold line widths in the slots that otherwise hold colours. The editor then renames
// the column, disables colour generation and opens the width dialog from a cell.
TEST(HxLegendEditorDlg, AWidthLegendShowsWidthCellsThatOpenTheLineWidthDialog)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxMapLegend widths = CategoricLegend(3);
    // Stores 4 in the colour slot of class 1; value type 1, set next, makes the editor treat it as
    // a width.
    widths.SetItemColor(1, 4);
    widths.SetLegendValueType(1);
    HxLegendEditorDlg editor(widths, nullptr);
    Later(300,
          [&]
          {
              wxGrid& grid = *editor.GetGrid();
              EXPECT_EQ(wxString("Width"), grid.GetColLabelValue(0));
              EXPECT_FALSE(FindById<wxWindow>(HxLegendEditorDlg::IDC_COLOURS)->IsEnabled());
              EXPECT_FALSE(FindById<wxWindow>(HxLegendEditorDlg::IDC_FROM_DATA)->IsEnabled());
              // Queued before the click at the end of this callback, since handling the click runs
              // the width dialog and these steps have to happen while it is up.
              Later(300,
                    [&]
                    {
                        auto* dialog = FindById<HxLineWidthChooserDialog>(HxLineWidthChooserDialog::IDD);
                        ASSERT_NE(nullptr, dialog);
                        EXPECT_EQ(wxString("4"),
                                  FindById<wxTextCtrl>(HxLineWidthChooserDialog::IDC_WIDTH)->GetValue());
                        // A negative step widens the line, so two of them go from 4 to 6.
                        dialog->Step(-1);
                        dialog->Step(-1);
                        EXPECT_EQ(wxString("6"),
                                  FindById<wxTextCtrl>(HxLineWidthChooserDialog::IDC_WIDTH)->GetValue());
                        ScreenshotSettled(*dialog, "line-width-dialog");
                        QueueButton(*dialog, wxID_OK);
                        Later(300,
                              [&]
                              {
                                  EXPECT_EQ(6u, editor.GetModel().values[1]);
                                  ScreenshotSettled(editor, "legend-editor-widths");
                                  QueueButton(editor, wxID_OK);
                              });
                    });
              SendCellClick(grid, 1, 0);
          });
    ASSERT_EQ(wxID_OK, editor.ShowModal());
    // The width comes back through GetColorItems, in the same slot it was given in.
    EXPECT_EQ(6u, editor.GetLegend().GetColorItems()[1]);
    EXPECT_EQ(1, editor.GetLegend().GetLegendValueType());
    Settle();
}

// A legend whose labels another program wrote in Latin-1 shows them decoded in its cells, as the
// legend list draws them; a label typed into a cell is stored in the legend's encoding.
TEST(HxLegendEditorDlg, ALatin1LegendShowsItsLabelsDecodedAndStoresTypedLabelsInLatin1)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    // The same three labels in two encodings: byte EA is the e with circumflex and E0 the a with
    // grave accent in Latin-1, while UTF-8 needs two bytes for each.
    HxMapLegend latin1;
    latin1.CreateLegend({"For\xeat", "Prairie \xe0 foin", "Eau"}, {0x326E22u, 0x64C8AAu, 0xC85A28u});
    HxMapLegend utf8;
    utf8.CreateLegend({"For\xc3\xaat", "Prairie \xc3\xa0 foin", "Eau"}, latin1.GetColorItems());
    // Iterates over pointers, so the callback and the last check can tell by address which legend
    // is in use.
    for (const HxMapLegend* given : {&latin1, &utf8})
    {
        HxLegendEditorDlg editor(*given, nullptr);
        std::vector<std::string> cells;
        Later(300,
              [&]
              {
                  wxGrid& grid = *editor.GetGrid();
                  // Reads all labels before the edit below changes one of them.
                  for (int row = 0; row < grid.GetNumberRows(); ++row)
                      cells.push_back(grid.GetCellValue(row, 1).utf8_string());
                  grid.SetCellValue(2, 1, wxString::FromUTF8("Eau libre \xc3\xa0 l'\xc3\xa9tiage"));
                  if (given == &latin1)
                      ScreenshotSettled(editor, "legend-editor-latin1");
                  QueueButton(editor, wxID_OK);
              });
        ASSERT_EQ(wxID_OK, editor.ShowModal());
        // Both legends have to look the same on screen, whatever bytes they store.
        EXPECT_EQ((std::vector<std::string>{"For\xc3\xaat", "Prairie \xc3\xa0 foin", "Eau"}), cells);
        const std::vector<std::string>& labels = editor.GetLegend().GetNameItems();
        ASSERT_EQ(3u, labels.size());
        // Labels that were not edited keep their original bytes; decoding for display must not
        // rewrite them.
        EXPECT_EQ(given->GetNameItems()[0], labels[0]);
        EXPECT_EQ(given->GetNameItems()[1], labels[1]);
        // The text typed is the same in both runs, but it is stored as E0 and E9 in the Latin-1
        // legend and as the pairs C3 A0 and C3 A9 in the UTF-8 one, so no legend ends up with
        // mixed encodings.
        EXPECT_EQ(given == &latin1 ? "Eau libre \xe0 l'\xe9tiage" : "Eau libre \xc3\xa0 l'\xc3\xa9tiage",
                  labels[2]);
    }
    Settle();
}

} // namespace HxLegendDialogsGuiTests
