#pragma once

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataAnalyser.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataProvider.h"

#include <string>
#include <vector>

/// What the class-bound dialog does, without its window: the order of the classes, the interval, the
/// method and its fit, and the intervals written into the dialog's copy of a legend. The settings of
/// the last OK are remembered for the rest of the process by all dialogs alike. Window thread.
///
/// The view reads its fields into `values` before every handler; a handler that applies a method
/// is given the method that was current before the fields were read, to fall back on.
class HxGenerateClassBoundsModel
{
public:
    /// The dialog's values: order (0 ascending, 1 descending), whether the interval is taken from
    /// the data, the method (its number) and the interval.
    struct Settings
    {
        int order = 0;
        int useDataRange = 0;
        int method = 0;
        double lower = 0.0;
        double upper = 1.0;
    };

    static constexpr const char* NotEnoughData =
        "The specified interval does not contain enough data points for this scale.";
    static constexpr const char* AnalysisFailed =
        "Analysis failed: there must be more data-points than classes (and at least 1 class)";

    HxGenerateClassBoundsModel();
    HxGenerateClassBoundsModel(const HxGenerateClassBoundsModel&) = delete;
    HxGenerateClassBoundsModel& operator=(const HxGenerateClassBoundsModel&) = delete;

    /// The settings of the last OK; order 0, no data range, method 0 and [0, 1] before the first.
    static Settings& Remembered();
    /// The names of the methods in list order.
    static const std::vector<std::string>& MethodNames();

    /// Copies `legend`; one with classes gives the order, an empty one is ordered as the current
    /// order says.
    void SetLegend(const HxMapLegend& legend);
    const HxMapLegend& GetLegend() const { return m_Legend; }

    /// Loads the remembered settings and settles what the analyser's values allow. A legend with
    /// classes gives the order of its classes and the interval they cover, so that applying a
    /// method to an untouched dialog keeps the legend's range. Before the view writes its fields;
    /// `analyser` falls back to an own analyser without values when unset.
    void Open();
    /// The number of methods the list offers: all nine with values, else the first five.
    int GetMethodCount() const;
    /// Whether the interval can be taken from the data (the analyser has values).
    bool HasValues() const;

    /// Applies `values.method`; when that fails, goes back to `previousMethod` and applies that.
    /// Answers whether the last application succeeded.
    bool ApplyWithFallback(int previousMethod);
    /// Computes the bounds of `method` and writes them into the legend; on failure says so in a
    /// message box and leaves the legend as it was.
    bool Apply(int method);
    /// The fit as the fit field shows it: "n.a." without values.
    const std::string& GetFitText() const { return m_FitText; }

    /// The interval becomes the range of the values (when there are any).
    void TakeDataRange();
    /// Orders the legend's classes as `values.order` says.
    void ApplyOrder();
    /// Selects the method with the best fit into `values.method` (the earlier of equal fits), then
    /// applies it with the fallback. Says so in a message box when no method could be rated.
    void FindBestMethod(int previousMethod);
    /// Stores the values as the remembered settings.
    void Accept();

    /// The rating of `method` over the entered interval (after a successful computation).
    double Rate(int method);

    /// A bound as its field shows it: the shortest text that reads back as the value, and for a
    /// value that a single-precision cell holds (the values of most maps), the shortest text that
    /// reads back as that cell's value: 1157.7, not 1157.69995117188.
    static std::string FormatBound(double value);

    Settings values;
    /// The analyser in use: the legend editor's, or null for the dialog's own.
    HxLegendDataAnalyser* analyser = nullptr;

private:
    int PrepareClasses();

    HxMapLegend m_Legend;
    HxEmptyDataProvider m_EmptyProvider;
    HxLegendDataAnalyser m_OwnAnalyser;
    std::string m_FitText;
};
