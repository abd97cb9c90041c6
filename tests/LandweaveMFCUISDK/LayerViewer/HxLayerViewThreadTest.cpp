// A layer view or a layer window that goes away while the drawing worker draws its layers.

#include "HxLayerViewTestSupport.h"

#include "LandweaveLib/HxSingleProcessorQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace HxLayerViewThreadTests
{
using namespace ViewTest;
using LandweaveLib::HxWindowCallQueue;
using LandweaveLib::Thread::HxSingleProcessorQueue;

namespace
{

TEST(HxLayerViewThreads, AViewDestroyedWhileItsDrawingRunsClearsItsQueueAndDropsTheCompletion)
{
    // The window thread's calls outlive the drawing worker, which may still be handing a call over.
    HxWindowCallQueue calls;
    HxSingleProcessorQueue queue(HxSingleProcessorQueue::EStartThread);
    HxLayerWindowCore window;
    window.SetDrawingQueue(&queue);
    auto view = std::make_unique<TestView>(window, calls);
    DrawingTest::Gate gate;
    LayerRef layer(new ExtentLayer(HxWorldRect(0, 100, 200, 0)));
    auto* extentLayer = static_cast<ExtentLayer*>(layer.layer);
    extentLayer->gate = &gate;
    window.AddLayer(layer.layer, true);
    ASSERT_TRUE(gate.WaitEntered(1));

    // Two area drawings wait behind the running full drawing.
    view->presenter.UpdateArea(HxWorldRect(10, 90, 20, 80), false);
    view->presenter.UpdateArea(HxWorldRect(100, 90, 120, 80), false);
    const std::shared_ptr<HxDrawingBuffer> buffer = view->presenter.GetBuffer();
    EXPECT_EQ(3, buffer->GetPending());

    // The view's first drawing, without layers, may have come in already; nothing after it does.
    const auto imageBefore = buffer->GetImage();
    view.reset();
    EXPECT_EQ(1, buffer->GetPending()) << "the waiting drawings left the queue";

    gate.Open();
    ASSERT_TRUE(DrawingTest::WaitFor([&] { return buffer->GetPending() == 0; }));
    // The worker is done with the drawing once it has handed back the layers.
    ASSERT_TRUE(DrawingTest::WaitFor(
        [&]
        {
            calls.RunPending();
            return layer.layer->GetRefCount() == 2;
        }));
    EXPECT_EQ(imageBefore, buffer->GetImage()) << "the completion for the gone view was dropped";
    EXPECT_EQ(1, extentLayer->draws.load()) << "the area drawings never ran";
}

TEST(HxLayerViewThreads, AWindowClosedWhileItsLayersAreDrawnKeepsThemUntilTheDrawingEnds)
{
    // The window thread's calls outlive the drawing worker, which may still be handing a call over.
    HxWindowCallQueue calls;
    HxSingleProcessorQueue queue(HxSingleProcessorQueue::EStartThread);
    auto window = std::make_unique<HxLayerWindowCore>();
    window->SetDrawingQueue(&queue);
    auto view = std::make_unique<TestView>(*window, calls);
    DrawingTest::Gate gate;
    std::atomic<int> destroyed{0};
    std::thread::id destroyedOn;
    auto* layer = new ExtentLayer(HxWorldRect(0, 100, 200, 0));
    layer->gate = &gate;
    layer->destroyed = &destroyed;
    layer->destroyedOn = &destroyedOn;
    window->AddLayer(layer, true);
    layer->Release(); // the window holds the only reference of its own
    ASSERT_TRUE(gate.WaitEntered(1));

    view.reset();
    window.reset();
    EXPECT_EQ(0, destroyed.load()) << "the running drawing still holds the layer";

    gate.Open();
    ASSERT_TRUE(DrawingTest::WaitFor(
        [&]
        {
            calls.RunPending();
            return destroyed.load() == 1;
        }));
    EXPECT_EQ(std::this_thread::get_id(), destroyedOn) << "the layer died on the window thread";
}

} // namespace

} // namespace HxLayerViewThreadTests
