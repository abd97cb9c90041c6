/*
 * Brings the desktop host up through a table of named steps and takes it down through one shared
 * routine. Later steps rely on earlier ones: the profile is named after the product library's
 * title, the settings are read from the profile, and the frame steps need the frame and the
 * project. Flags and owning pointers record what was started, so `TakeDown` serves a failed start,
 * a normal exit and the destructor alike. User choices are stored in the profile and written to
 * its file at once. The file to open comes from the command line first, then from the recent-files
 * list.
 */
#include "HxLandweaveHost.h"

#include "HxAboutBoxTexts.h"
#include "HxCommandLine.h"
#include "HxFileAssociation.h"
#include "HxLandweaveProjectValidationCLI.h"
#include "HxPreferences.h"
#include "HxProjectInfoLibrary.h"
#include "HxUserInterfaceDll.h"

#include "LandweaveLib/HxBuildFlags.h"
#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxDynamicLibrary.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxMemoryMappedTemporaryFile.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxProfile.h"
#include "LandweaveMFCUISDK/HxVersionCheckDialogs.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxSimulationEngine.h"

#include <boost/filesystem/operations.hpp>

#include <wx/mdi.h>

#include <algorithm>
#include <exception>
#include <string>

namespace
{
// Profile sections: single choices are kept under the first, the recent files under the second
// with the keys "File1", "File2" and so on.
const std::string SettingsSection = "Settings";
const std::string RecentFileSection = "Recent File List";

// The product library's commands in the frame's menu.
constexpr int NewProjectCommand = 57600;
constexpr int CreateServerProjectCommand = 32779;
constexpr int CheckForUpdatesCommand = 32785;
// Index of the popup that `PruneMenu` removes commands from; `CheckVersion` searches the popups by
// the same kind of index.
constexpr int FilePopup = 0;

// Turns "Maps|*.map||" into "Maps|*.map|"; an empty text stays empty.
std::string LessLastCharacter(const std::string& text)
{
    return text.empty() ? text : text.substr(0, text.size() - 1);
}

/// `file` taken against the current folder and resolved as the system resolves it when the file is
/// opened: the links of the part that exists are followed, so that a ".." after a link leads to the
/// folder above the link's target, not to the folder above the link, and one file has one name
/// however it was reached. A part that does not exist is brought to its normal form. Only made
/// absolute when the name cannot be looked at, and as it is when the current folder cannot be told.
std::string AbsoluteFileName(const std::string& file)
{
    try
    {
        // Throws when the current folder cannot be told, which the handler below answers with the
        // name as given. The next call reports through `error` instead, so its failure still
        // leaves the absolute name. Example: where /a/link leads to /b/c, "/a/link/../p" becomes
        // "/b/p".
        const boost::filesystem::path full = boost::filesystem::absolute(file);
        boost::system::error_code error;
        const boost::filesystem::path resolved = boost::filesystem::weakly_canonical(full, error);
        return (error ? full : resolved).string();
    }
    catch (const boost::filesystem::filesystem_error&)
    {
        return file;
    }
}
} // namespace

HxHostFrame::~HxHostFrame() = default;

HxLandweaveHost::HxLandweaveHost(HxHostParts parts)
    : m_Parts(std::move(parts)), m_Frame(nullptr), m_XmlStarted(false), m_DriversStarted(false),
      m_Started(false)
{
}

// After a failed `InitInstance` or after `ExitInstance` the flags are clear and the pointers null,
// so nothing is taken down twice. Settings are not saved on this path; `ExitInstance` is the one
// that asks for it.
HxLandweaveHost::~HxLandweaveHost()
{
    if (m_Started || m_Frame != nullptr || m_Project || m_ProjectInfo || m_XmlStarted || m_DriversStarted)
        TakeDown(false);
}

