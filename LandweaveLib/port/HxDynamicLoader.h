#pragma once

#include <string>

namespace LandweaveLib::Port
{

/// Loads the shared library at `path` (a path with a folder part, so that no search path is
/// consulted), resolving every symbol now and keeping them out of the global scope. Answers the
/// handle, or null with the loader's reason in `reason`.
void* OpenLibrary(const std::string& path, std::string& reason);

/// The address of the export `name` of the loaded library, or null.
void* FindSymbol(void* handle, const char* name);

/// The handle of the loaded module (library or program) that contains `address`, or null.
void* ModuleContaining(const void* address);

/// The address of the export `name` defined in the module `handle` itself (null: the program), or
/// null; an export of that name from a library the module depends on does not count.
void* FindOwnSymbol(void* handle, const char* name);

/// Releases one load of the library; a null handle is ignored.
void CloseLibrary(void* handle);

} // namespace LandweaveLib::Port
