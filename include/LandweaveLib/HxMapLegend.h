#pragma once

#include <string>

/// A map legend: how the cells of a map are classed, coloured and labelled.
///
/// The folders where legend files and palette files live are process-wide. The project document
/// sets the legends folder when it opens a project; when nobody has set one, it is looked for under
/// the name "Legends" in the current folder and the folders above it, then beside the help file,
/// and finally asked of the user. Folders are searched by path: the process's current folder never
/// changes.
class HxMapLegend
{
public:
    /// Makes `folder` the legends folder when it exists; otherwise asks the user for one. Throws
    /// `HxTextException` "Action cancelled by the user" when nobody chooses a folder.
    static void SetLegendsDir(const std::string& folder);
    /// The legends folder, looked for (and asked for) first when none is set. Throws
    /// `HxTextException` "Action cancelled by the user" when it is neither found nor chosen.
    static const std::string& GetLegendsDir();
    /// As `SetLegendsDir`, for the folder of palette files.
    static void SetPalettesDir(const std::string& folder);
    /// The palettes folder; when none is set it is looked for under the name "Palettes" from the
    /// help file's folder upwards, and made beside the help file when it is nowhere.
    static const std::string& GetPalettesDir();

private:
    static std::string s_LegendsDir;
    static std::string s_PalettesDir;
};
