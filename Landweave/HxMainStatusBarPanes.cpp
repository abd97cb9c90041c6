/*
 * Holds the pane table and the window-free arithmetic and text choices that the status bar draws
 * from.
 */
#include "HxMainStatusBarPanes.h"

#include <algorithm>

namespace HxMainStatusBarPanes
{

const std::vector<Pane>& Panes()
{
    static const std::vector<Pane> panes = {{0, -1, nullptr},  {101, 300, nullptr}, {102, 100, nullptr},
                                            {59137, 0, "CAP"}, {59138, 0, "NUM"},   {59139, 0, "SCRL"}};
    return panes;
}

int DoubleClickCommand(int pane)
{
    return pane == ProgressPane ? ProgressDetailsCommand : 0;
}

Gauge GaugeFor(int step, int count)
{
    if (count < 1)
        return Gauge{1, 0};
    // Step 7 of 5 gives 5 of 5, and a negative step gives 0.
    return Gauge{count, std::clamp(step, 0, count)};
}

std::string GaugeText(const Gauge& gauge)
{
    // Avoids dividing by zero: a range of 0 gives "0%". Value 2 of 3 gives 200 / 3 = "66%".
    const long long range = std::max(gauge.range, 1);
    return std::to_string(static_cast<long long>(std::clamp(gauge.value, 0, gauge.range)) * 100 / range) +
           "%";
}

std::string IndicatorText(const Pane& pane, bool on)
{
    return on && pane.keyText != nullptr ? std::string(pane.keyText) : std::string();
}

} // namespace HxMainStatusBarPanes
