/*
 * Turns a choice of pattern, decimals and unit into legend labels. Open starts from the remembered
 * settings and lets a numeric legend with classes override them; Generate writes them to the
 * legend and remembers them.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateLabelsModel.h"

#include <algorithm>
#include <vector>

// The order is that of the pattern setting: 0, 1 and 2.
const char* const HxGenerateLabelsModel::PatternNames[3] = {
    "<lower bound> ... <upper bound>", "<lower bound> or higher", "<upper bound> or lower"};

HxGenerateLabelsModel::Settings& HxGenerateLabelsModel::Remembered()
{
    static Settings settings;
    return settings;
}

void HxGenerateLabelsModel::Open()
{
    values = Remembered();
    if (legend.GetNClasses() <= 0 || !legend.IsNumeric())
        return;
    values.decimals = std::clamp(legend.GetDecimals(), 0, MaxDecimals);
    values.unit = legend.GetUnits();
    // An empty unit is never shown, even if the legend asks for it.
    values.showUnit = legend.GetShowUnits() && !values.unit.empty() ? 1 : 0;
    switch (legend.GetStateLabel())
    {
    case HxMapLegend::ELabelRange:
        values.pattern = 0;
        break;
    case HxMapLegend::ELabelLow:
        values.pattern = 1;
        break;
    case HxMapLegend::ELabelHigh:
        values.pattern = 2;
        break;
    // Any other label state leaves the remembered pattern in place.
    default:
        break;
    }
}

void HxGenerateLabelsModel::Generate()
{
    // The legend appends the unit itself, in the same form, so that it stays in its file.
    legend.SetDecimals(values.decimals);
    legend.SetUnits(values.unit);
    legend.SetShowUnits(values.showUnit != 0 && !values.unit.empty());
    legend.SetStateLabel(values.pattern == 0   ? HxMapLegend::ELabelRange
                         : values.pattern == 1 ? HxMapLegend::ELabelLow
                                               : HxMapLegend::ELabelHigh);
    const char* suffix = values.pattern == 1 ? " or higher" : values.pattern == 2 ? " or lower" : nullptr;
    if (suffix != nullptr)
    {
        // Read after the label state is set, and as a copy, so that renaming items cannot change
        // the list being read. Only patterns 1 and 2 add words, such as " or higher" after the
        // label.
        const std::vector<std::string> labels = legend.GetNameItems();
        for (int i = 0; i < legend.GetNClasses() && i < static_cast<int>(labels.size()); ++i)
            legend.SetItemName(i, labels[static_cast<std::size_t>(i)] + suffix);
    }
    Remembered() = values;
}
