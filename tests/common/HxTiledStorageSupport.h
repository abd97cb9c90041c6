#pragma once

// Shared set-up of the tests of memory-mapped temporary files and tiled raster storage.

#include "LandweaveLib/HxMemoryMappedTemporaryFile.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace LandweaveTest
{

/// Temporary files go to a fresh folder of the test, with views of `kPage` bytes (the 64 KiB
/// granularity of the examples); both are restored afterwards, and no view failure is left forced.
class TiledStorageTest : public ::testing::Test
{
protected:
    static constexpr uint32_t kPage = 65536;

    void SetUp() override
    {
        LandweaveLib::IO::HxMemoryMappedTemporaryFile::SetPageSizeForTesting(kPage);
        LandweaveLib::MapData::g_RasterMapCacheDirectory = dir.Path();
    }
    void TearDown() override
    {
        LandweaveLib::IO::HxMemoryMappedTemporaryFile::SetViewFailuresForTesting(0);
        LandweaveLib::MapData::g_RasterMapCacheDirectory.clear();
        LandweaveLib::IO::HxMemoryMappedTemporaryFile::SetPageSizeForTesting(0);
    }

    /// The names of the files that this process holds open in the test's folder; the system adds
    /// " (deleted)" to those removed from the folder.
    std::vector<std::string> OpenFilesInFolder() const
    {
        namespace fs = boost::filesystem;
        std::vector<std::string> names;
        boost::system::error_code ec;
        const std::string prefix = fs::canonical(dir.Path()).string() + "/";
        for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec))
        {
            const std::string target = fs::read_symlink(it->path(), ec).string();
            if (!ec && target.compare(0, prefix.size(), prefix) == 0)
                names.push_back(target.substr(prefix.size()));
        }
        return names;
    }
    bool FolderIsEmpty() const { return boost::filesystem::is_empty(dir.Path()); }

    TempDir dir;
};

} // namespace LandweaveTest
