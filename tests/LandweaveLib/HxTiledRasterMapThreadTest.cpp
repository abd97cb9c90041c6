#include "HxTiledStorageSupport.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxMemoryMappedTemporaryFile.h"
#include "LandweaveLib/HxProcessSafeguards.h"
#include "LandweaveLib/HxTiledRasterMapData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace HxTiledRasterMapThreadTests
{

using LandweaveLib::IO::HxMemoryMappedFileUser;
using LandweaveLib::IO::HxMemoryMappedTemporaryFile;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxTiledRasterMapData;
using LandweaveTest::TiledStorageTest;

namespace
{
const HxExtentInfo kExtent(0.0, 0.0, 100.0, 100.0, 1.0);

// A memory user whose release waits until the test lets it go.
struct BlockingUser : HxMemoryMappedFileUser
{
    BlockingUser() { HxMemoryMappedTemporaryFile::Register(*this); }
    ~BlockingUser() override { HxMemoryMappedTemporaryFile::Deregister(*this); }
    bool ReleaseUnusedData() const override
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        ++m_Calls;
        m_Changed.notify_all();
        m_Changed.wait(lock, [this] { return m_Open; });
        return false;
    }
    void WaitForCall(int calls) const
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [&] { return m_Calls >= calls; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Open = true;
        m_Changed.notify_all();
    }

    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Changed;
    mutable int m_Calls = 0;
    bool m_Open = false;
};

struct CountingUser : HxMemoryMappedFileUser
{
    CountingUser() { HxMemoryMappedTemporaryFile::Register(*this); }
    ~CountingUser() override
    {
        HxMemoryMappedTemporaryFile::Deregister(*this);
        m_Alive = false;
    }
    bool ReleaseUnusedData() const override
    {
        EXPECT_TRUE(m_Alive) << "a destroyed user was called";
        ++m_Calls;
        return false;
    }
    mutable std::atomic<int> m_Calls{0};
    std::atomic<bool> m_Alive{true};
};
} // namespace

TEST(HxMemoryMappedTemporaryFileThreads, UsersDeregisteredDuringFreeMemoryAreNeverCalledAfterwards)
{
    auto blocking = std::make_unique<BlockingUser>();
    BlockingUser* const blockingUser = blocking.get();
    auto other = std::make_unique<CountingUser>();
    auto running = std::async(std::launch::async, [] { return HxMemoryMappedTemporaryFile::FreeMemory(); });
    blockingUser->WaitForCall(1);

    // The user that is not being called goes at once and is not called afterwards.
    other.reset();

    // The user being called is waited for: its destruction ends only after its call returned.
    std::atomic<bool> destroyed{false};
    std::thread destroyer(
        [&]
        {
            blocking.reset();
            destroyed = true;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(destroyed.load());
    blockingUser->Open();
    destroyer.join();
    EXPECT_TRUE(destroyed.load());
    EXPECT_FALSE(running.get());
    EXPECT_FALSE(HxMemoryMappedTemporaryFile::FreeMemory());
}

TEST_F(TiledStorageTest, AWalkKeepsItsTileWhileAnotherThreadForcesReleases)
{
    const uint32_t rows = 400;
    const uint32_t cols = 3000;
    HxTiledRasterMapData<int> data(rows, cols, kExtent, false, 0); // 5 rows a tile
    {
        auto it = data.begin();
        for (uint32_t r = 0; r < rows; ++r, it.NextRow())
            for (uint32_t c = 0; c < cols; ++c, ++it)
                *it = static_cast<int>(r * cols + c);
    }
    std::atomic<bool> done{false};
    std::atomic<int> releases{0};
    std::thread releaser(
        [&]
        {
            while (!done)
                if (HxMemoryMappedTemporaryFile::FreeMemory())
                    ++releases;
        });
    std::size_t wrong = 0;
    // Passes go on until the other thread has released tiles a number of times.
    for (int pass = 0; pass < 5 || (releases < 20 && pass < 100000); ++pass)
    {
        auto it = data.begin();
        for (uint32_t r = 0; r < rows; ++r, it.NextRow())
            for (uint32_t c = 0; c < cols; ++c, ++it)
                wrong += *it != static_cast<int>(r * cols + c);
    }
    done = true;
    releaser.join();
    EXPECT_EQ(0u, wrong);
    EXPECT_GT(releases.load(), 0);
}

TEST_F(TiledStorageTest, TwoThreadsShortOfViewsNeverWaitForEachOther)
{
    HxTiledRasterMapData<double> a(200, 1000, kExtent, false, 1.0);
    HxTiledRasterMapData<double> b(200, 1000, kExtent, false, 2.0);
    // A handler that frees nothing: a load that finds no memory fails with code 7.
    const CNewHandlerInstaller installer(&VCNewHandler);
    // Views keep failing in bursts: loads go through the memory users, which are the two maps.
    // How many loads get through between bursts depends on the machine's load, so the race only
    // has to end with right values or code 7; afterwards both maps must read in full.
    std::atomic<bool> stop{false};
    std::thread failer(
        [&]
        {
            while (!stop)
            {
                HxMemoryMappedTemporaryFile::SetViewFailuresForTesting(4);
                std::this_thread::yield();
            }
        });
    auto load = [](const HxTiledRasterMapData<double>& data, double expected)
    {
        int loaded = 0;
        for (int round = 0; round < 300; ++round)
        {
            for (uint32_t row = 0; row < data.NRows(); row += 8)
            {
                try
                {
                    if (data(row, 0) != expected)
                        return -1;
                    ++loaded;
                }
                catch (const HxLandweaveLibException& e)
                {
                    if (e.m_Code != 7)
                        return -1;
                }
            }
        }
        return loaded;
    };
    auto first = std::async(std::launch::async, load, std::cref(a), 1.0);
    auto second = std::async(std::launch::async, load, std::cref(b), 2.0);
    const bool finished = first.wait_for(std::chrono::seconds(60)) == std::future_status::ready &&
                          second.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    stop = true;
    failer.join();
    HxMemoryMappedTemporaryFile::SetViewFailuresForTesting(0);
    ASSERT_TRUE(finished) << "the loads did not finish";
    EXPECT_GE(first.get(), 0);
    EXPECT_GE(second.get(), 0);
    const int reads = 300 * static_cast<int>((a.NRows() + 7) / 8);
    EXPECT_EQ(reads, load(a, 1.0));
    EXPECT_EQ(reads, load(b, 2.0));
}

} // namespace HxTiledRasterMapThreadTests
