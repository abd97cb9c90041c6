/*
 * Checks the texts and the arithmetic behind the standard dialogs without opening a window. An
 * error presenter is built from an exception and read back as message lines and a details block,
 * while its static functions turn measured sizes into a message size and control rectangles. The
 * about box is read with its defaults and again after its setters, and the wait dialog is covered
 * through a free function that returns a position. Inputs are plain numbers and strings, so the
 * tests share no state and need no order.
 */
#include "LandweaveMFCUISDK/HxStandardDialogsPresenter.h"

#include <gtest/gtest.h>

namespace HxStandardDialogsPresenterTests
{
using LandweaveMFCUISDK::HxAboutBoxPresenter;
using LandweaveMFCUISDK::HxDialogSize;
using LandweaveMFCUISDK::HxErrorMessagePresenter;

namespace
{
// Takes a size, while the rectangle holds its right and bottom edges: Rect(65, 11, 200, 45) gives
// {65, 11, 265, 56}.
HxPixelRect Rect(int left, int top, int width, int height)
{
    return {left, top, left + width, top + height};
}
} // namespace

TEST(HxErrorMessagePresenter, DetailsNameOriginCodeFileAndLineAndTheMessageWithoutBlankLines)
{
    // The message mixes \n and \r\n with runs of blank lines. Both endings split it, and the
    // joined texts use \r\n between lines with none after the last.
    const HxException error(
        "LandweaveSDK", "HxModelBlock.cpp", 412, 17,
        "The block cannot start.\n\nIts input map is missing.\r\n\n\nCheck the project.\n");
    const HxErrorMessagePresenter presenter(error);
    const std::vector<std::string> lines = {"The block cannot start.", "Its input map is missing.",
                                            "Check the project."};
    EXPECT_EQ(lines, presenter.GetLines());
    EXPECT_EQ("The block cannot start.\r\nIts input map is missing.\r\nCheck the project.",
              presenter.GetMessageText());
    EXPECT_EQ("Error:\tLandweaveSDK - 17\r\nFile:\tHxModelBlock.cpp\r\nLine:\t412\r\nMessage:\r\n"
              "The block cannot start.\r\nIts input map is missing.\r\nCheck the project.",
              presenter.GetDetailsText());

    // Empty fields keep their labels, so the details text still has its four parts, and a negative
    // code keeps its sign after the dash.
    const HxErrorMessagePresenter empty(HxException("Lib", "", 0, -3, ""));
    EXPECT_TRUE(empty.GetLines().empty());
    EXPECT_EQ("Error:\tLib - -3\r\nFile:\t\r\nLine:\t0\r\nMessage:\r\n", empty.GetDetailsText());
}

TEST(HxErrorMessagePresenter, TheMessageSizeCountsWrappedLinesAndStopsAtFiveHundred)
{
    // The width is that of the widest line and the height the sum of the wrapped lines, each
    // capped at 500. Width 1250 counts three times, 3 * 10 = 30. Thirty lines of width 700 counted
    // once each would give only 30 * 16 = 480, so the expected 500 also shows that they wrap.
    const struct
    {
        const char* name;
        std::vector<HxDialogSize> lines;
        HxDialogSize size;
    } cases[] = {
        {"three short lines", {{100, 15}, {240, 15}, {80, 15}}, {240, 45}},
        {"a line of two wraps counts three times", {{1250, 10}}, {500, 30}},
        {"a line of 599 stays one", {{599, 12}, {20, 12}}, {500, 24}},
        {"thirty lines of a hundred characters", std::vector<HxDialogSize>(30, {700, 16}), {500, 500}},
        {"no lines", {}, {0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const HxDialogSize size = HxErrorMessagePresenter::MessageSize(c.lines);
        EXPECT_EQ(c.size.width, size.width);
        EXPECT_EQ(c.size.height, size.height);
    }
}

TEST(HxErrorMessagePresenter, LayoutPutsTheOKButtonOnTheToggleRowOrBelowTheDetails)
{
    const HxDialogSize icon{32, 32}, message{200, 45}, toggle{80, 30}, details{300, 120}, ok{80, 30};

    // The content is as wide as the larger of the details box and the icon row: max(300, 32 + 22 +
    // 200) = 300, plus a margin of 11 on both sides = 322. This holds even with the details
    // hidden, so toggling them changes only the height.
    const auto hidden = HxErrorMessagePresenter::Arrange(icon, message, toggle, details, ok, false);
    EXPECT_EQ(Rect(11, 17, 32, 32), hidden.icon) << "centred on the row";
    EXPECT_EQ(Rect(65, 11, 200, 45), hidden.message);
    EXPECT_EQ(Rect(231, 67, 80, 30), hidden.toggle);
    EXPECT_EQ(Rect(121, 67, 80, 30), hidden.ok);
    EXPECT_EQ(322, hidden.client.width);
    EXPECT_EQ(108, hidden.client.height);

    // The details start 5 below the toggle (67 + 30 + 5 = 102), and OK moves 11 below them (102 +
    // 120 + 11 = 233).
    const auto shown = HxErrorMessagePresenter::Arrange(icon, message, toggle, details, ok, true);
    EXPECT_EQ(hidden.toggle, shown.toggle);
    EXPECT_EQ(Rect(11, 102, 300, 120), shown.details);
    EXPECT_EQ(Rect(121, 233, 80, 30), shown.ok);
    EXPECT_EQ(322, shown.client.width);
    EXPECT_EQ(274, shown.client.height);

    // A wide message makes the content wider than the details box, which then takes its width.
    const auto wide = HxErrorMessagePresenter::Arrange(icon, {500, 20}, toggle, details, ok, true);
    // Here the icon is the taller one, so the message is centred on it: 11 + (32 - 20) / 2 = 17.
    // The content is 32 + 22 + 500 = 554 wide.
    EXPECT_EQ(Rect(11, 11, 32, 32), wide.icon);
    EXPECT_EQ(Rect(65, 17, 500, 20), wide.message);
    EXPECT_EQ(Rect(11, 89, 554, 120), wide.details);
    EXPECT_EQ(Rect(485, 54, 80, 30), wide.toggle);
    EXPECT_EQ(576, wide.client.width);

    EXPECT_STREQ("More >>", HxErrorMessagePresenter::ToggleLabel(false));
    EXPECT_STREQ("<< Less", HxErrorMessagePresenter::ToggleLabel(true));
}

TEST(HxAboutBoxPresenter, DefaultsTextsAndSizes)
{
    HxAboutBoxPresenter about;
    EXPECT_EQ("unknown", about.GetVersion());
    EXPECT_EQ("Default Landweave application", about.GetApplicationName());
    EXPECT_EQ("This is a standard Landweave 'About' dialog.", about.GetInfoText());
    EXPECT_EQ(0u, about.GetHeaderGraphicResourceID());
    EXPECT_EQ(0u, about.GetProjectPartnerGraphicResourceID());
    EXPECT_EQ("About Default Landweave application", about.GetCaption());
    EXPECT_EQ("Default Landweave application version unknown", about.GetVersionLine());

    // The caption and version line follow the current name and version, so setters called after
    // construction still take effect.
    about.SetApplicationName("Land use model");
    about.SetVersion("4.2.1");
    EXPECT_EQ("About Land use model", about.GetCaption());
    EXPECT_EQ("Land use model version 4.2.1", about.GetVersionLine());

    const struct
    {
        HxDialogSize header;
        int partnerHeight;
        HxDialogSize client;
    } cases[] = {
        {{0, 0}, 0, {400, 250}},
        {{320, 60}, 40, {320, 350}},
        {{0, 0}, 40, {400, 290}},
    };
    // Both graphics add their height to 250, as in 250 + 60 + 40 = 350. The header sets the width,
    // and 400 applies when there is none.
    for (const auto& c : cases)
        EXPECT_EQ(c.client, HxAboutBoxPresenter::ClientSize(c.header, c.partnerHeight));
}

TEST(WaitDialogPosition, CentresOverTheMainWindowButNeverLeftOrAboveIt)
{
    const struct
    {
        HxPixelRect main;
        HxDialogSize dialog;
        HxPixelPoint position;
    } cases[] = {
        {{100, 50, 900, 650}, {300, 100}, {350, 300}},
        {{100, 50, 900, 650}, {1000, 100}, {100, 300}}, // wider than the main window
        {{100, 50, 900, 650}, {799, 599}, {100, 50}},   // offsets of one half round to 0
        {{-20, -30, 380, 270}, {200, 100}, {80, 70}},
    };
    // The offset is half the difference in size, (800 - 300) / 2 = 250 in the first row. A
    // negative offset becomes 0, which keeps the dialog's left and top edges inside the main
    // window.
    for (const auto& c : cases)
        EXPECT_EQ(c.position, LandweaveMFCUISDK::WaitDialogPosition(c.main, c.dialog));
}

} // namespace HxStandardDialogsPresenterTests
