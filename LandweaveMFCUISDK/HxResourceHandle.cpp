/*
 * Finds resources by kind and id in a chain of modules, with a guard object that sets which module
 * is searched first. The guard changes a variable of the whole process, and the lookups without a
 * module argument read it.
 */
#include "LandweaveMFCUISDK/HxResourceHandle.h"

#include "HxLibraryResources.h"
#include "LandweaveLib/HxResourceManager.h"

namespace LandweaveMFCUISDK::MFCUtils
{

namespace
{
// Changed by the guards on the window thread only.
const void* g_CurrentModule = nullptr;
} // namespace

const void* GetLibraryModule()
{
    return Resources::LibraryModule();
}

const void* GetCurrentResourceModule()
{
    return g_CurrentModule;
}

const void* FindResource(unsigned kind, unsigned id, const void* firstModule)
{
    // The order is the given module, the language module, then the null module. The last step is
    // left out when the given module was null, as it was searched already.
    if (const void* found = HxFindResourceIn(firstModule, kind, id))
        return found;
    if (const void* language = HxResourceManagerSingleton::Instance().GetModule())
        if (const void* found = HxFindResourceIn(language, kind, id))
            return found;
    if (firstModule != nullptr)
        return HxFindResourceIn(nullptr, kind, id);
    return nullptr;
}

const void* FindResource(unsigned kind, unsigned id)
{
    return FindResource(kind, id, g_CurrentModule);
}

std::string LoadResourceString(unsigned id, const void* firstModule)
{
    const char* text = static_cast<const char*>(FindResource(HxResourceString, id, firstModule));
    return text != nullptr ? std::string(text) : std::string();
}

std::string LoadResourceString(unsigned id)
{
    return LoadResourceString(id, g_CurrentModule);
}

HxResourceHandle::HxResourceHandle() : HxResourceHandle(GetLibraryModule()) {}

// Guards nest: each puts back the module it found, so they must end in reverse order, as local
// variables do.
HxResourceHandle::HxResourceHandle(const void* module) : m_Previous(g_CurrentModule)
{
    g_CurrentModule = module;
}

HxResourceHandle::~HxResourceHandle()
{
    g_CurrentModule = m_Previous;
}

} // namespace LandweaveMFCUISDK::MFCUtils
