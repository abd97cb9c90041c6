/*
 * Tests pointers that bind to a named port of a model block and follow that port's lifetime.
 * Binding links the pointer to the port's destroyed signal, so clearing the controller, which
 * deletes the block, turns the pointer null. Parameter pointers work on a cached copy: Edit
 * changes the cache, ApplyCachedValue moves the change into the block, and RefreshCachedValue
 * reads the block again. Output pointers read the block's current value. The ports share one
 * mutex, which is held while an edit is handed over.
 */
#include "HxPortPtr.h"

#include "ParceliaUITestBlock.h"

#include <gtest/gtest.h>

#include <memory>

namespace HxPortPtrTests
{

using LandweaveLib::File::HxFileName;
using Parcelia::HxOutputPortPtr;
using Parcelia::HxParamInterfacePortPtr;
using ParceliaUITest::PortBlock;

namespace
{

/// A controller holding one land-system test block, as an opened project does.
struct Project
{
    Project(const std::string& blockId = "Parcelia") : block(new PortBlock(blockId))
    {
        controller.AddModelBlock(*block);
    }

    HxModelController controller;
    // Owned by the controller, which deletes it when cleared, so it must not be used after a call
    // of Clear.
    PortBlock* block;
};

} // namespace

TEST(HxPortPtr, BindsByPortNameInTheParceliaBlockOnly)
{
    Project project;
    // Has the same ports under another block id, so a lookup by port name alone would find them.
    Project other("Elsewhere");
    HxParamInterfacePortPtr<std::vector<double>> elasticity;
    HxOutputPortPtr<HxFileName> finalMap;

    EXPECT_NE(nullptr, elasticity.Rebind(&project.controller, "ElasticityParameters"));
    EXPECT_EQ(project.controller.FindInterfacePort("ElasticityParameters", "Parcelia"), elasticity.m_Port);
    EXPECT_NE(nullptr, finalMap.Rebind(&project.controller, "FinalLandUseMapFilename"));
    EXPECT_TRUE(finalMap.m_DestroyedConnection.connected());

    // A missing port, a block of another id and no controller: null and no link.
    struct Case
    {
        HxModelController* controller;
        const char* port;
    };
    // The pointer is still bound when the first case runs, so that case also shows a failed
    // rebinding giving up the old port and its link.
    for (const Case& c :
         {Case{&project.controller, "Missing"}, Case{&other.controller, "ElasticityParameters"},
          Case{nullptr, "ElasticityParameters"}})
    {
        EXPECT_EQ(nullptr, elasticity.Rebind(c.controller, c.port)) << c.port;
        EXPECT_FALSE(elasticity);
        EXPECT_FALSE(elasticity.m_DestroyedConnection.connected());
        EXPECT_FALSE(elasticity.CopyValue().has_value());
        EXPECT_FALSE(elasticity.Edit([](std::vector<double>& value) { value.clear(); }));
    }
}

TEST(HxPortPtr, TheTypeIsCheckedOnlyWhenAsked)
{
    Project project;
    HxParamInterfacePortPtr<std::vector<double>> wrongType;
    EXPECT_EQ(nullptr, wrongType.Bind(&project.controller, "SelectedExclusionLayer", "Parcelia", true));
    EXPECT_NE(nullptr, wrongType.Bind(&project.controller, "ElasticityParameters", "Parcelia", true));
    HxOutputPortPtr<int> wrongOutput;
    EXPECT_EQ(nullptr, wrongOutput.Bind(&project.controller, "FinalLandUseMapFilename", "Parcelia", true));
    // Without the check a pointer of another value type still binds; the test compares only the
    // pointer and reads no value through it.
    EXPECT_NE(nullptr, wrongOutput.Bind(&project.controller, "FinalLandUseMapFilename", "Parcelia", false));
}

TEST(HxPortPtr, ADestroyedPortTurnsEveryPointerToItNull)
{
    Project project;
    HxParamInterfacePortPtr<std::vector<double>> elasticity;
    HxOutputPortPtr<HxFileName> finalMap;
    elasticity.Rebind(&project.controller, "ElasticityParameters");
    finalMap.Rebind(&project.controller, "FinalLandUseMapFilename");
    ASSERT_TRUE(elasticity && finalMap);

    project.controller.Clear(); // deletes the block and its ports
    EXPECT_EQ(nullptr, elasticity.m_Port);
    EXPECT_EQ(nullptr, finalMap.m_Port);
    EXPECT_FALSE(elasticity.CopyValue().has_value());
}

TEST(HxPortPtr, BindingTwiceLeavesOneDestroyedLinkAndAPointerThatDiesFirstLeavesNone)
{
    Project project;
    auto* port = project.controller.FindInterfacePort("ElasticityParameters", "Parcelia");
    // Other listeners may already be linked, so the test counts from this number. Two bindings
    // must give before + 1; before + 2 would mean that the first link was left behind.
    const std::size_t before = port->m_Destroyed.size();
    HxParamInterfacePortPtr<std::vector<double>> elasticity;
    elasticity.Rebind(&project.controller, "ElasticityParameters");
    sigc::signal<void> changed;
    elasticity.m_ChangedConnection = changed.connect([] {});
    elasticity.Rebind(&project.controller, "ElasticityParameters");
    EXPECT_EQ(before + 1, port->m_Destroyed.size());
    // The owner's change link is cut by every rebinding.
    EXPECT_FALSE(elasticity.m_ChangedConnection.connected());

    {
        HxOutputPortPtr<HxFileName> shortLived;
        shortLived.Rebind(&project.controller, "FinalLandUseMapFilename");
    }
    // The port outlives a pointer that died: destroying it later touches nothing freed.
    project.controller.Clear();
    EXPECT_EQ(nullptr, elasticity.m_Port);
}

TEST(HxPortPtr, AnEditIsPendingSurvivesARefreshAndReachesTheBlock)
{
    Project project;
    HxParamInterfacePortPtr<std::vector<double>> elasticity;
    elasticity.Rebind(&project.controller, "ElasticityParameters");
    int changes = 0;
    elasticity.m_Port->m_CachedValueChanged.connect([&] { ++changes; });

    ASSERT_TRUE(elasticity.Edit(
        [](std::vector<double>& value)
        {
            // The mutex is free while the page changes its copy.
            ASSERT_TRUE(HxInterfacePortBase::m_Mutex.try_lock());
            // Released at once, since the test locks the same mutex further down and std::mutex
            // cannot be locked twice by one thread.
            HxInterfacePortBase::m_Mutex.unlock();
            value[1] = 0.75;
        }));
    EXPECT_EQ(1, changes);
    // Page and block differ now: the cache holds 0.75 while the block keeps 0.25 until the edit is
    // applied.
    EXPECT_EQ((std::vector<double>{0.5, 0.75}), *elasticity.CopyValue());
    EXPECT_EQ((std::vector<double>{0.5, 0.25}), project.block->elasticity.GetValue());

    // The model refreshes the cache while the edit is pending: the edit stays.
    elasticity.m_Port->RefreshCachedValue();
    EXPECT_EQ((std::vector<double>{0.5, 0.75}), *elasticity.CopyValue());

    // The next pass hands the edit to the block; after that a refresh reads the block again.
    {
        // The caller holds the mutex around ApplyCachedValue, which has to report true here, with
        // an edit pending.
        std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
        EXPECT_TRUE(elasticity.m_Port->ApplyCachedValue());
    }
    EXPECT_EQ((std::vector<double>{0.5, 0.75}), project.block->elasticity.GetValue());
    // Written straight into the block through the returned reference, past the cache, so the
    // refresh has to fetch it.
    project.block->elasticity.GetValue() = {1.0};
    elasticity.m_Port->RefreshCachedValue();
    EXPECT_EQ(std::vector<double>{1.0}, *elasticity.CopyValue());
}

TEST(HxPortPtr, OutputPointersReadTheCurrentValue)
{
    Project project;
    HxOutputPortPtr<HxFileName> finalMap;
    finalMap.Rebind(&project.controller, "FinalLandUseMapFilename");
    EXPECT_TRUE(finalMap.CopyValue()->IsNoFile());
    // No refresh follows: unlike a parameter pointer, an output pointer needs none to see a new
    // value.
    project.block->finalMap.GetValue() = HxFileName("/work/cov_all.10.asc");
    EXPECT_EQ(HxFileName("/work/cov_all.10.asc"), *finalMap.CopyValue());
}

} // namespace HxPortPtrTests
