// Map legends: classes, their colours and labels, and the lookups from values to classes.

#include "LandweaveLib/HxMapLegend.h"

#include "LandweaveLib/HxColour.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFormatString.h"
#include "LandweaveLib/HxStringUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
// Marks an interval that is open below. GetValue compares with it exactly, while MakeLabel treats
// a whole range of very low bounds as open.
const double kLegendMinusInfinity = -1e37;
// Bounds beyond 1e36 in single precision count as open.
const double kOpenBound = 9.999999616903162e35;

/// The three channels as one colour word, 0x00BBGGRR.
uint32_t PackedRgb(unsigned r, unsigned g, unsigned b)
{
    // Channels must lie in 0..255, as a larger one would spill into the next. Red and green at 255
    // give 0x0000FFFF, which is yellow.
    return r | (g << 8) | (b << 16);
}

// Folds A to Z only, whatever the locale, so bytes of accented letters compare as they are.
char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

/// `fraction` · `count` truncated and limited to 0..count - 1; NaN gives 0.
int StepOfFraction(double fraction, int count)
{
    // The limits are checked in double before the cast, since casting NaN or a value too large for
    // int is undefined. With 5 steps, 0.5 gives 2.5 and so step 2, while 0.99 gives 4.95 and so
    // the last step, 4.
    const double scaled = fraction * count;
    if (!(scaled > 0.0))
        return 0;
    if (scaled >= count - 1)
        return count - 1;
    return static_cast<int>(scaled);
}
} // namespace

HxMapLegend::HxLegendObserver::~HxLegendObserver() = default;

HxMapLegend::HxMapLegend() = default;

// The signal and the observer table are left out, so a copy starts without observers. A new data
// member has to be added here and in the assignment.
HxMapLegend::HxMapLegend(const HxMapLegend& other)
    : sigc::trackable(), m_LegendValueType(other.m_LegendValueType), m_Name(other.m_Name),
      m_Units(other.m_Units), m_ShowUnits(other.m_ShowUnits), m_SelectedIndex(other.m_SelectedIndex),
      m_FileName(other.m_FileName), m_NameItems(other.m_NameItems), m_ColorItems(other.m_ColorItems),
      m_RasterizeMapping(other.m_RasterizeMapping), m_NumericMapping(other.m_NumericMapping),
      m_PaletteFile(other.m_PaletteFile), m_Palette(other.m_Palette),
      m_StatePaletteColor1Up(other.m_StatePaletteColor1Up), m_LegendType(other.m_LegendType),
      m_Decimals(other.m_Decimals), m_DisplayMin(other.m_DisplayMin), m_DisplayMax(other.m_DisplayMax),
      m_StateLabel(other.m_StateLabel), m_StateMinValueUp(other.m_StateMinValueUp),
      m_StateLinearScale(other.m_StateLinearScale), m_Extra(other.m_Extra), m_HasExtra(other.m_HasExtra),
      m_LowerBounds(other.m_LowerBounds), m_UpperBounds(other.m_UpperBounds)
{
}

// The trackable base is deliberately not assigned: that would cut the slots bound to this legend.
HxMapLegend& HxMapLegend::operator=(const HxMapLegend& other)
{
    // This legend's own observers stay registered and are not told of the change; the caller has
    // to call HasChanged.
    if (this == &other)
        return *this;
    m_LegendValueType = other.m_LegendValueType;
    m_Name = other.m_Name;
    m_Units = other.m_Units;
    m_ShowUnits = other.m_ShowUnits;
    m_SelectedIndex = other.m_SelectedIndex;
    m_FileName = other.m_FileName;
    m_NameItems = other.m_NameItems;
    m_ColorItems = other.m_ColorItems;
    m_RasterizeMapping = other.m_RasterizeMapping;
    m_NumericMapping = other.m_NumericMapping;
    m_PaletteFile = other.m_PaletteFile;
    m_Palette = other.m_Palette;
    m_StatePaletteColor1Up = other.m_StatePaletteColor1Up;
    m_LegendType = other.m_LegendType;
    m_Decimals = other.m_Decimals;
    m_DisplayMin = other.m_DisplayMin;
    m_DisplayMax = other.m_DisplayMax;
    m_StateLabel = other.m_StateLabel;
    m_StateMinValueUp = other.m_StateMinValueUp;
    m_StateLinearScale = other.m_StateLinearScale;
    m_Extra = other.m_Extra;
    m_HasExtra = other.m_HasExtra;
    m_LowerBounds = other.m_LowerBounds;
    m_UpperBounds = other.m_UpperBounds;
    return *this;
}

HxMapLegend::~HxMapLegend() = default;

