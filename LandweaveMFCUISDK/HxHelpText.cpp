/*
 * Finds help texts in an XML file of "string" elements with "id" and "text" attributes, and breaks
 * long texts into lines. TipText is the entry for a tip: it checks that the file exists, then
 * either looks up the one id or fills the caller's map and answers from that. Failures come back
 * as readable text in place of the help, so the user sees them in the tip.
 */
#include "LandweaveMFCUISDK/HxHelpText.h"
#include "LandweaveLib/HxControlCharacters.h"

#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveLib/HxXmlFile.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <vector>

namespace LandweaveMFCUISDK::Controls::HxHelpText
{

namespace
{
// The DOM returns an empty string for an attribute that is absent, so a missing and an empty
// attribute look the same to the callers.
std::string Attribute(const xercesc::DOMElement* element, const char* name)
{
    const LandweaveLib::XML::HxXMLString attribute(name);
    return HxLocalString(element->getAttribute(attribute.GetUnicodeForm())).GetLocalFormAsStlString();
}

/// The "string" elements of `file` accepted by `predicate`; false when the file cannot be read.
bool SelectStrings(const std::string& file, const LandweaveLib::XML::HxDOMSelectorPredicate& predicate,
                   LandweaveLib::IO::HxXmlFile& xml, std::vector<xercesc::DOMElement*>& strings)
{
    // The caller supplies `xml` because the selected elements belong to its document; it has to
    // outlive every use of `strings`.
    if (!xml.OpenFile(LandweaveLib::File::HxFileName(file), nullptr) || xml.GetRoot() == nullptr)
        return false;
    strings = LandweaveLib::XML::SelectDOMElements({xml.GetRoot()}, "string", predicate);
    return true;
}
} // namespace

std::string ResolveFile(const std::string& file)
{
    // A relative name is taken from the program's folder and not from the current directory. A
    // name with a root, or on Windows with just a drive, is returned as it is.
    const boost::filesystem::path path(file);
    if (path.has_root_directory() || path.has_root_name())
        return file;
    return (boost::filesystem::path(StdAppExecutableDir()) / path).string();
}

// Turns the first space after more than `lineLength` characters into a line break, so words are
// not split and lines can run longer. With a length of 10, a space after 10 characters stays and
// one after 11 becomes the break.
std::string InsertLineBreaks(const std::string& text, int lineLength)
{
    std::string broken;
    int count = 0;
    for (std::size_t i = 0; i < text.size();)
    {
        std::size_t length = 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so a letter of two bytes counts
        // once and is copied whole.
        while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
            ++length;
        if (count > lineLength && text[i] == ' ')
        {
            broken += '\n';
            count = 0;
        }
        else
        {
            broken.append(text, i, length);
            ++count;
        }
        i += length;
    }
    return broken;
}

std::string LoadSingleString(const std::string& file, const std::string& id)
{
    LandweaveLib::IO::HxXmlFile xml;
    std::vector<xercesc::DOMElement*> strings;
    if (!SelectStrings(file, LandweaveLib::XML::HxDOMSelectorPredicateAttributeValue("id", id), xml, strings))
        return "Can't open help string file " + LandweaveLib::EscapeControlCharacters(file);
    if (strings.empty())
        return "Unknown id " + id;
    // A duplicate id is reported here, while LoadAllStrings lets the later element replace the
    // earlier one.
    if (strings.size() > 1)
        return "Multiple strings found with id " + id;
    return Attribute(strings.front(), "text");
}

void LoadAllStrings(const std::string& file, std::map<std::string, std::string>& cache)
{
    LandweaveLib::IO::HxXmlFile xml;
    std::vector<xercesc::DOMElement*> strings;
    if (!SelectStrings(file, LandweaveLib::XML::HxDOMSelectorPredicateEmpty(), xml, strings))
        return;
    for (const xercesc::DOMElement* element : strings)
    {
        const std::string id = Attribute(element, "id");
        if (id.empty())
            return;
        cache[id] = Attribute(element, "text");
    }
}

std::string TipText(const std::string& file, const std::string& id, bool useCache,
                    std::map<std::string, std::string>& cache)
{
    // With the error code, exists reports a failure instead of throwing; a file that cannot be
    // examined counts as not found.
    boost::system::error_code error;
    if (!boost::filesystem::exists(file, error) || error)
        return "Can't find help string file " + LandweaveLib::EscapeControlCharacters(file);
    if (!useCache)
        return LoadSingleString(file, id);
    LoadAllStrings(file, cache);
    // An unknown id gives an empty text here and adds an empty entry to the map, where
    // LoadSingleString would answer with a message.
    return cache[id];
}

} // namespace LandweaveMFCUISDK::Controls::HxHelpText
