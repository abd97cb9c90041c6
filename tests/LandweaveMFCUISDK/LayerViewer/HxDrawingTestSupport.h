#pragma once

// Layers, an owner window and a window thread for the tests of background drawing.

#include "../HxTestLayer.h"

#include "LandweaveLib/HxCoordConv.h"
#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxWindowCallQueue.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawTask.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingBuffer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerCollection.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace DrawingTest
{

constexpr uint32_t White = 0x00FFFFFFu;
constexpr uint32_t Red = 0x000000FFu;
constexpr uint32_t Green = 0x0000FF00u;
constexpr uint32_t Blue = 0x00FF0000u;

/// Holds drawings inside a layer's `Draw` until opened; once open it stays open.
class Gate
{
public:
    void Enter()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        ++m_Entered;
        m_Changed.notify_all();
        m_Changed.wait(lock, [this] { return m_Open; });
    }
    /// Waits until `count` drawings have entered; false after the patience runs out.
    bool WaitEntered(int count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_Entered >= count; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Open = true;
        m_Changed.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_Entered = 0;
    bool m_Open = false;
};

/// A layer that fills a world rectangle with its colour; it can wait at a gate first or throw. It
/// counts its drawings and says on which thread it was destroyed.
class PaintLayer : public HxTestLayer
{
public:
    enum Failure
    {
        NoFailure,
        BadAlloc,
        RuntimeError,
        ThrowInt
    };

    PaintLayer(uint32_t colour, const HxWorldRect& area, bool visible = true) : m_Colour(colour), m_Area(area)
    {
        SetSetting("visible", visible ? "true" : "false");
    }
    ~PaintLayer() override
    {
        if (destroyedOn != nullptr)
            *destroyedOn = std::this_thread::get_id();
        if (destroyed != nullptr)
            ++*destroyed;
    }

    void Draw(HxDrawingSurface& surface, const HxPixel2WorldCoorConv& conversion) override
    {
        ++draws;
        if (gate != nullptr)
            gate->Enter();
        switch (failure.load())
        {
        case BadAlloc:
            throw std::bad_alloc();
        case RuntimeError:
            throw std::runtime_error("the map went away");
        case ThrowInt:
            throw 7;
        case NoFailure:
            break;
        }
        HxPixelRect pixels;
        conversion.World2Pixel(m_Area, pixels);
        HxCanvas(surface).FillRect(pixels, m_Colour.load());
    }

    void SetColour(uint32_t colour) { m_Colour = colour; }

    std::atomic<int> draws{0};
    std::atomic<Failure> failure{NoFailure};
    Gate* gate = nullptr;
    std::atomic<int>* destroyed = nullptr;
    std::thread::id* destroyedOn = nullptr;

private:
    std::atomic<uint32_t> m_Colour;
    HxWorldRect m_Area;
};

/// A layer view as far as drawing goes: a host window over a call queue that the test runs as its
/// window thread, with its drawing buffer. Going, it takes its waiting drawings out of the queue
/// and detaches from the buffer, as a view does.
class OwnerWindow : public LandweaveLib::HxWindowThreadHostWindow
{
public:
    explicit OwnerWindow(LandweaveLib::HxWindowCallQueue& calls,
                         LandweaveLib::Thread::HxSingleProcessorQueue* queue = nullptr)
        : m_Calls(calls), m_Queue(queue),
          buffer(std::make_shared<HxDrawingBuffer>(this, [&calls](std::function<void()> call)
                                                   { calls.Add(std::move(call)); }))
    {
    }
    ~OwnerWindow() override
    {
        if (m_Queue != nullptr)
            buffer->CancelQueued(*m_Queue);
        buffer->DetachOwner();
    }

    std::vector<unsigned> received;

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override
    {
        received.push_back(message.m_Id);
        return 0;
    }
    void QueueOnWindowThread(std::function<void()> call) override { m_Calls.Add(std::move(call)); }

private:
    LandweaveLib::HxWindowCallQueue& m_Calls;
    LandweaveLib::Thread::HxSingleProcessorQueue* m_Queue;

public:
    std::shared_ptr<HxDrawingBuffer> buffer;
};

/// The conversion of a view of `width` × `height` pixels onto the world rectangle.
inline HxPixel2WorldCoorConv View(int width, int height, const HxWorldRect& world)
{
    HxPixel2WorldCoorConv conversion;
    conversion.SetPixel2WorldConv(HxPixelRect{0, 0, width, height}, world);
    return conversion;
}

/// The conversion of an area drawing: the pixels of the area in the view and its world rectangle.
inline HxPixel2WorldCoorConv Area(const HxPixelRect& pixels, const HxWorldRect& world)
{
    HxPixel2WorldCoorConv conversion;
    conversion.SetPixel2WorldConv(pixels, world);
    return conversion;
}

/// Waits until `done` or the patience runs out; answers `done()`.
inline bool WaitFor(const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

} // namespace DrawingTest