// Resets settings only. Classes, names, colours, palette, bounds and mappings keep their content,
// and no labels are rebuilt.
void HxMapLegend::SetDefaultValues()
{
    m_LegendType = ENumeric;
    m_Name.clear();
    m_Units.clear();
    m_DisplayMin = 0.0;
    m_DisplayMax = 1.0;
    m_ShowUnits = true;
    m_StatePaletteColor1Up = true;
    m_StateLabel = ELabelRange;
    m_StateMinValueUp = false;
    m_StateLinearScale = true;
    m_HasExtra = false;
    m_Decimals = 2;
    m_SelectedIndex = -1;
    m_LegendValueType = 0;
    m_FileName.clear();
}

// --- Observers -----------------------------------------------------------------------------------

void HxMapLegend::AddObserver(HxLegendObserver* observer)
{
    if (!observer)
        return;
    auto found = m_Observers.find(observer);
    if (found != m_Observers.end())
    {
        // A live registration stays the only one; an entry left by a destroyed observer at the same
        // address is replaced.
        if (found->second.connected())
            return;
        m_Observers.erase(found);
    }
    // The connection is kept beside the pointer because DelObserver needs it to cut this one slot.
    m_Observers.emplace(observer,
                        m_Changed.connect(sigc::mem_fun(*observer, &HxLegendObserver::OnLegendChanged)));
}

// The pointer serves only as a key and is not dereferenced. A null or unknown observer is ignored.
void HxMapLegend::DelObserver(HxLegendObserver* observer)
{
    auto found = m_Observers.find(observer);
    if (found == m_Observers.end())
        return;
    found->second.disconnect();
    m_Observers.erase(found);
}

// The setters in this class do not call this, so a caller can make several changes and announce
// them once.
void HxMapLegend::HasChanged()
{
    m_Changed.emit(this);
}

// --- Lookups -------------------------------------------------------------------------------------

int HxMapLegend::ClassOfMapping(double value) const
{
    // NaN is no key: it compares equal to every key of an ordered map.
    if (m_NumericMapping.empty() || std::isnan(value))
        return -1;
    // Only an exactly equal value matches. An entry whose class no longer exists counts as
    // unmapped, so the ordinary rules of GetLegendIndex apply to the value.
    auto found = m_NumericMapping.find(value);
    if (found == m_NumericMapping.end() || found->second < 0 || found->second >= GetNClasses())
        return -1;
    return found->second;
}

// Turns a class counted from the lowest value into its position in the legend. With 5 classes and
// the highest value first, 1 becomes 3; applying it twice gives the start again.
int HxMapLegend::DirectedClass(int index) const
{
    return m_StateMinValueUp ? index : GetNClasses() - 1 - index;
}

// The rules are tried in order: explicit mapping, category number, linear scale, then stored
// bounds. Without classes the result is -2; otherwise it lies in 0..n - 1, which GetColor relies
// on when it indexes the colours.
int HxMapLegend::GetLegendIndex(double value) const
{
    const int n = GetNClasses();
    if (n == 0)
        return -2;
    const int mapped = ClassOfMapping(value);
    if (mapped >= 0)
        return DirectedClass(mapped);
    if (m_LegendType == ECategoric)
    {
        // NaN and everything below 1 give the first class, everything from n - 1 up the last.
        if (!(value >= 1.0))
            return 0;
        // 2.7 belongs to class 2. The limit is applied before the cast, so a huge value cannot
        // overflow int.
        const double whole = std::trunc(value);
        return whole >= n - 1 ? n - 1 : static_cast<int>(whole);
    }
    if (m_StateLinearScale)
    {
        // For a range of 0 to 100 in 5 classes, 30 gives 0.3 * 5 = 1.5 and so step 1, which is
        // class 3 when the highest value comes first. When both limits are equal, the two
        // comparisons catch every value but NaN, so the quotient is not used for ordinary numbers.
        int i;
        if (value <= m_DisplayMin)
            i = 0;
        else if (value >= m_DisplayMax)
            i = n - 1;
        else // also NaN, which StepOfFraction places in the first class
            i = StepOfFraction((value - m_DisplayMin) / (m_DisplayMax - m_DisplayMin), n);
        return DirectedClass(i);
    }
    // The bound lists may be shorter than the class list, so only classes that have both bounds
    // are searched.
    const int count =
        static_cast<int>(std::min({m_LowerBounds.size(), m_UpperBounds.size(), std::size_t(n)}));
    // Both ends are inclusive and the first match wins: with 0..10 and 10..20, the value 10
    // belongs to class 0.
    for (int i = 0; i < count; ++i)
        if (m_LowerBounds[i] <= value && value <= m_UpperBounds[i])
            return i;
    if (count == 0)
        return 0;
    // The value lies in no interval. Comparing the first and last upper bounds tells whether the
    // intervals rise or fall, and with it which end class takes the values beyond each end.
    const double first = m_UpperBounds[0];
    const double last = m_UpperBounds[count - 1];
    if (last > first)
    {
        // Below the first upper bound but outside the first interval means below all of a rising
        // legend.
        if (value < first)
            return 0;
        if (value >= m_LowerBounds[count - 1])
            return n - 1;
    }
    else
    {
        // In a falling legend the first class holds the highest values, so what lies above it goes
        // there.
        if (value >= m_LowerBounds[0])
            return 0;
        if (value < last)
            return n - 1;
    }
    // What remains is NaN or a value in a gap between intervals; it gets the middle class.
    return n / 2;
}

