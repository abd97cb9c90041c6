#include "../HxDialogGuiSupport.h"
#include "HxLegendTestProvider.h"
#include "LandweaveTestSupport.h"

#include "LandweaveMFCUISDK/LayerViewer/HxGenerateClassBoundsDlg.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateColorsDlg.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateLabelsDlg.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGradientEditorCtrl.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGradientListBox.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

using LandweaveDialogTest::Later;
using LandweaveDialogTest::QueueButton;
using LandweaveDialogTest::ScreenshotSettled;
using LandweaveDialogTest::Settle;
using LegendTest::ListProvider;
using LegendTest::Range;

namespace
{
template <class T> T* FindById(int id)
{
    return dynamic_cast<T*>(wxWindow::FindWindowById(id));
}

HxMapLegend Numeric(int classes)
{
    HxMapLegend legend;
    legend.SetNClasses(classes);
    for (int i = 0; i < classes; ++i)
        legend.SetInterval(i, i, i + 1);
    return legend;
}
} // namespace

TEST(HxGenerateClassBoundsDlg, RunsTheMethodsOverTheDataAndReturnsTheIntervals)
{
    HxGenerateClassBoundsModel::Remembered() = HxGenerateClassBoundsModel::Settings();
    LandweaveTest::ScriptedMessageBoxes boxes;
    ListProvider provider(Range(1, 100));
    HxLegendDataAnalyser analyser(&provider);
    HxGenerateClassBoundsDlg dialog(nullptr);
    dialog.SetLegend(Numeric(4));
    dialog.SetAnalyser(&analyser);
    bool checked = false;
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
              EXPECT_EQ(2u, order->GetCount());
              EXPECT_TRUE(range->IsEnabled());
              EXPECT_EQ(wxString("0 %"), fit->GetValue()) << "linear over [0, 1] holds only the value 1";

              range->SetValue(true);
              wxCommandEvent click(wxEVT_CHECKBOX, HxGenerateClassBoundsDlg::IDC_USE_DATA_RANGE);
              click.SetInt(1);
              range->GetEventHandler()->ProcessEvent(click);
              EXPECT_FALSE(FindById<wxTextCtrl>(HxGenerateClassBoundsDlg::IDC_LOWER)->IsEnabled());
              EXPECT_EQ(wxString("1"), FindById<wxTextCtrl>(HxGenerateClassBoundsDlg::IDC_LOWER)->GetValue());
              EXPECT_EQ(wxString("100"),
                        FindById<wxTextCtrl>(HxGenerateClassBoundsDlg::IDC_UPPER)->GetValue());

              method->SetSelection(5);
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
    EXPECT_EQ(1, legend.GetLo(0));
    EXPECT_EQ(26, legend.GetLo(2));
    EXPECT_EQ(51, legend.GetLo(3));
    EXPECT_EQ(100, legend.GetHi(3));
    EXPECT_EQ(5, HxGenerateClassBoundsModel::Remembered().method);
    EXPECT_EQ(1, HxGenerateClassBoundsModel::Remembered().useDataRange);
    HxGenerateClassBoundsModel::Remembered() = HxGenerateClassBoundsModel::Settings();
    Settle();
}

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
              EXPECT_EQ(5u, FindById<wxChoice>(HxGenerateClassBoundsDlg::IDC_METHOD)->GetCount());
              EXPECT_EQ(wxString("n.a."),
                        FindById<wxTextCtrl>(HxGenerateClassBoundsDlg::IDC_FIT)->GetValue());
              FindById<wxTextCtrl>(HxGenerateClassBoundsDlg::IDC_UPPER)->ChangeValue("ten");
              QueueButton(dialog, wxID_OK);
              Later(200,
                    [&]
                    {
                        ASSERT_EQ(1u, boxes.boxes.size());
                        EXPECT_EQ("Please enter a number.", boxes.boxes[0].text);
                        EXPECT_TRUE(dialog.IsShown());
                        QueueButton(dialog, wxID_CANCEL);
                    });
          });
    EXPECT_EQ(wxID_CANCEL, dialog.ShowModal());
    EXPECT_EQ(1.0, HxGenerateClassBoundsModel::Remembered().upper) << "Cancel keeps the remembered settings";
    Settle();
}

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
              EXPECT_FALSE(unit->IsEnabled());
              show->SetValue(true);
              wxCommandEvent click(wxEVT_CHECKBOX, HxGenerateLabelsDlg::IDC_SHOW_UNIT);
              show->GetEventHandler()->ProcessEvent(click);
              EXPECT_TRUE(unit->IsEnabled());
              unit->ChangeValue("m");
              pattern->SetSelection(2);
              FindById<wxTextCtrl>(HxGenerateLabelsDlg::IDC_DECIMALS)->ChangeValue("16");
              ScreenshotSettled(dialog, "labels-dialog");
              QueueButton(dialog, wxID_OK);
              Later(200,
                    [&]
                    {
                        ASSERT_EQ(1u, boxes.boxes.size());
                        EXPECT_EQ("Please enter an integer between 0 and 15.", boxes.boxes[0].text);
                        FindById<wxTextCtrl>(HxGenerateLabelsDlg::IDC_DECIMALS)->ChangeValue("1");
                        QueueButton(dialog, wxID_OK);
                    });
          });
    ASSERT_EQ(wxID_OK, dialog.ShowModal());
    HxMapLegend expected = Numeric(2);
    expected.SetDecimals(1);
    expected.SetStateLabel(HxMapLegend::ELabelHigh);
    EXPECT_EQ(expected.GetNameItems()[1] + " [m] or lower", dialog.Legend().GetNameItems()[1]);
    EXPECT_EQ("m", HxGenerateLabelsModel::Remembered().unit);
    HxGenerateLabelsModel::Remembered() = HxGenerateLabelsModel::Settings();
    Settle();
}

