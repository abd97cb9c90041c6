// The cell output's records written by a stepping worker while the window thread changes the map
// list, the cell and the frequency and reads the table.

#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapCellOutputModel.h"

#include "HxMapTestModel.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace HxRasterMapCellOutputThreadTests
{
// The worker emits steps without pause while this thread runs 300 rounds of edits. Each round adds
// the region map as column 1 and removes it at the end, so the list swings between one and two
// maps.
TEST(HxRasterMapCellOutputModel, StepsAndTableChangesTakeTurns)
{
    MapTest::Model model;
    HxRasterMapCellOutputModel cells;
    model.controller.m_StepDone.connect(
        [&cells](boost::posix_time::ptime time, HxModelController::ComputationPhase phase)
        { cells.Record(time, phase); });
    cells.AddMap("land_use", HxMapElement::MapID("LandUse"), model.controller);
    std::atomic<bool> stop{false};
    std::thread worker(
        [&]
        {
            // The offset runs from 0 to 4999 hours and then repeats, so rows are overwritten as
            // well as added. Step 0 and each 997th after it is a reset, which empties the table in
            // the middle of the edits.
            const boost::posix_time::ptime start(boost::gregorian::date(2000, 1, 1));
            for (int step = 0; !stop; ++step)
                model.controller.m_StepDone.emit(start + boost::posix_time::hours(step % 5000),
                                                 step % 997 == 0 ? HxModelController::EReset
                                                                 : HxModelController::EStep);
        });
    for (int i = 0; i < 300; ++i)
    {
        cells.AddMap("region", HxMapElement::MapID("Regions"), model.controller);
        // The values 0 to 4 run through the five frequencies, so the filter changes under the
        // worker too.
        cells.SetFrequency(i % 5);
        cells.SetCell(i % 2, i % 3);
        cells.MapsUpdated();
        cells.Resolve(model.controller);
        // Only this thread changes the map list, so the map count stays put during the loop while
        // the worker goes on recording.
        for (const HxRasterMapCellOutputModel::Row& row : cells.GetRecords())
            ASSERT_LE(row.second.size(), cells.GetMapCount() + 1);
        cells.RemoveMaps({1});
    }
    // The flag must be set before the join, as the worker loops until it sees it. After the join
    // nothing else writes, so the width can be checked exactly: one map, one value per row.
    stop = true;
    worker.join();
    EXPECT_EQ(cells.GetMapCount(), 1u);
    for (const HxRasterMapCellOutputModel::Row& row : cells.GetRecords())
        EXPECT_EQ(row.second.size(), 1u);
}

} // namespace HxRasterMapCellOutputThreadTests
