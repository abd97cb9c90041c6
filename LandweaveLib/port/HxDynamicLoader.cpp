#include "HxDynamicLoader.h"

#include <dlfcn.h>

namespace LandweaveLib::Port
{

void* OpenLibrary(const std::string& path, std::string& reason)
{
    dlerror();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* text = dlerror();
        reason = text != nullptr ? text : std::string();
    }
    return handle;
}

void* FindSymbol(void* handle, const char* name)
{
    if (handle == nullptr || name == nullptr)
        return nullptr;
    return ::dlsym(handle, name);
}

void CloseLibrary(void* handle)
{
    if (handle != nullptr)
        ::dlclose(handle);
}

} // namespace LandweaveLib::Port
