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

/// Releases one load of the library; a null handle is ignored.
void CloseLibrary(void* handle);

} // namespace LandweaveLib::Port
