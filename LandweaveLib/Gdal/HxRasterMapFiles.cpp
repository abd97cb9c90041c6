#include "Gdal/HxDatasetAdapter.h"
#include "Gdal/HxGdalDataset.h"
#include "Gdal/HxGdalErrors.h"
#include "Gdal/HxGdalFiles.h"
#include "Gdal/HxRasterFileRead.h"
#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "port/HxStorageRoom.h"

#include <boost/filesystem/operations.hpp>

#include <cstdint>
#include <cstdlib>
#include <optional>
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

// The bytes of the files of `dataset` that are no folders: what a copy of its files writes.
uint64_t DatasetFileBytes(GDALDataset& dataset)
{
    uint64_t bytes = 0;
    char** files = dataset.GetFileList();
    for (char** file = files; file && *file; ++file)
    {
        boost::system::error_code ec;
        if (fs::is_regular_file(*file, ec))
        {
            const uintmax_t size = fs::file_size(*file, ec);
            if (!ec)
                bytes += size;
        }
    }
    CSLDestroy(files);
    return bytes;
}

// The fewest bytes that `driver` writes for the cells of `band` when it converts them, for the
// formats whose writing is known: an ASCII grid writes at least a digit and a separator a cell; a
// GeoTIFF and an Idrisi file store every cell uncompressed, a GeoTIFF in the band's own data type
// (or in the bits it packs its cells into), an Idrisi file in a byte at least. None for the others.
std::optional<uint64_t> LeastConvertedBytes(GDALDriver& driver, GDALRasterBand& band)
{
    const uint64_t cells = static_cast<uint64_t>(band.GetXSize()) * static_cast<uint64_t>(band.GetYSize());
    const std::string name = driver.GetDescription();
    if (name == "AAIGrid")
        return cells * 2;
    if (name == "RST")
        return cells;
    if (name == "GTiff")
    {
        const char* packed = band.GetMetadataItem("NBITS", "IMAGE_STRUCTURE");
        const int bits = packed ? std::atoi(packed) : GDALGetDataTypeSizeBits(band.GetRasterDataType());
        return bits > 0 ? cells * static_cast<uint64_t>(bits) / 8 : std::optional<uint64_t>();
    }
    return std::nullopt;
}

// Why a copy of `bytes` (`least`: at least that many) cannot be written at `target`, the name the
// copy replaces: more than the free room of the file system that its folder, or the nearest of its
// folders that exists, lies on. Empty when it fits or the free room cannot be told.
std::string NoRoomForCopy(uint64_t bytes, bool least, const fs::path& target, const File::HxFileName& source,
                          const File::HxFileName& named)
{
    fs::path folder = target.parent_path();
    boost::system::error_code ec;
    while (!folder.empty() && !fs::is_directory(folder, ec))
        folder = folder.parent_path();
    const std::optional<uint64_t> free = port::FreeRoom(folder);
    if (!free || bytes <= *free)
        return {};
    return "Cannot write file '" + EscapeControlCharacters(named.GetDisplayName()) + "'. A copy of '" +
           EscapeControlCharacters(source.GetDisplayName()) + "' takes " + (least ? "at least " : "") +
           detail::ByteSize(bytes) + " there, more than the " + detail::ByteSize(*free) + " free in '" +
           EscapeControlCharacters((folder.empty() ? fs::path(".") : folder).string()) + "'.";
}

// Why `dataset`, opened from `source`, is not copied to `target` by `driver`, checked before the
// target or its folder is made: the file cannot hold the cells its header claims, as a load would
// refuse it, or the copy would not fit beside the target. Empty when it is copied.
std::string CopyRefusal(GDALDataset& dataset, const File::HxFileName& source, GDALDriver& driver,
                        const File::HxFileName& target)
{
    if (dataset.GetRasterCount() < 1)
        return {};
    const uint32_t nRows = static_cast<uint32_t>(dataset.GetRasterYSize());
    const uint32_t nCols = static_cast<uint32_t>(dataset.GetRasterXSize());
    if (const std::string missing = detail::MissingCells(dataset, nRows, nCols); !missing.empty())
        return "Cannot read data from file '" + EscapeControlCharacters(source.GetDisplayName()) + "'. " +
               missing;
    // The copy is written beside the file that a link at the target's name names.
    const std::optional<std::string> replaced = IO::ReplacementTarget(target.GetNative());
    if (!replaced)
        return {};
    if (dataset.GetDriver() == &driver)
        return NoRoomForCopy(DatasetFileBytes(dataset), false, *replaced, source, target);
    if (const std::optional<uint64_t> least = LeastConvertedBytes(driver, *dataset.GetRasterBand(1)))
        return NoRoomForCopy(*least, true, *replaced, source, target);
    return {};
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
    CPLErrorReset();
    detail::HxDatasetPtr dataset(HxGDALOpen(source, GA_ReadOnly));
    if (!dataset)
        return false;
    if (IsSameFile(source, target))
        return true;
    // A refusal is kept as GDAL's last error on this thread, where callers take the reasons of
    // GDAL's own failures.
    if (const std::string refusal = CopyRefusal(*dataset, source, *driver, target); !refusal.empty())
    {
        CPLError(CE_Failure, CPLE_AppDefined, "%s", refusal.c_str());
        return false;
    }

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
