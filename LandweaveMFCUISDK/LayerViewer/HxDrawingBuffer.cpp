/*
 * Keeps the latest image, the number of unfinished drawings and the owner window, which the window
 * and its drawing tasks share under one mutex.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingBuffer.h"

#include "LandweaveLib/HxSingleProcessorQueue.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"

#include <utility>

HxDrawingBuffer::HxDrawingBuffer(LandweaveLib::HxHostWindow* owner, WindowThreadCall windowThread,
                                 HxDrawingPurpose purpose)
    : m_Owner(owner), m_WindowThread(std::move(windowThread)), m_Purpose(purpose)
{
}

HxDrawingBuffer::~HxDrawingBuffer() = default;

std::shared_ptr<HxDrawingSurface> HxDrawingBuffer::GetImage() const
{
    boost::lock_guard<boost::mutex> lock(m_Mutex);
    return m_Image;
}

bool HxDrawingBuffer::IsBusy() const
{
    return GetPending() > 0;
}

int HxDrawingBuffer::GetPending() const
{
    boost::lock_guard<boost::mutex> lock(m_Mutex);
    return m_Pending;
}

void HxDrawingBuffer::DropImage()
{
    // Declared before the lock, so that the old surface is destroyed after the mutex is free.
    std::shared_ptr<HxDrawingSurface> dropped;
    boost::lock_guard<boost::mutex> lock(m_Mutex);
    dropped.swap(m_Image);
}

bool HxDrawingBuffer::PaintImage(const std::function<void(const HxDrawingSurface&)>& paint) const
{
    // Held while painting, so that no task swaps or changes the image meanwhile. The callback must
    // not call back into this buffer's locking methods, or it would deadlock.
    boost::lock_guard<boost::mutex> lock(m_Mutex);
    if (!m_Image)
        return false;
    paint(*m_Image);
    return true;
}

unsigned int HxDrawingBuffer::CancelQueued(LandweaveLib::Thread::HxSingleProcessorQueue& queue)
{
    const unsigned int removed = queue.Clear(this);
    boost::lock_guard<boost::mutex> lock(m_Mutex);
    // Removed tasks will not run, so their share of the count is taken off here.
    m_Pending -= static_cast<int>(removed);
    return removed;
}

void HxDrawingBuffer::DetachOwner()
{
    // Tasks post under this mutex, so none posts to the owner once this returns.
    boost::lock_guard<boost::mutex> lock(m_Mutex);
    m_Owner = nullptr;
    m_OwnerGone = true;
}
