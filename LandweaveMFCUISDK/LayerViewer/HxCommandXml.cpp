/*
 * Reads and writes the values of command elements in a DOM tree. The Read functions find an
 * element by name, fetch its attribute as text and convert it strictly; the writing functions go
 * the other way, from value to text to attribute. Searches cover all levels below the start
 * element and walk the tree by its links, without recursion. Conversion errors gain the attribute
 * and element name on their way up, so the final message shows where the bad text stood.
 */
#include "LayerViewer/HxCommandXml.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFormatString.h"
#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxXMLString.h"

#include <boost/lexical_cast.hpp>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cmath>

namespace LandweaveMFCUISDK::LayerViewer::CommandXml
{

using LandweaveLib::XML::HxXMLString;

std::string FormatReal(double value)
{
    // Seventeen significant digits are enough for a double to read back unchanged: 0.1 is written
    // as 0.10000000000000001.
    if (std::isfinite(value))
        return FormatStringC("%.17g", value);
    // Written by the same conversion that ParseReal uses, so the text of an infinity can be read
    // back.
    return boost::lexical_cast<std::string>(value);
}

double ParseReal(const std::string& text)
{
    try
    {
        // The cast accepts no leftover characters and no empty text, so "1.5 " with its trailing
        // space fails.
        return boost::lexical_cast<double>(text);
    }
    catch (const boost::bad_lexical_cast&)
    {
        throw HxTextException("'" + text + "' is not a number.");
    }
}

std::int32_t ParseInteger(const std::string& text)
{
    try
    {
        // "3.0" fails as well as "2147483648", which is one above the largest value.
        return boost::lexical_cast<std::int32_t>(text);
    }
    catch (const boost::bad_lexical_cast&)
    {
        throw HxTextException("'" + text + "' is not a 32-bit integer.");
    }
}

namespace
{
// The element after `element` in document order among `root` and its descendants; null after the
// last. A walk by this takes no call per level of nesting, however deep the document.
const xercesc::DOMElement* NextInDocumentOrder(const xercesc::DOMElement* element, const xercesc::DOMElement* root)
{
    if (const xercesc::DOMElement* child = element->getFirstElementChild())
        return child;
    // Without a child, climbs until some ancestor has a next sibling. Reaching `root` ends the
    // walk before its siblings are looked at, which keeps the search inside the subtree.
    for (; element != root; element = static_cast<const xercesc::DOMElement*>(element->getParentNode()))
        if (const xercesc::DOMElement* sibling = element->getNextElementSibling())
            return sibling;
    return nullptr;
}

// Depth first in document order, without the node lists that the document would keep for each
// search.
const xercesc::DOMElement* FindDescendant(const xercesc::DOMElement* element, const XMLCh* name)
{
    // Starts at the element after `element`, so the start itself is never a match.
    for (const xercesc::DOMElement* node = NextInDocumentOrder(element, element); node != nullptr;
         node = NextInDocumentOrder(node, element))
        if (xercesc::XMLString::equals(node->getTagName(), name))
            return node;
    return nullptr;
}

void CollectDescendants(const xercesc::DOMElement* element, const XMLCh* name,
                        std::vector<const xercesc::DOMElement*>& found)
{
    // The walk goes on into a matching element, so matches nested in it are found too.
    for (const xercesc::DOMElement* node = NextInDocumentOrder(element, element); node != nullptr;
         node = NextInDocumentOrder(node, element))
        if (xercesc::XMLString::equals(node->getTagName(), name))
            found.push_back(node);
}
} // namespace

std::vector<const xercesc::DOMElement*> FindAll(const xercesc::DOMElement* element, const std::string& name)
{
    const HxXMLString tag(name);
    std::vector<const xercesc::DOMElement*> found;
    CollectDescendants(element, tag.GetUnicodeForm(), found);
    return found;
}

const xercesc::DOMElement* FindChild(const xercesc::DOMElement* element, const std::string& name)
{
    const HxXMLString tag(name);
    // Searches every depth, not just direct children: a deeper match that comes earlier in the
    // document wins over a later direct child.
    const xercesc::DOMElement* found = FindDescendant(element, tag.GetUnicodeForm());
    if (found == nullptr)
        throw HxTextException("The element '" + name + "' is missing.");
    return found;
}

std::string GetAttribute(const xercesc::DOMElement* element, const std::string& name)
{
    const HxXMLString attribute(name);
    // A missing attribute is not an error here. For numbers it becomes one later, since the
    // parsers reject empty text.
    return HxLocalString(element->getAttribute(attribute.GetUnicodeForm())).GetLocalFormAsStlString();
}

void SetAttribute(xercesc::DOMElement* element, const std::string& name, const std::string& value)
{
    const HxXMLString attribute(name);
    const HxXMLString text(value);
    element->setAttribute(attribute.GetUnicodeForm(), text.GetUnicodeForm());
}

xercesc::DOMElement* AppendChild(xercesc::DOMElement* parent, const std::string& name)
{
    const HxXMLString tag(name);
    // A DOM node can only be inserted into the document that created it, so the parent's own
    // document makes the child, and it also owns it.
    xercesc::DOMElement* child = parent->getOwnerDocument()->createElement(tag.GetUnicodeForm());
    parent->appendChild(child);
    return child;
}

namespace
{
template <class Parse>
auto ReadAttribute(const xercesc::DOMElement* element, const std::string& child, const std::string& attribute,
                   Parse parse)
{
    // Outside the try block, so a missing element keeps its own message. A bad number is reworded
    // below, as in: Attribute 'row' of 'rowCol': 'x' is not a 32-bit integer.
    const std::string text = GetAttribute(FindChild(element, child), attribute);
    try
    {
        return parse(text);
    }
    catch (const HxTextException& e)
    {
        throw HxTextException("Attribute '" + attribute + "' of '" + child + "': " + e.what());
    }
}
} // namespace

double ReadReal(const xercesc::DOMElement* element, const std::string& child, const std::string& attribute)
{
    return ReadAttribute(element, child, attribute, ParseReal);
}

std::int32_t ReadInteger(const xercesc::DOMElement* element, const std::string& child,
                         const std::string& attribute)
{
    return ReadAttribute(element, child, attribute, ParseInteger);
}

// Writes the two attributes by which HxCommandFactory later chooses how to make the command again.
void SetKind(xercesc::DOMElement* element, const std::string& className, const std::string& type)
{
    SetAttribute(element, "class", className);
    SetAttribute(element, "type", type);
}

void AppendPoint(xercesc::DOMElement* parent, const std::string& name, double x, double y)
{
    xercesc::DOMElement* point = AppendChild(parent, name);
    // ReadPoint looks for these exact names, upper case included, so both have to change together.
    SetAttribute(point, "X", FormatReal(x));
    SetAttribute(point, "Y", FormatReal(y));
}

void ReadPoint(const xercesc::DOMElement* element, const std::string& child, double& x, double& y)
{
    // Both values are read before either output is set, so a failure on "Y" leaves x and y
    // unchanged.
    const double readX = ReadReal(element, child, "X");
    const double readY = ReadReal(element, child, "Y");
    x = readX;
    y = readY;
}

} // namespace LandweaveMFCUISDK::LayerViewer::CommandXml
