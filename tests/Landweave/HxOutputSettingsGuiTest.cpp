// The settings dialogs of the host's output writers under a display: the animation's custom size
// refused outside its range, and the three dialogs on the land-system sample, whose model publishes
// neither maps nor blocks with text output.

#include "DesktopSampleTestSupport.h"

#include "HxAnimationSettingsDlg.h"
#include "HxHostDialogs.h"
#include "HxLinkToExcelSettingsDlg.h"
#include "HxLogSettingsDlg.h"
#include "HxSimulationControl.h"

#include "LandweaveMFCUISDK/HxCheckTreeCtrl.h"

#include "../LandweaveMFCUISDK/HxDialogGuiSupport.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace HxOutputSettingsGuiTests
{

using LandweaveDialogTest::Screenshot;

namespace
{
/// The texts and check states of a tree's items in tree order, the root first.
std::vector<std::pair<std::string, int>> OutputTreeItems(const HxBaseCheckTreeCtrl& tree)
{
    // The result is a plain list, so one comparison checks texts, check states, order and number
    // of items together.
    std::vector<std::pair<std::string, int>> items;
    // The lambda calls itself for the children, which needs a std::function with a name to capture
    // by reference. An item is recorded before its children, so a parent comes ahead of its whole
    // subtree.
    std::function<void(const wxTreeItemId&)> visit = [&](const wxTreeItemId& item)
    {
        items.emplace_back(tree.GetItemText(item).utf8_string(), tree.GetItemCheckState(item));
        // The cookie keeps the place in one item's children. Each level of the recursion has its
        // own, so a visit to a child does not disturb the walk of its parent.
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
             child = tree.GetNextChild(item, cookie))
            visit(child);
    };
    // A tree without items has no valid root; the result is then an empty list.
    if (tree.GetRootItem().IsOk())
        visit(tree.GetRootItem());
    return items;
}

/// Whether `parent` shows a static text reading `text`.
bool ShowsText(wxWindow& parent, const std::string& text)
{
    // Only direct children are looked at, and a hidden label does not count: a text that exists
    // but is not shown gives false.
    for (wxWindow* child : parent.GetChildren())
        if (auto* label = dynamic_cast<wxStaticText*>(child);
            label != nullptr && label->IsShown() && label->GetLabel().utf8_string() == text)
            return true;
    return false;
}

// OpenSample comes first in a test, since it makes the host whose frame Command sends its events
// to. Command then handles one dialog at a time through the global shown hook.
class OutputSettingsGuiTest : public HostTest::DesktopSampleTest
{
protected:
    /// Opens a copy of the sample and waits until it is ready and idle.
    void OpenSample()
    {
        // The profile has to be in place before the host is built and started, so that no start-up
        // dialog stands in the way of the test.
        HostTest::WriteProfile(folders, "Landweave",
                     "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n");
        host = std::make_unique<HxLandweaveHost>(Parts(SampleCopy("outputs")));
        ASSERT_TRUE(host->InitInstance());
        // Opening can end without a ready model, so the wait is for the end of opening only.
        // Readiness is asserted apart, with the text of the first message box as the reason.
        ASSERT_TRUE(HostTest::PumpUntil([&] { return !Frame().GetLifeCycle().IsOpening(); }));
        ASSERT_TRUE(Frame().GetLifeCycle().IsReady()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
        ASSERT_TRUE(HostTest::PumpUntil([&] { return Idle(); }));
        HostTest::Settle();
    }

    /// Runs the frame's command `id`, whose dialog `look` sees and ends.
    void Command(int id, const std::function<void(wxDialog&)>& look)
    {
        // The checks sit inside `look`, so a command that opens no dialog would pass without
        // checking a thing. This flag turns that case into a failure.
        bool shown = false;
        HxHostDialogs::SetShownHook(
            [&](wxDialog& dialog)
            {
                shown = true;
                look(dialog);
            });
        wxCommandEvent command(wxEVT_MENU, id);
        Frame().ProcessWindowEvent(command);
        // The hook holds references to `shown` and `look`, which end with this call, so it is
        // cleared before returning.
        HxHostDialogs::SetShownHook({});
        EXPECT_TRUE(shown) << id;
    }
};
} // namespace

TEST_F(OutputSettingsGuiTest, OnTheSampleTheOutputDialogsSayTheModelPublishesNoMapsOrBlocks)
{
    OpenSample();
    HxSimulationControl& simulation = Frame().GetSimulationControl();
    // The list has a single entry, so the message must be the root itself with nothing below it,
    // and its state must be the one for an item without a box.
    const std::vector<std::pair<std::string, int>> noMaps{
        {"The model publishes no maps.", HxBaseCheckTreeCtrl::CheckStateNone}};

    // Animate maps: one line without a box, which a click does not tick; OK keeps recording off.
    Command(HxSimulationControl::AnimateMaps,
            [&](wxDialog& dialog)
            {
                auto* animation = dynamic_cast<HxAnimationSettingsDlg*>(&dialog);
                ASSERT_NE(animation, nullptr);
                EXPECT_EQ(OutputTreeItems(*animation->GetTree()), noMaps);
                // The tick is tried both ways, through the dialog's own method and through the
                // tree's toggle. Neither may change the tree or add a ticked map.
                animation->CheckItem(0, true);
                animation->GetTree()->Toggle(animation->GetTree()->GetRootItem());
                EXPECT_EQ(OutputTreeItems(*animation->GetTree()), noMaps);
                EXPECT_TRUE(animation->GetTickedMaps().empty());
                HostTest::Settle();
                Screenshot(dialog, "animation-settings-no-maps");
                // This takes the steps of an OK button: validate, then transfer, and end with OK
                // only if both succeed. A refusal would end the dialog with cancel instead.
                dialog.EndModal(dialog.Validate() && dialog.TransferDataFromWindow() ? wxID_OK : wxID_CANCEL);
            });
    EXPECT_FALSE(simulation.IsChecked(HxSimulationControl::AnimateMaps));

    // Log maps: the same line, and logging cannot be turned on.
    Command(HxSimulationControl::LogMaps,
            [&](wxDialog& dialog)
            {
                auto* log = dynamic_cast<HxLogSettingsDlg*>(&dialog);
                ASSERT_NE(log, nullptr);
                EXPECT_EQ(OutputTreeItems(*log->GetTree()), noMaps);
                log->GetTree()->Toggle(log->GetTree()->GetRootItem());
                EXPECT_EQ(OutputTreeItems(*log->GetTree()), noMaps);
                // Neither button can be used: there is no map to log, and no logging is on that
                // could be ended.
                EXPECT_FALSE(dialog.FindWindow(HxLogSettingsDlg::IDC_TURN_ON)->IsEnabled());
                EXPECT_FALSE(dialog.FindWindow(HxLogSettingsDlg::IDC_TURN_OFF)->IsEnabled());
                HostTest::Settle();
                Screenshot(dialog, "log-settings-no-maps");
                dialog.EndModal(wxID_CANCEL);
            });
    EXPECT_FALSE(simulation.IsChecked(HxSimulationControl::LogMaps));

    // Write to Excel: the text in place of the grid, and writing cannot be started.
    Command(HxSimulationControl::WriteToExcel,
            [&](wxDialog& dialog)
            {
                auto* excel = dynamic_cast<HxLinkToExcelSettingsDlg*>(&dialog);
                ASSERT_NE(excel, nullptr);
                // ShowsText counts visible labels only, so together with the hidden grid below
                // this shows that the text really takes the grid's place.
                EXPECT_TRUE(ShowsText(dialog, HxLinkToExcelSettingsDlg::NoBlocksText));
                EXPECT_EQ(excel->GetGrid()->GetNumberRows(), 0);
                EXPECT_FALSE(excel->GetGrid()->IsShown());
                // The start button is the dialog's standard OK button under another label.
                // GetLabel returns the label with its mnemonic mark, hence the ampersand in the
                // expected text.
                auto* start = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK));
                ASSERT_NE(start, nullptr);
                EXPECT_EQ(start->GetLabel(), "&Start writing");
                EXPECT_FALSE(start->IsEnabled());
                HostTest::Settle();
                Screenshot(dialog, "excel-settings-no-blocks");
                dialog.EndModal(wxID_CANCEL);
            });
    EXPECT_FALSE(simulation.IsChecked(HxSimulationControl::WriteToExcel));
    // The streamed text is evaluated only when the expectation fails, so the first box is read
    // only if there is one.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
}

