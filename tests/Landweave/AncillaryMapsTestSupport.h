/*
 * Sets up a small coupled model in which the ancillary maps can be tested without the program's
 * windows. The fixture registers the raster drivers, writes two grids, ties the engine to the
 * controller's signal and couples one map block, in that order; helpers then read back the
 * composite block, its children and the message texts.
 */
#pragma once

// The ancillary maps' tests' model: one map block coupled under a controller, an engine at 2010 and
// two small map files.

#include "AnimationTestSupport.h"
#include "HxAncillaryMaps.h"

#include "LandweaveTestSupport.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveSDK/HxCompositeModelBlock.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxParamInterfacePort.h"
#include "LandweaveSDK/HxSimulationEngine.h"

#include <boost/date_time/gregorian/gregorian.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace HxAncillaryMapsTests
{

using boost::posix_time::ptime;
using LandweaveLib::File::HxFileName;
using Outcome = HxAncillaryMaps::Outcome;
using FloatMapPort = HxParamInterfacePort<LandweaveLib::MapData::HxRasterMap<float>>;
using LegendPort = HxParamInterfacePort<std::string>;

inline ptime Year(int year)
{
    // A ptime made from a date alone means midnight, here of 1 January.
    return ptime(boost::gregorian::date(static_cast<unsigned short>(year), 1, 1));
}

/// A coupled model with one map block, an engine at 2010 and two small map files.
class AncillaryMapsTest : public ::testing::Test
{
protected:
    AncillaryMapsTest()
    {
        LandweaveLib::MapData::HxSupportedDrivers::Init();
        for (const char* name : {"a.asc", "b.asc"})
            LandweaveTest::WriteTextFile(dir.File(name),
                                         "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 10\n"
                                         "NODATA_value -9999\n1 2 3\n4 5 6\n");
        // Connected before ConnectModel, because a signal reaches only the slots it has when it is
        // raised.
        controller.m_ModelConnected.connect(sigc::mem_fun(engine, &HxSimulationEngine::OnModelConnected));
        engine.SetSimulationStartTime(Year(2010));
        engine.SetSimulationEndTime(Year(2020));
        controller.AddModelBlock(*new AnimationTest::MapBlock(dir.File("landuse.txt")));
        controller.ConnectModel();
    }
    // The body runs before the members are destroyed, so the drivers go while the maps, engine and
    // controller still exist.
    ~AncillaryMapsTest() override { LandweaveLib::MapData::HxSupportedDrivers::Destroy(); }

    HxCompositeModelBlock* Composite()
    {
        // Null when there is no such block or when it is of another type, so callers test the
        // result.
        return dynamic_cast<HxCompositeModelBlock*>(controller.FindModelBlock("Ancillary_maps"));
    }
    std::vector<std::string> Children()
    {
        // Empty both without a composite block and with one that has no children.
        std::vector<std::string> ids;
        if (HxCompositeModelBlock* composite = Composite())
            for (HxModelBlock* child : composite->GetChildModelBlocks())
                ids.push_back(child->GetXmlID());
        return ids;
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes.boxes)
            texts.push_back(box.text);
        // Clearing makes each call return only the messages since the last one.
        boxes.boxes.clear();
        return texts;
    }

    LandweaveTest::TempDir dir;
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxModelController controller;
    HxSimulationEngine engine;
    std::vector<std::unique_ptr<HxModelBlock>> retired;
    // Declared last: the three objects it is built from exist by then and are destroyed after it.
    HxAncillaryMaps maps{controller, engine, retired};
};
} // namespace HxAncillaryMapsTests
