// The counts of a contingency-table view while a worker computes passes: right after each pass on
// the worker, and on the window thread under a quiet hold of the engine's run state.

#include "LandweaveMFCUISDK/HxContingencyTableModel.h"

#include "HxRasterTestMaps.h"
#include "LandweaveTestSupport.h"

#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxRasterMapElement.h"
#include "LandweaveSDK/HxSimulationRunState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace HxContingencyTableViewThreadTests
{
namespace
{
class PassBlock : public HxElementaryModelBlock
{
public:
    PassBlock() : HxElementaryModelBlock("passes", Yearly) {}
    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "PassTestBlock"; }
    const char* GetLibraryName() const override { return "PassTest.so"; }
    void Publish(const std::vector<HxMapElement*>& maps) { SetMaps(maps); }
};

void WriteClasses(const std::string& path, int classes)
{
    std::ofstream file(path);
    for (int i = 0; i < classes; ++i)
        file << "\t" << i << " 10 20 30 c" << i << "\n";
}

/// The class whose row total is `text` (every cell of the map), in the text the unit gives; -1 when the
/// cells are spread over several rows (a map read while a pass wrote it) or the grid is no table.
int WholeRow(const HxContingencyGridContent& grid, const std::string& text)
{
    if (grid.IsFailure() || grid.GetRows() != 5)
        return -1;
    const int total = grid.GetColumns() - 1;
    int whole = -1;
    for (int row = 1; row <= 3; ++row)
    {
        const std::string& value = grid.At(row, total).text;
        if (value == text && whole < 0)
            whole = row - 1;
        else if (value != "0" && value != "0.00")
            return -1;
    }
    return whole;
}
} // namespace

TEST(HxContingencyTableCounting, CountsAfterEachPassAndUnderAHoldNeverSeeAPassHalfWritten)
{
    constexpr int Cells = 400;
    LandweaveTest::TempDir dir;
    WriteClasses(dir.File("land.txt"), 3);
    WriteClasses(dir.File("soil.txt"), 2);
    auto landUse =
        RasterTest::MakeMap<int>(RasterTest::EInMemory, 1, Cells, std::vector<double>(Cells, 0.0), 100.0);
    auto soil =
        RasterTest::MakeMap<short>(RasterTest::EInMemory, 1, Cells, std::vector<double>(Cells, 1.0), 100.0);
    auto region =
        RasterTest::MakeMap<short>(RasterTest::EInMemory, 1, Cells, std::vector<double>(Cells, 1.0), 100.0);
    HxModelController controller;
    auto* block = new PassBlock();
    controller.AddModelBlock(*block);
    block->Publish({new HxRasterMapElement(*landUse, HxMapElement::MapID("LandUse"), "Land use",
                                           dir.File("land.txt"), true, false, ""),
                    new HxRasterMapElement(*soil, HxMapElement::MapID("Soil"), "Soil", dir.File("soil.txt"),
                                           true, false, "")});
    HxContingencyTableData data;
    data.m_ModelController = &controller;
    data.m_RegionMap = region.get();
    data.m_ModelBlock1 = "passes";
    data.m_MapID1 = HxMapElement::MapID("LandUse");
    data.m_ModelBlock2 = "passes";
    data.m_MapID2 = HxMapElement::MapID("Soil");
    HxContingencyTableCounting counting;
    counting.SetData(&data);

    HxSimulationRunState runState;
    std::atomic<int> passes{0};
    std::atomic<int> messages{0};
    std::thread worker(
        [&]
        {
            for (int pass = 0; pass < 100; ++pass)
            {
                while (!runState.SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::EBusy, true))
                    std::this_thread::yield();
                // The pass writes every cell; between passes they all hold one class.
                auto cell = landUse->beginRow(0);
                for (int column = 0; column < Cells; ++column, ++cell)
                    *cell = pass % 3;
                // The step signal, right after the pass and before the engine is idle again.
                if (counting.Offer(counting.Count()))
                    ++messages;
                ++passes;
                runState.SetFromTo(HxSimulationRunState::EBusy, HxSimulationRunState::EIdle, true);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });

    // The window thread: takes what the worker offers, counts itself when the engine can be held,
    // and changes the unit half-way.
    int taken = 0;
    int held = 0;
    int torn = 0;
    bool unitChanged = false;
    std::optional<HxContingencyTableCounting::Outcome> lastTaken;
    const auto takeMessage = [&]
    {
        --messages;
        if (std::optional<HxContingencyTableCounting::Outcome> outcome = counting.Take())
        {
            ++taken;
            const bool hectares = outcome->grid.At(4, 3).text.find('.') != std::string::npos;
            torn += WholeRow(outcome->grid, hectares ? "400.00" : "400") < 0;
            lastTaken = std::move(outcome);
        }
    };
    while (passes < 100)
    {
        if (messages > 0)
            takeMessage();
        {
            HxRunStateHold hold(runState);
            if (hold.IsHeld())
            {
                ++held;
                const HxContingencyTableCounting::Outcome outcome = counting.Count();
                torn += WholeRow(outcome.grid, unitChanged ? "400.00" : "400") < 0;
            }
        }
        if (!unitChanged && passes >= 50)
        {
            counting.SetUnitSelection(1);
            unitChanged = true;
        }
        std::this_thread::yield();
    }
    worker.join();
    while (messages > 0)
        takeMessage();
    EXPECT_FALSE(counting.Take()) << "a count was left without a message";
    ASSERT_TRUE(lastTaken);
    EXPECT_EQ(torn, 0);
    EXPECT_GT(held, 0);
    EXPECT_LE(taken, 100);
    // Pass 99 wrote class 0; the unit chosen during the run shows from the next pass's count on.
    EXPECT_EQ(WholeRow(lastTaken->grid, "400.00"), 0);
}

} // namespace HxContingencyTableViewThreadTests
