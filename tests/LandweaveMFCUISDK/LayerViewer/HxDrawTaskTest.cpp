/*
 * Draws single-coloured layers through QueueLayerDrawing and reads the pixels of the image that
 * ends up in the drawing buffer. The drawings are started with a null queue, so the work is done
 * before the call returns and no test has to wait for a thread. What remains is the message to the
 * owner window: it sits in the HxWindowCallQueue, together with the references the drawing took on
 * the layers, until RunPending is called. Tests that count messages or references therefore depend
 * on whether they look before or after that call. The layer collection is tested by itself first,
 * for lookup, removal and ownership.
 */
#include "HxDrawingTestSupport.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <string>
#include <vector>

namespace HxDrawTaskTests
{
using namespace DrawingTest;
using LandweaveLib::HxWindowCallQueue;

namespace
{
// The order is left, top, right, bottom, with world y growing upwards. In a 100 by 100 view of
// this square a pixel is one world unit, and pixel row y lies at world 100 - y.
const HxWorldRect World(0.0, 100.0, 100.0, 0.0);

/// A window's layers, first on top; the test holds the window's reference of each.
struct Layers
{
    PaintLayer* Add(uint32_t colour, const HxWorldRect& area, bool visible = true)
    {
        auto* layer = new PaintLayer(colour, area, visible);
        // False adopts the reference the layer was created with instead of adding another, so a
        // layer counts 1 at rest and anything above that belongs to a drawing.
        held.emplace_back(layer, false);
        // The collection gets a bare pointer without a reference; held is what keeps the layer
        // alive.
        collection.GetLayers().push_back(layer);
        return layer;
    }
    HxLayerCollection collection;
    std::vector<boost::intrusive_ptr<PaintLayer>> held;
};
} // namespace

TEST(HxLayerCollection, ContainsAndRemoveFindTheFirstOccurrenceAndLeaveReferencesAlone)
{
    PaintLayer a(Red, World);
    PaintLayer b(Blue, World);
    PaintLayer c(Green, World);
    {
        HxLayerCollection collection;
        EXPECT_EQ(0u, collection.GetLayerCount());
        EXPECT_FALSE(collection.Contains(&a));
        // With a listed twice, the first Remove leaves b, a, c, the second leaves b, c, and the
        // third finds nothing and returns false.
        collection.GetLayers() = {&a, &b, &a, &c};
        EXPECT_TRUE(collection.Contains(&b));
        EXPECT_TRUE(collection.Remove(&a));
        EXPECT_EQ((std::vector<HxLayer*>{&b, &a, &c}), collection.GetLayers()) << "only the first goes";
        EXPECT_TRUE(collection.Remove(&a));
        EXPECT_FALSE(collection.Remove(&a));
        EXPECT_FALSE(collection.Contains(&a));
        EXPECT_EQ((std::vector<HxLayer*>{&b, &c}), collection.GetLayers());
        EXPECT_EQ(&c, collection.GetLayer(1));
        EXPECT_THROW(collection.GetLayer(2), std::out_of_range);
    }
    EXPECT_EQ(1, a.GetRefCount()) << "the collection takes and gives back no references";
    EXPECT_EQ(1, b.GetRefCount());
}

TEST(HxLayerCollection, OwnsItsHistoryAndTheHistorysCommands)
{
    struct Command : LandweaveMFCUISDK::LayerViewer::HxCommand
    {
        explicit Command(int& destroyed) : destroyed(destroyed) {}
        ~Command() override { ++destroyed; }
        void Do() override {}
        void Undo() override {}
        void OnRead(const xercesc::DOMElement*) override {}
        void OnWrite(xercesc::DOMElement*) override {}
        std::string GetDescription() const override { return "command"; }
        int& destroyed;
    };
    int destroyed = 0;
    auto collection = std::make_unique<HxLayerCollection>();
    // The shared pointer is a temporary, so the history is left as the sole owner and the
    // command's destructor runs exactly when the collection goes.
    collection->GetCommandHistory().AddCommand(std::make_shared<Command>(destroyed));
    EXPECT_EQ(0, collection->GetCommandHistory().GetCurrentPosition());
    collection.reset();
    EXPECT_EQ(1, destroyed);
}

TEST(QueueLayerDrawing, WithoutQueueTheImageIsInPlaceOnReturnWithTheVisibleLayersLastToFirst)
{
    HxWindowCallQueue calls;
    OwnerWindow owner(calls);
    Layers layers;
    // Red spans x 20 to 60 and blue 40 to 80, so column 50 shows which is on top, while 30 and 70
    // show each alone. Column 90 is covered by the hidden green layer only, and row 10 lies above
    // both visible ones, at about world y 90.
    PaintLayer* top = layers.Add(Red, HxWorldRect(20, 80, 60, 20));
    layers.Add(Green, HxWorldRect(0, 100, 100, 0), false);
    PaintLayer* bottom = layers.Add(Blue, HxWorldRect(40, 80, 80, 20));

    QueueLayerDrawing(owner.buffer, layers.collection, nullptr, View(100, 100, World), true);
    const std::shared_ptr<HxDrawingSurface> image = owner.buffer->GetImage();
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(100, image->GetWidth());
    EXPECT_EQ(100, image->GetHeight());
    EXPECT_EQ(100.0, image->GetWorldRect().right);
    EXPECT_EQ(Red, image->GetColour(30, 50));
    EXPECT_EQ(Red, image->GetColour(50, 50)) << "the first layer is drawn last, on top";
    EXPECT_EQ(Blue, image->GetColour(70, 50));
    EXPECT_EQ(White, image->GetColour(90, 50)) << "the invisible layer is not drawn";
    EXPECT_EQ(White, image->GetColour(50, 10));
    EXPECT_EQ(0, owner.buffer->GetPending());
    EXPECT_FALSE(owner.buffer->IsBusy());
    EXPECT_EQ(1, top->draws);
    EXPECT_EQ(1, bottom->draws);

    // The message is posted already; the window thread takes it, and the layers come back with it.
    EXPECT_EQ(1u, calls.PendingCount());
    // One reference is the test's own, the other travels with the posted call and is returned when
    // that call has run.
    EXPECT_EQ(2, top->GetRefCount());
    calls.RunPending();
    EXPECT_EQ((std::vector<unsigned>{1025}), owner.received);
    EXPECT_EQ(1, top->GetRefCount());
    EXPECT_EQ(1, bottom->GetRefCount());

    // The next full drawing replaces the image; the old one is let go.
    const std::weak_ptr<HxDrawingSurface> old = image;
    top->SetColour(Green);
    QueueLayerDrawing(owner.buffer, layers.collection, nullptr, View(100, 100, World), true);
    EXPECT_NE(image, owner.buffer->GetImage());
    EXPECT_EQ(Green, owner.buffer->GetImage()->GetColour(30, 50));
    EXPECT_EQ(Red, image->GetColour(30, 50)) << "a copy of the old pointer keeps the old image";
    // Takes away the buffer's share only; image still holds the first picture. With nothing left
    // to show, PaintImage returns false and does not call its function.
    owner.buffer->DropImage();
    EXPECT_EQ(nullptr, owner.buffer->GetImage());
    EXPECT_FALSE(owner.buffer->PaintImage([](const HxDrawingSurface&) { FAIL() << "no image to paint"; }));
}

TEST(QueueLayerDrawing, AWindowWhoseLayersAreAllInvisibleGetsAWhiteImageOfItsSize)
{
    HxWindowCallQueue calls;
    OwnerWindow owner(calls);
    Layers layers;
    layers.Add(Red, World, false);
    // Giving the setting the text TRUE is not expected to show this layer: the image has to stay
    // white all the same.
    layers.Add(Blue, World, false)->SetSetting("visible", "TRUE");
    // The world area is 37 by 23 units, one per pixel, and the unequal sides would expose a
    // swapped width and height.
    QueueLayerDrawing(owner.buffer, layers.collection, nullptr, View(37, 23, HxWorldRect(5, 50, 42, 27)),
                      true);
    // Counts the pixels that are not white over all 851, so one assertion covers the whole image.
    int painted = 0;
    EXPECT_TRUE(owner.buffer->PaintImage(
        [&painted](const HxDrawingSurface& image)
        {
            EXPECT_EQ(37, image.GetWidth());
            EXPECT_EQ(23, image.GetHeight());
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetWidth(); ++x)
                    painted += image.GetColour(x, y) != White;
        }));
    EXPECT_EQ(0, painted);
}