uint32_t HxMapLegend::GetColor(int index) const
{
    const int n = GetNClasses();
    if (index < 0 || index >= n)
        return 0;
    const int p = static_cast<int>(m_Palette.size());
    // A palette whose size differs from the class count is sampled directly. With equal sizes the
    // class colours are used, one per class.
    if (m_LegendType != ECategoric && m_StateLinearScale && p != n && p > 0)
    {
        // Multiplied in 64 bits so that a large index times the palette size cannot overflow. With
        // 4 classes and 256 colours, class 1 takes entry 64 and class 3 entry 192.
        int j = static_cast<int>(static_cast<int64_t>(index) * p / n);
        // Classes are in legend order and the palette has its own direction; the entry is mirrored
        // when the two differ.
        if (m_StateMinValueUp != m_StatePaletteColor1Up)
            j = p - 1 - j;
        return m_Palette[j];
    }
    return m_ColorItems[index];
}

uint32_t HxMapLegend::GetColor(double value) const
{
    const int n = GetNClasses();
    if (n == 0)
        return 0;
    const int p = static_cast<int>(m_Palette.size());
    if (m_LegendType != ECategoric && m_StateLinearScale && p != n && p > 0)
    {
        // Works from the value itself and not from its class, so a palette of 256 colours shades
        // finer than a handful of classes: 50 in a range of 0 to 100 gives step 128.
        int j;
        if (value <= m_DisplayMin)
            j = 0;
        else if (value >= m_DisplayMax)
            j = p - 1;
        else
            j = StepOfFraction((value - m_DisplayMin) / (m_DisplayMax - m_DisplayMin), p);
        if (m_StateMinValueUp != m_StatePaletteColor1Up)
            j = p - 1 - j;
        return m_Palette[j];
    }
    // Needs no range check: with at least one class, GetLegendIndex answers an index in 0..n - 1.
    return m_ColorItems[GetLegendIndex(value)];
}

// The lower bound of a class in legend order. For 0 to 100 in 5 classes the width is 20, so class
// 1 starts at 20 with the lowest value first and at 60 with the highest first. A category is its
// own bound.
double HxMapLegend::GetLo(int index) const
{
    if (m_LegendType == ECategoric)
        return index;
    if (!m_StateLinearScale)
        return index >= 0 && index < static_cast<int>(m_LowerBounds.size()) ? m_LowerBounds[index] : 0.0;
    const int n = GetNClasses();
    const double w = (m_DisplayMax - m_DisplayMin) / n;
    if (m_StateMinValueUp)
    {
        // End classes are handled apart so that the display limits come out without rounding
        // error; an index beyond an end is treated as that end.
        if (index <= 0)
            return m_DisplayMin;
        if (index >= n - 1)
            return m_DisplayMax - w;
        return m_DisplayMin + index * w;
    }
    if (index <= 0)
        return m_DisplayMax - w;
    if (index >= n - 1)
        return m_DisplayMin;
    return (m_DisplayMax - w) - index * w;
}

// Counterpart of GetLo with the same rules. In its example, class 1 ends at 40 with the lowest
// value first and at 80 with the highest first.
double HxMapLegend::GetHi(int index) const
{
    if (m_LegendType == ECategoric)
        return index;
    if (!m_StateLinearScale)
        return index >= 0 && index < static_cast<int>(m_UpperBounds.size()) ? m_UpperBounds[index] : 0.0;
    const int n = GetNClasses();
    const double w = (m_DisplayMax - m_DisplayMin) / n;
    if (m_StateMinValueUp)
    {
        if (index <= 0)
            return m_DisplayMin + w;
        if (index >= n - 1)
            return m_DisplayMax;
        return (m_DisplayMin + w) + index * w;
    }
    if (index <= 0)
        return m_DisplayMax;
    if (index >= n - 1)
        return m_DisplayMin + w;
    return m_DisplayMax - index * w;
}

