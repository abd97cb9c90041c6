/*
 * Runs a raster layer's drawing on one thread against cell edits and legend reloads on another,
 * once for each of two cell storages. The worker counts pixels whose colour belongs to no class,
 * while the test thread plays the window thread. The count is checked only after the worker has
 * been joined, and one last drawing is then compared with the map's cells.
 */
#include "HxRasterTestMaps.h"

#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"

#include "LandweaveLib/HxCoordConv.h"
#include "LandweaveTestSupport.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace HxRasterMapLayerThreadTests
{
using namespace RasterTest;

// The drawing worker draws the layer again and again while the window thread paints cells, reads
// the legend file again and announces legend changes.
TEST(HxRasterMapLayerThreads, DrawingRunsWhileTheWindowThreadEditsCellsAndTheLegend)
{
    LandweaveTest::TempDir folder;
    const std::string legendFile = folder.File("classes.txt");
    {
        HxMapLegend legend;
        MakeCategoricLegend(legend, 10);
        ASSERT_TRUE(legend.Write(legendFile.c_str()));
    }
    // The ten colours differ from each other: class 3, for example, gives 30 | 0x8000 | 0x400000 =
    // 0x40801E. A pixel of any other colour counts as stray.
    std::set<uint32_t> colours;
    for (int i = 0; i < 10; ++i)
        colours.insert(ClassColour(i));

    for (HxRasterMapType kind : {EInMemory, ETiled})
    {
        SCOPED_TRACE(KindName(kind));
        std::vector<double> cells;
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c)
                cells.push_back((r + c) % 10);
        auto map = MakeMap<unsigned char>(kind, 64, 64, cells);
        boost::intrusive_ptr<HxRasterMapLayer> layer(new HxRasterMapLayer(static_cast<HxMap*>(map.get())),
                                                     false);
        layer->SetSetting("legendfilename", legendFile);
        layer->SetSetting("editable", "true");
        layer->ApplySettings();
        HxPixel2WorldCoorConv conversion;
        // The view covers the map's extent exactly, since a background pixel beside the cells
        // would count as stray. A cell is 1.5 pixels wide and 1.25 high here.
        conversion.SetPixel2WorldConv(HxPixelRect{0, 0, 96, 80}, HxWorldRect(0, 64, 64, 0));
        layer->SetPixel2WorldCoorConv(&conversion);

        std::atomic<bool> stop{false};
        std::atomic<int> drawings{0};
        std::atomic<int> strayPixels{0};
        // The worker holds its own reference to the layer, but borrows the conversion and the
        // counters, which must live until the join.
        std::thread worker(
            [&, layer]
            {
                HxDrawingSurface surface(96, 80);
                // At least five drawings are checked even if the edits finish first.
                while (!stop.load() || drawings.load() < 5)
                {
                    layer->Draw(surface, conversion);
                    for (int y = 0; y < 80; ++y)
                        for (int x = 0; x < 96; ++x)
                            strayPixels += colours.count(surface.GetColour(x, y)) == 0;
                    ++drawings;
                }
            });

        for (int step = 0; step < 1000; ++step)
        {
            if (step % 25 == 0)
            {
                layer->ApplySettings();
                layer->GetLegend().HasChanged();
            }
            layer->GetLegend().SetSelectedIndex(step % 10);
            layer->SetEditMode(step % 3 == 0 ? 2 : 1);
            // 7 shares no factor with 96, nor 13 with 80, so the thousand clicks reach every
            // column and every row of the view.
            layer->OnLButtonDown(0, HxPixelPoint{(step * 7) % 96, (step * 13) % 80});
            layer->OnMouseMove(1, HxPixelPoint{(step * 11) % 96, (step * 5) % 80});
            layer->OnLButtonUp(0, HxPixelPoint{0, 0});
        }
        stop = true;
        worker.join();
        EXPECT_EQ(0, strayPixels.load());
        EXPECT_TRUE(layer->IsModified());

        // After the edits, a drawing shows the cells as they are.
        HxDrawingSurface surface(64, 64);
        HxPixel2WorldCoorConv oneToOne;
        // One pixel per cell, so cell (r, c) is found at x = c, y = r.
        oneToOne.SetPixel2WorldConv(HxPixelRect{0, 0, 64, 64}, HxWorldRect(0, 64, 64, 0));
        layer->Draw(surface, oneToOne);
        for (uint32_t r = 0; r < 64; r += 7)
            for (uint32_t c = 0; c < 64; c += 5)
                EXPECT_EQ(ClassColour((*map)(r, c)), surface.GetColour(int(c), int(r)));
    }
}

} // namespace HxRasterMapLayerThreadTests
