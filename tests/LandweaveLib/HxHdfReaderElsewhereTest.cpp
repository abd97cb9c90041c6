// A program that links the core library from outside the folder of the installation (a test
// program, a user's tool, a plug-in host) loads HDF5 arrays: the reader program is found beside the
// library's own file.
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxHdfFile.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <string>

#include <unistd.h>

namespace HxHdfReaderElsewhereTests
{

namespace fs = boost::filesystem;
using LandweaveLib::File::HxFileName;
using LandweaveLib::IO::HxHdfFile4D;
using LandweaveLib::IO::HxHdfFile5D;
using LandweaveLib::IO::HxHdfFileBase;

namespace
{
fs::path OwnFolder()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? fs::path(std::string(path, static_cast<std::size_t>(n))).parent_path() : fs::path();
}
} // namespace

TEST(HxHdfReaderElsewhere, AProgramOutsideTheInstallationFolderLoadsArrays)
{
    const fs::path own = OwnFolder();
    ASSERT_FALSE(own.empty());
    ASSERT_FALSE(fs::exists(own / "landweave-hdf-read")) << "this program must stand apart from the reader";
    ASSERT_TRUE(fs::exists(fs::path(LANDWEAVE_BIN_DIR) / "landweave-hdf-read"));

    LandweaveTest::TempDir dir;
    const HxHdfFile4D::Array four{{{{1.5, -2.0}, {3.25, 4.0}}}, {{{5.0, 6.0}, {7.0, 8.0}}}};
    HxHdfFile4D stored(four);
    stored.SetFileName(HxFileName(dir.File("four.h5")));
    ASSERT_TRUE(stored.Store());
    HxHdfFile5D stored5(HxHdfFile5D::Array{{{{{9.0}}}}});
    stored5.SetFileName(HxFileName(dir.File("five.h5")));
    ASSERT_TRUE(stored5.Store());

    LandweaveTest::ScriptedMessageBoxes boxes;
    LandweaveTest::DebugOutputCapture capture;
    HxHdfFile4D loaded(HxFileName(dir.File("four.h5")));
    EXPECT_TRUE(loaded.Load("data"));
    EXPECT_EQ(four, loaded.Get());
    HxHdfFile5D loaded5(HxFileName(dir.File("five.h5")));
    EXPECT_TRUE(loaded5.Load("data"));
    EXPECT_EQ(stored5.Get(), loaded5.Get());
    EXPECT_EQ(4, HxHdfFileBase::GetNDimensions(fs::path(dir.File("four.h5"))));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(capture.Lines().empty());
}

} // namespace HxHdfReaderElsewhereTests