double HxMapLegend::GetValue(int index) const
{
    // A mapped value comes before any computed one. If several values map to the class, the lowest
    // is returned, as the map is ordered by value.
    for (const auto& entry : m_NumericMapping)
        if (entry.second == index)
            return entry.first;
    if (m_LegendType == ECategoric)
        return index;
    const int n = GetNClasses();
    if (m_StateLinearScale)
    {
        // The centre of the class: for 0 to 100 in 5 classes, class 1 lies 30 from the end where
        // counting starts, giving 30 or 70.
        const double offset = (m_DisplayMax - m_DisplayMin) * (index + 0.5) / n;
        return m_StateMinValueUp ? m_DisplayMin + offset : m_DisplayMax - offset;
    }
    if (index < 0 || index >= static_cast<int>(std::min(m_LowerBounds.size(), m_UpperBounds.size())))
        return 0.0;
    // A midpoint with the open-bound marker would be a huge negative number, so the upper bound
    // stands for the class.
    if (m_LowerBounds[index] == kLegendMinusInfinity)
        return m_UpperBounds[index];
    return (m_LowerBounds[index] + m_UpperBounds[index]) / 2;
}

bool HxMapLegend::IsValidValue(double value) const
{
    const int n = GetNClasses();
    if (!std::isnan(value))
    {
        // An explicit mapping decides alone: a value mapped to a class that does not exist is
        // invalid even if it lies within the bounds.
        auto found = m_NumericMapping.find(value);
        if (found != m_NumericMapping.end())
            return found->second >= 0 && found->second < n;
    }
    if (m_LegendType == ECategoric)
    {
        // Truncation goes towards zero, so -0.5 still counts as category 0. NaN fails both
        // comparisons.
        const double whole = std::trunc(value);
        return whole >= 0 && whole <= n - 1;
    }
    // A linear scale gives values outside the display range to its end classes, so nothing is
    // rejected here.
    if (m_StateLinearScale)
        return true;
    // Unlike GetLegendIndex, this has no fallback: a value in a gap gets a class there but is
    // invalid here.
    const int count =
        static_cast<int>(std::min({m_LowerBounds.size(), m_UpperBounds.size(), std::size_t(n)}));
    for (int i = 0; i < count; ++i)
        if (m_LowerBounds[i] <= value && value <= m_UpperBounds[i])
            return true;
    return false;
}

std::string HxMapLegend::GetString(double value)
{
    // Numeric legends show the number itself, to 16 significant digits, and not the label of its
    // class.
    if (m_LegendType == ENumeric)
        return FormatString("%.16lg", value);
    if (GetNClasses() == 0)
        return "NOLEGEND";
    const int index = GetLegendIndex(value);
    return index >= 0 && index < static_cast<int>(m_NameItems.size()) ? m_NameItems[index] : std::string();
}

bool HxMapLegend::GetMappedValue(const std::string& name, double& value) const
{
    // Entries of -1 are skipped, and ASCII case is ignored in the names. `value` keeps its former
    // content when nothing matches.
    for (const auto& entry : m_RasterizeMapping)
        if (entry.second != -1 && EqualNoCase(entry.first, name))
        {
            value = entry.second;
            return true;
        }
    return false;
}

// --- Generation ----------------------------------------------------------------------------------

void HxMapLegend::GeneratePalette()
{
    // A named file is read again on each call and replaces the palette in memory. If it cannot be
    // read, the palette is emptied so that a default is made below.
    if (!m_PaletteFile.empty())
    {
        std::vector<uint32_t> read;
        const std::string path = GetPalettesDir() ^ m_PaletteFile;
        if (ReadIdrisiPalette(path.c_str(), read))
            m_Palette.swap(read);
        else
            m_Palette.clear();
    }
    // An existing palette is kept; the defaults are only for an empty one.
    if (!m_Palette.empty())
        return;
    if (m_LegendType == ENumeric)
    {
        // Green, yellow and red are the fixed points at the start, middle and end; they must be
        // set before Blend is called on the two spans between them.
        m_Palette.assign(256, 0);
        m_Palette[0] = PackedRgb(0, 255, 0);
        m_Palette[127] = PackedRgb(255, 255, 0);
        m_Palette[255] = PackedRgb(255, 0, 0);
        Blend(m_Palette, 0, 127);
        Blend(m_Palette, 127, 255);
    }
    else
        CreateRandomPalette256(m_Palette);
    // Reached only after a new default was made, whose first entry belongs to the normal
    // direction.
    m_StatePaletteColor1Up = true;
}

