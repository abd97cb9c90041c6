/*
 * Checks what the status bar controller posts to the main window and how message box styles map to
 * buttons. The controller tests register a recording host as main window, call the controller and
 * compare the list of pane and text pairs, so the order of the calls matters. The message box test
 * is a plain table over three functions that read the same style value.
 */
#include "LandweaveMFCUISDK/HxMessageBoxButtons.h"
#include "LandweaveMFCUISDK/HxStatusBarController.h"

#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxMessageBox.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace HxStatusBarControllerTests
{
namespace
{
/// The test host: keeps every posted status text with its pane.
class StatusHost : public LandweaveLib::HxHostWindow
{
public:
    std::intptr_t Send(LandweaveLib::HxWindowMessage&) override { return 0; }
    // The pane travels in m_LParam and the text in the payload, which must hold exactly a
    // std::string, since any_cast throws for another type.
    void Post(LandweaveLib::HxWindowMessage message) override
    {
        ASSERT_EQ(LandweaveLib::WM_LANDWEAVE_STATUS_TEXT, message.m_Id);
        texts.emplace_back(message.m_LParam, std::any_cast<std::string>(message.m_Payload));
    }
    std::vector<std::pair<std::intptr_t, std::string>> texts;
};

class HxLandweaveStatusbarControllerTest : public ::testing::Test
{
protected:
    // The host is registered by reference, so TearDown has to unregister it before the fixture and
    // its host are destroyed.
    void SetUp() override { HxPostLandweaveMessage::SetMainWindow(host); }
    void TearDown() override { HxPostLandweaveMessage::ResetMainWindow(); }

    StatusHost host;
    HxLandweaveStatusbarController controller;
};

using Texts = std::vector<std::pair<std::intptr_t, std::string>>;
} // namespace

TEST_F(HxLandweaveStatusbarControllerTest, EachReportBecomesItsTextInItsPane)
{
    controller.SetStatusStatusBarTextFromRasterMapLayer(12, 7, "Forest");
    controller.SetStatusStatusBarTextFromRasterMapLayer(0, 4294967295u, "");
    controller.SetStatusStatusBarTextFromWorldPoint(HxWorldPoint(100, -2.5));
    controller.SetStatusStatusBarTextFromWorldPoint(HxWorldPoint(1234.567, 0.004));
    controller.SetText("Loading maps");
    controller.ClearStatusBar();
    // Map reports go to pane 1 and plain text to pane 0. Clearing empties pane 1 only, so "Loading
    // maps" stays. The largest column value prints unsigned rather than as -1, and coordinates
    // round to two decimals.
    EXPECT_EQ((Texts{{1, "(12, 7): Forest"},
                     {1, "(0, 4294967295): "},
                     {1, "X: 100.00, Y: -2.50"},
                     {1, "X: 1234.57, Y: 0.00"},
                     {0, "Loading maps"},
                     {1, ""}}),
              host.texts);
}

TEST_F(HxLandweaveStatusbarControllerTest, WithoutAMainWindowTheTextsAreDropped)
{
    // TearDown resets once more after this, so a reset without a main window has to be harmless.
    HxPostLandweaveMessage::ResetMainWindow();
    controller.SetText("nobody sees this");
    controller.ClearStatusBar();
    controller.SetStatusStatusBarTextFromWorldPoint(HxWorldPoint(1, 2));
    EXPECT_TRUE(host.texts.empty());
    // The plain controller without a window shows nothing and does not fail.
    HxLayerViewer::HxMFCUtilities::HxStatusBarController plain;
    plain.SetText("text");
    plain.ClearStatusBar();
    EXPECT_EQ(nullptr, plain.GetWindow());
}

TEST(HxMessageBoxButtons, EachButtonSetAnswersItsOwnButtons)
{
    using namespace LandweaveLib::UI;
    using namespace LandweaveMFCUISDK;
    struct Case
    {
        unsigned style;
        std::vector<int> answers;
        unsigned defaultButton;
        int closeAnswer;
    };
    // The default button is an index from 0, and one beyond the set falls back to 0, as
    // MB_DEFBUTTON3 does with two buttons. Closing answers IDCANCEL where that button exists, IDOK
    // for a lone OK, and 0 where the user has to choose. The last row shows that a type outside
    // the named sets gets a lone OK.
    const Case cases[] = {
        {MB_OK | MB_ICONERROR, {IDOK}, 0, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, 1, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, 2, 0},
        {MB_YESNOCANCEL | MB_ICONQUESTION, {IDYES, IDNO, IDCANCEL}, 0, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, 1, 0},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, {IDRETRY, IDCANCEL}, 0, IDCANCEL},
        {0x6, {IDOK}, 0, IDOK},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(c.answers, MessageBoxAnswers(c.style));
        EXPECT_EQ(c.defaultButton, MessageBoxDefaultButton(c.style));
        EXPECT_EQ(c.closeAnswer, MessageBoxCloseAnswer(c.style));
    }
}

} // namespace HxStatusBarControllerTests
