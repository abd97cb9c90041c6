// Grid and polygon layers drawn on a worker while the window thread edits, selects, changes
// legends and reads new data.

#include "HxTestGrid.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayerCommands.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerCollection.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonShapeFile.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPropertiesDlgBase.h"

#include "LandweaveLib/HxCoordConv.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace HxGridPolygonThreadTests
{
using GridTest::TestGrid;
using GridTest::TestGridSource;

namespace
{
// The corners run counter-clockwise from the lower left, and the first one is not repeated at the
// end.
HxPolygonData::Ring Square(double left, double bottom, double size)
{
    return {HxWorldPoint(left, bottom), HxWorldPoint(left + size, bottom),
            HxWorldPoint(left + size, bottom + size), HxWorldPoint(left, bottom + size)};
}

// Reads a different number of squares each time.
class GrowingReader : public HxDataReaderPolygon
{
public:
    // Only the reader's own reference is dropped; whoever received the data from Read keeps it
    // alive through the shared pointer.
    void ReleaseData() override { m_Data.reset(); }
    bool Read(std::shared_ptr<HxPolygonData>& data, int flag) override
    {
        // A new object is made for each Read, so data handed out earlier, which a drawing may
        // still be using, is not refilled.
        m_Data = std::make_shared<HxPolygonData>();
        data = m_Data;
        return ReadInto(*m_Data, flag);
    }
    bool ReadInto(HxPolygonData& data, int /*flag*/) override
    {
        data.AddFields({HxPropertyInfo("CLASS", HxPropertyInfo::ENumeric, true, 4, 0)});
        // The count runs from 5 to 24 and then falls back to 5 on the 21st read, so new data can
        // have fewer polygons than the data a selection was made on.
        const int count = 5 + (m_Reads++ % 20);
        for (int i = 0; i < count; ++i)
        {
            // Squares start one unit apart, ten to a row, but are 1.5 wide, so neighbours overlap.
            // Square 13 has its lower left corner at (3, 1) and class 1.
            const std::size_t polygon = data.AddPolygon({Square(i % 10, i / 10, 1.5)});
            data.SetValue(0, polygon, HxProperty(static_cast<double>(i % 3)));
        }
        data.UpdateBounds();
        return true;
    }

private:
    std::shared_ptr<HxPolygonData> m_Data;
    int m_Reads = 0;
};

// Answers OK with the class switched between 1 and 2.
class FlippingDialog : public HxPropertiesDlgBase
{
public:
    int DoModal() override
    {
        // The reference is into the dialog's own properties, so the switched value is there for
        // the caller once OK is answered. A class of 1 becomes 2, and another value, such as the 0
        // of a freshly read first square, becomes 1.
        HxProperty& value = m_Properties["CLASS"];
        value = HxProperty(value.GetDoubleValue() == 1.0 ? 2.0 : 1.0);
        return 1;
    }
};

// Ten pixels make one world unit and y points up, so pixel (5, 35) is world (0.5, 0.5).
HxPixel2WorldCoorConv View()
{
    HxPixel2WorldCoorConv view;
    view.SetPixel2WorldConv(HxPixelRect{0, 0, 100, 40}, HxWorldRect(0, 4, 10, 0));
    return view;
}
} // namespace

// No picture is compared: the test is about the two threads sharing one layer, and it passes when
// the steps succeed and both threads come to their end.
TEST(HxPolygonLayerThreads, DrawingsRunWhileTheWindowThreadSelectsEditsAndReadsAgain)
{
    boost::intrusive_ptr<HxPolygonLayer> layer(new HxPolygonLayer, false);
    layer->SetDataReader(std::make_unique<GrowingReader>());
    layer->GetFillLegend().CreateLegend({"a", "b", "c"}, {0xFFu, 0xFF00u, 0xFF0000u});
    layer->GetFillLegend().HasChanged();
    ASSERT_TRUE(layer->ApplySettings());
    const HxPixel2WorldCoorConv view = View();
    layer->SetPixel2WorldCoorConv(&view);
    layer->SetPropertiesDialog(std::make_unique<FlippingDialog>());

    std::atomic<bool> stop{false};
    std::atomic<int> drawings{0};
    std::thread worker(
        [&]
        {
            while (!stop)
            {
                // The surface belongs to the worker, and the view is only read, so the layer is
                // what the two threads really contend for.
                HxDrawingSurface surface(100, 40);
                layer->Draw(surface, view);
                ++drawings;
            }
        });
    // The loop goes on until both limits are met, so that a slow worker still gets twenty drawings
    // in while the edits run.
    for (int i = 0; i < 300 || drawings < 20; ++i)
    {
        layer->OnLButtonDown(i % 3 == 0 ? 0 : 8, HxPixelPoint{(i * 7) % 100, (i * 3) % 40});
        // World (0.5, 0.5) lies in square 0 alone, and that square exists in each reading, so the
        // double click always has a polygon to open. The dialog answers at once without a window.
        layer->OnLButtonDblClk(0, HxPixelPoint{5, 35});
        if (i % 10 == 0)
        {
            ASSERT_TRUE(layer->ApplySettings());
        }
        if (i % 7 == 0)
        {
            layer->GetFillLegend().SetItemColor(0, static_cast<uint32_t>(i));
            layer->GetFillLegend().HasChanged();
        }
        layer->SetSetting("fillpolygons", i % 2 == 0 ? "true" : "false");
    }
    // The worker has to be joined before the view is detached, because its drawings use the layer
    // until the loop ends.
    stop = true;
    worker.join();
    layer->SetPixel2WorldCoorConv(nullptr);
    EXPECT_GT(drawings.load(), 0);
}

TEST(HxGridLayerThreads, DrawingsRunWhileTheWindowThreadPaintsFillsAndUndoes)
{
    TestGrid grid(40, 100, 0.0, -1.0);
    boost::intrusive_ptr<HxGridLayer> layer(new HxGridLayer, false);
    layer->SetGridDataSource(std::make_unique<TestGridSource>(&grid));
    layer->GetLegend().CreateLegend({"a", "b", "c"}, {0xFFu, 0xFF00u, 0xFF0000u});
    layer->SetSetting("editable", "true");
    // At 0.1 per cell, 100 columns and 40 rows cover 10 by 4 units, the very area of View(), so
    // one pixel matches one cell.
    layer->SetSetting("cellsize", "0.1");
    layer->SetSetting("xll", "0");
    layer->SetSetting("yll", "0");
    ASSERT_TRUE(layer->ApplySettings());
    HxLayerCollection collection;
    // The collection supplies the command history that the undo below uses. It is declared after
    // the layer and so destroyed before it, which is why the layer must let go of it at the end.
    layer->SetLayerCollection(&collection);
    const HxPixel2WorldCoorConv view = View();
    layer->SetPixel2WorldCoorConv(&view);

    std::atomic<bool> stop{false};
    std::atomic<int> drawings{0};
    std::thread worker(
        [&]
        {
            HxPixel2WorldCoorConv coarse;
            // At three pixels per unit, more than three cells fall on one pixel, so the worker
            // also draws the grid reduced.
            coarse.SetPixel2WorldConv(HxPixelRect{0, 0, 30, 12}, HxWorldRect(0, 4, 10, 0));
            while (!stop)
            {
                HxDrawingSurface surface(100, 40);
                layer->Draw(surface, view);
                HxDrawingSurface small(30, 12);
                layer->Draw(small, coarse);
                // Only the world area x 1 to 2, y 2 to 3 is drawn again, over the full drawing
                // made just before.
                layer->DrawRect(small, HxWorldRect(1, 3, 2, 2), coarse);
                ++drawings;
            }
        });
    LandweaveMFCUISDK::LayerViewer::HxCommandHistory& history = collection.GetCommandHistory();
    for (int i = 0; i < 200 || drawings < 20; ++i)
    {
        // Three classes against two tools give all six pairings within six rounds.
        layer->GetLegend().SetSelectedIndex(i % 3);
        layer->SetToolMode(i % 2);
        layer->OnLButtonDown(1, HxPixelPoint{(i * 13) % 100, (i * 7) % 40});
        // The stroke ends five columns to the right, wrapped at the edge: round 15 goes from
        // column 95 to column 0, across the whole width.
        layer->OnMouseMove(1, HxPixelPoint{(i * 13 + 5) % 100, (i * 7) % 40});
        layer->OnLButtonUp(0, HxPixelPoint{(i * 13 + 5) % 100, (i * 7) % 40});
        // One undo for three strokes mixes taking back with painting, and leaves the history
        // something to undo in the next round.
        if (i % 3 == 0)
            history.Undo();
        if (i % 11 == 0)
            layer->GetLegend().HasChanged();
        // The text itself is not checked; the call adds a read of the grid on the window thread
        // between the edits.
        layer->GetToolTipText((i % 10) + 0.5, 1.5);
    }
    stop = true;
    worker.join();
    // With the worker gone, the layer drops its pointers to the view and the collection before
    // those locals are destroyed.
    layer->SetPixel2WorldCoorConv(nullptr);
    layer->SetLayerCollection(nullptr);
    EXPECT_GT(drawings.load(), 0);
}

} // namespace HxGridPolygonThreadTests
