#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveLib/HxFileName.h"
#include "MapData/HxGdalDataset.h"
#include "MapData/HxGdalErrors.h"
#include "port/HxFileAccess.h"

#include <gdal_frmts.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <memory>

namespace LandweaveLib::MapData
{

HxSupportedDrivers* HxSupportedDrivers::m_pInstance = nullptr;

namespace
{
constexpr uint32_t kWriteBitOffset = 12;
// Entries with a mask below this have no write bit.
constexpr uint32_t kFirstWriteBit = 1u << kWriteBitOffset;

uint32_t ReadBit(int type)
{
    return 1u << (static_cast<uint32_t>(type) % 32);
}

uint32_t WriteBit(int type)
{
    return 1u << ((static_cast<uint32_t>(type) + kWriteBitOffset) % 32);
}

// Collects the three texts of one file-dialog filter.
class FilterBuilder
{
public:
    void Add(const std::string& description, const std::string& extension)
    {
        if (!m_Extensions.empty())
            m_Extensions += ", *";
        m_Extensions += extension;
        if (!m_Patterns.empty())
            m_Patterns += ";*";
        m_Patterns += extension;
        m_Entries += description + " (*" + extension + ")|*" + extension + "|";
    }
    std::string Filter() const
    {
        return "Supported raster maps (*" + m_Extensions + ")|*" + m_Patterns + "|" + m_Entries + "|";
    }

private:
    std::string m_Extensions;
    std::string m_Patterns;
    std::string m_Entries;
};

struct DatasetCloser
{
    void operator()(GDALDataset* dataset) const { GDALClose(GDALDataset::ToHandle(dataset)); }
};
using DatasetPtr = std::unique_ptr<GDALDataset, DatasetCloser>;
} // namespace

HxSupportedDrivers::DriverInfo::DriverInfo(const std::string& driverName, const std::string& description,
                                           const std::string& extension, uint32_t typeSupport)
    : m_DriverName(driverName), m_Description(description), m_Extension(extension), m_TypeSupport(typeSupport)
{
}

void HxSupportedDrivers::DriverInfo::SetTypeSupport(const std::vector<GDALDataType>& readTypes,
                                                    const std::vector<GDALDataType>& writeTypes)
{
    m_TypeSupport = 0;
    for (GDALDataType type : readTypes)
        m_TypeSupport |= ReadBit(type);
    for (GDALDataType type : writeTypes)
        m_TypeSupport |= WriteBit(type);
}

GDALDataType HxSupportedDrivers::DriverInfo::GetSupportedWriteType(GDALDataType requested) const
{
    if (requested == GDT_Unknown)
        return GDT_Unknown;
    GDALDataType candidate = requested;
    while ((m_TypeSupport & WriteBit(candidate)) == 0)
    {
        // Signed requests avoid unsigned types that cannot hold their negative values.
        switch (candidate)
        {
        case GDT_Byte:
            candidate = GDT_Int16;
            break;
        case GDT_UInt16:
            candidate = GDT_Int32;
            break;
        case GDT_Int16:
            candidate = requested == GDT_Int16 ? GDT_Int32 : GDT_UInt16;
            break;
        case GDT_UInt32:
            candidate = requested == GDT_UInt32 ? GDT_Float64 : GDT_Float32;
            break;
        case GDT_Int32:
            candidate = requested == GDT_Int16   ? GDT_Float32
                        : requested == GDT_Int32 ? GDT_Float64
                                                 : GDT_UInt32;
            break;
        case GDT_Float32:
            candidate = GDT_Float64;
            break;
        default:
            return GDT_Unknown;
        }
    }
    return candidate;
}

HxSupportedDrivers::HxSupportedDrivers()
{
    m_Drivers = {
        DriverInfo("AAIGrid", "Arc/Info ASCII grid maps", ".asc", 0x60060),
        DriverInfo("AIG", "Arc/Info binary grid maps", ".adf", 0x6A),
        DriverInfo("GTiff", "GeoTIFF raster maps", ".tif", 0xFFFFFF),
        DriverInfo("netCDF", "NetCDF raster maps", ".nc", 0xEA0EA),
        DriverInfo("RST", "Idrisi raster maps", ".rst", 0x4A04A),
    };
    DeriveFileFilters();
}

HxSupportedDrivers::~HxSupportedDrivers() = default;

void HxSupportedDrivers::Init()
{
    GDALRegister_AIGrid();
    GDALRegister_AAIGrid();
    GDALRegister_GTiff();
    GDALRegister_netCDF();
    GDALRegister_IDRISI();
    GetGDALDriverManager()->AutoSkipDrivers();
    RegisterOGRShape();
    if (!m_pInstance)
        m_pInstance = new HxSupportedDrivers();
}

void HxSupportedDrivers::Destroy()
{
    delete m_pInstance;
    m_pInstance = nullptr;
    GDALDestroyDriverManager();
}

const HxSupportedDrivers::DriverInfo*
HxSupportedDrivers::GetDriverInfo(const boost::filesystem::path& extension) const
{
    const std::string text = extension.string();
    for (const DriverInfo& info : m_Drivers)
    {
        if (info.m_Extension == text)
            return &info;
    }
    return nullptr;
}

const HxSupportedDrivers::DriverInfo* HxSupportedDrivers::GetDriverInfo(GDALDriver* driver) const
{
    if (!driver)
        return nullptr;
    const std::string name = driver->GetDescription();
    for (const DriverInfo& info : m_Drivers)
    {
        if (info.m_DriverName == name)
            return &info;
    }
    return nullptr;
}

GDALDriver* HxSupportedDrivers::GetDriver(const boost::filesystem::path& extension) const
{
    const DriverInfo* info = GetDriverInfo(extension);
    if (!info)
        return nullptr;
    return GetGDALDriverManager()->GetDriverByName(info->m_DriverName.c_str());
}

void HxSupportedDrivers::AddDriver(const DriverInfo& info)
{
    m_Drivers.push_back(info);
    DeriveFileFilters();
}

void HxSupportedDrivers::DeriveFileFilters()
{
    FilterBuilder read;
    FilterBuilder write;
    for (const DriverInfo& info : m_Drivers)
    {
        read.Add(info.m_Description, info.m_Extension);
        if (info.m_TypeSupport >= kFirstWriteBit)
            write.Add(info.m_Description, info.m_Extension);
    }
    m_ReadFileFilter = read.Filter();
    m_WriteFileFilter = write.Filter();
}

GDALDataset* HxGDALOpen(const File::HxFileName& fileName, GDALAccess access)
{
    // GDAL would read "/vsicurl/…", "/vsizip/…" or "/vsistdin/" names through its virtual file
    // systems and reach the network; names come from project and legend files.
    // A FIFO or a device would hold GDAL in its open for ever; folders are datasets of some formats.
    if (fileName.IsNoFile() || !File::IsLocalFileName(fileName.GetNative()) ||
        port::IsSpecialFile(fileName.GetNative()))
        return nullptr;
    detail::HxQuietGdalErrors quiet;
    return GDALDataset::FromHandle(GDALOpen(fileName.GetNative().c_str(), access));
}

GDALDataset* HxOGROpen(const File::HxFileName& fileName, GDALAccess access)
{
    if (fileName.IsNoFile() || !File::IsLocalFileName(fileName.GetNative()) ||
        port::IsSpecialFile(fileName.GetNative()))
        return nullptr;
    detail::HxQuietGdalErrors quiet;
    const unsigned int flags = GDAL_OF_VECTOR | (access == GA_ReadOnly ? GDAL_OF_READONLY : GDAL_OF_UPDATE);
    return GDALDataset::FromHandle(
        GDALOpenEx(fileName.GetNative().c_str(), flags, nullptr, nullptr, nullptr));
}

HxRasterMapInfo GetRasterMapInfo(const File::HxFileName& fileName)
{
    HxRasterMapInfo info;
    // Opening for update only to learn whether it can be done may rewrite headers or leave side
    // files; the file is read only, and updatability follows from its permissions and its format.
    DatasetPtr dataset(HxGDALOpen(fileName, GA_ReadOnly));
    if (!dataset)
        return info;
    GDALRasterBand* band = dataset->GetRasterCount() > 0 ? dataset->GetRasterBand(1) : nullptr;
    if (!band)
        return info;

    info.isValid = true;
    // Drivers that create datasets write into open ones; the others (Arc/Info grids) only copy.
    GDALDriver* driver = dataset->GetDriver();
    const char* canCreate = driver ? driver->GetMetadataItem(GDAL_DCAP_CREATE) : nullptr;
    info.isUpdatable = canCreate && EQUAL(canCreate, "YES") && port::IsWritableFile(fileName.GetNative());

    info.nRows = static_cast<uint32_t>(dataset->GetRasterYSize());
    info.nCols = static_cast<uint32_t>(dataset->GetRasterXSize());

    double transform[6];
    if (dataset->GetGeoTransform(transform) == CE_None && detail::HasNorthUpSquareCells(transform))
    {
        const double cellSize = std::fabs(transform[1]);
        const double xMin = transform[0];
        const double yMax = transform[3];
        info.extentInfo =
            HxExtentInfo(xMin, yMax - info.nRows * cellSize, info.nCols * cellSize + xMin, yMax, cellSize);
    }

    int hasNoData = 0;
    info.noDataValue = band->GetNoDataValue(&hasNoData);
    info.hasNoDataValue = hasNoData != 0;

    int minValid = 0;
    info.minValue = band->GetMinimum(&minValid);
    if (minValid)
    {
        int maxValid = 0;
        info.maxValue = band->GetMaximum(&maxValid);
        info.hasMinMaxValue = maxValid != 0;
    }
    return info;
}

} // namespace LandweaveLib::MapData
