/*
 * Exercises HxMapLegend as a lookup from values to class indices, colours and names, and as an
 * editable list of classes with observers. Small helpers build linear or interval legends, and a
 * shared check feeds extreme values through the lookups to see that the index stays within the
 * classes. The later tests change a legend step by step, so their expected values depend on the
 * calls before them. Colours, names, bounds and palette are compared after edits because they have
 * to stay in step with the class count. Observers write to a common log, which shows who was
 * notified and in what order.
 */
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxColour.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace HxMapLegendTests
{

using LandweaveTest::ScriptedMessageBoxes;
using LandweaveTest::TempDir;

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Red sits in the lowest byte: Rgb(1, 2, 3) is 1 + 512 + 196608 = 0x030201. Components are not
// masked, so each must be at most 255.
uint32_t Rgb(unsigned r, unsigned g, unsigned b)
{
    return r | (g << 8) | (b << 16);
}

std::vector<std::string> Names(int n)
{
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        names.push_back("class " + std::to_string(i));
    return names;
}

/// A numeric legend with a linear scale from 0 to 1.
std::unique_ptr<HxMapLegend> Linear(int n, bool minValueUp)
{
    // A new legend is already numeric with a linear scale, so only the class count and the
    // direction need setting.
    auto legend = std::make_unique<HxMapLegend>();
    legend->SetNClasses(n);
    legend->SetStateMinValueUp(minValueUp);
    return legend;
}

/// A numeric legend with the given intervals.
std::unique_ptr<HxMapLegend> Intervals(const std::vector<std::pair<double, double>>& bounds)
{
    auto legend = std::make_unique<HxMapLegend>();
    // The count comes first because SetInterval addresses classes by index. Bounds keep the order
    // given, so a falling list puts the highest interval in class 0.
    legend->SetNClasses(static_cast<int>(bounds.size()));
    legend->SetStateLinearScale(false);
    for (std::size_t i = 0; i < bounds.size(); ++i)
        legend->SetInterval(static_cast<int>(i), bounds[i].first, bounds[i].second);
    return legend;
}

/// Values that must never take a lookup out of the classes.
const double kAwkward[] = {
    kNaN, kInf, -kInf,        1e300,         -1e300,
    3e9,  -3e9, 2147483648.0, -2147483649.0, std::numeric_limits<double>::denorm_min()};

// The legend needs at least one class, since an empty one answers -2. The colour and validity
// calls are made only to see that they cope with the value; their results are dropped.
void ExpectInClasses(const HxMapLegend& legend)
{
    for (double value : kAwkward)
    {
        const int index = legend.GetLegendIndex(value);
        EXPECT_GE(index, 0) << value;
        EXPECT_LT(index, legend.GetNClasses()) << value;
        (void)legend.GetColor(value);
        (void)legend.IsValidValue(value);
    }
}

// Several recorders can share one log, which shows the order of calls between them. The log is
// held by reference and must outlive the recorder.
class Recorder : public HxMapLegend::HxLegendObserver
{
public:
    Recorder(std::vector<std::string>& log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
    void OnLegendChanged(HxMapLegend* legend) override
    {
        m_Log.push_back(m_Name);
        last = legend;
    }
    HxMapLegend* last = nullptr;

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};
} // namespace

TEST(MapLegend, NewLegendDefaults)
{
    HxMapLegend legend;
    EXPECT_EQ(HxMapLegend::ENumeric, legend.GetLegendType());
    EXPECT_EQ(0, legend.GetNClasses());
    // Without classes the index is -2 and the colour 0, so callers must not use the index
    // unchecked.
    EXPECT_EQ(-2, legend.GetLegendIndex(0.5));
    EXPECT_EQ(0u, legend.GetColor(0.5));
    EXPECT_EQ(0u, legend.GetColor(0));
    EXPECT_EQ(HxMapLegend::ELabelRange, legend.GetStateLabel());
    EXPECT_EQ(2, legend.GetDecimals());
    EXPECT_TRUE(legend.GetStateLinearScale());
    EXPECT_FALSE(legend.GetStateMinValueUp());
    EXPECT_TRUE(legend.GetStatePaletteColor1Up());
    EXPECT_TRUE(legend.GetShowUnits());
    EXPECT_EQ(-1, legend.GetSelectedIndex());
    EXPECT_FALSE(legend.HasExtra());
    EXPECT_TRUE(legend.IsCustomPalette());
    // The lambda builds a categoric legend with no classes inside the expression. It answers with
    // a fixed text, whereas the empty numeric legend below still prints the value.
    EXPECT_EQ("NOLEGEND",
              []
              {
                  HxMapLegend categoric;
                  categoric.CreateLegend({});
                  return categoric.GetString(1.0);
              }());
    EXPECT_EQ("0.25", legend.GetString(0.25));
}

TEST(MapLegend, CategoricLookup)
{
    HxMapLegend legend;
    legend.CreateLegend(Names(5));
    ASSERT_TRUE(legend.IsCategoric());
    // Values are cut towards zero before the range check: -0.5 becomes 0 and is valid, 2.9 becomes
    // 2, but -3.7 becomes -3, which is invalid and is held at class 0.
    struct Case
    {
        double value;
        int index;
        bool valid;
    };
    // NaN and values beyond the int range take the nearest end class; NaN the first.
    const Case cases[] = {{-3.7, 0, false},  {-0.5, 0, true}, {0, 0, true},     {2.9, 2, true},
                          {4.99, 4, true},   {12, 4, false},  {kNaN, 0, false}, {kInf, 4, false},
                          {-kInf, 0, false}, {3e9, 4, false}, {-3e9, 0, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.index, legend.GetLegendIndex(c.value)) << c.value;
        EXPECT_EQ(c.valid, legend.IsValidValue(c.value)) << c.value;
        EXPECT_EQ(legend.GetColorItems()[c.index], legend.GetColor(c.value)) << c.value;
    }
    EXPECT_EQ("class 2", legend.GetString(2.9));
    // For a category, the value and both bounds are simply the class index.
    EXPECT_EQ(3.0, legend.GetValue(3));
    EXPECT_EQ(3.0, legend.GetLo(3));
    EXPECT_EQ(3.0, legend.GetHi(3));
    ExpectInClasses(legend);
}

TEST(MapLegend, LinearLookupInBothDirections)
{
    // Ten classes of width 0.1 counted from the top: 0.05 lies in the lowest band and gives class
    // 9, 0.95 gives class 0.
    auto down = Linear(10, false);
    EXPECT_EQ(9, down->GetLegendIndex(0.05));
    EXPECT_EQ(0, down->GetLegendIndex(0.95));
    EXPECT_EQ(0, down->GetLegendIndex(1.0));
    EXPECT_EQ(9, down->GetLegendIndex(-4.0));
    // On a linear scale a value beyond the display range still counts as valid; only its class is
    // held to the nearest end.
    EXPECT_TRUE(down->IsValidValue(17.0));
    ExpectInClasses(*down);

    auto up = Linear(10, true);
    EXPECT_EQ(0, up->GetLegendIndex(0.05));
    EXPECT_EQ(9, up->GetLegendIndex(0.95));
    // 1.0 * 10 would give 10, one past the last class, so the top of the scale is held to 9.
    EXPECT_EQ(9, up->GetLegendIndex(1.0));
    // A value on a boundary goes to the class above it when the minimum is up: 0.5 * 10 = 5.
    EXPECT_EQ(5, up->GetLegendIndex(0.5));
    // NaN goes where the display minimum goes.
    EXPECT_EQ(0, up->GetLegendIndex(kNaN));
    EXPECT_EQ(9, down->GetLegendIndex(kNaN));
    ExpectInClasses(*up);

    // The value of a class is its midpoint. Class 0 covers 0 to 0.1 with the minimum up and 0.9 to
    // 1 with it down.
    EXPECT_NEAR(0.05, up->GetValue(0), 1e-12);
    EXPECT_NEAR(0.95, down->GetValue(0), 1e-12);
    EXPECT_NEAR(0.3, up->GetLo(3), 1e-12);
    EXPECT_NEAR(0.4, up->GetHi(3), 1e-12);
    // Class 3 counted from the top is class 6 counted from the bottom, hence 0.6 to 0.7.
    EXPECT_NEAR(0.6, down->GetLo(3), 1e-12);
    EXPECT_NEAR(0.7, down->GetHi(3), 1e-12);
}

TEST(MapLegend, LinearScaleWithoutWidth)
{
    for (bool up : {true, false})
    {
        auto legend = Linear(4, up);
        // Equal limits make the scale zero wide, so a position cannot be found by dividing by the
        // width.
        legend->SetDisplayMin(0.5);
        legend->SetDisplayMax(0.5);
        // At or below the minimum: the first class by the scale; above the maximum: the last.
        EXPECT_EQ(up ? 0 : 3, legend->GetLegendIndex(0.5));
        EXPECT_EQ(up ? 0 : 3, legend->GetLegendIndex(0.2));
        EXPECT_EQ(up ? 3 : 0, legend->GetLegendIndex(0.7));
        ExpectInClasses(*legend);
        // The maximum now lies below the minimum, and after that the limits are infinite. Only an
        // index within the classes is required here.
        legend->SetDisplayMax(-7);
        ExpectInClasses(*legend);
        legend->SetDisplayMin(-kInf);
        legend->SetDisplayMax(kInf);
        ExpectInClasses(*legend);
    }
}

TEST(MapLegend, IntervalLookup)
{
    auto touching = Intervals({{0, 1}, {1, 2}, {2, 3}});
    ASSERT_FALSE(touching->GetStateLinearScale());
    struct Case
    {
        double value;
        int index;
    };
    // A bound shared by two classes belongs to the lower one: 1 gives class 0 and 2 gives class 1.
    // Values outside go to the nearest end, and NaN to class 1 of the three.
    for (const Case& c :
         {Case{1, 0}, Case{2, 1}, Case{-5, 0}, Case{7, 2}, Case{kNaN, 1}, Case{kInf, 2}, Case{-kInf, 0}})
        EXPECT_EQ(c.index, touching->GetLegendIndex(c.value)) << c.value;
    // The direction flag does not touch interval lookups.
    EXPECT_EQ(1.0, touching->GetHi(0));

    auto gap = Intervals({{0, 1}, {2, 3}, {4, 5}});
    // Both gaps lead to class 1: 1.5 lies just below it and 3.5 just above it.
    for (const Case& c : {Case{1.5, 1}, Case{3.5, 1}, Case{-1, 0}, Case{6, 2}, Case{4, 2}})
        EXPECT_EQ(c.index, gap->GetLegendIndex(c.value)) << c.value;
    // The index alone does not show that a value fell into a gap; IsValidValue does.
    EXPECT_FALSE(gap->IsValidValue(1.5));
    EXPECT_TRUE(gap->IsValidValue(2.5));
    EXPECT_FALSE(gap->IsValidValue(kNaN));

    // With the highest interval first the ends swap roles: 7 gives class 0 and -1 gives class 2.
    auto falling = Intervals({{4, 5}, {2, 3}, {0, 1}});
    for (const Case& c : {Case{7, 0}, Case{-1, 2}, Case{1.5, 1}, Case{kNaN, 1}})
        EXPECT_EQ(c.index, falling->GetLegendIndex(c.value)) << c.value;
    ExpectInClasses(*touching);
    ExpectInClasses(*gap);
    ExpectInClasses(*falling);
}

TEST(MapLegend, NumericMapping)
{
    auto legend = Linear(4, false);
    // A mapped index counts from the low end. With four classes and the minimum down, 2 is
    // returned as 4 - 1 - 2 = 1; once the minimum is up it is returned as 2.
    legend->NumericMapping()[7.0] = 2;
    EXPECT_EQ(1, legend->GetLegendIndex(7.0));
    EXPECT_EQ(0, legend->GetLegendIndex(7.5));
    EXPECT_TRUE(legend->IsValidValue(7.0));
    // GetValue is asked with the stored index 2, not the mirrored 1, and returns the key mapped to
    // it.
    EXPECT_EQ(7.0, legend->GetValue(2));
    legend->SetStateMinValueUp(true);
    EXPECT_EQ(2, legend->GetLegendIndex(7.0));

    // Indices outside the classes are ignored: the legend's own rule applies.
    for (int bad : {-1, 4, 9, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
    {
        legend->NumericMapping()[0.1] = bad;
        // The linear scale decides instead: 0.1 * 4 = 0.4, so class 0. The value is nevertheless
        // reported as invalid while its key holds a bad index.
        EXPECT_EQ(0, legend->GetLegendIndex(0.1)) << bad;
        EXPECT_FALSE(legend->IsValidValue(0.1)) << bad;
    }
    // NaN is never taken for a key.
    legend->NumericMapping().clear();
    legend->NumericMapping()[0.9] = 1;
    // In a map ordered by <, NaN compares as equivalent to any key, so a plain search could hit
    // 0.9 and return 1. The expected 0 is the class of the display minimum.
    EXPECT_EQ(0, legend->GetLegendIndex(kNaN));

    // Left behind by a legend that shrank.
    legend->NumericMapping()[0.9] = 3;
    legend->SetNClasses(2);
    // The stored 3 no longer fits two classes, so the scale applies: 0.9 * 2 = 1.8, class 1.
    EXPECT_EQ(1, legend->GetLegendIndex(0.9));
    ExpectInClasses(*legend);

    auto intervals = Intervals({{0, 1}, {1, 2}, {2, 3}, {3, 4}});
    intervals->NumericMapping()[3.5] = 3;
    intervals->SetStateMinValueUp(true);
    // The key wins over the bounds, by which 3.5 would now be in class 0.
    EXPECT_EQ(3, intervals->GetLegendIndex(3.5));
    intervals->RemoveLegendItem(0);
    ASSERT_EQ(3, intervals->GetNClasses());
    // The bounds were reversed to [3, 4] ... [0, 1]; without [3, 4], 3.5 lies above the first class.
    EXPECT_EQ(0, intervals->GetLegendIndex(3.5));
    EXPECT_EQ(intervals->GetColorItems()[0], intervals->GetColor(3.5));
}

TEST(MapLegend, RampColours)
{
    // Each entry has its own colour, so a returned colour reveals which palette index was used.
    std::vector<uint32_t> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = Rgb(i, 255 - i, 7);
    auto legend = Linear(10, true);
    legend->SetPalette(palette);
    ASSERT_TRUE(legend->GetStatePaletteColor1Up());
    EXPECT_EQ(palette[0], legend->GetColor(0.0));
    EXPECT_EQ(palette[128], legend->GetColor(0.5));
    EXPECT_EQ(palette[255], legend->GetColor(1.0));
    // An int argument is a class index, not a value. Index 5 of 10 gives the middle of the
    // palette, while 10 and -1 lie outside 0 to 9 and give colour 0.
    EXPECT_EQ(palette[128], legend->GetColor(5));
    EXPECT_EQ(palette[0], legend->GetColor(kNaN));
    EXPECT_EQ(0u, legend->GetColor(10));
    EXPECT_EQ(0u, legend->GetColor(-1));

    // Turning the scale over also turns the ramp over: the minimum now takes the last palette
    // entry.
    legend->SetStateMinValueUp(false);
    EXPECT_EQ(palette[255], legend->GetColor(0.0));
    EXPECT_EQ(palette[0], legend->GetColor(1.0));
}

TEST(MapLegend, GeneratedPaletteSpreadsClasses)
{
    auto legend = Linear(11, false);
    const std::vector<uint32_t> palette = legend->GetPalette();
    ASSERT_EQ(256u, palette.size());
    // The default numeric palette runs from green through yellow in the middle to red.
    EXPECT_EQ(Rgb(0, 255, 0), palette[0]);
    EXPECT_EQ(Rgb(255, 255, 0), palette[127]);
    EXPECT_EQ(Rgb(255, 0, 0), palette[255]);
    // The classes are spread over the whole palette, so the first and last of the 11 take its two
    // ends rather than entries 0 and 10.
    EXPECT_EQ(palette[0], legend->GetColorItems()[0]);
    EXPECT_EQ(palette[255], legend->GetColorItems()[10]);
    EXPECT_EQ(palette[255], legend->GetColor(0.0));
    // The int 10 is a class index again, and this lookup gives entry 23, unlike the class's own
    // item colour, which is entry 255.
    EXPECT_EQ(palette[23], legend->GetColor(10));
    ExpectInClasses(*legend);
}

TEST(MapLegend, IntervalValuesAndLabels)
{
    auto legend = Intervals({{-1e37, 5}, {2, 4}});
    // A bound of -1e37 stands for an open end, so the finite bound 5 serves as the value; a
    // midpoint would be meaningless. The closed class 2 to 4 gives its midpoint 3.
    EXPECT_EQ(5.0, legend->GetValue(0));
    EXPECT_EQ(3.0, legend->GetValue(1));

    auto open = Intervals({{-1e37, 0}, {0, 1e37}});
    open->SetDecimals(1);
    EXPECT_EQ((std::vector<std::string>{"-INF ... 0.0", "0.0 ... INF"}), open->GetNameItems());
    auto both = Intervals({{-1e37, 1e37}});
    EXPECT_EQ("-INF ... INF", both->GetNameItems().at(0));
}

TEST(MapLegend, GeneratedLabels)
{
    auto legend = Linear(10, true);
    legend->SetUnits("m");
    EXPECT_EQ("0.00 ... 0.10 [m]", legend->GetNameItems().at(0));
    legend->SetShowUnits(false);
    EXPECT_EQ("0.00 ... 0.10", legend->GetNameItems().at(0));
    legend->SetShowUnits(true);
    // The unit text is appended, never read as a format.
    legend->SetUnits("%s%n%d");
    EXPECT_EQ("0.90 ... 1.00 [%s%n%d]", legend->GetNameItems().at(9));
    legend->SetUnits("");

    struct Case
    {
        HxMapLegend::HxLabel label;
        const char* text;
    };
    // Class 2 runs from 0.2 to 0.3. Its middle is about 0.25, which one decimal shows as 0.2. The
    // range mode comes last because the checks after the loop rely on it.
    for (const Case& c :
         {Case{HxMapLegend::ELabelLow, "0.2"}, Case{HxMapLegend::ELabelHigh, "0.3"},
          Case{HxMapLegend::ELabelMiddle, "0.2"}, Case{HxMapLegend::ELabelRange, "0.2 ... 0.3"}})
    {
        legend->SetDecimals(1);
        legend->SetStateLabel(c.label);
        EXPECT_EQ(c.text, legend->GetNameItems().at(2)) << c.label;
    }
    // A negative count acts as no decimals, so 0.2 and 0.3 both print as 0.
    legend->SetDecimals(-3);
    EXPECT_EQ("0 ... 0", legend->GetNameItems().at(2));

    // Custom names survive setting changes; going back regenerates.
    legend->SetStateLabel(HxMapLegend::ELabelCustom);
    legend->SetItemName(2, "mine");
    legend->SetDecimals(4);
    EXPECT_EQ("mine", legend->GetNameItems().at(2));
    legend->SetStateLabel(HxMapLegend::ELabelRange);
    EXPECT_EQ("0.2000 ... 0.3000", legend->GetNameItems().at(2));
}

TEST(MapLegend, UnknownLabelModeThrows)
{
    auto legend = Linear(3, true);
    try
    {
        // The cast produces a mode outside the known ones, which is refused while names are being
        // generated.
        legend->SetStateLabel(static_cast<HxMapLegend::HxLabel>(7));
        FAIL() << "an unknown label mode must throw";
    }
    catch (const HxTextException& e)
    {
        EXPECT_STREQ("Logic error in HxMapLegend::GenerateNameItem", e.what());
    }
    // The names are left as they were.
    EXPECT_EQ("0.00 ... 0.33", legend->GetNameItems().at(0));
}

TEST(MapLegend, AddingIntervalsContinuesTheLastClass)
{
    auto legend = Intervals({{10, 20}});
    legend->AddLegendItem("next", Rgb(1, 2, 3));
    ASSERT_EQ(2, legend->GetNClasses());
    // The new interval starts where the last one ends and repeats its width: 10 to 20 is followed
    // by 20 to 30.
    EXPECT_EQ(20.0, legend->GetLo(1));
    EXPECT_EQ(30.0, legend->GetHi(1));
    // The mode switches to custom names; in a generated mode "next" would give way to a range
    // text.
    EXPECT_EQ(HxMapLegend::ELabelCustom, legend->GetStateLabel());
    EXPECT_EQ("next", legend->GetNameItems()[1]);
    EXPECT_EQ(legend->GetColorItems(), legend->GetPalette());
    EXPECT_TRUE(legend->IsCustomPalette());

    // A last class of zero width is continued by another of zero width at the same point.
    auto flat = Intervals({{5, 5}});
    flat->AddLegendItem("same", 0);
    EXPECT_EQ(5.0, flat->GetLo(1));
    EXPECT_EQ(5.0, flat->GetHi(1));
}

TEST(MapLegend, EditingIntervalsKeepsBoundsInStep)
{
    auto legend = Intervals({{0, 1}, {1, 2}, {2, 3}});
    // Unlike adding, inserting makes a class of zero width at a neighbouring bound, here 1 to 1.
    legend->InsertLegendItem(0, "first", Rgb(9, 9, 9));
    ASSERT_EQ(4, legend->GetNClasses());
    EXPECT_EQ(1.0, legend->GetLo(0));
    EXPECT_EQ(1.0, legend->GetHi(0));
    EXPECT_EQ(Rgb(9, 9, 9), legend->GetColorItems()[0]);
    // An index equal to the class count is allowed and appends, here as 3 to 3.
    legend->InsertLegendItem(4, "last", 0);
    EXPECT_EQ(3.0, legend->GetLo(4));
    EXPECT_EQ(3.0, legend->GetHi(4));
    legend->InsertLegendItem(2, "middle", 0);
    EXPECT_EQ(1.0, legend->GetLo(2));
    // The former class 2, from 1 to 2, has moved to index 3 with its bounds intact.
    EXPECT_EQ(1.0, legend->GetLo(3));
    EXPECT_EQ(6, legend->GetNClasses());
    EXPECT_EQ(6u, legend->GetNameItems().size());

    // Bounds and colour travel together: 3 to 3 comes to the front, and 1 to 1 goes to the end
    // with its colour.
    legend->SwapLegendItems(0, 5);
    EXPECT_EQ(3.0, legend->GetLo(0));
    EXPECT_EQ(1.0, legend->GetHi(5));
    EXPECT_EQ(Rgb(9, 9, 9), legend->GetColorItems()[5]);
    legend->RemoveLegendItem(5);
    EXPECT_EQ(5, legend->GetNClasses());
    EXPECT_EQ(5u, legend->GetNameItems().size());
    EXPECT_EQ(legend->GetColorItems(), legend->GetPalette());
    ExpectInClasses(*legend);
}

TEST(MapLegend, SetNClassesExtendsACategoricPalette)
{
    HxMapLegend legend;
    legend.CreateLegend({"a", "b"}, {Rgb(1, 1, 1), Rgb(2, 2, 2)});
    ASSERT_EQ(2u, legend.GetPalette().size());
    // Growing keeps the two given colours and fills the rest from the random palette, wrapping
    // after 256 entries: entry 256 takes random[0] and entry 299 takes random[43].
    legend.SetNClasses(300);
    std::vector<uint32_t> random;
    CreateRandomPalette256(random);
    const std::vector<uint32_t>& palette = legend.GetPalette();
    ASSERT_EQ(300u, palette.size());
    EXPECT_EQ(Rgb(1, 1, 1), palette[0]);
    EXPECT_EQ(Rgb(2, 2, 2), palette[1]);
    for (int m = 2; m < 300; ++m)
        EXPECT_EQ(random[m % 256], palette[m]) << m;
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(palette[i], legend.GetColorItems()[i]) << i;
    EXPECT_EQ(300u, legend.GetNameItems().size());
    // New classes get empty names; only a name list that is short when the names are generated
    // gets "<item k>" entries.
    EXPECT_EQ("", legend.GetNameItems()[299]);

    HxMapLegend ones;
    ones.CreateLegend({"a"}, {Rgb(5, 5, 5)});
    // Set before growing, because with this value type the added entries get the plain number 1
    // instead of random colours.
    ones.SetLegendValueType(1);
    ones.SetNClasses(3);
    EXPECT_EQ((std::vector<uint32_t>{Rgb(5, 5, 5), 1, 1}), ones.GetPalette());
}

TEST(MapLegend, TypeChangesAndMappings)
{
    HxMapLegend legend;
    legend.CreateLegend(Names(4));
    legend.NumericMapping()[2.5] = 1;
    // Changing the type drops the value mapping and derives the display range from the class
    // indices, 0 to 3 for four classes.
    legend.SetLegendType(HxMapLegend::ENumeric);
    EXPECT_TRUE(legend.GetNumericMapping().empty());
    EXPECT_EQ(0.0, legend.GetDisplayMin());
    EXPECT_EQ(3.0, legend.GetDisplayMax());
    EXPECT_EQ(1, legend.GetDecimals());

    legend.SetStateLinearScale(false);
    // Going back to categoric also resets the linear scale, the label mode and the direction,
    // whatever they were before.
    legend.SetLegendType(HxMapLegend::ECategoric);
    EXPECT_TRUE(legend.GetStateLinearScale());
    EXPECT_EQ(HxMapLegend::ELabelCustom, legend.GetStateLabel());
    EXPECT_TRUE(legend.GetStateMinValueUp());

    // Names are looked up without regard to case. Two spellings of one name are stored, and the
    // lookup must give 4, not -1.
    legend.RasterizeMapping()["Forest"] = -1;
    legend.RasterizeMapping()["FOREST"] = 4;
    legend.RasterizeMapping()["water"] = 2;
    double value = 99;
    EXPECT_TRUE(legend.GetMappedValue("forest", value));
    EXPECT_EQ(4, value);
    EXPECT_TRUE(legend.GetMappedValue("Water", value));
    EXPECT_EQ(2, value);
    // 99 is not a mapped value, so finding it afterwards shows that a failed lookup leaves the
    // output argument alone.
    value = 99;
    EXPECT_FALSE(legend.GetMappedValue("sand", value));
    EXPECT_EQ(99, value);

    legend.ClearLegend();
    EXPECT_EQ(0, legend.GetNClasses());
    EXPECT_TRUE(legend.GetRasterizeMapping().empty());
}

TEST(MapLegend, PaletteFileIsReadAtEveryRegeneration)
{
    TempDir dir;
    ScriptedMessageBoxes boxes;
    HxMapLegend::SetPalettesDir(dir.Path().string());
    std::vector<uint32_t> first{Rgb(1, 0, 0), Rgb(2, 0, 0), Rgb(3, 0, 0)};
    ASSERT_TRUE(WriteIdrisiPalette(dir.File("ramp.smp").c_str(), first));

    HxMapLegend legend;
    legend.CreateLegend(Names(3));
    // A bare file name is looked up in the palettes folder set above.
    legend.SetPaletteFile("ramp.smp");
    EXPECT_FALSE(legend.IsCustomPalette());
    EXPECT_EQ(first, legend.GetColorItems());

    std::vector<uint32_t> second{Rgb(7, 0, 0), Rgb(8, 0, 0), Rgb(9, 0, 0)};
    ASSERT_TRUE(WriteIdrisiPalette(dir.File("ramp.smp").c_str(), second));
    // The file on disk has changed by now, but setting a flag to its present value regenerates
    // nothing, so the old colours stay.
    legend.SetStatePaletteColor1Up(true); // unchanged: nothing happens
    EXPECT_EQ(first, legend.GetColorItems());
    // A new class count regenerates the colours and so reads the file again; two classes take its
    // first two entries.
    legend.SetNClasses(2);
    EXPECT_EQ((std::vector<uint32_t>{Rgb(7, 0, 0), Rgb(8, 0, 0)}), legend.GetColorItems());

    // A missing file gives the default palette of the legend type.
    legend.SetPaletteFile("gone.smp");
    std::vector<uint32_t> random;
    CreateRandomPalette256(random);
    EXPECT_EQ(random, legend.GetPalette());

    // The palettes folder is shared by all legends, so it is emptied here before the temporary
    // folder goes away.
    boxes.ChooseFolder("");
    HxMapLegend::SetPalettesDir("/no/such/folder/for/palettes");
}

TEST(MapLegend, OnlyHasChangedNotifiesInOrder)
{
    std::vector<std::string> log;
    HxMapLegend legend;
    legend.HasChanged();
    Recorder a(log, "a"), b(log, "b");
    // Calls follow the order of registration, b before a. The null pointer is ignored, and the
    // second registration of b adds no second call.
    legend.AddObserver(&b);
    legend.AddObserver(&a);
    legend.AddObserver(nullptr);
    legend.AddObserver(&b);
    // These edits notify nobody; a caller has to finish a series of changes with HasChanged.
    legend.SetNClasses(4);
    legend.SetUnits("m");
    legend.AddLegendItem("x", 1);
    EXPECT_TRUE(log.empty());
    legend.HasChanged();
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), log);
    EXPECT_EQ(&legend, a.last);

    log.clear();
    Recorder stranger(log, "stranger");
    // Removing an observer that was never added has no effect on the others.
    legend.DelObserver(&stranger);
    legend.DelObserver(&b);
    legend.HasChanged();
    EXPECT_EQ(std::vector<std::string>{"a"}, log);
}

TEST(MapLegend, DestroyedObserversAndCopiesAreNotCalled)
{
    std::vector<std::string> log;
    HxMapLegend legend;
    Recorder kept(log, "kept");
    {
        // Destroyed at the end of the block while still registered. The next notification must
        // skip it, because its pointer no longer refers to a living object.
        Recorder gone(log, "gone");
        legend.AddObserver(&gone);
        legend.AddObserver(&kept);
    }
    legend.HasChanged();
    EXPECT_EQ(std::vector<std::string>{"kept"}, log);

    log.clear();
    // A copy starts without observers, so its notification does not reach those of the source.
    HxMapLegend copy(legend);
    copy.HasChanged();
    EXPECT_TRUE(log.empty());

    HxMapLegend target;
    Recorder watcher(log, "watcher");
    target.AddObserver(&watcher);
    // Assignment takes over the settings but keeps the target's own observers, and neither it nor
    // self-assignment notifies anyone.
    target = legend;
    const auto& itself = target;
    target = itself;
    EXPECT_TRUE(log.empty());
    target.HasChanged();
    EXPECT_EQ(std::vector<std::string>{"watcher"}, log);

    // A new observer may take the place of a destroyed one.
    log.clear();
    HxMapLegend fresh;
    // Placement new puts both recorders at the same address. If a destroyed observer stayed on the
    // list, the second would look like a duplicate of the first.
    alignas(Recorder) unsigned char storage[sizeof(Recorder)];
    Recorder* first = new (storage) Recorder(log, "first");
    fresh.AddObserver(first);
    first->~Recorder();
    Recorder* second = new (storage) Recorder(log, "second");
    fresh.AddObserver(second);
    fresh.HasChanged();
    EXPECT_EQ(std::vector<std::string>{"second"}, log);
    // Objects made by placement new are not destroyed automatically, so the destructor is called
    // by hand.
    second->~Recorder();
}

TEST(MapLegend, CopiesCarryTheSettings)
{
    auto legend = Intervals({{0, 1}, {1, 5}});
    legend->SetUnits("kg");
    legend->SetExtra(42);
    // The copy must carry this mapping as well; the lookup of 9.0 below gives 2 - 1 - 1 = 0. By
    // the intervals alone 9.0 would lie above 5 and give class 1.
    legend->NumericMapping()[9.0] = 1;
    HxMapLegend copy(*legend);
    EXPECT_EQ(legend->GetNameItems(), copy.GetNameItems());
    EXPECT_EQ(legend->GetColorItems(), copy.GetColorItems());
    EXPECT_EQ(5.0, copy.GetHi(1));
    EXPECT_EQ(42, copy.GetExtra());
    EXPECT_TRUE(copy.HasExtra());
    EXPECT_EQ(0, copy.GetLegendIndex(9.0)); // class 1 of 2, counted from the top
    // Resets settings such as the extra value and the units but keeps the classes, unlike
    // ClearLegend.
    copy.SetDefaultValues();
    EXPECT_FALSE(copy.HasExtra());
    EXPECT_EQ("", copy.GetUnits());
    EXPECT_EQ(2, copy.GetNClasses());
}

} // namespace HxMapLegendTests
