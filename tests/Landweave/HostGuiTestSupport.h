#pragma once

// Helpers of the desktop's tests under a display: the desktop's parts for a test's own program
// folder, finding windows by type and listing folders to show that nothing changed.

#include "HostTestSupport.h"
#include "HxDesktopParts.h"

#include <wx/window.h>

#include <filesystem>
#include <set>
#include <string>

namespace HostTest
{
/// The desktop's parts, except the program's folder (the test's own) and the language resources
/// (the test program's folder has none).
inline HxHostParts DesktopTestParts(const HostFolders& folders)
{
    HxHostParts parts = DesktopHostParts("");
    const std::string folder = folders.ProgramFolder();
    parts.programFolder = [folder] { return folder; };
    parts.loadLanguageResources = [] { return true; };
    return parts;
}

/// The files and folders below `folder`, as paths relative to it.
inline std::set<std::string> Listing(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.insert(entry.path().lexically_relative(folder).generic_string());
    return names;
}

/// The first window below `parent` (depth first) of type `T`, or null.
template <typename T> T* FindBelow(wxWindow& parent)
{
    for (wxWindow* child : parent.GetChildren())
    {
        if (auto* found = dynamic_cast<T*>(child))
            return found;
        if (T* found = FindBelow<T>(*child))
            return found;
    }
    return nullptr;
}
} // namespace HostTest
