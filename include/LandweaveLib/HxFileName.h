#pragma once

#include <boost/filesystem/path.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include <string>

namespace LandweaveLib::File
{

/// The name of a file as every part of the system passes it around and stores it.
///
/// Wraps a path, stored exactly as given. One distinguished value, "no_file", means that no file is
/// given; it is what an empty text, a null pointer and an empty path give. Stored names may come
/// from Windows installations: when a name is interpreted (relative and full paths, normal form,
/// equality, XML) both '/' and '\' separate its elements and "X:" and "//server" roots are
/// recognised; "X:" is a drive when a separator follows it or the name holds a '\', so that
/// "c:maps/x.asc" stays a relative name on Linux. Names that this class produces use '/'. Elements compare
/// case-sensitively, as Linux file systems do; only drive letters and server names ignore case.
///
/// A name given on this machine (a command line, a path typed or picked in a dialog, a folder of this
/// machine's settings) is no stored name: `FromLocalName` keeps it as the bytes it is, only '/'
/// separating its elements, so that a '\' is part of its element ("lit\xe9"). A name read from an
/// XML element is resolved against the document's folder, a name of this machine, and is one too.
/// Both readings agree on every name without a '\'.
class HxFileName
{
public:
    static const std::string NoFileGiven;

    HxFileName(const std::string& name = NoFileGiven);
    HxFileName(const boost::filesystem::path& path);
    HxFileName(const char* name);
    HxFileName(const HxFileName& other);
    virtual ~HxFileName();

    /// The file `name` of this machine, as the bytes it is; an empty name gives the no-file value.
    /// `GetNative` of any name is such a text.
    static HxFileName FromLocalName(const std::string& name);
    /// Whether the name is read as a name of this machine ('/' alone separates).
    bool IsLocalName() const { return m_Local; }

    HxFileName& operator=(const HxFileName& other);
    HxFileName& operator=(const std::string& name);
    HxFileName& operator=(const char* name);

    /// True when the name is exactly "no_file".
    bool IsNoFile() const;
    const boost::filesystem::path& GetPath() const { return m_Path; }
    /// The name as stored.
    std::string GetString() const;
    /// The name as the platform writes it (on Linux: every '\' of a stored name turned into '/'; a
    /// name of this machine as it is).
    std::string GetNative() const;
    /// "-" for the no-file value, otherwise `GetNative`; for messages, lists and dialogs.
    std::string GetDisplayName() const;

    /// This name relative to `base`'s folder; `baseIsFile` (or `base` naming an existing regular
    /// file) makes the folder `base`'s parent. `base` is read as this name is read. "no_file" stays
    /// "no_file"; a file called "no_file" in that folder gives "./no_file".
    std::string GetRelativePath(const std::string& base, bool baseIsFile) const;
    /// `name` (read as stored) made absolute against this name's folder and brought to its normal
    /// form, which reads as this name reads; "no_file" stays "no_file".
    std::string GetFullPath(const std::string& name, bool thisIsFile) const;
    /// Replaces the stored name by its lexical normal form ("." dropped, ".." resolved, a leading
    /// ".." vanishes); the no-file value is kept, and a name that normalises to nothing (".", "..",
    /// "a/..") becomes it.
    void Normalise();

    /// Reads the name from the element's text, resolved against the folder of the element's
    /// document and brought to its normal form; "no_file" reads as the no-file value and an element
    /// without text as the document's folder. Always answers true (a null element changes nothing):
    /// a caller that must reject a missing element checks for it first.
    bool OnRead(const xercesc::DOMElement* element);
    /// Appends the name, relative to the folder of the element's document, as a text node; the
    /// element's other children stay. Answers false only when the text cannot be made.
    bool OnWrite(xercesc::DOMElement* element) const;

    bool operator==(const HxFileName& other) const;
    bool operator==(const std::string& other) const;
    bool operator==(const boost::filesystem::path& other) const;
    bool operator==(const char* other) const;
    bool operator!=(const HxFileName& other) const { return !(*this == other); }
    bool operator!=(const std::string& other) const { return !(*this == other); }
    bool operator!=(const boost::filesystem::path& other) const { return !(*this == other); }
    bool operator!=(const char* other) const { return !(*this == other); }

private:
    boost::filesystem::path m_Path;
    bool m_Local = false;
};

/// A copy of `text` in which each of \ / : * ? " < > | is replaced by '_'.
std::string ReplaceInvalidFileSystemCharacters(const std::string& text);
std::wstring ReplaceInvalidFileSystemCharacters(const std::wstring& text);

/// Whether `name` names a local file. Names read from project, legend and command files are opened
/// only when this holds: GDAL's virtual file systems ("/vsicurl/…", "/vsizip/…", "/vsistdin/", with
/// either separator) and URLs with a scheme other than "file:" ("http://…", "NETCDF:…") are refused.
/// A drive ("c:…") is no scheme.
bool IsLocalFileName(const std::string& name);

/// The folder of the XML document that holds `node`, from the document's URI: a "file://" URI loses
/// its scheme (and the '/' before a drive letter) and is percent-decoded, the memory marker of
/// documents parsed from memory gives the empty text, any other URI is the document's path.
std::string GetDocumentFolder(const xercesc::DOMNode* node);

} // namespace LandweaveLib::File
