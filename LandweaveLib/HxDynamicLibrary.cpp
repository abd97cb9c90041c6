/*
 * Loads a shared library into an object that owns its handle, and declines to register in-process
 * servers. LoadDll takes a path and LoadNamedDll a bare name; both drop the library held before,
 * build a path and pass it to LoadResolved, which maps .dll names to .so, checks the file, opens
 * it and ends with LinkFunctions. UnloadDll goes the other way, unlinking before it closes. The
 * static base path is shared by all objects and steers both entry points. A refused or failed load
 * returns false and fills errorText.
 */
#include "LandweaveLib/HxDynamicLibrary.h"
#include "LandweaveLib/HxControlCharacters.h"

#include "HxPathGrammar.h"
#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxStringUtil.h"
#include "port/HxDynamicLoader.h"

#include <boost/filesystem/operations.hpp>

#include <cctype>
#include <vector>

namespace FilePathGrammar = LandweaveLib::File::PathGrammar;

namespace
{
// The suffix must be given in lower case, since just the letters of the text are folded. Folding A
// to Z by hand keeps the result independent of the locale: "Model.DLL" ends with ".dll".
bool EndsWithIgnoringCase(const std::string& text, const std::string& suffix)
{
    if (text.size() < suffix.size())
        return false;
    for (std::size_t i = 0; i < suffix.size(); ++i)
    {
        char c = text[text.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

// A root name such as a drive can stand before the root directory, so the first two elements are
// looked at.
bool HasRootDirectory(const std::vector<std::string>& elements)
{
    for (std::size_t i = 0; i < elements.size() && i < 2; ++i)
        if (FilePathGrammar::IsRootDirectory(elements[i]))
            return true;
    return false;
}

/// A file name alone: no separator, no drive or root, not "." or "..". "C:model.dll" is a name
/// relative to a drive's current folder on Windows, so a drive letter and a colon count as a folder
/// part although Linux reads the whole as one name.
bool IsBareLibraryName(const std::string& name)
{
    if (name.empty() || name.find_first_of("/\\") != std::string::npos)
        return false;
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        return false;
    const std::vector<std::string> elements = FilePathGrammar::Split(name);
    return elements.size() == 1 && !FilePathGrammar::IsRootName(elements[0]) && elements[0] != "." &&
           elements[0] != "..";
}

/// The file named once: the loader's reason begins with the path it was given, which is dropped.
std::string LoadErrorText(const std::string& path, std::string reason)
{
    // The prefix is built from the raw path, before escaping, because the reason repeats the path
    // as the loader received it.
    const std::string prefix = path + ": ";
    if (reason.compare(0, prefix.size(), prefix) == 0)
        reason.erase(0, prefix.size());
    // The loader's reason may name the file again.
    std::string text = "Cannot load library file '" + LandweaveLib::EscapeControlCharacters(path) + "'.";
    if (!reason.empty())
        text += "\n" + LandweaveLib::EscapeControlCharacters(reason);
    return text;
}
} // namespace

// When this is empty, LoadNamedDll falls back to the program's folder, while LoadDll leaves a
// relative path to be completed with the current directory in LoadResolved.
boost::filesystem::path HxDynamicLibrary::m_BasePath;

HxDynamicLibrary::HxDynamicLibrary() : m_hModule(nullptr) {}

HxDynamicLibrary::~HxDynamicLibrary()
{
    // The handle is closed directly, without UnlinkFunctions, and is null here if nothing was
    // loaded.
    LandweaveLib::Port::CloseLibrary(m_hModule);
}

bool HxDynamicLibrary::LoadDll(boost::filesystem::path file, std::string& errorText)
{
    std::string path = file.string();
    if (!HasRootDirectory(FilePathGrammar::Split(path)) && !m_BasePath.empty())
        path = m_BasePath.string() ^ path;
    UnloadDll();
    return LoadResolved(FilePathGrammar::Join(FilePathGrammar::Split(path)), errorText);
}

bool HxDynamicLibrary::LoadNamedDll(const std::string& name, std::string& errorText)
{
    // The unload comes before the name check, so a refused name also leaves the object without a
    // library.
    UnloadDll();
    if (!IsBareLibraryName(name))
    {
        errorText = LoadErrorText(name, "Only library files in the program's folder are loaded: the name "
                                        "must not contain a folder.");
        return false;
    }
    const std::string folder = m_BasePath.empty() ? StdAppExecutableDir() : m_BasePath.string();
    return LoadResolved(FilePathGrammar::Join(FilePathGrammar::Split(folder ^ name)), errorText);
}

bool HxDynamicLibrary::LoadResolved(const std::string& path, std::string& errorText)
{
    const bool windowsName = EndsWithIgnoringCase(path, ".dll");
    // Five characters is the least for one character plus ".dll". The same limit holds for ".so",
    // so "a.so" is refused and "ab.so" passes.
    if (path.size() < 5 || !(windowsName || EndsWithIgnoringCase(path, ".so")))
    {
        errorText = "Invalid dll file name '" + LandweaveLib::EscapeControlCharacters(path) + "'.";
        return false;
    }
    // A Windows name has its last four characters replaced: "/lib/Model.DLL" becomes
    // "/lib/Model.so". The rest of the name keeps its case.
    std::string tried = windowsName ? path.substr(0, path.size() - 4) + ".so" : path;
    // A name without folder would make the loader search the system's library folders.
    if (!HasRootDirectory(FilePathGrammar::Split(tried)))
        tried = FilePathGrammar::Absolute(tried, FilePathGrammar::CurrentDirectory());

    // The check's reason is a clause of the same sentence; the loader's follows on a line of its own.
    std::string reason;
    if (!LandweaveLib::Port::IsLoadableLibraryFile(tried, reason))
    {
        errorText =
            "Cannot load library file '" + LandweaveLib::EscapeControlCharacters(tried) + "': " + reason;
        return false;
    }
    void* handle = LandweaveLib::Port::OpenLibrary(tried, reason);
    if (handle == nullptr)
    {
        // The overload with an error code does not throw. The loader's reason is replaced just
        // when the file is known to be missing; otherwise it is kept.
        boost::system::error_code error;
        if (boost::filesystem::status(tried, error).type() == boost::filesystem::file_not_found)
            reason = "The file does not exist.";
        errorText = LoadErrorText(tried, reason);
        return false;
    }
    // The handle is stored before LinkFunctions runs, because GetFunctionPtr looks symbols up
    // through it.
    m_hModule = handle;
    m_FileName = tried;
    return LinkFunctions(errorText);
}

void HxDynamicLibrary::UnloadDll()
{
    if (m_hModule == nullptr)
        return;
    // Unlinking has to come before the close, since pointers into the library dangle once it is
    // unmapped. Setting the handle to null afterwards keeps the destructor from closing it again.
    UnlinkFunctions();
    m_FileName.clear();
    LandweaveLib::Port::CloseLibrary(m_hModule);
    m_hModule = nullptr;
}

bool HxDynamicLibrary::IsLoaded() const
{
    return m_hModule != nullptr;
}

const boost::filesystem::path& HxDynamicLibrary::GetFileName() const
{
    return m_FileName;
}

void* HxDynamicLibrary::GetFunctionPtr(const char* name) const
{
    return LandweaveLib::Port::FindSymbol(m_hModule, name);
}

bool CallDllRegisterServer(std::string dllFile)
{
    LandweaveLib::OutputDebugText("CallDllRegisterServer: " + dllFile +
                                  " not registered: in-process servers are created through their library's "
                                  "factory on this system.\n");
    return false;
}