namespace
{
void Mouse(wxWindow& window, wxEventType type, int x, int y)
{
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    event.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(event);
}
} // namespace

TEST(HxGenerateColorsDlg, EditsAGradientChoosesItAndShowsItAgainWhenReopened)
{
    HxGenerateColorsModel::Remembered() = HxGenerateColorsModel::Settings();
    HxGradient chosen;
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
                  ASSERT_TRUE(LandweaveDialogTest::PumpUntil([&] { return editor->GetModel().IsLaidOut(); }));
                  if (run == 1)
                  {
                      EXPECT_EQ(chosen, editor->GetGradient()) << "the edited gradient comes back";
                      EXPECT_TRUE(edited->GetValue());
                      EXPECT_EQ(3, list->GetSelection());
                      wxFocusEvent focus(wxEVT_SET_FOCUS, list->GetId());
                      list->GetEventHandler()->ProcessEvent(focus);
                      EXPECT_FALSE(edited->GetValue()) << "the list taking the focus chooses it";
                      QueueButton(dialog, wxID_OK);
                      checked = true;
                      return;
                  }
                  list->SetSelection(3);
                  EXPECT_FALSE(editor->GetColourButton()->IsEnabled());
                  const HxPixelRect bar = editor->GetModel().GetBar();
                  const int x = editor->GetModel().XOf(0.5);
                  Mouse(*editor, wxEVT_LEFT_DOWN, x, (bar.top + bar.bottom) / 2);
                  Mouse(*editor, wxEVT_LEFT_UP, x, (bar.top + bar.bottom) / 2);
                  ASSERT_EQ(1u, editor->GetGradient().stops.size());
                  EXPECT_TRUE(editor->GetColourButton()->IsEnabled());
                  EXPECT_EQ(0, editor->GetModel().GetSelected());

                  wxColourPickerEvent pick(editor->GetColourButton(), HxGradientEditorCtrl::IDC_COLOUR,
                                           *wxRED);
                  pick.SetEventType(wxEVT_COLOURPICKER_CHANGED);
                  editor->GetColourButton()->GetEventHandler()->ProcessEvent(pick);
                  EXPECT_EQ(0x0000FFu, editor->GetGradient().stops[0].colour);
                  EXPECT_TRUE(edited->GetValue()) << "the editor's notice chooses the edited gradient";
                  ScreenshotSettled(dialog, "colours-dialog");
                  chosen = editor->GetGradient();
                  checked = true;
                  QueueButton(dialog, wxID_OK);
              });
        ASSERT_EQ(wxID_OK, dialog.ShowModal());
        EXPECT_TRUE(checked);
        if (run == 0)
            EXPECT_EQ(chosen, dialog.GetChosenGradient());
        else
            EXPECT_EQ(PredefinedGradients()[3].gradient, dialog.GetChosenGradient());
        Settle();
    }
    HxGenerateColorsModel::Remembered() = HxGenerateColorsModel::Settings();
}

TEST(HxGradientEditorCtrl, DeletingTheSelectedStopEmptiesAndDisablesTheColourButton)
{
    wxDialog frame(nullptr, wxID_ANY, "editor", wxDefaultPosition, wxSize(400, 160));
    auto* editor = new HxGradientEditorCtrl(&frame, 1144, wxPoint(0, 0), wxSize(380, 120), 3);
    HxGradient gradient;
    gradient.AddStop({0x00FF00, 0.4});
    editor->SetGradient(gradient);
    frame.Show();
    ASSERT_TRUE(LandweaveDialogTest::PumpUntil([&] { return editor->GetModel().IsLaidOut(); }));
    int notices = 0;
    frame.Bind(HX_EVT_GRADIENT_EDITOR, [&](wxCommandEvent& event) { notices += event.GetInt() == 1024; });
    const int x = editor->GetModel().XOf(0.4);
    Mouse(*editor, wxEVT_LEFT_DOWN, x, editor->GetModel().GetBar().bottom + 15);
    Mouse(*editor, wxEVT_LEFT_UP, x, editor->GetModel().GetBar().bottom + 15);
    EXPECT_EQ(0, editor->GetModel().GetSelected());
    EXPECT_TRUE(editor->GetColourButton()->IsEnabled());
    EXPECT_EQ(wxColour(0, 255, 0), editor->GetColourButton()->GetColour());
    ScreenshotSettled(frame, "gradient-editor");
    editor->DeleteStop(0);
    EXPECT_TRUE(editor->GetGradient().stops.empty());
    EXPECT_EQ(HxGradientEditorModel::NoMarker, editor->GetModel().GetSelected());
    EXPECT_FALSE(editor->GetColourButton()->IsEnabled());
    wxColourPickerEvent pick(editor->GetColourButton(), HxGradientEditorCtrl::IDC_COLOUR, *wxRED);
    pick.SetEventType(wxEVT_COLOURPICKER_CHANGED);
    const int before = notices;
    editor->GetColourButton()->GetEventHandler()->ProcessEvent(pick);
    EXPECT_EQ(before, notices) << "no marker, no notice";
    frame.Hide();
    Settle();
}
