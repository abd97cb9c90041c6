#pragma once

#include "HxHostFrame.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveMFCUISDK/HxSettings.h"

#include <boost/filesystem/path.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class HxLandweaveProject;
class HxProjectInfoLibrary;
namespace LandweaveLib
{
class HxHostWindow;
}
namespace LandweaveMFCUISDK
{
class HxProfile;
}

/// The answer to the association question: "&Yes" or "No", and whether "Don't ask me again" was
/// ticked.
struct HxAssociationAnswer
{
    bool associate = false;
    bool dontAskAgain = false;
};

/// The parts of start-up and shut-down that reach the toolkit, the XML library, the raster drivers
/// and the process. The desktop fills them with the real ones; tests put in recorders. An empty part
/// does nothing (and, where it answers, answers success).
class HxLandweaveHost;

struct HxHostParts
{
    /// The program's folder: libraries, the schema and the help file are looked for there.
    std::function<std::string()> programFolder;
    /// Chooses the language resources; false when they are missing.
    std::function<bool()> loadLanguageResources;
    /// Starts the XML library; false with the library's text in `error`.
    std::function<bool(std::string& error)> initialiseXml;
    std::function<void()> terminateXml;
    std::function<void()> initialiseDrivers;
    std::function<void()> destroyDrivers;
    /// The raster drivers' file-dialog filters for reading and for writing.
    std::function<std::pair<std::string, std::string>()> rasterMapFileFilters;
    /// Hands the two filters, each less its last character, to the file browse controls.
    std::function<void(const std::string& read, const std::string& write)> setRasterMapFileFilters;
    /// Creates and loads the main frame; null when that failed (the part deletes what it made).
    std::function<HxHostFrame*(HxLandweaveHost& host)> createFrame;
    /// Destroys the frame after its registration was reset.
    std::function<void(HxHostFrame& frame)> destroyFrame;
    std::function<void(LandweaveLib::HxHostWindow& window)> registerMainWindow;
    std::function<void()> resetMainWindow;
    /// Shows the built-in about box modally.
    std::function<void(HxHostFrame* frame)> showAboutBox;
    /// Asks whether to associate project files with the application `title`.
    std::function<HxAssociationAnswer(const std::string& title)> askAssociation;
    /// The command line, without the program's name.
    std::function<std::string()> commandLine;
    /// Writes one line of debugger output.
    std::function<void(const std::string& line)> debugOutput;
    /// Named steps are reported here as they begin (start-up and shut-down); for tracing and tests.
    std::function<void(const std::string& step)> stepStarted;
};

/// The desktop host's application: brings the system up in a fixed order of named steps, keeps the
/// user's start-up choices in the application profile, checks and registers the association of
/// project files with the program, switches project-file validation on and off, and takes
/// everything down again in the reverse order.
///
/// It owns the project document, the product-library binding, the settings and the profile; the main
/// frame does all later work and reaches them through it. Used on the window thread.
class HxLandweaveHost
{
public:
    /// The profile name when the product library gives no title.
    static constexpr const char* DefaultProfileName = "Default Landweave Application";
    /// The product library and the schema, in the program's folder.
    static constexpr const char* ProductLibraryName = "ProjectInfo.dll";
    static constexpr const char* SchemaFileName = "LandweaveProject.xsd";
    /// The program's file name in its folder.
    static constexpr const char* ProgramFileName = "Landweave";

    explicit HxLandweaveHost(HxHostParts parts);
    /// Takes down what is still up.
    ~HxLandweaveHost();
    HxLandweaveHost(const HxLandweaveHost&) = delete;
    HxLandweaveHost& operator=(const HxLandweaveHost&) = delete;

    /// The start-up steps in their order; false when start-up must end the program, after the
    /// message that says why. What was started before a failure is taken down again.
    bool InitInstance();
    /// The shut-down steps; answers the exit code.
    int ExitInstance();
    /// Stops the frame's workers, resets the main window's registration and destroys the frame, in
    /// this order; called when the frame closes (and by `ExitInstance` when it is still there).
    void ReleaseFrame();

