#pragma once

#include "region/HxRegionMapValueFunctions.h"
#include "region/HxRegionModelBlockExt.h"
#include "region/RegionExport.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxRegionMap.h"
#include "LandweaveSDK/HxParam.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <string>
#include <vector>

namespace HxRegion
{

/// Holds a model's region map and publishes it on the output port "RegionMap". The map is loaded
/// read-only when the model is initialised; when the project is saved after its folder changed, the
/// map file is copied to the new folder. Its leaf name cannot change.
class REGION_EXPORT HxRegionBlock : public HxRegionModelBlockExt
{
public:
    explicit HxRegionBlock(const std::string& name);
    ~HxRegionBlock() override;

    const char* GetTypeName() const override;
    /// Records the map's file name; raises `HxRegionException` 1 when it names no existing regular
    /// file (the no-file value included), 2 when the map cannot be loaded; then builds the tables.
    void PostOnRead(boost::posix_time::ptime time) override;
    /// Nothing while the map's file name equals the recorded one (path elements compared as they
    /// are, letter case included). Otherwise: a changed leaf name raises 1001; the map is copied to
    /// the new name (1002 when that fails) and the new name recorded. Nothing changes on failure.
    void PreOnWrite() const override;
    /// One element over the model-side region map, shown as the label + " map" with the legend file
    /// label + ".txt", neither calculated nor editable.
    void RegisterMaps() override;

    HxParam<LandweaveLib::HxRegionMap> RegionMap;

private:
    // Changed by the saving of the project, which the framework does through a const block.
    mutable LandweaveLib::File::HxFileName m_StoredFileName;
};

/// Holds the names of a model's regions and publishes them on the output port "RegionNames".
class REGION_EXPORT HxRegionNamesBlock : public HxRegionModelBlockExt
{
public:
    explicit HxRegionNamesBlock(const std::string& name);
    ~HxRegionNamesBlock() override;

    const char* GetTypeName() const override;

    HxParam<std::vector<std::string>> RegionNames;
};

} // namespace HxRegion