bool HxLandweaveHost::InitInstance()
{
    // The order is a chain of dependencies. "project" comes before "validation", which hands its
    // validator to the project; "frame" comes before the steps that use `m_Frame` without a null
    // check; "command line" comes before "last file", which gives way to a file named there. A new
    // step belongs after everything it reads.
    static const Step steps[] = {
        {"build line", &HxLandweaveHost::WriteBuildLine},
        {"library folder", &HxLandweaveHost::SetLibraryFolder},
        {"language resources", &HxLandweaveHost::LoadLanguageResources},
        {"XML platform", &HxLandweaveHost::InitialiseXml},
        {"raster drivers", &HxLandweaveHost::InitialiseDrivers},
        {"product library", &HxLandweaveHost::LoadProductLibrary},
        {"profile", &HxLandweaveHost::OpenProfile},
        {"help file", &HxLandweaveHost::SetHelpFile},
        {"settings", &HxLandweaveHost::LoadSettings},
        {"cache folder", &HxLandweaveHost::SetCacheFolder},
        {"project", &HxLandweaveHost::CreateProject},
        {"validation", &HxLandweaveHost::SwitchOnValidation},
        {"frame", &HxLandweaveHost::CreateFrame},
        {"main window", &HxLandweaveHost::RegisterFrame},
        {"appearance", &HxLandweaveHost::UpdateAppearance},
        {"title", &HxLandweaveHost::SetFrameTitle},
        {"computation callback", &HxLandweaveHost::SetComputationCallback},
        {"menu", &HxLandweaveHost::PruneMenu},
        {"version check", &HxLandweaveHost::CheckVersion},
        {"command line", &HxLandweaveHost::ReadCommandLine},
        {"show frame", &HxLandweaveHost::ShowFrame},
        {"file association", &HxLandweaveHost::CheckAssociation},
        {"about box", &HxLandweaveHost::ShowAboutBoxAtStartup},
        {"last file", &HxLandweaveHost::ChooseLastFile},
        {"open file", &HxLandweaveHost::OpenStartFile},
    };
    // Set before the first step, so that the destructor also takes down a start-up that was left
    // by an exception.
    m_Started = true;
    for (const Step& step : steps)
    {
        // Reported before the step runs, so the last start-up name in a trace is the step that
        // failed; the names after it come from `TakeDown`.
        Report(step.name);
        if (!(this->*step.run)())
        {
            TakeDown(false);
            return false;
        }
    }
    return true;
}

int HxLandweaveHost::ExitInstance()
{
    TakeDown(true);
    return 0;
}

