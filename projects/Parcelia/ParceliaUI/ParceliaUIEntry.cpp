// The plug-in module's load: the manager learns its module, from which the windows take their
// resources.

#include "HxParceliaUIManager.h"

#include "LandweaveLib/HxResourceManager.h"

namespace
{

struct ModuleEntry
{
    ModuleEntry()
    {
        Parcelia::HxParceliaUIManager::Instance().SetDllInstance(
            HxModuleOf(reinterpret_cast<const void*>(&Parcelia::HxParceliaUIManager::Instance)));
    }
};

const ModuleEntry g_ModuleEntry;

} // namespace
