/*
 * Checks the arithmetic behind the cell tips without creating a window: whether a text fits its
 * label, how a long text is cut and which pointer moves ask for a new tip. The rules work on plain
 * numbers and strings, while the tracker remembers the last cell, so its steps depend on their
 * order. A last test checks where the icon square lies in a grid cell.
 */
#include "LandweaveMFCUISDK/HxListCtrl.h"
#include "LandweaveMFCUISDK/HxListTipModel.h"

#include <gtest/gtest.h>

#include <string>

namespace HxListTipModelTests
{
using namespace LandweaveMFCUISDK::Controls;

TEST(HxListTipRule, ATextFitsUpToTheLabelLessItsMargin)
{
    struct Case
    {
        int textWidth;
        int labelWidth;
        int column;
        bool fits;
    };
    // The pairs sit on either side of the limit: in column 0, 96 + 4 = 100 fits and 97 does not;
    // in the others 88 + 12 = 100 fits and 89 does not. An empty text in a label of no width fails
    // too, since 0 is more than 0 - 4.
    const Case cases[] = {
        {96, 100, 0, true},  {97, 100, 0, false}, {88, 100, 1, true},
        {89, 100, 1, false}, {88, 100, 3, true},  {0, 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fits, HxListTipRule::Fits(c.textWidth, c.labelWidth, c.column))
            << c.textWidth << " in " << c.labelWidth << ", column " << c.column;
}

TEST(HxListTipRule, LongTextsAreCutAfter1020CharactersWithoutSplittingOne)
{
    // Up to 1023 characters pass unchanged; from 1024 on, 1020 and three dots remain, which is
    // 1023 again.
    EXPECT_EQ(std::string(1020, 'x') + "...", HxListTipRule::TipText(std::string(2000, 'x')));
    EXPECT_EQ(std::string(1020, 'x') + "...", HxListTipRule::TipText(std::string(1024, 'x')));
    EXPECT_EQ(std::string(1023, 'x'), HxListTipRule::TipText(std::string(1023, 'x')));
    EXPECT_EQ("short", HxListTipRule::TipText("short"));
    // Two bytes a character: the count is of characters.
    std::string wide;
    for (int i = 0; i < 1100; ++i)
        wide += "\xC3\xA9";
    // 1020 characters of two bytes are 2040 bytes; a cut counted in bytes would end far earlier.
    EXPECT_EQ(wide.substr(0, 2040) + "...", HxListTipRule::TipText(wide));
    EXPECT_EQ(wide.substr(0, 2046), HxListTipRule::TipText(wide.substr(0, 2046))) << "1023 characters";
}

TEST(HxListTipTracker, OnlyAMoveToAnotherCellOrOffTheLabelsAsksForANewTip)
{
    HxListTipTracker tracker;
    struct Step
    {
        bool onLabel;
        long item;
        long column;
        bool changes;
        bool hovering;
    };
    const Step steps[] = {
        {true, 2, 1, true, true},   // onto a cell
        {true, 2, 1, false, true},  // within it
        {true, 2, 0, true, true},   // another column
        {true, 3, 0, true, true},   // another item
        {false, 3, 0, true, false}, // off the labels
        {true, 3, 0, true, true},   // back: worked out again
    };
    for (const Step& step : steps)
    {
        EXPECT_EQ(step.changes, tracker.Move(step.onLabel, step.item, step.column)) << step.item << step.column;
        EXPECT_EQ(step.hovering, tracker.IsHovering());
    }
    tracker.Leave();
    EXPECT_FALSE(tracker.IsHovering());
    EXPECT_TRUE(tracker.Move(true, 3, 0)) << "after leaving, the same cell is new again";
}

TEST(HxListCtrlGrid, TheIconSquareIsCentredInTheCell)
{
    // The rectangle from two points includes both corners, so 102 to 117 is 16 pixels. The odd
    // pixel of the height 17 stays below the square.
    EXPECT_EQ(wxRect(wxPoint(102, 50), wxPoint(117, 65)), HxListCtrlGrid::GetIconRect(wxRect(100, 50, 20, 17)));
    EXPECT_EQ(wxRect(0, 0, 16, 16), HxListCtrlGrid::GetIconRect(wxRect(0, 0, 16, 16)));
}

} // namespace HxListTipModelTests
