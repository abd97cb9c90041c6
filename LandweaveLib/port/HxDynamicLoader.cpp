#include "HxDynamicLoader.h"

#include <dlfcn.h>
#include <link.h>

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

void* ModuleContaining(const void* address)
{
    Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0)
        return nullptr;
    // The library is loaded (the address lies in it), so asking without loading only takes a
    // reference, given back at once; the handle stays valid for as long as the library is loaded.
    void* handle = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;
    ::dlclose(handle);
    return handle;
}

void* FindOwnSymbol(void* handle, const char* name)
{
    void* program = nullptr;
    if (handle == nullptr)
        handle = program = ::dlopen(nullptr, RTLD_LAZY);
    void* found = nullptr;
    link_map* module = nullptr;
    if (handle != nullptr && name != nullptr && ::dlinfo(handle, RTLD_DI_LINKMAP, &module) == 0)
    {
        void* address = ::dlsym(handle, name);
        Dl_info info{};
        link_map* owner = nullptr;
        if (address != nullptr &&
            ::dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) != 0 && owner == module)
            found = address;
    }
    if (program != nullptr)
        ::dlclose(program);
    return found;
}

void CloseLibrary(void* handle)
{
    if (handle != nullptr)
        ::dlclose(handle);
}

} // namespace LandweaveLib::Port
