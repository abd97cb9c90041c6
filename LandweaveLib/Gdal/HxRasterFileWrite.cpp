#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxRasterMapData.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "Gdal/HxDatasetAdapter.h"
#include "Gdal/HxGdalDataset.h"

#include <boost/filesystem/operations.hpp>

#include <climits>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = boost::filesystem;

namespace LandweaveLib::MapData
{

namespace
{
// Removes the temporary folder of one write with whatever is left in it.
class HxStagingFolder
{
public:
    explicit HxStagingFolder(const fs::path& path) : m_Path(path) {}
    ~HxStagingFolder()
    {
        boost::system::error_code ignored;
        fs::remove_all(m_Path, ignored);
    }
    HxStagingFolder(const HxStagingFolder&) = delete;
    HxStagingFolder& operator=(const HxStagingFolder&) = delete;

private:
    fs::path m_Path;
};

// The files of the dataset that `target` names now, as GDAL lists them; none when there is no such
// dataset.
std::vector<fs::path> FormerDatasetFiles(const fs::path& target)
{
    std::vector<fs::path> files;
    boost::system::error_code ec;
    if (!fs::exists(target, ec))
        return files;
    detail::HxDatasetPtr dataset(HxGDALOpen(File::HxFileName(target), GA_ReadOnly));
    if (!dataset)
        return files;
    char** list = dataset->GetFileList();
    for (char** name = list; name && *name; ++name)
        files.emplace_back(*name);
    CSLDestroy(list);
    return files;
}

// Removes the temporary file of one write unless it was moved onto its target.
class HxStagingFile
{
public:
    explicit HxStagingFile(std::string path) : m_Path(std::move(path)) {}
    ~HxStagingFile()
    {
        if (!m_Path.empty())
            std::remove(m_Path.c_str());
    }
    HxStagingFile(const HxStagingFile&) = delete;
    HxStagingFile& operator=(const HxStagingFile&) = delete;

    const std::string& Path() const { return m_Path; }
    void Moved() { m_Path.clear(); }

private:
    std::string m_Path;
};

// Removes the files of the former dataset that the written files did not replace, as they would go
// if the driver wrote over the dataset directly.
void RemoveFormerFiles(const std::vector<fs::path>& former, const std::set<fs::path>& written)
{
    boost::system::error_code ec;
    for (const fs::path& file : former)
    {
        if (written.count(fs::absolute(file).lexically_normal()) == 0 && fs::is_regular_file(file, ec))
            fs::remove(file, ec);
    }
}

// Moves the one file written as `staged` onto the target, as `CommitStagedFiles` moves a folder's.
bool CommitStagedFile(HxStagingFile& staged, const fs::path& target)
{
    const std::vector<fs::path> former = FormerDatasetFiles(target);
    if (!IO::KeepPermissions(staged.Path(), target.string()))
        return false;
    boost::system::error_code ec;
    fs::rename(staged.Path(), target, ec);
    if (ec)
        return false;
    staged.Moved();
    RemoveFormerFiles(former, {fs::absolute(target).lexically_normal()});
    return true;
}

// Moves every file written into `staging` into the target's folder, the file named like the target
// last, so that the target only changes once its companions are in place. Each file replaces its
// namesake as every write through a temporary file does (through a link, keeping its permissions),
// and nothing moves unless all of them may be replaced. Files of the former dataset that were not
// replaced then go, as they would when the driver wrote over it directly.
bool CommitStagedFiles(const fs::path& staging, const fs::path& target)
{
    const std::vector<fs::path> former = FormerDatasetFiles(target);
    const fs::path folder = target.parent_path();

    boost::system::error_code ec;
    std::vector<fs::path> staged;
    for (fs::directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec))
    {
        if (it->path().filename() == target.filename())
            staged.push_back(it->path());
        else
            staged.insert(staged.begin(), it->path());
    }
    if (ec || staged.empty())
        return false;

    std::vector<std::pair<fs::path, fs::path>> moves;
    std::set<fs::path> written;
    for (const fs::path& file : staged)
    {
        const fs::path destination = folder / file.filename();
        const std::optional<std::string> replaced = IO::ReplacementTarget(destination.string());
        if (!replaced)
            return false;
        moves.emplace_back(file, *replaced);
        written.insert(fs::absolute(destination).lexically_normal());
        written.insert(fs::absolute(*replaced).lexically_normal());
    }
    for (const auto& [file, destination] : moves)
    {
        if (!IO::KeepPermissions(file.string(), destination.string()))
            return false;
        fs::rename(file, destination, ec);
        if (ec)
            return false;
    }
    RemoveFormerFiles(former, written);
    return true;
}
// Read-only formats (Arc/Info binary grids) are known by their extension but cannot be written.
bool CanCreateDatasets(GDALDriver& driver)
{
    return CPLFetchBool(driver.GetMetadata(), GDAL_DCAP_CREATECOPY, false) ||
           CPLFetchBool(driver.GetMetadata(), GDAL_DCAP_CREATE, false);
}
} // namespace

