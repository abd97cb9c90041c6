// The plug-in grids' column headers without windows: their texts broken onto lines and the widths of
// columns that share a grid's width.

#include "HxGridHeaders.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace HxGridHeadersTests
{

using Parcelia::FitColumnWidths;
using Parcelia::HxHeaderNeed;
using Parcelia::WrapHeaderText;

namespace
{

/// Ten pixels a character, spaces included.
int Measure(const std::string& text)
{
    return 10 * static_cast<int>(text.size());
}

int Sum(const std::vector<int>& widths)
{
    return std::accumulate(widths.begin(), widths.end(), 0);
}

} // namespace

TEST(HxGridHeaders, TextsBreakAtTheirSpacesIntoLinesOfTheWidthAndKeepEveryWordWhole)
{
    struct Case
    {
        std::string text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"Extensive cropland", 180, {"Extensive cropland"}},
        {"Extensive cropland", 179, {"Extensive", "cropland"}},
        // A word wider than the column stands alone, whole: the column is widened for it.
        {"Extensive cropland", 50, {"Extensive", "cropland"}},
        {"Demand for land use services", 120, {"Demand for", "land use", "services"}},
        {"  Land   use  ", 1000, {"Land use"}},
        {"Forest", 0, {"Forest"}},
        {"", 100, {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapHeaderText(c.text, c.width, Measure), c.lines) << c.text << " in " << c.width;
    EXPECT_EQ(Parcelia::WidestHeaderWord("Grassland mosaic", Measure), 90);
    EXPECT_EQ(Parcelia::WidestHeaderWord(" ", Measure), 0);
}

TEST(HxGridHeaders, ColumnsShareTheWidthInProportionButNeverNarrowerThanTheirHeaders)
{
    // Headers as the conversion matrix's: "Forest", "Grassland mosaic", "Extensive cropland",
    // "Intensive cropland".
    const std::vector<HxHeaderNeed> matrix = {{60, 60}, {140, 90}, {150, 90}, {145, 90}};
    struct Case
    {
        const char* what;
        std::vector<int> weights;
        std::vector<HxHeaderNeed> needs;
        int available;
        std::vector<int> widths;
    } cases[] = {
        {"no header texts: plain shares", {100, 50, 50}, {}, 400, {200, 100, 100}},
        {"headers without text need nothing", {25, 100}, {{0, 0}, {80, 80}}, 250, {50, 200}},
        {"every header fits its share", {100, 100, 100, 100}, matrix, 800, {200, 200, 200, 200}},
        // Shares of 146 are too narrow for two headers on one line: they are given their lines and
        // the other two share what is left.
        {"the long headers on one line", {100, 100, 100, 100}, matrix, 584, {144, 145, 150, 145}},
        {"too narrow for one line: the widest words", {200, 100, 100, 100}, matrix, 400, {130, 90, 90, 90}},
        // One line for "Distance to roads" would leave the check boxes and the names 16 pixels.
        {"one line would squeeze the others",
         {25, 100, 100, 100},
         {{0, 0}, {0, 0}, {50, 50}, {150, 70}},
         216,
         {16, 64, 66, 70}},
    };
    for (const Case& c : cases)
    {
        const std::vector<int> widths = FitColumnWidths(c.weights, c.needs, c.available);
        EXPECT_EQ(widths, c.widths) << c.what;
        EXPECT_EQ(Sum(widths), c.available) << c.what;
    }

    // Not even the widest words fit: every column keeps its word and the columns are wider than the
    // grid, which then scrolls sideways.
    const std::vector<int> widths = FitColumnWidths({100, 100, 100, 100}, matrix, 300);
    EXPECT_EQ(widths, (std::vector<int>{75, 90, 90, 90}));
    // A single word wider than the others could spare: it is given, and the others keep their shares.
    EXPECT_EQ(FitColumnWidths({100, 100, 100}, {{0, 0}, {0, 0}, {250, 250}}, 300),
              (std::vector<int>{100, 100, 250}));
    EXPECT_TRUE(FitColumnWidths({}, {}, 300).empty());
}

} // namespace HxGridHeadersTests
