#include "LandweaveMFCUISDK/LayerViewer/HxGenerateLabelsModel.h"

#include <vector>

const char* const HxGenerateLabelsModel::PatternNames[3] = {
    "<lower bound> ... <upper bound>", "<lower bound> or higher", "<upper bound> or lower"};

HxGenerateLabelsModel::Settings& HxGenerateLabelsModel::Remembered()
{
    static Settings settings;
    return settings;
}

void HxGenerateLabelsModel::Generate()
{
    legend.SetDecimals(values.decimals);
    legend.SetStateLabel(values.pattern == 0   ? HxMapLegend::ELabelRange
                         : values.pattern == 1 ? HxMapLegend::ELabelLow
                                               : HxMapLegend::ELabelHigh);
    std::string suffix;
    if (values.showUnit != 0 && !values.unit.empty())
        suffix = " [" + values.unit + "]";
    if (values.pattern == 1)
        suffix += " or higher";
    else if (values.pattern == 2)
        suffix += " or lower";
    const std::vector<std::string> labels = legend.GetNameItems();
    for (int i = 0; i < legend.GetNClasses() && i < static_cast<int>(labels.size()); ++i)
        legend.SetItemName(i, labels[static_cast<std::size_t>(i)] + suffix);
    Remembered() = values;
}
