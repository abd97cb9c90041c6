/*
 * Checks the page logic for three kinds of layer list: suitability, exclusion and area
 * restriction. A test typically binds an HxLayerLists to the controller of a fresh project, edits
 * through it, and reads the outcome back from the table it makes or from the project's interface
 * ports. Edits show there at once, and the block itself takes them only when the controller
 * processes the UI changes. Two lists have a companion value that must move with them: the
 * regression rows for suitability layers and the selected index for exclusion layers. The last
 * test covers the wording that DescribeBlockFile derives from the same layers.
 */
#include "HxLayerLists.h"
#include "ParceliaUITestBlock.h"

#include <gtest/gtest.h>

namespace HxLayerListsTests
{

using LandweaveLib::File::HxFileName;
using Parcelia::HxLayerListKind;
using Parcelia::HxLayerLists;
using Parcelia::HxLayerRecord;
using Parcelia::HxPageCellKind;
using Parcelia::HxPageTable;
using Rows = std::vector<std::vector<double>>;

namespace
{

// What one kind of page is expected to show. The entries of Cases are filled by position, so a new
// field or a changed order here must be repeated in each of them.
struct ListCase
{
    HxLayerListKind kind;
    const char* port;
    const char* label;
    std::vector<std::string> headers;
    // Number of table rows before the first layer, so layer i stands in row firstRow + i. It is 1
    // only for the exclusion page, and the test also uses that to expect radio cells instead of
    // check cells.
    int firstRow;
    const char* windowPrefix;
    const char* titlePrefix;
    // Whether AddLayer is expected to store its paths with the "." and ".." parts resolved, or
    // exactly as given.
    bool normalised;
};

const ListCase Cases[] = {
    {HxLayerListKind::Suitability,
     "SuitabilityLayers",
     "Suitability layers:",
     {"", "Layer name", "File", ""},
     0,
     "suit_map_",
     "Suitability for ",
     true},
    {HxLayerListKind::Exclusion,
     "ExclusionLayers",
     "Exclusion layers:",
     {"", "Layer name", "File", "Show"},
     1,
     "suit_map_",
     "Suitability for ",
     false},
    {HxLayerListKind::AreaRestriction,
     "AreaRestrictionLayers",
     "Area restriction layers:",
     {"", "Layer name", "ID", "File", ""},
     0,
     "ar_",
     "Area restriction for ",
     true},
};

std::vector<std::string> Headers(const HxPageTable& table)
{
    std::vector<std::string> headers;
    for (const auto& column : table.columns)
        headers.push_back(column.header);
    return headers;
}

// Gives an empty string when the cell holds another type than text, so a wrong type shows up as a
// failed comparison rather than an exception.
std::string Text(const Parcelia::HxPageCell& cell)
{
    const auto* text = std::get_if<std::string>(&cell.value);
    return text ? *text : std::string();
}

// The paths carry redundant parts on purpose, so that a normalised path differs from a plain one:
// "/maps/./x/../Slope.asc" resolves to "/maps/Slope.asc".
HxLayerRecord Layer(const std::string& name)
{
    return {name, HxFileName("/maps/./x/../" + name + ".asc"), HxFileName("/legends/./" + name + ".txt")};
}

// Returns by value, so the result is a snapshot that later edits of the list leave alone.
std::vector<HxLayerRecord> Layers(const HxLayerLists& lists)
{
    return lists.GetLayers();
}

std::vector<std::string> Names(const HxLayerLists& lists)
{
    std::vector<std::string> names;
    for (const HxLayerRecord& layer : lists.GetLayers())
        names.push_back(layer.name);
    return names;
}

} // namespace

// Runs the same steps for each entry of Cases, with a new project every time so that no layers
// carry over.
TEST(HxLayerLists, EachPageShowsItsHeaderAddsNormalisedOrPlainLayersAndOpensTheirMaps)
{
    for (const ListCase& c : Cases)
    {
        SCOPED_TRACE(c.port);
        ParceliaUITest::PagesProject project;
        HxLayerLists lists(c.kind);
        EXPECT_STREQ(lists.GetInfo().label, c.label);
        lists.Bind(&project.controller);
        ASSERT_TRUE(lists.IsBound());

        // An empty list: the header, and on the exclusion page the row without exclusions.
        HxPageTable table = lists.MakeTable();
        EXPECT_EQ(Headers(table), c.headers);
        ASSERT_EQ(static_cast<int>(table.rows.size()), c.firstRow);
        if (c.firstRow == 1)
        {
            EXPECT_EQ(table.rows[0][0].kind, HxPageCellKind::Radio);
            EXPECT_EQ(Text(table.rows[0][1]), "Normal region map (no exclusions)");
        }

        // A reference to a running counter: the check after the first AddLayer reads the updated
        // number without asking again.
        int& changes = project.CountChanges(c.port);
        ASSERT_TRUE(lists.AddLayer(Layer("Slope")));
        EXPECT_EQ(changes, 1);
        // The same name a second time is accepted, since names need not be unique; the list then
        // holds two separate layers.
        ASSERT_TRUE(lists.AddLayer(Layer("Slope")));
        const std::vector<HxLayerRecord> layers = Layers(lists);
        ASSERT_EQ(layers.size(), 2u);
        EXPECT_EQ(layers[0].file.GetString(), c.normalised ? "/maps/Slope.asc" : "/maps/./x/../Slope.asc");
        EXPECT_EQ(layers[0].legend.GetString(), c.normalised ? "/legends/Slope.txt" : "/legends/./Slope.txt");

        table = lists.MakeTable();
        ASSERT_EQ(static_cast<int>(table.rows.size()), c.firstRow + 2);
        for (int i = 0; i < 2; ++i)
        {
            const auto& row = table.rows[c.firstRow + i];
            EXPECT_EQ(row[0].kind, c.firstRow == 1 ? HxPageCellKind::Radio : HxPageCellKind::Check);
            EXPECT_EQ(Text(row[1]), "Slope");
            EXPECT_TRUE(row[1].readOnly);
            // The map cell is taken from the end of the row because the ID column of the area
            // restriction page shifts the columns before it.
            const auto& show = row.back();
            EXPECT_EQ(show.kind, HxPageCellKind::Map);
            EXPECT_EQ(Text(show), "Show");
            // Two layers of one name share one map window.
            EXPECT_EQ(show.map.windowId, std::string(c.windowPrefix) + "Slope");
            EXPECT_EQ(show.map.title, std::string(c.titlePrefix) + "Slope");
            EXPECT_EQ(show.map.map.GetString(), layers[i].file.GetString());
            if (c.kind == HxLayerListKind::AreaRestriction)
            {
                // The ID is the layer's position counted from 0. The cast matters: variants
                // compare equal only when they hold the same type, so an int 0 would not match a
                // long 0.
                EXPECT_EQ(row[2].value, Parcelia::HxGridValue(static_cast<long>(i)));
            }
        }

        // A refresh from the parameter while the edit is pending keeps the edit.
        project.controller.FindInterfacePort(c.port, "Parcelia")->RefreshCachedValue();
        EXPECT_EQ(Layers(lists).size(), 2u);
    }
}

// The window id depends on the layer's name and a prefix these two pages share. The layer is in
// row 0 of the suitability table but in row 1 of the exclusion table, below the row without
// exclusions.
TEST(HxLayerLists, AnExclusionAndASuitabilityLayerOfOneNameOpenTheSameWindow)
{
    ParceliaUITest::PagesProject project;
    HxLayerLists suitability(HxLayerListKind::Suitability), exclusion(HxLayerListKind::Exclusion);
    suitability.Bind(&project.controller);
    exclusion.Bind(&project.controller);
    suitability.AddLayer(Layer("Roads"));
    exclusion.AddLayer(Layer("Roads"));
    EXPECT_EQ(suitability.MakeTable().rows[0].back().map.windowId,
              exclusion.MakeTable().rows[1].back().map.windowId);
}

// Each regression row holds a constant followed by one coefficient per layer, so the coefficient
// of layer i stands at index i + 1. Adding or removing a layer has to edit the rows as well, or
// later coefficients would belong to the wrong layers.
TEST(HxLayerLists, SuitabilityLayersKeepTheRegressionRowsInStep)
{
    ParceliaUITest::PagesProject project;
    HxLayerLists lists(HxLayerListKind::Suitability);
    lists.Bind(&project.controller);
    // The first layer: every row becomes its old constant and a coefficient 0.0.
    ASSERT_TRUE(lists.AddLayer(Layer("a")));
    EXPECT_EQ(project.Cached<Rows>("SuitabilityRegressionParameters"), (Rows{{1, 0}, {2, 0}, {3, 0}}));

    // Four layers; removing layers 1 and 3 removes coefficients 2 and 4 and keeps the rest in order.
    for (const char* name : {"b", "c", "d"})
        lists.AddLayer(Layer(name));
    // Distinct values make it visible which entries go: without indices 2 and 4, {10, 11, 12, 13,
    // 14} becomes {10, 11, 13}. The third row is shorter than the layer count on purpose.
    project.Interface<Rows>("SuitabilityRegressionParameters")
        .SetValue({{10, 11, 12, 13, 14}, {20, 21, 22, 23, 24}, {30, 31}});
    // Both numbers are positions in the list before the removal. Were 1 removed first and 3 then
    // applied to the shortened a, c, d, layer d would wrongly stay.
    lists.RemoveChecked({3, 1});
    EXPECT_EQ(Names(lists), (std::vector<std::string>{"a", "c"}));
    // The short row loses only the entries it has.
    EXPECT_EQ(project.Cached<Rows>("SuitabilityRegressionParameters"),
              (Rows{{10, 11, 13}, {20, 21, 23}, {30, 31}}));

    // Nothing checked: both lists are written back unchanged.
    int& layerChanges = project.CountChanges("SuitabilityLayers");
    // Both counters start here, after the earlier edits, so a single write of each list gives 1.
    int& rowChanges = project.CountChanges("SuitabilityRegressionParameters");
    lists.RemoveChecked({});
    EXPECT_EQ(layerChanges, 1);
    EXPECT_EQ(rowChanges, 1);
    EXPECT_EQ(Names(lists), (std::vector<std::string>{"a", "c"}));
    // Rows past the list remove nothing.
    lists.RemoveChecked({7, -1});
    EXPECT_EQ(Names(lists), (std::vector<std::string>{"a", "c"}));

    // The model takes the edits at its next pass.
    project.controller.ProcessUIChanges();
    EXPECT_EQ(project.block->suitabilityLayers.GetValue().size(), 2u);
}

// The page's rows are one ahead of the layer indices: row 0 stands for no exclusions and index -1,
// and row r for layer r - 1.
TEST(HxLayerLists, TheExclusionPageChoosesAndRemovesByRowAndKeepsTheChoiceInStep)
{
    ParceliaUITest::PagesProject project;
    HxLayerLists lists(HxLayerListKind::Exclusion);
    lists.Bind(&project.controller);
    for (const char* name : {"a", "b", "c"})
        lists.AddLayer(Layer(name));
    auto& selected = project.Interface<int>("SelectedExclusionLayer");

    struct ChoiceCase
    {
        int selected;
        int chosenRow;
    };
    // With three layers the valid selections run from -1 to 2. The values 3 and -5 lie just past
    // and below that range and give no chosen row, which is reported as -1.
    for (const ChoiceCase& c :
         {ChoiceCase{-1, 0}, ChoiceCase{0, 1}, ChoiceCase{2, 3}, ChoiceCase{3, -1}, ChoiceCase{-5, -1}})
    {
        selected.SetValue(c.selected);
        EXPECT_EQ(lists.GetChosenRow(), c.chosenRow) << c.selected;
        const HxPageTable table = lists.MakeTable();
        // Exactly the chosen row's radio cell is set. For a chosen row of -1 no row matches, so
        // every cell must be false.
        for (std::size_t row = 0; row < table.rows.size(); ++row)
            EXPECT_EQ(table.rows[row][0].value, Parcelia::HxGridValue(static_cast<int>(row) == c.chosenRow));
    }

    lists.ChooseRow(2);
    EXPECT_EQ(selected.GetValue(), 1);
    lists.ChooseRow(0);
    EXPECT_EQ(selected.GetValue(), -1);

    // The row counts table rows, while both selected values are layer indices.
    struct RemoveCase
    {
        int selected;
        int row;
        bool removed;
        int selectedAfter;
        std::vector<std::string> names;
    };
    // Removing a layer before the chosen one lowers the index so that it still names the same
    // layer: with c selected as 2, removing row 1 (a) leaves c at index 1. Removing the chosen
    // layer itself falls back to -1.
    const RemoveCase removals[] = {
        {1, 0, false, 1, {"a", "b", "c"}}, // the row without exclusions has no layer
        {1, 4, false, 1, {"a", "b", "c"}}, // past the last layer
        {1, 2, true, -1, {"a", "c"}},      // the chosen layer
        {2, 1, true, 1, {"b", "c"}},       // a layer before the chosen one
        {0, 3, true, 0, {"a", "b"}},       // a layer after it
    };
    for (const RemoveCase& c : removals)
    {
        // Each case starts from its own list and project, because a removal changes both the
        // layers and the selection.
        HxLayerLists fresh(HxLayerListKind::Exclusion);
        ParceliaUITest::PagesProject other;
        fresh.Bind(&other.controller);
        for (const char* name : {"a", "b", "c"})
            fresh.AddLayer(Layer(name));
        other.Interface<int>("SelectedExclusionLayer").SetValue(c.selected);
        EXPECT_EQ(fresh.RemoveRow(c.row), c.removed) << c.row;
        EXPECT_EQ(other.Cached<int>("SelectedExclusionLayer"), c.selectedAfter) << c.row;
        EXPECT_EQ(Names(fresh), c.names) << c.row;
    }
}

// An unbound page must accept every call: edits report false or do nothing, and the chosen row is
// -1.
TEST(HxLayerLists, WithoutAControllerOrPortThePageShowsAnEmptyGridAndChangesNothing)
{
    for (const ListCase& c : Cases)
    {
        HxLayerLists lists(c.kind);
        lists.Bind(nullptr);
        EXPECT_FALSE(lists.IsBound());
        EXPECT_TRUE(lists.MakeTable().rows.empty());
        EXPECT_FALSE(lists.AddLayer(Layer("a")));
        lists.RemoveChecked({0});
        EXPECT_FALSE(lists.RemoveRow(1));
        lists.ChooseRow(1);
        EXPECT_EQ(lists.GetChosenRow(), -1);
    }
    // A block without the ports.
    HxModelController controller;
    controller.AddModelBlock(*new ParceliaUITest::PortBlock());
    HxLayerLists lists(HxLayerListKind::Suitability);
    lists.Bind(&controller);
    // A controller alone is not enough to be bound; the page's port must be found on it too.
    EXPECT_FALSE(lists.IsBound());
    EXPECT_FALSE(lists.AddLayer(Layer("a")));
}

// The export dialog's rows read the block's files in the pages' words: the layers by the names
// they have now, with their page.
TEST(HxLayerLists, TheBlocksFilesReadAsThePagesNameThem)
{
    ParceliaUITest::PagesProject project;
    // The list object ends with each pass of the loop, yet the layers remain, because they live in
    // the project's ports and DescribeBlockFile reads them through the controller.
    for (const HxLayerListKind kind :
         {HxLayerListKind::Suitability, HxLayerListKind::Exclusion, HxLayerListKind::AreaRestriction})
    {
        HxLayerLists lists(kind);
        lists.Bind(&project.controller);
        ASSERT_TRUE(lists.AddLayer(Layer("Slope")));
        // The unnamed second layer brings out the fallback wording, which counts from 1: index 1
        // reads as "Layer 2".
        ASSERT_TRUE(lists.AddLayer(Layer("")));
    }
    // A layer's description is made of port name, index from 0 and file kind. Each list has two
    // layers, so index 2 is the first without one; the twenty-digit index exceeds 64 bits and must
    // be turned down rather than wrap round to a real layer.
    const struct
    {
        const char* description;
        const char* words;
    } cases[] = {
        {"InitialLandSystemMap_map", "Initial land use map"},
        {"RegionMap_map", "Normal region map (no exclusions)"},
        {"SuitabilityLayers_0_map", "Slope (Suitability layers)"},
        {"SuitabilityLayers_0_legend", "Legend of Slope (Suitability layers)"},
        {"ExclusionLayers_0_map", "Slope (Exclusion layers)"},
        {"AreaRestrictionLayers_1_map", "Layer 2 (Area restriction layers)"},
        // What no page shows, or no layer has, keeps its description.
        {"SuitabilityLayers_2_map", "SuitabilityLayers_2_map"},
        {"SuitabilityLayers_0_other", "SuitabilityLayers_0_other"},
        {"SuitabilityLayers_x_map", "SuitabilityLayers_x_map"},
        {"SuitabilityLayers_99999999999999999999_map", "SuitabilityLayers_99999999999999999999_map"},
        {"WorkingDirectory_folder", "WorkingDirectory_folder"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parcelia::DescribeBlockFile(&project.controller, c.description), c.words) << c.description;
    // Without a model the layers have no names.
    EXPECT_EQ(Parcelia::DescribeBlockFile(nullptr, "SuitabilityLayers_0_map"), "SuitabilityLayers_0_map");
    // The wording for the initial land use map is fixed, so it needs no controller.
    EXPECT_EQ(Parcelia::DescribeBlockFile(nullptr, "InitialLandSystemMap_map"), "Initial land use map");
}

} // namespace HxLayerListsTests
