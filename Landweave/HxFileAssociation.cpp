/*
 * Associates the project file type with the program by writing three files below the user's data
 * and configuration folders: a MIME package, a desktop entry and the default in mimeapps.list.
 * Register writes them and IsAssociated reads the last two back, so both depend on the same file
 * names and on FirstExecArgument undoing QuoteExecArgument. The other lines of mimeapps.list are
 * carried over by ReadLines and SetValue, while the other two files are written anew.
 */
#include "HxFileAssociation.h"

#include "LandweaveLib/HxAtomicFile.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace HxFileAssociation
{
namespace
{
std::string FromEnvironment(const char* variable, const char* fallbackBelowHome)
{
    // A variable that is set but empty counts as unset. Without XDG_DATA_HOME and with
    // HOME=/home/u the result is /home/u/.local/share.
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0')
        return value;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/" + fallbackBelowHome;
}

bool ReadLines(const std::string& file, std::vector<std::string>& lines)
{
    std::ifstream input(file, std::ios::binary);
    if (!input)
        return false;
    std::string line;
    while (std::getline(input, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    // Reaching the end is no failure; a read error is.
    return !input.bad();
}

/// The value of `key` in `group` of a key file; false when there is none.
bool FindValue(const std::vector<std::string>& lines, const std::string& group, const std::string& key,
               std::string& value)
{
    bool inGroup = false;
    for (const std::string& line : lines)
    {
        if (!line.empty() && line.front() == '[')
        {
            // Each header line switches the group on or off, so a key of the same name in another
            // group is passed over.
            inGroup = line == "[" + group + "]";
            continue;
        }
        if (!inGroup)
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string name = line.substr(0, equals);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (name != key)
            continue;
        value = line.substr(equals + 1);
        // For a value of nothing but blanks the search gives npos, and erase then clears it all.
        value.erase(0, value.find_first_not_of(' '));
        return true;
    }
    return false;
}

bool WriteFile(const std::string& file, const std::string& contents, std::string* reason)
{
    boost::system::error_code error;
    const boost::filesystem::path folder = boost::filesystem::path(file).parent_path();
    // create_directories also answers false when the folder is already there, so the error code
    // decides.
    if (!folder.empty() && !boost::filesystem::create_directories(folder, error) && error)
    {
        if (reason != nullptr)
            *reason = "cannot create folder '" + folder.string() + "': " + error.message();
        return false;
    }
    LandweaveLib::IO::HxFileFailure failure;
    if (LandweaveLib::IO::WriteFileAtomically(file, contents, &failure))
        return true;
    if (reason != nullptr)
        *reason = failure.Describe();
    return false;
}

/// `lines` with `key` of `group` set to `value`; the group is appended when missing.
std::string SetValue(std::vector<std::string> lines, const std::string& group, const std::string& key,
                     const std::string& value)
{
    bool inGroup = false;
    bool done = false;
    // Where the group ends: npos while it has not been seen, the number of lines when it runs to
    // the end, else the index of the next header.
    std::size_t groupEnd = std::string::npos;
    for (std::size_t i = 0; i < lines.size() && !done; ++i)
    {
        const std::string& line = lines[i];
        if (!line.empty() && line.front() == '[')
        {
            if (inGroup)
                groupEnd = i;
            inGroup = line == "[" + group + "]";
            if (inGroup)
                groupEnd = lines.size();
            continue;
        }
        const std::size_t equals = line.find('=');
        if (inGroup && equals != std::string::npos &&
            line.substr(0, line.find_last_not_of(' ', equals - 1) + 1) == key)
        {
            // The whole value is replaced, so programs listed there before are dropped from this
            // key.
            lines[i] = key + "=" + value;
            done = true;
        }
    }
    if (!done)
    {
        if (groupEnd == std::string::npos)
        {
            if (!lines.empty() && !lines.back().empty())
                lines.push_back(std::string());
            lines.push_back("[" + group + "]");
            groupEnd = lines.size();
        }
        // Put the new key after the group's last non-empty line.
        while (groupEnd > 0 && lines[groupEnd - 1].empty())
            --groupEnd;
        // For the lines [A], k=v, an empty one and [B], groupEnd starts at 3 and steps back to 2,
        // so the key lands after k=v and the empty line still parts the groups.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(groupEnd), key + "=" + value);
    }
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}
} // namespace

Locations Locations::FromEnvironment()
{
    return Locations{HxFileAssociation::FromEnvironment("XDG_DATA_HOME", ".local/share"),
                     HxFileAssociation::FromEnvironment("XDG_CONFIG_HOME", ".config")};
}

std::string Locations::MimePackageFile() const
{
    return dataHome + "/mime/packages/Pelk-LandweaveProjectFile.xml";
}

std::string Locations::DesktopEntryFile() const
{
    return dataHome + "/applications/" + ProgramIdentifier + ".desktop";
}

std::string Locations::MimeAppsFile() const
{
    return configHome + "/mimeapps.list";
}

std::string QuoteExecArgument(const std::string& path)
{
    // Two layers: first the quoting of an argument, with % doubled so that it is not read as a
    // field code, then the doubling of backslashes that a string value needs. The path /a$b turns
    // into "/a\$b" and then into "/a\\$b".
    std::string quoted = "\"";
    for (const char c : path)
    {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (const char c : quoted)
    {
        if (c == '\\')
            value += '\\';
        value += c;
    }
    return value;
}

std::string FirstExecArgument(const std::string& execValue)
{
    // First the escapes of a string value, then the quoting of the command line.
    std::string text;
    for (std::size_t i = 0; i < execValue.size(); ++i)
    {
        // A backslash at the very end has nothing to escape and is kept.
        if (execValue[i] != '\\' || i + 1 == execValue.size())
        {
            text += execValue[i];
            continue;
        }
        const char next = execValue[++i];
        text += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    }
    std::string argument;
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos)
        return std::string();
    if (text[i] == '"')
    {
        for (++i; i < text.size() && text[i] != '"'; ++i)
        {
            // Steps over the backslash so that an escaped quote is taken as text and does not end
            // the argument.
            if (text[i] == '\\' && i + 1 < text.size())
                ++i;
            argument += text[i];
        }
        if (i == text.size())
            return std::string(); // no closing quote
    }
    else
    {
        for (; i < text.size() && text[i] != ' '; ++i)
            argument += text[i];
    }
    std::string unescaped;
    for (std::size_t k = 0; k < argument.size(); ++k)
    {
        // Of a doubled % the first is kept and the second skipped; a single one passes unchanged.
        unescaped += argument[k];
        if (argument[k] == '%' && k + 1 < argument.size() && argument[k + 1] == '%')
            ++k;
    }
    return unescaped;
}

bool IsAssociated(const Locations& locations, const std::string& executable)
{
    std::vector<std::string> mimeApps;
    std::string defaults;
    if (!ReadLines(locations.MimeAppsFile(), mimeApps) ||
        !FindValue(mimeApps, "Default Applications", MimeType, defaults))
        return false;
    // The value is a list parted by semicolons, and its first entry is the one compared; without a
    // semicolon find gives npos and the whole value is taken.
    const std::string first = defaults.substr(0, defaults.find(';'));
    const std::string identifier = ProgramIdentifier;
    // Compares the beginning without regard to case, so the .desktop ending may follow.
    if (first.size() < identifier.size() ||
        !boost::algorithm::iequals(first.substr(0, identifier.size()), identifier))
        return false;
    std::vector<std::string> entry;
    std::string exec;
    if (!ReadLines(locations.DesktopEntryFile(), entry) || !FindValue(entry, "Desktop Entry", "Exec", exec))
        return false;
    // The paths are compared as plain text, so an entry left by a copy of the program in another
    // folder counts as not associated.
    return FirstExecArgument(exec) == executable;
}

bool Register(const Locations& locations, const std::string& executable, std::string* reason)
{
    const std::string package =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" +
        std::string(MimeType) +
        "\">\n"
        "    <comment>LANDWEAVE\u00AE Project File</comment>\n"
        "    <glob pattern=\"*.weaveproj\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    // The default is written last, so a failure here or at the desktop entry leaves the earlier
    // default in place instead of one that points at an entry that was not written.
    if (!WriteFile(locations.MimePackageFile(), package, reason))
        return false;
    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Landweave\n"
                              "GenericName=Open with Landweave\n"
                              "Comment=LANDWEAVE\u00AE Project File\n"
                              "Exec=" +
                              QuoteExecArgument(executable) +
                              " %f\n"
                              "Icon=landweave\n"
                              "MimeType=" +
                              std::string(MimeType) +
                              ";\n"
                              "NoDisplay=true\n"
                              "Terminal=false\n";
    if (!WriteFile(locations.DesktopEntryFile(), entry, reason))
        return false;
    std::vector<std::string> mimeApps;
    // With no file yet the list stays empty, and SetValue then creates the group.
    ReadLines(locations.MimeAppsFile(), mimeApps);
    return WriteFile(locations.MimeAppsFile(), SetValue(mimeApps, "Default Applications", MimeType,
                                                        std::string(ProgramIdentifier) + ".desktop;"),
                     reason);
}
} // namespace HxFileAssociation
