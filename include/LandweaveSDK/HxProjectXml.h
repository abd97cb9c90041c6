#pragma once

// The small XML access rules shared by the readers and writers of project files: finding a child
// element, element and attribute texts, the XML id of a stored model block, and the text forms of
// flags and date-times.
//
// Readers answer false when the value is missing or does not parse and leave the target as it was,
// noting why with `LandweaveLib::XML::NoteXmlReadFailure`;
// writers append to the element they are given and answer false only when the text cannot be formed.
// Neither throws on its own account (exceptions of the DOM library pass through).
//
// The element and flag helpers are inline, so that plug-ins that store values compile without
// linking the framework; the date-time forms live in the framework library.

#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveLib/HxXmlNumber.h"
#include "LandweaveLib/HxXmlReadFailure.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/dom/DOMText.hpp>

#include <locale>
#include <sstream>
#include <string>
#include <vector>

/// The first child of `parent` that is an element node whose tag name, in the local code page,
/// equals `name` exactly (case-sensitive); null when there is none or `parent` is null. A null name
/// counts as the empty name.
inline xercesc::DOMElement* FindChildElement(const xercesc::DOMElement* parent, const char* name)
{
    if (parent == nullptr)
        return nullptr;
    const std::string wanted = name != nullptr ? name : "";
    for (xercesc::DOMNode* child = parent->getFirstChild(); child != nullptr; child = child->getNextSibling())
    {
        if (child->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
            continue;
        auto* element = static_cast<xercesc::DOMElement*>(child);
        if (HxLocalString(element->getTagName()).GetLocalFormAsStlString() == wanted)
            return element;
    }
    return nullptr;
}

inline xercesc::DOMElement* FindChildElement(const xercesc::DOMElement* parent, const std::string& name)
{
    return FindChildElement(parent, name.c_str());
}

/// The value of the element's first child node, whatever its kind, in the local code page and not
/// trimmed; an element without children gives the empty text. False only for a null element.
inline bool GetElementText(const xercesc::DOMElement* element, std::string& text)
{
    if (element == nullptr)
        return false;
    const xercesc::DOMNode* child = element->getFirstChild();
    text = child != nullptr ? HxLocalString(child->getNodeValue()).GetLocalFormAsStlString() : std::string();
    return true;
}

/// The value of the attribute `name` in the local code page; empty when the attribute is absent or
/// the element is null.
inline std::string GetAttributeText(const xercesc::DOMElement* element, const std::string& name)
{
    if (element == nullptr)
        return std::string();
    return HxLocalString(element->getAttribute(LandweaveLib::XML::HxXMLString(name).GetUnicodeForm()))
        .GetLocalFormAsStlString();
}

/// The XML id of a stored model block: its "name" attribute without the first three characters
/// (written as "MB_"), whatever they are; empty for a name of three characters or fewer.
inline std::string GetModelBlockXmlID(const xercesc::DOMElement* element)
{
    const std::string name = GetAttributeText(element, "name");
    return name.size() > 3 ? name.substr(3) : std::string();
}

/// A flag as the number "1" or "0" (`LandweaveLib::XML::ReadXmlNumber`: white space may surround
/// it, nothing else may follow it); any other number and any word fail to read.
inline bool OnRead(const xercesc::DOMElement* element, bool& value)
{
    if (element == nullptr)
        return false;
    if (element->getFirstChild() == nullptr)
    {
        LandweaveLib::XML::NoteXmlReadFailure(element, "", "is not 1 or 0");
        return false;
    }
    std::string text;
    GetElementText(element, text);
    int read = 0;
    if (!LandweaveLib::XML::ReadXmlNumber(text, read) || (read != 0 && read != 1))
    {
        LandweaveLib::XML::NoteXmlReadFailure(element, text, "is not 1 or 0");
        return false;
    }
    value = read == 1;
    return true;
}

inline bool OnWrite(xercesc::DOMElement* element, const bool& value)
{
    if (element == nullptr)
        return false;
    element->appendChild(element->getOwnerDocument()->createTextNode(
        LandweaveLib::XML::HxXMLString(value ? "1" : "0").GetUnicodeForm()));
    return true;
}

/// A date-time in the date library's stream form: "2010-Jan-01 00:00:00", followed by a full stop and
/// the fractional seconds only when they are not zero; "not-a-date-time" for the empty time.
bool OnRead(const xercesc::DOMElement* element, boost::posix_time::ptime& value);
bool OnWrite(xercesc::DOMElement* element, const boost::posix_time::ptime& value);

/// Date-times as one child "vector" holding one "elem" per item. Reading takes the first "vector"
/// child, reads every child element named "elem" in document order and skips the others; the list
/// is emptied first, and at the first item that does not read the answer is false and the list
/// holds the items before it. Without a "vector" the answer is false and the list is untouched.
bool OnRead(const xercesc::DOMElement* element, std::vector<boost::posix_time::ptime>& value);
bool OnWrite(xercesc::DOMElement* element, const std::vector<boost::posix_time::ptime>& value);
