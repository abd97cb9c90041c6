/*
 * Runs the folder dialog against a scripted message box object instead of a real screen: a test
 * queues folder choices and button answers, calls DoModal, then checks the result code, the stored
 * path and the prompts that were shown. The dialog is never handed the script, so the script
 * object has to exist before DoModal runs. DoModal has three outcomes here: IDOK with a path,
 * IDCANCEL when the prompt answers without one, and -1 when the user cancels or gives up.
 */
#include "LandweaveMFCUISDK/LayerViewer/CFolderDialog.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace CFolderDialogTests
{
namespace UI = LandweaveLib::UI;

namespace
{
constexpr const char* Question = "The path entered is not valid! Continue ?";
}

TEST(CFolderDialog, CancellingAnswersMinusOneAndLeavesThePathEmpty)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    CFolderDialog dialog;
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_EQ(dialog.GetFolderPath(), "");
    EXPECT_EQ(boxes.folderPrompts, std::vector<std::string>{"Select directory"});
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(CFolderDialog, StartsInTheHomeFolderAndAnswersTheChosenOne)
{
    // A prompt that says where it started.
    struct StartRecorder : LandweaveTest::ScriptedMessageBoxes
    {
        bool BrowseForFolder(const std::string& title, std::string& folder) override
        {
            // Recorded before the base call, because folder is also the output and the scripted
            // choice may replace it.
            starts.push_back(folder);
            return ScriptedMessageBoxes::BrowseForFolder(title, folder);
        }
        std::vector<std::string> starts;
    } boxes;
    LandweaveTest::TempDir dir;
    boxes.ChooseFolder(dir.Path().string());
    CFolderDialog dialog;
    EXPECT_EQ(dialog.DoModal(), UI::IDOK);
    EXPECT_EQ(dialog.GetFolderPath(), dir.Path().string());
    ASSERT_EQ(boxes.starts.size(), 1u);
    // Checked first, since comparing a std::string with a null pointer is undefined.
    ASSERT_NE(std::getenv("HOME"), nullptr);
    EXPECT_EQ(boxes.starts[0], std::getenv("HOME"));

    // A prompt that answers without a path.
    boxes.ChooseFolder("");
    CFolderDialog empty;
    EXPECT_EQ(empty.DoModal(), UI::IDCANCEL);
}

TEST(CFolderDialog, AnInvalidPathAsksWhetherToGoOn)
{
    LandweaveTest::TempDir dir;
    const std::string missing = dir.File("missing");
    {
        // No: the prompt comes back, and the next choice counts.
        LandweaveTest::ScriptedMessageBoxes boxes;
        boxes.ChooseFolder(missing);
        boxes.Answer(UI::IDNO);
        boxes.ChooseFolder(dir.Path().string());
        CFolderDialog dialog;
        EXPECT_EQ(dialog.DoModal(), UI::IDOK);
        EXPECT_EQ(dialog.GetFolderPath(), dir.Path().string());
        EXPECT_EQ(boxes.folderPrompts.size(), 2u);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, Question);
        EXPECT_EQ(boxes.boxes[0].style, UI::MB_YESNO | UI::MB_ICONQUESTION | UI::MB_DEFBUTTON2);
    }
    {
        // Yes: gives up.
        LandweaveTest::ScriptedMessageBoxes boxes;
        boxes.ChooseFolder(missing);
        boxes.Answer(UI::IDYES);
        // This choice stays unused: a second prompt would take it and turn the result into IDOK.
        boxes.ChooseFolder(dir.Path().string());
        CFolderDialog dialog;
        EXPECT_EQ(dialog.DoModal(), -1);
        EXPECT_EQ(dialog.GetFolderPath(), "");
        EXPECT_EQ(boxes.folderPrompts.size(), 1u);
    }
    {
        // Nobody to answer: no endless prompting.
        LandweaveTest::ScriptedMessageBoxes boxes;
        boxes.SetInteractive(false);
        boxes.ChooseFolder(missing);
        // A No here would bring the prompt back, so a single recorded prompt shows that the dialog
        // stops without an interactive user.
        boxes.Answer(UI::IDNO);
        boxes.ChooseFolder(missing);
        CFolderDialog dialog;
        EXPECT_EQ(dialog.DoModal(), -1);
        EXPECT_EQ(boxes.folderPrompts.size(), 1u);
    }
}

} // namespace CFolderDialogTests