// The dialog is built directly, without a host or project. It writes an accepted size back to
// `settings`, which the last checks read, so `settings` and `controller` are declared before it
// and outlive it.
TEST_F(OutputSettingsGuiTest, TheAnimationDialogRefusesACustomSizeOutsideItsRangeAndFocusesTheSide)
{
    HxModelController controller;
    HxAnimateMapVisitor::Settings settings;
    settings.width = 640;
    settings.height = 480;
    HxAnimationSettingsDlg dialog(nullptr, settings, controller);
    auto* width = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(HxAnimationSettingsDlg::IDC_WIDTH));
    auto* height = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(HxAnimationSettingsDlg::IDC_HEIGHT));
    ASSERT_NE(width, nullptr);
    ASSERT_NE(height, nullptr);
    // The figures fit a limit of 16777216 on width times height: 16777216 / 40000 gives 419, /
    // 30000 gives 559, and 2048 x 8192 meets it exactly. When both sides are bad, as with 0 x 0,
    // the width alone is reported. The accepted case must stay last, because it decides how the
    // dialog ends and which size is kept.
    const struct
    {
        const char* width;
        const char* height;
        const char* message;
        wxTextCtrl* focus;
    } cases[] = {
        {"0", "0", "Please enter an integer between 1 and 65535.", width},
        {"-5", "-5", "Please enter an integer between 1 and 65535.", width},
        {"40000", "40000", "Please enter an integer between 1 and 419.", height},
        {"30000", "30000", "Please enter an integer between 1 and 559.", height},
        {"2048", "8192", nullptr, nullptr},
    };
    std::vector<bool> accepted;
    std::vector<wxWindow*> focused;
    // The callback is queued before ShowModal, which blocks until the callback ends the dialog. It
    // only collects results; they are compared afterwards.
    LandweaveDialogTest::Later(100,
                               [&]
                               {
                                   for (const auto& c : cases)
                                   {
                                       width->ChangeValue(c.width);
                                       height->ChangeValue(c.height);
                                       accepted.push_back(dialog.Validate() && dialog.TransferDataFromWindow());
                                       // The focus is noted at once, before the next case can move
                                       // it.
                                       focused.push_back(wxWindow::FindFocus());
                                       if (c.width == std::string("30000"))
                                       {
                                           HostTest::Settle();
                                           Screenshot(dialog, "animation-settings-custom-range");
                                       }
                                   }
                                   dialog.EndModal(accepted.back() ? wxID_OK : wxID_CANCEL);
                               });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    ASSERT_EQ(accepted.size(), std::size(cases));
    // Counts the message boxes used so far, apart from the case index, so an accepted case takes
    // no box and does not shift the pairing of the others.
    std::size_t refused = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(std::string(cases[i].width) + " x " + cases[i].height);
        EXPECT_EQ(accepted[i], cases[i].message == nullptr);
        if (cases[i].message == nullptr)
            continue;
        ASSERT_GT(boxes.boxes.size(), refused);
        EXPECT_EQ(boxes.boxes[refused++].text, cases[i].message);
        EXPECT_EQ(focused[i], cases[i].focus);
    }
    // Each refusal showed exactly one box, and the accepted size none.
    EXPECT_EQ(boxes.boxes.size(), refused);
    EXPECT_EQ(settings.width, 2048);
    EXPECT_EQ(settings.height, 8192);
}

} // namespace HxOutputSettingsGuiTests
