// The new-extension dialog keeps its text as it is typed.

#include "../HxDialogGuiSupport.h"

#include "LandweaveMFCUISDK/LayerViewer/HxNewExtensionDlg.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>

namespace HxNewExtensionDlgGuiTests
{
using namespace LandweaveDialogTest;

TEST(HxNewExtensionDlg, TheExtensionFollowsEveryChangeOfTheEdit)
{
    HxNewExtensionDlg dialog(nullptr);
    std::vector<std::string> seen;
    // Queued before ShowModal, which blocks until the dialog ends, so the steps run inside its
    // event loop.
    Later(100,
          [&]
          {
              wxTextCtrl* edit =
                  wxDynamicCast(dialog.FindWindow(HxNewExtensionDlg::IDC_EXTENSION), wxTextCtrl);
              ASSERT_NE(edit, nullptr);
              edit->SetValue("a");
              // Read right after each change, while the dialog is still open, to show that the
              // member doesn't wait for OK.
              seen.push_back(dialog.m_Extension);
              edit->AppendText("sc");
              seen.push_back(dialog.m_Extension);
              edit->Clear();
              seen.push_back(dialog.m_Extension);
              edit->SetValue("tif");
              // OK is queued once the picture is taken; it ends ShowModal, and "tif" is then
              // checked on the closed dialog.
              ScreenshotThen(dialog, "new-extension", [&] { QueueButton(dialog, wxID_OK); });
          });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "asc", ""}));
    EXPECT_EQ(dialog.m_Extension, "tif");
}

} // namespace HxNewExtensionDlgGuiTests
