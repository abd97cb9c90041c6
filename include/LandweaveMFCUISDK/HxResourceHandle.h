#pragma once

#include <string>

namespace LandweaveMFCUISDK::MFCUtils
{

/// The module of this library (as `HxResourceManager::GetModule` names a module), known from the
/// library's load.
const void* GetLibraryModule();

/// The module whose resources are looked up first; null means the program. Window thread only.
const void* GetCurrentResourceModule();

/// The resource of `kind` (an `HxResourceKind`) and `id`: from `firstModule` (null: the program),
/// else from the language resources (`HxResourceManagerSingleton`), else from the program; null
/// when none has it.
const void* FindResource(unsigned kind, unsigned id, const void* firstModule);
/// The same, starting with the current resource module.
const void* FindResource(unsigned kind, unsigned id);

/// String `id` through the lookup from `firstModule`; empty when none has it.
std::string LoadResourceString(unsigned id, const void* firstModule);
/// String `id` through the lookup from the current resource module.
std::string LoadResourceString(unsigned id);

/// Makes one module the current resource module from construction to destruction and then puts
/// back the module that was current before; guards nest. By default the module is this library's:
/// classes that build windows from the library's resources derive from it. Window thread only.
class HxResourceHandle
{
public:
    HxResourceHandle();
    explicit HxResourceHandle(const void* module);
    HxResourceHandle(const HxResourceHandle&) = delete;
    HxResourceHandle& operator=(const HxResourceHandle&) = delete;
    ~HxResourceHandle();

private:
    const void* m_Previous;
};

} // namespace LandweaveMFCUISDK::MFCUtils
