#pragma once

#include "LandweaveLib/HxRasterMapInfo.h"

#include <boost/filesystem/path.hpp>
#include <gdal.h>

#include <cstdint>
#include <string>
#include <vector>

class GDALDataset;
class GDALDriver;

namespace LandweaveLib::File
{
class HxFileName;
}

namespace LandweaveLib::MapData
{

/// The table of raster formats the system reads and writes, one entry per GDAL driver, with the
/// file-dialog filters derived from it; it also owns the process-wide registration of the GDAL
/// drivers.
///
/// `Init` (or `InitOnFirstUse`) runs on the main thread before the first GDAL or OGR use and `Destroy`
/// after the last one.
/// In between the table is only read and may be read from any thread.
class HxSupportedDrivers
{
public:
    /// One format. Bit t of the mask: GDAL data type t can be read; bit t + 12: it can be written.
    struct DriverInfo
    {
        DriverInfo() = default;
        DriverInfo(const std::string& driverName, const std::string& description,
                   const std::string& extension, uint32_t typeSupport);

        /// Rebuilds the mask from the readable and writable types.
        void SetTypeSupport(const std::vector<GDALDataType>& readTypes,
                            const std::vector<GDALDataType>& writeTypes);
        /// The first type on `requested`'s promotion chain that can be written, or `GDT_Unknown`:
        /// Byte → Int16 → UInt16 → Int32 → UInt32 → Float32 → Float64; UInt16 → Int32 → UInt32 →
        /// Float32 → Float64; Int16 → Int32 → Float32 → Float64; UInt32 → Float64; Int32 → Float64;
        /// Float32 → Float64.
        GDALDataType GetSupportedWriteType(GDALDataType requested) const;

        /// GDAL's short name of the driver.
        std::string m_DriverName;
        /// The text shown in file dialogs.
        std::string m_Description;
        /// The extension with its dot; compared case-sensitively.
        std::string m_Extension;
        uint32_t m_TypeSupport = 0;
    };

    /// Registers the five raster drivers of the table and the shapefile driver, and no other, then
    /// builds the table. Loads the library's raster file layer, and with it GDAL, when it is not
    /// loaded yet; throws `std::runtime_error` when it cannot be loaded.
    static void Init();
    /// Builds the table only: GDAL is loaded and the drivers are registered when the library opens,
    /// reads or writes its first file. For programs that call GDAL only through the library and
    /// may read no file at all, which then never load GDAL and its libraries.
    static void InitOnFirstUse();
    /// Deletes the table and shuts GDAL's driver manager down; no GDAL call may follow.
    static void Destroy();
    /// The table; only between `Init` and `Destroy`.
    static HxSupportedDrivers& Instance() { return *m_pInstance; }

    ~HxSupportedDrivers();
    HxSupportedDrivers& operator=(const HxSupportedDrivers& other) = default;

    unsigned int GetDriverCount() const { return static_cast<unsigned int>(m_Drivers.size()); }
    /// The entry at `index`, which must be below the count.
    const DriverInfo& GetDriverInfo(unsigned int index) const { return m_Drivers[index]; }
    /// The first entry whose extension equals `extension` exactly (case included); null if none.
    const DriverInfo* GetDriverInfo(const boost::filesystem::path& extension) const;
    /// The first entry whose driver name equals the driver's short name; null if none.
    const DriverInfo* GetDriverInfo(GDALDriver* driver) const;
    /// The registered GDAL driver of the first entry with `extension`; null when there is none.
    GDALDriver* GetDriver(const boost::filesystem::path& extension) const;
    /// The filter for saving (formats that write some type) or for opening (all formats):
    /// description and pattern pairs separated by '|', the combined pair first, ending in "||".
    const std::string& GetFileFilter(bool write) const
    {
        return write ? m_WriteFileFilter : m_ReadFileFilter;
    }
    /// Appends an entry and derives both filters again.
    void AddDriver(const DriverInfo& info);

    std::vector<DriverInfo> m_Drivers;
    std::string m_ReadFileFilter;
    std::string m_WriteFileFilter;

private:
    HxSupportedDrivers();
    HxSupportedDrivers(const HxSupportedDrivers& other) = default;
    void DeriveFileFilters();

    static HxSupportedDrivers* m_pInstance;
};

/// Opens a raster file with the given access; null for the no-file value, for a name that is no local
/// file (`IsLocalFileName`: nothing is read or sent) and for a file GDAL cannot open, without any
/// message. The caller closes what it gets.
GDALDataset* HxGDALOpen(const File::HxFileName& fileName, GDALAccess access);
/// Opens a vector file, for update when `access` is not `GA_ReadOnly`; null for the no-file value, for
/// a name that is no local file and for a file OGR cannot open, without any message. The caller closes what
/// it gets.
GDALDataset* HxOGROpen(const File::HxFileName& fileName, GDALAccess access);
/// Describes a raster file without reading its cells and without changing it: the file is opened
/// read-only and closed again. `isUpdatable` says whether the file may be written and its format
/// writes into existing files. A missing, unreadable or unsupported file gives `isValid` false.
HxRasterMapInfo GetRasterMapInfo(const File::HxFileName& fileName);

} // namespace LandweaveLib::MapData
