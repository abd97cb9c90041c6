#pragma once

#include <boost/filesystem/path.hpp>

#include <string>

/// A shared library loaded at run time (a model-block plug-in, the user-interface plug-in, the
/// product library) whose subclass binds the functions it needs in `LinkFunctions` and forgets them
/// in `UnlinkFunctions`.
///
/// Library names may be written as on Windows: a name ending in ".dll" (in any case of letters)
/// loads the file of the same name ending in ".so" instead, so that project files written on
/// Windows still open; ".so" names load as they are. Error texts name the file that was really
/// tried. Two ways in:
/// - `LoadDll` takes a path chosen by the program: a relative path is taken against `m_BasePath`.
/// - `LoadNamedDll` takes a name read from a project file or another outside source: only a bare
///   file name is accepted and it is looked for in the program's folder alone, so that opening a
///   project can never run code from anywhere else. Loaders of plug-ins named in project files use
///   this one.
///
/// An object holds at most one library; loading another first unloads the one it holds. It owns
/// the library's handle, so it cannot be copied. Libraries are loaded and unloaded by the thread that
/// owns the object.
class HxDynamicLibrary
{
public:
    /// The folder against which relative names are resolved: the program's folder. The host sets it
    /// once at start-up, before any library is loaded; empty until then.
    static boost::filesystem::path m_BasePath;

    HxDynamicLibrary();
    /// Frees a loaded library without calling `UnlinkFunctions`: a subclass that must forget its
    /// functions does so in its own destructor or calls `UnloadDll` first.
    virtual ~HxDynamicLibrary();

    HxDynamicLibrary(const HxDynamicLibrary&) = delete;
    HxDynamicLibrary& operator=(const HxDynamicLibrary&) = delete;

    /// Loads the library `file` (relative paths against `m_BasePath`), after unloading the one held,
    /// and answers `LinkFunctions`. False, with a text in `errorText`, for a name shorter than five
    /// characters or not ending in ".dll" or ".so" ("Invalid dll file name '<path>'."), for a file
    /// that cannot be loaded ("Cannot load library file '<path>'." and the loader's reason on the next
    /// line; "Cannot load library file '<path>': <reason>" for a file that the check before loading
    /// refuses, such as one cut short) or when `LinkFunctions` fails; then the library stays loaded
    /// and the caller decides whether to unload it. Never throws for these.
    [[nodiscard]] bool LoadDll(boost::filesystem::path file, std::string& errorText);

    /// As `LoadDll` for a library name from an outside source: the bare file name `name` in the
    /// program's folder (`m_BasePath`, or the executable's folder while that is empty). A name with a
    /// folder part, a drive, a root or ".." is refused with the load error; the library held is
    /// unloaded all the same.
    [[nodiscard]] bool LoadNamedDll(const std::string& name, std::string& errorText);

    /// `UnlinkFunctions`, then frees the library; nothing when none is loaded.
    void UnloadDll();

    bool IsLoaded() const;
    /// The path of the loaded library file (ending in ".so"); empty when none is loaded.
    const boost::filesystem::path& GetFileName() const;

protected:
    /// Binds the subclass's functions with `GetFunctionPtr`; on a missing one writes a text into
    /// `errorText` and answers false.
    virtual bool LinkFunctions(std::string& errorText) = 0;
    /// Forgets the bound functions.
    virtual void UnlinkFunctions() = 0;

    /// The address of the export `name` of the loaded library; null when it has none or nothing is
    /// loaded.
    void* GetFunctionPtr(const char* name) const;

private:
    [[nodiscard]] bool LoadResolved(const std::string& path, std::string& errorText);

    void* m_hModule;
    boost::filesystem::path m_FileName;
};

/// Registration of in-process COM servers. This system has no COM registry: its in-process servers
/// are created through a factory exported by their library, so there is nothing to register. Answers
/// false without loading `dllFile` (and writes a line to the debugger output).
[[nodiscard]] bool CallDllRegisterServer(std::string dllFile);
