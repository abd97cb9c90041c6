/*
 * Checks the geometry of the file-select cell through its static functions alone, with no grid or
 * window. They share one rule: the button is a square as wide as the cell is high, at the right
 * end. IsOnButton takes points relative to the cell, whereas TextRect and ButtonRect work in the
 * same coordinates as the rectangle passed in.
 */
#include "LandweaveMFCUISDK/HxGridCellFileSelect.h"

#include <gtest/gtest.h>

namespace HxGridCellFileSelectTests
{
TEST(CGridCellFileSelect, TheButtonAreaIsTheRightEndSquareOfTheStoredRectangle)
{
    const HxPixelRect cell{200, 40, 300, 60}; // 100 x 20
    struct Case
    {
        int x, y;
        bool on;
    };
    // The square begins after 100 - 20 = 80, so x = 80 misses and 81 hits. The right and bottom
    // edges, 100 and 20, still count.
    const Case cases[] = {
        {80, 10, false}, {81, 10, true}, {100, 10, true}, {101, 10, false},
        {90, 0, true},   {90, 20, true}, {90, 21, false}, {10, 5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.on, CGridCellFileSelect::IsOnButton(cell, c.x, c.y)) << c.x << ", " << c.y;
}

TEST(CGridCellFileSelect, TheTextEndsWhereTheButtonBegins)
{
    const HxPixelRect cell{200, 40, 300, 60};
    const HxPixelRect text = CGridCellFileSelect::TextRect(cell, cell);
    EXPECT_EQ(200, text.left);
    EXPECT_EQ(280, text.right) << "a 100 x 20 cell loses its last 20 pixels";
    // A text area narrower than the cell's height keeps its width.
    const HxPixelRect narrow{0, 0, 15, 20};
    EXPECT_EQ(15, CGridCellFileSelect::TextRect(narrow, narrow).right);

    // The drawn button is one pixel inside the square 280..300 by 40..60 on each side.
    const HxPixelRect button = CGridCellFileSelect::ButtonRect(cell);
    EXPECT_EQ(281, button.left);
    EXPECT_EQ(41, button.top);
    EXPECT_EQ(299, button.right);
    EXPECT_EQ(59, button.bottom);
}

TEST(CGridCellFileSelect, OnlyAnEditableCellWiderThanHighShowsTheButton)
{
    struct Case
    {
        bool editable, readOnly;
        HxPixelRect cell;
        bool shows;
    };
    // The width must exceed the height: 20 x 20 is refused, as a button there would leave no room
    // for text.
    const Case cases[] = {
        {true, false, {0, 0, 100, 20}, true},   {true, false, {0, 0, 20, 20}, false},
        {true, false, {0, 0, 19, 20}, false},   {true, true, {0, 0, 100, 20}, false},
        {false, false, {0, 0, 100, 20}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shows, CGridCellFileSelect::ShowsButton(c.editable, c.readOnly, c.cell))
            << c.editable << c.readOnly << c.cell.right;
}

} // namespace HxGridCellFileSelectTests
