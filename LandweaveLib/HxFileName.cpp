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

boost::filesystem::path PathOf(const std::string& name)
{
    return boost::filesystem::path(name.empty() ? std::string(NoFileText) : name);
}

const xercesc::DOMDocument* OwnerDocument(const xercesc::DOMNode* node)
{
    if (node == nullptr)
        return nullptr;
    if (node->getNodeType() == xercesc::DOMNode::DOCUMENT_NODE)
        return static_cast<const xercesc::DOMDocument*>(node);
    return node->getOwnerDocument();
}

/// The path of the document that holds `node`; empty for documents parsed from memory.
std::string DocumentPath(const xercesc::DOMNode* node)
{
    const xercesc::DOMDocument* document = OwnerDocument(node);
    if (document == nullptr)
        return std::string();
    return Grammar::DocumentPathFromUri(HxLocalString(document->getDocumentURI()).GetLocalFormAsStlString());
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

HxFileName& HxFileName::operator=(const HxFileName& other)
{
    if (this != &other)
        m_Path = other.m_Path;
    return *this;
}

HxFileName& HxFileName::operator=(const std::string& name)
{
    m_Path = PathOf(name);
    return *this;
}

HxFileName& HxFileName::operator=(const char* name)
{
    m_Path = PathOf(name != nullptr ? std::string(name) : std::string());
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

std::string HxFileName::GetNative() const
{
    std::string native = m_Path.string();
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

std::string HxFileName::GetDisplayName() const
{
    return IsNoFile() ? std::string("-") : GetNative();
}

std::string HxFileName::GetRelativePath(const std::string& base, bool baseIsFile) const
{
    if (IsNoFile())
        return NoFileText;

    std::string baseFolder = Grammar::LexicallyNormal(base);
    if (baseIsFile || Grammar::IsExistingRegularFile(baseFolder))
        baseFolder = Grammar::Parent(baseFolder);
    const std::vector<std::string> baseElements = Grammar::Split(baseFolder);
    const std::vector<std::string> target = Grammar::Split(m_Path.string());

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

std::string HxFileName::GetFullPath(const std::string& name, bool thisIsFile) const
{
    if (name == NoFileText)
        return NoFileText;
    std::string folder = m_Path.string();
    if (thisIsFile || Grammar::IsExistingRegularFile(folder))
        folder = Grammar::Parent(folder);
    return Grammar::LexicallyNormal(Grammar::Absolute(name, folder));
}

void HxFileName::Normalise()
{
    if (!IsNoFile())
        m_Path = PathOf(Grammar::LexicallyNormal(m_Path.string()));
}

bool HxFileName::OnRead(const xercesc::DOMElement* element)
{
    if (element == nullptr)
        return true;
    const xercesc::DOMNode* child = element->getFirstChild();
    const std::string text =
        child != nullptr ? HxLocalString(child->getNodeValue()).GetLocalFormAsStlString() : std::string();
    if (text == NoFileText)
    {
        m_Path = NoFileText;
        return true;
    }
    *this = Grammar::LexicallyNormal(Grammar::Absolute(text, GetDocumentFolder(element)));
    return true;
}

bool HxFileName::OnWrite(xercesc::DOMElement* element) const
{
    if (element == nullptr)
        return false;
    std::ostringstream text;
    text << (IsNoFile() ? std::string(NoFileText) : GetRelativePath(DocumentPath(element), true));
    if (!text)
        return false;
    xercesc::DOMDocument* document = element->getOwnerDocument();
    element->appendChild(document->createTextNode(XML::HxXMLString(text.str()).GetUnicodeForm()));
    return true;
}

bool HxFileName::operator==(const HxFileName& other) const
{
    const std::vector<std::string> mine = Grammar::Split(m_Path.string());
    const std::vector<std::string> theirs = Grammar::Split(other.m_Path.string());
    if (mine.size() != theirs.size())
        return false;
    for (std::size_t i = 0; i < mine.size(); ++i)
        if (!Grammar::ElementsEqual(mine[i], theirs[i]))
            return false;
    return true;
}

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

std::string GetDocumentFolder(const xercesc::DOMNode* node)
{
    return Grammar::Parent(DocumentPath(node));
}

} // namespace LandweaveLib::File
