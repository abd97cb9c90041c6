/*
 * Keeps an integer value within an inclusive range for a bar control and turns pointer positions,
 * drags, steps and held buttons into changes of it. The caller passes in pixels and clock times
 * and reads back the value; nothing here draws or runs a timer. A drag runs BeginDrag, DragTo for
 * the moves, then EndDrag. A held button runs PressButton and then RepeatTick, and both go through
 * Step.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxPercentageModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

HxPercentageModel::HxPercentageModel(int minimum, int maximum, int step, int value)
    : m_Minimum(minimum), m_Maximum(maximum), m_Step(step), m_Value(value)
{
    // Puts reversed bounds in order and clamps the value, which the initialisers above store
    // unchecked.
    SetRange(minimum, maximum, step);
}

void HxPercentageModel::SetRange(int minimum, int maximum, int step)
{
    if (minimum > maximum)
        std::swap(minimum, maximum);
    m_Minimum = minimum;
    m_Maximum = maximum;
    m_Step = step;
    m_Value = std::clamp(m_Value, m_Minimum, m_Maximum);
}

bool HxPercentageModel::SetValue(int value)
{
    if (value < m_Minimum || value > m_Maximum)
        return false;
    m_Value = value;
    return true;
}

int HxPercentageModel::ValueAtBar(int x, int barLeft, int barWidth) const
{
    if (barWidth <= 0 || m_Maximum == m_Minimum)
        return m_Value;
    const double span = static_cast<double>(m_Maximum) - m_Minimum;
    // The + 1 makes the last pixel give the maximum: with range 0 to 100 and width 200, offset 199
    // gives 200 / 200 * 100 = 100, while offset 0 gives 0.5, cut to 0. Positions off the bar are
    // not clamped here.
    return m_Minimum + static_cast<int>(std::trunc((x - barLeft + 1) / static_cast<double>(barWidth) * span));
}

int HxPercentageModel::BarFill(int barWidth) const
{
    if (barWidth <= 0 || m_Maximum == m_Minimum)
        return 0;
    const double fraction = m_Value / (static_cast<double>(m_Maximum) - m_Minimum);
    return std::clamp(static_cast<int>(fraction * barWidth), 0, barWidth);
}

int HxPercentageModel::TrackbarLeft(int pressX) const
{
    if (m_Maximum == m_Minimum)
        return pressX - 10;
    const double fraction = m_Value / (static_cast<double>(m_Maximum) - m_Minimum);
    return pressX - static_cast<int>(fraction * DragSpan) - 10;
}

void HxPercentageModel::BeginDrag(int pressX)
{
    m_Dragging = true;
    m_DragStartValue = m_Value;
    m_DragPressX = pressX;
}

int HxPercentageModel::DragTo(int x)
{
    if (!m_Dragging)
        return m_Value;
    const double span = static_cast<double>(m_Maximum) - m_Minimum;
    // Measured from the press, not from the last move, so truncation does not add up and returning
    // to the press point restores the start value.
    const double moved = std::trunc((x - m_DragPressX) * span / DragSpan);
    m_Value = static_cast<int>(
        std::clamp(m_DragStartValue + moved, static_cast<double>(m_Minimum), static_cast<double>(m_Maximum)));
    return m_Value;
}

int HxPercentageModel::EndDrag()
{
    m_Dragging = false;
    return m_Value;
}

bool HxPercentageModel::Step(int direction)
{
    // Widened so that the sum cannot overflow. A step past a bound is refused, not shortened: in 0
    // to 100, 90 plus a step of 30 stays 90.
    const long long next = static_cast<long long>(m_Value) + static_cast<long long>(direction) * m_Step;
    if (next < m_Minimum || next > m_Maximum || next == m_Value)
        return false;
    m_Value = static_cast<int>(next);
    return true;
}

bool HxPercentageModel::PressButton(int direction, Clock::time_point now)
{
    m_Direction = direction > 0 ? 1 : -1;
    m_PressTime = now;
    return Step(m_Direction);
}

bool HxPercentageModel::RepeatTick(Clock::time_point now, bool pressedUnderPointer)
{
    // The first repeat needs strictly more than RepeatDelay since the press; the press itself has
    // already made one step.
    if (m_Direction == 0 || !pressedUnderPointer || now - m_PressTime <= RepeatDelay)
        return false;
    return Step(m_Direction);
}
