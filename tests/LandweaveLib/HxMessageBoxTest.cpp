/*
 * Checks two message box handlers: the headless one, which answers from the box style alone, and
 * the scripted one, which a test installs for a scope. ShowMessageBox and GetMessageBoxHandler
 * both reach the script while it lives, and a non-interactive handler is back once the scope ends.
 */
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

namespace HxMessageBoxTests
{

using namespace LandweaveLib::UI;

TEST(HxMessageBox, HeadlessAnswersWithoutAskingAndNeverSaysYes)
{
    const struct
    {
        unsigned style;
        int answer;
    } cases[] = {
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_OKCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_YESNOCANCEL | MB_ICONQUESTION, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDNO},
        {MB_YESNO | MB_DEFBUTTON1, IDNO},
        {0x35, IDCANCEL},
    };
    HxHeadlessMessageBoxHandler headless;
    EXPECT_FALSE(headless.IsInteractive());
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, headless.ShowMessageBox("text", "caption", c.style)) << std::hex << c.style;
    // The folder starts with a recognisable value, so a refused browse that still wrote to it
    // would be noticed.
    std::string folder = "/start";
    EXPECT_FALSE(headless.BrowseForFolder("Choose", folder));
    EXPECT_EQ("/start", folder);
}

TEST(HxMessageBox, ScriptedHandlerIsUsedWhileInstalled)
{
    {
        LandweaveTest::ScriptedMessageBoxes boxes;
        boxes.Answer(IDRETRY);
        boxes.ChooseFolder("/data/legends");
        EXPECT_EQ(IDRETRY, ShowMessageBox("File:\n\ta.asc", "Error", 0x35));
        // The only scripted answer was used up by the call before, so this one gets IDCANCEL.
        EXPECT_EQ(IDCANCEL, ShowMessageBox("again", "Error", 0x35));
        std::string folder;
        EXPECT_TRUE(GetMessageBoxHandler().BrowseForFolder("Legends", folder));
        EXPECT_EQ("/data/legends", folder);
        ASSERT_EQ(2u, boxes.boxes.size());
        EXPECT_EQ("File:\n\ta.asc", boxes.boxes[0].text);
        EXPECT_EQ(0x35u, boxes.boxes[0].style);
    }
    EXPECT_FALSE(GetMessageBoxHandler().IsInteractive());
}

} // namespace HxMessageBoxTests
