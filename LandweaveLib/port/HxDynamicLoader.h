#pragma once

#include <string>

namespace LandweaveLib::Port
{

/// Whether the file at `path` can be given to the system's loader: a shared library of this
/// program's kind (ELF class, byte order, machine) that holds every byte its ELF headers describe.
/// A file cut short (an interrupted copy) would otherwise end the process with SIGBUS inside the
/// loader when it touches a page past the end. False with the reason in `reason`; true also for a
/// file that cannot be opened or is no regular file, which the loader then refuses in its own words.
bool IsLoadableLibraryFile(const std::string& path, std::string& reason);

/// Loads the shared library at `path` (a path with a folder part, so that no search path is
/// consulted), resolving every symbol now and keeping them out of the global scope, after
/// `IsLoadableLibraryFile` accepted it. Answers the handle, or null with the reason in `reason`.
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