namespace detail
{

bool WritesOneFile(GDALDriver& driver, const GDALDataset& source)
{
    const std::string name = driver.GetDescription();
    return name == "GTiff" || (name == "AAIGrid" && source.GetSpatialRef() == nullptr);
}

bool WriteRasterFile(const File::HxFileName& fileName, HxRasterWrite kind,
                     const std::function<bool(GDALDriver& driver, const std::string& name)>& write,
                     const GDALDataset* source)
{
    // Names that come from project files are local files: GDAL's virtual file systems would write
    // into memory, archives or over the network, and the staging folder would be made on disk.
    if (fileName.IsNoFile() || !File::IsLocalFileName(fileName.GetNative()))
        return false;
    const fs::path named(fileName.GetNative());
    GDALDriver* driver = HxSupportedDrivers::Instance().GetDriver(named.extension());
    if (!driver || (kind == HxRasterWrite::CreateDataset && !CanCreateDatasets(*driver)))
        return false;

    boost::system::error_code ec;
    // A bare file name is written into the current folder, which exists.
    if (named.has_parent_path())
    {
        fs::create_directories(named.parent_path(), ec);
        if (ec)
            return false;
    }
    // The dataset is written beside the file that a link names, under that file's name, so that its
    // companions follow the file the driver will look for them beside.
    const std::optional<std::string> replaced = IO::ReplacementTarget(named.string());
    if (!replaced)
        return false;
    const fs::path target(*replaced);

    if (kind == HxRasterWrite::CreateDataset && source != nullptr && WritesOneFile(*driver, *source))
    {
        HxStagingFile staged(IO::TemporarySiblingName(target.string()));
        return write(*driver, staged.Path()) && CommitStagedFile(staged, target);
    }

    const fs::path staging(IO::TemporarySiblingName(target.string()));
    if (!fs::create_directory(staging, ec) || ec)
        return false;
    HxStagingFolder removeStaging(staging);

    return write(*driver, (staging / target.filename()).string()) && CommitStagedFiles(staging, target);
}

bool CreateCopyAndClose(GDALDriver& driver, const std::string& name, GDALDataset& source)
{
    HxWithoutAuxiliaryFiles noAuxiliaryFiles;
    GDALDataset* copy = driver.CreateCopy(name.c_str(), &source, FALSE, nullptr, nullptr, nullptr);
    if (!copy)
        return false;
    // Drivers complete their files when they close them; a failure then (a full disk) is only
    // reported as an error.
    CPLErrorReset();
    GDALClose(GDALDataset::ToHandle(copy));
    const CPLErr closing = CPLGetLastErrorType();
    return closing != CE_Failure && closing != CE_Fatal;
}

} // namespace detail

template <class T>
GDALDataset* HxRasterMapData<T>::CreateFile(GDALDriver& driver, const File::HxFileName& fileName,
                                            uint32_t nRows, uint32_t nCols, const HxExtentInfo& extentInfo,
                                            bool hasNoDataValue, T noDataValue)
{
    if (fileName.IsNoFile() || nRows > INT_MAX || nCols > INT_MAX)
        return nullptr;
    {
        detail::HxWithoutAuxiliaryFiles noAuxiliaryFiles;
        detail::HxDatasetPtr dataset(driver.Create(fileName.GetNative().c_str(), static_cast<int>(nCols),
                                                   static_cast<int>(nRows), 1, HxCellTraits<T>::gdalType,
                                                   nullptr));
        if (!dataset)
            return nullptr;
        double transform[6] = {
            extentInfo.GetXll(),      extentInfo.GetCellSize(), 0.0, extentInfo.GetYur(), 0.0,
            -extentInfo.GetCellSize()};
        dataset->SetGeoTransform(transform);

        m_NRows = nRows;
        m_NCols = nCols;
        m_ExtentInfo = extentInfo;
        m_HasNoDataValue = hasNoDataValue;
        m_NoDataValue = noDataValue;
        m_MinValue = noDataValue;
        m_MaxValue = noDataValue;

        GDALRasterBand* band = dataset->GetRasterBand(1);
        const double value = ConvertCellValue<double>(noDataValue);
        if (hasNoDataValue)
            band->SetNoDataValue(value);
        band->Fill(value, 0.0);
    }
    return HxGDALOpen(fileName, GA_Update);
}

template GDALDataset* HxRasterMapData<unsigned char>::CreateFile(GDALDriver&, const File::HxFileName&,
                                                                 uint32_t, uint32_t, const HxExtentInfo&,
                                                                 bool, unsigned char);
template GDALDataset* HxRasterMapData<short>::CreateFile(GDALDriver&, const File::HxFileName&, uint32_t,
                                                         uint32_t, const HxExtentInfo&, bool, short);
template GDALDataset* HxRasterMapData<unsigned short>::CreateFile(GDALDriver&, const File::HxFileName&,
                                                                  uint32_t, uint32_t, const HxExtentInfo&,
                                                                  bool, unsigned short);
template GDALDataset* HxRasterMapData<int>::CreateFile(GDALDriver&, const File::HxFileName&, uint32_t,
                                                       uint32_t, const HxExtentInfo&, bool, int);
template GDALDataset* HxRasterMapData<unsigned int>::CreateFile(GDALDriver&, const File::HxFileName&,
                                                                uint32_t, uint32_t, const HxExtentInfo&, bool,
                                                                unsigned int);
template GDALDataset* HxRasterMapData<float>::CreateFile(GDALDriver&, const File::HxFileName&, uint32_t,
                                                         uint32_t, const HxExtentInfo&, bool, float);
template GDALDataset* HxRasterMapData<double>::CreateFile(GDALDriver&, const File::HxFileName&, uint32_t,
                                                          uint32_t, const HxExtentInfo&, bool, double);

} // namespace LandweaveLib::MapData
