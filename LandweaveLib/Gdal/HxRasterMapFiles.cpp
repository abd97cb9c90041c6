#include "Gdal/HxDatasetAdapter.h"
#include "Gdal/HxGdalDataset.h"
#include "Gdal/HxGdalErrors.h"
#include "Gdal/HxGdalFiles.h"
#include "Gdal/HxRasterFileRead.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveLib/HxSupportedDrivers.h"

#include <boost/filesystem/operations.hpp>

#include <string>
#include <type_traits>
#include <vector>

namespace fs = boost::filesystem;

namespace LandweaveLib::MapData
{

namespace
{
// The same name, the same path once "." and ".." are resolved, or two names of one file (links).
bool IsSameFile(const File::HxFileName& a, const File::HxFileName& b)
{
    if (a == b)
        return true;
    const fs::path pathA(a.GetNative());
    const fs::path pathB(b.GetNative());
    if (fs::absolute(pathA).lexically_normal() == fs::absolute(pathB).lexically_normal())
        return true;
    boost::system::error_code ec;
    return fs::equivalent(pathA, pathB, ec) && !ec;
}
// The last elements of the folders that GDAL lists among the dataset's files.
std::vector<std::string> FolderNamesAmongFiles(GDALDataset& dataset)
{
    std::vector<std::string> folders;
    char** files = dataset.GetFileList();
    for (char** file = files; file && *file; ++file)
    {
        boost::system::error_code ec;
        if (fs::is_directory(*file, ec))
            folders.push_back(fs::path(*file).filename().string());
    }
    CSLDestroy(files);
    return folders;
}
// GDAL's copy of every file of a dataset of the driver's format, without the empty stand-ins that it
// makes for the folders it lists among the files.
bool CopyDatasetFiles(GDALDriver& driver, const std::string& source, const std::string& target,
                      const std::vector<std::string>& folders)
{
    if (driver.CopyFiles(target.c_str(), source.c_str()) != CE_None)
        return false;
    for (const std::string& folder : folders)
    {
        const fs::path copy = fs::path(target).parent_path() / folder;
        boost::system::error_code ec;
        if (fs::is_regular_file(copy, ec) && fs::file_size(copy, ec) == 0 && !ec)
            fs::remove(copy, ec);
    }
    return true;
}
} // namespace

HxMap* detail::HxGdalFiles::LoadRasterMap(const File::HxFileName& fileName, bool readOnly,
                                          HxRasterMapType storage)
{
    GDALDataType type = GDT_Unknown;
    {
        detail::HxDatasetPtr dataset(HxGDALOpen(fileName, GA_ReadOnly));
        if (!dataset || dataset->GetRasterCount() < 1)
            return nullptr;
        type = dataset->GetRasterBand(1)->GetRasterDataType();
    }
    try
    {
        return detail::WithCellType(type, static_cast<HxMap*>(nullptr),
                                    [&](auto* cell) -> HxMap*
                                    {
                                        using T = std::remove_pointer_t<decltype(cell)>;
                                        return new HxRasterMap<T>(fileName, readOnly, storage);
                                    });
    }
    catch (...)
    {
        // Cells that cannot be read, memory that runs out and storage that cannot hold a file all
        // give null; callers word their own message.
        return nullptr;
    }
}

bool detail::HxGdalFiles::CopyRasterMap(const File::HxFileName& source, const File::HxFileName& target)
{
    if (target.IsNoFile())
        return false;
    GDALDriver* driver = HxSupportedDrivers::Instance().GetDriver(fs::path(target.GetNative()).extension());
    if (!driver)
        return false;
    detail::HxQuietGdalErrors quiet;
    detail::HxDatasetPtr dataset(HxGDALOpen(source, GA_ReadOnly));
    if (!dataset)
        return false;
    if (IsSameFile(source, target))
        return true;

    if (dataset->GetDriver() == driver)
    {
        // One format: the dataset's files are copied as they are, companions included. Formats that
        // list their folder among their files (Arc/Info binary grids) get an empty file of that
        // name from GDAL's copy; it is no part of the dataset and does not go into the target.
        const std::vector<std::string> folders = FolderNamesAmongFiles(*dataset);
        dataset.reset();
        const std::string sourceName = source.GetNative();
        return detail::WriteRasterFile(target, detail::HxRasterWrite::CopyFiles,
                                       [&](GDALDriver& writer, const std::string& name)
                                       { return CopyDatasetFiles(writer, sourceName, name, folders); });
    }
    return detail::WriteRasterFile(
        target, detail::HxRasterWrite::CreateDataset,
        [&dataset](GDALDriver& writer, const std::string& name)
        { return detail::CreateCopyAndClose(writer, name, *dataset); },
        dataset.get());
}

} // namespace LandweaveLib::MapData
