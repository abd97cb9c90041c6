/*
 * Takes paths and document URIs apart as plain text. Split turns a path into elements, an optional
 * root name, an optional root directory and the names, and Join puts them back together with '/';
 * LexicallyNormal, Parent and Absolute work on that list in between. Reading::Stored takes '\' as
 * a separator as well, Reading::Local takes it as part of a name. Only IsExistingRegularFile and
 * CurrentDirectory, which Absolute may call, ask the system.
 */
#include "HxPathGrammar.h"

#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxStringUtil.h"

#include "LandweaveLib/HxXmlFile.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstdio>

namespace LandweaveLib::File::PathGrammar
{

const char* const RootDirectory = "/";

namespace
{
bool IsSeparator(char c, Reading reading = Reading::Stored)
{
    return c == '/' || (c == '\\' && reading == Reading::Stored);
}

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool StartsWithIgnoringAsciiCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && EqualIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool IsDrive(const std::string& element)
{
    return element.size() == 2 && IsAsciiLetter(element[0]) && element[1] == ':';
}

/// Whether `path` begins with a drive. On Linux "c:maps" is an ordinary relative name, so "X:" is a
/// drive when a separator follows it; in a name that holds a '\' (a name stored on Windows) it is
/// read as Windows reads it, also when a name or nothing follows.
bool StartsWithDrive(const std::string& path, Reading reading)
{
    if (path.size() < 2 || !IsAsciiLetter(path[0]) || path[1] != ':')
        return false;
    if (path.size() > 2 && IsSeparator(path[2], reading))
        return true;
    return reading == Reading::Stored && path.find('\\') != std::string::npos;
}

bool HasRootName(const std::vector<std::string>& elements)
{
    return !elements.empty() && IsRootName(elements.front());
}

bool HasRootDirectory(const std::vector<std::string>& elements)
{
    for (std::size_t i = 0; i < elements.size() && i < 2; ++i)
        if (IsRootDirectory(elements[i]))
            return true;
    return false;
}

/// The index of the first name, after the root name and the root directory.
std::size_t FirstName(const std::vector<std::string>& elements)
{
    // "c:/maps" has its first name at index 2, "/maps" at 1 and "maps" at 0.
    std::size_t i = 0;
    if (HasRootName(elements))
        ++i;
    if (i < elements.size() && IsRootDirectory(elements[i]))
        ++i;
    return i;
}

bool IsSchemeCharacter(char c, bool first)
{
    if (IsAsciiLetter(c))
        return true;
    return !first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// "%XX" becomes the byte XX; a '%' not followed by two hex digits stays as it is.
std::string PercentDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Both digits must exist, so i + 2 has to be a valid index. The result is not scanned
        // again: "%2541" gives "%41" and not "A".
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0)
        {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        }
        else
        {
            out += text[i];
        }
    }
    return out;
}
} // namespace

// With Reading::Stored, "c:\maps\a.xml" gives "c:", "/", "maps", "a.xml", and "\\server\share"
// gives "//server", "/", "share". Repeated and trailing separators leave no element, and an empty
// path gives an empty list.
std::vector<std::string> Split(const std::string& path, Reading reading)
{
    std::vector<std::string> elements;
    const std::size_t n = path.size();
    std::size_t i = 0;
    if (StartsWithDrive(path, reading))
    {
        elements.push_back(path.substr(0, 2));
        i = 2;
    }
    else if (n >= 3 && IsSeparator(path[0], reading) && IsSeparator(path[1], reading) &&
             !IsSeparator(path[2], reading))
    {
        // Exactly two leading separators name a server; three or more count as a plain root
        // directory.
        std::size_t end = 2;
        while (end < n && !IsSeparator(path[end], reading))
            ++end;
        elements.push_back("//" + path.substr(2, end - 2));
        i = end;
    }
    if (i < n && IsSeparator(path[i], reading))
        elements.push_back(RootDirectory);
    while (i < n)
    {
        while (i < n && IsSeparator(path[i], reading))
            ++i;
        std::size_t end = i;
        while (end < n && !IsSeparator(path[end], reading))
            ++end;
        if (end > i)
            elements.push_back(path.substr(i, end - i));
        i = end;
    }
    return elements;
}

