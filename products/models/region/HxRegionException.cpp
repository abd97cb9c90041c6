#include "region/HxRegionException.h"

namespace HxRegion
{

HxRegionException::HxRegionException(const std::string& file, int line, int code, const std::string& text)
    : HxException("Region", file, line, code, text)
{
}

HxRegionException::~HxRegionException() = default;

} // namespace HxRegion
