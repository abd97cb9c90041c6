#pragma once

#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"

#include <boost/thread/mutex.hpp>

#include <functional>
#include <memory>

class HxDrawTask;
class HxLayerCollection;
class HxPixel2WorldCoorConv;

namespace LandweaveLib::Thread
{
class HxSingleProcessorQueue;
}

/// The message that a finished drawing posts to its buffer's owner (WM_USER + 1): the image or a
/// part of it is new, paint it again. Both parameters are 0; the payload carries the drawing's
/// layer references, so that they are given back on the window thread.
constexpr unsigned int HxDrawingReadyMessage = LandweaveLib::WM_USER + 1;

/// The current image of a layer view or an overview control and the count of its drawings that
/// are queued or running. Shared by its owner and every drawing task of it, so a task that outlives
/// its owner still finds the buffer. One mutex guards the image pointer, the image's pixels while a
/// drawing is copied in, the pending count and the owner link.
///
/// The owner is a host window that gets `HxDrawingReadyMessage` after each drawing. It detaches
/// itself (`DetachOwner`) on the window thread before it is destroyed; from then on finished
/// drawings leave the buffer alone and post nothing.
class HxDrawingBuffer
{
public:
    /// Runs a call on the window thread, later; how a drawing whose owner has gone gives its layers
    /// back there.
    using WindowThreadCall = std::function<void(std::function<void()>)>;

    /// `owner` (not owned) may be null: drawings then replace and paint the image without telling
    /// anyone. A finished drawing gives its layer references back with its message to the owner;
    /// when there is no owner (none given, or gone) it hands them to `windowThread`, and without
    /// that it gives them back on the thread that ran it. Every image of the buffer is drawn for
    /// `purpose`.
    explicit HxDrawingBuffer(LandweaveLib::HxHostWindow* owner = nullptr, WindowThreadCall windowThread = {},
                             HxDrawingPurpose purpose = HxDrawingPurpose::View);
    HxDrawingBuffer(const HxDrawingBuffer&) = delete;
    HxDrawingBuffer& operator=(const HxDrawingBuffer&) = delete;
    ~HxDrawingBuffer();

    HxDrawingPurpose GetPurpose() const { return m_Purpose; }
    /// A copy of the image pointer; empty until the first full drawing has finished.
    std::shared_ptr<HxDrawingSurface> GetImage() const;
    /// Whether drawings of this buffer are queued or running.
    bool IsBusy() const;
    int GetPending() const;
    /// Lets the image go (a minimised view keeps none).
    void DropImage();
    /// Calls `paint` with the image while no drawing is copied into it, and answers true; answers
    /// false without calling it while there is no image.
    bool PaintImage(const std::function<void(const HxDrawingSurface&)>& paint) const;

    /// Removes this buffer's waiting drawings from `queue`, lowers the pending count by their number
    /// and answers it; a running drawing stays. The owner calls it when it goes.
    unsigned int CancelQueued(LandweaveLib::Thread::HxSingleProcessorQueue& queue);
    /// Cuts the link to the owner; returns once no finished drawing is posting to it. Window
    /// thread, before the owner's own state is torn down.
    void DetachOwner();

private:
    friend class HxDrawTask;
    friend void QueueLayerDrawing(const std::shared_ptr<HxDrawingBuffer>&, const HxLayerCollection&,
                                  LandweaveLib::Thread::HxSingleProcessorQueue*, const HxPixel2WorldCoorConv&,
                                  bool);

    mutable boost::mutex m_Mutex;
    std::shared_ptr<HxDrawingSurface> m_Image;
    int m_Pending = 0;
    LandweaveLib::HxHostWindow* m_Owner;
    bool m_OwnerGone = false;
    WindowThreadCall m_WindowThread;
    const HxDrawingPurpose m_Purpose;
};