std::string Join(const std::vector<std::string>& elements)
{
    std::string result;
    for (const std::string& element : elements)
    {
        if (result.empty())
        {
            result = element;
        }
        else if (IsRootDirectory(element))
        {
            result += '/';
        }
        else
        {
            // No '/' goes after a bare drive: "c:" and "maps" give "c:maps", which Windows reads
            // relative to the drive's current folder, while "c:/maps" is absolute.
            if (result.back() != '/' && !IsDrive(result))
                result += '/';
            result += element;
        }
    }
    return result;
}

bool IsRootName(const std::string& element)
{
    return IsDrive(element) || (element.size() > 2 && element[0] == '/' && element[1] == '/');
}

bool IsRootDirectory(const std::string& element)
{
    return element == RootDirectory;
}

bool ElementsEqual(const std::string& a, const std::string& b)
{
    if (IsRootName(a) && IsRootName(b))
        return EqualIgnoringAsciiCase(a, b);
    return a == b;
}

// Works on the text alone and follows no symbolic links, so the result may name another file where
// a ".." comes after a link.
std::string LexicallyNormal(const std::string& path, Reading reading)
{
    const std::vector<std::string> elements = Split(path, reading);
    // Only the first element can be a root name ("X:" or "//server"); an element such as "b:" further
    // on is an ordinary name, which a ".." removes like any other.
    const bool rooted = !elements.empty() && IsRootName(elements.front()) &&
                        (StartsWithDrive(path, reading) || elements.front().size() > 2);
    // A stack of the elements kept so far. For "x/../b:/c" it holds x, then nothing, then b:, then
    // b: and c, and the result is "./b:/c".
    std::vector<std::string> normal;
    for (std::size_t i = 0; i < elements.size(); ++i)
    {
        const std::string& element = elements[i];
        if (element == ".")
            continue;
        if (element == "..")
        {
            // A ".." at a root stays at the root, so that an absolute path never turns relative.
            const bool atRoot = normal.empty() || IsRootDirectory(normal.back()) ||
                                (rooted && normal.size() == 1);
            if (!atRoot)
                normal.pop_back();
            continue;
        }
        normal.push_back(element);
    }
    // An ordinary name that now comes first but reads as a drive ("x/../b:/c") keeps a "./" before
    // it, so that the normal form reads back as the same relative name.
    if (!rooted && normal.size() > 1 && IsDrive(normal.front()))
        normal.insert(normal.begin(), ".");
    return Join(normal);
}

// Drops the last name but never a root: "/a/b/" gives "/a", "/a" and "/" both give "/", and "a"
// gives an empty string.
std::string Parent(const std::string& path, Reading reading)
{
    std::vector<std::string> elements = Split(path, reading);
    if (elements.size() > FirstName(elements))
        elements.pop_back();
    return Join(elements);
}

// Missing roots of the path are taken from the base, and a missing root directory of the base from
// the current folder. Dots are left in place; LexicallyNormal removes them.
std::string Absolute(const std::string& path, const std::string& base, Reading baseReading)
{
    std::vector<std::string> p = Split(path);
    if (HasRootName(p) && HasRootDirectory(p))
        return Join(p);

    std::vector<std::string> b = Split(base, baseReading);
    // A base of "maps" in the folder "/home/u" becomes "/home/u/maps". If the current folder can't
    // be read, the base stays as it is and the result may be relative.
    if (!HasRootDirectory(b))
    {
        const std::string current = CurrentDirectory();
        if (!current.empty())
        {
            // The current folder is a name of this machine.
            const bool named = HasRootName(b);
            const std::vector<std::string> folder = Split(current, Reading::Local);
            std::vector<std::string> whole;
            if (named)
                whole.push_back(b.front());
            whole.insert(whole.end(), folder.begin() + (HasRootName(folder) ? 1 : 0), folder.end());
            whole.insert(whole.end(), b.begin() + (named ? 1 : 0), b.end());
            b = whole;
        }
    }

    std::vector<std::string> result;
    if (HasRootDirectory(p))
    {
        // "/x" on the base "c:/maps" gives "c:/x".
        if (HasRootName(b))
            result.push_back(b.front());
        result.insert(result.end(), p.begin(), p.end());
    }
    else if (HasRootName(p))
    {
        // A root name without a root directory: the elements "c:" and "x" on the base "/maps" give
        // "c:/maps/x".
        result.push_back(p.front());
        const std::size_t baseStart = HasRootName(b) ? 1 : 0;
        result.insert(result.end(), b.begin() + static_cast<std::ptrdiff_t>(baseStart), b.end());
        result.insert(result.end(), p.begin() + 1, p.end());
    }
    else
    {
        result = b;
        result.insert(result.end(), p.begin(), p.end());
    }
    return Join(result);
}

