/*
 * Checks the table of one raster cell's values over time, with a row per recorded time and a
 * column per chosen map. The two static helpers come first: the text of a cell value and the
 * filter that decides which times are kept. The later cases drive the instance: AddMap looks a
 * block and map id up through the controller, Record reads the current cell of the resolved maps,
 * and SetCell, RemoveMaps and MapsUpdated drop or reshape what was kept. The expected values rest
 * on the cells of the shared MapTest model.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapCellOutputModel.h"

#include "HxMapTestModel.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <climits>

namespace HxRasterMapCellOutputModelTests
{
using boost::posix_time::ptime;
using boost::posix_time::time_from_string;
using Model = HxRasterMapCellOutputModel;

namespace
{
// The text has the form "2000-02-17 10:00:00", with an optional fraction, so a trailing ".5" means
// half a second.
ptime At(const char* text)
{
    return time_from_string(text);
}

// at() throws when the row does not exist, so a missing record fails the test instead of reading
// past the end.
std::vector<std::string> Values(const Model& model, std::size_t record)
{
    return model.GetRecords().at(record).second;
}
} // namespace

TEST(HxRasterMapCellOutputModel, ValueTextsByCellType)
{
    MapTest::Model model;
    // The cell values are handed over as double, which holds UINT_MAX exactly. The expected
    // "4294967295" shows that integer cells are not cut to six significant digits, as the double
    // below is.
    auto uintMap = RasterTest::MakeMap<unsigned int>(RasterTest::EInMemory, 1, 1, {double(UINT_MAX)});
    auto shortMap = RasterTest::MakeMap<short>(RasterTest::EInMemory, 1, 1, {-32768});
    auto ushortMap = RasterTest::MakeMap<unsigned short>(RasterTest::EInMemory, 1, 1, {65535});
    // A negative value with a three-digit exponent gives the longest text here: "-1.23457e-300"
    // has 13 characters, within the 15 allowed below.
    auto tinyMap = RasterTest::MakeMap<double>(RasterTest::EInMemory, 1, 1, {-1.2345678901234e-300});
    const struct
    {
        const HxMap* map;
        // Row -1, row 2 and column 3 give "no data" like the cell at 1,1, so a caller may pass a
        // position outside the map. A stored -1, as in the regions map, is an ordinary value and
        // is printed.
        int row;
        int column;
        std::string text;
    } cases[] = {
        {model.landUseMap.get(), 0, 0, "1"},        {model.landUseMap.get(), 1, 1, "no data"},
        {model.landUseMap.get(), 2, 0, "no data"},  {model.landUseMap.get(), 0, 3, "no data"},
        {model.landUseMap.get(), -1, 0, "no data"}, {model.suitability0.get(), 0, 1, "0.25"},
        {model.suitability1.get(), 1, 2, "12"},     {model.zones.get(), 1, 0, "2"},
        {model.regions.get(), 0, 0, "-1"},          {uintMap.get(), 0, 0, "4294967295"},
        {shortMap.get(), 0, 0, "-32768"},           {ushortMap.get(), 0, 0, "65535"},
        {tinyMap.get(), 0, 0, "-1.23457e-300"},
    };
    for (const auto& c : cases)
    {
        const std::string text = Model::ValueText(*c.map, c.row, c.column);
        EXPECT_EQ(text, c.text) << c.row << "," << c.column;
        EXPECT_LE(text.size(), 15u);
    }
}

// A time passes when it lies exactly at the start of its period: 1 January at midnight for yearly,
// the first of a month at midnight for monthly, midnight for daily and the full hour for hourly.
// Even a millisecond past midnight fails the daily filter.
TEST(HxRasterMapCellOutputModel, FrequencyFilter)
{
    const struct
    {
        int frequency;
        const char* time;
        bool passes;
    } cases[] = {
        {Model::EUnlimited, "2000-03-05 10:30:01", true}, {Model::EYearly, "2000-01-01 00:00:00", true},
        {Model::EYearly, "2000-01-02 00:00:00", false},   {Model::EYearly, "2000-01-01 00:00:01", false},
        {Model::EYearly, "2000-02-01 00:00:00", false},   {Model::EMonthly, "2000-02-01 00:00:00", true},
        {Model::EMonthly, "2000-02-02 00:00:00", false},  {Model::EMonthly, "2000-02-01 12:00:00", false},
        {Model::EDaily, "2000-02-17 00:00:00", true},     {Model::EDaily, "2000-02-17 00:00:00.001", false},
        {Model::EHourly, "2000-02-17 10:00:00", true},    {Model::EHourly, "2000-02-17 10:30:00", false},
        {Model::EHourly, "2000-02-17 10:00:00.5", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Model::Passes(At(c.time), c.frequency), c.passes) << c.frequency << " " << c.time;
    EXPECT_EQ(Model::FrequencyTexts(),
              (std::vector<std::string>{"Unlimited", "Yearly", "Monthly", "Daily", "Hourly"}));
}

TEST(HxRasterMapCellOutputModel, RecordsStepsOfTheResolvedMaps)
{
    MapTest::Model model;
    Model cells;
    // Without a map there is no column to fill, so Record refuses even though the new model has
    // not been given a filter.
    EXPECT_FALSE(cells.Record(At("2000-01-01 00:00:00"), HxModelController::EStep)) << "no maps, no records";
    cells.AddMap("land_use", HxMapElement::MapID("LandUse"), model.controller);
    cells.AddMap("region", HxMapElement::MapID("Regions"), model.controller);
    // An id that matches no block still takes a column, with an empty header and empty values. The
    // column count therefore follows the AddMap calls, not what could be resolved.
    cells.AddMap("nowhere", HxMapElement::MapID("Unknown"), model.controller);
    EXPECT_EQ(cells.GetHeaders(), (std::vector<std::string>{"Land use", "Regions", ""}));

    cells.SetFrequency(Model::EYearly);
    // Only the yearly filter decides here: 1 January is recorded and the day after is refused.
    EXPECT_TRUE(cells.Record(At("2001-01-01 00:00:00"), HxModelController::EStep));
    EXPECT_FALSE(cells.Record(At("2001-01-02 00:00:00"), HxModelController::EStep));
    cells.SetFrequency(Model::EUnlimited);
    // This time is earlier than the one already stored, so it has to be inserted before it. The
    // update phase records just as a step does.
    EXPECT_TRUE(cells.Record(At("2000-01-01 00:00:00"), HxModelController::EUpdate));
    ASSERT_EQ(cells.GetRecordCount(), 2u) << "the frequency change kept the records";
    EXPECT_EQ(cells.GetRecords()[0].first, At("2000-01-01 00:00:00")) << "in time order";
    EXPECT_EQ(Values(cells, 0), (std::vector<std::string>{"1", "-1", ""}));

    // A step at a recorded time overwrites its row.
    *model.landUseMap->beginRow(0) = 42.0f;
    EXPECT_TRUE(cells.Record(At("2000-01-01 00:00:00"), HxModelController::EStep));
    EXPECT_EQ(cells.GetRecordCount(), 2u);
    EXPECT_EQ(Values(cells, 0), (std::vector<std::string>{"42", "-1", ""}));

    // Another cell drops the records; the same cell does not.
    EXPECT_FALSE(cells.SetCell(0, 0));
    EXPECT_EQ(cells.GetRecordCount(), 2u);
    // The kept rows hold values of the old cell and would be wrong under the new one, so they have
    // to go.
    EXPECT_TRUE(cells.SetCell(1, 1));
    EXPECT_EQ(cells.GetRecordCount(), 0u);
    cells.Record(At("2002-01-01 00:00:00"), HxModelController::EStep);
    EXPECT_EQ(Values(cells, 0), (std::vector<std::string>{"no data", "5", ""}));

    // A reset empties the table and records its own time when it passes the filter.
    cells.Record(At("2003-01-01 00:00:00"), HxModelController::EStep);
    cells.SetFrequency(Model::EYearly);
    EXPECT_TRUE(cells.Record(At("2000-01-01 00:00:00"), HxModelController::EReset));
    ASSERT_EQ(cells.GetRecordCount(), 1u);
    EXPECT_EQ(cells.GetRecords()[0].first, At("2000-01-01 00:00:00"));
    // The reset empties the table before the filter is asked: 1 June fails the yearly filter, so
    // nothing is recorded, yet the earlier row is gone.
    EXPECT_FALSE(cells.Record(At("2000-06-01 00:00:00"), HxModelController::EReset));
    EXPECT_EQ(cells.GetRecordCount(), 0u);
}

TEST(HxRasterMapCellOutputModel, AddingAndRemovingMapsKeepsTheValuesInColumnOrder)
{
    MapTest::Model model;
    Model cells;
    cells.AddMap("land_use", HxMapElement::MapID("LandUse"), model.controller);
    cells.Record(At("2000-01-01 00:00:00"), HxModelController::EStep);
    // The same block may appear twice with different map ids, so a column is identified by the
    // pair and not by the block alone.
    cells.AddMap("land_use", HxMapElement::MapID("Suit", 1), model.controller);
    cells.AddMap("region", HxMapElement::MapID("Regions"), model.controller);
    EXPECT_EQ(Values(cells, 0), (std::vector<std::string>{"1", "", ""})) << "new maps start empty";
    // The second row is recorded with all three maps present, so it is filled while the first
    // keeps its gaps.
    cells.Record(At("2001-01-01 00:00:00"), HxModelController::EStep);
    EXPECT_EQ(Values(cells, 1), (std::vector<std::string>{"1", "7", "-1"}));

    // The argument holds column indices. Index 1 is the second land use column, so the row "1",
    // "7", "-1" becomes "1", "-1" and the headers shrink with it.
    cells.RemoveMaps({1});
    EXPECT_EQ(cells.GetHeaders(), (std::vector<std::string>{"Land use", "Regions"}));
    EXPECT_EQ(Values(cells, 0), (std::vector<std::string>{"1", ""}));
    EXPECT_EQ(Values(cells, 1), (std::vector<std::string>{"1", "-1"}));
    // Both indices refer to the list as it was before the call. Taking out column 0 first and then
    // applying index 1 to the shortened list would miss "Regions". With the last map gone, the
    // records go too.
    cells.RemoveMaps({0, 1});
    EXPECT_EQ(cells.GetMapCount(), 0u);
    EXPECT_EQ(cells.GetRecordCount(), 0u);

    EXPECT_EQ(Model::RemoveQuestion({"Land use", "Regions"}),
              "Would you like to remove the following maps from the table?\n- Land use\n- Regions\n");
}

TEST(HxRasterMapCellOutputModel, UpdatedMapsAreForgottenAtOnce)
{
    MapTest::Model model;
    Model cells;
    // Publishing elements reaches the table through this signal. The handler holds cells by
    // reference, so the signal must not be emitted once cells is gone.
    model.controller.m_MapsUpdated.connect([&cells] { cells.MapsUpdated(); });
    cells.AddMap("land_use", HxMapElement::MapID("LandUse"), model.controller);
    cells.AddMap("region", HxMapElement::MapID("Regions"), model.controller);
    EXPECT_FALSE(cells.NeedsResolve());

    // The block drops its elements: a step before the next resolve reads none of them.
    model.landUse->Publish({});
    EXPECT_TRUE(cells.NeedsResolve());
    // Both headers are blank although only the land use block changed: MapsUpdated forgets all
    // resolved elements, because it is not told which ones went.
    EXPECT_EQ(cells.GetHeaders(), (std::vector<std::string>{"", ""}));
    // A step in this state still adds a row with one empty value per column, so the row width
    // keeps matching the map count.
    cells.Record(At("2000-01-01 00:00:00"), HxModelController::EStep);
    EXPECT_EQ(Values(cells, 0), (std::vector<std::string>{"", ""}));

    // Resolving looks the stored ids up again. "Regions" is found, while the land use block no
    // longer publishes its map, so that column stays empty but is not removed.
    EXPECT_TRUE(cells.Resolve(model.controller));
    EXPECT_FALSE(cells.Resolve(model.controller)) << "only when asked for";
    EXPECT_EQ(cells.GetHeaders(), (std::vector<std::string>{"", "Regions"}));
    // Recording the same time again overwrites the blank row, so row 0 now shows the region value.
    cells.Record(At("2000-01-01 00:00:00"), HxModelController::EStep);
    EXPECT_EQ(Values(cells, 0), (std::vector<std::string>{"", "-1"}));
}

} // namespace HxRasterMapCellOutputModelTests
