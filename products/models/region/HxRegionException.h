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

    /// Code 2 for a map whose file cannot be loaded: the first line is the file sentence
    /// "Cannot open file '<displayName>'." that stored texts know, and the reason the map's loading
    /// gave follows on a line of its own (none when `reason` is empty).
    static HxRegionException CannotLoadMap(const std::string& file, int line, const std::string& displayName,
                                           const std::string& reason);
};

} // namespace HxRegion
