// The folders of legend and palette files.

#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxMapLegend.h"

#include "HxPathGrammar.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxStringUtil.h"

#include <boost/filesystem/operations.hpp>

std::string HxMapLegend::s_LegendsDir;
std::string HxMapLegend::s_PalettesDir;

namespace
{
constexpr unsigned kBrowseNewFolderButton = 64;
const char* const kCancelled = "Action cancelled by the user";

bool FolderEntryExists(const std::string& path)
{
    boost::system::error_code error;
    return !path.empty() && boost::filesystem::exists(path, error);
}

/// Climbs from `start` to the root until a folder holds an entry `name`. Answers the folder where
/// the climb stopped, or "" when no folder had it; every folder looked at is appended to `visited`,
/// one per line.
std::string ClimbTo(const std::string& start, const std::string& name, std::string& visited)
{
    using namespace LandweaveLib::File;
    if (start.empty())
        return std::string();
    std::string folder =
        PathGrammar::LexicallyNormal(PathGrammar::Absolute(start, PathGrammar::CurrentDirectory()));
    for (;;)
    {
        visited += LandweaveLib::EscapeControlCharacters(folder) + "\n";
        if (FolderEntryExists(folder ^ name))
            return folder;
        const std::string parent = PathGrammar::Parent(folder);
        if (parent.empty() || parent == folder)
            return std::string();
        folder = parent;
    }
}

/// Asks the user for a folder; throws when nobody chooses one.
std::string AskForFolder(const std::string& title, const std::string& start)
{
    std::string chosen = start;
    if (!BrowseForFolder(chosen, title, kBrowseNewFolderButton))
        throw HxTextException(kCancelled);
    return chosen;
}

void SetFolder(std::string& target, const std::string& folder, const char* what, const char* please)
{
    if (FolderEntryExists(folder))
    {
        target = folder;
        return;
    }
    target = AskForFolder(folder + what + please, folder);
}
} // namespace

void HxMapLegend::SetLegendsDir(const std::string& folder)
{
    SetFolder(s_LegendsDir, folder, "\nis not a valid legend-files folder\n",
              "Please locate (or create) some legends directory\n");
}

void HxMapLegend::SetPalettesDir(const std::string& folder)
{
    SetFolder(s_PalettesDir, folder, "\nis not a valid palette-files folder\n",
              "Please locate (or create) some palettes directory\n");
}

const std::string& HxMapLegend::GetLegendsDir()
{
    if (!s_LegendsDir.empty())
        return s_LegendsDir;
    const std::string name = "Legends";
    std::string visited;
    std::string found = ClimbTo(LandweaveLib::File::PathGrammar::CurrentDirectory(), name, visited);
    if (found.empty())
        found = ClimbTo(AppHelpFileDir(), name, visited);
    if (!found.empty())
    {
        s_LegendsDir = found ^ name;
        return s_LegendsDir;
    }
    LandweaveLib::UI::ShowMessageBox("No subdirectory '" + name + "' in:\n" + visited + "\n" +
                                         "Please locate (or create) the " + name + " directory\n",
                                     std::string(), LandweaveLib::UI::MB_OK);
    s_LegendsDir = AskForFolder("\nPlease locate (or create) the " + name + " directory", std::string());
    return s_LegendsDir;
}

const std::string& HxMapLegend::GetPalettesDir()
{
    if (!s_PalettesDir.empty())
        return s_PalettesDir;
    const std::string name = "Palettes";
    const std::string helpDir = AppHelpFileDir();
    std::string visited;
    std::string found = ClimbTo(helpDir, name, visited);
    if (found.empty() && helpDir.empty() && FolderEntryExists(std::string(".") ^ name))
        found = LandweaveLib::File::PathGrammar::CurrentDirectory();
    if (!found.empty())
    {
        s_PalettesDir = found ^ name;
        return s_PalettesDir;
    }
    // Without a help-file folder the palettes folder is made in the current folder; it is kept as
    // an absolute path, so that it stays the same folder when the current folder changes.
    const std::string base = helpDir.empty()
                                 ? LandweaveLib::File::PathGrammar::CurrentDirectory()
                                 : LandweaveLib::File::PathGrammar::Absolute(
                                       helpDir, LandweaveLib::File::PathGrammar::CurrentDirectory());
    s_PalettesDir = LandweaveLib::File::PathGrammar::LexicallyNormal(base) ^ name;
    boost::system::error_code ignored;
    boost::filesystem::create_directories(s_PalettesDir, ignored);
    return s_PalettesDir;
}
