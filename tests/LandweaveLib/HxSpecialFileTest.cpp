// Readers and copies of data files meet a FIFO: each refuses it at once instead of waiting in its
// open for a writer that never comes. A watchdog ends a wait that does happen, so that such a reader
// fails the case rather than hanging the program.
#include "LandweaveLib/HxCsvFile.h"
#include "LandweaveLib/HxDBFFile.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxHdfFile.h"
#include "LandweaveLib/HxIdrisiImageHeader.h"
#include "LandweaveLib/HxMap.h"
#include "LandweaveLib/HxNetwork2.h"
#include "LandweaveLib/HxNetworkIO.h"
#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveLib/HxShapeFile.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace HxSpecialFileTests
{

using LandweaveLib::File::HxFileName;
using LandweaveTest::TempDir;

namespace
{
// Runs `action`; when it has not returned after `limit`, opens the FIFO for writing again and again
// so that a reader blocked in its open goes on and reads an end of file. Answers whether the action
// had to be set free that way.
bool BlockedOnFifo(const std::string& fifo, const std::function<void()>& action,
                   std::chrono::seconds limit = std::chrono::seconds(10))
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::atomic<bool> blocked{false};
    std::thread watchdog(
        [&]
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (finished.wait_for(lock, limit, [&] { return done; }))
                return;
            blocked = true;
            while (!done)
            {
                lock.unlock();
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                lock.lock();
            }
        });
    try
    {
        action();
    }
    catch (...)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        finished.notify_all();
        watchdog.join();
        throw;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    finished.notify_all();
    watchdog.join();
    return blocked;
}

class SpecialFileTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(LandweaveLib::IO::HxXmlFile::Initialize());
        LandweaveLib::MapData::HxSupportedDrivers::Init();
    }
    static void TearDownTestSuite()
    {
        LandweaveLib::MapData::HxSupportedDrivers::Destroy();
        LandweaveLib::IO::HxXmlFile::Shutdown();
    }

    void SetUp() override { ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600)); }

    TempDir dir;
    const std::string fifo = dir.File("landsystems.asc");
};
} // namespace

TEST_F(SpecialFileTest, ReadersRefuseAFifoWithoutWaiting)
{
    const struct
    {
        const char* reader;
        std::function<bool(const std::string&)> reads;
    } readers[] = {
        {"FileOpenWithRetry, FILE*",
         [](const std::string& path)
         {
             FILE* file = nullptr;
             const bool opened = FileOpenWithRetry(false, false, file, path, "rb") != nullptr;
             if (file != nullptr)
                 std::fclose(file);
             return opened;
         }},
        {"FileOpenWithRetry, ifstream",
         [](const std::string& path)
         {
             std::ifstream stream;
             return FileOpenWithRetry(false, false, stream, path, std::ios::binary);
         }},
        {"raster map",
         [](const std::string& path)
         {
             std::unique_ptr<HxMap> map(LandweaveLib::MapData::LoadRasterMap(
                 HxFileName(path), true, LandweaveLib::MapData::EInMemory));
             return map != nullptr;
         }},
        {"CSV file",
         [](const std::string& path)
         {
             LandweaveLib::IO::HxCsvFile csv;
             csv.SetFileName(HxFileName(path));
             return csv.Load();
         }},
        {"HDF5 array",
         [](const std::string& path)
         {
             LandweaveLib::IO::HxHdfFile4D array{HxFileName(path)};
             return array.Load("data") ||
                    LandweaveLib::IO::HxHdfFileBase::GetNDimensions(boost::filesystem::path(path)) >= 0;
         }},
        {"XML file",
         [](const std::string& path)
         {
             LandweaveLib::IO::HxXmlFile xml;
             std::string error;
             const bool opened = xml.OpenFile(HxFileName(path), &error);
             EXPECT_NE(std::string::npos, error.find(path)) << error;
             return opened;
         }},
    };
    for (const auto& r : readers)
    {
        SCOPED_TRACE(r.reader);
        bool read = true;
        EXPECT_FALSE(BlockedOnFifo(fifo, [&] { read = r.reads(fifo); }));
        EXPECT_FALSE(read);
    }
}

// The shape library opens the layer's .shp, .shx, .dbf and .cpg itself: a FIFO in any of those
// places is refused before it is asked to.
TEST_F(SpecialFileTest, ShapeAndTableReadersRefuseAFifoAmongTheFilesOfTheirLayer)
{
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
    {
        SCOPED_TRACE(extension);
        const std::string layer = dir.File(std::string("roads") + (extension + 1));
        const std::string special = layer + extension;
        ASSERT_EQ(0, ::mkfifo(special.c_str(), 0600));
        const std::function<bool()> reads[] = {
            [&] { return LandweaveLib::IO::HxShapeFile().Open(layer + ".shp", "rb"); },
            [&] { return LandweaveLib::IO::HxDBFFile().Open(layer + ".dbf", "rb"); },
            [&]
            {
                HxNetwork2 network;
                return ReadShapeFile(network, (layer + ".shp").c_str(), (layer + ".dbf").c_str(), false);
            },
        };
        for (const auto& read : reads)
        {
            bool opened = true;
            EXPECT_FALSE(BlockedOnFifo(special, [&] { opened = read(); }));
            EXPECT_FALSE(opened);
        }
    }
}

TEST_F(SpecialFileTest, ACopyOfAFifoFailsNamingItAndLeavesTheTarget)
{
    const std::string target = dir.File("copy/landsystems.asc");
    std::string message;
    EXPECT_FALSE(BlockedOnFifo(fifo,
                               [&]
                               {
                                   try
                                   {
                                       LandweaveLib::IO::HxCopyFile(fifo, target);
                                   }
                                   catch (const HxLandweaveLibException& e)
                                   {
                                       message = e.what();
                                   }
                               }));
    EXPECT_NE(std::string::npos, message.find("Failed copying " + fifo)) << message;
    EXPECT_FALSE(boost::filesystem::exists(target));

    // A link to a regular file is still copied as that file.
    const std::string regular = dir.File("regular.asc");
    LandweaveTest::WriteTextFile(regular, "ncols 1\n");
    const std::string link = dir.File("link.asc");
    boost::filesystem::create_symlink(regular, link);
    LandweaveLib::IO::HxCopyFile(link, target);
    EXPECT_EQ("ncols 1\n", LandweaveTest::ReadTextFile(target));
}

} // namespace HxSpecialFileTests
