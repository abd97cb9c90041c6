#include "LandweaveMFCUISDK/HxXvcFinder.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxStartProgram.h"
#include "LandweaveMFCUISDK/HxProfile.h"
#include "LandweaveMFCUISDK/HxSettings.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem/operations.hpp>

namespace LandweaveMFCUISDK
{

namespace
{
namespace UI = LandweaveLib::UI;

const char* const ProgramFile = "XVC";
/// Longer values of the registry are not taken.
const std::size_t MaxRegistryValueBytes = 1024;

bool IsExistingFile(const std::string& path)
{
    boost::system::error_code error;
    return !path.empty() && boost::filesystem::is_regular_file(path, error);
}

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

std::string HxXvcFinder::DataFolderOf(const std::string& startFile)
{
    const std::size_t slash = startFile.find_last_of('/');
    return slash == std::string::npos ? startFile : startFile.substr(0, slash);
}

std::string HxXvcFinder::FindAndStart()
{
    const std::string program = Find();
    if (!IsExistingFile(program))
    {
        UI::ShowMessageBox(
            "The Vergleon is not installed on your computer. You can download it for free from " +
                m_Settings.XvcDownloadUrl + ".",
            "", UI::MB_OK | UI::MB_ICONINFORMATION);
        return std::string();
    }
    m_Settings.XvcExePath = LandweaveLib::File::HxFileName(program);
    if (!m_Settings.XvcStartFile.IsNoFile())
        WriteStartFile();
    StartProgram(m_Settings.XvcExePath.GetDisplayName());
    return program;
}

bool HxXvcFinder::StartProgram(const std::string& program)
{
    return LandweaveLib::StartProgramDetached(program);
}

std::string HxXvcFinder::Find()
{
    if (!m_Settings.XvcExePath.IsNoFile() && IsExistingFile(m_Settings.XvcExePath.GetNative()))
        return m_Settings.XvcExePath.GetNative();
    const std::string installFolder = m_Registry.GetString(InstallKey, "installdir", "");
    if (!installFolder.empty() && installFolder.size() <= MaxRegistryValueBytes &&
        IsExistingFile(installFolder + "/" + ProgramFile))
        return installFolder + "/" + ProgramFile;
    const std::string installed = m_Settings.ProgramsDirectory + "/Landweave/Vergleon 3/" + ProgramFile;
    if (IsExistingFile(installed))
        return installed;
    return SearchManually();
}

std::string HxXvcFinder::SearchManually()
{
    if (UI::ShowMessageBox(
            "The Vergleon could not be found on your computer.\nWould you like to search for it "
            "manually?",
            "", UI::MB_YESNO | UI::MB_ICONQUESTION) != UI::IDYES)
        return std::string();
    UI::HxFilePrompt prompt;
    prompt.open = true;
    prompt.initialName = ProgramFile;
    // The file has no extension; the pattern takes the name in any letter case.
    prompt.filter = "Vergleon (XVC)|[Xx][Vv][Cc]||";
    prompt.flags = UI::OFN_FILEMUSTEXIST | UI::OFN_ENABLESIZING | UI::OFN_EXPLORER;
    UI::HxMessageBoxHandler& handler = UI::GetMessageBoxHandler();
    for (;;)
    {
        std::string chosen;
        int filterIndex = 1;
        if (!handler.PromptForFile(prompt, chosen, filterIndex))
            return std::string();
        if (boost::algorithm::iequals(FileNameOf(chosen), ProgramFile))
            return chosen;
        UI::ShowMessageBox("Please select a file named 'XVC'.", "", UI::MB_OK | UI::MB_ICONEXCLAMATION);
        // Nobody can pick again in a headless run.
        if (!handler.IsInteractive())
            return std::string();
    }
}

void HxXvcFinder::WriteStartFile()
{
    const std::string startFile = m_Settings.XvcStartFile.GetDisplayName();
    bool written = false;
    // The program's sections are opened, never created: a program that never ran has none.
    if (m_Registry.HasSection(RecentFileKey))
    {
        m_Registry.WriteString(RecentFileKey, "File1", startFile);
        written = true;
    }
    if (m_Registry.HasSection(ProgramSettingsKey))
    {
        m_Registry.WriteString(ProgramSettingsKey, "DefaultDataDir", DataFolderOf(startFile));
        written = true;
    }
    if (written)
        m_Registry.Flush();
}

} // namespace LandweaveMFCUISDK