// Undoes start-up in reverse, skipping whatever the flags and pointers say was never started. The
// profile object is kept, so `GetProfile` still answers afterwards.
void HxLandweaveHost::TakeDown(bool saveSettings)
{
    // A version check still under way would report to the frame and change the settings.
    HxNewVersionDialogCreator::FreeWaiting();
    // The frame goes first because it reaches the project, the product library and the settings
    // through this host.
    ReleaseFrame();
    if (saveSettings && m_Profile)
    {
        Report("save settings");
        std::string reason;
        // Saving is tried even when an earlier write failed; only the box is left out once
        // `FlushProfile` has told the user.
        if (!m_Settings.Save(*m_Profile, &reason) && !m_ProfileFailureTold)
            ShowMessage("Cannot save the settings: " + reason + ".",
                        LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
    }
    if (m_Project)
    {
        Report("delete project");
        m_Project.reset();
    }
    // Also true after a failed load, since `LoadProductLibrary` creates the binding before it
    // tries the file.
    if (m_ProjectInfo)
    {
        Report("unload product library");
        m_ProjectInfo.reset();
    }
    if (m_DriversStarted)
    {
        Report("destroy drivers");
        if (m_Parts.destroyDrivers)
            m_Parts.destroyDrivers();
        m_DriversStarted = false;
    }
    if (m_XmlStarted)
    {
        Report("terminate XML");
        if (m_Parts.terminateXml)
            m_Parts.terminateXml();
        m_XmlStarted = false;
    }
    m_Started = false;
}

// Does nothing when the frame is already gone, so closing the window and `ExitInstance` can both
// call it.
void HxLandweaveHost::ReleaseFrame()
{
    if (m_Frame == nullptr)
        return;
    // The member is cleared before the work begins: a nested call returns at once and `GetFrame`
    // answers null, while the local pointer carries the frame through the remaining steps.
    HxHostFrame* frame = m_Frame;
    m_Frame = nullptr;
    Report("stop workers");
    frame->StopWorkers();
    // The engine outlives the frame: its callback must not reach the frame any more.
    if (m_Project)
        m_Project->GetSimulationEngine().m_ComputationDone = nullptr;
    // Workers read the registration without a liveness token: it goes only after they stopped, and
    // before the frame it names.
    Report("reset main window");
    if (m_Parts.resetMainWindow)
        m_Parts.resetMainWindow();
    Report("destroy frame");
    if (m_Parts.destroyFrame)
        m_Parts.destroyFrame(*frame);
}

// Start-up steps.

bool HxLandweaveHost::WriteBuildLine()
{
    Debug(LandweaveLib::BuildFlagsLine(ProgramFileName));
    return true;
}

// Has to run before the product library is loaded, because libraries are looked for in this
// folder.
bool HxLandweaveHost::SetLibraryFolder()
{
    HxDynamicLibrary::m_BasePath = ProgramFolder();
    return true;
}

bool HxLandweaveHost::LoadLanguageResources()
{
    // Without them the texts are missing, which the resource lookup has already told the user.
    if (m_Parts.loadLanguageResources)
        m_Parts.loadLanguageResources();
    return true;
}

// An empty part counts as started. On failure the flag stays false, so `TakeDown` does not
// terminate a library that never came up.
bool HxLandweaveHost::InitialiseXml()
{
    std::string error;
    if (m_Parts.initialiseXml && !m_Parts.initialiseXml(error))
    {
        ShowMessage("Error during Xerces-c initialisation.\nException message: " + error,
                    LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONERROR);
        return false;
    }
    m_XmlStarted = true;
    return true;
}

// An exception ends start-up with `m_DriversStarted` still false: the drivers are not destroyed,
// but the XML library, started one step earlier, is terminated.
bool HxLandweaveHost::InitialiseDrivers()
{
    if (m_Parts.initialiseDrivers)
    {
        // The raster file layer is loaded here: an installation without it reads no map.
        try
        {
            m_Parts.initialiseDrivers();
        }
        catch (const std::exception& e)
        {
            ShowMessage(std::string(e.what()) + "\nExiting.", LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONERROR);
            return false;
        }
    }
    m_DriversStarted = true;
    // Both parts are needed: one supplies the pair of filters, the other takes them.
    if (m_Parts.rasterMapFileFilters && m_Parts.setRasterMapFileFilters)
    {
        // The drivers' filters end the list with a second '|'; the browse controls append the
        // closing filter themselves.
        const auto filters = m_Parts.rasterMapFileFilters();
        m_Parts.setRasterMapFileFilters(LessLastCharacter(filters.first), LessLastCharacter(filters.second));
    }
    return true;
}

bool HxLandweaveHost::LoadProductLibrary()
{
    // Stored in the member before loading, so the later steps can use it without a check: they run
    // only when both the load and `Init` succeeded.
    m_ProjectInfo = std::make_unique<HxProjectInfoLibrary>();
    std::string error;
    if (!m_ProjectInfo->LoadDll(ProductLibraryName, error) || !m_ProjectInfo->Init())
    {
        // `Init` gives no text of its own, so the debug line appears only when `LoadDll` filled in
        // a reason.
        if (!error.empty())
            Debug(error + "\n");
        // The message names the file that was really tried.
        std::string tried = ProductLibraryName;
        // Drops the four characters of ".dll" and appends the suffix used here: "ProjectInfo.dll"
        // becomes "ProjectInfo.so". A library name with a suffix of another length would break
        // this.
        tried = tried.substr(0, tried.size() - 4) + ".so";
        ShowMessage("Cannot load '" + tried + "'. Exiting.",
                    LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONERROR);
        return false;
    }
    return true;
}

bool HxLandweaveHost::OpenProfile()
{
    // An empty title selects the default profile name, but `m_Title` itself stays empty and
    // message boxes then use the program's file name as caption.
    m_Title = m_ProjectInfo->GetApplicationTitle();
    m_Profile =
        std::make_unique<LandweaveMFCUISDK::HxProfile>(m_Title.empty() ? DefaultProfileName : m_Title);
    return true;
}

bool HxLandweaveHost::SetHelpFile()
{
    // The help book of the toolkit stands in for the compiled help file of other platforms.
    SetAppHelpFilePath((boost::filesystem::path(ProgramFolder()) / "parcelia.htb").string());
    return true;
}

bool HxLandweaveHost::LoadSettings()
{
    // Reads through the profile without a null check; `OpenProfile` must have run.
    m_Settings.Load(*m_Profile);
    return true;
}

bool HxLandweaveHost::SetCacheFolder()
{
    // Looks like a round trip, but it makes the folder current and also stores it. On a first run
    // the system's temporary folder is thus written to the profile, and later runs use that stored
    // value even if the temporary folder has changed.
    SetRasterMapCacheDirectory(GetRasterMapCacheDirectory());
    return true;
}

bool HxLandweaveHost::CreateProject()
{
    m_Project = std::make_unique<HxLandweaveProject>();
    m_Project->SetSimulationEngine(new HxSimulationEngine());
    m_Project->SetUserInterface(new HxUserInterfaceDll());
    return true;
}

bool HxLandweaveHost::SwitchOnValidation()
{
    // Goes through the full switch, not just the stored flag, because the new project still needs
    // its validator. If the schema has gone, the choice is stored as 0 and the next start no
    // longer tries.
    if (IsProjectValidationEnabled())
        EnableProjectValidation(true);
    return true;
}

bool HxLandweaveHost::CreateFrame()
{
    // A missing part gives null as well, and null ends start-up: the following steps use the frame
    // unchecked.
    m_Frame = m_Parts.createFrame ? m_Parts.createFrame(*this) : nullptr;
    return m_Frame != nullptr;
}

bool HxLandweaveHost::RegisterFrame()
{
    if (m_Parts.registerMainWindow)
        m_Parts.registerMainWindow(m_Frame->GetHostWindow());
    return true;
}

bool HxLandweaveHost::UpdateAppearance()
{
    m_ProjectInfo->UpdateApplicationAppearance(m_Frame->GetWxFrame());
    return true;
}

bool HxLandweaveHost::SetFrameTitle()
{
    m_Frame->SetBaseTitle(m_ProjectInfo->GetApplicationTitle());
    return true;
}

bool HxLandweaveHost::SetComputationCallback()
{
    // The callback holds the frame itself and not the host's member, which `ReleaseFrame` clears
    // before the workers have stopped. The pointer is good until the frame is destroyed, and
    // `ReleaseFrame` removes the callback before that.
    HxHostFrame* frame = m_Frame;
    m_Project->GetSimulationEngine().m_ComputationDone =
        [frame](HxSimulationEngine::ComputationPhase phase, boost::posix_time::ptime time)
    {
        frame->PostComputationPhase(static_cast<int>(phase), time);
    };
    return true;
}

bool HxLandweaveHost::PruneMenu()
{
    // A command the product library does not implement is taken out of the menu, so the user
    // cannot choose it.
    if (!m_ProjectInfo->HasDoNewProject())
        m_Frame->RemoveCommand(FilePopup, NewProjectCommand);
    if (!m_ProjectInfo->HasDoOpenFromServer())
        m_Frame->RemoveCommand(FilePopup, CreateServerProjectCommand);
    return true;
}

bool HxLandweaveHost::CheckVersion()
{
    if (m_ProjectInfo->HasDoOnlineVersionCheck())
    {
        // `NoCheck` skips only the check at start-up; the menu command stays. It is removed only
        // when the library has no version check at all.
        if (m_Settings.CheckVersionOnline != HxSettings::NoCheck)
            m_ProjectInfo->DoOnlineVersionCheck(m_Frame->GetWxFrame(), &m_Settings, true);
    }
    else
    {
        // The command sits in whichever popup the frame placed it.
        for (int popup = 0; popup < m_Frame->GetPopupCount(); ++popup)
        {
            // True means the command was found in this popup, so the search ends there.
            if (m_Frame->RemoveCommand(popup, CheckForUpdatesCommand))
                break;
        }
    }
    return true;
}

bool HxLandweaveHost::ReadCommandLine()
{
    m_FileToOpen = ProjectFileFromCommandLine(m_Parts.commandLine ? m_Parts.commandLine() : std::string());
    // A name relative to the folder the program was started in names the project there only: the
    // project, its title and the recent-files list keep the full name of the file it opens.
    if (!m_FileToOpen.empty())
        m_FileToOpen = AbsoluteFileName(m_FileToOpen);
    return true;
}

bool HxLandweaveHost::ShowFrame()
{
    m_Frame->ShowMaximised();
    return true;
}

bool HxLandweaveHost::CheckAssociation()
{
    const std::string executable = GetExecutablePath();
    // Filled only by a failed registration. The test below runs left to right, so registration is
    // tried only when the check says it is needed, and the box appears only when it then fails.
    std::string reason;
    // Starting goes on without the association.
    if (!CheckFileAssociation(executable, m_Title) && !RegisterFileAssociation(executable, &reason))
        ShowMessage(std::string(HxPreferencesStore::RegistrationFailedText) + "\n" + reason + ".",
                    LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
    return true;
}

bool HxLandweaveHost::ShowAboutBoxAtStartup()
{
    // Reading with a fallback and storing the result puts the key into the profile on the first
    // run, where it can be found and changed.
    const int show = GetInt("AboutBoxAtStartup", 1);
    StoreInt("AboutBoxAtStartup", show);
    if (show != 0)
    {
        OnAppAbout();
    }
    else
    {
        // With the box switched off, the legal notice still goes to the debug output.
        for (const std::string& line : HxHostTexts::LegalNoticeLines())
            Debug(line);
    }
    return true;
}

bool HxLandweaveHost::ChooseLastFile()
{
    const int openLast = GetInt("OpenLastFileAtStartup", 0);
    StoreInt("OpenLastFileAtStartup", openLast);
    // A file from the command line wins. Otherwise the newest recent file is taken; if the list is
    // empty the name stays empty and `OpenStartFile` treats it as no file.
    if (openLast != 0 && m_FileToOpen.empty())
        m_FileToOpen = m_Profile->GetString(RecentFileSection, "File1", std::string());
    return true;
}

bool HxLandweaveHost::OpenStartFile()
{
    if (m_FileToOpen.empty())
    {
        // Without a file, the open dialog is the default; a stored 0 leaves an empty frame that is
        // only redrawn.
        if (GetInt("OpenFileDlgAtStartup", 1) != 0)
            m_Frame->RunOpenProjectCommand();
        else
            m_Frame->Redraw();
        return true;
    }
    m_Frame->OpenProject(LandweaveLib::File::HxFileName::FromLocalName(m_FileToOpen));
    m_Frame->Redraw();
    return true;
}

// Profile, association, validation.

bool HxLandweaveHost::CheckFileAssociation(const std::string& executable, const std::string& title)
{
    const int choice = GetAssociationChoice();
    if (choice == 0)
        return true;
    if (HxFileAssociation::IsAssociated(HxFileAssociation::Locations::FromEnvironment(), executable))
        return true;
    if (choice == 1)
        return false;
    // Without a part to ask, the default answer is No and nothing is registered.
    const HxAssociationAnswer answer =
        m_Parts.askAssociation ? m_Parts.askAssociation(title) : HxAssociationAnswer();
    // Turns the answer into a lasting choice: Yes becomes 1 and No becomes 0, so the question is
    // not put again. Without the tick the stored choice remains and the next start may ask again.
    if (answer.dontAskAgain)
        StoreInt("CheckWeaveprojAssociation", answer.associate ? 1 : 0);
    return !answer.associate;
}

bool HxLandweaveHost::RegisterFileAssociation(const std::string& executable, std::string* reason)
{
    return HxFileAssociation::Register(HxFileAssociation::Locations::FromEnvironment(), executable, reason);
}

bool HxLandweaveHost::AssociateThisProgram()
{
    return RegisterFileAssociation(GetExecutablePath());
}

int HxLandweaveHost::GetAssociationChoice() const
{
    // 2, meaning ask, applies while nothing is stored or no profile is open.
    return GetInt("CheckWeaveprojAssociation", 2);
}

void HxLandweaveHost::SetAssociationChoice(int choice)
{
    StoreInt("CheckWeaveprojAssociation", choice);
}

bool HxLandweaveHost::IsProjectValidationEnabled() const
{
    return GetInt("ValidateLandweaveProjectFiles", 0) != 0;
}

void HxLandweaveHost::EnableProjectValidation(bool on)
{
    // `on` is changed to false when switching on fails, so the code after this block stores what
    // was really achieved and clears the project's validator in one place.
    if (on)
    {
        const boost::filesystem::path schema = boost::filesystem::path(ProgramFolder()) / SchemaFileName;
        boost::system::error_code error;
        // The form with an error code does not throw: a schema that cannot be looked at counts as
        // missing.
        if (!boost::filesystem::exists(schema, error))
        {
            ShowMessage("Cannot find file '" + schema.string() +
                            "'.\nValidation of Landweave project files disabled.",
                        LandweaveLib::UI::MB_OK);
            on = false;
        }
        else
        {
            try
            {
                // Made even without a project, which tests that the schema can be used; the
                // validator is then deleted at the end of this block. With a project, `release`
                // gives up ownership to it.
                auto validation = std::make_unique<HxLandweaveProjectValidationCLI>(schema);
                if (m_Project)
                    m_Project->SetValidation(validation.release());
            }
            catch (const std::exception& e)
            {
                ShowMessage(std::string(e.what()) + "\nValidation of Landweave project files disabled.",
                            LandweaveLib::UI::MB_OK);
                on = false;
            }
        }
    }
    StoreInt("ValidateLandweaveProjectFiles", on ? 1 : 0);
    if (!on && m_Project)
        m_Project->SetValidation(nullptr);
}

boost::filesystem::path HxLandweaveHost::GetRasterMapCacheDirectory() const
{
    const std::string stored = GetString("RasterMapCacheDirectory", std::string());
    if (!stored.empty())
        return stored;
    // An error gives an empty path instead of an exception.
    boost::system::error_code error;
    return boost::filesystem::temp_directory_path(error);
}

void HxLandweaveHost::SetRasterMapCacheDirectory(const boost::filesystem::path& folder)
{
    // Takes effect at once through the global, even when there is no profile to store it in.
    LandweaveLib::MapData::g_RasterMapCacheDirectory = folder;
    StoreString("RasterMapCacheDirectory", folder.string());
}

void HxLandweaveHost::SetLastFileName(const LandweaveLib::File::HxFileName& file)
{
    StoreString("LastFileName", file.GetDisplayName());
}

LandweaveLib::File::HxFileName HxLandweaveHost::GetLastFileName() const
{
    return LandweaveLib::File::HxFileName::FromLocalName(GetString("LastFileName", std::string()));
}

void HxLandweaveHost::OnAppAbout()
{
    // The library's own box comes first; the built-in one and the notice in the debug output
    // follow only when the library is absent or showed none. The parent is null while there is no
    // frame.
    if (m_ProjectInfo && m_ProjectInfo->ShowAboutBox(m_Frame != nullptr ? m_Frame->GetWxFrame() : nullptr))
        return;
    for (const std::string& line : HxHostTexts::LegalNoticeLines())
        Debug(line);
    if (m_Parts.showAboutBox)
        m_Parts.showAboutBox(m_Frame);
}

std::vector<std::string> HxLandweaveHost::GetRecentFiles() const
{
    std::vector<std::string> files;
    if (!m_Profile)
        return files;
    for (int i = 1; i <= RecentFileCount; ++i)
    {
        const std::string file =
            m_Profile->GetString(RecentFileSection, "File" + std::to_string(i), std::string());
        // The first empty entry ends the list, so entries after a gap are not seen: with "File1"
        // and "File3" set, only one file is returned.
        if (file.empty())
            break;
        files.push_back(file);
    }
    return files;
}

void HxLandweaveHost::AddToRecentFiles(const std::string& given)
{
    if (!m_Profile || given.empty())
        return;
    // The list is offered from any folder later on.
    const std::string file = AbsoluteFileName(given);
    std::vector<std::string> files = GetRecentFiles();
    // Removing the name before inserting it moves a known file to the front without a duplicate.
    // With A, B, C, D stored, adding C gives C, A, B, D, while adding E gives E, A, B, C and drops
    // D.
    files.erase(std::remove(files.begin(), files.end(), file), files.end());
    files.insert(files.begin(), file);
    files.resize(std::min<std::size_t>(files.size(), RecentFileCount));
    // Keys count from 1, as `GetRecentFiles` reads them. The file is written once after the loop,
    // not once for each entry.
    for (std::size_t i = 0; i < files.size(); ++i)
        m_Profile->WriteString(RecentFileSection, "File" + std::to_string(i + 1), files[i]);
    FlushProfile();
}

std::string HxLandweaveHost::GetExecutablePath() const
{
    // Built from the folder and the fixed file name, not from the name the process was started
    // with, so the association names the same program at every start.
    return (boost::filesystem::path(ProgramFolder()) / ProgramFileName).string();
}

// Helpers.

void HxLandweaveHost::Report(const std::string& step)
{
    if (m_Parts.stepStarted)
        m_Parts.stepStarted(step);
}

void HxLandweaveHost::Debug(const std::string& line)
{
    // The part replaces the normal debug output; a line never goes to both.
    if (m_Parts.debugOutput)
        m_Parts.debugOutput(line);
    else
        LandweaveLib::OutputDebugText(line);
}

int HxLandweaveHost::ShowMessage(const std::string& text, unsigned style)
{
    // `m_Title` is empty until `OpenProfile` has run, so failures of the earlier steps show the
    // program's file name as caption.
    return LandweaveLib::UI::ShowMessageBox(text, m_Title.empty() ? std::string(ProgramFileName) : m_Title,
                                            style);
}

std::string HxLandweaveHost::ProgramFolder() const
{
    return m_Parts.programFolder ? m_Parts.programFolder() : StdAppExecutableDir();
}

int HxLandweaveHost::GetInt(const std::string& name, int fallback) const
{
    // Before the profile exists the fallback is the answer, so the getters can be called at that
    // stage; the storing methods then do nothing.
    return m_Profile ? m_Profile->GetInt(SettingsSection, name, fallback) : fallback;
}

std::string HxLandweaveHost::GetString(const std::string& name, const std::string& fallback) const
{
    return m_Profile ? m_Profile->GetString(SettingsSection, name, fallback) : fallback;
}

// Each value reaches the file at once, as a registry write would; a failed write keeps the old file.
void HxLandweaveHost::StoreInt(const std::string& name, int value)
{
    if (!m_Profile)
        return;
    m_Profile->WriteInt(SettingsSection, name, value);
    FlushProfile();
}

void HxLandweaveHost::FlushProfile()
{
    std::string reason;
    // The write is tried each time, and only the box is limited to one. Success and an already
    // reported failure both leave here.
    if (m_Profile->Flush(&reason) || m_ProfileFailureTold)
        return;
    // Every later value would fail alike: one box a session is enough.
    m_ProfileFailureTold = true;
    ShowMessage("Cannot save the settings: " + reason + ".",
                LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
}

void HxLandweaveHost::StoreString(const std::string& name, const std::string& value)
{
    if (!m_Profile)
        return;
    // Changes the profile in memory; the flush that follows brings it to the file.
    m_Profile->WriteString(SettingsSection, name, value);
    FlushProfile();
}
