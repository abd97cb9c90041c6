#pragma once

#include <string>
#include <vector>

class HxSettings;

namespace LandweaveMFCUISDK
{

class HxProfile;

/// Finds the map-comparison program and starts it on the current project, for the analysis page.
///
/// The program is the first existing regular file of: the settings' `XvcExePath`; the folder named by
/// "installdir" of the registry section "Software/Landweave/Vergleon 3" + "/XVC"; the settings'
/// `ProgramsDirectory` + "/Landweave/Vergleon 3/XVC"; a file named "XVC" (any letter case) that the
/// user picks after agreeing to search. The program found is stored in `XvcExePath`; when the settings
/// hold a start file, it is written as "File1" of the program's recent-file section and its folder as
/// "DefaultDataDir" of its settings section, each only when that section exists already. The program
/// is then started directly, without a shell and without waiting. When nothing is found the user is
/// told where to download it, and when the program does not start the user is told why; either way
/// the settings and the registry stay as they were.
///
/// `registry` is the second profile file (title "registry"); it is written only when a value was
/// written into it. Window thread only: it asks through the message-box seam.
class HxXvcFinder
{
public:
    static constexpr const char* InstallKey = "Software/Landweave/Vergleon 3";
    static constexpr const char* RecentFileKey = "Software/Landweave Applications/XVC/Recent File List";
    static constexpr const char* ProgramSettingsKey = "Software/Landweave Applications/XVC/XVC";

    HxXvcFinder(HxSettings& settings, HxProfile& registry) : m_Settings(settings), m_Registry(registry) {}
    virtual ~HxXvcFinder() = default;

    /// Finds, starts and records the program; answers its path, empty when none was found or it
    /// did not start.
    std::string FindAndStart();

    /// The folder part of `startFile` for "DefaultDataDir": the text before its last '/', the whole
    /// text when it has none.
    static std::string DataFolderOf(const std::string& startFile);

protected:
    /// Starts `program`; false with the system's reason when it could not be started.
    [[nodiscard]] virtual bool StartProgram(const std::string& program, std::string& reason);

private:
    /// A registry value as it was before the start file was written.
    struct Value
    {
        const char* section;
        const char* name;
        bool existed;
        std::string text;
    };

    std::string Find();
    /// Asks the user to pick the program until a file of the right name is picked or the user
    /// gives up; empty then.
    std::string SearchManually();
    /// Writes the start file into the program's sections that exist; answers the values replaced.
    std::vector<Value> WriteStartFile();
    void Restore(const std::vector<Value>& former);

    HxSettings& m_Settings;
    HxProfile& m_Registry;
};

} // namespace LandweaveMFCUISDK
