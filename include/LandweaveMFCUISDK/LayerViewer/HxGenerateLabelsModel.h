#pragma once

#include "LandweaveLib/HxMapLegend.h"

#include <string>

/// What the label dialog does, without its window: class labels made from the class bounds of
/// `legend` by one of three patterns, with a number of decimals and an optional unit. The settings
/// of the last OK are remembered for the rest of the process. Window thread.
class HxGenerateLabelsModel
{
public:
    /// Pattern (0 "lower ... upper", 1 "lower or higher", 2 "upper or lower"), decimals (0 to 15),
    /// whether a unit is shown, the unit.
    struct Settings
    {
        int pattern = 0;
        int decimals = 0;
        int showUnit = 0;
        std::string unit;
    };
    static constexpr int MaxDecimals = 15;

    static Settings& Remembered();
    static const char* const PatternNames[3];

    /// Loads the remembered settings, then takes from a legend with classes what it says itself:
    /// its number of decimals, its unit (shown when it shows it and has one) and, when it makes
    /// its labels from one or both bounds, the pattern of that.
    void Open();
    bool IsUnitEnabled() const { return values.showUnit != 0; }
    /// Rewrites the labels of `legend` from `values` and remembers them. The legend takes the
    /// decimals and the unit; with the pattern of both bounds it goes on making its labels itself,
    /// with the others its labels become texts of their own that end in " or higher" or " or lower".
    void Generate();

    HxMapLegend legend;
    Settings values;
};
