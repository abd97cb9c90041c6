/*
 * Passes the fixed source name "Region" to the base exception for every error raised here.
 */
#include "region/HxRegionException.h"

namespace HxRegion
{

HxRegionException::HxRegionException(const std::string& file, int line, int code, const std::string& text)
    : HxException("Region", file, line, code, text)
{
}

HxRegionException::~HxRegionException() = default;

HxRegionException HxRegionException::CannotLoadMap(const std::string& file, int line,
                                                   const std::string& displayName, const std::string& reason)
{
    // The base has composed its message by the end of construction, so the reason can only be
    // appended afterwards.
    HxRegionException refusal(file, line, 2, displayName);
    if (!reason.empty())
        refusal.m_Message += "\n" + reason;
    return refusal;
}

} // namespace HxRegion
