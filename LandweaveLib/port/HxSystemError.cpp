#include "port/HxSystemError.h"

#include <cstring>

namespace LandweaveLib::Port
{

std::string SystemErrorText(int code)
{
    // strerror_r invents "Unknown error N" for codes it does not know; the description table
    // answers null for them instead.
    if (strerrordesc_np(code) == nullptr)
        return std::string();
    char buffer[256];
    return strerror_r(code, buffer, sizeof buffer);
}

} // namespace LandweaveLib::Port
