// The land-use maps page's logic across threads: the result port fires on a simulation worker, the
// final map is taken on the window thread.

#include "HxLandUseMaps.h"

#include "LandweaveLib/HxWindowCallQueue.h"
#include "LandweaveTestSupport.h"
#include "ParceliaUITestBlock.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace HxLandUseMapsThreadTests
{

using LandweaveLib::HxWindowCallQueue;
using LandweaveLib::HxWindowMessage;
using LandweaveLib::File::HxFileName;
using Parcelia::HxLandUseMaps;
using ParceliaUITest::MapsBlock;

namespace
{

/// The page's window: hands messages to the page's logic on the thread that runs the queue.
class PageWindow : public LandweaveLib::HxWindowThreadHostWindow
{
public:
    explicit PageWindow(HxWindowCallQueue& queue) : m_Queue(queue) {}
    HxLandUseMaps* maps = nullptr;

protected:
    std::intptr_t HandleMessage(HxWindowMessage& message) override
    {
        if (maps != nullptr)
            maps->HandleMessage(message);
        return 0;
    }
    void QueueOnWindowThread(std::function<void()> call) override { m_Queue.Add(std::move(call)); }

private:
    HxWindowCallQueue& m_Queue;
};

/// A project with the maps block, the page's window and its logic bound to the controller.
struct Page
{
    explicit Page(bool withController = true)
    {
        block = new MapsBlock(HxFileName(folder.File("initial.asc")));
        controller.AddModelBlock(*block);
        maps = std::make_unique<HxLandUseMaps>(*window);
        window->maps = maps.get();
        maps->Bind(withController ? &controller : nullptr);
        maps->m_FinalMapReady.connect(
            [this]
            {
                ++ready;
                readyThread = std::this_thread::get_id();
            });
    }

    /// A pass of the simulation worker that names `file` as the result map.
    void RunOnWorker(const std::string& file)
    {
        std::thread worker(
            [this, file]
            {
                block->finalMap.GetValue() = file.empty() ? HxFileName() : HxFileName(file);
                block->FireFinalMap();
            });
        worker.join();
    }

    LandweaveTest::TempDir folder;
    HxWindowCallQueue queue;
    std::unique_ptr<PageWindow> window = std::make_unique<PageWindow>(queue);
    HxModelController controller;
    MapsBlock* block;
    std::unique_ptr<HxLandUseMaps> maps;
    int ready = 0;
    std::thread::id readyThread;
};

} // namespace

TEST(HxLandUseMapsThreads, AnExistingResultMapIsTakenOnTheWindowThreadAfterTheWorkerFoundIt)
{
    Page page;
    ASSERT_TRUE(page.maps->IsBound());
    EXPECT_EQ(page.folder.File("initial.asc"), page.maps->GetInitialMap().GetPath().string());
    EXPECT_FALSE(page.maps->IsFinalMapEnabled());
    EXPECT_TRUE(page.maps->GetFinalMap().IsNoFile());

    // The no-file value and a named map that was not written: nothing reaches the window thread.
    page.RunOnWorker("");
    page.RunOnWorker(page.folder.File("cov_all.10.asc"));
    EXPECT_EQ(0u, page.queue.PendingCount());
    EXPECT_FALSE(page.maps->IsFinalMapEnabled());

    LandweaveTest::WriteTextFile(page.folder.File("cov_all.10.asc"), "ncols 1\n");
    page.RunOnWorker(page.folder.File("cov_all.10.asc"));
    // The worker only posted: the page changes when the window thread runs its calls.
    EXPECT_FALSE(page.maps->IsFinalMapEnabled());
    EXPECT_EQ(1u, page.queue.RunPending());
    EXPECT_TRUE(page.maps->IsFinalMapEnabled());
    EXPECT_EQ(page.folder.File("cov_all.10.asc"), page.maps->GetFinalMap().GetPath().string());
    EXPECT_EQ(1, page.ready);
    EXPECT_EQ(std::this_thread::get_id(), page.readyThread);

    // A later pass naming a missing map leaves the button enabled on the last map found.
    page.RunOnWorker(page.folder.File("cov_all.3.asc"));
    EXPECT_EQ(0u, page.queue.RunPending());
    EXPECT_TRUE(page.maps->IsFinalMapEnabled());
    EXPECT_EQ(page.folder.File("cov_all.10.asc"), page.maps->GetFinalMap().GetPath().string());
}

TEST(HxLandUseMapsThreads, WithoutAControllerOrAfterThePageNothingIsTaken)
{
    {
        Page page(false);
        EXPECT_FALSE(page.maps->IsBound());
        EXPECT_TRUE(page.maps->GetInitialMap().IsNoFile());
        LandweaveTest::WriteTextFile(page.folder.File("cov_all.10.asc"), "ncols 1\n");
        page.RunOnWorker(page.folder.File("cov_all.10.asc"));
        EXPECT_EQ(0u, page.queue.PendingCount());
        EXPECT_FALSE(page.maps->IsFinalMapEnabled());
    }
    {
        // The window goes between the worker's post and the window thread's turn: the message is
        // dropped with it.
        Page page;
        LandweaveTest::WriteTextFile(page.folder.File("cov_all.10.asc"), "ncols 1\n");
        page.RunOnWorker(page.folder.File("cov_all.10.asc"));
        page.window.reset();
        page.queue.RunPending();
        EXPECT_FALSE(page.maps->IsFinalMapEnabled());
        EXPECT_EQ(0, page.ready);
        // The page's own end cuts its link to the port: a later pass reaches nothing.
        page.maps.reset();
        page.RunOnWorker(page.folder.File("cov_all.10.asc"));
    }
}

} // namespace HxLandUseMapsThreadTests
