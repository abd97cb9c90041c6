// What the core library does when it is loaded into a process.

#include "LandweaveLib/HxBuildFlags.h"
#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxProcessSafeguards.h"

#include <dlfcn.h>

#include <memory>

/// The base address of this library in the process, set when it is loaded.
void* g_LandweaveLibInstanceHandle = nullptr;

namespace LandweaveLib
{

std::string ModuleFileNameOf(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    std::string path = info.dli_fname;
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace LandweaveLib

namespace
{
struct LibraryEntry
{
    LibraryEntry()
    {
        Dl_info info{};
        if (dladdr(reinterpret_cast<const void*>(&LandweaveLib::ModuleFileNameOf), &info) != 0)
            g_LandweaveLibInstanceHandle = info.dli_fbase;
        LandweaveLib::OutputDebugText(LandweaveLib::BuildFlagsLine(
            LandweaveLib::ModuleFileNameOf(reinterpret_cast<const void*>(&LandweaveLib::ModuleFileNameOf))));
        // A program that installed its own handler before loading us keeps it.
        if (!CNewHandlerInstaller::IsSomethingInstalled())
            installer = std::make_unique<CNewHandlerInstaller>(&LandweaveVerboseNewHandler);
    }

    std::unique_ptr<CNewHandlerInstaller> installer;
};

const LibraryEntry g_LibraryEntry;
} // namespace
