#include "LandweaveLib/HxXmlReadFailure.h"

#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxStringUtil.h"

#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/util/XMLString.hpp>

using xercesc::DOMElement;
using xercesc::DOMNode;

namespace LandweaveLib::XML
{

namespace
{
/// What the calling thread noted since it last cleared.
struct HxNotedFailure
{
    bool noted = false;
    /// The element that failed, or, for a missing element, its parent.
    const DOMElement* element = nullptr;
    /// The name of the missing element; empty for an element that holds no value.
    std::string missing;
    std::string text;
    std::string reason;
};

thread_local HxNotedFailure t_Failure;

std::string Name(const DOMNode* node)
{
    return HxLocalString(node->getNodeName()).GetLocalFormAsStlString();
}

/// The element's name, followed by its place among the siblings of its name when it has any.
std::string Step(const DOMElement* element)
{
    const DOMNode* parent = element->getParentNode();
    if (parent == nullptr || parent->getNodeType() != DOMNode::ELEMENT_NODE)
        return Name(element);
    int place = 0;
    int count = 0;
    for (const DOMNode* sibling = parent->getFirstChild(); sibling != nullptr;
         sibling = sibling->getNextSibling())
    {
        if (sibling->getNodeType() != DOMNode::ELEMENT_NODE ||
            !xercesc::XMLString::equals(sibling->getNodeName(), element->getNodeName()))
            continue;
        ++count;
        if (sibling == element)
            place = count;
    }
    return count > 1 ? Name(element) + "[" + std::to_string(place) + "]" : Name(element);
}

/// The path from below `from` down to `element` itself; from the root element when `from` is no
/// ancestor of it.
std::string PathBelow(const DOMElement* from, const DOMElement* element)
{
    std::string path;
    for (const DOMNode* node = element;
         node != nullptr && node != from && node->getNodeType() == DOMNode::ELEMENT_NODE;
         node = node->getParentNode())
        path = Step(static_cast<const DOMElement*>(node)) + (path.empty() ? "" : "/" + path);
    return path;
}
} // namespace

void ClearXmlReadFailure()
{
    t_Failure = HxNotedFailure();
}

void NoteXmlReadFailure(const DOMElement* element, const std::string& text, const std::string& reason)
{
    if (t_Failure.noted)
        return;
    t_Failure.noted = true;
    t_Failure.element = element;
    t_Failure.text = text;
    t_Failure.reason = reason;
}

void NoteMissingXmlElement(const DOMElement* parent, const std::string& name)
{
    if (t_Failure.noted)
        return;
    t_Failure.noted = true;
    t_Failure.element = parent;
    t_Failure.missing = name;
}

std::string DescribeXmlReadFailure(const DOMElement* from)
{
    const HxNotedFailure& failure = t_Failure;
    if (!failure.noted)
        return std::string();
    std::string path = failure.element != nullptr ? PathBelow(from, failure.element) : std::string();
    if (!failure.missing.empty())
        return "The element '" + (path.empty() ? failure.missing : path + "/" + failure.missing) +
               "' is missing.";
    return "The element '" + path + "' holds '" + ShortenedAtCharacter(failure.text, kMaximumQuotedXmlText) +
           "', which " + failure.reason + ".";
}

std::string WithXmlReadFailure(const std::string& message, const DOMElement* from)
{
    const std::string description = DescribeXmlReadFailure(from);
    return description.empty() ? message : message + " " + description;
}

} // namespace LandweaveLib::XML
