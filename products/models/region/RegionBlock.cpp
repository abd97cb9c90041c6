/*
 * Loads a model's region map, offers it for display and takes its file along when the project is
 * saved under another folder. Saving relies on `PostOnRead` having recorded the file name, which
 * `PreOnWrite` compares with the current one and copies from. The names block adds only its
 * parameter and type name.
 */
#include "region/RegionBlock.h"
#include "LandweaveLib/HxControlCharacters.h"

#include "region/HxRegionException.h"

#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include <boost/filesystem/operations.hpp>

#include <string>

namespace HxRegion
{

namespace
{
const char* const SourceFile = "RegionBlock";
} // namespace

HxRegionBlock::HxRegionBlock(const std::string& name)
    : HxRegionModelBlockExt(name),
      RegionMap("RegionMap", *this, OutputPort, InterfacePort, LandweaveLib::HxRegionMap()),
      m_StoredFileName(LandweaveLib::File::HxFileName::NoFileGiven)
{
}

HxRegionBlock::~HxRegionBlock() = default;

const char* HxRegionBlock::GetTypeName() const
{
    return "RegionBlock";
}

void HxRegionBlock::PostOnRead(boost::posix_time::ptime)
{
    LandweaveLib::HxRegionMap& regionMap = RegionMap.GetValue();
    // Recorded before the checks, because both error messages take their display name from it.
    m_StoredFileName = regionMap.GetMap().GetFileName();
    // With an error code the file test does not throw: a path that cannot be examined counts as no
    // regular file and ends in exception 1.
    boost::system::error_code error;
    if (m_StoredFileName.IsNoFile() || !boost::filesystem::is_regular_file(m_StoredFileName.GetPath(), error))
        throw HxRegionException(SourceFile, 33, 1, m_StoredFileName.GetDisplayName());
    // The reason is the raster library's, or why the raster file support is refused.
    std::string reason;
    if (!regionMap.GetMap().Load(true, reason))
        throw HxRegionException::CannotLoadMap(SourceFile, 44, m_StoredFileName.GetDisplayName(), reason);
    // Reached only with a loaded map, since both failures above throw first.
    regionMap.Initialise();
}

void HxRegionBlock::PreOnWrite() const
{
    // With "/a/zones.map" recorded, "/b/zones.map" passes the leaf test and is copied, while
    // "/b/Zones.map" raises 1001.
    const LandweaveLib::File::HxFileName& current = RegionMap.GetValue().GetMap().GetFileName();
    if (current == m_StoredFileName)
        return;
    // Leaf names compare as every path element does: letter case counts.
    if (current.GetPath().filename() != m_StoredFileName.GetPath().filename())
        throw HxRegionException(SourceFile, 74, 1001,
                                "Cannot change file name of region map '" +
                                    LandweaveLib::EscapeControlCharacters(m_StoredFileName.GetDisplayName()) +
                                    "'.\nOnly the folder can be changed, not the file name.");
    if (!LandweaveLib::MapData::CopyRasterMap(m_StoredFileName, current))
        throw HxRegionException(SourceFile, 79, 1002,
                                "Cannot copy region map '" +
                                    LandweaveLib::EscapeControlCharacters(current.GetDisplayName()) + "'.");
    // Set only after a successful copy, so a failed save still has the old file as its source next
    // time, and a repeated save returns at the first test.
    m_StoredFileName = current;
}

void HxRegionBlock::RegisterMaps()
{
    const std::string label = Label();
    // The legend file name comes from the label, not the block name: "North_Area" gives "North
    // Area map" and "North Area.txt".
    ReplaceMaps(new HxRasterMapElement(RegionMap.GetValue().GetMap(), HxMapElement::MapID(RegionMap.GetXmlID()),
                                       label + " map", label + ".txt", false, false, ""));
}

HxRegionNamesBlock::HxRegionNamesBlock(const std::string& name)
    : HxRegionModelBlockExt(name),
      RegionNames("RegionNames", *this, OutputPort, InterfacePort, std::vector<std::string>())
{
}

HxRegionNamesBlock::~HxRegionNamesBlock() = default;

const char* HxRegionNamesBlock::GetTypeName() const
{
    return "RegionNamesBlock";
}

} // namespace HxRegion
