/*
 * Draws a view's visible layers into a surface of its own and hands the finished picture to the
 * shared drawing buffer. QueueLayerDrawing collects the layers, counts the drawing as pending and
 * either runs the task at once or gives it to the queue. The task draws without holding the
 * buffer's mutex, then takes it to lower the count, put the picture in place and post to the owner
 * window. The layer references travel with that message, so that they are released where the
 * message is handled and not by the drawing thread.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxDrawTask.h"

#include "LandweaveLib/HxCoordConv.h"
#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxSingleProcessorQueue.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingBuffer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerCollection.h"

#include <new>
#include <utility>

namespace
{
using LayerList = std::vector<boost::intrusive_ptr<HxLayer>>;

// World y grows upwards, so the height is top minus bottom. A rectangle with a NaN edge fails the
// comparison and counts as empty.
bool HasPositiveArea(const HxWorldRect& rect)
{
    return rect.right - rect.left > 0.0 && rect.top - rect.bottom > 0.0;
}

bool HasPositiveArea(const HxPixelRect& rect)
{
    return rect.Width() > 0 && rect.Height() > 0;
}

/// Copies `drawing` into `image` at the pixels of the drawing's world rectangle in the image's own
/// world; the image's world may differ from the view's by now (the view was panned meanwhile).
void PasteArea(HxDrawingSurface& image, const HxDrawingSurface& drawing)
{
    // An empty pixel or world rectangle gives no scale to convert with, so nothing is pasted.
    if (!HasPositiveArea(image.GetPixelRect()) || !HasPositiveArea(image.GetWorldRect()) ||
        !HasPositiveArea(drawing.GetPixelRect()))
        return;
    HxPixel2WorldCoorConv conversion;
    conversion.SetPixel2WorldConv(image.GetPixelRect(), image.GetWorldRect());
    HxPixelRect target;
    conversion.World2Pixel(drawing.GetWorldRect(), target);
    HxCanvas canvas(image);
    canvas.StretchBlit(target, drawing, drawing.GetPixelRect());
}
} // namespace

// Held through a pointer, so that the const call operator can still move the layers out of it.
struct HxDrawTask::Drawing
{
    std::shared_ptr<HxDrawingBuffer> buffer;
    LayerList layers;
    HxPixelRect pixelRect;
    HxWorldRect worldRect;
    bool replace = true;
};

HxDrawTask::HxDrawTask(std::shared_ptr<HxDrawingBuffer> buffer,
                       std::vector<boost::intrusive_ptr<HxLayer>> layers, const HxPixelRect& pixelRect,
                       const HxWorldRect& worldRect, bool replace)
    : m_Drawing(std::make_shared<Drawing>())
{
    m_Drawing->buffer = std::move(buffer);
    m_Drawing->layers = std::move(layers);
    m_Drawing->pixelRect = pixelRect;
    m_Drawing->worldRect = worldRect;
    m_Drawing->replace = replace;
}

void HxDrawTask::operator()() const
{
    Drawing& drawing = *m_Drawing;
    // The layers leave the task now: they go back through the completion, whatever thread then
    // destroys the task.
    LayerList layers = std::move(drawing.layers);
    // A moved-from vector is only known to be valid, not empty; clearing it makes sure that no
    // layer stays behind.
    drawing.layers.clear();

    // Stays null when the surface cannot be made, which the steps below take as nothing to show.
    std::shared_ptr<HxDrawingSurface> surface;
    try
    {
        surface = std::make_shared<HxDrawingSurface>(drawing.pixelRect.Width(), drawing.pixelRect.Height(),
                                                     drawing.worldRect);
        surface->SetPurpose(drawing.buffer->GetPurpose());
        if (HasPositiveArea(surface->GetPixelRect()) && HasPositiveArea(drawing.worldRect))
        {
            HxPixel2WorldCoorConv conversion;
            conversion.SetPixel2WorldConv(surface->GetPixelRect(), drawing.worldRect);
            // The window's last layer first, so that its first layer ends up on top.
            for (const boost::intrusive_ptr<HxLayer>& layer : layers)
                layer->Draw(*surface, conversion);
        }
    }
    catch (const std::bad_alloc&)
    {
        // Exceptions end here, so that the count below is still lowered; otherwise the buffer
        // would stay busy for good.
        LandweaveLib::OutputDebugText("std::bad_alloc caught in HxDrawTask::operator ()\n");
    }
    catch (...)
    {
        LandweaveLib::OutputDebugText("Unhandled exception caught in HxDrawTask::operator ()\n");
    }

    HxDrawingBuffer& buffer = *drawing.buffer;
    {
        boost::lock_guard<boost::mutex> lock(buffer.m_Mutex);
        --buffer.m_Pending;
        if (!buffer.m_OwnerGone)
        {
            // A full drawing takes the place of the image, a partial one is pasted into the image
            // that is there. Without an image a partial drawing is dropped, and without a surface
            // the old image stays.
            if (drawing.replace)
            {
                // The old image goes with `surface` when this call ends.
                if (surface)
                    buffer.m_Image.swap(surface);
            }
            else if (buffer.m_Image && surface && HasPositiveArea(drawing.worldRect))
            {
                try
                {
                    PasteArea(*buffer.m_Image, *surface);
                }
                catch (...)
                {
                    LandweaveLib::OutputDebugText("Unhandled exception caught in HxDrawTask::operator ()\n");
                }
            }
            if (buffer.m_Owner != nullptr)
            {
                // Posted under the lock: the owner cannot detach, and so cannot go, meanwhile.
                LandweaveLib::HxWindowMessage message;
                message.m_Id = HxDrawingReadyMessage;
                // The payload takes over the references, which leaves this thread none to release.
                message.m_Payload = std::make_shared<LayerList>(std::move(layers));
                buffer.m_Owner->Post(std::move(message));
                return;
            }
        }
    }
    // Nobody to post to: the buffer's way to the window thread takes the layers, if it has one.
    if (buffer.m_WindowThread && !layers.empty())
        buffer.m_WindowThread([released = std::make_shared<LayerList>(std::move(layers))] {});
}

void QueueLayerDrawing(const std::shared_ptr<HxDrawingBuffer>& buffer, const HxLayerCollection& collection,
                       LandweaveLib::Thread::HxSingleProcessorQueue* queue,
                       const HxPixel2WorldCoorConv& conversion, bool replace)
{
    LayerList layers;
    const std::vector<HxLayer*>& all = collection.GetLayers();
    // Walks the collection backwards, which gives the task the drawing order it expects, bottom
    // layer first.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->GetSetting("visible") == "true")
            layers.emplace_back(*it);

    HxDrawTask task(buffer, std::move(layers), conversion.GetPixelRect(), conversion.GetWorldRect(), replace);
    if (queue == nullptr)
    {
        {
            // The lock has to end before the task runs: the task locks the same mutex, which is
            // not recursive.
            boost::lock_guard<boost::mutex> lock(buffer->m_Mutex);
            ++buffer->m_Pending;
        }
        task();
        return;
    }

    // Drawings still waiting are out of date once a full one follows. Partial drawings remove
    // nothing, as they do not cover each other's areas for certain.
    const unsigned int removed = replace ? queue->Clear(buffer.get()) : 0u;
    {
        boost::lock_guard<boost::mutex> lock(buffer->m_Mutex);
        // Removed tasks never run and so never lower the count themselves. With one drawing
        // running and two waiting, the count is 3; removing two adds 1 - 2 and leaves 2, the
        // running one and the new one. This comes before AddTask, since the queue may run the task
        // at once.
        buffer->m_Pending += 1 - static_cast<int>(removed);
    }
    // The buffer's address is the key by which Clear finds its tasks; the task's shared pointer
    // keeps that address valid while it waits.
    queue->AddTask(task, buffer.get());
}