// Overwrites the colours of all classes from the palette. Colours edited by hand survive only if
// they are copied to the palette, as CopyColoursToPalette does.
void HxMapLegend::GenerateColorItem()
{
    GeneratePalette();
    const int n = GetNClasses();
    const int p = static_cast<int>(m_Palette.size());
    if (n == 0 || p == 0)
        return;
    if (n == 1)
    {
        // A single class would make the divisor `n - 1` below zero.
        m_ColorItems[0] = m_Palette[0];
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        // Numeric classes are spread over the whole palette with both ends included: with 256
        // colours and 5 classes, class 1 takes 63.75 rounded to 64 and class 4 takes 255. Other
        // legends use the colours in turn and start again, so class 300 takes entry 44.
        const int k = m_LegendType == ENumeric ? static_cast<int>(double(p - 1) * i / (n - 1) + 0.5) : i % p;
        m_ColorItems[i] = m_StatePaletteColor1Up ? m_Palette[k] : m_Palette[p - 1 - k];
    }
}

// Builds a label from the bounds, such as "0.00 ... 20.00 [m]" for two decimals and the unit m. An
// open end is shown as INF whatever the label mode. Callers must keep custom labels away from
// here, as that mode has no case in the switch and throws.
std::string HxMapLegend::MakeLabel(int index) const
{
    // Negative decimals are taken as none.
    const int d = std::max(0, m_Decimals);
    const double lo = GetLo(index);
    const double hi = GetHi(index);
    const bool openBelow = lo <= -kOpenBound;
    const bool openAbove = hi >= kOpenBound;
    std::string label;
    if (openBelow && openAbove)
        label = "-INF ... INF";
    else if (openBelow)
        label = FormatString("-INF ... %.*lf", d, hi);
    else if (openAbove)
        label = FormatString("%.*lf ... INF", d, lo);
    else
        switch (m_StateLabel)
        {
        case ELabelLow:
            label = FormatString("%.*lf", d, lo);
            break;
        case ELabelHigh:
            label = FormatString("%.*lf", d, hi);
            break;
        case ELabelMiddle:
            label = FormatString("%.*lf", d, (lo + hi) / 2);
            break;
        case ELabelRange:
            label = FormatString("%.*lf ... %.*lf", d, lo, d, hi);
            break;
        default:
            throw HxTextException("Logic error in HxMapLegend::GenerateNameItem");
        }
    if (m_ShowUnits && !m_Units.empty())
        label += " [" + m_Units + "]";
    return label;
}

void HxMapLegend::GenerateNameItem()
{
    // A legend without names stays without them.
    if (m_NameItems.empty())
        return;
    const int n = GetNClasses();
    if (m_LegendType != ENumeric || m_StateLabel == ELabelCustom)
    {
        // Custom and category names cannot be derived from bounds, so existing ones are kept and
        // only new places get a placeholder such as "<item 3>".
        const int old = static_cast<int>(m_NameItems.size());
        m_NameItems.resize(n);
        for (int k = old; k < n; ++k)
            m_NameItems[k] = FormatString("<item %d>", k);
        return;
    }
    // Built aside and swapped in at the end, so the old names stay if MakeLabel throws.
    std::vector<std::string> names(n);
    for (int i = 0; i < n; ++i)
        names[i] = MakeLabel(i);
    m_NameItems.swap(names);
}

// Does not look at the label mode; the caller must have excluded custom labels.
void HxMapLegend::GenerateOneName(int index)
{
    if (index >= 0 && index < static_cast<int>(m_NameItems.size()) && index < GetNClasses())
        m_NameItems[index] = MakeLabel(index);
}

// Makes the class colours the palette, one entry per class, so that the next GenerateColorItem
// reproduces them. The file name has to go, or the file would be read again over them.
void HxMapLegend::CopyColoursToPalette()
{
    m_PaletteFile.clear();
    m_Palette = m_ColorItems;
    m_StatePaletteColor1Up = true;
}

// --- Classes -------------------------------------------------------------------------------------

void HxMapLegend::SetNClasses(int count)
{
    count = std::max(0, count);
    if (count == GetNClasses())
        return;
    // Other legends would repeat colours once the palette is shorter than the class list, so it is
    // extended first.
    if (m_LegendType != ENumeric && static_cast<int>(m_Palette.size()) < count)
    {
        if (m_LegendValueType == 1)
            m_Palette.resize(count, 1);
        else
        {
            std::vector<uint32_t> random;
            CreateRandomPalette256(random);
            // Starts at the first missing entry and wraps after 256, the size of the random
            // palette.
            for (int m = static_cast<int>(m_Palette.size()); m < count; ++m)
                m_Palette.push_back(random[m % 256]);
        }
    }
    m_ColorItems.resize(count, 0);
    m_NameItems.resize(count);
    if (m_LegendType != ECategoric && !m_StateLinearScale)
    {
        // New classes get the interval 0 to 0. The bounds must be resized before GenerateNameItem,
        // which reads them for the labels.
        m_LowerBounds.resize(count, 0.0);
        m_UpperBounds.resize(count, 0.0);
    }
    GenerateColorItem();
    GenerateNameItem();
}

