// What the region library offers the framework and the host: its load line, its block factory with
// its exports "CreateMbb" and "GetMbbTypeNames", and the creation of blocks from values.

#include "region/HxRegion.h"
#include "region/RasterMapBlock.h"
#include "region/RegionBlock.h"

#include "LandweaveLib/HxBuildFlags.h"
#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxStringUtil.h"
#include "LandweaveSDK/HxModelBlockFactory.h"

#include <memory>

namespace
{
// Written once, when the library is loaded into a process.
struct LibraryEntry
{
    LibraryEntry()
    {
        LandweaveLib::OutputDebugText(ConvertUtf8ToCurrentStringType(LandweaveLib::BuildFlagsLine(
            LandweaveLib::ModuleFileNameOf(reinterpret_cast<const void*>(&LibraryEntry::Marker)))));
    }
    static void Marker() {}
};

// The library's block types, made on first use: by the registrations below or by an export,
// whichever comes first.
HxModelBlockFactory& Factory()
{
    static HxModelBlockFactory factory;
    return factory;
}

template <class Block> HxModelBlock* Create(const char* xmlId)
{
    return new Block(xmlId != nullptr ? xmlId : "");
}

[[maybe_unused]] const bool g_RegionBlock = Factory().RegisterBlock("RegionBlock", &Create<HxRegion::HxRegionBlock>);
[[maybe_unused]] const bool g_RegionNamesBlock =
    Factory().RegisterBlock("RegionNamesBlock", &Create<HxRegion::HxRegionNamesBlock>);
[[maybe_unused]] const bool g_ByteRasterMapBlock =
    Factory().RegisterBlock("ByteRasterMapBlock", &Create<HxRegion::HxRasterMapBlock<unsigned char>>);
[[maybe_unused]] const bool g_ShortRasterMapBlock =
    Factory().RegisterBlock("ShortRasterMapBlock", &Create<HxRegion::HxRasterMapBlock<short>>);
[[maybe_unused]] const bool g_FloatRasterMapBlock =
    Factory().RegisterBlock("FloatRasterMapBlock", &Create<HxRegion::HxRasterMapBlock<float>>);

const LibraryEntry g_LibraryEntry;
} // namespace

LANDWEAVE_MODEL_BLOCK_EXPORT HxModelBlock* CreateMbb(const char* typeName, const char* xmlId)
{
    return Factory().Create(typeName, xmlId);
}

LANDWEAVE_MODEL_BLOCK_EXPORT void GetMbbTypeNames(std::vector<std::string>* typeNames)
{
    Factory().GetTypeNames(*typeNames);
}

namespace HxRegion
{

HxModelBlock* CreateRegionBlock(const std::string& name, const LandweaveLib::File::HxFileName& regionMapFile)
{
    if (regionMapFile.IsNoFile())
        return nullptr;
    std::unique_ptr<HxRegionBlock> block(new HxRegionBlock(name));
    block->RegionMap.GetValue().GetMap().SetFileName(regionMapFile);
    return block.release();
}

HxModelBlock* CreateRegionNamesBlock(const std::string& name, const std::vector<std::string>& names)
{
    std::unique_ptr<HxRegionNamesBlock> block(new HxRegionNamesBlock(name));
    block->RegionNames.GetValue() = names;
    return block.release();
}

HxModelBlock* CreateFloatRasterMapBlock(const std::string& name, const LandweaveLib::File::HxFileName& mapFile,
                                        const std::string& legend)
{
    std::unique_ptr<HxRasterMapBlock<float>> block(new HxRasterMapBlock<float>(name));
    block->RasterMap.GetValue().SetFileName(mapFile);
    block->Legend.GetValue() = legend;
    return block.release();
}

} // namespace HxRegion
