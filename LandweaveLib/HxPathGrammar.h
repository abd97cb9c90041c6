#pragma once

#include <string>
#include <vector>

// The lexical path layer behind file names. Stored names may have been written on Windows, so when a
// name is interpreted both '/' and '\' separate its elements, and "X:" drives and "//server" network
// roots are root names that keep Windows absolute paths absolute. "X:" is a drive when a separator
// follows it, or anywhere in a name that holds a '\' (a name stored on Windows); otherwise ("c:maps/x")
// it is part of an ordinary relative name, as Linux reads it. Names built here use '/'. Nothing
// here consults the file system except `IsExistingRegularFile` and `CurrentDirectory`.
//
// A name of this machine (given on a command line, typed or picked in a dialog, the current folder,
// the path a document was opened from) is read as the bytes it is instead: only '/' separates, so
// that a '\' is a character of its element ("lit\xe9"). Both readings agree on every name without
// a '\', drives and servers included.
namespace LandweaveLib::File::PathGrammar
{

/// How a name's text is read: as stored (either separator) or as a name of this machine ('/' only).
enum class Reading
{
    Stored,
    Local
};

/// The root directory element.
extern const char* const RootDirectory;

/// The elements of `path` in order: the root name ("C:" or "//server", written with '/'), the root
/// directory ("/"), then each name. A run of separators, a trailing one included, yields no element.
std::vector<std::string> Split(const std::string& path, Reading reading = Reading::Stored);

/// `elements` joined again: a separator between names, none after a root name "X:" unless the root
/// directory follows.
std::string Join(const std::vector<std::string>& elements);

bool IsRootName(const std::string& element);
bool IsRootDirectory(const std::string& element);

/// Root names (drives and servers, which Linux file systems do not have) compare ignoring case, as
/// Windows compares them; every other element compares exactly, as Linux file systems do.
bool ElementsEqual(const std::string& a, const std::string& b);

/// "." dropped, ".." removes the element before it (nothing when there is none, and never a root).
std::string LexicallyNormal(const std::string& path, Reading reading = Reading::Stored);

/// `path` without its last name; roots are kept.
std::string Parent(const std::string& path, Reading reading = Reading::Stored);

/// `path` made absolute against `base`: a path with a root name and a root directory stays as it is;
/// a root directory alone gets the base's root name; a root name alone ("C:maps") gets the base's
/// root directory and folders after it; a relative path is appended to the base; an empty path gives
/// the base. A base without a root directory is first made absolute against the current directory.
/// `path` is read as stored; `base` as `baseReading` says.
std::string Absolute(const std::string& path, const std::string& base, Reading baseReading = Reading::Stored);

/// Whether `path` (read as `reading` says) names an existing regular file; every error is "no".
bool IsExistingRegularFile(const std::string& path, Reading reading = Reading::Stored);

/// The process's current directory; empty when it cannot be determined.
std::string CurrentDirectory();

/// Whether `name` names a local file: false for GDAL's virtual file systems ("/vsi…", either
/// separator) and for a URL with any scheme other than "file:" (two or more characters before the
/// colon; "c:" is a drive or a plain name).
bool IsLocalFileName(const std::string& name);

/// The path of an XML document from its URI: the memory marker of documents parsed from memory gives
/// the empty text; a "file://" URI loses its scheme (a host other than localhost becomes a "//host"
/// root, the '/' before a drive letter goes) and is percent-decoded; any other URI is the path.
std::string DocumentPathFromUri(const std::string& uri);

/// How the path that `DocumentPathFromUri` gives for `uri` reads: a "file://" URI is made from a name
/// of this machine (`DocumentUriFromPath`), any other URI is a path as stored.
Reading DocumentPathReading(const std::string& uri);

/// The URI that `DocumentPathFromUri` reads back as `path`, a name of this machine, whatever '%',
/// '#', '\' or blanks it holds. An absolute path (a root directory, a drive or a server first) becomes
/// a "file://" URI with every '%' written as "%25", every '\' as "%5C" (a character of its element,
/// which the URI's path would read as a separator), every byte that belongs to no UTF-8 sequence as
/// its "%E9" (the URI is text in the XML library's characters, which a Latin-1 name would not
/// survive); a relative path is its own URI. The XML library turns an
/// absolute path given as a document URI into a "file://" URI without encoding it, so the document's
/// URI is always set from this form.
std::string DocumentUriFromPath(const std::string& path);

} // namespace LandweaveLib::File::PathGrammar
