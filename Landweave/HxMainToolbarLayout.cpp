/*
 * Keeps a table of the bar's controls, each with an id, a rectangle and a visible flag, and works
 * out what shows and where. UpdateButtons sets the flags and LayoutButtons reads them to place the
 * controls right of save, so a change of project or mode needs both, in that order.
 */
#include "HxMainToolbarLayout.h"

namespace
{
HxPixelRect Rect(int left, int top, int width, int height)
{
    return HxPixelRect{left, top, left + width, top + height};
}
} // namespace

HxMainToolbarLayout::HxMainToolbarLayout()
    : m_Controls{{Open, Rect(4, 4, 44, 15), true},           {Save, Rect(52, 4, 44, 15), true},
                 {ScenarioLabel, Rect(100, 7, 66, 9), true}, {ScenarioList, Rect(168, 4, 110, 60), true},
                 {Step, Rect(282, 4, 44, 15), true},         {Run, Rect(330, 4, 44, 15), true},
                 {RunStatic, Rect(378, 4, 44, 15), true},    {Stop, Rect(426, 4, 44, 15), true},
                 {Reset, Rect(474, 4, 44, 15), true},        {Clock, Rect(522, 4, 103, 15), true}}
{
}

const HxMainToolbarLayout::Control* HxMainToolbarLayout::Find(int id) const
{
    for (const Control& control : m_Controls)
        if (control.id == id)
            return &control;
    return nullptr;
}

HxMainToolbarLayout::Control* HxMainToolbarLayout::Find(int id)
{
    // Casting const away is sound here because this overload runs on a non-const object.
    return const_cast<Control*>(static_cast<const HxMainToolbarLayout&>(*this).Find(id));
}

void HxMainToolbarLayout::UpdateButtons(bool projectOpen, int mode)
{
    for (Control& control : m_Controls)
    {
        switch (control.id)
        {
        case ScenarioLabel:
        case ScenarioList:
            control.visible = false;
            break;
        case Step:
        case Stop:
        case Reset:
        case Clock:
            control.visible = projectOpen;
            break;
        case Run:
            control.visible = projectOpen && mode == 0;
            break;
        // A mode other than 0 or 1 shows neither run button, while step, stop and reset still
        // follow the project.
        case RunStatic:
            control.visible = projectOpen && mode == 1;
            break;
        default:
            control.visible = true;
            break;
        }
    }
}

void HxMainToolbarLayout::LayoutButtons()
{
    const Control* open = Find(Open);
    const Control* save = Find(Save);
    if (open == nullptr || save == nullptr)
        return;
    // Open and save are never moved, so repeated calls give the same result. In template units the
    // gap is 4 and x starts at 96 + 4 = 100; in mode 0 with a project, step takes 100 to 144, run
    // 148 to 192, and stop starts at 196.
    const int gap = open->rect.left;
    int x = save->rect.right + gap;
    for (int id : {Step, Run, RunStatic, Stop, Reset, Clock})
    {
        Control* control = Find(id);
        if (control == nullptr || !control->visible)
            continue;
        const int width = control->rect.Width();
        control->rect.left = x;
        control->rect.right = x + width;
        x += width + gap;
    }
}