TEST(QueueLayerDrawing, ALayerThatThrowsSkipsTheLaterLayersAndTheImageStillComes)
{
    struct Case
    {
        PaintLayer::Failure failure;
        const char* line;
    };
    // Only bad_alloc has a text of its own. Other exceptions share the second text, including a
    // thrown int, which a handler for std::exception alone would miss.
    const Case cases[] = {
        {PaintLayer::BadAlloc, "std::bad_alloc caught in HxDrawTask::operator ()\n"},
        {PaintLayer::RuntimeError, "Unhandled exception caught in HxDrawTask::operator ()\n"},
        {PaintLayer::ThrowInt, "Unhandled exception caught in HxDrawTask::operator ()\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        HxWindowCallQueue calls;
        OwnerWindow owner(calls);
        Layers layers;
        // Drawing runs from the end of the list: red paints the right half, blue throws, green is
        // never reached. Blue would cover the whole world, so white at column 25 also shows that
        // it failed before painting.
        PaintLayer* first = layers.Add(Green, HxWorldRect(0, 100, 50, 0));
        layers.Add(Blue, World)->failure = c.failure;
        layers.Add(Red, HxWorldRect(50, 100, 100, 0));

        LandweaveTest::DebugOutputCapture output;
        QueueLayerDrawing(owner.buffer, layers.collection, nullptr, View(100, 100, World), true);
        EXPECT_EQ((std::vector<std::string>{c.line}), output.Lines());
        EXPECT_EQ(0, first->draws) << "the layer after the failing one is skipped";
        const std::shared_ptr<HxDrawingSurface> image = owner.buffer->GetImage();
        ASSERT_NE(nullptr, image) << "the partly drawn image is used";
        EXPECT_EQ(Red, image->GetColour(75, 50));
        EXPECT_EQ(White, image->GetColour(25, 50));
        // A failure must not skip the closing steps: the pending count returns to zero and the
        // window still gets its message.
        EXPECT_EQ(0, owner.buffer->GetPending());
        calls.RunPending();
        EXPECT_EQ((std::vector<unsigned>{1025}), owner.received);
    }
}

TEST(QueueLayerDrawing, AnAreaDrawingLandsAtItsOwnWorldPositionAfterAPan)
{
    HxWindowCallQueue calls;
    OwnerWindow owner(calls);
    Layers layers;
    PaintLayer* layer = layers.Add(Blue, World);
    QueueLayerDrawing(owner.buffer, layers.collection, nullptr, View(100, 100, World), true);

    // The view was panned by 20 world units to the left and down, and the layer changed inside the
    // world square 50..60 × 40..50, which the panned view shows at pixels 70..80 × 30..40.
    layer->SetColour(Red);
    const HxPixel2WorldCoorConv panned = View(100, 100, HxWorldRect(-20, 80, 80, -20));
    const HxWorldRect changed(50, 50, 60, 40);
    HxPixelRect pixels;
    panned.World2Pixel(changed, pixels);
    ASSERT_EQ((HxPixelRect{70, 30, 80, 40}), pixels);
    // False marks a drawing of part of the view, which is copied into the present image and does
    // not replace it.
    QueueLayerDrawing(owner.buffer, layers.collection, nullptr, Area(pixels, changed), false);

    const std::shared_ptr<HxDrawingSurface> image = owner.buffer->GetImage();
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(100.0, image->GetWorldRect().top) << "an area drawing keeps the image";
    // The image still starts at world x 0 and top 100, so the changed square belongs at columns 50
    // to 59 and rows 100 - 50 = 50 to 59. The loops go a few pixels beyond it on all sides to
    // catch a copy that is shifted or too large.
    for (int y = 48; y < 64; ++y)
        for (int x = 42; x < 68; ++x)
        {
            const bool inside = x >= 50 && x < 60 && y >= 50 && y < 60;
            ASSERT_EQ(inside ? Red : Blue, image->GetColour(x, y)) << x << "," << y;
        }
    EXPECT_EQ(Blue, image->GetColour(75, 35)) << "not where the panned view shows it";
    EXPECT_EQ(0, owner.buffer->GetPending());
    calls.RunPending();
    // Neither drawing's message was fetched before, so both arrive now; a second one is not merged
    // into the first.
    EXPECT_EQ((std::vector<unsigned>{1025, 1025}), owner.received);
}

TEST(QueueLayerDrawing, AnAreaDrawingFinishingWithoutAnImageIsDropped)
{
    HxWindowCallQueue calls;
    OwnerWindow owner(calls);
    Layers layers;
    layers.Add(Red, World);
    QueueLayerDrawing(owner.buffer, layers.collection, nullptr,
                      Area(HxPixelRect{0, 0, 10, 10}, HxWorldRect(0, 10, 10, 0)), false);
    // A part has nothing to be copied into and does not become an image of its own. The pending
    // count must fall to zero even so, or the buffer would go on looking busy.
    EXPECT_EQ(nullptr, owner.buffer->GetImage());
    EXPECT_EQ(0, owner.buffer->GetPending());
}

TEST(QueueLayerDrawing, ABufferWithoutOwnerStillTakesItsImages)
{
    HxWindowCallQueue calls;
    auto buffer = std::make_shared<HxDrawingBuffer>();
    Layers layers;
    PaintLayer* layer = layers.Add(Red, World);
    QueueLayerDrawing(buffer, layers.collection, nullptr, View(10, 10, World), true);
    ASSERT_NE(nullptr, buffer->GetImage());
    EXPECT_EQ(Red, buffer->GetImage()->GetColour(5, 5));
    EXPECT_EQ(1, layer->GetRefCount()) << "given back at once: nobody to post to";
}

TEST(QueueLayerDrawing, AnOverviewsBufferHasItsImagesDrawnAsOverviews)
{
    Layers layers;
    layers.Add(Red, World);
    // Running both purposes through the same call shows that the image takes its purpose from the
    // buffer: a fixed value would fail one of the two rounds.
    for (const HxDrawingPurpose purpose : {HxDrawingPurpose::View, HxDrawingPurpose::Overview})
    {
        auto buffer =
            std::make_shared<HxDrawingBuffer>(nullptr, HxDrawingBuffer::WindowThreadCall(), purpose);
        QueueLayerDrawing(buffer, layers.collection, nullptr, View(10, 10, World), true);
        ASSERT_NE(nullptr, buffer->GetImage());
        EXPECT_EQ(purpose, buffer->GetImage()->GetPurpose());
        EXPECT_EQ(Red, buffer->GetImage()->GetColour(5, 5));
    }
}

} // namespace HxDrawTaskTests
