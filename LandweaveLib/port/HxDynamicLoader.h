#pragma once

#include <string>

namespace LandweaveLib::Port
{

/// Whether the file at `path` can be given to the system's loader: a regular file, a shared library
/// of this program's kind (ELF class, byte order, machine) that holds every byte its ELF headers
/// describe, and whose dynamic section (the first thing the loader reads) is whole: inside a loaded
/// segment, ending in a null entry, and naming string, symbol, hash and relocation tables that loaded
/// segments hold in the file. A file cut short (an interrupted copy), or one whose length was set but
/// whose bytes stop early, would otherwise end the process with SIGBUS or SIGSEGV inside the loader;
/// a named pipe or a device would make the loader wait. Never blocks. False with the reason in
/// `reason` (a clause, "it is cut short: …"); true also for a file that cannot be opened, which the
/// loader then refuses in its own words.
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
