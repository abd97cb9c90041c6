/*
 * Checks the arithmetic behind a percentage control without any window. A model holds a range, a
 * step and a value, which can be set directly, by a press on the bar, by step buttons or by
 * dragging. Times and pointer positions are passed in as arguments, so button repeats are tested
 * without waiting.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxPercentageModel.h"

#include <gtest/gtest.h>

namespace HxPercentageModelTests
{
using Clock = HxPercentageModel::Clock;
using std::chrono::milliseconds;

TEST(HxPercentageModel, ValuesOutsideTheRangeAreIgnored)
{
    // One model runs through all rows, so a refused value must leave the result of the row before,
    // here the initial 15.
    HxPercentageModel model(10, 20, 1, 15);
    const struct
    {
        int value;
        bool taken;
        int after;
    } cases[] = {{9, false, 15}, {21, false, 15}, {10, true, 10}, {20, true, 20}, {17, true, 17}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(model.SetValue(c.value), c.taken) << c.value;
        EXPECT_EQ(model.GetValue(), c.after) << c.value;
    }
}

TEST(HxPercentageModel, APressOnTheBarSetsItsShare)
{
    // The share is truncated before the minimum is added: for -10 to 10 at x = 3 it is 1 / 25 · 20
    // = 0.8, cut to 0, which gives -10 and not -9.
    const struct
    {
        int minimum;
        int maximum;
        int x;
        int expected;
    } cases[] = {
        // minimum + (x − left + 1) / width · (maximum − minimum), truncated; bar from 3, 25 wide.
        {0, 100, 3, 4},   {0, 100, 27, 100}, {0, 100, 14, 48},
        {50, 60, 15, 55}, {-10, 10, 3, -10}, {5, 5, 14, 5}, // an empty range divides by nothing
    };
    for (const auto& c : cases)
    {
        const HxPercentageModel model(c.minimum, c.maximum, 1, c.minimum);
        EXPECT_EQ(model.ValueAtBar(c.x, 3, 25), c.expected) << c.minimum << ".." << c.maximum << " x " << c.x;
    }
    const HxPercentageModel model(0, 100, 1, 40);
    // Without a width there is no share to compute, so the current value 40 comes back.
    EXPECT_EQ(model.ValueAtBar(10, 3, 0), 40) << "a bar without width";
    EXPECT_EQ(model.BarFill(25), 10);
    EXPECT_EQ(HxPercentageModel(0, 100, 1, 100).BarFill(25), 25);
    EXPECT_EQ(HxPercentageModel(7, 7, 1, 7).BarFill(25), 0);
}

TEST(HxPercentageModel, ButtonsStepWithinTheRangeAndRepeatAfterHalfASecond)
{
    HxPercentageModel model(0, 10, 3, 5);
    const Clock::time_point t0 = Clock::now();
    // A press steps at once, 5 + 3 = 8. A step that would leave the range is refused as a whole,
    // not cut to the limit.
    EXPECT_TRUE(model.PressButton(+1, t0));
    EXPECT_EQ(model.GetValue(), 8);
    EXPECT_FALSE(model.RepeatTick(t0 + milliseconds(100), true));
    EXPECT_FALSE(model.RepeatTick(t0 + milliseconds(500), true)) << "only once more than 500 ms passed";
    EXPECT_FALSE(model.RepeatTick(t0 + milliseconds(600), true)) << "11 lies outside the range";
    EXPECT_EQ(model.GetValue(), 8);
    model.ReleaseButton();

    EXPECT_TRUE(model.PressButton(-1, t0));
    EXPECT_EQ(model.GetValue(), 5);
    EXPECT_FALSE(model.RepeatTick(t0 + milliseconds(600), false)) << "pointer left the button";
    // Leaving the button only pauses the repeat; with the pointer back on it the same press goes
    // on, 5 - 3 = 2.
    EXPECT_TRUE(model.RepeatTick(t0 + milliseconds(700), true));
    EXPECT_EQ(model.GetValue(), 2);
    EXPECT_FALSE(model.RepeatTick(t0 + milliseconds(800), true)) << "-1 lies outside the range";
    EXPECT_EQ(model.GetValue(), 2);
    model.ReleaseButton();
    EXPECT_FALSE(model.RepeatTick(t0 + milliseconds(1000), true)) << "released";
}

TEST(HxPercentageModel, TrackbarDragStaysInTheRange)
{
    HxPercentageModel model(0, 114, 1, 57);
    // The left edge is the pointer less the value's distance from the minimum, less a fixed 10:
    // here -27, and 30 for the range 3 to 3 below.
    EXPECT_EQ(model.TrackbarLeft(40), 40 - 57 - 10);
    model.BeginDrag(40);
    EXPECT_TRUE(model.IsDragging());
    EXPECT_EQ(model.DragTo(50), 67);
    EXPECT_EQ(model.DragTo(1000), 114);
    EXPECT_EQ(model.DragTo(-1000), 0);
    // Drags are measured from the starting point 40 and value 57, not from the last position: 57 -
    // 10 = 47, even after running into both limits.
    EXPECT_EQ(model.DragTo(30), 47);
    EXPECT_EQ(model.EndDrag(), 47);
    EXPECT_FALSE(model.IsDragging());

    HxPercentageModel empty(3, 3, 1, 3);
    EXPECT_EQ(empty.TrackbarLeft(40), 30);
    empty.BeginDrag(40);
    EXPECT_EQ(empty.DragTo(400), 3);
}

} // namespace HxPercentageModelTests
