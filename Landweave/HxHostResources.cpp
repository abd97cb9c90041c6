// The program's own resources: the strings and bitmaps of the host by number. A lookup in the program's handle
// searches the process's global scope, so the program exports its own table; without it the answer
// would come from the first loaded library that has one.

#include "HxHostBitmaps.h"
#include "HxHostStrings.h"

#include "LandweaveLib/HxResourceManager.h"

extern "C" __attribute__((visibility("default"))) const void* LandweaveFindResource(unsigned kind,
                                                                                    unsigned id)
{
    if (kind == HxResourceBitmap)
        return HxHostBitmap(id);
    if (kind != HxResourceString)
        return nullptr;
    return HxHostString(id);
}