bool IsExistingRegularFile(const std::string& path, Reading reading)
{
    // Joining the elements again turns a stored '\' into '/', without which Linux would look for
    // one name containing it. The error code below keeps a missing or unreadable path from
    // throwing; it counts as no file.
    const std::string joined = Join(Split(path, reading));
    if (joined.empty())
        return false;
    boost::system::error_code error;
    return boost::filesystem::is_regular_file(boost::filesystem::path(joined), error);
}

std::string CurrentDirectory()
{
    boost::system::error_code error;
    const boost::filesystem::path current = boost::filesystem::current_path(error);
    return error ? std::string() : current.string();
}

bool IsLocalFileName(const std::string& name)
{
    std::string native = name;
    std::replace(native.begin(), native.end(), '\\', '/');
    if (StartsWithIgnoringAsciiCase(native, "/vsi"))
        return false;
    // A URL scheme: a letter, then letters, digits, '+', '-' or '.', then ':'. One letter before the
    // colon is a drive, not a scheme.
    std::size_t end = 0;
    while (end < native.size() && IsSchemeCharacter(native[end], end == 0))
        ++end;
    // "http:" stops at 4 and is not local, "file:" is, and "c:" stops at 1 and passes as a path.
    if (end >= 2 && end < native.size() && native[end] == ':')
        return EqualIgnoringAsciiCase(native.substr(0, end), "file");
    return true;
}

std::string DocumentPathFromUri(const std::string& uri)
{
    if (uri == LandweaveLib::IO::kXmlMemoryDocumentUri)
        return std::string();
    if (!StartsWithIgnoringAsciiCase(uri, "file://"))
        return uri;

    // What follows the prefix decides: "/maps/a.xml" stays, "localhost/maps" becomes "/maps" and
    // "server/share" becomes "//server/share".
    std::string rest = uri.substr(7);
    if (StartsWithIgnoringAsciiCase(rest, "localhost/"))
        rest.erase(0, 9);
    else if (!rest.empty() && rest[0] != '/')
        rest.insert(0, "//");
    // Decoded only after the host is settled, so that an encoded '/' isn't taken for the separator
    // behind it. "/c:/maps" then loses its first slash.
    rest = PercentDecode(rest);
    if (rest.size() >= 3 && rest[0] == '/' && IsAsciiLetter(rest[1]) && rest[2] == ':')
        rest.erase(0, 1);
    return rest;
}

// In a file URI a '\' is a character of the name, which matches the "%5C" that DocumentUriFromPath
// writes; a bare path may still use it as a separator.
Reading DocumentPathReading(const std::string& uri)
{
    return StartsWithIgnoringAsciiCase(uri, "file://") ? Reading::Local : Reading::Stored;
}

std::string DocumentUriFromPath(const std::string& path)
{
    const bool drive = path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':';
    // Relative names are returned unchanged, as a file URI needs an absolute path.
    if (!drive && (path.empty() || path[0] != '/'))
        return path;
    std::string uri = drive ? "file:///" : "file://";
    for (std::size_t i = 0; i < path.size(); ++i)
    {
        const char c = path[i];
        const std::size_t length = Utf8SequenceLength(path, i);
        // A '%' has to be escaped, or DocumentPathFromUri would decode it: "50%20" is written as
        // "50%2520".
        if (c == '%' || length == 0)
        {
            char escape[4];
            // The cast keeps a byte above 0x7F at two digits; a negative char would be widened to
            // eight, and the buffer holds only '%', two digits and the terminator.
            std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(c));
            uri += escape;
        }
        else if (length > 1)
        {
            uri.append(path, i, length);
            i += length - 1;
        }
        else if (c == '\\')
            uri += "%5C";
        else
            uri += c;
    }
    return uri;
}

} // namespace LandweaveLib::File::PathGrammar
