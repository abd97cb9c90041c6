/*
 * Keeps the editable state of a map legend as a table of colours, labels and bounds, and turns
 * that table back into a legend on acceptance. Loading fills both the table and a snapshot of it;
 * edits change the table, and building starts from a copy of the loaded legend and applies what
 * differs from the snapshot, so that untouched scales and labels stay the legend's own. Changes of
 * bounds, class count or kind refresh one validity flag, which blocks acceptance while an interval
 * is reversed. A data provider is optional; without one the class count cannot be taken from data.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxLegendEditorModel.h"

#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxNumberValidation.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGradient.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataAnalyser.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataProvider.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

namespace
{
void Tell(const std::string& text)
{
    LandweaveLib::UI::ShowMessageBox(text, std::string(),
                                     LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
}
} // namespace

HxLegendEditorModel::HxLegendEditorModel(const HxMapLegend& given) : legend(given)
{
    // The member is already a copy of the argument here, which LoadLegend relies on: it reads the
    // value type, file name and selected index from the member, not from its source.
    LoadLegend(legend);
}

HxLegendEditorModel::~HxLegendEditorModel()
{
    // The analyser was made from a raw pointer to the provider, so it goes first.
    m_Analyser.reset();
    m_Provider.reset();
}

// Takes ownership of the provider. Null changes nothing, and a provider without values is deleted
// on return while the former one stays in use.
void HxLegendEditorModel::SetDataProvider(HxLegendDataProvider* provider)
{
    if (provider == nullptr)
        return;
    std::unique_ptr<HxLegendDataProvider> owned(provider);
    if (owned->GetNumberOfValues() == 0)
        return;
    // Drop the analyser before the assignment below destroys the provider it was made from.
    m_Analyser.reset();
    m_Provider = std::move(owned);
    m_Analyser = std::make_unique<HxLegendDataAnalyser>(m_Provider.get());
}

void HxLegendEditorModel::LoadLegend(const HxMapLegend& source)
{
    m_Base = source;
    // An imported legend brings its classes and scale, but the result keeps the value type, file
    // name and selection of the legend being edited.
    m_Base.SetLegendValueType(legend.GetLegendValueType());
    m_Base.SetFileName(legend.GetFileName());
    m_Base.SetSelectedIndex(legend.GetSelectedIndex());
    const int n = std::max(source.GetNClasses(), 0);
    values.assign(source.GetColorItems().begin(), source.GetColorItems().end());
    // The legend may hold more or fewer colours and names than classes. Each column is cut or
    // filled to exactly n rows, so that one index serves all four.
    values.resize(static_cast<std::size_t>(n), 0);
    labels.assign(source.GetNameItems().begin(), source.GetNameItems().end());
    labels.resize(static_cast<std::size_t>(n));
    lowerBounds.resize(static_cast<std::size_t>(n));
    upperBounds.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        lowerBounds[static_cast<std::size_t>(i)] = source.GetLo(i);
        upperBounds[static_cast<std::size_t>(i)] = source.GetHi(i);
    }
    classes = n;
    // Kind 0 stands for categoric classes, 1 for intervals.
    kind = source.IsCategoric() ? 0 : 1;
    // The snapshot is taken once the columns have their final length. BoundsEdited and
    // ApplyLabelsTo compare the table with it to tell an edit from a loaded value.
    m_Loaded = Loaded{values, labels, lowerBounds, upperBounds, kind, classes};
    // A label format taken over by ApplyLabels belonged to the table just replaced.
    m_LabelFormat.reset();
    m_Latin1 = HxLegendHoldsLatin1(source);
    ValidateBounds();
}

namespace
{
// NaN never equals itself, so without the second test a legend with a NaN bound would count as
// edited at once and lose its own scale.
bool SameBound(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}
} // namespace

bool HxLegendEditorModel::BoundsEdited() const
{
    // A changed kind or count is an edit in itself. Testing it first also keeps the loop within
    // the rows that the snapshot holds.
    if (kind != m_Loaded.kind || classes != m_Loaded.classes)
        return true;
    for (std::size_t i = 0; i < static_cast<std::size_t>(classes); ++i)
        if (!SameBound(lowerBounds[i], m_Loaded.lowerBounds[i]) ||
            !SameBound(upperBounds[i], m_Loaded.upperBounds[i]))
            return true;
    return false;
}

// Order matters here: the class count and bounds come first, then the label format, then colours,
// and the labels last, because they are compared with the names the built legend has by then.
HxMapLegend HxLegendEditorModel::BuildLegend() const
{
    HxMapLegend built = m_Base;
    if (IsIntervals())
    {
        // Bounds that were not touched keep the legend's own scale, a linear one included.
        if (BoundsEdited())
        {
            built.SetNClasses(classes);
            for (int i = 0; i < classes; ++i)
            {
                const auto k = static_cast<std::size_t>(i);
                built.SetInterval(i, lowerBounds[k], upperBounds[k]);
            }
        }
        if (m_LabelFormat)
        {
            built.SetDecimals(m_LabelFormat->decimals);
            built.SetUnits(m_LabelFormat->units);
            built.SetShowUnits(m_LabelFormat->showUnits);
            // Custom labels need no mode here: ApplyLabelsTo writes their texts one by one.
            if (m_LabelFormat->mode != HxMapLegend::ELabelCustom)
                built.SetStateLabel(m_LabelFormat->mode);
        }
    }
    else if (kind != m_Loaded.kind)
    {
        // Intervals turned into categoric classes are made anew from the table.
        built.CreateLegend(labels, values);
        // Lowering the count does not shorten the columns: after going from 8 classes to 5 they
        // still hold 8 rows, so the count has to be set after the legend is made from them.
        built.SetNClasses(classes);
    }
    else
        built.SetNClasses(classes);

    for (int i = 0; i < classes; ++i)
    {
        const auto k = static_cast<std::size_t>(i);
        if (built.GetColorItems()[k] != values[k])
            built.SetItemColor(i, values[k]);
    }
    ApplyLabelsTo(built);
    return built;
}

void HxLegendEditorModel::ApplyLabelsTo(HxMapLegend& built) const
{
    // A label is set only where it was edited: the others stay the legend's, which may make them
    // from bounds that changed meanwhile.
    const bool kindChanged = kind != m_Loaded.kind;
    for (int i = 0; i < classes; ++i)
    {
        const auto k = static_cast<std::size_t>(i);
        const std::vector<std::string>& names = built.GetNameItems();
        if (k < names.size() && names[k] == labels[k])
            continue;
        // Suppose a row was loaded as "0 - 10" and the built legend now names it "0 - 12". The
        // table still matches the snapshot, so the new name stays; had the user typed "low", that
        // would be set. Rows beyond the snapshot count as edited.
        const bool edited = kindChanged || k >= m_Loaded.labels.size() || labels[k] != m_Loaded.labels[k];
        if (edited)
            built.SetItemName(i, labels[k]);
    }
}

// Only lengthens the columns. Rows beyond a lowered class count keep their contents and come back
// when the count is raised again.
void HxLegendEditorModel::Grow()
{
    const auto n = static_cast<std::size_t>(classes);
    if (values.size() < n)
        values.resize(n, 0);
    if (labels.size() < n)
        labels.resize(n);
    if (IsIntervals())
    {
        if (lowerBounds.size() < n)
            lowerBounds.resize(n, 0.0);
        if (upperBounds.size() < n)
            upperBounds.resize(n, 0.0);
    }
}

void HxLegendEditorModel::SetNumberOfClasses(int n)
{
    classes = std::clamp(n, 1, MaxClasses);
    Grow();
    ValidateBounds();
}

void HxLegendEditorModel::Spin(int delta)
{
    // Only the sign of the step counts: one class per call, and zero goes up like a positive step.
    if (delta < 0)
    {
        if (classes > 1)
            --classes;
    }
    else if (classes < MaxClasses)
        ++classes;
    Grow();
    ValidateBounds();
}

void HxLegendEditorModel::SetKind(int newKind)
{
    kind = newKind == 1 ? 1 : 0;
    if (IsIntervals())
    {
        // Rows without bounds get their own index as both bounds, so a new row 3 runs from 3 to 3,
        // which IsRowInvalid accepts. Bounds already present are kept.
        for (auto* bounds : {&lowerBounds, &upperBounds})
            while (bounds->size() < static_cast<std::size_t>(classes))
                bounds->push_back(static_cast<double>(bounds->size()));
    }
    ValidateBounds();
}

// Counts classes as whole codes from zero up to the last value of the analysed data: a largest
// value of 7.6 is cut to 7 and gives 8 classes. On refusal the table stays as it was.
bool HxLegendEditorModel::ClassesFromData()
{
    if (m_Analyser == nullptr)
        return false;
    const std::vector<double>& data = m_Analyser->GetValues();
    // The largest value is compared as a number before it becomes a count: a huge value would
    // not fit the count's type.
    const double n = data.empty() ? 0.0 : std::trunc(data.back()) + 1.0;
    // Written as a negation so that NaN is refused too.
    if (!(n >= 1.0))
    {
        Tell(TooFewClasses);
        return false;
    }
    if (n > MaxClasses)
    {
        Tell(TooManyClasses);
        return false;
    }
    SetNumberOfClasses(static_cast<int>(n));
    return true;
}

void HxLegendEditorModel::ApplyGradient(const HxGradient& gradient)
{
    // A single class would make the division below one by zero. With five classes the positions
    // are 0, 0.25, 0.5, 0.75 and 1, so the ends of the gradient are both used.
    if (classes == 1)
        values[0] = gradient.startColour;
    else
    {
        const HxGradientInterpolator interpolator(gradient);
        for (int i = 0; i < classes; ++i)
            interpolator.GetColour(static_cast<double>(i) / (classes - 1),
                                   values[static_cast<std::size_t>(i)]);
    }
}

void HxLegendEditorModel::ApplyBounds(const HxMapLegend& generated)
{
    Grow();
    for (int i = 0; i < classes; ++i)
    {
        lowerBounds[static_cast<std::size_t>(i)] = generated.GetLo(i);
        upperBounds[static_cast<std::size_t>(i)] = generated.GetHi(i);
    }
    ValidateBounds();
}

void HxLegendEditorModel::ApplyLabels(const HxMapLegend& generated)
{
    const std::vector<std::string>& names = generated.GetNameItems();
    const bool ownLabels = generated.GetStateLabel() != HxMapLegend::ELabelCustom;
    // Classes may have been added since loading, so the snapshot is lengthened before the loop
    // writes into it.
    if (ownLabels && m_Loaded.labels.size() < static_cast<std::size_t>(classes))
        m_Loaded.labels.resize(static_cast<std::size_t>(classes));
    for (int i = 0; i < classes && i < static_cast<int>(names.size()); ++i)
    {
        const auto k = static_cast<std::size_t>(i);
        labels[k] = names[k];
        // Labels that the legend makes itself count as untouched: they go on following the bounds.
        if (ownLabels)
            m_Loaded.labels[k] = names[k];
    }
    // Kept until BuildLegend, which hands it to the legend so that it can make the labels in the
    // same way.
    m_LabelFormat = LabelFormat{generated.GetDecimals(), generated.GetStateLabel(), generated.GetUnits(),
                                generated.GetShowUnits()};
}

std::string HxLegendEditorModel::ImportStart() const
{
    if (!legend.GetFileName().empty())
        return legend.GetFileName();
    std::string folder = HxSendLandweaveMessage::GetLegendsDirectory();
    // An empty directory stays empty: adding the slash would turn it into the root folder.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

bool HxLegendEditorModel::Import()
{
    LandweaveLib::UI::HxFilePrompt prompt;
    prompt.open = true;
    prompt.title = ImportTitle;
    prompt.filter = ImportFilter;
    prompt.defaultExtension = "txt";
    prompt.initialName = ImportStart();
    prompt.flags = LandweaveLib::UI::OFN_FILEMUSTEXIST | LandweaveLib::UI::OFN_PATHMUSTEXIST;
    std::string fileName;
    int filterIndex = 1;
    if (!LandweaveLib::UI::GetMessageBoxHandler().PromptForFile(prompt, fileName, filterIndex))
        return false;
    // Read into a separate legend, so that a file that fails to read leaves the table untouched.
    // The edited legend itself changes only on Accept.
    HxMapLegend imported;
    if (!imported.Read(fileName.c_str()))
        return false;
    LoadLegend(imported);
    return true;
}

std::string HxLegendEditorModel::ShownLabel(int index) const
{
    const auto k = static_cast<std::size_t>(index);
    return index >= 0 && k < labels.size() ? HxShownLegendText(labels[k]) : std::string();
}

void HxLegendEditorModel::EditLabel(int index, const std::string& typed)
{
    if (index < 0 || index >= classes)
        return;
    // Must come before the reference is taken, since resizing the column could leave it dangling.
    Grow();
    std::string& label = labels[static_cast<std::size_t>(index)];
    label = HxEditedLegendText(typed, label, m_Latin1);
}

// Changes one bound and moves the adjoining class's bound along with it, so that classes that met
// still meet. Text that does not start with a number is refused with a message.
bool HxLegendEditorModel::EditBound(int index, bool upper, const std::string& text)
{
    if (index < 0 || index >= classes || !IsIntervals())
        return false;
    std::istringstream in(text);
    double value = 0.0;
    if (!(in >> value))
    {
        Tell(LandweaveMFCUISDK::NumberValidation::NumberMessage());
        return false;
    }
    Grow();
    const auto k = static_cast<std::size_t>(index);
    std::vector<double>& edited = upper ? upperBounds : lowerBounds;
    std::vector<double>& facing = upper ? lowerBounds : upperBounds;
    const double old = edited[k];
    edited[k] = value;
    // The neighbour that met the old bound, above or below depending on the order of the classes.
    // Bounds of a linear scale that meet may differ in their last bits.
    const auto met = [old](double bound)
    { return bound == old || std::abs(bound - old) <= 1e-12 * std::max(std::abs(bound), std::abs(old)); };
    // With classes 0 to 10 and 10 to 20, changing the first upper bound to 12 finds the next lower
    // bound equal to the old 10 and moves it to 12. In descending order the match lies on the
    // other side. Only the first match moves. The tolerance is relative, about 1e-9 for bounds
    // near 1000, and the plain equality covers infinities, whose difference would be NaN.
    for (const int neighbour : {index + 1, index - 1})
        if (neighbour >= 0 && neighbour < classes && met(facing[static_cast<std::size_t>(neighbour)]))
        {
            facing[static_cast<std::size_t>(neighbour)] = value;
            break;
        }
    ValidateBounds();
    return true;
}

void HxLegendEditorModel::ValidateBounds()
{
    boundsValid = true;
    if (!IsIntervals())
        return;
    for (int i = 0; i < classes; ++i)
        boundsValid = boundsValid && !IsRowInvalid(i);
}

bool HxLegendEditorModel::IsRowInvalid(int index) const
{
    const auto k = static_cast<std::size_t>(index);
    // Negated so that a NaN bound makes the row invalid. Equal bounds pass: 5 to 5 is valid, 5 to
    // 4 is not.
    return IsIntervals() && k < lowerBounds.size() && k < upperBounds.size() &&
           !(upperBounds[k] >= lowerBounds[k]);
}

bool HxLegendEditorModel::Accept()
{
    ValidateBounds();
    if (IsIntervals() && !boundsValid)
    {
        Tell(InvalidBounds);
        return false;
    }
    // The loaded base and snapshot are left alone, so a later Accept builds from the same starting
    // point again.
    legend = BuildLegend();
    return true;
}

std::string HxLegendEditorModel::FormatBound(double value)
{
    std::ostringstream out;
    // The stream's default of six significant digits applies: 1234567 is written as 1.23457e+06.
    out << value;
    return out.str();
}

std::string ColourCellText(uint32_t colour)
{
    // The lowest byte comes first: 0xFF8000 gives "0 128 255".
    return std::to_string(colour & 0xFF) + " " + std::to_string((colour >> 8) & 0xFF) + " " +
           std::to_string((colour >> 16) & 0xFF);
}

bool ParseColourCellText(const std::string& text, uint32_t& colour)
{
    std::vector<std::string> fields(1);
    // Each whitespace character ends a field, so two spaces in a row make an empty field and the
    // text is refused for having more than three. The colour is written only when all three
    // channels were read.
    for (char c : text)
        if (std::isspace(static_cast<unsigned char>(c)))
            fields.emplace_back();
        else
            fields.back() += c;
    if (fields.size() != 3)
        return false;
    int channels[3];
    for (std::size_t i = 0; i < 3; ++i)
        if (!LandweaveMFCUISDK::NumberValidation::ParseInteger(fields[i], channels[i]))
            return false;
    colour = static_cast<uint32_t>(channels[0] & 0xFF) | (static_cast<uint32_t>(channels[1] & 0xFF) << 8) |
             (static_cast<uint32_t>(channels[2] & 0xFF) << 16);
    return true;
}

int StepLineWidth(int width, int delta)
{
    // The direction is the reverse of Spin: a positive delta narrows the line, zero or a negative
    // one widens it, within 1 to 20.
    return delta <= 0 ? std::min(width + 1, 20) : std::max(width - 1, 1);
}
