#pragma once

#include "LandweaveLib/HxMapLegend.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class HxLegendDataAnalyser;
class HxLegendDataProvider;
struct HxGradient;

/// What the legend editor does, without its window: a legend as a table of classes (a colour or a
/// line width, a label and, for intervals, a lower and upper bound), switched between categoric
/// classes and intervals, resized, filled from the generation dialogs' results or a legend file,
/// and built back into a legend. The caller's legend is copied: it changes only when the caller
/// copies `legend` back after OK. Window thread.
///
/// Changing the number of classes only ever grows the class vectors, so classes beyond the number
/// survive a decrease and come back on an increase; only the first `classes` entries count. The
/// bound vectors hold at least `classes` entries while the kind is intervals.
///
/// The built legend is the loaded one with the edits made in the table, and nothing else changed:
/// its units, display range, palette, label mode and mappings stay, a colour or label that was not
/// changed stays as it was (a label made from the bounds goes on following them), and a scale whose
/// bounds were not changed stays a linear scale.
class HxLegendEditorModel
{
public:
    static constexpr int MaxClasses = 1000000;
    static constexpr const char* InvalidBounds =
        "Class bounds are invalid.\nInvalid entries are highlighted in the table.";
    static constexpr const char* TooFewClasses = "Too few classes.";
    static constexpr const char* TooManyClasses = "Too many classes.";
    static constexpr const char* ImportFilter = "Landweave legend files (*.txt)|*.txt||";
    static constexpr const char* ImportTitle = "Import legend file";

    explicit HxLegendEditorModel(const HxMapLegend& given);
    HxLegendEditorModel(const HxLegendEditorModel&) = delete;
    HxLegendEditorModel& operator=(const HxLegendEditorModel&) = delete;
    /// Deletes the analyser, then the provider.
    ~HxLegendEditorModel();

    /// Takes ownership of `provider`: null is ignored, a provider without values is deleted unused,
    /// any other replaces the previous provider and gets a new analyser.
    void SetDataProvider(HxLegendDataProvider* provider);
    HxLegendDataAnalyser* GetAnalyser() const { return m_Analyser.get(); }
    HxLegendDataProvider* GetDataProvider() const { return m_Provider.get(); }

    /// Replaces the class vectors, the number of classes and the kind by those of `source`, which
    /// becomes the legend that the edits apply to (with the file name and value kind of `legend`).
    void LoadLegend(const HxMapLegend& source);
    /// A new legend of the first `classes` entries, with the value kind and file name of `legend`.
    HxMapLegend BuildLegend() const;

    bool IsWidthLegend() const { return legend.GetLegendValueType() == 1; }
    bool IsIntervals() const { return kind == 1; }

    /// The number of classes, grown into the vectors (the bounds only for intervals).
    void SetNumberOfClasses(int n);
    /// A negative delta lowers the number of classes by one down to 1, any other raises it by one up
    /// to the maximum.
    void Spin(int delta);
    /// 0 categoric, 1 intervals; added interval classes i get i as both bounds.
    void SetKind(int newKind);
    /// The number of classes from the largest value of the data: says so in a message box and
    /// changes nothing when that gives fewer than 1 or more than the maximum. False then.
    bool ClassesFromData();

    /// Colours of the classes along `gradient`: the first class its start, the last its end.
    void ApplyGradient(const HxGradient& gradient);
    /// Bounds of the classes from the class-bound dialog's legend.
    void ApplyBounds(const HxMapLegend& generated);
    /// Labels of the classes from the label dialog's legend, with its way of making labels (decimals,
    /// unit and, for labels the legend makes itself, the label mode).
    void ApplyLabels(const HxMapLegend& generated);

    /// The file prompt's start: the file name shown, or the legends folder when there is none.
    std::string ImportStart() const;
    /// Asks for a legend file and loads its classes; the editor's own legend stays. False when
    /// nothing was chosen or the file could not be read, and nothing changed.
    [[nodiscard]] bool Import();

    /// The label of row `index` as the table shows it (`HxShownLegendText`: a legend file in Latin-1
    /// shows its labels as the legend list does).
    std::string ShownLabel(int index) const;
    /// A label typed into row `index`: the row keeps the bytes it has while the text is the one shown
    /// for them; otherwise it stores the text as `HxStoredLegendText` does for the legend loaded (in
    /// Latin-1 in a legend that holds Latin-1 labels). Rows outside the classes are ignored.
    void EditLabel(int index, const std::string& typed);

    /// A bound typed into row `index` (`upper` for the upper one), read as a stream reads a number
    /// (text after it ignored). Refused with "Please enter a number." when none is read, and without
    /// a word outside the classes or when the kind is not intervals (categoric classes have no
    /// bounds to edit). The neighbouring class whose bound met the old value follows it, so that
    /// adjacent classes stay adjacent; a neighbour thereby turned upside down is shown invalid.
    bool EditBound(int index, bool upper, const std::string& text);
    /// Every row's upper bound at least its lower bound.
    void ValidateBounds();
    bool IsRowInvalid(int index) const;

    /// OK: refuses invalid intervals with a message box; otherwise `legend` becomes the built legend.
    bool Accept();

    /// A bound as the table shows it: six significant digits.
    static std::string FormatBound(double value);

    /// The dialog's legend: the given one, the built one after OK.
    HxMapLegend legend;
    std::vector<uint32_t> values;
    std::vector<std::string> labels;
    std::vector<double> lowerBounds;
    std::vector<double> upperBounds;
    bool boundsValid = true;
    int kind = 0;
    int classes = 0;

private:
    /// The classes as they were loaded, to tell the entries that were edited from the others.
    struct Loaded
    {
        std::vector<uint32_t> values;
        std::vector<std::string> labels;
        std::vector<double> lowerBounds;
        std::vector<double> upperBounds;
        int kind = 0;
        int classes = 0;
    };
    /// How the label dialog made the labels it gave.
    struct LabelFormat
    {
        int decimals = 0;
        HxMapLegend::HxLabel mode = HxMapLegend::ELabelCustom;
        std::string units;
        bool showUnits = false;
    };

    void Grow();
    bool BoundsEdited() const;
    void ApplyLabelsTo(HxMapLegend& built) const;

    std::unique_ptr<HxLegendDataProvider> m_Provider;
    std::unique_ptr<HxLegendDataAnalyser> m_Analyser;
    /// The legend the edits apply to: the given one, or the one imported since.
    HxMapLegend m_Base;
    Loaded m_Loaded;
    /// Set once the label dialog gave labels.
    std::optional<LabelFormat> m_LabelFormat;
    /// Whether the legend loaded holds labels or units in Latin-1.
    bool m_Latin1 = false;
};

/// The text of a colour cell: red, green and blue as decimal numbers, "255 0 0".
std::string ColourCellText(uint32_t colour);
/// Reads a colour cell's text: exactly three fields split at every single white-space character,
/// each an integer whose low byte gives red, green and blue. False, `colour` untouched, otherwise.
bool ParseColourCellText(const std::string& text, uint32_t& colour);
/// A line width after a spin step: a delta up to 0 widens by 1 up to 20, a positive one narrows by
/// 1 down to 1.
int StepLineWidth(int width, int delta);
