/*
 * Runs layer drawings on a real worker thread and checks what comes back to the window thread,
 * whose part the test thread plays. A drawing is queued for a window's buffer, the worker paints
 * it, and its completion waits in a call queue until the test pumps that queue. A gate inside a
 * layer's Draw can hold the worker at a known point, so that pending counts and layer references
 * can be checked without a race. Where the gate is used, the test waits for the worker to enter it
 * before it cancels or destroys anything.
 */
#include "HxDrawingTestSupport.h"

#include "../HxRasterTestMaps.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"

#include "LandweaveLib/HxSingleProcessorQueue.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <vector>

namespace HxDrawTaskThreadTests
{
using namespace DrawingTest;
using LandweaveLib::HxWindowCallQueue;
using LandweaveLib::Thread::HxSingleProcessorQueue;

namespace
{
HxWorldRect WorldAt(double left)
{
    // The top, 100, comes before the bottom, 0. Only the left edge varies, so the world rectangle
    // of a finished image tells which drawing made it.
    return HxWorldRect(left, 100.0, left + 100.0, 0.0);
}

/// A drawing worker with one window over it; the test thread is the window thread.
struct DrawingFixture : ::testing::Test
{
    DrawingFixture()
        : queue(HxSingleProcessorQueue::EStartThread), owner(std::make_unique<OwnerWindow>(calls, &queue))
    {
        // The fixture owns the reference the layer is created with and must give it back through
        // Release. The area covers the worlds that Full is given, x from 0 to 300.
        layer = new PaintLayer(Red, HxWorldRect(-1000, 1000, 1000, -1000));
        layer->destroyed = &destroyed;
        layer->destroyedOn = &destroyedOn;
        collection.GetLayers().push_back(layer);
    }
    ~DrawingFixture() override
    {
        // The gate opens first, because a worker held in Draw could not finish. The window goes
        // while the queue it cancels in still exists, and the calls left after the stop are run
        // because they may carry references to the layer.
        gate.Open();
        owner.reset();
        queue.Stop(true);
        calls.RunPending();
        collection.GetLayers().clear();
        if (!windowReleased)
            layer->Release();
    }

    void Full(OwnerWindow& window, double left)
    {
        QueueLayerDrawing(window.buffer, collection, &queue, View(20, 20, WorldAt(left)), true);
    }
    /// Lets the window let go of its layer while a drawing may still hold it.
    void WindowReleasesLayer()
    {
        // The collection lists the layer without holding a reference, so it is emptied before
        // Release can destroy the layer.
        collection.GetLayers().clear();
        windowReleased = true;
        layer->Release();
    }
    /// Runs the window thread's calls until `done`.
    bool PumpUntil(const std::function<bool()>& done)
    {
        return WaitFor(
            [&]
            {
                // Completions run here, on the calling thread, before each look at the condition.
                // WaitFor alone would leave them waiting.
                calls.RunPending();
                return done();
            });
    }

    Gate gate;
    std::atomic<int> destroyed{0};
    // Not atomic: the layer's destructor writes it before raising the destroyed count, so read it
    // only after that count has changed.
    std::thread::id destroyedOn;
    PaintLayer* layer;
    bool windowReleased = false;
    HxLayerCollection collection;
    // The call queue and the drawing queue are declared before the window that refers to both, as
    // members are destroyed in reverse order.
    HxWindowCallQueue calls;
    HxSingleProcessorQueue queue;
    std::unique_ptr<OwnerWindow> owner;
};
} // namespace

TEST_F(DrawingFixture, TwoFullDrawingsQueuedWhileAThirdRunsLeaveOnlyTheRunningOneAndTheLast)
{
    layer->gate = &gate;
    Full(*owner, 0.0);
    // Without this wait the first drawing might still be queued, and the next full drawing would
    // cancel it too.
    ASSERT_TRUE(gate.WaitEntered(1));
    Full(*owner, 100.0);
    EXPECT_EQ(2, owner->buffer->GetPending());
    Full(*owner, 200.0);
    EXPECT_EQ(2, owner->buffer->GetPending()) << "+1 for the new drawing, -1 for the one it cancelled";
    EXPECT_TRUE(owner->buffer->IsBusy());

    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return owner->received.size() == 2; }));
    EXPECT_EQ(0, owner->buffer->GetPending());
    EXPECT_EQ(2, layer->draws) << "the cancelled drawing never ran";
    ASSERT_NE(nullptr, owner->buffer->GetImage());
    EXPECT_EQ(200.0, owner->buffer->GetImage()->GetWorldRect().left) << "the last drawing's image stays";
}

TEST_F(DrawingFixture, ClearWithTheBufferAsOwnerNeverRemovesTheRunningDrawing)
{
    layer->gate = &gate;
    Full(*owner, 0.0);
    ASSERT_TRUE(gate.WaitEntered(1));
    QueueLayerDrawing(owner->buffer, collection, &queue,
                      Area(HxPixelRect{0, 0, 5, 5}, HxWorldRect(0, 5, 5, 0)), false);
    EXPECT_EQ(2, owner->buffer->GetPending());

    EXPECT_EQ(1u, owner->buffer->CancelQueued(queue)) << "only the waiting area drawing";
    EXPECT_EQ(1, owner->buffer->GetPending());
    EXPECT_EQ(0u, owner->buffer->CancelQueued(queue));

    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return !owner->received.empty(); }));
    EXPECT_EQ(0, owner->buffer->GetPending());
    EXPECT_NE(nullptr, owner->buffer->GetImage()) << "the running drawing completed";
    EXPECT_EQ(1, layer->draws);
}

