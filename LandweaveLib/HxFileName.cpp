/*
 * Holds a file name as a path plus a mark saying whether its text is read as local or as stored,
 * and converts it to and from the text kept in XML documents. An absent file is represented by the
 * text "no_file", which the constructors put in place of empty input. OnRead resolves document
 * text against the document's folder and yields a local name; OnWrite makes the name relative to
 * that folder again. Splitting, joining and normalising are left to the path grammar, which must
 * be given the reading that belongs to each text.
 */
#include "LandweaveLib/HxFileName.h"

#include "HxPathGrammar.h"
#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxXMLString.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMText.hpp>

#include <algorithm>
#include <sstream>

namespace LandweaveLib::File
{

namespace Grammar = PathGrammar;

namespace
{
// Used instead of `HxFileName::NoFileGiven` inside this file, so that file names built during the
// static initialisation of other parts of the library never meet an unconstructed string.
const char* const NoFileText = "no_file";

// Constructors and assignments from text go through here, so empty text turns into the no-file
// value and does not leave an empty path behind.
boost::filesystem::path PathOf(const std::string& name)
{
    return boost::filesystem::path(name.empty() ? std::string(NoFileText) : name);
}

const xercesc::DOMDocument* OwnerDocument(const xercesc::DOMNode* node)
{
    if (node == nullptr)
        return nullptr;
    // A document node has no owner document in the DOM, so it has to be returned itself before
    // getOwnerDocument is asked.
    if (node->getNodeType() == xercesc::DOMNode::DOCUMENT_NODE)
        return static_cast<const xercesc::DOMDocument*>(node);
    return node->getOwnerDocument();
}

using Grammar::Reading;

/// The folder of the document that holds `node`, in `reading` how it reads; empty for documents
/// parsed from memory.
std::string DocumentFolder(const xercesc::DOMNode* node, Reading& reading)
{
    // Set before the early return, so the caller gets a defined reading even when there is no
    // document.
    reading = Reading::Local;
    const xercesc::DOMDocument* document = OwnerDocument(node);
    if (document == nullptr)
        return std::string();
    const std::string uri = HxLocalString(document->getDocumentURI()).GetLocalFormAsStlString();
    // The reading depends on the form of the URI, and the folder returned below must be split with
    // this same reading.
    reading = Grammar::DocumentPathReading(uri);
    return Grammar::Parent(Grammar::DocumentPathFromUri(uri), reading);
}

/// How the text of `name` reads.
Reading ReadingOf(const HxFileName& name)
{
    return name.IsLocalName() ? Reading::Local : Reading::Stored;
}
} // namespace

const std::string HxFileName::NoFileGiven = NoFileText;

HxFileName::HxFileName(const std::string& name) : m_Path(PathOf(name)) {}

HxFileName::HxFileName(const boost::filesystem::path& path)
    : m_Path(path.empty() ? boost::filesystem::path(NoFileText) : path)
{
}

HxFileName::HxFileName(const char* name) : m_Path(PathOf(name != nullptr ? std::string(name) : std::string()))
{
}

HxFileName::HxFileName(const HxFileName& other) = default;

HxFileName::~HxFileName() = default;

// The no-file value does not get the local mark, even if it is asked for through this function.
HxFileName HxFileName::FromLocalName(const std::string& name)
{
    HxFileName local(name);
    local.m_Local = !local.IsNoFile();
    return local;
}

HxFileName& HxFileName::operator=(const HxFileName& other)
{
    if (this != &other)
    {
        m_Path = other.m_Path;
        m_Local = other.m_Local;
    }
    return *this;
}

HxFileName& HxFileName::operator=(const std::string& name)
{
    m_Path = PathOf(name);
    // The mark described the old text. New plain text counts as stored, so keeping the mark would
    // change how it is read.
    m_Local = false;
    return *this;
}

HxFileName& HxFileName::operator=(const char* name)
{
    m_Path = PathOf(name != nullptr ? std::string(name) : std::string());
    m_Local = false;
    return *this;
}

bool HxFileName::IsNoFile() const
{
    return m_Path.string() == NoFileText;
}

std::string HxFileName::GetString() const
{
    return m_Path.string();
}

// A stored name "a\b" comes back as "a/b". In a local name the backslash is kept, because there it
// may be part of a file's real name.
std::string HxFileName::GetNative() const
{
    std::string native = m_Path.string();
    if (!m_Local)
        std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

std::string HxFileName::GetDisplayName() const
{
    return IsNoFile() ? std::string("-") : GetNative();
}

namespace
{
/// `name` relative to the folder `baseFolder`, which is read as `baseReading` says.
std::string RelativePath(const HxFileName& name, const std::string& baseFolder, Reading baseReading)
{
    const std::vector<std::string> baseElements =
        Grammar::Split(Grammar::LexicallyNormal(baseFolder, baseReading), baseReading);
    const std::vector<std::string> target = Grammar::Split(name.GetString(), ReadingOf(name));

    std::size_t matched = 0;
    while (matched < target.size() && matched < baseElements.size() &&
           Grammar::ElementsEqual(target[matched], baseElements[matched]))
        ++matched;

    std::vector<std::string> relative;
    if (matched > 0)
        relative.assign(baseElements.size() - matched, "..");
    relative.insert(relative.end(), target.begin() + static_cast<std::ptrdiff_t>(matched), target.end());
    // Past the shared part a folder called "b:" is an ordinary name; first in the relative name it
    // would read back as a drive.
    if (matched > 0 && !relative.empty() && Grammar::IsRootName(relative.front()))
        relative.insert(relative.begin(), ".");
    const std::string text = Grammar::Join(relative);
    // A file that is really called "no_file" must not read back as the no-file value.
    return text == NoFileText ? "./" + text : text;
}

/// `name` relative to the folder of the document that holds `element`.
std::string RelativeToDocument(const HxFileName& name, const xercesc::DOMElement* element)
{
    Reading reading = Reading::Local;
    const std::string folder = DocumentFolder(element, reading);
    return RelativePath(name, folder, reading);
}
} // namespace

// The base is read the same way as this name. It is taken as a folder unless baseIsFile is set or
// IsExistingRegularFile reports a file, in which case its parent is used.
std::string HxFileName::GetRelativePath(const std::string& base, bool baseIsFile) const
{
    if (IsNoFile())
        return NoFileText;
    const Reading reading = ReadingOf(*this);
    std::string baseFolder = Grammar::LexicallyNormal(base, reading);
    if (baseIsFile || Grammar::IsExistingRegularFile(baseFolder, reading))
        baseFolder = Grammar::Parent(baseFolder, reading);
    return RelativePath(*this, baseFolder, reading);
}

// Resolves the given name against this one, using this object's reading for both. The no-file text
// is returned untouched, since resolving it would turn it into an ordinary path. The result is a
// plain string, so the local mark does not travel with it.
std::string HxFileName::GetFullPath(const std::string& name, bool thisIsFile) const
{
    if (name == NoFileText)
        return NoFileText;
    const Reading reading = ReadingOf(*this);
    std::string folder = m_Path.string();
    if (thisIsFile || Grammar::IsExistingRegularFile(folder, reading))
        folder = Grammar::Parent(folder, reading);
    return Grammar::LexicallyNormal(Grammar::Absolute(name, folder, reading), reading);
}

void HxFileName::Normalise()
{
    if (!IsNoFile())
    {
        m_Path = PathOf(Grammar::LexicallyNormal(m_Path.string(), ReadingOf(*this)));
        // Normalising can leave just the no-file text, and that value must not stay marked as
        // local, as in FromLocalName.
        m_Local = m_Local && !IsNoFile();
    }
}

// A null element leaves the current value unchanged and still counts as success.
bool HxFileName::OnRead(const xercesc::DOMElement* element)
{
    if (element == nullptr)
        return true;
    const xercesc::DOMNode* child = element->getFirstChild();
    const std::string text =
        child != nullptr ? HxLocalString(child->getNodeValue()).GetLocalFormAsStlString() : std::string();
    // Must be tested before resolving, or the marker would become a path inside the document's
    // folder. A real file of that name passes this test because RelativePath wrote it as
    // "./no_file".
    if (text == NoFileText)
    {
        *this = HxFileName();
        return true;
    }
    Reading reading = Reading::Local;
    // The text is resolved in the document's reading; from then on the result is normalised and
    // kept as a local name.
    const std::string folder = DocumentFolder(element, reading);
    *this = FromLocalName(Grammar::LexicallyNormal(Grammar::Absolute(text, folder, reading), Reading::Local));
    return true;
}

// The text node is appended after whatever children the element has, while OnRead looks only at
// the first child, so the element should be empty when it is passed in.
bool HxFileName::OnWrite(xercesc::DOMElement* element) const
{
    if (element == nullptr)
        return false;
    std::ostringstream text;
    text << (IsNoFile() ? std::string(NoFileText) : RelativeToDocument(*this, element));
    if (!text)
        return false;
    xercesc::DOMDocument* document = element->getOwnerDocument();
    element->appendChild(document->createTextNode(XML::HxXMLString(text.str()).GetUnicodeForm()));
    return true;
}

// Compares element by element, splitting each side by its own reading. The mark itself is not
// compared, so a local and a stored name are equal when their elements are.
bool HxFileName::operator==(const HxFileName& other) const
{
    const std::vector<std::string> mine = Grammar::Split(m_Path.string(), ReadingOf(*this));
    const std::vector<std::string> theirs = Grammar::Split(other.m_Path.string(), ReadingOf(other));
    if (mine.size() != theirs.size())
        return false;
    for (std::size_t i = 0; i < mine.size(); ++i)
        if (!Grammar::ElementsEqual(mine[i], theirs[i]))
            return false;
    return true;
}

// The text is read as a stored name, and an empty string therefore equals the no-file value.
bool HxFileName::operator==(const std::string& other) const
{
    return *this == HxFileName(other);
}

bool HxFileName::operator==(const boost::filesystem::path& other) const
{
    return *this == HxFileName(other);
}

bool HxFileName::operator==(const char* other) const
{
    return *this == HxFileName(other);
}

namespace
{
// Works on its own copy and replaces one character by one, so the length stays the same: "a:b/c"
// becomes "a_b_c". Separators are replaced too, so it suits a single name and not a whole path.
// Different inputs can give the same result.
template <typename Text> Text ReplaceInvalid(Text text)
{
    for (auto& c : text)
    {
        switch (c)
        {
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            c = '_';
            break;
        default:
            break;
        }
    }
    return text;
}
} // namespace

std::string ReplaceInvalidFileSystemCharacters(const std::string& text)
{
    return ReplaceInvalid(text);
}

std::wstring ReplaceInvalidFileSystemCharacters(const std::wstring& text)
{
    return ReplaceInvalid(text);
}

bool IsLocalFileName(const std::string& name)
{
    return Grammar::IsLocalFileName(name);
}

// The reading is dropped here; the caller receives only the folder's text.
std::string GetDocumentFolder(const xercesc::DOMNode* node)
{
    Reading reading = Reading::Local;
    return DocumentFolder(node, reading);
}

} // namespace LandweaveLib::File
