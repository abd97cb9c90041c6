#include "../HxDialogGuiSupport.h"
#include "HxLegendTestProvider.h"
#include "LandweaveTestSupport.h"

#include "LandweaveMFCUISDK/LayerViewer/HxGenerateClassBoundsDlg.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateLabelsDlg.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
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
