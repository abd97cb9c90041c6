#pragma once

#include "region/RegionExport.h"

#include "LandweaveLib/HxException.h"

#include <string>

namespace HxRegion
{

/// The exception of the region plug-in: `HxException` with the source library "Region".
class REGION_EXPORT HxRegionException : public HxException
{
public:
    HxRegionException(const std::string& file, int line, int code, const std::string& text);
    HxRegionException(const HxRegionException& other) = default;
    ~HxRegionException() override;
};

} // namespace HxRegion
