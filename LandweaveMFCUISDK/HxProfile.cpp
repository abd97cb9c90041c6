/*
 * Keeps settings as sections and entries of an .ini file named after a title. The constructor
 * loads the file into memory, and the getters and writers work on that copy. Flush alone puts it
 * on disk, so changes that were not flushed are lost with the object. Text values pass through the
 * path conversion in both directions, which keeps the bytes of file names that are not UTF-8.
 */
#include "LandweaveMFCUISDK/HxProfile.h"
#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveMFCUISDK/HxPathText.h"

#include "LandweaveLib/HxAtomicFile.h"

#include <boost/filesystem/operations.hpp>

#include <wx/fileconf.h>
#include <wx/mstream.h>
#include <wx/sstream.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace LandweaveMFCUISDK
{

struct HxProfile::Store
{
    std::unique_ptr<wxFileConfig> config;
};

namespace
{
// The leading slash makes the key absolute, whatever the current group of the configuration is:
// "Files" and "Last" give "/Files/Last". A slash inside a section name would make nested groups.
wxString Key(const std::string& section, const std::string& name)
{
    return wxString::FromUTF8("/" + section + "/" + name);
}

std::unique_ptr<wxFileConfig> ReadConfig(const std::string& path)
{
    // With an error code the test does not throw; a path that cannot be examined counts as no
    // file.
    boost::system::error_code error;
    if (boost::filesystem::is_regular_file(path, error))
    {
        // Read by the bytes of its name, which need not be UTF-8 (a home folder of a Latin-1 name).
        std::ifstream file(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (file.is_open() && !file.bad())
        {
            wxMemoryInputStream input(text.data(), text.size());
            auto config = std::make_unique<wxFileConfig>(input, wxConvUTF8);
            config->SetExpandEnvVars(false);
            return config;
        }
    }
    // A missing file gives an empty configuration instead of an error, so the store holds a
    // configuration in either case.
    wxStringInputStream empty(wxEmptyString);
    auto config = std::make_unique<wxFileConfig>(empty, wxConvUTF8);
    // Values are stored as given: a "$" in a path is no variable.
    config->SetExpandEnvVars(false);
    return config;
}
} // namespace

std::string HxProfile::ConfigurationFolder()
{
    // The first variable names the folder itself, while the other two get a subfolder added. A
    // variable that is set but empty is passed over here and in the next step. Without HOME the
    // result is relative to the working directory.
    if (const char* folder = std::getenv("LANDWEAVE_CONFIG_DIR"); folder != nullptr && *folder != '\0')
        return folder;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0')
        return std::string(xdg) + "/Landweave";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.config/Landweave";
}

HxProfile::HxProfile(const std::string& title)
    : m_Path(ConfigurationFolder() + "/" + title + ".ini"), m_Store(std::make_unique<Store>())
{
    m_Store->config = ReadConfig(m_Path);
}

// Defaulted here because the unique_ptr needs the complete Store to delete it.
HxProfile::~HxProfile() = default;

std::string HxProfile::GetString(const std::string& section, const std::string& name,
                                 const std::string& fallback) const
{
    wxString value;
    // Reading a missing value would add its section, which a later `Flush` writes.
    if (!m_Store->config->HasEntry(Key(section, name)) || !m_Store->config->Read(Key(section, name), &value))
        return fallback;
    // Undoes the conversion of WriteString, so the bytes come back as they were given.
    return PathFromWx(value);
}

int HxProfile::GetInt(const std::string& section, const std::string& name, int fallback) const
{
    long value = 0;
    // An entry whose text is not a number makes Read fail and gives the fallback too.
    if (!m_Store->config->HasEntry(Key(section, name)) || !m_Store->config->Read(Key(section, name), &value))
        return fallback;
    return static_cast<int>(value);
}

void HxProfile::WriteString(const std::string& section, const std::string& name, const std::string& value)
{
    // A value may be a file name that is not UTF-8 (a recent file): it keeps its bytes.
    m_Store->config->Write(Key(section, name), PathToWx(value));
}

void HxProfile::WriteInt(const std::string& section, const std::string& name, int value)
{
    m_Store->config->Write(Key(section, name), static_cast<long>(value));
}

bool HxProfile::HasSection(const std::string& section) const
{
    return m_Store->config->HasGroup(wxString::FromUTF8("/" + section));
}

bool HxProfile::HasEntry(const std::string& section, const std::string& name) const
{
    return m_Store->config->HasEntry(Key(section, name));
}

void HxProfile::DeleteEntry(const std::string& section, const std::string& name)
{
    // With false the section stays when its last entry goes, so HasSection still finds it.
    m_Store->config->DeleteEntry(Key(section, name), false);
}

// Works in three steps: the settings become text, the folder is made, the file is written. The
// first failure ends the call, with its cause in the reason when one is asked for.
bool HxProfile::Flush(std::string* reason)
{
    // The text is built in memory first, so a failed Save leaves the file on disk untouched.
    wxStringOutputStream output(nullptr, wxConvUTF8);
    if (!m_Store->config->Save(output, wxConvUTF8))
    {
        if (reason != nullptr)
            *reason = "cannot write file '" + LandweaveLib::EscapeControlCharacters(m_Path) +
                      "': the settings could not be put into text";
        return false;
    }
    boost::system::error_code error;
    const boost::filesystem::path folder = boost::filesystem::path(m_Path).parent_path();
    // create_directories also returns false when the folder exists already, so the error code has
    // to decide.
    if (!folder.empty() && !boost::filesystem::create_directories(folder, error) && error)
    {
        if (reason != nullptr)
            *reason = "cannot create folder '" + LandweaveLib::EscapeControlCharacters(folder.string()) +
                      "': " + error.message();
        return false;
    }
    LandweaveLib::IO::HxFileFailure failure;
    if (LandweaveLib::IO::WriteFileAtomically(m_Path, output.GetString().utf8_string(), &failure))
        return true;
    if (reason != nullptr)
        *reason = failure.Describe();
    return false;
}

} // namespace LandweaveMFCUISDK
