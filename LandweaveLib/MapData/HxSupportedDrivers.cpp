/*
 * Keeps a table of raster formats, each with a GDAL driver name, a file extension and a bit mask
 * of the data types it reads and writes. The lookups by extension or driver, the choice of a type
 * to write and the file-dialog filters all work from this table. InitOnFirstUse creates the single
 * instance and Destroy deletes it. The free functions at the end open files through the GDAL
 * module, but only after MayOpen has accepted the name.
 */
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveLib/HxFileName.h"
#include "MapData/HxGdalModule.h"
#include "port/HxFileAccess.h"

namespace LandweaveLib::MapData
{

HxSupportedDrivers* HxSupportedDrivers::m_pInstance = nullptr;

namespace
{
// Read bits start at bit 0 and write bits at bit 12, so the two ranges stay apart for type values
// 0 to 11.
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
        // The separators end in a star because Filter writes the first one itself: .asc and .adf
        // become "*.asc, *.adf" in the label and "*.asc;*.adf" in the pattern.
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
        // Every entry ends with a bar, so the one added here makes the double bar that closes the
        // filter.
        return "Supported raster maps (*" + m_Extensions + ")|*" + m_Patterns + "|" + m_Entries + "|";
    }

private:
    std::string m_Extensions;
    std::string m_Patterns;
    std::string m_Entries;
};
} // namespace

HxSupportedDrivers::DriverInfo::DriverInfo(const std::string& driverName, const std::string& description,
                                           const std::string& extension, uint32_t typeSupport)
    : m_DriverName(driverName), m_Description(description), m_Extension(extension), m_TypeSupport(typeSupport)
{
}

void HxSupportedDrivers::DriverInfo::SetTypeSupport(const std::vector<GDALDataType>& readTypes,
                                                    const std::vector<GDALDataType>& writeTypes)
{
    // Replaces the whole mask rather than adding to it. AddDriver stores a copy, so set the types
    // before adding the entry.
    m_TypeSupport = 0;
    for (GDALDataType type : readTypes)
        m_TypeSupport |= ReadBit(type);
    for (GDALDataType type : writeTypes)
        m_TypeSupport |= WriteBit(type);
}

// Looks for a type the driver can write, starting with the requested one and moving to substitutes
// until a write bit matches. GDT_Unknown means that none was found.
GDALDataType HxSupportedDrivers::DriverInfo::GetSupportedWriteType(GDALDataType requested) const
{
    if (requested == GDT_Unknown)
        return GDT_Unknown;
    GDALDataType candidate = requested;
    // Byte for AAIGrid goes through Int16 and UInt16 to Int32, whose write bit 17 is set in
    // 0x60060. UInt16 for RST passes Int32 and UInt32 and ends at Float32. No path returns to a
    // type it has left, so the loop ends at the latest after Float64.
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
    // The masks follow ReadBit and WriteBit: 0x60060 has bits 5 and 6 for reading and 17 and 18
    // for writing, which are Int32 and Float32 both times.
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
    // This is the difference from InitOnFirstUse, which sets up the table without touching GDAL.
    detail::Gdal();
    InitOnFirstUse();
}

void HxSupportedDrivers::InitOnFirstUse()
{
    // The table needs no GDAL.
    if (!m_pInstance)
        m_pInstance = new HxSupportedDrivers();
}

void HxSupportedDrivers::Destroy()
{
    delete m_pInstance;
    // Cleared so that the next InitOnFirstUse builds a new table. Entries from AddDriver are lost,
    // and pointers from GetDriverInfo are no longer valid.
    m_pInstance = nullptr;
    detail::ForgetGdalDrivers();
}

const HxSupportedDrivers::DriverInfo*
HxSupportedDrivers::GetDriverInfo(const boost::filesystem::path& extension) const
{
    const std::string text = extension.string();
    for (const DriverInfo& info : m_Drivers)
    {
        // The match is exact, with the dot and in the same case: ".tif" is found, ".TIF" is not.
        // The first entry wins, so an added driver does not displace an earlier one with the same
        // extension.
        if (info.m_Extension == text)
            return &info;
    }
    return nullptr;
}

const HxSupportedDrivers::DriverInfo* HxSupportedDrivers::GetDriverInfo(GDALDriver* driver) const
{
    if (!driver)
        return nullptr;
    const std::string name = detail::Gdal().DriverName(*driver);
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
    return detail::Gdal().DriverByName(info->m_DriverName);
}

void HxSupportedDrivers::AddDriver(const DriverInfo& info)
{
    m_Drivers.push_back(info);
    // The filter texts are stored, not computed on request, so they must be rebuilt whenever the
    // table grows.
    DeriveFileFilters();
}

void HxSupportedDrivers::DeriveFileFilters()
{
    FilterBuilder read;
    FilterBuilder write;
    for (const DriverInfo& info : m_Drivers)
    {
        read.Add(info.m_Description, info.m_Extension);
        // AIG, with mask 0x6A, lies below 4096 and so appears in the read filter only.
        if (info.m_TypeSupport >= kFirstWriteBit)
            write.Add(info.m_Description, info.m_Extension);
    }
    m_ReadFileFilter = read.Filter();
    m_WriteFileFilter = write.Filter();
}

namespace
{
// GDAL would read "/vsicurl/…", "/vsizip/…" or "/vsistdin/" names through its virtual file systems
// and reach the network; names come from project and legend files. A FIFO or a device would hold
// GDAL in its open for ever; folders are datasets of some formats.
bool MayOpen(const File::HxFileName& fileName)
{
    return !fileName.IsNoFile() && File::IsLocalFileName(fileName.GetNative()) &&
           !port::IsSpecialFile(fileName.GetNative());
}
} // namespace

GDALDataset* HxGDALOpen(const File::HxFileName& fileName, GDALAccess access)
{
    // A refused name gives null without reaching GDAL.
    return MayOpen(fileName) ? detail::Gdal().OpenRaster(fileName, access) : nullptr;
}

GDALDataset* HxOGROpen(const File::HxFileName& fileName, GDALAccess access)
{
    return MayOpen(fileName) ? detail::Gdal().OpenVector(fileName, access) : nullptr;
}

HxRasterMapInfo GetRasterMapInfo(const File::HxFileName& fileName)
{
    // A refused name gives a default-constructed info instead of an error.
    return MayOpen(fileName) ? detail::Gdal().GetRasterMapInfo(fileName) : HxRasterMapInfo();
}

} // namespace LandweaveLib::MapData
