#pragma once

#include <cpl_error.h>

namespace LandweaveLib::MapData::detail
{

/// While it lives, GDAL drops the errors raised on this thread instead of printing them. For calls
/// whose failure is an ordinary answer (a file that cannot be opened gives null, not a message).
class HxQuietGdalErrors
{
public:
    HxQuietGdalErrors() { CPLPushErrorHandler(CPLQuietErrorHandler); }
    ~HxQuietGdalErrors() { CPLPopErrorHandler(); }
    HxQuietGdalErrors(const HxQuietGdalErrors&) = delete;
    HxQuietGdalErrors& operator=(const HxQuietGdalErrors&) = delete;
};

} // namespace LandweaveLib::MapData::detail
