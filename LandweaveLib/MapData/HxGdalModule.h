#pragma once

#include "LandweaveLib/HxFileType.h"
#include "LandweaveLib/HxRasterMapInfo.h"
#include "LandweaveLib/HxRasterMapType.h"

#include <boost/filesystem/path.hpp>
#include <gdal.h>

#include <cstdint>
#include <stdexcept>
#include <string>

class GDALDataset;
class GDALDriver;
class HxMap;

namespace LandweaveLib::File
{
class HxFileName;
}

namespace LandweaveLib::Toolbox
{
class HxDensityAnalyser;
}

namespace LandweaveLib::MapData
{

template <class T> class HxInMemoryRasterMapData;
template <class T> class HxTiledRasterMapData;
template <class T> class HxCallbackRasterMapData;

namespace detail
{

// The raster and vector file layer lives in a module of its own, `libLandweaveGdal.so` beside this
// library, loaded on the first file it reads or writes: loading GDAL and the hundred-odd libraries it
// brings is most of a program's start-up, and a run that reads no map through GDAL never needs them.
// This library calls GDAL only through the module; the module calls GDAL and this library freely.

#define LANDWEAVE_GDAL_CELL_TYPES(X)                                                                     \
    X(unsigned char)                                                                                     \
    X(short)                                                                                             \
    X(unsigned short)                                                                                    \
    X(int)                                                                                               \
    X(unsigned int)                                                                                      \
    X(float)                                                                                             \
    X(double)

#define LANDWEAVE_GDAL_STORAGE_ENTRIES(T)                                                                \
    virtual void Read(HxInMemoryRasterMapData<T>& data, const File::HxFileName& fileName) = 0;           \
    virtual void Read(HxTiledRasterMapData<T>& data, const File::HxFileName& fileName) = 0;              \
    virtual bool Store(const HxInMemoryRasterMapData<T>& data, const File::HxFileName& fileName,         \
                       GDALDataType type) = 0;                                                           \
    virtual bool Store(const HxTiledRasterMapData<T>& data, const File::HxFileName& fileName,            \
                       GDALDataType type) = 0;                                                           \
    virtual bool Store(const HxCallbackRasterMapData<T>& data, const File::HxFileName& fileName,         \
                       GDALDataType type) = 0;

/// A raster file whose cells cannot be read, as the module's reads throw it: `what()` is the
/// storage's own message, `Reason()` says why, in the raster library's words where it gave any.
class HxRasterReadError : public std::runtime_error
{
public:
    HxRasterReadError(const std::string& message, const std::string& reason);
    ~HxRasterReadError() override;
    const std::string& Reason() const { return m_Reason; }

private:
    std::string m_Reason;
};

/// What the module does for this library. Each entry is the function of the same name in the
/// library's headers, which describe it; the module's drivers are registered before any entry runs.
class HxGdalModule
{
public:
    virtual void RegisterDrivers() = 0;
    virtual void DestroyDriverManager() = 0;
    virtual std::string DriverName(GDALDriver& driver) = 0;
    virtual GDALDriver* DriverByName(const std::string& name) = 0;

    virtual GDALDataset* OpenRaster(const File::HxFileName& fileName, GDALAccess access) = 0;
    virtual GDALDataset* OpenVector(const File::HxFileName& fileName, GDALAccess access) = 0;
    virtual HxRasterMapInfo GetRasterMapInfo(const File::HxFileName& fileName) = 0;
    virtual HxMap* LoadRasterMap(const File::HxFileName& fileName, bool readOnly, HxRasterMapType storage) = 0;
    virtual bool CopyRasterMap(const File::HxFileName& source, const File::HxFileName& target) = 0;
    virtual File::HxFileType::FileType GetFileType(const boost::filesystem::path& path) = 0;
    virtual bool AnalyseDensity(Toolbox::HxDensityAnalyser& analyser) = 0;
    /// The message of GDAL's last error on this thread; empty when there is none.
    virtual std::string LastErrorMessage() = 0;

    LANDWEAVE_GDAL_CELL_TYPES(LANDWEAVE_GDAL_STORAGE_ENTRIES)

protected:
    ~HxGdalModule() = default;
};

/// The module, loaded on the first call, with the drivers registered (again, after
/// `ForgetGdalDrivers`). Throws `std::runtime_error` naming the module and the loader's reason when
/// it cannot be loaded: an installation without it reads and writes no map. Any thread.
HxGdalModule& Gdal();

/// The module when it is loaded and its drivers are registered; null otherwise. For calls that have
/// nothing to do without GDAL, such as asking for its last error or shutting it down.
HxGdalModule* GdalIfLoaded();

/// Shuts the driver manager down when the module is loaded; a later `Gdal()` registers the drivers
/// again. No GDAL call may run meanwhile.
void ForgetGdalDrivers();

/// The name of the module's entry, which answers the module's one `HxGdalModule` object.
inline constexpr const char* kGdalModuleEntry = "LandweaveGdalModule";

/// The version of what this library and the module share: `HxGdalModule` with its entries, and the
/// types that cross between them (the storage classes of raster map data, file names, raster map
/// information). Raise it with every change of any of them: a module of another version would call
/// other functions than those meant, or read the objects it is given wrongly, and is refused. The
/// loader checks at compile time that the layout of those classes is the one recorded for this
/// version, so that a change of their layout does not build until the version is raised.
inline constexpr uint32_t kGdalModuleInterfaceVersion = 2;

/// The name of the module's entry that answers the `kGdalModuleInterfaceVersion` it was built with;
/// asked before the module's object.
inline constexpr const char* kGdalModuleVersionEntry = "LandweaveGdalModuleInterfaceVersion";

/// The module file that `Gdal()` loads: `libLandweaveGdal.so` in the folder of this library.
/// Throws `std::runtime_error` when the system does not tell that folder.
std::string GdalModulePath();

/// Loads the module file at `path` and answers its object, registering nothing. Throws
/// `std::runtime_error` "Cannot load the raster file support '<path>': <reason>" when the file cannot
/// be loaded (also when it is cut short or no library of this program's kind), has no entry, or
/// was built for another interface version. For `Gdal()`, and for tests.
HxGdalModule& LoadGdalModule(const std::string& path);

} // namespace detail
} // namespace LandweaveLib::MapData