void HxMapLegend::SetItemName(int index, const std::string& name)
{
    // Labels are rebuilt under the old mode first, so the other classes keep their generated text
    // when the mode turns custom. The mode changes even if the index is out of range.
    GenerateNameItem();
    m_StateLabel = ELabelCustom;
    if (index < 0 || index >= GetNClasses())
        return;
    if (static_cast<int>(m_NameItems.size()) < GetNClasses())
        m_NameItems.resize(GetNClasses());
    m_NameItems[index] = name;
}

void HxMapLegend::SetItemColor(int index, uint32_t colour)
{
    // The other classes take their palette colours first; then the changed set becomes the
    // palette, without which the next regeneration would undo the edit.
    GenerateColorItem();
    if (index < 0 || index >= GetNClasses())
        return;
    m_ColorItems[index] = colour;
    CopyColoursToPalette();
}

void HxMapLegend::AddLegendItem(const std::string& name, uint32_t colour)
{
    // The mode is changed before the names are regenerated, so the present labels are kept as
    // custom names.
    if (m_StateLabel != ELabelCustom)
    {
        m_StateLabel = ELabelCustom;
        GenerateNameItem();
    }
    GenerateNameItem();
    GenerateColorItem();
    // Names are kept one per class even when a legend had colours without names.
    m_NameItems.resize(GetNClasses());
    m_NameItems.push_back(name);
    m_ColorItems.push_back(colour);
    if (m_LegendType != ECategoric && !m_StateLinearScale)
    {
        // The new interval continues the last one at the same width: after 10..20 comes 20..30. If
        // the last interval is empty or inverted, the new one is empty at its upper bound, and the
        // first interval of all is 0..1.
        double lo = 0.0, hi = 1.0;
        if (!m_LowerBounds.empty() && !m_UpperBounds.empty())
        {
            const double l = m_LowerBounds.back();
            const double h = m_UpperBounds.back();
            lo = h;
            hi = h > l ? 2 * h - l : h;
        }
        m_LowerBounds.push_back(lo);
        m_UpperBounds.push_back(hi);
    }
    CopyColoursToPalette();
}

void HxMapLegend::InsertLegendItem(int index, const std::string& name, uint32_t colour)
{
    GenerateNameItem();
    GenerateColorItem();
    const int n = GetNClasses();
    // An index outside the list is moved to the nearest end, so n appends.
    index = std::min(std::max(index, 0), n);
    m_NameItems.resize(n);
    m_NameItems.insert(m_NameItems.begin() + index, name);
    m_ColorItems.insert(m_ColorItems.begin() + index, colour);
    if (m_LegendType != ECategoric && !m_StateLinearScale)
    {
        // The new class is empty: at index 0 it sits on the outer end of the first class, elsewhere
        // on the upper bound of the class before it.
        const int size = static_cast<int>(std::min(m_LowerBounds.size(), m_UpperBounds.size()));
        // Inserting at 1 between 0..10 and 10..20 gives the new class 10..10, and the neighbours
        // keep their intervals.
        double bound = 0.0;
        if (size > 0)
        {
            if (index == 0)
                bound = m_StateMinValueUp ? m_LowerBounds[0] : m_UpperBounds[0];
            else
                bound = m_UpperBounds[std::min(index, size) - 1];
        }
        // The bound lists may be shorter than the class list, so the position is limited to their
        // common size.
        const int at = std::min(index, size);
        m_LowerBounds.insert(m_LowerBounds.begin() + at, bound);
        m_UpperBounds.insert(m_UpperBounds.begin() + at, bound);
    }
    CopyColoursToPalette();
}

void HxMapLegend::RemoveLegendItem(int index)
{
    GenerateNameItem();
    GenerateColorItem();
    if (index < 0 || index >= GetNClasses())
        return;
    if (index < static_cast<int>(m_NameItems.size()))
        m_NameItems.erase(m_NameItems.begin() + index);
    m_ColorItems.erase(m_ColorItems.begin() + index);
    // Neighbouring intervals are not widened, so removing an inner class leaves a gap between
    // them.
    if (m_LegendType != ECategoric && !m_StateLinearScale)
    {
        if (index < static_cast<int>(m_LowerBounds.size()))
            m_LowerBounds.erase(m_LowerBounds.begin() + index);
        if (index < static_cast<int>(m_UpperBounds.size()))
            m_UpperBounds.erase(m_UpperBounds.begin() + index);
    }
    CopyColoursToPalette();
}

