// A resource library for the lookup tests: a string that the language resources and the test
// program have too, and one that only it has.

#include "LandweaveLib/HxResourceManager.h"

extern "C" __attribute__((visibility("default"))) const void* LandweaveFindResource(unsigned kind, unsigned id)
{
    if (kind != HxResourceString)
        return nullptr;
    switch (id)
    {
    case 529:
        return "No data (test library)";
    case 7001:
        return "Only in the test library";
    default:
        return nullptr;
    }
}

/// Names the library's module for the tests.
extern "C" __attribute__((visibility("default"))) void HxTestResourcesAnchor() {}