TEST_F(DrawingFixture, LayersThatATaskHoldsLastAreDestroyedOnTheWindowThread)
{
    layer->gate = &gate;
    Full(*owner, 0.0);
    ASSERT_TRUE(gate.WaitEntered(1));
    WindowReleasesLayer();
    EXPECT_EQ(0, destroyed) << "the running drawing keeps the layer";

    gate.Open();
    // This wait does not run the window thread's calls, so the finished drawing's message, with
    // its layer reference, is still queued at the next check.
    ASSERT_TRUE(WaitFor([&] { return !owner->buffer->IsBusy(); }));
    EXPECT_EQ(0, destroyed) << "the reference travels with the message";
    ASSERT_TRUE(PumpUntil([&] { return destroyed == 1; }));
    EXPECT_EQ(std::this_thread::get_id(), destroyedOn);
    EXPECT_EQ((std::vector<unsigned>{1025}), owner->received);
}

TEST_F(DrawingFixture, AnOwnerDestroyedWhileItsDrawingRunsGetsNoCompletion)
{
    layer->gate = &gate;
    Full(*owner, 0.0);
    ASSERT_TRUE(gate.WaitEntered(1));
    // A second owner of the buffer, so that it can still be examined after the window is gone.
    const std::shared_ptr<HxDrawingBuffer> buffer = owner->buffer;
    WindowReleasesLayer();
    // Returns while the gate is still closed, so destroying a window does not wait for its running
    // drawing.
    owner.reset();
    EXPECT_EQ(1, buffer->GetPending()) << "the running drawing still counts";

    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return !buffer->IsBusy(); }));
    EXPECT_EQ(nullptr, buffer->GetImage()) << "the completion leaves the buffer alone";
    ASSERT_TRUE(PumpUntil([&] { return destroyed == 1; }));
    EXPECT_EQ(std::this_thread::get_id(), destroyedOn) << "given back through the window thread";
    EXPECT_EQ(0u, calls.PendingCount());
}

TEST_F(DrawingFixture, AnOwnerDestroyedWhileItsDrawingWaitsTakesItOutOfTheQueue)
{
    // Another window's drawing holds the worker; this window's drawing waits behind it.
    OwnerWindow other(calls, &queue);
    PaintLayer* blocker = new PaintLayer(Blue, WorldAt(0.0));
    // The blocker shares the gate but not the destroyed counter, so the count checked below
    // belongs to the fixture's layer alone.
    blocker->gate = &gate;
    HxLayerCollection otherLayers;
    otherLayers.GetLayers().push_back(blocker);
    QueueLayerDrawing(other.buffer, otherLayers, &queue, View(10, 10, WorldAt(0.0)), true);
    ASSERT_TRUE(gate.WaitEntered(1));

    Full(*owner, 0.0);
    const std::shared_ptr<HxDrawingBuffer> buffer = owner->buffer;
    EXPECT_EQ(1, buffer->GetPending());
    WindowReleasesLayer();
    owner.reset();
    EXPECT_EQ(0, buffer->GetPending());
    EXPECT_EQ(1, destroyed) << "the removed drawing gave its layer back at once, on this thread";
    EXPECT_EQ(std::this_thread::get_id(), destroyedOn);

    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return other.received.size() == 1; }));
    EXPECT_EQ(nullptr, buffer->GetImage());
    otherLayers.GetLayers().clear();
    blocker->Release();
}

TEST_F(DrawingFixture, ARasterMapLayerIsDrawnOnTheWorkerBelowTheLayersBeforeIt)
{
    using namespace RasterTest;
    // 3 rows of 4 cells of 2 world units, values 0 to 11, lower-left corner (10, 20): two pixels a cell.
    const auto map = MakeMap<int>(EInMemory, 3, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 2.0, 10.0, 20.0);
    boost::intrusive_ptr<HxRasterMapLayer> raster(new HxRasterMapLayer(static_cast<HxMap*>(map.get())),
                                                  false);
    raster->SetSetting("visible", "true");
    raster->ApplySettings();
    MakeCategoricLegend(raster->GetLegend(), 12);
    raster->GetLegend().HasChanged();
    boost::intrusive_ptr<PaintLayer> marker(new PaintLayer(Red, HxWorldRect(10, 26, 12, 24)), false);
    HxLayerCollection window;
    // Earlier entries are painted over later ones: the marker covers the raster's top-left cell, x
    // 10 to 12 and y 24 to 26.
    window.GetLayers() = {marker.get(), raster.get()};

    QueueLayerDrawing(owner->buffer, window, &queue, View(8, 6, HxWorldRect(10, 26, 18, 20)), true);
    ASSERT_TRUE(PumpUntil([&] { return owner->received.size() == 1; }));
    const std::shared_ptr<HxDrawingSurface> image = owner->buffer->GetImage();
    ASSERT_NE(nullptr, image);
    // Samples the lower-right pixel of each cell's 2 × 2 block. Row 1, column 2 holds value 6 and
    // is read at pixel (5, 3).
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(row == 0 && col == 0 ? Red : ClassColour(row * 4 + col),
                      image->GetColour(2 * col + 1, 2 * row + 1))
                << "cell " << row << "," << col;
    // Only the smart pointer's reference is left: the drawing has given its own back, and the
    // collection still lists the layer without counting one.
    EXPECT_EQ(1, raster->GetRefCount());
}

} // namespace HxDrawTaskThreadTests
