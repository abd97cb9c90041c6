/*
 * Checks the bookkeeping of the layer window factory without opening a window: its list of entries
 * and the static groups of standard layers. An entry is either a layer factory, which the list
 * owns, or a ready layer, which it shares by reference count. The test doubles count their
 * deletions in the test's own variables, so ownership shows as numbers after each removal. The
 * groups are shared by the whole process, so the test that fills them also erases them.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxCreateLayerWindow.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCreateLayerBase.h"

#include "LandweaveLib/HxSingleProcessorQueue.h"

#include "../HxTestLayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace HxCreateLayerWindowTests
{
namespace
{

/// A layer factory that records what it is asked and counts its deletions.
class RecordingFactory : public HxCreateLayerBase
{
public:
    // The counter is held by reference and written by the destructor, so it must be declared
    // outside the scope in which the factories die.
    RecordingFactory(int& deletions, bool modified) : m_Deletions(deletions), m_Modified(modified) {}
    ~RecordingFactory() override { ++m_Deletions; }
    std::string GetLayerTypeName() const override { return "HxTestLayer"; }
    boost::intrusive_ptr<HxLayer> CreateLayer(const std::function<void()>&) override
    {
        return boost::intrusive_ptr<HxLayer>(new HxTestLayer(), false);
    }
    bool IsModified(boost::intrusive_ptr<HxLayer>) const override { return m_Modified; }

private:
    int& m_Deletions;
    bool m_Modified;
};

} // namespace

TEST(HxCreateLayerWindow, EntriesOwnTheirFactoriesAndIndexesOutsideTheListAreIgnored)
{
    // Declared outside the block because the last deletion happens when the factory leaves it.
    int deletions = 0, layerDeletions = 0;
    {
        HxCreateLayerWindow factory("Land use");
        EXPECT_EQ(nullptr, factory.CreateLayerWindow(true)); // no entries
        EXPECT_FALSE(factory.IsWindowCreated());
        factory.AddLayer(new RecordingFactory(deletions, true));
        // The temporary pointer is gone after this line, so the entry holds the remaining
        // reference and dropping the entry deletes the layer.
        factory.AddLayer(boost::intrusive_ptr<HxLayer>(new HxTestLayer("", &layerDeletions), false));
        factory.AddLayer(new RecordingFactory(deletions, false));
        EXPECT_EQ(3, factory.GetLayerCount());
        EXPECT_EQ(nullptr, factory.GetLayer(0)); // a factory entry before the first window
        EXPECT_NE(nullptr, factory.GetLayer(1));
        EXPECT_TRUE(factory.IsLayerModified(0));
        EXPECT_FALSE(factory.IsLayerModified(1)); // no factory
        EXPECT_FALSE(factory.IsLayerModified(2));
        // One below the first index and one past the last of three entries. RemoveLayer must do
        // nothing there, as the unchanged count shows.
        for (int outside : {-1, 3})
        {
            EXPECT_EQ(nullptr, factory.GetLayer(outside));
            EXPECT_FALSE(factory.IsLayerModified(outside));
            factory.RemoveLayer(outside);
        }
        EXPECT_EQ(3, factory.GetLayerCount());
        // Removes the first recording factory: one deletion. Clear then drops the ready layer and
        // the second factory, which makes two.
        factory.RemoveLayer(0);
        EXPECT_EQ(1, deletions);
        EXPECT_EQ(2, factory.GetLayerCount());
        factory.Clear();
        EXPECT_EQ(2, deletions);
        EXPECT_EQ(1, layerDeletions);
        EXPECT_EQ(0, factory.GetLayerCount());
        // Left in the list on purpose: the destructor has to delete it, the third deletion.
        factory.AddLayer(new RecordingFactory(deletions, false));
    }
    EXPECT_EQ(3, deletions);
}

// Groups are created by the first layer added to them and keep their name when emptied. Asking
// about an unknown group, or removing from it, gives zero and does no harm.
TEST(HxCreateLayerWindow, StandardLayerGroups)
{
    EXPECT_EQ(0, HxCreateLayerWindow::GetStandardLayerCount("never added"));
    HxCreateLayerWindow::RemoveStandardLayer(0, "never added");
    EXPECT_EQ(0, HxCreateLayerWindow::GetStandardLayerCount("never added"));

    boost::intrusive_ptr<HxLayer> roads(new HxTestLayer(), false), rivers(new HxTestLayer(), false);
    HxCreateLayerWindow::AddStandardLayer(roads, "Test group");
    HxCreateLayerWindow::AddStandardLayer(rivers, "Test group");
    // The same layer may stand in two groups, and removing it from one leaves the other alone.
    // This group is added second but sorts first, which the order check at the end relies on.
    HxCreateLayerWindow::AddStandardLayer(roads, "A test group");
    EXPECT_EQ(2, HxCreateLayerWindow::GetStandardLayerCount("Test group"));
    // With two layers, 2 and -1 lie outside and are ignored; index 0 then removes roads, and
    // rivers moves up to index 0.
    HxCreateLayerWindow::RemoveStandardLayer(2, "Test group");
    HxCreateLayerWindow::RemoveStandardLayer(-1, "Test group");
    HxCreateLayerWindow::RemoveStandardLayer(0, "Test group");
    ASSERT_EQ(1, HxCreateLayerWindow::GetStandardLayerCount("Test group"));
    EXPECT_EQ(rivers, HxCreateLayerWindow::m_sStandardLayers["Test group"][0]);
    HxCreateLayerWindow::RemoveStandardLayer(0, "Test group");
    HxCreateLayerWindow::RemoveStandardLayer(0, "A test group");
    // Emptied groups keep their names, in key order.
    const auto names = HxCreateLayerWindow::GetStandardLayerGroupNames();
    const auto a = std::find(names.begin(), names.end(), "A test group");
    const auto t = std::find(names.begin(), names.end(), "Test group");
    ASSERT_NE(names.end(), a);
    ASSERT_NE(names.end(), t);
    EXPECT_LT(a, t);
    // Emptying a group does not remove its name, so the names are erased from the static map by
    // hand.
    HxCreateLayerWindow::m_sStandardLayers.erase("A test group");
    HxCreateLayerWindow::m_sStandardLayers.erase("Test group");
}

} // namespace HxCreateLayerWindowTests
