/*
 * Finds strings and cursors by number in a language library that is loaded at run time.
 * SetLanguage builds the library's file name from the base name, looks for it in two folders and
 * keeps the handle; GetString and GetCursor then go through Find, which asks the library's own
 * lookup export. The free functions at the end do the same lookup for a module the caller already
 * has, without a manager.
 */
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveLib/HxSingleton.h"

#include "HxPathGrammar.h"
#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxErrorMessages.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxStringUtil.h"
#include "port/HxDynamicLoader.h"
#include "port/HxProcessPaths.h"

#include <boost/filesystem/operations.hpp>

#include <mutex>

namespace
{
/// What a string resource can hold: the 512-character buffer of the Windows string loader, less its
/// terminating zero.
const std::size_t MaximumStringLength = 511;

// Looks at the directory entry itself and does not follow a symbolic link, so a link with a
// missing target still counts as existing. The error code overload keeps a failed lookup from
// throwing; it then counts as not found.
bool ResourceExists(const std::string& path)
{
    boost::system::error_code error;
    return boost::filesystem::exists(boost::filesystem::symlink_status(path, error));
}

} // namespace

// Until SetBaseName is called, the base name is the program's file name without its folder and
// last extension, so "/opt/bin/tool.bin" gives "tool".
HxResourceManager::HxResourceManager()
    : m_BaseName(ConvertCurrentStringTypeToUtf8(
          boost::filesystem::path(LandweaveLib::Port::ExecutablePath()).stem().string())),
      m_hModule(nullptr)
{
}

HxResourceManager::~HxResourceManager() = default;

void HxResourceManager::SetBaseName(const std::string& baseName)
{
    m_BaseName = baseName;
}

const std::string& HxResourceManager::GetBaseName() const
{
    return m_BaseName;
}

bool HxResourceManager::SetLanguage(const std::string& language)
{
    // With base name "tool" and language "De" this is "toolDe.so"; nothing is put between the two
    // parts.
    const std::string fileName = ConvertUtf8ToCurrentStringType(m_BaseName + language + ".so");
    // Beside the program first. The current folder is a fall-back for runs from a build or install
    // folder; as it may be anybody's folder, a library there must belong to the user (or root) and be
    // writable by nobody else, or it could make the program run planted code.
    std::string path = StdAppExecutableDir() + "/" + fileName;
    if (!ResourceExists(path))
    {
        path = LandweaveLib::File::PathGrammar::CurrentDirectory() + "/" + fileName;
        const bool exists = ResourceExists(path);
        if (exists && !LandweaveLib::Port::IsPrivateRegularFile(path))
            LandweaveLib::OutputDebugText("Language resources " + path +
                                          " not used: the file may be written by other users.\n");
        if (!exists || !LandweaveLib::Port::IsPrivateRegularFile(path))
        {
            Error("Resource dll not found! Please reinstall.", "", "", LandweaveLib::UI::MB_ICONERROR);
            return false;
        }
    }
    std::string reason;
    m_hModule = LandweaveLib::Port::OpenLibrary(path, reason);
    // A failed load is only written to the debug output. The result true tells that a file was
    // found, while a null m_hModule tells that it could not be loaded.
    if (m_hModule == nullptr)
        LandweaveLib::OutputDebugText("Cannot load the language resources " + path + ": " + reason + "\n");
    return true;
}

const void* HxResourceManager::Find(unsigned kind, unsigned id) const
{
    void* address = LandweaveLib::Port::FindSymbol(m_hModule, HxFindResourceExport);
    if (address == nullptr)
        return nullptr;
    const auto find = reinterpret_cast<HxFindResourceFunction>(address);
    return find(kind, id);
}

std::string HxResourceManager::GetString(unsigned int id) const
{
    const char* text = static_cast<const char*>(Find(HxResourceString, id));
    if (text == nullptr)
        return std::string();
    // The text is cut before it is converted, so the limit counts the characters as the library
    // stores them and not the UTF-8 bytes of the result.
    return ConvertCurrentStringTypeToUtf8(CutAtCharacter(text, MaximumStringLength));
}

HxCursorHandle HxResourceManager::GetCursor(unsigned short id) const
{
    return static_cast<HxCursorHandle>(Find(HxResourceCursor, id));
}

void* HxResourceManager::GetModule() const
{
    return m_hModule;
}

HxResourceManager& HxResourceManagerSingleton::Instance()
{
    return LandweaveLib::HxSingleton<HxResourceManager>::Instance();
}

void* HxModuleOf(const void* address)
{
    return LandweaveLib::Port::ModuleContaining(address);
}

const void* HxFindResourceIn(const void* module, unsigned kind, unsigned id)
{
    void* address = LandweaveLib::Port::FindOwnSymbol(const_cast<void*>(module), HxFindResourceExport);
    if (address == nullptr)
        return nullptr;
    return reinterpret_cast<HxFindResourceFunction>(address)(kind, id);
}
