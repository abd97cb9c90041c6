#pragma once

#include <string>
#include <vector>

/// The main frame's status bar without a window: its panes, what pane 2's progress gauge shows and
/// what a double click on a pane does.
namespace HxMainStatusBarPanes
{

/// The window id of the status bar.
constexpr int WindowId = 59393;
/// The toolkit's window id of the status bar: the toolkit takes ids below 0x7FFF only, so the id
/// is moved down by 0x7FFF, as the frame moves its menu commands.
constexpr int ToolkitWindowId = WindowId - 0x7FFF;
/// The information pane: what a child window tells about the point under the pointer.
constexpr int InformationPane = 1;
/// The pane that carries the simulation progress and answers a double click.
constexpr int ProgressPane = 2;
/// The command that a double click on the progress pane sends: the progress details.
constexpr int ProgressDetailsCommand = 102;
/// The tip of the progress pane.
constexpr const char* ProgressPaneTip = "Double click for more information";

/// One pane: its indicator, its width in pixels (-1 stretches) and, for the key indicators, the
/// text shown while the key's mode is on.
struct Pane
{
    unsigned indicator;
    int width;
    const char* keyText;
};

/// The six panes in order: 0 (text, stretching), 101 (300 pixels), 102 (100 pixels, the
/// progress), 59137 "CAP", 59138 "NUM", 59139 "SCRL" (as wide as their texts).
const std::vector<Pane>& Panes();

/// The command of a double click on `pane`; 0 for none.
int DoubleClickCommand(int pane);

/// The gauge's range and position for step `step` of `count`: the position stays inside the
/// range, and a count below 1 gives an empty gauge of range 1.
struct Gauge
{
    int range;
    int value;
};
Gauge GaugeFor(int step, int count);

/// The text that the gauge shows over its bar: the share done in whole percent, rounded down.
std::string GaugeText(const Gauge& gauge);

/// The text of a key indicator pane: its key text while the mode is on, blank otherwise.
std::string IndicatorText(const Pane& pane, bool on);

} // namespace HxMainStatusBarPanes
