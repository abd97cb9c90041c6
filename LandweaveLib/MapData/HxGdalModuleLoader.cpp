#include "LandweaveLib/HxCallbackRasterMapData.h"
#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxDensityAnalyser.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxInMemoryRasterMapData.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapInfo.h"
#include "LandweaveLib/HxTiledRasterMapData.h"
#include "MapData/HxGdalModule.h"
#include "port/HxDynamicLoader.h"
#include "port/HxProcessPaths.h"

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <cstddef>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>

namespace LandweaveLib::MapData::detail
{

namespace
{
constexpr const char* kModuleFile = "libLandweaveGdal.so";

std::mutex g_Lock;
// Set once and kept: the module is never unloaded, as GDAL keeps state of its own for the process.
HxGdalModule* g_Module = nullptr;
// The module is loaded and its drivers are registered; read without the lock on the way in.
std::atomic<HxGdalModule*> g_Ready{nullptr};
} // namespace

namespace
{
// The sizes and alignments of `Types`, in their order, folded into one number (FNV-1a).
template <class... Types> constexpr uint64_t LayoutOf()
{
    const uint64_t figures[] = {sizeof(Types)..., alignof(Types)...};
    uint64_t hash = 14695981039346656037u;
    for (const uint64_t figure : figures)
    {
        hash ^= figure;
        hash *= 1099511628211u;
    }
    return hash;
}

#define LANDWEAVE_GDAL_HANDED_OVER(T)                                                                        \
    HxInMemoryRasterMapData<T>, HxTiledRasterMapData<T>, HxCallbackRasterMapData<T>, HxRasterMap<T>,
// The layout of the classes that the library and the module hand each other.
constexpr uint64_t kHandedOverLayout =
    LayoutOf<LANDWEAVE_GDAL_CELL_TYPES(LANDWEAVE_GDAL_HANDED_OVER) File::HxFileName, HxRasterMapInfo,
             HxExtentInfo, HxRasterReadError, Toolbox::HxDensityAnalyser, boost::filesystem::path>();
#undef LANDWEAVE_GDAL_HANDED_OVER

struct HxVersionLayout
{
    uint32_t m_Version;
    uint64_t m_Layout;
};
// The layout of every interface version since the check was made, oldest first. A change of the
// layout fails the build below until the version is raised and its layout added as a new line; no
// line ever changes, so that the version follows every change. The figures are those of the
// platform the system is built for, with the GNU C++ library in its ordinary mode.
constexpr HxVersionLayout kLayouts[] = {{1, 0xec2a2f675673c725}, {2, 0x4b4510c2b6b6684d}};
#if defined(__x86_64__) && defined(__GLIBCXX__) && !defined(_GLIBCXX_DEBUG)
static_assert(kLayouts[std::size(kLayouts) - 1].m_Version == kGdalModuleInterfaceVersion,
              "kLayouts ends with the layout of kGdalModuleInterfaceVersion.");
static_assert(kLayouts[std::size(kLayouts) - 1].m_Layout == kHandedOverLayout,
              "A class that the raster file layer and this library hand each other changed its layout: raise "
              "kGdalModuleInterfaceVersion and add a line for it to kLayouts with the new layout.");
#endif
} // namespace

HxRasterReadError::HxRasterReadError(const std::string& message, const std::string& reason)
    : std::runtime_error(message), m_Reason(reason)
{
}

HxRasterReadError::~HxRasterReadError() = default;

HxGdalModule& LoadGdalModule(const std::string& path)
{
    const auto refusal = [&](const std::string& reason)
    {
        return std::runtime_error("Cannot load the raster file support '" + EscapeControlCharacters(path) +
                                  "': " + reason);
    };
    std::string reason;
    void* handle = Port::OpenLibrary(path, reason);
    if (!handle)
        throw refusal(reason);
    const auto closed = [&](const std::string& why)
    {
        Port::CloseLibrary(handle);
        return refusal(why);
    };
    // The version first: the object of a module of another version must not be asked for.
    using VersionEntry = uint32_t (*)();
    auto version = reinterpret_cast<VersionEntry>(Port::FindOwnSymbol(handle, kGdalModuleVersionEntry));
    if (!version)
        throw closed(std::string("it has no entry '") + kGdalModuleVersionEntry + "'.");
    if (const uint32_t built = version(); built != kGdalModuleInterfaceVersion)
        throw closed("it was built for interface version " + std::to_string(built) +
                     ", this library needs version " + std::to_string(kGdalModuleInterfaceVersion) + ".");
    using Entry = HxGdalModule* (*)();
    auto entry = reinterpret_cast<Entry>(Port::FindOwnSymbol(handle, kGdalModuleEntry));
    HxGdalModule* module = entry ? entry() : nullptr;
    if (!module)
        throw closed(std::string("it has no entry '") + kGdalModuleEntry + "'.");
    return *module;
}

std::string GdalModulePath()
{
    // Beside this library, wherever it was installed or built: never from a search path.
    const std::string library = Port::LibraryPath();
    if (library.empty())
        throw std::runtime_error(std::string("Cannot load the raster file support '") + kModuleFile +
                                 "': the folder of the library that loads it is unknown.");
    return (boost::filesystem::path(library).parent_path() / kModuleFile).string();
}

HxGdalModule& Gdal()
{
    if (HxGdalModule* ready = g_Ready.load(std::memory_order_acquire))
        return *ready;
    std::lock_guard<std::mutex> lock(g_Lock);
    if (!g_Module)
        g_Module = &LoadGdalModule(GdalModulePath());
    if (!g_Ready.load(std::memory_order_relaxed))
    {
        g_Module->RegisterDrivers();
        g_Ready.store(g_Module, std::memory_order_release);
    }
    return *g_Module;
}

HxGdalModule* GdalIfLoaded()
{
    return g_Ready.load(std::memory_order_acquire);
}

void ForgetGdalDrivers()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    if (HxGdalModule* ready = g_Ready.exchange(nullptr, std::memory_order_acq_rel))
        ready->DestroyDriverManager();
}

} // namespace LandweaveLib::MapData::detail
