// Drawings of a network layer on another thread while the window thread edits the network.

#include "HxNetworkLayerTestSupport.h"
#include "LandweaveShapeFixtures.h"
#include "LandweaveTestSupport.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace HxNetworkLayerThreadTests
{
using namespace NetworkTest;
using LandweaveMFCUISDK::LayerViewer::HxCommandHistory;

TEST(HxNetworkLayerThreadTest, DrawingGoesOnWhileTheWindowThreadEditsUndoesAndReadsANewNetwork)
{
    LandweaveTest::TempDir dir;
    // Since 7 and 90 share no factor, the 40 points have 40 different x values. Both coordinates
    // stay within 5 to 94: i = 13 gives x = 5 + 91 % 90 = 6 and y = 5 + 169 % 90 = 84.
    std::vector<std::vector<LandweaveTest::Part>> points;
    for (int i = 0; i < 40; ++i)
        points.push_back({LandweaveTest::Part{
            {static_cast<double>(5 + (i * 7) % 90), static_cast<double>(5 + (i * 13) % 90)}}});
    LandweaveTest::WriteShapes(dir.File("p.shp"), SHPT_POINT, points);

    // The false makes the pointer take over the reference the new layer starts with instead of
    // adding one.
    boost::intrusive_ptr<HxNetworkLayer> layer(new HxNetworkLayer(), false);
    HxPixel2WorldCoorConv conversion = Conversion();
    layer->SetPixel2WorldCoorConv(&conversion);
    layer->SetDataReader(new HxDataReaderNetwork2FromShpPoints(dir.File("p.shp"), ""));
    layer->SetSetting("editable", "true");
    layer->SetSetting("snapdistance", "3");
    layer->ApplySettings();
    auto* dialog = new ScriptedDialog();
    layer->SetNodePropertiesDialog(dialog);

    std::atomic<bool> stop{false};
    std::atomic<int> drawings{0};
    std::thread worker(
        [&]
        {
            // Surface and conversion belong to the worker, so the layer is what the two threads
            // share.
            HxDrawingSurface surface(100, 100);
            const HxPixel2WorldCoorConv drawing = Conversion();
            while (!stop)
            {
                layer->Draw(surface, drawing);
                ++drawings;
            }
        });

    HxCommandHistory& history = layer->GetCommandHistory();
    for (int round = 0; round < 30; ++round)
    {
        // x runs from 10 to 89 and differs in every round; round 5 gives 10 + 85 % 80 = 15.
        const double x = 10 + (round * 17) % 80;
        layer->SetEditMode(1);
        layer->OnLButtonDown(0, Pixel(x, 50));
        layer->OnMouseMove(1, Pixel(x + 3, 52));
        layer->OnLButtonUp(0, Pixel(x + 3, 52));
        layer->SetEditMode(2);
        layer->OnLButtonDown(0, Pixel(x, 20));
        layer->OnMouseMove(1, Pixel(x + 20, 80));
        layer->OnLButtonUp(0, Pixel(x + 20, 80));
        // Undo, redo, undo leaves the history one step back, so the next gesture starts from an
        // undone edit.
        history.Undo();
        history.Redo();
        history.Undo();
        layer->SetEditMode(0);
        layer->OnLButtonDown(0, Pixel(x + 3, 52));
        layer->OnMouseMove(1, Pixel(x + 9, 60));
        layer->OnLButtonUp(0, Pixel(x + 9, 60));
        layer->ShowProperties();
        history.Undo();
        history.Redo();
        layer->DeleteSelection();
        history.Undo();
        history.Redo();
        // True in rounds 9, 19 and 29, when the settings are applied again under a running
        // drawing.
        if (round % 10 == 9)
            layer->ApplySettings();
        // Every round overlaps at least one drawing.
        const int seen = drawings;
        // The worker counts a drawing only after Draw returns, so this waits until one has
        // finished since the count was taken.
        while (drawings == seen)
            std::this_thread::yield();
    }
    // Must come before join, which would otherwise wait for a loop that never ends.
    stop = true;
    worker.join();
    // Each of the 30 rounds waited for the count to rise by at least one.
    EXPECT_GE(drawings.load(), 30);
}

} // namespace HxNetworkLayerThreadTests