    /// True when nothing needs to be registered: the choice is "do nothing", the files are associated
    /// with `executable`, or the user said No.
    bool CheckFileAssociation(const std::string& executable, const std::string& title);
    /// Writes the association for `executable`; false when a file could not be written.
    [[nodiscard]] bool RegisterFileAssociation(const std::string& executable, std::string* reason = nullptr);
    bool AssociateThisProgram();
    int GetAssociationChoice() const;
    /// Stores the association choice: 0 do nothing, 1 associate without asking, 2 ask.
    void SetAssociationChoice(int choice);
    bool IsProjectValidationEnabled() const;
    /// Switching on gives the project a validator over the schema beside the program; when the schema
    /// is missing or the validator cannot be made, tells the user and switches off. Stores the result.
    void EnableProjectValidation(bool on);
    /// The stored cache folder, or the system's temporary folder when none is stored.
    boost::filesystem::path GetRasterMapCacheDirectory() const;
    /// Makes `folder` the cache folder of the tiled raster maps and stores it.
    void SetRasterMapCacheDirectory(const boost::filesystem::path& folder);
    void SetLastFileName(const LandweaveLib::File::HxFileName& file);
    LandweaveLib::File::HxFileName GetLastFileName() const;
    /// The product library's about box when it has one, else the built-in one.
    void OnAppAbout();

    /// The recent-file list, most recent first (at most `RecentFileCount` entries).
    static constexpr int RecentFileCount = 4;
    std::vector<std::string> GetRecentFiles() const;
    /// Puts `file` first, by its full name: a relative name is taken against the current folder.
    void AddToRecentFiles(const std::string& file);

    /// The path of this program.
    std::string GetExecutablePath() const;
    const std::string& GetTitle() const { return m_Title; }
    /// The project file that start-up opens; empty for none.
    const std::string& GetFileToOpen() const { return m_FileToOpen; }

    HxSettings& GetSettings() { return m_Settings; }
    /// Null before the profile exists.
    LandweaveMFCUISDK::HxProfile* GetProfile() const { return m_Profile.get(); }
    HxLandweaveProject* GetProject() const { return m_Project.get(); }
    HxProjectInfoLibrary* GetProjectInfo() const { return m_ProjectInfo.get(); }
    HxHostFrame* GetFrame() const { return m_Frame; }

private:
    struct Step
    {
        const char* name;
        bool (HxLandweaveHost::*run)();
    };

    [[nodiscard]] bool WriteBuildLine();
    bool SetLibraryFolder();
    [[nodiscard]] bool LoadLanguageResources();
    bool InitialiseXml();
    bool InitialiseDrivers();
    [[nodiscard]] bool LoadProductLibrary();
    [[nodiscard]] bool OpenProfile();
    bool SetHelpFile();
    [[nodiscard]] bool LoadSettings();
    bool SetCacheFolder();
    bool CreateProject();
    bool SwitchOnValidation();
    bool CreateFrame();
    bool RegisterFrame();
    bool UpdateAppearance();
    bool SetFrameTitle();
    bool SetComputationCallback();
    bool PruneMenu();
    bool CheckVersion();
    bool ReadCommandLine();
    bool ShowFrame();
    bool CheckAssociation();
    bool ShowAboutBoxAtStartup();
    bool ChooseLastFile();
    [[nodiscard]] bool OpenStartFile();

    void Report(const std::string& step);
    void Debug(const std::string& line);
    int ShowMessage(const std::string& text, unsigned style);
    int GetInt(const std::string& name, int fallback) const;
    std::string GetString(const std::string& name, const std::string& fallback) const;
    void StoreInt(const std::string& name, int value);
    void StoreString(const std::string& name, const std::string& value);
    /// Writes the profile's file; the first failure of a session is told with its reason.
    void FlushProfile();
    std::string ProgramFolder() const;
    void TakeDown(bool saveSettings);

    HxHostParts m_Parts;
    HxSettings m_Settings;
    std::unique_ptr<LandweaveMFCUISDK::HxProfile> m_Profile;
    std::unique_ptr<HxLandweaveProject> m_Project;
    std::unique_ptr<HxProjectInfoLibrary> m_ProjectInfo;
    HxHostFrame* m_Frame;
    std::string m_Title;
    std::string m_FileToOpen;
    bool m_XmlStarted;
    bool m_DriversStarted;
    bool m_Started;
    bool m_ProfileFailureTold = false;
};
