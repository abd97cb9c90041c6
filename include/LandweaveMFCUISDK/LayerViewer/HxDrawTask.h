#pragma once

#include "LandweaveLib/HxGeometry.h"

#include <boost/intrusive_ptr.hpp>

#include <memory>
#include <vector>

class HxDrawingBuffer;
class HxDrawingSurface;
class HxLayer;
class HxLayerCollection;
class HxPixel2WorldCoorConv;

namespace LandweaveLib::Thread
{
class HxSingleProcessorQueue;
}

/// One drawing of a layer view or overview: draws its layers last to first into a new white
/// surface of its size, then replaces the buffer's image with it (a full drawing) or copies it into
/// the image at its world position (an area drawing), lowers the buffer's pending count and posts
/// `HxDrawingReadyMessage` to the buffer's owner. A layer that throws ends the drawing of the
/// layers (the reason goes to the debugger output); the rest still happens.
///
/// Copies share one drawing, so the queue may hold it in a `boost::function`; it runs once. The
/// layers are held by reference from queuing until the owner's window thread has the message, so a
/// layer that its window lets go meanwhile is destroyed there, not on the drawing worker.
class HxDrawTask
{
public:
    HxDrawTask(std::shared_ptr<HxDrawingBuffer> buffer, std::vector<boost::intrusive_ptr<HxLayer>> layers,
               const HxPixelRect& pixelRect, const HxWorldRect& worldRect, bool replace);

    void operator()() const;

private:
    struct Drawing;
    std::shared_ptr<Drawing> m_Drawing;
};

/// Queues one drawing of the collection's visible layers for `buffer` on `queue`, or runs it at
/// once on the calling thread when `queue` is null. The drawing covers the pixel rectangle and the
/// world rectangle of `conversion`. A full drawing (`replace`) first removes the buffer's drawings
/// still waiting in the queue; the pending count then goes up by one less the number removed.
/// Window thread: only the layer references are taken here, nothing is drawn while a queue runs
/// the drawing.
void QueueLayerDrawing(const std::shared_ptr<HxDrawingBuffer>& buffer, const HxLayerCollection& collection,
                       LandweaveLib::Thread::HxSingleProcessorQueue* queue,
                       const HxPixel2WorldCoorConv& conversion, bool replace);
