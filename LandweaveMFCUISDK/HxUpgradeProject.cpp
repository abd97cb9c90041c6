/*
 * Brings an XML project file up to the newest registered version by running the steps of the
 * versions that follow its own. Upgrade opens the file, lets DoUpgrade change the document in
 * memory, and saves only when that reports Upgraded. Version strings are compared for equality
 * alone, so the order of the list decides what is older or newer, and the versions have to be
 * added before Upgrade is called. Problems and questions reach the user through message boxes
 * titled with the application name.
 */
#include "LandweaveMFCUISDK/HxUpgradeProject.h"
#include "LandweaveLib/HxControlCharacters.h"

#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveSDK/HxProjectXml.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/util/XMLException.hpp>

#include <exception>

using LandweaveLib::File::HxFileName;
using LandweaveLib::XML::HxXMLString;
using xercesc::DOMElement;
using xercesc::DOMNode;

namespace fs = boost::filesystem;
namespace UI = LandweaveLib::UI;

HxUpgradeProject::HxUpgradeProject(const std::string& applicationName, const std::string& firstVersion,
                                   bool upgradeUnversioned)
    : m_ApplicationName(applicationName), m_UpgradeUnversioned(upgradeUnversioned)
{
    // The first version gets an empty step, since there is nothing older to upgrade from. It also
    // keeps the list from being empty, which front() and back() rely on.
    m_Versions.emplace_back(firstVersion, Step());
}

HxUpgradeProject::~HxUpgradeProject() = default;

// Call this from oldest to newest: the step has to turn the preceding version's model into this
// one, and the last version added is the one stamped into the file.
void HxUpgradeProject::AddVersion(const std::string& version, const Step& step)
{
    m_Versions.emplace_back(version, step);
}

std::string HxUpgradeProject::GetLatestVersion() const
{
    return m_Versions.back().first;
}

void HxUpgradeProject::ShowMessage(const std::string& text) const
{
    UI::ShowMessageBox(text, m_ApplicationName, UI::MB_OK | UI::MB_ICONINFORMATION);
}

bool HxUpgradeProject::AskYesNo(const std::string& text) const
{
    return UI::ShowMessageBox(text, m_ApplicationName, UI::MB_YESNO | UI::MB_ICONQUESTION) == UI::IDYES;
}

bool HxUpgradeProject::OpenFile(const HxFileName& file)
{
    // Cleared first, so that a failed open leaves no version from an earlier file for DoUpgrade to
    // find.
    m_FileVersion.clear();
    if (!HxWeaveprojectFile::OpenFile(file))
    {
        ShowMessage("Cannot open project file '" +
                    LandweaveLib::EscapeControlCharacters(file.GetDisplayName()) + "'.");
        return false;
    }
    const DOMElement* settings = FindChildElement(GetRoot(), "applicationSettings");
    if (settings == nullptr)
    {
        ShowMessage("Invalid structure found in project file '" +
                    LandweaveLib::EscapeControlCharacters(file.GetDisplayName()) + "'.");
        return false;
    }
    const DOMElement* version = FindChildElement(settings, "Version");
    if (version == nullptr)
    {
        // A file without a version either counts as the first version or, with
        // m_UpgradeUnversioned, keeps an empty m_FileVersion. In the second case DoUpgrade offers
        // an upgrade even if only one version is registered.
        if (!m_UpgradeUnversioned)
            m_FileVersion = m_Versions.front().first;
        return true;
    }
    GetElementText(version, m_FileVersion);
    for (const auto& registered : m_Versions)
        if (registered.first == m_FileVersion)
            return true;
    ShowMessage("Invalid version specification found in project file '" +
                LandweaveLib::EscapeControlCharacters(file.GetDisplayName()) + "'.\n" +
                "This error can occur when you try to open a project file created with a newer version of " +
                m_ApplicationName +
                ", or when you try to open a project file of another application build with Landweave.");
    m_FileVersion.clear();
    return false;
}

