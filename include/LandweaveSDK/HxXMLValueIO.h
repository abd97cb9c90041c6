#pragma once

// The text form of every parameter value that a model block, a parameter memento or a settings
// record keeps in a project file: free `OnRead`/`OnWrite` overloads, one pair per value type.
//
// Contract shared by all overloads: the caller supplies the element (a variable's element, a list
// item's "elem", a record member's element); a writer appends to it and answers false only when the
// text cannot be formed; a reader answers false when the value is missing or does not parse, and
// never throws on its own account (exceptions of the DOM library pass through). A null element is a
// failed read or write. Numbers are formed and parsed in the classic "C" locale whatever the
// process's locale is, so files move between installations unchanged. A reader that fails notes
// why (the element, its text and the reason) with `LandweaveLib::XML::NoteXmlReadFailure`, so that
// the reporter of the failure can name them.
//
// Header-only: compiled into every plug-in that stores values. The date-time forms that it takes
// over from HxProjectXml.h live in the framework library.

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveLib/HxXmlNumber.h"
#include "LandweaveLib/HxXmlReadFailure.h"
#include "LandweaveSDK/HxProjectXml.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/dom/DOMText.hpp>

#include <cstddef>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace LandweaveSDK::XMLValueIO
{

/// The framework's child lookup of project files, under the name that the value readers use.
using ::FindChildElement;

/// True when the tag name of `element`, in the local code page, is exactly `name`.
inline bool HasTagName(const xercesc::DOMElement* element, const std::string& name)
{
    return element != nullptr && HxLocalString(element->getTagName()).GetLocalFormAsStlString() == name;
}

/// Appends a new element named `name` as the last child of `parent` and answers it.
inline xercesc::DOMElement* AppendChildElement(xercesc::DOMElement* parent, const std::string& name)
{
    xercesc::DOMElement* child =
        parent->getOwnerDocument()->createElement(LandweaveLib::XML::HxXMLString(name).GetUnicodeForm());
    parent->appendChild(child);
    return child;
}

/// The value of the element's first child node, whatever its kind, in the local code page; `exists`
/// tells whether there was a child at all. Only the first child counts: text split by a comment
/// yields its first part.
inline std::string FirstChildText(const xercesc::DOMElement* element, bool& exists)
{
    const xercesc::DOMNode* child = element->getFirstChild();
    exists = child != nullptr;
    return exists ? HxLocalString(child->getNodeValue()).GetLocalFormAsStlString() : std::string();
}

/// Appends `text` as a text node after the element's other children.
inline bool AppendText(xercesc::DOMElement* element, const std::string& text)
{
    xercesc::DOMText* node =
        element->getOwnerDocument()->createTextNode(LandweaveLib::XML::HxXMLString(text).GetUnicodeForm());
    element->appendChild(node);
    return true;
}

/// Reads the element's first child's text as one number of T (`LandweaveLib::XML::ReadXmlNumber`):
/// white space may surround it, nothing else may follow it ("12abc" and "1,5" are no number).
template <class T> bool ReadStreamed(const xercesc::DOMElement* element, T& value)
{
    if (element == nullptr)
        return false;
    bool exists = false;
    const std::string text = FirstChildText(element, exists);
    return exists && LandweaveLib::XML::ReadXmlNumber(text, value);
}

/// Notes that the element's text is no value of the number type T: no number, or one outside the
/// type's range, which the reason gives ("is not a whole number from -2147483648 to 2147483647").
template <class T> void NoteNumberFailure(const xercesc::DOMElement* element)
{
    if (element == nullptr)
        return;
    bool exists = false;
    const std::string text = FirstChildText(element, exists);
    std::ostringstream reason;
    reason.imbue(std::locale::classic());
    reason << (std::is_integral_v<T> ? "is not a whole number from " : "is not a number from ")
           << std::numeric_limits<T>::lowest() << " to " << std::numeric_limits<T>::max();
    LandweaveLib::XML::NoteXmlReadFailure(element, text, reason.str());
}

/// Writing turns non-finite doubles into "nan", "-nan", "inf" and "-inf", which stream extraction
/// refuses; they are recognised here so that every written double reads back. The text must be one
/// of these words, in any letter case and with or without a sign, and nothing else but white space
/// around it: unlike a number, a word followed by more letters ("information", "infinity", "nancy")
/// is not a value.
inline bool ReadNonFiniteDouble(const xercesc::DOMElement* element, double& value)
{
    bool exists = false;
    const std::string text = FirstChildText(element, exists);
    const char* const blanks = " \t\r\n";
    std::size_t start = text.find_first_not_of(blanks);
    if (start == std::string::npos)
        return false;
    const std::size_t end = text.find_last_not_of(blanks) + 1;
    bool negative = false;
    if (text[start] == '-' || text[start] == '+')
    {
        negative = text[start] == '-';
        ++start;
    }
    std::string word = text.substr(start, end - start);
    for (char& c : word)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (word == "nan")
        value =
            negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
    else if (word == "inf")
        value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    else
        return false;
    return true;
}

/// Forms the text by stream insertion in the classic locale (precision 15 for doubles, flags at
/// their defaults) and appends it; on a stream failure the element stays untouched.
template <class T> bool WriteStreamed(xercesc::DOMElement* element, const T& value, int precision = 0)
{
    if (element == nullptr)
        return false;
    std::ostringstream out;
    out.imbue(std::locale::classic());
    if (precision > 0)
        out.precision(precision);
    out << value;
    if (out.fail())
        return false;
    return AppendText(element, out.str());
}

} // namespace LandweaveSDK::XMLValueIO