// Name, colour and interval move together, so each of the two classes keeps its meaning and only
// its position changes. An invalid index swaps nothing, though names and colours have been
// regenerated by then.
void HxMapLegend::SwapLegendItems(int a, int b)
{
    GenerateNameItem();
    GenerateColorItem();
    const int n = GetNClasses();
    if (a < 0 || b < 0 || a >= n || b >= n)
        return;
    if (std::max(a, b) < static_cast<int>(m_NameItems.size()))
        std::swap(m_NameItems[a], m_NameItems[b]);
    std::swap(m_ColorItems[a], m_ColorItems[b]);
    if (m_LegendType != ECategoric && !m_StateLinearScale &&
        std::max(a, b) < static_cast<int>(m_LowerBounds.size()) &&
        std::max(a, b) < static_cast<int>(m_UpperBounds.size()))
    {
        std::swap(m_LowerBounds[a], m_LowerBounds[b]);
        std::swap(m_UpperBounds[a], m_UpperBounds[b]);
    }
    CopyColoursToPalette();
}

// Type, palette and interval bounds are left as they are.
void HxMapLegend::ClearLegend()
{
    m_NameItems.clear();
    m_ColorItems.clear();
    m_NumericMapping.clear();
    m_RasterizeMapping.clear();
}

void HxMapLegend::CreateLegend(const std::vector<std::string>& names)
{
    m_StatePaletteColor1Up = true;
    m_LegendType = ECategoric;
    m_StateMinValueUp = true;
    m_StateLinearScale = true;
    m_StateLabel = ELabelCustom;
    m_LowerBounds.clear();
    m_UpperBounds.clear();
    m_NameItems = names;
    // Sets the number of classes, so it must come before GenerateColorItem, which fills only
    // existing places.
    m_ColorItems.resize(names.size());
    m_NumericMapping.clear();
    m_RasterizeMapping.clear();
    m_PaletteFile.clear();
    // With neither file nor palette left, GenerateColorItem makes a new random palette.
    m_Palette.clear();
    GenerateColorItem();
}

void HxMapLegend::CreateLegend(const std::vector<std::string>& names, const std::vector<uint32_t>& colours)
{
    m_StatePaletteColor1Up = true;
    m_LegendType = ECategoric;
    m_StateMinValueUp = true;
    m_StateLinearScale = true;
    m_StateLabel = ELabelCustom;
    m_LowerBounds.clear();
    m_UpperBounds.clear();
    m_NameItems.clear();
    m_ColorItems.clear();
    m_NumericMapping.clear();
    m_RasterizeMapping.clear();
    // The colours decide the number of classes: surplus names are dropped and missing ones are
    // empty. AddLegendItem copies the colours to the palette, which therefore ends up as the given
    // list.
    for (std::size_t i = 0; i < colours.size(); ++i)
        AddLegendItem(i < names.size() ? names[i] : std::string(), colours[i]);
}

// --- Type and state ------------------------------------------------------------------------------

void HxMapLegend::SetLegendType(HxLegendType type)
{
    if (type == m_LegendType)
        return;
    const int n = GetNClasses();
    m_DisplayMin = 0.0;
    // The range covers the class numbers: 5 classes give 0 to 4. Two or fewer give 0 to 1, so the
    // range is not empty.
    m_DisplayMax = n > 2 ? n - 1 : 1.0;
    m_Decimals = 1;
    if (type == ENumeric)
        m_NumericMapping.clear();
    else
    {
        // Only numeric legends have intervals of their own, so a categoric one returns to the
        // linear state without bounds.
        m_StateLinearScale = true;
        m_LowerBounds.clear();
        m_UpperBounds.clear();
        m_StateLabel = ELabelCustom;
        m_StateMinValueUp = true;
    }
    // Must precede the two calls below, which choose colours and labels by the type.
    m_LegendType = type;
    GenerateColorItem();
    GenerateNameItem();
}

void HxMapLegend::SetStatePaletteColor1Up(bool value)
{
    if (value == m_StatePaletteColor1Up)
        return;
    m_StatePaletteColor1Up = value;
    // For a legend that is not numeric, without a palette file, this cancels the mirrored lookup
    // in GenerateColorItem: the direction changes but the classes keep their colours.
    if (m_LegendType != ENumeric)
        std::reverse(m_Palette.begin(), m_Palette.end());
    GenerateColorItem();
}

