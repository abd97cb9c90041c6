// A plug-in for the tests of the library loader and the resource manager.

#include "LandweaveLib/HxResourceManager.h"

#include <string>

extern "C" __attribute__((visibility("default"))) int LandweaveTestAnswer()
{
    return 42;
}

namespace
{
// 1: longer than a string resource can be; 2: a two-byte character across the 511-byte limit.
const std::string LongText(600, 'x');
const std::string CutText = std::string(510, 'a') + "\xC3\xA9" + "b";
} // namespace

extern "C" __attribute__((visibility("default"))) const void* LandweaveFindResource(unsigned kind,
                                                                                     unsigned id)
{
    if (kind != HxResourceString)
        return nullptr;
    switch (id)
    {
    case 1: return LongText.c_str();
    case 2: return CutText.c_str();
    case 3: return "Test text";
    default: return nullptr;
    }
}
