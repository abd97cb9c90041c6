#pragma once

#include <cpl_error.h>

#include "LandweaveLib/HxControlCharacters.h"

#include <string>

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

/// The message of GDAL's last error on this thread when that error is a failure; empty after a
/// mere warning or none. GDAL's messages quote the names of files as they are: their control
/// characters show escaped (`LandweaveLib::EscapeControlCharacters`).
inline std::string GdalFailure()
{
    return CPLGetLastErrorType() >= CE_Failure ? EscapeControlCharacters(CPLGetLastErrorMsg())
                                               : std::string();
}

} // namespace LandweaveLib::MapData::detail