void HxMapLegend::SetStateMinValueUp(bool value)
{
    if (value == m_StateMinValueUp)
        return;
    // These names cannot be rebuilt from the bounds, so they are turned round to follow their
    // classes. Generated labels are remade at the end.
    if (m_LegendType != ENumeric || m_StateLabel == ELabelCustom)
    {
        const std::size_t count = std::min(m_NameItems.size(), m_ColorItems.size());
        std::reverse(m_NameItems.begin(), m_NameItems.begin() + static_cast<std::ptrdiff_t>(count));
    }
    // Stored bounds are in legend order and must be reversed; on a linear scale GetLo and GetHi
    // derive the order from the flag.
    if (!m_StateLinearScale)
    {
        std::reverse(m_LowerBounds.begin(), m_LowerBounds.end());
        std::reverse(m_UpperBounds.begin(), m_UpperBounds.end());
    }
    m_StateMinValueUp = value;
    GenerateNameItem();
}

void HxMapLegend::SetStateLinearScale(bool value)
{
    if (value == m_StateLinearScale)
        return;
    if (value)
    {
        m_LowerBounds.clear();
        m_UpperBounds.clear();
    }
    else
    {
        // GetLo and GetHi must still see the linear state here, so the flag changes only after the
        // loop. The stored intervals therefore start equal to the linear ones.
        const int n = GetNClasses();
        std::vector<double> lower(n), upper(n);
        for (int i = 0; i < n; ++i)
        {
            lower[i] = GetLo(i);
            upper[i] = GetHi(i);
        }
        m_LowerBounds.swap(lower);
        m_UpperBounds.swap(upper);
    }
    m_StateLinearScale = value;
    GenerateNameItem();
}

// Leaving the custom mode of a numeric legend replaces its names with generated labels.
void HxMapLegend::SetStateLabel(HxLabel label)
{
    if (label == m_StateLabel)
        return;
    m_StateLabel = label;
    GenerateNameItem();
}

void HxMapLegend::SetDecimals(int decimals)
{
    if (decimals == m_Decimals)
        return;
    // A negative number is stored as given; MakeLabel treats it as 0.
    m_Decimals = decimals;
    GenerateNameItem();
}

// On a linear scale this moves the bounds of all numeric classes, so the labels are rebuilt.
// Stored intervals do not follow the display range.
void HxMapLegend::SetDisplayMin(double value)
{
    if (value == m_DisplayMin)
        return;
    m_DisplayMin = value;
    GenerateNameItem();
}

void HxMapLegend::SetDisplayMax(double value)
{
    if (value == m_DisplayMax)
        return;
    m_DisplayMax = value;
    GenerateNameItem();
}

void HxMapLegend::SetUnits(const std::string& units)
{
    if (units == m_Units)
        return;
    // Units are part of generated labels; custom and category names do not receive them.
    m_Units = units;
    GenerateNameItem();
}

void HxMapLegend::SetShowUnits(bool show)
{
    if (show == m_ShowUnits)
        return;
    m_ShowUnits = show;
    GenerateNameItem();
}

void HxMapLegend::SetInterval(int index, double lo, double hi)
{
    if (m_LegendType != ENumeric || m_StateLinearScale)
    {
        // The type comes first: for a category GetLo and GetHi give just its number, so the
        // starting intervals would have no width. The switch happens even if the index turns out
        // to be invalid.
        SetLegendType(ENumeric);
        SetStateLinearScale(false);
    }
    if (index < 0 || index >= static_cast<int>(std::min(m_LowerBounds.size(), m_UpperBounds.size())))
        return;
    if (m_LowerBounds[index] == lo && m_UpperBounds[index] == hi)
        return;
    m_LowerBounds[index] = lo;
    m_UpperBounds[index] = hi;
    // Only this class's label depends on the interval. Custom mode is excluded because MakeLabel
    // throws for it.
    if (!m_NameItems.empty() && m_StateLabel != ELabelCustom)
        GenerateOneName(index);
}

// --- Palette -------------------------------------------------------------------------------------

const std::vector<uint32_t>& HxMapLegend::GetPalette()
{
    // Not const because the palette is made on first use. The reference is to the legend's own
    // list, so later changes show through it.
    if (m_Palette.empty())
        GeneratePalette();
    return m_Palette;
}

void HxMapLegend::SetPalette(const std::vector<uint32_t>& palette)
{
    m_Palette = palette;
    // Otherwise GeneratePalette would read the file again and replace the given colours. An empty
    // palette makes it create a default.
    m_PaletteFile.clear();
    GenerateColorItem();
}

void HxMapLegend::SetPaletteFile(const char* file)
{
    // Null means no file; the palette in memory then stays in use unless it is empty.
    m_PaletteFile = file ? file : "";
    GenerateColorItem();
}
