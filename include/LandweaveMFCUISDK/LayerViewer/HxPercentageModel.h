#pragma once

#include <chrono>

/// The value rules of the percentage control: an integer between a minimum and a maximum that
/// changes by a step, with the arithmetic of its value bar, its step buttons' repeat and its
/// trackbar drag. A range whose minimum equals its maximum is allowed: every position then gives the
/// current value and the bar is empty. No wx; window thread.
class HxPercentageModel
{
public:
    using Clock = std::chrono::steady_clock;
    /// The width over which a trackbar drag spans the whole range.
    static constexpr int DragSpan = 114;
    /// How long a step button must be held before it repeats, and the tick of its timer.
    static constexpr std::chrono::milliseconds RepeatDelay{500};
    static constexpr std::chrono::milliseconds RepeatInterval{100};

    HxPercentageModel(int minimum = 0, int maximum = 100, int step = 1, int value = 0);

    int GetValue() const { return m_Value; }
    int GetMinimum() const { return m_Minimum; }
    int GetMaximum() const { return m_Maximum; }
    int GetStep() const { return m_Step; }
    /// Sets the range (swapped when given the wrong way round) and the step; the value is held
    /// within the range.
    void SetRange(int minimum, int maximum, int step);
    /// False, and nothing changes, for a value outside the range.
    bool SetValue(int value);

    /// The value of a press at `x` on a bar from `barLeft` that is `barWidth` wide:
    /// minimum + (x − barLeft + 1) / barWidth · (maximum − minimum), truncated.
    int ValueAtBar(int x, int barLeft, int barWidth) const;
    /// How much of a bar `barWidth` wide the value fills: value / (maximum − minimum) of it, within
    /// 0..barWidth.
    int BarFill(int barWidth) const;

    /// The left edge of the trackbar that a press at `pressX` on the slider button opens.
    int TrackbarLeft(int pressX) const;
    /// Starts a drag of the trackbar at `pressX`.
    void BeginDrag(int pressX);
    bool IsDragging() const { return m_Dragging; }
    /// The value for the pointer at `x` during a drag, held within the range; it is stored without
    /// being announced.
    int DragTo(int x);
    /// Ends the drag; answers the value to announce.
    int EndDrag();

    /// A press on a step button (+1 up, −1 down) at `now`: steps once; true when the value changed.
    bool PressButton(int direction, Clock::time_point now);
    /// A tick of the repeat timer: once more than `RepeatDelay` has passed since the press, steps
    /// again while the button is still pressed and under the pointer. True when the value changed.
    bool RepeatTick(Clock::time_point now, bool pressedUnderPointer);
    /// Ends the press: no more repeats.
    void ReleaseButton() { m_Direction = 0; }
    int GetPressedButton() const { return m_Direction; }

private:
    bool Step(int direction);

    int m_Minimum;
    int m_Maximum;
    int m_Step;
    int m_Value;
    bool m_Dragging = false;
    int m_DragStartValue = 0;
    int m_DragPressX = 0;
    int m_Direction = 0;
    Clock::time_point m_PressTime;
};
