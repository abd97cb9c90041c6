// The product library of the plain Landweave product: it lets the program run under its own title
// and opens every project file as it is. It has no about box, wizards or version check of its own,
// so the program shows its built-in about box and leaves those commands out of its menus.

#include "HxProjectInfoExports.h"

#define PROJECTINFO_EXPORT extern "C" __attribute__((visibility("default")))

PROJECTINFO_EXPORT bool Init()
{
    return true;
}

PROJECTINFO_EXPORT const char* GetApplicationTitle()
{
    return "Landweave";
}

PROJECTINFO_EXPORT bool UpgradeProject(const LandweaveLib::File::HxFileName*)
{
    return true;
}