bool HxUpgradeProject::MakeBackup() const
{
    const fs::path project(GetFileName().GetNative());
    fs::path backup = project;
    backup.replace_extension(".bak");
    // A project that already carries the backup's name is never its own backup: the copy would
    // either be skipped or overwrite the only copy of the project.
    if (backup.lexically_normal() == project.lexically_normal())
        return false;
    // Different names can still lead to one file, for instance through a link. With the error code
    // passed, a failed query counts as false instead of throwing.
    boost::system::error_code error;
    if (fs::exists(backup, error) && fs::equivalent(project, backup, error))
        return false;
    try
    {
        // The copy replaces an earlier backup only once it is complete.
        LandweaveLib::IO::HxCopyFile(project, backup);
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

HxUpgradeProject::UpgradeResult HxUpgradeProject::DoUpgrade()
{
    // With versions 1.0, 1.1 and 1.2, a file at 1.0 matches index 0, so first becomes 1 and the
    // steps of 1.1 and 1.2 run. A file at 1.2 has nothing to do, and an empty version starts at
    // index 0.
    std::size_t first = 0; // the first version whose step runs
    if (!m_FileVersion.empty())
        for (std::size_t i = 0; i < m_Versions.size(); ++i)
            if (m_Versions[i].first == m_FileVersion)
            {
                if (i + 1 == m_Versions.size())
                    return NothingToDo;
                first = i + 1;
                break;
            }

    const std::string displayName = LandweaveLib::EscapeControlCharacters(GetFileName().GetDisplayName());
    if (!AskYesNo("The project file '" + displayName +
                  "' is out of date.\nWould you like to upgrade it to the current version?"))
        return NotUpgraded;

    // The backup comes before any change. The second question is asked only if the backup failed.
    if (!MakeBackup() && !AskYesNo("Cannot create backup of project file before upgrading.\n"
                                   "Would you like to continue without making a backup?"))
        return NotUpgraded;

    if (!ReadModelStructure())
    {
        ShowMessage("Cannot read model structure. The project file cannot be updated.");
        return NotUpgraded;
    }

    for (std::size_t i = first; i < m_Versions.size(); ++i)
    {
        const Step& step = m_Versions[i].second;
        // A failing step ends the upgrade without a message from here, so any explanation has to
        // come from the step. The model may be half converted by then, but Upgrade does not save
        // it.
        if (!step.empty() && !step())
            return NotUpgraded;
    }

    if (!WriteModel(GetModel(), GetModelElement()))
    {
        ShowMessage("Cannot write model structure. The project file cannot be updated.");
        return NotUpgraded;
    }

    bool stamped = false;
    try
    {
        DOMElement* settings = FindChildElement(GetRoot(), "applicationSettings");
        if (settings != nullptr)
        {
            DOMElement* version = FindChildElement(settings, "Version");
            if (version != nullptr)
            {
                // The old text goes first, or old and new would run together, as in "1.01.2".
                // removeChild hands the node to the caller, and release frees it.
                while (DOMNode* child = version->getFirstChild())
                    version->removeChild(child)->release();
            }
            else
            {
                version = GetDocument()->createElement(HxXMLString("Version").GetUnicodeForm());
                settings->appendChild(version);
            }
            version->appendChild(
                GetDocument()->createTextNode(HxXMLString(GetLatestVersion()).GetUnicodeForm()));
            stamped = true;
        }
    }
    catch (const xercesc::DOMException&)
    {
    }
    catch (const xercesc::XMLException&)
    {
    }
    // Reached when the settings element is missing as well as when the DOM calls threw.
    if (!stamped)
    {
        ShowMessage("Cannot update version string in project file.");
        return NotUpgraded;
    }
    return Upgraded;
}

// Returns true for a file that is already current, without writing it, and false when the user
// declines the upgrade as well as on errors.
bool HxUpgradeProject::Upgrade(const HxFileName& file)
{
    if (!OpenFile(file))
        return false;
    switch (DoUpgrade())
    {
    case NothingToDo:
        return true;
    case Upgraded:
        if (SaveFile())
            return true;
        // The save replaces the file only when all of it was written: the old file is still there.
        ShowMessage(GetSaveError());
        return false;
    case NotUpgraded:
        break;
    }
    return false;
}
