/*
 * Settles which gradient the colour dialog yields, a predefined one or the user's own, and
 * remembers the settings for next time.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateColorsModel.h"

#include <algorithm>

HxGenerateColorsModel::Settings& HxGenerateColorsModel::Remembered()
{
    static Settings settings;
    return settings;
}

void HxGenerateColorsModel::Accept(const HxGradient& editorGradient)
{
    values.edited = editorGradient;
    const auto& predefined = PredefinedGradients();
    // Keeps the index inside the list: -1 becomes 0.
    const int index = std::clamp(values.listIndex, 0, static_cast<int>(predefined.size()) - 1);
    m_Chosen = values.source == 1 ? values.edited : predefined[static_cast<std::size_t>(index)].gradient;
    Remembered() = values;
}
