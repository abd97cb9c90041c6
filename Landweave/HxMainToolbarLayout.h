#pragma once

#include "LandweaveLib/HxGeometry.h"

#include <vector>

/// The controls of the main tool bar, their places and which of them show, without a window: the
/// tool bar builds its window from it and moves its controls where it says. Rectangles are in the
/// bar's client coordinates. Window thread only.
class HxMainToolbarLayout
{
public:
    /// The controls' window ids, which the buttons also send as their commands.
    enum ControlId : int
    {
        Clock = 1033,
        Open = 1034,
        Step = 1035,
        Run = 1036,
        Stop = 1037,
        Reset = 1038,
        Save = 1039,
        RunStatic = 1040,
        ScenarioList = 1075,
        ScenarioLabel = 1116
    };

    struct Control
    {
        int id;
        HxPixelRect rect;
        bool visible;
    };

    /// The bar's size in dialog units.
    static constexpr int WidthDialogUnits = 629;
    static constexpr int HeightDialogUnits = 23;

    /// The controls in the bar's template order, placed in dialog units, all visible.
    HxMainToolbarLayout();

    /// Converts every rectangle with `convert` (dialog units to pixels).
    template <typename Function> void Convert(Function convert)
    {
        for (Control& control : m_Controls)
            control.rect = convert(control.rect);
    }

    /// The scenario label and list hide; step, stop, reset and the clock show with an open
    /// project; run 1036 shows with an open project in mode 0, run 1040 in mode 1; open and save
    /// always show.
    void UpdateButtons(bool projectOpen, int mode);
    /// Puts the visible ones of step, run, run 1040, stop, reset and the clock one after the other
    /// right of save, each keeping its top and size, with the gap that is left of the open button
    /// between them; hidden controls take no room.
    void LayoutButtons();

    const std::vector<Control>& GetControls() const { return m_Controls; }
    /// The control `id`; null when the bar has none.
    const Control* Find(int id) const;
    Control* Find(int id);

private:
    std::vector<Control> m_Controls;
};
