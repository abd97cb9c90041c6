/*
 * Moves an IntVar's value to and from the text of an XML element, with flags that make either
 * direction fail on request.
 */
#include "SdkTestTypes.h"

#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxXMLString.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMText.hpp>

namespace SdkTest
{

bool IntVar::OnRead(const xercesc::DOMElement* element)
{
    if (failRead)
        return false;
    const std::string text = HxLocalString(element->getTextContent()).GetLocalFormAsStlString();
    // std::stoi throws on text without a leading number or outside the range of int; `value` then
    // keeps its old number.
    try
    {
        value = std::stoi(text);
    }
    catch (const std::exception&)
    {
        return false;
    }
    return true;
}

bool IntVar::OnWrite(xercesc::DOMElement* element) const
{
    if (failWrite)
        return false;
    const LandweaveLib::XML::HxXMLString text(std::to_string(value));
    element->appendChild(element->getOwnerDocument()->createTextNode(text.GetUnicodeForm()));
    return true;
}

} // namespace SdkTest
