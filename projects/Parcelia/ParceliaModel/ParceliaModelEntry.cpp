// What the land-system model library offers the framework and the host: its load line, its block
// factory with its exports "CreateMbb" and "GetMbbTypeNames", and the creation of a block for a new
// project.

#include "ParceliaModel/HxParceliaModelBlock.h"

#include "LandweaveLib/HxBuildFlags.h"
#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxStringUtil.h"
#include "LandweaveSDK/HxModelBlockFactory.h"

#include <dlfcn.h>

#include <memory>

/// The base address of this library in the process, set when it is loaded.
void* g_ParceliaModelInstanceHandle = nullptr;

namespace
{
// Runs once when the library is loaded into a process.
struct LibraryEntry
{
    LibraryEntry()
    {
        const void* self = reinterpret_cast<const void*>(&g_ParceliaModelInstanceHandle);
        Dl_info info{};
        if (dladdr(self, &info) != 0)
            g_ParceliaModelInstanceHandle = info.dli_fbase;
        LandweaveLib::OutputDebugText(ConvertUtf8ToCurrentStringType(
            LandweaveLib::BuildFlagsLine(LandweaveLib::ModuleFileNameOf(self))));
    }
};

const LibraryEntry g_LibraryEntry;

// The library's block types, made on first use: by the registration below or by an export, whichever
// comes first.
HxModelBlockFactory& Factory()
{
    static HxModelBlockFactory factory;
    return factory;
}

HxModelBlock* CreateParceliaModelBlock(const char* xmlId)
{
    return new Parcelia::HxParceliaModelBlock(xmlId != nullptr ? xmlId : "");
}

[[maybe_unused]] const bool g_Registered =
    Factory().RegisterBlock("ParceliaModelBlock", &CreateParceliaModelBlock);
} // namespace

LANDWEAVE_MODEL_BLOCK_EXPORT HxModelBlock* CreateMbb(const char* typeName, const char* xmlId)
{
    return Factory().Create(typeName, xmlId);
}

LANDWEAVE_MODEL_BLOCK_EXPORT void GetMbbTypeNames(std::vector<std::string>* typeNames)
{
    Factory().GetTypeNames(*typeNames);
}

namespace Parcelia
{

HxModelBlock* CreateParceliaBlock(const std::string& xmlId, const std::string& simulationName,
                                  const LandweaveLib::File::HxFileName& initialLandSystemMap,
                                  const LandweaveLib::File::HxFileName& regionMap,
                                  const boost::posix_time::ptime& startTime,
                                  const std::map<int, std::string>& landSystemClasses,
                                  const std::vector<std::string>& serviceNames,
                                  const boost::filesystem::path& workingFolder)
{
    std::unique_ptr<HxParceliaModelBlock> block(new HxParceliaModelBlock(xmlId));
    block->InitialiseForNewProject(simulationName, initialLandSystemMap, regionMap, startTime,
                                   landSystemClasses, serviceNames, workingFolder);
    return block.release();
}

} // namespace Parcelia