// Scalars.

/// An int in decimal; reading takes the whole text as one number, white space around it allowed.
inline bool OnRead(const xercesc::DOMElement* element, int& value)
{
    if (LandweaveSDK::XMLValueIO::ReadStreamed(element, value))
        return true;
    LandweaveSDK::XMLValueIO::NoteNumberFailure<int>(element);
    return false;
}

inline bool OnWrite(xercesc::DOMElement* element, const int& value)
{
    return LandweaveSDK::XMLValueIO::WriteStreamed(element, value);
}

/// A double with 15 significant digits in the general format ("0.1", "1", "1e-20"); the non-finite
/// values as "inf", "-inf", "nan" and "-nan" (see `ReadNonFiniteDouble`).
inline bool OnRead(const xercesc::DOMElement* element, double& value)
{
    if (LandweaveSDK::XMLValueIO::ReadStreamed(element, value) ||
        (element != nullptr && LandweaveSDK::XMLValueIO::ReadNonFiniteDouble(element, value)))
        return true;
    LandweaveSDK::XMLValueIO::NoteNumberFailure<double>(element);
    return false;
}

inline bool OnWrite(xercesc::DOMElement* element, const double& value)
{
    return LandweaveSDK::XMLValueIO::WriteStreamed(element, value, 15);
}

// Flags ("1" and "0") are read and written by the overloads of HxProjectXml.h.

/// A text as the element's text, blanks kept; an element without children reads as the empty text.
inline bool OnRead(const xercesc::DOMElement* element, std::string& value)
{
    if (element == nullptr)
        return false;
    bool exists = false;
    value = LandweaveSDK::XMLValueIO::FirstChildText(element, exists);
    return true;
}

/// Writes one text node, also for the empty text.
inline bool OnWrite(xercesc::DOMElement* element, const std::string& value)
{
    if (element == nullptr)
        return false;
    return LandweaveSDK::XMLValueIO::AppendText(element, value);
}

/// A character pointer would otherwise convert to bool and be written as "1".
bool OnWrite(xercesc::DOMElement* element, const char* value) = delete;

/// A file name relative to the folder of the element's document, "no_file" for no file.
inline bool OnRead(const xercesc::DOMElement* element, LandweaveLib::File::HxFileName& value)
{
    return element != nullptr && value.OnRead(element);
}

inline bool OnWrite(xercesc::DOMElement* element, const LandweaveLib::File::HxFileName& value)
{
    return element != nullptr && value.OnWrite(element);
}

// Lists.

/// Flags as a list of the ints 1 and 0; on reading any nonzero int is true. A failed read leaves the
/// flags untouched.
inline bool OnRead(const xercesc::DOMElement* element, std::vector<bool>& value);
inline bool OnWrite(xercesc::DOMElement* element, const std::vector<bool>& value);

/// A list as one child "vector" holding one "elem" per item in list order, each item written into its
/// "elem" by the item type's overload. Writing goes on after a failed item and answers whether every
/// item succeeded; an empty list gives an empty "vector".
template <class E> bool OnWrite(xercesc::DOMElement* element, const std::vector<E>& value)
{
    if (element == nullptr)
        return false;
    xercesc::DOMElement* vector = LandweaveSDK::XMLValueIO::AppendChildElement(element, "vector");
    bool succeeded = true;
    for (const E& item : value)
    {
        xercesc::DOMElement* elem = LandweaveSDK::XMLValueIO::AppendChildElement(vector, "elem");
        if (!OnWrite(elem, item))
            succeeded = false;
    }
    return succeeded;
}

/// Reads the first child "vector"; every child element of it named "elem" is one item, in document
/// order, and every other child is skipped. The list is emptied first; at the first item that fails
/// the answer is false and the list holds the items before it. Without a "vector" the answer is
/// false and the list is untouched.
template <class E> bool OnRead(const xercesc::DOMElement* element, std::vector<E>& value)
{
    const xercesc::DOMElement* vector = LandweaveSDK::XMLValueIO::FindChildElement(element, "vector");
    if (vector == nullptr)
    {
        if (element != nullptr)
            LandweaveLib::XML::NoteMissingXmlElement(element, "vector");
        return false;
    }
    value.clear();
    for (const xercesc::DOMNode* child = vector->getFirstChild(); child != nullptr;
         child = child->getNextSibling())
    {
        if (child->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
            continue;
        const auto* elem = static_cast<const xercesc::DOMElement*>(child);
        if (!LandweaveSDK::XMLValueIO::HasTagName(elem, "elem"))
            continue;
        E item{};
        if (!OnRead(elem, item))
            return false;
        value.push_back(std::move(item));
    }
    return true;
}

inline bool OnRead(const xercesc::DOMElement* element, std::vector<bool>& value)
{
    std::vector<int> numbers;
    if (!OnRead(element, numbers))
        return false;
    value.resize(numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i)
        value[i] = numbers[i] != 0;
    return true;
}

inline bool OnWrite(xercesc::DOMElement* element, const std::vector<bool>& value)
{
    std::vector<int> numbers;
    numbers.reserve(value.size());
    for (bool flag : value)
        numbers.push_back(flag ? 1 : 0);
    return OnWrite(element, numbers);
}
