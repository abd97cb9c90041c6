/*
 * Finds the XVC program, hands it the start file and starts it. FindAndStart asks Find for a path,
 * which falls back on SearchManually; WriteStartFile then puts the start file into those registry
 * sections of the program that exist and returns the former values. If the start fails, Restore
 * writes these values back. A path is kept in the settings once the program has started from it,
 * and the next Find looks there first.
 */
#include "LandweaveMFCUISDK/HxXvcFinder.h"
#include "LandweaveLib/HxControlCharacters.h"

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
    // With an error code, a path that cannot be examined counts as no file instead of throwing.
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
    // Cuts at the last slash: "/maps/area/a.map" gives "/maps/area". A name without a slash comes
    // back whole.
    const std::size_t slash = startFile.find_last_of('/');
    return slash == std::string::npos ? startFile : startFile.substr(0, slash);
}

std::string HxXvcFinder::FindAndStart()
{
    const std::string program = Find();
    // Find gives an empty string when the user declines or cancels the search, and IsExistingFile
    // turns that down too.
    if (!IsExistingFile(program))
    {
        UI::ShowMessageBox(
            "The Vergleon is not installed on your computer. You can download it for free from " +
                m_Settings.XvcDownloadUrl + ".",
            "", UI::MB_OK | UI::MB_ICONINFORMATION);
        return std::string();
    }
    // The program reads its start file when it starts: it is written first and taken back when the
    // program does not start.
    std::vector<Value> former;
    if (!m_Settings.XvcStartFile.IsNoFile())
        former = WriteStartFile();
    const LandweaveLib::File::HxFileName found(program);
    std::string reason;
    if (!StartProgram(found.GetDisplayName(), reason))
    {
        // An empty list means that nothing was written, or that WriteStartFile has already put the
        // values back.
        if (!former.empty())
            Restore(former);
        UI::ShowMessageBox("Cannot start '" + LandweaveLib::EscapeControlCharacters(found.GetDisplayName()) +
                               "'.\n" + reason,
                           "", UI::MB_OK | UI::MB_ICONERROR);
        return std::string();
    }
    m_Settings.XvcExePath = found;
    return program;
}

bool HxXvcFinder::StartProgram(const std::string& program, std::string& reason)
{
    // The argument list is empty: the start file reaches the program through the registry entries
    // alone.
    return LandweaveLib::StartProgramDetached(program, {}, &reason);
}

std::string HxXvcFinder::Find()
{
    if (!m_Settings.XvcExePath.IsNoFile() && IsExistingFile(m_Settings.XvcExePath.GetNative()))
        return m_Settings.XvcExePath.GetNative();
    const std::string installFolder = m_Registry.GetString(InstallKey, "installdir", "");
    // An install folder of 1024 bytes is still taken, one of 1025 is passed over. The folder
    // "/opt/v" leads to "/opt/v/XVC", which must exist.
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
        // The filter narrows what is listed, not what is answered, so the name is checked here:
        // "xvc" passes, "XVC.bak" does not.
        if (boost::algorithm::iequals(FileNameOf(chosen), ProgramFile))
            return chosen;
        UI::ShowMessageBox("Please select a file named 'XVC'.", "", UI::MB_OK | UI::MB_ICONEXCLAMATION);
        // Nobody can pick again in a headless run.
        if (!handler.IsInteractive())
            return std::string();
    }
}

std::vector<HxXvcFinder::Value> HxXvcFinder::WriteStartFile()
{
    const std::string startFile = m_Settings.XvcStartFile.GetDisplayName();
    std::vector<Value> former;
    const auto write = [this, &former](const char* section, const char* name, const std::string& value)
    {
        // The old entry is read before it is overwritten. Whether it existed is kept apart from
        // its text, so that PutBack deletes an entry that was absent and rewrites one that was
        // empty.
        Value old{section, name, m_Registry.HasEntry(section, name), m_Registry.GetString(section, name, "")};
        m_Registry.WriteString(section, name, value);
        former.push_back(std::move(old));
    };
    // The program's sections are opened, never created: a program that never ran has none.
    if (m_Registry.HasSection(RecentFileKey))
        write(RecentFileKey, "File1", startFile);
    if (m_Registry.HasSection(ProgramSettingsKey))
        write(ProgramSettingsKey, "DefaultDataDir", DataFolderOf(startFile));
    std::string reason;
    // Where neither section exists nothing was written, so there is nothing to flush and no
    // message.
    if (!former.empty() && !m_Registry.Flush(&reason))
    {
        // The program then starts without the start file; the settings stay as they were.
        PutBack(former);
        UI::ShowMessageBox("Cannot hand the start file to the Vergleon: " + reason + ".", "",
                           UI::MB_OK | UI::MB_ICONEXCLAMATION);
        // The empty list tells FindAndStart that nothing is left to restore.
        return {};
    }
    return former;
}

void HxXvcFinder::PutBack(const std::vector<Value>& former)
{
    for (const Value& value : former)
    {
        if (value.existed)
            m_Registry.WriteString(value.section, value.name, value.text);
        else
            m_Registry.DeleteEntry(value.section, value.name);
    }
}

void HxXvcFinder::Restore(const std::vector<Value>& former)
{
    // WriteStartFile has already flushed the new values by now, so the old ones need a flush of
    // their own to replace them.
    PutBack(former);
    std::string reason;
    if (!m_Registry.Flush(&reason))
        UI::ShowMessageBox("Cannot put back the Vergleon's settings: " + reason + ".", "",
                           UI::MB_OK | UI::MB_ICONERROR);
}

} // namespace LandweaveMFCUISDK
