/*
 * Loads model block libraries by name and keeps each one until it is released or the manager goes.
 * HxLibraryManager maps a requested name to its HxModelBlockLibrary, which links two exported
 * functions and forwards calls to them. One mutex guards the map for loading and releasing alike.
 */
#include "LandweaveSDK/HxLibraryManager.h"
#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxSingleton.h"
#include "LandweaveSDK/HxModelBlockLibrary.h"

#include <boost/thread/lock_guard.hpp>

#include <mutex>

HxModelBlockLibrary::HxModelBlockLibrary() : m_CreateMbb(nullptr), m_GetMbbTypeNames(nullptr) {}

HxModelBlockLibrary::~HxModelBlockLibrary() = default;

HxModelBlock* HxModelBlockLibrary::CreateMbb(const char* typeName, const char* xmlId) const
{
    return m_CreateMbb != nullptr ? m_CreateMbb(typeName, xmlId) : nullptr;
}

void HxModelBlockLibrary::GetMbbTypeNames(std::vector<std::string>* typeNames) const
{
    if (m_GetMbbTypeNames != nullptr)
        m_GetMbbTypeNames(typeNames);
}

// Both entry points are required: a library with only one of them is unloaded and refused. The
// casts check no signature, so the exports must match the two function types.
bool HxModelBlockLibrary::LinkFunctions(std::string& errorText)
{
    m_CreateMbb = reinterpret_cast<HxCreateMbbFunction>(GetFunctionPtr("CreateMbb"));
    m_GetMbbTypeNames = reinterpret_cast<HxGetMbbTypeNamesFunction>(GetFunctionPtr("GetMbbTypeNames"));
    if (m_CreateMbb != nullptr && m_GetMbbTypeNames != nullptr)
        return true;
    errorText = "Cannot load model block library file '" +
                LandweaveLib::EscapeControlCharacters(GetFileName().string()) +
                "' due to missing entry points.";
    UnloadDll();
    return false;
}

void HxModelBlockLibrary::UnlinkFunctions()
{
    // Pointers into a library that is no longer loaded would dangle; null ones make both
    // forwarding calls do nothing.
    m_CreateMbb = nullptr;
    m_GetMbbTypeNames = nullptr;
}

HxLibraryManager& HxLibraryManager::Instance()
{
    return LandweaveLib::HxSingleton<HxLibraryManager>::Instance();
}

HxLibraryManager::HxLibraryManager() = default;

HxLibraryManager::~HxLibraryManager()
{
    for (auto& entry : m_Libraries)
        delete entry.second;
    m_Libraries.clear();
}

// The manager owns the result. The lock is held while loading, so that two threads asking for one
// name load it once. A failure is not stored, so the next call tries again.
HxModelBlockLibrary* HxLibraryManager::GetLibrary(const char* fileName, std::string& errorText)
{
    const std::string name = fileName != nullptr ? fileName : "";
    boost::lock_guard<boost::mutex> lock(m_Mutex);
    const auto found = m_Libraries.find(name);
    if (found != m_Libraries.end())
        return found->second;

    auto* library = new HxModelBlockLibrary();
    // Names come from project files: only bare names in the program's folder are loaded.
    if (!library->LoadNamedDll(name, errorText))
    {
        delete library;
        return nullptr;
    }
    m_Libraries.emplace(name, library);
    return library;
}

// Uses are not counted: one release deletes the library, and pointers from earlier GetLibrary
// calls end with it.
bool HxLibraryManager::ReleaseLibrary(const char* fileName)
{
    const std::string name = fileName != nullptr ? fileName : "";
    boost::lock_guard<boost::mutex> lock(m_Mutex);
    const auto found = m_Libraries.find(name);
    if (found == m_Libraries.end())
        return false;
    delete found->second;
    m_Libraries.erase(found);
    return true;
}
